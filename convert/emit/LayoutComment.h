// The words that tell a firmware developer how a file's pixels are laid out, to check against
// a panel's datasheet.
#pragma once

#include "convert/panel/Orientation.h"
#include "convert/panel/PanelFit.h"
#include "convert/pixels/Format.h"

#include <string>

// Comment lines, each starting " * " and all but the last ending ",\n"; the last ends with ".".
// They name the fields with their bits, the always-set bit, the levels, the row order and, for
// `oriented` (the size written), the turn and mirror that made it. For the dialog's layout, bottom
// row first and no turn they read:
//  * Format 16: 5-6-5 words (red 15-11, green 10-5, blue 4-0; bit 5 always set),
//  * bottom row first, each row left to right.
// Packed formats also name their bit order or page layout, and any format its row padding.
std::string LayoutCommentLines(const WordLayout& layout, RowOrder rows, const Orientation& orientation,
                               const Geometry& oriented, BitOrder bitOrder = BitOrder::MsbFirst, bool pages = false,
                               unsigned rowAlign = 1);
