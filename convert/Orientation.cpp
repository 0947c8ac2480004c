// Turning and mirroring decoded pixels for panels mounted another way round.
#include "Orientation.h"

#include "imaging/ImageBuffer.h"

#include <cstring>
#include <utility>

namespace {
// Rotates in quarter turns and mirrors an image by walking the result's pixels and asking, for
// each, which source pixel lands there. OrientImage sizes the result with OrientedGeometry and
// fills it through SourcePosition, which works backwards from turned coordinates. Mirroring
// applies after the turn, so it acts on the turned image's axes.
bool SwapsSides(Rotation rotation) { return rotation == Rotation::Clockwise90 || rotation == Rotation::Clockwise270; }
} // namespace

Geometry OrientedGeometry(const Geometry& source, Rotation rotation)
{
    return SwapsSides(rotation) ? Geometry{source.height, source.width} : source;
}

Geometry SourceGeometry(const Geometry& oriented, Rotation rotation)
{
    // Swapping the sides twice restores them, so the forward mapping is its own inverse.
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
    // For a 3x2 source turned Clockwise90 without a flip, the result is 2x3 and its (0, 0) reads
    // source (0, 1), the bottom-left pixel.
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
    // A separate buffer is needed: writing in place would overwrite source pixels still to be
    // read.
    ImageBuffer result;
    // As many pixels as the image already has, so always within the limit.
    result.Allocate(turned.width, turned.height, image.HasAlpha());

    const ImageBuffer& from = image;
    for (std::uint32_t y = 0; y < turned.height; ++y) {
        std::uint8_t* out = result.RowFromTop(y);
        for (std::uint32_t x = 0; x < turned.width; ++x, out += 3) {
            const PixelPosition at = SourcePosition(source, orientation, {x, y});
            std::memcpy(out, from.RowFromTop(at.y) + 3 * static_cast<std::size_t>(at.x), 3);
            // Alpha lies in its own rows, one value per pixel, so it must be moved alongside the
            // colour.
            if (image.HasAlpha())
                result.AlphaRowFromTop(y)[x] = from.AlphaRowFromTop(at.y)[at.x];
        }
    }
    image = std::move(result);
}
