// In-process runs of the command line with their streams in temporary files, and scratch folders.
#include "CliRun.h"

#include "Scratch.h"

#include "cli/Run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fuzzing {
namespace {
namespace fs = std::filesystem;

// Runs the command line inside the fuzzer's own process and hands back its status, output and
// messages as plain bytes. RunCli feeds standard input from one temporary file and collects the
// other two streams in files of their own, which StreamBytes then reads and closes. A
// ScratchFolder starts out new, and emptying and listing it lets a caller compare what was there
// before and after a run. Trouble with the temporary files or the folder, and whatever is passed
// to Fail, is printed to stderr and ends in an abort.
std::vector<std::uint8_t> StreamBytes(std::FILE* stream);
} // namespace

std::FILE* TemporaryStream()
{
#ifdef _WIN32
    // The C runtime's tmpfile names its files in the drive's root by a counter that every process
    // starts alike, so targets replayed side by side take each other's names. "D": deleted on close.
    static const std::string base = ScratchPath("stream");
    // RunCli holds three streams open at once, so each needs a name of its own within the process.
    static unsigned made = 0;
    std::FILE* stream = std::fopen((base + "-" + std::to_string(made++)).c_str(), "w+bD");
#else
    std::FILE* stream = std::tmpfile();
#endif
    if (!stream) {
        std::fprintf(stderr, "cannot make a temporary file for a standard stream\n");
        std::abort();
    }
    return stream;
}

namespace {
std::vector<std::uint8_t> StreamBytes(std::FILE* stream)
{
    std::fflush(stream);
    // Writing left the position at the end, where a read would find nothing.
    std::rewind(stream);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // The stream is used up here: callers must not touch or close it again.
    std::fclose(stream);
    return bytes;
}
} // namespace

ScratchFolder::ScratchFolder(const std::string& tag) : m_path(ScratchPath(tag))
{
    std::error_code error;
    fs::remove_all(m_path, error);
    // create_directories also returns false for a folder that already exists, so the removal has
    // to come first.
    if (!fs::create_directories(m_path, error)) {
        std::fprintf(stderr, "cannot make the scratch folder %s\n", m_path.string().c_str());
        std::abort();
    }
}

void ScratchFolder::Empty() const
{
    std::error_code error;
    for (fs::directory_iterator entry(m_path, error), end; !error && entry != end; entry.increment(error))
        fs::remove_all(entry->path(), error);
    if (error) {
        std::fprintf(stderr, "cannot empty the scratch folder %s: %s\n", m_path.string().c_str(), error.message().c_str());
        std::abort();
    }
}

FolderContents ScratchFolder::Contents() const
{
    FolderContents contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_path)) {
        std::string name = entry.path().lexically_relative(m_path).generic_string();
        if (entry.is_directory()) {
            // Indexing alone inserts an entry without bytes, so even an empty folder shows up in a
            // comparison.
            contents[name + "/"];
        } else {
            std::vector<std::uint8_t>& bytes = contents[name];
            ReadScratch(entry.path().string(), bytes);
        }
    }
    return contents;
}

CliRun RunCli(const fs::path& folder, const std::vector<std::string>& args, const std::vector<std::uint8_t>& input)
{
    std::FILE* in = TemporaryStream();
    if (!input.empty() && std::fwrite(input.data(), 1, input.size(), in) != input.size()) {
        std::fprintf(stderr, "cannot write standard input's temporary file\n");
        std::abort();
    }
    std::rewind(in);
    std::FILE* out = TemporaryStream();
    std::FILE* errors = TemporaryStream();

    // Back to where it was, so that the fuzzer's own relative paths keep working.
    const fs::path home = fs::current_path();
    // The current folder belongs to the whole process, so runs must not overlap on several
    // threads.
    fs::current_path(folder);
    CliRun run;
    run.status = RunCommandLine(args, StandardStreams{in, out}, errors);
    fs::current_path(home);
    std::fclose(in);
    run.out = StreamBytes(out);
    const std::vector<std::uint8_t> text = StreamBytes(errors);
    run.errors.assign(text.begin(), text.end());
    return run;
}

std::vector<std::uint32_t> ArrayValues(const std::vector<std::uint8_t>& source)
{
    const std::string text(source.begin(), source.end());
    std::vector<std::uint32_t> values;
    const std::size_t start = text.find(" = {"), end = text.rfind("};");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return values;
    // Starting at the initializer skips hex numbers before it, and strtoul stops at the first
    // character that is no hex digit: "a[2] = {0x1F, 0x02};" gives 31 and 2.
    for (std::size_t at = text.find("0x", start); at != std::string::npos && at < end; at = text.find("0x", at + 2))
        values.push_back(static_cast<std::uint32_t>(std::strtoul(text.c_str() + at, nullptr, 16)));
    return values;
}

std::string QuotedWords(const std::vector<std::string>& args)
{
    std::string text = "pelmorin-cli";
    for (const std::string& arg : args) {
        text += " '";
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one
        // and opens them again: it's becomes 'it'\''s'.
        for (const char c : arg)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "'";
    }
    return text;
}

void Fail(const std::string& what, const std::vector<std::string>& args)
{
    std::fprintf(stderr, "%s\n  in: %s\n", what.c_str(), QuotedWords(args).c_str());
    std::abort();
}

} // namespace fuzzing
