// C arrays: names that are usable identifiers, and values that are the raw file's words with the
// size and format named beside them.
#include "convert/emit/CArray.h"

#include "Oracle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using namespace fixtures;
using namespace oracle;

TEST(CArray, NamesAreUsableIdentifiers)
{
    struct Row {
        const char* name;
        bool usable;
    };
    const Row rows[] = {
        {"logo", true},       {"Logo_16", true}, {"splash_screen", true}, {"", false},
        {"2x", false},        {"_logo", false},  {"my-logo", false},      {"int", false},
        {"uint16_t", false},  {"main", false},   {"caf\xc3\xa9", false},  {"a b", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsArrayName(row.name), row.usable) << row.name;

    EXPECT_EQ(ArrayNameFrom("logo"), "logo");
    EXPECT_EQ(ArrayNameFrom("my-logo v2"), "my_logo_v2");
    EXPECT_EQ(ArrayNameFrom("2x"), "image_2x");
    EXPECT_EQ(ArrayNameFrom("int"), "image_int");
    EXPECT_EQ(ArrayNameFrom(""), "image_");
    for (const char* text : {"", "2x", "_x", "int", "-", "main"})
        EXPECT_TRUE(IsArrayName(ArrayNameFrom(text))) << text;
}

// A large array's text is never held whole: it comes in bounded pieces that make the same array,
// and a sink that fails stops it.
TEST(CArray, LargeArraysComeInPiecesAndAFailedSinkStopsThem)
{
    PackedImage image;
    image.format = PixelFormat::Rgb666;
    image.geometry = Geometry{512, 256};
    const RgbImage pixels = DistinctColours(512, 256);
    image.words = WordsOf(ExpectedRaw(pixels, image.format), image.format, ByteOrder::Little);
    CArrayLayout layout;
    layout.name = "big";

    std::string text;
    std::size_t pieces = 0, largest = 0;
    ASSERT_TRUE(WriteCArraySource(image, ByteOrder::Little, layout, "big.png", [&](const char* piece, std::size_t size) {
        text.append(piece, size);
        largest = std::max(largest, size);
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, text.size() / 10);
    EXPECT_EQ(ParseCArray(text), image.words);

    std::size_t calls = 0;
    EXPECT_FALSE(WriteCArraySource(image, ByteOrder::Little, layout, "big.png", [&](const char*, std::size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1u);
}

TEST(CArray, ValuesAreTheRawFilesWordsAndTheSizeIsNamed)
{
    for (PixelFormat format : kFormats)
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            SCOPED_TRACE(FormatArg(format) + (order == ByteOrder::Big ? " big" : " little"));
            PackedImage image;
            image.format = format;
            image.geometry = Geometry{5, 3};
            const RgbImage pixels = DistinctColours(5, 3);
            const Bytes raw = ExpectedRaw(pixels, format, order);
            image.words = WordsOf(ExpectedRaw(pixels, format), format, ByteOrder::Little);

            // A source name that would end the comment or form a trigraph if copied as it is.
            CArrayLayout layout;
            layout.name = "logo";
            std::string text;
            ASSERT_TRUE(WriteCArraySource(image, order, layout, "bad*/name?\?/.png", [&](const char* piece, std::size_t size) {
                text.append(piece, size);
                return true;
            }));
            // The values, stored little-endian as a controller holds them, are the raw file.
            EXPECT_EQ(ParseCArray(text), WordsOf(raw, format, ByteOrder::Little));
            EXPECT_NE(text.find("#define LOGO_WIDTH 5\n"), std::string::npos);
            EXPECT_NE(text.find("#define LOGO_HEIGHT 3\n"), std::string::npos);
            EXPECT_NE(text.find("#define LOGO_FORMAT " + FormatArg(format) + "\n"), std::string::npos);
            EXPECT_NE(text.find(format == PixelFormat::Rgb565 ? "const uint16_t logo[" : "const uint32_t logo["),
                      std::string::npos);
            EXPECT_EQ(text.find("*/"), text.rfind("*/")) << "the comment ends early:\n" << text.substr(0, 300);
            EXPECT_EQ(text.find("??"), std::string::npos);
        }
}
} // namespace
