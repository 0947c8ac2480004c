// Byte order of the packed words in a raw file.
#include "RawWords.h"

// Turns packed words into the bytes of a raw file and back. RawBytes writes each word low or high
// byte first as the order asks; WordsFromRaw assembles stored bytes low byte first and lets
// StoredWord swap the result, which works because a swap undoes itself. StoredWord returns
// little-endian words as they are and otherwise reverses two or four bytes by the format's word
// size, so a 16-bit 0x1234 becomes 0x3412.
std::uint32_t StoredWord(PixelFormat format, ByteOrder order, std::uint32_t word)
{
    if (order == ByteOrder::Little)
        return word;
    if (WordSize(format) == 2)
        return ((word & 0xFFu) << 8) | ((word >> 8) & 0xFFu);
    return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

namespace {
// One loop per word size and order, so that each word is a few fixed stores.
template <std::size_t Size, bool BigEndian>
void PutWords(const std::vector<std::uint32_t>& words, std::uint8_t* out)
{
    for (std::uint32_t word : words) {
        for (std::size_t i = 0; i < Size; ++i)
            out[i] = static_cast<std::uint8_t>(word >> (8 * (BigEndian ? Size - 1 - i : i)));
        out += Size;
    }
}
} // namespace

std::vector<std::uint8_t> RawBytes(const PackedImage& image, ByteOrder order)
{
    std::vector<std::uint8_t> bytes(image.words.size() * WordSize(image.format));
    const bool big = order == ByteOrder::Big;
    if (WordSize(image.format) == 2)
        (big ? PutWords<2, true> : PutWords<2, false>)(image.words, bytes.data());
    else
        (big ? PutWords<4, true> : PutWords<4, false>)(image.words, bytes.data());
    return bytes;
}

bool WordsFromRaw(const std::vector<std::uint8_t>& bytes, ByteOrder order, PackedImage& image)
{
    const std::size_t size = WordSize(image.format);
    // The format and geometry must be set in `image` beforehand, as they fix the one length
    // accepted; a refusal leaves its words untouched.
    if (bytes.size() != image.geometry.PixelCount() * size)
        return false;
    image.words.resize(image.geometry.PixelCount());
    const std::uint8_t* in = bytes.data();
    for (std::uint32_t& word : image.words) {
        std::uint32_t stored = 0;
        for (std::size_t i = 0; i < size; ++i)
            stored |= static_cast<std::uint32_t>(*in++) << (8 * i);
        word = StoredWord(image.format, order, stored);
    }
    return true;
}
