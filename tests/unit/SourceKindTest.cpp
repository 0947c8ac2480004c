// Signature detection over a table of leading bytes, including the near misses that must stay
// Unknown, under the dialog's JPEG rule and every other route's.
#include "convert/load/SourceKind.h"
#include "framework/Endian.h"
#include "framework/File.h"
#include "imaging/BitmapLayout.h"
#include "imaging/ImageSource.h"

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
using namespace fixtures;
using Bytes = std::vector<std::uint8_t>;

// Joins the parts in order into one buffer; an empty part adds nothing. Taking a list of Bytes
// lets a caller mix named pieces with braced byte lists in one call, as in Concat({{0xFF, 0xD8,
// 0xFF}, Bytes(7, 0xFF), {0xE1}, kPadding}).
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the characters without a terminating zero. A plain literal converts to std::string only
// up to its first zero, so Text("II*\0") gives three bytes, while Text("II*\0"s) gives all four.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A bitmap file header and info header with the given bit count, every other field zero, cut or
// padded with zeros (a few pixel bytes) to total bytes.
Bytes BitmapHeader(std::uint16_t bitCount, std::size_t total = bmp::kHeadersSize + 6)
{
    std::uint8_t header[bmp::kHeadersSize] = {};
    // The shift binds tighter than the OR: 0x42 | 0x4D00 is 0x4D42, which little-endian order
    // stores as 42 4D, the letters "BM".
    PutLE16At<bmp::kSignatureAt>(header, 'B' | 'M' << 8);
    PutLE32At<bmp::kInfoSizeAt>(header, bmp::kInfoHeaderSize);
    // Both bytes of the field are written, so 24 + 0x100 is stored as 18 01: a reader that looked
    // at the low byte alone would still see 24.
    PutLE16At<bmp::kBitCountAt>(header, bitCount);
    Bytes bytes(std::begin(header), std::end(header));
    // A total of kHeadersSize - 1 drops just the last header byte, the smallest cut that must turn
    // a 24-bit bitmap into Unknown.
    bytes.resize(total, 0);
    return bytes;
}

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Start marker FF D8, then marker FF E0 (APP0) and its big-endian segment length, 16. The
// identifier that tells JFIF from JFXX comes next, at offset 6, so the cases append it as text.
const Bytes kJpegApp0 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
const Bytes kJpegApp1 = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10};
// Keeps a case from being refused merely for being short. Cases without it test exact lengths,
// such as a GIF of six bytes or a PNG of eight.
const Bytes kPadding(64, 0x00);

struct DetectCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique and hold only letters and digits, as GoogleTest requires.
    const char* name;
    Bytes bytes;
    SourceKind dialog;    // JpegRule::JfifOnly, the dialog's
    SourceKind anyMarker; // JpegRule::AnyMarker, every other route's
    // Set only where the extension contradicts the bytes, to show that the name has no say in the
    // result.
    const char* fileName = "source.img";
};

// GoogleTest finds this through the argument's namespace and uses it to print the parameter;
// without it a failure would show a dump of the struct's raw bytes.
void PrintTo(const DetectCase& c, std::ostream* out)
{
    *out << c.name;
}

class DetectSourceKindTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectSourceKindTest, ClassifiesByLeadingBytesOnly)
{
    const DetectCase& c = GetParam();
    TempDir dir;
    std::string path = dir.File(c.fileName);
    WriteBytes(path, c.bytes);

    // Runs each case four times: under both rules, and for each rule from a file and from memory.
    // File and memory source are created inside the loop, so the second rule starts at offset 0
    // instead of where the first detection stopped.
    for (const auto& [rule, expected] : {std::pair{JpegRule::JfifOnly, c.dialog}, std::pair{JpegRule::AnyMarker, c.anyMarker}}) {
        SCOPED_TRACE(rule == JpegRule::JfifOnly ? "JFIF only" : "any marker");
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        EXPECT_EQ(DetectSourceKind(file, rule), expected);

        // The same bytes as a source the kit decodes from, in memory.
        MemorySource memory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(DetectSourceKind(memory, rule), expected);
    }
}

// The index must be below 72 (8 signature bytes and 64 of padding), as it is not checked. Index 0
// or 7 changes one end of the signature and leaves the other seven bytes right.
Bytes PngWithByteChanged(std::size_t index, std::uint8_t value)
{
    Bytes bytes = Concat({kPngSignature, kPadding});
    bytes[index] = value;
    return bytes;
}

