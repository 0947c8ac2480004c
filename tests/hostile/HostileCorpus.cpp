// The hostile corpus, built from the valid files and from hand-made headers and streams.
#include "HostileCorpus.h"

#include "Craft.h"
#include "ValidFiles.h"

#include "framework/Endian.h"
#include "imaging/BitmapLayout.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

namespace hostile {
namespace {
using craft::Bytes;
using corpus::Format;
using corpus::ValidFile;

// The dialog never takes the file, whatever its first bytes: a JPEG without a JFIF marker.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// Where a valid file's bytes matter: detection reads the first detectBytes (a shorter file is
// Unknown), the dialog's its first dialogDetectBytes (more for a JPEG: its JFIF marker); the
// decoder needs everything before dataEnd (only a trailer follows).
struct Anatomy {
    std::size_t detectBytes = 0;
    std::size_t dialogDetectBytes = 0;
    std::size_t dataEnd = 0;
    // PNG: the data and CRC of its critical chunks, where any change breaks a CRC libpng checks.
    std::vector<std::pair<std::size_t, std::size_t>> checked;
};

// The end of a GIF's first frame: the tool reads nothing after it.
std::size_t GifFirstFrameEnd(const Bytes& gif)
{
    std::size_t at = 13;
    if (gif[10] & 0x80)
        at += 3u << ((gif[10] & 7) + 1);
    auto skipSubBlocks = [&] {
        while (at < gif.size() && gif[at] != 0)
            at += gif[at] + 1u;
        return ++at;
    };
    while (at < gif.size()) {
        if (gif[at] == 0x21) {
            at += 2;
            skipSubBlocks();
        } else if (gif[at] == 0x2C) {
            const std::uint8_t packed = gif[at + 9];
            at += 10;
            if (packed & 0x80)
                at += 3u << ((packed & 7) + 1);
            ++at; // LZW minimum code size
            return std::min(skipSubBlocks(), gif.size());
        } else {
            break;
        }
    }
    return gif.size();
}

Anatomy Examine(const ValidFile& file)
{
    Anatomy a;
    const Bytes& b = file.bytes;
    switch (file.format) {
    case Format::Bmp:
        a.detectBytes = bmp::kHeadersSize; // both headers, for the bit count in the second
        a.dataEnd = b.size();
        break;
    case Format::Jpeg:
        a.detectBytes = 4; // the start marker and the next marker
        // For the dialog: start, APP0 marker, its length, "JFIF".
        a.dialogDetectBytes = b.size() >= 10 && b[3] == 0xE0 && std::equal(b.begin() + 6, b.begin() + 10, "JFIF") ? 10 : kNever;
        a.dataEnd = b.size() - 2; // the end marker
        break;
    case Format::Png:
        a.detectBytes = 8;
        a.dataEnd = b.size();
        for (const craft::PngChunk& chunk : craft::PngChunks(b)) {
            if (chunk.type == "IEND")
                a.dataEnd = chunk.offset;
            else if (chunk.type == "IHDR" || chunk.type == "PLTE" || chunk.type == "IDAT")
                a.checked.emplace_back(chunk.dataOffset(), chunk.end());
        }
        break;
    case Format::Gif:
        a.detectBytes = 6;
        a.dataEnd = GifFirstFrameEnd(b);
        break;
    }
    if (file.format != Format::Jpeg)
        a.dialogDetectBytes = a.detectBytes;
    return a;
}

// Where the damage starts: the spread of cuts and flips past the signature begins after the
// dialog's, so that it is the same for the dialog and the others.
std::size_t PastSignature(const Anatomy& a)
{
    return a.dialogDetectBytes == kNever ? a.detectBytes : a.dialogDetectBytes;
}

class Corpus {
public:
    void Add(std::string name, Bytes bytes, std::optional<Outcome> expected, bool dialogUnknown = false)
    {
        m_files.push_back({std::move(name), std::move(bytes), expected, dialogUnknown});
    }
    std::vector<HostileFile> Take() { return std::move(m_files); }

private:
    std::vector<HostileFile> m_files;
};

// Cuts everywhere detection looks and spread over the rest: each before the data ends is
// refused, as Unknown while the signature is incomplete.
void AddTruncations(Corpus& corpus, const ValidFile& file, const Anatomy& a)
{
    const std::size_t past = PastSignature(a);
    std::set<std::size_t> cuts = {0, a.detectBytes - 1, a.detectBytes, past - 1, past, a.dataEnd - 1};
    for (std::size_t at : {16, 32, 64, 200})
        cuts.insert(at);
    for (std::size_t k = 1; k < 10; ++k)
        cuts.insert(past + (a.dataEnd - past) * k / 10);
    for (std::size_t cut : cuts) {
        if (cut >= a.dataEnd)
            continue;
        corpus.Add(file.name + ".cut-" + std::to_string(cut),
                   Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                   cut < a.detectBytes ? Outcome::UnknownFormat : Outcome::DecodeFailed, cut < a.dialogDetectBytes);
    }
    // Only the trailer missing: whether that is damage enough is the decoder's call.
    if (a.dataEnd < file.bytes.size())
        corpus.Add(file.name + ".cut-" + std::to_string(a.dataEnd),
                   Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(a.dataEnd)), std::nullopt,
                   a.dialogDetectBytes == kNever);
}

void AddFlips(Corpus& corpus, const ValidFile& file, const Anatomy& a)
{
    auto flip = [&](std::size_t at, std::uint8_t mask, std::optional<Outcome> expected) {
        Bytes bytes = file.bytes;
        bytes[at] ^= mask;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".flip-%zu-%02x", at, mask);
        corpus.Add(file.name + suffix, std::move(bytes), expected, at < a.dialogDetectBytes);
    };
    // A signature byte, or the bit count of a bitmap, no longer matches.
    flip(0, 0x80, Outcome::UnknownFormat);
    if (file.format == Format::Jpeg) {
        flip(3, 0x80, Outcome::UnknownFormat); // the code of the marker after the start: no marker's
        if (a.dialogDetectBytes != kNever)
            flip(6, 0x80, std::nullopt); // "JFIF": only the dialog's signature; libjpeg skips the APP0
    } else {
        flip(file.format == Format::Bmp ? 28 : 4, 0x80, Outcome::UnknownFormat);
    }
    // A critical PNG chunk's CRC no longer matches (the bit depth, an IDAT byte, a CRC byte).
    for (std::size_t i = 0; i < a.checked.size(); ++i) {
        const auto [begin, end] = a.checked[i];
        flip(i == 0 ? begin + 8 : (begin + end) / 2, 0x01, Outcome::DecodeFailed);
        flip(end - 1, 0x10, Outcome::DecodeFailed);
    }
    // Anywhere past the signature: the image may still decode, with other colours.
    static const std::uint8_t kMasks[] = {0x01, 0x80, 0xFF, 0x10, 0x55, 0x02};
    const std::size_t past = PastSignature(a);
    for (std::size_t k = 0; k < 6; ++k)
        flip(past + (file.bytes.size() - past) * (2 * k + 1) / 12, kMasks[k], std::nullopt);
}

