// The command line's engine pieces: target names, shown colours, byte order, dithering,
// background blending, C arrays, previews, and packing at other sizes.
#include "convert/Background.h"
#include "convert/CArray.h"
#include "convert/Conversion.h"
#include "convert/Dither.h"
#include "convert/Pipeline.h"
#include "convert/Preview.h"
#include "convert/TargetName.h"
#include "imaging/ImageBuffer.h"

#include "CliHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
using namespace fixtures;
using namespace clitest;

// The 8-bit value of level q with `top` levels, as the preview promises: ceil(q * 255 / top).
unsigned CeilLevel(unsigned q, unsigned top)
{
    // The product is exact and the division correctly rounded, so a quotient that is whole stays
    // whole and is not pushed up a step: level 21 of 63 gives 85, not 86. Level 12 of 31 is 98.7
    // and gives 99.
    return static_cast<unsigned>(std::ceil(q * 255.0 / top));
}

// Worked out here from the bit layout, apart from ShownColour, so the tests can hold one against
// the other.
Rgb ExpectedShown(PixelFormat format, std::uint32_t word)
{
    // Shifts bind tighter than &, so each field is moved down first and then masked: 5 bits of
    // red, 6 of green, 5 of blue. 0x0020 is green level 1, which shows as 5.
    if (format == PixelFormat::Rgb565)
        return {std::uint8_t(CeilLevel(word >> 11 & 31, 31)), std::uint8_t(CeilLevel(word >> 5 & 63, 63)),
                std::uint8_t(CeilLevel(word & 31, 31))};
    // Any format other than Rgb565 lands here and is read as three 6-bit fields, red on top.
    return {std::uint8_t(CeilLevel(word >> 12 & 63, 63)), std::uint8_t(CeilLevel(word >> 6 & 63, 63)),
            std::uint8_t(CeilLevel(word & 63, 63))};
}

// ExpectedShown and FormatName treat everything that is not Rgb565 as the 18-bit format, so a
// third entry here needs a branch of its own in both.
const PixelFormat kFormats[] = {PixelFormat::Rgb565, PixelFormat::Rgb666};

// More than a trace label: the C array test expects this very text after LOGO_FORMAT, so it cannot
// be reworded freely.
std::string FormatName(PixelFormat format)
{
    return format == PixelFormat::Rgb565 ? "16" : "18";
}

// An image buffer holding the pixels of an RgbImage.
ImageBuffer BufferOf(const RgbImage& image)
{
    ImageBuffer buffer;
    buffer.Allocate(image.width, image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgb p = image.At(x, y);
            // Asking for the row's start each time keeps the arithmetic right when rows are
            // padded; only the 3 bytes a pixel within a row are assumed.
            std::uint8_t* pixel = buffer.RowFromTop(y) + 3 * x;
            // The buffer holds blue, green, red, the reverse of Rgb's order.
            pixel[0] = p.b;
            pixel[1] = p.g;
            pixel[2] = p.r;
        }
    return buffer;
}

// The way back from BufferOf, with the same blue-first order undone.
Rgb PixelOf(const ImageBuffer& buffer, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* pixel = buffer.RowFromTop(y) + 3 * x;
    return {pixel[2], pixel[1], pixel[0]};
}

