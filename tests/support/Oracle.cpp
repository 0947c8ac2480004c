// The packing formulas written out independently of the engine's packer.
#include "Oracle.h"

#include <cmath>

namespace oracle {
using fixtures::Rgb;
using fixtures::RgbImage;

namespace {
std::size_t SizeOf(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? 2 : 4;
}

std::uint8_t CeilLevel(unsigned q, unsigned top)
{
    return static_cast<std::uint8_t>(std::ceil(q * 255.0 / top));
}
} // namespace

std::string FormatArg(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? "16" : "18";
}

std::uint32_t ExpectedWord(PixelFormat format, Rgb p)
{
    if (format == PixelFormat::Rgb565)
        return (p.r * 31u / 255u) << 11 | (p.g * 63u / 255u) << 5 | (p.b * 31u / 255u) | 0x20u;
    return (p.r * 63u / 255u) << 12 | (p.g * 63u / 255u) << 6 | (p.b * 63u / 255u) | 0x1u;
}

Rgb ExpectedShown(PixelFormat format, std::uint32_t word)
{
    if (format == PixelFormat::Rgb565)
        return {CeilLevel(word >> 11 & 31, 31), CeilLevel(word >> 5 & 63, 63), CeilLevel(word & 31, 31)};
    return {CeilLevel(word >> 12 & 63, 63), CeilLevel(word >> 6 & 63, 63), CeilLevel(word & 63, 63)};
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
    Bytes bytes;
    for (std::uint32_t y = image.height; y-- > 0;)
        for (std::uint32_t x = 0; x < image.width; ++x)
            AppendWord(bytes, ExpectedWord(format, image.At(x, y)), SizeOf(format), order);
    return bytes;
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
