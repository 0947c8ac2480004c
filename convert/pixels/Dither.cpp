// Floyd-Steinberg dithering toward the levels a format and layout show.
#include "convert/pixels/Dither.h"

#include "imaging/ImageBuffer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
std::uint8_t ClampChannel(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Rounds an error given in sixteenths to whole channel steps, halves away from zero.
int FromSixteenths(int sixteenths)
{
    return sixteenths >= 0 ? (sixteenths + 8) / 16 : -((-sixteenths + 8) / 16);
}
} // namespace

void DitherToLayout(const WordLayout& layout, ImageBuffer& image)
{
    // Each channel's shown value depends on that channel alone (its field holds any always-set
    // bit that falls in it), so one table per channel, in the pixels' blue, green, red order.
    std::uint8_t shownValue[3][256];
    const bool grey = layout.Row().IsGrey();
    for (unsigned v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        if (grey) {
            // Grey formats dither the grey level Y: every channel carries it and the same error.
            shownValue[0][v] = shownValue[1][v] = shownValue[2][v] = ShownColour(layout, PackWord(layout, {value, value, value})).red;
            continue;
        }
        shownValue[0][v] = ShownColour(layout, PackWord(layout, {0, 0, value})).blue;
        shownValue[1][v] = ShownColour(layout, PackWord(layout, {0, value, 0})).green;
        shownValue[2][v] = ShownColour(layout, PackWord(layout, {value, 0, 0})).red;
    }
    if (grey)
        for (std::uint32_t y = 0; y < image.Height(); ++y) {
            std::uint8_t* pixel = image.RowFromTop(y);
            for (std::uint32_t x = 0; x < image.Width(); ++x, pixel += 3)
                pixel[0] = pixel[1] = pixel[2] = GreyOf(pixel[2], pixel[1], pixel[0]);
        }
    const std::uint32_t width = image.Width();
    // Errors carried into this row and the next, in sixteenths, per channel (blue, green, red);
    // one spare pixel at each end takes what would fall off the image.
    std::vector<int> thisRow((static_cast<std::size_t>(width) + 2) * 3, 0);
    std::vector<int> nextRow(thisRow.size(), 0);

    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* pixel = image.RowFromTop(y);
        std::fill(nextRow.begin(), nextRow.end(), 0);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::size_t at = (static_cast<std::size_t>(x) + 1) * 3;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t wanted = ClampChannel(pixel[c] + FromSixteenths(thisRow[at + c]));
                const std::uint8_t shown = shownValue[c][wanted];
                const int error = wanted - shown;
                pixel[c] = shown;
                thisRow[at + 3 + c] += error * 7;
                nextRow[at - 3 + c] += error * 3;
                nextRow[at + c] += error * 5;
                nextRow[at + 3 + c] += error;
            }
        }
        std::swap(thisRow, nextRow);
    }
}
