// Fuzz target for reading raw files back (--from-raw): the input's first six bytes pick the
// format, byte order, panel options, layout, size and preview, the rest is the raw file.
//
//   byte 0  bit 0: the format's lowest bit (see byte 4); 1: big-endian; 2: BGR; 3: no always-set
//           bit; 4: rounded levels; 5: top row first; 6: fit the bytes to the size; 7: a C
//           array with its header
//   byte 1  bits 0-1: turn; 2-3: mirror; 4-5: preview scale (0: none); 6: section and
//           alignment; 7: through standard input
//   byte 2, 3  width - 1, height - 1
//   byte 4  bits 0-2: the format's row above byte 0's bit 0, modulo the rows (0 and 1: 16 and 18,
//           so that 0 here keeps the first four bytes' meaning from before the formats grew);
//           3: bits filled from bit 0 (--bit-order lsb); 4: pages; 5: inverted grey;
//           6-7: an LVGL binary image (1: version 8.3, 2: 9; 0 and 3: none), when the version
//           draws the format
//   byte 5  row alignment 2^(byte modulo 9)
//
// An LVGL image's file is its header and an indexed image's palette, then the raw file's bytes;
// "fit" (byte 0 bit 6) puts the header and palette LVGL documents in front of the fitted bytes.
// It reads back only when that header and palette are there, and is refused otherwise; its C
// source holds the palette and pixels in NAME_map and describes them in its descriptor.
//
// Options that mean nothing with the format are left out, as the command line refuses them;
// pages are written top page first. The file's shape (rows or pages, stride, alpha plane) is
// worked out here from each format's bits a pixel, apart from the engine's. A file of that length
// reads back: each pixel's value is the bits the layout puts where it says, and written again it
// gives the file's bytes with its padding (bytes past a row, bits past its last pixel or the last
// page's rows) zeroed; anything else is refused with the size message. The preview shows each
// value where the row order puts it (a grey level as that grey, the alpha as stored); the C
// array holds the raw file's bytes in values of its element type (words of word formats, bytes
// of the rest) and its header the turned size, NAME_STRIDE and NAME_FORMAT; standard input gives
// what the file gives.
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
#include <iterator>
#include <string>

namespace {
std::string g_description; // the options of the current input, for a failure's report

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n  options: %s\n", what.c_str(), g_description.c_str());
    std::abort();
}

constexpr std::size_t kHeaderBytes = 6;

PipelineOptions OptionsFrom(const std::uint8_t* data)
{
    PipelineOptions options;
    options.fromRaw = true;
    options.format = kFormatRows[((data[4] & 0x07u) << 1 | (data[0] & 0x01u)) % std::size(kFormatRows)].format;
    const FormatRow& row = FormatOf(options.format);
    const bool packed = row.kind == FormatKind::PackedBits;
    const bool words = !packed && row.kind != FormatKind::ByteSequence;
    options.byteOrder = (data[0] & 0x02) && words ? ByteOrder::Big : ByteOrder::Little;
    options.panel.bgr = (data[0] & 0x04) != 0 && !row.IsGrey();
    options.panel.fixedBit = (data[0] & 0x08) == 0 || row.fixedBits == 0;
    options.panel.levels = data[0] & 0x10 ? Levels::Round : Levels::Truncate;
    options.panel.pages = (data[4] & 0x10) != 0 && options.format == PixelFormat::Mono;
    options.panel.rows = (data[0] & 0x20) || options.panel.pages ? RowOrder::TopDown : RowOrder::BottomUp;
    options.panel.bitOrder = (data[4] & 0x08) && packed ? BitOrder::LsbFirst : BitOrder::MsbFirst;
    options.panel.invert = (data[4] & 0x20) != 0 && row.IsGrey();
    options.panel.rowAlign = 1u << data[5] % 9;
    options.targetKind = data[0] & 0x80 ? TargetKind::CArray : TargetKind::Raw;
    options.panel.orientation.rotation = static_cast<Rotation>(data[1] & 0x03);
    options.panel.orientation.flip = static_cast<Flip>((data[1] >> 2 & 0x03) % 3);
    options.previewScale = data[1] >> 4 & 0x03;
    if (data[1] & 0x40) {
        options.section = ".extflash.images";
        options.alignment = 32;
    }
    options.geometry = Geometry{1u + data[2], 1u + data[3]};
    const auto lvgl = static_cast<LvglVersion>(data[4] >> 6 == 1 ? 8 : data[4] >> 6 == 2 ? 9 : 0);
    if (lvgl != LvglVersion::None && FindLvglFormat(lvgl, options.format)) {
        // LVGL fixes the row, bit and byte order and brings its own palette; 8.3 has no stride.
        options.lvgl = lvgl;
        options.panel.rows = RowOrder::TopDown;
        options.panel.bitOrder = BitOrder::MsbFirst;
        options.panel.pages = options.panel.invert = false;
        options.panel.bgr = options.format == PixelFormat::Rgb888;
        const bool swap16 = options.format == PixelFormat::NamedRgb565 || options.format == PixelFormat::Argb8565;
        if (lvgl == LvglVersion::V9 || !swap16)
            options.byteOrder = ByteOrder::Little;
        if (lvgl == LvglVersion::V8)
            options.panel.rowAlign = 1;
    }
    return options;
}

