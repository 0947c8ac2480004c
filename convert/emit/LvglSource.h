// The C source of an LVGL image and the header that declares it.
#pragma once

#include "convert/emit/CArray.h"
#include "convert/pixels/Lvgl.h"

#include <cstddef>
#include <string>

// The C source of an LVGL image: LVGL included as its projects do (LV_LVGL_H_INCLUDE_SIMPLE), the
// data as `static const uint8_t NAME_map[]` in the layout's section and alignment, and the
// descriptor `const lv_image_dsc_t NAME` (9) or `const lv_img_dsc_t NAME` (8.3), initialised in
// order so that C99 and C++17 take it alike, declared extern first so that C++ gives it external
// linkage; 9's trailing reserved members are initialised by LVGL_VERSION_MINOR, and an 8.3 source
// stops with #error where LV_COLOR_DEPTH or LV_COLOR_16_SWAP does not match its pixels.
bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                     const std::string& sourceName, const TextSink& sink);
// A compressed 9 image's: NAME_map is the block of its data (palette and pixels, as the binary
// image holds them) and the header's flags say so.
bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, Compression method,
                     const std::vector<std::uint8_t>& block, const CArrayLayout& layout, const std::string& sourceName,
                     const TextSink& sink);

// An animation's: each frame such an image named NAME_000, NAME_001, ..., then
// `const lv_image_dsc_t * const NAME[]` (lv_img_dsc_t for 8.3) pointing to them in order and
// `const uint32_t NAME_DELAYS_MS[]`, each frame's delay in milliseconds.
bool WriteLvglSource(const LvglFormat& lvgl, const PackedAnimation& animation, ByteOrder order,
                     const CArrayLayout& layout, const std::string& sourceName, const TextSink& sink);

// The header that declares it: LV_IMAGE_DECLARE(NAME) or LV_IMG_DECLARE(NAME).
std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout);
// An animation's: NAME_FRAMES, each frame's descriptor, the array of them and the delays.
std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout, std::size_t frames);
