// The colour a display shows for each word, against the expansion worked out independently, and
// packed back to the same word.
#include "convert/pixels/DisplayColour.h"

#include "Oracle.h"

#include <gtest/gtest.h>

namespace {
using namespace oracle;
using fixtures::Rgb;

TEST(ShownColour, EveryWordPacksBackToItself)
{
    // 16 bits: every word, with the green bit the packing always sets.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        const Colour shown = ShownColour(PixelFormat::Rgb565, word);
        const Rgb expected = ExpectedShown(PixelFormat::Rgb565, word);
        ASSERT_EQ(shown, (Colour{expected.r, expected.g, expected.b})) << std::hex << word;
        ASSERT_EQ(PackWord(PixelFormat::Rgb565, shown), word | 0x20u) << std::hex << word;
    }
    for (std::uint32_t word = 0; word <= 0x3FFFF; ++word) {
        const Colour shown = ShownColour(PixelFormat::Rgb666, word);
        ASSERT_EQ(PackWord(PixelFormat::Rgb666, shown), word | 0x1u) << std::hex << word;
    }
    // White stays white; black shows the bit that is always set.
    EXPECT_EQ(ShownColour(PixelFormat::Rgb565, 0xFFFF), (Colour{255, 255, 255}));
    EXPECT_EQ(ShownColour(PixelFormat::Rgb666, 0x3FFFF), (Colour{255, 255, 255}));
    EXPECT_EQ(ShownColour(PixelFormat::Rgb565, 0x0020), (Colour{0, 5, 0}));
    EXPECT_EQ(ShownColour(PixelFormat::Rgb666, 0x00001), (Colour{0, 0, 5}));
}
} // namespace
