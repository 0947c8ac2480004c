// Dithering toward a format: colours the format shows stay as they are, and a flat colour
// between two levels keeps its average.
#include "convert/pixels/Dither.h"

#include "ImageBuffers.h"
#include "Oracle.h"

#include <gtest/gtest.h>

namespace {
using namespace fixtures;
using namespace oracle;

// The colours the format shows for each pixel of image: an image the format shows exactly.
RgbImage ShownVersion(const RgbImage& image, PixelFormat format)
{
    RgbImage shown(image.width, image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            shown.Set(x, y, ExpectedShown(format, ExpectedWord(format, image.At(x, y))));
    return shown;
}

TEST(Dither, ImageOfShownColoursDoesNotChange)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        ImageBuffer buffer = BufferOf(ShownVersion(DistinctColours(120, 32), format));
        const Bytes before = buffer.Bits();
        DitherToLayout(WordLayout::Of(format), buffer);
        EXPECT_EQ(buffer.Bits(), before);
    }
}

TEST(Dither, FlatColourBetweenLevelsKeepsItsAverage)
{
    // 106 truncates to 5-bit level 12 (shown 99) and 6-bit level 26 (shown 104): a plain
    // conversion darkens it; the dithered pixels must average back to 106.
    const RgbImage flat(120, 32, {106, 106, 106});
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        ImageBuffer buffer = BufferOf(flat);
        DitherToLayout(WordLayout::Of(format), buffer);
        double sum[3] = {0, 0, 0};
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 120; ++x) {
                const Rgb p = PixelOf(buffer, x, y);
                // Every pixel is a colour the format shows exactly.
                ASSERT_EQ(ExpectedShown(format, ExpectedWord(format, p)), p) << x << "," << y;
                sum[0] += p.r;
                sum[1] += p.g;
                sum[2] += p.b;
            }
        for (double channel : sum)
            EXPECT_NEAR(channel / (120 * 32), 106.0, 0.5);
    }
}
} // namespace
