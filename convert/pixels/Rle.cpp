// The shortest RLE stream by dynamic programming. best(i), the fewest bytes that encode the first
// i units, is the smaller of
//   a literal block of units j..i-1:           best(j) + 1 + (i - j) * u,  i - 127 <= j < i
//   a run block of units j..i-1, all the same: best(j) + 1 + u,            the same window, from
//                                                                          the run's first unit
// Written as g(j) = best(j) - j * u, the literal's best start is the window's least g: both are
// sliding-window minima, kept in monotonic queues. Only the window's best values are held; each
// unit keeps the block that ends there, and the stream is written from its end backwards.
// A trailing partial unit ends in a literal: LVGL copies a literal up to the data's end byte for
// byte, but writes a run that would pass it one unit short, leaving the last bytes unwritten.
#include "convert/pixels/Rle.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// A unit's bytes, the last one padded with zeros.
class Units {
public:
    Units(const std::uint8_t* data, std::size_t size, unsigned unitBytes)
        : m_data(data), m_size(size), m_unit(unitBytes), m_count((size + unitBytes - 1) / unitBytes)
    {
    }
    std::size_t Count() const { return m_count; }
    void Copy(std::size_t index, std::uint8_t* out) const
    {
        const std::size_t start = index * m_unit;
        const std::size_t have = std::min<std::size_t>(m_unit, m_size - start);
        std::memcpy(out, m_data + start, have);
        std::memset(out + have, 0, m_unit - have);
    }
    bool Same(std::size_t a, std::size_t b) const
    {
        std::uint8_t x[8], y[8];
        if ((b + 1) * m_unit <= m_size) // whole units: compare in place
            return std::memcmp(m_data + a * m_unit, m_data + b * m_unit, m_unit) == 0;
        Copy(a, x);
        Copy(b, y);
        return std::memcmp(x, y, m_unit) == 0;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    unsigned m_unit;
    std::size_t m_count;
};

// Positions j in a window of at most 128, front the least of key(j); older and worse ones dropped.
class MinQueue {
public:
    template <typename Key>
    void Push(std::size_t j, const Key& key)
    {
        while (m_size > 0 && key(At(m_size - 1)) >= key(j))
            --m_size;
        m_items[(m_first + m_size++) % m_items.size()] = j;
    }
    void DropBefore(std::size_t start)
    {
        while (m_size > 0 && At(0) < start) {
            m_first = (m_first + 1) % m_items.size();
            --m_size;
        }
    }
    void Clear() { m_size = 0; }
    bool Empty() const { return m_size == 0; }
    std::size_t Front() const { return At(0); }

private:
    std::size_t At(std::size_t k) const { return m_items[(m_first + k) % m_items.size()]; }
    std::array<std::size_t, kRleMaxBlockUnits + 1> m_items{};
    std::size_t m_first = 0, m_size = 0;
};

constexpr std::uint8_t kLiteral = 0x80;
} // namespace

std::vector<std::uint8_t> RleEncode(const std::uint8_t* data, std::size_t size, unsigned unitBytes)
{
    const Units units(data, size, unitBytes);
    const std::size_t n = units.Count();
    const std::uint64_t u = unitBytes;
    // best(j) for the window's positions, by j modulo the ring's size.
    std::array<std::uint64_t, kRleMaxBlockUnits + 1> best{};
    const auto bestAt = [&](std::size_t j) { return best[j % best.size()]; };
    const auto literalKey = [&](std::size_t j) { return static_cast<std::int64_t>(bestAt(j)) - static_cast<std::int64_t>(j * u); };
    // The block that ends after each unit: its length, bit 7 set for a literal.
    std::vector<std::uint8_t> block(n + 1);
    MinQueue literals, runs;
    std::size_t runStart = 0; // the first unit of the stretch of equal units ending at i - 1
    const bool partialTail = size % unitBytes != 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t j = i - 1;
        if (j > 0 && !units.Same(j - 1, j)) {
            runStart = j;
            runs.Clear();
        }
        literals.Push(j, literalKey);
        runs.Push(j, bestAt);
        const std::size_t windowStart = i > kRleMaxBlockUnits ? i - kRleMaxBlockUnits : 0;
        literals.DropBefore(windowStart);
        runs.DropBefore(std::max(windowStart, runStart));
        const std::size_t literalFrom = literals.Front(), runFrom = runs.Front();
        const std::uint64_t literalCost = bestAt(literalFrom) + 1 + (i - literalFrom) * u;
        const std::uint64_t runCost = bestAt(runFrom) + 1 + u;
        // A run of one unit costs what a literal of one does: a literal is no shorter there.
        if (runCost <= literalCost && !(partialTail && i == n)) {
            best[i % best.size()] = runCost;
            block[i] = static_cast<std::uint8_t>(i - runFrom);
        } else {
            best[i % best.size()] = literalCost;
            block[i] = static_cast<std::uint8_t>(kLiteral | (i - literalFrom));
        }
    }

    // Written from the end: each block's bytes before the ones after it.
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(n == 0 ? 0 : bestAt(n)));
    std::size_t at = stream.size();
    for (std::size_t i = n; i > 0;) {
        const std::size_t length = block[i] & 0x7Fu;
        const bool literal = (block[i] & kLiteral) != 0;
        const std::size_t start = i - length;
        at -= 1 + (literal ? length : 1) * unitBytes;
        stream[at] = block[i];
        for (std::size_t k = 0; k < (literal ? length : 1); ++k)
            units.Copy(start + k, stream.data() + at + 1 + k * unitBytes);
        i = start;
    }
    return stream;
}