// The colours the format shows for each pixel of image: an image the format shows exactly.
RgbImage ShownVersion(const RgbImage& image, PixelFormat format)
{
    RgbImage shown(image.width, image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            shown.Set(x, y, ExpectedShown(format, ExpectedWord(format, image.At(x, y))));
    return shown;
}

TEST(TargetName, SaveAsRuleForEveryShapeOfName)
{
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The rule in the rows: a matching extension stays, whatever its case; otherwise only the part
    // after the last dot is replaced. A dot in a folder's name does not count, and a name ending
    // in a dot has no extension to replace, so it gets a second dot.
    const Row rows[] = {
        {"picture", "bmp", "picture.bmp"},
        {"PICTURE.BMP", "bmp", "PICTURE.BMP"},
        {"picture.raw", "bmp", "picture.bmp"},
        {"archive.tar.png", "bmp", "archive.tar.bmp"},
        {"out/my.dir/picture", "bmp", "out/my.dir/picture.bmp"},
        {"picture.", "bmp", "picture..bmp"},
        {"logo.png", "c", "logo.c"},
        {"logo.C", "c", "logo.C"},
#ifdef _WIN32
        {"C:\\my.dir\\picture", "bmp", "C:\\my.dir\\picture.bmp"},
        {"C:picture", "bmp", "C:picture.bmp"},
#else
        {"my.dir\\picture", "bmp", "my.bmp"}, // a backslash is part of a POSIX file name
#endif
    };
    for (const Row& row : rows)
        EXPECT_EQ(WithExtension(row.path, row.extension), row.expected) << row.path;

    // FileNameOf drops the folders, StemOf the last extension as well. The third check has its
    // only dot in the folder, where it must not cut the name short.
    EXPECT_EQ(FileNameOf("icons/arrow.left.png"), "arrow.left.png");
    EXPECT_EQ(StemOf("icons/arrow.left.png"), "arrow.left");
    EXPECT_EQ(StemOf("my.dir/picture"), "picture");
}

TEST(ShownColour, EveryWordPacksBackToItself)
{
    // 16 bits: every word, with the green bit the packing always sets.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        const Colour shown = ShownColour(PixelFormat::Rgb565, word);
        const Rgb expected = ExpectedShown(PixelFormat::Rgb565, word);
        // ASSERT stops at the first bad word; a wrong formula would otherwise print thousands of
        // failures.
        ASSERT_EQ(shown, (Colour{expected.r, expected.g, expected.b})) << std::hex << word;
        // Words without the green bit come back with it: 0x0000 shows as black and packs to
        // 0x0020.
        ASSERT_EQ(PackWord(PixelFormat::Rgb565, shown), word | 0x20u) << std::hex << word;
    }
    // All 262144 18-bit words. Here the bit that packing always sets is the lowest one, which
    // belongs to blue.
    for (std::uint32_t word = 0; word <= 0x3FFFF; ++word) {
        const Colour shown = ShownColour(PixelFormat::Rgb666, word);
        ASSERT_EQ(PackWord(PixelFormat::Rgb666, shown), word | 0x1u) << std::hex << word;
    }
    // White stays white; black shows the bit that is always set.
    EXPECT_EQ(ShownColour(PixelFormat::Rgb565, 0xFFFF), (Colour{255, 255, 255}));
    EXPECT_EQ(ShownColour(PixelFormat::Rgb666, 0x3FFFF), (Colour{255, 255, 255}));
    // One step of a 6-bit channel is 255 / 63 = 4.05, rounded up to 5. For the 16-bit format the
    // step is in green, for the 18-bit one in blue.
    EXPECT_EQ(ShownColour(PixelFormat::Rgb565, 0x0020), (Colour{0, 5, 0}));
    EXPECT_EQ(ShownColour(PixelFormat::Rgb666, 0x00001), (Colour{0, 0, 5}));
}

TEST(RawWords, BigEndianSwapsEveryWordAndReadsBack)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        PackedImage image;
        image.format = format;
        image.geometry = Geometry{3, 2};
        // Six words for 3 x 2 pixels. The last three reach into different bytes, so a swap that
        // mixes up neighbours shows.
        image.words = {0x0020, 0xF820, 0x07E0, 0x0003F001, 0x00000FC1, 0x0001F7DF};
        // A 16-bit word cannot carry the higher bits, and the comparisons after reading back would
        // fail on them: 0x0003F001 becomes 0xF001.
        if (format == PixelFormat::Rgb565)
            for (std::uint32_t& word : image.words)
                word &= 0xFFFF;
        const Bytes little = RawBytes(image, ByteOrder::Little);
        const Bytes big = RawBytes(image, ByteOrder::Big);
        const std::size_t size = WordSize(format);
        ASSERT_EQ(little.size(), image.words.size() * size);
        ASSERT_EQ(big.size(), little.size());
        // i walks from word to word and k through the bytes of one, matched against its mirror
        // image. 0xF820 as a 16-bit word is 20 F8 in little-endian order and F8 20 in big.
        for (std::size_t i = 0; i < little.size(); i += size)
            for (std::size_t k = 0; k < size; ++k)
                EXPECT_EQ(big[i + k], little[i + size - 1 - k]) << "word " << i / size;
        EXPECT_EQ(WordsOf(little, format, ByteOrder::Little), image.words);

        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            PackedImage back;
            // Raw bytes carry neither format nor size, so both must be set before WordsFromRaw,
            // which fills in the words.
            back.format = format;
            back.geometry = image.geometry;
            ASSERT_TRUE(WordsFromRaw(order == ByteOrder::Little ? little : big, order, back));
            EXPECT_EQ(back.words, image.words);
        }
        PackedImage tooShort;
        tooShort.format = format;
        tooShort.geometry = image.geometry;
        // One byte short of the full picture must be refused, not read as a smaller one.
        EXPECT_FALSE(WordsFromRaw(Bytes(little.begin(), little.end() - 1), ByteOrder::Little, tooShort));
    }
}

