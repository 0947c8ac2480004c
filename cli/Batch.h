// Running pelmorin-cli's jobs: one source, or a batch into a folder with a progress line.
#pragma once

#include "CommandLine.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// One source to its target and preview; a refusal's message goes to `errors`, alone on its line.
// "-" reads and writes `streams`.
int RunSingle(const CommandLine& line, std::FILE* errors, const StandardStreams& streams = StandardStreams());

// Every source into line.outDir; each refusal on its own line "SOURCE: MESSAGE", the rest still
// converted. A progress line is drawn on `errors` only when it is a terminal.
int RunBatch(const CommandLine& line, std::FILE* errors);

// The whole of a pelmorin-cli run on the arguments after the program name: a usage error, the
// help or version on streams.out, or the jobs; the exit status.
int RunCommandLine(const std::vector<std::string>& args, const StandardStreams& streams, std::FILE* errors);

// Columns a UTF-8 text takes on a terminal (wide East Asian characters take two).
std::size_t DisplayColumns(const std::string& text);
// The progress line for a terminal of that many columns: "pelmorin-cli: DONE/TOTAL SOURCE", the
// source shortened to "..." and its end when it does not fit, never cut inside a character.
std::string ProgressText(std::size_t done, std::size_t total, const std::string& source, std::size_t columns);
