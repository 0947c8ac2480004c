// Byte-level builders for PNG, JPEG, GIF and BMP files, with zlib for checksums and deflate.
#include "Craft.h"

#include "framework/Endian.h"
#include "imaging/BitmapLayout.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace craft {
namespace {

// Fields appended in their byte order.
void PutBE32(Bytes& out, std::uint32_t v)
{
    // The vector grows first and the address is taken afterwards, because resize may move the
    // data.
    out.resize(out.size() + 4);
    StoreBE32(out.data() + out.size() - 4, v);
}

void PutBE16(Bytes& out, std::uint32_t v)
{
    out.resize(out.size() + 2);
    StoreBE16(out.data() + out.size() - 2, v);
}

void PutLE16(Bytes& out, std::uint32_t v)
{
    out.resize(out.size() + 2);
    StoreLE16(out.data() + out.size() - 2, v);
}

// One deflate call over `size` zero bytes ending in a full flush: byte-aligned output that no
// later block refers back past, so it can be repeated as it is.
Bytes DeflateZeros(z_stream& stream, std::size_t size)
{
    // The input buffer is 1 MiB and shared by all calls, so `size` must not exceed that; ZlibZeros
    // cuts its pieces to this length.
    static const Bytes zeros(1u << 20, 0);
    // Zeros shrink about a thousandfold, so this guess is normally ample: 1 MiB gets 4096 + 1024 =
    // 5120 bytes. The loop below doubles it if it is not.
    Bytes out(size / 256 + 1024);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    // A full output buffer means that zlib may hold more, so deflate is called again with the same
    // flush until it leaves room to spare.
    do {
        if (produced == out.size())
            out.resize(out.size() * 2);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        // Only Z_STREAM_ERROR counts as failure. Z_BUF_ERROR can come back when the previous call
        // filled the buffer exactly and nothing is left to write.
        if (deflate(&stream, Z_FULL_FLUSH) == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        produced = out.size() - stream.avail_out;
    } while (stream.avail_out == 0);
    out.resize(produced);
    return out;
}

// MSB-first bits with JPEG's byte stuffing (a 0 after every FF); pads with 1 bits.
class JpegBits {
public:
    explicit JpegBits(Bytes& out) : m_out(out) {}
    void Put(std::uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            // Each bit enters from the right, so the first one put ends up highest: Put(5, 3) adds
            // 1, 0, 1.
            m_byte = static_cast<std::uint8_t>(m_byte << 1 | ((bits >> i) & 1));
            if (++m_count == 8)
                Emit();
        }
    }
    // Puts `count` zero bits, a byte at a time where it can.
    void Zeros(std::uint64_t count)
    {
        // Single bits fill the byte in progress, then whole zero bytes go straight to the output,
        // which is fine without Emit because only FF needs stuffing. With 3 bits pending,
        // Zeros(20) puts 5 bits, one byte and 7 bits.
        for (; count > 0 && m_count != 0; --count)
            Put(0, 1);
        m_out.insert(m_out.end(), static_cast<std::size_t>(count / 8), 0x00);
        Put(0, static_cast<int>(count % 8));
    }
    void Finish()
    {
        // Must be called before anything else is appended to the output: up to 7 bits wait in
        // m_byte and would otherwise be lost. On a byte boundary it adds nothing.
        while (m_count != 0)
            Put(1, 1);
    }

private:
    void Emit()
    {
        m_out.push_back(m_byte);
        // In scan data an FF followed by another value would read as a marker; the 0 says it is
        // data.
        if (m_byte == 0xFF)
            m_out.push_back(0x00);
        m_byte = 0;
        m_count = 0;
    }
    // Refers to the caller's vector, which has to outlive this writer.
    Bytes& m_out;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

void JpegMarker(Bytes& out, std::uint8_t marker, const Bytes& body)
{
    out.insert(out.end(), {0xFF, marker});
    // The length counts its own two bytes but not the marker: a 65-byte quantization table body is
    // written as 67. It has to fit in 16 bits.
    PutBE16(out, static_cast<std::uint32_t>(body.size() + 2));
    Append(out, body);
}

// Rounds up, so 17 over 8 gives 3; `b` must not be zero.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

} // namespace

void Append(Bytes& to, const Bytes& more)
{
    // `to` and `more` must be different vectors, as a vector cannot insert a range of itself.
    to.insert(to.end(), more.begin(), more.end());
}

// ---- PNG --------------------------------------------------------------------------------------

std::vector<PngChunk> PngChunks(const Bytes& png)
{
    std::vector<PngChunk> chunks;
    // Skips the 8-byte signature without checking it.
    std::size_t at = 8;
    // Twelve bytes are the smallest chunk: length, type and checksum of 4 bytes each. A chunk that
    // claims to run past the end of the file stops the walk and is not listed, so a cut-off file
    // yields the chunks before the cut. Checksums are not verified.
    while (at + 12 <= png.size()) {
        PngChunk chunk{at, LoadBE32(png.data() + at), std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                          png.begin() + static_cast<std::ptrdiff_t>(at + 8))};
        if (chunk.end() > png.size())
            break;
        chunks.push_back(chunk);
        at = chunk.end();
    }
    return chunks;
}

