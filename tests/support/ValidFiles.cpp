// The catalogue of valid files: each variant the decoders handle, written by the libraries'
// own encoders through the fixture writers.
#include "ValidFiles.h"

#include "Fixtures.h"

#include <functional>
#include <stdexcept>

namespace corpus {
namespace {
using namespace fixtures;

// The size the engine accepts. The cases at the end of ValidFiles swap the two or add one column
// to get images that are refused.
constexpr std::uint32_t kWidth = 120;
constexpr std::uint32_t kHeight = 32;

// Samples of image in the PNG colour type and depth asked for (grey from the green channel,
// alpha and palette indices from the pixel position).
PngImage PngVariant(const RgbImage& image, PngColour colour, int bitDepth, bool interlaced = false)
{
    PngImage png;
    png.width = image.width;
    png.height = image.height;
    png.colour = colour;
    png.bitDepth = bitDepth;
    png.interlaced = interlaced;
    // The largest sample at this depth: 1 for 1 bit, 15 for 4 bits, 65535 for 16. It is also the
    // highest palette index.
    const std::uint32_t top = (1u << bitDepth) - 1;
    // Stretches 0..255 onto 0..top, rounding down. At 16 bits 128 becomes 128 * 65535 / 255 =
    // 32896; at 1 bit only 255 gives 1 and everything darker gives 0. The largest product, 255 *
    // 65535, still fits in 32 bits.
    auto scale = [&](std::uint8_t v) { return static_cast<std::uint16_t>(v * top / 255); };
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            Rgb c = image.At(x, y);
            // Wraps at 256, so alpha runs through many levels along a row: pixel (0, 0) gets 0,
            // and pixel (36, 2) gets 258 & 255 = 2.
            auto alpha = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
            switch (colour) {
            case PngColour::Grey: png.samples.push_back(scale(c.g)); break;
            case PngColour::GreyAlpha: png.samples.insert(png.samples.end(), {scale(c.g), scale(alpha)}); break;
            case PngColour::Rgb: png.samples.insert(png.samples.end(), {scale(c.r), scale(c.g), scale(c.b)}); break;
            case PngColour::Rgba:
                png.samples.insert(png.samples.end(), {scale(c.r), scale(c.g), scale(c.b), scale(alpha)});
                break;
            // Squares of 8 x 8 pixels, the index rising by one from square to square to the right
            // and downwards. The remainder keeps it inside the palette: at 2 bits, square (3, 1)
            // gives 4 % 4 = 0. At 8 bits the image reaches only index 17, from 14 + 3.
            case PngColour::Palette: png.samples.push_back(static_cast<std::uint16_t>((x / 8 + y / 8) % (top + 1))); break;
            }
        }
    // One entry for each index the depth can express, so no sample points past the palette. The
    // casts keep the low byte: entry 3 is (111, 222, 47), its blue being 303 - 256.
    if (colour == PngColour::Palette)
        for (std::uint32_t i = 0; i <= top; ++i)
            png.palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                                   static_cast<std::uint8_t>(i * 101)});
    return png;
}

// Starts from the RGB samples at quality 90 and rebuilds them where the colour needs another
// number of channels: one per pixel for grey, four for Cmyk and Ycck. Those two get identical
// samples here and differ only in the colour field.
JpegImage JpegVariant(const RgbImage& image, JpegColour colour)
{
    JpegImage jpeg = JpegFromRgb(image, 90);
    jpeg.colour = colour;
    if (colour == JpegColour::Grey) {
        jpeg.samples.clear();
        // Steps over whole RGB triples and keeps the green byte, the same choice PngVariant makes
        // for grey.
        for (std::size_t i = 0; i < image.rgb.size(); i += 3)
            jpeg.samples.push_back(image.rgb[i + 1]);
    } else if (colour == JpegColour::Cmyk || colour == JpegColour::Ycck) {
        jpeg.samples.clear();
        // Each ink is the complement of its channel, with a constant 20 for black: (200, 100, 50)
        // becomes 55, 155, 205, 20. The fourth channel is never zero, so it has a part in the
        // decoded colours.
        for (std::size_t i = 0; i < image.rgb.size(); i += 3)
            jpeg.samples.insert(jpeg.samples.end(),
                                {static_cast<std::uint8_t>(255 - image.rgb[i]), static_cast<std::uint8_t>(255 - image.rgb[i + 1]),
                                 static_cast<std::uint8_t>(255 - image.rgb[i + 2]), 20});
    }
    return jpeg;
}

