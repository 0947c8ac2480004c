// The GIF decoder: the first frame on the logical screen, clipped to it, colour tables,
// interlacing, transparency, and damaged or oversized files.
#include "framework/Endian.h"

#include "DecodeHelpers.h"

#include <gtest/gtest.h>

namespace {
using namespace fixtures;

std::vector<Rgb> Palette(std::size_t count, std::uint8_t seed)
{
    std::vector<Rgb> palette;
    for (std::size_t i = 0; i < count; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 3 + seed), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7 + seed * 2)});
    return palette;
}

GifFrame Frame(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height, std::size_t colours)
{
    GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            frame.indices.push_back(static_cast<std::uint8_t>((x * 3 + y * 7 + x * y) % colours));
    return frame;
}

// The screen as a person expects it: background colour (black without a global table), the
// frame's pixels painted over it where they fall on the screen, black for indices past the table.
RgbImage Expected(const GifImage& gif)
{
    Rgb background = gif.backgroundIndex < gif.globalPalette.size() ? gif.globalPalette[gif.backgroundIndex] : Rgb{};
    RgbImage screen(gif.screenWidth, gif.screenHeight, background);
    const GifFrame& frame = gif.frames.at(0);
    const std::vector<Rgb>& palette = frame.localPalette.empty() ? gif.globalPalette : frame.localPalette;
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            std::uint32_t sx = frame.left + x, sy = frame.top + y;
            std::uint8_t index = frame.indices[y * frame.width + x];
            if (sx < screen.width && sy < screen.height)
                screen.Set(sx, sy, index < palette.size() ? palette[index] : Rgb{});
        }
    return screen;
}

TEST(GifDecoder, FirstFrameIsPaintedOnTheScreen)
{
    struct Case {
        const char* name;
        GifImage gif;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, std::uint16_t w, std::uint16_t h, GifFrame frame, std::size_t globalColours) {
        GifImage gif;
        gif.screenWidth = w;
        gif.screenHeight = h;
        gif.globalPalette = Palette(globalColours, 5);
        gif.backgroundIndex = globalColours > 2 ? 2 : 0;
        gif.frames.push_back(std::move(frame));
        cases.push_back({name, std::move(gif)});
    };
    add("full screen, 2 colours", 13, 7, Frame(0, 0, 13, 7, 2), 2);
    add("full screen, 16 colours", 13, 7, Frame(0, 0, 13, 7, 16), 16);
    add("full screen, 256 colours, 120x32", 120, 32, Frame(0, 0, 120, 32, 256), 256);
    add("full screen, 5 of 8 colours", 13, 7, Frame(0, 0, 13, 7, 5), 5);
    add("frame inside the screen: background around it", 20, 12, Frame(5, 3, 6, 4, 16), 16);
    add("frame at the bottom right corner", 20, 12, Frame(14, 9, 6, 3, 16), 16);
    add("indices past a 2-colour table are black", 9, 5, Frame(0, 0, 9, 5, 4), 2);
    for (int height : {1, 2, 3, 5, 8, 9, 13, 17}) {
        add("interlaced", 11, static_cast<std::uint16_t>(height), Frame(0, 0, 11, static_cast<std::uint16_t>(height), 16), 16);
        cases.back().gif.frames[0].interlaced = true;
    }
    add("interlaced frame inside the screen", 20, 30, Frame(3, 4, 9, 19, 16), 16);
    cases.back().gif.frames[0].interlaced = true;
    add("local table over the global one", 13, 7, Frame(0, 0, 13, 7, 16), 16);
    cases.back().gif.frames[0].localPalette = Palette(16, 99);
    add("local table, no global table: black background", 20, 12, Frame(4, 4, 6, 4, 16), 0);
    cases.back().gif.frames[0].localPalette = Palette(16, 42);
    add("GIF87a", 13, 7, Frame(1, 1, 10, 5, 16), 16);
    cases.back().gif.gif89 = false;
    add("a second frame is never painted", 13, 7, Frame(0, 0, 13, 7, 16), 16);
    cases.back().gif.frames.push_back(Frame(2, 2, 5, 5, 3));
    // Frames that do not lie wholly on the screen: the part on it is painted, the rest dropped.
    add("frame past the right edge", 20, 12, Frame(15, 2, 9, 6, 16), 16);
    add("frame past the bottom edge", 20, 12, Frame(3, 8, 6, 9, 16), 16);
    add("frame past the bottom right corner", 20, 12, Frame(17, 10, 8, 5, 16), 16);
    add("frame larger than the screen all round", 12, 7, Frame(0, 0, 30, 20, 16), 16);
    add("frame wider than the screen, one row", 12, 7, Frame(2, 6, 40, 1, 16), 16);
    add("interlaced frame past the bottom edge", 11, 9, Frame(1, 2, 8, 17, 16), 16);
    cases.back().gif.frames[0].interlaced = true;
    add("interlaced frame taller than the screen", 11, 5, Frame(0, 0, 11, 21, 16), 16);
    cases.back().gif.frames[0].interlaced = true;
    add("frame wholly right of the screen: background", 20, 12, Frame(20, 0, 5, 5, 16), 16);
    add("frame wholly below the screen: background", 20, 12, Frame(0, 12, 5, 5, 16), 16);
    add("frame far off the screen: background", 20, 12, Frame(65000, 65000, 3, 3, 16), 16);

    TempDir dir;
    const std::string path = dir.File("frame.gif");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.gif.screenWidth) + "x" + std::to_string(c.gif.screenHeight));
        ASSERT_TRUE(WriteGif(path, c.gif));
        Decoded decoded = DecodeFile(DecodeGif, path);
        ASSERT_EQ(decoded.error, ImageError::None);
        EXPECT_EQ(decoded.pixels.width, c.gif.screenWidth);
        EXPECT_EQ(decoded.pixels.height, c.gif.screenHeight);
        EXPECT_EQ(decoded.pixels.rgb, Expected(c.gif).rgb);
        EXPECT_TRUE(decoded.alpha.empty()) << "no transparent index, no alpha plane";
        EXPECT_EQ(decoded.padding, Bytes(decoded.padding.size(), 0));
    }
}

