// The panel options through pelmorin-cli's own parsing and runs: every combination's words, C
// arrays, previews and raw files read back, dithering toward a layout, and the test card with the
// table of what a panel shows under each wrong setting.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "convert/emit/LayoutComment.h"
#include "convert/load/TestCard.h"

#include "Oracle.h"
#include "Process.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
using namespace fixtures;
using namespace oracle;
using Args = std::vector<std::string>;

// The tool in this process, from its parsed command line as main runs it, its standard error
// kept in the scene's folder: the exit status. What it says goes to *err, or must be nothing.
int RunInProcess(const Scene& scene, const Args& args, std::string* err = nullptr)
{
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(args, line, problem)) {
        ADD_FAILURE() << problem;
        return kExitUsage;
    }
    // Binary, so that a Windows build writes the lines as the test reads them.
    std::FILE* errors = std::fopen(scene.Path("stderr.txt").c_str(), "wb");
    if (!errors)
        return -1;
    const int code = RunSingle(line, errors);
    std::fclose(errors);
    const std::string text = scene.Text("stderr.txt");
    if (err)
        *err = text;
    else
        EXPECT_EQ(text, "") << testing::PrintToString(args);
    return code;
}

struct Fit {
    PanelFit panel;
    ByteOrder order = ByteOrder::Little;
};

// The command-line options that ask for a fit.
Args FitArgs(PixelFormat format, const Fit& fit)
{
    Args args{"-f", FormatArg(format)};
    const PanelFit& p = fit.panel;
    if (p.bgr)
        args.push_back("--bgr");
    if (!p.fixedBit)
        args.push_back("--no-fixed-bit");
    if (p.levels == Levels::Round)
        args.push_back("--round");
    if (p.rows == RowOrder::TopDown)
        args.push_back("--top-down");
    static const char* const kDegrees[] = {nullptr, "90", "180", "270"};
    if (p.orientation.rotation != Rotation::None)
        args.insert(args.end(), {"--rotate", kDegrees[static_cast<int>(p.orientation.rotation)]});
    if (p.orientation.flip != Flip::None)
        args.insert(args.end(), {"--flip", p.orientation.flip == Flip::Horizontal ? "horizontal" : "vertical"});
    if (fit.order == ByteOrder::Big)
        args.push_back("--big-endian");
    return args;
}

