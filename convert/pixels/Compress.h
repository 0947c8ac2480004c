// Compressed images: the whole data as one block of a method, its sizes and the payload, as
// LVGL 9 stores a compressed image's data and as pelmorin_decode reads it back on a device.
#pragma once

#include "convert/core/Outcome.h"
#include "convert/pixels/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Compression { None = 0, Rle = 1, Lz4 = 2 }; // the block's method numbers

// The block: method (u32), compressed_size (u32, the payload's bytes), decompressed_size (u32),
// then the payload; little-endian.
constexpr std::size_t kBlockHeaderBytes = 12;

// As --compress names it: "rle", "lz4".
const char* CompressionName(Compression method);

// The bytes of RLE's unit for a format: a pixel's bytes in the file (ceil(bits a pixel / 8), as
// LVGL has it), 1 for pixels packed into bytes, 2 for the 5-6-5 plane of rgb565a8.
unsigned RleUnitBytes(PixelFormat format);

// `data` as a block: RLE as short as the format allows, LZ4 at the lz4 library's highest level.
std::vector<std::uint8_t> CompressBlock(Compression method, const std::uint8_t* data, std::size_t size,
                                        unsigned unitBytes);

// The most bytes a block of `size` bytes of data can take with either method.
std::uint64_t MaxBlockBytes(std::uint64_t size);

// A block read back (`bytes` is a whole file's data): it must be of `method`, exactly as long as
// its header says, and decode to `size` bytes, which go to `out`. Otherwise the outcome, with a
// reason that names what is wrong: the method, a length, or damaged data.
Outcome ReadBlock(const std::uint8_t* bytes, std::size_t count, Compression method, unsigned unitBytes,
                  std::uint64_t size, std::vector<std::uint8_t>& out, std::string& reason);
