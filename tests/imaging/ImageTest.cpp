// CxImage: the bitmap decoder, loading with the requested decoder then the others, and the
// 24-bit bitmap Save writes.
#include "framework/Endian.h"
#include "imaging/BitmapLayout.h"
#include "imaging/Image.h"

#include "DecodeHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {
using namespace fixtures;

// Fields the kit neither reads nor sets, which its bitmaps must leave zero.
constexpr std::size_t kReservedAt = bmp::kFileSizeAt + 4;       // 32 bits, in the file header
// Skips the 4-byte image size and two 4-byte resolution fields, hence 12.
constexpr std::size_t kColoursUsedAt = bmp::kImageSizeAt + 12;  // 32 bits, after the resolution
// Ends where the headers end: its 4 bytes are the last before the pixel rows in a 24-bit bitmap,
// which has no colour table.
constexpr std::size_t kImportantColoursAt = kColoursUsedAt + 4; // 32 bits, the info header's last

#ifdef _WIN32
// The layout the kit and these tests share, held against the system's own bitmap structures.
static_assert(sizeof(BITMAPFILEHEADER) == bmp::kFileHeaderSize && sizeof(BITMAPINFOHEADER) == bmp::kInfoHeaderSize);
// The structure splits the reserved space into two 16-bit fields, bfReserved1 and bfReserved2.
// Only the first offset is held here, and the tests read both fields as one 32-bit value.
static_assert(offsetof(BITMAPFILEHEADER, bfType) == bmp::kSignatureAt && offsetof(BITMAPFILEHEADER, bfSize) == bmp::kFileSizeAt
              && offsetof(BITMAPFILEHEADER, bfReserved1) == kReservedAt && offsetof(BITMAPFILEHEADER, bfOffBits) == bmp::kPixelOffsetAt);
constexpr std::size_t kInfoAt = bmp::kFileHeaderSize;
// The kit's offsets count from the start of the file and offsetof counts from the start of the
// info header, so kInfoAt is added to each before they are compared.
static_assert(kInfoAt + offsetof(BITMAPINFOHEADER, biSize) == bmp::kInfoSizeAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biWidth) == bmp::kWidthAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biHeight) == bmp::kHeightAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biPlanes) == bmp::kPlanesAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biBitCount) == bmp::kBitCountAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biCompression) == bmp::kCompressionAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biSizeImage) == bmp::kImageSizeAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biClrUsed) == kColoursUsedAt
              && kInfoAt + offsetof(BITMAPINFOHEADER, biClrImportant) == kImportantColoursAt);
static_assert(bmp::kCompressionNone == BI_RGB);
#endif

// Writes one image in both row orders and expects the same top-first pixels back. A row takes
// width * 3 bytes rounded up to a multiple of 4, so widths 1, 2, 3 and 4 need 1, 2, 3 and 0 bytes
// of padding.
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
            // The expected vector takes its length from the result, so this checks that the
            // padding bytes are zero, not how many there are.
            EXPECT_EQ(decoded.padding, Bytes(decoded.padding.size(), 0));
        }
}

