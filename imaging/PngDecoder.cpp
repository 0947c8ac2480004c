// PNG files through libpng: every colour type and bit depth, interlaced or not, brought to 24-bit BGR.
#include "Decoders.h"

#include "framework/Endian.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const png_byte kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

// libpng keeps two rows of the widest pixel form (8 bytes) and we keep one: a cap on the width
// keeps those rows small whatever the height. A wider image cannot be one we convert anyway.
constexpr png_uint_32 kMaxWidth = 1u << 20;

// Of the ancillary chunks only bKGD matters; no other chunk is kept, so this bounds nothing big.
constexpr png_alloc_size_t kMaxChunkBytes = 64u * 1024u;

// What libpng may still read once the last row is in: the end of the compressed stream, its
// checksum and the last IDAT's CRC take a few bytes; more is data past the image.
constexpr size_t kTailBytes = 1024;

// A 16-bit RGBA image without bKGD is blended over grey 192; 192 * 257 keeps 192 as its high byte.
constexpr png_uint_16 kDefaultBackground16 = 192 * 257;

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int interlace;
    bool transparency; // a tRNS chunk
    png_color_16 background;
};

// What the row loop needs; only plain data, as it lives in a frame libpng may longjmp into.
struct Target {
    ImageBuffer* image;
    png_bytep row;
    bool blend;     // 16-bit RGBA: composite over the background
    bool keepAlpha; // write the alpha samples to the alpha plane
};

// The source and what the read function needs to know of the image; plain data.
struct Source {
    ImageSource* bytes;
    png_uint_32 height; // 0 until the header is read
    bool interlaced;
    size_t tailLeft;
};

void ReadFromSource(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // After the last row libpng inflates the rest of the compressed data only to see it end; a
    // stream inflating to gigabytes would keep it busy for seconds, so more than a few bytes
    // there is damage.
    const bool lastRowIn = source->height != 0
                        && (source->interlaced ? png_get_current_pass_number(png) >= 7
                                               : png_get_current_row_number(png) >= source->height);
    if (lastRowIn) {
        if (length > source->tailLeft)
            png_error(png, "data past the image");
        source->tailLeft -= length;
    }
    if (source->bytes->Read(data, length) != length)
        png_error(png, "truncated");
}

void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Composites a 16-bit sample over a 16-bit background, rounding to the nearest 16-bit value:
//   out = (fg * a + bg * (65535 - a) + 32767) / 65535
// and keeps its high byte, the same reduction every other 16-bit sample gets.
png_byte Blend16(std::uint32_t fg, std::uint32_t bg, std::uint32_t alpha)
{
    std::uint64_t sum = static_cast<std::uint64_t>(fg) * alpha + static_cast<std::uint64_t>(bg) * (65535u - alpha) + 32767u;
    return static_cast<png_byte>(sum / 65535u >> 8);
}

// The libpng calls of this function and the next may longjmp back to their setjmp, so neither
// frame holds anything with a destructor.
bool ReadHeader(png_structp png, png_infop info, Header* header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colourType = png_get_color_type(png, info);
    header->interlace = png_get_interlace_type(png, info);
    header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
        header->background = *background;
    } else {
        header->background = png_color_16{};
        header->background.red = header->background.green = header->background.blue = kDefaultBackground16;
    }
    return true;
}

