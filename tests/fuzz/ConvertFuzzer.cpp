// Fuzz target for the whole conversion as pelmorin-cli runs it: the input's prefix picks the
// command line's words (ConvertInput.h), its rest is the source, given as a file and on standard
// input. The run goes through the command line's own parser and runner. Checked: the exit status
// and message of usage errors and refusals; only the files the words name are written, and only
// after success; raw targets have the length of their format's file shape (stride, pages,
// planes) and read back as they were written, and a raw file converted to a raw target comes out
// unchanged but for its padding, which is written as zeros; a C array holds the raw file's
// bytes, in words for word formats and bytes for the rest, and names its format (an LVGL image:
// the header and palette the engine writes for it, then the same raw file or C bytes); the preview
// matches the target; standard input gives what the file gives; and without options the command
// line writes what the dialog writes (which alone refuses a JPEG without a JFIF marker).
#include "CliRun.h"
#include "ConvertInput.h"
#include "Scratch.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/emit/CArray.h"
#include "convert/dialog/DialogConversion.h"
#include "convert/panel/Orientation.h"
#include "convert/emit/TargetName.h"
#include "convert/load/RawSource.h"
#include "convert/load/SourceKind.h"
#include "framework/File.h"
#include "imaging/ImageBuffer.h"
#include "imaging/ImageSource.h"

#include "tests/support/Fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {
namespace fs = std::filesystem;
using fuzzing::Fail;
using fuzzing::FolderContents;

// A raw file's words through the tool's own reader; false when its length is not theirs.
bool ReadRaw(const std::vector<std::uint8_t>& raw, ByteOrder order, PackedImage& image)
{
    MemorySource source(raw.data(), raw.size());
    std::string reason;
    return ReadRawSource(source, order, image, reason) == Outcome::Success;
}

// A compressed file or C array's bytes as the same file uncompressed: an LVGL image's header
// without its compressed flag, then the block decoded, which must be exactly the data's length.
std::vector<std::uint8_t> Uncompressed(const std::vector<std::uint8_t>& file, const PipelineOptions& options,
                                       const PackedImage& shaped, bool withHeader, const std::vector<std::string>& args)
{
    const LvglFormat* lvgl = FindLvglFormat(options.lvgl, options.format);
    std::vector<std::uint8_t> whole = lvgl && withHeader ? LvglHeader(*lvgl, shaped) : std::vector<std::uint8_t>();
    const std::size_t header = whole.size();
    const std::size_t size = (lvgl ? LvglPrefix(*lvgl, shaped).size() - LvglHeader(*lvgl, shaped).size() : 0) + ShapeOf(shaped).length;
    if (lvgl && withHeader
        && (file.size() < header || !std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header),
                                                LvglHeader(*lvgl, shaped, kLvglCompressedFlag).begin())))
        Fail("a compressed LVGL image does not start with its header, flagged compressed", args);
    std::vector<std::uint8_t> data;
    std::string reason;
    if (file.size() < header
        || ReadBlock(file.data() + header, file.size() - header, options.compression, RleUnitBytes(options.format), size,
                     data, reason) != Outcome::Success)
        Fail("a compressed output does not decode (" + reason + ")", args);
    whole.insert(whole.end(), data.begin(), data.end());
    return whole;
}

// Bytes of one of a C array's values: a word format's word, else a byte.
std::size_t ElementBytes(PixelFormat format)
{
    const FormatRow& row = FormatOf(format);
    return row.kind == FormatKind::Word ? row.wordBytes : 1;
}

