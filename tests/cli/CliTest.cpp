// pelmorin-cli run as a process, as build steps run it: the basic contract (exit codes, messages,
// bytes, no file left behind) and every option, checked on the bytes it writes.
#include "cli/CommandLine.h"
#include "convert/dialog/DialogConversion.h"
#include "imaging/Image.h"

#include "ImageBuffers.h"
#include "Oracle.h"
#include "Process.h"
#include "Refusals.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {
using namespace fixtures;
using namespace oracle;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// The pixels the imaging kit decodes from a file; an empty image when it cannot.
RgbImage Decoded(const std::string& path)
{
    CxImage image;
    if (!image.Load(path.c_str()))
        return RgbImage();
    return ImageOf(image.Pixels());
}

// Takes the list by value, so a caller's own list keeps its order and a braced list can be passed
// straight in.
Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}


// ---- the basic contract -------------------------------------------------------------------

struct SourceCase {
    // Also the file name the source gets in the scene, so it ends up in the command line and in
    // the expected folder listing.
    const char* name;
    // Takes the full path to write to and returns false when the file could not be written.
    std::function<bool(const std::string&)> write;
    bool lossless;
};

// The lambdas capture the pictures by value because they are called after this function has
// returned. All sources are 120 x 32, the size the tool takes without --size. The GIF gets the
// block picture: a GIF palette holds at most 256 colours, far fewer than the 3840 pixels of the
// other one.
std::vector<SourceCase> EverySourceKind()
{
    const RgbImage distinct = DistinctColours(120, 32);
    const RgbImage blocks = Blocks(120, 32, 8);
    return {
        {"bottom-up.bmp", [=](const std::string& p) { return WriteBmp24(p, distinct); }, true},
        {"top-down.bmp", [=](const std::string& p) { return WriteBmp24(p, distinct, true); }, true},
        {"rgb.png", [=](const std::string& p) { return WritePng(p, distinct); }, true},
        {"rgba.png",
         [=](const std::string& p) {
             // PngFromRgb leaves three samples per pixel, so after the switch to Rgba the list is
             // emptied and rebuilt with four. The alpha follows the byte index i, which steps by
             // 3: pixel 0 gets 0, pixel 1 gets 3, pixel 85 gets 255 and pixel 86 wraps to 2.
             PngImage png = PngFromRgb(distinct);
             png.colour = PngColour::Rgba;
             png.samples.clear();
             for (std::size_t i = 0; i < distinct.rgb.size(); i += 3)
                 png.samples.insert(png.samples.end(), {distinct.rgb[i], distinct.rgb[i + 1], distinct.rgb[i + 2],
                                                        static_cast<std::uint16_t>(i % 256)});
             return WritePng(p, png);
         },
         true},
        {"palette.gif", [=](const std::string& p) { return WriteGif(p, blocks); }, true},
        {"colour.jpg", [=](const std::string& p) { return WriteJpeg(p, Gradient(120, 32), 90); }, false},
        {"grey.jpg",
         [=](const std::string& p) {
             JpegImage jpeg;
             jpeg.width = 120;
             jpeg.height = 32;
             jpeg.colour = JpegColour::Grey;
             // A ramp from left to right, the same in each row: column 0 is 0 and column 119 is
             // 238, which still fits a byte.
             for (std::uint32_t i = 0; i < 120 * 32; ++i)
                 jpeg.samples.push_back(static_cast<std::uint8_t>(i % 120 * 2));
             return WriteJpeg(p, jpeg);
         },
         false},
    };
}

// The expected bytes come from decoding the source with the imaging kit in this process and
// packing the result with the oracle. Lossy JPEGs can therefore be compared byte for byte too:
// both sides start from the decoded pixels, not from the picture that was encoded.
TEST(Contract, EverySourceKindGivesThePackedDecodedPixels)
{
    for (const SourceCase& source : EverySourceKind())
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(source.name) + " -f " + FormatArg(format));
            Scene scene;
            ASSERT_TRUE(source.write(scene.Path(source.name)));
            const RgbImage decoded = Decoded(scene.Path(source.name));
            // Decoded gives an empty image on failure; stopping here keeps a source that cannot be
            // decoded from supplying an empty expectation.
            ASSERT_EQ(decoded.width, 120u);

            const ProcessResult result = RunCli(scene, {"-f", FormatArg(format), source.name, "target.bmp"});
            ExpectSilentSuccess(result);
            EXPECT_EQ(scene.Read("target.bmp"), ExpectedRaw(decoded, format));
            // Nothing but the target: no temporary bitmap in the current directory.
            EXPECT_EQ(scene.Entries(), Sorted({source.name, "target.bmp"}));
        }
}

// Converts each source twice, once in this process through the dialog's function with its
// temporary bitmap and once through the tool, then compares the two files. No oracle is involved,
// so this shows agreement of the two paths; the test above checks the bytes themselves.
TEST(Contract, DefaultBytesEqualTheDialogsConversion)
{
    for (const SourceCase& source : EverySourceKind())
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(source.name) + " -f " + FormatArg(format));
            Scene scene;
            const std::string path = scene.Path(source.name), dialog = scene.Path("dialog.bmp");
            ASSERT_TRUE(source.write(path));
            ASSERT_EQ(ConvertWithTemporaryFile(path.c_str(), scene.Path(kTemporaryBitmapName).c_str(),
                                               WriterFor(format, dialog.c_str())),
                      Outcome::Success);
            // The 16-bit run passes no format at all, which makes it a check of the default. The
            // other one uses the long option joined to its value with '=', a form the "-f" runs do
            // not reach.
            const Args args = format == PixelFormat::Rgb565 ? Args{source.name, "cli.bmp"}
                                                            : Args{"--format=18", source.name, "cli.bmp"};
            ExpectSilentSuccess(RunCli(scene, args));
            EXPECT_EQ(scene.Read("cli.bmp"), ReadBytes(dialog));
        }
}

// A JPEG without a JFIF marker (a camera's, an Adobe CMYK or YCCK one, one with no APP marker),
// which the dialog refuses, converts to the bytes the dialog writes for the same coded data behind
// a JFIF marker.
TEST(Contract, JpegsWithoutJfifGiveTheDialogsBytesForTheirJfifTwin)
{
    for (const JpegWithoutJfif& kind : JpegsWithoutJfif(DistinctColours(120, 32)))
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(kind.name) + " -f " + FormatArg(format));
            Scene scene;
            const std::string twin = scene.Path("twin.jpg"), dialog = scene.Path("dialog.bmp");
            ASSERT_TRUE(WriteJpeg(scene.Path("photo.jpg"), kind.jpeg));
            ASSERT_TRUE(WriteJpeg(twin, kind.WithJfif()));
            ASSERT_EQ(ConvertWithTemporaryFile(twin.c_str(), scene.Path(kTemporaryBitmapName).c_str(),
                                               WriterFor(format, dialog.c_str())),
                      Outcome::Success);

            ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "photo.jpg", "target.bmp"}));
            EXPECT_EQ(scene.Read("target.bmp"), ReadBytes(dialog));
        }
}

