// ImageBuffer: decoded pixels as the bitmap stores them (24-bit BGR rows, bottom row first),
// with an optional alpha plane beside them; ImageError: why a decode or save failed.
#pragma once

#include "BitmapLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ImageError {
    None,
    CannotOpen,  // the file could not be opened for reading
    NotThisFormat, // the decoder does not recognise the data
    Corrupt,     // recognised, but damaged or truncated
    Unsupported, // a variant we do not decode (a compressed bitmap, say)
    TooLarge,    // declared dimensions over kMaxImagePixels, refused before any allocation
    WriteFailed, // the bitmap could not be written
};

const char* DescribeImageError(ImageError error);

// Decoders refuse images over this many pixels before allocating anything, which bounds
// the memory any input can make us use (3 bytes a pixel, plus alpha: about 64 MB).
constexpr std::uint64_t kMaxImagePixels = 16u * 1024u * 1024u;

// True when width x height is a non-empty image within kMaxImagePixels.
bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height);

class ImageBuffer {
public:
    // Sets the size and zero-fills the pixels; TooLarge (nothing allocated) over the limit or for an empty image.
    ImageError Allocate(std::uint32_t width, std::uint32_t height, bool withAlpha = false);
    void Clear();

    bool Empty() const { return m_width == 0; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    std::size_t Stride() const { return BitmapStride(m_width); }
    bool HasAlpha() const { return !m_alpha.empty(); }

    // Row y counted from the top of the image; pixels are blue, green, red.
    std::uint8_t* RowFromTop(std::uint32_t y) { return m_bgr.data() + (m_height - 1 - y) * Stride(); }
    const std::uint8_t* RowFromTop(std::uint32_t y) const { return m_bgr.data() + (m_height - 1 - y) * Stride(); }
    // Alpha row y counted from the top, one byte a pixel; only when HasAlpha().
    std::uint8_t* AlphaRowFromTop(std::uint32_t y) { return m_alpha.data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint8_t* AlphaRowFromTop(std::uint32_t y) const { return m_alpha.data() + static_cast<std::size_t>(y) * m_width; }

    // All rows, bottom row first, Stride() bytes each: the bitmap's pixel data.
    const std::vector<std::uint8_t>& Bits() const { return m_bgr; }

private:
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::vector<std::uint8_t> m_bgr;
    std::vector<std::uint8_t> m_alpha;
};
