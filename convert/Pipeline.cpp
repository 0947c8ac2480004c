// Pipeline jobs: load, transforms, packing, the target's and preview's bytes, each file written whole.
#include "convert/Pipeline.h"

#include "convert/load/Background.h"
#include "convert/emit/CArray.h"
#include "convert/emit/LvglSource.h"
#include "convert/pixels/Dither.h"
#include "convert/load/Load.h"
#include "convert/load/RawSource.h"
#include "convert/panel/Orientation.h"
#include "convert/load/TestCard.h"
#include "convert/emit/TargetName.h"
#include "convert/tone/Negate.h"

#include "framework/File.h"
#include "imaging/ImageBuffer.h"
#include "imaging/ImageSource.h"

#include <memory>
#include <string>
#include <utility>

namespace {
// The size a source must have.
SizeRule SourceSize(const PipelineOptions& options)
{
    SizeRule rule(options.geometry);
    rule.anySize = options.sizeFromSource;
    return rule;
}

// Negates, blends over the background, turns, dithers as asked, and packs.
void Transform(ImageBuffer& pixels, const PipelineOptions& options, PackedImage& image)
{
    if (options.negate)
        Negate(pixels);
    if (options.background)
        BlendOverBackground(pixels, *options.background);
    // Turned first, so that dithering spreads its errors along the panel's own rows.
    OrientImage(options.panel.orientation, pixels);
    if (options.dither)
        DitherToLayout(options.panel.LayoutOf(options.format), pixels);
    image = PackImage(options.format, pixels, options.panel);
}

// A raw file holds the words in the turned size and the panel's layout.
void ShapeRawImage(const PipelineOptions& options, PackedImage& image)
{
    image.format = options.format;
    image.geometry = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    image.panel = options.panel;
}

// The source through `files` to packed words: an image loaded, blended, turned and dithered; or a
// raw file's words read back.
Outcome ReadSource(const std::string& path, const PipelineOptions& options, JobFiles& files, PackedImage& image,
                   std::string& reason)
{
    if (options.fromRaw)
        ShapeRawImage(options, image);
    const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
    const bool compressed = options.fromRaw && options.compression != Compression::None;
    // A raw file's length is known: one byte more already tells it is not one.
    const std::uint64_t limit = !options.fromRaw ? kMaxStandardInputBytes
                              : compressed       ? MaxCompressedLength(image, lvgl)
                              : RawLength(image) + (lvgl ? LvglPrefix(*lvgl, image).size() : 0);
    std::unique_ptr<ImageSource> source;
    Outcome outcome = files.OpenSource(path, limit, source, reason);
    if (outcome == Outcome::InputTooLarge && compressed) {
        reason = RawTooLongReason(limit) + ", more than a compressed file of this image takes";
        return Outcome::WrongDimensions;
    }
    if (outcome == Outcome::InputTooLarge && options.fromRaw) {
        // As for a file: a header that is not the one asked for is told before the length.
        if (lvgl && source && (outcome = CheckLvglStart(*source, *lvgl, image, reason)) != Outcome::Success)
            return outcome;
        reason = RawTooLongReason(limit);
        return Outcome::WrongDimensions;
    }
    if (outcome != Outcome::Success)
        return outcome;
    if (compressed)
        return ReadCompressedSource(*source, lvgl, options.compression, options.byteOrder, image, reason);
    if (options.fromRaw && lvgl)
        return ReadLvglSource(*source, *lvgl, options.byteOrder, image, reason);
    if (options.fromRaw)
        return ReadRawSource(*source, options.byteOrder, image, reason);
    ImageBuffer pixels;
    outcome = LoadSource(*source, SourceSize(options), pixels, &reason, FormatOf(options.format).HasAlpha());
    if (outcome != Outcome::Success)
        return outcome;
    source.reset(); // not needed while packing
    Transform(pixels, options, image);
    return Outcome::Success;
}

// PackFrames's reading: an image's frames loaded and each transformed as one image would be, or a
// raw file's frames read back.
Outcome ReadFrames(const std::string& path, const PipelineOptions& options, JobFiles& files,
                   PackedAnimation& animation, std::string& reason)
{
    std::unique_ptr<ImageSource> source;
    if (options.fromRaw) {
        PackedImage shape;
        ShapeRawImage(options, shape);
        const std::uint64_t limit = RawLength(shape) * options.frameCount;
        const Outcome outcome = files.OpenSource(path, limit, source, reason);
        if (outcome == Outcome::InputTooLarge) {
            reason = RawTooLongReason(limit);
            return Outcome::WrongDimensions;
        }
        if (outcome != Outcome::Success)
            return outcome;
        return ReadRawFrames(*source, options.byteOrder, shape, options.frameCount, animation, reason);
    }
    const Outcome outcome = files.OpenSource(path, kMaxStandardInputBytes, source, reason);
    if (outcome != Outcome::Success)
        return outcome;
    const bool alpha = FormatOf(options.format).HasAlpha();
    // A transparent pixel over nothing stays transparent, to keep or to blend over --background.
    const bool clearCanvas = alpha || options.background.has_value();
    return LoadFrames(*source, SourceSize(options), alpha, clearCanvas, [&](ImageBuffer& pixels, std::uint32_t delayMs) {
        animation.frames.emplace_back();
        Transform(pixels, options, animation.frames.back());
        animation.delaysMs.push_back(delayMs);
    }, &reason);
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

// What the C text calls the array and its source, worked out once for the header and the source.
struct CText {
    CArrayLayout layout;
    std::string sourceName;
};

// A binary target's bytes for one frame: the raw file, or an LVGL image file.
std::vector<std::uint8_t> BinaryBytes(const PackedImage& image, const LvglFormat* lvgl, ByteOrder order)
{
    if (!lvgl)
        return RawBytes(image, order);
    std::vector<std::uint8_t> bytes = LvglHeader(*lvgl, image);
    const std::vector<std::uint8_t> data = LvglData(*lvgl, image, order);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A compressed image: its data (an LVGL image's palette and pixels, else the raw file's bytes)
// as one block, made once for the target and its C text.
struct Compressed {
    Compression method = Compression::None;
    std::vector<std::uint8_t> block;
    std::uint64_t dataBytes = 0;
};

Compressed Compress(const PackedImage& image, const LvglFormat* lvgl, const PipelineOptions& options)
{
    Compressed made{options.compression, {}, 0};
    const std::vector<std::uint8_t> data = lvgl ? LvglData(*lvgl, image, options.byteOrder) : RawBytes(image, options.byteOrder);
    made.block = CompressBlock(options.compression, data.data(), data.size(), RleUnitBytes(image.format));
    made.dataBytes = data.size();
    return made;
}

// The target, or with filePerFrame each frame's file; `path` is the file that could not be written.
// A C array's text is four times the raw bytes (256 MB at the largest size): it goes to the file
// as it is made, and is never held whole; an animation's raw frames go one at a time.
bool WriteTarget(const PackedAnimation& made, const Compressed& compressed, const CText& c, const std::string& target,
                 const PipelineOptions& options, JobFiles& files, std::string& path, long& osError)
{
    const PackedImage& image = made.frames.front();
    const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
    path = target;
    if (options.targetKind == TargetKind::Raw && compressed.method != Compression::None) {
        std::vector<std::uint8_t> bytes = lvgl ? LvglHeader(*lvgl, image, kLvglCompressedFlag) : std::vector<std::uint8_t>();
        bytes.insert(bytes.end(), compressed.block.begin(), compressed.block.end());
        return files.Write(target, bytes.data(), bytes.size(), osError);
    }
    if (options.targetKind == TargetKind::Raw && options.frames && options.filePerFrame) {
        for (std::size_t i = 0; i < made.frames.size(); ++i) {
            path = FrameFileName(target, i);
            const std::vector<std::uint8_t> bytes = BinaryBytes(made.frames[i], lvgl, options.byteOrder);
            if (!files.Write(path, bytes.data(), bytes.size(), osError))
                return false;
        }
        return true;
    }
    if (options.targetKind == TargetKind::Raw && made.frames.size() == 1) {
        const std::vector<std::uint8_t> bytes = BinaryBytes(image, lvgl, options.byteOrder);
        return files.Write(target, bytes.data(), bytes.size(), osError);
    }
    if (options.targetKind == TargetKind::Raw)
        return files.WriteStreamed(target, [&](const TextSink& sink) {
            for (const PackedImage& frame : made.frames) {
                const std::vector<std::uint8_t> bytes = BinaryBytes(frame, lvgl, options.byteOrder);
                if (!sink(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                    return false;
            }
            return true;
        }, osError);
    return files.WriteStreamed(target, [&](const TextSink& sink) {
        if (lvgl && compressed.method != Compression::None)
            return WriteLvglSource(*lvgl, image, compressed.method, compressed.block, c.layout, c.sourceName, sink);
        if (compressed.method != Compression::None)
            return WriteCArraySource(image, options.byteOrder, compressed.method, compressed.block, c.layout,
                                     c.sourceName, sink);
        if (lvgl)
            return options.frames ? WriteLvglSource(*lvgl, made, options.byteOrder, c.layout, c.sourceName, sink)
                                  : WriteLvglSource(*lvgl, image, options.byteOrder, c.layout, c.sourceName, sink);
        return options.frames ? WriteCArraySource(made, options.byteOrder, c.layout, c.sourceName, sink)
                              : WriteCArraySource(image, options.byteOrder, c.layout, c.sourceName, sink);
    }, osError);
}

// The header is written first, so that a source which includes it never stands without it.
bool WriteHeader(const PackedAnimation& made, const Compressed& compressed, const CText& c,
                 const PipelineOptions& options, JobFiles& files, long& osError)
{
    if (options.targetKind != TargetKind::CArray || options.headerPath.empty())
        return true;
    const PackedImage& image = made.frames.front();
    const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
    std::string text;
    if (lvgl)
        text = options.frames ? LvglDeclarationHeader(*lvgl, c.layout, made.frames.size())
                              : LvglDeclarationHeader(*lvgl, c.layout);
    else if (compressed.method != Compression::None)
        text = CArrayHeader(image, options.byteOrder, compressed.method, compressed.block, c.layout, c.sourceName);
    else
        text = options.frames ? CArrayHeader(made, options.byteOrder, c.layout, c.sourceName)
                              : CArrayHeader(image, options.byteOrder, c.layout, c.sourceName);
    return files.Write(options.headerPath, text.data(), text.size(), osError);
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

Outcome PackSource(const std::string& source, const PipelineOptions& options, JobFiles& files, PackedImage& image,
                   std::string* reason)
{
    std::string why;
    Outcome outcome = Outcome::WrongDimensions;
    if (!options.testCard) {
        outcome = ReadSource(source, options, files, image, why);
    } else {
        ImageBuffer pixels;
        if (DrawTestCard(options.geometry, pixels)) {
            Transform(pixels, options, image);
            outcome = Outcome::Success;
        }
    }
    if (reason)
        *reason = std::move(why);
    return outcome;
}

Outcome PackFrames(const std::string& source, const PipelineOptions& options, JobFiles& files,
                   PackedAnimation& animation, std::string* reason)
{
    animation = PackedAnimation();
    std::string why;
    Outcome outcome = Outcome::Success;
    // The test card and an LVGL image read back are one frame.
    if (options.testCard || (options.fromRaw && options.lvgl != LvglVersion::None)) {
        animation.frames.emplace_back();
        animation.delaysMs.push_back(0);
        outcome = PackSource(source, options, files, animation.frames.back(), &why);
    } else {
        outcome = ReadFrames(source, options, files, animation, why);
    }
    if (outcome != Outcome::Success)
        animation = PackedAnimation(); // never part of an animation
    if (reason)
        *reason = std::move(why);
    return outcome;
}

JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options, JobFiles& files)
{
    PackedAnimation made;
    std::string reason;
    Outcome outcome = Outcome::Success;
    if (options.frames) {
        outcome = PackFrames(source, options, files, made, &reason);
    } else {
        made.frames.emplace_back();
        made.delaysMs.push_back(0);
        outcome = PackSource(source, options, files, made.frames.back(), &reason);
    }
    const std::string sourcePath = options.testCard ? std::string() : source;
    if (outcome != Outcome::Success)
        return {outcome, sourcePath, reason};
    const PackedImage& image = made.frames.front();
    // An LVGL header holds only so much: refused before anything is written.
    const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
    if (lvgl && !target.empty()) {
        const std::string problem = LvglSizeProblem(*lvgl, image);
        if (!problem.empty())
            return {Outcome::TooLargeForTarget, sourcePath, problem};
    }
    const bool wantPreview = !options.previewPath.empty();
    std::vector<std::uint8_t> png;
    // One frame's sheet is that frame's preview.
    const bool previewMade = wantPreview && EncodePreviewPng(made, options.previewScale, png);
    // A sprite sheet of many frames can be over the limit where one frame is not.
    if (wantPreview && !previewMade && !PreviewSizeAllowed(image.geometry, options.previewScale, made.frames.size()))
        return {Outcome::PreviewNotCreated, options.previewPath,
                "a sheet of " + std::to_string(made.frames.size()) + " frames at this --preview-scale would be over "
                    + std::to_string(kMaxAnimationPixels) + " pixels"};
    // One image: frames are never compressed.
    Compressed compressed;
    if (options.compression != Compression::None && !target.empty())
        compressed = Compress(image, lvgl, options);
    const auto writeTarget = [&]() -> JobResult {
        long osError = 0;
        if (target.empty())
            return {};
        CText c;
        if (options.targetKind == TargetKind::CArray)
            c = {LayoutOf(source, target, options), SourceName(source, options)};
        if (!WriteHeader(made, compressed, c, options, files, osError))
            return WriteRefusal(Outcome::TargetNotCreated, options.headerPath, osError);
        std::string path;
        if (!WriteTarget(made, compressed, c, target, options, files, path, osError))
            return WriteRefusal(Outcome::TargetNotCreated, path, osError);
        return {};
    };
    const auto writePreview = [&]() -> JobResult {
        long osError = 0;
        if (wantPreview && !(previewMade && files.Write(options.previewPath, png.data(), png.size(), osError)))
            return WriteRefusal(Outcome::PreviewNotCreated, options.previewPath, osError);
        return {};
    };
    // Standard output comes last: after a refusal nothing has been written there.
    const bool previewFirst = target == kStandardStream;
    JobResult result = previewFirst ? writePreview() : writeTarget();
    if (result.Succeeded())
        result = previewFirst ? writeTarget() : writePreview();
    if (result.Succeeded()) {
        result.dataBytes = compressed.dataBytes;
        result.blockBytes = compressed.block.size();
        result.rleUnitBytes = compressed.method == Compression::Rle ? RleUnitBytes(image.format) : 0;
    }
    result.delaysMs = std::move(made.delaysMs);
    return result;
}

JobResult CommitJob(JobFiles& files, const PipelineOptions& options, const std::string& depfile)
{
    std::string path;
    long osError = 0;
    if (files.Commit(path, osError))
        return {};
    Outcome outcome = Outcome::TargetNotCreated;
    if (!depfile.empty() && path == depfile)
        outcome = Outcome::DepFileNotCreated;
    else if (!options.previewPath.empty() && path == options.previewPath)
        outcome = Outcome::PreviewNotCreated;
    return WriteRefusal(outcome, path, osError);
}

JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options,
                 const StandardStreams& streams)
{
    SystemFiles files(streams);
    JobResult result = RunJob(source, target, options, files);
    if (result.Succeeded()) {
        JobResult committed = CommitJob(files, options);
        if (!committed.Succeeded()) {
            committed.delaysMs = std::move(result.delaysMs);
            return committed;
        }
    }
    return result;
}
