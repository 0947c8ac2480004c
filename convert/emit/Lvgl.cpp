// LVGL's colour format numbers and image headers, written from LVGL's documented layouts.
#include "convert/emit/Lvgl.h"

#include "framework/Endian.h"

#include <iterator>

namespace {
// Describes converted images to LVGL 8 and 9, as binary headers and data or as C source. Each
// table row ties a version and pixel format to LVGL's number and name for it, the colour depth the
// build must have (0 for no demand) and the palette length (0 for none). A row found by
// FindLvglFormat is passed to the other functions, which take their version differences from it.
// LvglSizeProblem belongs before LvglHeader, which packs sizes into narrow fields without checking
// them. WriteLvglSource and LvglHeader describe the same image, and both go with the bytes
// LvglData makes.
constexpr LvglFormat kLvglFormats[] = {
    {LvglVersion::V9, PixelFormat::NamedRgb565, 0x12, "RGB565", 0, 0},
    {LvglVersion::V9, PixelFormat::Rgb565A8, 0x14, "RGB565A8", 0, 0},
    {LvglVersion::V9, PixelFormat::Rgb888, 0x0F, "RGB888", 0, 0},
    {LvglVersion::V9, PixelFormat::Argb8888, 0x10, "ARGB8888", 0, 0},
    {LvglVersion::V9, PixelFormat::Gray8, 0x06, "L8", 0, 0},
    {LvglVersion::V9, PixelFormat::Mono, 0x07, "I1", 0, 2},
    {LvglVersion::V9, PixelFormat::Gray2, 0x08, "I2", 0, 4},
    {LvglVersion::V9, PixelFormat::Gray4, 0x09, "I4", 0, 16},
    {LvglVersion::V8, PixelFormat::NamedRgb565, 4, "TRUE_COLOR", 16, 0},
    {LvglVersion::V8, PixelFormat::Argb8565, 5, "TRUE_COLOR_ALPHA", 16, 0},
    {LvglVersion::V8, PixelFormat::Argb8888, 5, "TRUE_COLOR_ALPHA", 32, 0},
    {LvglVersion::V8, PixelFormat::Rgb565A8, 20, "RGB565A8", 0, 0},
    {LvglVersion::V8, PixelFormat::Mono, 7, "INDEXED_1BIT", 0, 2},
    {LvglVersion::V8, PixelFormat::Gray2, 8, "INDEXED_2BIT", 0, 4},
    {LvglVersion::V8, PixelFormat::Gray4, 9, "INDEXED_4BIT", 0, 16},
    {LvglVersion::V8, PixelFormat::Gray8, 10, "INDEXED_8BIT", 0, 256},
};

// LV_IMAGE_HEADER_MAGIC
constexpr std::uint8_t kLvgl9Magic = 0x19;
} // namespace

// The pair of version and format is the key, as cf alone is not unique: version 8 uses 5 for both
// Argb8565 and Argb8888. The pointer leads into the constant table, so it stays valid and is not
// the caller's to free; null means that version has no row for the format.
const LvglFormat* FindLvglFormat(LvglVersion version, PixelFormat format)
{
    for (const LvglFormat& row : kLvglFormats)
        if (row.version == version && row.format == format)
            return &row;
    return nullptr;
}

