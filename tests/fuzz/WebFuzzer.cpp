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
// Checked: the words come out of the zero-ended block the page sends as they went in; the
// source, whatever its name, is stored under its file name in the job's folder, in a folder that
// neither holds nor lies within the target folder or the preview, and stays as it was; the exit
// status is 0, 1 or 2 and the message ends without a line break; the target is in the job's target
// folder, named after the source with the extension --ext gives a batch (the default's without
// one), and is there exactly when a conversion succeeded, never a stale one from before; the
// preview likewise, when asked for; an extension --ext refuses is a usage error with no target.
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
    std::string job = (folder.Path() / "job").string();

    Setting()
    {
        paths = {folder.File("other.img"), folder.File("target.out"), folder.File("target.h"),
                 folder.File("preview.png"), folder.File("target.d"), folder.File("out")};
    }
};

const std::vector<std::uint8_t> kStale = {'s', 't', 'a', 'l', 'e'};

// Whether one path is the other or lies inside it, by their names alone.
bool Overlap(const fs::path& a, const fs::path& b)
{
    const fs::path x = a.lexically_normal(), y = b.lexically_normal();
    const auto inside = [](const fs::path& inner, const fs::path& outer) {
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && *relative.begin() != "..";
    };
    return inside(x, y) || inside(y, x);
}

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
        fail("the source is stored as \"" + stored + "\", outside the job's folder");
    if (!IsPortableName(stored))
        return 0;

    setting.folder.Empty();
    // The source goes where the job says, which must be in the job's folder and share no path
    // with an output: a source named "out" or "preview.png" must not be the target folder or the preview.
    const WebJobLayout layout = LayoutOf(setting.job, name);
    const fs::path source = PrepareWebSource(setting.job, name);
    if (source.filename() != stored || !Overlap(source, setting.job))
        fail("the source is stored at " + source.string() + ", not under its file name in the job's folder");
    for (const std::string& output : {layout.targetFolder, layout.preview})
        if (Overlap(source.parent_path(), output))
            fail("the source is stored at " + source.string() + ", where the job's output " + output + " lives");
    fuzzing::WriteScratch(source.string(), input.source.data(), input.source.size());
    // Targets of earlier jobs, which the job must never hand back as its own: the defaults' and the
    // field's (--ext among the words may name one too long for a file name; the job refuses it).
    const std::string stem = fs::path(stored).stem().string();
    const std::string field = extension.empty() ? std::string() : targetExtension;
    for (const std::string& planted : {std::string("bmp"), std::string("c"), std::string("raw"), field})
        if (!planted.empty() && IsPortableName(stem + "." + planted))
            fuzzing::WriteScratch(layout.targetFolder + "/" + stem + "." + planted, kStale.data(), kStale.size());
    if (withPreview)
        fuzzing::WriteScratch(layout.preview, kStale.data(), kStale.size());

    // Relative paths among the words land in the source's folder, where the job runs the tool; the
    // scratch folder is current around it, so that nothing lands beside the harness.
    const fs::path home = fs::current_path();
    fs::current_path(setting.folder.Path());
    // The words travel as the page sends them: each ended by a zero byte.
    std::string block;
    for (const std::string& arg : input.args)
        block += arg + '\0';
    const std::vector<std::string> args = SplitArguments(block.data(), block.size());
    if (args != input.args)
        fail("the words came out of their block as " + fuzzing::QuotedWords(args));
    const WebJob job = RunWebJob(setting.job, name, extension, args, withPreview);
    fs::current_path(home);

    std::vector<std::uint8_t> after;
    if (!fuzzing::ReadScratch(source.string(), after) || after != input.source)
        fail("the job modified its source");
    if (job.status != 0 && job.status != 1 && job.status != 2)
        fail("exit status " + std::to_string(job.status));
    if (!job.message.empty() && job.message.back() == '\n')
        fail("a message that ends in a line break: " + job.message);
    const bool speaks = line.action != CommandLine::Action::Convert;
    // A usage error either way: the words' own problem may be the one the job names.
    if (extensionRefused && !speaks && (job.status != 2 || !job.targetPath.empty()))
        fail("the extension is refused by --ext (" + extensionProblem + "), yet the job gives exit status "
             + std::to_string(job.status) + " and a target path: " + job.targetPath);
    if (job.targetPath.empty()) {
        if (job.status != 2)
            fail("no target path after exit status " + std::to_string(job.status));
        return 0;
    }
    if (fs::path(job.targetPath).parent_path() != fs::path(layout.targetFolder))
        fail("the target " + job.targetPath + " is not in the job's target folder");
    // A conversion that succeeds says nothing; the help and the version say their text.
    const bool converted = job.status == 0 && job.message.empty();
    std::vector<std::uint8_t> target;
    const bool written = fuzzing::ReadScratch(job.targetPath, target);
    if (written != converted || (written && target == kStale))
        fail(converted ? "a successful job left no target of its own" : "a target after a refusal, the help or the version: " + job.message);
    // Named after the source, its extension replaced or added (a source with that one keeps its
    // own spelling of it), so a download is never named after a path or with another extension.
    const std::string targetName = fs::path(job.targetPath).filename().string();
    const std::size_t dot = targetName.rfind('.');
    if (written
        && (dot == std::string::npos || (targetName.substr(0, dot) != StemOf(stored) && targetName.substr(0, dot) != stored)
            || !EqualLetters(targetName.substr(dot + 1), targetExtension)))
        fail("the target is named " + targetName + ", not after " + stored + " with ." + targetExtension);
    if (job.previewPath != (withPreview ? layout.preview : std::string()))
        fail("the preview at \"" + job.previewPath + "\", not where the job's layout keeps it");
    std::vector<std::uint8_t> previewBytes;
    const bool previewWritten = fuzzing::ReadScratch(layout.preview, previewBytes);
    if (withPreview && (previewWritten != converted || (previewWritten && previewBytes == kStale)))
        fail(converted ? "a successful job left no preview of its own" : "a preview after a refusal: " + job.message);
    return 0;
}
