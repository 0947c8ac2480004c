// Turning and mirroring pictures: every combination against pictures drawn out by hand.
#include "convert/panel/Orientation.h"
#include "imaging/ImageBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A picture of letters, one row per string, top row first; each pixel's colour and alpha are
// its letter.
ImageBuffer Letters(const std::vector<std::string>& rows)
{
    // The picture's width comes from the first string alone, so the list must not be empty and its
    // strings must be equally long. The last argument gives the image the alpha plane that the
    // loop writes.
    ImageBuffer image;
    image.Allocate(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), true);
    for (std::uint32_t y = 0; y < rows.size(); ++y)
        for (std::uint32_t x = 0; x < rows[y].size(); ++x) {
            const auto letter = static_cast<std::uint8_t>(rows[y][x]);
            std::uint8_t* pixel = image.RowFromTop(y) + 3 * x;
            // Each channel gets its own offset, so 'a' is stored as 97, 98, 99 with alpha 100. A
            // swapped channel, or alpha left behind by a turn, then breaks the pattern.
            pixel[0] = letter;
            pixel[1] = static_cast<std::uint8_t>(letter + 1);
            pixel[2] = static_cast<std::uint8_t>(letter + 2);
            image.AlphaRowFromTop(y)[x] = static_cast<std::uint8_t>(letter + 3);
        }
    return image;
}

// The letters back, checking that every pixel's channels and alpha stayed together.
std::vector<std::string> Read(const ImageBuffer& image)
{
    std::vector<std::string> rows(image.Height());
    for (std::uint32_t y = 0; y < image.Height(); ++y)
        for (std::uint32_t x = 0; x < image.Width(); ++x) {
            const std::uint8_t* pixel = image.RowFromTop(y) + 3 * x;
            // The sums are made as int, so they cannot wrap round at 255.
            const bool together = pixel[1] == pixel[0] + 1 && pixel[2] == pixel[0] + 2
                               && image.AlphaRowFromTop(y)[x] == pixel[0] + 3;
            // No test picture contains '?', so a pixel whose parts were separated fails the
            // comparison and shows where it happened.
            rows[y] += together ? static_cast<char>(pixel[0]) : '?';
        }
    return rows;
}

// The order matters for quarter turns. Turning abc/def clockwise gives da/eb/fc, and mirroring
// that horizontally gives ad/be/cf. Mirroring first would give fc/eb/da, which is the row for the
// vertical flip.
TEST(Orientation, TurnsClockwiseThenMirrors)
{
    struct Row {
        Rotation rotation;
        Flip flip;
        std::vector<std::string> expected;
    };
    // From  abc
    //       def
    const Row rows[] = {
        {Rotation::None, Flip::None, {"abc", "def"}},
        {Rotation::None, Flip::Horizontal, {"cba", "fed"}},
        {Rotation::None, Flip::Vertical, {"def", "abc"}},
        {Rotation::Clockwise90, Flip::None, {"da", "eb", "fc"}},
        {Rotation::Clockwise90, Flip::Horizontal, {"ad", "be", "cf"}},
        {Rotation::Clockwise90, Flip::Vertical, {"fc", "eb", "da"}},
        {Rotation::Clockwise180, Flip::None, {"fed", "cba"}},
        {Rotation::Clockwise180, Flip::Horizontal, {"def", "abc"}},
        {Rotation::Clockwise180, Flip::Vertical, {"cba", "fed"}},
        {Rotation::Clockwise270, Flip::None, {"cf", "be", "ad"}},
        {Rotation::Clockwise270, Flip::Horizontal, {"fc", "eb", "da"}},
        {Rotation::Clockwise270, Flip::Vertical, {"ad", "be", "cf"}},
    };
    for (const Row& row : rows) {
        const Orientation orientation{row.rotation, row.flip};
        // OrientImage changes the picture in place, so every case starts from a new one.
        ImageBuffer image = Letters({"abc", "def"});
        OrientImage(orientation, image);
        EXPECT_EQ(Read(image), row.expected) << int(row.rotation) << " " << int(row.flip);
        // Only the rotation is passed, because a mirror keeps the size: a quarter turn makes 3 x 2
        // into 2 x 3, and SourceGeometry must lead back to 3 x 2.
        const Geometry turned = OrientedGeometry({3, 2}, row.rotation);
        EXPECT_EQ(turned.width, image.Width());
        EXPECT_EQ(turned.height, image.Height());
        const Geometry back = SourceGeometry(turned, row.rotation);
        EXPECT_EQ(back.width, 3u);
        EXPECT_EQ(back.height, 2u);
    }
}

// Rows of a width that is not a multiple of 4 are padded in the buffer: the padding is no pixel.
TEST(Orientation, PaddedRowsAndSinglePixelsTurnWhole)
{
    // Five pixels take 15 bytes and are padded to 16; after the turn, three take 9 and are padded
    // to 12. Both the row length and the padding change.
    ImageBuffer image = Letters({"abcde", "fghij", "klmno"});
    OrientImage({Rotation::Clockwise90, Flip::None}, image);
    EXPECT_EQ(Read(image), (std::vector<std::string>{"kfa", "lgb", "mhc", "nid", "oje"}));
    // This starts from the turned picture: 90 and 270 degrees make a full turn, so the first
    // picture must return.
    OrientImage({Rotation::Clockwise270, Flip::None}, image);
    EXPECT_EQ(Read(image), (std::vector<std::string>{"abcde", "fghij", "klmno"}));

    ImageBuffer single = Letters({"z"});
    OrientImage({Rotation::Clockwise270, Flip::Horizontal}, single);
    EXPECT_EQ(Read(single), (std::vector<std::string>{"z"}));
}
} // namespace
