// The dialog's conversion: detect, decode, write the temporary bitmap, check its size, pack.
#include "convert/dialog/DialogConversion.h"

#include "convert/load/Load.h"
#include "convert/pixels/RawWords.h"

#include "framework/Endian.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"
#include "imaging/BitmapLayout.h"
#include "imaging/Image.h"

#include <cstdio>
#include <string>

namespace {
// Pixels per read: large enough that the file layer is called a handful of times per image.
constexpr unsigned kChunkPixels = 4096;

// Reads BGR pixels from `pixels` to its end and writes one packed little-endian word per pixel.
void PackStream(PixelFormat format, CFile& pixels, CFile& target)
{
    std::uint8_t in[kChunkPixels * 3];
    std::uint32_t words[kChunkPixels];
    std::uint8_t out[kChunkPixels * 4];
    for (;;) {
        unsigned got = pixels.Read(in, sizeof in);
        if (got == 0)
            break;
        // A short tail (never seen in a bitmap's pixel block) packs as a pixel padded with zeros.
        std::size_t count = (got + 2) / 3;
        for (std::size_t i = got; i < count * 3; ++i)
            in[i] = 0;
        PackPixels(format, in, count, words);
        PutWords(format, ByteOrder::Little, words, count, out);
        target.Write(out, static_cast<unsigned>(count * WordSize(format)));
        if (got < sizeof in)
            break;
    }
}
} // namespace

bool WriteRawTarget(PixelFormat format, CFile& pixels, const char* targetPath)
{
    const unsigned access = format == PixelFormat::Rgb565 ? CFile::modeReadWrite : CFile::modeWrite;
    // Written beside the target and put in its place once whole: a full disk leaves the old one.
    CReplacingFile target;
    if (!target.Open(targetPath, CFile::modeCreate | access))
        return false;
    if (format == PixelFormat::Rgb666)
        pixels.Seek(bmp::kHeadersSize, CFile::begin);
    PackStream(format, pixels, target);
    long osError = 0;
    if (!target.Commit(osError))
        throw CFileException(osError == 0 ? CFileException::genericException : FileCauseOf(osError), targetPath, osError);
    return true;
}

TargetWriter WriterFor(PixelFormat format, const char* targetPath)
{
    CString target = targetPath;
    return [format, target](CFile& bitmap) { return WriteRawTarget(format, bitmap, target); };
}

Outcome DetectSource(const char* sourcePath, SourceKind& kind)
{
    kind = Unknown;
    CFile source;
    if (!source.Open(sourcePath, CFile::modeRead))
        return Outcome::FileOpenError;
    kind = DetectSourceKind(source, JpegRule::JfifOnly);
    source.Close();
    return kind == Unknown ? Outcome::UnknownFormat : Outcome::Success;
}

Outcome DecodeSource(const char* sourcePath, SourceKind kind, CxImage& image)
{
    if (image.Load(sourcePath, static_cast<std::uint32_t>(kind)) && image.IsValid())
        return Outcome::Success;
    return DecodeOutcome(image);
}

Outcome WriteFromBitmap(CFile& temporaryBitmap, const Geometry& geometry, const TargetWriter& writer)
{
    // The info header is read into its place after the file header, so fields go by their offsets.
    std::uint8_t headers[bmp::kHeadersSize] = {};
    temporaryBitmap.Seek(bmp::kFileHeaderSize, CFile::begin);
    if (temporaryBitmap.Read(headers + bmp::kFileHeaderSize, bmp::kInfoHeaderSize) != bmp::kInfoHeaderSize)
        return Outcome::WrongDimensions;
    if (LE32At<bmp::kWidthAt>(headers) != geometry.width || LE32At<bmp::kHeightAt>(headers) != geometry.height)
        return Outcome::WrongDimensions;
    temporaryBitmap.Seek(-static_cast<std::int64_t>(geometry.PixelBlockBytes()), CFile::end);
    return writer(temporaryBitmap) ? Outcome::Success : Outcome::TargetNotCreated;
}

Outcome ConvertWithTemporaryFile(const char* sourcePath, const char* temporaryPath, const TargetWriter& writer,
                                 const Geometry& geometry)
{
    SourceKind kind;
    Outcome outcome = DetectSource(sourcePath, kind);
    CxImage image;
    if (outcome == Outcome::Success)
        outcome = DecodeSource(sourcePath, kind, image);
    if (outcome != Outcome::Success)
        return outcome;
    // Only a bitmap written by this run is ever read back: a stale one stays unread.
    if (!image.Save(temporaryPath, CXIMAGE_FORMAT_BMP))
        return Outcome::TemporaryFileFailed;
    image.Destroy();

    CFile bitmap;
    if (!bitmap.Open(temporaryPath, CFile::modeRead))
        return Outcome::TemporaryFileFailed;
    outcome = WriteFromBitmap(bitmap, geometry, writer);
    if (outcome != Outcome::WrongDimensions) {
        bitmap.Close();
        std::remove(temporaryPath);
    }
    return outcome;
}
