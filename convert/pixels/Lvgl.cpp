// LVGL's colour format numbers and image headers, written from LVGL's documented layouts.
#include "convert/pixels/Lvgl.h"

#include "framework/Endian.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
// Ties pixel formats to LVGL's colour format numbers and builds or checks the header and grey
// palette that stand before the pixels. FindLvglFormat picks a table row, and the other functions
// take that row to know the version, number and palette size. LvglSizeProblem belongs before
// LvglHeader, which packs the sizes without checking them. LvglPrefix is header plus palette and
// LvglData is palette plus pixels, so joining these two would write the palette twice.
// CheckLvglPrefix goes the other way: it compares a file's start with what LvglPrefix gives for
// the same image.
constexpr LvglFormat kLvglFormats[] = {
    {LvglVersion::V9, PixelFormat::NamedRgb565, 0x12, "RGB565", 0, 0, false},
    {LvglVersion::V9, PixelFormat::Rgb565A8, 0x14, "RGB565A8", 0, 0, false},
    {LvglVersion::V9, PixelFormat::Rgb888, 0x0F, "RGB888", 0, 0, false},
    {LvglVersion::V9, PixelFormat::Argb8888, 0x10, "ARGB8888", 0, 0, false},
    {LvglVersion::V9, PixelFormat::Gray8, 0x06, "L8", 0, 0, false},
    {LvglVersion::V9, PixelFormat::Mono, 0x07, "I1", 2, 0, false},
    {LvglVersion::V9, PixelFormat::Gray2, 0x08, "I2", 4, 0, false},
    {LvglVersion::V9, PixelFormat::Gray4, 0x09, "I4", 16, 0, false},
    {LvglVersion::V8, PixelFormat::NamedRgb565, 4, "TRUE_COLOR", 0, 16, true},
    {LvglVersion::V8, PixelFormat::Argb8565, 5, "TRUE_COLOR_ALPHA", 0, 16, true},
    {LvglVersion::V8, PixelFormat::Argb8888, 5, "TRUE_COLOR_ALPHA", 0, 32, false},
    {LvglVersion::V8, PixelFormat::Rgb565A8, 20, "RGB565A8", 0, 16, false},
    {LvglVersion::V8, PixelFormat::Mono, 7, "INDEXED_1BIT", 2, 0, false},
    {LvglVersion::V8, PixelFormat::Gray2, 8, "INDEXED_2BIT", 4, 0, false},
    {LvglVersion::V8, PixelFormat::Gray4, 9, "INDEXED_4BIT", 16, 0, false},
    {LvglVersion::V8, PixelFormat::Gray8, 10, "INDEXED_8BIT", 256, 0, false},
};

// LV_IMAGE_HEADER_MAGIC
constexpr std::uint8_t kLvgl9Magic = 0x19;
} // namespace

// A version and format pair has at most one row, so the first match is the answer. The reverse
// does not hold: 8.3's number 5 belongs to two formats, which is why FormatNamesOf gathers names
// instead of stopping at a match.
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
    // The first name is tested before the last, so a lone name gets no separator; three names read
    // "a, b or c", and a version without rows gives an empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// The stride tested for 9 includes the panel's row padding. Unpadded argb8888 takes 4 bytes a
// pixel, so a width of 16383 gives 65532 and passes, while 16384 gives 65536 and is refused.
std::string LvglSizeProblem(const LvglFormat& lvgl, const PackedImage& image)
{
    if (lvgl.version == LvglVersion::V8
        && (image.geometry.width > kLvgl8MaxSide || image.geometry.height > kLvgl8MaxSide))
        return "LVGL 8.3 images are at most " + std::to_string(kLvgl8MaxSide) + " x " + std::to_string(kLvgl8MaxSide)
             + " pixels";
    if (lvgl.version == LvglVersion::V9 && ShapeOf(image).stride > kLvgl9MaxStride)
        return "an LVGL 9 image's rows are at most " + std::to_string(kLvgl9MaxStride) + " bytes";
    return std::string();
}

