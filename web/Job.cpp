// The web page's job: the page's own rules (names, one download per source) around RunCommandLine.
#include "Job.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/emit/TargetName.h"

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

// Runs the command line on these words; the message is what it says on stderr, and on standard
// output too when it speaks there (the help and the version, not a preview sent to "-").
void RunTool(const std::vector<std::string>& words, bool speaks, WebJob& job)
{
    // A page has no standard streams: input is empty, and output is a file read back or dropped.
    std::FILE* streams[] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
    std::FILE* const input = streams[0];
    std::FILE* const output = streams[1];
    std::FILE* const errors = streams[2];
    if (input && output && errors) {
        job.status = RunCommandLine(words, StandardStreams{input, output}, errors);
        job.message = ReadText(errors) + (speaks ? ReadText(output) : std::string());
    } else {
        job.status = kExitRefused;
        job.message = "pelmorin-cli: no room for the job's messages";
    }
    for (std::FILE* stream : streams)
        if (stream)
            std::fclose(stream);
}

// The current folder changed for one job and put back after it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder)
    {
        std::error_code failed;
        previous_ = std::filesystem::current_path(failed);
        if (!failed)
            std::filesystem::current_path(folder, failed);
        entered_ = !failed;
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        if (entered_)
            std::filesystem::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool Entered() const { return entered_; }

private:
    std::filesystem::path previous_;
    bool entered_ = false;
};
} // namespace

std::string SafeFileName(const std::string& name)
{
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    if (base.empty() || base == "." || base == "..")
        base = "image";
    return base;
}

WebJobLayout LayoutOf(const std::string& jobDir, const std::string& sourceName)
{
    WebJobLayout layout;
    layout.sourceFolder = jobDir + "/in";
    layout.source = layout.sourceFolder + "/" + SafeFileName(sourceName);
    layout.targetFolder = jobDir + "/out";
    layout.preview = jobDir + "/preview.png";
    return layout;
}

std::string PrepareWebSource(const std::string& jobDir, const std::string& sourceName)
{
    const WebJobLayout layout = LayoutOf(jobDir, sourceName);
    // Files the words of an earlier job wrote beside its source go with it.
    std::error_code failed;
    std::filesystem::remove_all(layout.sourceFolder, failed);
    std::filesystem::create_directories(layout.sourceFolder, failed);
    std::filesystem::create_directories(layout.targetFolder, failed);
    return layout.source;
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

WebJob RunWebJob(const std::string& jobDir, const std::string& sourceName, const std::string& extension,
                 std::vector<std::string> args, bool preview)
{
    WebJob job;
    const WebJobLayout layout = LayoutOf(jobDir, sourceName);
    std::error_code failed;
    std::filesystem::create_directories(layout.targetFolder, failed);
    // The tool runs in the source's folder, so that its messages name the source as the visitor
    // knows it ("pelmorin-cli: logo.png: ..."), not by the folder the page keeps it in.
    const WorkingFolder inSourceFolder(layout.sourceFolder);
    const std::string stored = SafeFileName(sourceName);
    // A name the tool would read as an option or as standard input ("-") goes as ./NAME.
    const std::string source = inSourceFolder.Entered() ? (stored[0] == '-' ? "./" : "") + stored : layout.source;
    const std::string& outDir = layout.targetFolder;

    // Parsed once with stand-in paths to learn the kind of target, which names it as a batch would.
    CommandLine line;
    std::string problem;
    std::vector<std::string> probe = args;
    probe.insert(probe.end(), {source, outDir + "/" + FileNameOf(source)});
    const bool probed = ParseCommandLine(probe, line, problem);
    if (probed && line.action == CommandLine::Action::Convert && !line.outDir.empty()) {
        job.status = kExitUsage;
        job.message = "pelmorin-cli: --out-dir converts files into a folder; here each source has its own download";
        return job;
    }
    // The page's extension is --ext of a batch into the target folder: the tool's own parser checks
    // it, and the tool itself says why it refuses one. The help and the version name no target.
    if (!extension.empty() && line.action == CommandLine::Action::Convert) {
        const std::vector<std::string> batch = {"--out-dir", outDir, "--ext", extension, source};
        CommandLine named;
        if (!ParseCommandLine(batch, named, problem)) {
            RunTool(batch, false, job);
            return job;
        }
        line.extension = named.extension;
    }
    const std::string target = outDir + "/" + WithExtension(FileNameOf(source), BatchExtension(line));
    std::remove(target.c_str());
    if (preview) {
        job.previewPath = layout.preview;
        std::remove(job.previewPath.c_str());
        args.insert(args.end(), {"--preview", job.previewPath, "--preview-scale", "1"});
    }
    args.push_back(source);
    args.push_back(target);

    // The help and the version are the page's message; a preview sent to "-" has nowhere to go.
    RunTool(args, probed && line.action != CommandLine::Action::Convert, job);
    job.targetPath = target;
    return job;
}
