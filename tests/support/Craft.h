// Hand-built files for the hostile corpus and the decoder tests: headers with any field we like
// (valid checksums where the format has them), PNG data streams of any length, and minimal JPEG
// and GIF streams for images far bigger than the fixture writers should hold in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace craft {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& to, const Bytes& more);

// ---- PNG --------------------------------------------------------------------------------------

struct PngChunk {
    std::size_t offset;     // of its length field
    std::uint32_t length;   // of its data
    std::string type;
    std::size_t dataOffset() const { return offset + 8; }
    std::size_t end() const { return offset + 12 + length; } // past its CRC
};

// The chunks of a PNG file in order; stops at the first that does not fit the file.
std::vector<PngChunk> PngChunks(const Bytes& png);

// A chunk with its length and CRC.
Bytes PngChunkBytes(const std::string& type, const Bytes& data);
Bytes PngIhdr(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced = false);
// Signature, IHDR, the given middle chunks, IEND.
Bytes PngFile(const Bytes& ihdr, const Bytes& middle);
// A complete zlib stream of `length` zero bytes, built by repeating one flushed block, so
// gigabytes take only a few megabytes and a moment to make.
Bytes ZlibZeros(std::uint64_t length);
Bytes Deflate(const Bytes& data, bool finish = true);
// The inflated concatenation of all IDAT data; empty when it does not inflate.
Bytes InflateIdat(const Bytes& png);
// Bytes of the filtered rows of each Adam7 pass of an image (a filter byte per row).
std::vector<std::size_t> Adam7PassBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel);

// ---- JPEG -------------------------------------------------------------------------------------

struct JpegLayout {
    std::uint16_t width = 0, height = 0;
    int components = 1;       // 1 grey, 3 colour
    bool subsampled = false;  // colour at 4:2:0 (else 4:4:4)
    bool progressive = false; // one DC scan only; the AC coefficients stay zero
    int extraAcScans = 0;     // progressive: this many more AC scans of the luminance, each a long run of empty blocks
};

// A flat grey JPEG with a JFIF header whose every block is "no change, end of block" under
// one-code Huffman tables, so any size costs about a quarter of a byte a block. Over the
// kit's pixel limit the entropy-coded data is left out.
Bytes FlatJpeg(const JpegLayout& layout);

// ---- GIF --------------------------------------------------------------------------------------

struct GifLayout {
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::uint16_t left = 0, top = 0, width = 0, height = 0; // the frame
    int frames = 1;                                          // copies of the frame
    std::uint8_t colour = 1;                                 // every pixel's index into a 4-colour table
};

// A GIF89a with a 4-colour global table and `frames` copies of one flat frame. Over the kit's
// pixel limit a frame's data is a single pixel.
Bytes FlatGif(const GifLayout& layout);
// giflib's LZW code stream for these indices (each below 1 << minCodeSize), in sub-blocks.
Bytes GifLzw(const std::vector<std::uint8_t>& indices, int minCodeSize);

// ---- BMP --------------------------------------------------------------------------------------

// The 54 bytes of a 24-bit uncompressed bitmap's headers with these fields.
Bytes BmpHeaders(std::int32_t width, std::int32_t height, std::uint32_t pixelOffset, std::uint32_t fileSize);

} // namespace craft
