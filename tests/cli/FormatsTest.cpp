// The display libraries' formats through the command line's whole run, in process: every format
// with its options against the oracle, single pixels at the bit positions that go wrong, partial
// pages, padded rows, read-back, previews and C arrays.
#include "InProcess.h"
#include "Oracle.h"
#include "Process.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using fixtures::Scene;
using oracle::Bytes;
using oracle::NamedOptions;
using oracle::Picture;
using inprocess::Args;
using inprocess::RunTool;
using inprocess::ToolRun;
using inprocess::With;
using inprocess::WritePicture;

const char* const kNamedFormats[] = {"rgb565", "rgb444",   "rgb332",   "rgb666", "rgb888", "argb8888",
                                     "argb8565", "rgb565a8", "mono", "gray2",  "gray4",  "gray8"};

bool IsGrey(const std::string& format) { return format == "mono" || format.compare(0, 4, "gray") == 0; }
bool IsPacked(const std::string& format) { return format == "mono" || format == "gray2" || format == "gray4"; }
bool HasWords(const std::string& format)
{
    return format == "rgb565" || format == "rgb444" || format == "argb8888" || format == "argb8565" || format == "rgb565a8";
}


std::string Size(const Picture& picture) { return std::to_string(picture.width) + "x" + std::to_string(picture.height); }

// Every option each format takes, alone and together.
std::vector<NamedOptions> Variants(const std::string& format)
{
    std::vector<NamedOptions> variants;
    NamedOptions plain;
    plain.format = format;
    variants.push_back(plain);
    NamedOptions v = plain;
    v.round = true;
    variants.push_back(v);
    v = plain;
    v.bottomUp = true;
    v.rowAlign = 8;
    variants.push_back(v);
    if (!IsGrey(format)) {
        v = plain;
        v.bgr = true;
        variants.push_back(v);
    } else {
        v = plain;
        v.invert = true;
        v.rowAlign = 4;
        variants.push_back(v);
    }
    if (HasWords(format)) {
        v = plain;
        v.bigEndian = true;
        v.bgr = true;
        variants.push_back(v);
    }
    if (IsPacked(format)) {
        v = plain;
        v.lsbFirst = true;
        variants.push_back(v);
        v.invert = true;
        v.round = true;
        variants.push_back(v);
    }
    if (format == "mono") {
        for (bool msb : {false, true}) {
            v = plain;
            v.pages = true;
            v.msbFirst = msb;
            variants.push_back(v);
            v.invert = true;
            v.rowAlign = 32;
            variants.push_back(v);
        }
    }
    return variants;
}

std::string Describe(const NamedOptions& options)
{
    std::string text;
    for (const std::string& arg : options.Args())
        text += arg + " ";
    return text;
}

// Each format with each of its options: the raw file the oracle works out, the same file again
// from reading it back, and the same preview from the file as from the picture. Odd widths pad
// rows; heights 28 and 36 leave the last page partial.
TEST(NamedFormats, EveryFormatAndOptionAgainstTheOracle)
{
    Scene scene;
    const Picture pictures[] = {oracle::Mixed(13, 11, 1), oracle::Mixed(8, 28, 2), oracle::Mixed(5, 36, 3)};
    for (std::size_t i = 0; i < std::size(pictures); ++i)
        ASSERT_TRUE(WritePicture(scene.Path("in" + std::to_string(i) + ".png"), pictures[i]));
    for (const char* format : kNamedFormats)
        for (const NamedOptions& options : Variants(format))
            for (std::size_t i = 0; i < std::size(pictures); ++i) {
                const Picture& picture = pictures[i];
                SCOPED_TRACE(Describe(options) + Size(picture));
                inprocess::ExpectWrittenAndReadBack(scene, With(options.Args(), {"--size", Size(picture)}),
                                                    scene.Path("in" + std::to_string(i) + ".png"), "out.raw",
                                                    oracle::NamedRaw(picture, options));
                if (HasFatalFailure())
                    return;
            }
}