TEST(GifDecoder, TransparentPixelsKeepTheirColourAndAreMarkedInTheAlphaPlane)
{
    // On the screen, and past its bottom right corner (the alpha plane is clipped too).
    for (GifFrame first : {Frame(2, 1, 8, 6, 4), Frame(7, 4, 8, 6, 4)}) {
        SCOPED_TRACE("frame at " + std::to_string(first.left) + "," + std::to_string(first.top));
        GifImage gif;
        gif.screenWidth = 12;
        gif.screenHeight = 8;
        gif.globalPalette = Palette(4, 1);
        gif.frames.push_back(first);
        gif.frames[0].transparentIndex = 1;
        // A later frame's transparency does not count.
        gif.frames.push_back(Frame(0, 0, 3, 3, 4));
        gif.frames[1].transparentIndex = 2;

        TempDir dir;
        const std::string path = dir.File("transparent.gif");
        ASSERT_TRUE(WriteGif(path, gif));
        Decoded decoded = DecodeFile(DecodeGif, path);
        ASSERT_EQ(decoded.error, ImageError::None);
        EXPECT_EQ(decoded.pixels.rgb, Expected(gif).rgb);
        Bytes alpha(12 * 8, 255);
        const GifFrame& frame = gif.frames[0];
        for (std::uint32_t y = 0; y < frame.height && frame.top + y < 8; ++y)
            for (std::uint32_t x = 0; x < frame.width && frame.left + x < 12; ++x)
                if (frame.indices[y * frame.width + x] == 1)
                    alpha[(frame.top + y) * 12 + frame.left + x] = 0;
        EXPECT_EQ(decoded.alpha, alpha);
    }
}

// The GIF fields the damage below changes: the logical screen's, from the start of the file,
// and the image descriptor's, from its 0x2C.
constexpr std::size_t kScreenWidthAt = 6, kScreenHeightAt = 8, kScreenFlagsAt = 10, kScreenDescriptorEnd = 13;
constexpr std::size_t kFrameWidthAt = 5, kFrameHeightAt = 7, kFrameFlagsAt = 9;

// Offset of the first image descriptor in a file written by WriteGif.
std::size_t FirstImageDescriptor(const Bytes& gif)
{
    std::size_t at = kScreenDescriptorEnd;
    if (gif[kScreenFlagsAt] & 0x80)
        at += 3u << ((gif[kScreenFlagsAt] & 7) + 1);
    while (at < gif.size() && gif[at] == 0x21) { // skip extensions: introducer, label, sub-blocks
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += gif[at] + 1u;
        ++at;
    }
    EXPECT_LT(at, gif.size());
    EXPECT_EQ(gif[at], 0x2C);
    return at;
}

