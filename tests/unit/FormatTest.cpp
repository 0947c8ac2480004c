// The format table and packing: each row's fields, the worked values, every channel value against
// the double-precision scaling, the fixed bits that keep black from ever being an all-zero word,
// and the colour each word shows.
#include "convert/pixels/Format.h"
#include "convert/pixels/RawWords.h"

#include "Oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
using fixtures::Rgb;

// One pixel through the packer every conversion runs, in the format's plain layout.
std::uint32_t Packed(PixelFormat format, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const std::uint8_t bgr[3] = {blue, green, red};
    std::uint32_t word = 0;
    PackPixels(format, bgr, 1, &word);
    return word;
}

// A row's channels and fixed bits lie in its pixel's value, apart from each other, its C type
// fits its kind, and the row is found by its name and its enumerator: what a new row must get right.
TEST(FormatTable, EachRowIsWhole)
{
    for (const FormatRow& row : kFormatRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(&FormatOf(row.format), &row);
        EXPECT_EQ(FindFormat(row.name), &row);
        // The dialog's two keep its levels and always-set bits; the libraries' have neither.
        EXPECT_EQ(row.levels, row.named ? Levels::Shift : Levels::Truncate);
        EXPECT_EQ(row.fixedBits != 0, !row.named);
        if (row.IsGrey()) {
            EXPECT_EQ(row.kind, FormatKind::PackedBits);
            EXPECT_EQ(row.bitsPerPixel, row.greyBits);
            EXPECT_EQ(8 % row.greyBits, 0u);
            EXPECT_EQ(row.red.bits + row.green.bits + row.blue.bits + row.alpha.bits, 0u);
            EXPECT_EQ(std::string(row.cType), "uint8_t");
            continue;
        }
        std::uint32_t used = 0;
        for (ChannelField field : {row.red, row.green, row.blue, row.alpha}) {
            const std::uint64_t bits = std::uint64_t{field.Top()} << field.shift;
            EXPECT_EQ(used & bits, 0u);
            used |= static_cast<std::uint32_t>(bits);
        }
        // A word holds its colour; the two-part kinds carry their alpha byte above it.
        const unsigned colourBits = row.wordBytes * 8;
        EXPECT_LE(row.bitsPerPixel, row.HasAlpha() && row.kind != FormatKind::Word ? colourBits + 8 : colourBits);
        EXPECT_LT(used & ~(std::uint64_t{row.alpha.Top()} << row.alpha.shift), 1ull << colourBits);
        if (row.HasAlpha() && row.kind != FormatKind::Word) {
            EXPECT_EQ(row.alpha.shift, colourBits);
        }
        EXPECT_EQ(row.fixedBits & ~used, 0u); // an always-set bit sits on a level bit
        const std::string cType = row.kind != FormatKind::Word ? "uint8_t" : row.wordBytes == 2 ? "uint16_t" : "uint32_t";
        EXPECT_EQ(std::string(row.cType), cType);
    }
    EXPECT_EQ(FindFormat("17"), nullptr);
    EXPECT_EQ(FindFormat(""), nullptr);
}

struct WorkedValue {
    std::uint8_t red, green, blue;
    std::uint16_t word16;
    std::uint32_t word18;
};

const WorkedValue kWorkedValues[] = {
    {0, 0, 0, 0x0020, 0x00000001},
    {255, 255, 255, 0xFFFF, 0x0003FFFF},
    {255, 0, 0, 0xF820, 0x0003F001},
    {0, 255, 0, 0x07E0, 0x00000FC1},
    {0, 0, 255, 0x003F, 0x0000003F},
    {128, 128, 128, 0x7BEF, 0x0001F7DF},
    {200, 100, 50, 0xC326, 0x0003160D},
};

TEST(Pack, WorkedValuesAndTheirBytes)
{
    for (const WorkedValue& v : kWorkedValues) {
        SCOPED_TRACE(testing::Message() << int(v.red) << "," << int(v.green) << "," << int(v.blue));
        const std::uint8_t bgr[3] = {v.blue, v.green, v.red};
        std::uint32_t word16 = 0, word18 = 0;
        PackPixels(PixelFormat::Rgb565, bgr, 1, &word16);
        PackPixels(PixelFormat::Rgb666, bgr, 1, &word18);
        EXPECT_EQ(word16, v.word16);
        EXPECT_EQ(word18, v.word18);
        std::uint8_t out16[2], out18[4];
        PutWords(PixelFormat::Rgb565, ByteOrder::Little, &word16, 1, out16);
        PutWords(PixelFormat::Rgb666, ByteOrder::Little, &word18, 1, out18);
        EXPECT_EQ(out16[0], v.word16 & 0xFF);
        EXPECT_EQ(out16[1], v.word16 >> 8);
        EXPECT_EQ(std::vector<std::uint8_t>(out18, out18 + 4),
                  (std::vector<std::uint8_t>{std::uint8_t(v.word18), std::uint8_t(v.word18 >> 8),
                                             std::uint8_t(v.word18 >> 16), std::uint8_t(v.word18 >> 24)}));
    }
}

