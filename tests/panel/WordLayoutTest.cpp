// Word layouts against the expectations worked out from the documented bit positions, the colours
// words show back, dithering toward a layout's levels, and the layout comment.
#include "convert/pixels/Dither.h"
#include "convert/emit/LayoutComment.h"
#include "convert/pixels/Format.h"
#include "imaging/ImageBuffer.h"

#include "Oracle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {
// Every layout: both formats, both field orders, with and without the always-set bit, both levels.
std::vector<WordLayout> AllLayouts()
{
    std::vector<WordLayout> layouts;
    for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb666})
        for (bool bgr : {false, true})
            for (bool fixedBit : {true, false})
                for (Levels levels : {Levels::Truncate, Levels::Round})
                    layouts.push_back({format, bgr, fixedBit, levels});
    // Sixteen layouts, 2 x 2 x 2 x 2. The braces above fill WordLayout in the order format, bgr,
    // fixedBit, levels, so the two bools must keep that order or the tests would swap their
    // meaning without a compile error.
    return layouts;
}

using oracle::Name;

// Each channel through all its values, the other two at a few values.
std::vector<Colour> SampleColours()
{
    std::vector<Colour> colours;
    const std::uint8_t others[] = {0, 128, 255};
    // The counter is wider than a byte because a std::uint8_t wraps from 255 to 0 and the loop
    // would never end. Each value gives 3 x 3 x 3 colours, 6912 in all, some of them repeated,
    // such as black.
    for (unsigned v = 0; v < 256; ++v)
        for (std::uint8_t a : others)
            for (std::uint8_t b : others) {
                const auto u = static_cast<std::uint8_t>(v);
                colours.push_back({u, a, b});
                colours.push_back({a, u, b});
                colours.push_back({a, b, u});
            }
    return colours;
}

// Two ways of packing have to agree with the oracle on every sample: PackWord, which works from
// the layout directly, and LayoutTables, which is built once per layout and then used for all
// colours.
TEST(WordLayout, EveryLayoutPacksTheDocumentedBits)
{
    const std::vector<Colour> colours = SampleColours();
    for (const WordLayout& layout : AllLayouts()) {
        const LayoutTables tables(layout);
        for (Colour c : colours) {
            const std::uint32_t expected = oracle::Word(layout, {c.red, c.green, c.blue});
            // ASSERT ends the test at the first mismatch, since one wrong bit position could
            // otherwise print many thousands of failures. The casts to int make the channels print
            // as numbers instead of characters.
            ASSERT_EQ(PackWord(layout, c), expected) << Name(layout) << " colour " << int(c.red) << "," << int(c.green)
                                                     << "," << int(c.blue);
            ASSERT_EQ(tables.Pack(c.red, c.green, c.blue), expected) << Name(layout);
        }
    }
}

// ExpectedWord is told only the format, so this pins down what WordLayout::Of must choose for the
// other options: a change to those defaults shows up here as a different word.
TEST(WordLayout, TheDialogsLayoutIsTheDialogsPacking)
{
    for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb666}) {
        const WordLayout layout = WordLayout::Of(format);
        EXPECT_TRUE(layout.IsPlain());
        for (Colour c : SampleColours())
            ASSERT_EQ(PackWord(layout, c), oracle::ExpectedWord(format, {c.red, c.green, c.blue}));
    }
}

// Goes from words to colours and back, the other direction from the packing test. Showing a word
// and packing the result must give the same word, so no two words that a layout can make may show
// the same colour.
TEST(WordLayout, ShownColoursAreTheLevelsValuesAndPackBackToTheSameWord)
{
    for (const WordLayout& layout : AllLayouts()) {
        const oracle::Fields fields = oracle::FieldsOf(layout);
        // The highest level of the two outer channels: 5 bits give (1 << 5) - 1 = 31, 6 bits give
        // 63. Green has 64 levels in both formats, hence the fixed bound in its loop.
        const unsigned outerTop = (1u << fields.outerBits) - 1;
        // Every combination of levels; a layout with the always-set bit makes only words that have it.
        for (unsigned red = 0; red <= outerTop; ++red)
            for (unsigned green = 0; green < 64; ++green)
                for (unsigned blue = 0; blue <= outerTop; ++blue) {
                    const std::uint32_t word = red << fields.redShift | green << fields.greenShift | blue << fields.blueShift;
                    // Packing cannot return a word without the always-set bit, so the round trip
                    // below would fail for one. In 5-6-5 that bit is bit 5, the lowest of green,
                    // so the words with an even green level are skipped.
                    if (layout.fixedBit && !(word & fields.fixed))
                        continue;
                    const Colour shown = ShownColour(layout, word);
                    const oracle::Rgb expected = oracle::Shown(layout, word);
                    // The parentheses around Colour{...} keep the preprocessor from taking its
                    // commas as separators between macro arguments.
                    ASSERT_EQ(shown, (Colour{expected.r, expected.g, expected.b})) << Name(layout) << " word " << word;
                    ASSERT_EQ(PackWord(layout, shown), word) << Name(layout);
                    // Bits above the format do not change what a word shows.
                    ASSERT_EQ(ShownColour(layout, word | 0xFFFC0000u), shown);
                }
    }
}

