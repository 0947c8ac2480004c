// Pipeline jobs: load, transforms, packing, the target's and preview's bytes, each file written whole.
#include "Pipeline.h"

#include "Background.h"
#include "CArray.h"
#include "Dither.h"
#include "Load.h"
#include "TestCard.h"
#include "TargetName.h"

#include "framework/File.h"
#include "imaging/ImageBuffer.h"

#include <utility>

// A file of that very length is overwritten in place: ext4 flushes a file rewritten after
// truncation when it is closed, and truncating it again, in the next run of a build, waits for
// that flush to end.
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

namespace {
// The source as the C text names it.
std::string SourceName(const std::string& source, const PipelineOptions& options)
{
    return options.testCard ? "the test card" : FileNameOf(source);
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
    const std::string text = CArraySource(image, options.byteOrder, LayoutOf(target, options), SourceName(source, options));
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The header is written first, so that a source which includes it never stands without it.
bool WriteHeader(const PackedImage& image, const std::string& source, const std::string& target,
                 const PipelineOptions& options)
{
    if (options.targetKind != TargetKind::CArray || options.headerPath.empty())
        return true;
    const std::string text = CArrayHeader(image, options.byteOrder, LayoutOf(target, options), SourceName(source, options));
    return WriteNewFile(options.headerPath, std::vector<std::uint8_t>(text.begin(), text.end()));
}
} // namespace

CString JobMessage(const JobResult& result, const Geometry& geometry)
{
    if (result.outcome == Outcome::Success && result.previewNotCreated)
        return kPreviewNotCreatedMessage;
    return OutcomeMessage(result.outcome, geometry);
}

Outcome PackSource(const char* sourcePath, const PipelineOptions& options, PackedImage& image)
{
    ImageBuffer pixels;
    if (options.testCard) {
        if (!DrawTestCard(options.geometry, pixels))
            return Outcome::WrongDimensions;
    } else {
        const Outcome outcome = LoadSource(sourcePath, options.geometry, pixels);
        if (outcome != Outcome::Success)
            return outcome;
    }
    if (options.background)
        BlendOverBackground(pixels, *options.background);
    // Turned first, so that dithering spreads its errors along the panel's own rows.
    OrientImage(options.panel.orientation, pixels);
    if (options.dither)
        DitherToLayout(options.panel.LayoutOf(options.format), pixels);
    image = PackImage(options.format, pixels, options.panel);
    return Outcome::Success;
}

Outcome ReadRawFile(const char* rawPath, const PipelineOptions& options, PackedImage& image)
{
    image.format = options.format;
    image.geometry = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    image.panel = options.panel;
    CFile raw;
    if (!raw.Open(rawPath, CFile::modeRead | CFile::shareDenyNone))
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
