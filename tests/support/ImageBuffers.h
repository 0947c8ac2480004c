// The tests' RgbImage to and from the kit's ImageBuffer (blue, green, red, rows padded).
#pragma once

#include "imaging/ImageBuffer.h"

#include "Fixtures.h"

namespace fixtures {

inline Rgb PixelOf(const ImageBuffer& buffer, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* pixel = buffer.RowFromTop(y) + 3 * x;
    return {pixel[2], pixel[1], pixel[0]};
}

// The buffer's pixels; an empty image for an empty buffer.
inline RgbImage ImageOf(const ImageBuffer& buffer)
{
    RgbImage image(buffer.Width(), buffer.Height());
    for (std::uint32_t y = 0; y < buffer.Height(); ++y)
        for (std::uint32_t x = 0; x < buffer.Width(); ++x)
            image.Set(x, y, PixelOf(buffer, x, y));
    return image;
}

// A buffer holding the image's pixels, without alpha.
inline ImageBuffer BufferOf(const RgbImage& image)
{
    ImageBuffer buffer;
    buffer.Allocate(image.width, image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgb p = image.At(x, y);
            std::uint8_t* pixel = buffer.RowFromTop(y) + 3 * x;
            pixel[0] = p.b;
            pixel[1] = p.g;
            pixel[2] = p.r;
        }
    return buffer;
}

} // namespace fixtures