// The header and palette LVGL documents for an image of this format, turned size and stride:
// formats.md's colour format numbers, written out here apart from the engine's table.
std::vector<std::uint8_t> LvglPrefixOf(const PipelineOptions& options, const Geometry& size, std::size_t stride)
{
    struct Pairing {
        LvglVersion version;
        PixelFormat format;
        std::uint8_t cf;
        unsigned paletteEntries;
    };
    static const Pairing pairings[] = {
        {LvglVersion::V9, PixelFormat::NamedRgb565, 0x12, 0}, {LvglVersion::V9, PixelFormat::Rgb565A8, 0x14, 0},
        {LvglVersion::V9, PixelFormat::Rgb888, 0x0F, 0},      {LvglVersion::V9, PixelFormat::Argb8888, 0x10, 0},
        {LvglVersion::V9, PixelFormat::Gray8, 0x06, 0},       {LvglVersion::V9, PixelFormat::Mono, 0x07, 2},
        {LvglVersion::V9, PixelFormat::Gray2, 0x08, 4},       {LvglVersion::V9, PixelFormat::Gray4, 0x09, 16},
        {LvglVersion::V8, PixelFormat::NamedRgb565, 4, 0},    {LvglVersion::V8, PixelFormat::Argb8565, 5, 0},
        {LvglVersion::V8, PixelFormat::Argb8888, 5, 0},       {LvglVersion::V8, PixelFormat::Rgb565A8, 20, 0},
        {LvglVersion::V8, PixelFormat::Mono, 7, 2},           {LvglVersion::V8, PixelFormat::Gray2, 8, 4},
        {LvglVersion::V8, PixelFormat::Gray4, 9, 16},         {LvglVersion::V8, PixelFormat::Gray8, 10, 256},
    };
    const Pairing* pairing = nullptr;
    for (const Pairing& p : pairings)
        if (p.version == options.lvgl && p.format == options.format)
            pairing = &p;
    if (!pairing)
        Fail("an LVGL pairing the harness does not know");
    std::vector<std::uint8_t> bytes;
    const auto le16 = [&](std::size_t v) { bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    if (options.lvgl == LvglVersion::V9) {
        bytes = {0x19, pairing->cf, 0, 0};
        le16(size.width);
        le16(size.height);
        le16(stride);
        le16(0);
    } else {
        const std::uint32_t word = pairing->cf | size.width << 10 | size.height << 21;
        bytes = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16), std::uint8_t(word >> 24)};
    }
    for (unsigned i = 0; i < pairing->paletteEntries; ++i) {
        const auto grey = static_cast<std::uint8_t>(255 * i / (pairing->paletteEntries - 1));
        bytes.insert(bytes.end(), {grey, grey, grey, 0xFF});
    }
    return bytes;
}

std::string Describe(const PipelineOptions& options, std::size_t length)
{
    const Orientation& turn = options.panel.orientation;
    const PanelFit& panel = options.panel;
    return std::to_string(options.geometry.width) + "x" + std::to_string(options.geometry.height) + " -f "
         + FormatOf(options.format).name + (panel.bitOrder == BitOrder::LsbFirst ? " lsb" : "")
         + (panel.pages ? " pages" : "") + (panel.invert ? " invert" : "") + " row-align " + std::to_string(panel.rowAlign)
         + (options.byteOrder == ByteOrder::Big ? " big-endian" : "") + (options.panel.bgr ? " bgr" : "")
         + (options.panel.fixedBit ? "" : " no-fixed-bit") + (options.panel.levels == Levels::Round ? " round" : "")
         + (options.panel.rows == RowOrder::TopDown ? " top-down" : "") + " rotation " + std::to_string(int(turn.rotation))
         + " flip " + std::to_string(int(turn.flip)) + " preview-scale " + std::to_string(options.previewScale)
         + (options.targetKind == TargetKind::CArray ? " c-array" : "")
         + (options.lvgl == LvglVersion::None ? "" : options.lvgl == LvglVersion::V8 ? " lvgl 8" : " lvgl 9") + ", "
         + std::to_string(length) + " bytes";
}