// Runs the tool in a fresh folder made ready by setup: it must refuse with the message, in context
// ("pelmorin-cli: PATH: TEXT (reason)"), and leave the folder as it was.
void ExpectRefusal(const std::function<void(const Scene&)>& setup, const Args& args, const std::string& message)
{
    Scene scene;
    setup(scene);
    // Taken after setup, so the files that setup makes count as present and just the run's own
    // additions or removals make the lists differ.
    const Names before = scene.Entries();
    const ProcessResult result = RunCli(scene, args);
    EXPECT_EQ(result.exitCode, 1);
    // The whole of stderr is compared, so a second message or a usage text after the first line
    // would fail as well.
    EXPECT_EQ(result.err, "pelmorin-cli: " + message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(scene.Entries(), before);
}

// Runs the shared table of refused sources in both formats, then a table of refusals that come
// from options and targets. Each run has a fresh scene, so no file from one row can change the
// result of the next.
TEST(Contract, RefusalsGiveTheirMessageAndLeaveNoFile)
{
    for (const RefusedSource& refused : RefusedSources())
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(refused.name) + " -f " + FormatArg(format));
            const Args args = {"-f", FormatArg(format), refused.fileName, "target.bmp"};
            if (refused.Elsewhere().outcome == Outcome::Success) { // only the dialog refuses it
                Scene scene;
                refused.MakeIn(scene.Folder());
                ExpectSilentSuccess(RunCli(scene, args));
                // There is no expected picture for these sources, so just the length is checked:
                // one word per pixel, 2 bytes each for 16 bits and 4 for 18.
                EXPECT_EQ(scene.Read("target.bmp").size(), Geometry().PixelCount() * WordSize(format));
                continue;
            }
            ExpectRefusal([&](const Scene& s) { refused.MakeIn(s.Folder()); }, args, refused.InContext(refused.fileName));
        }

    // Refusals of the command line's own: the size asked for, and targets it cannot create.
    struct Row {
        const char* what;
        std::function<void(const Scene&)> setup;
        Args args;
        // The text after "pelmorin-cli: ", without the line end. Sizes in "Wrong dimensions" are
        // height first, while the reason in brackets is width first: asking for 160x128 gives "not
        // 128x160", and the 120 x 32 source is reported as 120x32.
        std::string message;
    };
    const auto good = [](const Scene& s) { WritePng(s.Path("good.png"), Gradient(120, 32)); };
    // SystemReason takes the errno for POSIX and the Windows error code for the same failure. The
    // two systems divide failures differently: ENOENT goes with 3 for a missing folder here, but
    // with 2 for a missing source file in the last row of the table.
    const std::string noFolder = " (" + SystemReason(ENOENT, 3) + ")"; // ERROR_PATH_NOT_FOUND
    const std::string isFolder = " (" + SystemReason(EISDIR, 5) + ")"; // ERROR_ACCESS_DENIED
    // The LVGL rows sit just past their limits: a width of 2048 is one more than 2047, and 16384
    // pixels of 4 bytes make rows of 65536 bytes, one more than 65535. The last row has two
    // faults, a missing source and an empty target, and fixes which of them is reported.
    const Row rows[] = {
        {"other size asked for", [](const Scene& s) { WritePng(s.Path("small.png"), Gradient(120, 32)); },
         {"--size", "160x128", "small.png", "target.bmp"}, "small.png: Wrong dimensions (not 128x160). (the image is 120x32)"},
        {"target folder missing", good, {"good.png", "no-such-folder/target.bmp"},
         "no-such-folder/target.bmp: Unable to create target file!" + noFolder},
        {"target is a folder", good, {"good.png", "."}, ".: Unable to create target file!" + isFolder},
        {"C array into a missing folder", good, {"--c-array", "good.png", "no-such-folder/target.c"},
         "no-such-folder/target.c: Unable to create target file!" + noFolder},
        {"header into a missing folder", good, {"--c-array", "--c-header", "no-such-folder/t.h", "good.png", "t.c"},
         "no-such-folder/t.h: Unable to create target file!" + noFolder},
        {"preview into a missing folder", good, {"--preview", "no-such-folder/p.png", "good.png"},
         "no-such-folder/p.png: Unable to create preview file!" + noFolder},
        // An empty TARGET names no file: refused as the dialog refuses an empty Target field.
        {"empty target", good, {"good.png", ""}, "Unable to create target file! (TARGET is an empty name)"},
        {"empty C array target", good, {"--c-array", "good.png", ""}, "Unable to create target file! (TARGET is an empty name)"},
        {"empty target beside a preview", good, {"--preview", "p.png", "good.png", ""},
         "Unable to create target file! (TARGET is an empty name)"},
        // An LVGL header holds only so large an image.
        {"LVGL 8.3 image too wide", good, {"--test-card", "--size", "2048x1", "--lvgl", "8", "-f", "rgb565", "t.bin"},
         "Image too large for the target's format. (LVGL 8.3 images are at most 2047 x 2047 pixels)"},
        {"LVGL 9 image's rows too long", good, {"--test-card", "--size", "16384x1", "--lvgl", "9", "-f", "argb8888", "t.bin"},
         "Image too large for the target's format. (an LVGL 9 image's rows are at most 65535 bytes)"},
        {"empty target, source refused first", [](const Scene&) {}, {"missing.png", ""},
         "missing.png: File open error! (" + SystemReason(ENOENT, 2) + ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefusal(row.setup, row.args, row.message);
    }
}