Args operator+(Args a, const Args& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string SizeArg(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

PanelFit Panel(bool bgr, bool fixedBit, Levels levels, RowOrder rows, Rotation rotation, Flip flip)
{
    PanelFit panel;
    panel.bgr = bgr;
    panel.fixedBit = fixedBit;
    panel.levels = levels;
    panel.rows = rows;
    panel.orientation = {rotation, flip};
    return panel;
}

// Each option alone, and combinations of several.
std::vector<Fit> Fits()
{
    const auto T = Levels::Truncate, R = Levels::Round;
    const auto B = RowOrder::BottomUp, D = RowOrder::TopDown;
    return {
        {},
        {Panel(true, true, T, B, Rotation::None, Flip::None)},
        {Panel(false, false, T, B, Rotation::None, Flip::None)},
        {Panel(false, true, R, B, Rotation::None, Flip::None)},
        {Panel(false, true, T, D, Rotation::None, Flip::None)},
        {Panel(false, true, T, B, Rotation::Clockwise90, Flip::None)},
        {Panel(false, true, T, B, Rotation::Clockwise180, Flip::None)},
        {Panel(false, true, T, B, Rotation::Clockwise270, Flip::None)},
        {Panel(false, true, T, B, Rotation::None, Flip::Horizontal)},
        {Panel(false, true, T, B, Rotation::None, Flip::Vertical)},
        {Panel(true, false, R, D, Rotation::Clockwise270, Flip::Horizontal), ByteOrder::Big},
        {Panel(false, true, R, B, Rotation::Clockwise90, Flip::Vertical), ByteOrder::Big},
        {Panel(true, false, T, D, Rotation::Clockwise180, Flip::Vertical)},
        {Panel(true, true, R, D, Rotation::None, Flip::None), ByteOrder::Big},
    };
}

TEST(PanelFit, EveryCombinationWritesAndShowsTheExpectedWords)
{
    // An odd size, so rows are padded in memory and a turn changes the shape.
    const RgbImage source = DistinctColours(13, 7);
    for (PixelFormat format : kFormats)
        for (const Fit& fit : Fits()) {
            const Args options = FitArgs(format, fit) + Args{"--size", "13x7"};
            SCOPED_TRACE(testing::PrintToString(options));
            Scene scene;
            ASSERT_TRUE(WritePng(scene.Path("in.png"), source));
            const WordLayout layout = fit.panel.LayoutOf(format);
            const RgbImage turned = oracle::Oriented(source, fit.panel.orientation);

            // The raw file.
            ASSERT_EQ(RunInProcess(scene, options + Args{scene.Path("in.png"), scene.Path("out.raw")}), kExitOk);
            const Bytes raw = scene.Read("out.raw");
            ASSERT_EQ(raw, oracle::Raw(turned, layout, fit.panel.rows, fit.order));

            // The C array: the raw file's bytes on a little-endian controller, the turned size,
            // and the layout in words.
            ASSERT_EQ(RunInProcess(scene, options + Args{"--c-array", scene.Path("in.png"), scene.Path("out.c")}), kExitOk);
            const std::string text = scene.Text("out.c");
            EXPECT_EQ(ParseCArray(text), WordsOf(raw, format, ByteOrder::Little));
            EXPECT_NE(text.find("#define OUT_WIDTH " + std::to_string(turned.width) + "\n"), std::string::npos);
            EXPECT_NE(text.find("#define OUT_HEIGHT " + std::to_string(turned.height) + "\n"), std::string::npos);
            EXPECT_NE(text.find(LayoutCommentLines(layout, fit.panel.rows, fit.panel.orientation, {turned.width, turned.height})),
                      std::string::npos);

            // The preview shows each pixel of the turned picture as the layout shows its word.
            ASSERT_EQ(RunInProcess(scene, options + Args{"--preview", scene.Path("look.png"), "--preview-scale", "1",
                                                         scene.Path("in.png")}),
                      kExitOk);
            const RgbImage look = ReadPng(scene.Path("look.png"));
            ASSERT_EQ(look.width, turned.width);
            ASSERT_EQ(look.height, turned.height);
            for (std::uint32_t y = 0; y < look.height; ++y)
                for (std::uint32_t x = 0; x < look.width; ++x)
                    ASSERT_EQ(look.At(x, y), oracle::Shown(layout, oracle::Word(layout, turned.At(x, y)))) << x << "," << y;

            // Read back with the same options, the raw file gives the same preview and C array.
            ASSERT_EQ(RunInProcess(scene, options + Args{"--from-raw", "--c-array", "--preview", scene.Path("back.png"),
                                                         "--preview-scale", "1", scene.Path("out.raw"), scene.Path("back.c")}),
                      kExitOk);
            EXPECT_EQ(ReadPng(scene.Path("back.png")).rgb, look.rgb);
            EXPECT_EQ(ParseCArray(scene.Text("back.c")), ParseCArray(text));
        }
}

TEST(PanelFit, WithoutTheOptionsTheBytesStayTheDialogs)
{
    const RgbImage source = DistinctColours(120, 32);
    for (PixelFormat format : kFormats) {
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("in.png"), source));
        ASSERT_EQ(RunInProcess(scene, {"-f", FormatArg(format), scene.Path("in.png"), scene.Path("out.raw")}), kExitOk);
        EXPECT_EQ(scene.Read("out.raw"), ExpectedRaw(source, format));
        // --flip vertical on rows written top row first is the same file.
        ASSERT_EQ(RunInProcess(scene, {"-f", FormatArg(format), "--top-down", "--flip", "vertical", scene.Path("in.png"),
                                       scene.Path("twice.raw")}),
                  kExitOk);
        EXPECT_EQ(scene.Read("twice.raw"), scene.Read("out.raw"));
    }
}

