// One decoder per source format. Each reads from an open stream positioned at the file's start
// and fills the buffer with 24-bit pixels, or returns why it could not.
#pragma once

#include "ImageBuffer.h"

#include <cstdio>

ImageError DecodeBmp(std::FILE* file, ImageBuffer& image);
ImageError DecodeGif(std::FILE* file, ImageBuffer& image);
ImageError DecodeJpeg(std::FILE* file, ImageBuffer& image);
ImageError DecodePng(std::FILE* file, ImageBuffer& image);
