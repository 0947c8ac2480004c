// Animated GIFs frame by frame: each frame composed over what the ones before left, as GIF89a's
// disposal methods say, with transparency, clipping to the screen, delays, and damaged files.
// The screens are one row high, so each canvas reads as a string: "." the background, R G B the
// palette's colours; a frame's 't' is its transparent index.
#include "DecodeHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace fixtures;

const Rgb kBackground{10, 20, 30}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kHidden{200, 200, 200};
// Palette indices: 0 the background, 1-3 R G B, 4 the transparent index (a colour never shown).
const std::vector<Rgb> kPalette = {kBackground, kRed, kGreen, kBlue, kHidden};
constexpr int kTransparent = 4;

GifFrame Frame(std::uint16_t left, const std::string& pixels, int disposal = 0, std::uint16_t delay = 0)
{
    GifFrame frame;
    frame.left = left;
    frame.width = static_cast<std::uint16_t>(pixels.size());
    frame.height = 1;
    for (char c : pixels)
        frame.indices.push_back(static_cast<std::uint8_t>(std::string(".RGBt").find(c)));
    frame.transparentIndex = pixels.find('t') != std::string::npos ? kTransparent : -1;
    frame.disposal = disposal;
    frame.delay = delay;
    return frame;
}

Bytes GifBytes(std::uint16_t width, const std::vector<GifFrame>& frames)
{
    GifImage gif;
    gif.screenWidth = width;
    gif.screenHeight = 1;
    gif.globalPalette = kPalette;
    gif.frames = frames;
    TempDir dir;
    return WriteGif(dir.File("a.gif"), gif) ? ReadBytes(dir.File("a.gif")) : Bytes();
}