// A C array's values as the bytes a little-endian controller holds; false when a value does not
// fit its element.
bool ArrayBytes(const std::vector<std::uint32_t>& values, std::size_t elementBytes, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    for (const std::uint32_t value : values) {
        if (elementBytes < 4 && value >> (8 * elementBytes) != 0)
            return false;
        for (std::size_t k = 0; k < elementBytes; ++k)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    return true;
}

// The target is made here, with these names; the dialog's comparison runs beside it.
struct Setting {
    fuzzing::ScratchFolder folder{"convert"};
    fuzzing::ConvertPaths paths;
    std::string temporary = fuzzing::ScratchPath(kTemporaryBitmapName);
    std::string dialogTarget = fuzzing::ScratchPath("target-dialog");

    Setting()
    {
        paths = {folder.File("source.img"), folder.File("target.out"), folder.File("target.h"),
                 folder.File("preview.png"), folder.File("target.d"), folder.File("out")};
    }
    // A path's name in the folder; relative paths are taken from it, as the run takes them.
    std::string Name(const std::string& path) const
    {
        return (folder.Path() / path).lexically_normal().lexically_relative(folder.Path()).generic_string();
    }
};

// A valid 120 x 32 bitmap that must never be read by a later run.
const std::vector<std::uint8_t>& StaleBitmap()
{
    static const std::vector<std::uint8_t> bytes = fixtures::EncodeBmp24(fixtures::Blocks(120, 32, 8));
    return bytes;
}

bool IsFile(const std::string& path) { return !path.empty() && path != kStandardStream; }

// The files a successful run writes, by their names in the folder.
std::set<std::string> FilesWritten(const Setting& setting, const CommandLine& line)
{
    std::set<std::string> names;
    if (!line.outDir.empty()) {
        // An animation's frames each have a file, the first always.
        for (const std::string& source : line.sources) {
            const std::string target = line.outDir + "/" + WithExtension(FileNameOf(source), BatchExtension(line));
            names.insert(setting.Name(line.options.filePerFrame ? FrameFileName(target, 0) : target));
        }
    } else {
        for (const std::string* path : {&line.target, &line.options.headerPath, &line.options.previewPath})
            if (IsFile(*path))
                names.insert(setting.Name(*path));
    }
    if (!line.depfile.empty())
        names.insert(setting.Name(line.depfile));
    return names;
}

// A batch's file for a frame after the first: the target's name with "-NNN" (001 or more) where
// the first frame's has "-000".
bool IsLaterFrameFile(const Setting& setting, const CommandLine& line, const std::string& name)
{
    if (!line.options.filePerFrame)
        return false;
    for (const std::string& source : line.sources) {
        const std::string target = setting.Name(line.outDir + "/" + WithExtension(FileNameOf(source), BatchExtension(line)));
        const std::string first = FrameFileName(target, 0);
        const std::size_t at = static_cast<std::size_t>(std::mismatch(target.begin(), target.end(), first.begin()).first - target.begin());
        const std::string head = target.substr(0, at) + "-", tail = target.substr(at);
        if (name.size() < head.size() + 3 + tail.size() || name.compare(0, head.size(), head) != 0
            || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits != "000"
            && (digits.size() == 3 || digits[0] != '0'))
            return true;
    }
    return false;
}

// True for a run a dialog could have made: one file to a raw target of 16 or 18 in the default
// layout.
bool IsDialogJob(const Setting& setting, const CommandLine& line)
{
    const PipelineOptions& options = line.options;
    const Geometry size;
    return !FormatOf(options.format).named && line.outDir.empty() && line.sources.size() == 1
        && line.sources[0] == setting.paths.source && line.target == setting.paths.target && line.depfile.empty() && options.previewPath.empty()
        && options.targetKind == TargetKind::Raw && options.byteOrder == ByteOrder::Little && !options.dither
        && !options.background && !options.fromRaw && !options.frames && options.compression == Compression::None && !options.testCard && options.panel.IsDefault()
        && options.panel.LayoutOf(options.format).IsPlain() && options.geometry.width == size.width
        && options.geometry.height == size.height;
}

// Width and height from a PNG's header chunk; false when it does not start as a PNG does.
bool PngSize(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height)
{
    static const std::uint8_t start[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (png.size() < 24 || !std::equal(std::begin(start), std::end(start), png.begin()))
        return false;
    auto big32 = [&](std::size_t at) { return std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    width = big32(16);
    height = big32(20);
    return true;
}

// What a successful single run wrote: the target's words, read back, and the preview.
void CheckOutputs(const Setting& setting, const fuzzing::ConvertInput& input, const CommandLine& line,
                  const fuzzing::CliRun& run, const FolderContents& after)
{
    const PipelineOptions& options = line.options;
    const std::vector<std::string>& args = input.args;
    auto bytesOf = [&](const std::string& path) -> const std::vector<std::uint8_t>& {
        return path == kStandardStream ? run.out : after.at(setting.Name(path));
    };
    if (line.target != kStandardStream && options.previewPath != kStandardStream && !run.out.empty())
        Fail("a run without - as TARGET or preview wrote to standard output", args);

    PackedImage shaped;
    shaped.format = options.format;
    shaped.geometry = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    shaped.panel = options.panel;
    const FileShape shape = ShapeOf(shaped);
    // An LVGL image's header and palette, before the bytes a raw file would hold.
    const LvglFormat* lvgl = options.lvgl != LvglVersion::None ? FindLvglFormat(options.lvgl, options.format) : nullptr;
    const std::vector<std::uint8_t> prefix = lvgl ? LvglPrefix(*lvgl, shaped) : std::vector<std::uint8_t>();
    const auto withoutPrefix = [&](const std::vector<std::uint8_t>& bytes) {
        if (bytes.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), bytes.begin()))
            Fail("an LVGL image does not start with its header and palette", args);
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size()), bytes.end());
    };

    // How many frames the outputs hold: one without --frames; with it, as many as the first output
    // read shows, the others then holding as many.
    std::size_t frames = options.frames ? 0 : 1;
    const auto countFrames = [&](std::size_t size, std::size_t unit, const char* what) {
        const std::size_t found = unit != 0 && size % unit == 0 ? size / unit : 0;
        if (found == 0 || (frames != 0 && found != frames))
            Fail(std::string(what) + " does not hold a whole number of frames, as many as the other outputs", args);
        frames = found;
    };

    // A compressed target (and source) is checked as the uncompressed one it decodes to.
    const bool compressed = options.compression != Compression::None;
    const auto decoded = [&](const std::vector<std::uint8_t>& bytes, bool withHeader) {
        return compressed ? Uncompressed(bytes, options, shaped, withHeader, args) : bytes;
    };

    // The images the target holds, from the target itself.
    PackedAnimation animation;
    bool imageKnown = false;
    if (!line.target.empty() && options.targetKind == TargetKind::Raw) {
        const std::vector<std::uint8_t> written = decoded(bytesOf(line.target), true);
        const std::size_t unit = prefix.size() + shape.length;
        countFrames(written.size(), unit, "a raw target");
        imageKnown = true;
        for (std::size_t n = 0; n < frames; ++n) {
            const auto start = written.begin() + static_cast<std::ptrdiff_t>(n * unit);
            const std::vector<std::uint8_t> raw = withoutPrefix(std::vector<std::uint8_t>(start, start + static_cast<std::ptrdiff_t>(unit)));
            animation.frames.push_back(shaped);
            if (!ReadRaw(raw, options.byteOrder, animation.frames.back()))
                Fail("a raw target does not read back", args);
            if (RawBytes(animation.frames.back(), options.byteOrder) != raw)
                Fail("a raw target's values, read back, do not give its bytes back", args);
        }
    }
    // A raw source as the tool reads it: its values written again, the padding zero.
    std::vector<std::uint8_t> rawSource;
    if (options.fromRaw) {
        const std::vector<std::uint8_t> pixels = withoutPrefix(decoded(input.source, true));
        const std::size_t count = options.frames ? options.frameCount : 1;
        if (pixels.size() != count * shape.length)
            Fail("a raw source of the wrong length was converted", args);
        for (std::size_t n = 0; n < count; ++n) {
            PackedImage fromRaw = shaped;
            const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(n * shape.length);
            if (!ReadRaw(std::vector<std::uint8_t>(start, start + static_cast<std::ptrdiff_t>(shape.length)), options.byteOrder, fromRaw))
                Fail("a raw source's frame does not read back", args);
            const std::vector<std::uint8_t> bytes = RawBytes(fromRaw, options.byteOrder);
            rawSource.insert(rawSource.end(), bytes.begin(), bytes.end());
        }
    }
    if (options.fromRaw && imageKnown) {
        std::vector<std::uint8_t> written;
        for (const PackedImage& frame : animation.frames) {
            const std::vector<std::uint8_t> bytes = RawBytes(frame, options.byteOrder);
            written.insert(written.end(), bytes.begin(), bytes.end());
        }
        if (written != rawSource)
            Fail("a raw file converted to a raw target came out changed", args);
    }
    if (!line.target.empty() && options.targetKind == TargetKind::CArray && lvgl) {
        // Each data array holds the palette and the pixels: the binary image after its header.
        const std::vector<std::uint8_t>& text = bytesOf(line.target);
        std::vector<std::uint8_t> data(prefix.begin() + (options.lvgl == LvglVersion::V9 ? 12 : 4), prefix.end());
        std::vector<std::uint8_t> values;
        for (std::uint32_t value : fuzzing::ArrayValues(text))
            values.push_back(static_cast<std::uint8_t>(value));
        values = decoded(values, false);
        const std::size_t unit = data.size() + shape.length;
        countFrames(values.size(), unit, "an LVGL source");
        std::vector<std::uint8_t> pixels;
        for (std::size_t n = 0; n < frames; ++n) {
            const auto start = values.begin() + static_cast<std::ptrdiff_t>(n * unit);
            if (!std::equal(data.begin(), data.end(), start))
                Fail("an LVGL source's data is not its palette and pixels", args);
            pixels.insert(pixels.end(), start + static_cast<std::ptrdiff_t>(data.size()), start + static_cast<std::ptrdiff_t>(unit));
        }
        if (options.fromRaw && pixels != rawSource)
            Fail("an LVGL source's pixels differ from the raw source's", args);
    } else if (!line.target.empty() && options.targetKind == TargetKind::CArray) {
        const std::vector<std::uint32_t> values = fuzzing::ArrayValues(bytesOf(line.target));
        // A block's array is of bytes.
        const std::size_t elementBytes = compressed ? 1 : ElementBytes(options.format);
        std::vector<std::uint8_t> bytes;
        if (!ArrayBytes(values, elementBytes, bytes))
            Fail("a C array's value does not fit its element", args);
        bytes = decoded(bytes, false);
        countFrames(bytes.size(), shape.length, "a C array of its format's file shape of the turned size");
        if (options.fromRaw && bytes != rawSource)
            Fail("a C array's values differ from the raw source's bytes", args);
        if (IsFile(options.headerPath)) {
            const std::vector<std::uint8_t>& header = bytesOf(options.headerPath);
            const FormatRow& row = FormatOf(options.format);
            const std::string width = "_WIDTH " + std::to_string(shaped.geometry.width) + "\n";
            const std::string format = "_FORMAT "
                                     + (row.named ? "\"" + std::string(row.name) + "\"" : std::to_string(row.bitsPerPixel)) + "\n";
            std::vector<std::string> macros = {width, format};
            if (options.frames)
                macros.push_back("_FRAMES " + std::to_string(frames) + "\n");
            for (const std::string& macro : macros)
                if (std::search(header.begin(), header.end(), macro.begin(), macro.end()) == header.end())
                    Fail("the C header does not give " + macro.substr(0, macro.size() - 1), args);
        }
    }
    if (!options.previewPath.empty()) {
        const std::vector<std::uint8_t>& png = bytesOf(options.previewPath);
        std::uint32_t width = 0, height = 0;
        const std::size_t frameHeight = std::size_t{shaped.geometry.height} * options.previewScale;
        if (!PngSize(png, width, height) || width != shaped.geometry.width * options.previewScale)
            Fail("the preview is no PNG of the turned width times the scale", args);
        countFrames(height, frameHeight, "the preview, frames of the turned size times the scale,");
        std::vector<std::uint8_t> fromTarget;
        const bool encoded = options.frames ? EncodePreviewPng(animation, options.previewScale, fromTarget)
                                            : !animation.frames.empty() && EncodePreviewPng(animation.frames[0], options.previewScale, fromTarget);
        if (imageKnown && (!encoded || fromTarget != png))
            Fail("the preview differs from the raw target's, read back", args);
    }
    if (!line.depfile.empty()) {
        const std::vector<std::uint8_t>& rule = bytesOf(line.depfile);
        const std::string text(rule.begin(), rule.end());
        std::vector<std::string> named;
        for (const std::string* path : {&line.target, &options.headerPath, &options.previewPath})
            if (!path->empty())
                named.push_back(*path);
        if (!options.testCard)
            named.push_back(line.sources.front());
        if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1)
            Fail("the dependency file is not one rule line", args);
        for (const std::string& path : named)
            if (text.find(path) == std::string::npos)
                Fail("the dependency file leaves out " + path, args);
    }
}