std::string LvglFormatNames(LvglVersion version)
{
    std::vector<std::string> names;
    for (const LvglFormat& row : kLvglFormats)
        if (row.version == version)
            names.push_back(FormatOf(row.format).name);
    std::string text;
    // Only the last name gets " or " before it, so three names read "A, B or C"; a single name
    // stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// An empty result means that no limit checked here is exceeded.
std::string LvglSizeProblem(const LvglFormat& lvgl, const PackedImage& image)
{
    // The version 8 header has 11 bits for each side, which hold 2047 at most; a wider image would
    // spill into the height's bits.
    if (lvgl.version == LvglVersion::V8
        && (image.geometry.width > kLvgl8MaxSide || image.geometry.height > kLvgl8MaxSide))
        return "LVGL 8.3 images are at most " + std::to_string(kLvgl8MaxSide) + " x " + std::to_string(kLvgl8MaxSide)
             + " pixels";
    // The stride is stored in 16 bits, so a longer row would be cut short in the header.
    if (lvgl.version == LvglVersion::V9 && ShapeOf(image).stride > kLvgl9MaxStride)
        return "an LVGL 9 image's rows are at most " + std::to_string(kLvgl9MaxStride) + " bytes";
    return std::string();
}

std::vector<std::uint8_t> LvglHeader(const LvglFormat& lvgl, const PackedImage& image)
{
    const std::uint32_t width = image.geometry.width, height = image.geometry.height;
    if (lvgl.version == LvglVersion::V8) {
        // cf in bits 0-4, always_zero 5-7, reserved 8-9, w 10-20, h 21-31.
        std::vector<std::uint8_t> header(4);
        // For cf 4 and 100 x 50 pixels the word is 4 | 100 << 10 | 50 << 21 = 0x06419004, stored
        // as 04 90 41 06. The bits between cf and the width stay zero.
        StoreLE32(header.data(), std::uint32_t{lvgl.cf} | width << 10 | height << 21);
        return header;
    }
    // The last two bytes are not written below and keep this zero.
    std::vector<std::uint8_t> header(12, 0);
    header[0] = kLvgl9Magic;
    header[1] = lvgl.cf;
    StoreLE16(header.data() + 2, 0); // flags
    StoreLE16(header.data() + 4, static_cast<std::uint16_t>(width));
    StoreLE16(header.data() + 6, static_cast<std::uint16_t>(height));
    StoreLE16(header.data() + 8, static_cast<std::uint16_t>(ShapeOf(image).stride));
    return header;
}

std::vector<std::uint8_t> LvglData(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order)
{
    std::vector<std::uint8_t> data;
    // Indexed formats start with a grey ramp from black to white, so a pixel's level serves as its
    // index: 4 entries give 0, 85, 170 and 255. Equal colour bytes make their order irrelevant,
    // and 0xFF makes each entry opaque. With no palette the loop body, and so the division, is
    // never reached; a count of 1 would divide by zero.
    for (unsigned i = 0; i < lvgl.paletteEntries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255u / (lvgl.paletteEntries - 1));
        data.insert(data.end(), {grey, grey, grey, 0xFF});
    }
    const std::vector<std::uint8_t> pixels = RawBytes(image, order);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}

namespace {
// The condition is left for the firmware's build to decide, and both the source and the
// declaration header carry it.
const char kIncludeLvgl[] = "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n";

std::string Comment(const LvglFormat& lvgl, const PackedImage& image, const std::string& name, const std::string& sourceName)
{
    std::string text = "/* " + name + ": " + std::to_string(image.geometry.width) + " x " + std::to_string(image.geometry.height)
                     + " pixels converted by pelmorin-cli";
    // The source name is free text, so it is made harmless to the comment around it; the array
    // name is an identifier already.
    if (!sourceName.empty())
        text += " from " + CommentSafe(sourceName);
    return text + ",\n * an LVGL " + (lvgl.version == LvglVersion::V9 ? "9 image, LV_COLOR_FORMAT_" : "8.3 image, LV_IMG_CF_")
         + lvgl.name + ". */\n";
}
} // namespace

