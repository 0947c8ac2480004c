// The device's decoder, pelmorin_decode, both ways it builds (its own LZ4 decoder, and the lz4
// library's): RLE streams of RleEncode and LZ4 blocks of the lz4 library's strongest compressor
// come back as the data, hand-made blocks as their bytes; every malformed block is refused
// without a byte written past its data; its LZ4 verdicts are LZ4_decompress_safe's, but for a
// match offset of 0; and --write-decoder's files are the ones in the repository.
#include "convert/emit/DecoderFiles.h"
#include "convert/emit/decoder/pelmorin_decode.h"
#include "convert/pixels/Rle.h"
#include "framework/Endian.h"

#include "DecoderBlocks.h"
#include "Fixtures.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace {
using Bytes = std::vector<std::uint8_t>;
using blocks::Block;
using blocks::kLz4;
using blocks::kRle;

using Decoder = std::size_t (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t, unsigned);
const struct {
    const char* name;
    Decoder decode;
} kDecoders[] = {{"own LZ4 decoder", pelmorin_decode}, {"lz4 library", pelmorin_decode_lz4lib}};

constexpr std::uint8_t kUnwritten = 0xA5;
constexpr std::size_t kGuardBytes = 16;

struct Decoded {
    std::size_t result;
    Bytes out; // out_size bytes, then the guard bytes
};

// Decodes into out_size bytes followed by guard bytes, all of them first kUnwritten. The block
// lies alone in memory of its size, for the sanitizers to see any read past it.
Decoded Decode(Decoder decode, const Bytes& block, std::size_t outSize, unsigned unit)
{
    const std::unique_ptr<std::uint8_t[]> alone(new std::uint8_t[block.size()]);
    std::copy(block.begin(), block.end(), alone.get());
    Decoded d{0, Bytes(outSize + kGuardBytes, kUnwritten)};
    d.result = decode(alone.get(), block.size(), d.out.data(), outSize, unit);
    return d;
}

// No byte from `from` on was written.
bool UnwrittenFrom(const Decoded& d, std::size_t from)
{
    return std::all_of(d.out.begin() + static_cast<std::ptrdiff_t>(std::min(from, d.out.size())), d.out.end(),
                       [](std::uint8_t b) { return b == kUnwritten; });
}

Bytes Noise(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (std::uint8_t& b : data)
        b = static_cast<std::uint8_t>(random());
    return data;
}

// `count` copies of one unit of `unit` bytes, each byte `value`.
Bytes Same(std::size_t count, unsigned unit, std::uint8_t value)
{
    return Bytes(count * unit, value);
}