TEST(Dither, ImageOfShownColoursDoesNotChange)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // Each pixel is already a colour the format shows, so there is no rounding error to pass
        // on to its neighbours.
        ImageBuffer buffer = BufferOf(ShownVersion(DistinctColours(120, 32), format));
        // The copy is needed because DitherToFormat changes the buffer in place.
        const Bytes before = buffer.Bits();
        DitherToFormat(format, buffer);
        EXPECT_EQ(buffer.Bits(), before);
    }
}

TEST(Dither, FlatColourBetweenLevelsKeepsItsAverage)
{
    // 106 truncates to 5-bit level 12 (shown 99) and 6-bit level 26 (shown 104): a plain
    // conversion darkens it; the dithered pixels must average back to 106.
    const RgbImage flat(120, 32, {106, 106, 106});
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // A fresh buffer for each format; the previous round's has already been dithered.
        ImageBuffer buffer = BufferOf(flat);
        DitherToFormat(format, buffer);
        double sum[3] = {0, 0, 0};
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 120; ++x) {
                const Rgb p = PixelOf(buffer, x, y);
                // Every pixel is a colour the format shows exactly.
                ASSERT_EQ(ExpectedShown(format, ExpectedWord(format, p)), p) << x << "," << y;
                sum[0] += p.r;
                sum[1] += p.g;
                sum[2] += p.b;
            }
        // The average is what dithering has to keep, not the single pixel. Over 3840 pixels, 0.5
        // lets a channel's sum stray by 1920.
        for (double channel : sum)
            EXPECT_NEAR(channel / (120 * 32), 106.0, 0.5);
    }
}