// No run writes over its source or over another file of its own: the same name twice is a usage
// error, the same file under another name a refusal; either way nothing is written.
TEST(Contract, NoRunWritesOverItsOwnFiles)
{
    struct Row {
        const char* what;
        Args args;
        // A clash that the names alone reveal is 2, like other command line mistakes; one that
        // takes a look at the file system or at full paths is 1.
        int exitCode;
        std::string message; // the first line of stderr, after "pelmorin-cli: "
    };
    const std::string overwrite = ": Would overwrite another file of this run! (the same file as ";
#ifdef _WIN32
    // Batch targets are joined to their folder with the system's own separator, and the message
    // shows the joined path. The constant is the folder "." with that separator; substr(1) further
    // down leaves the separator alone, to build the path below "sub".
    const std::string here = ".\\";
#else
    const std::string here = "./";
#endif
    // The two batch rows need --ext png to cause a clash. In the first, same.png maps to itself in
    // the current folder. In the second, other.gif maps to sub/other.png, which is the run's
    // second source, so a check of each target against its own source would miss it.
    const Row rows[] = {
        {"target named as the source", {"same.png", "same.png"}, 2, "TARGET same.png would overwrite SOURCE same.png"},
        {"preview named as the source", {"--preview", "same.png", "same.png"}, 2,
         "--preview same.png would overwrite SOURCE same.png"},
        {"header named as the source", {"--c-array", "--c-header", "same.png", "same.png", "t.c"}, 2,
         "--c-header same.png would overwrite SOURCE same.png"},
        {"depfile named as the source", {"--depfile", "same.png", "same.png", "t.raw"}, 2,
         "--depfile same.png would overwrite SOURCE same.png"},
        {"preview named as the target", {"--preview", "t.raw", "same.png", "t.raw"}, 2,
         "--preview t.raw would overwrite TARGET t.raw"},
        {"target through ./", {"same.png", "./same.png"}, 1, "./same.png" + overwrite + "SOURCE same.png)"},
        {"target through a hard link", {"same.png", "link.png"}, 1, "link.png" + overwrite + "SOURCE same.png)"},
        {"target through another folder's name", {"same.png", "sub/../same.png"}, 1,
         "sub/../same.png" + overwrite + "SOURCE same.png)"},
        {"preview through ./", {"--preview", "./same.png", "same.png"}, 1, "./same.png" + overwrite + "SOURCE same.png)"},
        {"header through a hard link", {"--c-array", "--c-header", "link.png", "same.png", "t.c"}, 1,
         "link.png" + overwrite + "SOURCE same.png)"},
        {"depfile through ./", {"--depfile", "./same.png", "same.png", "t.raw"}, 1,
         "./same.png" + overwrite + "SOURCE same.png)"},
        // Neither exists yet: the full paths tell.
        {"preview and target, new", {"--preview", "./new.raw", "same.png", "new.raw"}, 1,
         "./new.raw" + overwrite + "TARGET new.raw)"},
        {"batch target over its source", {"--out-dir", ".", "--ext", "png", "same.png"}, 1,
         here + "same.png" + overwrite + "SOURCE same.png)"},
        {"batch target over another source", {"--out-dir", "sub", "--ext", "png", "other.gif", "sub/other.png"}, 1,
         "sub" + here.substr(1) + "other.png" + overwrite + "SOURCE sub/other.png)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("same.png"), Gradient(120, 32)));
        ASSERT_TRUE(WriteGif(scene.Path("other.gif"), Blocks(120, 32)));
        // The folder has to exist for sub/../same.png to lead back to the source on POSIX systems.
        fs::create_directory(scene.Path("sub"));
        ASSERT_TRUE(WritePng(scene.Path("sub/other.png"), DistinctColours(120, 32)));
        // A hard link is the same file under a name that no comparison of paths can connect with
        // the source, so these rows pass only if file identity is checked.
        fs::create_hard_link(scene.Path("same.png"), scene.Path("link.png"));
        // A source that was truncated or overwritten would still be in the folder listing, so the
        // contents are kept for comparison too.
        const Bytes source = scene.Read("same.png"), other = scene.Read("sub/other.png");
        const Names before = scene.Entries();

        const ProcessResult result = RunCli(scene, row.args);
        EXPECT_EQ(result.exitCode, row.exitCode);
        // Just the first line is compared, since usage errors go on with the usage text. If stderr
        // has no line end, npos + 1 wraps to 0, the piece is empty and the comparison fails.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), "pelmorin-cli: " + row.message + "\n");
        EXPECT_EQ(scene.Entries(), before);
        EXPECT_EQ(scene.Read("same.png"), source);
        EXPECT_EQ(scene.Read("sub/other.png"), other);
    }
}

// The scene stays empty, and the sources named in the rows do not exist. Exit code 2 rather than 1
// therefore also shows that the command line is judged before a source is opened.
TEST(Contract, UsageErrorsExitWithTwo)
{
    // The rows cover too few and too many names, an unknown option, a bad value, an option at the
    // end without its value, a size without a height, empty names, and standard output given where
    // it cannot serve: as the source of a batch, or for the preview and the target at once.
    const Args rows[] = {
        {}, {"only-source.png"}, {"a.png", "b.bmp", "c.bmp"}, {"--bogus", "a.png", "b.bmp"},
        {"-f", "17", "a.png", "b.bmp"}, {"a.png", "b.bmp", "-f"}, {"--size", "120", "a.png", "b.bmp"},
        // No short form of --out-dir: "-o" would make a folder where cc users expect a file.
        {"-o", "logo.raw", "logo.png"}, {"--preview", "", "a.png"}, {"--out-dir", "", "a.png"},
        {"--out-dir", "out", "--ext", "", "a.png"}, {"--out-dir", "out", "a.png", "-"},
        {"--preview", "-", "a.png", "-"},
    };
    for (const Args& args : rows) {
        SCOPED_TRACE(testing::PrintToString(args));
        Scene scene;
        const ProcessResult result = RunCli(scene, args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // 14 is the length of "pelmorin-cli: ", so this compares the start of the message and
        // leaves its wording open.
        EXPECT_EQ(result.err.compare(0, 14, "pelmorin-cli: "), 0) << result.err;
        EXPECT_NE(result.err.find(kUsage), std::string::npos) << result.err;
        EXPECT_TRUE(scene.Entries().empty());
    }
}

TEST(Contract, HelpAndVersion)
{
    Scene scene;
    for (const char* help : {"--help", "-h"}) {
        const ProcessResult result = RunCli(scene, {help});
        EXPECT_EQ(result.exitCode, 0);
        // HelpText() is called in the test process, so the text printed by the tool must match it
        // to the last byte, with nothing added before or after.
        EXPECT_EQ(result.out, HelpText());
        EXPECT_EQ(result.err, "");
    }
    for (const char* version : {"--version", "-V"}) {
        const ProcessResult result = RunCli(scene, {version});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "Pelmorin Version 1.0\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(Contract, ArgumentsReachTheToolUnchanged)
{
    Scene scene;
    const RgbImage picture = DistinctColours(120, 32);
    fs::create_directory(scene.Path("out dir"));
    ASSERT_TRUE(WritePng(scene.Path("my source.png"), picture));
    // Spaces in the source name, in the folder and in the target name: an argument split at a
    // space would change the number of names and end in a usage error.
    ExpectSilentSuccess(RunCli(scene, {"-f", "18", "my source.png", "out dir/my target.bmp"}));
    EXPECT_EQ(scene.Read("out dir/my target.bmp"), ExpectedRaw(picture, PixelFormat::Rgb666));

    // Quotes, spaces and backslashes come back in the message about the bad value.
    for (const std::string& value : {std::string("a \"b\" c\\"), std::string("x y\\\\"), std::string("\\\"q\\")}) {
        // The values have quotes and trailing backslashes, the places where joining arguments into
        // one Windows command line and splitting it again goes wrong most easily. a.png does not
        // exist, but the bad value is reported first, with exit code 2.
        const ProcessResult result = RunCli(scene, {"-f", value, "a.png", "b.bmp"});
        EXPECT_EQ(result.exitCode, 2);
        // The closing quote and the line end are part of the search, so a value that came back
        // shortened or with something added at its end is not found.
        EXPECT_NE(result.err.find("not '" + value + "'\n"), std::string::npos) << result.err;
    }
}

// ---- options ------------------------------------------------------------------------------

TEST(ByteOrder, BigEndianSwapsEveryWord)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        Scene scene;
        const RgbImage picture = DistinctColours(120, 32);
        ASSERT_TRUE(WritePng(scene.Path("in.png"), picture));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "in.png", "little.bmp"}));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--big-endian", "in.png", "big.bmp"}));
        const Bytes little = scene.Read("little.bmp"), big = scene.Read("big.bmp");
        // The mirror image is taken within each word. In 18-bit output word 1 starts at i = 4, so
        // big[4] must equal little[7] and big[7] must equal little[4].
        const std::size_t size = WordSize(format);
        // Has to stop the test when it fails, because the loop uses the length of little to index
        // both files.
        ASSERT_EQ(big.size(), little.size());
        for (std::size_t i = 0; i < little.size(); i += size)
            for (std::size_t k = 0; k < size; ++k)
                ASSERT_EQ(big[i + k], little[i + size - 1 - k]) << "word " << i / size;
        // The loop shows just that the two files mirror each other; this comparison settles which
        // of them is big-endian.
        EXPECT_EQ(big, ExpectedRaw(picture, format, ByteOrder::Big));
    }
}

TEST(OtherSizes, ConvertedAtTheSizeAskedFor)
{
    // Widths 13, 1, 121 and 123 are not multiples of 4: bitmap rows and decoded rows carry
    // padding, which must never be packed as pixels.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{160, 128}, {13, 7}, {1, 1}, {121, 3}, {123, 5}};
    // At 3 bytes a pixel and rows rounded up to 4 bytes, width 13 has 39 bytes and 1 of padding,
    // width 1 has 3 and 1, width 121 has 363 and 1, and width 123 has 369 and 3. Width 160 needs
    // none.
    for (const auto& [width, height] : sizes)
        for (PixelFormat format : kFormats) {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            const RgbImage picture = DistinctColours(width, height), blocks = Blocks(width, height, 2);
            // These lambdas may capture by reference: they are used up within this pass of the
            // loop, while the pictures are still alive.
            const std::pair<const char*, std::function<bool(const std::string&)>> sources[] = {
                {"in.bmp", [&](const std::string& p) { return WriteBmp24(p, picture); }},
                {"in.png", [&](const std::string& p) { return WritePng(p, picture); }},
                {"in.gif", [&](const std::string& p) { return WriteGif(p, blocks); }},
            };
            for (const auto& [name, write] : sources) {
                SCOPED_TRACE(std::string(name) + " " + size + " -f " + FormatArg(format));
                Scene scene;
                ASSERT_TRUE(write(scene.Path(name)));
                ExpectSilentSuccess(RunCli(scene, {"--size", size, "-f", FormatArg(format), name, "out.bmp"}));
                // The name is a const char*, so one side is made a std::string to compare text and
                // not pointers. The GIF was written from the block picture and needs its own
                // expectation.
                EXPECT_EQ(scene.Read("out.bmp"), ExpectedRaw(name == std::string("in.gif") ? blocks : picture, format));
            }
        }
}

// Converts the same source to a raw file and to a C array with equal options, then compares the
// numbers in the array with the words in the file. The second half checks how the array gets its
// name.
TEST(CArray, ValuesEqualTheRawFilesWords)
{
    for (PixelFormat format : kFormats)
        for (const bool big : {false, true}) {
            SCOPED_TRACE(FormatArg(format) + (big ? " big-endian" : ""));
            Scene scene;
            ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
            Args raw = {"-f", FormatArg(format), "in.png", "logo.bmp"};
            Args array = {"-f", FormatArg(format), "--c-array", "in.png", "logo.c"};
            if (big) {
                raw.insert(raw.begin(), "--big-endian");
                array.insert(array.begin(), "--big-endian");
            }
            ExpectSilentSuccess(RunCli(scene, raw));
            ExpectSilentSuccess(RunCli(scene, array));
            // The raw file is read as little-endian even after --big-endian, so the swap has to
            // show in the array's values. A word 0x1234 is stored as 12 34 in the big-endian file,
            // reads back as 0x3412, and 0x3412 is what the array must hold.
            const std::string source = scene.Text("logo.c");
            // Little-endian values: on such a controller the array's bytes are the raw file's.
            EXPECT_EQ(ParseCArray(source), WordsOf(scene.Read("logo.bmp"), format, ByteOrder::Little));
            // The names come from the target file: logo.c gives the array logo and macros that
            // start with LOGO_. The element type follows the word size, 16 bits for 5-6-5 and 32
            // for 6-6-6.
            for (const std::string& line : {std::string("#define LOGO_WIDTH 120\n"), std::string("#define LOGO_HEIGHT 32\n"),
                                            "#define LOGO_FORMAT " + FormatArg(format) + "\n",
                                            std::string(format == PixelFormat::Rgb565 ? "const uint16_t logo[" : "const uint32_t logo[")})
                EXPECT_NE(source.find(line), std::string::npos) << line;
        }

    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("in.png"), Gradient(120, 32)));
    // An explicit name wins over the one from the target file and also gives the macros their
    // prefix, in capitals.
    ExpectSilentSuccess(RunCli(scene, {"--c-array", "--c-name", "splash_screen", "in.png", "2nd-logo.c"}));
    const std::string named = scene.Text("2nd-logo.c");
    EXPECT_NE(named.find("const uint16_t splash_screen[SPLASH_SCREEN_WIDTH * SPLASH_SCREEN_HEIGHT]"), std::string::npos);
    // A C identifier can neither start with a digit nor contain a hyphen, so "2nd-logo" becomes
    // image_2nd_logo.
    ExpectSilentSuccess(RunCli(scene, {"--c-array", "in.png", "2nd-logo.c"}));
    EXPECT_NE(scene.Text("2nd-logo.c").find("const uint16_t image_2nd_logo["), std::string::npos);
}

