// Single and batch runs of the pipeline, with their messages and the terminal's progress line.
#include "Batch.h"

#include "convert/TargetName.h"
#include "framework/File.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
const char kTargetNameTaken[] = "Target name already used by an earlier source.";

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// The job's message, or empty when it succeeded.
std::string RunOne(const std::string& source, const std::string& target, const PipelineOptions& options)
{
    try {
        const JobResult result = RunJob(source, target, options);
        return result.Succeeded() ? std::string() : JobMessage(result, options.geometry).str();
    } catch (const CFileException& error) {
        return error.GetErrorMessage().str();
    }
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == ':');
    return separated ? folder + name : folder + "\\" + name;
#else
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
#endif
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
    ProgressLine(std::FILE* stream, std::size_t total) : m_stream(stream), m_total(total), m_enabled(total > 1 && IsTerminal(stream)) {}
    ~ProgressLine() { Clear(); }

    void Show(std::size_t done, const std::string& source)
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_width != 0 && now - m_shownAt < std::chrono::milliseconds(100))
            return;
        m_shownAt = now;
        std::string text = "pelmorin-cli: " + std::to_string(done) + "/" + std::to_string(m_total) + " ";
        constexpr std::size_t kColumns = 79;
        const std::size_t room = kColumns > text.size() + 3 ? kColumns - text.size() : 3;
        text += source.size() <= room ? source : "..." + source.substr(source.size() - (room - 3));
        Draw(text);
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
        std::string line = "\r" + text;
        if (text.size() < m_width)
            line += std::string(m_width - text.size(), ' ') + "\r" + text;
        std::fputs(line.c_str(), m_stream);
        std::fflush(m_stream);
        m_width = text.size();
    }

    std::FILE* m_stream;
    std::size_t m_total;
    bool m_enabled;
    std::size_t m_width = 0;
    std::chrono::steady_clock::time_point m_shownAt;
};
} // namespace

int RunSingle(const CommandLine& line, std::FILE* errors)
{
    const std::string message = RunOne(line.sources.front(), line.target, line.options);
    if (message.empty())
        return kExitOk;
    std::fprintf(errors, "%s\n", message.c_str());
    return kExitRefused;
}

int RunBatch(const CommandLine& line, std::FILE* errors)
{
    // A folder that cannot be made shows up as each target's "Unable to create target file!".
    std::error_code ignored;
    // The manifest makes names UTF-8 on Windows too; a plain path would take them in another code page.
    std::filesystem::create_directories(std::filesystem::u8path(line.outDir), ignored);

    const std::string extension = BatchExtension(line.options);
    std::set<std::string> targetsTaken;
    ProgressLine progress(errors, line.sources.size());
    bool refused = false;
    for (std::size_t i = 0; i < line.sources.size(); ++i) {
        const std::string& source = line.sources[i];
        progress.Show(i, source);
        const std::string target = JoinPath(line.outDir, WithExtension(FileNameOf(source), extension));
        // The first source to name a target keeps it: a later one would silently overwrite it.
        const std::string message = targetsTaken.insert(TargetKey(target)).second
                                      ? RunOne(source, target, line.options)
                                      : std::string(kTargetNameTaken);
        if (!message.empty()) {
            progress.Clear();
            std::fprintf(errors, "%s: %s\n", source.c_str(), message.c_str());
            refused = true;
        }
    }
    return refused ? kExitRefused : kExitOk;
}
