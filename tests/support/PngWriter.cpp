// PNG fixtures written with libpng, any colour type, bit depth and interlacing, and PNGs read
// back as 8-bit RGB.
#include "Fixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fixtures {
namespace {

// Writes PNGs through libpng's row interface and reads them back through its simplified one.
// WritePng checks and packs the samples, then fills a PngJob with pointers into its own vectors
// and the caller's image, which must stay alive until RunPngJob returns. The RgbImage overload
// converts with PngFromRgb and takes the same path. A failed write is reported as false, and a
// failed read as a default-constructed RgbImage.
struct PngJob {
    std::FILE* file;
    png_uint_32 width, height;
    int bitDepth, colourType, interlace;
    png_bytepp rows;
    const png_color* palette;
    int paletteSize;
    const png_byte* paletteAlpha;
    int paletteAlphaSize;
    bool hasTransparent, hasBackground;
    png_color_16 transparent, background;
};

void WriteToFile(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in RunPngJob, so a short write ends
    // the whole job as a failure.
    if (std::fwrite(data, 1, length, file) != length)
        png_error(png, "write failed");
}

void FlushFile(png_structp png)
{
    std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png)));
}

// Only plain data lives in this frame, so libpng's longjmp on error skips no destructor.
bool RunPngJob(const PngJob& job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and nonzero when libpng reports an error in a later call, so this
    // one branch frees the structs for both cases. Neither png nor info is reassigned between the
    // two, so both still hold usable values after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, job.file, WriteToFile, FlushFile);
    png_set_IHDR(png, info, job.width, job.height, job.bitDepth, job.colourType, job.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.paletteSize > 0)
        png_set_PLTE(png, info, job.palette, job.paletteSize);
    // tRNS takes two forms: an alpha for each palette entry, where entries beyond the array stay
    // opaque, or a single transparent colour for images without a palette.
    if (job.paletteAlphaSize > 0)
        png_set_tRNS(png, info, job.paletteAlpha, job.paletteAlphaSize, nullptr);
    if (job.hasTransparent)
        png_set_tRNS(png, info, nullptr, 0, &job.transparent);
    if (job.hasBackground)
        png_set_bKGD(png, info, &job.background);
    // Chunks that go ahead of the pixels must be set by now, since this call writes them out.
    png_write_info(png, info);
    // Takes all the rows at once because an interlaced image is written in several passes over
    // them, which libpng runs itself.
    png_write_image(png, job.rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

int ColourType(PngColour colour)
{
    switch (colour) {
    case PngColour::Grey: return PNG_COLOR_TYPE_GRAY;
    case PngColour::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngColour::Rgb: return PNG_COLOR_TYPE_RGB;
    case PngColour::Rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    case PngColour::Palette: return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGB;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

PngImage PngFromRgb(const RgbImage& image)
{
    PngImage png;
    png.width = image.width;
    png.height = image.height;
    png.colour = PngColour::Rgb;
    png.samples.assign(image.rgb.begin(), image.rgb.end());
    return png;
}

bool WritePng(const std::string& path, const PngImage& image)
{
    const int channels = PngChannels(image.colour);
    const std::size_t perRow = static_cast<std::size_t>(image.width) * channels;
    // perRow counts samples, not bytes. The packing loop indexes by it unchecked, so a mismatched
    // count has to be refused here.
    if (image.samples.size() != perRow * image.height)
        return false;

    // Pack the samples into rows as the file stores them: big-endian 16-bit samples,
    // sub-byte samples from the high bits down.
    const int bits = image.bitDepth;
    // Rows start on whole bytes: five 2-bit samples make 10 bits, so 2 bytes. The buffer starts at
    // zero because sub-byte samples are ORed in.
    const std::size_t rowBytes = (perRow * bits + 7) / 8;
    std::vector<png_byte> data(rowBytes * image.height, 0);
    std::vector<png_bytep> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        png_bytep row = data.data() + y * rowBytes;
        rows[y] = row;
        for (std::size_t i = 0; i < perRow; ++i) {
            std::uint16_t sample = image.samples[y * perRow + i];
            if (bits == 16) {
                row[i * 2] = static_cast<png_byte>(sample >> 8);
                row[i * 2 + 1] = static_cast<png_byte>(sample);
            } else if (bits == 8) {
                row[i] = static_cast<png_byte>(sample);
            } else {
                std::size_t bit = i * bits;
                // For 2-bit samples, sample 5 starts at bit 10, so it goes into byte 1 shifted by
                // 4. The mask keeps an oversized sample out of its neighbours.
                int shift = 8 - bits - static_cast<int>(bit % 8);
                row[bit / 8] |= static_cast<png_byte>((sample & ((1u << bits) - 1)) << shift);
            }
        }
    }

    std::vector<png_color> palette;
    for (Rgb c : image.palette)
        palette.push_back({c.r, c.g, c.b});

    // Value initialisation clears the flags and sizes, so RunPngJob skips each optional chunk not
    // filled in below.
    PngJob job{};
    job.width = image.width;
    job.height = image.height;
    job.bitDepth = bits;
    job.colourType = ColourType(image.colour);
    job.interlace = image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    job.rows = rows.data();
    job.palette = palette.data();
    job.paletteSize = static_cast<int>(palette.size());
    job.paletteAlpha = image.paletteAlpha.data();
    job.paletteAlphaSize = static_cast<int>(image.paletteAlpha.size());
    if (image.transparent) {
        const auto& t = *image.transparent;
        job.hasTransparent = true;
        // The first element serves as both grey and red; libpng uses the fields that fit the
        // colour type. The background below also takes it as the palette index.
        job.transparent.gray = t[0];
        job.transparent.red = t[0];
        job.transparent.green = t[1];
        job.transparent.blue = t[2];
    }
    if (image.background) {
        const auto& b = *image.background;
        job.hasBackground = true;
        job.background.index = static_cast<png_byte>(b[0]);
        job.background.gray = b[0];
        job.background.red = b[0];
        job.background.green = b[1];
        job.background.blue = b[2];
    }

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    job.file = file.get();
    bool written = RunPngJob(job);
    // release() keeps the deleter from closing the file a second time. fclose comes first in the
    // expression so that it runs even after a failed job, and its result catches buffered data
    // that could not be written.
    return std::fclose(file.release()) == 0 && written;
}

bool WritePng(const std::string& path, const RgbImage& image)
{
    return WritePng(path, PngFromRgb(image));
}

RgbImage ReadPng(const std::string& path)
{
    png_image info;
    // The simplified interface requires a zeroed struct with the version set before the first
    // call.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&info, path.c_str()))
        return RgbImage();
    // The size is known only after the header is read, so the buffer is made here. Asking for
    // PNG_FORMAT_RGB has libpng convert other colour types and depths, and the row stride of 0
    // below means tightly packed rows.
    info.format = PNG_FORMAT_RGB;
    RgbImage image(info.width, info.height);
    if (!png_image_finish_read(&info, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&info);
        return RgbImage();
    }
    return image;
}

// Counts samples per pixel; a palette pixel has one, its index.
int PngChannels(PngColour colour)
{
    switch (colour) {
    case PngColour::GreyAlpha: return 2;
    case PngColour::Rgb: return 3;
    case PngColour::Rgba: return 4;
    default: return 1;
    }
}

} // namespace fixtures