Bytes PngChunkBytes(const std::string& type, const Bytes& data)
{
    Bytes out;
    // The length field counts the data alone, without type or checksum.
    PutBE32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    Append(out, data);
    // Reads four bytes whatever the string's length, so `type` must have four characters.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    PutBE32(out, static_cast<std::uint32_t>(crc));
    return out;
}

Bytes PngIhdr(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced)
{
    Bytes data;
    PutBE32(data, width);
    PutBE32(data, height);
    // Depth and colour type are written as given, so a test can ask for combinations that PNG does
    // not allow. The two zeros are the compression and filter methods, the only ones PNG defines.
    data.insert(data.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return PngChunkBytes("IHDR", data);
}

// Both arguments are finished chunks, with their lengths and checksums; `middle` may hold several
// or none.
Bytes PngFile(const Bytes& ihdr, const Bytes& middle)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Append(out, ihdr);
    Append(out, middle);
    Append(out, PngChunkBytes("IEND", {}));
    return out;
}

// Makes a valid zlib stream for a huge run of zeros without compressing all of it. For 3.5 MiB,
// the first piece carries the header, the second is deflated and kept, the third is a copy of it,
// and the last half piece is deflated again.
Bytes ZlibZeros(std::uint64_t length)
{
    constexpr std::size_t kPiece = 1u << 20;
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    Bytes out;
    Bytes repeated; // a whole piece after the first, which alone carries the zlib header
    std::uint64_t left = length;
    bool first = true;
    // Runs once even for length 0, so the zlib header is still written.
    do {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        if (size == kPiece && !repeated.empty()) {
            Append(out, repeated);
        } else {
            Bytes piece = DeflateZeros(stream, size);
            // The first whole piece is never kept, as repeating it would put a second zlib header
            // in the middle of the stream.
            if (size == kPiece && !first)
                repeated = piece;
            Append(out, piece);
        }
        first = false;
        left -= size;
    } while (left > 0);
    // The stream is dropped without Z_FINISH, because its own checksum would miss the copied
    // pieces; the ending is written by hand instead.
    deflateEnd(&stream);
    // A final empty stored block, then the Adler-32 of `length` zeros: a = 1, b = length.
    out.insert(out.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
    // Adding zeros leaves a at 1 and raises b by 1 per byte, modulo 65521. For 1 MiB, b is 1048576
    // % 65521 = 240, giving 00F00001.
    PutBE32(out, static_cast<std::uint32_t>((length % 65521) << 16 | 1));
    return out;
}

// With `finish` false the stream is flushed but not ended: all the data can be inflated, yet the
// final block and the checksum are absent, as in a file that was cut short.
Bytes Deflate(const Bytes& data, bool finish)
{
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    // The bound is meant for finishing in one call; the extra 64 bytes leave room for the marker
    // that a sync flush adds.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

Bytes InflateIdat(const Bytes& png)
{
    // The IDAT chunks are joined first, since together they hold one zlib stream that may be split
    // at any byte.
    Bytes compressed;
    for (const PngChunk& chunk : PngChunks(png))
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk.dataOffset()),
                              png.begin() + static_cast<std::ptrdiff_t>(chunk.dataOffset() + chunk.length));
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    Bytes out(compressed.size() * 4 + 1024);
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    // Ends on Z_STREAM_END or on any error. Input that stops early ends it too: with nothing left
    // to read, inflate reports Z_BUF_ERROR.
    while (result == Z_OK) {
        if (stream.total_out == out.size())
            out.resize(out.size() * 2);
        // total_out serves as the write position, and the pointer is set anew each round because
        // the resize may have moved the buffer.
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    inflateEnd(&stream);
    // A damaged or incomplete stream gives an empty result, not the part that was inflated; so
    // does a file without IDAT.
    return result == Z_STREAM_END ? out : Bytes();
}

std::vector<std::size_t> Adam7PassBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel)
{
    // For each of the seven passes, the first column and row it takes and the steps between them.
    static const std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static const std::uint32_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<std::size_t> bytes;
    for (int pass = 0; pass < 7; ++pass) {
        // The comparison comes first because the unsigned subtraction would wrap for an image
        // narrower than the pass's first column.
        const std::uint64_t cols = width > x0[pass] ? CeilDiv(width - x0[pass], dx[pass]) : 0;
        const std::uint64_t rows = height > y0[pass] ? CeilDiv(height - y0[pass], dy[pass]) : 0;
        // Each row has one filter byte before its packed pixels, but a pass without columns or
        // rows has no bytes at all, not even filter bytes. A 1 x 1 image at 8 bits gives 2, 0, 0,
        // 0, 0, 0, 0.
        bytes.push_back(cols && rows ? static_cast<std::size_t>(rows * (1 + CeilDiv(cols * bitsPerPixel, 8))) : 0);
    }
    return bytes;
}

