// The output formats, one row each: what the packer, the raw reader, the preview, the C emitter
// and --help know of a format. Beside them the word layouts a panel may ask for, the channel
// levels, and the packing of colours into words and back.
#pragma once

#include <cstddef>
#include <cstdint>

// The row's index in kFormatRows.
enum class PixelFormat {
    Rgb565, // the dialog's 16
    Rgb666, // the dialog's 18
    NamedRgb565,
    Rgb444,
    Rgb332,
    Rgb666Bytes,
    Rgb888,
    Argb8888,
    Argb8565,
    Rgb565A8,
    Mono,
    Gray2,
    Gray4,
    Gray8,
};

// How a format's pixels lie in the file.
enum class FormatKind {
    Word,         // one word a pixel, in the byte order asked for
    ByteSequence, // a pixel's bytes, highest field first, in a fixed order
    WordAndAlpha, // the colour word in the byte order asked for, then an alpha byte
    PackedBits,   // several pixels a byte, rows (or pages) on byte boundaries
    Planes,       // the colour words of every pixel, then an alpha plane of one byte a pixel
};

// A channel's bits in a pixel's value: the lowest one and how many.
struct ChannelField {
    unsigned shift = 0;
    unsigned bits = 0;

    constexpr std::uint32_t Top() const { return (1u << bits) - 1u; }
};

// Truncate: floor(v * top / 255), as the dialog packs. Shift: v >> (8 - bits), as display
// libraries compute their colours. Round: the nearest level, round(v * top / 255).
enum class Levels { Truncate, Shift, Round };

struct FormatRow {
    PixelFormat format;
    const char* name;          // as --format takes it
    const char* summary;       // its line in --help
    const char* shape;         // how a layout comment names its pixels: "5-6-5 words"
    unsigned bitsPerPixel;     // the bits a pixel's value has (NAME_FORMAT of the dialog's two)
    unsigned wordBytes;        // bytes of a pixel's colour value in the file; 0 for packed bits
    FormatKind kind;
    ChannelField red, green, blue; // --bgr swaps red's and blue's fields; none for grey
    ChannelField alpha;        // the source's alpha, unscaled; none without
    unsigned greyBits;         // a grey level of so many bits at bit 0; 0 for colour
    std::uint32_t fixedBits;   // set in every word unless --no-fixed-bit
    Levels levels;             // the channel levels without --round
    const char* cType;         // the C array's element type
    bool named;                // a display library's format: top row first, NAME_FORMAT its name

    constexpr bool HasAlpha() const { return alpha.bits != 0; }
    constexpr bool IsGrey() const { return greyBits != 0; }
};

inline constexpr FormatRow kFormatRows[] = {
    {PixelFormat::Rgb565, "16", "5-6-5 words of 2 bytes, bit 5 always set (the dialog's; the default)", "5-6-5 words",
     16, 2, FormatKind::Word, {11, 5}, {5, 6}, {0, 5}, {}, 0, 0x20u, Levels::Truncate, "uint16_t", false},
    {PixelFormat::Rgb666, "18", "6-6-6 values in words of 4 bytes, bit 0 always set (the dialog's)", "6-6-6 values",
     18, 4, FormatKind::Word, {12, 6}, {6, 6}, {0, 6}, {}, 0, 0x01u, Levels::Truncate, "uint32_t", false},
    {PixelFormat::NamedRgb565, "rgb565", "5-6-5 words of 2 bytes, as display libraries take them", "5-6-5 words",
     16, 2, FormatKind::Word, {11, 5}, {5, 6}, {0, 5}, {}, 0, 0, Levels::Shift, "uint16_t", true},
    {PixelFormat::Rgb444, "rgb444", "4-4-4 words of 2 bytes, the top 4 bits zero", "4-4-4 words",
     16, 2, FormatKind::Word, {8, 4}, {4, 4}, {0, 4}, {}, 0, 0, Levels::Shift, "uint16_t", true},
    {PixelFormat::Rgb332, "rgb332", "3-3-2 bytes", "3-3-2 bytes",
     8, 1, FormatKind::ByteSequence, {5, 3}, {2, 3}, {0, 2}, {}, 0, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Rgb666Bytes, "rgb666", "three bytes R, G, B, each 6 bits in the top of its byte", "6-6-6 byte triples",
     24, 3, FormatKind::ByteSequence, {18, 6}, {10, 6}, {2, 6}, {}, 0, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Rgb888, "rgb888", "three bytes R, G, B", "8-8-8 byte triples",
     24, 3, FormatKind::ByteSequence, {16, 8}, {8, 8}, {0, 8}, {}, 0, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Argb8888, "argb8888", "8-8-8-8 words of 4 bytes with the source's alpha", "8-8-8-8 words",
     32, 4, FormatKind::Word, {16, 8}, {8, 8}, {0, 8}, {24, 8}, 0, 0, Levels::Shift, "uint32_t", true},
    {PixelFormat::Argb8565, "argb8565", "a 5-6-5 word, then an alpha byte", "5-6-5 words each with an alpha byte",
     24, 2, FormatKind::WordAndAlpha, {11, 5}, {5, 6}, {0, 5}, {16, 8}, 0, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Rgb565A8, "rgb565a8", "a plane of 5-6-5 words, then one of alpha bytes", "a plane of 5-6-5 words and one of alpha bytes",
     16, 2, FormatKind::Planes, {11, 5}, {5, 6}, {0, 5}, {16, 8}, 0, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Mono, "mono", "1 bit a pixel, 8 pixels a byte: lit where the grey level is 128 or more", "1-bit pixels",
     1, 0, FormatKind::PackedBits, {}, {}, {}, {}, 1, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Gray2, "gray2", "2-bit grey levels, 4 pixels a byte", "2-bit grey levels",
     2, 0, FormatKind::PackedBits, {}, {}, {}, {}, 2, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Gray4, "gray4", "4-bit grey levels, 2 pixels a byte", "4-bit grey levels",
     4, 0, FormatKind::PackedBits, {}, {}, {}, {}, 4, 0, Levels::Shift, "uint8_t", true},
    {PixelFormat::Gray8, "gray8", "8-bit grey levels, a byte a pixel", "8-bit grey levels",
     8, 0, FormatKind::PackedBits, {}, {}, {}, {}, 8, 0, Levels::Shift, "uint8_t", true},
};