// The same words with the source's - replaced by the file: the same status, message and files.
void CheckStandardInput(Setting& setting, const fuzzing::ConvertInput& input, const CommandLine& line,
                        const fuzzing::CliRun& run, const FolderContents& after)
{
    if (!line.outDir.empty() || line.sources.front() != kStandardStream || input.streamWords.size() != 1
        || line.target == kStandardStream || line.options.previewPath == kStandardStream)
        return;
    // Read from the file, a run that writes that file would write over its own source.
    if (FilesWritten(setting, line).count(setting.Name(setting.paths.source)) != 0)
        return;
    std::vector<std::string> args = input.args;
    args[input.streamWords.front()] = setting.paths.source;
    setting.folder.Empty();
    fuzzing::WriteScratch(setting.paths.source, input.source.data(), input.source.size());
    const fuzzing::CliRun fromFile = fuzzing::RunCli(setting.folder.Path(), args, {});
    // The message names the source as it came, and a raw file's length is known only from a file.
    const auto said = [&](std::string errors, const std::string& name) {
        const std::string prefix = "pelmorin-cli: " + name + ": ";
        if (errors.compare(0, prefix.size(), prefix) == 0)
            errors.replace(0, prefix.size(), "pelmorin-cli: SOURCE: ");
        const std::size_t reason = errors.rfind(" (");
        if (line.options.fromRaw && reason != std::string::npos && errors.compare(errors.size() - 2, 2, ")\n") == 0)
            errors.erase(reason, errors.size() - 1 - reason);
        return errors;
    };
    if (fromFile.status != run.status || said(fromFile.errors, setting.paths.source) != said(run.errors, "standard input"))
        Fail("standard input and the file give different outcomes", input.args);
    FolderContents files = setting.folder.Contents(), piped = after;
    if (line.options.targetKind == TargetKind::CArray) {
        // The C text names its source, which standard input has not.
        for (const std::string* path : {&line.target, &line.options.headerPath})
            if (!path->empty()) {
                files.erase(setting.Name(*path));
                piped.erase(setting.Name(*path));
            }
    }
    if (files != piped)
        Fail("standard input and the file give different files", input.args);
}