// A 16-bit field of a copy of the file changed.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    ASSERT_LE(at + 2, bytes.size());
    StoreLE16(bytes.data() + at, value);
}

TEST(GifDecoder, DamagedOrOversizedFilesFailWithoutCrashing)
{
    TempDir dir;
    GifImage source;
    source.screenWidth = 40;
    source.screenHeight = 30;
    source.globalPalette = Palette(16, 3);
    source.frames.push_back(Frame(0, 0, 40, 30, 16));
    source.frames[0].transparentIndex = 3;
    const std::string path = dir.File("good.gif");
    ASSERT_TRUE(WriteGif(path, source));
    const Bytes good = ReadBytes(path);
    const std::size_t descriptor = FirstImageDescriptor(good);

    Bytes hugeScreen = good;
    Put16(hugeScreen, kScreenWidthAt, 65535);
    Put16(hugeScreen, kScreenHeightAt, 65535);
    Bytes screenOverLimit = good; // 4097 x 4096: just over 16M pixels
    Put16(screenOverLimit, kScreenWidthAt, 4097);
    Put16(screenOverLimit, kScreenHeightAt, 4096);
    Bytes noScreen = good;
    Put16(noScreen, kScreenWidthAt, 0);
    Bytes hugeFrame = good; // a small screen with a frame of 4G pixels
    Put16(hugeFrame, descriptor + kFrameWidthAt, 65535);
    Put16(hugeFrame, descriptor + kFrameHeightAt, 65535);
    Bytes hugeInterlaced = hugeFrame; // its last row on the screen comes after 2G pixels
    hugeInterlaced.at(descriptor + kFrameFlagsAt) |= 0x40;
    Bytes wideFrame = good; // 65535 wide: a row holds far more pixels than the data has
    Put16(wideFrame, descriptor + kFrameWidthAt, 65535);
    Bytes tallerThanScreen = good; // one row more than the data holds, below the screen
    Put16(tallerThanScreen, descriptor + kFrameHeightAt, 31);
    Bytes wrongVersion = good;
    wrongVersion[4] = '8';
    Bytes noFrame(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(descriptor));
    noFrame.push_back(0x3B); // the trailer straight after the header and extensions

    struct Case {
        const char* name;
        Bytes bytes;
        ImageError expected;
    };
    const Case cases[] = {
        {"a bitmap", EncodeBmp24(Gradient(4, 4)), ImageError::NotThisFormat},
        {"GIF88a", wrongVersion, ImageError::NotThisFormat},
        {"cut inside the screen descriptor", Truncated(good, 9), ImageError::Corrupt},
        {"cut inside the colour table", Truncated(good, 30), ImageError::Corrupt},
        {"cut before the frame", Truncated(good, descriptor), ImageError::Corrupt},
        {"cut inside the frame descriptor", Truncated(good, descriptor + 5), ImageError::Corrupt},
        {"cut inside the pixel data", Truncated(good, descriptor + 10 + (good.size() - descriptor) / 2), ImageError::Corrupt},
        {"no frame at all", noFrame, ImageError::Corrupt},
        {"screen of no width", noScreen, ImageError::Corrupt},
        {"screen 65535 x 65535", hugeScreen, ImageError::TooLarge},
        {"screen just over the pixel limit", screenOverLimit, ImageError::TooLarge},
        // Too little data for the rows that reach the screen.
        {"frame 65535 x 65535", hugeFrame, ImageError::Corrupt},
        {"frame 65535 wide", wideFrame, ImageError::Corrupt},
        // Decoding the rows it needs would pass the pixel limit: refused before decoding.
        {"interlaced frame 65535 x 65535", hugeInterlaced, ImageError::Unsupported},
        // The rows below the screen are never read.
        {"frame one row taller than its data, below the screen", tallerThanScreen, ImageError::None},
        // Nothing after the first frame is read.
        {"trailer missing", Truncated(good, good.size() - 1), ImageError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = DecodeBytes(DecodeGif, c.bytes);
        EXPECT_EQ(decoded.error, c.expected);
        if (c.expected == ImageError::None)
            EXPECT_EQ(decoded.pixels.rgb, Expected(source).rgb);
        else
            EXPECT_EQ(decoded.pixels.width, 0u);
    }
}

} // namespace
