// The options that fit the words to a panel: colour order, the always-set bit, levels, row
// order, turn and mirror, and for packed pixels their bit order, page layout and ink sense. All
// off, they leave every byte as the dialog writes it.
#pragma once

#include "convert/panel/Orientation.h"
#include "convert/pixels/Format.h"

#include <cstddef>

// Which end of a byte packed pixels fill first.
enum class BitOrder { MsbFirst, LsbFirst };

struct PanelFit {
    bool bgr = false;
    bool fixedBit = true;
    Levels levels = Levels::Truncate; // Round, or anything else for the format's own levels
    RowOrder rows = RowOrder::BottomUp;
    Orientation orientation;
    bool invert = false;              // grey: set bits are ink
    BitOrder bitOrder = BitOrder::MsbFirst;
    bool pages = false;               // mono: pages of 8 rows, a byte a column
    unsigned rowAlign = 1;            // each row (page) padded with zero bytes to a multiple of this

    WordLayout LayoutOf(PixelFormat format) const
    {
        return {format, bgr, fixedBit, levels == Levels::Round ? Levels::Round : FormatOf(format).levels, invert};
    }
    bool IsDefault() const
    {
        return LayoutOf(PixelFormat::Rgb565).IsPlain() && rows == RowOrder::BottomUp && orientation.IsIdentity()
            && bitOrder == BitOrder::MsbFirst && !pages && rowAlign == 1;
    }
};
