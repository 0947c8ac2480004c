// Read-back of a raw file made earlier: its words, checked against the size they must have.
#pragma once

#include "convert/core/Outcome.h"
#include "convert/pixels/Compress.h"
#include "convert/pixels/Lvgl.h"
#include "convert/pixels/RawWords.h"

#include <cstdint>
#include <string>

class ImageSource;

// The bytes a raw file of `image`'s format and geometry has: one word per pixel.
std::uint64_t RawLength(const PackedImage& image);

// Reads the words of a raw file from `source`, whose format, geometry and panel `image` already
// holds: WrongDimensions, with its length in `reason`, when the file is not RawLength(image)
// bytes after the first `skip`. File-layer errors propagate as CFileException.
Outcome ReadRawSource(ImageSource& source, ByteOrder order, PackedImage& image, std::string& reason,
                      std::uint64_t skip = 0);

// Reads `frames` frames of `shape`'s format, geometry and panel, one after another as a raw
// TARGET of an animation holds them (each RawLength(shape) bytes), each with a delay of 0; the
// length checked first as ReadRawSource checks it.
Outcome ReadRawFrames(ImageSource& source, ByteOrder order, const PackedImage& shape, std::uint32_t frames,
                      PackedAnimation& animation, std::string& reason);

// Checks that `source` starts with the header and palette `lvgl` writes for `image`: the reason
// names the field that differs.
Outcome CheckLvglStart(ImageSource& source, const LvglFormat& lvgl, const PackedImage& image, std::string& reason);

// Reads an LVGL binary image back: its start checked (CheckLvglStart), then its pixels as
// ReadRawSource reads them.
Outcome ReadLvglSource(ImageSource& source, const LvglFormat& lvgl, ByteOrder order, PackedImage& image,
                       std::string& reason);

// Reads a compressed file back: a raw target's block, or with `lvgl` an LVGL 9 image whose data is
// the block (its header checked first). The block must be of `method` and decode to the data an
// uncompressed file of `image` holds, which is then read as ReadRawSource or ReadLvglSource read it.
Outcome ReadCompressedSource(ImageSource& source, const LvglFormat* lvgl, Compression method, ByteOrder order,
                             PackedImage& image, std::string& reason);

// The most bytes a compressed file of `image` can take, with or without an LVGL header.
std::uint64_t MaxCompressedLength(const PackedImage& image, const LvglFormat* lvgl);

// The reason given for a raw source longer than `expected`, when only so much of it was read.
std::string RawTooLongReason(std::uint64_t expected);
