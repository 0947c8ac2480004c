// A target's packed words and their bytes in the raw file in either byte order.
#pragma once

#include "convert/core/Geometry.h"
#include "convert/panel/PanelFit.h"
#include "convert/pixels/Format.h"
#include "convert/pixels/PackedImage.h"

#include <cstdint>
#include <vector>

class ImageBuffer;

// Little-endian is the raw file's own order; big-endian suits displays fed high byte first.
enum class ByteOrder { Little, Big };

// How a file of a format lays out its rows: `rows` rows (pages of 8 with --pages) of `stride`
// bytes each, padding included; the planes' alpha plane follows with rows of stride / 2.
struct FileShape {
    std::size_t rowBytes = 0; // a row's bytes before padding (the colour plane's)
    std::size_t stride = 0;
    std::size_t rows = 0;
    std::uint64_t length = 0; // the whole file

    // Nothing but the pixels' words: one after another, no padding.
    bool IsPlainWords(PixelFormat format) const;
};

FileShape ShapeOf(PixelFormat format, const Geometry& geometry, const PanelFit& panel);
inline FileShape ShapeOf(const PackedImage& image) { return ShapeOf(image.format, image.geometry, image.panel); }

// Packs every pixel of a decoded image (its rows only, never their padding) in the panel's word
// layout and row order; the image is already turned as the panel asks.
PackedImage PackImage(PixelFormat format, const ImageBuffer& pixels, const PanelFit& panel = PanelFit());

// The word as the bytes of `order` read back on a little-endian machine: the word itself, or its
// bytes swapped within WordSize(format).
std::uint32_t StoredWord(PixelFormat format, ByteOrder order, std::uint32_t word);

// Puts `count` words in `order`; `out` holds count * WordSize(format) bytes.
void PutWords(PixelFormat format, ByteOrder order, const std::uint32_t* words, std::size_t count, std::uint8_t* out);

// The raw file: the values laid out as ShapeOf says, word formats' words in `order`.
std::vector<std::uint8_t> RawBytes(const PackedImage& image, ByteOrder order);

// The values back from a raw file's bytes, of which there are ShapeOf(image).length; image holds
// the format, geometry and panel it was written with.
void ValuesFromRaw(const std::uint8_t* bytes, ByteOrder order, PackedImage& image);

// Takes `count` words back from bytes in `order`, as PutWords wrote them.
void GetWords(PixelFormat format, ByteOrder order, const std::uint8_t* in, std::size_t count, std::uint32_t* words);
