// The packing formulas and the panel's turns written out independently of the engine, from the
// bit positions and formulas as documented.
#include "Oracle.h"

#include <cmath>

namespace oracle {
namespace {
// Computes the words, colours, pictures and file bytes that tests expect, with plain arithmetic
// and no state kept between calls. For panel words, FieldsOf places the channels, Word and Shown
// convert between colours and words through it, and Raw writes a picture already turned by
// Oriented. The Expected functions take the same route with the layout WordLayout::Of gives. The
// named formats go separately: one NamedOptions yields both the command line, through Args, and
// the expected bytes, through NamedRaw.
std::size_t SizeOf(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? 2 : 4;
}
} // namespace

// The fixed bit lies inside a colour field rather than beside one: bit 5 is green's lowest bit in
// the 16-bit word, and bit 0 is the lowest bit of whichever colour sits low in the 18-bit word.
Fields FieldsOf(const WordLayout& layout)
{
    // 16: red 15-11, green 10-5, blue 4-0 (blue and red exchanged with BGR), bit 5 always set.
    // 18: red 17-12, green 11-6, blue 5-0 (likewise), bit 0 always set.
    if (layout.format == PixelFormat::Rgb565)
        return layout.bgr ? Fields{0, 5, 11, 5, 1u << 5} : Fields{11, 5, 0, 5, 1u << 5};
    return layout.bgr ? Fields{0, 6, 12, 6, 1u} : Fields{12, 6, 0, 6, 1u};
}

namespace {
unsigned Level(std::uint8_t value, unsigned bits, Levels levels)
{
    // For value 128 in 5 bits, 128 x 31 / 255 is 15.56, which truncates to level 15 and rounds to
    // 16.
    const double exact = value * double((1u << bits) - 1) / 255.0;
    return static_cast<unsigned>(levels == Levels::Round ? std::floor(exact + 0.5) : std::floor(exact));
}

std::uint8_t Value(unsigned level, unsigned bits, Levels levels)
{
    // Ceil gives the smallest value that truncation sends to this level: level 15 of 5 bits is
    // 123.39, so 124, and 124 truncates back to 15 while 123 would give 14.
    const double exact = level * 255.0 / double((1u << bits) - 1);
    return static_cast<std::uint8_t>(levels == Levels::Round ? std::floor(exact + 0.5) : std::ceil(exact));
}
} // namespace

std::uint32_t Word(const WordLayout& layout, Rgb p)
{
    const Fields f = FieldsOf(layout);
    // The fixed bit is ORed in after the levels, so it can raise a level by one: black in the
    // 16-bit layout becomes 0x0020, which is green level 1.
    return Level(p.r, f.outerBits, layout.levels) << f.redShift | Level(p.g, 6, layout.levels) << f.greenShift
         | Level(p.b, f.outerBits, layout.levels) << f.blueShift | (layout.fixedBit ? f.fixed : 0u);
}

Rgb Shown(const WordLayout& layout, std::uint32_t word)
{
    const Fields f = FieldsOf(layout);
    const unsigned outerMask = (1u << f.outerBits) - 1;
    // The fixed bit is not stripped, so with truncated levels the word 0x0020 shows green as
    // ceil(255 / 63) = 5, not black.
    return {Value(word >> f.redShift & outerMask, f.outerBits, layout.levels),
            Value(word >> f.greenShift & 63u, 6, layout.levels),
            Value(word >> f.blueShift & outerMask, f.outerBits, layout.levels)};
}

RgbImage Oriented(const RgbImage& image, const Orientation& orientation)
{
    const std::uint32_t w = image.width, h = image.height;
    const bool sideways = orientation.rotation == Rotation::Clockwise90 || orientation.rotation == Rotation::Clockwise270;
    // A quarter turn swaps width and height, so the result is sized before any pixel is placed.
    RgbImage result(sideways ? h : w, sideways ? w : h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // A clockwise quarter turn takes the left column to the top row.
            std::uint32_t tx = x, ty = y;
            switch (orientation.rotation) {
            case Rotation::None: break;
            // In a picture 3 wide and 2 high, (0, 0) lands at (1, 0) and (0, 1) at (0, 0): the
            // bottom of the left column becomes the top row's left end.
            case Rotation::Clockwise90: tx = h - 1 - y; ty = x; break;
            case Rotation::Clockwise180: tx = w - 1 - x; ty = h - 1 - y; break;
            case Rotation::Clockwise270: tx = y; ty = w - 1 - x; break;
            }
            // The mirror works on the turned picture, so it uses the result's size, not w and h;
            // after a quarter turn these differ.
            if (orientation.flip == Flip::Horizontal)
                tx = result.width - 1 - tx;
            else if (orientation.flip == Flip::Vertical)
                ty = result.height - 1 - ty;
            result.Set(tx, ty, image.At(x, y));
        }
    return result;
}

Bytes Raw(const RgbImage& oriented, const WordLayout& layout, RowOrder rows, ByteOrder order)
{
    const std::size_t size = SizeOf(layout.format);
    Bytes bytes;
    for (std::uint32_t i = 0; i < oriented.height; ++i) {
        // Only the order of the rows changes; pixels still run left to right, and no padding
        // separates the rows.
        const std::uint32_t y = rows == RowOrder::TopDown ? i : oriented.height - 1 - i;
        for (std::uint32_t x = 0; x < oriented.width; ++x)
            AppendWord(bytes, Word(layout, oriented.At(x, y)), size, order);
    }
    return bytes;
}

std::string Name(const WordLayout& layout)
{
    std::string name = layout.format == PixelFormat::Rgb565 ? "16" : "18";
    name += layout.bgr ? " bgr" : " rgb";
    name += layout.fixedBit ? " fixed" : " no-fixed";
    name += layout.levels == Levels::Round ? " round" : " truncate";
    return name;
}

std::string FormatArg(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? "16" : "18";
}

std::uint32_t ExpectedWord(PixelFormat format, Rgb p)
{
    return Word(WordLayout::Of(format), p);
}

Rgb ExpectedShown(PixelFormat format, std::uint32_t word)
{
    return Shown(WordLayout::Of(format), word);
}

void AppendWord(Bytes& bytes, std::uint32_t word, std::size_t size, ByteOrder order)
{
    for (std::size_t k = 0; k < size; ++k) {
        // The shift counts bytes: 0xF820 in two bytes is written 20 F8 in little order and F8 20
        // otherwise.
        const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * shift)));
    }
}

