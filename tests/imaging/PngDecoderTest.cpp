// The PNG decoder: every colour type, bit depth and interlacing, tRNS and alpha kept apart,
// 16-bit RGBA blending, the size limits and damaged files.
#include "DecodeHelpers.h"

#include "Craft.h"

#include <gtest/gtest.h>

namespace {
using namespace fixtures;

// A sample reduced to 8 bits as a person expects: 16 bits keep the high byte, low depths scale
// to the full range (1 bit gives 0 or 255, 2 bits steps of 85, 4 bits steps of 17).
std::uint8_t To8(std::uint16_t sample, int depth)
{
    if (depth == 16)
        return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * 255 / ((1 << depth) - 1));
}

// Samples that vary in every channel, position and (at 16 bits) in the low byte too.
PngImage Pattern(PngColour colour, int depth, std::uint32_t width, std::uint32_t height)
{
    PngImage png;
    png.width = width;
    png.height = height;
    png.colour = colour;
    png.bitDepth = depth;
    std::uint32_t levels = 1u << depth;
    if (colour == PngColour::Palette) {
        levels = std::min(levels, 200u); // a palette shorter than the depth allows
        for (std::uint32_t i = 0; i < levels; ++i)
            png.palette.push_back({static_cast<std::uint8_t>(i * 3 + 10), static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i)});
    }
    const int channels = PngChannels(colour);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                std::uint32_t v = depth == 16 ? ((x * 37 + y * 101 + k * 53) * 257 + x * 7 + y * 3 + k) & 0xFFFF
                                              : (x * 5 + y * 11 + k * 7 + x * y) % levels;
                png.samples.push_back(static_cast<std::uint16_t>(v));
            }
    return png;
}

struct Expected {
    RgbImage pixels;
    Bytes alpha; // empty when no alpha plane is expected
};

// Colours as stored (palette looked up), alpha from the alpha channel or tRNS. Not for 16-bit
// RGBA, which is blended.
Expected ExpectedFrom(const PngImage& png)
{
    Expected expected{RgbImage(png.width, png.height), {}};
    const bool hasAlpha = png.colour == PngColour::GreyAlpha || png.colour == PngColour::Rgba
                          || png.transparent || !png.paletteAlpha.empty();
    const int channels = PngChannels(png.colour);
    for (std::uint32_t y = 0; y < png.height; ++y)
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const std::uint16_t* s = &png.samples[(static_cast<std::size_t>(y) * png.width + x) * channels];
            Rgb colour;
            std::uint8_t alpha = 255;
            switch (png.colour) {
            case PngColour::Grey:
            case PngColour::GreyAlpha: {
                std::uint8_t g = To8(s[0], png.bitDepth);
                colour = {g, g, g};
                if (png.colour == PngColour::GreyAlpha)
                    alpha = To8(s[1], png.bitDepth);
                else if (png.transparent && s[0] == (*png.transparent)[0])
                    alpha = 0;
                break;
            }
            case PngColour::Rgb:
            case PngColour::Rgba:
                colour = {To8(s[0], png.bitDepth), To8(s[1], png.bitDepth), To8(s[2], png.bitDepth)};
                if (png.colour == PngColour::Rgba)
                    alpha = To8(s[3], png.bitDepth);
                else if (png.transparent && s[0] == (*png.transparent)[0] && s[1] == (*png.transparent)[1]
                         && s[2] == (*png.transparent)[2])
                    alpha = 0;
                break;
            case PngColour::Palette:
                colour = png.palette.at(s[0]);
                if (s[0] < png.paletteAlpha.size())
                    alpha = png.paletteAlpha[s[0]];
                break;
            }
            expected.pixels.Set(x, y, colour);
            if (hasAlpha)
                expected.alpha.push_back(alpha);
        }
    return expected;
}

struct Variant {
    const char* name;
    PngColour colour;
    int depth;
    void (*adjust)(PngImage&); // adds tRNS or bKGD; may be null
};

void GreyTransparent(PngImage& png) { png.transparent = {{png.samples[1], 0, 0}}; }
void RgbTransparent(PngImage& png) { png.transparent = {{png.samples[3], png.samples[4], png.samples[5]}}; }
void PaletteAlpha(PngImage& png) { png.paletteAlpha = {0, 77, 128}; }
void RgbBackground(PngImage& png) { png.background = {{1, 2, 3}}; }

