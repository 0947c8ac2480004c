// Negate: 255 - c over every row's colour bytes, the padding left alone.
#include "convert/tone/Negate.h"

#include "imaging/ImageBuffer.h"

#include <cstddef>
#include <cstdint>

void Negate(ImageBuffer& image)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 3;
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* row = image.RowFromTop(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
}
