// What pelmorin-cli takes of the picture itself: sources at their own size (--size source), and
// the picture negated before anything else (--negate) as against bits stored inverted (--invert).
#include "Oracle.h"
#include "Process.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace fixtures;
using namespace oracle;
using Args = std::vector<std::string>;

// A named format's file of an opaque picture, from the formats' documented layouts.
Bytes Named(const RgbImage& image, const std::string& format)
{
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgb pixel = image.At(x, y);
            picture.pixels.push_back({pixel.r, pixel.g, pixel.b, 255});
        }
    NamedOptions options;
    options.format = format;
    return NamedRaw(picture, options);
}

TEST(SourceSize, EachSourceAtItsOwnSizeInOneBatch)
{
    Scene scene;
    struct Icon {
        const char* name;
        RgbImage picture;
    };
    // Widths that are no multiple of 8 or 4, so rows carry padding in mono and in the bitmap.
    const Icon icons[] = {{"a.png", DistinctColours(48, 48)}, {"b.png", Gradient(13, 7)}, {"c.png", Blocks(120, 32, 4)}};
    Args args = {"--size", "source", "-f", "mono", "--out-dir", "out"};
    for (const Icon& icon : icons) {
        ASSERT_TRUE(WritePng(scene.Path(icon.name), icon.picture));
        args.push_back(icon.name);
    }
    ExpectSilentSuccess(RunCli(scene, args));
    for (const Icon& icon : icons)
        EXPECT_EQ(scene.Read(std::string("out/") + icon.name[0] + ".raw"), Named(icon.picture, "mono"))
            << icon.name;

    // Without it the default stays the dialog's 120 x 32.
    const ProcessResult refused = RunCli(scene, {"a.png", "a.raw"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "pelmorin-cli: a.png: Wrong dimensions (not 32x120). (the image is 48x48)\n");

    // An animation's frames take its screen's size.
    ASSERT_TRUE(WriteGif(scene.Path("spin.gif"), Blocks(20, 10, 2)));
    ExpectSilentSuccess(RunCli(scene, {"--size", "source", "--frames", "-f", "rgb565", "spin.gif", "spin.raw"}));
    EXPECT_EQ(scene.Read("spin.raw"), Named(Blocks(20, 10, 2), "rgb565"));
}

TEST(SourceSize, NeedsASourceOfItsOwn)
{
    Scene scene;
    ASSERT_TRUE(scene.Write("old.raw", Bytes(7680, 0)));
    const Args rows[] = {
        {"--size", "source", "--from-raw", "old.raw", "old.c"},
        {"--size", "source", "--test-card", "card.raw"},
        {"--size", "sources", "a.png", "a.raw"},
    };
    for (const Args& args : rows) {
        const ProcessResult result = RunCli(scene, args);
        EXPECT_EQ(result.exitCode, 2) << args[2];
        EXPECT_NE(result.err.find("size"), std::string::npos) << result.err;
    }
}

// A dark logo on white, as drawn for paper.
RgbImage DarkLogo()
{
    RgbImage logo(13, 6, {255, 255, 255});
    for (std::uint32_t x = 2; x < 11; ++x)
        for (std::uint32_t y = 1; y < 5; ++y)
            logo.Set(x, y, {20, 30, 40});
    return logo;
}

RgbImage Negated(const RgbImage& picture)
{
    RgbImage negated = picture;
    for (std::uint8_t& channel : negated.rgb)
        channel = static_cast<std::uint8_t>(255 - channel);
    return negated;
}

TEST(Negate, ThePanelLightsTheLogoAndThePreviewShowsIt)
{
    Scene scene;
    const RgbImage logo = DarkLogo();
    ASSERT_TRUE(WritePng(scene.Path("logo.png"), logo));
    const Args options = {"--size", "13x6"};
    const auto run = [&](const char* flag, const char* target, const char* preview) {
        Args args = options;
        args.insert(args.end(), {"-f", "mono", flag, "--preview", preview, "--preview-scale", "1", "logo.png", target});
        ExpectSilentSuccess(RunCli(scene, args));
    };
    run("--negate", "negated.raw", "negated.png");
    run("--invert", "inverted.raw", "inverted.png");

    // The logo's pixels are the lit ones; --invert stores the same bits for mono...
    EXPECT_EQ(scene.Read("negated.raw"), Named(Negated(logo), "mono"));
    EXPECT_EQ(scene.Read("inverted.raw"), scene.Read("negated.raw"));
    // ...but only --negate's preview shows what an OLED lights: the logo white on black.
    const RgbImage negatedPreview = ReadPng(scene.Path("negated.png"));
    const RgbImage invertedPreview = ReadPng(scene.Path("inverted.png"));
    ASSERT_EQ(negatedPreview.width, 13u);
    EXPECT_EQ(negatedPreview.At(5, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(negatedPreview.At(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(invertedPreview.At(5, 2), (Rgb{0, 0, 0}));

    // In colour, every channel: 255 - c before packing.
    for (const char* format : {"rgb565", "rgb888", "gray4"}) {
        SCOPED_TRACE(format);
        Args args = options;
        args.insert(args.end(), {"-f", format, "--negate", "logo.png", "colour.raw"});
        ExpectSilentSuccess(RunCli(scene, args));
        EXPECT_EQ(scene.Read("colour.raw"), Named(Negated(logo), format));
    }
    // And the dialog's own 16-bit words.
    ExpectSilentSuccess(RunCli(scene, {"--size", "13x6", "--negate", "logo.png", "dialog.raw"}));
    EXPECT_EQ(scene.Read("dialog.raw"), ExpectedRaw(Negated(logo), PixelFormat::Rgb565));
}

TEST(Negate, ComesBeforeTheBackgroundAndDithering)
{
    Scene scene;
    // A transparent pixel keeps its own colour, and the background stays the background:
    // negated after blending, a white background would come out black.
    PngImage clear;
    clear.width = 2;
    clear.height = 1;
    clear.colour = PngColour::Rgba;
    clear.samples = {0, 0, 0, 0, /* opaque black: */ 0, 0, 0, 255};
    ASSERT_TRUE(WritePng(scene.Path("clear.png"), clear));
    ExpectSilentSuccess(RunCli(scene, {"--size", "2x1", "-f", "rgb888", "--negate", "--background", "ffffff",
                                       "clear.png", "clear.raw"}));
    EXPECT_EQ(scene.Read("clear.raw"), (Bytes{255, 255, 255, 255, 255, 255}));

    // Dithering spreads the negated picture's errors: the same as dithering its negative.
    const RgbImage gradient = Gradient(40, 9);
    ASSERT_TRUE(WritePng(scene.Path("gradient.png"), gradient));
    ASSERT_TRUE(WritePng(scene.Path("negative.png"), Negated(gradient)));
    ExpectSilentSuccess(RunCli(scene, {"--size", "40x9", "-f", "gray2", "--dither", "--negate", "gradient.png", "a.raw"}));
    ExpectSilentSuccess(RunCli(scene, {"--size", "40x9", "-f", "gray2", "--dither", "negative.png", "b.raw"}));
    EXPECT_EQ(scene.Read("a.raw"), scene.Read("b.raw"));

    const ProcessResult raw = RunCli(scene, {"--from-raw", "--negate", "a.raw", "c.raw"});
    EXPECT_EQ(raw.exitCode, 2);
}
} // namespace
