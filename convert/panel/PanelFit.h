// The options that fit the words to a panel: colour order, the always-set bit, levels, row
// order, turn and mirror. All off, they leave every byte as the dialog writes it.
#pragma once

#include "convert/panel/Orientation.h"
#include "convert/pixels/Format.h"

struct PanelFit {
    bool bgr = false;
    bool fixedBit = true;
    Levels levels = Levels::Truncate;
    RowOrder rows = RowOrder::BottomUp;
    Orientation orientation;

    WordLayout LayoutOf(PixelFormat format) const { return {format, bgr, fixedBit, levels}; }
    bool IsDefault() const
    {
        return LayoutOf(PixelFormat::Rgb565).IsPlain() && rows == RowOrder::BottomUp && orientation.IsIdentity();
    }
};
