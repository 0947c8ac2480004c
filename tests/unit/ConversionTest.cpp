// The dialog's conversion: every outcome and its message, the temporary bitmap's life, the exact
// target bytes for each kind of source, and the raw target writer over a bitmap's pixel block.
#include "convert/dialog/DialogConversion.h"
#include "convert/load/Load.h"
#include "convert/pixels/RawWords.h"
#include "framework/File.h"
#include "imaging/BitmapLayout.h"
#include "imaging/Image.h"

#include "MemFile.h"
#include "Oracle.h"
#include "Refusals.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
using namespace fixtures;
using namespace oracle;

// The dialog's Convert command in this start directory.
Outcome Convert(const StartDirectory& scene, PixelFormat format = PixelFormat::Rgb565)
{
    // The conversion knows the target only through the writer made here; its own arguments are the
    // source and the temporary bitmap. The paths are pointers into scene, which outlives the call.
    return ConvertWithTemporaryFile(scene.source.c_str(), scene.temporary.c_str(), WriterFor(format, scene.target.c_str()));
}

TEST(OutcomeMessage, EveryTextAndIcon)
{
    struct Row {
        Outcome outcome;
        const char* text;
        bool warning;
    };
    const Row rows[] = {
        {Outcome::Success, "Whole process finished successfully.", false},
        {Outcome::FileOpenError, "File open error!", true},
        {Outcome::UnknownFormat, "Unknown format.", true},
        {Outcome::DecodeFailed, "Unable to decode source image!", true},
        {Outcome::TemporaryFileFailed, "Unable to create temporary file!", true},
        {Outcome::WrongDimensions, "Wrong dimensions (not 32x120).", true},
        {Outcome::TargetNotCreated, "Unable to create target file!", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(OutcomeMessage(row.outcome), row.text);
        EXPECT_EQ(IsWarning(row.outcome), row.warning) << row.text;
    }
    // The text puts the height first, so a width of 240 and a height of 64 read as 64x240. Without
    // a geometry, as in the table above, it names 32x120.
    EXPECT_EQ(OutcomeMessage(Outcome::WrongDimensions, Geometry{240, 64}), "Wrong dimensions (not 64x240).");
}

// The lossless flag selects the check: the target is compared with the pixels the test drew, or,
// for a lossy source, with what decoding the file gives.
struct SourceCase {
    const char* name;
    std::function<bool(const std::string&, const RgbImage&)> write;
    bool lossless;
};

const SourceCase kSources[] = {
    {"Bmp24BottomUp", [](const std::string& p, const RgbImage& i) { return WriteBmp24(p, i); }, true},
    {"Bmp24TopDown", [](const std::string& p, const RgbImage& i) { return WriteBmp24(p, i, true); }, true},
    {"PngRgb", [](const std::string& p, const RgbImage& i) { return WritePng(p, i); }, true},
    {"Gif", [](const std::string& p, const RgbImage& i) { return WriteGif(p, i); }, true},
    {"Jpeg", [](const std::string& p, const RgbImage& i) { return WriteJpeg(p, i, 90); }, false},
};

TEST(Convert, EachKindOfSourceGivesThePackedPixelsAndDeletesTheTemporaryBitmap)
{
    const RgbImage distinct = DistinctColours(120, 32);
    const RgbImage blocks = Blocks(120, 32); // few colours, as GIF needs
    for (const SourceCase& source : kSources)
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(source.name) + " " + FormatArg(format));
            // A new folder for each pass, so that no target or temporary bitmap from the pass
            // before can satisfy a check.
            StartDirectory scene;
            // The name is a plain character pointer, so it is made a string to compare the text
            // and not the address.
            const RgbImage& image = std::string(source.name) == "Gif" ? blocks : distinct;
            ASSERT_TRUE(source.write(scene.source, image));

            ASSERT_EQ(Convert(scene, format), Outcome::Success);
            EXPECT_FALSE(scene.TemporaryExists());
            Bytes target = ReadBytes(scene.target);
            // 120 * 32 = 3840 pixels, at two bytes each for Rgb565 and four for the other format.
            ASSERT_EQ(target.size(), format == PixelFormat::Rgb565 ? 7680u : 15360u);
            if (source.lossless) {
                EXPECT_EQ(target, ExpectedRaw(image, format));
            } else {
                // Lossy: the target must still be exactly the packing of what the kit decoded.
                CxImage decoded;
                // Decodes the same file a second time, which leaves the JPEG's losses out of the
                // comparison and tests the packing alone.
                ASSERT_TRUE(decoded.Load(scene.source.c_str(), CXIMAGE_FORMAT_JPG));
                const Bytes& block = decoded.Pixels().Bits();
                std::vector<std::uint32_t> words(120 * 32);
                // The block can be packed in one call as 3840 consecutive pixels because a row of
                // 120 * 3 = 360 bytes is a multiple of four and so has no padding. At a width with
                // padding this would take the filler for pixels.
                PackPixels(format, block.data(), 120 * 32, words.data());
                Bytes packed(120 * 32 * WordSize(format));
                // The words array has 32 bits per pixel in either format; this step brings each
                // down to the format's size and writes its low byte first, as the target file has
                // it.
                PutWords(format, ByteOrder::Little, words.data(), words.size(), packed.data());
                EXPECT_EQ(target, packed);
            }
        }
}

