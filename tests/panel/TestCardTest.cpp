// The test card at panel sizes from tiny to large: its parts are where its layout says, in the
// colours they promise, and its mark tells every turn and mirror apart.
#include "convert/load/BitmapFont.h"
#include "convert/panel/Orientation.h"
#include "convert/load/TestCard.h"
#include "imaging/ImageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {
Colour At(const ImageBuffer& image, std::uint32_t x, std::uint32_t y)
{
    // The buffer keeps a pixel as blue, green, red, while Colour is listed red first, hence the
    // reversed indexes.
    const std::uint8_t* pixel = image.RowFromTop(y) + 3 * static_cast<std::size_t>(x);
    return {pixel[2], pixel[1], pixel[0]};
}

// Right and bottom edges are exclusive here, so a rect that ends exactly on the outer one's edge
// still counts as inside.
bool Inside(const CardRect& inner, const CardRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

bool Overlap(const CardRect& a, const CardRect& b)
{
    // Rects that only touch do not overlap: one at x 0 with width 4 and one at x 4 fail the test 4
    // < 4.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

const Colour kWhite{255, 255, 255};
const Colour kBlack{0, 0, 0};

TEST(TestCard, PartsSitInsideTheFrameInTheirColours)
{
    const Geometry sizes[] = {{120, 32}, {320, 240}, {240, 320}, {128, 160}, {160, 80}, {96, 64}, {480, 320}};
    for (const Geometry& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ImageBuffer card;
        // The checks below read pixels by the requested size, so a card that was refused or has
        // another size must end the test here.
        ASSERT_TRUE(DrawTestCard(size, card));
        ASSERT_EQ(card.Width(), size.width);
        ASSERT_EQ(card.Height(), size.height);
        const TestCardLayout layout = LayOutTestCard(size);

        // The frame: white on every edge, black just inside it at the corners.
        ASSERT_GE(layout.border, 1u);
        for (std::uint32_t x = 0; x < size.width; ++x)
            for (std::uint32_t d = 0; d < layout.border; ++d) {
                ASSERT_EQ(At(card, x, d), kWhite);
                ASSERT_EQ(At(card, x, size.height - 1 - d), kWhite);
            }
        for (std::uint32_t y = 0; y < size.height; ++y)
            for (std::uint32_t d = 0; d < layout.border; ++d) {
                ASSERT_EQ(At(card, d, y), kWhite);
                ASSERT_EQ(At(card, size.width - 1 - d, y), kWhite);
            }
        const std::uint32_t in = layout.border;
        EXPECT_EQ(At(card, in, in), kBlack);
        EXPECT_EQ(At(card, size.width - 1 - in, size.height - 1 - in), kBlack);

        // All eight bars, at least the three channel ramps, the mark; nothing on the frame or on
        // anything else.
        ASSERT_EQ(layout.bars.size(), 8u);
        ASSERT_GE(layout.ramps.size(), 3u);
        ASSERT_GT(layout.mark.width, 0u);
        // Parts must keep one more border's width away from the frame. With a border of 1, a 120 x
        // 32 card leaves them 116 x 28 starting at 2,2.
        const CardRect inner{2 * in, 2 * in, size.width - 4 * in, size.height - 4 * in};
        // The size text joins the list only when it has a width, since a width of 0 means the
        // layout left it out.
        std::vector<CardRect> parts{layout.mark};
        if (layout.sizeText.width > 0)
            parts.push_back(layout.sizeText);
        for (const CardBar& bar : layout.bars)
            parts.push_back(bar.rect);
        for (const CardRamp& ramp : layout.ramps)
            parts.push_back(ramp.rect);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(Inside(parts[i], inner)) << "part " << i;
            // Starting at i + 1 compares each pair once and never a part with itself.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i], parts[j])) << "parts " << i << " and " << j;
        }

        // Each bar in its colour, its label in the colour that reads on it.
        std::set<char> labels;
        for (const CardBar& bar : layout.bars) {
            const CardRect& r = bar.rect;
            // Two opposite corners show that the fill reaches across the whole rect, and they stay
            // clear of the label.
            EXPECT_EQ(At(card, r.x, r.y), bar.colour) << bar.label;
            EXPECT_EQ(At(card, r.x + r.width - 1, r.y + r.height - 1), bar.colour) << bar.label;
            // The label's own colour is not needed: a pixel that differs from the bar's colour
            // counts as ink, and one is enough.
            unsigned ink = 0;
            for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
                for (std::uint32_t x = r.x; x < r.x + r.width; ++x)
                    if (At(card, x, y) != bar.colour)
                        ++ink;
            EXPECT_GT(ink, 0u) << "bar " << bar.label << " has no label";
            labels.insert(bar.label);
        }
        // The set drops repeats, so eight entries mean that no two bars share a label.
        EXPECT_EQ(labels.size(), 8u);
        EXPECT_EQ(layout.bars[0].colour, (Colour{255, 0, 0}));
        EXPECT_EQ(layout.bars[2].colour, (Colour{0, 0, 255}));

        // Each ramp climbs from black to its full colour, in its own channels only.
        for (const CardRamp& ramp : layout.ramps) {
            const CardRect& r = ramp.rect;
            // The two ends are checked against fixed colours, because the column loop below takes
            // its expected values from RampValue itself and would not notice if that function were
            // wrong at both ends.
            EXPECT_EQ(At(card, r.x, r.y), kBlack) << ramp.label;
            EXPECT_EQ(At(card, r.x + r.width - 1, r.y + r.height - 1), ramp.full) << ramp.label;
            for (std::uint32_t x = 0; x < r.width; ++x) {
                const std::uint8_t v = RampValue(x, r.width);
                // A channel that is zero in the full colour must stay zero along the ramp; the
                // others all take the same value, so a ramp to white would be grey all the way.
                const Colour expected{std::uint8_t(ramp.full.red ? v : 0), std::uint8_t(ramp.full.green ? v : 0),
                                      std::uint8_t(ramp.full.blue ? v : 0)};
                ASSERT_EQ(At(card, r.x + x, r.y + r.height / 2), expected) << ramp.label << " column " << x;
                // Column 0 has no left neighbour, and x - 1 would wrap round there. Equal
                // neighbours are allowed, since a ramp wider than 256 columns has to repeat
                // values.
                if (x > 0) {
                    ASSERT_GE(v, RampValue(x - 1, r.width));
                }
            }
        }
    }
}

TEST(TestCard, LargeCardsGrowTheirLinesAndLetters)
{
    EXPECT_EQ(LayOutTestCard({120, 32}).scale, 1u);
    EXPECT_EQ(LayOutTestCard({320, 240}).scale, 2u);
    EXPECT_EQ(LayOutTestCard({480, 320}).scale, 4u);
    // Where it fits, the size is written under the mark.
    EXPECT_EQ(LayOutTestCard({120, 32}).sizeText.width, 0u);
    EXPECT_GT(LayOutTestCard({320, 240}).sizeText.width, 0u);
    // Four is one more than the three ramps that the sizes above are required to have.
    EXPECT_EQ(LayOutTestCard({4096, 4096}).ramps.size(), 4u);
}

// A card too small for its parts is still a card: the frame, and nothing drawn off it.
TEST(TestCard, TinyAndExtremeSizesDrawWhatFits)
{
    const Geometry sizes[] = {{1, 1}, {2, 9}, {9, 2}, {8, 8}, {16, 12}, {4096, 1}, {1, 4096}, {2000, 1500}};
    for (const Geometry& size : sizes) {
        ImageBuffer card;
        ASSERT_TRUE(DrawTestCard(size, card)) << size.width << "x" << size.height;
        // On the 1 x 1 card both checks read the same pixel.
        EXPECT_EQ(At(card, 0, 0), kWhite);
        EXPECT_EQ(At(card, size.width - 1, size.height - 1), kWhite);
    }
    ImageBuffer card;
    // A size that is too large is reported by the return value, so callers must check it before
    // using the image.
    EXPECT_FALSE(DrawTestCard({8192, 8192}, card));
}

// The mark, put in a square, differs from itself under each of the seven other turns and mirrors.
TEST(TestCard, TheMarkTellsEveryTurnAndMirrorApart)
{
    for (const Geometry& size : {Geometry{120, 32}, Geometry{320, 240}}) {
        ImageBuffer card;
        ASSERT_TRUE(DrawTestCard(size, card));
        const CardRect mark = LayOutTestCard(size).mark;
        // A square keeps its size under quarter turns, so all eight results hold equally many
        // bytes and can differ only in their pixels.
        const std::uint32_t side = std::max(mark.width, mark.height);
        ImageBuffer square;
        square.Allocate(side, side);
        for (std::uint32_t y = 0; y < mark.height; ++y)
            for (std::uint32_t x = 0; x < mark.width; ++x)
                std::copy_n(card.RowFromTop(mark.y + y) + 3 * (mark.x + x), 3, square.RowFromTop(y) + 3 * x);

        std::set<std::vector<std::uint8_t>> seen;
        // These eight are all the distinct results. The other combinations repeat them: a half
        // turn with a horizontal mirror, for example, equals a vertical mirror alone.
        const Orientation all[] = {
            {Rotation::None, Flip::None},         {Rotation::Clockwise90, Flip::None},
            {Rotation::Clockwise180, Flip::None}, {Rotation::Clockwise270, Flip::None},
            {Rotation::None, Flip::Horizontal},   {Rotation::Clockwise90, Flip::Horizontal},
            {Rotation::None, Flip::Vertical},     {Rotation::Clockwise90, Flip::Vertical},
        };
        for (const Orientation& orientation : all) {
            // OrientImage works in place, so each case turns its own copy and the square stays as
            // it was.
            ImageBuffer turned = square;
            OrientImage(orientation, turned);
            seen.insert(turned.Bits());
        }
        // Two orientations that looked the same would collapse into one entry and leave fewer than
        // eight.
        EXPECT_EQ(seen.size(), 8u);
    }
}

TEST(BitmapFont, EveryGlyphIsWholeAndNoTwoAlike)
{
    const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZx";
    std::set<std::string> glyphs;
    for (char c : characters) {
        const char* rows = GlyphOf(c);
        // This has to stop the test, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(rows, nullptr) << c;
        // A glyph is one string with a character for each cell, and '#' marks ink.
        ASSERT_EQ(std::string(rows).size(), kGlyphWidth * kGlyphHeight) << c;
        EXPECT_NE(std::string(rows).find('#'), std::string::npos) << c;
        glyphs.insert(rows);
    }
    // Both 'X' and 'x' are in the list, so the small x must have a shape of its own, while the
    // next check shows 'r' sharing the capital's glyph.
    EXPECT_EQ(glyphs.size(), characters.size());
    EXPECT_STREQ(GlyphOf('r'), GlyphOf('R'));
    EXPECT_EQ(GlyphOf('%'), nullptr);
    // GlyphInk answers false for a character without a glyph and for a column just past the last
    // one, so neither case draws anything.
    EXPECT_FALSE(GlyphInk('%', 0, 0));
    EXPECT_FALSE(GlyphInk('8', kGlyphWidth, 0));
}
} // namespace
