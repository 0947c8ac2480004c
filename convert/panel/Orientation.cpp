// Turning and mirroring decoded pixels for panels mounted another way round.
#include "convert/panel/Orientation.h"

#include "imaging/ImageBuffer.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace {
bool SwapsSides(Rotation rotation) { return rotation == Rotation::Clockwise90 || rotation == Rotation::Clockwise270; }
} // namespace

Geometry OrientedGeometry(const Geometry& source, Rotation rotation)
{
    return SwapsSides(rotation) ? Geometry{source.height, source.width} : source;
}

Geometry SourceGeometry(const Geometry& oriented, Rotation rotation)
{
    return OrientedGeometry(oriented, rotation);
}

PixelPosition SourcePosition(const Geometry& source, const Orientation& orientation, PixelPosition at)
{
    const Geometry turned = OrientedGeometry(source, orientation.rotation);
    // Undo the mirroring, then the turn.
    if (orientation.flip == Flip::Horizontal)
        at.x = turned.width - 1 - at.x;
    else if (orientation.flip == Flip::Vertical)
        at.y = turned.height - 1 - at.y;
    switch (orientation.rotation) {
    case Rotation::None: return at;
    case Rotation::Clockwise90: return {at.y, source.height - 1 - at.x};
    case Rotation::Clockwise180: return {source.width - 1 - at.x, source.height - 1 - at.y};
    case Rotation::Clockwise270: return {source.width - 1 - at.y, at.x};
    }
    return at;
}

void OrientImage(const Orientation& orientation, ImageBuffer& image)
{
    if (orientation.IsIdentity() || image.Empty())
        return;
    const Geometry source{image.Width(), image.Height()};
    const Geometry turned = OrientedGeometry(source, orientation.rotation);
    ImageBuffer result;
    // As many pixels as the image already has, so always within the limit.
    result.Allocate(turned.width, turned.height, image.HasAlpha());

    const ImageBuffer& from = image;
    // Along an output row the source position moves by one fixed step, found from its first two pixels.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(from.Stride());
    for (std::uint32_t y = 0; y < turned.height; ++y) {
        const PixelPosition first = SourcePosition(source, orientation, {0, y});
        const PixelPosition second = turned.width > 1 ? SourcePosition(source, orientation, {1, y}) : first;
        const std::ptrdiff_t dx = static_cast<std::ptrdiff_t>(second.x) - first.x;
        const std::ptrdiff_t dy = static_cast<std::ptrdiff_t>(second.y) - first.y;
        // Rows lie bottom first in the buffer, so a step down the picture is a step back in memory.
        const std::ptrdiff_t step = 3 * dx - stride * dy;
        const std::ptrdiff_t alphaStep = dx + static_cast<std::ptrdiff_t>(from.Width()) * dy;
        // Offsets rather than moving pointers, which would step outside the buffer after the last pixel.
        const std::uint8_t* pixels = from.Bits().data();
        std::ptrdiff_t at = from.RowFromTop(first.y) - pixels + 3 * static_cast<std::ptrdiff_t>(first.x);
        std::uint8_t* out = result.RowFromTop(y);
        for (std::uint32_t x = 0; x < turned.width; ++x, out += 3, at += step)
            std::memcpy(out, pixels + at, 3);
        if (image.HasAlpha()) {
            const std::uint8_t* alpha = from.AlphaRowFromTop(0);
            std::ptrdiff_t alphaAt = static_cast<std::ptrdiff_t>(first.y) * from.Width() + first.x;
            std::uint8_t* alphaOut = result.AlphaRowFromTop(y);
            for (std::uint32_t x = 0; x < turned.width; ++x, alphaAt += alphaStep)
                alphaOut[x] = alpha[alphaAt];
        }
    }
    image = std::move(result);
}
