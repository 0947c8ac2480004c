// The raw target writer in both formats over a bitmap's pixel block: sizes, word order,
// truncation, and uncreatable targets.
#include "convert/Conversion.h"
#include "framework/File.h"

#include "tests/support/Fixtures.h"
#include "tests/support/MemFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace fixtures;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPixels = 120 * 32;

// A 120 x 32 temporary bitmap: 54 header bytes (contents do not matter to the writers), then
// pixel i = (blue i, green 2i, red 3i) mod 256.
Bytes TemporaryBitmap()
{
    Bytes bytes(54, 0x5A);
    for (std::size_t i = 0; i < kPixels; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
        bytes.push_back(static_cast<std::uint8_t>(2 * i));
        bytes.push_back(static_cast<std::uint8_t>(3 * i));
    }
    return bytes;
}

// The file the writer must produce, worked out word by word.
Bytes ExpectedTarget(PixelFormat format)
{
    Bytes expected;
    for (std::size_t i = 0; i < kPixels; ++i) {
        auto b = static_cast<std::uint8_t>(i), g = static_cast<std::uint8_t>(2 * i), r = static_cast<std::uint8_t>(3 * i);
        std::uint32_t word = format == PixelFormat::Rgb565 ? Pack16(r, g, b) : Pack18(r, g, b);
        for (std::size_t k = 0; k < WordSize(format); ++k)
            expected.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
    }
    return expected;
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
        bitmap.Seek(-static_cast<std::int64_t>(kPixels * 3), CFile::end);
        ASSERT_TRUE(WriteRawTarget(w.format, bitmap, target.c_str()));
        Bytes written = ReadBytes(target);
        EXPECT_EQ(written.size(), w.size);
        EXPECT_EQ(written, ExpectedTarget(w.format));
    }
}

TEST(Writers, The18BitTargetPositionsThePixelSourceItself)
{
    TempDir dir;
    std::string target = dir.File("out.bmp");
    CMemFile bitmap(TemporaryBitmap()); // left at offset 0, inside the headers
    ASSERT_TRUE(WriteRawTarget(PixelFormat::Rgb666, bitmap, target.c_str()));
    EXPECT_EQ(ReadBytes(target), ExpectedTarget(PixelFormat::Rgb666));
}

TEST(Writers, AnUncreatableTargetIsRefusedWithoutReadingThePixels)
{
    TempDir dir;
    std::string held = dir.File("held.bmp");
    WriteBytes(held, Bytes{1, 2, 3});
    CFile holder;
    ASSERT_TRUE(holder.Open(held.c_str(), CFile::modeRead));

    const std::string targets[] = {"", dir.Path().string(), dir.File("no-such-dir/out.bmp"), held};
    for (const WriterCase& w : kWriters)
        for (const std::string& target : targets) {
            SCOPED_TRACE(std::string(w.name) + " to '" + target + "'");
            CMemFile bitmap(TemporaryBitmap());
            bitmap.Seek(54, CFile::begin);
            EXPECT_FALSE(WriteRawTarget(w.format, bitmap, target.c_str()));
            EXPECT_EQ(bitmap.Seek(0, CFile::current), 54u);
        }
    holder.Close(); // Windows refuses even a plain read while it is held
    EXPECT_EQ(ReadBytes(held), (Bytes{1, 2, 3}));
}
} // namespace