// Dithering aims at the layout's own colours: a picture made of them comes through unchanged.
TEST(PanelFit, DitheringKeepsTheLayoutsOwnColours)
{
    for (PixelFormat format : kFormats)
        for (const Fit& fit : {Fit{Panel(false, true, Levels::Round, RowOrder::BottomUp, Rotation::None, Flip::None)},
                               Fit{Panel(true, false, Levels::Round, RowOrder::TopDown, Rotation::None, Flip::None)},
                               Fit{Panel(false, false, Levels::Truncate, RowOrder::BottomUp, Rotation::Clockwise90, Flip::None)}}) {
            const Args options = FitArgs(format, fit);
            SCOPED_TRACE(testing::PrintToString(options));
            Scene scene;
            ASSERT_TRUE(WritePng(scene.Path("in.png"), Gradient(120, 32)));
            // The preview holds only colours the layout shows; turned back, it is a source again.
            Fit upright = fit;
            upright.panel.orientation = {};
            ASSERT_EQ(RunInProcess(scene, FitArgs(format, upright) + Args{"--preview", scene.Path("exact.png"),
                                                                         "--preview-scale", "1", scene.Path("in.png")}),
                      kExitOk);
            ASSERT_EQ(RunInProcess(scene, options + Args{scene.Path("exact.png"), scene.Path("plain.raw")}), kExitOk);
            ASSERT_EQ(RunInProcess(scene, options + Args{"--dither", scene.Path("exact.png"), scene.Path("dithered.raw")}), kExitOk);
            EXPECT_EQ(scene.Read("dithered.raw"), scene.Read("plain.raw"));

            // A smooth gradient dithered keeps its average colour.
            ASSERT_EQ(RunInProcess(scene, options + Args{"--dither", "--preview", scene.Path("d.png"), "--preview-scale", "1",
                                                         scene.Path("in.png")}),
                      kExitOk);
            const RgbImage dithered = ReadPng(scene.Path("d.png")), original = Gradient(120, 32);
            double difference[3] = {};
            for (std::size_t i = 0; i < original.rgb.size(); ++i)
                difference[i % 3] += double(dithered.rgb[i]) - original.rgb[i];
            for (double d : difference)
                EXPECT_LT(std::abs(d) / (120 * 32), 1.5);
        }
}

// ---- the test card --------------------------------------------------------------------------

Rgb Centre(const RgbImage& image, const CardRect& r)
{
    // A corner of the rect: labels sit in the middle.
    return image.At(r.x + 1, r.y + 1);
}

TEST(TestCard, ConvertsAndPreviewsSmallAndLarge)
{
    for (const Geometry& size : {Geometry{120, 32}, Geometry{320, 240}})
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(SizeArg(size.width, size.height) + " " + FormatArg(format));
            Scene scene;
            const Args options{"--test-card", "-f", FormatArg(format), "--size", SizeArg(size.width, size.height)};
            ASSERT_EQ(RunInProcess(scene, options + Args{"--preview", scene.Path("card.png"), "--preview-scale", "1",
                                                         scene.Path("card.raw")}),
                      kExitOk);
            const Bytes raw = scene.Read("card.raw");
            ASSERT_EQ(raw.size(), size.PixelCount() * (format == PixelFormat::Rgb565 ? 2 : 4));
            const RgbImage look = ReadPng(scene.Path("card.png"));
            ASSERT_EQ(look.width, size.width);
            ASSERT_EQ(look.height, size.height);

            // The preview is the raw file as the display shows it, bottom row first in the file.
            const WordLayout layout = WordLayout::Of(format);
            const std::vector<std::uint32_t> words = WordsOf(raw, format, ByteOrder::Little);
            for (std::uint32_t y = 0; y < size.height; ++y)
                for (std::uint32_t x = 0; x < size.width; ++x)
                    ASSERT_EQ(look.At(x, y), oracle::Shown(layout, words[(size.height - 1 - y) * size.width + x]));

            // Its bars in their colours as the format shows them; a white frame.
            const TestCardLayout card = LayOutTestCard(size);
            for (const CardBar& bar : card.bars) {
                const Rgb expected = oracle::Shown(layout, oracle::Word(layout, {bar.colour.red, bar.colour.green, bar.colour.blue}));
                EXPECT_EQ(Centre(look, bar.rect), expected) << bar.label;
            }
            EXPECT_EQ(look.At(0, 0), (Rgb{255, 255, 255}));
            EXPECT_EQ(look.At(size.width - 1, size.height - 1), (Rgb{255, 255, 255}));

            // And as a C array.
            ASSERT_EQ(RunInProcess(scene, options + Args{"--c-array", scene.Path("card.c")}), kExitOk);
            const std::string text = scene.Text("card.c");
            EXPECT_EQ(ParseCArray(text), words);
            EXPECT_NE(text.find("from the test card."), std::string::npos);
        }
}

TEST(TestCard, IsRefusedWhereItCannotBe)
{
    Scene scene;
    std::string err;
    EXPECT_EQ(RunInProcess(scene, {"--test-card", "--size", "120x32", scene.Path("no-such-folder/card.raw")}, &err), kExitRefused);
    EXPECT_EQ(err.rfind("pelmorin-cli: " + scene.Path("no-such-folder/card.raw") + ": Unable to create target file! (", 0), 0) << err;
}

