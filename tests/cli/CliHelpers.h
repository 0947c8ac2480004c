// Helpers of the command-line tests: expected target bytes worked out independently of the
// engine, decoded pixels, preview PNGs read back, and C arrays parsed.
#pragma once

#include "convert/PixelFormat.h"
#include "convert/RawWords.h"

#include "Fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace clitest {
using Bytes = std::vector<std::uint8_t>;

// The word of one pixel from the packing formulas, written out here rather than taken from the
// engine: 5-6-5 with bit 5 set, or 6-6-6 with bit 0 set.
std::uint32_t ExpectedWord(PixelFormat format, fixtures::Rgb pixel);

// The raw file for an image: bottom row first, left to right, each word in the byte order given.
Bytes ExpectedRaw(const fixtures::RgbImage& image, PixelFormat format, ByteOrder order = ByteOrder::Little);

// The words of a raw file read in the byte order given.
std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order);

// The pixels the imaging kit decodes from a file; an empty image when it cannot.
fixtures::RgbImage Decoded(const std::string& path);

// An 8-bit RGB reading of a PNG; an empty image when it cannot be read.
fixtures::RgbImage ReadPng(const std::string& path);

// The numbers between the first '{' and the following '}' of a C source.
std::vector<std::uint32_t> ParseCArray(const std::string& source);

std::string ReadText(const std::string& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
} // namespace clitest
