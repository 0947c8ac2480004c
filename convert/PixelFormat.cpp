// The packer: three table lookups a pixel.
#include "PixelFormat.h"

#include "WordLayout.h"

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    PackPixels(TablesOf(WordLayout::Of(format)), bgr, count, words);
}