// Sizes are neither masked nor checked here: in 8.3 a width above 2047 would run into the height's
// bits, so LvglSizeProblem has to pass first. The flags go into 9's header alone, as the 8.3 word
// has no place for them.
std::vector<std::uint8_t> LvglHeader(const LvglFormat& lvgl, const PackedImage& image, std::uint16_t flags)
{
    const std::uint32_t width = image.geometry.width, height = image.geometry.height;
    if (lvgl.version == LvglVersion::V8) {
        // cf in bits 0-4, always_zero 5-7, reserved 8-9, w 10-20, h 21-31.
        std::vector<std::uint8_t> header(4);
        // For rgb565 at 240 x 320: 4 | 240 << 10 | 320 << 21 is 0x2803C004, stored as the bytes 04
        // C0 03 28.
        StoreLE32(header.data(), std::uint32_t{lvgl.cf} | width << 10 | height << 21);
        return header;
    }
    // The zero fill also supplies bytes 10 and 11, which nothing below sets and which
    // CheckLvglPrefix requires to be 0.
    std::vector<std::uint8_t> header(12, 0);
    header[0] = kLvgl9Magic;
    header[1] = lvgl.cf;
    StoreLE16(header.data() + 2, flags);
    StoreLE16(header.data() + 4, static_cast<std::uint16_t>(width));
    StoreLE16(header.data() + 6, static_cast<std::uint16_t>(height));
    StoreLE16(header.data() + 8, static_cast<std::uint16_t>(ShapeOf(image).stride));
    return header;
}

namespace {
void AppendPalette(const LvglFormat& lvgl, std::vector<std::uint8_t>& bytes)
{
    for (unsigned i = 0; i < lvgl.paletteEntries; ++i) {
        // Spreads the entries evenly with both ends exact: 4 entries give 0, 85, 170 and 255, and
        // 16 entries go up in steps of 17. A row with no palette never gets here, so the divisor
        // is not reached with 0 entries.
        const auto grey = static_cast<std::uint8_t>(i * 255u / (lvgl.paletteEntries - 1));
        bytes.insert(bytes.end(), {grey, grey, grey, 0xFF});
    }
}
} // namespace

std::vector<std::uint8_t> LvglPrefix(const LvglFormat& lvgl, const PackedImage& image)
{
    std::vector<std::uint8_t> bytes = LvglHeader(lvgl, image);
    AppendPalette(lvgl, bytes);
    return bytes;
}

// The byte order reaches the pixels through RawBytes; the palette is the same bytes in either
// order.
std::vector<std::uint8_t> LvglData(const LvglFormat& lvgl, const PackedImage& image, ByteOrder order)
{
    std::vector<std::uint8_t> data;
    AppendPalette(lvgl, data);
    const std::vector<std::uint8_t> pixels = RawBytes(image, order);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}

