// CxImage: decoder dispatch with fallback, and the 24-bit bitmap writer.
#include "Image.h"

#include "BitmapLayout.h"
#include "Decoders.h"

#include "framework/Endian.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
using Decoder = ImageError (*)(ImageSource&, ImageBuffer&);

// Pairs a format code with its decoder. CxImage::Decode walks the table twice: first for the
// requested type, then for the others in table order.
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

// Lets FilePtr close the file on each return path; Save releases the pointer first, because there
// the result of fclose matters.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file by path for reading; null when it cannot be opened.
std::FILE* OpenForReading(const char* fileName)
{
    return std::fopen(fileName ? fileName : "", "rb");
}

// A file opened by Load, read through the C library's buffer.
class StdioSource final : public ImageSource {
public:
    // Borrows the file: Load declares its FilePtr before the source, so the file outlives it.
    explicit StdioSource(std::FILE* file) : m_file(file) {}

    std::size_t Read(void* buffer, std::size_t count) override { return std::fread(buffer, 1, count, m_file); }
    bool Seek(std::uint64_t offset) override { return SeekTo(offset, SEEK_SET); }
    std::uint64_t Position() const override
    {
#ifdef _WIN32
        // A 64-bit call, since long has 32 bits on Windows and ftell would stop at 2 GB.
        return static_cast<std::uint64_t>(_ftelli64(m_file));
#else
        return static_cast<std::uint64_t>(ftello(m_file));
#endif
    }
    bool Length(std::uint64_t& length) override
    {
        // Measuring moves the file position, so it is put back for the decoder's next Read;
        // failing to return counts as failure too.
        const std::uint64_t position = Position();
        if (!SeekTo(0, SEEK_END))
            return false;
        length = Position();
        return SeekTo(position, SEEK_SET);
    }

private:
    bool SeekTo(std::uint64_t offset, int origin)
    {
#ifdef _WIN32
        return _fseeki64(m_file, static_cast<__int64>(offset), origin) == 0;
#else
        return fseeko(m_file, static_cast<off_t>(offset), origin) == 0;
#endif
    }

    std::FILE* m_file;
};
} // namespace

bool CxImage::Load(const char* fileName, std::uint32_t imageType)
{
    Destroy();
    FilePtr file(OpenForReading(fileName));
    if (!file) {
        m_error = ImageError::CannotOpen;
        return false;
    }
    StdioSource source(file.get());
    return Decode(source, imageType);
}

bool CxImage::Decode(ImageSource& source, std::uint32_t imageType)
{
    Destroy();
    // The requested decoder's failure is the one worth reporting; the others mostly say "not mine".
    ImageError firstError = ImageError::NotThisFormat;
    bool triedFirst = false;
    auto attempt = [&](const DecoderEntry& entry) {
        // Each attempt starts at offset 0, because the decoder before it may have moved the
        // position.
        ImageError error = !source.Seek(0)                     ? ImageError::Corrupt
                         : entry.type == CXIMAGE_FORMAT_PNG && m_keepAlpha ? DecodePngKeepingAlpha(source, m_image)
                                                                          : entry.decode(source, m_image);
        if (error == ImageError::None) {
            m_type = entry.type;
            m_error = ImageError::None;
            return true;
        }
        m_image.Clear();
        // The first error stays unless it was NotThisFormat, which a more telling one replaces. If
        // PNG is requested and its decoder reports NotThisFormat, a Corrupt from the JPEG decoder
        // takes over, and later failures no longer change it.
        if (!triedFirst || (firstError == ImageError::NotThisFormat && error != ImageError::NotThisFormat))
            firstError = error;
        triedFirst = true;
        return false;
    };

    for (const DecoderEntry& entry : kDecoders)
        if (entry.type == imageType && attempt(entry))
            return true;
    // An imageType outside the table matches nothing above, so the whole table is tried here.
    for (const DecoderEntry& entry : kDecoders)
        if (entry.type != imageType && attempt(entry))
            return true;
    m_error = firstError;
    return false;
}

// Being const, it leaves m_error to Save; on failure the vector comes back empty.
bool CxImage::Encode(std::vector<std::uint8_t>& bitmap, std::uint32_t imageType) const
{
    bitmap.clear();
    if (imageType != CXIMAGE_FORMAT_BMP || !IsValid())
        return false;
    const std::vector<std::uint8_t>& bits = m_image.Bits();
    const auto imageSize = static_cast<std::uint32_t>(bits.size());
    std::uint8_t header[bmp::kHeadersSize] = {};
    PutLE16At<bmp::kSignatureAt>(header, bmp::kSignature);
    // For a 2 by 2 image with rows padded to 8 bytes this is 54 + 16 = 70.
    PutLE32At<bmp::kFileSizeAt>(header, bmp::kHeadersSize + imageSize);
    PutLE32At<bmp::kPixelOffsetAt>(header, bmp::kHeadersSize);
    PutLE32At<bmp::kInfoSizeAt>(header, bmp::kInfoHeaderSize);
    PutLE32At<bmp::kWidthAt>(header, m_image.Width());
    // A positive height declares the bottom row first, so Bits() must hold its rows in that order,
    // padded as BitmapStride says; they are copied unchanged.
    PutLE32At<bmp::kHeightAt>(header, m_image.Height());
    PutLE16At<bmp::kPlanesAt>(header, 1);
    PutLE16At<bmp::kBitCountAt>(header, bmp::kTrueColour);
    PutLE32At<bmp::kImageSizeAt>(header, imageSize);
    // Compression, resolution, palette size and important colours stay 0.
    bitmap.reserve(sizeof header + bits.size());
    bitmap.assign(header, header + sizeof header);
    bitmap.insert(bitmap.end(), bits.begin(), bits.end());
    return true;
}

bool CxImage::Save(const char* fileName, std::uint32_t imageType)
{
    std::vector<std::uint8_t> bitmap;
    if (!Encode(bitmap, imageType)) {
        // Encode refuses both a missing image and a format other than BMP; without an image the
        // error is WriteFailed, whatever the format.
        m_error = IsValid() ? ImageError::Unsupported : ImageError::WriteFailed;
        return false;
    }
    FilePtr file(std::fopen(fileName ? fileName : "", "wb"));
    bool written = file && std::fwrite(bitmap.data(), 1, bitmap.size(), file.get()) == bitmap.size();
    // Buffered bytes may be written only at fclose, so its result counts too. Testing written last
    // gets the file closed even after a short write.
    written = file && std::fclose(file.release()) == 0 && written;
    m_error = written ? ImageError::None : ImageError::WriteFailed;
    return written;
}

void CxImage::Destroy()
{
    // Only the pixels go; m_type and m_error keep their values.
    m_image.Clear();
}
