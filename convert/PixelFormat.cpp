// The packer: three table lookups a pixel.
#include "PixelFormat.h"

#include "DisplayColour.h"

namespace {
// A word is the OR of its three channel fields, each carrying the fixed bit, so three lookups
// give what PackWord gives, at a third of the cost of scaling each channel.
struct ChannelTables {
    std::uint32_t red[256], green[256], blue[256];

    explicit ChannelTables(PixelFormat format)
    {
        for (unsigned c = 0; c < 256; ++c) {
            const auto v = static_cast<std::uint8_t>(c);
            red[c] = PackWord(format, {v, 0, 0});
            green[c] = PackWord(format, {0, v, 0});
            blue[c] = PackWord(format, {0, 0, v});
        }
    }
};

const ChannelTables& TablesFor(PixelFormat format)
{
    static const ChannelTables rgb565(PixelFormat::Rgb565), rgb666(PixelFormat::Rgb666);
    return format == PixelFormat::Rgb565 ? rgb565 : rgb666;
}
} // namespace

void PackPixels(PixelFormat format, const std::uint8_t* bgr, std::size_t count, std::uint32_t* words)
{
    const ChannelTables& tables = TablesFor(format);
    for (const std::uint8_t* end = bgr + 3 * count; bgr != end; bgr += 3)
        *words++ = tables.blue[bgr[0]] | tables.green[bgr[1]] | tables.red[bgr[2]];
}
