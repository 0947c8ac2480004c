// Preview PNGs through libpng's simplified writer, which reports errors without longjmp.
#include "convert/emit/Preview.h"

#include "imaging/ImageBuffer.h"

#include <png.h>

#include <cstring>

// Draws packed images into an RGB or RGBA buffer and has libpng turn it into a PNG. Both
// EncodePreviewPng forms lead to Encode, where a single image is a stack of one frame. Encode
// applies this size check before it allocates, draws each source row once, copies it down to fill
// the scale, then encodes. When encoding returns false, the output vector is left empty.
bool PreviewSizeAllowed(const Geometry& geometry, unsigned scale, std::uint64_t frames)
{
    return scale > 0 && scale <= kMaxPreviewScale && frames > 0 && frames <= kMaxImagePixels
        && ImageSizeAllowed(std::uint64_t{geometry.width} * scale, std::uint64_t{geometry.height} * scale * frames);
}

namespace {
// Frames of one format and size, stacked top to bottom.
bool Encode(const PackedImage* frames, std::size_t count, unsigned scale, std::vector<std::uint8_t>& png)
{
    png.clear();
    const PackedImage& first = frames[0];
    if (!PreviewSizeAllowed(first.geometry, scale, count))
        return false;
    // The pixel loop reads words by position with no check of its own, so every frame must hold as
    // many as the first frame's size calls for.
    for (std::size_t i = 0; i < count; ++i)
        if (frames[i].words.size() != first.geometry.PixelCount())
            return false;
    const std::size_t width = first.geometry.width, height = first.geometry.height;
    const WordLayout layout = first.Layout();
    // Alpha formats show their alpha too.
    const std::size_t channels = layout.Row().HasAlpha() ? 4 : 3;
    const std::size_t outStride = width * scale * channels;
    // Two 10 x 4 RGB frames at scale 4 have a stride of 120 bytes and 32 rows, 3840 bytes in all.
    std::vector<std::uint8_t> rgb(outStride * height * count * scale);

    for (std::size_t y = 0; y < height * count; ++y) {
        // The PNG runs top row first, the words in the panel's row order.
        const PackedImage& image = frames[y / height];
        // With a height of 4, y = 6 is row 2 of frame 1; FileRow then turns that row into its
        // place in the words.
        const std::uint32_t* word = image.words.data()
                                  + FileRow(image.panel.rows, static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(y % height)) * width;
        std::uint8_t* out = rgb.data() + y * scale * outStride;
        for (std::size_t x = 0; x < width; ++x) {
            const Colour shown = ShownColour(layout, word[x]);
            const std::uint8_t alpha = ShownAlpha(layout, word[x]);
            for (unsigned k = 0; k < scale; ++k, out += channels) {
                out[0] = shown.red;
                out[1] = shown.green;
                out[2] = shown.blue;
                if (channels == 4)
                    out[3] = alpha;
            }
        }
        // Starts at 1 because row 0 of the group is the one just drawn.
        for (unsigned k = 1; k < scale; ++k)
            std::memcpy(rgb.data() + (y * scale + k) * outStride, rgb.data() + y * scale * outStride, outStride);
    }

    png_image info;
    // libpng's simplified API expects a zeroed struct with its version set.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width * scale);
    info.height = static_cast<png_uint_32>(height * count * scale);
    info.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // No filters and light compression: enlarged pixels repeat, so this is several times faster
    // than the default and the file hardly larger.
    info.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    const auto stride = static_cast<png_int_32>(outStride);
    // With a null buffer this call only reports the size needed.
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, rgb.data(), stride, nullptr))
        return false;
    png.resize(size);
    if (!png_image_write_to_memory(&info, png.data(), &size, 0, rgb.data(), stride, nullptr)) {
        png.clear();
        return false;
    }
    // The second call sets `size` to the bytes really written, so the vector is trimmed to it.
    png.resize(size);
    return true;
}
} // namespace

bool EncodePreviewPng(const PackedImage& image, unsigned scale, std::vector<std::uint8_t>& png)
{
    return Encode(&image, 1, scale, png);
}

bool EncodePreviewPng(const PackedAnimation& animation, unsigned scale, std::vector<std::uint8_t>& png)
{
    // An empty animation never reaches Encode, so the vector is cleared here too.
    png.clear();
    return !animation.frames.empty() && Encode(animation.frames.data(), animation.frames.size(), scale, png);
}