TEST(CArray, CompilesWithoutWarningsAndHoldsTheWords)
{
#ifndef PELMORIN_TEST_C_COMPILER
    GTEST_SKIP() << "no C compiler in this test run";
#else
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--big-endian", "in.png", "logo.bmp"}));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--big-endian", "--c-array", "in.png", "logo.c"}));
        // main.c includes logo.c itself, so sizeof logo gives the full array length and one
        // compiler call builds the program.
        scene.Write("main.c", [] {
            const std::string text =
                "#include <stdio.h>\n"
                "#include \"logo.c\"\n"
                "int main(void)\n{\n"
                "    unsigned long i;\n"
                "    printf(\"%d %d %d\\n\", LOGO_WIDTH, LOGO_HEIGHT, LOGO_FORMAT);\n"
                "    for (i = 0; i < sizeof logo / sizeof logo[0]; ++i)\n"
                "        printf(\"%lu\\n\", (unsigned long)logo[i]);\n"
                "    return 0;\n}\n";
            return Bytes(text.begin(), text.end());
        }());
        // -Werror turns a warning into a failed compilation, so the exit code reports it as well
        // as stderr.
        const Args strict = {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror"};
        // logo.c is first compiled by itself. Inside main.c it follows <stdio.h>, which could hide
        // the lack of an include that the source needs of its own.
        Args alone = strict;
        alone.insert(alone.end(), {"-c", "logo.c", "-o", "logo.o"});
        const ProcessResult compiled = RunProcess(PELMORIN_TEST_C_COMPILER, alone, scene.Folder());
        EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
        EXPECT_EQ(compiled.err, "");

        Args program = strict;
        program.insert(program.end(), {"main.c", "-o", "print-logo"});
        const ProcessResult built = RunProcess(PELMORIN_TEST_C_COMPILER, program, scene.Folder());
        // Stops the test on failure, because the next step runs the program that this one builds.
        ASSERT_EQ(built.exitCode, 0) << built.err;
        const ProcessResult printed = RunProcess(scene.Path("print-logo"), {}, scene.Folder());
        ASSERT_EQ(printed.exitCode, 0);

        std::string expected = "120 32 " + FormatArg(format) + "\n";
        // Both files were made with --big-endian; reading the raw one as little-endian gives the
        // swapped values that the array holds.
        for (std::uint32_t word : WordsOf(scene.Read("logo.bmp"), format, ByteOrder::Little))
            expected += std::to_string(word) + "\n";
        EXPECT_EQ(printed.out, expected);
    }
#endif
}

// As firmware builds use it: a header, a linker section and an alignment. The source, and a
// program that sees only the header (included twice, for the guard), compile without warnings;
// the array lies in its section at its alignment and holds the raw file's words.
TEST(CArray, HeaderSectionAndAlignmentCompileAndHoldTheWords)
{
#ifndef PELMORIN_TEST_C_COMPILER
    GTEST_SKIP() << "no C compiler in this test run";
#else
    struct Row {
        // Goes to both runs, because format and byte order change the words. The placement below
        // goes to the C array run alone, since a raw file has neither section nor alignment.
        Args format;
        Args placement;
        // Becomes ALIGN in the test program, which prints the array's address modulo this value.
        // With 1 the remainder is 0 for any address, so rows without --c-align demand nothing.
        unsigned alignment;
        // Defines IN_SECTION for the program. Without it the program must not mention the __start_
        // and __stop_ symbols, which would be undefined when no object has that section.
        bool inSection;
    };
    const Row rows[] = {
        {{}, {}, 1, false},
        {{}, {"--c-section", "pelmorin_images", "--c-align", "256"}, 256, true},
        {{"-f", "18", "--big-endian"}, {"--c-align", "64"}, 64, false},
        {{"-f", "18"}, {"--c-section", "pelmorin_images"}, 1, true},
    };
    // The linker supplies __start_NAME and __stop_NAME for a section whose name is a valid C
    // identifier, which is why the section is called pelmorin_images with no leading dot. The
    // program uses them to test that the array's first and last bytes lie inside. It takes sizeof
    // logo, so the header has to declare the array with its length.
    const std::string program =
        "#include <stdint.h>\n"
        "#include <stdio.h>\n"
        "#include \"logo.h\"\n"
        "#include \"logo.h\"\n"
        "#ifdef IN_SECTION\n"
        "extern const char __start_pelmorin_images[], __stop_pelmorin_images[];\n"
        "#endif\n"
        "int main(void)\n{\n"
        "    unsigned long i;\n"
        "    printf(\"%d %d %d %lu\\n\", LOGO_WIDTH, LOGO_HEIGHT, LOGO_FORMAT, (unsigned long)((uintptr_t)logo % ALIGN));\n"
        "#ifdef IN_SECTION\n"
        "    printf(\"%d\\n\", (const char *)logo >= __start_pelmorin_images\n"
        "                      && (const char *)(logo + sizeof logo / sizeof logo[0]) <= __stop_pelmorin_images);\n"
        "#endif\n"
        "    for (i = 0; i < sizeof logo / sizeof logo[0]; ++i)\n"
        "        printf(\"%lu\\n\", (unsigned long)logo[i]);\n"
        "    return 0;\n}\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.format) + testing::PrintToString(row.placement));
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
        Args raw = row.format, array = row.format;
        raw.insert(raw.end(), {"in.png", "logo.bmp"});
        array.insert(array.end(), row.placement.begin(), row.placement.end());
        array.insert(array.end(), {"--c-array", "--c-header", "logo.h", "in.png", "logo.c"});
        ExpectSilentSuccess(RunCli(scene, raw));
        ExpectSilentSuccess(RunCli(scene, array));
        ASSERT_TRUE(scene.Write("main.c", Bytes(program.begin(), program.end())));

        const Args strict = {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror"};
        Args object = strict;
        object.insert(object.end(), {"-c", "logo.c", "-o", "logo.o"});
        // Compiled separately and linked below: unlike the test before, main.c sees nothing of
        // logo.c, so the header alone must be enough for it.
        const ProcessResult compiled = RunProcess(PELMORIN_TEST_C_COMPILER, object, scene.Folder());
        ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
        EXPECT_EQ(compiled.err, "");
        Args link = strict;
        // The expected alignment is passed as a macro, so one program text serves all the rows.
        link.insert(link.end(), {"-DALIGN=" + std::to_string(row.alignment), "main.c", "logo.o", "-o", "print-logo"});
        if (row.inSection)
            link.push_back("-DIN_SECTION");
        const ProcessResult built = RunProcess(PELMORIN_TEST_C_COMPILER, link, scene.Folder());
        ASSERT_EQ(built.exitCode, 0) << built.err;
        EXPECT_EQ(built.err, "");
        const ProcessResult printed = RunProcess(scene.Path("print-logo"), {}, scene.Folder());
        ASSERT_EQ(printed.exitCode, 0);

        // The rows either leave the format options empty, which means 16 bits, or ask for 18.
        const PixelFormat format = row.format.empty() ? PixelFormat::Rgb565 : PixelFormat::Rgb666;
        // The 0 at the end of the first line is the address remainder. The line with 1 is printed
        // just for rows with a section and says that the array lies between its two ends.
        std::string expected = "120 32 " + FormatArg(format) + " 0\n" + (row.inSection ? "1\n" : "");
        for (std::uint32_t word : WordsOf(scene.Read("logo.bmp"), format, ByteOrder::Little))
            expected += std::to_string(word) + "\n";
        EXPECT_EQ(printed.out, expected);
    }
#endif
}

