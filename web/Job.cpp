// The web page's job: the page's own rules (names, one download per source) around RunCommandLine.
#include "Job.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/TargetName.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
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
} // namespace

std::string SafeFileName(const std::string& name)
{
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    if (base.empty() || base == "." || base == "..")
        base = "image";
    return base;
}

std::vector<std::string> SplitArguments(const char* block, std::size_t length)
{
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < length; ++i) {
        if (block[i] == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += block[i];
        }
    }
    return args;
}

WebJob RunWebJob(const std::string& jobDir, const std::string& sourceName, std::vector<std::string> args,
                 const std::string& previewPath)
{
    WebJob job;
    std::error_code ignored;
    std::filesystem::create_directories(jobDir + "/out", ignored);
    const std::string source = jobDir + "/" + SafeFileName(sourceName);

    // Parsed once without paths to learn the kind of target, which names it as a batch would.
    CommandLine line;
    std::string problem;
    std::vector<std::string> probe = args;
    probe.push_back(source);
    probe.push_back(source);
    const bool probed = ParseCommandLine(probe, line, problem);
    if (probed && line.action == CommandLine::Action::Convert && !line.outDir.empty()) {
        job.status = kExitUsage;
        job.message = "pelmorin-cli: --out-dir converts files into a folder; here each source has its own download";
        return job;
    }
    const std::string target = jobDir + "/out/" + WithExtension(FileNameOf(source), BatchExtension(line));
    std::remove(target.c_str());
    if (!previewPath.empty()) {
        std::remove(previewPath.c_str());
        args.insert(args.end(), {"--preview", previewPath, "--preview-scale", "1"});
    }
    args.push_back(source);
    args.push_back(target);

    // A page has no standard streams: input is empty, and output (the help, the version, or a
    // preview to "-") is kept only for the help and version, as the page's message.
    const bool speaks = probed && line.action != CommandLine::Action::Convert;
    std::FILE* streams[] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
    std::FILE* const input = streams[0];
    std::FILE* const output = streams[1];
    std::FILE* const errors = streams[2];
    if (input && output && errors) {
        job.status = RunCommandLine(args, StandardStreams{input, output}, errors);
        job.message = ReadText(errors) + (speaks ? ReadText(output) : std::string());
        job.targetPath = target;
    } else {
        job.status = kExitRefused;
        job.message = "pelmorin-cli: no room for the job's messages";
    }
    for (std::FILE* stream : streams)
        if (stream)
            std::fclose(stream);
    return job;
}