void AddPng(Corpus& c)
{
    constexpr int kRgb = 2, kRgba = 6;
    const Bytes smallData = craft::PngChunkBytes("IDAT", craft::Deflate(Bytes(1000, 0)));
    // Declared sizes over the kit's limit, up to the largest PNG allows; refused unread.
    const std::pair<std::uint32_t, std::uint32_t> huge[] = {
        {65535, 65535}, {4097, 4096}, {16777217, 1}, {2147483647u, 1}, {1, 2147483647u}, {2147483647u, 2147483647u}};
    for (auto [w, h] : huge)
        c.Add("png-" + std::to_string(w) + "x" + std::to_string(h) + ".png", craft::PngFile(craft::PngIhdr(w, h, 8, kRgb), smallData),
              Outcome::WrongDimensions);

    // The largest images the kit decodes, as RGB and as interlaced 16-bit RGBA: all zeros.
    c.Add("png-4096x4096-rgb.png",
          craft::PngFile(craft::PngIhdr(4096, 4096, 8, kRgb), craft::PngChunkBytes("IDAT", craft::ZlibZeros(4096ull * (1 + 4096 * 3)))),
          Outcome::WrongDimensions);
    const std::vector<std::size_t> passes = craft::Adam7PassBytes(4096, 4096, 64);
    c.Add("png-4096x4096-rgba16-interlaced.png",
          craft::PngFile(craft::PngIhdr(4096, 4096, 16, kRgba, true),
                         craft::PngChunkBytes("IDAT", craft::ZlibZeros(std::accumulate(passes.begin(), passes.end(), std::uint64_t{0})))),
          Outcome::WrongDimensions);

    // 120 x 32 whose data inflates to 2 GiB: damaged, refused without inflating it all.
    constexpr std::uint64_t kRowsAt = 32 * (1 + 120 * 3);
    c.Add("png-bomb-2gib.png",
          craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), craft::PngChunkBytes("IDAT", craft::ZlibZeros(2ull << 30))),
          Outcome::DecodeFailed);
    // A text chunk inflating to 1 GiB beside good pixels: never inflated, so it converts.
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    craft::Append(text, craft::ZlibZeros(1ull << 30));
    Bytes withText = craft::PngChunkBytes("zTXt", text);
    craft::Append(withText, craft::PngChunkBytes("IDAT", craft::ZlibZeros(kRowsAt)));
    c.Add("png-ztxt-bomb.png", craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), withText), Outcome::Success);
    // A plain one made the same way, to show the crafting itself is sound.
    c.Add("png-crafted-120x32.png",
          craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), craft::PngChunkBytes("IDAT", craft::ZlibZeros(kRowsAt))), Outcome::Success);

    // Damage libpng itself must catch.
    c.Add("png-no-idat.png", craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), {}), Outcome::DecodeFailed);
    c.Add("png-half-the-rows.png",
          craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), craft::PngChunkBytes("IDAT", craft::ZlibZeros(kRowsAt / 2))),
          Outcome::DecodeFailed);
    c.Add("png-zero-width.png", craft::PngFile(craft::PngIhdr(0, 32, 8, kRgb), smallData), Outcome::DecodeFailed);
    c.Add("png-bit-depth-7.png", craft::PngFile(craft::PngIhdr(120, 32, 7, kRgb), smallData), Outcome::DecodeFailed);
    Bytes badCrc = craft::PngFile(craft::PngIhdr(120, 32, 8, kRgb), craft::PngChunkBytes("IDAT", craft::ZlibZeros(kRowsAt)));
    badCrc[8 + 8 + 13 + 3] ^= 0x01;
    c.Add("png-ihdr-bad-crc.png", badCrc, Outcome::DecodeFailed);
}