TEST(Convert, FirstWordIsTheBottomLeftPixelAndThe121stStartsTheNextRowUp)
{
    StartDirectory scene;
    RgbImage image(120, 32, Rgb{10, 20, 30});
    image.Set(0, 31, Rgb{255, 0, 0});   // bottom left
    image.Set(0, 30, Rgb{0, 0, 255});   // leftmost of the second row from the bottom
    image.Set(119, 0, Rgb{0, 255, 0});  // top right: the last word
    ASSERT_TRUE(WriteBmp24(scene.source, image));
    ASSERT_EQ(Convert(scene), Outcome::Success);
    Bytes target = ReadBytes(scene.target);
    ASSERT_EQ(target.size(), 7680u);
    // Joins two bytes, low byte first; the shift binds tighter than the bitwise or.
    auto word = [&](std::size_t i) { return target[2 * i] | target[2 * i + 1] << 8; };
    // Pure red is expected as 0xF820 and pure blue as 0x003F: besides its own five bits, each has
    // bit 5 set, the lowest of the green field. A plain 5-6-5 packing, giving 0xF800 and 0x001F,
    // would fail here.
    EXPECT_EQ(word(0), 0xF820);
    EXPECT_EQ(word(120), 0x003F);
    // The last word: 31 * 120 + 119 = 3839.
    EXPECT_EQ(word(3839), 0x07E0);
}

TEST(Convert, RefusalsGiveTheirOutcomeAndLeaveTheTargetAlone)
{
    // 321 bytes is not the size of any result, so a target that was rewritten, emptied or cut
    // short differs from this.
    const Bytes oldTarget(321, 0x42);
    for (const RefusedSource& refused : RefusedSources())
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(refused.name) + " " + FormatArg(format));
            StartDirectory scene;
            WriteBytes(scene.target, oldTarget);
            // Replaces the default source path; for the empty-path case it becomes an empty
            // string.
            scene.source = refused.MakeIn(scene.Folder());
            EXPECT_EQ(OutcomeMessage(refused.outcome), refused.message);
            // The command line's load gives each case its answer, alike but for JPEGs without a
            // JFIF marker, before the dialog's conversion runs.
            ImageBuffer pixels;
            // Runs in the same folder before the conversion, so the checks on the target and the
            // temporary bitmap below would also show anything this load left there.
            EXPECT_EQ(LoadSource(scene.source.c_str(), Geometry(), pixels), refused.Elsewhere().outcome);
            // A source that loads here has no message to compare.
            if (refused.Elsewhere().outcome != Outcome::Success) {
                EXPECT_EQ(OutcomeMessage(refused.Elsewhere().outcome), refused.Elsewhere().message);
            }
            EXPECT_EQ(Convert(scene, format), refused.outcome);
            EXPECT_EQ(scene.TemporaryExists(), refused.temporaryLeft);
            EXPECT_EQ(ReadBytes(scene.target), oldTarget);
            RgbImage left;
            if (refused.temporaryLeft) { // the refused image, as the kit wrote it
                // The size is refused after the bitmap has been written, so the file left behind
                // must be a readable 24-bit bitmap of some other size than 120 x 32.
                EXPECT_TRUE(ReadBmp24(scene.temporary, left) && !(left.width == 120 && left.height == 32));
            }
        }
}

