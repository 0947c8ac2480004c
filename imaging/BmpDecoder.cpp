// Uncompressed 24-bit Windows bitmaps, bottom-up or top-down.
#include "BitmapLayout.h"
#include "Decoders.h"

#include "framework/Endian.h"

#include <cstdint>

ImageError DecodeBmp(ImageSource& source, ImageBuffer& image)
{
    std::uint8_t header[bmp::kHeadersSize];
    if (source.Read(header, sizeof header) != sizeof header)
        return ImageError::NotThisFormat;
    if (LE16At<bmp::kSignatureAt>(header) != bmp::kSignature)
        return ImageError::NotThisFormat;

    std::uint32_t infoSize = LE32At<bmp::kInfoSizeAt>(header);
    if (infoSize < bmp::kInfoHeaderSize)
        return ImageError::Unsupported; // the old 12-byte core header never carries our images
    auto width = static_cast<std::int32_t>(LE32At<bmp::kWidthAt>(header));
    auto height = static_cast<std::int32_t>(LE32At<bmp::kHeightAt>(header));
    if (LE16At<bmp::kBitCountAt>(header) != bmp::kTrueColour)
        return ImageError::Unsupported;
    if (LE32At<bmp::kCompressionAt>(header) != bmp::kCompressionNone)
        return ImageError::Unsupported;
    if (width <= 0 || height == 0)
        return ImageError::Corrupt;

    bool topDown = height < 0;
    std::uint64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(width), rows))
        return ImageError::TooLarge;

    // Refuse a file too short for its rows before allocating anything for them.
    std::uint64_t pixelOffset = LE32At<bmp::kPixelOffsetAt>(header);
    if (pixelOffset == 0)
        pixelOffset = std::uint64_t{bmp::kFileHeaderSize} + infoSize; // 64 bits: a huge info size must not wrap
    std::uint64_t stride = BitmapStride(static_cast<std::uint32_t>(width));
    std::uint64_t length = 0;
    if (!source.Length(length))
        return ImageError::Corrupt;
    if (pixelOffset > length || length - pixelOffset < stride * rows)
        return ImageError::Corrupt;
    if (!source.Seek(pixelOffset))
        return ImageError::Corrupt;

    ImageError error = image.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows));
    if (error != ImageError::None)
        return error;
    for (std::uint32_t i = 0; i < rows; ++i) {
        // Bottom-up files store the bottom row first, which is the buffer's own order.
        std::uint32_t y = topDown ? i : static_cast<std::uint32_t>(rows) - 1 - i;
        if (source.Read(image.RowFromTop(y), stride) != stride) {
            image.Clear();
            return ImageError::Corrupt;
        }
    }
    return ImageError::None;
}
