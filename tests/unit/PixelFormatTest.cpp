// Pixel packing: the worked values, every channel value against the double-precision scaling,
// and the fixed bits that keep black from ever being an all-zero word.
#include "convert/pixels/PixelFormat.h"
#include "convert/pixels/RawWords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
struct WorkedValue {
    std::uint8_t red, green, blue;
    std::uint16_t word16;
    std::uint32_t word18;
};

// For 200, 100, 50 the 16-bit fields scale to 24, 24 and 6: 0xC000 | 0x0300 | 0x0006 is 0xC306,
// and the fixed bit 0x20 makes it 0xC326. The 18-bit fields are 49, 24 and 12: 0x31000 | 0x600 |
// 0xC is 0x3160C, and the fixed bit 1 makes it 0x3160D.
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
        EXPECT_EQ(Pack16(v.red, v.green, v.blue), v.word16);
        EXPECT_EQ(Pack18(v.red, v.green, v.blue), v.word18);

        // PackPixels takes its bytes blue first, while Pack16 and Pack18 take red first. Swapping
        // the two orders would go unnoticed on the greys but not on the coloured rows.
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
        // All four bytes are checked, the top one included: an 18-bit word still fills 32 bits in
        // the output, and that byte must be zero.
        EXPECT_EQ(std::vector<std::uint8_t>(out18, out18 + 4),
                  (std::vector<std::uint8_t>{std::uint8_t(v.word18), std::uint8_t(v.word18 >> 8),
                                             std::uint8_t(v.word18 >> 16), std::uint8_t(v.word18 >> 24)}));
    }
}

// The display's scaling is defined in double precision, truncated toward zero.
unsigned ScaleByDouble(int c, double factor) { return static_cast<unsigned>(c * factor); }

TEST(Pack, EveryChannelValueMatchesTheDoubleScaling)
{
    // The factors take 255 to 31 and to 63, the largest values of a 5-bit and a 6-bit field.
    const double k5 = 0.12156862745098039;
    const double k6 = 0.24705882352941178;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        auto v = static_cast<std::uint8_t>(c);
        EXPECT_EQ(Scale5(v), ScaleByDouble(c, k5));
        EXPECT_EQ(Scale6(v), ScaleByDouble(c, k6));
        // Each channel lands in its own field, with the fixed bit set.
        EXPECT_EQ(Pack16(v, 0, 0), (ScaleByDouble(c, k5) << 11) | 0x20u);
        // The fixed bit is the green field's own lowest bit, so even values are raised by one:
        // green 10 scales to 2, giving 0x40, and the word is 0x60. In the 18-bit word the same
        // happens to blue.
        EXPECT_EQ(Pack16(0, v, 0), (ScaleByDouble(c, k6) << 5) | 0x20u);
        EXPECT_EQ(Pack16(0, 0, v), ScaleByDouble(c, k5) | 0x20u);
        EXPECT_EQ(Pack18(v, 0, 0), (ScaleByDouble(c, k6) << 12) | 1u);
        EXPECT_EQ(Pack18(0, v, 0), (ScaleByDouble(c, k6) << 6) | 1u);
        EXPECT_EQ(Pack18(0, 0, v), ScaleByDouble(c, k6) | 1u);
    }
    // Only 255 reaches the top value.
    EXPECT_EQ(Scale5(254), 30u);
    // 254 scales to about 62.75, so rounding to nearest would give 63 here; truncation gives 62.
    EXPECT_EQ(Scale6(254), 62u);
}

TEST(Pack, PackPixelsAgreesAndFixedBitsAlwaysSetAndHighBitsOf18AlwaysClear)
{
    // The uneven steps keep this to 52 x 86 x 37 = 165,464 colours instead of 16.7 million. Red
    // and green still reach 255, while blue stops at 252. The checks are ASSERTs so that a broken
    // packer stops at its first colour.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                std::uint16_t w16 = Pack16(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
                std::uint32_t w18 = Pack18(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
                // The packer every conversion runs gives the same words.
                const std::uint8_t bgr[3] = {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)};
                std::uint32_t packed16 = 0, packed18 = 0;
                PackPixels(PixelFormat::Rgb565, bgr, 1, &packed16);
                PackPixels(PixelFormat::Rgb666, bgr, 1, &packed18);
                ASSERT_EQ(packed16, w16) << r << "," << g << "," << b;
                ASSERT_EQ(packed18, w18) << r << "," << g << "," << b;
                ASSERT_TRUE(w16 & 0x0020u) << r << "," << g << "," << b;
                ASSERT_TRUE(w18 & 0x00000001u) << r << "," << g << "," << b;
                // The mask covers the 14 bits above the 18 in use.
                ASSERT_EQ(w18 & 0xFFFC0000u, 0u) << r << "," << g << "," << b;
            }
}
} // namespace