// How a format's file lies, from formats.md's table rather than the engine's: the bits a pixel
// takes in a row (the colour plane's for rgb565a8) and the bytes of a C array's values.
struct Stored {
    unsigned rowBits;
    unsigned elementBytes;
    bool alphaPlane;
};

Stored StoredOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb565: return {16, 2, false};
    case PixelFormat::Rgb666: return {32, 4, false};
    case PixelFormat::NamedRgb565: return {16, 2, false};
    case PixelFormat::Rgb444: return {16, 2, false};
    case PixelFormat::Rgb332: return {8, 1, false};
    case PixelFormat::Rgb666Bytes: return {24, 1, false};
    case PixelFormat::Rgb888: return {24, 1, false};
    case PixelFormat::Argb8888: return {32, 4, false};
    case PixelFormat::Argb8565: return {24, 1, false};
    case PixelFormat::Rgb565A8: return {16, 1, true};
    case PixelFormat::Mono: return {1, 1, false};
    case PixelFormat::Gray2: return {2, 1, false};
    case PixelFormat::Gray4: return {4, 1, false};
    case PixelFormat::Gray8: return {8, 1, false};
    }
    Fail("a format the harness does not know: " + std::to_string(static_cast<int>(format)));
}

// The file of one format, size and panel: its rows (pages), their stride, the alpha plane's rows,
// and for every byte the bits that hold pixels (the rest is padding).
struct FileLayout {
    std::size_t rowBytes = 0, stride = 0, rows = 0, alphaStride = 0;
    std::vector<std::uint8_t> used;
};

FileLayout LayoutOf(PixelFormat format, const Geometry& size, const PanelFit& panel)
{
    const Stored stored = StoredOf(format);
    FileLayout layout;
    const bool pages = panel.pages;
    const bool lsb = panel.bitOrder == BitOrder::LsbFirst;
    layout.rows = pages ? (size.height + 7) / 8 : size.height;
    layout.rowBytes = pages ? size.width : (std::size_t{size.width} * stored.rowBits + 7) / 8;
    layout.stride = (layout.rowBytes + panel.rowAlign - 1) / panel.rowAlign * panel.rowAlign;
    layout.alphaStride = stored.alphaPlane ? layout.stride / 2 : 0;
    layout.used.assign((layout.stride + layout.alphaStride) * layout.rows, 0);
    for (std::size_t r = 0; r < layout.rows; ++r) {
        std::uint8_t* row = layout.used.data() + r * layout.stride;
        std::fill(row, row + layout.rowBytes, 0xFF);
        // The bits of a row's last byte before the padding, or of each byte of a page (fewer in
        // a last page of fewer than 8 rows), at the end the bit order fills first.
        const auto bits = static_cast<unsigned>(pages ? std::min<std::size_t>(8, size.height - 8 * r)
                                                      : std::size_t{size.width} * stored.rowBits - 8 * (layout.rowBytes - 1));
        const std::uint8_t partial = static_cast<std::uint8_t>(lsb ? (1u << bits) - 1u : 0xFFu << (8 - bits));
        if (pages)
            std::fill(row, row + layout.rowBytes, partial);
        else
            row[layout.rowBytes - 1] = partial;
        if (stored.alphaPlane) {
            std::uint8_t* alpha = layout.used.data() + layout.stride * layout.rows + r * layout.alphaStride;
            std::fill(alpha, alpha + size.width, 0xFF);
        }
    }
    return layout;
}

