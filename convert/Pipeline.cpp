// Pipeline jobs: load, transforms, packing, the target's and preview's bytes, each file written whole.
#include "convert/Pipeline.h"

#include "convert/load/Background.h"
#include "convert/emit/CArray.h"
#include "convert/pixels/Dither.h"
#include "convert/load/Load.h"
#include "convert/panel/Orientation.h"
#include "convert/load/TestCard.h"
#include "convert/emit/TargetName.h"

#include "framework/File.h"
#include "imaging/ImageBuffer.h"
#include "imaging/ImageSource.h"

#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {
// Standard streams carry bytes unchanged: the C runtime of Windows would otherwise turn each
// 0x0A written into 0x0D 0x0A and stop reading at 0x1A.
void SetBinary(std::FILE* stream)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool WriteStream(std::FILE* stream, const void* data, std::size_t size, long& osError)
{
    SetBinary(stream);
    errno = 0;
    const bool written = (size == 0 || std::fwrite(data, 1, size, stream) == size) && std::fflush(stream) == 0
                      && !std::ferror(stream);
    osError = written ? 0 : errno;
    return written;
}

// A file written whole, or standard output; the system's error number when it fails.
bool WriteOutput(const std::string& path, const void* data, std::size_t size, const StandardStreams& streams,
                 long& osError)
{
    return path == kStandardStream ? WriteStream(streams.out, data, size, osError)
                                   : WriteWholeFile(path.c_str(), data, size, &osError);
}

// Blends over the background, turns, dithers as asked, and packs.
void Transform(ImageBuffer& pixels, const PipelineOptions& options, PackedImage& image)
{
    if (options.background)
        BlendOverBackground(pixels, *options.background);
    // Turned first, so that dithering spreads its errors along the panel's own rows.
    OrientImage(options.panel.orientation, pixels);
    if (options.dither)
        DitherToLayout(options.panel.LayoutOf(options.format), pixels);
    image = PackImage(options.format, pixels, options.panel);
}

std::string RawLengthReason(std::uint64_t length, std::uint64_t expected)
{
    return "the file is " + std::to_string(length) + " bytes, not " + std::to_string(expected);
}

// A raw file holds the words in the turned size and the panel's layout.
void ShapeRawImage(const PipelineOptions& options, PackedImage& image)
{
    image.format = options.format;
    image.geometry = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    image.panel = options.panel;
}

Outcome ReadStandardInput(const PipelineOptions& options, std::FILE* in, PackedImage& image, std::string& reason)
{
    std::vector<std::uint8_t> bytes;
    if (options.fromRaw) {
        // A raw file's length is known: one byte more already tells it is not one.
        ShapeRawImage(options, image);
        const std::size_t length = image.geometry.PixelCount() * WordSize(image.format);
        const Outcome outcome = ReadWholeStream(in, length, bytes);
        if (outcome == Outcome::InputTooLarge) {
            reason = "it is over " + std::to_string(length) + " bytes";
            return Outcome::WrongDimensions;
        }
        if (outcome != Outcome::Success)
            return outcome;
        if (WordsFromRaw(bytes, options.byteOrder, image))
            return Outcome::Success;
        reason = RawLengthReason(bytes.size(), length);
        return Outcome::WrongDimensions;
    }
    const Outcome read = ReadWholeStream(in, kMaxStandardInputBytes, bytes);
    if (read != Outcome::Success)
        return read;
    MemorySource source(bytes.data(), bytes.size());
    ImageBuffer pixels;
    const Outcome outcome = LoadSource(source, options.geometry, pixels, &reason);
    if (outcome != Outcome::Success)
        return outcome;
    bytes = std::vector<std::uint8_t>(); // not needed while packing
    Transform(pixels, options, image);
    return Outcome::Success;
}

// The source as the C array's comment names it; empty for standard input.
std::string SourceName(const std::string& source, const PipelineOptions& options)
{
    if (options.testCard)
        return "the test card";
    return source != kStandardStream ? FileNameOf(source) : std::string();
}

CArrayLayout LayoutOf(const std::string& source, const std::string& target, const PipelineOptions& options)
{
    CArrayLayout layout;
    // Named after the target's file, else the source's, else a plain name.
    layout.name = options.arrayName;
    if (layout.name.empty())
        layout.name = target != kStandardStream ? ArrayNameFrom(StemOf(target))
                    : options.testCard          ? std::string("test_card")
                    : source != kStandardStream ? ArrayNameFrom(StemOf(FileNameOf(source)))
                                                : std::string("image");
    if (!options.headerPath.empty())
        layout.headerName = FileNameOf(options.headerPath);
    layout.section = options.section;
    layout.alignment = options.alignment;
    return layout;
}

// Text made piece by piece into a file created for it, or standard output; the system's error
// number when the file cannot be created.
bool WriteStreamed(const std::string& path, const StandardStreams& streams, long& osError,
                   const std::function<bool(const TextSink&)>& produce)
{
    if (path == kStandardStream) {
        std::FILE* out = streams.out;
        SetBinary(out);
        errno = 0;
        const bool written = produce([out](const char* text, std::size_t size) {
            return std::fwrite(text, 1, size, out) == size;
        }) && std::fflush(out) == 0 && !std::ferror(out);
        osError = written ? 0 : errno;
        return written;
    }
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) {
        osError = file.GetOpenError();
        return false;
    }
    // A failed write throws, as every file write does.
    produce([&file](const char* text, std::size_t size) {
        file.Write(text, static_cast<unsigned>(size));
        return true;
    });
    file.Close();
    return true;
}