TEST(DepFile, NamesTheFilesWrittenAndTheirSources)
{
    Scene scene;
    fs::create_directories(scene.Path("my pics"));
    ASSERT_TRUE(WritePng(scene.Path("my pics/#1 $logo.png"), Gradient(120, 32)));
    ASSERT_TRUE(WritePng(scene.Path("icon.png"), Gradient(120, 32)));

    ExpectSilentSuccess(RunCli(scene, {"--c-array", "--c-header", "logo.h", "--preview", "look.png", "--depfile", "logo.d",
                                   "my pics/#1 $logo.png", "logo.c"}));
    // One rule names all three outputs, so make knows that the header and the preview depend on
    // the picture too.
    EXPECT_EQ(scene.Text("logo.d"), "logo.c logo.h look.png: my\\ pics/\\#1\\ $$logo.png\n");

    // With no TARGET the preview is the one file written, so it stands alone before the colon.
    ExpectSilentSuccess(RunCli(scene, {"--depfile", "icon.d", "--preview", "icon-look.png", "icon.png"}));
    EXPECT_EQ(scene.Text("icon.d"), "icon-look.png: icon.png\n");

    // A trailing separator: the targets are named with it on every system.
    ExpectSilentSuccess(RunCli(scene, {"--out-dir", "out/", "--ext", "raw", "--depfile", "out.d", "icon.png", "my pics/#1 $logo.png"}));
    // A batch puts one rule per source into the single dependency file. This keeps a change to one
    // picture from marking the other target as out of date.
    EXPECT_EQ(scene.Text("out.d"), "out/icon.raw: icon.png\nout/\\#1\\ $$logo.raw: my\\ pics/\\#1\\ $$logo.png\n");
}

// As compilers do: a failed run writes no dependency file and leaves an earlier one as it was,
// and one that cannot be written makes the run fail.
TEST(DepFile, OnlyAfterSuccess)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("good.png"), Gradient(120, 32)));
    // 12 x 3 is not the size the tool takes without --size, so this source is refused in the runs
    // below.
    ASSERT_TRUE(WritePng(scene.Path("small.png"), Gradient(12, 3)));
    const std::string earlier = "logo.c: old.png\n";
    ASSERT_TRUE(scene.Write("logo.d", Bytes(earlier.begin(), earlier.end())));

    ProcessResult refused = RunCli(scene, {"--c-array", "--depfile", "logo.d", "small.png", "logo.c"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(scene.Text("logo.d"), earlier);

    // good.png can be converted, yet the batch as a whole fails because of small.png, and that is
    // enough to hold back the dependency file.
    refused = RunCli(scene, {"--out-dir", "out", "--depfile", "out.d", "good.png", "small.png"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(fs::exists(scene.Path("out.d")));

    // Here the conversion itself has nothing to refuse; the exit code of 1 comes from the
    // dependency file alone.
    const ProcessResult unwritable = RunCli(scene, {"--depfile", "no-such-folder/logo.d", "good.png", "logo.bmp"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err, "pelmorin-cli: no-such-folder/logo.d: Unable to create dependency file! ("
                                  + SystemReason(ENOENT, 3) + ")\n");
}

// The preview's pixels against the raw file's words, each enlarged scale x scale.
void ExpectPreviewOf(const Bytes& raw, PixelFormat format, ByteOrder order, const RgbImage& preview,
                     std::uint32_t width, std::uint32_t height, unsigned scale)
{
    // ReadPng gives an empty image when it fails, which ends here. The three size checks also keep
    // the index into words below within range; being assertions, they leave this helper but not
    // the test that called it.
    ASSERT_EQ(preview.width, width * scale);
    ASSERT_EQ(preview.height, height * scale);
    const std::vector<std::uint32_t> words = WordsOf(raw, format, order);
    ASSERT_EQ(words.size(), std::size_t{width} * height);
    // At scale 4 and height 32, preview pixel (9, 5) belongs to picture pixel (2, 1) counted from
    // the top. Its word is in row 32 - 1 - 1 = 30 of the file, at index 30 * 120 + 2 = 3602.
    for (std::uint32_t y = 0; y < preview.height; ++y)
        for (std::uint32_t x = 0; x < preview.width; ++x)
            // Words run bottom row first; the picture top row first.
            ASSERT_EQ(preview.At(x, y), ExpectedShown(format, words[(height - 1 - y / scale) * width + x / scale]))
                << x << "," << y;
}

TEST(Preview, PixelsAreThePackedColoursExpanded)
{
    for (PixelFormat format : kFormats)
        for (const Args& scale : {Args{}, Args{"--preview-scale", "1"}, Args{"--preview-scale=3"}}) {
            SCOPED_TRACE(FormatArg(format) + " " + testing::PrintToString(scale));
            Scene scene;
            ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
            Args args = {"-f", FormatArg(format), "--preview", "look.png", "in.png", "out.bmp"};
            args.insert(args.begin(), scale.begin(), scale.end());
            ExpectSilentSuccess(RunCli(scene, args));
            ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "in.png", "plain.bmp"}));
            // Asking for a preview must not change the target, so it is compared with a run that
            // has none.
            EXPECT_EQ(scene.Read("out.bmp"), scene.Read("plain.bmp"));
            // Follows from the number of scale arguments: none means the default of 4, two are the
            // separate form with 1, and one is the joined form with 3.
            const unsigned factor = scale.empty() ? 4 : scale.size() == 2 ? 1 : 3;
            ExpectPreviewOf(scene.Read("out.bmp"), format, ByteOrder::Little, ReadPng(scene.Path("look.png")), 120, 32, factor);
        }
}

// A colour expanded for the preview must pack to the word it came from; an expansion that rounds
// too low would fall to the level below, as packing rounds down. Scale 1 is needed because an
// enlarged preview would no longer have the size the tool accepts as a source.
TEST(Preview, ConvertsBackToTheSameWords)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
        ExpectSilentSuccess(
            RunCli(scene, {"-f", FormatArg(format), "--preview", "look.png", "--preview-scale", "1", "in.png", "first.bmp"}));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "look.png", "second.bmp"}));
        EXPECT_EQ(scene.Read("second.bmp"), scene.Read("first.bmp"));
    }
}

TEST(Preview, FromAnEarlierRawFile)
{
    for (PixelFormat format : kFormats)
        for (const bool big : {false, true}) {
            SCOPED_TRACE(FormatArg(format) + (big ? " big-endian" : ""));
            Scene scene;
            const ByteOrder order = big ? ByteOrder::Big : ByteOrder::Little;
            ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
            Args convert = {"-f", FormatArg(format), "in.png", "made-earlier.bmp"};
            // A raw file has no header, so the format and byte order it was written with have to
            // be given again. Read in the wrong order, the words would show other colours.
            Args back = {"--from-raw", "-f", FormatArg(format), "--preview", "back.png", "made-earlier.bmp"};
            if (big) {
                convert.push_back("--big-endian");
                back.push_back("--big-endian");
            }
            ExpectSilentSuccess(RunCli(scene, convert));
            ExpectSilentSuccess(RunCli(scene, back));
            // With --from-raw and a preview but no TARGET, back.png is the one new file besides
            // the raw file made before.
            EXPECT_EQ(scene.Entries(), (Names{"back.png", "in.png", "made-earlier.bmp"}));
            ExpectPreviewOf(scene.Read("made-earlier.bmp"), format, order, ReadPng(scene.Path("back.png")), 120, 32, 4);
        }

    // Another size, and a C array from the raw file.
    Scene scene;
    // 13 x 7 pixels of 2 bytes make a raw file of 182 bytes, the length that the refusal further
    // down reports.
    ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(13, 7)));
    ExpectSilentSuccess(RunCli(scene, {"--size", "13x7", "in.png", "small.bmp"}));
    ExpectSilentSuccess(RunCli(scene, {"--from-raw", "--size", "13x7", "--preview-scale", "2", "--preview", "small.png", "small.bmp"}));
    ExpectPreviewOf(scene.Read("small.bmp"), PixelFormat::Rgb565, ByteOrder::Little, ReadPng(scene.Path("small.png")), 13, 7, 2);
    ExpectSilentSuccess(RunCli(scene, {"--from-raw", "--size", "13x7", "--c-array", "small.bmp", "small.c"}));
    EXPECT_EQ(ParseCArray(scene.Text("small.c")), WordsOf(scene.Read("small.bmp"), PixelFormat::Rgb565, ByteOrder::Little));

    // A raw file of another length is refused like an image of another size.
    const ProcessResult wrong = RunCli(scene, {"--from-raw", "--preview", "wrong.png", "small.bmp"});
    // Without --size the tool expects 120 x 32 pixels of 2 bytes, which is 7680 bytes, and
    // small.bmp has 182. Length is the one thing about a raw file that can be checked against the
    // size.
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "pelmorin-cli: small.bmp: Wrong dimensions (not 32x120). (the file is 182 bytes, not 7680)\n");
    EXPECT_FALSE(fs::exists(scene.Path("wrong.png")));
}

