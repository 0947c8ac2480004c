// What the display shows for a packed word: its channel levels expanded back to 8 bits.
#pragma once

#include "convert/pixels/PixelFormat.h"

#include <cstdint>

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
};
inline bool operator==(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
inline bool operator!=(Colour a, Colour b) { return !(a == b); }

// Level q of a channel with top level `top` (31 or 63) shown in 8 bits: ceil(q * 255 / top), the
// smallest 8-bit value that packs back to q. So a shown colour converts again to the same word.
constexpr std::uint8_t ExpandLevel(std::uint32_t level, std::uint32_t top)
{
    return static_cast<std::uint8_t>((level * 255u + top - 1u) / top);
}

// The word of a pixel in the format's packing (Pack16 or Pack18).
constexpr std::uint32_t PackWord(PixelFormat format, Colour c)
{
    return format == PixelFormat::Rgb565 ? Pack16(c.red, c.green, c.blue) : Pack18(c.red, c.green, c.blue);
}

// The colour a packed word shows, fixed bits included; bits outside the format are ignored.
constexpr Colour ShownColour(PixelFormat format, std::uint32_t word)
{
    if (format == PixelFormat::Rgb565)
        return {ExpandLevel((word >> 11) & 31u, 31u), ExpandLevel((word >> 5) & 63u, 63u), ExpandLevel(word & 31u, 31u)};
    return {ExpandLevel((word >> 12) & 63u, 63u), ExpandLevel((word >> 6) & 63u, 63u), ExpandLevel(word & 63u, 63u)};
}
