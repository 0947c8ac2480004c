// Packing a decoded image, and the byte order of its words in a raw file.
#include "convert/pixels/RawWords.h"

#include "framework/Endian.h"
#include "imaging/ImageBuffer.h"

#include <algorithm>
#include <optional>
#include <utility>

// Converts between a decoded image, one 32-bit value a pixel, and the bytes of a raw file.
// PackImage makes the values in the file's row order, RawBytes lays them out as bytes, and
// ValuesFromRaw reads such bytes back into values. Both directions take row length, padding and
// total size from ShapeOf and bit positions from PackedShift and PageBit, so a change to a layout
// has to reach writer and reader alike. PutWords and GetWords are the pair that handles byte order
// for whole colour words.
PackedImage PackImage(PixelFormat format, const ImageBuffer& pixels, const PanelFit& panel)
{
    PackedImage image;
    image.format = format;
    image.panel = panel;
    image.geometry = {pixels.Width(), pixels.Height()};
    image.words.resize(image.geometry.PixelCount());
    const WordLayout layout = panel.LayoutOf(format);
    // The plain layouts' tables are shared; a panel's own are made for this image.
    std::optional<LayoutTables> own;
    // TablesOf looks at the format alone, so a layout with swapped channels, other levels,
    // inversion or no fixed bit would silently get the plain tables; it needs a set of its own.
    if (!layout.IsPlain())
        own.emplace(layout);
    // Both branches are lvalues, so this binds to the tables without copying them; `own` has to
    // outlive the loop below.
    const LayoutTables& tables = own ? *own : TablesOf(layout);
    std::uint32_t* words = image.words.data();
    const bool alpha = layout.Row().HasAlpha();
    for (std::uint32_t i = 0; i < image.geometry.height; ++i, words += image.geometry.width) {
        // i counts rows as the file stores them and y is the matching row from the picture's top,
        // so the words are written straight through while the source rows may be taken in another
        // order.
        const std::uint32_t y = FileRow(panel.rows, image.geometry.height, i);
        PackPixels(tables, pixels.RowFromTop(y), image.geometry.width, words);
        if (alpha) {
            // The source's own alpha, opaque where it has none; the row's loop holds only the
            // alpha's shift (PackAlpha's), so that alpha formats cost little more than others.
            const unsigned shift = layout.Row().alpha.shift;
            if (pixels.HasAlpha()) {
                const std::uint8_t* a = pixels.AlphaRowFromTop(y);
                for (std::uint32_t x = 0; x < image.geometry.width; ++x)
                    words[x] |= std::uint32_t{a[x]} << shift;
            } else {
                // ORing is enough because PackPixels leaves the alpha bits 0. Opaque is 0xFF000000
                // for argb8888 and 0x00FF0000 for the 5-6-5 formats with alpha.
                const std::uint32_t opaque = PackAlpha(layout, 255u);
                for (std::uint32_t x = 0; x < image.geometry.width; ++x)
                    words[x] |= opaque;
            }
        }
    }
    return image;
}

