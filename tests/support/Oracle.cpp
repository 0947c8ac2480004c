// The packing formulas and the panel's turns written out independently of the engine, from the
// bit positions and formulas as documented.
#include "Oracle.h"

#include <cmath>

namespace oracle {
namespace {
std::size_t SizeOf(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? 2 : 4;
}
} // namespace

Fields FieldsOf(const WordLayout& layout)
{
    // 16: red 15-11, green 10-5, blue 4-0 (blue and red exchanged with BGR), bit 5 always set.
    // 18: red 17-12, green 11-6, blue 5-0 (likewise), bit 0 always set.
    if (layout.format == PixelFormat::Rgb565)
        return layout.bgr ? Fields{0, 5, 11, 5, 1u << 5} : Fields{11, 5, 0, 5, 1u << 5};
    return layout.bgr ? Fields{0, 6, 12, 6, 1u} : Fields{12, 6, 0, 6, 1u};
}

namespace {
unsigned Level(std::uint8_t value, unsigned bits, Levels levels)
{
    const double exact = value * double((1u << bits) - 1) / 255.0;
    return static_cast<unsigned>(levels == Levels::Round ? std::floor(exact + 0.5) : std::floor(exact));
}

std::uint8_t Value(unsigned level, unsigned bits, Levels levels)
{
    const double exact = level * 255.0 / double((1u << bits) - 1);
    return static_cast<std::uint8_t>(levels == Levels::Round ? std::floor(exact + 0.5) : std::ceil(exact));
}
} // namespace

std::uint32_t Word(const WordLayout& layout, Rgb p)
{
    const Fields f = FieldsOf(layout);
    return Level(p.r, f.outerBits, layout.levels) << f.redShift | Level(p.g, 6, layout.levels) << f.greenShift
         | Level(p.b, f.outerBits, layout.levels) << f.blueShift | (layout.fixedBit ? f.fixed : 0u);
}

Rgb Shown(const WordLayout& layout, std::uint32_t word)
{
    const Fields f = FieldsOf(layout);
    const unsigned outerMask = (1u << f.outerBits) - 1;
    return {Value(word >> f.redShift & outerMask, f.outerBits, layout.levels),
            Value(word >> f.greenShift & 63u, 6, layout.levels),
            Value(word >> f.blueShift & outerMask, f.outerBits, layout.levels)};
}

RgbImage Oriented(const RgbImage& image, const Orientation& orientation)
{
    const std::uint32_t w = image.width, h = image.height;
    const bool sideways = orientation.rotation == Rotation::Clockwise90 || orientation.rotation == Rotation::Clockwise270;
    RgbImage result(sideways ? h : w, sideways ? w : h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // A clockwise quarter turn takes the left column to the top row.
            std::uint32_t tx = x, ty = y;
            switch (orientation.rotation) {
            case Rotation::None: break;
            case Rotation::Clockwise90: tx = h - 1 - y; ty = x; break;
            case Rotation::Clockwise180: tx = w - 1 - x; ty = h - 1 - y; break;
            case Rotation::Clockwise270: tx = y; ty = w - 1 - x; break;
            }
            if (orientation.flip == Flip::Horizontal)
                tx = result.width - 1 - tx;
            else if (orientation.flip == Flip::Vertical)
                ty = result.height - 1 - ty;
            result.Set(tx, ty, image.At(x, y));
        }
    return result;
}

Bytes Raw(const RgbImage& oriented, const WordLayout& layout, RowOrder rows, ByteOrder order)
{
    const std::size_t size = SizeOf(layout.format);
    Bytes bytes;
    for (std::uint32_t i = 0; i < oriented.height; ++i) {
        const std::uint32_t y = rows == RowOrder::TopDown ? i : oriented.height - 1 - i;
        for (std::uint32_t x = 0; x < oriented.width; ++x)
            AppendWord(bytes, Word(layout, oriented.At(x, y)), size, order);
    }
    return bytes;
}

std::string Name(const WordLayout& layout)
{
    std::string name = layout.format == PixelFormat::Rgb565 ? "16" : "18";
    name += layout.bgr ? " bgr" : " rgb";
    name += layout.fixedBit ? " fixed" : " no-fixed";
    name += layout.levels == Levels::Round ? " round" : " truncate";
    return name;
}

std::string FormatArg(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? "16" : "18";
}

std::uint32_t ExpectedWord(PixelFormat format, Rgb p)
{
    return Word(WordLayout::Of(format), p);
}

Rgb ExpectedShown(PixelFormat format, std::uint32_t word)
{
    return Shown(WordLayout::Of(format), word);
}

void AppendWord(Bytes& bytes, std::uint32_t word, std::size_t size, ByteOrder order)
{
    for (std::size_t k = 0; k < size; ++k) {
        const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * shift)));
    }
}

Bytes ExpectedRaw(const RgbImage& image, PixelFormat format, ByteOrder order)
{
    return Raw(image, WordLayout::Of(format), RowOrder::BottomUp, order);
}

std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order)
{
    const std::size_t size = SizeOf(format);
    std::vector<std::uint32_t> words;
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
            word |= static_cast<std::uint32_t>(raw[at + k]) << (8 * shift);
        }
        words.push_back(word);
    }
    return words;
}
} // namespace oracle