// Pixel x of the file's row (page row) i, from the file's bytes where the layout puts them.
std::uint32_t ValueAt(const std::vector<std::uint8_t>& raw, const FileLayout& layout, const PackedImage& image,
                      ByteOrder order, std::uint32_t x, std::uint32_t i)
{
    const FormatRow& row = FormatOf(image.format);
    const Stored stored = StoredOf(image.format);
    const bool lsb = image.panel.bitOrder == BitOrder::LsbFirst;
    auto word = [&](const std::uint8_t* at, unsigned bytes) {
        std::uint32_t value = 0;
        for (unsigned k = 0; k < bytes; ++k)
            value |= std::uint32_t{at[order == ByteOrder::Big ? bytes - 1 - k : k]} << (8 * k);
        return value;
    };
    if (image.panel.pages) {
        const std::uint8_t byte = raw[i / 8 * layout.stride + x];
        return byte >> (lsb ? i % 8 : 7 - i % 8) & 1u;
    }
    const std::uint8_t* line = raw.data() + std::size_t{i} * layout.stride;
    switch (row.kind) {
    case FormatKind::Word:
        return word(line + std::size_t{x} * stored.rowBits / 8, stored.rowBits / 8);
    case FormatKind::ByteSequence: {
        // Highest field first.
        std::uint32_t value = 0;
        for (unsigned k = 0; k < stored.rowBits / 8; ++k)
            value = value << 8 | line[std::size_t{x} * stored.rowBits / 8 + k];
        return value;
    }
    case FormatKind::WordAndAlpha:
        return word(line + std::size_t{x} * 3, 2) | std::uint32_t{line[std::size_t{x} * 3 + 2]} << row.alpha.shift;
    case FormatKind::Planes: {
        const std::uint8_t alpha = raw[layout.stride * layout.rows + std::size_t{i} * layout.alphaStride + x];
        return word(line + std::size_t{x} * 2, 2) | std::uint32_t{alpha} << row.alpha.shift;
    }
    case FormatKind::PackedBits: {
        const unsigned bits = stored.rowBits, offset = x * bits % 8;
        return line[std::size_t{x} * bits / 8] >> (lsb ? offset : 8 - bits - offset) & ((1u << bits) - 1u);
    }
    }
    return 0;
}

