// Target names: the Save As extension rule for every shape of name, and the parts of a path.
#include "convert/emit/TargetName.h"

#include <gtest/gtest.h>

namespace {
TEST(TargetName, SaveAsRuleForEveryShapeOfName)
{
    struct Row {
        const char* path;
        const char* extension;
        const char* expected;
    };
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

    EXPECT_EQ(FileNameOf("icons/arrow.left.png"), "arrow.left.png");
    EXPECT_EQ(StemOf("icons/arrow.left.png"), "arrow.left");
    EXPECT_EQ(StemOf("my.dir/picture"), "picture");
}
} // namespace