TEST(Background, AlphaDecidesBetweenPixelAndBackground)
{
    ImageBuffer buffer;
    // The third argument asks for an alpha plane, which AlphaRowFromTop then hands out; it lies
    // apart from the colours, one byte a pixel.
    ASSERT_EQ(buffer.Allocate(4, 1, true), ImageError::None);
    // Both ends of the range, the middle, and the smallest alpha that is not fully transparent.
    const std::uint8_t alphas[4] = {0, 255, 128, 1};
    for (std::uint32_t x = 0; x < 4; ++x) {
        std::uint8_t* pixel = buffer.RowFromTop(0) + 3 * x;
        pixel[0] = 30; // blue
        pixel[1] = 20;
        pixel[2] = 10;
        buffer.AlphaRowFromTop(0)[x] = alphas[x];
    }
    const Colour background{200, 100, 50};
    BlendOverBackground(buffer, background);

    // Dividing by 255 rather than 256 makes both ends exact. At alpha 128, red is (10 * 128 + 200
    // * 127) / 255 = 104.6, rounded to 105; at alpha 1 it is 199.25, rounded to 199.
    auto blend = [](int colour, int back, int alpha) {
        return static_cast<std::uint8_t>(std::lround((colour * alpha + back * (255 - alpha)) / 255.0));
    };
    // The two ends are written out as literals, so they hold without leaning on the lambda above.
    EXPECT_EQ(PixelOf(buffer, 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(PixelOf(buffer, 1, 0), (Rgb{10, 20, 30}));
    for (std::uint32_t x : {2u, 3u})
        EXPECT_EQ(PixelOf(buffer, x, 0),
                  (Rgb{blend(10, 200, alphas[x]), blend(20, 100, alphas[x]), blend(30, 50, alphas[x])}));

    // BufferOf asks for no alpha plane, and such a picture must come through byte for byte.
    ImageBuffer opaque = BufferOf(Blocks(8, 8, 2));
    const Bytes before = opaque.Bits();
    BlendOverBackground(opaque, background);
    EXPECT_EQ(opaque.Bits(), before);
}

TEST(CArray, NamesAreUsableIdentifiers)
{
    struct Row {
        const char* name;
        bool usable;
    };
    // Usable names start with a letter and go on with ASCII letters, digits or underscores.
    // Keywords, standard type names and main are refused although they are spelled correctly.
    const Row rows[] = {
        {"logo", true},       {"Logo_16", true}, {"splash_screen", true}, {"", false},
        {"2x", false},        {"_logo", false},  {"my-logo", false},      {"int", false},
        {"uint16_t", false},  {"main", false},   {"caf\xc3\xa9", false},  {"a b", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsArrayName(row.name), row.usable) << row.name;

    EXPECT_EQ(ArrayNameFrom("logo"), "logo");
    // Characters that cannot stand in a name become underscores, while a bad start or a reserved
    // word gets the prefix image_.
    EXPECT_EQ(ArrayNameFrom("my-logo v2"), "my_logo_v2");
    EXPECT_EQ(ArrayNameFrom("2x"), "image_2x");
    EXPECT_EQ(ArrayNameFrom("int"), "image_int");
    EXPECT_EQ(ArrayNameFrom(""), "image_");
    // Whatever goes in, the result must pass IsArrayName. For "_x" and "-" only that is required,
    // not a particular spelling.
    for (const char* text : {"", "2x", "_x", "int", "-", "main"})
        EXPECT_TRUE(IsArrayName(ArrayNameFrom(text))) << text;
}

TEST(CArray, ValuesAreTheRawFilesWordsAndTheSizeIsNamed)
{
    for (PixelFormat format : kFormats)
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            SCOPED_TRACE(FormatName(format) + (order == ByteOrder::Big ? " big" : " little"));
            PackedImage image;
            image.format = format;
            image.geometry = Geometry{5, 3};
            const RgbImage pixels = DistinctColours(5, 3);
            // The bytes in the order asked for. Read back as little-endian words they are the
            // values the array must list: for big-endian output, 0xF820 is stored F8 20 and so
            // listed as 0x20F8.
            const Bytes raw = ExpectedRaw(pixels, format, order);
            // The words in memory do not depend on the output order, so they are taken from the
            // default-order bytes.
            image.words = WordsOf(ExpectedRaw(pixels, format), format, ByteOrder::Little);

            // A source name that would end the comment or form a trigraph if copied as it is.
            const std::string text = CArraySource(image, order, "logo", "bad*/name?\?/.png");
            // The values, stored little-endian as a controller holds them, are the raw file.
            EXPECT_EQ(ParseCArray(text), WordsOf(raw, format, ByteOrder::Little));
            // The macros take the array's name in capitals.
            EXPECT_NE(text.find("#define LOGO_WIDTH 5\n"), std::string::npos);
            EXPECT_NE(text.find("#define LOGO_HEIGHT 3\n"), std::string::npos);
            EXPECT_NE(text.find("#define LOGO_FORMAT " + FormatName(format) + "\n"), std::string::npos);
            // The element type follows the format, so that one element holds one word.
            EXPECT_NE(text.find(format == PixelFormat::Rgb565 ? "const uint16_t logo[" : "const uint32_t logo["),
                      std::string::npos);
            EXPECT_EQ(text.find("*/"), text.rfind("*/")) << "the comment ends early:\n" << text.substr(0, 300);
            EXPECT_EQ(text.find("??"), std::string::npos);
        }
}

TEST(Preview, PixelsAreTheShownColoursEnlarged)
{
    TempDir dir;
    for (PixelFormat format : kFormats)
        for (unsigned scale : {1u, 3u}) {
            SCOPED_TRACE(FormatName(format) + " x" + std::to_string(scale));
            const RgbImage pixels = DistinctColours(7, 5);
            PackedImage image;
            image.format = format;
            image.geometry = Geometry{7, 5};
            image.words = WordsOf(ExpectedRaw(pixels, format), format, ByteOrder::Little);

            Bytes png;
            ASSERT_TRUE(EncodePreviewPng(image, scale, png));
            const std::string path = dir.File("preview.png");
            ASSERT_TRUE(WriteBytes(path, png));
            const RgbImage preview = ReadPng(path);
            // The loops below run over the preview's own size and look up pixels by it, so a wrong
            // size has to stop the test first.
            ASSERT_EQ(preview.width, 7 * scale);
            ASSERT_EQ(preview.height, 5 * scale);
            // Integer division maps each enlarged pixel to its source: at scale 3, columns 0 to 2
            // come from column 0 and column 20 from column 6.
            for (std::uint32_t y = 0; y < preview.height; ++y)
                for (std::uint32_t x = 0; x < preview.width; ++x)
                    ASSERT_EQ(preview.At(x, y), ExpectedShown(format, ExpectedWord(format, pixels.At(x / scale, y / scale))))
                        << x << "," << y;
        }

    PackedImage image;
    image.geometry = Geometry{120, 32};
    // A full set of words for the size, leaving the zero scale as the thing to refuse.
    image.words.assign(120 * 32, 0x20);
    Bytes png;
    EXPECT_FALSE(EncodePreviewPng(image, 0, png));
    // Doubling 4096 x 4096 would give 8192 pixels a side, which is over the limit, while the
    // default panel must fit even at the largest scale.
    EXPECT_FALSE(PreviewSizeAllowed(Geometry{4096, 4096}, 2));
    EXPECT_TRUE(PreviewSizeAllowed(Geometry{120, 32}, kMaxPreviewScale));
}

// The pipeline's packing, which every command-line run uses, against the dialog's conversion.
TEST(PackSource, SameWordsAsTheDialogsConversion)
{
    TempDir dir;
    const RgbImage picture = DistinctColours(120, 32);
    struct Source {
        const char* name;
        // Lambdas that capture nothing convert to this pointer, which gives the writers one
        // signature even though WriteJpeg also takes a quality.
        bool (*write)(const std::string&, const RgbImage&);
        RgbImage image;
    };
    // A GIF colour table holds at most 256 entries, hence the plain blocks. JPEG's losses do not
    // matter, because the two routes are compared with each other and not with the picture drawn.
    const Source sources[] = {
        {"picture.bmp", [](const std::string& p, const RgbImage& i) { return WriteBmp24(p, i); }, picture},
        {"picture.png", [](const std::string& p, const RgbImage& i) { return WritePng(p, i); }, picture},
        {"blocks.gif", [](const std::string& p, const RgbImage& i) { return WriteGif(p, i); }, Blocks(120, 32, 8)},
        {"photo.jpg", [](const std::string& p, const RgbImage& i) { return WriteJpeg(p, i, 90); }, Gradient(120, 32)},
    };
    for (const Source& source : sources)
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(source.name) + " " + FormatName(format));
            const std::string path = dir.File(source.name), target = dir.File("dialog.bmp");
            ASSERT_TRUE(source.write(path, source.image));
            // The dialog's route goes through a temporary bitmap; PackSource below has to reach
            // the same words from the same source file.
            ASSERT_EQ(ConvertWithTemporaryFile(path.c_str(), dir.File(kTemporaryBitmapName).c_str(),
                                               WriterFor(format, target.c_str())),
                      Outcome::Success);

            PipelineOptions options;
            options.format = format;
            PackedImage image;
            ASSERT_EQ(PackSource(path.c_str(), options, image), Outcome::Success);
            // The target holds bare words despite its .bmp name, so it can be compared directly
            // with the raw bytes.
            EXPECT_EQ(RawBytes(image, ByteOrder::Little), ReadBytes(target));
        }
}

