// GIF files through giflib: the first frame painted on the logical screen, brought to 24-bit BGR;
// or every frame composed on it as GIF89a says, one after another.
#include "Decoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

int ReadFromSource(GifFileType* gif, GifByteType* data, int length)
{
    return static_cast<int>(static_cast<ImageSource*>(gif->UserData)->Read(data, static_cast<std::size_t>(length)));
}

// What a Graphic Control Extension says of the frame after it.
struct FrameControl {
    int transparentIndex = -1; // none
    int disposal = 0;          // 2: clear the frame's rectangle afterwards; 3: restore what was beneath
    std::uint32_t delayMs = 0;
};

// Reads one extension with all its sub-blocks; notes what a Graphic Control Extension says.
bool ReadExtension(GifFileType* gif, FrameControl& control)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        control.transparentIndex = (block[1] & 0x01) ? block[4] : -1;
        control.disposal = block[1] >> 2 & 0x07;
        control.delayMs = (std::uint32_t{block[2]} | std::uint32_t{block[3]} << 8) * 10u;
    }
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// Rows of an interlaced frame arrive as every 8th row from 0, every 8th from 4, every 4th
// from 2, then the odd rows; this gives the frame row of the n-th row received.
int InterlacedRow(int n, int height)
{
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows)
            return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return height; // not reached for n < height
}

// The colour of a palette index; black for an index the table does not hold, or no table.
const GifColorType* Lookup(const ColorMapObject* map, int index)
{
    static const GifColorType kBlack = {0, 0, 0};
    return map && index >= 0 && index < map->ColorCount ? &map->Colors[index] : &kBlack;
}

void PutColour(std::uint8_t* pixel, const GifColorType* colour)
{
    pixel[0] = colour->Blue;
    pixel[1] = colour->Green;
    pixel[2] = colour->Red;
}

// How many rows of the frame must be read before every row that lands on the first
// visibleRows rows of the screen has arrived.
int RowsToRead(const GifImageDesc& frame, int visibleRows)
{
    if (!frame.Interlace)
        return visibleRows;
    int needed = 0;
    for (int n = 0; n < frame.Height; ++n)
        if (InterlacedRow(n, frame.Height) < visibleRows)
            needed = n + 1;
    return needed;
}

// Fills the canvas's rectangle (clipped to it) with the screen's background: its colour, and
// alpha 0 on a canvas with alpha.
void FillBackground(const GifFileType* gif, ImageBuffer& canvas, long left, long top, long width, long height)
{
    const GifColorType* background = Lookup(gif->SColorMap, gif->SBackGroundColor);
    const long right = std::min<long>(left + width, static_cast<long>(canvas.Width()));
    const long bottom = std::min<long>(top + height, static_cast<long>(canvas.Height()));
    for (long y = top; y < bottom; ++y) {
        std::uint8_t* row = canvas.RowFromTop(static_cast<std::uint32_t>(y));
        for (long x = left; x < right; ++x)
            PutColour(row + x * 3, background);
        if (canvas.HasAlpha() && right > left)
            std::fill_n(canvas.AlphaRowFromTop(static_cast<std::uint32_t>(y)) + left, right - left, std::uint8_t{0});
    }
}

// How much of the frame whose descriptor was just read lies on a screen of that size: giflib
// reads the descriptor's fields as unsigned 16-bit values, never negative.
void VisibleExtent(const GifImageDesc& frame, std::uint32_t width, std::uint32_t height, long& visibleWidth,
                   long& visibleHeight)
{
    visibleWidth = std::max(0L, std::min<long>(frame.Width, static_cast<long>(width) - frame.Left));
    visibleHeight = std::max(0L, std::min<long>(frame.Height, static_cast<long>(height) - frame.Top));
}

