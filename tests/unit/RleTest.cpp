// LVGL's RLE: streams that decode to the data for every unit size, exact bytes where the shortest
// stream is plain to see, never longer than a greedy encoder's and as short as a brute-force search
// finds, and the device's decoder (pelmorin_decode) refusing what LVGL's could not read.
#include "convert/emit/decoder/pelmorin_decode.h"
#include "convert/pixels/Rle.h"

#include "DecoderBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// The stream in a block whose data is `size` bytes, decoded by the device's decoder into that
// room (or `room` bytes); with `refused`, its answer must be a refusal instead.
Bytes Decoded(const Bytes& stream, unsigned unit, std::size_t size, bool refused = false,
              std::size_t room = std::numeric_limits<std::size_t>::max())
{
    const Bytes block = blocks::Block(blocks::kRle, stream, static_cast<std::uint32_t>(size));
    Bytes out(std::min(size, room));
    const std::size_t made = pelmorin_decode(block.data(), block.size(), out.data(), out.size(), unit);
    EXPECT_EQ(made, refused ? 0 : size);
    return out;
}

// `count` copies of one unit whose bytes are all `value`.
Bytes Same(std::size_t count, unsigned unit, std::uint8_t value)
{
    return Bytes(count * unit, value);
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Distinct units: no two neighbours alike.
Bytes Distinct(std::size_t count, unsigned unit)
{
    Bytes data;
    for (std::size_t i = 0; i < count; ++i)
        data.insert(data.end(), unit, static_cast<std::uint8_t>(i % 2 ? 200 + i % 50 : i % 150));
    return data;
}

// The greedy encoder users' converters have: a literal until a run of two units appears; a
// trailing partial unit in a literal, as LVGL's decoder needs it.
Bytes Greedy(const Bytes& data, unsigned unit)
{
    const bool partial = data.size() % unit != 0;
    Bytes padded = data;
    padded.resize((data.size() + unit - 1) / unit * unit);
    const std::size_t n = padded.size() / unit;
    const auto same = [&](std::size_t a, std::size_t b) { return std::equal(&padded[a * unit], &padded[a * unit] + unit, &padded[b * unit]); };
    Bytes out;
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        while (i + run < n && run < 127 && same(i, i + run))
            ++run;
        if (partial && i + run == n)
            --run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.insert(out.end(), &padded[i * unit], &padded[i * unit] + unit);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < n && literal < 127 && !(i + literal + 1 < n && same(i + literal, i + literal + 1)))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(0x80 | literal));
        out.insert(out.end(), &padded[i * unit], &padded[(i + literal) * unit]);
        i += literal;
    }
    return out;
}

// The fewest bytes any stream takes, by trying every block at every position; with partialTail,
// the last block is a literal.
std::size_t Shortest(const Bytes& data, unsigned unit, bool partialTail)
{
    const std::size_t n = (data.size() + unit - 1) / unit;
    std::vector<std::size_t> best(n + 1, std::numeric_limits<std::size_t>::max());
    best[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 1; k <= 127 && i + k <= n; ++k) {
            best[i + k] = std::min(best[i + k], best[i] + 1 + k * unit);
            const bool allSame = std::equal(data.begin() + static_cast<std::ptrdiff_t>(i * unit),
                                            data.begin() + static_cast<std::ptrdiff_t>((i + k - 1) * unit),
                                            data.begin() + static_cast<std::ptrdiff_t>((i + 1) * unit));
            if (allSame && !(partialTail && i + k == n))
                best[i + k] = std::min(best[i + k], best[i] + 1 + unit);
        }
    return best[n];
}

TEST(Rle, ExactStreams)
{
    const struct {
        const char* what;
        Bytes data;
        unsigned unit;
        Bytes stream;
    } cases[] = {
        {"a run of 1", {7}, 1, {0x01, 7}},
        {"a run of 127", Same(127, 2, 9), 2, {0x7F, 9, 9}},
        {"a run of 128: 127 and 1", Same(128, 1, 4), 1, {0x7F, 4, 0x01, 4}},
        {"a run of 300: 127, 127 and 46", Same(300, 3, 5), 3, {0x7F, 5, 5, 5, 0x7F, 5, 5, 5, 0x2E, 5, 5, 5}},
        {"a literal of 3", {1, 2, 3}, 1, {0x83, 1, 2, 3}},
        {"a literal around a run of two, kept whole", {1, 2, 2, 3}, 1, {0x84, 1, 2, 2, 3}},
        {"a trailing partial unit, padded", {1, 2, 3}, 2, {0x82, 1, 2, 3, 0}},
        // LVGL writes a run that would pass the data's end one unit short: the tail is a literal.
        {"a run into a trailing partial unit", {0, 0, 0, 0, 0}, 2, {0x02, 0, 0, 0x81, 0, 0}},
        {"nothing", {}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RleEncode(c.data.data(), c.data.size(), c.unit), c.stream);
    }
    // A literal of 127 units, then the 128th in a block of its own.
    const Bytes literal = RleEncode(Distinct(128, 2).data(), 256, 2);
    ASSERT_EQ(literal.size(), 1 + 127 * 2 + 1 + 2);
    EXPECT_EQ(literal[0], 0xFF);
    EXPECT_EQ(literal[255] & 0x7F, 1);
}

