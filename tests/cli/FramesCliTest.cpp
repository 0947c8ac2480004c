// Animated GIFs through the command line with --frames: every output holds every frame (a raw
// target one after another, a C array with its frame macros and delays, one file a frame in a
// batch, a sprite sheet), each frame the bytes a still picture of it gives; read back with
// --frame-count; refusals that write nothing; and the combinations that are usage errors.
#include "InProcess.h"
#include "Oracle.h"
#include "Process.h"
#include "Scene.h"

#include "cli/Run.h"
#include "convert/emit/DepFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
using fixtures::GifFrame;
using fixtures::GifImage;
using fixtures::Rgb;
using fixtures::RgbImage;
using fixtures::Scene;
using inprocess::Args;
using inprocess::RunTool;
using inprocess::ToolRun;
using inprocess::With;
using oracle::Bytes;

// Width and height differ, so code that swapped them could not pass unnoticed. In the default
// format, two bytes a pixel, one frame is 12 * 4 * 2 = 96 bytes, the figure RefusalsWriteNothing
// expects in a message.
constexpr std::uint16_t kWidth = 12, kHeight = 4;
// Picture and FullFrame both index this table modulo its size, one for the colour and one for the
// GIF's palette index, so changing the number of entries shifts both alike.
// FrameFileNumbersGrowADigitPast999 is stricter: its expected colours are written out for eight
// entries in this order.
const std::vector<Rgb> kPalette = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {200, 100, 50}};
// The GIF's delays in hundredths, and what --frames gives for them in milliseconds.
const std::uint16_t kDelays[] = {5, 0, 120};
// Ten milliseconds to a hundredth: 5 gives 50, 0 stays 0 and 120 gives 1200. The text is searched
// for in the generated C source, so its spacing and trailing comma count.
const char kDelaysMs[] = "50, 0, 1200,";

