// The Windows bitmap file's layout as the kit reads and writes it: a 14-byte file header, a
// 40-byte info header, then the rows, bottom row first; every field little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {
constexpr std::uint16_t kSignature = 0x4D42; // "BM"
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint16_t kTrueColour = 24; // bits per pixel

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Field offsets from the start of the file. The file header:
constexpr std::size_t kSignatureAt = 0;   // 16 bits
constexpr std::size_t kFileSizeAt = 2;    // 32 bits
constexpr std::size_t kPixelOffsetAt = 10; // 32 bits: where the rows start
// The info header:
constexpr std::size_t kInfoSizeAt = 14;    // 32 bits: the info header's own size
constexpr std::size_t kWidthAt = 18;       // 32 bits, signed
constexpr std::size_t kHeightAt = 22;      // 32 bits, signed: negative for top-down rows
constexpr std::size_t kPlanesAt = 26;      // 16 bits
constexpr std::size_t kBitCountAt = 28;    // 16 bits
constexpr std::size_t kCompressionAt = 30; // 32 bits
constexpr std::size_t kImageSizeAt = 34;   // 32 bits
} // namespace bmp

// Bytes of one 24-bit bitmap row: padded to a multiple of 4.
constexpr std::size_t BitmapStride(std::uint32_t width)
{
    return (static_cast<std::size_t>(width) * 24u + 31u) / 32u * 4u;
}