// ---- JPEG -------------------------------------------------------------------------------------

Bytes FlatJpeg(const JpegLayout& layout)
{
    // Every coefficient is zero, so the picture decodes to an even mid grey. That makes the scan
    // data predictable: its length follows from the block count alone.
    const bool colour = layout.components == 3;
    const int hMax = colour && layout.subsampled ? 2 : 1;
    Bytes out = {0xFF, 0xD8};
    JpegMarker(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    Bytes dqt = {0x00};
    dqt.insert(dqt.end(), 64, 1);
    JpegMarker(out, 0xDB, dqt);

    Bytes sof = {8};
    PutBE16(sof, layout.height);
    PutBE16(sof, layout.width);
    sof.push_back(static_cast<std::uint8_t>(layout.components));
    // The sampling byte holds the horizontal factor in its high half and the vertical in its low
    // half: 0x22 for subsampled luminance, 0x11 otherwise. All components share quantization table
    // 0.
    for (int c = 1; c <= layout.components; ++c)
        sof.insert(sof.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c == 1 ? hMax * 0x11 : 0x11), 0});
    JpegMarker(out, layout.progressive ? 0xC2 : 0xC0, sof);

    // DC table 0: one code "0" for "no change". AC table 0: one code "0" for end of block.
    // AC table 1: end-of-block runs EOB0..EOB14, codes 0000..1110.
    Bytes dht;
    for (std::uint8_t table : {0x00, 0x10}) {
        dht.push_back(table);
        dht.push_back(1);
        dht.insert(dht.end(), 15, 0);
        dht.push_back(0x00);
    }
    // Table 1 has no codes of 1 to 3 bits and fifteen of 4 bits; the next line completes the
    // sixteen counts. Codes are assigned in order, so the code for EOBn is simply n. The list
    // stops at 14 because the symbol F0 means a run of sixteen zeros.
    dht.insert(dht.end(), {0x11, 0, 0, 0, 15});
    dht.insert(dht.end(), 12, 0);
    for (std::uint8_t n = 0; n <= 14; ++n)
        dht.push_back(static_cast<std::uint8_t>(n << 4));
    JpegMarker(out, 0xC4, dht);

    // Blocks in one MCU of the interleaved scan, and MCUs in the image.
    const std::uint64_t blocksPerMcu = colour ? (layout.subsampled ? 6 : 3) : 1;
    // An MCU covers 8 x 8 pixels, or 16 x 16 when subsampled, and partial ones count whole: 17 x
    // 17 subsampled gives 2 x 2 MCUs of 6 blocks, 24 in all.
    const std::uint64_t mcus = CeilDiv(layout.width, 8u * hMax) * CeilDiv(layout.height, 8u * hMax);
    Bytes sos = {static_cast<std::uint8_t>(layout.components)};
    for (int c = 1; c <= layout.components; ++c)
        sos.insert(sos.end(), {static_cast<std::uint8_t>(c), 0x00});
    // The range of coefficients in the scan: 0 to 63 for baseline, only 0 for the progressive DC
    // scan.
    sos.insert(sos.end(), {0, static_cast<std::uint8_t>(layout.progressive ? 0 : 63), 0});
    JpegMarker(out, 0xDA, sos);
    // The data of an image over the kit's limit is left out: nothing should read that far.
    if (static_cast<std::uint64_t>(layout.width) * layout.height > (1u << 24)) {
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }
    {
        JpegBits bits(out);
        // Baseline: "no change" then "end of block", 2 bits; a DC-only progressive scan: 1 bit.
        bits.Zeros(mcus * blocksPerMcu * (layout.progressive ? 1 : 2));
        bits.Finish();
    }

    // AC scans of the luminance alone: every block in end-of-block runs of at most 32767.
    const std::uint64_t lumaBlocks = CeilDiv(layout.width, 8) * CeilDiv(layout.height, 8);
    // A scan of one component counts that component's own blocks without filling up MCUs: 17 x 17
    // has 3 x 3 = 9 luminance blocks here, not the 16 of the interleaved scan.
    for (int scan = 0; layout.progressive && scan < layout.extraAcScans; ++scan) {
        JpegMarker(out, 0xDA, {1, 1, 0x01, 1, 63, 0});
        JpegBits bits(out);
        for (std::uint64_t left = lumaBlocks; left > 0;) {
            const std::uint32_t run = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 32767));
            // Finds the n with 2^n <= run < 2^(n+1). The code n is followed by n bits holding the
            // rest: a run of 9 gives n = 3, code 0011, then 9 - 8 = 1 as 001. With n at most 14
            // the longest run is 32767.
            int n = 0;
            while ((run >> (n + 1)) != 0)
                ++n;
            bits.Put(static_cast<std::uint32_t>(n), 4);
            bits.Put(run - (1u << n), n);
            left -= run;
        }
        bits.Finish();
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// ---- GIF --------------------------------------------------------------------------------------

