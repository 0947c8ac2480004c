// Compressed blocks as the device's decoder reads them, written here apart from the engine's
// writer, and that decoder built a second time over the lz4 library (DecoderWithLz4.c).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace blocks {

constexpr std::uint32_t kRle = 1;
constexpr std::uint32_t kLz4 = 2;

// method, compressed_size, decompressed_size (32-bit little-endian each), then the payload;
// compressed_size may be told other than the payload's length.
inline std::vector<std::uint8_t> Block(std::uint32_t method, const std::vector<std::uint8_t>& payload,
                                       std::uint32_t decompressedSize, std::uint32_t compressedSize)
{
    std::vector<std::uint8_t> block;
    for (const std::uint32_t field : {method, compressedSize, decompressedSize})
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back(static_cast<std::uint8_t>(field >> shift));
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

inline std::vector<std::uint8_t> Block(std::uint32_t method, const std::vector<std::uint8_t>& payload,
                                       std::uint32_t decompressedSize)
{
    return Block(method, payload, decompressedSize, static_cast<std::uint32_t>(payload.size()));
}

} // namespace blocks

// pelmorin_decode compiled with PELMORIN_DECODE_USE_LZ4: its LZ4 path is the lz4 library's.
extern "C" std::size_t pelmorin_decode_lz4lib(const std::uint8_t* block, std::size_t block_size, std::uint8_t* out,
                                              std::size_t out_size, unsigned unit_bytes);
