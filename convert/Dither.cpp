// Floyd-Steinberg dithering in the levels of the 16-bit and 18-bit formats and their layouts.
#include "Dither.h"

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

void DitherToFormat(PixelFormat format, ImageBuffer& image)
{
    DitherToLayout(WordLayout::Of(format), image);
}

void DitherToLayout(const WordLayout& layout, ImageBuffer& image)
{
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
            std::uint8_t wanted[3];
            for (int c = 0; c < 3; ++c)
                wanted[c] = ClampChannel(pixel[c] + FromSixteenths(thisRow[at + c]));
            const Colour shown = ShownColour(layout, PackWord(layout, {wanted[2], wanted[1], wanted[0]}));
            const std::uint8_t shownBgr[3] = {shown.blue, shown.green, shown.red};
            for (int c = 0; c < 3; ++c) {
                const int error = wanted[c] - shownBgr[c];
                pixel[c] = shownBgr[c];
                thisRow[at + 3 + c] += error * 7;
                nextRow[at - 3 + c] += error * 3;
                nextRow[at + c] += error * 5;
                nextRow[at + 3 + c] += error;
            }
        }
        std::swap(thisRow, nextRow);
    }
}
