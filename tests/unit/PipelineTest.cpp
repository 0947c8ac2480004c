// The command line's pipeline: the packing every run uses against the dialog's conversion, other
// sizes, and standard input and output given as files.
#include "convert/dialog/DialogConversion.h"
#include "convert/Pipeline.h"

#include "Oracle.h"
#include "Refusals.h" // readable outcomes

#include <gtest/gtest.h>

#include <cstdio>

namespace {
using namespace fixtures;
using namespace oracle;

// The pipeline's packing, which every command-line run uses, against the dialog's conversion.
TEST(PackSource, SameWordsAsTheDialogsConversion)
{
    TempDir dir;
    SystemFiles files;
    const RgbImage picture = DistinctColours(120, 32);
    // The writer is a plain function pointer, so the lambdas below convert to it only because they
    // capture nothing. They also bring the writers to one shape: WriteJpeg is passed a quality,
    // the others are not.
    struct Source {
        const char* name;
        bool (*write)(const std::string&, const RgbImage&);
        RgbImage image;
    };
    // A GIF palette holds at most 256 colours, so the GIF gets a few flat blocks instead of the
    // 3,840-pixel picture. JPEG loses detail, which does no harm here: both routes start from the
    // same file and are compared with each other, not with the picture.
    const Source sources[] = {
        {"picture.bmp", [](const std::string& p, const RgbImage& i) { return WriteBmp24(p, i); }, picture},
        {"picture.png", [](const std::string& p, const RgbImage& i) { return WritePng(p, i); }, picture},
        {"blocks.gif", [](const std::string& p, const RgbImage& i) { return WriteGif(p, i); }, Blocks(120, 32, 8)},
        {"photo.jpg", [](const std::string& p, const RgbImage& i) { return WriteJpeg(p, i, 90); }, Gradient(120, 32)},
    };
    for (const Source& source : sources)
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(source.name) + " " + FormatArg(format));
            const std::string path = dir.File(source.name), target = dir.File("dialog.bmp");
            ASSERT_TRUE(source.write(path, source.image));
            // Must succeed before the target is read below: dialog.bmp is reused in every round,
            // so after a failed run the comparison could be made against the previous round's
            // bytes.
            ASSERT_EQ(ConvertWithTemporaryFile(path.c_str(), dir.File(kTemporaryBitmapName).c_str(),
                                               WriterFor(format, target.c_str())),
                      Outcome::Success);

            PipelineOptions options;
            options.format = format;
            PackedImage image;
            ASSERT_EQ(PackSource(path, options, files, image), Outcome::Success);
            // Despite its .bmp name the dialog's target holds bare little-endian words, so the
            // whole file is compared.
            EXPECT_EQ(RawBytes(image, ByteOrder::Little), ReadBytes(target));
        }
}

TEST(PackSource, OtherSizesIncludingRowsWithPadding)
{
    TempDir dir;
    SystemFiles files;
    // Widths 13 and 1 give bitmap rows with padding; 160 x 128 is a common display.
    const Geometry sizes[] = {{13, 7}, {1, 1}, {160, 128}, {121, 32}};
    // A bitmap row of 13 three-byte pixels is 39 bytes, padded to 40; a row of one pixel is 3,
    // padded to 4. None of the sizes may be 120 x 32, or the default-size refusal at the end of
    // each round would not happen; 121 x 32 misses it by a single column.
    for (const Geometry& size : sizes)
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + FormatArg(format));
            const RgbImage picture = DistinctColours(size.width, size.height);
            const std::string path = dir.File("picture.png");
            ASSERT_TRUE(WritePng(path, picture));
            PipelineOptions options;
            options.format = format;
            options.geometry = size;
            PackedImage image;
            ASSERT_EQ(PackSource(path, options, files, image), Outcome::Success);
            EXPECT_EQ(RawBytes(image, ByteOrder::Little), ExpectedRaw(picture, format));

            // The default size refuses it, naming the size asked for.
            PipelineOptions basic;
            basic.format = format;
            EXPECT_EQ(PackSource(path, basic, files, image), Outcome::WrongDimensions);
        }
}
// Standard input and output, given as files: the same bytes as the file route, nothing written
// on a refusal, and the input's limit exact.
struct Streams {
    // tmpfile opens a binary stream for both writing and reading, so one side can fill it and the
    // other read it back with no newline translation, and the file goes away when it is closed.
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ~Streams()
    {
        std::fclose(in);
        std::fclose(out);
    }
    void Feed(const Bytes& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), in);
        // C requires a reposition between writing and reading one stream. It also puts the job's
        // first read at byte 0 instead of at the end of what was just fed.
        std::rewind(in);
    }
    Bytes Written()
    {
        // Starts from the beginning on every call, so a test may ask for the output more than once
        // and get the same bytes.
        std::rewind(out);
        Bytes bytes;
        // The result stays an int until it has been compared with EOF; narrowed first, a 0xFF byte
        // could be taken for the end of the stream.
        for (int c; (c = std::fgetc(out)) != EOF;)
            bytes.push_back(static_cast<std::uint8_t>(c));
        return bytes;
    }
};

