// Preview PNGs: each word's shown colour enlarged, and the sizes and scales refused.
#include "convert/emit/Preview.h"

#include "Oracle.h"

#include <gtest/gtest.h>

namespace {
using namespace fixtures;
using namespace oracle;

TEST(Preview, PixelsAreTheShownColoursEnlarged)
{
    TempDir dir;
    for (PixelFormat format : kFormats)
        for (unsigned scale : {1u, 3u}) {
            SCOPED_TRACE(FormatArg(format) + " x" + std::to_string(scale));
            const RgbImage pixels = DistinctColours(7, 5);
            PackedImage image;
            image.format = format;
            image.geometry = Geometry{7, 5};
            // The words come from the oracle, not from the pipeline, so a failure here points at
            // the preview encoder.
            image.words = WordsOf(ExpectedRaw(pixels, format), format, ByteOrder::Little);

            Bytes png;
            ASSERT_TRUE(EncodePreviewPng(image, scale, png));
            const std::string path = dir.File("preview.png");
            ASSERT_TRUE(WriteBytes(path, png));
            const RgbImage preview = ReadPng(path);
            ASSERT_EQ(preview.width, 7 * scale);
            ASSERT_EQ(preview.height, 5 * scale);
            // Each word fills a square of scale x scale pixels, so dividing finds its source: at
            // scale 3, columns 0 to 2 show word 0 and column 20 shows word 6. The colour expected
            // is the one the packed word shows, not the picture's own, which may have lost low
            // bits in packing.
            for (std::uint32_t y = 0; y < preview.height; ++y)
                for (std::uint32_t x = 0; x < preview.width; ++x)
                    ASSERT_EQ(preview.At(x, y), ExpectedShown(format, ExpectedWord(format, pixels.At(x / scale, y / scale))))
                        << x << "," << y;
        }

    // A complete 120 x 32 image, so that the scale of 0 is what gets refused.
    PackedImage image;
    image.geometry = Geometry{120, 32};
    image.words.assign(120 * 32, 0x20);
    Bytes png;
    EXPECT_FALSE(EncodePreviewPng(image, 0, png));
    // Doubled, this would be 8192 x 8192, or 67,108,864 pixels.
    EXPECT_FALSE(PreviewSizeAllowed(Geometry{4096, 4096}, 2));
    EXPECT_TRUE(PreviewSizeAllowed(Geometry{120, 32}, kMaxPreviewScale));
}
} // namespace
