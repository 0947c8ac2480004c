// The web page's engine: runs one pelmorin-cli conversion on a source held in memory, through
// the command line's own parser and job, so the page writes exactly what the tool writes.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/TargetName.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

namespace {
// The job's files live in the in-memory file system; each call starts from an empty folder.
const char kJobDir[] = "/job";

std::string g_message;
std::string g_targetPath;

// The file name a source is stored under: its last path part, so that names given by a browser
// can neither leave the job's folder nor be empty.
std::string SafeFileName(const std::string& name)
{
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    if (base.empty() || base == "." || base == "..")
        base = "image";
    return base;
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

std::string ReadText(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    // The page shows a message as the tool prints it, without its final line break.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The arguments as the page passes them: one block of strings each ended by a zero byte.
std::vector<std::string> SplitArguments(const char* block, int length)
{
    std::vector<std::string> args;
    std::string current;
    for (int i = 0; i < length; ++i) {
        if (block[i] == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += block[i];
        }
    }
    return args;
}
} // namespace

extern "C" {

// Converts the file SOURCE_NAME (written by the page into the job folder) with the options in
// `block` and a preview at previewPath when it is not empty. Returns the command line's exit
// status; the message and the target's path are kept for the getters below.
EMSCRIPTEN_KEEPALIVE int pelmorin_run(const char* sourceName, const char* block, int length, const char* previewPath)
{
    g_message.clear();
    g_targetPath.clear();
    std::error_code ignored;
    std::filesystem::create_directories(std::string(kJobDir) + "/out", ignored);
    std::vector<std::string> args = SplitArguments(block, length);
    const std::string source = std::string(kJobDir) + "/" + SafeFileName(sourceName);

    // Parsed once without paths to learn the kind of target, which names it as a batch would.
    CommandLine line;
    std::string problem;
    std::vector<std::string> probe = args;
    probe.push_back(source);
    probe.push_back(source);
    const bool probed = ParseCommandLine(probe, line, problem);
    if (probed && line.action == CommandLine::Action::Convert && !line.outDir.empty()) {
        g_message = "pelmorin-cli: --out-dir converts files into a folder; here each source has its own download";
        return kExitUsage;
    }
    const std::string target = std::string(kJobDir) + "/out/" + WithExtension(FileNameOf(source), BatchExtension(line));
    RemoveFile(target);
    if (previewPath && *previewPath) {
        RemoveFile(previewPath);
        args.push_back("--preview");
        args.push_back(previewPath);
        args.push_back("--preview-scale");
        args.push_back("1");
    }
    args.push_back(source);
    args.push_back(target);

    // The help and version are the page's message; anything else on standard output (a preview
    // to "-") has nowhere to go on a page and is dropped.
    const bool speaks = probed && line.action != CommandLine::Action::Convert;
    std::FILE* errors = std::tmpfile();
    std::FILE* output = speaks ? std::tmpfile() : stdout;
    if (!errors || !output) {
        for (std::FILE* file : {errors, output})
            if (file && file != stdout)
                std::fclose(file);
        g_message = "pelmorin-cli: no room for the job's messages";
        return kExitRefused;
    }
    const int status = RunCommandLine(args, StandardStreams{stdin, output}, errors);
    g_message = ReadText(errors);
    if (speaks) {
        g_message += ReadText(output);
        std::fclose(output);
    }
    std::fclose(errors);
    g_targetPath = target;
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* pelmorin_message() { return g_message.c_str(); }

// Where the last job's target is (it exists only when the job wrote it).
EMSCRIPTEN_KEEPALIVE const char* pelmorin_target_path() { return g_targetPath.c_str(); }

} // extern "C"