// Units whose neighbours all differ: a literal that no run shortens.
Bytes Distinct(std::size_t count, unsigned unit)
{
    Bytes data;
    for (std::size_t i = 0; i < count; ++i)
        data.insert(data.end(), unit, static_cast<std::uint8_t>(i % 2 ? 200 + i % 50 : i % 150));
    return data;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Repeated(const Bytes& unit, std::size_t count)
{
    Bytes all;
    for (std::size_t i = 0; i < count; ++i)
        all.insert(all.end(), unit.begin(), unit.end());
    return all;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Lz4Compressed(const Bytes& data)
{
    Bytes payload(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(payload.data()),
                                     static_cast<int>(data.size()), static_cast<int>(payload.size()), LZ4HC_CLEVEL_MAX);
    EXPECT_GT(size, 0);
    payload.resize(static_cast<std::size_t>(std::max(size, 0)));
    return payload;
}

// The lz4 library's verdict on a payload that must make exactly `size` bytes.
bool LibraryDecodes(const Bytes& payload, std::size_t size, Bytes& out)
{
    out.assign(size, 0);
    const int made = LZ4_decompress_safe(reinterpret_cast<const char*>(payload.data()), reinterpret_cast<char*>(out.data()),
                                         static_cast<int>(payload.size()), static_cast<int>(size));
    return made >= 0 && static_cast<std::size_t>(made) == size;
}

// Decodes a valid block both ways, with exactly the room its data needs and with room to spare
// (where the last unit's padding must still not be written), and with bytes after its payload.
void ExpectDecodes(const Bytes& block, const Bytes& data, unsigned unit)
{
    Bytes trailing = block;
    trailing.insert(trailing.end(), {0xFF, 0x00, 0x80});
    for (const auto& decoder : kDecoders)
        for (const Bytes* b : std::initializer_list<const Bytes*>{&block, &trailing})
            for (const std::size_t room : {std::size_t{0}, std::size_t{7}}) {
                SCOPED_TRACE(std::string(decoder.name) + (b == &block ? "" : ", bytes after the payload") + ", room to spare "
                             + std::to_string(room));
                const Decoded d = Decode(decoder.decode, *b, data.size() + room, unit);
                ASSERT_EQ(d.result, data.size());
                EXPECT_TRUE(std::equal(data.begin(), data.end(), d.out.begin()));
                EXPECT_TRUE(UnwrittenFrom(d, data.size()));
            }
}

TEST(Decoder, RleStreamsOfTheEncoderComeBackForEveryUnit)
{
    for (unsigned unit : {1u, 2u, 3u, 4u}) {
        const struct {
            const char* what;
            Bytes data;
        } cases[] = {
            {"a run of 1", Same(1, unit, 3)},
            {"a run of 127", Same(127, unit, 4)},
            {"a run of 128", Same(128, unit, 5)},
            {"a run of 300", Same(300, unit, 6)},
            {"a literal of 127 units", Distinct(127, unit)},
            {"literals around runs", Joined({Distinct(130, unit), Same(5, unit, 1), Distinct(3, unit), Same(2, unit, 9)})},
            {"one colour everywhere", Same(120 * 32, unit, 0xAB)},
            {"noise", Noise(1000 * unit, unit)},
            {"a trailing partial unit", Joined({Same(40, unit, 7), Noise(unit - 1, 99)})},
            {"noise ending in a partial unit", Noise(33 * unit + unit - 1, 100 + unit)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(unit) + " bytes a unit, " + c.what);
            ASSERT_FALSE(c.data.empty());
            const Bytes stream = RleEncode(c.data.data(), c.data.size(), unit);
            ExpectDecodes(Block(kRle, stream, static_cast<std::uint32_t>(c.data.size())), c.data, unit);
        }
    }
}

TEST(Decoder, Lz4BlocksOfTheLibraryComeBack)
{
    Bytes picture; // an RGB565 gradient of 120 x 32, low byte first
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 120; ++x) {
            const unsigned word = (x / 4) << 11 | (y * 2) << 5 | (x + y) / 8;
            picture.insert(picture.end(), {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
        }
    const Bytes far = Noise(65535, 5); // repeated: matches from as far as an offset reaches
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"one byte", {42}},
        {"12 bytes: too few for a match", Text("abcabcabcabc")},
        {"13 bytes", Text("abcabcabcabca")},
        {"one colour everywhere: matches over themselves", Same(120 * 32, 2, 0x5A)},
        {"runs of 3-byte units", Joined({Same(50, 3, 1), Same(70, 3, 2), Noise(9, 3), Same(400, 3, 4)})},
        {"noise: literals of length extension bytes", Noise(3000, 6)},
        {"a picture", picture},
        {"matches 65535 bytes back", Joined({far, Bytes(far.begin(), far.begin() + 2000), Noise(20, 7)})},
        {"noise, then it again", Joined({Noise(1000, 8), Noise(1000, 8), Noise(300, 9)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes payload = Lz4Compressed(c.data);
        Bytes library;
        ASSERT_TRUE(LibraryDecodes(payload, c.data.size(), library));
        ASSERT_EQ(library, c.data);
        ExpectDecodes(Block(kLz4, payload, static_cast<std::uint32_t>(c.data.size())), c.data, 1);
    }
}

// A valid LZ4 block written by hand: "abcdefgh", a match of 8 bytes 8 back, "ijklmnop".
const Bytes kLz4Sequences = Joined({{0x84}, Text("abcdefgh"), {0x08, 0x00}, {0x80}, Text("ijklmnop")});

TEST(Decoder, HandMadeBlocksGiveTheirBytes)
{
    const struct {
        const char* what;
        Bytes block;
        unsigned unit;
        Bytes data;
    } cases[] = {
        {"RLE literals and a run", Block(kRle, {0x83, 1, 2, 3, 0x02, 9}, 5), 1, {1, 2, 3, 9, 9}},
        {"RLE, 3-byte units, the last one's padding dropped",
         Block(kRle, {0x02, 1, 2, 3, 0x81, 4, 5, 0xEE}, 7), 3, {1, 2, 3, 1, 2, 3, 4}},
        {"RLE, 4-byte units", Block(kRle, {0x81, 1, 2, 3, 4, 0x7F, 5, 6, 7, 8}, 4 * 128), 4,
         Joined({{1, 2, 3, 4}, Repeated({5, 6, 7, 8}, 127)})},
        {"LZ4 literals, a match and the last literals", Block(kLz4, kLz4Sequences, 24), 1,
         Text("abcdefghabcdefghijklmnop")},
        {"LZ4, the last match starting 12 bytes from the end", Block(kLz4, Joined({{0x80}, Text("abcdefgh"), {0x08, 0x00, 0x80}, Text("ijklmnop")}), 20),
         1, Text("abcdefghabcdijklmnop")},
        {"LZ4, the last 5 bytes literals", Block(kLz4, Joined({{0x84}, Text("abcdefgh"), {0x08, 0x00, 0x50}, Text("ijklm")}), 21),
         1, Text("abcdefghabcdefghijklm")},
        {"LZ4 match of 19 over itself, one back", Block(kLz4, Joined({{0x1F}, Text("a"), {0x01, 0x00, 0x00, 0x50}, Text("bcdef")}), 25),
         1, Text("aaaaaaaaaaaaaaaaaaaabcdef")},
        {"LZ4 literals alone, their length 15 + 255 + 0", Block(kLz4, Joined({{0xF0, 0xFF, 0x00}, Noise(270, 11)}), 270), 1,
         Noise(270, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDecodes(c.block, c.data, c.unit);
    }
}

TEST(Decoder, RefusesMalformedBlocksWithoutWritingPastTheData)
{
    const Bytes rle = {0x02, 1, 2, 0x82, 3, 4, 5, 6}; // 4 units of 2 bytes: 8 bytes
    const Bytes rleBlock = Block(kRle, rle, 8);
    const auto lz4 = [](std::initializer_list<Bytes> parts, std::uint32_t size) { return Block(kLz4, Joined(parts), size); };
    const Bytes abcdefgh = Text("abcdefgh"), ijklmnop = Text("ijklmnop");
    struct Row {
        const char* what;
        Bytes block;
        std::size_t outSize;
        unsigned unit;
    };
    const Row rows[] = {
        {"a header cut short", Bytes(rleBlock.begin(), rleBlock.begin() + 11), 64, 2},
        {"no payload, no data", Block(kRle, {}, 0), 64, 2},
        {"compressed_size past the block", Block(kRle, rle, 8, 9), 64, 2},
        {"compressed_size near 2^32", Block(kRle, rle, 8, 0xFFFFFFFF), 64, 2},
        {"decompressed_size 0", Block(kRle, rle, 0), 64, 2},
        {"decompressed_size near 2^32", Block(kRle, rle, 0xFFFFFFFF), 64, 2},
        {"out_size one short", rleBlock, 7, 2},
        {"out_size one short, LZ4", Block(kLz4, kLz4Sequences, 24), 23, 1},
        {"unit 0", rleBlock, 64, 0},
        {"unit 5", Block(kRle, {0x01, 1, 2, 3, 4, 5}, 5), 64, 5},
        {"method 0", Block(0, rle, 8), 64, 2},
        {"method 3", Block(3, rle, 8), 64, 2},
        {"an RLE control byte of no units (a run)", Block(kRle, {0x00, 1, 2, 0x04, 1, 2}, 8), 64, 2},
        {"an RLE control byte of no units (a literal)", Block(kRle, {0x80, 0x04, 1, 2}, 8), 64, 2},
        {"an RLE literal past the payload", Block(kRle, {0x84, 1, 2, 3, 4, 5, 6, 7}, 8), 64, 2},
        {"an RLE run past the payload", Block(kRle, {0x03, 1, 2, 0x01, 3}, 8), 64, 2},
        {"an RLE stream one unit short", Block(kRle, rle, 10), 64, 2},
        {"an RLE stream one unit short of a partial unit", Block(kRle, rle, 9), 64, 2},
        {"an RLE stream one unit long", Block(kRle, rle, 6), 64, 2},
        {"an RLE stream with a control byte after its units", Block(kRle, Joined({rle, {0x01}}), 8), 64, 2},
        {"an empty LZ4 payload", lz4({}, 1), 64, 1},
        {"an LZ4 offset before the start", lz4({{0x84}, abcdefgh, {0x09, 0x00, 0x80}, ijklmnop}, 24), 64, 1},
        {"LZ4 literals past the payload", lz4({{0x84}, abcdefgh, {0x08, 0x00, 0x90}, ijklmnop}, 25), 64, 1},
        {"an LZ4 match past the end", lz4({{0x8F}, abcdefgh, {0x08, 0x00, 0x10, 0x80}, ijklmnop}, 24), 64, 1},
        {"an LZ4 literal length's extension past the payload", lz4({{0xF0, 0xFF}}, 300), 1000, 1},
        {"an LZ4 match length's extension past the payload", lz4({{0x8F}, abcdefgh, {0x08, 0x00, 0xFF}}, 300), 1000, 1},
        {"an LZ4 offset cut short", lz4({{0x84}, abcdefgh, {0x08}}, 24), 64, 1},
        {"an LZ4 block ending in a match", lz4({{0x84}, abcdefgh, {0x08, 0x00}}, 16), 64, 1},
        {"an LZ4 match in the last 5 bytes", lz4({{0x84}, abcdefgh, {0x08, 0x00, 0x40}, Text("ijkl")}, 20), 64, 1},
        {"the last LZ4 match starting 11 bytes from the end", lz4({{0x80}, abcdefgh, {0x08, 0x00, 0x70}, Text("ijklmno")}, 19),
         64, 1},
        {"an LZ4 block making fewer bytes than it says", Block(kLz4, kLz4Sequences, 25), 64, 1},
        {"an LZ4 block making more bytes than it says", Block(kLz4, kLz4Sequences, 23), 64, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool header = row.block.size() >= 12;
        const std::uint32_t method = header ? LoadLE32(row.block.data()) : 0,
                            compressed = header ? LoadLE32(row.block.data() + 4) : 0,
                            size = header ? LoadLE32(row.block.data() + 8) : 0;
        // Where the block's data would end: its decompressed_size, within out_size.
        const std::size_t end = std::min<std::size_t>(row.outSize, size);
        for (const auto& decoder : kDecoders) {
            SCOPED_TRACE(decoder.name);
            const Decoded d = Decode(decoder.decode, row.block, row.outSize, row.unit);
            EXPECT_EQ(d.result, 0u);
            EXPECT_TRUE(UnwrittenFrom(d, end));
        }
        // The library's own verdict on an LZ4 payload that the header lets through.
        if (method == kLz4 && compressed <= row.block.size() - 12 && size > 0 && size <= row.outSize) {
            const Bytes payload(row.block.begin() + 12, row.block.begin() + 12 + compressed);
            Bytes library;
            EXPECT_FALSE(LibraryDecodes(payload, size, library));
        }
    }
    // Valid blocks handed over one byte short: the byte past block_size is never read.
    for (const Bytes& valid : {rleBlock, Block(kLz4, kLz4Sequences, 24)})
        for (const auto& decoder : kDecoders) {
            Bytes out(64);
            EXPECT_EQ(decoder.decode(valid.data(), valid.size() - 1, out.data(), out.size(), 2), 0u) << decoder.name;
        }
}

// The format calls a match offset of 0 corrupt; lz4's decoder (1.9.4) makes bytes of it all the
// same, so only the decoder of our own refuses it. Neither writes past the data.
TEST(Decoder, OwnLz4DecoderRefusesAnOffsetOf0)
{
    const Bytes block = Block(kLz4, Joined({{0x84}, Text("abcdefgh"), {0x00, 0x00, 0x80}, Text("ijklmnop")}), 24);
    EXPECT_EQ(Decode(pelmorin_decode, block, 64, 1).result, 0u);
    for (const auto& decoder : kDecoders)
        EXPECT_TRUE(UnwrittenFrom(Decode(decoder.decode, block, 64, 1), 24)) << decoder.name;
}

TEST(Decoder, WrittenFilesAreTheRepositorysOwn)
{
    const auto& files = DecoderFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "pelmorin_decode.h");
    EXPECT_EQ(files[1].name, "pelmorin_decode.c");
    for (const EmittedFile& file : files) {
        SCOPED_TRACE(std::string(file.name));
        const std::string onDisk = fixtures::ReadText(std::string(PELMORIN_DECODER_DIR "/") + std::string(file.name));
        ASSERT_FALSE(onDisk.empty());
        EXPECT_EQ(file.text, onDisk);
    }
}
} // namespace
