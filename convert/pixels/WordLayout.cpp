// Packing and unpacking a display word in any of the layouts panels take.
#include "convert/pixels/WordLayout.h"

namespace {
// Shifts of the high, middle and low fields; the middle field always has 6 bits.
struct Fields {
    unsigned high, middle;
    // Both the largest level of the high and low fields and, being all ones, the mask that
    // isolates them in a word.
    std::uint32_t outerTop;
};

constexpr Fields FieldsOf(PixelFormat format)
{
    // Rgb565 puts 5, 6 and 5 bits at shifts 11, 5 and 0; any other format is treated as three
    // 6-bit fields at 12, 6 and 0.
    return format == PixelFormat::Rgb565 ? Fields{11, 5, 31u} : Fields{12, 6, 63u};
}
} // namespace

std::uint32_t PackWord(const WordLayout& layout, Colour colour)
{
    const Fields fields = FieldsOf(layout.format);
    const std::uint8_t high = layout.bgr ? colour.blue : colour.red;
    const std::uint8_t low = layout.bgr ? colour.red : colour.blue;
    // The fixed bit is ORed in last, so it overrides the lowest middle-field bit in Rgb565, or the
    // lowest low-field bit otherwise. Pure red in the plain Rgb565 layout gives 31 << 11 = 0xF800,
    // then 0xF820.
    return (ChannelLevel(high, fields.outerTop, layout.levels) << fields.high)
         | (ChannelLevel(colour.green, 63u, layout.levels) << fields.middle)
         | ChannelLevel(low, fields.outerTop, layout.levels)
         | (layout.fixedBit ? FixedBit(layout.format) : 0u);
}

Colour ShownColour(const WordLayout& layout, std::uint32_t word)
{
    const Fields fields = FieldsOf(layout.format);
    const std::uint32_t top = fields.outerTop;
    const std::uint8_t high = LevelValue((word >> fields.high) & top, top, layout.levels);
    const std::uint8_t green = LevelValue((word >> fields.middle) & 63u, 63u, layout.levels);
    const std::uint8_t low = LevelValue(word & top, top, layout.levels);
    return layout.bgr ? Colour{low, green, high} : Colour{high, green, low};
}

LayoutTables::LayoutTables(const WordLayout& layout)
{
    for (unsigned c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        // The two zero channels scale to level 0 under either rounding, so an entry holds just its
        // own channel's bits and the fixed bit, if the layout sets one.
        red[c] = PackWord(layout, {v, 0, 0});
        green[c] = PackWord(layout, {0, v, 0});
        blue[c] = PackWord(layout, {0, 0, v});
    }
}

const LayoutTables& TablesOf(const WordLayout& plainLayout)
{
    // Both tables are built on the first call, and C++ makes that initialisation thread-safe. Only
    // the format picks one, so a layout that isn't plain needs its own LayoutTables.
    static const LayoutTables rgb565(WordLayout::Of(PixelFormat::Rgb565)), rgb666(WordLayout::Of(PixelFormat::Rgb666));
    return plainLayout.format == PixelFormat::Rgb565 ? rgb565 : rgb666;
}

void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    for (const std::uint8_t* end = bgr + 3 * count; bgr != end; bgr += 3)
        *words++ = tables.Pack(bgr[2], bgr[1], bgr[0]);
}
