// Fuzz target for pelmorin-cli's handling of any argument list: the input is the arguments,
// separated by NUL bytes, run in a scratch folder that holds a 120 x 32 PNG (logo.png) and a raw
// file (old.raw), with the same PNG on standard input. Checked: exit status 2 with a one-line
// message for a usage error, and then nothing written; 0 or 1 otherwise; only paths the
// arguments name are written (a batch's targets in the folder named, after its sources), and no
// other file changes or goes.
//
// Arguments that could name a path outside the folder (a separator, "..", or a drive's colon on
// Windows) are not run: the fuzzer must not write anywhere else.
#include "CliRun.h"
#include "Scratch.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/emit/DecoderFiles.h"
#include "convert/emit/TargetName.h"

#include "tests/support/Fixtures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {
namespace fs = std::filesystem;
using fuzzing::Fail;

bool StaysInFolder(const std::string& word)
{
#ifdef _WIN32
    // A drive's colon; and names beyond ASCII, which Windows takes in a code page, so that the
    // name on disk is not the argument's bytes.
    if (word.find(':') != std::string::npos
        || std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return false;
#endif
    return word.find_first_of("/\\") == std::string::npos && word.find("..") == std::string::npos;
}

// A path as the file system tells names apart; on Windows without case, and without the dots
// and spaces it drops from the end of a name.
std::string Normal(const std::string& path)
{
    std::string normal = fs::path(path).lexically_normal().generic_string();
#ifdef _WIN32
    std::string folded;
    for (std::size_t start = 0; start <= normal.size();) {
        const std::size_t end = std::min(normal.find('/', start), normal.size());
        std::string name = normal.substr(start, end - start);
        if (name != "." && name != "..")
            name.erase(name.find_last_not_of(". ") + 1);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        folded += name + (end < normal.size() ? "/" : "");
        start = end + 1;
    }
    normal = folded;
#endif
    return normal;
}

// Every path a word can give: the word itself, and a long option's value after its '='.
std::set<std::string> NamedPaths(const std::vector<std::string>& args)
{
    std::set<std::string> named;
    for (const std::string& arg : args) {
        named.insert(Normal(arg));
        const std::size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            named.insert(Normal(arg.substr(equals + 1)));
    }
    return named;
}

// The files and folders a run of this command line may write, each checked to be named.
std::set<std::string> MayWrite(const CommandLine& line, const std::vector<std::string>& args)
{
    const std::set<std::string> named = NamedPaths(args);
    std::set<std::string> paths;
    auto add = [&](const std::string& path) {
        if (named.count(Normal(path)) == 0)
            Fail("the command line writes " + path + ", which no argument names", args);
        paths.insert(Normal(path));
    };
    for (const std::string* path : {&line.target, &line.options.headerPath, &line.options.previewPath, &line.depfile})
        if (!path->empty() && *path != kStandardStream)
            add(*path);
    if (line.action == CommandLine::Action::WriteDecoder) {
        add(line.decoderDir);
        paths.insert(Normal(line.decoderDir) + "/");
        for (const EmittedFile& file : DecoderFiles())
            paths.insert(Normal(line.decoderDir + "/" + std::string(file.name)));
    }
    if (!line.outDir.empty()) {
        add(line.outDir);
        paths.insert(Normal(line.outDir) + "/");
        for (const std::string& source : line.sources) {
            if (named.count(Normal(source)) == 0)
                Fail("a batch converts " + source + ", which no argument names", args);
            const std::string target = line.outDir + "/" + WithExtension(FileNameOf(source), BatchExtension(line));
            // With --frames a binary target is a file a frame; the folder's sources are one frame.
            paths.insert(Normal(line.options.filePerFrame ? FrameFileName(target, 0) : target));
        }
    }
    return paths;
}

struct Folder {
    fuzzing::ScratchFolder scratch{"args"};
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> raw = std::vector<std::uint8_t>(120 * 32 * 2, 0x5A);

    Folder()
    {
        const std::string path = scratch.File("logo.png");
        if (!fixtures::WritePng(path, fixtures::Gradient(120, 32)) || (png = fixtures::ReadBytes(path)).empty())
            Fail("cannot write the folder's PNG", {});
    }

    fuzzing::FolderContents Reset() const
    {
        scratch.Empty();
        fuzzing::WriteScratch(scratch.File("logo.png"), png.data(), png.size());
        fuzzing::WriteScratch(scratch.File("old.raw"), raw.data(), raw.size());
        return scratch.Contents();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Folder folder;
    std::vector<std::string> args;
    if (size > 0) {
        args.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0)
                args.emplace_back();
            else
                args.back() += static_cast<char>(data[i]);
        }
    }
    for (const std::string& arg : args)
        if (!StaysInFolder(arg))
            return -1;

    CommandLine line;
    std::string problem;
    const bool parsed = ParseCommandLine(args, line, problem);
    const std::set<std::string> mayWrite = parsed ? MayWrite(line, args) : std::set<std::string>();

    const fuzzing::FolderContents before = folder.Reset();
    const fuzzing::CliRun run = fuzzing::RunCli(folder.scratch.Path(), args, folder.png);
    const fuzzing::FolderContents after = folder.scratch.Contents();

    if (!parsed) {
        if (run.status != kExitUsage)
            Fail("a usage error (" + problem + ") with exit status " + std::to_string(run.status), args);
        // One line, unless it quotes an argument that holds a line break.
        const bool quotesBreak = std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg.find('\n') != std::string::npos; });
        if (problem.empty() || (problem.find('\n') != std::string::npos && !quotesBreak)
            || run.errors.compare(0, 14 + problem.size() + 1, "pelmorin-cli: " + problem + "\n") != 0)
            Fail("a usage error without its one-line message: " + run.errors, args);
        if (after != before || !run.out.empty())
            Fail("a usage error wrote something", args);
        return 0;
    }
    if (run.status != kExitOk && run.status != kExitRefused)
        Fail("exit status " + std::to_string(run.status) + " after the parser accepted the arguments", args);
    if (run.status == kExitRefused && run.errors.empty())
        Fail("a refusal without a message", args);
    const bool speaks = line.action == CommandLine::Action::Help || line.action == CommandLine::Action::Version;
    if (speaks && (run.status != kExitOk || run.out.empty()))
        Fail("the help or the version without its text", args);

    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            Fail(name + " went", args);
        if (now->second != bytes && mayWrite.count(Normal(name)) == 0)
            Fail(name + " was changed, which no argument names as written", args);
    }
    for (const auto& [name, bytes] : after)
        if (before.count(name) == 0 && mayWrite.count(Normal(name)) == 0)
            Fail("the run made " + name + ", which no argument names as written", args);
#ifndef _WIN32
    // Windows takes some names (NUL, CON) as devices: nothing appears for them.
    if (run.status == kExitOk && line.outDir.empty() && !line.target.empty() && line.target != kStandardStream
        && after.count(Normal(line.target)) == 0)
        Fail("a successful run left no target", args);
#endif
    return 0;
}
