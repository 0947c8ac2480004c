// Runs pelmorin-cli as its own process, as a build step does, and collects what it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {
struct Scene;
}

struct ProcessResult {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
    std::string outBytes; // standard output exactly as written, for binary output
};

// The pelmorin-cli executable in the folder of the running test program.
std::string CliPath();

// Runs program with args (passed unchanged, spaces and quotes included) in workDir, with
// `input` on standard input (through a file) and standard output and error collected through
// files. On Windows the strings are UTF-8, so any name reaches the program as itself.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& input = std::string());

// Runs pelmorin-cli in the scene's folder, so that names in args are its files; `input` on
// standard input.
ProcessResult RunCli(const fixtures::Scene& scene, const std::vector<std::string>& args,
                     const std::vector<std::uint8_t>& input = {});

// Starts program once for each list of args, all before waiting for any; the results in order.
std::vector<ProcessResult> RunTogether(const std::string& program, const std::vector<std::vector<std::string>>& argLists,
                                       const std::string& workDir);

// Whether RunWithTerminal can run here (POSIX pseudo-terminals).
bool TerminalAvailable();

// The same with standard error on a pseudo-terminal, and standard output too when outputToo;
// err holds what the terminal showed.
ProcessResult RunWithTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                              bool outputToo = false);

// A run that converted and said nothing, as a build step's should.
inline void ExpectSilentSuccess(const ProcessResult& result)
{
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}
