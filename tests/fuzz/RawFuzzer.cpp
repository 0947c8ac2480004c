// Fuzz target for reading raw files back (--from-raw): the input's first four bytes pick the
// format, byte order, panel options, size and preview, the rest is the raw file.
//
//   byte 0  bit 0: 18-bit; 1: big-endian; 2: BGR; 3: no always-set bit; 4: rounded levels;
//           5: top row first; 6: fit the bytes to the size; 7: a C array with its header
//   byte 1  bits 0-1: turn; 2-3: mirror; 4-5: preview scale (0: none); 6: section and
//           alignment; 7: through standard input
//   byte 2, 3  width - 1, height - 1
//
// A file of one word a pixel of the turned size reads back to exactly its bytes, anything else is
// refused with the size message; the preview shows every word where the panel's row order puts
// it; the C array holds each word as stored; standard input gives what the file gives.
#include "CliRun.h"
#include "Scratch.h"

#include "convert/emit/CArray.h"
#include "convert/panel/Orientation.h"
#include "convert/Pipeline.h"
#include "imaging/Image.h"
#include "imaging/ImageSource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string g_description; // the options of the current input, for a failure's report

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n  options: %s\n", what.c_str(), g_description.c_str());
    std::abort();
}

PipelineOptions OptionsFrom(const std::uint8_t* data)
{
    PipelineOptions options;
    options.fromRaw = true;
    options.format = data[0] & 0x01 ? PixelFormat::Rgb666 : PixelFormat::Rgb565;
    options.byteOrder = data[0] & 0x02 ? ByteOrder::Big : ByteOrder::Little;
    options.panel.bgr = (data[0] & 0x04) != 0;
    options.panel.fixedBit = (data[0] & 0x08) == 0;
    options.panel.levels = data[0] & 0x10 ? Levels::Round : Levels::Truncate;
    options.panel.rows = data[0] & 0x20 ? RowOrder::TopDown : RowOrder::BottomUp;
    options.targetKind = data[0] & 0x80 ? TargetKind::CArray : TargetKind::Raw;
    options.panel.orientation.rotation = static_cast<Rotation>(data[1] & 0x03);
    options.panel.orientation.flip = static_cast<Flip>((data[1] >> 2 & 0x03) % 3);
    options.previewScale = data[1] >> 4 & 0x03;
    if (data[1] & 0x40) {
        options.section = ".extflash.images";
        options.alignment = 32;
    }
    options.geometry = Geometry{1u + data[2], 1u + data[3]};
    return options;
}

std::string Describe(const PipelineOptions& options, std::size_t length)
{
    const Orientation& turn = options.panel.orientation;
    return std::to_string(options.geometry.width) + "x" + std::to_string(options.geometry.height)
         + (options.format == PixelFormat::Rgb666 ? " 18-bit" : " 16-bit")
         + (options.byteOrder == ByteOrder::Big ? " big-endian" : "") + (options.panel.bgr ? " bgr" : "")
         + (options.panel.fixedBit ? "" : " no-fixed-bit") + (options.panel.levels == Levels::Round ? " round" : "")
         + (options.panel.rows == RowOrder::TopDown ? " top-down" : "") + " rotation " + std::to_string(int(turn.rotation))
         + " flip " + std::to_string(int(turn.flip)) + " preview-scale " + std::to_string(options.previewScale)
         + (options.targetKind == TargetKind::CArray ? " c-array" : "") + ", " + std::to_string(length) + " bytes";
}