// A left-to-right ramp of each channel, the others at mid grey.
ImageBuffer Ramp(std::uint32_t width, std::uint32_t height)
{
    ImageBuffer image;
    image.Allocate(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = image.RowFromTop(y) + 3 * x;
            // The width must be at least 2, or this divides by zero. At width 96, x = 0 gives 0, x
            // = 1 gives 2 and x = 95 gives 255.
            pixel[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            // Green climbs like blue but starts 85 higher on each row and wraps: at x = 95, row 1
            // has (255 + 85) % 256 = 84. Red, the third byte, falls while blue rises, so the
            // channels meet in varied combinations.
            pixel[1] = static_cast<std::uint8_t>((x * 255 / (width - 1) + 85 * y) % 256);
            pixel[2] = static_cast<std::uint8_t>(255 - x * 255 / (width - 1));
        }
    return image;
}

// The channel is the byte's place in the pixel: 0 blue, 1 green, 2 red. An image without pixels
// would divide zero by zero.
double ChannelMean(const ImageBuffer& image, int channel)
{
    double sum = 0;
    for (std::uint32_t y = 0; y < image.Height(); ++y)
        for (std::uint32_t x = 0; x < image.Width(); ++x)
            sum += image.RowFromTop(y)[3 * x + channel];
    return sum / (double(image.Width()) * image.Height());
}

TEST(WordLayout, DitheringLandsOnTheLayoutsOwnColoursAndKeepsTheAverage)
{
    for (const WordLayout& layout : AllLayouts()) {
        // DitherToLayout changes the image in place, so the untouched ramp is kept for comparing
        // the averages.
        const ImageBuffer original = Ramp(96, 24);
        ImageBuffer image = original;
        DitherToLayout(layout, image);
        for (std::uint32_t y = 0; y < image.Height(); ++y)
            for (std::uint32_t x = 0; x < image.Width(); ++x) {
                const std::uint8_t* p = image.RowFromTop(y) + 3 * x;
                // The bytes lie in the order blue, green, red, while Colour is filled red first.
                const Colour colour{p[2], p[1], p[0]};
                // A colour belongs to the layout exactly when packing it and showing the word
                // gives it back, so no list of levels is needed here.
                ASSERT_EQ(ShownColour(layout, PackWord(layout, colour)), colour) << Name(layout) << " at " << x << "," << y;
            }
        // Error diffusion keeps each channel's average within a level's width.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(ChannelMean(image, channel), ChannelMean(original, channel), 2.0) << Name(layout) << " channel " << channel;

        // A picture in the layout's own colours comes through unchanged.
        ImageBuffer shownOnly = image;
        // Each pixel is already on a level, which leaves no rounding error to pass to its
        // neighbours. A difference here would mean that a second conversion of the same picture
        // alters it.
        DitherToLayout(layout, shownOnly);
        EXPECT_EQ(shownOnly.Bits(), image.Bits()) << Name(layout);
    }
}

// For the plain layouts the text is compared whole, so a "bits" line or a rounding line turning up
// here would fail the test.
TEST(LayoutComment, TheDialogsLayoutKeepsItsWords)
{
    const Geometry size{120, 32};
    EXPECT_EQ(LayoutCommentLines(WordLayout::Of(PixelFormat::Rgb565), RowOrder::BottomUp, {}, size),
              " * Format 16: 5-6-5 words (red 15-11, green 10-5, blue 4-0; bit 5 always set),\n"
              " * bottom row first, each row left to right.");
    EXPECT_EQ(LayoutCommentLines(WordLayout::Of(PixelFormat::Rgb666), RowOrder::BottomUp, {}, size),
              " * Format 18: 6-6-6 values (red 17-12, green 11-6, blue 5-0; bit 0 always set),\n"
              " * bottom row first, each row left to right.");
}

TEST(LayoutComment, NamesTheOptionsInPlainWords)
{
    struct Row {
        WordLayout layout;
        RowOrder rows;
        Orientation orientation;
        // The size after the turn. The second row passes 32 x 120 and expects the text to name the
        // 120 x 32 picture it came from.
        Geometry written;
        const char* text;
    };
    const Row rows[] = {
        {{PixelFormat::Rgb565, true, true, Levels::Truncate}, RowOrder::TopDown, {}, {120, 32},
         " * Format 16: 5-6-5 words (blue 15-11, green 10-5, red 4-0; bit 5 always set),\n"
         " * bits 15-0: B4 B3 B2 B1 B0 G5 G4 G3 G2 G1 1 R4 R3 R2 R1 R0,\n"
         " * top row first, each row left to right."},
        {{PixelFormat::Rgb666, true, false, Levels::Round}, RowOrder::BottomUp,
         {Rotation::Clockwise90, Flip::Horizontal}, {32, 120},
         " * Format 18: 6-6-6 values (blue 17-12, green 11-6, red 5-0; no bit always set),\n"
         " * bits 31-18 zero, bits 17-0: B5 B4 B3 B2 B1 B0 G5 G4 G3 G2 G1 G0 R5 R4 R3 R2 R1 R0,\n"
         " * each channel rounded to its nearest level: round(v x 63 / 255),\n"
         " * bottom row first, each row left to right,\n"
         " * the 120 x 32 picture turned 90 degrees clockwise, then mirrored left to right."},
        {WordLayout::Of(PixelFormat::Rgb565), RowOrder::BottomUp, {Rotation::None, Flip::Vertical}, {120, 32},
         " * Format 16: 5-6-5 words (red 15-11, green 10-5, blue 4-0; bit 5 always set),\n"
         " * bottom row first, each row left to right,\n"
         " * the picture mirrored top to bottom."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LayoutCommentLines(row.layout, row.rows, row.orientation, row.written), row.text);
}

// The "bits" line read as a datasheet reader would, checked against what the packer does: each
// named bit is set by that channel's level bit alone, and a "1" is set in every word.
TEST(LayoutComment, TheBitsLineMatchesThePacking)
{
    // Taken by value because the levels are overwritten for the check. As AllLayouts differs in
    // levels too, each remaining combination comes round twice.
    for (WordLayout layout : AllLayouts()) {
        layout.levels = Levels::Truncate; // "bits" is only written for a layout that is not plain
        if (layout.IsPlain())
            continue;
        const std::string text = LayoutCommentLines(layout, RowOrder::BottomUp, {}, {120, 32});
        const std::string marker = layout.format == PixelFormat::Rgb565 ? "bits 15-0: " : "bits 17-0: ";
        const std::size_t start = text.find(marker);
        ASSERT_NE(start, std::string::npos) << text;
        const std::size_t from = start + marker.size();
        // The tokens end at the first comma after the marker. In the 18-bit text the marker also
        // skips the "bits 31-18 zero" part, which has a comma of its own.
        std::istringstream tokens(text.substr(from, text.find(',', from) - from));
        const unsigned wordBits = layout.format == PixelFormat::Rgb565 ? 16 : 18;
        const unsigned outerTop = layout.format == PixelFormat::Rgb565 ? 31 : 63;
        std::string token;
        unsigned bit = wordBits;
        while (tokens >> token) {
            // Checked before the decrement: one token too many would wrap the unsigned counter
            // round. The first token thus stands for bit 15 or 17, and in the blue-first 5-6-5
            // line the "1" is the eleventh token, bit 16 - 11 = 5.
            ASSERT_GT(bit, 0u) << text;
            --bit;
            if (token == "1") {
                // Black has every level at zero, so a bit set in its word can only be the
                // always-set one.
                EXPECT_TRUE(PackWord(layout, {0, 0, 0}) >> bit & 1u) << Name(layout) << " bit " << bit;
                continue;
            }
            ASSERT_EQ(token.size(), 2u) << text;
            const unsigned levelBit = static_cast<unsigned>(token[1] - '0');
            const unsigned top = token[0] == 'G' ? 63 : outerTop;
            // Turns a single level bit into a channel value that should pack to that level: "G3"
            // asks for level 8 of 63, "R4" in 5-6-5 for level 16 of 31.
            const std::uint8_t value = LevelValue(1u << levelBit, top, Levels::Truncate);
            Colour colour;
            (token[0] == 'R' ? colour.red : token[0] == 'G' ? colour.green : colour.blue) = value;
            // The exclusive or with the black word cancels the always-set bit, leaving just what
            // this channel contributed.
            const std::uint32_t changed = PackWord(layout, colour) ^ PackWord(layout, {0, 0, 0});
            EXPECT_EQ(changed, 1u << bit) << Name(layout) << " token " << token;
        }
        // Too few tokens leave the counter above zero, so the line has to name all 16 or 18 bits.
        EXPECT_EQ(bit, 0u) << text;
    }
}
} // namespace
