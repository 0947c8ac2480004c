// The JPEG decoder: colour, grey and CMYK (plain, Adobe-inverted, YCCK), baseline and
// progressive, with JFIF, Exif, Adobe's or no APP marker, damaged files, and the size, memory and
// scan limits.
#include "DecodeHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace {
using namespace fixtures;

struct ReferenceErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ReferenceFail(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ReferenceErrors*>(cinfo->err)->jump, 1);
}

// libjpeg's own decode with its defaults, straight to RGB or grey, for an independent
// reference. Plain data only in this frame, as libjpeg may longjmp into it.
bool ReferenceRows(const unsigned char* data, unsigned long size, unsigned char* out, unsigned long outSize)
{
    jpeg_decompress_struct cinfo;
    ReferenceErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ReferenceFail;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const unsigned long rowBytes = cinfo.output_width * cinfo.output_components;
    if (rowBytes * cinfo.output_height != outSize) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

RgbImage ReferenceDecode(const std::string& path, std::uint32_t width, std::uint32_t height, bool grey)
{
    Bytes file = ReadBytes(path);
    Bytes rows(static_cast<std::size_t>(width) * height * (grey ? 1 : 3));
    EXPECT_TRUE(ReferenceRows(file.data(), file.size(), rows.data(), rows.size()));
    RgbImage image(width, height);
    if (!grey) {
        image.rgb = rows;
        return image;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        image.rgb[i * 3] = image.rgb[i * 3 + 1] = image.rgb[i * 3 + 2] = rows[i];
    return image;
}

JpegImage Grey(const RgbImage& image)
{
    JpegImage jpeg;
    jpeg.width = image.width;
    jpeg.height = image.height;
    jpeg.colour = JpegColour::Grey;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3)
        jpeg.samples.push_back(image.rgb[i + 1]);
    return jpeg;
}

TEST(JpegDecoder, ColourAndGreyMatchLibjpegsOwnDecodePixelForPixel)
{
    struct Variant {
        const char* name;
        JpegImage jpeg;
    };
    // Odd sizes end in partial blocks; distinct colours make any misplaced pixel show.
    const RgbImage image = DistinctColours(37, 21);
    std::vector<Variant> variants;
    variants.push_back({"colour, chroma halved", JpegFromRgb(image)});
    variants.push_back({"colour, full chroma", JpegFromRgb(image)});
    variants.back().jpeg.subsampled = false;
    variants.push_back({"colour, progressive", JpegFromRgb(image)});
    variants.back().jpeg.progressive = true;
    variants.push_back({"colour, quality 40", JpegFromRgb(image, 40)});
    variants.push_back({"colour, 120x32", JpegFromRgb(Gradient(120, 32))});
    variants.push_back({"grey", Grey(image)});
    variants.push_back({"grey, progressive", Grey(image)});
    variants.back().jpeg.progressive = true;
    // No JFIF marker: an Exif one instead, or none at all.
    variants.push_back({"colour, Exif", JpegFromRgb(image)});
    variants.back().jpeg.header = JpegHeader::Exif;
    variants.push_back({"grey, progressive, no APP marker", Grey(image)});
    variants.back().jpeg.progressive = true;
    variants.back().jpeg.header = JpegHeader::None;

    TempDir dir;
    const std::string path = dir.File("variant.jpg");
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(WriteJpeg(path, v.jpeg));
        Decoded decoded = DecodeFile(DecodeJpeg, path);
        ASSERT_EQ(decoded.error, ImageError::None);
        EXPECT_TRUE(decoded.alpha.empty());
        EXPECT_EQ(decoded.padding, Bytes(decoded.padding.size(), 0));
        RgbImage reference = ReferenceDecode(path, v.jpeg.width, v.jpeg.height, v.jpeg.colour == JpegColour::Grey);
        EXPECT_EQ(decoded.pixels.width, v.jpeg.width);
        EXPECT_EQ(decoded.pixels.height, v.jpeg.height);
        EXPECT_EQ(decoded.pixels.rgb, reference.rgb);
    }
}