// Decodes the first `rows` rows the frame's data holds (in interlaced order where it is
// interlaced) and hands each that lands within visibleHeight to `paint`, with its screen row and
// its indices.
template <typename Paint>
ImageError ReadRows(GifFileType* gif, int rows, long visibleHeight, const Paint& paint)
{
    const GifImageDesc& frame = gif->Image;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int n = 0; n < rows; ++n) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK)
            return ImageError::Corrupt;
        const int frameRow = frame.Interlace ? InterlacedRow(n, frame.Height) : n;
        if (frameRow < visibleHeight)
            paint(static_cast<std::uint32_t>(frame.Top + frameRow), line.data());
    }
    return ImageError::None;
}

// Paints the frame whose descriptor was just read onto a screen filled with the background
// colour, clipped to the screen. Only the rows that reach the screen are decoded, and never
// more pixels than the kit's limit, so a frame far larger than its screen costs no more time
// than an image of the largest size.
ImageError PaintFrame(GifFileType* gif, int transparentIndex, ImageBuffer& image)
{
    const GifImageDesc& frame = gif->Image;
    ImageError error = image.Allocate(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight), transparentIndex >= 0);
    if (error != ImageError::None)
        return error;
    // Only the colour: the first frame's alpha plane marks its transparent pixels alone.
    const GifColorType* background = Lookup(gif->SColorMap, gif->SBackGroundColor);
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* row = image.RowFromTop(y);
        for (std::uint32_t x = 0; x < image.Width(); ++x)
            PutColour(row + x * 3, background);
    }

    long visibleWidth = 0, visibleHeight = 0;
    VisibleExtent(frame, image.Width(), image.Height(), visibleWidth, visibleHeight);
    if (visibleWidth == 0 || visibleHeight == 0)
        return ImageError::None; // nothing of the frame is on the screen
    const int rows = RowsToRead(frame, static_cast<int>(visibleHeight));
    if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(frame.Width) > kMaxImagePixels)
        return ImageError::Unsupported;

    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    return ReadRows(gif, rows, visibleHeight, [&](std::uint32_t y, const GifPixelType* line) {
        std::uint8_t* row = image.RowFromTop(y);
        std::uint8_t* alpha = image.HasAlpha() ? image.AlphaRowFromTop(y) : nullptr;
        for (long i = 0; i < visibleWidth; ++i) {
            const long x = frame.Left + i;
            // A transparent pixel keeps its palette colour; only the alpha plane marks it.
            PutColour(row + x * 3, Lookup(map, line[i]));
            if (alpha)
                alpha[x] = line[i] == transparentIndex ? 0 : 255;
        }
    });
}

// Opens a GIF at the source's start and reads its screen descriptor: a screen within the kit's
// limit, or why not.
ImageError OpenGif(ImageSource& source, GifPtr& gif)
{
    char start[6];
    if (source.Read(start, sizeof start) != sizeof start
        || (std::memcmp(start, "GIF87a", 6) != 0 && std::memcmp(start, "GIF89a", 6) != 0))
        return ImageError::NotThisFormat;
    if (!source.Seek(0))
        return ImageError::Corrupt;
    int openError = 0;
    gif.reset(DGifOpen(&source, ReadFromSource, &openError));
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0)
        return ImageError::Corrupt;
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)))
        return ImageError::TooLarge;
    return ImageError::None;
}

// giflib keeps a record of every frame descriptor it has read; an animation of a million tiny
// frames would grow it past the tool's memory bound, so it is dropped after each frame.
void ForgetFrames(GifFileType* gif)
{
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
}

// Skips the image data of the frame whose descriptor was just read, undecoded.
bool SkipFrameData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// Draws the frame whose descriptor was just read over the canvas, clipped to it: every row is
// decoded (the next frame's data follows), transparent pixels leave the canvas as it was, and
// drawn pixels are opaque.
ImageError DrawFrame(GifFileType* gif, int transparentIndex, ImageBuffer& canvas)
{
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0)
        return SkipFrameData(gif) ? ImageError::None : ImageError::Corrupt;
    long visibleWidth = 0, visibleHeight = 0;
    VisibleExtent(frame, canvas.Width(), canvas.Height(), visibleWidth, visibleHeight);
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    return ReadRows(gif, frame.Height, visibleHeight, [&](std::uint32_t y, const GifPixelType* line) {
        std::uint8_t* row = canvas.RowFromTop(y);
        std::uint8_t* alpha = canvas.HasAlpha() ? canvas.AlphaRowFromTop(y) : nullptr;
        for (long i = 0; i < visibleWidth; ++i) {
            if (line[i] == transparentIndex)
                continue;
            const long x = frame.Left + i;
            PutColour(row + x * 3, Lookup(map, line[i]));
            if (alpha)
                alpha[x] = 255;
        }
    });
}

} // namespace