TEST(Dither, ColoursTheFormatShowsStayExact)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        Scene scene;
        // The preview of a conversion holds only colours the format shows exactly.
        ASSERT_TRUE(WritePng(scene.Path("in.png"), DistinctColours(120, 32)));
        // This first run is here for its preview and names no target. Scale 1 keeps the picture at
        // 120 x 32, so it can be the source of the next two runs.
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--preview", "exact.png", "--preview-scale", "1", "in.png"}));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "exact.png", "plain.bmp"}));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--dither", "exact.png", "dithered.bmp"}));
        // A colour that the format shows exactly leaves no rounding error, so dithering has
        // nothing to spread and must give the plain conversion.
        EXPECT_EQ(scene.Read("dithered.bmp"), scene.Read("plain.bmp"));
    }
}

TEST(Dither, FlatColourAveragesToItself)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        Scene scene;
        // 106 lies between two levels in both formats: 106 * 31 / 255 is about 12.9 and 106 * 63 /
        // 255 about 26.2. Plain packing would give one level for the whole picture, so its average
        // could come close to 106 just by mixing neighbouring levels.
        ASSERT_TRUE(WritePng(scene.Path("flat.png"), RgbImage(120, 32, {106, 106, 106})));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--dither", "flat.png", "out.bmp"}));
        // Red is the channel to average in both formats, because the bit that packing forces on
        // belongs to green in 5-6-5 and to blue in 6-6-6.
        double red = 0;
        for (std::uint32_t word : WordsOf(scene.Read("out.bmp"), format, ByteOrder::Little))
            red += ExpectedShown(format, word).r;
        EXPECT_NEAR(red / (120 * 32), 106.0, 0.5);
    }
}

TEST(Background, TransparentPixelsTakeTheColour)
{
    // Alpha by column: 0 (fully transparent), 255 (opaque), then 128.
    auto alphaOf = [](std::uint32_t x) { return x == 0 ? 0 : x == 1 ? 255 : 128; };
    const RgbImage colours = DistinctColours(120, 32);
    const Rgb background{0x33, 0x66, 0xCC};
    // Rounds to the nearest value instead of down. Colour 200 over the background's red of 51 at
    // alpha 128 is (200 * 128 + 51 * 127) / 255 = 125.8, so 126. Alpha 0 gives the background
    // exactly and alpha 255 the colour exactly.
    auto blend = [](int c, int b, int a) { return std::uint8_t(std::lround((c * a + b * (255 - a)) / 255.0)); };

    Scene scene;
    // As above, the three samples per pixel from PngFromRgb are replaced by four, with the alpha
    // of the pixel's column last.
    PngImage rgba = PngFromRgb(colours);
    rgba.colour = PngColour::Rgba;
    rgba.samples.clear();
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 120; ++x) {
            const Rgb p = colours.At(x, y);
            rgba.samples.insert(rgba.samples.end(), {p.r, p.g, p.b, static_cast<std::uint16_t>(alphaOf(x))});
        }
    ASSERT_TRUE(WritePng(scene.Path("rgba.png"), rgba));

    // The expected picture is blended here with the lambda above, apart from the tool, and then
    // packed by the oracle like any opaque picture.
    RgbImage blended = colours;
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 120; ++x) {
            const Rgb p = colours.At(x, y);
            const int a = alphaOf(x);
            blended.Set(x, y, {blend(p.r, background.r, a), blend(p.g, background.g, a), blend(p.b, background.b, a)});
        }
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "--background", "3366CC", "rgba.png", "over.bmp"}));
        EXPECT_EQ(scene.Read("over.bmp"), ExpectedRaw(blended, format));
        // Without the option the stored colours count and alpha is ignored.
        ExpectSilentSuccess(RunCli(scene, {"-f", FormatArg(format), "rgba.png", "plain.bmp"}));
        EXPECT_EQ(scene.Read("plain.bmp"), ExpectedRaw(colours, format));
    }

    // GIF transparency: the transparent index takes the background, the rest keep their colour.
    const RgbImage blocks = Blocks(120, 32, 8);
    GifImage gif = GifFromRgb(blocks);
    // The index of the top left pixel is made transparent, which guarantees that at least one
    // pixel takes the background.
    gif.frames[0].transparentIndex = gif.frames[0].indices[0];
    ASSERT_TRUE(WriteGif(scene.Path("clear.gif"), gif));
    // The index may occur in other blocks too, so each pixel is compared with it and not just the
    // first block.
    RgbImage expected = blocks;
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 120; ++x)
            if (gif.frames[0].indices[y * 120 + x] == gif.frames[0].indices[0])
                expected.Set(x, y, background);
    // The same colour written with '#' and small letters, where the runs above used plain
    // capitals; both spellings must be accepted.
    ExpectSilentSuccess(RunCli(scene, {"--background", "#3366cc", "clear.gif", "gif.bmp"}));
    EXPECT_EQ(scene.Read("gif.bmp"), ExpectedRaw(expected, PixelFormat::Rgb565));
}

TEST(Targets, AnExistingTargetOfAnyLengthIsReplaced)
{
    const RgbImage picture = DistinctColours(120, 32);
    const Args optionsToTry[] = {{}, {"--big-endian"}, {"-f", "18", "--dither"}};
    for (const Args& options : optionsToTry) {
        SCOPED_TRACE(testing::PrintToString(options));
        Scene scene;
        ASSERT_TRUE(WritePng(scene.Path("in.png"), picture));
        Args args = options;
        args.insert(args.end(), {"in.png", "out.bmp"});
        ExpectSilentSuccess(RunCli(scene, args));
        // This first run had no earlier file to replace, so its bytes are what the later runs must
        // reproduce.
        const Bytes expected = scene.Read("out.bmp");
        // Longer, shorter and same-length files with other bytes all end as exactly the target.
        for (const std::size_t length : {expected.size() * 3, expected.size() / 2, expected.size()}) {
            // A tail of 0xA5 bytes left after the words, or a target that was not rewritten, shows
            // up as a difference.
            ASSERT_TRUE(scene.Write("out.bmp", Bytes(length, 0xA5)));
            ExpectSilentSuccess(RunCli(scene, args));
            EXPECT_EQ(scene.Read("out.bmp"), expected) << length;
        }
    }
}

// ---- standard input and output ------------------------------------------------------------

bool HasByte(const Bytes& bytes, std::uint8_t value)
{
    return std::find(bytes.begin(), bytes.end(), value) != bytes.end();
}

