// DetectSourceKind: signature rules tried in a fixed order; the first match decides.
#include "SourceKind.h"

#include "framework/Endian.h"
#include "framework/File.h"
#include "imaging/BitmapLayout.h"
#include "imaging/ImageSource.h"

#include <cstdint>
#include <cstring>

namespace {
// The two things detection reads from: both give reads, a return to the start and a skip forward.
struct FileStream {
    CFile& file;
    unsigned Read(void* buffer, unsigned count) { return file.Read(buffer, count); }
    void Rewind() { file.Seek(0, CFile::begin); }
    void Skip(unsigned count) { file.Seek(count, CFile::current); }
};

struct SourceStream {
    ImageSource& source;
    unsigned Read(void* buffer, unsigned count) { return static_cast<unsigned>(source.Read(buffer, count)); }
    void Rewind() { source.Seek(0); }
    void Skip(unsigned count) { source.Seek(source.Position() + count); }
};

// True when `count` bytes were delivered and equal `expected`.
template <class Stream>
bool ReadEquals(Stream& stream, const void* expected, unsigned count)
{
    std::uint8_t bytes[8];
    return stream.Read(bytes, count) == count && std::memcmp(bytes, expected, count) == 0;
}

template <class Stream>
SourceKind Detect(Stream& stream)
{
    // The file header and the info header, read apart: "BM" and a bit count of 24.
    std::uint8_t header[bmp::kHeadersSize];
    unsigned got = stream.Read(header, bmp::kFileHeaderSize);
    if (got == bmp::kFileHeaderSize)
        got += stream.Read(header + bmp::kFileHeaderSize, bmp::kInfoHeaderSize);
    if (got == sizeof header && LE16At<bmp::kSignatureAt>(header) == bmp::kSignature
        && LE16At<bmp::kBitCountAt>(header) == bmp::kTrueColour)
        return Bmp24;

    static const std::uint8_t kJpegApp0[] = {0xFF, 0xD8, 0xFF, 0xE0};
    stream.Rewind();
    if (ReadEquals(stream, kJpegApp0, 4)) {
        stream.Skip(2);
        if (ReadEquals(stream, "JFIF", 4))
            return JpegJfif;
    }

    static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    stream.Rewind();
    if (ReadEquals(stream, kPng, 8))
        return Png;

    std::uint8_t gif[6];
    stream.Rewind();
    if (stream.Read(gif, 6) == 6 && (std::memcmp(gif, "GIF87a", 6) == 0 || std::memcmp(gif, "GIF89a", 6) == 0))
        return Gif;

    return Unknown;
}
} // namespace

SourceKind DetectSourceKind(CFile& file)
{
    FileStream stream{file};
    return Detect(stream);
}

SourceKind DetectSourceKind(ImageSource& source)
{
    SourceStream stream{source};
    return Detect(stream);
}
