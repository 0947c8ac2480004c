// Single and batch runs of the pipeline, with their messages and the terminal's progress line.
#include "Batch.h"
#include "convert/emit/DepFile.h"
#include "Terminal.h"

#include "convert/emit/TargetName.h"
#include "framework/File.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <set>
#include <string>


namespace {
// Written only after every conversion succeeded, as compilers do: a failed run leaves the
// build tool nothing that could make it skip the step next time.
JobResult WriteDepFile(const std::string& path, const std::string& rules, JobFiles& files)
{
    long osError = 0;
    try {
        if (files.Write(path, rules.data(), rules.size(), osError))
            return {};
    } catch (const CFileException& error) {
        osError = error.m_lOsError;
    }
    return {Outcome::DepFileNotCreated, path, osError != 0 ? SystemErrorText(osError).str() : std::string()};
}

// Steps over one UTF-8 character at `at` and returns the columns it takes on a terminal: two for
// the wide East Asian ranges, one otherwise; a byte that starts no valid character is one column.
std::size_t NextCharacter(const std::string& text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (length == 0) {
        ++at;
        return 1;
    }
    at += length;
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF)
                   || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
                   || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
                   || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F)
                   || (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The job's message in context ("PATH: TEXT (reason)"), or empty when it succeeded; its result to
// `made` where given.
std::string RunOne(const std::string& source, const std::string& target, const PipelineOptions& options,
                   JobFiles& files, JobResult* made = nullptr)
{
    try {
        JobResult result = RunJob(source, target, options, files);
        const std::string message = result.Succeeded() ? std::string() : JobMessageInContext(result, options.geometry);
        if (made)
            *made = std::move(result);
        return message;
    } catch (const CFileException& error) {
        return error.GetErrorMessage().str();
    }
}

// A batch line names its source first, whichever file failed: "SOURCE: TEXT (reason)", with the
// target named in the reason where it was the target that failed. `written`: the files made.
std::string BatchLine(const std::string& source, const std::string& target, const PipelineOptions& options,
                      std::vector<std::string>& written)
{
    try {
        JobResult result = RunJob(source, target, options);
        if (result.Succeeded()) {
            written.clear();
            if (!options.filePerFrame)
                written.push_back(target);
            for (std::size_t i = 0; options.filePerFrame && i < result.delaysMs.size(); ++i)
                written.push_back(FrameFileName(target, i));
            return std::string();
        }
        if (result.path != source)
            result.reason = result.reason.empty() ? result.path : result.path + ": " + result.reason;
        result.path = source;
        return JobMessageInContext(result, options.geometry);
    } catch (const CFileException& error) {
        return source + ": " + error.GetErrorMessage().str();
    }
}

// A refusal found through the file system: the file named second is the one named first.
std::string SameFileMessage(const SameFile& same)
{
    JobResult result{Outcome::SameFile, same.later.path, "the same file as " + same.earlier.role + " " + same.earlier.path};
    return JobMessageInContext(result, Geometry());
}

// Two targets are the same file when their names match as the file system compares them.
std::string TargetKey(std::string path)
{
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    return path;
}

// "pelmorin-cli: 12/1000 icons/arrow.png" on one line, redrawn at most ten times a second.
class ProgressLine {
public:
    ProgressLine(std::FILE* stream, std::size_t total)
        : m_stream(stream), m_total(total), m_enabled(total > 1 && IsTerminal(stream)),
          m_columns(m_enabled ? TerminalColumns(stream) : 80)
    {
    }
    ~ProgressLine() { Clear(); }

    void Show(std::size_t done, const std::string& source)
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_width != 0 && now - m_shownAt < std::chrono::milliseconds(100))
            return;
        m_shownAt = now;
        Draw(ProgressText(done, m_total, source, m_columns));
    }

    // Takes the line away so that a message or the shell prompt starts on a clean line.
    void Clear()
    {
        if (m_enabled && m_width != 0)
            Draw(std::string());
        m_width = 0;
    }

private:
    void Draw(const std::string& text)
    {
        const std::size_t width = DisplayColumns(text);
        std::string line = "\r" + text;
        if (width < m_width)
            line += std::string(m_width - width, ' ') + "\r" + text;
        std::fputs(line.c_str(), m_stream);
        std::fflush(m_stream);
        m_width = width;
    }

    std::FILE* m_stream;
    std::size_t m_total;
    bool m_enabled;
    std::size_t m_columns;
    std::size_t m_width = 0; // columns the line takes now
    std::chrono::steady_clock::time_point m_shownAt;
};
} // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == ':');
    return separated ? folder + name : folder + "\\" + name;
#else
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
#endif
}

std::size_t DisplayColumns(const std::string& text)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();)
        columns += NextCharacter(text, at);
    return columns;
}

