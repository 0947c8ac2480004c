// Packing a colour into a word of any layout, and reading the colour back, by the format's row.
#include "convert/pixels/Format.h"

#include <cstring>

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
    return ChannelLevel(value, field.Top(), levels) << field.shift;
}

std::uint8_t Take(ChannelField field, std::uint32_t word, Levels levels)
{
    return LevelValue((word >> field.shift) & field.Top(), field.Top(), levels);
}
} // namespace

std::uint32_t PackWord(const WordLayout& layout, Colour colour)
{
    return Place(layout.RedField(), colour.red, layout.levels) | Place(layout.Row().green, colour.green, layout.levels)
         | Place(layout.BlueField(), colour.blue, layout.levels) | (layout.fixedBit ? layout.Row().fixedBits : 0u);
}

Colour ShownColour(const WordLayout& layout, std::uint32_t word)
{
    return {Take(layout.RedField(), word, layout.levels), Take(layout.Row().green, word, layout.levels),
            Take(layout.BlueField(), word, layout.levels)};
}

LayoutTables::LayoutTables(const WordLayout& layout)
{
    for (unsigned c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        red[c] = PackWord(layout, {v, 0, 0});
        green[c] = PackWord(layout, {0, v, 0});
        blue[c] = PackWord(layout, {0, 0, v});
    }
}

const LayoutTables& TablesOf(const WordLayout& plainLayout)
{
    static const LayoutTables rgb565(WordLayout::Of(PixelFormat::Rgb565)), rgb666(WordLayout::Of(PixelFormat::Rgb666));
    return plainLayout.format == PixelFormat::Rgb565 ? rgb565 : rgb666;
}

void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    for (const std::uint8_t* end = bgr + 3 * count; bgr != end; bgr += 3)
        *words++ = tables.Pack(bgr[2], bgr[1], bgr[0]);
}

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    PackPixels(TablesOf(WordLayout::Of(format)), bgr, count, words);
}