// Every pixel of the preview is the colour its value shows, scale x scale times: a grey level as
// that grey (the level's share of 255, turned over for inverted grey), an alpha as stored.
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
    const FormatRow& row = layout.Row();
    if (pixels.HasAlpha() != row.HasAlpha())
        Fail(row.HasAlpha() ? "the preview of an alpha format has no alpha" : "the preview has an alpha it does not need");
    const std::uint32_t top = (1u << row.greyBits) - 1u;
    for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
        const std::uint8_t* bgr = pixels.RowFromTop(y);
        const std::uint8_t* alpha = row.HasAlpha() ? pixels.AlphaRowFromTop(y) : nullptr;
        const std::uint32_t* values = image.words.data() + std::size_t{FileRow(image.panel.rows, size.height, y / scale)} * size.width;
        for (std::uint32_t x = 0; x < pixels.Width(); ++x, bgr += 3) {
            const std::uint32_t value = values[x / scale];
            Colour shown = ShownColour(layout, value);
            if (row.IsGrey()) {
                const std::uint32_t level = (value & top) ^ (layout.invert ? top : 0u);
                const auto grey = static_cast<std::uint8_t>(level * (255u / top));
                shown = {grey, grey, grey};
            }
            if (bgr[0] != shown.blue || bgr[1] != shown.green || bgr[2] != shown.red)
                Fail("a preview pixel is not the colour its value shows at " + std::to_string(x) + "," + std::to_string(y));
            if (alpha && alpha[x] != static_cast<std::uint8_t>(value >> row.alpha.shift))
                Fail("a preview pixel's alpha is not its value's at " + std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// The C array's initializer holds the raw file's bytes in values of its element type; its header
// gives the turned size, the stride (for every named format and every padded one) and the format.
void CheckCArray(const std::vector<std::uint8_t>& sourceBytes, const std::vector<std::uint8_t>& headerBytes,
                 const PackedImage& image, const PipelineOptions& options, const FileLayout& layout,
                 const std::vector<std::uint8_t>& file)
{
    const std::string text(sourceBytes.begin(), sourceBytes.end()), header(headerBytes.begin(), headerBytes.end());
    const FormatRow& row = FormatOf(image.format);
    const unsigned elementBytes = StoredOf(image.format).elementBytes;
    const std::vector<std::uint32_t> values = fuzzing::ArrayValues(sourceBytes);
    if (values.empty())
        Fail("the C array has no initializer");
    if (values.size() * elementBytes != file.size())
        Fail("the C array holds " + std::to_string(values.size()) + " values, not the file's "
             + std::to_string(file.size()) + " bytes");
    for (std::size_t i = 0; i < values.size(); ++i)
        for (unsigned k = 0; k < 4; ++k) {
            const auto byte = static_cast<std::uint8_t>(values[i] >> (8 * k));
            if (k < elementBytes ? byte != file[i * elementBytes + k] : byte != 0)
                Fail("the C array's value " + std::to_string(i) + " is not the file's bytes");
        }
    const std::string type = "const uint" + std::to_string(8 * elementBytes) + "_t ";
    if (text.find(type) == std::string::npos || header.find("extern " + type) == std::string::npos)
        Fail("the C array is not of " + type);
    if (text.find("#include \"image.h\"") == std::string::npos)
        Fail("the C array does not include its header");
    const std::string format = row.named ? "\"" + std::string(row.name) + "\"" : std::to_string(row.bitsPerPixel);
    for (const std::string& macro : {"_WIDTH " + std::to_string(image.geometry.width) + "\n",
                                     "_HEIGHT " + std::to_string(image.geometry.height) + "\n", "_FORMAT " + format + "\n"})
        if (header.find(macro) == std::string::npos)
            Fail("the C header does not give " + macro.substr(0, macro.size() - 1));
    // The dialog's two formats keep their old header unless their rows are padded.
    const bool strideGiven = row.named || image.panel.rowAlign > 1;
    const std::string stride = "_STRIDE " + std::to_string(layout.stride) + "\n";
    if ((header.find(stride) != std::string::npos) != strideGiven
        || (!strideGiven && header.find("_STRIDE") != std::string::npos))
        Fail(strideGiven ? "the C header does not give " + stride.substr(0, stride.size() - 1) : "the C header gives a stride");
    if (!options.section.empty() && text.find(options.section) == std::string::npos)
        Fail("the C array is not placed in its section");
}
// An LVGL image's C source: NAME_map holds the palette and the pixels (the binary file after its
// header), in the section asked for; the descriptor gives the header's fields and the data's
// size, and the header declares it.
void CheckLvglSource(const std::vector<std::uint8_t>& sourceBytes, const std::vector<std::uint8_t>& headerBytes,
                     const PipelineOptions& options, const Geometry& size, const FileLayout& layout,
                     const std::vector<std::uint8_t>& prefix, const std::vector<std::uint8_t>& pixels)
{
    const std::string text(sourceBytes.begin(), sourceBytes.end()), header(headerBytes.begin(), headerBytes.end());
    const bool v9 = options.lvgl == LvglVersion::V9;
    std::vector<std::uint8_t> data(prefix.begin() + (v9 ? 12 : 4), prefix.end());
    data.insert(data.end(), pixels.begin(), pixels.end());
    const std::size_t start = text.find("static const uint8_t image_map[] = {"), end = text.find("};", start);
    if (start == std::string::npos || end == std::string::npos)
        Fail("the LVGL source has no image_map");
    std::vector<std::uint8_t> values;
    for (std::size_t at = text.find("0x", start); at < end; at = text.find("0x", at + 2))
        values.push_back(static_cast<std::uint8_t>(std::strtoul(text.c_str() + at, nullptr, 16)));
    if (values != data)
        Fail("the LVGL source's image_map is not the binary image's data");
    const std::string w = std::to_string(size.width), h = std::to_string(size.height);
    const std::string fields = v9 ? ", 0, " + w + ", " + h + ", " + std::to_string(layout.stride) + ", 0},\n"
                                  : ", 0, 0, " + w + ", " + h + "},\n";
    const std::string descriptor = v9 ? "const lv_image_dsc_t image = {\n" : "const lv_img_dsc_t image = {\n";
    if (text.find(descriptor) == std::string::npos || text.find(fields, text.find(descriptor)) == std::string::npos
        || text.find("sizeof(image_map),\n    image_map,\n") == std::string::npos)
        Fail("the LVGL descriptor does not give the image's size, stride and data");
    if (header.find(v9 ? "LV_IMAGE_DECLARE(image);" : "LV_IMG_DECLARE(image);") == std::string::npos)
        Fail("the LVGL header does not declare the image");
    if (!options.section.empty() && text.find(options.section) == std::string::npos)
        Fail("the LVGL source's data is not placed in its section");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    static const fuzzing::ScratchFolder folder("raw");
    static const std::string rawPath = folder.File("input.raw"), targetPath = folder.File("image.c"),
                             headerPath = folder.File("image.h"), previewPath = folder.File("preview.png");

    PipelineOptions options = OptionsFrom(data);
    const Geometry turned = OrientedGeometry(options.geometry, options.panel.orientation.rotation);
    const FileLayout layout = LayoutOf(options.format, turned, options.panel);
    const std::size_t expected = layout.used.size();
    const std::vector<std::uint8_t> prefix =
        options.lvgl != LvglVersion::None ? LvglPrefixOf(options, turned, layout.stride) : std::vector<std::uint8_t>();
    std::vector<std::uint8_t> raw(data + kHeaderBytes, data + size);
    if (data[0] & 0x40) {
        raw.resize(expected);
        raw.insert(raw.begin(), prefix.begin(), prefix.end());
    }
    // An LVGL image reads back only with the header and palette LVGL documents in front.
    const bool fits = raw.size() == prefix.size() + expected && std::equal(prefix.begin(), prefix.end(), raw.begin());
    const std::vector<std::uint8_t> pixels(fits ? raw.begin() + static_cast<std::ptrdiff_t>(prefix.size()) : raw.end(), raw.end());
    const bool viaStandardInput = (data[1] & 0x80) != 0;
    g_description = Describe(options, raw.size()) + (viaStandardInput ? " on standard input" : "");

    const FileShape shape = ShapeOf(options.format, turned, options.panel);
    if (shape.length != expected || shape.stride != layout.stride || shape.rows != layout.rows)
        Fail("the engine's file shape (" + std::to_string(shape.rows) + " rows of " + std::to_string(shape.stride) + ", "
             + std::to_string(shape.length) + " bytes) is not the layout's (" + std::to_string(layout.rows) + " rows of "
             + std::to_string(layout.stride) + ", " + std::to_string(expected) + " bytes)");
    // The pixels as the tool writes them again: their padding zero.
    std::vector<std::uint8_t> written(pixels.size());
    if (fits)
        for (std::size_t i = 0; i < expected; ++i)
            written[i] = pixels[i] & layout.used[i];

    folder.Empty();
    fuzzing::WriteScratch(rawPath, raw.data(), raw.size());

    // The reader itself.
    PackedImage image;
    PipelineOptions asRaw = options;
    asRaw.fromRaw = true;
    SystemFiles disk;
    std::string reason;
    const Outcome read = PackSource(rawPath, asRaw, disk, image, &reason);
    // Whatever differs in an LVGL image's header is refused; a plain raw file can only be too short or too long.
    const bool refusedRightly = options.lvgl != LvglVersion::None
                                  ? read == Outcome::UnknownFormat || read == Outcome::WrongDimensions || read == Outcome::DecodeFailed
                                  : read == Outcome::WrongDimensions;
    if (fits ? read != Outcome::Success : !refusedRightly || reason.empty())
        Fail("a raw file of " + std::to_string(raw.size()) + " bytes read with outcome " + OutcomeMessage(read).str() + " ("
             + reason + ")");
    if (read == Outcome::Success) {
        if (image.geometry.width != turned.width || image.geometry.height != turned.height || image.format != options.format)
            Fail("the raw file was read in another size or format");
        if (image.words.size() != turned.PixelCount())
            Fail("the raw file gave " + std::to_string(image.words.size()) + " values, not one a pixel");
        for (std::uint32_t i = 0; i < turned.height; ++i)
            for (std::uint32_t x = 0; x < turned.width; ++x)
                if (image.words[std::size_t{i} * turned.width + x] != ValueAt(pixels, layout, image, options.byteOrder, x, i))
                    Fail("pixel " + std::to_string(x) + " of the file's row " + std::to_string(i)
                         + " was read from other bits than the layout's");
        if (RawBytes(image, options.byteOrder) != written)
            Fail("the raw file's values do not give its bytes back, its padding zero");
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
    const std::size_t outputs = options.previewPath.empty() ? 1 : 2;
    const std::size_t headers = options.targetKind == TargetKind::CArray ? 1 : 0;
    if (files.size() != 1 + (read == Outcome::Success ? outputs + headers : 0))
        Fail("the job wrote other files than its target, header and preview, or wrote after a refusal");
    if (read != Outcome::Success)
        return 0;
    const std::vector<std::uint8_t>& target = files.at("image.c");
    std::vector<std::uint8_t> file = prefix;
    file.insert(file.end(), written.begin(), written.end());
    if (options.targetKind == TargetKind::Raw && target != file)
        Fail("a raw file converted to a raw target came out changed (other than its padding zeroed)");
    if (options.targetKind == TargetKind::CArray && options.lvgl != LvglVersion::None)
        CheckLvglSource(target, files.at("image.h"), options, turned, layout, prefix, written);
    else if (options.targetKind == TargetKind::CArray)
        CheckCArray(target, files.at("image.h"), image, options, layout, written);
    if (!options.previewPath.empty())
        CheckPreview(files.at("preview.png"), image, options.previewScale);
    return 0;
}