// A canvas as its string: each pixel the letter of its colour ('?' for none of them), and with
// alpha, '.' wherever alpha is 0 and '?' for any other alpha short of 255.
std::string Text(const ImageBuffer& canvas)
{
    std::string text;
    const std::uint8_t* row = canvas.RowFromTop(0);
    for (std::uint32_t x = 0; x < canvas.Width(); ++x) {
        const Rgb colour{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        char c = colour == kBackground ? '.' : colour == kRed ? 'R' : colour == kGreen ? 'G' : colour == kBlue ? 'B' : '?';
        if (canvas.HasAlpha()) {
            const std::uint8_t alpha = canvas.AlphaRowFromTop(0)[x];
            c = alpha == 0 ? (c == '.' ? '.' : '?') : alpha == 255 ? (c == '.' ? 'k' : c) : '?';
        }
        text += c;
    }
    return text;
}

struct Decoded {
    ImageError error = ImageError::None;
    std::vector<std::string> canvases;
    std::vector<std::uint32_t> delays;
};

Decoded DecodeAll(const Bytes& bytes, bool withAlpha)
{
    MemorySource source(bytes.data(), bytes.size());
    Decoded decoded;
    decoded.error = DecodeGifFrames(source, withAlpha, [&](const ImageBuffer& canvas, std::uint32_t delayMs) {
        decoded.canvases.push_back(Text(canvas));
        decoded.delays.push_back(delayMs);
    });
    return decoded;
}

TEST(GifFrames, EachFrameIsComposedOverWhatTheOnesBeforeLeft)
{
    using Canvases = std::vector<std::string>;
    const struct {
        const char* what;
        std::uint16_t width;
        std::vector<GifFrame> frames;
        Canvases opaque;    // without alpha: the background colour where nothing was drawn
        Canvases withAlpha; // '.' there is alpha 0; 'k' an opaque background-coloured pixel
    } cases[] = {
        {"disposal 0 and 1 keep the frame", 4, {Frame(0, "RRRR", 0), Frame(1, "GG", 1), Frame(3, "B")},
         {"RRRR", "RGGR", "RGGB"}, {"RRRR", "RGGR", "RGGB"}},
        {"disposal 2 clears the frame's rectangle to the background", 4, {Frame(1, "RR", 2), Frame(0, "B", 2), Frame(3, "G")},
         {".RR.", "B...", "...G"}, {".RR.", "B...", "...G"}},
        {"disposal 3 restores what was beneath", 4, {Frame(0, "RRRR", 1), Frame(1, "GG", 3), Frame(3, "B", 3), Frame(0, "G")},
         {"RRRR", "RGGR", "RRRB", "GRRR"}, {"RRRR", "RGGR", "RRRB", "GRRR"}},
        {"disposal 3 after disposal 2", 3, {Frame(0, "RRR", 2), Frame(1, "G", 3), Frame(2, "B")},
         {"RRR", ".G.", "..B"}, {"RRR", ".G.", "..B"}},
        {"transparent pixels leave the canvas beneath", 4, {Frame(0, "RRRR"), Frame(0, "GtGt"), Frame(0, "tttB")},
         {"RRRR", "GRGR", "GRGB"}, {"RRRR", "GRGR", "GRGB"}},
        {"the first frame's transparent pixels show the background", 4, {Frame(0, "tRtR")}, {".R.R"}, {".R.R"}},
        {"an opaque pixel of the background's colour", 2, {Frame(0, ".t")}, {".."}, {"k."}},
        {"undefined disposals 4 to 7 keep the frame", 2, {Frame(0, "R", 4), Frame(1, "G", 7), Frame(0, "t")},
         {"R.", "RG", "RG"}, {"R.", "RG", "RG"}},
        {"frames past the screen are clipped", 4, {Frame(2, "GGGG", 2), Frame(3, "BBBBBBB"), Frame(9, "RR")},
         {"..GG", "...B", "...B"}, {"..GG", "...B", "...B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = GifBytes(c.width, c.frames);
        ASSERT_FALSE(bytes.empty());
        for (bool withAlpha : {false, true}) {
            SCOPED_TRACE(withAlpha ? "with alpha" : "opaque");
            const Decoded decoded = DecodeAll(bytes, withAlpha);
            EXPECT_EQ(decoded.error, ImageError::None);
            EXPECT_EQ(decoded.canvases, withAlpha ? c.withAlpha : c.opaque);
        }
        MemorySource source(bytes.data(), bytes.size());
        GifFrameCount count;
        ASSERT_EQ(CountGifFrames(source, count), ImageError::None);
        EXPECT_EQ(count.frames, c.frames.size());
        EXPECT_EQ(count.screenWidth, c.width);
        std::uint64_t pixels = 0;
        for (const GifFrame& frame : c.frames)
            pixels += frame.width;
        EXPECT_EQ(count.framePixels, pixels);
    }
}

// Delays are the hundredths a frame's extension gives, in milliseconds; a frame without one has 0.
TEST(GifFrames, DelaysInMilliseconds)
{
    const Decoded decoded = DecodeAll(GifBytes(1, {Frame(0, "R", 0, 7), Frame(0, "G", 1, 0), Frame(0, "B", 1, 65535), Frame(0, "R")}), false);
    ASSERT_EQ(decoded.error, ImageError::None);
    EXPECT_EQ(decoded.delays, (std::vector<std::uint32_t>{70, 0, 655350, 0}));
}

// A damaged frame, or a file that ends before its trailer, refuses the whole animation; the
// frames handed over before it are for the caller to throw away.
TEST(GifFrames, DamagedAnimationsAreRefused)
{
    const Bytes whole = GifBytes(4, {Frame(0, "RRRR"), Frame(0, "GGGG"), Frame(0, "BBBB")});
    ASSERT_EQ(whole.back(), 0x3B); // the trailer
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no trailer", Truncated(whole, whole.size() - 1)},
        {"the third frame cut short", Truncated(whole, whole.size() - 6)},
        {"a stray byte where a record starts", [&] {
             Bytes bytes = whole;
             bytes.back() = 0x99;
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeAll(c.bytes, false).error, ImageError::Corrupt);
        MemorySource source(c.bytes.data(), c.bytes.size());
        GifFrameCount count;
        EXPECT_EQ(CountGifFrames(source, count), ImageError::Corrupt);
    }
}
} // namespace
