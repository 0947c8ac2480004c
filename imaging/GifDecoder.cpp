// GIF files through giflib: the first frame painted on the logical screen, brought to 24-bit BGR.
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

// Reads one extension with all its sub-blocks; notes the transparent index a Graphic Control
// Extension names (or that it names none).
bool ReadExtension(GifFileType* gif, int& transparentIndex)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparentIndex = (block[1] & 0x01) ? block[4] : -1;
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

    const GifColorType* background = Lookup(gif->SColorMap, gif->SBackGroundColor);
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* row = image.RowFromTop(y);
        for (std::uint32_t x = 0; x < image.Width(); ++x)
            PutColour(row + x * 3, background);
    }

    // giflib reads the descriptor's fields as unsigned 16-bit values: never negative.
    const long visibleWidth = std::max(0L, std::min<long>(frame.Width, static_cast<long>(gif->SWidth) - frame.Left));
    const long visibleHeight = std::max(0L, std::min<long>(frame.Height, static_cast<long>(gif->SHeight) - frame.Top));
    if (visibleWidth == 0 || visibleHeight == 0)
        return ImageError::None; // nothing of the frame is on the screen
    const int rows = RowsToRead(frame, static_cast<int>(visibleHeight));
    if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(frame.Width) > kMaxImagePixels)
        return ImageError::Unsupported;

    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int n = 0; n < rows; ++n) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK)
            return ImageError::Corrupt;
        const int frameRow = frame.Interlace ? InterlacedRow(n, frame.Height) : n;
        if (frameRow >= visibleHeight)
            continue;
        const auto y = static_cast<std::uint32_t>(frame.Top + frameRow);
        std::uint8_t* row = image.RowFromTop(y);
        std::uint8_t* alpha = image.HasAlpha() ? image.AlphaRowFromTop(y) : nullptr;
        for (long i = 0; i < visibleWidth; ++i) {
            const long x = frame.Left + i;
            // A transparent pixel keeps its palette colour; only the alpha plane marks it.
            PutColour(row + x * 3, Lookup(map, line[static_cast<std::size_t>(i)]));
            if (alpha)
                alpha[x] = line[static_cast<std::size_t>(i)] == transparentIndex ? 0 : 255;
        }
    }
    return ImageError::None;
}

} // namespace

ImageError DecodeGif(ImageSource& source, ImageBuffer& image)
{
    image.Clear();
    char start[6];
    if (source.Read(start, sizeof start) != sizeof start
        || (std::memcmp(start, "GIF87a", 6) != 0 && std::memcmp(start, "GIF89a", 6) != 0))
        return ImageError::NotThisFormat;
    if (!source.Seek(0))
        return ImageError::Corrupt;

    int openError = 0;
    GifPtr gif(DGifOpen(&source, ReadFromSource, &openError));
    if (!gif)
        return ImageError::Corrupt;
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return ImageError::Corrupt;
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)))
        return ImageError::TooLarge;

    // Records up to the first frame only: later frames are never read, so their number and
    // size cost nothing.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return ImageError::Corrupt;
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE || !ReadExtension(gif.get(), transparentIndex))
            return ImageError::Corrupt; // the file ends, or is damaged, before any frame
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return ImageError::Corrupt;
    ImageError error = PaintFrame(gif.get(), transparentIndex, image);
    if (error != ImageError::None)
        image.Clear();
    return error;
}