Bytes GifLzw(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    constexpr int kMaxCode = 4095;
    const int clear = 1 << minCodeSize, endOfInformation = clear + 1;
    Bytes codes;
    std::uint32_t shiftWord = 0;
    int shiftBits = 0, running = 0, bits = 0, maxCode1 = 0;
    // next[code << minCodeSize | pixel]: the code of that string plus that pixel, 0 when none.
    std::vector<std::uint16_t> next(static_cast<std::size_t>(kMaxCode + 1) << minCodeSize);

    // The string table must be emptied together with the code width. For code size 2, clear is 4,
    // end is 5, the first free code is 6, and codes start at 3 bits. Zero can mean "none" because
    // stored codes begin above the end code.
    auto reset = [&] {
        running = endOfInformation + 1;
        bits = minCodeSize + 1;
        maxCode1 = 1 << bits;
        std::fill(next.begin(), next.end(), 0);
    };
    // As giflib writes codes: LSB first, the width growing once the next code would not fit.
    auto output = [&](int code) {
        shiftWord |= static_cast<std::uint32_t>(code) << shiftBits;
        shiftBits += bits;
        while (shiftBits >= 8) {
            codes.push_back(static_cast<std::uint8_t>(shiftWord));
            shiftWord >>= 8;
            shiftBits -= 8;
        }
        // Tested before the caller stores the new string, so the width grows one code later than
        // the table, in step with a decoder, which is one string behind.
        if (running >= maxCode1 && code <= kMaxCode)
            maxCode1 = 1 << ++bits;
    };

    reset();
    output(clear);
    // An empty list is written as a single pixel of index 0.
    int current = indices.empty() ? 0 : indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int pixel = indices[i];
        // Each index must be below 1 << minCodeSize, or it would spill into the code's bits and
        // reach another string's entry.
        std::uint16_t& known = next[static_cast<std::size_t>(current) << minCodeSize | pixel];
        if (known != 0) {
            current = known;
            continue;
        }
        output(current);
        if (running >= kMaxCode) {
            // The clear code goes out at the old width, which the decoder still expects; only then
            // does the width start over.
            output(clear);
            reset();
        } else {
            known = static_cast<std::uint16_t>(running++);
        }
        current = pixel;
    }
    // The last match is still pending here. The indices 1, 1, 1 at code size 2 give clear 4, then
    // 1, then 6 for the pair, then end 5.
    output(current);
    output(endOfInformation);
    if (shiftBits > 0)
        codes.push_back(static_cast<std::uint8_t>(shiftWord));

    Bytes out = {static_cast<std::uint8_t>(minCodeSize)};
    // The codes are cut into blocks of at most 255 bytes, each led by its size; the zero size
    // after the loop ends the data.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.push_back(0);
    return out;
}

