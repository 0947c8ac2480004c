// CxImage: the bitmap decoder, loading with the requested decoder then the others, and the
// 24-bit bitmap Save writes.
#include "imaging/Image.h"

#include "DecodeHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
using namespace fixtures;

std::uint32_t LE32(const Bytes& bytes, std::size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

std::uint32_t LE16(const Bytes& bytes, std::size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8;
}

TEST(BmpDecoder, TopDownAndBottomUpGiveTheSamePixels)
{
    TempDir dir;
    const std::string path = dir.File("image.bmp");
    // Widths 1 to 5 need every amount of row padding.
    for (std::uint32_t width : {1u, 2u, 3u, 4u, 5u, 120u})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (topDown ? " top-down" : " bottom-up"));
            const RgbImage image = DistinctColours(width, 7);
            ASSERT_TRUE(WriteBmp24(path, image, topDown));
            Decoded decoded = DecodeFile(DecodeBmp, path);
            ASSERT_EQ(decoded.error, ImageError::None);
            EXPECT_EQ(decoded.pixels.width, width);
            EXPECT_EQ(decoded.pixels.rgb, image.rgb);
            EXPECT_EQ(decoded.padding, Bytes(decoded.padding.size(), 0));
        }
}

TEST(BmpDecoder, OtherVariantsAndDamageAreRefused)
{
    const Bytes good = EncodeBmp24(Gradient(10, 6));
    Bytes compressed = good;
    compressed[30] = 1; // BI_RLE8
    Bytes eightBit = good;
    eightBit[28] = 8;
    Bytes tooTall = good;
    tooTall[22] = tooTall[23] = tooTall[24] = 0; // height 0x7F000000
    tooTall[25] = 0x7F;
    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    const Case cases[] = {
        {"PNG signature", Bytes{137, 'P', 'N', 'G', 13, 10, 26, 10}, ImageError::NotThisFormat},
        {"compressed", compressed, ImageError::Unsupported},
        {"8 bits per pixel", eightBit, ImageError::Unsupported},
        {"pixel rows cut short", Truncated(good, good.size() - 5), ImageError::Corrupt},
        {"declared height over the limit", tooTall, ImageError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = DecodeBytes(DecodeBmp, c.bytes);
        EXPECT_EQ(decoded.error, c.expected);
        EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

struct SourceFile {
    std::uint32_t type;
    std::string path;
    Decoder decoder;
};

TEST(CxImage, LoadFallsBackToTheDecoderThatFitsWhateverTypeWasAsked)
{
    TempDir dir;
    const RgbImage image = Blocks(120, 32);
    const SourceFile sources[] = {
        {CXIMAGE_FORMAT_BMP, dir.File("a.bmp"), DecodeBmp},
        {CXIMAGE_FORMAT_GIF, dir.File("a.gif"), DecodeGif},
        {CXIMAGE_FORMAT_JPG, dir.File("a.jpg"), DecodeJpeg},
        {CXIMAGE_FORMAT_PNG, dir.File("a.png"), DecodePng},
    };
    ASSERT_TRUE(WriteBmp24(sources[0].path, image));
    ASSERT_TRUE(WriteGif(sources[1].path, image));
    ASSERT_TRUE(WriteJpeg(sources[2].path, image));
    ASSERT_TRUE(WritePng(sources[3].path, image));
    const std::uint32_t requests[] = {CXIMAGE_FORMAT_UNKNOWN, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_JPG,
                                      CXIMAGE_FORMAT_PNG};
    for (const SourceFile& source : sources) {
        const Decoded direct = DecodeFile(source.decoder, source.path);
        ASSERT_EQ(direct.error, ImageError::None);
        for (std::uint32_t requested : requests) {
            SCOPED_TRACE(source.path + " requested as type " + std::to_string(requested));
            CxImage cx;
            EXPECT_TRUE(cx.Load(source.path.c_str(), requested));
            ASSERT_TRUE(cx.IsValid());
            EXPECT_EQ(cx.GetType(), source.type);
            EXPECT_EQ(cx.GetLastError(), ImageError::None);
            EXPECT_EQ(ToDecoded(ImageError::None, cx.Pixels()).pixels.rgb, direct.pixels.rgb);
        }
    }
}

TEST(CxImage, FailedLoadLeavesTheImageEmptyAndSaysWhy)
{
    TempDir dir;
    const std::string good = dir.File("good.png");
    ASSERT_TRUE(WritePng(good, Gradient(120, 32)));
    const std::string damaged = dir.File("damaged.png");
    ASSERT_TRUE(WriteBytes(damaged, Truncated(ReadBytes(good), 100)));
    const std::string text = dir.File("text.png");
    ASSERT_TRUE(WriteBytes(text, Bytes(200, 'x')));

    struct Case {
        const char* name;
        std::string path;
        ImageError expected;
    };
    const Case cases[] = {
        {"no such file", dir.File("missing.png"), ImageError::CannotOpen},
        {"damaged PNG: the PNG decoder's reason", damaged, ImageError::Corrupt},
        {"no image format at all", text, ImageError::NotThisFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CxImage cx;
        ASSERT_TRUE(cx.Load(good.c_str(), CXIMAGE_FORMAT_PNG));
        EXPECT_FALSE(cx.Load(c.path.c_str(), CXIMAGE_FORMAT_PNG));
        EXPECT_FALSE(cx.IsValid()) << "an earlier image must not survive a failed load";
        EXPECT_EQ(cx.GetLastError(), c.expected);
    }
}

TEST(CxImage, SaveWritesTheUncompressed24BitBitmap)
{
    TempDir dir;
    struct Case {
        const char* name;
        RgbImage image;
        bool transparentGif; // loaded from a GIF with an alpha plane, which Save leaves out
    };
    const Case cases[] = {
        {"120 x 32", DistinctColours(120, 32), false},
        {"13 x 5, rows padded", DistinctColours(13, 5), false},
        {"120 x 32 GIF with transparency", Blocks(120, 32, 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.File("source");
        if (c.transparentGif) {
            GifImage gif = GifFromRgb(c.image);
            gif.frames[0].transparentIndex = 1;
            ASSERT_TRUE(WriteGif(source, gif));
        } else {
            ASSERT_TRUE(WriteBmp24(source, c.image, true));
        }
        CxImage cx;
        ASSERT_TRUE(cx.Load(source.c_str(), CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(cx.Pixels().HasAlpha(), c.transparentGif);
        const std::string saved = dir.File("temporary.bmp");
        ASSERT_TRUE(cx.Save(saved.c_str(), CXIMAGE_FORMAT_BMP));

        const Bytes bmp = ReadBytes(saved);
        const std::size_t stride = (c.image.width * 3 + 3) / 4 * 4;
        const std::size_t imageSize = stride * c.image.height;
        ASSERT_EQ(bmp.size(), 54 + imageSize);
        if (c.image.width == 120) {
            EXPECT_EQ(bmp.size(), 11574u);
        }
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(LE32(bmp, 2), bmp.size());
        EXPECT_EQ(LE32(bmp, 6), 0u);
        EXPECT_EQ(LE32(bmp, 10), 54u);
        EXPECT_EQ(LE32(bmp, 14), 40u);
        EXPECT_EQ(LE32(bmp, 18), c.image.width);
        EXPECT_EQ(LE32(bmp, 22), c.image.height) << "positive: bottom row first";
        EXPECT_EQ(LE16(bmp, 26), 1u);
        EXPECT_EQ(LE16(bmp, 28), 24u);
        EXPECT_EQ(LE32(bmp, 30), 0u);
        EXPECT_EQ(LE32(bmp, 34), imageSize);
        EXPECT_EQ(LE32(bmp, 46), 0u);
        EXPECT_EQ(LE32(bmp, 50), 0u);
        // The pixel rows read independently of any reader: bottom row first, blue, green, red,
        // zero padding.
        Bytes expected;
        for (std::uint32_t row = c.image.height; row-- > 0;) {
            for (std::uint32_t x = 0; x < c.image.width; ++x) {
                Rgb p = c.image.At(x, row);
                expected.insert(expected.end(), {p.b, p.g, p.r});
            }
            expected.resize(expected.size() + stride - c.image.width * 3, 0);
        }
        EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.end()), expected);
    }
}

TEST(CxImage, SaveRefusesWithoutWritingAnything)
{
    TempDir dir;
    const std::string source = dir.File("source.bmp");
    ASSERT_TRUE(WriteBmp24(source, Gradient(8, 8)));
    CxImage loaded;
    ASSERT_TRUE(loaded.Load(source.c_str(), CXIMAGE_FORMAT_BMP));

    const std::string target = dir.File("out.bmp");
    CxImage empty;
    EXPECT_FALSE(empty.Save(target.c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_FALSE(loaded.Save(target.c_str(), CXIMAGE_FORMAT_PNG)) << "only bitmaps are written";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(loaded.Save(dir.File("no such folder/out.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(loaded.GetLastError(), ImageError::WriteFailed);
}

} // namespace