TEST(PackSource, OtherSizesIncludingRowsWithPadding)
{
    TempDir dir;
    // Widths 13 and 1 give bitmap rows with padding; 160 x 128 is a common display.
    const Geometry sizes[] = {{13, 7}, {1, 1}, {160, 128}, {121, 32}};
    for (const Geometry& size : sizes)
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + FormatName(format));
            const RgbImage picture = DistinctColours(size.width, size.height);
            const std::string path = dir.File("picture.png");
            ASSERT_TRUE(WritePng(path, picture));
            PipelineOptions options;
            options.format = format;
            options.geometry = size;
            PackedImage image;
            ASSERT_EQ(PackSource(path.c_str(), options, image), Outcome::Success);
            EXPECT_EQ(RawBytes(image, ByteOrder::Little), ExpectedRaw(picture, format));

            // The default size refuses it, naming the size asked for.
            PipelineOptions basic;
            // The geometry is left at its default of 120 x 32. 121 x 32 misses that by a single
            // column and must still be refused.
            basic.format = format;
            EXPECT_EQ(PackSource(path.c_str(), basic, image), Outcome::WrongDimensions);
        }
}
// Standard input and output, given as files: the same bytes as the file route, nothing written
// on a refusal, and the input's limit exact.
struct Streams {
    // tmpfile opens for binary writing and reading, so no byte is translated on the way, and the
    // file vanishes when it is closed.
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ~Streams()
    {
        // The streams belong to this struct. The code under test only borrows them and must leave
        // them open, since Written reads after the job is done.
        std::fclose(in);
        std::fclose(out);
    }
    void Feed(const Bytes& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), in);
        // Besides going back to the start, this is the repositioning C requires between writing
        // and reading the same stream.
        std::rewind(in);
    }
    Bytes Written()
    {
        // Starting over on each call lets a test read the output more than once.
        std::rewind(out);
        Bytes bytes;
        // c is an int so that EOF stays distinct from the byte 0xFF.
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
        SCOPED_TRACE(FormatName(format));
        PipelineOptions options;
        options.format = format;
        const std::string target = dir.File("out.raw");
        ASSERT_TRUE(RunJob(source, target, options).Succeeded());

        // New streams for each format, so no output of the previous round is left in them.
        Streams streams;
        ASSERT_NE(streams.in, nullptr);
        ASSERT_NE(streams.out, nullptr);
        streams.Feed(ReadBytes(source));
        // "-" stands for the streams passed in the last argument, for source and target alike.
        ASSERT_TRUE(RunJob("-", "-", options, {streams.in, streams.out}).Succeeded());
        EXPECT_EQ(streams.Written(), ReadBytes(target));
        // Checked against the oracle as well, since both routes could be wrong in the same way.
        EXPECT_EQ(streams.Written(), ExpectedRaw(Blocks(120, 32, 4), format));
    }
}

