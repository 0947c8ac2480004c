// Pixel packing and the two target writers.
#include "PixelFormat.h"

#include "framework/File.h"

#include <cstring>

namespace {
// Pixels per read: large enough that the file layer is called a handful of times per image.
constexpr unsigned kChunkPixels = 4096;

void PutLE(std::uint8_t* out, std::uint32_t word, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Reads BGR pixels from `pixels` to its end and writes one packed word per pixel.
void PackStream(PixelFormat format, CFile& pixels, CFile& target)
{
    std::uint8_t in[kChunkPixels * 3];
    std::uint8_t out[kChunkPixels * 4];
    for (;;) {
        unsigned got = pixels.Read(in, sizeof in);
        if (got == 0)
            break;
        // A short tail (never seen in a bitmap's pixel block) packs as a pixel padded with zeros.
        std::size_t count = (got + 2) / 3;
        std::memset(in + got, 0, count * 3 - got);
        PackPixels(format, in, count, out);
        target.Write(out, static_cast<unsigned>(count * WordSize(format)));
        if (got < sizeof in)
            break;
    }
}
} // namespace

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint8_t* out)
{
    if (format == PixelFormat::Rgb565) {
        for (std::size_t i = 0; i < count; ++i, bgr += 3, out += 2)
            PutLE(out, Pack16(bgr[2], bgr[1], bgr[0]), 2);
    } else {
        for (std::size_t i = 0; i < count; ++i, bgr += 3, out += 4)
            PutLE(out, Pack18(bgr[2], bgr[1], bgr[0]), 4);
    }
}

bool WriteTarget16(CFile& pixels, const char* targetPath)
{
    CFile target;
    if (!target.Open(targetPath, CFile::modeCreate | CFile::modeReadWrite))
        return false;
    PackStream(PixelFormat::Rgb565, pixels, target);
    target.Close();
    return true;
}

bool WriteTarget18(CFile& pixels, const char* targetPath)
{
    CFile target;
    if (!target.Open(targetPath, CFile::modeCreate | CFile::modeWrite))
        return false;
    pixels.Seek(54, CFile::begin);
    PackStream(PixelFormat::Rgb666, pixels, target);
    target.Close();
    return true;
}