TEST(Rle, DecodesToTheDataPaddedToAWholeUnit)
{
    std::mt19937 random(24);
    const auto noise = [&](std::size_t size) {
        Bytes data(size);
        for (std::uint8_t& b : data)
            b = static_cast<std::uint8_t>(random());
        return data;
    };
    for (unsigned unit : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(unit);
        const std::vector<Bytes> inputs = {
            Same(1, unit, 3), Same(127, unit, 3), Same(128, unit, 3), Same(300, unit, 3),
            Joined({Distinct(127, unit), Same(5, unit, 1), Distinct(3, unit)}),
            Same(4096, unit, 0xAB), // one colour
            noise(1000 * unit),    // larger than the data: still right
            Joined({noise(33 * unit + unit - 1)}), // a trailing partial unit
        };
        for (const Bytes& data : inputs) {
            const Bytes stream = RleEncode(data.data(), data.size(), unit);
            Bytes expected = data;
            expected.resize((data.size() + unit - 1) / unit * unit);
            EXPECT_EQ(Decoded(stream, unit, expected.size()), expected);
            EXPECT_LE(stream.size(), Greedy(data, unit).size());
        }
    }
}

TEST(Rle, AsShortAsAnyStreamAndNeverLongerThanGreedy)
{
    std::mt19937 random(7);
    std::size_t shorterThanGreedy = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const unsigned unit = 1 + trial % 3;
        // Few symbols in runs of random lengths: runs, literals and their borders everywhere.
        Bytes data;
        const std::size_t units = 1 + random() % 600;
        while (data.size() < units * unit) {
            const std::uint8_t symbol = static_cast<std::uint8_t>(random() % 4);
            const std::size_t length = random() % 4 == 0 ? random() % 200 : 1 + random() % 3;
            for (std::size_t k = 0; k < length * unit; ++k)
                data.push_back(symbol);
        }
        // Every other one of several bytes a unit ends in a partial unit.
        data.resize(units * unit - (unit > 1 ? trial % 2 : 0));
        const Bytes stream = RleEncode(data.data(), data.size(), unit);
        Bytes padded = data;
        padded.resize(units * unit);
        ASSERT_EQ(stream.size(), Shortest(padded, unit, data.size() != padded.size())) << "trial " << trial;
        const std::size_t greedy = Greedy(data, unit).size();
        ASSERT_LE(stream.size(), greedy) << "trial " << trial;
        shorterThanGreedy += stream.size() < greedy;
        ASSERT_EQ(Decoded(stream, unit, padded.size()), padded) << "trial " << trial;
    }
    EXPECT_GT(shorterThanGreedy, 0u); // among the inputs are some where choosing pays
}

TEST(Rle, DecoderRefusesWhatCannotBeRead)
{
    const struct {
        const char* what;
        Bytes stream;
        std::size_t size, room;
    } cases[] = {
        {"a run with no unit after it", {0x05}, 10, 100},
        {"a run's unit cut short", {0x05, 1}, 10, 100},
        {"a literal cut short", {0x83, 1, 2, 3, 4, 5}, 6, 100},
        {"a block of no units", {0x00, 1, 2}, 2, 100},
        {"an empty literal", {0x80}, 2, 100},
        {"more than the room", {0x7F, 1, 2}, 254, 253},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded(c.stream, 2, c.size, true, c.room);
    }
    Bytes run; // 127 copies of the unit { 1, 2 }: exactly the room
    for (int k = 0; k < 127; ++k)
        run.insert(run.end(), {1, 2});
    EXPECT_EQ(Decoded(Bytes{0x7F, 1, 2}, 2, 254), run);
}
} // namespace
