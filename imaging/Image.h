// CxImage: our imaging kit. Loads BMP, GIF, JPEG and PNG files and saves uncompressed 24-bit bitmaps.
#pragma once

#include "ImageBuffer.h"
#include "ImageSource.h"

#include <cstdint>
#include <vector>

// Format types; the numbers are part of the interface and never change.
enum : std::uint32_t {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
};

class CxImage {
public:
    explicit CxImage(std::uint32_t imageType = CXIMAGE_FORMAT_UNKNOWN) : m_type(imageType) {}

    // Decodes the file with the decoder of imageType first, then with each other decoder;
    // keeps the first success. On failure the image is empty and GetLastError says why.
    bool Load(const char* fileName, std::uint32_t imageType = CXIMAGE_FORMAT_UNKNOWN);
    // The same from a source, which the caller keeps open until this returns.
    bool Decode(ImageSource& source, std::uint32_t imageType = CXIMAGE_FORMAT_UNKNOWN);
    bool IsValid() const { return !m_image.Empty(); }
    // Keep every source's alpha beside its colours: also a 16-bit RGBA PNG's, which is otherwise
    // blended over its background (as the dialog has it).
    void KeepAlpha(bool keep) { m_keepAlpha = keep; }
    // Writes the image as an uncompressed 24-bit bitmap (imageType must be CXIMAGE_FORMAT_BMP).
    bool Save(const char* fileName, std::uint32_t imageType);
    // The bytes Save would write.
    bool Encode(std::vector<std::uint8_t>& bitmap, std::uint32_t imageType) const;
    void Destroy();

    std::uint32_t GetWidth() const { return m_image.Width(); }
    std::uint32_t GetHeight() const { return m_image.Height(); }
    std::uint32_t GetType() const { return m_type; }
    ImageError GetLastError() const { return m_error; }

    ImageBuffer& Pixels() { return m_image; }
    const ImageBuffer& Pixels() const { return m_image; }

private:
    ImageBuffer m_image;
    std::uint32_t m_type;
    ImageError m_error = ImageError::None;
    bool m_keepAlpha = false;
};