// Ink amounts (0 = none) for an RGB colour, with black ink k on top: the colour a person
// expects back is the RGB colour darkened by k, R * (255 - k) / 255.
JpegImage CmykFrom(const RgbImage& image, std::uint8_t k)
{
    JpegImage jpeg;
    jpeg.width = image.width;
    jpeg.height = image.height;
    jpeg.colour = JpegColour::Cmyk;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3)
        jpeg.samples.insert(jpeg.samples.end(), {static_cast<std::uint8_t>(255 - image.rgb[i]),
                                                 static_cast<std::uint8_t>(255 - image.rgb[i + 1]),
                                                 static_cast<std::uint8_t>(255 - image.rgb[i + 2]), k});
    return jpeg;
}

TEST(JpegDecoder, EveryColourModelGivesTheEncodedColours)
{
    // Flat 16-pixel blocks: their centres come back within JPEG's rounding at quality 100.
    const RgbImage image = Blocks(64, 32, 16);
    struct Variant {
        const char* name;
        JpegImage jpeg;
        std::uint8_t black; // the K ink of a CMYK variant
    };
    std::vector<Variant> variants;
    variants.push_back({"colour", JpegFromRgb(image), 0});
    variants.push_back({"colour, progressive", JpegFromRgb(image), 0});
    variants.back().jpeg.progressive = true;
    variants.push_back({"grey", Grey(image), 0});
    for (std::uint8_t k : {0, 100}) {
        variants.push_back({"CMYK, Adobe-inverted", CmykFrom(image, k), k});
        variants.push_back({"CMYK, plain", CmykFrom(image, k), k});
        variants.back().jpeg.adobeInverted = false;
        variants.push_back({"CMYK, progressive", CmykFrom(image, k), k});
        variants.back().jpeg.progressive = true;
        variants.push_back({"YCCK", CmykFrom(image, k), k});
        variants.back().jpeg.colour = JpegColour::Ycck;
        // Adobe's marker alone, as Adobe's applications write them.
        variants.push_back({"CMYK, Adobe-inverted, no JFIF", CmykFrom(image, k), k});
        variants.back().jpeg.header = JpegHeader::None;
        variants.push_back({"YCCK, no JFIF", CmykFrom(image, k), k});
        variants.back().jpeg.colour = JpegColour::Ycck;
        variants.back().jpeg.header = JpegHeader::None;
    }

    TempDir dir;
    const std::string path = dir.File("colours.jpg");
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(v.name) + ", K " + std::to_string(v.black));
        ASSERT_TRUE(WriteJpeg(path, v.jpeg));
        Decoded decoded = DecodeFile(DecodeJpeg, path);
        ASSERT_EQ(decoded.error, ImageError::None);
        ASSERT_EQ(decoded.pixels.width, image.width);
        ASSERT_EQ(decoded.pixels.height, image.height);
        for (std::uint32_t y = 8; y < image.height; y += 16)
            for (std::uint32_t x = 8; x < image.width; x += 16) {
                Rgb source = image.At(x, y);
                if (v.jpeg.colour == JpegColour::Grey)
                    source.r = source.b = source.g;
                auto darken = [&](std::uint8_t c) { return c * (255 - v.black) / 255; };
                Rgb got = decoded.pixels.At(x, y);
                EXPECT_NEAR(got.r, darken(source.r), 3) << "at " << x << "," << y;
                EXPECT_NEAR(got.g, darken(source.g), 3) << "at " << x << "," << y;
                EXPECT_NEAR(got.b, darken(source.b), 3) << "at " << x << "," << y;
            }
    }
}

// Offset of the first start-of-frame marker (FF C0..C2), or 0.
std::size_t FindFrameHeader(const Bytes& jpeg)
{
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return 0;
        if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2)
            return at;
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    return 0;
}

Bytes WithDeclaredSize(Bytes jpeg, std::uint16_t width, std::uint16_t height)
{
    std::size_t at = FindFrameHeader(jpeg);
    EXPECT_NE(at, 0u);
    jpeg.at(at + 5) = static_cast<std::uint8_t>(height >> 8);
    jpeg.at(at + 6) = static_cast<std::uint8_t>(height);
    jpeg.at(at + 7) = static_cast<std::uint8_t>(width >> 8);
    jpeg.at(at + 8) = static_cast<std::uint8_t>(width);
    return jpeg;
}