Bytes ExpectedRaw(const RgbImage& image, PixelFormat format, ByteOrder order)
{
    return Raw(image, WordLayout::Of(format), RowOrder::BottomUp, order);
}

std::vector<std::uint32_t> WordsOf(const Bytes& raw, PixelFormat format, ByteOrder order)
{
    const std::size_t size = SizeOf(format);
    std::vector<std::uint32_t> words;
    // Undoes AppendWord word by word. A tail shorter than one word is ignored, so 5 bytes of
    // 16-bit data give two words.
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t shift = order == ByteOrder::Little ? k : size - 1 - k;
            word |= static_cast<std::uint32_t>(raw[at + k]) << (8 * shift);
        }
        words.push_back(word);
    }
    return words;
}
// ---- The display libraries' formats -------------------------------------------------------

Picture Mixed(std::uint32_t width, std::uint32_t height, unsigned seed)
{
    Picture picture{width, height, std::vector<Rgba>(std::size_t{width} * height)};
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same picture on each run. The
    // added 1 keeps seed 0 from starting at state 0.
    std::uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo a power of two repeat
        // after short periods.
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        Rgba& p = picture.pixels[i];
        // A braced list is evaluated left to right, so the draws reach r, g, b and a in a fixed
        // order. Pixels overwritten below still use their four draws, which leaves the later
        // pixels unaffected.
        p = {next(), next(), next(), next()};
        // Exact ends and the grey threshold turn up often.
        if (i % 7 == 0)
            p = {255, 255, 255, 255};
        if (i % 11 == 0)
            p = {0, 0, 0, 0};
        // The later rule wins where they overlap, and this one leaves alpha alone: pixel 0 ends as
        // grey 127 with alpha 0. Pixels 13 and 26 get greys 128 and 129, so both sides of the mono
        // threshold occur.
        if (i % 13 == 0)
            p.r = p.g = p.b = static_cast<std::uint8_t>(127 + i % 3);
    }
    return picture;
}