// True for a source the dialog's detection (JFIF only) refuses and the others' take as a JPEG.
bool IsJpegOnlyTheDialogRefuses(const std::string& path)
{
    CFile source;
    if (!source.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone))
        return false;
    const bool dialog = DetectSourceKind(source, JpegRule::JfifOnly) == Jpeg;
    source.Seek(0, CFile::begin);
    return !dialog && DetectSourceKind(source, JpegRule::AnyMarker) == Jpeg;
}

// The dialog's conversion of the same source, with a stale temporary bitmap in place.
void CheckAgainstDialog(const Setting& setting, const CommandLine& line, const fuzzing::CliRun& run,
                        const FolderContents& after, const std::vector<std::string>& args)
{
    fuzzing::WriteScratch(setting.temporary, StaleBitmap().data(), StaleBitmap().size());
    std::remove(setting.dialogTarget.c_str());
    const Outcome dialog = ConvertWithTemporaryFile(setting.paths.source.c_str(), setting.temporary.c_str(),
                                                    WriterFor(line.options.format, setting.dialogTarget.c_str()));
    // A JPEG without a JFIF marker: the dialog alone refuses it, unread, whatever the others do.
    if (IsJpegOnlyTheDialogRefuses(setting.paths.source)) {
        std::vector<std::uint8_t> unwritten;
        if (dialog != Outcome::UnknownFormat || fuzzing::ReadScratch(setting.dialogTarget, unwritten))
            Fail("the dialog did not refuse a JPEG without a JFIF marker as of an unknown format", args);
        return;
    }
    if ((dialog == Outcome::Success) != (run.status == kExitOk))
        Fail("the command line's and the dialog's conversions disagree", args);
    // The dialog's text word for word, in context: "pelmorin-cli: SOURCE: TEXT" and maybe " (reason)".
    const std::string said = "pelmorin-cli: " + line.sources[0] + ": " + OutcomeMessage(dialog).str();
    const bool inContext = run.errors.compare(0, said.size(), said) == 0
                        && (run.errors.size() == said.size() + 1
                            || (run.errors.compare(said.size(), 2, " (") == 0 && run.errors.size() > said.size() + 4
                                && run.errors.compare(run.errors.size() - 2, 2, ")\n") == 0));
    if (dialog != Outcome::Success && !inContext)
        Fail("the command line's message differs from the dialog's: " + run.errors, args);
    std::vector<std::uint8_t> fromDialog;
    const bool written = fuzzing::ReadScratch(setting.dialogTarget, fromDialog);
    if (written != (dialog == Outcome::Success))
        Fail("the dialog wrote a target after a refusal, or none after success", args);
    if (written && fromDialog != after.at(setting.Name(line.target)))
        Fail("the command line's and the dialog's conversions wrote different targets", args);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    fuzzing::ConvertInput input = fuzzing::DecodeConvertInput(data, size, setting.paths);
    const std::vector<std::string>& args = input.args;

    CommandLine line;
    std::string problem;
    const bool parsed = ParseCommandLine(args, line, problem);
    if (parsed && input.fitRaw && line.options.fromRaw) {
        PackedImage shaped;
        shaped.format = line.options.format;
        shaped.geometry = OrientedGeometry(line.options.geometry, line.options.panel.orientation.rotation);
        shaped.panel = line.options.panel;
        const std::size_t frames = line.options.frames ? line.options.frameCount : 1;
        input.source.resize(std::min<std::size_t>(ShapeOf(shaped).length * frames, 1u << 20));
        // An LVGL image fitted with its header and palette in front (--help parses without its
        // pairing checked).
        const LvglFormat* lvgl = FindLvglFormat(line.options.lvgl, line.options.format);
        if (lvgl) {
            const std::vector<std::uint8_t> prefix = LvglPrefix(*lvgl, shaped);
            input.source.insert(input.source.begin(), prefix.begin(), prefix.end());
        }
        // A compressed file of those bytes: the data (after an LVGL header) as one block.
        if (line.options.compression != Compression::None) {
            const std::size_t header = lvgl ? LvglHeader(*lvgl, shaped).size() : 0;
            std::vector<std::uint8_t> file = lvgl ? LvglHeader(*lvgl, shaped, kLvglCompressedFlag) : std::vector<std::uint8_t>();
            const std::vector<std::uint8_t> block = CompressBlock(line.options.compression, input.source.data() + header,
                                                                  input.source.size() - header, RleUnitBytes(line.options.format));
            file.insert(file.end(), block.begin(), block.end());
            input.source = std::move(file);
        }
    }
    // Sizes far beyond a small display's are the benchmarks' and the hostile corpus's matter:
    // a test card or raw file of millions of pixels only slows fuzzing down.
    if (parsed && line.options.geometry.PixelCount() > (1u << 18))
        return 0;

    setting.folder.Empty();
    fuzzing::WriteScratch(setting.paths.source, input.source.data(), input.source.size());
    const FolderContents before = setting.folder.Contents();
    const fuzzing::CliRun run = fuzzing::RunCli(setting.folder.Path(), args, input.source);
    const FolderContents after = setting.folder.Contents();

    // The source stays as it was: a run may write it only when the words name it as a file to write
    // and not as a SOURCE of the same run, under any spelling.
    const std::string sourceName = setting.Name(setting.paths.source);
    const std::set<std::string> named = parsed ? FilesWritten(setting, line) : std::set<std::string>();
    const bool readHere = parsed && !line.options.testCard
                       && std::any_of(line.sources.begin(), line.sources.end(),
                                      [&](const std::string& source) { return IsFile(source) && setting.Name(source) == sourceName; });
    if ((named.count(sourceName) == 0 || readHere) && (after.count(sourceName) == 0 || after.at(sourceName) != input.source))
        Fail("the source was modified", args);
    if (!parsed || line.action != CommandLine::Action::Convert) {
        if (after != before)
            Fail("a usage error, the help or the version wrote a file", args);
        if (!parsed && (run.status != kExitUsage || run.errors.compare(0, 14 + problem.size() + 1, "pelmorin-cli: " + problem + "\n") != 0 || !run.out.empty()))
            Fail("a usage error without exit status 2 and its message", args);
        if (parsed && (run.status != kExitOk || run.out.empty() || !run.errors.empty()))
            Fail("the help or the version without exit status 0 and its text", args);
        return 0;
    }

    // Only the files the words name, and only after success.
    for (const auto& [name, bytes] : after)
        if (name != sourceName && named.count(name) == 0 && !(name == "out/" && !line.outDir.empty())
            && !IsLaterFrameFile(setting, line, name))
            Fail("the run wrote " + name + ", which it was not asked to", args);
    if (run.status == kExitRefused) {
        if (run.errors.empty() || run.errors.back() != '\n')
            Fail("a refusal without its message", args);
        if (!line.depfile.empty() && after.count(setting.Name(line.depfile)) != 0)
            Fail("a refused run wrote its dependency file", args);
        if (line.outDir.empty() && (after.size() != before.size() || !run.out.empty()))
            Fail("a refused source left a file or output behind", args);
    } else if (run.status == kExitOk) {
        if (!run.errors.empty())
            Fail("a successful run wrote a message: " + run.errors, args);
        for (const std::string& name : named)
            if (after.count(name) == 0)
                Fail("a successful run did not write " + name, args);
        if (line.outDir.empty())
            CheckOutputs(setting, input, line, run, after);
    } else {
        Fail("exit status " + std::to_string(run.status) + " after the parser accepted the words", args);
    }

    if (IsDialogJob(setting, line))
        CheckAgainstDialog(setting, line, run, after, args);
    CheckStandardInput(setting, input, line, run, after);
    return 0;
}