// A GIF of image's colours (at most 256) with the frame reshaped by adjust.
GifImage GifVariant(const RgbImage& image, const std::function<void(GifImage&)>& adjust = {})
{
    // The default adjust is an empty function, and calling that would throw, hence the test before
    // the call.
    GifImage gif = GifFromRgb(image);
    if (adjust)
        adjust(gif);
    return gif;
}

// A frame covering part of the screen: the rest shows the background colour.
void InnerFrame(GifImage& gif)
{
    // The new frame is built apart from the old one because its indices are read from the old one
    // until the last line replaces it.
    GifFrame& frame = gif.frames.front();
    GifFrame inner;
    inner.left = 10;
    inner.top = 4;
    inner.width = 60;
    inner.height = 20;
    // Uses the screen's width as the row length, so the frame must still cover the whole screen
    // when this runs. The first index taken is 4 * 120 + 10 = 490, the pixel at column 10 of row
    // 4.
    for (std::uint32_t y = 0; y < inner.height; ++y)
        for (std::uint32_t x = 0; x < inner.width; ++x)
            inner.indices.push_back(frame.indices[(y + inner.top) * gif.screenWidth + x + inner.left]);
    // Replaces the whole frame, so a local palette or other setting given to it earlier is lost.
    // Callers make such changes after InnerFrame.
    frame = inner;
}

// Collects the files in memory: each is written to a scratch folder by a fixture writer and read
// back as bytes, so the results do not depend on the folder once Add returns.
class Catalogue {
public:
    Catalogue() = default;

    // The file's name is also its name in the scratch folder, so a repeated name would overwrite
    // the earlier file there. The convertible flag is recorded as given, not checked. A writer
    // that fails ends the whole catalogue with an exception, so no variant goes missing unnoticed.
    void Add(const std::string& name, Format format, bool convertible, const std::function<bool(const std::string&)>& write)
    {
        const std::string path = m_dir.File(name);
        if (!write(path))
            throw std::runtime_error("cannot make the valid file " + name);
        m_files.push_back({name, format, convertible, ReadBytes(path)});
    }

    // Moves the list out, so this has to be the last use of the catalogue.
    std::vector<ValidFile> Take() { return std::move(m_files); }

private:
    TempDir m_dir;
    std::vector<ValidFile> m_files;
};
} // namespace