constexpr const FormatRow& FormatOf(PixelFormat format) { return kFormatRows[static_cast<std::size_t>(format)]; }

// The row --format names so, or nullptr.
const FormatRow* FindFormat(const char* name);

// Bytes of one pixel in the target file.
constexpr std::size_t WordSize(PixelFormat format) { return FormatOf(format).wordBytes; }

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
};
inline bool operator==(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
inline bool operator!=(Colour a, Colour b) { return !(a == b); }

// The bits of a channel whose top level is `top` (2^bits - 1).
constexpr unsigned BitsOfTop(std::uint32_t top)
{
    unsigned bits = 0;
    for (; top != 0; top >>= 1)
        ++bits;
    return bits;
}

// An 8-bit value as a level of a channel whose top level is `top`.
constexpr std::uint32_t ChannelLevel(std::uint8_t value, std::uint32_t top, Levels levels)
{
    // v * top / 255 is never exactly a half (top is odd), so adding 127 rounds to nearest.
    return levels == Levels::Truncate ? value * top / 255u
         : levels == Levels::Shift    ? std::uint32_t{value} >> (8 - BitsOfTop(top))
                                      : (value * top + 127u) / 255u;
}

// The 8-bit value a level stands for: the one that packs back to it. Truncated levels show as
// ceil(q * 255 / top), the smallest such value; rounded ones as round(q * 255 / top); shifted
// ones as the level's bits repeated (full scale is 255).
constexpr std::uint8_t LevelValue(std::uint32_t level, std::uint32_t top, Levels levels)
{
    if (levels == Levels::Shift) {
        const int bits = static_cast<int>(BitsOfTop(top));
        std::uint32_t value = 0;
        for (int filled = 8; filled > 0; filled -= bits)
            value |= filled >= bits ? level << (filled - bits) : level >> (bits - filled);
        return static_cast<std::uint8_t>(value);
    }
    return static_cast<std::uint8_t>(levels == Levels::Truncate ? (level * 255u + top - 1u) / top
                                                                : (level * 255u + top / 2u) / top);
}

// The grey level Y of a colour: BT.601 weights in 16-bit fixed point.
constexpr std::uint8_t GreyOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint8_t>((red * 19595u + green * 38470u + blue * 7471u + 32768u) >> 16);
}

// A format as a panel takes its words: colour order, the always-set bits, the levels, and for
// grey the sense of a set bit.
struct WordLayout {
    PixelFormat format = PixelFormat::Rgb565;
    bool bgr = false;      // blue in red's field, red in blue's
    bool fixedBit = true;  // the row's fixed bits set in every word
    Levels levels = Levels::Truncate;
    bool invert = false;   // grey: top - level stored, for panels whose set bits are ink

    // The format's own layout: as the dialog writes 16 and 18, as libraries take the rest.
    static WordLayout Of(PixelFormat format) { return WordLayout{format, false, true, FormatOf(format).levels}; }
    bool IsPlain() const { return !bgr && fixedBit && levels == Row().levels && !invert; }
    const FormatRow& Row() const { return FormatOf(format); }
    // The fields red and blue take in this layout.
    ChannelField RedField() const { return bgr ? Row().blue : Row().red; }
    ChannelField BlueField() const { return bgr ? Row().red : Row().blue; }
};

// The value of a colour in `layout`, alpha left out (see PackAlpha).
std::uint32_t PackWord(const WordLayout& layout, Colour colour);

// An alpha value's bits in the layout's value; 0 for formats without alpha.
inline std::uint32_t PackAlpha(const WordLayout& layout, std::uint8_t alpha)
{
    return layout.Row().HasAlpha() ? std::uint32_t{alpha} << layout.Row().alpha.shift : 0u;
}

// The alpha a value carries: 255 for formats without alpha.
inline std::uint8_t ShownAlpha(const WordLayout& layout, std::uint32_t value)
{
    return layout.Row().HasAlpha() ? static_cast<std::uint8_t>(value >> layout.Row().alpha.shift) : 255u;
}

// The colour a word shows on a display that takes `layout`, its bits as they stand (an always-set
// bit counts as the level bit it occupies); bits outside the format are ignored. A shown colour
// packs back to the same word in that layout.
Colour ShownColour(const WordLayout& layout, std::uint32_t word);

// A colour word is the OR of one entry per channel, each carrying the fixed bits, so three
// lookups give what PackWord gives, at a third of the cost of scaling each channel. A grey
// layout's entries are the channels' weights, summed for Y, and its level is looked up by Y.
struct LayoutTables {
    std::uint32_t red[256], green[256], blue[256];
    std::uint32_t grey[256];
    bool isGrey = false;

    explicit LayoutTables(const WordLayout& layout);
    std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) const
    {
        return isGrey ? grey[(red[r] + green[g] + blue[b] + 32768u) >> 16] : red[r] | green[g] | blue[b];
    }
};

// The shared tables of a plain layout (WordLayout::Of), made once.
const LayoutTables& TablesOf(const WordLayout& plainLayout);

// The packer: `count` BGR pixels to one word each.
void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
// The same in a format's plain layout, as the dialog packs.
void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
