// GIF fixtures written with giflib: screen, colour tables, frames, transparency, interlacing.
#include "Fixtures.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fixtures {
namespace {

// Turns palettes and indices into a GIF file through giflib's sequential calls. WriteGif opens the
// file, hands it to giflib behind the WriteToFile callback, then sends the screen descriptor, the
// frames through PutFrame and the trailer, in the order the format needs. A failure stops further
// frames, yet giflib's state and the file are still closed. For an RgbImage, GifFromRgb first
// builds the palette and indices.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapDeleter>;

// giflib compares the returned count with length, so a short write comes back as a failed call.
// UserData is the FILE that WriteGif gave to EGifOpen.
int WriteToFile(GifFileType* gif, const GifByteType* data, int length)
{
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(length), static_cast<std::FILE*>(gif->UserData)));
}

// giflib takes only power-of-two tables; pad with black. Null for an empty palette.
MapPtr MakeMap(const std::vector<Rgb>& palette)
{
    if (palette.empty())
        return nullptr;
    // Starts at 2, the smallest table, and doubles: 5 colours get a table of 8 whose last 3
    // entries stay black.
    int count = 2;
    while (count < static_cast<int>(palette.size()))
        count *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(count), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size() && i < colours.size(); ++i)
        colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    return MapPtr(GifMakeMapObject(count, colours.data()));
}

bool PutFrame(GifFileType* gif, const GifFrame& frame)
{
    const std::size_t width = frame.width;
    // Refusing a wrong index count here keeps the row copies below inside the vector.
    if (frame.width == 0 || frame.height == 0 || frame.indices.size() != width * frame.height)
        return false;
    // The extension applies to the image that follows it, so it goes out before the descriptor.
    if (frame.transparentIndex >= 0 || frame.disposal != 0 || frame.delay != 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        control.DelayTime = frame.delay;
        control.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
            return false;
    }
    MapPtr local = MakeMap(frame.localPalette);
    if (EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local.get()) != GIF_OK)
        return false;

    // An interlaced frame sends every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = frame.interlaced ? 4 : 1;
    // EGifPutLine takes a writable row and masks the indices in place, so each row goes through a
    // copy.
    std::vector<GifPixelType> line(width);
    // With 10 interlaced rows the passes send 0 8, then 4, then 2 6, then 1 3 5 7 9.
    for (int pass = 0; pass < passes; ++pass) {
        int start = frame.interlaced ? kStart[pass] : 0;
        int step = frame.interlaced ? kStep[pass] : 1;
        for (int y = start; y < frame.height; y += step) {
            std::copy_n(frame.indices.begin() + static_cast<std::ptrdiff_t>(y * width), width, line.begin());
            if (EGifPutLine(gif, line.data(), frame.width) != GIF_OK)
                return false;
        }
    }
    return true;
}

} // namespace

GifImage GifFromRgb(const RgbImage& image)
{
    GifImage gif;
    gif.screenWidth = static_cast<std::uint16_t>(image.width);
    gif.screenHeight = static_cast<std::uint16_t>(image.height);
    GifFrame frame;
    frame.width = gif.screenWidth;
    frame.height = gif.screenHeight;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            Rgb colour = image.At(x, y);
            std::size_t index = 0;
            while (index < gif.globalPalette.size() && gif.globalPalette[index] != colour)
                ++index;
            if (index == gif.globalPalette.size()) {
                // Index 256 would not fit the byte stored below, so the 257th colour is refused.
                if (index == 256)
                    throw std::invalid_argument("a GIF holds at most 256 colours");
                gif.globalPalette.push_back(colour);
            }
            frame.indices.push_back(static_cast<std::uint8_t>(index));
        }
    gif.frames.push_back(std::move(frame));
    return gif;
}

bool WriteGif(const std::string& path, const GifImage& image)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(file.get(), WriteToFile, &error);
    if (!gif)
        return false;
    // The version is written along with the screen descriptor, so it must be set first.
    EGifSetGifVersion(gif, image.gif89);
    MapPtr global = MakeMap(image.globalPalette);
    bool written = EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 8, image.backgroundIndex, global.get()) == GIF_OK;
    for (const GifFrame& frame : image.frames)
        written = written && PutFrame(gif, frame);
    // The close stands before the && so that it runs after a failure too; it writes the trailer
    // and frees gif.
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    // release keeps the deleter from closing the file twice. The result of fclose counts, as
    // buffered bytes may fail only here.
    return std::fclose(file.release()) == 0 && written;
}

bool WriteGif(const std::string& path, const RgbImage& image)
{
    return WriteGif(path, GifFromRgb(image));
}

} // namespace fixtures