std::vector<std::string> NamedOptions::Args() const
{
    std::vector<std::string> args = {"-f", format};
    if (bgr)
        args.push_back("--bgr");
    if (round)
        args.push_back("--round");
    if (invert)
        args.push_back("--invert");
    if (pages)
        args.push_back("--pages");
    if (bottomUp)
        args.push_back("--bottom-up");
    // With neither order flag set, no --bit-order is passed and the program's own default is what
    // gets tested.
    if (lsbFirst)
        args.insert(args.end(), {"--bit-order", "lsb"});
    if (msbFirst)
        args.insert(args.end(), {"--bit-order", "msb"});
    if (rowAlign != 1)
        args.insert(args.end(), {"--row-align", std::to_string(rowAlign)});
    if (bigEndian)
        args.push_back("--big-endian");
    return args;
}

namespace {
unsigned NamedLevel(std::uint8_t v, unsigned bits, bool round)
{
    // Truncation here drops low bits, unlike Level, which scales by top / 255: 128 in 5 bits gives
    // 16 here but 15 there. The two must not be merged.
    return round ? static_cast<unsigned>(std::lround(v * double((1u << bits) - 1) / 255.0)) : v >> (8 - bits);
}

// The weights add up to 65536, so white gives exactly 255, and 32768 rounds to the nearest grey.
unsigned GreyY(Rgba p) { return (p.r * 19595u + p.g * 38470u + p.b * 7471u + 32768u) >> 16; }

void Put(Bytes& out, std::uint32_t word, unsigned size, bool big)
{
    for (unsigned i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * (big ? size - 1 - i : i))));
}

std::uint32_t Word565(Rgba p, const NamedOptions& o)
{
    // Red and blue are exchanged here, so callers pass the pixel as it is; exchanging it
    // beforehand would undo the option.
    const unsigned r = NamedLevel(o.bgr ? p.b : p.r, 5, o.round), g = NamedLevel(p.g, 6, o.round),
                   b = NamedLevel(o.bgr ? p.r : p.b, 5, o.round);
    return r << 11 | g << 5 | b;
}

void PadTo(Bytes& row, unsigned align)
{
    // The alignment must be at least 1, as 0 would divide by zero. A 5-byte row aligned to 4 grows
    // to 8.
    while (row.size() % align != 0)
        row.push_back(0);
}
} // namespace