bool WriteLvglSource(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                     const std::string& sourceName, const TextSink& sink)
{
    const bool v9 = lvgl.version == LvglVersion::V9;
    const std::string& name = layout.name;
    std::string text = Comment(lvgl, image, name, sourceName) + kIncludeLvgl + "\n";
    if (!v9 && lvgl.colourDepth != 0) {
        // TRUE_COLOR's pixels follow the build's colour depth (and 16-bit swap): a mismatch would
        // show garbage, so it does not compile.
        text += "#if LV_COLOR_DEPTH != " + std::to_string(lvgl.colourDepth) + "\n#error \"" + name
              + ": converted for LV_COLOR_DEPTH " + std::to_string(lvgl.colourDepth) + "\"\n#endif\n";
        // The pixel bytes are fixed at conversion, so big-endian words need a build with the swap
        // on and little-endian ones a build with it off. An undefined macro counts as 0 in #if and
        // so passes as off.
        if (lvgl.colourDepth == 16) {
            const bool swapped = order == ByteOrder::Big;
            text += std::string(swapped ? "#if !defined(LV_COLOR_16_SWAP) || LV_COLOR_16_SWAP != 1" : "#if LV_COLOR_16_SWAP != 0")
                  + "\n#error \"" + name + ": converted for LV_COLOR_16_SWAP " + (swapped ? "1" : "0") + "\"\n#endif\n";
        }
        text += "\n";
    }
    // The placement lines must come directly before the array, as they apply to the definition
    // that follows.
    text += PlacementLines(layout) + "static const uint8_t " + name + "_map[] = {";
    const std::vector<std::uint8_t> data = LvglData(lvgl, image, order);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0)
            text += "\n   ";
        // Six characters a byte, such as " 0x1A,"; the seventh element is only room for a zero
        // that is not copied.
        char cell[7] = {' ', '0', 'x', "0123456789ABCDEF"[data[i] >> 4], "0123456789ABCDEF"[data[i] & 0xF], ','};
        text.append(cell, 6);
        // Handing over at 64 KiB keeps the text small for large images. Line breaks depend on i,
        // not on the text's length, so a flush does not disturb them.
        if (text.size() >= 64 * 1024) {
            if (!sink(text.data(), text.size()))
                return false;
            text.clear();
        }
    }
    text += "\n};\n\n";
    const std::string type = v9 ? "lv_image_dsc_t" : "lv_img_dsc_t";
    const std::string w = std::to_string(image.geometry.width), h = std::to_string(image.geometry.height);
    // In C++ a const object at file scope is local to its file unless declared extern first; this
    // line lets other files link to it.
    text += "extern const " + type + " " + name + ";\n";
    text += "const " + type + " " + name + " = {\n";
    // The initialisers go by position, so their order must match LVGL's header: magic, cf, flags,
    // width, height, stride, reserved in version 9, and cf, two zero fields, width, height in
    // version 8.
    if (v9)
        text += "    {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_" + std::string(lvgl.name) + ", 0, " + w + ", " + h + ", "
              + std::to_string(ShapeOf(image).stride) + ", 0},\n";
    else
        text += "    {LV_IMG_CF_" + std::string(lvgl.name) + ", 0, 0, " + w + ", " + h + "},\n";
    text += "    sizeof(" + name + "_map),\n    " + name + "_map,\n";
    // The descriptor's trailing members depend on the 9.x minor version, which only the firmware's
    // build knows, so the choice is written out as #if lines.
    if (v9)
        text += "#if LVGL_VERSION_MINOR >= 1\n    NULL,\n#endif\n#if LVGL_VERSION_MINOR >= 3\n    NULL,\n#endif\n";
    text += "};\n";
    // The closing lines are always pending here, so the last piece is never empty.
    return sink(text.data(), text.size());
}

std::string LvglDeclarationHeader(const LvglFormat& lvgl, const CArrayLayout& layout)
{
    std::string guard = "PELMORIN_" + layout.name + "_H";
    // Plain ASCII arithmetic keeps the guard independent of the locale: "logo" gives
    // PELMORIN_LOGO_H.
    for (char& c : guard)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return "#ifndef " + guard + "\n#define " + guard + "\n\n" + kIncludeLvgl + "\n"
         + (lvgl.version == LvglVersion::V9 ? "LV_IMAGE_DECLARE(" : "LV_IMG_DECLARE(") + layout.name + ");\n\n#endif\n";
}
