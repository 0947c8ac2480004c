// The device decoder's fuzz target's input: three bytes that pick unit_bytes and out_size, then
// the block. The seed maker writes inputs in the same form.
//
//   byte 0      bits 0-2: unit_bytes (0-7: 0 and 5-7 are refused); bit 3: out_size absolute
//   byte 1, 2   a 16-bit little-endian number N: out_size is N itself when absolute, otherwise
//               the block's decompressed_size and N % 8 bytes of room to spare
//   the rest    the block, alone in memory of its size
#pragma once

#include "framework/Endian.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

constexpr std::size_t kDecodePrefixBytes = 3;
// out_size at most, 64 KiB: as far back as an LZ4 offset reaches. A block whose data is larger is
// refused for it, which the target tries too.
constexpr std::size_t kDecodeMaxOut = std::size_t{1} << 16;

struct DecodeInput {
    unsigned unitBytes = 0;
    std::size_t outSize = 0;
    const std::uint8_t* block = nullptr;
    std::size_t blockSize = 0;
};

// False when the input is shorter than its prefix.
inline bool ReadDecodeInput(const std::uint8_t* data, std::size_t size, DecodeInput& input)
{
    if (size < kDecodePrefixBytes)
        return false;
    input.unitBytes = data[0] & 0x07u;
    const std::size_t n = LoadLE16(data + 1);
    input.block = data + kDecodePrefixBytes;
    input.blockSize = size - kDecodePrefixBytes;
    const std::size_t declared = input.blockSize >= 12 ? LoadLE32(input.block + 8) : 0;
    input.outSize = data[0] & 0x08u ? n : std::min(declared + n % 8, kDecodeMaxOut);
    return true;
}

// An input for a block decoded with `room` bytes to spare past its data.
inline std::vector<std::uint8_t> DecodeInputFor(unsigned unitBytes, unsigned room, const std::vector<std::uint8_t>& block)
{
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(unitBytes & 0x07u), static_cast<std::uint8_t>(room % 8), 0};
    input.insert(input.end(), block.begin(), block.end());
    return input;
}

} // namespace fuzzing