// Gives the number whose little-endian bytes are the word in the order asked for. With Big, a
// 2-byte 0xF800 becomes 0x00F8 and a 4-byte 0x11223344 becomes 0x44332211.
std::uint32_t StoredWord(PixelFormat format, ByteOrder order, std::uint32_t word)
{
    if (order == ByteOrder::Little)
        return word;
    // The masks keep the low 16 bits alone, so an alpha held above a 5-6-5 colour does not get
    // into the swapped word.
    if (WordSize(format) == 2)
        return ((word & 0xFFu) << 8) | ((word >> 8) & 0xFFu);
    return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

namespace {
// One loop per word size and order, so that each word is a few fixed stores.
template <std::size_t Size, void (*Store)(std::uint8_t*, std::uint32_t)>
void PutEach(const std::uint32_t* words, std::size_t count, std::uint8_t* out)
{
    for (const std::uint32_t* end = words + count; words != end; ++words, out += Size)
        Store(out, *words);
}
} // namespace

// For formats with words of 2 or 4 bytes: any size other than 2 is written as 4, so three-byte and
// packed formats must not come here. The size and order are chosen once, outside the loop.
void PutWords(PixelFormat format, ByteOrder order, const std::uint32_t* words, std::size_t count, std::uint8_t* out)
{
    const bool big = order == ByteOrder::Big;
    if (WordSize(format) == 2)
        (big ? PutEach<2, StoreBE16> : PutEach<2, StoreLE16>)(words, count, out);
    else
        (big ? PutEach<4, StoreBE32> : PutEach<4, StoreLE32>)(words, count, out);
}

// True when the file is the words end to end, which lets RawBytes write the whole image in one
// call instead of row by row.
bool FileShape::IsPlainWords(PixelFormat format) const
{
    return FormatOf(format).kind == FormatKind::Word && stride == rowBytes;
}

// The one source of a file's measures. rowBytes is what a row's pixels fill, stride is that
// rounded up to the alignment, and length covers all rows with their padding and any alpha plane.
FileShape ShapeOf(PixelFormat format, const Geometry& geometry, const PanelFit& panel)
{
    const FormatRow& row = FormatOf(format);
    FileShape shape;
    const std::size_t width = geometry.width;
    shape.rows = geometry.height;
    switch (row.kind) {
    case FormatKind::Word:
    case FormatKind::ByteSequence:
    case FormatKind::Planes:
        shape.rowBytes = width * row.wordBytes;
        break;
    case FormatKind::WordAndAlpha:
        shape.rowBytes = width * (row.wordBytes + 1);
        break;
    case FormatKind::PackedBits:
        // A page row is one byte a column and covers 8 pixel rows, the last page possibly in part:
        // a height of 20 gives (20 + 7) / 8 = 3 pages. Without pages, 10 pixels of 1 bit take (10
        // + 7) / 8 = 2 bytes.
        if (panel.pages) {
            shape.rowBytes = width;
            shape.rows = (geometry.height + 7) / 8;
        } else {
            shape.rowBytes = (width * row.bitsPerPixel + 7) / 8;
        }
        break;
    }
    // An alignment of 0 counts as 1, which keeps the division below defined. With an alignment of
    // 4, 10 bytes become 13 / 4 * 4 = 12.
    const std::size_t align = panel.rowAlign > 0 ? panel.rowAlign : 1;
    shape.stride = (shape.rowBytes + align - 1) / align * align;
    shape.length = std::uint64_t{shape.stride} * shape.rows;
    // An alpha row takes half the stride of a colour row. As the stride is at least 2 bytes a
    // pixel, half of it still holds one byte a pixel: 5 pixels aligned to 4 have a stride of 12
    // and alpha rows of 6.
    if (row.kind == FormatKind::Planes)
        shape.length += std::uint64_t{shape.stride / 2} * shape.rows;
    return shape;
}

namespace {
// Where pixel x's bits start in its byte, counted from bit 0, for packed pixels of `bits` bits.
unsigned PackedShift(std::uint32_t x, unsigned bits, BitOrder order)
{
    // Pixel 5 at 2 bits has offset 10 % 8 = 2, so it starts at bit 2 with the low bits first and
    // at bit 8 - 2 - 2 = 4 with the high bits first.
    const unsigned offset = (x * bits) % 8;
    return order == BitOrder::MsbFirst ? 8 - bits - offset : offset;
}

// The bit of page row k (0 at the page's top) in its column's byte.
unsigned PageBit(unsigned k, BitOrder order) { return order == BitOrder::LsbFirst ? k : 7 - k; }

// One byte of packed pixels from the words of its 8 / Bits pixels, each where PackedShift puts
// it; the pixels are spelt out at compile time, so a byte costs a few instructions a pixel.
template <unsigned Bits, BitOrder Order, std::size_t... K>
unsigned PackedByte(const std::uint32_t* words, std::index_sequence<K...>)
{
    // Each word is masked to its pixel's bits before the shift, so stray higher bits cannot reach
    // a neighbour. Words 1, 2, 3, 0 at 2 bits give 0x6C with the high bits first and 0x39 with the
    // low bits first.
    constexpr std::uint32_t top = (1u << Bits) - 1u;
    return (((words[K] & top) << (Order == BitOrder::MsbFirst ? 8 - Bits - K * Bits : K * Bits)) | ...);
}

// A row of packed pixels: whole bytes, then the last one partly filled.
template <unsigned Bits, BitOrder Order>
void PackedRow(const std::uint32_t* words, std::uint32_t width, std::uint8_t* out)
{
    // At 2 bits a byte holds 4 pixels, so a width of 10 makes two whole bytes and leaves 2 pixels
    // for the tail.
    constexpr std::uint32_t perByte = 8 / Bits;
    std::uint32_t x = 0;
    for (; width - x >= perByte; x += perByte)
        *out++ = static_cast<std::uint8_t>(PackedByte<Bits, Order>(words + x, std::make_index_sequence<perByte>{}));
    // With no pixels left, `out` is already past the row's last byte, so it must not be written.
    if (x == width)
        return;
    // Starts from 0 so that the bits after the last pixel are zero.
    unsigned byte = 0;
    // x is a multiple of perByte here, so counting k from 0 gives the same positions as counting
    // from the row's start.
    for (std::uint32_t k = 0; x + k < width; ++k)
        byte |= (words[x + k] & ((1u << Bits) - 1u)) << PackedShift(k, Bits, Order);
    *out = static_cast<std::uint8_t>(byte);
}

// Packed formats have 1, 2, 4 or 8 bits a pixel: RawBytes copies bytes and instantiates the rest.
constexpr bool PackedBitsAreWhole()
{
    for (const FormatRow& row : kFormatRows)
        if (row.kind == FormatKind::PackedBits && 8 % row.bitsPerPixel != 0)
            return false;
    return true;
}
// Stops the build when a new packed row has, say, 3 bits a pixel, whose pixels would straddle
// bytes.
static_assert(PackedBitsAreWhole(), "a packed format RawBytes cannot pack");

// Turns the run-time bit order into a template argument once a row, so the inner loops hold no
// test of it.
template <unsigned Bits>
void PackedRow(const std::uint32_t* words, std::uint32_t width, BitOrder order, std::uint8_t* out)
{
    (order == BitOrder::MsbFirst ? PackedRow<Bits, BitOrder::MsbFirst> : PackedRow<Bits, BitOrder::LsbFirst>)(words, width, out);
}
} // namespace

// Expects image.words to hold width * height values in file order, as PackImage leaves them; the
// rows are not reordered here.
std::vector<std::uint8_t> RawBytes(const PackedImage& image, ByteOrder order)
{
    const FileShape shape = ShapeOf(image);
    // The vector starts as zeros, which supplies the row padding and lets the page loop below set
    // just the lit bits.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(shape.length));
    if (shape.IsPlainWords(image.format)) {
        PutWords(image.format, order, image.words.data(), image.words.size(), bytes.data());
        return bytes;
    }
    const FormatRow& row = FormatOf(image.format);
    const std::uint32_t width = image.geometry.width, height = image.geometry.height;
    const BitOrder bitOrder = image.panel.bitOrder;
    if (row.kind == FormatKind::PackedBits && image.panel.pages) {
        // Eight successive rows share one line of bytes, each adding its own bit. Row 10 goes to
        // page 1 as page row 2: bit 2 with the low bits first, bit 5 with the high bits first.
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* out = bytes.data() + (y / 8) * shape.stride;
            const std::uint32_t* words = image.words.data() + std::size_t{y} * width;
            const auto bit = static_cast<std::uint8_t>(1u << PageBit(y % 8, bitOrder));
            for (std::uint32_t x = 0; x < width; ++x)
                if (words[x] & 1u)
                    out[x] |= bit;
        }
        return bytes;
    }
    // The alpha plane begins after the last padded colour row. For the other kinds this is the end
    // of the buffer, and it is left unused.
    std::uint8_t* const alphaPlane = bytes.data() + shape.stride * shape.rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* words = image.words.data() + std::size_t{y} * width;
        std::uint8_t* out = bytes.data() + y * shape.stride;
        switch (row.kind) {
        case FormatKind::Word:
            PutWords(image.format, order, words, width, out);
            break;
        case FormatKind::ByteSequence:
            if (row.wordBytes == 1) {
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint8_t>(words[x]);
                break;
            }
            for (std::uint32_t x = 0; x < width; ++x, out += 3) { // R, G, B: the value's bytes from the top
                out[0] = static_cast<std::uint8_t>(words[x] >> 16);
                out[1] = static_cast<std::uint8_t>(words[x] >> 8);
                out[2] = static_cast<std::uint8_t>(words[x]);
            }
            break;
        case FormatKind::WordAndAlpha: {
            const bool big = order == ByteOrder::Big;
            // Three bytes a pixel with alpha last in either order: the value 0xFFF800 is written
            // F8 00 FF for Big and 00 F8 FF for Little.
            for (std::uint32_t x = 0; x < width; ++x, out += 3) {
                const std::uint32_t value = words[x];
                out[big ? 1 : 0] = static_cast<std::uint8_t>(value);
                out[big ? 0 : 1] = static_cast<std::uint8_t>(value >> 8);
                out[2] = static_cast<std::uint8_t>(value >> row.alpha.shift);
            }
            break;
        }
        case FormatKind::Planes: {
            PutWords(image.format, order, words, width, out);
            // Alpha rows are placed by half the colour stride, the same step ShapeOf used for the
            // length.
            std::uint8_t* alpha = alphaPlane + y * (shape.stride / 2);
            for (std::uint32_t x = 0; x < width; ++x)
                alpha[x] = static_cast<std::uint8_t>(words[x] >> row.alpha.shift);
            break;
        }
        case FormatKind::PackedBits: {
            const unsigned bits = row.bitsPerPixel;
            // Whole bytes need no bit order, and they have to be taken out here because the choice
            // below treats anything other than 1 or 2 bits as 4.
            if (bits == 8) {
                for (std::uint32_t x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint8_t>(words[x]);
                break;
            }
            // A byte at a time, its pixels gathered in a register.
            (bits == 1 ? PackedRow<1> : bits == 2 ? PackedRow<2> : PackedRow<4>)(words, width, bitOrder, out);
            break;
        }
        }
    }
    return bytes;
}

