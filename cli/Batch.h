// Running pelmorin-cli's jobs: one source, or a batch into a folder with a progress line.
#pragma once

#include "CommandLine.h"

#include <cstdio>

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// One source to its target and preview; a refusal's message goes to `errors`, alone on its line.
int RunSingle(const CommandLine& line, std::FILE* errors);

// Every source into line.outDir; each refusal on its own line "SOURCE: MESSAGE", the rest still
// converted. A progress line is drawn on `errors` only when it is a terminal.
int RunBatch(const CommandLine& line, std::FILE* errors);
