// --compress through the command line: the block on standard output and in a batch, compressed
// files read back refused for what is wrong with them (writing nothing), and --write-decoder's
// files, byte for byte the decoder the tool is built with. The blocks' contents are checked
// against outside decoders in tests/compress.
#include "InProcess.h"
#include "Oracle.h"
#include "Fixtures.h"
#include "Scene.h"

#include "cli/Run.h"
#include "convert/emit/DecoderFiles.h"
#include "framework/Endian.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
using fixtures::Scene;
using inprocess::Args;
using inprocess::RunTool;
using inprocess::ToolRun;
using inprocess::With;
using oracle::Bytes;

const Args kCard = {"--test-card", "--size", "24x8"};

TEST(Compress, StandardOutputAndBatchesCarryTheBlock)
{
    Scene scene;
    const Args rle = {"--compress", "rle", "-f", "rgb565"};
    ASSERT_EQ(RunTool(With(With(rle, kCard), {scene.Path("card.raw")})).status, 0);
    const Bytes block = scene.Read("card.raw");
    ASSERT_GT(block.size(), 12u);
    ASSERT_EQ(RunTool(With(rle, {"--size", "24x8", "--from-raw", "--compress", "rle", scene.Path("card.raw"),
                                 scene.Path("again.raw")})).status, 0);
    EXPECT_EQ(scene.Read("again.raw"), block);

    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    ASSERT_TRUE(out && errors);
    EXPECT_EQ(RunCommandLine(With(With(rle, kCard), {"-"}), StandardStreams{stdin, out}, errors), 0);
    EXPECT_EQ(inprocess::StreamBytes(out), block);
    std::fclose(out);
    std::fclose(errors);

    // A batch compresses each target.
    // The card's pixels as a PNG: rgb565's levels come back as themselves.
    ASSERT_EQ(RunTool(With(rle, {"--size", "24x8", "--from-raw", "--preview", scene.Path("card.png"), "--preview-scale", "1",
                                 scene.Path("card.raw")})).status, 0);
    ASSERT_EQ(RunTool(With(rle, {"--size", "24x8", "--out-dir", scene.Path("out"), scene.Path("card.png")})).status, 0);
    EXPECT_EQ(scene.Read("out/card.raw"), block);
}

TEST(Compress, ReadBackRefusesWhatIsWrongAndWritesNothing)
{
    Scene scene;
    const Args raw = {"--compress", "rle", "-f", "rgb565", "--size", "24x8"};
    const Args lvgl = {"--compress", "lz4", "--lvgl", "9", "-f", "argb8888", "--size", "24x8"};
    ASSERT_EQ(RunTool(With(With(raw, {"--test-card"}), {scene.Path("rle.raw")})).status, 0);
    ASSERT_EQ(RunTool(With(With(lvgl, {"--test-card"}), {scene.Path("lz4.bin")})).status, 0);
    ASSERT_EQ(RunTool({"--lvgl", "9", "-f", "argb8888", "--test-card", "--size", "24x8", scene.Path("plain.bin")}).status, 0);
    const Bytes rle = scene.Read("rle.raw"), lz4 = scene.Read("lz4.bin");

    struct Row {
        const char* what;
        Args args;
        Bytes file;
        const char* message;
    };
    const auto changed = [](Bytes bytes, std::size_t at, std::uint32_t value) {
        StoreLE32(bytes.data() + at, value);
        return bytes;
    };
    ASSERT_GT(rle.size(), 13u);
    const Bytes cut(rle.begin(), rle.begin() + static_cast<std::ptrdiff_t>(rle.size() - 1));
    Bytes longer = rle;
    longer.resize(24 * 8 * 2 * 2 + 200);
    Bytes zeroCount = rle;
    zeroCount[12] = 0; // the first control byte: a run of no units
    const Row rows[] = {
        {"other method", raw, changed(rle, 0, 2), "a block compressed with lz4, not rle: read it with --compress lz4"},
        {"no method", raw, changed(rle, 0, 7), "not a compressed block: its method is 7"},
        {"cut short", raw, cut, "compressed bytes in"},
        {"longer than any block", raw, longer, "more than a compressed file of this image takes"},
        {"other size", raw, changed(rle, 8, 24 * 8 * 2 + 2), "not the 384 of this image"},
        {"damaged stream", raw, zeroCount, "the rle data is damaged"},
        {"too short", raw, Bytes(5, 1), "too short for a compressed block"},
        {"LVGL, uncompressed", lvgl, scene.Read("plain.bin"), "not compressed: read it without --compress"},
        {"LVGL, damaged payload", lvgl, changed(lz4, 24, 0xFFFFFFFF), "the lz4 data is damaged"},
        {"LVGL, other method", With(lvgl, {"--compress", "rle"}), lz4, "read it with --compress lz4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(scene.Write("in.bin", row.file));
        const ToolRun run = RunTool(With(row.args, {"--from-raw", "--preview", scene.Path("p.png"), scene.Path("in.bin"),
                                                    scene.Path("out.bin")}));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.message.find(row.message), std::string::npos) << run.message;
        EXPECT_TRUE(scene.Read("out.bin").empty());
        EXPECT_TRUE(scene.Read("p.png").empty());
    }
    // A compressed LVGL image read as an uncompressed one is told what it is.
    const ToolRun plain = RunTool({"--lvgl", "9", "-f", "argb8888", "--size", "24x8", "--from-raw", scene.Path("lz4.bin"),
                                   scene.Path("out.bin")});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.message.find("a compressed LVGL 9 image: read it with --compress rle or lz4"), std::string::npos)
        << plain.message;
}

TEST(Compress, WriteDecoderWritesTheBuiltInFilesIntoANewFolder)
{
    Scene scene;
    const ToolRun run = RunTool({"--write-decoder", scene.Path("deep/src")});
    ASSERT_EQ(run.status, 0) << run.message;
    ASSERT_EQ(DecoderFiles().size(), 2u);
    for (const EmittedFile& file : DecoderFiles()) {
        SCOPED_TRACE(std::string(file.name));
        const std::string written = scene.Text("deep/src/" + std::string(file.name));
#ifdef PELMORIN_DECODER_DIR
        // The repository's files, as a firmware project would copy them.
        EXPECT_EQ(written, fixtures::ReadText(std::string(PELMORIN_DECODER_DIR) + "/" + std::string(file.name)));
#endif
        EXPECT_EQ(written, std::string(file.text));
        EXPECT_NE(written.find("pelmorin_decode("), std::string::npos);
    }
    // A folder that cannot be made: refused with the file it could not write.
    ASSERT_TRUE(scene.Write("file", Bytes{1}));
    const ToolRun refused = RunTool({"--write-decoder", scene.Path("file/sub")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.message.find("pelmorin_decode.h"), std::string::npos) << refused.message;
}
} // namespace
