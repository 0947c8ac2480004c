// The refused sources: missing, unreadable, of an unknown format, damaged, or of another size;
// JPEGs only the dialog refuses.
#include "Refusals.h"

#include "Fixtures.h"

#include "framework/Endian.h"
#include "framework/File.h"
#include "imaging/BitmapLayout.h"

#include <cerrno>

namespace fixtures {
namespace {
using Bytes = std::vector<std::uint8_t>;

// Writes these bytes, made when the source is.
std::function<void(const std::string&)> Writes(std::function<Bytes()> bytes)
{
    return [bytes](const std::string& path) { WriteBytes(path, bytes()); };
}

// A 120 x 32 bitmap with one change.
Bytes BmpWith(std::function<void(Bytes&)> change)
{
    Bytes bmp = EncodeBmp24(Gradient(120, 32));
    change(bmp);
    return bmp;
}

constexpr char kFileOpen[] = "File open error!";
constexpr char kUnknown[] = "Unknown format.";
constexpr char kDecode[] = "Unable to decode source image!";
constexpr char kDimensions[] = "Wrong dimensions (not 32x120).";

// Windows' error numbers for the file errors above.
constexpr long kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5;
} // namespace

std::string SystemReason(int posixError, long windowsError)
{
#ifdef _WIN32
    (void)posixError;
    return SystemErrorText(windowsError).str();
#else
    (void)windowsError;
    return SystemErrorText(posixError).str();
#endif
}

std::string RefusedSource::InContext(const std::string& path) const
{
    const Answer answer = Elsewhere();
    return (path.empty() ? std::string() : path + ": ") + answer.message
         + (answer.reason.empty() ? "" : " (" + answer.reason + ")");
}

std::string RefusedSource::MakeIn(const std::filesystem::path& folder) const
{
    if (!fileName[0])
        return std::string();
    const std::string path = (folder / fileName).string();
    make(path);
    return path;
}

const std::vector<RefusedSource>& RefusedSources()
{
    static const std::vector<RefusedSource> sources = {
        {"EmptySourcePath", "", [](const std::string&) {}, Outcome::FileOpenError, kFileOpen,
         SystemReason(ENOENT, kPathNotFound), false},
        {"MissingSource", "missing.png", [](const std::string&) {}, Outcome::FileOpenError, kFileOpen,
         SystemReason(ENOENT, kFileNotFound), false},
        {"SourceIsAFolder", "folder.png", [](const std::string& p) { std::filesystem::create_directory(p); },
         Outcome::FileOpenError, kFileOpen, SystemReason(EISDIR, kAccessDenied), false},
        // The extension plays no part: only the first bytes say what a file is.
        {"TextFile", "notes.png", Writes([] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }), Outcome::UnknownFormat,
         kUnknown, "", false},
        // A JPEG without a JFIF marker: the dialog alone does not know it; the others decode it.
        {"ExifHeader", "header.jpg",
         Writes([] { return Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0}; }), Outcome::UnknownFormat,
         kUnknown, "", false, RefusedSource::Answer{Outcome::DecodeFailed, kDecode, "the data is damaged or truncated"}},
        {"ExifJpeg", "camera.jpg",
         [](const std::string& p) {
             JpegImage jpeg = JpegFromRgb(Gradient(120, 32));
             jpeg.header = JpegHeader::Exif;
             WriteJpeg(p, jpeg);
         },
         Outcome::UnknownFormat, kUnknown, "", false, RefusedSource::Answer{Outcome::Success, "", ""}},
        {"EightBitBmp", "palette.bmp", Writes([] { return BmpWith([](Bytes& b) { StoreLE16(&b.at(bmp::kBitCountAt), 8); }); }),
         Outcome::UnknownFormat, kUnknown, "an 8-bit BMP", false},
        {"DamagedBmp", "damaged.bmp", Writes([] { return BmpWith([](Bytes& b) { b.resize(1000); }); }),
         Outcome::DecodeFailed, kDecode, "the data is damaged or truncated", false},
        // RLE8 declared on a 24-bit bitmap.
        {"CompressedBmp", "compressed.bmp", Writes([] { return BmpWith([](Bytes& b) { StoreLE32(&b.at(bmp::kCompressionAt), 1); }); }),
         Outcome::DecodeFailed, kDecode, "this variant of the format is not supported", false},
        {"DamagedPng", "broken.png",
         Writes([] { return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2}; }),
         Outcome::DecodeFailed, kDecode, "the data is damaged or truncated", false},
        {"Portrait", "portrait.bmp", [](const std::string& p) { WriteBmp24(p, Gradient(32, 120)); },
         Outcome::WrongDimensions, kDimensions, "the image is 32x120", true},
        {"TwiceTheSize", "large.png", [](const std::string& p) { WritePng(p, Gradient(240, 64)); },
         Outcome::WrongDimensions, kDimensions, "the image is 240x64", true},
        // 65535 x 65535 declared: refused for its size before anything is decoded.
        {"OverTheKitsLimit", "huge.bmp",
         Writes([] {
             return BmpWith([](Bytes& b) {
                 StoreLE32(&b.at(bmp::kWidthAt), 65535);
                 StoreLE32(&b.at(bmp::kHeightAt), 65535);
             });
         }),
         Outcome::WrongDimensions, kDimensions, "the declared image size is over the limit", false},
    };
    return sources;
}

} // namespace fixtures
