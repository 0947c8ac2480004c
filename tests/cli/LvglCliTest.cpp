// LVGL images through the command line's whole run, in process: each binary image against the
// header fields LVGL documents and the oracle's pixels, read back to the same file and preview,
// and the files that are not the image asked for refused with the field that differs.
#include "InProcess.h"
#include "Oracle.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// One pairing: the colour format number LVGL gives it, the row's bytes for the 13-pixel pictures
// below (v9's stride; for RGB565A8 the colour plane's), the palette's entries, and the oracle's
// options for the pixels LVGL expects (RGB888 as B, G, R).
struct Pairing {
    int version;
    const char* format;
    Args more;
    std::uint8_t cf;
    std::uint16_t stride;
    unsigned paletteEntries;
    bool bgr = false, bigEndian = false;
    unsigned rowAlign = 1;
};

const Pairing kPairings[] = {
    {9, "rgb565", {}, 0x12, 26, 0},
    {9, "rgb565", {"--row-align", "8"}, 0x12, 32, 0, false, false, 8},
    {9, "rgb565a8", {}, 0x14, 26, 0},
    {9, "rgb565a8", {"--row-align", "8"}, 0x14, 32, 0, false, false, 8},
    {9, "rgb888", {}, 0x0F, 39, 0, true},
    {9, "argb8888", {"--row-align", "64"}, 0x10, 64, 0, false, false, 64},
    {9, "gray8", {}, 0x06, 13, 0},
    {9, "mono", {}, 0x07, 2, 2},
    {9, "gray2", {"--row-align", "4"}, 0x08, 4, 4, false, false, 4},
    {9, "gray4", {}, 0x09, 7, 16},
    {8, "rgb565", {}, 4, 0, 0},
    {8, "rgb565", {"--big-endian"}, 4, 0, 0, false, true},
    {8, "argb8565", {}, 5, 0, 0},
    {8, "argb8565", {"--big-endian"}, 5, 0, 0, false, true},
    {8, "argb8888", {}, 5, 0, 0},
    {8, "rgb565a8", {}, 20, 0, 0},
    {8, "mono", {}, 7, 0, 2},
    {8, "gray2", {}, 8, 0, 4},
    {8, "gray4", {}, 9, 0, 16},
    {8, "gray8", {}, 10, 0, 256},
};

Args Options(const Pairing& p, const Picture& picture)
{
    return With({"--lvgl", std::to_string(p.version), "-f", p.format, "--size",
                 std::to_string(picture.width) + "x" + std::to_string(picture.height)},
                p.more);
}

// The file LVGL reads: its header as the version documents it, black-to-white palette entries of
// B, G, R, A, then the pixels as the oracle writes the format.
Bytes ExpectedFile(const Pairing& p, const Picture& picture)
{
    Bytes file;
    const std::uint32_t w = picture.width, h = picture.height;
    if (p.version == 9)
        file = {0x19, p.cf, 0, 0, std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h), std::uint8_t(h >> 8),
                std::uint8_t(p.stride), std::uint8_t(p.stride >> 8), 0, 0};
    else {
        const std::uint32_t word = p.cf | w << 10 | h << 21;
        file = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16), std::uint8_t(word >> 24)};
    }
    for (unsigned i = 0; i < p.paletteEntries; ++i) {
        const auto grey = std::uint8_t(i * 255 / (p.paletteEntries - 1));
        file.insert(file.end(), {grey, grey, grey, 255});
    }
    NamedOptions options;
    options.format = p.format;
    options.bgr = p.bgr;
    options.bigEndian = p.bigEndian;
    options.rowAlign = p.rowAlign;
    const Bytes pixels = oracle::NamedRaw(picture, options);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::string Describe(const Pairing& p)
{
    std::string text = "--lvgl " + std::to_string(p.version) + " -f " + p.format;
    for (const std::string& arg : p.more)
        text += " " + arg;
    return text;
}

// Every pairing's binary image: header, palette and pixels as LVGL lays them out; read back, the
// same file and the same preview as from the picture.
TEST(LvglImages, EveryPairingByteByByteAndReadBack)
{
    Scene scene;
    const Picture picture = oracle::Mixed(13, 5, 7);
    ASSERT_TRUE(WritePicture(scene.Path("in.png"), picture));
    for (const Pairing& p : kPairings) {
        SCOPED_TRACE(Describe(p));
        inprocess::ExpectWrittenAndReadBack(scene, Options(p, picture), scene.Path("in.png"), "out.bin", ExpectedFile(p, picture));
        if (HasFatalFailure())
            return;
    }
}