std::vector<ValidFile> ValidFiles()
{
    const RgbImage gradient = Gradient(kWidth, kHeight);
    const RgbImage distinct = DistinctColours(kWidth, kHeight);
    const RgbImage blocks = Blocks(kWidth, kHeight);
    Catalogue c;

    c.Add("bmp24-bottom-up.bmp", Format::Bmp, true, [&](const std::string& p) { return WriteBmp24(p, distinct); });
    c.Add("bmp24-top-down.bmp", Format::Bmp, true, [&](const std::string& p) { return WriteBmp24(p, gradient, true); });

    struct PngRow {
        const char* name;
        PngColour colour;
        int bitDepth;
        bool interlaced;
    };
    const PngRow pngs[] = {
        {"png-rgb8.png", PngColour::Rgb, 8, false},
        {"png-rgb16.png", PngColour::Rgb, 16, false},
        {"png-rgba8.png", PngColour::Rgba, 8, false},
        {"png-rgba16.png", PngColour::Rgba, 16, false},
        {"png-grey1.png", PngColour::Grey, 1, false},
        {"png-grey8.png", PngColour::Grey, 8, false},
        {"png-grey16.png", PngColour::Grey, 16, false},
        {"png-greyalpha8.png", PngColour::GreyAlpha, 8, false},
        {"png-greyalpha16.png", PngColour::GreyAlpha, 16, false},
        {"png-palette2.png", PngColour::Palette, 2, false},
        {"png-palette8.png", PngColour::Palette, 8, false},
        {"png-rgb8-interlaced.png", PngColour::Rgb, 8, true},
        {"png-rgba16-interlaced.png", PngColour::Rgba, 16, true},
        {"png-palette4-interlaced.png", PngColour::Palette, 4, true},
    };
    // The lambda holds references to row and the images; that works because Add calls it before
    // returning and does not keep it.
    for (const PngRow& row : pngs)
        c.Add(row.name, Format::Png, true,
              [&](const std::string& p) { return WritePng(p, PngVariant(distinct, row.colour, row.bitDepth, row.interlaced)); });
    c.Add("png-rgba16-bkgd.png", Format::Png, true, [&](const std::string& p) {
        PngImage png = PngVariant(gradient, PngColour::Rgba, 16);
        // Three different 16-bit values, so swapped channels or a lost low byte would change the
        // background.
        png.background = std::array<std::uint16_t, 3>{0x1234, 0xFEDC, 0x8000};
        return WritePng(p, png);
    });
    c.Add("png-palette8-trns.png", Format::Png, true, [&](const std::string& p) {
        PngImage png = PngVariant(distinct, PngColour::Palette, 8);
        // Four alphas for a palette of 256: PNG lets the list be shorter, and the entries after it
        // count as opaque. The four cover clear, half, opaque and nearly clear.
        png.paletteAlpha = {0, 128, 255, 7};
        // PNG gives a palette image's background as an index, here entry 3, whose own alpha is the
        // 7 above.
        png.background = std::array<std::uint16_t, 3>{3, 0, 0};
        return WritePng(p, png);
    });
    c.Add("png-rgb8-trns.png", Format::Png, true, [&](const std::string& p) {
        PngImage png = PngVariant(gradient, PngColour::Rgb, 8);
        // For RGB, PNG marks one exact colour as fully transparent, here black; a pixel that
        // differs in any channel stays opaque.
        png.transparent = std::array<std::uint16_t, 3>{0, 0, 0};
        return WritePng(p, png);
    });

    struct JpegRow {
        const char* name;
        JpegColour colour;
        bool progressive;
        bool subsampled;
        bool adobeInverted;
        // Rows that leave this out get the JFIF marker.
        JpegHeader header = JpegHeader::Jfif;
    };
    const JpegRow jpegs[] = {
        {"jpeg-rgb.jpg", JpegColour::Rgb, false, true, true},
        {"jpeg-rgb-444.jpg", JpegColour::Rgb, false, false, true},
        {"jpeg-rgb-progressive.jpg", JpegColour::Rgb, true, true, true},
        {"jpeg-grey.jpg", JpegColour::Grey, false, true, true},
        {"jpeg-grey-progressive.jpg", JpegColour::Grey, true, true, true},
        {"jpeg-cmyk-adobe.jpg", JpegColour::Cmyk, false, true, true},
        {"jpeg-cmyk-plain.jpg", JpegColour::Cmyk, false, true, false},
        {"jpeg-ycck.jpg", JpegColour::Ycck, false, true, true},
        // Without a JFIF marker, as cameras and Adobe's applications write them: the dialog
        // refuses these, every other way converts them.
        {"jpeg-rgb-exif.jpg", JpegColour::Rgb, false, true, true, JpegHeader::Exif},
        {"jpeg-rgb-progressive-exif.jpg", JpegColour::Rgb, true, true, true, JpegHeader::Exif},
        {"jpeg-rgb-no-app-marker.jpg", JpegColour::Rgb, false, true, true, JpegHeader::None},
        {"jpeg-cmyk-adobe-only.jpg", JpegColour::Cmyk, false, true, true, JpegHeader::None},
        {"jpeg-ycck-adobe-only.jpg", JpegColour::Ycck, false, true, true, JpegHeader::None},
    };
    for (const JpegRow& row : jpegs)
        c.Add(row.name, Format::Jpeg, true, [&](const std::string& p) {
            // All the JPEG variants share the gradient. The row's settings are assigned after
            // JpegVariant, so they replace whatever it left in those fields.
            JpegImage jpeg = JpegVariant(gradient, row.colour);
            jpeg.progressive = row.progressive;
            jpeg.subsampled = row.subsampled;
            jpeg.adobeInverted = row.adobeInverted;
            jpeg.header = row.header;
            return WriteJpeg(p, jpeg);
        });

    c.Add("gif89-global.gif", Format::Gif, true, [&](const std::string& p) { return WriteGif(p, GifVariant(blocks)); });
    c.Add("gif87-global.gif", Format::Gif, true,
          [&](const std::string& p) { return WriteGif(p, GifVariant(blocks, [](GifImage& g) { g.gif89 = false; })); });
    c.Add("gif-local-palette.gif", Format::Gif, true, [&](const std::string& p) {
        // The swap hands the colours to the frame and puts the frame's former local palette in the
        // global place; the indices keep their meaning.
        return WriteGif(p, GifVariant(blocks, [](GifImage& g) { std::swap(g.globalPalette, g.frames.front().localPalette); }));
    });
    c.Add("gif-interlaced.gif", Format::Gif, true,
          [&](const std::string& p) { return WriteGif(p, GifVariant(blocks, [](GifImage& g) { g.frames.front().interlaced = true; })); });
    c.Add("gif-transparent.gif", Format::Gif, true,
          [&](const std::string& p) { return WriteGif(p, GifVariant(blocks, [](GifImage& g) { g.frames.front().transparentIndex = 2; })); });
    c.Add("gif-inner-frame.gif", Format::Gif, true, [&](const std::string& p) {
        return WriteGif(p, GifVariant(blocks, [](GifImage& g) {
                            // Leaves columns 10 to 69 of rows 4 to 23 covered; the index set next
                            // is for the screen around them.
                            InnerFrame(g);
                            g.backgroundIndex = 3;
                        }));
    });
    c.Add("gif-two-frames-no-global.gif", Format::Gif, true, [&](const std::string& p) {
        return WriteGif(p, GifVariant(blocks, [](GifImage& g) {
                            InnerFrame(g);
                            // The order matters: the frame takes its copy of the colours before
                            // the global palette is cleared, and the second frame is copied after
                            // that, so both carry a palette of their own.
                            g.frames.front().localPalette = g.globalPalette;
                            g.globalPalette.clear();
                            GifFrame second = g.frames.front();
                            // The second frame covers columns 40 to 99 and so overlaps the first
                            // in columns 40 to 69, still within the 120 of the screen.
                            second.left = 40;
                            g.frames.push_back(second);
                        }));
    });

    // Other sizes: refused for their size, and small inputs the fuzzers mutate quickly.
    const RgbImage tiny = Blocks(5, 3, 1);
    c.Add("small-5x3.bmp", Format::Bmp, false, [&](const std::string& p) { return WriteBmp24(p, tiny); });
    c.Add("small-5x3.png", Format::Png, false, [&](const std::string& p) { return WritePng(p, tiny); });
    c.Add("small-5x3.jpg", Format::Jpeg, false, [&](const std::string& p) { return WriteJpeg(p, tiny, 75); });
    c.Add("small-5x3.gif", Format::Gif, false, [&](const std::string& p) { return WriteGif(p, tiny); });
    // The accepted sides swapped: the pixel count is the same, so a check on the count alone would
    // let it through.
    c.Add("portrait-32x120.png", Format::Png, false, [&](const std::string& p) { return WritePng(p, Gradient(kHeight, kWidth)); });
    // One column too many, the nearest miss in width.
    c.Add("wide-121x32.gif", Format::Gif, false, [&](const std::string& p) { return WriteGif(p, Blocks(kWidth + 1, kHeight)); });
    return c.Take();
}

} // namespace corpus
