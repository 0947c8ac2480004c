// The whole of a pelmorin-cli run: its arguments parsed, then a usage error, the help or version,
// the decoder's files, or the jobs (Batch.h).
#pragma once

#include "Batch.h"

#include <cstdio>
#include <string>
#include <vector>

// The whole of a pelmorin-cli run on the arguments after the program name: a usage error, the
// help or version on streams.out, or the jobs; the exit status.
int RunCommandLine(const std::vector<std::string>& args, const StandardStreams& streams, std::FILE* errors);

// A usage error as the tool shows it: the problem, the usage, where to find more; ends in a line break.
std::string UsageErrorText(const std::string& problem);

// What the tool says on standard output for --help or --version (not for a conversion).
std::string SpokenText(const CommandLine& line);