// An interlaced PNG whose data stops in the middle of its fourth pass, every chunk intact.
void AddInterlacedCut(Corpus& c, const ValidFile& file)
{
    const Bytes rows = craft::InflateIdat(file.bytes);
    const std::vector<std::size_t> passes = craft::Adam7PassBytes(120, 32, 24);
    const std::size_t middle = passes[0] + passes[1] + passes[2] + passes[3] / 2;
    if (rows.size() != std::accumulate(passes.begin(), passes.end(), std::size_t{0}))
        throw std::runtime_error(file.name + " is not the interlaced 120 x 32 RGB image expected");
    Bytes ihdr;
    for (const craft::PngChunk& chunk : craft::PngChunks(file.bytes))
        if (chunk.type == "IHDR")
            ihdr.assign(file.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
                        file.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.end()));
    const Bytes idat = craft::PngChunkBytes(
        "IDAT", craft::Deflate(Bytes(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(middle)), false));
    c.Add("png-interlaced-cut-in-pass-4.png", craft::PngFile(ihdr, idat), Outcome::DecodeFailed);
}

void AddJpeg(Corpus& c)
{
    using craft::JpegLayout;
    const std::pair<std::uint16_t, std::uint16_t> huge[] = {{65535, 65535}, {65500, 65500}, {4097, 4096}, {65535, 1}};
    for (auto [w, h] : huge)
        c.Add("jpeg-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg", craft::FlatJpeg(JpegLayout{w, h, 3, true}),
              Outcome::WrongDimensions);

    struct Row {
        const char* name;
        JpegLayout layout;
        Outcome expected;
    };
    const Row rows[] = {
        // The largest the kit decodes, and progressive ones, which need libjpeg's whole-image store
        // (over its limit at 4096 x 4096, within it at 4000 x 4000 grey).
        {"jpeg-4096x4096-grey.jpg", {4096, 4096, 1}, Outcome::WrongDimensions},
        {"jpeg-4096x4096-444.jpg", {4096, 4096, 3, false}, Outcome::WrongDimensions},
        {"jpeg-4096x4096-progressive-420.jpg", {4096, 4096, 3, true, true}, Outcome::WrongDimensions},
        {"jpeg-4096x4096-progressive-444.jpg", {4096, 4096, 3, false, true}, Outcome::WrongDimensions},
        // Each scan walks every block again.
        {"jpeg-4000x4000-progressive-grey.jpg", {4000, 4000, 1, false, true}, Outcome::WrongDimensions},
        {"jpeg-4000x4000-100-scans.jpg", {4000, 4000, 1, false, true, 99}, Outcome::WrongDimensions},
        {"jpeg-4000x4000-101-scans.jpg", {4000, 4000, 1, false, true, 100}, Outcome::DecodeFailed},
        {"jpeg-120x32-2000-scans.jpg", {120, 32, 1, false, true, 1999}, Outcome::DecodeFailed},
        {"jpeg-zero-width.jpg", {0, 32, 3, true}, Outcome::DecodeFailed},
        // Made by hand, to show the crafting itself is sound.
        {"jpeg-crafted-120x32.jpg", {120, 32, 3, true}, Outcome::Success},
        {"jpeg-crafted-120x32-progressive.jpg", {120, 32, 3, true, true, 3}, Outcome::Success},
    };
    for (const Row& row : rows)
        c.Add(row.name, craft::FlatJpeg(row.layout), row.expected);

    // Headers, then the end marker where the scan should start.
    Bytes noScan = craft::FlatJpeg(JpegLayout{120, 32, 1});
    const Bytes kStartOfScan = {0xFF, 0xDA};
    noScan.erase(std::search(noScan.begin(), noScan.end(), kStartOfScan.begin(), kStartOfScan.end()), noScan.end());
    craft::Append(noScan, {0xFF, 0xD9});
    c.Add("jpeg-no-scan.jpg", noScan, Outcome::DecodeFailed);
}