// The display's scaling is defined in double precision, truncated toward zero.
unsigned ScaleByDouble(int c, double factor) { return static_cast<unsigned>(c * factor); }

TEST(Pack, EveryChannelValueMatchesTheDoubleScaling)
{
    const double k5 = 0.12156862745098039;
    const double k6 = 0.24705882352941178;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        auto v = static_cast<std::uint8_t>(c);
        // Each channel lands in its own field, with the fixed bit set.
        EXPECT_EQ(Packed(PixelFormat::Rgb565, v, 0, 0), (ScaleByDouble(c, k5) << 11) | 0x20u);
        EXPECT_EQ(Packed(PixelFormat::Rgb565, 0, v, 0), (ScaleByDouble(c, k6) << 5) | 0x20u);
        EXPECT_EQ(Packed(PixelFormat::Rgb565, 0, 0, v), ScaleByDouble(c, k5) | 0x20u);
        EXPECT_EQ(Packed(PixelFormat::Rgb666, v, 0, 0), (ScaleByDouble(c, k6) << 12) | 1u);
        EXPECT_EQ(Packed(PixelFormat::Rgb666, 0, v, 0), (ScaleByDouble(c, k6) << 6) | 1u);
        EXPECT_EQ(Packed(PixelFormat::Rgb666, 0, 0, v), ScaleByDouble(c, k6) | 1u);
    }
    // Only 255 reaches the top value.
    EXPECT_EQ(Packed(PixelFormat::Rgb565, 254, 0, 0) >> 11, 30u);
    EXPECT_EQ(Packed(PixelFormat::Rgb666, 254, 0, 0) >> 12, 62u);
}

TEST(Pack, PackPixelsAgreesAndFixedBitsAlwaysSetAndHighBitsOf18AlwaysClear)
{
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const Rgb pixel{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                const std::uint32_t w16 = Packed(PixelFormat::Rgb565, pixel.r, pixel.g, pixel.b);
                const std::uint32_t w18 = Packed(PixelFormat::Rgb666, pixel.r, pixel.g, pixel.b);
                ASSERT_EQ(w16, oracle::ExpectedWord(PixelFormat::Rgb565, pixel)) << r << "," << g << "," << b;
                ASSERT_EQ(w18, oracle::ExpectedWord(PixelFormat::Rgb666, pixel)) << r << "," << g << "," << b;
                ASSERT_TRUE(w16 & 0x0020u) << r << "," << g << "," << b;
                ASSERT_TRUE(w18 & 0x00000001u) << r << "," << g << "," << b;
                ASSERT_EQ(w18 & 0xFFFC0000u, 0u) << r << "," << g << "," << b;
            }
}
// The colour a display shows for each word, against the expansion worked out independently, and
// packed back to the same word.
TEST(ShownColour, EveryWordPacksBackToItself)
{
    const WordLayout rgb565 = WordLayout::Of(PixelFormat::Rgb565), rgb666 = WordLayout::Of(PixelFormat::Rgb666);
    // 16 bits: every word, with the green bit the packing always sets.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        const Colour shown = ShownColour(rgb565, word);
        const Rgb expected = oracle::ExpectedShown(PixelFormat::Rgb565, word);
        ASSERT_EQ(shown, (Colour{expected.r, expected.g, expected.b})) << std::hex << word;
        ASSERT_EQ(PackWord(rgb565, shown), word | 0x20u) << std::hex << word;
    }
    for (std::uint32_t word = 0; word <= 0x3FFFF; ++word) {
        const Colour shown = ShownColour(rgb666, word);
        ASSERT_EQ(PackWord(rgb666, shown), word | 0x1u) << std::hex << word;
    }
    // White stays white; black shows the bit that is always set.
    EXPECT_EQ(ShownColour(rgb565, 0xFFFF), (Colour{255, 255, 255}));
    EXPECT_EQ(ShownColour(rgb666, 0x3FFFF), (Colour{255, 255, 255}));
    EXPECT_EQ(ShownColour(rgb565, 0x0020), (Colour{0, 5, 0}));
    EXPECT_EQ(ShownColour(rgb666, 0x00001), (Colour{0, 0, 5}));
}
} // namespace