// Runs each set of options twice, with named files and with "-" at both ends, and compares the
// results. A text mode stream on either end would change bytes, so the picture must contain the
// bytes that such a stream alters.
TEST(StandardStreams, PipedSourceAndTargetGiveTheFilesBytes)
{
    const RgbImage picture = DistinctColours(120, 32);
    struct Row {
        const char* what;
        Args options;
        // The row reads in.raw instead of in.bmp. That file is made by the tool in each scene,
        // with the default format, so these rows need no -f.
        bool fromRaw;
    };
    const Row rows[] = {
        {"16", {}, false},
        {"18", {"-f", "18"}, false},
        {"big-endian", {"--big-endian"}, false},
        {"C array", {"--c-array", "--c-name", "logo"}, false},
        {"raw file in", {"--from-raw", "--c-array", "--c-name", "logo"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scene scene;
        ASSERT_TRUE(WriteBmp24(scene.Path("in.bmp"), picture));
        ExpectSilentSuccess(RunCli(scene, {"in.bmp", "in.raw"}));
        const std::string file = row.fromRaw ? "in.raw" : "in.bmp";
        const Bytes source = scene.Read(file);
        // Bytes a text stream would change on Windows: LF, CR and the end-of-file mark.
        if (!row.fromRaw) {
            // A check of the test's own input: without these bytes the run would succeed even
            // through a text stream and show nothing.
            ASSERT_TRUE(HasByte(source, 0x0A) && HasByte(source, 0x0D) && HasByte(source, 0x1A));
        }

        // The C array rows set --c-name, because the name would otherwise come from the target
        // file and standard output has none.
        Args toFile = row.options, piped = row.options;
        toFile.insert(toFile.end(), {file, "target"});
        piped.insert(piped.end(), {"-", "-"});
        ExpectSilentSuccess(RunCli(scene, toFile));
        const ProcessResult result = RunCli(scene, piped, source);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const Bytes out(result.outBytes.begin(), result.outBytes.end());
        // The row without options is also held against the oracle; the others are compared with
        // the run that used files.
        if (row.options.empty()) {
            EXPECT_EQ(out, ExpectedRaw(picture, PixelFormat::Rgb565));
            ASSERT_TRUE(HasByte(out, 0x0A)); // a LF a text stream would write as CR LF
        }
        if (std::find(row.options.begin(), row.options.end(), "--c-array") != row.options.end()) {
            // Only the comment naming the source differs: standard input has no name.
            EXPECT_EQ(ParseCArray(result.outBytes), ParseCArray(scene.Text("target")));
        } else {
            EXPECT_EQ(out, scene.Read("target"));
        }
        // The piped run must leave nothing behind, so the scene holds the two sources and the
        // target of the run with files.
        EXPECT_EQ(scene.Entries(), Sorted({"in.bmp", "in.raw", "target"}));
    }
}

TEST(StandardStreams, OneEndPipedTheOtherAFile)
{
    Scene scene;
    const RgbImage picture = DistinctColours(120, 32);
    ASSERT_TRUE(WritePng(scene.Path("in.png"), picture));
    // The source here is a PNG and comes without a file name, so its kind has to be found from the
    // bytes.
    ExpectSilentSuccess(RunCli(scene, {"-", "from-stdin.raw"}, scene.Read("in.png")));
    EXPECT_EQ(scene.Read("from-stdin.raw"), ExpectedRaw(picture, PixelFormat::Rgb565));

    const ProcessResult raw = RunCli(scene, {"in.png", "-"});
    EXPECT_EQ(raw.exitCode, 0) << raw.err;
    EXPECT_EQ(Bytes(raw.outBytes.begin(), raw.outBytes.end()), ExpectedRaw(picture, PixelFormat::Rgb565));

    // The preview alone to standard output, and beside a target file.
    ExpectSilentSuccess(RunCli(scene, {"--preview", "look.png", "in.png"}));
    // Standard output takes the preview in both cases. The second one also writes a target file,
    // which must not mix its words into the stream; t.raw is checked after the loop.
    for (const Args& args : {Args{"--preview", "-", "in.png"}, Args{"--preview", "-", "in.png", "t.raw"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProcessResult preview = RunCli(scene, args);
        EXPECT_EQ(preview.exitCode, 0) << preview.err;
        EXPECT_EQ(Bytes(preview.outBytes.begin(), preview.outBytes.end()), scene.Read("look.png"));
    }
    EXPECT_EQ(scene.Read("t.raw"), ExpectedRaw(picture, PixelFormat::Rgb565));
}

// As compressors do: raw words or a PNG would only garble a terminal; C source is text.
TEST(StandardStreams, NoBinaryToATerminal)
{
    if (!TerminalAvailable())
        GTEST_SKIP() << "no pseudo-terminal here";
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("good.png"), Gradient(120, 32)));
    const Names before = scene.Entries();
    // The third case names a file as its target and still must not write it, since the run is
    // refused for its preview. The check of the entries after each run covers that.
    for (const Args& args : {Args{"good.png", "-"}, Args{"--preview", "-", "good.png"}, Args{"--preview", "-", "good.png", "t.raw"},
                             Args{"--test-card", "-"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProcessResult result = RunWithTerminal(CliPath(), args, scene.Folder(), true);
        EXPECT_EQ(result.exitCode, 2);
        // rfind with position 0 can match just at the start, so this tests for a prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(result.err.rfind("pelmorin-cli: not writing binary output to a terminal: redirect standard output", 0), 0)
            << result.err;
        EXPECT_EQ(scene.Entries(), before);
    }
    const ProcessResult text = RunWithTerminal(CliPath(), {"--c-array", "good.png", "-"}, scene.Folder(), true);
    EXPECT_EQ(text.exitCode, 0);
    // With standard output on the terminal as well, what the tool prints there arrives in err, so
    // the C source is looked for in that string.
    EXPECT_NE(text.err.find("const uint16_t good["), std::string::npos) << text.err;
}

TEST(StandardStreams, RefusalsWriteNothingToStandardOutput)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("good.png"), Gradient(120, 32)));
    ASSERT_TRUE(WritePng(scene.Path("portrait.png"), Gradient(32, 120)));
    const Bytes good = scene.Read("good.png");
    Bytes tooLarge = good;
    // The start is still a whole PNG, so the size limit is the one reason to refuse this input.
    tooLarge.resize(kMaxStandardInputBytes + 1, 0); // a valid image, then one byte too many
    struct Row {
        const char* what;
        Args args;
        // The bytes piped to the tool. It is empty both for the row that tests an empty input and
        // for the last row, whose source is a file.
        Bytes input;
        std::string message;
    };
    const std::string noFolder = " (" + SystemReason(ENOENT, 3) + ")";
    // 60 bytes keep the 8-byte PNG signature and the 25-byte IHDR chunk but cut what follows. In
    // the wrong size row the two numbers look alike but differ: "not 32x120" is height by width,
    // while the image is 32 wide and 120 high. In the last two rows one output could go to
    // standard output and the other cannot be created.
    const Row rows[] = {
        {"nothing piped", {"-", "-"}, {}, "standard input: Unknown format. (an empty file)"},
        {"text", {"-", "-"}, {'h', 'e', 'l', 'l', 'o', '\n'}, "standard input: Unknown format."},
        {"truncated PNG", {"-", "-"}, Bytes(good.begin(), good.begin() + 60),
         "standard input: Unable to decode source image! (the data is damaged or truncated)"},
        {"wrong size", {"-", "-"}, scene.Read("portrait.png"), "standard input: Wrong dimensions (not 32x120). (the image is 32x120)"},
        {"over the limit", {"-", "-"}, tooLarge, "standard input: Standard input too large (over 16 MiB)."},
        {"raw file of another length", {"--from-raw", "-", "-"}, good,
         "standard input: Wrong dimensions (not 32x120). (the file is " + std::to_string(good.size()) + " bytes, not 7680)"},
        {"preview refused beside", {"--preview", "no-such-folder/p.png", "-", "-"}, good,
         "no-such-folder/p.png: Unable to create preview file!" + noFolder},
        {"target refused beside", {"--preview", "-", "good.png", "no-such-folder/t.raw"}, {},
         "no-such-folder/t.raw: Unable to create target file!" + noFolder},
    };
    const Names before = scene.Entries();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ProcessResult result = RunCli(scene, row.args, row.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "pelmorin-cli: " + row.message + "\n");
        // Matters most for the rows with two outputs: the one meant for standard output must be
        // held back until it is known that the other can be created.
        EXPECT_EQ(result.outBytes, "");
        EXPECT_EQ(scene.Entries(), before);
    }
}

// ---- batches ------------------------------------------------------------------------------