Bytes Encoded(const TempDir& dir, const JpegImage& jpeg)
{
    const std::string path = dir.File("encoded.jpg");
    EXPECT_TRUE(WriteJpeg(path, jpeg));
    return ReadBytes(path);
}

TEST(JpegDecoder, SizesOverTheLimitsAreRefused)
{
    TempDir dir;
    const Bytes small = Encoded(dir, JpegFromRgb(Gradient(16, 16)));
    JpegImage cmyk = CmykFrom(Gradient(16, 16), 0);
    cmyk.progressive = true;
    const Bytes progressiveCmyk = Encoded(dir, cmyk);
    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    const Case cases[] = {
        {"60000 x 60000", WithDeclaredSize(small, 60000, 60000), ImageError::TooLarge},
        {"4097 x 4096, just over the pixel limit", WithDeclaredSize(small, 4097, 4096), ImageError::TooLarge},
        {"65535 wide, over libjpeg's own limit", WithDeclaredSize(small, 65535, 1), ImageError::TooLarge},
        {"no width", WithDeclaredSize(small, 0, 16), ImageError::Corrupt},
        // Within the pixel limit, but the whole-image store of a 4-component progressive file
        // would take 128 MB: over libjpeg's working memory.
        {"progressive CMYK 4000 x 4000", WithDeclaredSize(progressiveCmyk, 4000, 4000), ImageError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = DecodeBytes(DecodeJpeg, c.bytes);
        EXPECT_EQ(decoded.error, c.expected);
        EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

// The progressive file with its first scan (DC values only, which decode the same each time)
// repeated: many more scans, the same pixels.
Bytes WithFirstScanRepeated(const Bytes& jpeg, int times)
{
    std::size_t sos = 0;
    while (sos + 1 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA))
        ++sos;
    // The scan's data runs to the next marker: FF followed by neither 00 nor a restart number.
    std::size_t end = sos + 2;
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
        ++end;
    EXPECT_LT(end + 1, jpeg.size());
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 1; i < times; ++i)
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(sos), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return out;
}

TEST(JpegDecoder, DamagedFilesAreCorruptRatherThanPaddedWithGrey)
{
    TempDir dir;
    const RgbImage image = Gradient(64, 48);
    const Bytes baseline = Encoded(dir, JpegFromRgb(image));
    JpegImage progressiveImage = JpegFromRgb(image);
    progressiveImage.progressive = true;
    const Bytes progressive = Encoded(dir, progressiveImage);

    Bytes endInData = baseline; // an end marker in the middle of the entropy-coded data
    endInData[endInData.size() * 3 / 4] = 0xFF;
    endInData[endInData.size() * 3 / 4 + 1] = 0xD9;

    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    const Case cases[] = {
        {"a PNG", Bytes{137, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, ImageError::NotThisFormat},
        {"two bytes", Truncated(baseline, 2), ImageError::NotThisFormat},
        {"cut inside the tables", Truncated(baseline, 100), ImageError::Corrupt},
        {"cut inside the pixel data", Truncated(baseline, baseline.size() / 2), ImageError::Corrupt},
        {"progressive, cut inside a scan", Truncated(progressive, progressive.size() * 2 / 3), ImageError::Corrupt},
        {"end marker inside the pixel data", endInData, ImageError::Corrupt},
        // Every pixel is there; only the closing marker is missing.
        {"end marker missing", Truncated(baseline, baseline.size() - 2), ImageError::None},
        {"progressive, end marker missing", Truncated(progressive, progressive.size() - 2), ImageError::Corrupt},
        {"about 30 scans", WithFirstScanRepeated(progressive, 20), ImageError::None},
        {"over 500 scans", WithFirstScanRepeated(progressive, 600), ImageError::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = DecodeBytes(DecodeJpeg, c.bytes);
        EXPECT_EQ(decoded.error, c.expected);
        if (c.expected == ImageError::None)
            EXPECT_EQ(decoded.pixels.width, image.width);
        else
            EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

} // namespace