// The dialog keeps its own detection: a JPEG only with its JFIF marker, as it always was.
TEST(DetectSource, RefusesAJpegWithoutJfifAndTakesItsJfifTwin)
{
    for (const JpegWithoutJfif& kind : JpegsWithoutJfif(Gradient(120, 32))) {
        SCOPED_TRACE(kind.name);
        StartDirectory scene;
        ASSERT_TRUE(WriteJpeg(scene.source, kind.jpeg));
        // Starts as the wrong answer, so a detection that refuses without setting the kind fails
        // the check for Unknown.
        SourceKind detected = Jpeg;
        EXPECT_EQ(DetectSource(scene.source.c_str(), detected), Outcome::UnknownFormat);
        EXPECT_EQ(detected, Unknown);
        EXPECT_EQ(Convert(scene), Outcome::UnknownFormat);
        EXPECT_FALSE(scene.TargetExists());

        // Writes the twin over the same path, so the name is the same both times and only the
        // content can change the answer.
        ASSERT_TRUE(WriteJpeg(scene.source, kind.WithJfif()));
        EXPECT_EQ(DetectSource(scene.source.c_str(), detected), Outcome::Success);
        EXPECT_EQ(detected, Jpeg);
        EXPECT_EQ(Convert(scene), Outcome::Success);
    }
}

TEST(Convert, AStaleTemporaryBitmapIsNeverRead)
{
    StartDirectory scene;
    // A whole bitmap of the accepted size: if the conversion fell back on it, it would succeed and
    // write a target, and the checks below would fail.
    ASSERT_TRUE(WriteBmp24(scene.temporary, Gradient(120, 32))); // left by an earlier run
    const Bytes stale = ReadBytes(scene.temporary);
    Bytes damaged = EncodeBmp24(Gradient(120, 32));
    // Keeps the headers but loses most of the 360 * 32 = 11520 pixel bytes. The source is still
    // recognised as a bitmap and fails in decoding, hence DecodeFailed and not UnknownFormat.
    damaged.resize(200);
    WriteBytes(scene.source, damaged);

    EXPECT_EQ(Convert(scene), Outcome::DecodeFailed);
    EXPECT_FALSE(scene.TargetExists());
    // The earlier file is untouched too: a source that cannot be decoded ends the conversion
    // before the temporary bitmap is written.
    EXPECT_EQ(ReadBytes(scene.temporary), stale);
}

TEST(Convert, UncreatableTargetsRefuseAndStillDeleteTheTemporaryBitmap)
{
    // Functions and not fixed strings, because the paths lie in a folder that is new for each
    // pass.
    const std::function<std::string(const StartDirectory&)> targets[] = {
        [](const StartDirectory&) { return std::string(); },
        [](const StartDirectory& s) { return s.Path("missing-dir/out.bmp"); },
        [](const StartDirectory& s) { return s.temporary; }, // held open while the writer runs
    };
    for (const auto& target : targets)
        for (PixelFormat format : kFormats) {
            StartDirectory scene;
            scene.target = target(scene);
            SCOPED_TRACE("target '" + scene.target + "'");
            ASSERT_TRUE(WriteBmp24(scene.source, Gradient(120, 32)));
            EXPECT_EQ(Convert(scene, format), Outcome::TargetNotCreated);
            EXPECT_FALSE(scene.TemporaryExists());
        }
}

TEST(Convert, AnUnwritableTemporaryBitmapIsReportedAndNothingIsWritten)
{
    StartDirectory scene;
    ASSERT_TRUE(WriteBmp24(scene.source, Gradient(120, 32)));
    // The parent folder does not exist, so the bitmap cannot be created although the source itself
    // is good.
    scene.temporary = scene.Path("missing-dir/temporary.bmp");
    EXPECT_EQ(Convert(scene), Outcome::TemporaryFileFailed);
    EXPECT_FALSE(scene.TargetExists());
}

TEST(Convert, SourceAndTargetMayBeTheSameFile)
{
    StartDirectory scene;
    const RgbImage image = DistinctColours(120, 32);
    ASSERT_TRUE(WritePng(scene.source, image));
    // This works because the source is fully decoded into the temporary bitmap before the writer
    // replaces the target. Opening the target any earlier would destroy the source. The PNG is
    // lossless, so the result can be compared with the drawn pixels.
    scene.target = scene.source;
    ASSERT_EQ(Convert(scene), Outcome::Success);
    EXPECT_EQ(ReadBytes(scene.source), ExpectedRaw(image, PixelFormat::Rgb565));
}