TEST(RunJob, RefusalWritesNothingToStandardOutput)
{
    TempDir dir;
    const std::string good = dir.File("good.png");
    ASSERT_TRUE(WritePng(good, Gradient(120, 32)));
    PipelineOptions options;
    for (const char* preview : {"", "no-such-folder/p.png"}) {
        SCOPED_TRACE(preview);
        options.previewPath = preview[0] ? dir.File(preview) : std::string();
        Streams streams;
        // With a preview path the input is a good picture and only the preview's missing folder
        // can fail the job. Without one, the input is five bytes that start like a bitmap but are
        // none.
        streams.Feed(preview[0] ? ReadBytes(good) : Bytes{'B', 'M', 1, 2, 3});
        const JobResult result = RunJob("-", "-", options, {streams.in, streams.out});
        // A preview that cannot be created holds back the picture as well, even though the picture
        // itself converted.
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
    // From a named file the array becomes splash_screen, the hyphen replaced; from a pipe there is
    // no name to use, so it is called image.
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "piped" : "named");
        Streams streams;
        streams.Feed(ReadBytes(source));
        ASSERT_TRUE(RunJob(piped ? "-" : source, "-", options, {streams.in, streams.out}).Succeeded());
        const Bytes written = streams.Written();
        const std::string text(written.begin(), written.end());
        EXPECT_NE(text.find(piped ? "const uint16_t image[" : "const uint16_t splash_screen["), std::string::npos) << text;
    }
}

TEST(ReadWholeStream, TheLimitIsExact)
{
    // 0x1A ends a file read in text mode on Windows, so a reader that lost binary mode would stop
    // at the first byte.
    const Bytes bytes(100000, 0x1A);
    // An input exactly as long as the limit passes; one byte over is refused, and so is any input
    // under a limit of zero.
    for (const std::size_t limit : {bytes.size(), bytes.size() - 1, std::size_t(0)}) {
        SCOPED_TRACE(limit);
        Streams streams;
        streams.Feed(bytes);
        Bytes read;
        const Outcome outcome = ReadWholeStream(streams.in, limit, read);
        EXPECT_EQ(outcome, limit == bytes.size() ? Outcome::Success : Outcome::InputTooLarge);
        // After a refusal nothing is promised about what the buffer holds, so it is compared only
        // on success.
        if (outcome == Outcome::Success) {
            EXPECT_EQ(read, bytes);
        }
    }
}
} // namespace