// The alpha formats carry the source's alpha, its colours unblended: PNG alpha at 8 and 16 bits,
// a palette's tRNS, GIF transparency (the palette colour kept, alpha 0); 255 without any.
TEST(NamedFormats, AlphaFormatsCarryTheSourcesAlpha)
{
    Scene scene;
    fixtures::PngImage rgba16;
    rgba16.width = 2;
    rgba16.height = 1;
    rgba16.colour = fixtures::PngColour::Rgba;
    rgba16.bitDepth = 16;
    rgba16.samples = {0xFFFF, 0x0000, 0x0000, 0x7FFF, 0x1234, 0x5678, 0x9ABC, 0x0000};
    ASSERT_TRUE(fixtures::WritePng(scene.Path("rgba16.png"), rgba16));
    fixtures::PngImage palette;
    palette.width = 2;
    palette.height = 1;
    palette.colour = fixtures::PngColour::Palette;
    palette.samples = {0, 1};
    palette.palette = {{10, 20, 30}, {200, 100, 50}};
    palette.paletteAlpha = {0x40};
    ASSERT_TRUE(fixtures::WritePng(scene.Path("palette.png"), palette));
    fixtures::GifImage gif;
    gif.screenWidth = 2;
    gif.screenHeight = 1;
    gif.globalPalette = {{10, 20, 30}, {200, 100, 50}};
    gif.frames.push_back({0, 0, 2, 1, {0, 1}, {}, false, 0});
    ASSERT_TRUE(fixtures::WriteGif(scene.Path("gif.gif"), gif));
    ASSERT_TRUE(fixtures::WritePng(scene.Path("opaque.png"), fixtures::RgbImage(2, 1, {1, 2, 3})));
    const struct {
        const char* source;
        Bytes argb; // argb8888's bytes: B, G, R, A a pixel
    } rows[] = {
        {"rgba16.png", {0x00, 0x00, 0xFF, 0x7F, 0x9A, 0x56, 0x12, 0x00}},
        {"palette.png", {30, 20, 10, 0x40, 50, 100, 200, 0xFF}},
        {"gif.gif", {30, 20, 10, 0x00, 50, 100, 200, 0xFF}},
        {"opaque.png", {3, 2, 1, 0xFF, 3, 2, 1, 0xFF}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        ASSERT_EQ(RunTool({"-f", "argb8888", "--size", "2x1", scene.Path(row.source), scene.Path("out.raw")}).status, 0);
        EXPECT_EQ(scene.Read("out.raw"), row.argb);
        // The other alpha formats take the same alpha.
        ASSERT_EQ(RunTool({"-f", "argb8565", "--size", "2x1", scene.Path(row.source), scene.Path("out.raw")}).status, 0);
        const Bytes argb8565 = scene.Read("out.raw");
        ASSERT_EQ(argb8565.size(), 6u);
        EXPECT_EQ(argb8565[2], row.argb[3]);
        EXPECT_EQ(argb8565[5], row.argb[7]);
    }
}

// One lit pixel on black where bit orders and pages go wrong: the byte it lands in and its bit,
// as controllers' datasheets and the libraries' drawing calls place it.
TEST(NamedFormats, SinglePixelsLandOnTheirBits)
{
    struct Row {
        std::vector<std::string> options;
        unsigned x, y;
        std::size_t byte;
        std::uint8_t value;
    };
    // 16 x 16 mono: rows of 2 bytes; pages of 16 bytes.
    const Row rows[] = {
        {{}, 0, 0, 0, 0x80},   {{}, 7, 0, 0, 0x01},   {{}, 8, 0, 1, 0x80},   {{}, 0, 7, 14, 0x80},  {{}, 0, 8, 16, 0x80},
        {{"--bit-order", "lsb"}, 0, 0, 0, 0x01},   {{"--bit-order", "lsb"}, 7, 0, 0, 0x80},
        {{"--bit-order", "lsb"}, 8, 0, 1, 0x01},   {{"--bit-order", "lsb"}, 0, 8, 16, 0x01},
        {{"--pages"}, 0, 0, 0, 0x01},  {{"--pages"}, 7, 0, 7, 0x01},  {{"--pages"}, 8, 0, 8, 0x01},
        {{"--pages"}, 0, 7, 0, 0x80},  {{"--pages"}, 0, 8, 16, 0x01}, {{"--pages"}, 15, 15, 31, 0x80},
        {{"--pages", "--bit-order", "msb"}, 0, 0, 0, 0x80}, {{"--pages", "--bit-order", "msb"}, 0, 7, 0, 0x01},
        {{"--pages", "--bit-order", "msb"}, 0, 8, 16, 0x80},
        {{"--bottom-up"}, 0, 0, 30, 0x80}, {{"--bottom-up"}, 0, 15, 0, 0x80},
    };
    Scene scene;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
        fixtures::RgbImage image(16, 16);
        image.Set(row.x, row.y, {255, 255, 255});
        ASSERT_TRUE(fixtures::WritePng(scene.Path("dot.png"), image));
        const ToolRun run = RunTool(With(With({"-f", "mono", "--size", "16x16"}, row.options), {scene.Path("dot.png"), scene.Path("dot.raw")}));
        ASSERT_EQ(run.status, 0) << run.message;
        Bytes expected(32, 0);
        expected[row.byte] = row.value;
        EXPECT_EQ(scene.Read("dot.raw"), expected);
    }
    // Two- and four-bit grey keep a pixel's own bits in order; lsb puts the first pixel lowest.
    fixtures::RgbImage image(4, 1);
    image.Set(0, 0, {255, 255, 255});
    image.Set(1, 0, {85, 85, 85});
    ASSERT_TRUE(fixtures::WritePng(scene.Path("ramp.png"), image));
    const struct {
        std::vector<std::string> options;
        Bytes bytes;
    } greys[] = {
        {{"-f", "gray2"}, {0xD0}},
        {{"-f", "gray2", "--bit-order", "lsb"}, {0x07}},
        {{"-f", "gray4"}, {0xF5, 0x00}},
        {{"-f", "gray4", "--bit-order", "lsb"}, {0x5F, 0x00}},
        {{"-f", "gray4", "--invert"}, {0x0A, 0xFF}},
    };
    for (const auto& grey : greys) {
        const ToolRun run = RunTool(With(With(grey.options, {"--size", "4x1"}), {scene.Path("ramp.png"), scene.Path("ramp.raw")}));
        ASSERT_EQ(run.status, 0) << run.message;
        EXPECT_EQ(scene.Read("ramp.raw"), grey.bytes) << grey.options.back();
    }
}

