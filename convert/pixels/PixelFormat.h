// The two target pixel formats and the packing of BGR pixels into display words.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PixelFormat { Rgb565, Rgb666 };

// Channel scaling as the display expects it: floor(c * 31 / 255) and floor(c * 63 / 255).
constexpr std::uint32_t Scale5(std::uint8_t c) { return c * 31u / 255u; }
constexpr std::uint32_t Scale6(std::uint8_t c) { return c * 63u / 255u; }

// 5-6-5 with bit 5 always set, so no pixel is ever 0x0000.
constexpr std::uint16_t Pack16(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint16_t>((Scale5(red) << 11) | (Scale6(green) << 5) | Scale5(blue) | 0x0020u);
}

// 6-6-6 in bits 17-0 with bit 0 always set.
constexpr std::uint32_t Pack18(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return (Scale6(red) << 12) | (Scale6(green) << 6) | Scale6(blue) | 0x00000001u;
}

// Bytes of one packed word in the target file.
constexpr std::size_t WordSize(PixelFormat format) { return format == PixelFormat::Rgb565 ? 2 : 4; }

// The packer every conversion uses: `count` BGR pixels to one word each (Pack16 or Pack18).
void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
