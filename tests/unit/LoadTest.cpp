// The command line's load step: the decoded pixels from a file or from memory, JPEGs whatever
// their markers, the size refused before anything is made of it, and the source shared with other
// readers only.
#include "convert/load/Load.h"
#include "convert/pixels/RawWords.h"
#include "framework/File.h"
#include "imaging/ImageBuffer.h"
#include "imaging/ImageSource.h"

#include "Oracle.h"
#include "Refusals.h" // readable outcomes

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
using namespace fixtures;
using namespace oracle;
namespace fs = std::filesystem;

// The pixels a load gives, packed as the target would hold them.
Bytes PackedLoad(const ImageBuffer& pixels, PixelFormat format)
{
    const PackedImage image = PackImage(format, pixels);
    return RawBytes(image, ByteOrder::Little);
}

TEST(LoadSource, GivesTheDecodedPixelsFromAFileOrMemoryAndTouchesNothing)
{
    TempDir dir;
    const std::string source = dir.File("source.img");
    const RgbImage image = DistinctColours(120, 32);
    ASSERT_TRUE(WritePng(source, image));
    ImageBuffer fromFile;
    ASSERT_EQ(LoadSource(source.c_str(), Geometry(), fromFile), Outcome::Success);
    EXPECT_EQ(PackedLoad(fromFile, PixelFormat::Rgb666), ExpectedRaw(image, PixelFormat::Rgb666));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    const Bytes bytes = ReadBytes(source);
    MemorySource memory(bytes.data(), bytes.size());
    ImageBuffer fromMemory;
    ASSERT_EQ(LoadSource(memory, Geometry(), fromMemory), Outcome::Success);
    EXPECT_EQ(fromMemory.Bits(), fromFile.Bits());

    // Another size is refused however the source is read, before anything else is made of it.
    ASSERT_TRUE(WritePng(source, Gradient(32, 120)));
    EXPECT_EQ(LoadSource(source.c_str(), Geometry(), fromFile), Outcome::WrongDimensions);
    const Bytes portrait = ReadBytes(source);
    MemorySource portraitMemory(portrait.data(), portrait.size());
    EXPECT_EQ(LoadSource(portraitMemory, Geometry(), fromMemory), Outcome::WrongDimensions);
    EXPECT_EQ(LoadSource(source.c_str(), Geometry{32, 120}, fromFile), Outcome::Success);
}

// A JPEG is taken whatever marker follows its start, as libjpeg decodes it: the pixels are those
// of the same coded data behind a JFIF marker, read from a file, from memory, or as frames.
TEST(LoadSource, TakesJpegsWithoutJfifWithThePixelsTheirJfifTwinGives)
{
    TempDir dir;
    const std::string source = dir.File("photo.jpg"), twin = dir.File("twin.jpg");
    for (const JpegWithoutJfif& kind : JpegsWithoutJfif(DistinctColours(120, 32))) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(WriteJpeg(source, kind.jpeg));
        ASSERT_TRUE(WriteJpeg(twin, kind.WithJfif()));
        const Bytes bytes = ReadBytes(source);
        ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, kind.firstMarker}));

        ImageBuffer expected, fromFile, fromMemory, frame;
        ASSERT_EQ(LoadSource(twin.c_str(), Geometry(), expected), Outcome::Success);
        EXPECT_EQ(LoadSource(source.c_str(), Geometry(), fromFile), Outcome::Success);
        EXPECT_EQ(fromFile.Bits(), expected.Bits());
        MemorySource memory(bytes.data(), bytes.size());
        EXPECT_EQ(LoadSource(memory, Geometry(), fromMemory), Outcome::Success);
        EXPECT_EQ(fromMemory.Bits(), expected.Bits());
        MemorySource frames(bytes.data(), bytes.size());
        int count = 0;
        EXPECT_EQ(LoadFrames(frames, Geometry(), false, false, [&](ImageBuffer& pixels, std::uint32_t) {
                      frame = pixels;
                      ++count;
                  }),
                  Outcome::Success);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(frame.Bits(), expected.Bits());
    }
}

// Several runs may read one source at once; a holder that shares nothing still keeps it.
TEST(LoadSource, SharesTheSourceWithOtherReadersOnly)
{
    TempDir dir;
    const std::string source = dir.File("source.img");
    ASSERT_TRUE(WritePng(source, Gradient(120, 32)));
    ImageBuffer pixels;
    {
        CFile reader;
        ASSERT_TRUE(reader.Open(source.c_str(), CFile::modeRead | CFile::shareDenyNone));
        EXPECT_EQ(LoadSource(source.c_str(), Geometry(), pixels), Outcome::Success);
    }
    CFile holder;
    ASSERT_TRUE(holder.Open(source.c_str(), CFile::modeRead));
    EXPECT_EQ(LoadSource(source.c_str(), Geometry(), pixels), Outcome::FileOpenError);
}
} // namespace
