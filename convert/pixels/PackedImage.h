// A picture's packed words in memory, one a pixel in the file's order, and an animation of them.
#pragma once

#include "convert/core/Geometry.h"
#include "convert/panel/PanelFit.h"
#include "convert/pixels/Format.h"

#include <cstdint>
#include <vector>

struct PackedImage {
    PixelFormat format = PixelFormat::Rgb565;
    Geometry geometry; // as written: turned, when the panel fit turns the picture
    PanelFit panel;    // how the words are laid out
    // One value per pixel (its colour word or grey level, with its alpha above the colour where
    // the format has one), in the file's order: rows in panel.rows order (bottom row first by
    // default), each row left to right.
    std::vector<std::uint32_t> words;

    WordLayout Layout() const { return panel.LayoutOf(format); }
};

// An animation's frames, packed alike (the same format, size and panel), each shown for its delay.
struct PackedAnimation {
    std::vector<PackedImage> frames;
    std::vector<std::uint32_t> delaysMs; // one a frame
};