Bytes PngAfterTextModeCopy()
{
    // 0D 0A turned into 0A: the signature loses a byte.
    Bytes bytes = {0x89, 'P', 'N', 'G', 0x0A, 0x1A, 0x0A};
    // The padding makes up for the lost byte, so the refusal must come from the content and not
    // the length: offset 4 holds 0A where the signature has 0D.
    return Concat({bytes, kPadding});
}

// Several cases come in pairs around a limit. Seven fill bytes after FF D8 FF put the marker code
// at offset 10 and are accepted under AnyMarker; eight put it at offset 11 and are not. Code C0 is
// accepted, BF is not. JpegCutInsideJfif ends after nine bytes, one short of the full identifier.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectSourceKindTest,
    ::testing::Values(
        DetectCase{"Bmp24", BitmapHeader(24), Bmp24, Bmp24},
        DetectCase{"Bmp24HeaderOnly", BitmapHeader(24, bmp::kHeadersSize), Bmp24, Bmp24},
        DetectCase{"Bmp8", BitmapHeader(8), Unknown, Unknown},
        DetectCase{"Bmp16", BitmapHeader(16), Unknown, Unknown},
        DetectCase{"Bmp32", BitmapHeader(32), Unknown, Unknown},
        DetectCase{"Bmp24BitCountHighByteSet", BitmapHeader(24 + 0x100), Unknown, Unknown},
        DetectCase{"Bmp24CutBeforeInfoHeader", BitmapHeader(24, bmp::kHeadersSize - 1), Unknown, Unknown},
        DetectCase{"JpegJfif", Concat({kJpegApp0, Text("JFIF"), kPadding}), Jpeg, Jpeg},
        // The dialog takes a JPEG only with JFIF; the other routes whatever marker follows the start.
        DetectCase{"JpegExif", Concat({kJpegApp1, Text("Exif"), kPadding}), Unknown, Jpeg},
        DetectCase{"JpegJfxx", Concat({kJpegApp0, Text("JFXX"), kPadding}), Unknown, Jpeg},
        DetectCase{"JpegCutInsideJfif", Concat({kJpegApp0, Text("JFI")}), Unknown, Jpeg},
        DetectCase{"JpegAdobe", Concat({{0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E}, Text("Adobe"), kPadding}), Unknown, Jpeg},
        DetectCase{"JpegTablesFirst", Concat({{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43}, kPadding}), Unknown, Jpeg},
        DetectCase{"JpegFrameFirst", Concat({{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11}, kPadding}), Unknown, Jpeg},
        DetectCase{"JpegCommentFirst", Concat({{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04}, kPadding}), Unknown, Jpeg},
        DetectCase{"JpegStartAndOneCode", Bytes{0xFF, 0xD8, 0xFF, 0xE1}, Unknown, Jpeg},
        DetectCase{"JpegSevenFillBytes", Concat({{0xFF, 0xD8, 0xFF}, Bytes(7, 0xFF), {0xE1}, kPadding}), Unknown, Jpeg},
        DetectCase{"JpegEightFillBytes", Concat({{0xFF, 0xD8, 0xFF}, Bytes(8, 0xFF), {0xE1}, kPadding}), Unknown, Unknown},
        DetectCase{"JpegStuffedZeroAfterStart", Concat({{0xFF, 0xD8, 0xFF, 0x00}, kPadding}), Unknown, Unknown},
        DetectCase{"JpegCodeBelowC0", Concat({{0xFF, 0xD8, 0xFF, 0xBF}, kPadding}), Unknown, Unknown},
        DetectCase{"JpegNoMarkerAfterStart", Concat({{0xFF, 0xD8, 0xE0, 0x00}, kPadding}), Unknown, Unknown},
        DetectCase{"JpegStartOnly", Bytes{0xFF, 0xD8, 0xFF}, Unknown, Unknown},
        DetectCase{"JpegEndMarkerFirst", Concat({{0xFF, 0xD9, 0xFF, 0xE0}, kPadding}), Unknown, Unknown},
        DetectCase{"Gif87a", Concat({Text("GIF87a"), kPadding}), Gif, Gif},
        DetectCase{"Gif89a", Concat({Text("GIF89a"), kPadding}), Gif, Gif},
        DetectCase{"Gif88a", Concat({Text("GIF88a"), kPadding}), Unknown, Unknown},
        DetectCase{"GifLowerCase", Concat({Text("GIF89A"), kPadding}), Unknown, Unknown},
        DetectCase{"GifExactlySixBytes", Text("GIF89a"), Gif, Gif},
        DetectCase{"Png", Concat({kPngSignature, kPadding}), Png, Png},
        DetectCase{"PngExactlyEightBytes", kPngSignature, Png, Png},
        DetectCase{"PngFirstByteChanged", PngWithByteChanged(0, 0x88), Unknown, Unknown},
        DetectCase{"PngLastByteChanged", PngWithByteChanged(7, 0x0B), Unknown, Unknown},
        DetectCase{"PngTextModeCopy", PngAfterTextModeCopy(), Unknown, Unknown},
        DetectCase{"PngNamedBmp", Concat({kPngSignature, kPadding}), Png, Png, "picture.bmp"},
        DetectCase{"GifNamedPng", Concat({Text("GIF89a"), kPadding}), Gif, Gif, "picture.png"},
        DetectCase{"ExifJpegNamedPng", Concat({kJpegApp1, Text("Exif"), kPadding}), Unknown, Jpeg, "picture.png"},
        DetectCase{"Empty", Bytes{}, Unknown, Unknown},
        DetectCase{"OneByte", Bytes{'B'}, Unknown, Unknown},
        DetectCase{"Text", Text("hello, this is not an image at all, just some text\n"), Unknown, Unknown},
        DetectCase{"Tiff", Concat({Text("II*\0"), kPadding}), Unknown, Unknown}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// For the dialog, a JPEG whose APP0 is not JFIF falls through to the later rules rather than
// ending detection.
TEST(DetectSourceKind, JpegWithoutJfifGoesOnToLaterRules)
{
    TempDir dir;
    std::string path = dir.File("odd.jpg");
    WriteBytes(path, Concat({kJpegApp0, Text("JFXX"), kPadding}));
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(DetectSourceKind(file, JpegRule::JfifOnly), Unknown);
    // Detection read past the JPEG test: the position is where the GIF rule left it.
    EXPECT_EQ(file.Seek(0, CFile::current), 6u);
}
// What the message says a refused file is: a user learns to convert it first, not that it is broken.
TEST(DescribeUnrecognised, SaysWhatARefusedFileSeemsToBe)
{
    using namespace std::string_literals;
    struct Row {
        Bytes head;
        // The whole expected text; empty when the bytes resemble no known format.
        const char* said;
    };
    // The s suffix keeps zeros inside a literal. The AVIF literal is split after \x1C because the
    // f of "ftyp" is a hex digit and would join the escape. FF D8 FF FF counts as cut short, since
    // no marker code has come yet, while FF D8 FF 00 has a wrong one. "MM" alone is too little to
    // be called a TIFF.
    const Row rows[] = {
        {{}, "an empty file"},
        {BitmapHeader(8), "an 8-bit BMP"},
        {BitmapHeader(1), "a 1-bit BMP"},
        {BitmapHeader(16), "a 16-bit BMP"},
        {BitmapHeader(32), "a 32-bit BMP"},
        {Text("BM\x10\0"s), "a BMP cut short"},
        {Bytes{0xFF, 0xD8}, "a JPEG cut short"},
        {Bytes{0xFF, 0xD8, 0xFF, 0xFF}, "a JPEG cut short"},
        {Concat({{0xFF, 0xD8, 0xFF, 0x00}, kPadding}), "a JPEG with a damaged first marker"},
        {Concat({{0xFF, 0xD8, 0x4A, 0x46}, kPadding}), "a JPEG with a damaged first marker"},
        {Concat({Text("GIF88a"), kPadding}), "a GIF of an unknown version"},
        {PngAfterTextModeCopy(), "a PNG with a damaged signature"},
        {Concat({Text("II*\0"s), kPadding}), "a TIFF image"},
        {Concat({Text("MM\0*"s), kPadding}), "a TIFF image"},
        {Concat({Text("RIFF\x24\0\0\0WEBPVP8 "s), kPadding}), "a WebP image"},
        {Concat({Text("\0\0\0\x1C" "ftypavif"s), kPadding}), "an AVIF or HEIF image"},
        {Text("hello, this is not an image at all\n"), ""},
        {Text("MM"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        EXPECT_EQ(DescribeUnrecognised(row.head.data(), row.head.size()), row.said);
        MemorySource memory(row.head.data(), row.head.size());
        // Ties the two functions together: whatever gets a refusal text here must also be refused
        // by detection, under the rule that accepts more JPEGs.
        EXPECT_EQ(DetectSourceKind(memory, JpegRule::AnyMarker), Unknown);
    }
}
} // namespace
