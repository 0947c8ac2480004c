// make-seeds DIR: writes the fuzzers' seed corpora, DIR/detect, DIR/load, DIR/convert, DIR/web,
// DIR/raw and DIR/args (with DIR/args.dict), from the valid files, and DIR/decode. Load's inputs end
// in the byte that picks the format, so each valid file goes there once for every format asked for.
#include "CliSeeds.h"
#include "DecodeInput.h"
#include "ValidFiles.h"

#include "convert/pixels/Rle.h"
#include "tests/support/DecoderBlocks.h"
#include "tests/support/Fixtures.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// The device decoder's inputs: RLE blocks of RleEncode for each unit size and LZ4 blocks of the
// lz4 library's strongest compressor, of data with runs, literals, a partial last unit, a picture
// and noise, with no room and with room to spare.
bool WriteDecodeSeeds(const fs::path& folder, std::size_t& count)
{
    std::vector<std::vector<std::uint8_t>> data(5);
    for (std::size_t i = 0; i < 300; ++i) // runs of several lengths, then a literal
        data[0].push_back(static_cast<std::uint8_t>(i < 250 ? i / 50 : i * 7));
    data[1].assign(130, 0x42);            // a run of 130 bytes
    data[2] = {1, 2, 3, 4, 5, 6, 7};      // a partial last unit for 2 to 4 bytes a unit
    for (unsigned y = 0; y < 32; ++y)     // an RGB565 gradient of 120 x 32
        for (unsigned x = 0; x < 120; ++x) {
            const unsigned word = (x / 4) << 11 | (y * 2) << 5 | (x + y) / 8;
            data[3].insert(data[3].end(), {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
        }
    std::uint32_t state = 1; // noise
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        data[4].push_back(static_cast<std::uint8_t>(state >> 16));
    }
    bool ok = true;
    const auto write = [&](const std::string& name, unsigned unit, unsigned room, const std::vector<std::uint8_t>& block) {
        ok = ok && fixtures::WriteBytes((folder / name).string(), fuzzing::DecodeInputFor(unit, room, block));
        ++count;
    };
    for (std::size_t d = 0; d < data.size(); ++d) {
        const auto size = static_cast<std::uint32_t>(data[d].size());
        for (unsigned unit = 1; unit <= 4; ++unit)
            write("rle-" + std::to_string(d) + "-unit" + std::to_string(unit), unit, unit % 2 ? 3 : 0,
                  blocks::Block(blocks::kRle, RleEncode(data[d].data(), data[d].size(), unit), size));
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))));
        const int compressed = LZ4_compress_HC(reinterpret_cast<const char*>(data[d].data()), reinterpret_cast<char*>(payload.data()),
                                               static_cast<int>(size), static_cast<int>(payload.size()), LZ4HC_CLEVEL_MAX);
        if (compressed <= 0)
            return false;
        payload.resize(static_cast<std::size_t>(compressed));
        write("lz4-" + std::to_string(d), 1 + d % 4, d % 2 ? 0 : 5, blocks::Block(blocks::kLz4, payload, size));
    }
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-seeds DIR\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        for (const char* harness : {"detect", "load", "convert", "web", "raw", "args", "decode"})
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
            || !fuzzing::WriteArgsSeeds(root / "args", written) || !WriteDecodeSeeds(root / "decode", written)) {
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