TEST(RunJob, StandardStreamsCarryTheSameBytesAsFiles)
{
    TempDir dir;
    const std::string source = dir.File("in.gif");
    ASSERT_TRUE(WriteGif(source, Blocks(120, 32, 4)));
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        PipelineOptions options;
        options.format = format;
        const std::string target = dir.File("out.raw");
        // The file route runs first, as its output is the reference for the streamed run below.
        ASSERT_TRUE(RunJob(source, target, options).Succeeded());

        Streams streams;
        ASSERT_NE(streams.in, nullptr);
        ASSERT_NE(streams.out, nullptr);
        streams.Feed(ReadBytes(source));
        ASSERT_TRUE(RunJob("-", "-", options, {streams.in, streams.out}).Succeeded());
        EXPECT_EQ(streams.Written(), ReadBytes(target));
        // Agreeing with the file route is not enough, since both could be wrong in the same way;
        // this holds the bytes against the expected packing too.
        EXPECT_EQ(streams.Written(), ExpectedRaw(Blocks(120, 32, 4), format));
    }
}

TEST(RunJob, RefusalWritesNothingToStandardOutput)
{
    TempDir dir;
    const std::string good = dir.File("good.png");
    ASSERT_TRUE(WritePng(good, Gradient(120, 32)));
    PipelineOptions options;
    // One round fails at the input, with no preview asked for. The other has a good picture but a
    // preview path in a folder that does not exist, so it passes only if the preview is made
    // before anything goes to standard output.
    for (const char* preview : {"", "no-such-folder/p.png"}) {
        SCOPED_TRACE(preview);
        options.previewPath = preview[0] ? dir.File(preview) : std::string();
        Streams streams;
        // The five bytes start with a bitmap's BM signature but are too few for its 14-byte file
        // header, so the signature alone must not get them accepted.
        streams.Feed(preview[0] ? ReadBytes(good) : Bytes{'B', 'M', 1, 2, 3});
        const JobResult result = RunJob("-", "-", options, {streams.in, streams.out});
        EXPECT_EQ(result.outcome, preview[0] ? Outcome::PreviewNotCreated : Outcome::UnknownFormat);
        EXPECT_TRUE(streams.Written().empty());
    }
}

TEST(RunJob, CArrayOnStandardOutputIsNamedAfterTheSource)
{
    TempDir dir;
    const std::string source = dir.File("splash-screen.png");
    ASSERT_TRUE(WritePng(source, Gradient(120, 32)));
    PipelineOptions options;
    options.targetKind = TargetKind::CArray;
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "piped" : "named");
        Streams streams;
        streams.Feed(ReadBytes(source));
        // A piped source has no file name to draw on, so the array is called image. From
        // splash-screen.png the extension is dropped and the hyphen becomes an underscore, as C
        // allows no hyphen in an identifier.
        ASSERT_TRUE(RunJob(piped ? "-" : source, "-", options, {streams.in, streams.out}).Succeeded());
        const Bytes written = streams.Written();
        const std::string text(written.begin(), written.end());
        EXPECT_NE(text.find(piped ? "const uint16_t image[" : "const uint16_t splash_screen["), std::string::npos) << text;
    }
}

TEST(ReadWholeStream, TheLimitIsExact)
{
    const Bytes bytes(100000, 0x1A);
    // The limit is inclusive: 100,000 bytes pass at a limit of 100,000 and are refused at 99,999.
    // At 0 the refusal leaves nothing read.
    for (const std::size_t limit : {bytes.size(), bytes.size() - 1, std::size_t(0)}) {
        SCOPED_TRACE(limit);
        Streams streams;
        streams.Feed(bytes);
        Bytes read;
        const Outcome outcome = ReadWholeStream(streams.in, limit, read);
        EXPECT_EQ(outcome, limit == bytes.size() ? Outcome::Success : Outcome::InputTooLarge);
        // Too large, the start is kept: a raw file's header can still be told apart.
        EXPECT_EQ(read, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit)));
    }
}
} // namespace