struct ReadBack {
    RgbImage plain;   // the plain card as the display shows it
    RgbImage wrong;   // the card written with the option, read back without it
    Bytes plainRaw, wrongRaw;
};

// The card written with `option` and read back without it, beside the plain card; both 120 x 32
// (a turned card is read back at its turned size).
ReadBack WriteAndReadBack(PixelFormat format, const Args& option, bool turned)
{
    Scene scene;
    ReadBack result;
    const Args base{"--test-card", "-f", FormatArg(format)};
    EXPECT_EQ(RunInProcess(scene, base + Args{"--preview", scene.Path("plain.png"), "--preview-scale", "1", scene.Path("plain.raw")}),
              kExitOk);
    EXPECT_EQ(RunInProcess(scene, base + option + Args{scene.Path("wrong.raw")}), kExitOk);
    EXPECT_EQ(RunInProcess(scene, {"--from-raw", "-f", FormatArg(format), "--size", turned ? "32x120" : "120x32",
                                   "--preview-scale", "1", "--preview", scene.Path("wrong.png"), scene.Path("wrong.raw")}),
              kExitOk);
    result.plain = ReadPng(scene.Path("plain.png"));
    result.wrong = ReadPng(scene.Path("wrong.png"));
    result.plainRaw = scene.Read("plain.raw");
    result.wrongRaw = scene.Read("wrong.raw");
    return result;
}

bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// Each row of README's table: the card written with the option and read back without it shows
// what the row says a panel that needs the option shows.
TEST(TestCard, EachWrongSettingLooksAsTheTableSays)
{
    const TestCardLayout card = LayOutTestCard({120, 32});
    const CardBar& redBar = card.bars[0];
    const CardBar& greenBar = card.bars[1];
    const CardBar& blueBar = card.bars[2];
    const CardRamp& redRamp = card.ramps[0];
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255};

    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        // "the bar labelled R is blue, the one labelled B red"
        {
            const ReadBack r = WriteAndReadBack(format, {"--bgr"}, false);
            EXPECT_TRUE(Near(Centre(r.wrong, redBar.rect), blue));
            EXPECT_TRUE(Near(Centre(r.wrong, blueBar.rect), red));
            EXPECT_TRUE(Near(Centre(r.wrong, greenBar.rect), green));
            EXPECT_TRUE(Near(r.wrong.At(redRamp.rect.x + redRamp.rect.width - 1, redRamp.rect.y + 1), blue));
        }
        // "bars in wrong colours, ramps broken into steps or stripes; with 16 bits white stays white
        // and black turns dark red, with 18 bits the white border turns brown"
        {
            const ReadBack r = WriteAndReadBack(format, {"--big-endian"}, false);
            EXPECT_FALSE(Near(Centre(r.wrong, redBar.rect), red));
            EXPECT_FALSE(Near(Centre(r.wrong, blueBar.rect), blue));
            unsigned falls = 0;
            for (const CardRamp& ramp : card.ramps)
                for (std::uint32_t x = 1; x < ramp.rect.width; ++x) {
                    const Rgb a = r.wrong.At(ramp.rect.x + x - 1, ramp.rect.y + 1);
                    const Rgb b = r.wrong.At(ramp.rect.x + x, ramp.rect.y + 1);
                    falls += a.r + a.g + a.b > b.r + b.g + b.b;
                }
            EXPECT_GE(falls, 3u) << "the ramps should break into stripes";
            const Rgb frame = r.wrong.At(0, 0), inside = r.wrong.At(card.border, card.border);
            if (format == PixelFormat::Rgb565) {
                EXPECT_EQ(Centre(r.wrong, card.bars[6].rect), white);
                EXPECT_EQ(frame, white);
                EXPECT_TRUE(inside.r > 0 && inside.g == 0 && inside.b == 0);
            } else {
                EXPECT_TRUE(frame.r > frame.g && frame.g > frame.b && frame.r < 255) << "brown";
            }
        }
        // The geometric rows: the plain card turned and mirrored exactly as the row describes.
        struct Row {
            Args option;
            bool turned;
            Orientation seen; // what the panel shows of the plain card
        };
        const Row rows[] = {
            {{"--top-down"}, false, {Rotation::None, Flip::Vertical}},
            {{"--flip", "horizontal"}, false, {Rotation::None, Flip::Horizontal}},
            {{"--rotate", "180"}, false, {Rotation::Clockwise180, Flip::None}},
            // A panel that needs --rotate 270 shows the card turned clockwise, as one written with 90.
            {{"--rotate", "90"}, true, {Rotation::Clockwise90, Flip::None}},
            {{"--rotate", "270"}, true, {Rotation::Clockwise270, Flip::None}},
            {{"--rotate", "90", "--flip", "horizontal"}, true, {Rotation::Clockwise90, Flip::Horizontal}},
            {{"--rotate", "90", "--flip", "vertical"}, true, {Rotation::Clockwise90, Flip::Vertical}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::PrintToString(row.option));
            const ReadBack r = WriteAndReadBack(format, row.option, row.turned);
            const RgbImage expected = oracle::Oriented(r.plain, row.seen);
            EXPECT_EQ(r.wrong.width, expected.width);
            EXPECT_EQ(r.wrong.rgb, expected.rgb);
        }
        // "firmware comparing pixels with colour macros (0x0000 for black) never matches": the
        // black bar's word is 0 only without the always-set bit.
        {
            const ReadBack r = WriteAndReadBack(format, {"--no-fixed-bit"}, false);
            const CardRect& k = card.bars[7].rect;
            const std::size_t at = (31 - k.y) * 120 + k.x; // its top left pixel, bottom row first
            EXPECT_EQ(WordsOf(r.wrongRaw, format, ByteOrder::Little)[at], 0u);
            EXPECT_EQ(WordsOf(r.plainRaw, format, ByteOrder::Little)[at], format == PixelFormat::Rgb565 ? 0x20u : 0x1u);
        }
        // "colours a level darker than the same colours from tools that round"
        {
            const ReadBack r = WriteAndReadBack(format, {"--round"}, false);
            unsigned brighter = 0;
            for (std::size_t i = 0; i < r.plain.rgb.size(); ++i) {
                ASSERT_GE(r.wrong.rgb[i], r.plain.rgb[i]);
                brighter += r.wrong.rgb[i] > r.plain.rgb[i];
            }
            EXPECT_GT(brighter, 100u);
        }
    }
}