// Frame n covers the screen with no transparency, so it shows as this picture alone.
RgbImage Picture(unsigned n)
{
    // The index moves by 5 a frame, so the pixel at (0, 0) takes entries 0, 5 and 10 % 8 = 2 in
    // frames 0 to 2. The three pictures therefore differ at every pixel, and a repeated or swapped
    // frame cannot match by accident.
    RgbImage image(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            image.Set(x, y, kPalette[(x + 3 * y + 5 * n) % kPalette.size()]);
    return image;
}

// The GIF side of Picture: the index formula must stay the same in both, or the stills stop being
// a valid reference for the animation.
GifFrame FullFrame(unsigned n)
{
    GifFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            frame.indices.push_back(static_cast<std::uint8_t>((x + 3 * y + 5 * n) % kPalette.size()));
    // Frames past the end of the delay table get a delay of 0 instead of reading beyond it.
    frame.delay = n < std::size(kDelays) ? kDelays[n] : 0;
    return frame;
}

// All frames share the global palette and fill the whole screen, so none depends on what an
// earlier frame left behind.
GifImage Animation(unsigned frames)
{
    GifImage gif;
    gif.screenWidth = kWidth;
    gif.screenHeight = kHeight;
    gif.globalPalette = kPalette;
    for (unsigned n = 0; n < frames; ++n)
        gif.frames.push_back(FullFrame(n));
    return gif;
}

const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

// The scene holds anim.gif (3 frames) and still-N.png, frame N's picture as a PNG.
struct AnimationScene : Scene {
    // EXPECT is used because googletest's ASSERT macros return from the function, which a
    // constructor does not allow. A failed fixture is recorded, and the test body still runs.
    AnimationScene()
    {
        EXPECT_TRUE(fixtures::WriteGif(Path("anim.gif"), Animation(3)));
        for (unsigned n = 0; n < 3; ++n)
            EXPECT_TRUE(fixtures::WritePng(Path("still-" + std::to_string(n) + ".png"), Picture(n)));
    }

    // What `args` make of frame n's picture alone.
    Bytes Still(const Args& args, unsigned n, const std::string& ext = "raw") const
    {
        // The target name depends only on the frame and the extension, so a second call with other
        // options overwrites the first result. The bytes are read back at once, which keeps
        // earlier return values valid.
        const std::string target = "still-" + std::to_string(n) + "." + ext;
        const ToolRun run = RunTool(With(args, {"--size", kSize, Path("still-" + std::to_string(n) + ".png"), Path(target)}));
        EXPECT_EQ(run.status, 0) << run.message;
        return Read(target);
    }
};

// Plain concatenation with nothing between the parts, which is the layout a raw target of several
// frames must have.
Bytes Joined(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Each entry is passed unchanged to the still runs, the animated run and the read-back, so an
// entry may hold only options that all of them accept.
const std::vector<Args> kFormatArgs = {{}, {"-f", "18", "--rotate", "90"}, {"-f", "mono", "--pages"},
                                       {"-f", "argb8888", "--big-endian"}, {"-f", "rgb565a8", "--row-align", "8"}};

TEST(Frames, RawTargetAndStandardOutputHoldEveryFrameAsItsStillPicture)
{
    for (const Args& format : kFormatArgs) {
        SCOPED_TRACE(::testing::PrintToString(format));
        AnimationScene scene;
        // The reference comes from three separate runs without --frames. In the default format
        // that is 3 * 96 = 288 bytes, frame 0 first.
        const Bytes expected = Joined({scene.Still(format, 0), scene.Still(format, 1), scene.Still(format, 2)});
        const ToolRun run = RunTool(With(format, {"--frames", "--size", kSize, scene.Path("anim.gif"), scene.Path("anim.raw")}));
        ASSERT_EQ(run.status, 0) << run.message;
        EXPECT_EQ(scene.Read("anim.raw"), expected);

        // Read back: the same frames again, and the same sprite sheet as the GIF gives.
        const Args back = With(format, {"--frames", "--size", kSize, "--preview"});
        // `back` ends in --preview, so the first argument appended to it must be the sheet's path.
        // This run names no target after the source and writes just the sheet.
        ASSERT_EQ(RunTool(With(back, {scene.Path("sheet.png"), scene.Path("anim.gif")})).status, 0);
        // Raw bytes carry no header, so the frame count has to be given along with the size and
        // format that were used to write them.
        const ToolRun again = RunTool(With(back, {scene.Path("sheet-again.png"), "--from-raw", "--frame-count", "3",
                                                  scene.Path("anim.raw"), scene.Path("again.raw")}));
        ASSERT_EQ(again.status, 0) << again.message;
        EXPECT_EQ(scene.Read("again.raw"), expected);
        EXPECT_EQ(scene.Read("sheet-again.png"), scene.Read("sheet.png"));
    }
}

TEST(Frames, StandardStreamsCarryTheAnimation)
{
    AnimationScene scene;
    const Bytes expected = Joined({scene.Still({}, 0), scene.Still({}, 1), scene.Still({}, 2)});
    // The streams belong to the test: it opens them, hands them to the run and closes them itself.
    // The output has to be read before its fclose, because a tmpfile is deleted when closed.
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    std::FILE* in = std::fopen(scene.Path("anim.gif").c_str(), "rb");
    ASSERT_TRUE(out && errors && in);
    EXPECT_EQ(RunCommandLine({"--frames", "--size", kSize, "-", "-"}, StandardStreams{in, out}, errors), 0);
    EXPECT_EQ(inprocess::StreamBytes(out), expected);
    std::fclose(in);
    std::fclose(out);
    std::fclose(errors);
}

TEST(Frames, SpriteSheetStacksEachFramesPreview)
{
    AnimationScene scene;
    // --preview stands last because it takes the next argument as its path; each use below appends
    // the PNG's name first.
    const Args args = {"-f", "rgb332", "--preview-scale", "3", "--preview"};
    std::vector<RgbImage> previews;
    for (unsigned n = 0; n < 3; ++n) {
        const std::string name = "p" + std::to_string(n) + ".png";
        ASSERT_EQ(RunTool(With(args, {scene.Path(name), "--size", kSize, scene.Path("still-" + std::to_string(n) + ".png")})).status, 0);
        previews.push_back(fixtures::ReadPng(scene.Path(name)));
    }
    ASSERT_EQ(RunTool(With(args, {scene.Path("sheet.png"), "--frames", "--size", kSize, scene.Path("anim.gif")})).status, 0);
    const RgbImage sheet = fixtures::ReadPng(scene.Path("sheet.png"));
    // These checks come before the pixel loop so that its coordinates stay inside the sheet. Frame
    // n starts at row n * height, with no gap between frames.
    ASSERT_EQ(sheet.width, previews[0].width);
    ASSERT_EQ(sheet.height, 3 * previews[0].height);
    for (unsigned n = 0; n < 3; ++n)
        for (std::uint32_t y = 0; y < previews[n].height; ++y)
            for (std::uint32_t x = 0; x < previews[n].width; ++x)
                ASSERT_EQ(sheet.At(x, n * previews[n].height + y), previews[n].At(x, y)) << "frame " << n << " at " << x << "," << y;
}

TEST(Frames, OutDirWritesAFileAFrameAndTheDepfileNamesThem)
{
    AnimationScene scene;
    // The same picture as frame 1, so Still(1) also serves as the reference for this second source
    // of the batch.
    ASSERT_TRUE(fixtures::WritePng(scene.Path("plain.png"), Picture(1)));
    const ToolRun run = RunTool({"--frames", "--size", kSize, "--out-dir", scene.Path("out"), "--depfile", scene.Path("d.d"),
                                 scene.Path("anim.gif"), scene.Path("plain.png")});
    ASSERT_EQ(run.status, 0) << run.message;
    for (unsigned n = 0; n < 3; ++n)
        EXPECT_EQ(scene.Read("out/anim-00" + std::to_string(n) + ".raw"), scene.Still({}, n)) << n;
    // A still picture is one frame, numbered as well.
    EXPECT_EQ(scene.Read("out/plain-000.raw"), scene.Still({}, 1));
    // With --frames the unnumbered name must hold no bytes, even though a run without it would use
    // that name.
    EXPECT_TRUE(scene.Read("out/anim.raw").empty());
    // Written by the depfile's own escaping: what is checked here is which files it names.
    const auto inOut = [&](const char* name) { return (std::filesystem::path(scene.Path("out")) / name).string(); };
    // One rule a source, in the order the sources were given: the GIF's three frame files depend
    // on the GIF alone, and the still's single file on the still.
    EXPECT_EQ(scene.Text("d.d"), DepFileRule({inOut("anim-000.raw"), inOut("anim-001.raw"), inOut("anim-002.raw")}, {scene.Path("anim.gif")})
                                     + DepFileRule({inOut("plain-000.raw")}, {scene.Path("plain.png")}));

    // LVGL binary images: one a frame, each its header and its frame's pixels.
    const Args lvgl = {"--lvgl", "9", "-f", "rgb565"};
    // The batch picks the extension .bin for these images, so Still is asked for the same
    // extension and its target is named alike.
    ASSERT_EQ(RunTool(With(lvgl, {"--frames", "--size", kSize, "--out-dir", scene.Path("lv"), scene.Path("anim.gif")})).status, 0);
    for (unsigned n = 0; n < 3; ++n)
        EXPECT_EQ(scene.Read("lv/anim-00" + std::to_string(n) + ".bin"), scene.Still(lvgl, n, "bin")) << n;
}

TEST(Frames, FrameFileNumbersGrowADigitPast999)
{
    Scene scene;
    GifImage gif;
    gif.screenWidth = 1;
    gif.screenHeight = 1;
    gif.globalPalette = kPalette;
    // 1,001 frames are numbered 0 to 1000, so the last file is the only one with four digits. One
    // pixel a frame keeps the output at three bytes a file in rgb888.
    for (unsigned n = 0; n < 1001; ++n) {
        GifFrame frame;
        frame.width = frame.height = 1;
        frame.indices = {static_cast<std::uint8_t>(n % kPalette.size())};
        gif.frames.push_back(frame);
    }
    ASSERT_TRUE(fixtures::WriteGif(scene.Path("many.gif"), gif));
    const ToolRun run = RunTool({"--frames", "--size", "1x1", "-f", "rgb888", "--out-dir", scene.Path("out"), scene.Path("many.gif")});
    ASSERT_EQ(run.status, 0) << run.message;
    // Frame n shows palette entry n % 8.
    EXPECT_EQ(scene.Read("out/many-001.raw"), (Bytes{255, 0, 0}));
    // 999 % 8 is 7, the palette's last entry; 1000 % 8 is 0, which is black. Numbering starts at
    // 0, so no file 1001 may appear.
    EXPECT_EQ(scene.Read("out/many-999.raw"), (Bytes{200, 100, 50}));
    EXPECT_EQ(scene.Read("out/many-1000.raw"), (Bytes{0, 0, 0}));
    EXPECT_TRUE(scene.Read("out/many-1001.raw").empty());
}

#ifdef PELMORIN_TEST_C_COMPILER
// The C array and its header compile without warnings, and a program sees every frame's words
// (as the raw target holds them), the frame macros and the delays.
TEST(Frames, CArrayHoldsEveryFrameWithItsDelays)
{
    AnimationScene scene;
    // The raw target is the reference for the array's contents, so it is made with the same size
    // and default format.
    ASSERT_EQ(RunTool({"--frames", "--size", kSize, scene.Path("anim.gif"), scene.Path("anim.raw")}).status, 0);
    const ToolRun run = RunTool({"--frames", "--size", kSize, "--c-array", "--c-header", scene.Path("anim.h"),
                                 scene.Path("anim.gif"), scene.Path("anim.c")});
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_NE(scene.Text("anim.c").find(kDelaysMs), std::string::npos);
    // The program prints the low byte of each 16-bit word before the high one, the order in which
    // the raw target stores them. ANIM_FRAME_SIZE counts words, not bytes: 12 * 4 = 48, the same
    // as width times height.
    const std::string program = "#include <stdio.h>\n#include \"anim.h\"\nint main(void)\n{\n    unsigned long i;\n"
                                "    printf(\"%d %d %d\\n\", ANIM_FRAMES, ANIM_FRAME_SIZE, ANIM_WIDTH * ANIM_HEIGHT);\n"
                                "    for (i = 0; i < ANIM_FRAMES; ++i)\n        printf(\"%lu \", (unsigned long)anim_DELAYS_MS[i]);\n"
                                "    for (i = 0; i < sizeof anim / sizeof anim[0]; ++i)\n"
                                "        printf(\"%02x%02x\", anim[i] & 0xFF, anim[i] >> 8);\n    return 0;\n}\n";
    ASSERT_TRUE(scene.Write("main.c", Bytes(program.begin(), program.end())));
    // -Werror turns a warning in the generated source or header into a failed build. The file
    // names are relative, so the compiler has to run in the scene's folder.
    const ProcessResult built = RunProcess(PELMORIN_TEST_C_COMPILER,
                                           {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "main.c", "anim.c", "-o", "show"},
                                           scene.Folder());
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const ProcessResult shown = RunProcess(scene.Path("show"), {}, scene.Folder());
    std::string hex;
    for (std::uint8_t byte : scene.Read("anim.raw")) {
        static const char kDigits[] = "0123456789abcdef";
        hex += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
    // The output starts "3 48 48", then the delays on the second line, then two hex digits a byte:
    // 576 digits for 288 bytes.
    EXPECT_EQ(shown.out, "3 " + std::to_string(kWidth * kHeight) + " " + std::to_string(kWidth * kHeight) + "\n50 0 1200 " + hex);
}
#endif

TEST(Frames, RefusalsWriteNothing)
{
    Scene scene;
    // The third frame's data stops short.
    GifImage damaged = Animation(3);
    ASSERT_TRUE(fixtures::WriteGif(scene.Path("whole.gif"), damaged));
    Bytes bytes = scene.Read("whole.gif");
    // Cutting 30 bytes off the end leaves the first two frames whole, so the error must name frame
    // 3, counted from 1.
    bytes.resize(bytes.size() - 30);
    ASSERT_TRUE(scene.Write("damaged.gif", bytes));
    // 4,097 frames of 64 x 64: one frame more than the limit holds.
    GifImage many;
    many.screenWidth = many.screenHeight = 64;
    many.globalPalette = kPalette;
    // The frames are single dots, but the limit counts the full 64 x 64 for each: 4097 * 4096 =
    // 16,781,312, over 16,777,216. The file itself stays small.
    GifFrame dot;
    dot.width = dot.height = 1;
    dot.indices = {1};
    many.frames.assign(4097, dot);
    ASSERT_TRUE(fixtures::WriteGif(scene.Path("many.gif"), many));

    struct Case {
        const char* source;
        Args args;
        const char* message;
    };
    // Sizes are given as width x height, but the "Wrong dimensions" text puts height first, so
    // 12x5 is reported as 5x12.
    const Case cases[] = {
        {"damaged.gif", {"--size", kSize}, "damaged.gif: Unable to decode source image! (frame 3: the data is damaged or truncated)"},
        {"many.gif", {"--size", "64x64"}, "many.gif: Animation too large (frames x pixels over 16777216). (4097 frames of 64x64)"},
        {"whole.gif", {"--size", "12x5"}, "whole.gif: Wrong dimensions (not 5x12). (the image is 12x4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string source = scene.Path(c.source);
        // Four kinds of output for each source: raw, C array, batch folder and preview alone. A
        // refusal has to come before any of them creates its file.
        for (const Args& outputs : {Args{source, scene.Path("t.raw")}, Args{"--c-array", source, scene.Path("t.c")},
                                    Args{"--out-dir", scene.Path("out"), source}, Args{"--preview", scene.Path("t.png"), source}}) {
            const ToolRun run = RunTool(With(With({"--frames"}, c.args), outputs));
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.message.find(c.message), std::string::npos) << run.message;
        }
        // The batch made its folder, and nothing in it.
        EXPECT_EQ(scene.Entries(), (std::vector<std::string>{"damaged.gif", "many.gif", "out", "whole.gif"}));
        EXPECT_TRUE(std::filesystem::is_empty(scene.Path("out")));
    }
    // Read back, the length must be the frames asked for.
    ASSERT_TRUE(scene.Write("two.raw", Bytes(2 * kWidth * kHeight * 2)));
    const ToolRun run = RunTool({"--frames", "--from-raw", "--frame-count", "3", "--size", kSize, "--c-array",
                                 scene.Path("two.raw"), scene.Path("t.c")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.message.find("(the file is 192 bytes, not 288 (3 frames of 96))"), std::string::npos) << run.message;
}

TEST(Frames, UsageErrors)
{
    // The sources need not exist, since these are refused from the arguments alone. With no --size
    // the frame is 120x32, or 3,840 pixels: 4,369 frames come to 16,776,960 and fit, while 4,370
    // come to 16,780,800 and do not.
    const struct {
        Args args;
        const char* problem;
    } cases[] = {
        {{"--frame-count", "3", "a.gif", "a.raw"}, "--frame-count N reads N frames back: use it with --frames and --from-raw"},
        {{"--frames", "--frame-count", "3", "a.gif", "a.raw"}, "--frame-count N reads N frames back"},
        {{"--frames", "--from-raw", "a.raw", "b.c"}, "--frames with --from-raw needs --frame-count N"},
        {{"--frames", "--from-raw", "--frame-count", "0", "a.raw", "b.c"}, "frame count must be a whole number from 1 to"},
        {{"--frames", "--from-raw", "--frame-count", "4370", "a.raw", "b.c"}, "4370 frames of 120x32 are over the limit of 16777216 pixels"},
        {{"--frames", "--lvgl", "9", "-f", "rgb565", "a.gif", "a.bin"}, "an LVGL binary image holds one frame: with --frames use --out-dir"},
        {{"--frames", "--lvgl", "9", "-f", "rgb565", "--from-raw", "--frame-count", "2", "a.bin", "b.c"}, "an LVGL image holds one frame"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        // Status 2 marks a usage error, as opposed to the 1 that RefusalsWriteNothing expects for
        // input that was read and refused.
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_NE(run.message.find(c.problem), std::string::npos) << run.message;
    }
}
} // namespace
