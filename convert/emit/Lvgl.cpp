// LVGL's colour format numbers and image headers, written from LVGL's documented layouts.
#include "convert/emit/Lvgl.h"

#include "framework/Endian.h"

#include <iterator>

namespace {
constexpr LvglFormat kLvglFormats[] = {
    {LvglVersion::V9, PixelFormat::NamedRgb565, 0x12, "RGB565", 0, 0},
    {LvglVersion::V9, PixelFormat::Rgb565A8, 0x14, "RGB565A8", 0, 0},
    {LvglVersion::V9, PixelFormat::Rgb888, 0x0F, "RGB888", 0, 0},
    {LvglVersion::V9, PixelFormat::Argb8888, 0x10, "ARGB8888", 0, 0},
    {LvglVersion::V9, PixelFormat::Gray8, 0x06, "L8", 0, 0},
    {LvglVersion::V9, PixelFormat::Mono, 0x07, "I1", 0, 2},
    {LvglVersion::V9, PixelFormat::Gray2, 0x08, "I2", 0, 4},
    {LvglVersion::V9, PixelFormat::Gray4, 0x09, "I4", 0, 16},
    {LvglVersion::V8, PixelFormat::NamedRgb565, 4, "TRUE_COLOR", 16, 0},
    {LvglVersion::V8, PixelFormat::Argb8565, 5, "TRUE_COLOR_ALPHA", 16, 0},
    {LvglVersion::V8, PixelFormat::Argb8888, 5, "TRUE_COLOR_ALPHA", 32, 0},
    {LvglVersion::V8, PixelFormat::Rgb565A8, 20, "RGB565A8", 0, 0},
    {LvglVersion::V8, PixelFormat::Mono, 7, "INDEXED_1BIT", 0, 2},
    {LvglVersion::V8, PixelFormat::Gray2, 8, "INDEXED_2BIT", 0, 4},
    {LvglVersion::V8, PixelFormat::Gray4, 9, "INDEXED_4BIT", 0, 16},
    {LvglVersion::V8, PixelFormat::Gray8, 10, "INDEXED_8BIT", 0, 256},
};

// LV_IMAGE_HEADER_MAGIC
constexpr std::uint8_t kLvgl9Magic = 0x19;
} // namespace

const LvglFormat* FindLvglFormat(LvglVersion version, PixelFormat format)
{
    for (const LvglFormat& row : kLvglFormats)
        if (row.version == version && row.format == format)
            return &row;
    return nullptr;
}

std::string LvglFormatNames(LvglVersion version)
{
    std::vector<std::string> names;
    for (const LvglFormat& row : kLvglFormats)
        if (row.version == version)
            names.push_back(FormatOf(row.format).name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::string LvglSizeProblem(const LvglFormat& lvgl, const PackedImage& image)
{
    if (lvgl.version == LvglVersion::V8
        && (image.geometry.width > kLvgl8MaxSide || image.geometry.height > kLvgl8MaxSide))
        return "LVGL 8.3 images are at most " + std::to_string(kLvgl8MaxSide) + " x " + std::to_string(kLvgl8MaxSide)
             + " pixels";
    if (lvgl.version == LvglVersion::V9 && ShapeOf(image).stride > kLvgl9MaxStride)
        return "an LVGL 9 image's rows are at most " + std::to_string(kLvgl9MaxStride) + " bytes";
    return std::string();
}

std::vector<std::uint8_t> LvglHeader(const LvglFormat& lvgl, const PackedImage& image)
{
    const std::uint32_t width = image.geometry.width, height = image.geometry.height;
    if (lvgl.version == LvglVersion::V8) {
        // cf in bits 0-4, always_zero 5-7, reserved 8-9, w 10-20, h 21-31.
        std::vector<std::uint8_t> header(4);
        StoreLE32(header.data(), std::uint32_t{lvgl.cf} | width << 10 | height << 21);
        return header;
    }
    std::vector<std::uint8_t> header(12, 0);
    header[0] = kLvgl9Magic;
    header[1] = lvgl.cf;
    StoreLE16(header.data() + 2, 0); // flags
    StoreLE16(header.data() + 4, static_cast<std::uint16_t>(width));
    StoreLE16(header.data() + 6, static_cast<std::uint16_t>(height));
    StoreLE16(header.data() + 8, static_cast<std::uint16_t>(ShapeOf(image).stride));
    return header;
}

std::vector<std::uint8_t> LvglData(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order)
{
    std::vector<std::uint8_t> data;
    for (unsigned i = 0; i < lvgl.paletteEntries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255u / (lvgl.paletteEntries - 1));
        data.insert(data.end(), {grey, grey, grey, 0xFF});
    }
    const std::vector<std::uint8_t> pixels = RawBytes(image, order);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}
