// LVGL's image headers byte by byte for every format each version takes, written out here from
// the documented layouts, and the grey palettes of indexed images.
#include "convert/pixels/Lvgl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

PackedImage Image(PixelFormat format, std::uint32_t width, std::uint32_t height)
{
    PackedImage image;
    image.format = format;
    image.geometry = {width, height};
    image.panel.rows = RowOrder::TopDown;
    image.words.assign(image.geometry.PixelCount(), 0);
    return image;
}

TEST(Lvgl, Version9HeadersByteByByte)
{
    const struct {
        PixelFormat format;
        std::uint8_t cf;
        std::uint16_t stride; // of a 13-pixel row
    } rows[] = {
        {PixelFormat::NamedRgb565, 0x12, 26}, {PixelFormat::Rgb565A8, 0x14, 26}, {PixelFormat::Rgb888, 0x0F, 39},
        {PixelFormat::Argb8888, 0x10, 52},    {PixelFormat::Gray8, 0x06, 13},    {PixelFormat::Mono, 0x07, 2},
        {PixelFormat::Gray2, 0x08, 4},        {PixelFormat::Gray4, 0x09, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(FormatOf(row.format).name);
        const LvglFormat* lvgl = FindLvglFormat(LvglVersion::V9, row.format);
        ASSERT_NE(lvgl, nullptr);
        // magic, cf, flags (2), w = 13 (2), h = 300 (2), stride (2), reserved (2); little-endian.
        const Bytes expected = {0x19, row.cf, 0, 0, 13, 0, 0x2C, 0x01, std::uint8_t(row.stride), std::uint8_t(row.stride >> 8), 0, 0};
        EXPECT_EQ(LvglHeader(*lvgl, Image(row.format, 13, 300)), expected);
    }
    for (PixelFormat refused : {PixelFormat::Rgb565, PixelFormat::Rgb666, PixelFormat::Rgb444, PixelFormat::Rgb332,
                                PixelFormat::Rgb666Bytes, PixelFormat::Argb8565})
        EXPECT_EQ(FindLvglFormat(LvglVersion::V9, refused), nullptr) << FormatOf(refused).name;
}

TEST(Lvgl, Version8HeaderWordsByteByByte)
{
    const struct {
        PixelFormat format;
        std::uint8_t cf;
        unsigned depth;
    } rows[] = {
        {PixelFormat::NamedRgb565, 4, 16}, {PixelFormat::Argb8565, 5, 16}, {PixelFormat::Argb8888, 5, 32},
        {PixelFormat::Rgb565A8, 20, 16},   {PixelFormat::Mono, 7, 0},      {PixelFormat::Gray2, 8, 0},
        {PixelFormat::Gray4, 9, 0},        {PixelFormat::Gray8, 10, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(FormatOf(row.format).name);
        const LvglFormat* lvgl = FindLvglFormat(LvglVersion::V8, row.format);
        ASSERT_NE(lvgl, nullptr);
        EXPECT_EQ(lvgl->colourDepth, row.depth);
        // cf in bits 0-4, w = 2047 in bits 10-20, h = 5 in bits 21-31: the word 0x00BFFC00 | cf.
        const Bytes expected = {row.cf, 0xFC, 0xBF, 0x00};
        EXPECT_EQ(LvglHeader(*lvgl, Image(row.format, 2047, 5)), expected);
        EXPECT_EQ(LvglSizeProblem(*lvgl, Image(row.format, 2047, 2047)), "");
        EXPECT_EQ(LvglSizeProblem(*lvgl, Image(row.format, 2048, 1)), "LVGL 8.3 images are at most 2047 x 2047 pixels");
    }
    EXPECT_EQ(FindLvglFormat(LvglVersion::V8, PixelFormat::Rgb888), nullptr);
    EXPECT_EQ(LvglFormatNames(LvglVersion::V8), "rgb565, argb8565, argb8888, rgb565a8, mono, gray2, gray4 or gray8");
}

TEST(Lvgl, IndexedImagesStartWithAGreyPalette)
{
    const LvglFormat* i2 = FindLvglFormat(LvglVersion::V9, PixelFormat::Gray2);
    ASSERT_NE(i2, nullptr);
    PackedImage image = Image(PixelFormat::Gray2, 5, 1);
    image.words = {3, 2, 1, 0, 3};
    // Black to white, B, G, R, A each; then the indices high bits first, the row's last byte padded.
    const Bytes expected = {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255, 0xE4, 0xC0};
    EXPECT_EQ(LvglData(*i2, image, ByteOrder::Little), expected);
    // A v9 stride over 65,535 bytes is refused: 16,384 ARGB8888 pixels make 65,536.
    const LvglFormat* argb = FindLvglFormat(LvglVersion::V9, PixelFormat::Argb8888);
    EXPECT_EQ(LvglSizeProblem(*argb, Image(PixelFormat::Argb8888, 16383, 1)), "");
    EXPECT_EQ(LvglSizeProblem(*argb, Image(PixelFormat::Argb8888, 16384, 1)), "an LVGL 9 image's rows are at most 65535 bytes");
}
} // namespace