// ---- the raw target writer ------------------------------------------------------------------

// A 120 x 32 temporary bitmap: the headers' bytes (contents do not matter to the writers), then
// the image's pixel block, bottom row first.
const RgbImage& WriterImage()
{
    // Pixel i of the block = (blue i, green 2i, red 3i) mod 256.
    static const RgbImage image = [] {
        RgbImage pixels(120, 32);
        // Here i counts pixels in the block's order, from the bottom left, while Set takes rows
        // from the top. Pixel 120 therefore goes to column 0 of row 30, with blue 120, green 240
        // and red 360 - 256 = 104.
        for (std::uint32_t i = 0; i < 120 * 32; ++i)
            pixels.Set(i % 120, 31 - i / 120,
                       {static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(i)});
        return pixels;
    }();
    return image;
}

Bytes TemporaryBitmap()
{
    // Filler in place of real headers: a writer that took its pixels from here would give words
    // that differ from the expected ones.
    Bytes bytes(bmp::kHeadersSize, 0x5A);
    const Bytes bitmap = EncodeBmp24(WriterImage());
    bytes.insert(bytes.end(), bitmap.begin() + bmp::kHeadersSize, bitmap.end());
    return bytes;
}

struct WriterCase {
    const char* name;
    PixelFormat format;
    std::size_t size;
};

const WriterCase kWriters[] = {
    {"16 bits", PixelFormat::Rgb565, 7680},
    {"18 bits", PixelFormat::Rgb666, 15360},
};

TEST(Writers, ReplaceAnyExistingTargetWithOneWordPerPixel)
{
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        std::string target = dir.File("out.bmp");
        WriteBytes(target, Bytes(50000, 0xEE)); // longer than any result: must be truncated
        CMemFile bitmap(TemporaryBitmap());
        // Puts the file at the first byte of the pixel block, 11520 bytes before the end. The cast
        // to a signed type comes before the minus, so the offset is truly negative and not a
        // wrapped unsigned number.
        bitmap.Seek(-static_cast<std::int64_t>(BitmapStride(120) * 32), CFile::end);
        ASSERT_TRUE(WriteRawTarget(w.format, bitmap, target.c_str()));
        Bytes written = ReadBytes(target);
        EXPECT_EQ(written.size(), w.size);
        EXPECT_EQ(written, ExpectedRaw(WriterImage(), w.format));
    }
}

// Covers Rgb666 only. The other writer tests place the bitmap themselves before the call, for both
// formats.
TEST(Writers, The18BitTargetPositionsThePixelSourceItself)
{
    TempDir dir;
    std::string target = dir.File("out.bmp");
    CMemFile bitmap(TemporaryBitmap()); // left at offset 0, inside the headers
    ASSERT_TRUE(WriteRawTarget(PixelFormat::Rgb666, bitmap, target.c_str()));
    EXPECT_EQ(ReadBytes(target), ExpectedRaw(WriterImage(), PixelFormat::Rgb666));
}

TEST(Writers, AnUncreatableTargetIsRefusedWithoutReadingThePixels)
{
    TempDir dir;
    std::string held = dir.File("held.bmp");
    WriteBytes(held, Bytes{1, 2, 3});
    CFile holder;
    // The file has to stay open through the whole loop, since being held is what makes it refuse
    // the writer.
    ASSERT_TRUE(holder.Open(held.c_str(), CFile::modeRead));

    // An empty path, a folder, a file in a folder that does not exist, and the file held above.
    const std::string targets[] = {"", dir.Path().string(), dir.File("no-such-dir/out.bmp"), held};
    for (const WriterCase& w : kWriters)
        for (const std::string& target : targets) {
            SCOPED_TRACE(std::string(w.name) + " to '" + target + "'");
            CMemFile bitmap(TemporaryBitmap());
            bitmap.Seek(bmp::kHeadersSize, CFile::begin);
            EXPECT_FALSE(WriteRawTarget(w.format, bitmap, target.c_str()));
            // A move of zero bytes reports the current position; still at the end of the headers,
            // it shows that the writer gave up before it took any pixels.
            EXPECT_EQ(bitmap.Seek(0, CFile::current), bmp::kHeadersSize);
        }
    holder.Close(); // Windows refuses even a plain read while it is held
    // The refused attempts must not have emptied the held file either.
    EXPECT_EQ(ReadBytes(held), (Bytes{1, 2, 3}));
}
} // namespace