// Every pixel of the preview is the colour its word shows, scale x scale times.
void CheckPreview(const std::vector<std::uint8_t>& png, const PackedImage& image, unsigned scale)
{
    CxImage decoded;
    MemorySource source(png.data(), png.size());
    if (!decoded.Decode(source, CXIMAGE_FORMAT_PNG))
        Fail("the preview does not decode");
    const ImageBuffer& pixels = decoded.Pixels();
    const Geometry& size = image.geometry;
    if (pixels.Width() != size.width * scale || pixels.Height() != size.height * scale)
        Fail("the preview is not the turned size times the scale");
    const WordLayout layout = image.Layout();
    for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
        const std::uint8_t* bgr = pixels.RowFromTop(y);
        const std::uint32_t* row = image.words.data() + std::size_t{FileRow(image.panel.rows, size.height, y / scale)} * size.width;
        for (std::uint32_t x = 0; x < pixels.Width(); ++x, bgr += 3) {
            const Colour shown = ShownColour(layout, row[x / scale]);
            if (bgr[0] != shown.blue || bgr[1] != shown.green || bgr[2] != shown.red)
                Fail("a preview pixel is not the colour its word shows at " + std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// The C array's initializer holds each word as stored; its header gives the turned size.
void CheckCArray(const std::vector<std::uint8_t>& sourceBytes, const std::vector<std::uint8_t>& headerBytes,
                 const PackedImage& image, const PipelineOptions& options)
{
    const std::string text(sourceBytes.begin(), sourceBytes.end()), header(headerBytes.begin(), headerBytes.end());
    const std::vector<std::uint32_t> values = fuzzing::ArrayValues(sourceBytes);
    if (values.empty())
        Fail("the C array has no initializer");
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i >= image.words.size() || values[i] != StoredWord(image.format, options.byteOrder, image.words[i]))
            Fail("the C array's value " + std::to_string(i) + " is not the word as stored");
    if (values.size() != image.words.size())
        Fail("the C array holds fewer values than pixels");
    if (text.find("#include \"image.h\"") == std::string::npos)
        Fail("the C array does not include its header");
    for (const std::string& macro : {"_WIDTH " + std::to_string(image.geometry.width) + "\n",
                                     "_HEIGHT " + std::to_string(image.geometry.height) + "\n"})
        if (header.find(macro) == std::string::npos)
            Fail("the C header does not give the turned size");
    if (!options.section.empty() && text.find(options.section) == std::string::npos)
        Fail("the C array is not placed in its section");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const fuzzing::ScratchFolder folder("raw");
    static const std::string rawPath = folder.File("input.raw"), targetPath = folder.File("image.c"),
                             headerPath = folder.File("image.h"), previewPath = folder.File("preview.png");

    PipelineOptions options = OptionsFrom(data);
    const Geometry turned = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    const std::size_t expected = turned.PixelCount() * WordSize(options.format);
    std::vector<std::uint8_t> raw(data + 4, data + size);
    if (data[0] & 0x40)
        raw.resize(expected);
    const bool viaStandardInput = (data[1] & 0x80) != 0;
    g_description = Describe(options, raw.size()) + (viaStandardInput ? " on standard input" : "");

    folder.Empty();
    fuzzing::WriteScratch(rawPath, raw.data(), raw.size());

    // The reader itself.
    PackedImage image;
    PipelineOptions asRaw = options;
    asRaw.fromRaw = true;
    SystemFiles disk;
    const Outcome read = PackSource(rawPath, asRaw, disk, image);
    if (read != (raw.size() == expected ? Outcome::Success : Outcome::WrongDimensions))
        Fail("a raw file of " + std::to_string(raw.size()) + " bytes read with outcome " + OutcomeMessage(read).str());
    if (read == Outcome::Success) {
        if (image.geometry.width != turned.width || image.geometry.height != turned.height || image.format != options.format)
            Fail("the raw file was read in another size or format");
        if (RawBytes(image, options.byteOrder) != raw)
            Fail("the raw file's words do not give its bytes back");
    }

    // The job, from the file or from standard input, to a C array or raw target and a preview.
    if (options.previewScale != 0)
        options.previewPath = previewPath;
    if (options.targetKind == TargetKind::CArray)
        options.headerPath = headerPath;
    std::FILE* in = fuzzing::TemporaryStream();
    if (!raw.empty() && std::fwrite(raw.data(), 1, raw.size(), in) != raw.size())
        Fail("cannot make standard input's temporary file");
    std::rewind(in);
    const JobResult job = RunJob(viaStandardInput ? std::string(kStandardStream) : rawPath, targetPath, options,
                                 StandardStreams{in, stdout});
    std::fclose(in);
    if (job.outcome != read)
        Fail("the job's outcome differs from the reader's: " + OutcomeMessage(job.outcome).str());

    const fuzzing::FolderContents files = folder.Contents();
    const std::size_t written = options.previewPath.empty() ? 1 : 2;
    const std::size_t headers = options.targetKind == TargetKind::CArray ? 1 : 0;
    if (files.size() != 1 + (read == Outcome::Success ? written + headers : 0))
        Fail("the job wrote other files than its target, header and preview, or wrote after a refusal");
    if (read != Outcome::Success)
        return 0;
    const std::vector<std::uint8_t>& target = files.at("image.c");
    if (options.targetKind == TargetKind::Raw && target != raw)
        Fail("a raw file converted to a raw target came out changed");
    if (options.targetKind == TargetKind::CArray)
        CheckCArray(target, files.at("image.h"), image, options);
    if (!options.previewPath.empty())
        CheckPreview(files.at("preview.png"), image, options.previewScale);
    return 0;
}
