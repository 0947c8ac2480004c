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

// The size sources must have: one size, or with anySize each source's own. Nothing is scaled
// either way; a Geometry stands for that one size.
struct SizeRule {
    Geometry size;
    bool anySize = false;

    SizeRule() = default;
    SizeRule(const Geometry& required) : size(required) {}

    bool Accepts(std::uint32_t width, std::uint32_t height) const
    {
        return anySize || (width == size.width && height == size.height);
    }
};
