// Packing a colour into a word of any layout, and reading the colour back, by the format's row.
#include "convert/pixels/Format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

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

namespace {
// A channel's entry for each 8-bit value with the fixed bits: PackWord of a colour whose other
// channels are 0 (which place as 0 at any levels). The levels are a constant in each loop, so
// that a table costs a few instructions an entry rather than PackWord's hundred.
template <Levels L>
void FillChannel(std::uint32_t* table, ChannelField field, std::uint32_t fixed)
{
    const std::uint32_t top = field.Top();
    for (unsigned c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        // Shifted levels as ChannelLevel makes them, the field's bits taken as they are rather
        // than counted from its top for every entry.
        const std::uint32_t level = L == Levels::Shift ? v >> (8 - field.bits) : ChannelLevel(v, top, L);
        table[c] = (field.bits == 0 ? 0u : level << field.shift) | fixed;
    }
}

void FillChannel(std::uint32_t* table, ChannelField field, Levels levels, std::uint32_t fixed)
{
    switch (levels) {
    case Levels::Truncate: return FillChannel<Levels::Truncate>(table, field, fixed);
    case Levels::Shift: return FillChannel<Levels::Shift>(table, field, fixed);
    case Levels::Round: return FillChannel<Levels::Round>(table, field, fixed);
    }
}

template <std::size_t Index>
const LayoutTables& PlainTables()
{
    static const LayoutTables tables(WordLayout::Of(static_cast<PixelFormat>(Index)));
    return tables;
}

template <std::size_t... Index>
constexpr auto PlainTablesMakers(std::index_sequence<Index...>)
{
    return std::array<const LayoutTables& (*)(), sizeof...(Index)>{&PlainTables<Index>...};
}
} // namespace

LayoutTables::LayoutTables(const WordLayout& layout) : isGrey(layout.Row().IsGrey())
{
    if (isGrey) {
        for (unsigned c = 0; c < 256; ++c) {
            red[c] = c * 19595u;
            green[c] = c * 38470u;
            blue[c] = c * 7471u;
            grey[c] = GreyLevel(layout, static_cast<std::uint8_t>(c)); // GreyOf(c, c, c) is c
        }
        return;
    }
    const std::uint32_t fixed = layout.fixedBit ? layout.Row().fixedBits : 0u;
    FillChannel(red, layout.RedField(), layout.levels, fixed);
    FillChannel(green, layout.Row().green, layout.levels, fixed);
    FillChannel(blue, layout.BlueField(), layout.levels, fixed);
    std::fill(std::begin(grey), std::end(grey), 0u);
}

const LayoutTables& TablesOf(const WordLayout& plainLayout)
{
    // A format's set is made on its first use (thread-safe, as any local static): a run packs
    // in one format, and making all fourteen was most of a one-file run's instructions.
    static constexpr auto makers = PlainTablesMakers(std::make_index_sequence<std::size(kFormatRows)>{});
    return makers[static_cast<std::size_t>(plainLayout.format)]();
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
