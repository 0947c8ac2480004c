// The web page's job: the page's own rules (names, one download per source) around the command
// line's parser and single run, over files kept in memory.
#include "Job.h"

#include "cli/Run.h"
#include "cli/CommandLine.h"
#include "convert/JobFiles.h"
#include "convert/emit/TargetName.h"

#include <exception>
#include <map>
#include <utility>

namespace {
// Outputs go to folders no source name (a bare file name) can reach.
const char kTargetFolder[] = "/out/";
const char kPreviewPath[] = "/preview.png";

// The job's files in memory: the one source the page gave, and whatever the job writes.
class MemoryFiles final : public JobFiles {
public:
    MemoryFiles(std::string sourcePath, const std::uint8_t* bytes, std::size_t size)
        : m_sourcePath(std::move(sourcePath)), m_bytes(bytes), m_size(size)
    {
    }

    Outcome OpenSource(const std::string& path, std::uint64_t, std::unique_ptr<ImageSource>& source,
                       std::string& reason) override
    {
        if (path != m_sourcePath) {
            reason = "the page holds no file of that name";
            return Outcome::FileOpenError;
        }
        source = std::make_unique<MemorySource>(m_bytes, m_size);
        return Outcome::Success;
    }

    bool Write(const std::string& path, const void* data, std::size_t size, long& osError) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_written[path].assign(bytes, bytes + size);
        osError = 0;
        return true;
    }

    bool WriteStreamed(const std::string& path, const Produce& produce, long& osError) override
    {
        std::vector<std::uint8_t>& file = m_written[path];
        file.clear();
        osError = 0;
        return produce([&file](const char* text, std::size_t size) {
            file.insert(file.end(), text, text + size);
            return true;
        });
    }

    // The file written at `path`, moved out; false when the job wrote none there.
    bool Take(const std::string& path, std::vector<std::uint8_t>& bytes)
    {
        const auto found = m_written.find(path);
        if (found == m_written.end())
            return false;
        bytes = std::move(found->second);
        m_written.erase(found);
        return true;
    }

private:
    std::string m_sourcePath;
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::map<std::string, std::vector<std::uint8_t>> m_written;
};

// The page shows a message as the tool prints it, without its final line break.
std::string AsShown(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

WebJob UsageError(const std::string& problem)
{
    WebJob job;
    job.status = kExitUsage;
    job.message = AsShown(UsageErrorText(problem));
    return job;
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

WebJob RunWebJob(const std::string& sourceName, const std::uint8_t* bytes, std::size_t size,
                 const std::string& extension, const std::vector<std::string>& args, bool preview)
{
    const std::string stored = SafeFileName(sourceName);
    // A name the tool would read as an option or as standard input ("-") goes as ./NAME.
    const std::string source = (stored[0] == '-' ? "./" : "") + stored;

    // Parsed once, TARGET standing in with the source's name until the line tells its extension.
    std::vector<std::string> words = args;
    if (preview)
        words.insert(words.end(), {"--preview", kPreviewPath, "--preview-scale", "1"});
    words.insert(words.end(), {source, kTargetFolder + stored});
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(words, line, problem))
        return UsageError(problem);
    WebJob job;
    if (line.action != CommandLine::Action::Convert) {
        job.message = AsShown(SpokenText(line));
        return job;
    }
    if (!line.outDir.empty()) {
        job.status = kExitUsage;
        job.message = kProgram + std::string("--out-dir converts files into a folder; here each source has its own download");
        return job;
    }
    // The page's extension is what --ext gives a batch into the target folder, checked by its rule.
    if (!extension.empty() && !ParseExtension(extension, line.extension, problem))
        return UsageError(problem);
    line.target = kTargetFolder + WithExtension(FileNameOf(source), BatchExtension(line));
    if (const auto same = FindSameFile(FilesNamed(line), false))
        return UsageError(DescribeOverwrite(*same));
    job.targetName = FileNameOf(line.target);

    MemoryFiles files(source, bytes, size);
    std::string message;
    JobResult made;
    try {
        message = SingleRunMessage(line, files, false, &made);
    } catch (const std::exception& error) {
        // Out of memory, say: a refusal with a reason, as the tool gives it.
        message = error.what();
    }
    job.status = message.empty() ? kExitOk : kExitRefused;
    job.message = message.empty() ? std::string() : kProgram + message;
    job.targetWritten = message.empty() && files.Take(line.target, job.target);
    job.previewWritten = message.empty() && preview && files.Take(kPreviewPath, job.preview);
    // A refused source has no frames to show, even where it was read before the refusal.
    if (message.empty()) {
        job.delaysMs = std::move(made.delaysMs);
        job.dataBytes = made.dataBytes;
        job.blockBytes = made.blockBytes;
        job.rleUnitBytes = made.rleUnitBytes;
    }
    return job;
}
