// Transparent pixels blended over a background colour.
#pragma once

#include "convert/pixels/Format.h"

class ImageBuffer;

// Blends every pixel over `background` by its alpha: alpha 0 gives exactly the background,
// 255 leaves the pixel as it is. An image without an alpha plane is left unchanged.
void BlendOverBackground(ImageBuffer& image, Colour background);
