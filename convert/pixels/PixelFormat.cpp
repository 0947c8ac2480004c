// The packer: three table lookups a pixel.
#include "convert/pixels/PixelFormat.h"

#include "convert/pixels/WordLayout.h"

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    PackPixels(TablesOf(WordLayout::Of(format)), bgr, count, words);
}