// A C array's text is four times the raw bytes (256 MB at the largest size): it goes to the file
// as it is made, and is never held whole.
// What the C text calls the array and its source, worked out once for the header and the source.
struct CText {
    CArrayLayout layout;
    std::string sourceName;
};

bool WriteTarget(const PackedImage& image, const CText& c, const std::string& target, const PipelineOptions& options,
                 const StandardStreams& streams, long& osError)
{
    if (options.targetKind == TargetKind::Raw) {
        const std::vector<std::uint8_t> bytes = RawBytes(image, options.byteOrder);
        return WriteOutput(target, bytes.data(), bytes.size(), streams, osError);
    }
    return WriteStreamed(target, streams, osError, [&](const TextSink& sink) {
        return WriteCArraySource(image, options.byteOrder, c.layout, c.sourceName, sink);
    });
}

// The header is written first, so that a source which includes it never stands without it.
bool WriteHeader(const PackedImage& image, const CText& c, const PipelineOptions& options, long& osError)
{
    if (options.targetKind != TargetKind::CArray || options.headerPath.empty())
        return true;
    const std::string text = CArrayHeader(image, options.byteOrder, c.layout, c.sourceName);
    return WriteWholeFile(options.headerPath.c_str(), text.data(), text.size(), &osError);
}

// A refusal to write `path`, with the system's words for why where it gave any.
JobResult WriteRefusal(Outcome outcome, const std::string& path, long osError)
{
    return {outcome, path, osError != 0 ? SystemErrorText(osError).str() : std::string()};
}
} // namespace

CString JobMessage(const JobResult& result, const Geometry& geometry)
{
    return OutcomeMessage(result.outcome, geometry);
}

std::string JobMessageInContext(const JobResult& result, const Geometry& geometry)
{
    std::string text = JobMessage(result, geometry).str();
    if (!result.reason.empty())
        text += " (" + result.reason + ")";
    if (result.path == kStandardStream) // the stream a job writes is the target or the preview
        return (result.outcome == Outcome::TargetNotCreated || result.outcome == Outcome::PreviewNotCreated
                    ? "standard output: "
                    : "standard input: ")
             + text;
    return result.path.empty() ? text : result.path + ": " + text;
}

Outcome ReadWholeStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    SetBinary(stream);
    bytes.clear();
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        if (got > limit - bytes.size())
            return Outcome::InputTooLarge;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    return std::ferror(stream) ? Outcome::FileOpenError : Outcome::Success;
}

Outcome PackSource(const char* sourcePath, const PipelineOptions& options, PackedImage& image, std::string* reason)
{
    ImageBuffer pixels;
    if (options.testCard) {
        if (!DrawTestCard(options.geometry, pixels))
            return Outcome::WrongDimensions;
    } else {
        const Outcome outcome = LoadSource(sourcePath, options.geometry, pixels, reason);
        if (outcome != Outcome::Success)
            return outcome;
    }
    Transform(pixels, options, image);
    return Outcome::Success;
}

Outcome ReadRawFile(const char* rawPath, const PipelineOptions& options, PackedImage& image, std::string* reason)
{
    ShapeRawImage(options, image);
    CFile raw;
    if (!raw.Open(rawPath, CFile::modeRead | CFile::shareDenyNone)) {
        if (reason)
            *reason = SystemErrorText(raw.GetOpenError()).str();
        return Outcome::FileOpenError;
    }
    const std::uint64_t expected = image.geometry.PixelCount() * WordSize(image.format);
    if (raw.GetLength() != expected) {
        if (reason)
            *reason = RawLengthReason(raw.GetLength(), expected);
        return Outcome::WrongDimensions;
    }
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

JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options,
                 const StandardStreams& streams)
{
    PackedImage image;
    std::string reason;
    const Outcome outcome = source == kStandardStream ? ReadStandardInput(options, streams.in, image, reason)
                          : options.fromRaw           ? ReadRawFile(source.c_str(), options, image, &reason)
                                                      : PackSource(source.c_str(), options, image, &reason);
    if (outcome != Outcome::Success)
        return {outcome, options.testCard ? std::string() : source, reason};
    const bool wantPreview = !options.previewPath.empty();
    std::vector<std::uint8_t> png;
    const bool previewMade = wantPreview && EncodePreviewPng(image, options.previewScale, png);
    const auto writeTarget = [&]() -> JobResult {
        long osError = 0;
        if (target.empty())
            return {};
        CText c;
        if (options.targetKind == TargetKind::CArray)
            c = {LayoutOf(source, target, options), SourceName(source, options)};
        if (!WriteHeader(image, c, options, osError))
            return WriteRefusal(Outcome::TargetNotCreated, options.headerPath, osError);
        if (!WriteTarget(image, c, target, options, streams, osError))
            return WriteRefusal(Outcome::TargetNotCreated, target, osError);
        return {};
    };
    const auto writePreview = [&]() -> JobResult {
        long osError = 0;
        if (wantPreview && !(previewMade && WriteOutput(options.previewPath, png.data(), png.size(), streams, osError)))
            return WriteRefusal(Outcome::PreviewNotCreated, options.previewPath, osError);
        return {};
    };
    // Standard output comes last: after a refusal nothing has been written there.
    const bool previewFirst = target == kStandardStream;
    JobResult result = previewFirst ? writePreview() : writeTarget();
    if (result.Succeeded())
        result = previewFirst ? writeTarget() : writePreview();
    return result;
}
