// pelmorin-cli: converts images to a small display's raw pixel files, for build pipelines and scripts.
#include "Batch.h"
#include "CommandLine.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, problem)) {
        std::fprintf(stderr, "pelmorin-cli: %s\n%sTry 'pelmorin-cli --help' for more information.\n", problem.c_str(), kUsage);
        return kExitUsage;
    }
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    case CommandLine::Action::Version:
        std::puts(PELMORIN_VERSION_LINE);
        return kExitOk;
    case CommandLine::Action::Convert:
        break;
    }
    try {
        return line.outDir.empty() ? RunSingle(line, stderr) : RunBatch(line, stderr);
    } catch (const std::exception& error) {
        // Out of memory, say: still a refusal with a reason, never an abort.
        std::fprintf(stderr, "pelmorin-cli: %s\n", error.what());
        return kExitRefused;
    }
}
