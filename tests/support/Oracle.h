// The tests' one oracle: expected display words, shown colours, turned pictures and raw files for
// every format and panel option, worked out here from the documented bit positions and formulas
// rather than taken from the engine; and the formats as the tests loop over them.
#pragma once

#include "convert/panel/Orientation.h"
#include "convert/pixels/Format.h"
#include "convert/pixels/RawWords.h"

#include "Fixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {
using Bytes = std::vector<std::uint8_t>;
using fixtures::Rgb;
using fixtures::RgbImage;

constexpr PixelFormat kFormats[] = {PixelFormat::Rgb565, PixelFormat::Rgb666};

// "16" or "18", as -f takes it.
std::string FormatArg(PixelFormat format);

// Shifts of each channel's field, the high and low fields' width, and the always-set bit.
struct Fields {
    unsigned redShift, greenShift, blueShift, outerBits;
    std::uint32_t fixed;
};
Fields FieldsOf(const WordLayout& layout);

// The word of a pixel: levels floor (or round) of v x top / 255, in the layout's fields.
std::uint32_t Word(const WordLayout& layout, Rgb pixel);

// What a word shows: level q as ceil(q x 255 / top) for truncated levels, round(...) for rounded.
Rgb Shown(const WordLayout& layout, std::uint32_t word);

// The picture turned clockwise, then mirrored, each source pixel carried to where it lands.
RgbImage Oriented(const RgbImage& image, const Orientation& orientation);

// The raw file of a picture already turned: rows in `rows` order, each left to right, each word
// in `order`.
Bytes Raw(const RgbImage& oriented, const WordLayout& layout, RowOrder rows, ByteOrder order);

// "16 bgr no-fixed round ..." for messages.
std::string Name(const WordLayout& layout);

// The word of one pixel in the format's plain layout: 5-6-5 with bit 5 set, or 6-6-6 with bit 0 set.
std::uint32_t ExpectedWord(PixelFormat format, fixtures::Rgb pixel);

// What the display shows for a word: each level q as ceil(q * 255 / top).
fixtures::Rgb ExpectedShown(PixelFormat format, std::uint32_t word);

// Appends the word's `size` low bytes in the byte order given.
void AppendWord(Bytes& bytes, std::uint32_t word, std::size_t size, ByteOrder order);

// The raw file for an image: bottom row first, left to right, each word in the byte order given.
Bytes ExpectedRaw(const fixtures::RgbImage& image, PixelFormat format, ByteOrder order = ByteOrder::Little);

// The words of a raw file read in the byte order given.
std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order);

// ---- The display libraries' formats, by their --format names -------------------------------

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A picture with alpha, top row first.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<Rgba> pixels;
    Rgba At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// Every colour and alpha mixed, from a fixed seed.
Picture Mixed(std::uint32_t width, std::uint32_t height, unsigned seed);

// The options of a named format's file as the command line gives them.
struct NamedOptions {
    std::string format;        // rgb565 ... gray8
    bool bgr = false, round = false, invert = false, pages = false, bottomUp = false;
    bool lsbFirst = false;     // --bit-order lsb (default msb, and lsb with --pages)
    bool msbFirst = false;     // --bit-order msb given (with --pages)
    unsigned rowAlign = 1;
    bool bigEndian = false;

    // The words pelmorin-cli takes for these options.
    std::vector<std::string> Args() const;
};

// The raw file of a picture in a named format: levels v >> (8 - n) (round(v x top / 255) with
// round), grey Y = (19595 R + 38470 G + 7471 B + 32768) >> 16, written out from the format's
// documented bit positions and byte orders.
Bytes NamedRaw(const Picture& picture, const NamedOptions& options);
} // namespace oracle
