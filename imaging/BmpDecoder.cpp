// Uncompressed 24-bit Windows bitmaps, bottom-up or top-down.
#include "Decoders.h"

#include <cstdint>
#include <cstdio>

namespace {
std::uint32_t LE16(const std::uint8_t* at) { return at[0] | at[1] << 8; }
std::uint32_t LE32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
         | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

bool SeekTo(std::FILE* file, std::uint64_t offset, int origin = SEEK_SET)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

std::uint64_t Position(std::FILE* file)
{
#ifdef _WIN32
    return static_cast<std::uint64_t>(_ftelli64(file));
#else
    return static_cast<std::uint64_t>(ftello(file));
#endif
}

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kBiRgb = 0;
} // namespace

ImageError DecodeBmp(std::FILE* file, ImageBuffer& image)
{
    std::uint8_t header[kFileHeader + 40];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return ImageError::NotThisFormat;
    if (header[0] != 'B' || header[1] != 'M')
        return ImageError::NotThisFormat;

    const std::uint8_t* info = header + kFileHeader;
    std::uint32_t infoSize = LE32(info);
    if (infoSize < 40)
        return ImageError::Unsupported; // the old 12-byte core header never carries our images
    auto width = static_cast<std::int32_t>(LE32(info + 4));
    auto height = static_cast<std::int32_t>(LE32(info + 8));
    if (LE16(info + 14) != 24)
        return ImageError::Unsupported;
    if (LE32(info + 16) != kBiRgb)
        return ImageError::Unsupported;
    if (width <= 0 || height == 0)
        return ImageError::Corrupt;

    bool topDown = height < 0;
    std::uint64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(width), rows))
        return ImageError::TooLarge;

    // Refuse a file too short for its rows before allocating anything for them.
    std::uint64_t pixelOffset = LE32(header + 10);
    if (pixelOffset == 0)
        pixelOffset = std::uint64_t{kFileHeader} + infoSize; // 64 bits: a huge info size must not wrap
    std::uint64_t stride = BitmapStride(static_cast<std::uint32_t>(width));
    if (!SeekTo(file, 0, SEEK_END))
        return ImageError::Corrupt;
    std::uint64_t length = Position(file);
    if (pixelOffset > length || length - pixelOffset < stride * rows)
        return ImageError::Corrupt;
    if (!SeekTo(file, pixelOffset))
        return ImageError::Corrupt;

    ImageError error = image.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows));
    if (error != ImageError::None)
        return error;
    for (std::uint32_t i = 0; i < rows; ++i) {
        // Bottom-up files store the bottom row first, which is the buffer's own order.
        std::uint32_t y = topDown ? i : static_cast<std::uint32_t>(rows) - 1 - i;
        if (std::fread(image.RowFromTop(y), 1, stride, file) != stride) {
            image.Clear();
            return ImageError::Corrupt;
        }
    }
    return ImageError::None;
}
