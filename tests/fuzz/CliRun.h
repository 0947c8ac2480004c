// Running pelmorin-cli in process for the fuzz targets: its standard streams in temporary files,
// and a folder of the target's own whose contents can be compared before and after a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fuzzing {

// What a folder holds: each file's path relative to it ('/' between names) with its bytes; a
// folder is listed with a '/' at the end of its path and no bytes.
using FolderContents = std::map<std::string, std::vector<std::uint8_t>>;

// A folder of this process's own (see ScratchPath), removed at exit.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag);

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // Removes everything in it; aborts when it cannot, as the next run would find old files.
    void Empty() const;
    FolderContents Contents() const;

private:
    std::filesystem::path m_path;
};

// A temporary file for a standard stream, removed when closed; aborts when none can be made.
std::FILE* TemporaryStream();

struct CliRun {
    int status = 0;
    std::vector<std::uint8_t> out; // standard output
    std::string errors;            // standard error
};

// RunCommandLine on these arguments with `input` as standard input, in `folder` as the current
// one (relative paths land there), and back.
CliRun RunCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const std::vector<std::uint8_t>& input);

// The values of a C array's initializer, in their order; none when it has no initializer.
std::vector<std::uint32_t> ArrayValues(const std::vector<std::uint8_t>& source);

// The arguments as a shell would take them, each quoted, for a failure's report.
std::string QuotedWords(const std::vector<std::string>& args);

// Reports what went wrong with the run of these arguments and aborts, which libFuzzer records
// as a crash with the input that caused it.
[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& args);

} // namespace fuzzing
