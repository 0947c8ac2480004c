// make-seeds DIR: writes the fuzzers' seed corpora, DIR/detect, DIR/load, DIR/convert, DIR/web,
// DIR/raw and DIR/args (with DIR/args.dict), from the valid files. Load's inputs end in the byte that
// picks the format, so each valid file goes there once for every format asked for.
#include "CliSeeds.h"
#include "ValidFiles.h"

#include "tests/support/Fixtures.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-seeds DIR\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        for (const char* harness : {"detect", "load", "convert", "web", "raw", "args"})
            fs::create_directories(root / harness);
        std::size_t written = 0;
        const std::vector<corpus::ValidFile> files = corpus::ValidFiles();
        for (const corpus::ValidFile& file : files) {
            bool ok = fixtures::WriteBytes((root / "detect" / file.name).string(), file.bytes);
            for (std::uint8_t type = 0; type <= 4; ++type) {
                std::vector<std::uint8_t> input = file.bytes;
                input.push_back(type);
                ok = ok && fixtures::WriteBytes((root / "load" / (file.name + "." + std::to_string(type))).string(), input);
            }
            if (!ok) {
                std::fprintf(stderr, "make-seeds: cannot write into %s\n", argv[1]);
                return 1;
            }
            written += 6;
        }
        if (!fuzzing::WriteConvertSeeds(root / "convert", files, written)
            || !fuzzing::WriteWebSeeds(root / "web", files, written) || !fuzzing::WriteRawSeeds(root / "raw", written)
            || !fuzzing::WriteArgsSeeds(root / "args", written)) {
            std::fprintf(stderr, "make-seeds: cannot write into %s\n", argv[1]);
            return 1;
        }
        std::printf("make-seeds: %zu files in %s\n", written, argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
