// Expected display words, raw files and shown colours, worked out here from the packing formulas
// rather than taken from the engine, and the two formats as the tests loop over them.
#pragma once

#include "convert/pixels/Format.h"
#include "convert/pixels/RawWords.h"

#include "Fixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {
using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kFormats[] = {PixelFormat::Rgb565, PixelFormat::Rgb666};

// "16" or "18", as -f takes it.
std::string FormatArg(PixelFormat format);

// The word of one pixel: 5-6-5 with bit 5 set, or 6-6-6 with bit 0 set.
std::uint32_t ExpectedWord(PixelFormat format, fixtures::Rgb pixel);

// What the display shows for a word: each level q as ceil(q * 255 / top).
fixtures::Rgb ExpectedShown(PixelFormat format, std::uint32_t word);

// Appends the word's `size` low bytes in the byte order given.
void AppendWord(Bytes& bytes, std::uint32_t word, std::size_t size, ByteOrder order);

// The raw file for an image: bottom row first, left to right, each word in the byte order given.
Bytes ExpectedRaw(const fixtures::RgbImage& image, PixelFormat format, ByteOrder order = ByteOrder::Little);

// The words of a raw file read in the byte order given.
std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order);
} // namespace oracle
