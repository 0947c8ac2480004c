// Geometry: the size a source must have, and the pixel block of its temporary bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

struct Geometry {
    std::uint32_t width = 120;
    std::uint32_t height = 32;

    std::size_t PixelCount() const { return static_cast<std::size_t>(width) * height; }
    std::size_t PixelBlockBytes() const { return PixelCount() * 3; }
};
