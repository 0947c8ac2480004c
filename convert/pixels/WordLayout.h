// Where a pixel's channels go in a display word: field order, the always-set bit, and how 8-bit
// values become levels; and back from a word to the colour the display shows.
#pragma once

#include "convert/pixels/DisplayColour.h"

#include <cstddef>
#include <cstdint>

// Truncate: floor(v * top / 255), as the dialog packs. Round: the nearest level, round(v * top / 255).
enum class Levels { Truncate, Round };

struct WordLayout {
    PixelFormat format = PixelFormat::Rgb565;
    bool bgr = false;      // blue in the high field, red in the low field
    bool fixedBit = true;  // bit 5 (16) or bit 0 (18) set in every word
    Levels levels = Levels::Truncate;

    // The dialog's own layout for `format`, which packs exactly as PackWord(format, ...).
    static WordLayout Of(PixelFormat format) { return WordLayout{format}; }
    bool IsPlain() const { return !bgr && fixedBit && levels == Levels::Truncate; }
};

// Top level of the high and low fields (31 or 63); the middle field's is always 63.
constexpr std::uint32_t OuterTop(PixelFormat format) { return format == PixelFormat::Rgb565 ? 31u : 63u; }

// The always-set bit of a format: bit 5 of the 16-bit word, bit 0 of the 18-bit value.
constexpr std::uint32_t FixedBit(PixelFormat format) { return format == PixelFormat::Rgb565 ? 0x20u : 0x01u; }

// An 8-bit value as a level of a channel whose top level is `top` (31 or 63).
constexpr std::uint32_t ChannelLevel(std::uint8_t value, std::uint32_t top, Levels levels)
{
    // v * top / 255 is never exactly a half (top is odd), so adding 127 rounds to nearest.
    return levels == Levels::Truncate ? value * top / 255u : (value * top + 127u) / 255u;
}

// The 8-bit value a level stands for: the one that packs back to it. Truncated levels show as
// ceil(q * 255 / top), the smallest such value (ExpandLevel); rounded ones as round(q * 255 / top).
constexpr std::uint8_t LevelValue(std::uint32_t level, std::uint32_t top, Levels levels)
{
    return levels == Levels::Truncate ? ExpandLevel(level, top)
                                      : static_cast<std::uint8_t>((level * 255u + top / 2u) / top);
}

// The word of a colour in `layout`. For WordLayout::Of(format) this is PackWord(format, colour).
std::uint32_t PackWord(const WordLayout& layout, Colour colour);

// The colour a word shows on a display that takes `layout`, its bits as they stand (an always-set
// bit counts as the level bit it occupies); bits outside the format are ignored. A shown colour
// packs back to the same word in that layout.
Colour ShownColour(const WordLayout& layout, std::uint32_t word);

// A word is the OR of one entry per channel, each carrying the fixed bit, so three lookups give
// what PackWord gives, at a third of the cost of scaling each channel.
struct LayoutTables {
    std::uint32_t red[256], green[256], blue[256];

    explicit LayoutTables(const WordLayout& layout);
    std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) const { return red[r] | green[g] | blue[b]; }
};

// The shared tables of a plain layout (WordLayout::Of), made once.
const LayoutTables& TablesOf(const WordLayout& plainLayout);

// The packer every conversion uses: `count` BGR pixels to one word each.
void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
