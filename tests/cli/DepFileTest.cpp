// Dependency file words: the characters Make and Ninja would read as separators, comments or
// variables, escaped so that both read the path back as it is.
#include "convert/emit/DepFile.h"

#include <gtest/gtest.h>

namespace {
TEST(DepFile, WordsReadBackAsThePath)
{
    struct Row {
        const char* path;
        const char* word;
    };
    const Row rows[] = {
        {"images/logo.png", "images/logo.png"},
        {"my logo.png", "my\\ logo.png"},
        {"tab\there.png", "tab\\\there.png"},
        {"#1.png", "\\#1.png"},
        {"$HOME.png", "$$HOME.png"},
        {"c:/art/logo.png", "c\\:/art/logo.png"},
        // A backslash stays one unless it comes before an escaped character: then 2N+1 stand for N.
        {"dir\\logo.png", "dir\\logo.png"},
        {"odd\\ name.png", "odd\\\\\\ name.png"},
        {"odd\\\\#.png", "odd\\\\\\\\\\#.png"},
        {"100%.png", "100%.png"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DepFileWord(row.path), row.word) << row.path;

    EXPECT_EQ(DepFileRule({"logo.c", "logo.h"}, {"my logo.png"}), "logo.c logo.h: my\\ logo.png\n");
    EXPECT_TRUE(DepFilePathAllowed("any odd #$: name"));
    EXPECT_FALSE(DepFilePathAllowed("line\nbreak"));
    EXPECT_FALSE(DepFilePathAllowed("carriage\rreturn"));
}
} // namespace
