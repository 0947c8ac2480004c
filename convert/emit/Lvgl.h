// LVGL's own image formats: the colour format numbers of versions 8.3 and 9, and the binary image
// file (a header, then the palette of indexed images, then the pixels as LVGL lays them out).
#pragma once

#include "convert/emit/CArray.h"
#include "convert/pixels/RawWords.h"

#include <cstdint>
#include <string>
#include <vector>

enum class LvglVersion { None = 0, V8 = 8, V9 = 9 };

// How one of our formats is an LVGL colour format of one version.
struct LvglFormat {
    LvglVersion version;
    PixelFormat format;
    std::uint8_t cf;         // LV_COLOR_FORMAT_<name> (9) or LV_IMG_CF_<name> (8)
    const char* name;        // <name>
    unsigned colourDepth;    // 8.3: the LV_COLOR_DEPTH it needs (TRUE_COLOR, TRUE_COLOR_ALPHA); 0: any
    unsigned paletteEntries; // indexed formats: a grey palette of so many entries; 0: none
};

// The LVGL format of `format` for `version`, or nullptr when that version cannot draw it.
const LvglFormat* FindLvglFormat(LvglVersion version, PixelFormat format);

// The --format names a version takes, for a usage error: "rgb565, ... or gray4".
std::string LvglFormatNames(LvglVersion version);

// The largest image a version's header can hold: 8.3 keeps width and height in 11 bits each;
// 9 keeps the stride in 16.
constexpr std::uint32_t kLvgl8MaxSide = 2047;
constexpr std::uint32_t kLvgl9MaxStride = 65535;

// Why an image of this size cannot be such an LVGL image ("8.3 images are at most 2047 x 2047"),
// or empty when it can.
std::string LvglSizeProblem(const LvglFormat& lvgl, const PackedImage& image);

// The binary image file: the header (9: 12 bytes; 8.3: one 4-byte word), then the data.
std::vector<std::uint8_t> LvglHeader(const LvglFormat& lvgl, const PackedImage& image);
// The data: an indexed image's grey palette (black to white, 4 bytes B, G, R, A an entry), then
// the pixels as the raw file holds them (the image packed for LVGL: top row first, high bits first).
std::vector<std::uint8_t> LvglData(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order);

// The C source of an LVGL image: LVGL included as its projects do (LV_LVGL_H_INCLUDE_SIMPLE), the
// data as `static const uint8_t NAME_map[]` in the layout's section and alignment, and the
// descriptor `const lv_image_dsc_t NAME` (9) or `const lv_img_dsc_t NAME` (8.3), initialised in
// order so that C99 and C++17 take it alike, declared extern first so that C++ gives it external
// linkage; 9's trailing reserved members are initialised by LVGL_VERSION_MINOR, and an 8.3 source
// stops with #error where LV_COLOR_DEPTH or LV_COLOR_16_SWAP does not match its pixels.
bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                     const std::string& sourceName, const TextSink& sink);

// The header that declares it: LV_IMAGE_DECLARE(NAME) or LV_IMG_DECLARE(NAME).
std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout);