// The caller sets image's format, geometry and panel beforehand and provides at least
// ShapeOf(image).length bytes, which is not checked here. Any old words are replaced.
void ValuesFromRaw(const std::uint8_t* bytes, ByteOrder order, PackedImage& image)
{
    const FileShape shape = ShapeOf(image);
    const FormatRow& row = FormatOf(image.format);
    const std::uint32_t width = image.geometry.width, height = image.geometry.height;
    // The zeros matter for byte sequences, which are built by shifting into the word already
    // there.
    image.words.assign(image.geometry.PixelCount(), 0);
    const BitOrder bitOrder = image.panel.bitOrder;
    const std::uint8_t* const alphaPlane = bytes + shape.stride * shape.rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t* words = image.words.data() + std::size_t{y} * width;
        const std::uint8_t* in = bytes + y * shape.stride;
        switch (row.kind) {
        case FormatKind::Word:
            GetWords(image.format, order, in, width, words);
            break;
        case FormatKind::ByteSequence:
            // The first byte ends up highest: 12 34 56 becomes 0x123456, undoing the top-down
            // order RawBytes writes.
            for (std::uint32_t x = 0; x < width; ++x)
                for (unsigned k = 0; k < row.wordBytes; ++k)
                    words[x] = words[x] << 8 | *in++;
            break;
        case FormatKind::WordAndAlpha:
            for (std::uint32_t x = 0; x < width; ++x, in += 3) {
                // GetWords assigns the word, so the alpha has to be added after it.
                GetWords(image.format, order, in, 1, &words[x]);
                words[x] |= std::uint32_t{in[2]} << row.alpha.shift;
            }
            break;
        case FormatKind::Planes: {
            GetWords(image.format, order, in, width, words);
            const std::uint8_t* alpha = alphaPlane + y * (shape.stride / 2);
            for (std::uint32_t x = 0; x < width; ++x)
                words[x] |= std::uint32_t{alpha[x]} << row.alpha.shift;
            break;
        }
        case FormatKind::PackedBits:
            if (image.panel.pages) {
                // Pages are addressed from the start of the bytes by y / 8, not through `in`,
                // which steps one stride for each pixel row.
                const std::uint8_t* page = bytes + (y / 8) * shape.stride;
                const unsigned bit = PageBit(y % 8, bitOrder);
                for (std::uint32_t x = 0; x < width; ++x)
                    words[x] = page[x] >> bit & 1u;
            } else {
                // Pixel 5 at 2 bits lies in byte 10 / 8 = 1 and is shifted down by PackedShift,
                // then masked. At 8 bits the shift is 0 in both orders, so gray8 needs no case of
                // its own as it does in RawBytes.
                const unsigned bits = row.bitsPerPixel;
                const std::uint32_t top = (1u << bits) - 1u;
                for (std::uint32_t x = 0; x < width; ++x)
                    words[x] = in[x * bits / 8] >> PackedShift(x, bits, bitOrder) & top;
            }
            break;
        }
    }
}

// Undoes PutWords and shares its limit to words of 2 or 4 bytes. A 2-byte load leaves the upper 16
// bits 0, which is where ValuesFromRaw then puts the alpha.
void GetWords(PixelFormat format, ByteOrder order, const std::uint8_t* in, std::size_t count, std::uint32_t* words)
{
    const std::size_t size = WordSize(format);
    const bool big = order == ByteOrder::Big;
    for (std::size_t i = 0; i < count; ++i, in += size) {
        if (size == 2)
            words[i] = big ? LoadBE16(in) : LoadLE16(in);
        else
            words[i] = big ? LoadBE32(in) : LoadLE32(in);
    }
}