// One row of 8-bit RGB or RGBA samples as BGR (and its alpha where kept): the common row
// without the choices ReadPixels makes for every pixel of the others.
void CopyRow8(const png_byte* in, png_uint_32 columns, int channels, std::uint8_t* out, std::uint8_t* alphaOut)
{
    if (channels == 3) {
        for (const png_byte* end = in + std::size_t{columns} * 3; in != end; in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    }
    for (png_uint_32 x = 0; x < columns; ++x, in += channels, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (alphaOut)
            alphaOut[x] = in[3];
    }
}

bool ReadPixels(png_structp png, png_infop info, const Header* header, const Target* target)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Palettes become RGB with the colours as stored, low bit depths become 8 bits, tRNS becomes
    // an alpha channel, grey becomes RGB: rows arrive as RGB or RGBA at 8 or 16 bits.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    if (channels < 3 || png_get_rowbytes(png, info) > static_cast<size_t>(header->width) * 8)
        png_error(png, "unexpected row layout");

    // Without interlace handling libpng hands over each Adam7 pass as its own small rows, which
    // we scatter into place: no full-image buffer in libpng's own format is needed.
    const bool adam7 = header->interlace != PNG_INTERLACE_NONE;
    const int passes = adam7 ? 7 : 1;
    ImageBuffer& image = *target->image;
    png_bytep row = target->row;
    for (int pass = 0; pass < passes; ++pass) {
        png_uint_32 columns = adam7 ? PNG_PASS_COLS(header->width, pass) : header->width;
        png_uint_32 rows = adam7 ? PNG_PASS_ROWS(header->height, pass) : header->height;
        if (columns == 0 || rows == 0)
            continue; // libpng skips empty passes too
        png_uint_32 x0 = adam7 ? PNG_PASS_START_COL(pass) : 0, dx = adam7 ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
        png_uint_32 y0 = adam7 ? PNG_PASS_START_ROW(pass) : 0, dy = adam7 ? 1u << PNG_PASS_ROW_SHIFT(pass) : 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            const png_uint_32 y = y0 + r * dy;
            std::uint8_t* out = image.RowFromTop(y);
            std::uint8_t* alphaOut = target->keepAlpha ? image.AlphaRowFromTop(y) : nullptr;
            if (!adam7 && !target->blend && bytesPerSample == 1) {
                CopyRow8(row, columns, channels, out, channels == 4 ? alphaOut : nullptr);
                continue;
            }
            for (png_uint_32 i = 0; i < columns; ++i) {
                const png_byte* in = row + static_cast<size_t>(i) * channels * bytesPerSample;
                const png_uint_32 x = x0 + i * dx;
                std::uint8_t* pixel = out + static_cast<size_t>(x) * 3;
                if (target->blend) {
                    auto sample = [in](int k) { return static_cast<std::uint32_t>(in[k * 2] << 8 | in[k * 2 + 1]); };
                    const std::uint32_t alpha = sample(3);
                    pixel[0] = Blend16(sample(2), header->background.blue, alpha);
                    pixel[1] = Blend16(sample(1), header->background.green, alpha);
                    pixel[2] = Blend16(sample(0), header->background.red, alpha);
                } else {
                    // Big-endian samples: the first byte is the high byte that a 16-bit sample keeps.
                    pixel[0] = in[2 * bytesPerSample];
                    pixel[1] = in[bytesPerSample];
                    pixel[2] = in[0];
                    if (alphaOut && channels == 4)
                        alphaOut[x] = in[3 * bytesPerSample];
                }
            }
        }
    }
    // The rest of the file (png_read_end) is never read: nothing after the last row is
    // needed, and the read function stops libpng inflating data past the image.
    return true;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};


ImageError Decode(ImageSource& bytes, ImageBuffer& image, bool keepAlpha)
{
    image.Clear();
    // Signature and IHDR are checked here so a declared size over the limit is refused as such,
    // before libpng allocates anything for it.
    png_byte start[24];
    const size_t got = bytes.Read(start, sizeof start);
    if (got < sizeof kSignature || std::memcmp(start, kSignature, sizeof kSignature) != 0)
        return ImageError::NotThisFormat;
    if (got < sizeof start || std::memcmp(start + 12, "IHDR", 4) != 0)
        return ImageError::Corrupt;
    const std::uint32_t declaredWidth = BE32At<16>(start), declaredHeight = BE32At<20>(start);
    if (declaredWidth == 0 || declaredHeight == 0)
        return ImageError::Corrupt;
    if (declaredWidth > kMaxWidth || !ImageSizeAllowed(declaredWidth, declaredHeight))
        return ImageError::TooLarge;
    if (!bytes.Seek(sizeof kSignature))
        return ImageError::Corrupt;

    ReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (!read.png)
        return ImageError::Corrupt;
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        return ImageError::Corrupt;
    Source source{&bytes, 0, false, kTailBytes};
    png_set_read_fn(read.png, &source, ReadFromSource);
    png_set_sig_bytes(read.png, sizeof kSignature);
    png_set_user_limits(read.png, kMaxWidth, static_cast<png_uint_32>(kMaxImagePixels));
    png_set_chunk_malloc_max(read.png, kMaxChunkBytes);
    // Skip every ancillary chunk but bKGD unread: text, profiles and the like cost inflation time.
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kBackgroundChunk[] = "bKGD";
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kBackgroundChunk, 1);

    Header header{};
    if (!ReadHeader(read.png, read.info, &header))
        return ImageError::Corrupt;
    if (header.width > kMaxWidth || !ImageSizeAllowed(header.width, header.height))
        return ImageError::TooLarge;

    source.height = header.height;
    source.interlaced = header.interlace != PNG_INTERLACE_NONE;
    Target target{};
    target.blend = !keepAlpha && header.bitDepth == 16 && header.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    // A blended image is opaque; any other image with alpha or tRNS keeps its alpha beside the colours.
    target.keepAlpha = !target.blend && ((header.colourType & PNG_COLOR_MASK_ALPHA) || header.transparency);
    ImageError error = image.Allocate(header.width, header.height, target.keepAlpha);
    if (error != ImageError::None)
        return error;
    std::vector<png_byte> row(static_cast<size_t>(header.width) * 8);
    target.image = &image;
    target.row = row.data();
    if (!ReadPixels(read.png, read.info, &header, &target)) {
        image.Clear();
        return ImageError::Corrupt;
    }
    return ImageError::None;
}
} // namespace

ImageError DecodePng(ImageSource& bytes, ImageBuffer& image)
{
    return Decode(bytes, image, false);
}

ImageError DecodePngKeepingAlpha(ImageSource& bytes, ImageBuffer& image)
{
    return Decode(bytes, image, true);
}
