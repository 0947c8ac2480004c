// Pipeline jobs: the conversion's steps with the command line's options between them.
#include "Pipeline.h"

#include "Background.h"
#include "CArray.h"
#include "Dither.h"
#include "TargetName.h"

#include "framework/File.h"
#include "imaging/Image.h"

#include <utility>

namespace {
std::uint32_t ReadLE32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
         | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A word is the OR of its three channel fields, each carrying the fixed bit, so three lookups
// give what PackWord gives, at a third of the cost of scaling each channel.
struct ChannelTables {
    std::uint32_t red[256], green[256], blue[256];

    explicit ChannelTables(PixelFormat format)
    {
        for (unsigned c = 0; c < 256; ++c) {
            const auto v = static_cast<std::uint8_t>(c);
            red[c] = PackWord(format, {v, 0, 0});
            green[c] = PackWord(format, {0, v, 0});
            blue[c] = PackWord(format, {0, 0, v});
        }
    }
};

const ChannelTables& TablesFor(PixelFormat format)
{
    static const ChannelTables rgb565(PixelFormat::Rgb565), rgb666(PixelFormat::Rgb666);
    return format == PixelFormat::Rgb565 ? rgb565 : rgb666;
}

// Packs the rows of a 24-bit bitmap whose size has been checked.
void PackBitmap(const std::vector<std::uint8_t>& bitmap, PackedImage& image)
{
    const ChannelTables& tables = TablesFor(image.format);
    const std::uint32_t width = image.geometry.width;
    const std::size_t stride = BitmapStride(width);
    // Rows start at the pixel offset of the file header, bottom row first, padded to 4 bytes.
    const std::uint8_t* row = bitmap.data() + ReadLE32(bitmap.data() + 10);
    image.words.resize(image.geometry.PixelCount());
    std::uint32_t* word = image.words.data();
    for (std::uint32_t y = 0; y < image.geometry.height; ++y, row += stride)
        for (const std::uint8_t* pixel = row; pixel != row + 3 * width; pixel += 3)
            *word++ = tables.blue[pixel[0]] | tables.green[pixel[1]] | tables.red[pixel[2]];
}

// Creates or replaces a file with bytes; false when it cannot be created. A file of that very
// length is overwritten in place: ext4 flushes a file rewritten after truncation when it is
// closed, and truncating it again, in the next run of a build, waits for that flush to end.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    CFile file;
    const bool sameLength = file.Open(path.c_str(), CFile::modeWrite) && file.GetLength() == bytes.size();
    if (!sameLength && !file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.Close();
    return true;
}

CArrayLayout LayoutOf(const std::string& target, const PipelineOptions& options)
{
    CArrayLayout layout;
    layout.name = options.arrayName.empty() ? ArrayNameFrom(StemOf(target)) : options.arrayName;
    if (!options.headerPath.empty())
        layout.headerName = FileNameOf(options.headerPath);
    layout.section = options.section;
    layout.alignment = options.alignment;
    return layout;
}

std::vector<std::uint8_t> TargetBytes(const PackedImage& image, const std::string& source, const std::string& target,
                                      const PipelineOptions& options)
{
    if (options.targetKind == TargetKind::Raw)
        return RawBytes(image, options.byteOrder);
    const std::string text = CArraySource(image, options.byteOrder, LayoutOf(target, options), FileNameOf(source));
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The header is written first, so that a source which includes it never stands without it.
bool WriteHeader(const PackedImage& image, const std::string& source, const std::string& target,
                 const PipelineOptions& options)
{
    if (options.targetKind != TargetKind::CArray || options.headerPath.empty())
        return true;
    const std::string text = CArrayHeader(image, options.byteOrder, LayoutOf(target, options), FileNameOf(source));
    return WriteNewFile(options.headerPath, std::vector<std::uint8_t>(text.begin(), text.end()));
}
} // namespace

bool PipelineOptions::IsBasicConversion() const
{
    const Geometry basic;
    return geometry.width == basic.width && geometry.height == basic.height && byteOrder == ByteOrder::Little
        && targetKind == TargetKind::Raw && !dither && !background && !fromRaw && previewPath.empty();
}

CString JobMessage(const JobResult& result, const Geometry& geometry)
{
    if (result.outcome == Outcome::Success && result.previewNotCreated)
        return kPreviewNotCreatedMessage;
    return OutcomeMessage(result.outcome, geometry);
}

Outcome PackSource(const char* sourcePath, const PipelineOptions& options, PackedImage& image)
{
    CxImage decoded;
    Outcome outcome = LoadSource(sourcePath, decoded);
    if (outcome != Outcome::Success)
        return outcome;
    // As in ConvertInMemory: a large image of the wrong size is refused before any copy of it.
    if (decoded.GetWidth() != options.geometry.width || decoded.GetHeight() != options.geometry.height)
        return Outcome::WrongDimensions;
    if (options.background)
        BlendOverBackground(decoded.Pixels(), *options.background);
    if (options.dither)
        DitherToFormat(options.format, decoded.Pixels());

    // The size check is the conversion's own, made on the bitmap the dialog would write.
    std::vector<std::uint8_t> bytes;
    if (!decoded.Encode(bytes, CXIMAGE_FORMAT_BMP))
        return Outcome::TemporaryFileFailed;
    decoded.Destroy();
    CMemFile bitmap(std::move(bytes));
    image.format = options.format;
    image.geometry = options.geometry;
    return WriteFromBitmap(bitmap, options.geometry, [&](CFile&) {
        PackBitmap(bitmap.Contents(), image);
        return true;
    });
}

Outcome ReadRawFile(const char* rawPath, const PipelineOptions& options, PackedImage& image)
{
    image.format = options.format;
    image.geometry = options.geometry;
    CFile raw;
    if (!raw.Open(rawPath, CFile::modeRead))
        return Outcome::FileOpenError;
    if (raw.GetLength() != image.geometry.PixelCount() * WordSize(image.format))
        return Outcome::WrongDimensions;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(raw.GetLength()));
    for (std::size_t got = 0; got < bytes.size();) {
        const unsigned read = raw.Read(bytes.data() + got, static_cast<unsigned>(bytes.size() - got));
        if (read == 0)
            return Outcome::WrongDimensions; // shrank while we read it
        got += read;
    }
    raw.Close();
    return WordsFromRaw(bytes, options.byteOrder, image) ? Outcome::Success : Outcome::WrongDimensions;
}

JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options)
{
    if (options.IsBasicConversion() && !target.empty())
        return {ConvertInMemory(source.c_str(), WriterFor(options.format, target.c_str()), options.geometry)};

    PackedImage image;
    const Outcome outcome = options.fromRaw ? ReadRawFile(source.c_str(), options, image)
                                            : PackSource(source.c_str(), options, image);
    if (outcome != Outcome::Success)
        return {outcome};
    if (!target.empty()
        && (!WriteHeader(image, source, target, options) || !WriteNewFile(target, TargetBytes(image, source, target, options))))
        return {Outcome::TargetNotCreated};
    if (!options.previewPath.empty()) {
        std::vector<std::uint8_t> png;
        if (!EncodePreviewPng(image, options.previewScale, png) || !WriteNewFile(options.previewPath, png))
            return {Outcome::Success, true};
    }
    return {};
}
