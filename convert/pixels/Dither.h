// Floyd-Steinberg error diffusion toward the colours a target format shows.
#pragma once

#include "convert/pixels/Format.h"

class ImageBuffer;

// Replaces every pixel by a colour the layout shows exactly (ShownColour: its levels and its
// always-set bit), carrying each pixel's difference to its right and lower neighbours (7, 3, 5
// and 1 sixteenths), rows from the top, left to right. A pixel already in such a colour, with no
// error carried to it, keeps it, so an image made only of shown colours does not change at all.
void DitherToLayout(const WordLayout& layout, ImageBuffer& image);