const Variant kVariants[] = {
    {"grey 1", PngColour::Grey, 1, nullptr},
    {"grey 2", PngColour::Grey, 2, nullptr},
    {"grey 4", PngColour::Grey, 4, nullptr},
    {"grey 8", PngColour::Grey, 8, nullptr},
    {"grey 16", PngColour::Grey, 16, nullptr},
    {"palette 1", PngColour::Palette, 1, nullptr},
    {"palette 2", PngColour::Palette, 2, nullptr},
    {"palette 4", PngColour::Palette, 4, nullptr},
    {"palette 8", PngColour::Palette, 8, nullptr},
    {"rgb 8", PngColour::Rgb, 8, nullptr},
    {"rgb 16", PngColour::Rgb, 16, nullptr},
    {"grey+alpha 8", PngColour::GreyAlpha, 8, nullptr},
    {"grey+alpha 16 (unblended)", PngColour::GreyAlpha, 16, nullptr},
    {"rgba 8 (alpha ignored for colour)", PngColour::Rgba, 8, nullptr},
    {"rgba 8 with bKGD (no blending)", PngColour::Rgba, 8, RgbBackground},
    {"grey 1 with tRNS", PngColour::Grey, 1, GreyTransparent},
    {"grey 4 with tRNS", PngColour::Grey, 4, GreyTransparent},
    {"grey 16 with tRNS", PngColour::Grey, 16, GreyTransparent},
    {"rgb 8 with tRNS", PngColour::Rgb, 8, RgbTransparent},
    {"rgb 16 with tRNS", PngColour::Rgb, 16, RgbTransparent},
    {"palette 2 with tRNS", PngColour::Palette, 2, PaletteAlpha},
    {"palette 8 with tRNS", PngColour::Palette, 8, PaletteAlpha},
};

TEST(PngDecoder, EveryColourTypeAndDepthGivesTheStoredColours)
{
    TempDir dir;
    const std::string path = dir.File("variant.png");
    struct Size {
        std::uint32_t width, height;
    };
    // Odd sizes leave some Adam7 passes short or empty; 120 x 32 is the size we convert.
    const Size sizes[] = {{13, 11}, {1, 1}, {3, 2}, {120, 32}};
    for (const Variant& variant : kVariants)
        for (bool interlaced : {false, true})
            for (Size size : sizes) {
                SCOPED_TRACE(std::string(variant.name) + (interlaced ? " interlaced " : " ") + std::to_string(size.width)
                             + "x" + std::to_string(size.height));
                PngImage png = Pattern(variant.colour, variant.depth, size.width, size.height);
                png.interlaced = interlaced;
                if (variant.adjust && png.samples.size() >= 6)
                    variant.adjust(png);
                ASSERT_TRUE(WritePng(path, png));
                Expected expected = ExpectedFrom(png);
                Decoded decoded = DecodeFile(DecodePng, path);
                ASSERT_EQ(decoded.error, ImageError::None);
                EXPECT_EQ(decoded.pixels.width, size.width);
                EXPECT_EQ(decoded.pixels.height, size.height);
                EXPECT_EQ(decoded.pixels.rgb, expected.pixels.rgb);
                EXPECT_EQ(decoded.alpha, expected.alpha);
                EXPECT_EQ(decoded.padding, Bytes(decoded.padding.size(), 0));
            }
}

TEST(PngDecoder, Rgba16IsBlendedOverBackgroundOrGrey192)
{
    struct Pixel {
        std::uint16_t r, g, b, a;
        Rgb expected;
    };
    struct Case {
        const char* name;
        std::optional<std::array<std::uint16_t, 3>> background;
        std::vector<Pixel> pixels;
    };
    // Expected values worked out by hand: out = high byte of (fg*a + bg*(65535-a) + 32767) / 65535.
    const Case cases[] = {
        {"no bKGD: grey 192",
         std::nullopt,
         {{0xFFFF, 0x0000, 0x1234, 0x0000, {192, 192, 192}},
          {0x0102, 0x0304, 0xFFFF, 0xFFFF, {1, 3, 255}},
          {0x0000, 0x0000, 0x0000, 0x8000, {96, 96, 96}},
          {0xFFFF, 0xFFFF, 0xFFFF, 0x8000, {224, 224, 224}}}},
        {"bKGD in 16-bit units",
         std::array<std::uint16_t, 3>{0x1234, 0xABCD, 0x0000},
         {{0x0000, 0x0000, 0x0000, 0x0000, {0x12, 0xAB, 0x00}},
          {0xFFFF, 0x0000, 0xFFFF, 0x4000, {77, 128, 64}},
          {0x8000, 0x80FF, 0x7FFF, 0xFFFF, {128, 128, 127}}}},
    };
    TempDir dir;
    const std::string path = dir.File("blend.png");
    for (const Case& c : cases)
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
            PngImage png;
            png.colour = PngColour::Rgba;
            png.bitDepth = 16;
            png.interlaced = interlaced;
            png.background = c.background;
            // Two rows of the same pixels, the second reversed, so position errors show.
            png.width = static_cast<std::uint32_t>(c.pixels.size());
            png.height = 2;
            RgbImage expected(png.width, png.height);
            for (std::uint32_t y = 0; y < 2; ++y)
                for (std::uint32_t x = 0; x < png.width; ++x) {
                    const Pixel& p = c.pixels[y == 0 ? x : png.width - 1 - x];
                    png.samples.insert(png.samples.end(), {p.r, p.g, p.b, p.a});
                    expected.Set(x, y, p.expected);
                }
            ASSERT_TRUE(WritePng(path, png));
            Decoded decoded = DecodeFile(DecodePng, path);
            ASSERT_EQ(decoded.error, ImageError::None);
            EXPECT_EQ(decoded.pixels.rgb, expected.rgb);
            EXPECT_TRUE(decoded.alpha.empty()) << "a blended image is opaque";
        }
}