// What the panel shows: mono black and white, grey levels with their bits repeated, the same
// picture whether the bits are stored inverted or not.
TEST(NamedFormats, PreviewsShowThePanel)
{
    Scene scene;
    const Picture picture = oracle::Mixed(13, 11, 4);
    ASSERT_TRUE(WritePicture(scene.Path("in.png"), picture));
    for (const char* format : {"mono", "gray2", "gray4"}) {
        SCOPED_TRACE(format);
        const Args args = {"-f", format, "--size", "13x11", "--preview-scale", "1"};
        ASSERT_EQ(RunTool(With(args, {"--preview", scene.Path("plain.png"), scene.Path("in.png")})).status, 0);
        ASSERT_EQ(RunTool(With(args, {"--invert", "--preview", scene.Path("inverted.png"), scene.Path("in.png")})).status, 0);
        EXPECT_EQ(scene.Read("plain.png"), scene.Read("inverted.png"));
        const unsigned step = std::string(format) == "mono" ? 255 : std::string(format) == "gray2" ? 85 : 17;
        const fixtures::RgbImage shown = fixtures::ReadPng(scene.Path("plain.png"));
        ASSERT_EQ(shown.width, 13u);
        for (std::uint32_t y = 0; y < shown.height; ++y)
            for (std::uint32_t x = 0; x < shown.width; ++x) {
                const fixtures::Rgb p = shown.At(x, y);
                ASSERT_TRUE(p.r == p.g && p.g == p.b && p.r % step == 0) << x << "," << y << ": " << int(p.r);
            }
    }
}

// A C array of each format compiles warning-free as C99 and holds the raw file: the bytes of
// byte, packed and planar formats, the words of word formats; NAME_STRIDE and NAME_FORMAT say
// what the file is.
TEST(NamedFormats, CArraysCompileAndHoldTheFile)
{
#ifndef PELMORIN_TEST_C_COMPILER
    GTEST_SKIP() << "no C compiler in this test run";
#else
    Scene scene;
    const Picture picture = oracle::Mixed(13, 11, 5);
    ASSERT_TRUE(WritePicture(scene.Path("in.png"), picture));
    for (const char* format : kNamedFormats) {
        SCOPED_TRACE(format);
        const Args args = {"-f", format, "--size", "13x11", "--row-align", "4", scene.Path("in.png")};
        ASSERT_EQ(RunTool(With(args, {scene.Path("logo.raw")})).status, 0);
        ASSERT_EQ(RunTool(With(args, {"--c-array", "--c-header", scene.Path("logo.h"), scene.Path("logo.c")})).status, 0);
        const std::string main = "#include <stdio.h>\n#include \"logo.h\"\n"
                                 "int main(void)\n{\n    unsigned long i;\n"
                                 "    printf(\"%d %d %d %s\\n\", LOGO_WIDTH, LOGO_HEIGHT, LOGO_STRIDE, LOGO_FORMAT);\n"
                                 "    for (i = 0; i < sizeof logo / sizeof logo[0]; ++i)\n"
                                 "        printf(\"%lu\\n\", (unsigned long)logo[i]);\n    return 0;\n}\n";
        ASSERT_TRUE(scene.Write("main.c", Bytes(main.begin(), main.end())));
        const ProcessResult built = RunProcess(PELMORIN_TEST_C_COMPILER,
                                               {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "main.c", "logo.c", "-o", "print-logo"},
                                               scene.Folder());
        ASSERT_EQ(built.exitCode, 0) << built.err;
        const ProcessResult printed = RunProcess(scene.Path("print-logo"), {}, scene.Folder());
        ASSERT_EQ(printed.exitCode, 0);

        const Bytes raw = scene.Read("logo.raw");
        const std::string name(format);
        const unsigned wordBytes = name == "argb8888" ? 4 : name == "rgb565" || name == "rgb444" ? 2 : 1;
        const std::size_t rows = 11;
        std::string expected = "13 11 " + std::to_string((name == "rgb565a8" ? raw.size() * 2 / 3 : raw.size()) / rows) + " " + name + "\n";
        for (std::size_t i = 0; i < raw.size(); i += wordBytes) {
            std::uint32_t value = 0;
            for (unsigned k = wordBytes; k-- > 0;)
                value = value << 8 | raw[i + k];
            expected += std::to_string(value) + "\n";
        }
        EXPECT_EQ(printed.out, expected);
    }
#endif
}
} // namespace