// The tool itself, as a process: the card and its preview, nothing else written.
TEST(PanelFit, StandardStreamsCarryTheSameBytesAsFiles)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(13, 7)));
    const Bytes png = scene.Read("in.png");
    for (PixelFormat format : kFormats)
        for (const Fit& fit : {Fits()[5], Fits()[10]}) {
            const Args options = FitArgs(format, fit) + Args{"--size", "13x7"};
            SCOPED_TRACE(testing::PrintToString(options));
            ASSERT_EQ(RunCli(scene, options + Args{"--preview", "look.png", "in.png", "out.raw"}).exitCode, 0);
            const Bytes raw = scene.Read("out.raw");

            const ProcessResult piped = RunCli(scene, options + Args{"-", "-"}, png);
            EXPECT_EQ(piped.exitCode, 0) << piped.err;
            EXPECT_EQ(Bytes(piped.outBytes.begin(), piped.outBytes.end()), raw);

            // Read back from standard input in the turned size, as from the file.
            const ProcessResult back = RunCli(scene, options + Args{"--from-raw", "--preview", "back.png", "-"}, raw);
            EXPECT_EQ(back.exitCode, 0) << back.err;
            EXPECT_EQ(scene.Read("back.png"), scene.Read("look.png"));
        }
}

TEST(TestCard, ThroughTheTool)
{
    Scene scene;
    const ProcessResult result = RunCli(scene, {"--test-card", "--bgr", "--top-down", "--preview", "card.png", "card.raw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(scene.Entries(), (std::vector<std::string>{"card.png", "card.raw"}));
    EXPECT_EQ(scene.Read("card.raw").size(), 120u * 32 * 2);
}

TEST(TestCard, NamesNoSourceItWasMadeFrom)
{
    Scene scene;
    const ProcessResult piped = RunCli(scene, {"--test-card", "--c-array", "-"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.out.find("const uint16_t test_card[TEST_CARD_WIDTH * TEST_CARD_HEIGHT]"), std::string::npos) << piped.out;

    // Made from nothing on disk: the rule has no prerequisites, so it never goes stale.
    const ProcessResult made = RunCli(scene, {"--test-card", "--depfile", "card.d", "card.raw"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(scene.Text("card.d"), "card.raw:\n");

    const ProcessResult both = RunCli(scene, {"--test-card", "--preview", "-", "-"});
    EXPECT_EQ(both.exitCode, kExitUsage);
    EXPECT_EQ(both.outBytes, "");
}
} // namespace