void AddGif(Corpus& c)
{
    using craft::GifLayout;
    struct Row {
        const char* name;
        GifLayout layout;
        Outcome expected;
    };
    const Row rows[] = {
        {"gif-screen-65535x65535.gif", {65535, 65535, 0, 0, 1, 1}, Outcome::WrongDimensions},
        {"gif-screen-4097x4096.gif", {4097, 4096, 0, 0, 1, 1}, Outcome::WrongDimensions},
        {"gif-4096x4096.gif", {4096, 4096, 0, 0, 4096, 4096}, Outcome::WrongDimensions},
        {"gif-4096x4096-100-frames.gif", {4096, 4096, 0, 0, 4096, 4096, 100}, Outcome::WrongDimensions},
        // Frames that lie outside their logical screen, wholly or in part: painted clipped. The
        // first has too little data for the rows on the screen; of the next only the rows on
        // the screen are decoded.
        {"gif-frame-65535x65535.gif", {120, 32, 0, 0, 65535, 65535}, Outcome::DecodeFailed},
        {"gif-frame-65535x256.gif", {120, 32, 0, 0, 65535, 256}, Outcome::Success},
        {"gif-frame-partly-outside.gif", {120, 32, 100, 20, 120, 32}, Outcome::Success},
        {"gif-frame-outside.gif", {120, 32, 200, 100, 10, 10}, Outcome::Success},
        {"gif-frame-at-65535.gif", {120, 32, 65535, 0, 1, 1}, Outcome::Success},
        {"gif-zero-screen.gif", {0, 0, 0, 0, 1, 1}, Outcome::DecodeFailed},
        {"gif-crafted-120x32.gif", {120, 32, 0, 0, 120, 32}, Outcome::Success},
        {"gif-crafted-120x32-inner-frame.gif", {120, 32, 10, 5, 100, 20, 3}, Outcome::Success},
    };
    for (const Row& row : rows)
        c.Add(row.name, craft::FlatGif(row.layout), row.expected);

    // Interlaced, its last row on the screen comes after 2G pixels: refused before decoding.
    Bytes interlaced = craft::FlatGif({120, 32, 0, 0, 65535, 65535});
    interlaced[13 + 12 + 9] |= 0x40; // the frame descriptor's interlace flag
    c.Add("gif-frame-65535x65535-interlaced.gif", interlaced, Outcome::DecodeFailed);

    // A screen and no frame; a frame whose codes name entries that do not exist yet.
    Bytes noFrame = craft::FlatGif({120, 32, 0, 0, 1, 1, 0});
    c.Add("gif-no-frame.gif", noFrame, Outcome::DecodeFailed);
    Bytes badCodes = craft::FlatGif({120, 32, 0, 0, 120, 32});
    const std::size_t data = 13 + 12 + 10 + 1; // header, table, descriptor, code size
    std::fill(badCodes.begin() + static_cast<std::ptrdiff_t>(data + 1), badCodes.begin() + static_cast<std::ptrdiff_t>(data + 1 + std::min<std::size_t>(badCodes[data], 8)), 0xFF);
    badCodes[data + 1] = 0xFC; // clear, then code 7 of 3 bits: not defined yet
    c.Add("gif-undefined-code.gif", badCodes, Outcome::DecodeFailed);
}