ImageError CountGifFrames(ImageSource& source, GifFrameCount& count)
{
    count = GifFrameCount();
    GifPtr gif;
    ImageError error = OpenGif(source, gif);
    if (error != ImageError::None)
        return error;
    count.screenWidth = static_cast<std::uint32_t>(gif->SWidth);
    count.screenHeight = static_cast<std::uint32_t>(gif->SHeight);
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return ImageError::Corrupt;
        if (record == TERMINATE_RECORD_TYPE)
            return count.frames == 0 ? ImageError::Corrupt : ImageError::None;
        FrameControl ignored;
        if (record == EXTENSION_RECORD_TYPE && ReadExtension(gif.get(), ignored))
            continue;
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK || !SkipFrameData(gif.get()))
            return ImageError::Corrupt;
        ++count.frames;
        count.framePixels += static_cast<std::uint64_t>(gif->Image.Width) * static_cast<std::uint64_t>(gif->Image.Height);
        ForgetFrames(gif.get());
    }
}

ImageError DecodeGifFrames(ImageSource& source, bool withAlpha, const GifFrameSink& sink)
{
    GifPtr gif;
    ImageError error = OpenGif(source, gif);
    if (error != ImageError::None)
        return error;
    ImageBuffer canvas, beneath;
    error = canvas.Allocate(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight), withAlpha);
    if (error != ImageError::None)
        return error;
    FillBackground(gif.get(), canvas, 0, 0, gif->SWidth, gif->SHeight);
    // Every frame's rows are decoded, on the screen or not: their total is bounded as one image's.
    std::uint64_t budget = kMaxImagePixels;
    std::uint32_t frames = 0;
    FrameControl control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return ImageError::Corrupt;
        if (record == TERMINATE_RECORD_TYPE)
            return frames == 0 ? ImageError::Corrupt : ImageError::None;
        if (record == EXTENSION_RECORD_TYPE && ReadExtension(gif.get(), control))
            continue;
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK)
            return ImageError::Corrupt;
        const GifImageDesc frame = gif->Image;
        const std::uint64_t area = static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height);
        if (area > budget)
            return ImageError::Unsupported;
        budget -= area;
        if (control.disposal == 3)
            beneath = canvas;
        error = DrawFrame(gif.get(), control.transparentIndex, canvas);
        if (error != ImageError::None)
            return error;
        ++frames;
        sink(canvas, control.delayMs);
        if (control.disposal == 2)
            FillBackground(gif.get(), canvas, frame.Left, frame.Top, frame.Width, frame.Height);
        else if (control.disposal == 3)
            canvas = beneath;
        control = FrameControl(); // an extension speaks for the one frame after it
        ForgetFrames(gif.get());
    }
}

ImageError DecodeGif(ImageSource& source, ImageBuffer& image)
{
    image.Clear();
    GifPtr gif;
    const ImageError opened = OpenGif(source, gif);
    if (opened != ImageError::None)
        return opened;

    // Records up to the first frame only: later frames are never read, so their number and
    // size cost nothing.
    FrameControl control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return ImageError::Corrupt;
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE || !ReadExtension(gif.get(), control))
            return ImageError::Corrupt; // the file ends, or is damaged, before any frame
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return ImageError::Corrupt;
    ImageError error = PaintFrame(gif.get(), control.transparentIndex, image);
    if (error != ImageError::None)
        image.Clear();
    return error;
}
