// LoadSource: detection and decoding from one open source, then the size check.
#include "convert/load/Load.h"

#include "convert/load/SourceKind.h"

#include "framework/File.h"
#include "imaging/Image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace {
// A CFile read through a buffer of its own: the decoders ask for a few bytes at a time, and
// CFile asks the system for every read. The file layer's errors cannot pass through the image
// libraries' C code, so they are kept and thrown again once the kit has returned.
class FileSource final : public ImageSource {
public:
    explicit FileSource(CFile& file) : m_file(file) {}

    std::size_t Read(void* buffer, std::size_t count) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t delivered = 0;
        while (delivered < count) {
            if (m_next == m_filled && !Fill())
                break;
            const std::size_t n = std::min(count - delivered, m_filled - m_next);
            std::memcpy(out + delivered, m_buffer + m_next, n);
            m_next += n;
            delivered += n;
        }
        return delivered;
    }

    bool Seek(std::uint64_t offset) override
    {
        // Within what the buffer holds (detection's returns to the start, above all) no call is made.
        if (offset >= m_bufferStart && offset <= m_bufferStart + m_filled) {
            m_next = static_cast<std::size_t>(offset - m_bufferStart);
            return true;
        }
        if (m_error || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        try {
            m_file.Seek(static_cast<std::int64_t>(offset), CFile::begin);
        } catch (...) {
            m_error = std::current_exception();
            return false;
        }
        m_bufferStart = offset;
        m_next = m_filled = 0;
        return true;
    }

    std::uint64_t Position() const override { return m_bufferStart + m_next; }

    bool Length(std::uint64_t& length) override
    {
        if (m_error)
            return false;
        try {
            length = m_file.GetLength();
            return true;
        } catch (...) {
            m_error = std::current_exception();
            return false;
        }
    }

    // Throws the file layer's error, if a read or seek met one.
    void ThrowIfFailed() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    bool Fill()
    {
        if (m_error)
            return false;
        m_bufferStart += m_filled;
        m_next = m_filled = 0;
        try {
            m_filled = m_file.Read(m_buffer, sizeof m_buffer);
        } catch (...) {
            m_error = std::current_exception();
        }
        return m_filled != 0;
    }

    CFile& m_file;
    std::uint8_t m_buffer[16 * 1024];
    std::uint64_t m_bufferStart = 0; // the file's offset of m_buffer[0]
    std::size_t m_next = 0;
    std::size_t m_filled = 0;
    std::exception_ptr m_error;
};

// Why an image was refused, for the message: what the file seems to be, or why it did not decode.
std::string UnrecognisedReason(ImageSource& source)
{
    std::uint8_t head[kDescribeBytes];
    const std::size_t got = source.Seek(0) ? source.Read(head, sizeof head) : 0;
    return DescribeUnrecognised(head, got);
}

Outcome Load(ImageSource& source, const Geometry& geometry, ImageBuffer& pixels, const FileSource* file,
             std::string& reason)
{
    const SourceKind kind = DetectSourceKind(source);
    if (file)
        file->ThrowIfFailed();
    if (kind == Unknown) {
        reason = UnrecognisedReason(source);
        if (file)
            file->ThrowIfFailed();
        return Outcome::UnknownFormat;
    }

    CxImage image;
    const bool decoded = source.Seek(0) && image.Decode(source, static_cast<std::uint32_t>(kind));
    if (file)
        file->ThrowIfFailed();
    if (!decoded) {
        reason = DescribeImageError(image.GetLastError());
        return DecodeOutcome(image);
    }
    // Refused at once: a large image of another size is never copied or packed.
    if (image.GetWidth() != geometry.width || image.GetHeight() != geometry.height) {
        reason = "the image is " + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight());
        return Outcome::WrongDimensions;
    }
    pixels = std::move(image.Pixels());
    return Outcome::Success;
}
} // namespace

Outcome LoadSource(const char* sourcePath, const Geometry& geometry, ImageBuffer& pixels, std::string* reason)
{
    std::string why;
    CFile file;
    if (!file.Open(sourcePath, CFile::modeRead | CFile::shareDenyNone)) {
        if (reason)
            *reason = SystemErrorText(file.GetOpenError()).str();
        return Outcome::FileOpenError;
    }
    FileSource source(file);
    const Outcome outcome = Load(source, geometry, pixels, &source, why);
    if (reason)
        *reason = std::move(why);
    return outcome;
}

Outcome LoadSource(ImageSource& source, const Geometry& geometry, ImageBuffer& pixels, std::string* reason)
{
    std::string why;
    const Outcome outcome = Load(source, geometry, pixels, nullptr, why);
    if (reason)
        *reason = std::move(why);
    return outcome;
}

Outcome DecodeOutcome(const CxImage& image)
{
    // An image over the kit's limit cannot be the size asked for; say so instead of "cannot decode".
    return image.GetLastError() == ImageError::TooLarge ? Outcome::WrongDimensions : Outcome::DecodeFailed;
}
