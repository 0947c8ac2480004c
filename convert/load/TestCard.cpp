// Laying out and drawing the test card at any size, from a 120 x 32 strip to a large screen.
#include "convert/load/TestCard.h"

#include "convert/load/BitmapFont.h"

#include "imaging/ImageBuffer.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {
const Colour kWhite{255, 255, 255};
const Colour kBlack{0, 0, 0};

// The bars in the order colour bars usually come in, then white and black.
const CardBar kBarColours[] = {
    {'R', {255, 0, 0}, {}},   {'G', {0, 255, 0}, {}},   {'B', {0, 0, 255}, {}},     {'C', {0, 255, 255}, {}},
    {'M', {255, 0, 255}, {}}, {'Y', {255, 255, 0}, {}}, {'W', {255, 255, 255}, {}}, {'K', {0, 0, 0}, {}},
};
const CardRamp kRampColours[] = {
    {'R', {255, 0, 0}, {}}, {'G', {0, 255, 0}, {}}, {'B', {0, 0, 255}, {}}, {'W', {255, 255, 255}, {}},
};

std::string SizeText(const Geometry& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::uint32_t TextWidth(std::size_t characters, std::uint32_t scale)
{
    return characters == 0 ? 0 : static_cast<std::uint32_t>(characters * kGlyphAdvance - 1) * scale;
}

void Fill(ImageBuffer& image, const CardRect& rect, Colour colour)
{
    const std::uint32_t right = std::min(image.Width(), rect.x + rect.width);
    const std::uint32_t bottom = std::min(image.Height(), rect.y + rect.height);
    if (rect.x >= right)
        return;
    for (std::uint32_t y = rect.y; y < bottom; ++y) {
        std::uint8_t* pixel = image.RowFromTop(y) + 3 * static_cast<std::size_t>(rect.x);
        for (std::uint32_t x = rect.x; x < right; ++x, pixel += 3) {
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
        }
    }
}

void DrawText(ImageBuffer& image, std::uint32_t left, std::uint32_t top, std::uint32_t scale, const std::string& text,
              Colour colour)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t x0 = left + static_cast<std::uint32_t>(i) * kGlyphAdvance * scale;
        for (std::uint32_t gy = 0; gy < kGlyphHeight; ++gy)
            for (std::uint32_t gx = 0; gx < kGlyphWidth; ++gx)
                if (GlyphInk(text[i], gx, gy))
                    Fill(image, {x0 + gx * scale, top + gy * scale, scale, scale}, colour);
    }
}

// Black or white, whichever reads better on `background`.
Colour LabelColour(Colour background)
{
    const unsigned luma = 299u * background.red + 587u * background.green + 114u * background.blue;
    return luma > 128u * 1000u ? kBlack : kWhite;
}

// A label centred in a rect, when it fits.
void DrawLabel(ImageBuffer& image, const CardRect& rect, std::uint32_t scale, char label, Colour colour)
{
    const std::uint32_t width = kGlyphWidth * scale, height = kGlyphHeight * scale;
    if (rect.width >= width && rect.height >= height)
        DrawText(image, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2, scale,
                 std::string(1, label), colour);
}
} // namespace

