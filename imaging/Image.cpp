// CxImage: decoder dispatch with fallback, and the 24-bit bitmap writer.
#include "Image.h"

#include "Decoders.h"

#include <cstdio>
#include <memory>

namespace {
using Decoder = ImageError (*)(std::FILE*, ImageBuffer&);

struct DecoderEntry {
    std::uint32_t type;
    Decoder decode;
};

// The order of the fallback after the requested decoder failed.
constexpr DecoderEntry kDecoders[] = {
    {CXIMAGE_FORMAT_BMP, DecodeBmp},
    {CXIMAGE_FORMAT_JPG, DecodeJpeg},
    {CXIMAGE_FORMAT_GIF, DecodeGif},
    {CXIMAGE_FORMAT_PNG, DecodePng},
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void PutLE16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLE32(std::uint8_t* at, std::uint32_t value)
{
    PutLE16(at, value & 0xFFFF);
    PutLE16(at + 2, value >> 16);
}
} // namespace

bool CxImage::Load(const char* fileName, std::uint32_t imageType)
{
    Destroy();
    FilePtr file(std::fopen(fileName ? fileName : "", "rb"));
    if (!file) {
        m_error = ImageError::CannotOpen;
        return false;
    }

    // The requested decoder's failure is the one worth reporting; the others mostly say "not mine".
    ImageError firstError = ImageError::NotThisFormat;
    bool triedFirst = false;
    auto attempt = [&](const DecoderEntry& entry) {
        std::rewind(file.get());
        ImageError error = entry.decode(file.get(), m_image);
        if (error == ImageError::None) {
            m_type = entry.type;
            m_error = ImageError::None;
            return true;
        }
        m_image.Clear();
        if (!triedFirst || (firstError == ImageError::NotThisFormat && error != ImageError::NotThisFormat))
            firstError = error;
        triedFirst = true;
        return false;
    };

    for (const DecoderEntry& entry : kDecoders)
        if (entry.type == imageType && attempt(entry))
            return true;
    for (const DecoderEntry& entry : kDecoders)
        if (entry.type != imageType && attempt(entry))
            return true;
    m_error = firstError;
    return false;
}

bool CxImage::Encode(std::vector<std::uint8_t>& bitmap, std::uint32_t imageType) const
{
    bitmap.clear();
    if (imageType != CXIMAGE_FORMAT_BMP || !IsValid())
        return false;
    constexpr std::uint32_t kHeaders = 14 + 40;
    const std::vector<std::uint8_t>& bits = m_image.Bits();
    const auto imageSize = static_cast<std::uint32_t>(bits.size());
    bitmap.resize(kHeaders + bits.size());
    std::uint8_t* header = bitmap.data();
    header[0] = 'B';
    header[1] = 'M';
    PutLE32(header + 2, kHeaders + imageSize);
    PutLE32(header + 10, kHeaders);
    PutLE32(header + 14, 40);
    PutLE32(header + 18, m_image.Width());
    PutLE32(header + 22, m_image.Height());
    PutLE16(header + 26, 1);
    PutLE16(header + 28, 24);
    PutLE32(header + 34, imageSize);
    // Compression, resolution, palette size and important colours stay 0.
    std::copy(bits.begin(), bits.end(), bitmap.begin() + kHeaders);
    return true;
}

bool CxImage::Save(const char* fileName, std::uint32_t imageType)
{
    std::vector<std::uint8_t> bitmap;
    if (!Encode(bitmap, imageType)) {
        m_error = IsValid() ? ImageError::Unsupported : ImageError::WriteFailed;
        return false;
    }
    FilePtr file(std::fopen(fileName ? fileName : "", "wb"));
    bool written = file && std::fwrite(bitmap.data(), 1, bitmap.size(), file.get()) == bitmap.size();
    written = file && std::fclose(file.release()) == 0 && written;
    m_error = written ? ImageError::None : ImageError::WriteFailed;
    return written;
}

void CxImage::Destroy()
{
    m_image.Clear();
}
