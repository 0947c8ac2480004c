// Byte order of the packed words in a raw file.
#include "RawWords.h"

std::uint32_t StoredWord(PixelFormat format, ByteOrder order, std::uint32_t word)
{
    if (order == ByteOrder::Little)
        return word;
    if (WordSize(format) == 2)
        return ((word & 0xFFu) << 8) | ((word >> 8) & 0xFFu);
    return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

std::vector<std::uint8_t> RawBytes(const PackedImage& image, ByteOrder order)
{
    const std::size_t size = WordSize(image.format);
    std::vector<std::uint8_t> bytes(image.words.size() * size);
    std::uint8_t* out = bytes.data();
    for (std::uint32_t word : image.words) {
        const std::uint32_t stored = StoredWord(image.format, order, word);
        for (std::size_t i = 0; i < size; ++i)
            *out++ = static_cast<std::uint8_t>(stored >> (8 * i));
    }
    return bytes;
}

bool WordsFromRaw(const std::vector<std::uint8_t>& bytes, ByteOrder order, PackedImage& image)
{
    const std::size_t size = WordSize(image.format);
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