TestCardLayout LayOutTestCard(const Geometry& size)
{
    TestCardLayout layout;
    // Lines and letters grow with the card, so that a large panel shows them as a small one does.
    const std::uint32_t s = std::max<std::uint32_t>(1, std::min(size.width / 120, size.height / 32));
    layout.scale = s;
    layout.border = s;
    const std::uint32_t margin = 2 * s; // the frame and a black line inside it
    const std::uint32_t labelHeight = kGlyphHeight * s;
    if (size.width <= 2 * margin + 2 * s || size.height <= 2 * margin + labelHeight)
        return layout; // room for the frame only

    const CardRect inner{margin, margin, size.width - 2 * margin, size.height - 2 * margin};
    const std::uint32_t markWidth = inner.width / 5;
    layout.mark = {inner.x, inner.y, markWidth, std::min(inner.height, markWidth * 2)};

    // The size under the mark where it fits, taking room from the mark when the column is tall.
    const std::string sizeText = SizeText(size);
    const std::uint32_t textWidth = TextWidth(sizeText.size(), s);
    const std::uint32_t textRoom = 2 * s + labelHeight;
    if (textWidth <= markWidth && inner.height >= markWidth + textRoom) {
        layout.mark.height = std::min(layout.mark.height, inner.height - textRoom);
        layout.sizeText = {inner.x, inner.y + layout.mark.height + 2 * s, textWidth, labelHeight};
    }

    // Right of the mark: the bars over a third of the height, the ramps below them.
    const std::uint32_t right = inner.x + markWidth + s;
    const std::uint32_t rightWidth = inner.x + inner.width - right;
    const std::uint32_t barsHeight = std::max(labelHeight + 2 * s, inner.height / 3);
    if (barsHeight + s >= inner.height)
        return layout;
    const std::uint32_t barCount = std::size(kBarColours);
    layout.barLabelScale = std::max(s, std::min(rightWidth / barCount / (kGlyphWidth + 3), barsHeight / (kGlyphHeight + 3)));
    for (std::uint32_t i = 0; i < barCount; ++i) {
        CardBar bar = kBarColours[i];
        const std::uint32_t left = right + rightWidth * i / barCount;
        bar.rect = {left, inner.y, right + rightWidth * (i + 1) / barCount - left, barsHeight};
        layout.bars.push_back(bar);
    }

    const std::uint32_t rampsTop = inner.y + barsHeight + s;
    const std::uint32_t rampsHeight = inner.y + inner.height - rampsTop;
    // The white ramp only where each ramp still holds its label with a line to spare.
    const std::uint32_t rampCount = rampsHeight / 4 >= labelHeight + s ? 4 : 3;
    layout.rampLabelScale = std::max(s, rampsHeight / rampCount / (kGlyphHeight + 3));
    const std::uint32_t labelWidth = (kGlyphWidth + 1) * layout.rampLabelScale;
    if (rampsHeight < rampCount || rightWidth <= labelWidth + 1)
        return layout;
    for (std::uint32_t i = 0; i < rampCount; ++i) {
        CardRamp ramp = kRampColours[i];
        const std::uint32_t top = rampsTop + rampsHeight * i / rampCount;
        ramp.rect = {right + labelWidth, top, rightWidth - labelWidth, rampsTop + rampsHeight * (i + 1) / rampCount - top};
        layout.ramps.push_back(ramp);
    }
    return layout;
}

std::uint8_t RampValue(std::uint32_t x, std::uint32_t width)
{
    if (width < 2)
        return 255;
    return static_cast<std::uint8_t>((255u * x + (width - 1) / 2) / (width - 1));
}

bool DrawTestCard(const Geometry& size, ImageBuffer& card)
{
    if (card.Allocate(size.width, size.height) != ImageError::None)
        return false;
    const TestCardLayout layout = LayOutTestCard(size);
    const std::uint32_t b = std::min({layout.border, size.width, size.height});
    Fill(card, {0, 0, size.width, b}, kWhite);
    Fill(card, {0, size.height - b, size.width, b}, kWhite);
    Fill(card, {0, 0, b, size.height}, kWhite);
    Fill(card, {size.width - b, 0, b, size.height}, kWhite);

    // The mark: an F, its stem and arms one stroke thick.
    const CardRect& m = layout.mark;
    if (m.width > 0 && m.height > 0) {
        const std::uint32_t stroke = std::max(layout.scale, std::min(m.width, m.height) / 6);
        Fill(card, {m.x, m.y, stroke, m.height}, kWhite);
        Fill(card, {m.x, m.y, m.width, stroke}, kWhite);
        Fill(card, {m.x, m.y + m.height * 2 / 5, m.width * 2 / 3, stroke}, kWhite);
    }
    if (layout.sizeText.width > 0)
        DrawText(card, layout.sizeText.x, layout.sizeText.y, layout.scale, SizeText(size), kWhite);

    for (const CardBar& bar : layout.bars) {
        Fill(card, bar.rect, bar.colour);
        DrawLabel(card, bar.rect, layout.barLabelScale, bar.label, LabelColour(bar.colour));
    }
    for (const CardRamp& ramp : layout.ramps) {
        const CardRect& r = ramp.rect;
        for (std::uint32_t x = 0; x < r.width; ++x) {
            const std::uint32_t v = RampValue(x, r.width);
            const Colour colour{static_cast<std::uint8_t>(ramp.full.red * v / 255),
                                static_cast<std::uint8_t>(ramp.full.green * v / 255),
                                static_cast<std::uint8_t>(ramp.full.blue * v / 255)};
            Fill(card, {r.x + x, r.y, 1, r.height}, colour);
        }
        // The label sits in the space left of the ramp, white so it reads on black.
        const std::uint32_t scale = layout.rampLabelScale;
        DrawLabel(card, {r.x - (kGlyphWidth + 1) * scale, r.y, kGlyphWidth * scale, r.height}, scale, ramp.label, kWhite);
    }
    return true;
}
