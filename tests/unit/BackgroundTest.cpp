// Blending over a background colour: alpha decides between the pixel and the background, and an
// opaque image stays as it is.
#include "convert/load/Background.h"

#include "ImageBuffers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using namespace fixtures;

TEST(Background, AlphaDecidesBetweenPixelAndBackground)
{
    ImageBuffer buffer;
    ASSERT_EQ(buffer.Allocate(4, 1, true), ImageError::None);
    // Both ends, where one side must come out exactly, then a middle value and one just above
    // zero, where rounding counts.
    const std::uint8_t alphas[4] = {0, 255, 128, 1};
    for (std::uint32_t x = 0; x < 4; ++x) {
        // Three bytes a pixel, blue first, while Rgb lists red first: the bytes 30, 20, 10 read
        // back as (10, 20, 30).
        std::uint8_t* pixel = buffer.RowFromTop(0) + 3 * x;
        pixel[0] = 30; // blue
        pixel[1] = 20;
        pixel[2] = 10;
        buffer.AlphaRowFromTop(0)[x] = alphas[x];
    }
    const Colour background{200, 100, 50};
    BlendOverBackground(buffer, background);

    // Rounds to the nearest value: red 10 over 200 at alpha 128 is 26680 / 255 = 104.6, so 105.
    auto blend = [](int colour, int back, int alpha) {
        return static_cast<std::uint8_t>(std::lround((colour * alpha + back * (255 - alpha)) / 255.0));
    };
    EXPECT_EQ(PixelOf(buffer, 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(PixelOf(buffer, 1, 0), (Rgb{10, 20, 30}));
    for (std::uint32_t x : {2u, 3u})
        EXPECT_EQ(PixelOf(buffer, x, 0),
                  (Rgb{blend(10, 200, alphas[x]), blend(20, 100, alphas[x]), blend(30, 50, alphas[x])}));

    ImageBuffer opaque = BufferOf(Blocks(8, 8, 2));
    const std::vector<std::uint8_t> before = opaque.Bits();
    BlendOverBackground(opaque, background);
    // Compares the whole buffer, so a change to any byte shows.
    EXPECT_EQ(opaque.Bits(), before);
}
} // namespace