// A batch names binary images .bin and C sources .c, each the file a single run writes.
TEST(LvglImages, BatchesWriteTheSameImagesAsSingleRuns)
{
    Scene scene;
    ASSERT_TRUE(WritePicture(scene.Path("one.png"), oracle::Mixed(13, 5, 9)));
    ASSERT_TRUE(WritePicture(scene.Path("two.png"), oracle::Mixed(13, 5, 10)));
    const Args args = {"--lvgl", "9", "-f", "gray4", "--size", "13x5"};
    for (const char* name : {"one", "two"}) {
        SCOPED_TRACE(name);
        const std::string source = scene.Path(std::string(name) + ".png");
        ASSERT_EQ(RunTool(With(args, {source, scene.Path("single.bin")})).status, 0);
        ASSERT_EQ(RunTool(With(args, {"--c-array", source, scene.Path(std::string(name) + ".c")})).status, 0);
    }
    ASSERT_EQ(RunTool(With(args, {"--out-dir", scene.Path("bin"), scene.Path("one.png"), scene.Path("two.png")})).status, 0);
    ASSERT_EQ(RunTool(With(args, {"--c-array", "--out-dir", scene.Path("c"), scene.Path("one.png"), scene.Path("two.png")})).status, 0);
    EXPECT_EQ(scene.Read("bin/two.bin"), scene.Read("single.bin"));
    EXPECT_EQ(scene.Read("c/one.c"), scene.Read("one.c"));
    EXPECT_EQ(scene.Read("c/two.c"), scene.Read("two.c"));
    EXPECT_FALSE(scene.Read("bin/one.bin").empty());
}

// A file that is not the image asked for is refused before anything is written, with the field
// that differs and what would read it.
TEST(LvglImages, ReadBackRefusesAFileThatIsNotTheImageAskedFor)
{
    Scene scene;
    const Picture picture = oracle::Mixed(13, 5, 8);
    ASSERT_TRUE(WritePicture(scene.Path("in.png"), picture));
    const auto make = [&](const Args& args, const std::string& name) {
        return RunTool(With(args, {"--size", "13x5", scene.Path("in.png"), scene.Path(name)})).status == 0;
    };
    ASSERT_TRUE(make({"--lvgl", "9", "-f", "rgb565"}, "rgb565.bin"));
    ASSERT_TRUE(make({"--lvgl", "9", "-f", "gray2"}, "gray2.bin"));
    ASSERT_TRUE(make({"--lvgl", "8", "-f", "argb8888"}, "v8.bin"));
    ASSERT_TRUE(make({"-f", "rgb565"}, "plain.raw"));
    Bytes palette = scene.Read("gray2.bin");
    palette[12 + 4] = 0x80; // the second entry no longer grey
    ASSERT_TRUE(scene.Write("palette.bin", palette));
    Bytes flagged = scene.Read("rgb565.bin");
    flagged[2] = 0x01; // a flag this tool never writes (compressed ones are read with --compress)
    ASSERT_TRUE(scene.Write("flagged.bin", flagged));

    const struct {
        Args args;
        const char* file;
        std::string message;
    } rows[] = {
        {{"--lvgl", "9", "-f", "rgb565", "--size", "13x5"}, "gray2.bin",
         "Unknown format. (an LVGL 9 image of I2, not RGB565: read it with -f gray2)"},
        {{"--lvgl", "9", "-f", "rgb565", "--size", "13x6"}, "rgb565.bin",
         "Wrong dimensions (not 6x13). (an LVGL 9 image of 13 x 5 pixels, not 13 x 6)"},
        {{"--lvgl", "9", "-f", "rgb565", "--size", "13x5", "--row-align", "4"}, "rgb565.bin",
         "Unable to decode source image! (an LVGL 9 image with rows of 26 bytes, not 28 (--row-align))"},
        {{"--lvgl", "9", "-f", "rgb565", "--size", "13x5"}, "flagged.bin",
         "Unable to decode source image! (an LVGL 9 image with header flags or reserved bits this tool does not write)"},
        {{"--lvgl", "9", "-f", "gray2", "--size", "13x5"}, "palette.bin",
         "Unable to decode source image! (an LVGL 9 image whose palette is not the grey palette, black to white)"},
        {{"--lvgl", "9", "-f", "rgb565", "--size", "13x5"}, "plain.raw",
         "Unknown format. (not an LVGL 9 image: it starts without LVGL 9's magic byte 0x19)"},
        {{"--lvgl", "8", "-f", "rgb565", "--size", "13x5"}, "rgb565.bin",
         "Unknown format. (an LVGL 9 image, not 8.3: read it with --lvgl 9)"},
        {{"--lvgl", "8", "-f", "rgb565", "--size", "13x5"}, "v8.bin",
         "Unknown format. (an LVGL 8.3 image of TRUE_COLOR_ALPHA, not TRUE_COLOR: read it with -f argb8565 or argb8888)"},
        // 8.3's TRUE_COLOR_ALPHA is the same header at either depth: the length tells them apart.
        {{"--lvgl", "8", "-f", "argb8565", "--size", "13x5"}, "v8.bin", "Wrong dimensions (not 5x13). (the file is 264 bytes, not 199)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file + std::string(" ") + row.args[3]);
        const ToolRun run = RunTool(With(row.args, {"--from-raw", scene.Path(row.file), scene.Path("out.bin")}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.message, "pelmorin-cli: " + scene.Path(row.file) + ": " + row.message + "\n");
        const std::vector<std::string> entries = scene.Entries();
        EXPECT_EQ(std::find(entries.begin(), entries.end(), "out.bin"), entries.end());
        // Standard input, read only as far as the image asked for, tells the same (the length
        // apart, which only a file has).
        const ToolRun piped = RunTool(With(row.args, {"--from-raw", "-", scene.Path("out.bin")}), scene.Read(row.file));
        const std::string message = row.message.substr(0, row.message.find(" (the file is "));
        EXPECT_EQ(piped.message.substr(0, piped.message.find(" (it is over ")),
                  "pelmorin-cli: standard input: " + message + (message == row.message ? "\n" : ""));
    }
}
} // namespace
