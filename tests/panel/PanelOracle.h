// Expected words, shown colours, turned pictures and raw files for every panel option, worked
// out here from the documented bit positions and formulas rather than taken from the engine; the
// plain formats' oracle (Oracle.h) extended to every word layout.
#pragma once

#include "convert/panel/Orientation.h"
#include "convert/pixels/RawWords.h"
#include "convert/pixels/Format.h"

#include "Oracle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {
using fixtures::Rgb;
using fixtures::RgbImage;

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
} // namespace oracle
