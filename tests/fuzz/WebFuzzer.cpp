// Fuzz target for the web page's job (web/Job.h), the C++ behind pelmorin.convert(bytes, args):
// a source name as a browser gives it, the extension field, the option words as the
// whole-conversion target picks them (ConvertInput.h; the job adds SOURCE and TARGET itself) and
// the source's bytes.
//
//   byte 0      bit 7: ask for the preview; bits 0-6: the length n of the name field
//   n bytes     the source's name (cut at a NUL, as the page's C string is); after that NUL,
//               the extension (up to the next NUL; none when empty)
//   the rest    as the whole-conversion target's input
//
// Checked: the words come out of the zero-ended block the page sends as they went in; the exit
// status is 0, 1 or 2 and the message ends without a line break; an extension --ext refuses is a
// usage error with no target; the target is named after the source with the extension --ext
// gives a batch (the default's without one), and is there exactly when a conversion succeeded,
// the preview likewise when asked for; and the job gives what pelmorin-cli gives when it runs
// beside a file of that name on disk: the same refusal, or the same target and preview bytes.
#include "ConvertInput.h"
#include "CliRun.h"
#include "Scratch.h"

#include "cli/CommandLine.h"
#include "convert/emit/TargetName.h"
#include "web/Job.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using fuzzing::Fail;

struct Setting {
    fuzzing::ScratchFolder folder{"web"};
    fuzzing::ConvertPaths paths;

    Setting()
    {
        paths = {folder.File("other.img"), folder.File("target.out"), folder.File("target.h"),
                 folder.File("preview.png"), folder.File("target.d"), folder.File("out")};
    }
};

