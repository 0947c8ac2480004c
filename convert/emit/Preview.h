// Preview pictures: a PNG of what the display shows, enlarged so a person can see each pixel.
#pragma once

#include "convert/pixels/RawWords.h"

#include <cstdint>
#include <vector>

constexpr unsigned kDefaultPreviewScale = 4;
constexpr unsigned kMaxPreviewScale = 64;

// True when a preview of that size at that scale (of so many frames stacked) stays within the
// imaging kit's pixel limit.
bool PreviewSizeAllowed(const Geometry& geometry, unsigned scale, std::uint64_t frames = 1);

// An 8-bit RGB PNG, top row first, each word shown as ShownColour and repeated scale x scale
// times (nearest neighbour). False when the scale is 0 or the preview would be over the limit.
bool EncodePreviewPng(const PackedImage& image, unsigned scale, std::vector<std::uint8_t>& png);
// An animation's sprite sheet: its frames so shown, stacked top to bottom, first frame at the top.
bool EncodePreviewPng(const PackedAnimation& animation, unsigned scale, std::vector<std::uint8_t>& png);
