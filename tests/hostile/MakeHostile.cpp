// make-hostile DIR: writes the hostile corpus into DIR with DIR/manifest.tsv, one line a file:
// its name, the exit status pelmorin-cli must give and the message it must print, tab-separated
// ("*" for either where any clean outcome is right).
#include "HostileCorpus.h"

#include "tests/support/Fixtures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-hostile DIR\n");
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        fs::create_directories(dir);
        std::ofstream manifest(dir / "manifest.tsv", std::ios::binary | std::ios::trunc);
        std::size_t count = 0;
        for (const hostile::HostileFile& file : hostile::HostileCorpus()) {
            if (!fixtures::WriteBytes((dir / file.name).string(), file.bytes)) {
                std::fprintf(stderr, "make-hostile: cannot write %s\n", (dir / file.name).string().c_str());
                return 1;
            }
            manifest << file.name << '\t';
            if (!file.expected)
                manifest << "*\t*\n";
            else if (*file.expected == Outcome::Success)
                manifest << "0\t\n";
            else
                manifest << "1\t" << OutcomeMessage(*file.expected).GetString() << '\n';
            ++count;
        }
        manifest.close();
        if (!manifest) {
            std::fprintf(stderr, "make-hostile: cannot write the manifest\n");
            return 1;
        }
        std::printf("make-hostile: %zu files in %s\n", count, argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-hostile: %s\n", error.what());
        return 1;
    }
    return 0;
}
