// The conversion command: detect, decode, write the temporary bitmap, check its size, pack.
#include "Conversion.h"

#include "framework/File.h"
#include "imaging/Image.h"

#include <cstdio>
#include <string>

namespace {
// Turns a source image into a target by way of a 24-bit-style bitmap stream that a TargetWriter
// reads. Both routes load the source through LoadSource and end in WriteFromBitmap, which checks
// the size before the writer runs. One route puts the bitmap in a temporary file, the other keeps
// it in memory. The first step that fails decides the Outcome returned.
std::int32_t ReadLE32(const std::uint8_t* at)
{
    // Bytes are widened to unsigned before shifting, so a high top byte never shifts into an int's
    // sign bit.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
                                     | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}
} // namespace

// Only WrongDimensions reads the geometry, so callers reporting another outcome can pass a default
// one.
CString OutcomeMessage(Outcome outcome, const Geometry& geometry)
{
    switch (outcome) {
    case Outcome::Success: return "Whole process finished successfully.";
    case Outcome::FileOpenError: return "File open error!";
    case Outcome::UnknownFormat: return "Unknown format.";
    case Outcome::DecodeFailed: return "Unable to decode source image!";
    case Outcome::TemporaryFileFailed: return "Unable to create temporary file!";
    case Outcome::WrongDimensions:
        // Height first: the long-standing wording for 120 x 32 is "32x120".
        return CString("Wrong dimensions (not ") + std::to_string(geometry.height).c_str() + "x"
             + std::to_string(geometry.width).c_str() + ").";
    case Outcome::TargetNotCreated: return "Unable to create target file!";
    }
    return "";
}

bool IsWarning(Outcome outcome)
{
    return outcome != Outcome::Success;
}

TargetWriter WriterFor(PixelFormat format, const char* targetPath)
{
    // The lambda captures the CString by value, because the writer is called after this function
    // has returned.
    CString target = targetPath;
    if (format == PixelFormat::Rgb565)
        return [target](CFile& bitmap) { return WriteTarget16(bitmap, target); };
    return [target](CFile& bitmap) { return WriteTarget18(bitmap, target); };
}

Outcome DetectSource(const char* sourcePath, SourceKind& kind, bool sharedRead)
{
    // Reset first, so a file that cannot be opened also leaves the kind Unknown.
    kind = Unknown;
    CFile source;
    if (!source.Open(sourcePath, CFile::modeRead | (sharedRead ? CFile::shareDenyNone : 0u)))
        return Outcome::FileOpenError;
    kind = DetectSourceKind(source);
    // Closed here because decoding opens the source again by its path.
    source.Close();
    return kind == Unknown ? Outcome::UnknownFormat : Outcome::Success;
}

Outcome DecodeSource(const char* sourcePath, SourceKind kind, CxImage& image)
{
    if (image.Load(sourcePath, static_cast<std::uint32_t>(kind)) && image.IsValid())
        return Outcome::Success;
    // An image over the kit's limit cannot be the size asked for; say so instead of "cannot decode".
    return image.GetLastError() == ImageError::TooLarge ? Outcome::WrongDimensions : Outcome::DecodeFailed;
}

Outcome LoadSource(const char* sourcePath, CxImage& image, bool sharedRead)
{
    SourceKind kind;
    Outcome outcome = DetectSource(sourcePath, kind, sharedRead);
    return outcome == Outcome::Success ? DecodeSource(sourcePath, kind, image) : outcome;
}

Outcome WriteFromBitmap(CFile& temporaryBitmap, const Geometry& geometry, const TargetWriter& writer)
{
    std::uint8_t info[40] = {};
    // The info header follows the 14-byte file header, with width at its offset 4 and height at 8.
    temporaryBitmap.Seek(14, CFile::begin);
    if (temporaryBitmap.Read(info, sizeof info) != sizeof info)
        return Outcome::WrongDimensions;
    // Compared as signed 64-bit values, so a top-down bitmap's height of -32 does not match 32.
    if (ReadLE32(info + 4) != static_cast<std::int64_t>(geometry.width)
        || ReadLE32(info + 8) != static_cast<std::int64_t>(geometry.height))
        return Outcome::WrongDimensions;
    // Counting back from the end finds the pixels whatever the headers' length, provided nothing
    // follows them. The size is made signed before negation, which would wrap if unsigned.
    temporaryBitmap.Seek(-static_cast<std::int64_t>(geometry.PixelBlockBytes()), CFile::end);
    return writer(temporaryBitmap) ? Outcome::Success : Outcome::TargetNotCreated;
}

Outcome ConvertWithTemporaryFile(const char* sourcePath, const char* temporaryPath, const TargetWriter& writer,
                                 const Geometry& geometry)
{
    CxImage image;
    Outcome outcome = LoadSource(sourcePath, image);
    if (outcome != Outcome::Success)
        return outcome;
    // Only a bitmap written by this run is ever read back: a stale one stays unread.
    if (!image.Save(temporaryPath, CXIMAGE_FORMAT_BMP))
        return Outcome::TemporaryFileFailed;
    // The decoded pixels are released before the bitmap is read back, as only the file is needed
    // from here on.
    image.Destroy();

    CFile bitmap;
    if (!bitmap.Open(temporaryPath, CFile::modeRead))
        return Outcome::TemporaryFileFailed;
    outcome = WriteFromBitmap(bitmap, geometry, writer);
    // A bitmap of the wrong size stays on disk, while success and a failed writer both delete it.
    // Closing comes first because Windows normally refuses to delete an open file.
    if (outcome != Outcome::WrongDimensions) {
        bitmap.Close();
        std::remove(temporaryPath);
    }
    return outcome;
}

Outcome ConvertInMemory(const char* sourcePath, const TargetWriter& writer, const Geometry& geometry)
{
    CxImage image;
    Outcome outcome = LoadSource(sourcePath, image, true);
    if (outcome != Outcome::Success)
        return outcome;
    // Same answer as the bitmap's check below, without encoding a large image just to refuse it.
    if (image.GetWidth() != geometry.width || image.GetHeight() != geometry.height)
        return Outcome::WrongDimensions;
    std::vector<std::uint8_t> bytes;
    // No file is involved here, but a failed encoding reports the same outcome as a failed save on
    // the other route.
    if (!image.Encode(bytes, CXIMAGE_FORMAT_BMP))
        return Outcome::TemporaryFileFailed;
    image.Destroy();

    // The bytes are moved into the CMemFile, so the vector must not be used afterwards.
    CMemFile bitmap(std::move(bytes));
    return WriteFromBitmap(bitmap, geometry, writer);
}