std::string ProgressText(std::size_t done, std::size_t total, const std::string& source, std::size_t columns)
{
    std::string text = kProgram + std::to_string(done) + "/" + std::to_string(total) + " ";
    // The last column stays free: writing into it makes some terminals wrap the line.
    const std::size_t usable = columns > 1 ? columns - 1 : 1;
    const std::size_t used = DisplayColumns(text);
    const std::size_t room = usable > used + 4 ? usable - used : 4;
    if (DisplayColumns(source) <= room)
        return text + source;
    // Keep the end of the path, which names the file, cut between whole characters only.
    std::size_t start = source.size(), width = 0;
    while (start > 0) {
        std::size_t lead = start - 1;
        while (lead > 0 && (static_cast<unsigned char>(source[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t at = lead;
        std::size_t characterWidth = NextCharacter(source, at);
        if (at != start) { // not a whole character: a stray byte, taken alone
            lead = start - 1;
            characterWidth = 1;
        }
        if (width + characterWidth > room - 3)
            break;
        width += characterWidth;
        start = lead;
    }
    return text + "..." + source.substr(start);
}

std::string SingleRunMessage(const CommandLine& line, JobFiles& files, bool onDisk, JobResult* made)
{
    if (onDisk)
        if (const auto same = FindSameFile(FilesNamed(line), true))
            return SameFileMessage(*same);
    std::string message;
    if (line.targetGiven && line.target.empty()) {
        // As the dialog with an empty Target field: the source's own refusal first, and nothing written.
        PipelineOptions sourceOnly = line.options;
        sourceOnly.previewPath.clear();
        message = RunOne(line.sources.front(), std::string(), sourceOnly, files);
        if (message.empty())
            message = JobMessageInContext({Outcome::TargetNotCreated, std::string(), "TARGET is an empty name"}, Geometry());
    } else {
        message = RunOne(line.sources.front(), line.target, line.options, files, made);
    }
    if (message.empty() && !line.depfile.empty()) {
        std::vector<std::string> written;
        for (const std::string* path : {&line.target, &line.options.headerPath, &line.options.previewPath})
            if (!path->empty())
                written.push_back(*path);
        // The test card is made from nothing on disk.
        std::vector<std::string> madeFrom;
        if (!line.options.testCard)
            madeFrom.push_back(line.sources.front());
        const JobResult depfile = WriteDepFile(line.depfile, DepFileRule(written, madeFrom), files);
        if (!depfile.Succeeded())
            message = JobMessageInContext(depfile, Geometry());
    }
    // Every file is in place only now, the depfile last: a refusal above left them all as they were.
    if (message.empty()) {
        const JobResult committed = CommitJob(files, line.options, line.depfile);
        if (!committed.Succeeded())
            message = JobMessageInContext(committed, Geometry());
    }
    return message;
}

int RunSingle(const CommandLine& line, std::FILE* errors, const StandardStreams& streams)
{
    SystemFiles files(streams);
    const std::string message = SingleRunMessage(line, files, true);
    if (message.empty())
        return kExitOk;
    std::fprintf(errors, "%s%s\n", kProgram, message.c_str());
    return kExitRefused;
}

int RunBatch(const CommandLine& line, std::FILE* errors)
{
    const std::string extension = BatchExtension(line);
    std::vector<std::string> targets;
    // The first source to name a target keeps it: a later one would silently overwrite it.
    std::vector<bool> nameTaken;
    std::set<std::string> targetsTaken;
    std::vector<RunFile> files = FilesNamed(line);
    for (const std::string& source : line.sources) {
        targets.push_back(JoinPath(line.outDir, WithExtension(FileNameOf(source), extension)));
        nameTaken.push_back(!targetsTaken.insert(TargetKey(targets.back())).second);
        // An animation's frames are numbered: the first is always written.
        if (!nameTaken.back())
            files.push_back({"the target of " + source,
                             line.options.filePerFrame ? FrameFileName(targets.back(), 0) : targets.back(), true});
    }
    // Before anything is written, the folder included.
    if (const auto same = FindSameFile(files, true)) {
        std::fprintf(errors, "%s%s\n", kProgram, SameFileMessage(*same).c_str());
        return kExitRefused;
    }

    // A folder that cannot be made shows up as each target's "Unable to create target file!".
    std::error_code ignored;
    // The manifest makes names UTF-8 on Windows too; a plain path would take them in another code page.
    std::filesystem::create_directories(std::filesystem::u8path(line.outDir), ignored);

    ProgressLine progress(errors, line.sources.size());
    bool refused = false;
    std::string rules;
    for (std::size_t i = 0; i < line.sources.size(); ++i) {
        const std::string& source = line.sources[i];
        progress.Show(i, source);
        std::vector<std::string> written;
        const std::string message = nameTaken[i] ? source + ": " + OutcomeMessage(Outcome::TargetNameTaken).str()
                                                 : BatchLine(source, targets[i], line.options, written);
        rules += DepFileRule(written, {source});
        if (!message.empty()) {
            progress.Clear();
            std::fprintf(errors, "%s\n", message.c_str());
            refused = true;
        }
    }
    progress.Clear();
    if (!refused && !line.depfile.empty()) {
        SystemFiles files;
        JobResult depfile = WriteDepFile(line.depfile, rules, files);
        if (depfile.Succeeded())
            depfile = CommitJob(files, PipelineOptions(), line.depfile);
        if (!depfile.Succeeded()) {
            std::fprintf(errors, "%s%s\n", kProgram, JobMessageInContext(depfile, Geometry()).c_str());
            refused = true;
        }
    }
    return refused ? kExitRefused : kExitOk;
}
