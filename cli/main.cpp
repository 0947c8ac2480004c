// pelmorin-cli: converts images to a small display's raw pixel files, for build pipelines and scripts.
#include "Run.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), StandardStreams(), stderr);
}
