// DetectSourceKind: signature rules tried in a fixed order; the first match decides.
#include "SourceKind.h"

#include "framework/File.h"

#include <cstdint>
#include <cstring>

namespace {
// True when `count` bytes were delivered and equal `expected`.
bool ReadEquals(CFile& file, const void* expected, unsigned count)
{
    std::uint8_t bytes[8];
    return file.Read(bytes, count) == count && std::memcmp(bytes, expected, count) == 0;
}
} // namespace

SourceKind DetectSourceKind(CFile& file)
{
    // File header (14 bytes) and info header (40): "BM" and a bit count of 24 at offset 28.
    std::uint8_t header[54];
    unsigned got = file.Read(header, 14);
    if (got == 14)
        got += file.Read(header + 14, 40);
    if (got == sizeof header && header[0] == 'B' && header[1] == 'M' && header[28] == 24 && header[29] == 0)
        return Bmp24;

    static const std::uint8_t kJpegApp0[] = {0xFF, 0xD8, 0xFF, 0xE0};
    file.Seek(0, CFile::begin);
    if (ReadEquals(file, kJpegApp0, 4)) {
        file.Seek(2, CFile::current);
        if (ReadEquals(file, "JFIF", 4))
            return JpegJfif;
    }

    static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    file.Seek(0, CFile::begin);
    if (ReadEquals(file, kPng, 8))
        return Png;

    std::uint8_t gif[6];
    file.Seek(0, CFile::begin);
    if (file.Read(gif, 6) == 6 && (std::memcmp(gif, "GIF87a", 6) == 0 || std::memcmp(gif, "GIF89a", 6) == 0))
        return Gif;

    return Unknown;
}
