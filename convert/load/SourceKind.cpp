// DetectSourceKind: signature rules tried in a fixed order; the first match decides.
#include "convert/load/SourceKind.h"

#include "framework/Endian.h"
#include "framework/File.h"
#include "imaging/BitmapLayout.h"
#include "imaging/ImageSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// Bytes after the start marker that may hold fill bytes (FF) before the first marker's code.
constexpr unsigned kJpegFillBytes = 8;

// The start marker FF D8, then FF, any fill bytes, and a marker's code: C0-FE. A code below C0
// is no marker (00 is a stuffed byte in entropy-coded data), so nothing else starts this way.
template <class Stream>
bool StartsWithJpegMarkers(Stream& stream)
{
    std::uint8_t head[3 + kJpegFillBytes];
    const unsigned got = stream.Read(head, sizeof head);
    if (got < 4 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF)
        return false;
    unsigned at = 3;
    while (at < got && head[at] == 0xFF)
        ++at;
    return at < got && head[at] >= 0xC0;
}

template <class Stream>
SourceKind Detect(Stream& stream, JpegRule jpeg)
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
    if (jpeg == JpegRule::JfifOnly) {
        if (ReadEquals(stream, kJpegApp0, 4)) {
            stream.Skip(2);
            if (ReadEquals(stream, "JFIF", 4))
                return Jpeg;
        }
    } else if (StartsWithJpegMarkers(stream)) {
        return Jpeg;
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

SourceKind DetectSourceKind(CFile& file, JpegRule jpeg)
{
    FileStream stream{file};
    return Detect(stream, jpeg);
}

SourceKind DetectSourceKind(ImageSource& source, JpegRule jpeg)
{
    SourceStream stream{source};
    return Detect(stream, jpeg);
}

std::string DescribeUnrecognised(const std::uint8_t* head, std::size_t size)
{
    using namespace std::literals;
    const auto startsWith = [&](std::string_view text, std::size_t at = 0) {
        return size >= at + text.size() && std::memcmp(head + at, text.data(), text.size()) == 0;
    };
    if (size == 0)
        return "an empty file";
    if (size >= bmp::kBitCountAt + 2 && LoadLE16(head + bmp::kSignatureAt) == bmp::kSignature) {
        const std::string bits = std::to_string(LoadLE16(head + bmp::kBitCountAt));
        // "an 8-bit", "an 18-bit", "an 11-bit": the numbers said with a vowel first.
        const bool vowel = bits[0] == '8'
                        || (bits.size() % 3 == 2 && (bits.compare(0, 2, "11") == 0 || bits.compare(0, 2, "18") == 0));
        return (vowel ? "an " : "a ") + bits + "-bit BMP";
    }
    if (startsWith("BM"sv))
        return "a BMP cut short";
    // A JPEG's start marker without a marker after it: only fill bytes, or a byte no marker has.
    if (startsWith("\xFF\xD8"sv))
        return std::all_of(head + 2, head + size, [](std::uint8_t b) { return b == 0xFF; }) ? "a JPEG cut short"
                                                                                             : "a JPEG with a damaged first marker";
    if (startsWith("GIF8"sv))
        return "a GIF of an unknown version";
    // A signature with its line ends changed, as a copy in text mode leaves it.
    if (startsWith("PNG"sv, 1))
        return "a PNG with a damaged signature";
    if (startsWith("II*\0"sv) || startsWith("MM\0*"sv))
        return "a TIFF image";
    if (startsWith("RIFF"sv) && startsWith("WEBP"sv, 8))
        return "a WebP image";
    if (startsWith("ftypavif"sv, 4) || startsWith("ftypheic"sv, 4))
        return "an AVIF or HEIF image";
    return std::string();
}