Bytes NamedRaw(const Picture& picture, const NamedOptions& o)
{
    const std::string& f = o.format;
    const unsigned w = picture.width, h = picture.height;
    Bytes file, alphaPlane;
    if (o.pages) { // mono only: a byte a column, pages top first
        const bool topInBit7 = o.msbFirst;
        // The page count rounds up: a height of 12 makes two pages, and the last one's four
        // missing rows stay 0 even when inverted, because the inner loop stops at h.
        for (unsigned page = 0; page < (h + 7) / 8; ++page) {
            Bytes row;
            for (unsigned x = 0; x < w; ++x) {
                unsigned byte = 0;
                for (unsigned k = 0; k < 8 && page * 8 + k < h; ++k) {
                    const bool lit = GreyY(picture.At(x, page * 8 + k)) >= 128;
                    if (lit != o.invert)
                        byte |= 1u << (topInBit7 ? 7 - k : k);
                }
                row.push_back(static_cast<std::uint8_t>(byte));
            }
            PadTo(row, o.rowAlign);
            file.insert(file.end(), row.begin(), row.end());
        }
        return file;
    }
    for (unsigned i = 0; i < h; ++i) {
        const unsigned y = o.bottomUp ? h - 1 - i : i;
        Bytes row, alphaRow;
        unsigned bitsUsed = 0; // packed formats: bits filled in the row so far
        for (unsigned x = 0; x < w; ++x) {
            const Rgba p = picture.At(x, y);
            // These name the fields, not the colours: with bgr, red holds the pixel's blue, ready
            // for the high field.
            const std::uint8_t red = o.bgr ? p.b : p.r, blue = o.bgr ? p.r : p.b;
            if (f == "rgb565") {
                Put(row, Word565(p, o), 2, o.bigEndian);
            } else if (f == "rgb444") {
                Put(row, NamedLevel(red, 4, o.round) << 8 | NamedLevel(p.g, 4, o.round) << 4 | NamedLevel(blue, 4, o.round), 2,
                    o.bigEndian);
            } else if (f == "rgb332") {
                // The high field is 3 bits and the low one 2, whichever colour takes them.
                row.push_back(static_cast<std::uint8_t>(NamedLevel(red, 3, o.round) << 5 | NamedLevel(p.g, 3, o.round) << 2
                                                        | NamedLevel(blue, 2, o.round)));
            } else if (f == "rgb666") {
                for (std::uint8_t c : {red, p.g, blue})
                    row.push_back(static_cast<std::uint8_t>(NamedLevel(c, 6, o.round) << 2));
            } else if (f == "rgb888") {
                for (std::uint8_t c : {red, p.g, blue})
                    row.push_back(c);
            } else if (f == "argb8888") {
                // The casts come before the shifts because a byte promotes to int, where an alpha
                // of 255 shifted by 24 would not fit. In little-endian order the bytes come out
                // blue, green, red, alpha.
                Put(row, std::uint32_t{p.a} << 24 | std::uint32_t{red} << 16 | std::uint32_t{p.g} << 8 | blue, 4, o.bigEndian);
            } else if (f == "argb8565") {
                // Only the colour word follows the byte order; the alpha byte comes after it
                // either way.
                Put(row, Word565(p, o), 2, o.bigEndian);
                row.push_back(p.a);
            } else if (f == "rgb565a8") {
                Put(row, Word565(p, o), 2, o.bigEndian);
                alphaRow.push_back(p.a);
            } else { // mono, gray2, gray4, gray8
                // Names not matched above end up here, and those other than mono, gray2 and gray4
                // count as 8 bits.
                const unsigned bits = f == "mono" ? 1 : f == "gray2" ? 2 : f == "gray4" ? 4 : 8;
                const unsigned top = (1u << bits) - 1;
                // Mono compares with 128 whatever the rounding option, matching the paged branch.
                unsigned level = bits == 1 ? (GreyY(p) >= 128 ? 1u : 0u) : NamedLevel(static_cast<std::uint8_t>(GreyY(p)), bits, o.round);
                if (o.invert)
                    level = top - level;
                // The widths 1, 2, 4 and 8 all divide 8, so a level never straddles two bytes and
                // a new byte starts exactly when the last is full.
                if (bitsUsed % 8 == 0)
                    row.push_back(0);
                const unsigned offset = bitsUsed % 8;
                // The third gray2 pixel has offset 4: it is shifted by 2 from the high end, or by
                // 4 with lsbFirst.
                row.back() |= static_cast<std::uint8_t>(level << (o.lsbFirst ? offset : 8 - bits - offset));
                bitsUsed += bits;
            }
        }
        // Padding must precede the alpha resize, which halves the padded length: 3 pixels aligned
        // to 4 take 8 colour bytes and 4 alpha bytes.
        PadTo(row, o.rowAlign);
        file.insert(file.end(), row.begin(), row.end());
        // The alpha plane's rows are half the colour plane's stride.
        alphaRow.resize(row.size() / 2, 0);
        alphaPlane.insert(alphaPlane.end(), alphaRow.begin(), alphaRow.end());
    }
    // The alpha plane follows the whole colour plane, and its rows were gathered in the same
    // order, so bottomUp turns both.
    if (f == "rgb565a8")
        file.insert(file.end(), alphaPlane.begin(), alphaPlane.end());
    return file;
}
} // namespace oracle
