// One decoder per source format. Each reads from a source positioned at the file's start and
// fills the buffer with 24-bit pixels, or returns why it could not.
#pragma once

#include "ImageBuffer.h"
#include "ImageSource.h"

#include <cstdint>
#include <functional>

ImageError DecodeBmp(ImageSource& source, ImageBuffer& image);
ImageError DecodeGif(ImageSource& source, ImageBuffer& image);
ImageError DecodeJpeg(ImageSource& source, ImageBuffer& image);
ImageError DecodePng(ImageSource& source, ImageBuffer& image);
// The same, but a 16-bit RGBA PNG keeps its alpha in the alpha plane, as every other PNG does,
// instead of being blended over its background.
ImageError DecodePngKeepingAlpha(ImageSource& source, ImageBuffer& image);

// A GIF's frames, counted without decoding them: the screen, how many, and the pixels their
// rectangles declare (decoded whether on the screen or not). For a damaged file, `frames` is the
// frames read whole before the damage.
struct GifFrameCount {
    std::uint32_t screenWidth = 0, screenHeight = 0;
    std::uint64_t frames = 0;
    std::uint64_t framePixels = 0;
};
ImageError CountGifFrames(ImageSource& source, GifFrameCount& count);

// Every frame of a GIF composed on its logical screen as a viewer shows it: the canvas starts as
// the global colour table's background colour (black without one; alpha 0 where `withAlpha`),
// each frame is drawn over it clipped to the screen, its transparent pixels leaving the canvas
// beneath, and afterwards disposed of as its Graphic Control Extension says (2: its rectangle
// cleared to the background; 3: the canvas as it was before it; others: kept). `sink` gets the
// canvas after each frame with the frame's delay in milliseconds. Corrupt for a damaged frame or
// a file without its trailer, Unsupported when the frames' rectangles hold more than
// kMaxImagePixels together; the frames handed over before then are the caller's to discard.
using GifFrameSink = std::function<void(const ImageBuffer& canvas, std::uint32_t delayMs)>;
ImageError DecodeGifFrames(ImageSource& source, bool withAlpha, const GifFrameSink& sink);