// Signature, IHDR of an 8-bit RGB image of the given size, and IEND: no pixel data at all.
Bytes HeaderOnly(std::uint32_t width, std::uint32_t height)
{
    return craft::PngFile(craft::PngIhdr(width, height, 8, 2), {});
}

TEST(PngDecoder, DeclaredSizeOverTheLimitIsRefusedBeforeDecoding)
{
    struct Case {
        std::uint32_t width, height;
        ImageError expected;
    };
    const Case cases[] = {
        {100000, 100000, ImageError::TooLarge},
        {4096, 4097, ImageError::TooLarge}, // just over 16M pixels
        {static_cast<std::uint32_t>(kMaxImagePixels) + 1, 1, ImageError::TooLarge},
        {(1u << 20) + 1, 1, ImageError::TooLarge}, // wider than any row buffer we allow
        {0x7FFFFFFF, 0x7FFFFFFF, ImageError::TooLarge},
        {0, 5, ImageError::Corrupt},
        {120, 32, ImageError::Corrupt}, // a fine size, but the file has no image data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Decoded decoded = DecodeBytes(DecodePng, HeaderOnly(c.width, c.height));
        EXPECT_EQ(decoded.error, c.expected);
        EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

// The first chunk of that type in a PNG file; one at offset 0 when there is none.
craft::PngChunk FindChunk(const Bytes& png, const char* type)
{
    for (const craft::PngChunk& chunk : craft::PngChunks(png))
        if (chunk.type == type)
            return chunk;
    return {};
}

// Flips a bit of the chunk's CRC.
Bytes BreakCrc(Bytes png, const char* type)
{
    png.at(FindChunk(png, type).end() - 4) ^= 0x01;
    return png;
}

TEST(PngDecoder, DamagedFilesFailWithoutCrashing)
{
    TempDir dir;
    PngImage source = Pattern(PngColour::Rgb, 8, 40, 30);
    source.background = {{10, 20, 30}};
    const std::string path = dir.File("good.png");
    ASSERT_TRUE(WritePng(path, source));
    const Bytes good = ReadBytes(path);
    ASSERT_NE(FindChunk(good, "IDAT").offset, 0u);
    ASSERT_NE(FindChunk(good, "bKGD").offset, 0u);
    Bytes junkTail(good.begin(), good.end() - 12); // IEND replaced by bytes that are no chunk at all
    junkTail.insert(junkTail.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'j', 'u', 'n', 'k'});

    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    const Case cases[] = {
        {"a bitmap", EncodeBmp24(Gradient(4, 4)), ImageError::NotThisFormat},
        {"empty", {}, ImageError::NotThisFormat},
        {"signature only", Truncated(good, 8), ImageError::Corrupt},
        {"cut inside IHDR", Truncated(good, 20), ImageError::Corrupt},
        {"cut before the pixel data", Truncated(good, FindChunk(good, "IDAT").offset + 4), ImageError::Corrupt},
        {"cut inside the pixel data", Truncated(good, FindChunk(good, "IDAT").offset + 60), ImageError::Corrupt},
        {"IHDR CRC wrong", BreakCrc(good, "IHDR"), ImageError::Corrupt},
        {"IDAT CRC wrong", BreakCrc(good, "IDAT"), ImageError::Corrupt},
        // Nothing after the last row is read: neither IEND nor whatever replaces it.
        {"IEND missing", Truncated(good, good.size() - 12), ImageError::None},
        {"junk after the pixel data", junkTail, ImageError::None},
        // An ancillary chunk with a bad CRC is dropped, not fatal.
        {"bKGD CRC wrong", BreakCrc(good, "bKGD"), ImageError::None},
    };
    const Expected expected = ExpectedFrom(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = DecodeBytes(DecodePng, c.bytes);
        EXPECT_EQ(decoded.error, c.expected);
        if (c.expected == ImageError::None)
            EXPECT_EQ(decoded.pixels.rgb, expected.pixels.rgb);
        else
            EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

} // namespace
