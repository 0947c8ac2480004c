// The load step of every conversion but the dialog's: the source opened once, its format
// detected (a JPEG by any marker, JpegRule::AnyMarker), decoded and its size checked, before
// anything is made of its pixels.
#pragma once

#include "convert/core/Geometry.h"
#include "convert/core/Outcome.h"

#include <cstdint>
#include <functional>
#include <string>

class CxImage;
class ImageBuffer;
class ImageSource;

// The source at `sourcePath`, opened once for reading and shared with other readers (several
// runs may read one source at once): FileOpenError, UnknownFormat, DecodeFailed, or
// WrongDimensions when it is not of `geometry`'s size. A refusal's cause, where one is known,
// goes to *reason ("the image is 100x32", "an 8-bit BMP", the system's error text).
// File-layer errors propagate as CFileException.
Outcome LoadSource(const char* sourcePath, const Geometry& geometry, ImageBuffer& pixels,
                   std::string* reason = nullptr);

// The same from a source already open, positioned at its start: a file or bytes in memory, of
// the size `rule` asks for. keepAlpha: the alpha of every source that has one, 16-bit PNGs'
// included, for formats that carry it.
Outcome LoadSource(ImageSource& source, const SizeRule& rule, ImageBuffer& pixels, std::string* reason = nullptr,
                   bool keepAlpha = false);

// Every frame of an open source, positioned at its start, as a viewer shows it: an animated GIF's
// frames composed on its logical screen in order (on a canvas that starts transparent where
// `clearCanvas`, else as the screen's background colour), any other source's one image as
// LoadSource gives it (`keepAlpha` as there). Each goes to `frame` in turn with its delay in
// milliseconds. Before anything is decoded, the size is checked, and the whole animation (frames x
// pixels, and the pixels of the frames' own rectangles) against kMaxImagePixels: AnimationTooLarge
// with the frame count in *reason. A damaged frame is DecodeFailed, its number in *reason; the
// frames handed over before it are the caller's to drop.
using FrameHandler = std::function<void(ImageBuffer& pixels, std::uint32_t delayMs)>;
Outcome LoadFrames(ImageSource& source, const SizeRule& rule, bool keepAlpha, bool clearCanvas,
                   const FrameHandler& frame, std::string* reason = nullptr);

// The outcome of a source that a decode refused: WrongDimensions when the declared size is over
// the kit's limit (it cannot be the size asked for), else DecodeFailed.
Outcome DecodeOutcome(const CxImage& image);
