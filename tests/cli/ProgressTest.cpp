// The batch's progress line: it fits the terminal's width and never cuts a file name inside a character.
#include "cli/Batch.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// True when every multi-byte sequence in text is complete.
bool WholeUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

TEST(ProgressLine, ColumnsOfUtf8Text)
{
    struct Row {
        std::string text;
        std::size_t columns;
    };
    const Row rows[] = {
        {"", 0},
        {"icons/arrow.png", 15},
        {"\xd0\xbb\xd0\xbe\xd0\xb3\xd0\xbe.png", 8},         // "логo.png": two-byte letters, one column each
        {"\xe7\x94\xbb\xe5\x83\x8f.png", 8},                 // "画像.png": wide, two columns each
        {"\xf0\x9f\x98\x80", 2},                             // an emoji, wide
        {"caf\xe9.png", 8},                                  // Latin-1 byte, not UTF-8: one column
    };
    for (const Row& row : rows)
        EXPECT_EQ(DisplayColumns(row.text), row.columns) << row.text;
}

TEST(ProgressLine, FitsTheTerminalAndCutsBetweenCharacters)
{
    const std::string japanese = "\xe7\x94\xbb\xe5\x83\x8f"; // 画像
    const std::string cyrillic = "\xd0\xb8\xd0\xba\xd0\xbe\xd0\xbd\xd0\xba\xd0\xb8"; // иконки
    struct Row {
        std::string source;
        std::size_t columns;
    };
    std::string longJapanese, longCyrillic, mixed;
    for (int i = 0; i < 40; ++i) {
        longJapanese += japanese;
        longCyrillic += cyrillic + "/";
        mixed += i % 2 ? japanese : "ab" + cyrillic;
    }
    const Row rows[] = {
        {"icons/arrow.png", 80},
        {std::string(200, 'a') + "/arrow.png", 80},
        {std::string(200, 'a') + "/arrow.png", 132},
        {std::string(200, 'a') + "/arrow.png", 40},
        {longJapanese + ".png", 80},
        {longJapanese + ".png", 41}, // odd room: a wide character does not fit in the last column
        {longCyrillic + "logo.png", 60},
        {mixed + ".gif", 57},
        {"caf\xe9/" + std::string(100, 'x'), 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source + " in " + std::to_string(row.columns));
        const std::string text = ProgressText(12, 1000, row.source, row.columns);
        EXPECT_EQ(text.compare(0, 22, "pelmorin-cli: 12/1000 "), 0) << text;
        EXPECT_LT(DisplayColumns(text), row.columns) << text;
        const std::string shown = text.substr(22);
        if (DisplayColumns(row.source) + 22 < row.columns) {
            EXPECT_EQ(shown, row.source);
        } else {
            // The end of the path, which names the file, behind "...", using the room there is.
            ASSERT_EQ(shown.compare(0, 3, "..."), 0) << text;
            const std::string tail = shown.substr(3);
            EXPECT_EQ(row.source.compare(row.source.size() - tail.size(), tail.size(), tail), 0);
            EXPECT_GE(DisplayColumns(text), row.columns - 3) << text;
            if (WholeUtf8(row.source)) {
                EXPECT_TRUE(WholeUtf8(tail)) << tail;
            }
        }
    }
}

TEST(ProgressLine, NarrowTerminalStillShowsTheCount)
{
    const std::string text = ProgressText(3, 7, "a/very/long/path/name.png", 10);
    EXPECT_EQ(text.compare(0, 18, "pelmorin-cli: 3/7 "), 0) << text;
    EXPECT_NE(text.find("..."), std::string::npos);
}
} // namespace
