// Independent expectations and readers for the command-line tests.
#include "CliHelpers.h"

#include "imaging/Image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace clitest {
using fixtures::Rgb;
using fixtures::RgbImage;

// Multiplying before dividing keeps the scaling in whole numbers and rounds down: red 200 gives
// 200 * 31 / 255 = 24 in 5-6-5 and 200 * 63 / 255 = 49 in 6-6-6. The forced bit is the lowest of
// green in the first and of blue in the second, so black packs to 0x0020 or 0x0001.
std::uint32_t ExpectedWord(PixelFormat format, Rgb p)
{
    if (format == PixelFormat::Rgb565)
        return (p.r * 31u / 255u) << 11 | (p.g * 63u / 255u) << 5 | (p.b * 31u / 255u) | 0x20u;
    return (p.r * 63u / 255u) << 12 | (p.g * 63u / 255u) << 6 | (p.b * 63u / 255u) | 0x1u;
}

Bytes ExpectedRaw(const RgbImage& image, PixelFormat format, ByteOrder order)
{
    const std::size_t size = format == PixelFormat::Rgb565 ? 2 : 4;
    Bytes bytes;
    // The test comes before the decrement, so the unsigned y runs from height - 1 down to 0, and a
    // height of 0 adds nothing.
    for (std::uint32_t y = image.height; y-- > 0;)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t word = ExpectedWord(format, image.At(x, y));
            for (std::size_t k = 0; k < size; ++k) {
                // For 0x1234 in 16 bits, little-endian writes 34 12; big-endian starts at shift 1
                // and writes 12 34.
                const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
                bytes.push_back(static_cast<std::uint8_t>(word >> (8 * shift)));
            }
        }
    return bytes;
}

std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order)
{
    const std::size_t size = format == PixelFormat::Rgb565 ? 2 : 4;
    std::vector<std::uint32_t> words;
    // Bytes after the last whole word are dropped: 5 bytes of 16-bit data give 2 words.
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
            word |= static_cast<std::uint32_t>(raw[at + k]) << (8 * shift);
        }
        words.push_back(word);
    }
    return words;
}

RgbImage Decoded(const std::string& path)
{
    CxImage image;
    if (!image.Load(path.c_str()))
        return RgbImage();
    const ImageBuffer& pixels = image.Pixels();
    RgbImage decoded(pixels.Width(), pixels.Height());
    for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
        const std::uint8_t* row = pixels.RowFromTop(y);
        // The kit's rows hold blue, green, red, so the channels are turned round here.
        for (std::uint32_t x = 0; x < pixels.Width(); ++x)
            decoded.Set(x, y, {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return decoded;
}

RgbImage ReadPng(const std::string& path)
{
    png_image info;
    std::memset(&info, 0, sizeof info);
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&info, path.c_str()))
        return RgbImage();
    info.format = PNG_FORMAT_RGB;
    RgbImage image(info.width, info.height);
    if (!png_image_finish_read(&info, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&info);
        return RgbImage();
    }
    return image;
}

std::vector<std::uint32_t> ParseCArray(const std::string& source)
{
    std::vector<std::uint32_t> numbers;
    const std::size_t open = source.find('{');
    // With no '{', open is npos and this search fails as well, so one test covers both.
    const std::size_t close = source.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return numbers;
    const char* at = source.c_str() + open + 1;
    const char* end = source.c_str() + close;
    while (at < end) {
        if (*at >= '0' && *at <= '9') {
            char* next = nullptr;
            // Base 0 accepts decimal and 0x values; next lands past the number, so its digits are
            // not read twice.
            numbers.push_back(static_cast<std::uint32_t>(std::strtoul(at, &next, 0)));
            at = next;
        } else {
            ++at;
        }
    }
    return numbers;
}

std::string ReadText(const std::string& path)
{
    const Bytes bytes = fixtures::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace clitest
