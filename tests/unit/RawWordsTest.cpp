// Packed words as raw file bytes in either byte order, and read back from them.
#include "convert/pixels/RawWords.h"
#include "convert/load/RawSource.h"

#include "imaging/ImageSource.h"

#include "Oracle.h"

#include <gtest/gtest.h>

namespace {
using namespace oracle;

TEST(RawWords, BigEndianSwapsEveryWordAndReadsBack)
{
    for (PixelFormat format : kFormats) {
        SCOPED_TRACE(FormatArg(format));
        PackedImage image;
        image.format = format;
        image.geometry = Geometry{3, 2};
        // Six words for the 3 x 2 geometry. Some need more than 16 bits, so the upper bytes of a
        // four-byte word are exercised as well.
        image.words = {0x0020, 0xF820, 0x07E0, 0x0003F001, 0x00000FC1, 0x0001F7DF};
        // Two-byte words cannot carry the upper bits, so these are cleared first: 0x0003F001
        // becomes 0xF001. Otherwise the words read back would differ from the ones put in.
        if (format == PixelFormat::Rgb565)
            for (std::uint32_t& word : image.words)
                word &= 0xFFFF;
        const Bytes little = RawBytes(image, ByteOrder::Little);
        const Bytes big = RawBytes(image, ByteOrder::Big);
        const std::size_t size = WordSize(format);
        ASSERT_EQ(little.size(), image.words.size() * size);
        ASSERT_EQ(big.size(), little.size());
        // Steps word by word and mirrors the bytes within each: 0xF820 is 20 F8 in little-endian
        // order and F8 20 in big-endian. Words keep their places; only their bytes turn round.
        for (std::size_t i = 0; i < little.size(); i += size)
            for (std::size_t k = 0; k < size; ++k)
                EXPECT_EQ(big[i + k], little[i + size - 1 - k]) << "word " << i / size;
        EXPECT_EQ(WordsOf(little, format, ByteOrder::Little), image.words);

        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            PackedImage back;
            back.format = format;
            // The format and geometry are set before the read, because ReadRawSource is told them
            // only through this image and they fix the length it accepts.
            back.geometry = image.geometry;
            const Bytes& bytes = order == ByteOrder::Little ? little : big;
            MemorySource source(bytes.data(), bytes.size());
            std::string reason;
            ASSERT_EQ(ReadRawSource(source, order, back, reason), Outcome::Success);
            EXPECT_EQ(back.words, image.words);
        }
        // One byte short or over: refused, naming the length found and the one expected.
        for (std::size_t length : {little.size() - 1, little.size() + 1}) {
            // The content is all zeros because only the length matters. For Rgb565 the six words
            // make 12 bytes, so 11 and 13 are tried and the reason reads "the file is 11 bytes,
            // not 12" for the first.
            Bytes bytes(length, 0);
            MemorySource source(bytes.data(), bytes.size());
            PackedImage wrong;
            wrong.format = format;
            wrong.geometry = image.geometry;
            std::string reason;
            EXPECT_EQ(ReadRawSource(source, ByteOrder::Little, wrong, reason), Outcome::WrongDimensions);
            EXPECT_EQ(reason, "the file is " + std::to_string(length) + " bytes, not " + std::to_string(little.size()));
        }
    }
}
} // namespace