Bytes FlatGif(const GifLayout& layout)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, layout.screenWidth);
    PutLE16(out, layout.screenHeight);
    out.insert(out.end(), {0x91, 0, 0}); // a global table of 4 colours
    out.insert(out.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // The data of a frame over the kit's limit is one pixel: nothing should get that far.
    const std::uint64_t pixels = static_cast<std::uint64_t>(layout.width) * layout.height;
    // Compressed once and appended to each frame. The code size 2 matches the four-colour table,
    // so layout.colour must be 0 to 3.
    const Bytes data = GifLzw(std::vector<std::uint8_t>(pixels <= (1u << 24) ? pixels : 1, layout.colour), 2);
    for (int f = 0; f < layout.frames; ++f) {
        out.push_back(0x2C);
        // The position and size are not checked against the screen, so a frame may reach beyond
        // it.
        PutLE16(out, layout.left);
        PutLE16(out, layout.top);
        PutLE16(out, layout.width);
        PutLE16(out, layout.height);
        out.push_back(0);
        Append(out, data);
    }
    out.push_back(0x3B);
    return out;
}

// ---- BMP --------------------------------------------------------------------------------------

Bytes BmpHeaders(std::int32_t width, std::int32_t height, std::uint32_t pixelOffset, std::uint32_t fileSize)
{
    // Starts as all zeros, so the fields not set below stay 0.
    std::uint8_t header[bmp::kHeadersSize] = {};
    PutLE16At<bmp::kSignatureAt>(header, bmp::kSignature);
    // The file size and pixel offset are stored as passed, so a test can make headers that
    // disagree with the data. The caller appends the pixels.
    PutLE32At<bmp::kFileSizeAt>(header, fileSize);
    PutLE32At<bmp::kPixelOffsetAt>(header, pixelOffset);
    PutLE32At<bmp::kInfoSizeAt>(header, bmp::kInfoHeaderSize);
    PutLE32At<bmp::kWidthAt>(header, static_cast<std::uint32_t>(width));
    // The cast keeps the bit pattern of a negative height, which in a BMP means top row first: -2
    // becomes FFFFFFFE.
    PutLE32At<bmp::kHeightAt>(header, static_cast<std::uint32_t>(height));
    PutLE16At<bmp::kPlanesAt>(header, 1);
    PutLE16At<bmp::kBitCountAt>(header, bmp::kTrueColour);
    PutLE32At<bmp::kCompressionAt>(header, bmp::kCompressionNone);
    return Bytes(std::begin(header), std::end(header));
}

} // namespace craft