void AddBmp(Corpus& c)
{
    const Bytes pixels(120 * 32 * 3, 0x40);
    constexpr std::uint32_t kRowsAt = bmp::kHeadersSize; // the rows right after the headers
    auto bitmap = [&](std::int32_t w, std::int32_t h, std::uint32_t offset, const Bytes& data) {
        Bytes b = craft::BmpHeaders(w, h, offset, static_cast<std::uint32_t>(bmp::kHeadersSize + data.size()));
        craft::Append(b, data);
        return b;
    };
    const std::pair<std::int32_t, std::int32_t> huge[] = {
        {65535, 65535}, {4097, 4096}, {2147483647, 1}, {120, -2147483647 - 1}, {120, 2147483647}};
    for (auto [w, h] : huge)
        c.Add("bmp-" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", bitmap(w, h, kRowsAt, pixels), Outcome::WrongDimensions);

    c.Add("bmp-crafted-120x32.bmp", bitmap(120, 32, kRowsAt, pixels), Outcome::Success);
    c.Add("bmp-offset-past-end.bmp", bitmap(120, 32, 0xFFFFFF00u, pixels), Outcome::DecodeFailed);
    c.Add("bmp-offset-one-row-short.bmp", bitmap(120, 32, kRowsAt + BitmapStride(120), pixels), Outcome::DecodeFailed);
    c.Add("bmp-height-past-end.bmp", bitmap(120, 3200, kRowsAt, pixels), Outcome::DecodeFailed);
    c.Add("bmp-height-33.bmp", bitmap(120, 33, kRowsAt, pixels), Outcome::DecodeFailed);
    c.Add("bmp-4096x4096-short.bmp", bitmap(4096, 4096, kRowsAt, pixels), Outcome::DecodeFailed);
    c.Add("bmp-zero-width.bmp", bitmap(0, 32, kRowsAt, pixels), Outcome::DecodeFailed);
    c.Add("bmp-negative-width.bmp", bitmap(-120, 32, kRowsAt, pixels), Outcome::DecodeFailed);
    Bytes hugeInfo = bitmap(120, 32, 0, pixels);
    StoreLE32(&hugeInfo.at(bmp::kInfoSizeAt), 0xFFFFFFFF); // the info header 4 GiB long, and no pixel offset
    c.Add("bmp-info-size-4g.bmp", hugeInfo, Outcome::DecodeFailed);
}
} // namespace

bool IsSourceOutcome(Outcome outcome)
{
    return outcome == Outcome::Success || outcome == Outcome::UnknownFormat || outcome == Outcome::DecodeFailed
        || outcome == Outcome::WrongDimensions;
}

std::vector<HostileFile> HostileCorpus()
{
    Corpus c;
    c.Add("empty", {}, Outcome::UnknownFormat);
    for (const ValidFile& file : corpus::ValidFiles()) {
        const Anatomy anatomy = Examine(file);
        AddTruncations(c, file, anatomy);
        AddFlips(c, file, anatomy);
        if (file.name == "png-rgb8-interlaced.png")
            AddInterlacedCut(c, file);
    }
    AddPng(c);
    AddJpeg(c);
    AddGif(c);
    AddBmp(c);
    return c.Take();
}

} // namespace hostile
