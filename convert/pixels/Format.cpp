// Packing a colour into a word of any layout, and reading the colour back, by the format's row.
#include "convert/pixels/Format.h"

#include <cstring>
#include <iterator>
#include <optional>

const FormatRow* FindFormat(const char* name)
{
    for (const FormatRow& row : kFormatRows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

namespace {
std::uint32_t Place(ChannelField field, std::uint8_t value, Levels levels)
{
    return field.bits == 0 ? 0u : ChannelLevel(value, field.Top(), levels) << field.shift;
}

std::uint8_t Take(ChannelField field, std::uint32_t word, Levels levels)
{
    return field.bits == 0 ? 0 : LevelValue((word >> field.shift) & field.Top(), field.Top(), levels);
}

// A grey level of `bits` bits for Y, stored inverted when the layout asks.
std::uint32_t GreyLevel(const WordLayout& layout, std::uint8_t grey)
{
    const std::uint32_t top = (1u << layout.Row().greyBits) - 1u;
    const std::uint32_t level = ChannelLevel(grey, top, layout.levels);
    return layout.invert ? top - level : level;
}
} // namespace

std::uint32_t PackWord(const WordLayout& layout, Colour colour)
{
    if (layout.Row().IsGrey())
        return GreyLevel(layout, GreyOf(colour.red, colour.green, colour.blue));
    return Place(layout.RedField(), colour.red, layout.levels) | Place(layout.Row().green, colour.green, layout.levels)
         | Place(layout.BlueField(), colour.blue, layout.levels) | (layout.fixedBit ? layout.Row().fixedBits : 0u);
}

Colour ShownColour(const WordLayout& layout, std::uint32_t word)
{
    const FormatRow& row = layout.Row();
    if (row.IsGrey()) {
        const std::uint32_t top = (1u << row.greyBits) - 1u;
        const std::uint32_t level = (layout.invert ? ~word : word) & top;
        const std::uint8_t grey = LevelValue(level, top, layout.levels);
        return {grey, grey, grey};
    }
    return {Take(layout.RedField(), word, layout.levels), Take(row.green, word, layout.levels),
            Take(layout.BlueField(), word, layout.levels)};
}

LayoutTables::LayoutTables(const WordLayout& layout) : isGrey(layout.Row().IsGrey())
{
    for (unsigned c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        if (isGrey) {
            red[c] = c * 19595u;
            green[c] = c * 38470u;
            blue[c] = c * 7471u;
            grey[c] = PackWord(layout, {v, v, v});
        } else {
            red[c] = PackWord(layout, {v, 0, 0});
            green[c] = PackWord(layout, {0, v, 0});
            blue[c] = PackWord(layout, {0, 0, v});
            grey[c] = 0;
        }
    }
}

const LayoutTables& TablesOf(const WordLayout& plainLayout)
{
    // Made on first use, one set a format.
    static const auto* const tables = [] {
        static std::optional<LayoutTables> made[std::size(kFormatRows)];
        for (const FormatRow& row : kFormatRows)
            made[static_cast<std::size_t>(row.format)].emplace(WordLayout::Of(row.format));
        return made;
    }();
    return *tables[static_cast<std::size_t>(plainLayout.format)];
}

void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    const std::uint8_t* const end = bgr + 3 * count;
    if (tables.isGrey)
        for (; bgr != end; bgr += 3)
            *words++ = tables.grey[(tables.red[bgr[2]] + tables.green[bgr[1]] + tables.blue[bgr[0]] + 32768u) >> 16];
    else
        for (; bgr != end; bgr += 3)
            *words++ = tables.red[bgr[2]] | tables.green[bgr[1]] | tables.blue[bgr[0]];
}

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    PackPixels(TablesOf(WordLayout::Of(format)), bgr, count, words);
}
