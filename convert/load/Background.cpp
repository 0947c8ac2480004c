// Alpha blending of decoded pixels over a background colour.
#include "convert/load/Background.h"

#include "imaging/ImageBuffer.h"

namespace {
// Mixes each colour byte with the background by its pixel's alpha, in place, taking alpha from a
// separate plane of one byte a pixel.
std::uint8_t Blend(std::uint8_t colour, std::uint8_t background, std::uint8_t alpha)
{
    // Adding 127 rounds to nearest: colour 1 over 0 at alpha 128 gives (128 + 127) / 255 = 1, not
    // 0.
    return static_cast<std::uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}
} // namespace

void BlendOverBackground(ImageBuffer& image, Colour background)
{
    if (!image.HasAlpha())
        return;
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* pixel = image.RowFromTop(y);
        const std::uint8_t* alpha = image.AlphaRowFromTop(y);
        for (std::uint32_t x = 0; x < image.Width(); ++x, pixel += 3) {
            pixel[0] = Blend(pixel[0], background.blue, alpha[x]);
            pixel[1] = Blend(pixel[1], background.green, alpha[x]);
            pixel[2] = Blend(pixel[2], background.red, alpha[x]);
        }
    }
}
