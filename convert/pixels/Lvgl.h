// LVGL's own image formats: the colour format numbers of versions 8.3 and 9, and the binary image
// file (a header, then the palette of indexed images, then the pixels as LVGL lays them out).
#pragma once

#include "convert/core/Outcome.h"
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
    unsigned paletteEntries; // indexed formats: a grey palette of so many entries; 0: none
    unsigned colourDepth;    // 8.3: the LV_COLOR_DEPTH it is drawn at; 0: any
    bool swapped16;          // 8.3: its 565 words follow LV_COLOR_16_SWAP (TRUE_COLOR and _ALPHA at 16)
};

// The LVGL format of `format` for `version`, or nullptr when that version cannot draw it (and
// for LvglVersion::None: no LVGL image).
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

// 9's header flag of an image whose data is one compressed block (LV_IMAGE_FLAGS_COMPRESSED).
constexpr std::uint16_t kLvglCompressedFlag = 0x0008;

// The binary image file: the header (9: 12 bytes with these flags; 8.3: one 4-byte word), then
// the data.
std::vector<std::uint8_t> LvglHeader(const LvglFormat& lvgl, const PackedImage& image, std::uint16_t flags = 0);
// What comes before the pixels: the header, then an indexed image's grey palette.
std::vector<std::uint8_t> LvglPrefix(const LvglFormat& lvgl, const PackedImage& image);
// The data: an indexed image's grey palette (black to white, 4 bytes B, G, R, A an entry), then
// the pixels as the raw file holds them (the image packed for LVGL: top row first, high bits first).
std::vector<std::uint8_t> LvglData(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order);

// Why the start of a file (`size` bytes, LvglPrefix's length or fewer when the file is shorter) is
// not the header and palette of `image` as `lvgl`: the outcome and a reason that names the field,
// or Success. With kLvglCompressedFlag in `flags` only the header is checked (the palette is in the
// compressed block), and a header without it is told apart, as is a compressed one without it.
Outcome CheckLvglPrefix(const LvglFormat& lvgl, const PackedImage& image, const std::uint8_t* bytes, std::size_t size,
                        std::string& reason, std::uint16_t flags = 0);
