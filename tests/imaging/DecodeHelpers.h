// Runs one decoder on a file's bytes and returns what it made, as plain RGB and alpha for comparisons.
#pragma once

#include "imaging/Decoders.h"
#include "imaging/ImageBuffer.h"

#include "Fixtures.h"
#include "ImageBuffers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(ImageError error, std::ostream* out)
{
    *out << DescribeImageError(error);
}

namespace fixtures {
inline std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}
} // namespace fixtures

using Decoder = ImageError (*)(ImageSource&, ImageBuffer&);
using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    ImageError error = ImageError::CannotOpen;
    fixtures::RgbImage pixels; // top row first; empty when the buffer was left empty
    Bytes alpha;               // empty when the decoder kept no alpha plane
    Bytes padding;             // the bytes past each row's pixels, which must stay zero
};

inline Decoded ToDecoded(ImageError error, const ImageBuffer& buffer)
{
    Decoded result;
    result.error = error;
    if (buffer.Empty())
        return result;
    result.pixels = fixtures::ImageOf(buffer);
    for (std::uint32_t y = 0; y < buffer.Height(); ++y) {
        const std::uint8_t* row = buffer.RowFromTop(y);
        result.padding.insert(result.padding.end(), row + buffer.Width() * 3, row + buffer.Stride());
        if (buffer.HasAlpha()) {
            const std::uint8_t* alpha = buffer.AlphaRowFromTop(y);
            result.alpha.insert(result.alpha.end(), alpha, alpha + buffer.Width());
        }
    }
    return result;
}

inline Decoded DecodeBytes(Decoder decode, const Bytes& bytes)
{
    MemorySource source(bytes.data(), bytes.size());
    ImageBuffer buffer;
    ImageError error = decode(source, buffer);
    return ToDecoded(error, buffer);
}

inline Decoded DecodeFile(Decoder decode, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::fclose(file);
    return DecodeBytes(decode, fixtures::ReadBytes(path));
}

inline Bytes Truncated(Bytes bytes, std::size_t length)
{
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}
