// Packing a decoded image, and the byte order of its words in a raw file.
#include "convert/pixels/RawWords.h"

#include "framework/Endian.h"
#include "imaging/ImageBuffer.h"

#include <optional>

PackedImage PackImage(PixelFormat format, const ImageBuffer& pixels, const PanelFit& panel)
{
    PackedImage image;
    image.format = format;
    image.panel = panel;
    image.geometry = {pixels.Width(), pixels.Height()};
    image.words.resize(image.geometry.PixelCount());
    const WordLayout layout = panel.LayoutOf(format);
    // The plain layouts' tables are shared; a panel's own are made for this image.
    std::optional<LayoutTables> own;
    if (!layout.IsPlain())
        own.emplace(layout);
    const LayoutTables& tables = own ? *own : TablesOf(layout);
    std::uint32_t* words = image.words.data();
    for (std::uint32_t i = 0; i < image.geometry.height; ++i, words += image.geometry.width)
        PackPixels(tables, pixels.RowFromTop(FileRow(panel.rows, image.geometry.height, i)), image.geometry.width, words);
    return image;
}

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
template <std::size_t Size, void (*Store)(std::uint8_t*, std::uint32_t)>
void PutEach(const std::uint32_t* words, std::size_t count, std::uint8_t* out)
{
    for (const std::uint32_t* end = words + count; words != end; ++words, out += Size)
        Store(out, *words);
}
} // namespace

void PutWords(PixelFormat format, ByteOrder order, const std::uint32_t* words, std::size_t count, std::uint8_t* out)
{
    const bool big = order == ByteOrder::Big;
    if (WordSize(format) == 2)
        (big ? PutEach<2, StoreBE16> : PutEach<2, StoreLE16>)(words, count, out);
    else
        (big ? PutEach<4, StoreBE32> : PutEach<4, StoreLE32>)(words, count, out);
}

std::vector<std::uint8_t> RawBytes(const PackedImage& image, ByteOrder order)
{
    std::vector<std::uint8_t> bytes(image.words.size() * WordSize(image.format));
    PutWords(image.format, order, image.words.data(), image.words.size(), bytes.data());
    return bytes;
}

void GetWords(PixelFormat format, ByteOrder order, const std::uint8_t* in, std::size_t count, std::uint32_t* words)
{
    const std::size_t size = WordSize(format);
    const bool big = order == ByteOrder::Big;
    for (std::size_t i = 0; i < count; ++i, in += size) {
        if (size == 2)
            words[i] = big ? LoadBE16(in) : LoadLE16(in);
        else
            words[i] = big ? LoadBE32(in) : LoadLE32(in);
    }
}