TEST(Batch, DamagedSourceDoesNotStopTheOthers)
{
    Scene scene;
    const RgbImage picture = DistinctColours(120, 32), blocks = Blocks(120, 32, 8);
    // The dot in the folder name tests how the extension is found: my.dir/picture has none, so its
    // target must be picture.raw and not something cut at "my".
    fs::create_directory(scene.Path("my.dir"));
    ASSERT_TRUE(WritePng(scene.Path("good.png"), picture));
    // The 8 signature bytes, then a chunk that announces 13 bytes of IHDR data and ends before the
    // first of them. The kind is recognised as PNG, so the refusal speaks of damaged data and not
    // of an unknown format.
    ASSERT_TRUE(scene.Write("broken.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}));
    ASSERT_TRUE(WriteGif(scene.Path("icon.gif"), blocks));
    ASSERT_TRUE(WriteBmp24(scene.Path("my.dir/picture"), picture, true));
    // PNG data under a .BMP name: the contents decide how a source is read, and the extension is
    // just replaced in the target's name.
    ASSERT_TRUE(WritePng(scene.Path("LOUD.BMP"), blocks));
    ASSERT_TRUE(WritePng(scene.Path("wide.png"), Gradient(240, 64)));
    Args args = {"--out-dir", "out", "good.png", "broken.png", "icon.gif", "missing.png", "my.dir/picture", "LOUD.BMP", "wide.png"};
    // Raw targets are .raw, never .bmp: an image viewer would take headerless words for a broken picture.
    Names targets = {"LOUD.raw", "good.raw", "icon.raw", "picture.raw"};
#ifndef _WIN32
    // Windows drops a file name's trailing dot, so this one is for POSIX systems only.
    ASSERT_TRUE(WriteBmp24(scene.Path("dot."), blocks));
    // The trailing dot does not count as an extension to be replaced, so .raw is added after it
    // and the name gets two dots.
    args.push_back("dot.");
    targets.insert(targets.begin(), "dot..raw");
#endif
    const Names before = scene.Entries();
    const ProcessResult result = RunCli(scene, args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Refusals only, one per line, in order: nothing else on a stderr that is not a terminal.
    EXPECT_EQ(result.err, "broken.png: Unable to decode source image! (the data is damaged or truncated)\n"
                          "missing.png: File open error! (" + SystemReason(ENOENT, 2) + ")\n"
                          "wide.png: Wrong dimensions (not 32x120). (the image is 240x64)\n");
    EXPECT_EQ(FolderEntries(scene.Path("out")), Sorted(targets));
    EXPECT_EQ(scene.Read("out/good.raw"), ExpectedRaw(picture, PixelFormat::Rgb565));
    EXPECT_EQ(scene.Read("out/icon.raw"), ExpectedRaw(blocks, PixelFormat::Rgb565));
    EXPECT_EQ(scene.Read("out/picture.raw"), ExpectedRaw(picture, PixelFormat::Rgb565));
    EXPECT_EQ(scene.Read("out/LOUD.raw"), ExpectedRaw(blocks, PixelFormat::Rgb565));
    Names after = before;
    // The folder out is the one new entry beside the sources; the tool creates it itself.
    after.push_back("out");
    EXPECT_EQ(scene.Entries(), Sorted(after));
}

TEST(Batch, RefusedTargetIsNamedInTheSourcesLine)
{
    Scene scene;
    ASSERT_TRUE(WritePng(scene.Path("good.png"), Gradient(120, 32)));
    ASSERT_TRUE(WritePng(scene.Path("other.png"), Gradient(120, 32)));
    // good.raw is taken by a folder, so creating that target fails, while other.raw in the same
    // batch can still be written.
    fs::create_directories(scene.Path("out/good.raw")); // a folder where the target would go
    const ProcessResult result = RunCli(scene, {"--out-dir", "out", "good.png", "other.png"});
    EXPECT_EQ(result.exitCode, 1);
#ifdef _WIN32
    const std::string target = "out\\good.raw";
#else
    const std::string target = "out/good.raw";
#endif
    // A batch line starts with the source, so the refused target goes into the brackets with the
    // system's reason.
    EXPECT_EQ(result.err, "good.png: Unable to create target file! (" + target + ": " + SystemReason(EISDIR, 5) + ")\n");
    EXPECT_TRUE(fs::exists(scene.Path("out/other.raw")));
}

TEST(Batch, EveryOptionAppliesToEachSource)
{
    // Two sources of different kinds go through each batch, and both results are checked, so an
    // option applied just to the first source would be noticed.
    Scene scene;
    const RgbImage first = DistinctColours(120, 32), second = Gradient(120, 32);
    ASSERT_TRUE(WritePng(scene.Path("first.png"), first));
    ASSERT_TRUE(WriteBmp24(scene.Path("second.bmp"), second));
    ExpectSilentSuccess(RunCli(scene, {"-f", "18", "--big-endian", "--out-dir", "raw", "first.png", "second.bmp"}));
    EXPECT_EQ(scene.Read("raw/first.raw"), ExpectedRaw(first, PixelFormat::Rgb666, ByteOrder::Big));
    EXPECT_EQ(scene.Read("raw/second.raw"), ExpectedRaw(second, PixelFormat::Rgb666, ByteOrder::Big));

    // With --c-array the targets get .c instead of .raw, and each array is named after its own
    // source. The trailing slash on the folder must make no difference.
    ExpectSilentSuccess(RunCli(scene, {"--c-array", "--out-dir", "src/", "first.png", "second.bmp"}));
    EXPECT_EQ(FolderEntries(scene.Path("src")), (Names{"first.c", "second.c"}));
    EXPECT_NE(scene.Text("src/second.c").find("const uint16_t second["), std::string::npos);
    EXPECT_EQ(ParseCArray(scene.Text("src/first.c")),
              WordsOf(ExpectedRaw(first, PixelFormat::Rgb565), PixelFormat::Rgb565, ByteOrder::Little));
}

TEST(Batch, ExtGivesTheTargetsExtension)
{
    Scene scene;
    const RgbImage picture = DistinctColours(120, 32);
    ASSERT_TRUE(WritePng(scene.Path("logo.png"), picture));
    ASSERT_TRUE(WriteGif(scene.Path("icon"), Blocks(120, 32)));
    // The extension already equals the one asked for apart from its case, so the name is kept as
    // keep.BIN and does not become keep.bin.
    ASSERT_TRUE(WritePng(scene.Path("keep.BIN"), picture));
    ExpectSilentSuccess(RunCli(scene, {"--out-dir", "out", "--ext", "bin", "logo.png", "icon", "keep.BIN"}));
    EXPECT_EQ(FolderEntries(scene.Path("out")), (Names{"icon.bin", "keep.BIN", "logo.bin"}));
    EXPECT_EQ(scene.Read("out/logo.bin"), ExpectedRaw(picture, PixelFormat::Rgb565));

    // The dot in ".h" is optional: the target is logo.h, not logo..h. An explicit extension also
    // wins over the .c that --c-array would give.
    ExpectSilentSuccess(RunCli(scene, {"--c-array", "--out-dir", "src", "--ext=.h", "logo.png"}));
    EXPECT_EQ(FolderEntries(scene.Path("src")), (Names{"logo.h"}));
}

TEST(Batch, LaterSourceWithTheSameTargetNameIsRefused)
{
    Scene scene;
    const RgbImage first = DistinctColours(120, 32);
    fs::create_directory(scene.Path("a"));
    fs::create_directory(scene.Path("b"));
    // Folder and extension are both dropped on the way to the target's name, so these two sources
    // lead to out/logo.raw.
    ASSERT_TRUE(WritePng(scene.Path("a/logo.png"), first));
    ASSERT_TRUE(WriteGif(scene.Path("b/logo.gif"), Blocks(120, 32)));
    const ProcessResult result = RunCli(scene, {"--out-dir", "out", "a/logo.png", "b/logo.gif"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "b/logo.gif: Target name already used by an earlier source.\n");
    // The earlier source keeps the name: its words must still be there after the later one is
    // refused.
    EXPECT_EQ(scene.Read("out/logo.raw"), ExpectedRaw(first, PixelFormat::Rgb565));
}

TEST(Batch, ProgressLineOnlyOnATerminal)
{
    if (!TerminalAvailable())
        GTEST_SKIP() << "no pseudo-terminal here";
    Scene scene;
    const Args args = {"--out-dir", "out", "one.png", "two.png", "three.png"};
    for (const char* name : {"one.png", "two.png", "three.png"})
        ASSERT_TRUE(WritePng(scene.Path(name), Gradient(120, 32)));

    const ProcessResult onTerminal = RunWithTerminal(CliPath(), args, scene.Folder());
    EXPECT_EQ(onTerminal.exitCode, 0);
    // The carriage return moves back to the start of the line, so each update overwrites the last
    // one. The count is of finished sources, so the first line says 0/3 while one.png is being
    // converted.
    EXPECT_NE(onTerminal.err.find("\rpelmorin-cli: 0/3 one.png"), std::string::npos) << onTerminal.err;
    // The line is wiped at the end, so the shell's prompt starts clean.
    EXPECT_EQ(onTerminal.err.back(), '\r');
    EXPECT_EQ(FolderEntries(scene.Path("out")), (Names{"one.raw", "three.raw", "two.raw"}));

    // The same batch with stderr not on a terminal must print nothing at all. The targets from the
    // run before are there already and are simply replaced.
    ExpectSilentSuccess(RunCli(scene, args));
}
} // namespace
