// How a picture is laid on a panel: turned clockwise, then mirrored, and the order of its rows.
#pragma once

#include "convert/core/Geometry.h"

#include <cstdint>

class ImageBuffer;

enum class Rotation { None, Clockwise90, Clockwise180, Clockwise270 };
enum class Flip { None, Horizontal, Vertical };
// BottomUp is the raw file's own order (the bitmap's); TopDown is what most display libraries draw.
enum class RowOrder { BottomUp, TopDown };

struct Orientation {
    Rotation rotation = Rotation::None; // applied first
    Flip flip = Flip::None;             // then this, on the turned picture

    bool IsIdentity() const { return rotation == Rotation::None && flip == Flip::None; }
};

// The size after turning a picture of `source` size: width and height swap for 90 and 270.
Geometry OrientedGeometry(const Geometry& source, Rotation rotation);

// The size of the picture that turns into `oriented`; the inverse of OrientedGeometry.
Geometry SourceGeometry(const Geometry& oriented, Rotation rotation);

struct PixelPosition {
    std::uint32_t x = 0, y = 0; // from the top left
};

// The pixel of a `source`-sized picture that lands at `at` of the oriented picture.
PixelPosition SourcePosition(const Geometry& source, const Orientation& orientation, PixelPosition at);

// Turns and mirrors the pixels (and the alpha plane, if any) in place of the old ones; the
// image's size becomes OrientedGeometry. Nothing happens for the identity.
void OrientImage(const Orientation& orientation, ImageBuffer& image);

// Row `row` counted from the top, as its position in the file's order of `height` rows.
constexpr std::uint32_t FileRow(RowOrder order, std::uint32_t height, std::uint32_t row)
{
    return order == RowOrder::TopDown ? row : height - 1 - row;
}