// Each damaged copy differs from a valid bitmap in one respect, so the expected error can only
// come from that change.
TEST(BmpDecoder, OtherVariantsAndDamageAreRefused)
{
    const Bytes good = EncodeBmp24(Gradient(10, 6));
    Bytes compressed = good;
    StoreLE32(&compressed.at(bmp::kCompressionAt), 1); // BI_RLE8
    Bytes eightBit = good;
    StoreLE16(&eightBit.at(bmp::kBitCountAt), 8);
    Bytes tooTall = good;
    // Still positive as a signed height, so it does not read as a top-down bitmap. Ten pixels by
    // 2,130,706,432 rows is over 21 billion pixels, more than 32 bits can count. The file is also
    // far too short for them, so TooLarge rather than Corrupt shows that the size is judged before
    // the rows are read.
    StoreLE32(&tooTall.at(bmp::kHeightAt), 0x7F000000);
    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    // Cutting 5 bytes is enough to lose pixel data: a row of 10 pixels has 30 bytes of colour and
    // 2 of padding, so the cut takes the padding and one whole pixel.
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
        // ToDecoded fills in pixels only from a buffer that is not empty, so width 0 means the
        // decoder left nothing behind.
        EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

struct SourceFile {
    std::uint32_t type;
    std::string path;
    Decoder decoder;
};

// Loads each of the four files with each of the five requested types. The reference pixels come
// from calling the fitting decoder directly, not from the source image, because JPEG does not give
// back exact colours.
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
            // The type reported is that of the file's content, not the one requested.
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
    // A PNG's signature and header chunk take its first 33 bytes, so 100 bytes are still
    // recognised as PNG. The fallback decoders' NotThisFormat must not replace the Corrupt found
    // first.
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
        // A good image is loaded into the same object first; without it, the check for emptiness
        // below would pass on an object that never held anything.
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
            // The source is stored top row first, while the saved file must be bottom row first,
            // so passing the source's row order or negative height through would fail the checks
            // below.
            ASSERT_TRUE(WriteBmp24(source, c.image, true));
        }
        CxImage cx;
        ASSERT_TRUE(cx.Load(source.c_str(), CXIMAGE_FORMAT_BMP));
        // Makes sure the GIF case really carries an alpha plane; otherwise it would not test that
        // Save leaves it out.
        EXPECT_EQ(cx.Pixels().HasAlpha(), c.transparentGif);
        const std::string saved = dir.File("temporary.bmp");
        ASSERT_TRUE(cx.Save(saved.c_str(), CXIMAGE_FORMAT_BMP));

        const Bytes file = ReadBytes(saved);
        // Rows padded to whole 32-bit words.
        const std::size_t stride = (c.image.width * 3 + 3) / 4 * 4;
        const std::size_t imageSize = stride * c.image.height;
        ASSERT_EQ(file.size(), bmp::kHeadersSize + imageSize);
        if (c.image.width == 120) {
            // 54 header bytes plus 360 * 32 pixel bytes. The literal does not depend on the layout
            // constants, so a wrong kHeadersSize shows up here.
            EXPECT_EQ(file.size(), 11574u);
        }
        std::uint8_t header[bmp::kHeadersSize];
        // The size assertion above guarantees that the file holds at least this many bytes.
        std::copy_n(file.begin(), bmp::kHeadersSize, header);
        // The shift binds before the OR, giving 0x4D42, which is stored low byte first as "BM".
        EXPECT_EQ(LE16At<bmp::kSignatureAt>(header), 'B' | 'M' << 8);
        EXPECT_EQ(LE32At<bmp::kFileSizeAt>(header), file.size());
        EXPECT_EQ(LE32At<kReservedAt>(header), 0u);
        EXPECT_EQ(LE32At<bmp::kPixelOffsetAt>(header), bmp::kHeadersSize);
        EXPECT_EQ(LE32At<bmp::kInfoSizeAt>(header), bmp::kInfoHeaderSize);
        EXPECT_EQ(LE32At<bmp::kWidthAt>(header), c.image.width);
        EXPECT_EQ(LE32At<bmp::kHeightAt>(header), c.image.height) << "positive: bottom row first";
        EXPECT_EQ(LE16At<bmp::kPlanesAt>(header), 1u);
        EXPECT_EQ(LE16At<bmp::kBitCountAt>(header), 24u);
        EXPECT_EQ(LE32At<bmp::kCompressionAt>(header), 0u);
        EXPECT_EQ(LE32At<bmp::kImageSizeAt>(header), imageSize);
        EXPECT_EQ(LE32At<kColoursUsedAt>(header), 0u);
        EXPECT_EQ(LE32At<kImportantColoursAt>(header), 0u);
        // The pixel rows read independently of any reader: bottom row first, blue, green, red,
        // zero padding.
        Bytes expected;
        // The test comes before the decrement, so a height of 5 visits rows 4 down to 0. The
        // counter is unsigned, so a condition of row >= 0 would never end the loop.
        for (std::uint32_t row = c.image.height; row-- > 0;) {
            for (std::uint32_t x = 0; x < c.image.width; ++x) {
                Rgb p = c.image.At(x, row);
                expected.insert(expected.end(), {p.b, p.g, p.r});
            }
            // For width 13 the stride is 40 and the colours take 39 bytes, so one zero is added;
            // for width 120 none is.
            expected.resize(expected.size() + stride - c.image.width * 3, 0);
        }
        EXPECT_EQ(Bytes(file.begin() + bmp::kHeadersSize, file.end()), expected);
    }
}

// Covers three refusals: an empty image, a type other than bitmap, and a path that cannot be
// opened.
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
    // One check serves both refusals above, since they were given the same target path.
    EXPECT_FALSE(std::filesystem::exists(target));
    // The folder is never created, so here a valid image and type fail only at opening the file.
    EXPECT_FALSE(loaded.Save(dir.File("no such folder/out.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(loaded.GetLastError(), ImageError::WriteFailed);
}

} // namespace
