// The output formats, one row each: what the packer, the raw reader, the preview, the C emitter
// and --help know of a format. Beside them the word layouts a panel may ask for, the channel
// levels, and the packing of colours into words and back.
#pragma once

#include <cstddef>
#include <cstdint>

// The row's index in kFormatRows.
enum class PixelFormat { Rgb565, Rgb666 };

// How a format's pixels lie in the file.
enum class FormatKind {
    Word,         // one little-endian word a pixel
    ByteSequence, // one byte a channel
    PackedBits,   // several pixels a byte
    Planes,       // a plane of colour, then one of alpha
};

// A channel's bits in a word: the lowest one and how many.
struct ChannelField {
    unsigned shift = 0;
    unsigned bits = 0;

    constexpr std::uint32_t Top() const { return (1u << bits) - 1u; }
};

struct FormatRow {
    PixelFormat format;
    const char* name;          // as --format takes it
    const char* summary;       // its line in --help
    const char* shape;         // how a layout comment names its pixels: "5-6-5 words"
    unsigned bitsPerPixel;     // NAME_FORMAT in C output
    unsigned wordBytes;        // bytes a pixel takes in the file
    FormatKind kind;
    ChannelField red, green, blue; // --bgr swaps red's and blue's fields
    std::uint32_t fixedBits;   // set in every word unless --no-fixed-bit
    const char* cType;         // the C array's element type
};

inline constexpr FormatRow kFormatRows[] = {
    {PixelFormat::Rgb565, "16", "5-6-5 words of 2 bytes (the default)", "5-6-5 words", 16, 2, FormatKind::Word,
     {11, 5}, {5, 6}, {0, 5}, 0x20u, "uint16_t"},
    {PixelFormat::Rgb666, "18", "6-6-6 values in words of 4 bytes", "6-6-6 values", 18, 4, FormatKind::Word,
     {12, 6}, {6, 6}, {0, 6}, 0x01u, "uint32_t"},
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

// Truncate: floor(v * top / 255), as the dialog packs. Round: the nearest level, round(v * top / 255).
enum class Levels { Truncate, Round };

// An 8-bit value as a level of a channel whose top level is `top`.
constexpr std::uint32_t ChannelLevel(std::uint8_t value, std::uint32_t top, Levels levels)
{
    // v * top / 255 is never exactly a half (top is odd), so adding 127 rounds to nearest.
    return levels == Levels::Truncate ? value * top / 255u : (value * top + 127u) / 255u;
}

// The 8-bit value a level stands for: the one that packs back to it. Truncated levels show as
// ceil(q * 255 / top), the smallest such value; rounded ones as round(q * 255 / top).
constexpr std::uint8_t LevelValue(std::uint32_t level, std::uint32_t top, Levels levels)
{
    return static_cast<std::uint8_t>(levels == Levels::Truncate ? (level * 255u + top - 1u) / top
                                                                : (level * 255u + top / 2u) / top);
}

// A format as a panel takes its words: colour order, the always-set bits, and the levels.
struct WordLayout {
    PixelFormat format = PixelFormat::Rgb565;
    bool bgr = false;      // blue in red's field, red in blue's
    bool fixedBit = true;  // the row's fixed bits set in every word
    Levels levels = Levels::Truncate;

    // The dialog's own layout for `format`.
    static WordLayout Of(PixelFormat format) { return WordLayout{format}; }
    bool IsPlain() const { return !bgr && fixedBit && levels == Levels::Truncate; }
    const FormatRow& Row() const { return FormatOf(format); }
    // The fields red and blue take in this layout.
    ChannelField RedField() const { return bgr ? Row().blue : Row().red; }
    ChannelField BlueField() const { return bgr ? Row().red : Row().blue; }
};

// The word of a colour in `layout`.
std::uint32_t PackWord(const WordLayout& layout, Colour colour);

// The colour a word shows on a display that takes `layout`, its bits as they stand (an always-set
// bit counts as the level bit it occupies); bits outside the format are ignored. A shown colour
// packs back to the same word in that layout.
Colour ShownColour(const WordLayout& layout, std::uint32_t word);

// A word is the OR of one entry per channel, each carrying the fixed bits, so three lookups give
// what PackWord gives, at a third of the cost of scaling each channel.
struct LayoutTables {
    std::uint32_t red[256], green[256], blue[256];

    explicit LayoutTables(const WordLayout& layout);
    std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) const { return red[r] | green[g] | blue[b]; }
};

// The shared tables of a plain layout (WordLayout::Of), made once.
const LayoutTables& TablesOf(const WordLayout& plainLayout);

// The packer: `count` BGR pixels to one word each.
void PackPixels(const LayoutTables& tables, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
// The same in a format's plain layout, as the dialog packs.
void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words);