bool EqualLetters(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether this machine can store a file of that name as the page's file system does. Windows
// refuses some characters and device names, and turns the rest of a name through a code page.
bool IsPortableName(const std::string& name)
{
#ifdef _WIN32
    if (name.back() == '.' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("._- ", c) == nullptr)
            return false;
    std::string device = name.substr(0, name.find('.'));
    for (char& c : device)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return device != "CON" && device != "PRN" && device != "AUX" && device != "NUL"
        && !((device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) && device.size() == 4);
#else
    (void)name;
    return true;
#endif
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    if (size == 0)
        return 0;
    const bool withPreview = (data[0] & 0x80) != 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] & 0x7F, size - 1);
    const char* nameBytes = reinterpret_cast<const char*>(data + 1);
    const std::string name(nameBytes, strnlen(nameBytes, nameLength));
    std::string extension;
    if (name.size() < nameLength) {
        const char* extensionBytes = nameBytes + name.size() + 1;
        extension.assign(extensionBytes, strnlen(extensionBytes, nameLength - name.size() - 1));
    }
    fuzzing::ConvertInput input = fuzzing::DecodeConvertInput(data + 1 + nameLength, size - 1 - nameLength, setting.paths, false);
    const auto fail = [&](const std::string& what) {
        Fail(what + "\n  source named: " + name + "\n  extension: " + extension, input.args);
    };

    CommandLine line;
    std::string problem;
    if (ParseCommandLine(input.args, line, problem) && line.options.geometry.PixelCount() > (1u << 18))
        return 0; // as the whole-conversion target: large sizes only slow fuzzing down
    // The extension the target must have: the field's, as --ext gives it to a batch, else the
    // batch's own for this kind of target (--ext among the words is refused there anyway).
    CommandLine batch;
    std::string extensionProblem;
    const bool extensionRefused = !extension.empty()
        && !ParseCommandLine({"--out-dir", "out", "--ext", extension, "source"}, batch, extensionProblem);
    const std::string targetExtension = extension.empty() ? BatchExtension(line) : batch.extension;
    const std::string stored = SafeFileName(name);
    if (stored.empty() || stored == "." || stored == ".." || stored.find_first_of("/\\") != std::string::npos)
        fail("the source is known as \"" + stored + "\", not as a file name");

    // The words travel as the page sends them: each ended by a zero byte.
    std::string block;
    for (const std::string& arg : input.args)
        block += arg + '\0';
    const std::vector<std::string> args = SplitArguments(block.data(), block.size());
    if (args != input.args)
        fail("the words came out of their block as " + fuzzing::QuotedWords(args));
    setting.folder.Empty();
    // Relative paths among the words would land beside the harness if the job touched files.
    const fs::path home = fs::current_path();
    fs::current_path(setting.folder.Path());
    const WebJob job = RunWebJob(name, input.source.data(), input.source.size(), extension, args, withPreview);
    fs::current_path(home);
    if (!setting.folder.Contents().empty())
        fail("the job wrote files: " + setting.folder.Contents().begin()->first);

    if (job.status != 0 && job.status != 1 && job.status != 2)
        fail("exit status " + std::to_string(job.status));
    if (!job.message.empty() && job.message.back() == '\n')
        fail("a message that ends in a line break: " + job.message);
    const bool speaks = line.action != CommandLine::Action::Convert;
    // A usage error either way: the words' own problem may be the one the job names.
    if (extensionRefused && !speaks && (job.status != 2 || !job.targetName.empty()))
        fail("the extension is refused by --ext (" + extensionProblem + "), yet the job gives exit status "
             + std::to_string(job.status) + " and a target " + job.targetName);
    // A conversion that succeeds says nothing; the help and the version say their text.
    const bool converted = job.status == 0 && job.message.empty();
    if (job.targetWritten != converted)
        fail(converted ? "a successful job gave no target" : "a target after a refusal, the help or the version: " + job.message);
    if (job.previewWritten != (converted && withPreview))
        fail(converted ? "a successful job gave no preview" : "a preview after a refusal: " + job.message);
    if (job.targetName.empty()) {
        if (job.status == 1 || converted)
            fail("no target named after exit status " + std::to_string(job.status));
        return 0;
    }
    // Named after the source, its extension replaced or added (a source with that one keeps its
    // own spelling of it), so a download is never named after a path or with another extension.
    const std::size_t dot = job.targetName.rfind('.');
    if (job.targetName.find_first_of("/\\") != std::string::npos || dot == std::string::npos
        || (job.targetName.substr(0, dot) != StemOf(stored) && job.targetName.substr(0, dot) != stored)
        || !EqualLetters(job.targetName.substr(dot + 1), targetExtension))
        fail("the target is named " + job.targetName + ", not after " + stored + " with ." + targetExtension);
    if (!IsPortableName(stored) || !IsPortableName(job.targetName))
        return 0;

    // The tool on disk, beside a file of that name, its target in a folder of its own.
    const fs::path sourceFolder = setting.folder.Path() / "cli-in", targetFolder = setting.folder.Path() / "cli-out";
    fs::create_directories(sourceFolder);
    fs::create_directories(targetFolder);
    fuzzing::WriteScratch((sourceFolder / stored).string(), input.source.data(), input.source.size());
    std::vector<std::string> words = args;
    const std::string previewPath = (setting.folder.Path() / "cli-preview.png").string();
    if (withPreview)
        words.insert(words.end(), {"--preview", previewPath, "--preview-scale", "1"});
    const std::string targetPath = (targetFolder / job.targetName).string();
    words.insert(words.end(), {(stored[0] == '-' ? "./" : "") + stored, targetPath});
    const fuzzing::CliRun cli = fuzzing::RunCli(sourceFolder, words, {});
    std::string cliMessage = cli.errors;
    while (!cliMessage.empty() && cliMessage.back() == '\n')
        cliMessage.pop_back();
    // Only the disk can refuse a write: a header or depfile in a folder that is not there, say.
    if (cli.status == 0 || job.status == 1) {
        if (cli.status != job.status || cliMessage != job.message)
            fail("pelmorin-cli gives status " + std::to_string(cli.status) + " " + cliMessage + "; the job "
                 + std::to_string(job.status) + " " + job.message);
        std::vector<std::uint8_t> bytes;
        if (converted && (!fuzzing::ReadScratch(targetPath, bytes) || bytes != job.target))
            fail("the job's target differs from pelmorin-cli's");
        if (converted && withPreview && (!fuzzing::ReadScratch(previewPath, bytes) || bytes != job.preview))
            fail("the job's preview differs from pelmorin-cli's");
    }
    return 0;
}
