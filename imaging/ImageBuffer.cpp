// ImageBuffer allocation under the pixel limit, and the texts of ImageError.
#include "ImageBuffer.h"

// Holds the size rule and the storage behind decoded images: Allocate empties the buffer, asks
// ImageSizeAllowed, then sizes the planes, so a refused size leaves an empty image.
// DescribeImageError turns the error codes into text.
const char* DescribeImageError(ImageError error)
{
    switch (error) {
    case ImageError::None: return "no error";
    case ImageError::CannotOpen: return "the file cannot be opened";
    case ImageError::NotThisFormat: return "the data is not in this format";
    case ImageError::Corrupt: return "the data is damaged or truncated";
    case ImageError::Unsupported: return "this variant of the format is not supported";
    case ImageError::TooLarge: return "the declared image size is over the limit";
    case ImageError::WriteFailed: return "the bitmap cannot be written";
    }
    return "unknown error";
}

bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height)
{
    // Each factor is checked first so the product cannot overflow.
    return width > 0 && height > 0 && width <= kMaxImagePixels && height <= kMaxImagePixels
        && width * height <= kMaxImagePixels;
}

ImageError ImageBuffer::Allocate(std::uint32_t width, std::uint32_t height, bool withAlpha)
{
    Clear();
    if (!ImageSizeAllowed(width, height))
        return ImageError::TooLarge;
    m_bgr.assign(BitmapStride(width) * height, 0);
    // 0xFF is opaque, so alpha that a decoder never writes hides nothing.
    if (withAlpha)
        m_alpha.assign(static_cast<std::size_t>(width) * height, 0xFF);
    // The size is set last: if an allocation above throws, Empty() still returns true.
    m_width = width;
    m_height = height;
    return ImageError::None;
}

void ImageBuffer::Clear()
{
    m_width = m_height = 0;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_bgr);
    std::vector<std::uint8_t>().swap(m_alpha);
}
