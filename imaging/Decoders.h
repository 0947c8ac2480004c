// One decoder per source format. Each reads from a source positioned at the file's start and
// fills the buffer with 24-bit pixels, or returns why it could not.
#pragma once

#include "ImageBuffer.h"
#include "ImageSource.h"

ImageError DecodeBmp(ImageSource& source, ImageBuffer& image);
ImageError DecodeGif(ImageSource& source, ImageBuffer& image);
ImageError DecodeJpeg(ImageSource& source, ImageBuffer& image);
ImageError DecodePng(ImageSource& source, ImageBuffer& image);
// The same, but a 16-bit RGBA PNG keeps its alpha in the alpha plane, as every other PNG does,
// instead of being blended over its background.
ImageError DecodePngKeepingAlpha(ImageSource& source, ImageBuffer& image);