namespace {
// The --format names a version writes a colour format number with ("argb8565 or argb8888" for
// 8.3's TRUE_COLOR_ALPHA, which follows the build's colour depth), or empty.
std::string FormatNamesOf(LvglVersion version, unsigned cf, const char*& lvglName)
{
    std::string names;
    for (const LvglFormat& row : kLvglFormats)
        if (row.version == version && row.cf == cf) {
            names += (names.empty() ? "" : " or ") + std::string(FormatOf(row.format).name);
            // Set on a match and otherwise left as the caller had it, so it may be read only when
            // the returned names are not empty.
            lvglName = row.name;
        }
    return names;
}

std::string Size(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
} // namespace

// The tests run from the broadest to the narrowest: length, magic, colour format, flags and
// reserved bits, size, stride, palette. The first that fails sets the reason, so a file of another
// kind is reported as such rather than as one with a wrong size. On Success the reason is left
// untouched.
Outcome CheckLvglPrefix(const LvglFormat& lvgl, const PackedImage& image, const std::uint8_t* bytes, std::size_t size,
                        std::string& reason, std::uint16_t expectedFlags)
{
    const bool v9 = lvgl.version == LvglVersion::V9;
    const std::string what = v9 ? "an LVGL 9 image" : "an LVGL 8.3 image";
    const std::vector<std::uint8_t> expected = LvglPrefix(lvgl, image);
    const std::size_t headerSize = v9 ? 12 : 4;
    // Must come before the header fields are read, since the loads below go up to byte 11 for 9
    // and byte 3 for 8.3.
    if (size < headerSize) {
        reason = "the file is " + std::to_string(size) + " bytes, too short for " + what;
        return Outcome::UnknownFormat;
    }
    // Stride and flags start at 0 because the 8.3 header has neither; for that version the flag
    // tests below then pass only with expectedFlags 0.
    std::uint32_t cf, width, height, stride = 0, flags = 0, rest;
    if (v9) {
        if (bytes[0] != kLvgl9Magic) {
            reason = "not " + what + ": it starts without LVGL 9's magic byte 0x19";
            return Outcome::UnknownFormat;
        }
        cf = bytes[1];
        flags = LoadLE16(bytes + 2);
        width = LoadLE16(bytes + 4);
        height = LoadLE16(bytes + 6);
        stride = LoadLE16(bytes + 8);
        rest = LoadLE16(bytes + 10);
    } else {
        const std::uint32_t word = LoadLE32(bytes);
        cf = word & 0x1F;
        rest = word >> 5 & 0x1F; // always_zero and reserved
        width = word >> 10 & 0x7FF;
        height = word >> 21;
    }
    // Tested before the colour format, as 0x19 would otherwise be taken for 8.3's format number
    // 25. No 8.3 row has that number, so this does not turn away a file written from the table.
    if (!v9 && bytes[0] == kLvgl9Magic) {
        reason = "an LVGL 9 image, not 8.3: read it with --lvgl 9";
        return Outcome::UnknownFormat;
    }
    if (cf != lvgl.cf) {
        const char* written = nullptr;
        const std::string names = FormatNamesOf(lvgl.version, cf, written);
        char number[8];
        std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned>(cf));
        reason = names.empty() ? what + " of colour format " + number + ", which this tool does not read"
                               : what + " of " + written + ", not " + lvgl.name + ": read it with -f " + names;
        return Outcome::UnknownFormat;
    }
    const bool compressed = (expectedFlags & kLvglCompressedFlag) != 0;
    // Asks for exactly the compressed flag and clear reserved bits, so that the advice is given
    // only when compression is the sole difference; other combinations fall to the general message
    // further down.
    if (rest == 0 && flags == kLvglCompressedFlag && !compressed) {
        reason = "a compressed " + what.substr(3) + ": read it with --compress rle or lz4";
        return Outcome::DecodeFailed;
    }
    if (rest == 0 && flags == 0 && compressed) {
        reason = what + " that is not compressed: read it without --compress";
        return Outcome::DecodeFailed;
    }
    if (flags != expectedFlags || rest != 0) {
        reason = what + " with header flags or reserved bits this tool does not write";
        return Outcome::DecodeFailed;
    }
    if (width != image.geometry.width || height != image.geometry.height) {
        reason = what + " of " + Size(width, height) + " pixels, not " + Size(image.geometry.width, image.geometry.height);
        return Outcome::WrongDimensions;
    }
    // The expected stride is read back from the header built above, so it already includes the
    // panel's row alignment.
    if (v9 && stride != LoadLE16(expected.data() + 8)) {
        reason = what + " with rows of " + std::to_string(stride) + " bytes, not " + std::to_string(LoadLE16(expected.data() + 8))
               + " (--row-align)";
        return Outcome::DecodeFailed;
    }
    // The length is tested first so that the comparison stays within the bytes given. For a format
    // without a palette the expected prefix ends at the header and the comparison covers nothing.
    if (!compressed
        && (size < expected.size() || !std::equal(expected.begin() + headerSize, expected.end(), bytes + headerSize))) {
        reason = what + " whose palette is not the grey palette, black to white";
        return Outcome::DecodeFailed;
    }
    return Outcome::Success;
}
