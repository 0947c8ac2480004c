// Running pelmorin-cli's jobs: one source, or a batch into a folder with a progress line.
#pragma once

#include "CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// How each of the tool's messages starts.
constexpr const char kProgram[] = "pelmorin-cli: ";

// One source's run through `files`: the check that it writes over none of its own files (by name
// only, unless `onDisk`), the job, and its depfile. The refusal's message in context, without
// kProgram; empty when the run succeeded. `made`, where given, gets the job's result: each frame's
// delay in milliseconds once the source was read (one 0 for a still image), and a compressed
// target's sizes.
std::string SingleRunMessage(const CommandLine& line, JobFiles& files, bool onDisk, JobResult* made = nullptr);

// One source to its target and preview on disk; a refusal's message goes to `errors`, alone on
// its line. "-" reads and writes `streams`.
int RunSingle(const CommandLine& line, std::FILE* errors, const StandardStreams& streams = StandardStreams());

// Every source into line.outDir; each refusal on its own line "SOURCE: MESSAGE", the rest still
// converted. A progress line is drawn on `errors` only when it is a terminal.
int RunBatch(const CommandLine& line, std::FILE* errors);

// `name` in `folder`, joined with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Columns a UTF-8 text takes on a terminal (wide East Asian characters take two).
std::size_t DisplayColumns(const std::string& text);
// The progress line for a terminal of that many columns: "pelmorin-cli: DONE/TOTAL SOURCE", the
// source shortened to "..." and its end when it does not fit, never cut inside a character.
std::string ProgressText(std::size_t done, std::size_t total, const std::string& source, std::size_t columns);
