// Seed inputs that reach each option of the command line from the start, so that fuzzing begins
// with every way of running it rather than having to find the words first.
#include "CliSeeds.h"
#include "ConvertInput.h"

#include "cli/CommandLine.h"
#include "convert/panel/Orientation.h"
#include "convert/pixels/RawWords.h"

#include "tests/support/Fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace fuzzing {
namespace {
namespace fs = std::filesystem;

// A raw file's bytes, `words` words of `wordSize` bytes: each word differs from its neighbours.
std::vector<std::uint8_t> RawPattern(std::size_t words, std::size_t wordSize)
{
    std::vector<std::uint8_t> bytes(words * wordSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 251);
    return bytes;
}

// An animated 120 x 32 GIF: a full first frame, then smaller ones offset (one partly off the
// screen) with each disposal method, transparency and delays, as optimised animations are.
std::vector<std::uint8_t> AnimatedGif(const fs::path& folder)
{
    using fixtures::GifFrame;
    fixtures::GifImage gif;
    gif.screenWidth = 120;
    gif.screenHeight = 32;
    gif.backgroundIndex = 2;
    for (int i = 0; i < 8; ++i)
        gif.globalPalette.push_back({std::uint8_t(i * 32), std::uint8_t(255 - i * 30), std::uint8_t(i * 90 % 256)});
    const auto frame = [](std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height, int disposal,
                          int transparent, std::uint16_t delay) {
        GifFrame f;
        f.left = left;
        f.top = top;
        f.width = width;
        f.height = height;
        for (int i = 0; i < width * height; ++i)
            f.indices.push_back(static_cast<std::uint8_t>((i * 7 + left) % 8));
        f.disposal = disposal;
        f.transparentIndex = transparent;
        f.delay = delay;
        return f;
    };
    gif.frames = {frame(0, 0, 120, 32, 1, -1, 10), frame(10, 4, 30, 20, 2, 3, 0), frame(100, 20, 40, 20, 3, 5, 7),
                  frame(50, 8, 12, 12, 0, -1, 65535)};
    const std::string path = (folder / "animated.gif.tmp").string();
    std::vector<std::uint8_t> bytes;
    if (fixtures::WriteGif(path, gif))
        bytes = fixtures::ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// The byte kFormatNamed reads for the format of that name.
std::uint8_t FormatByte(const std::string& name)
{
    for (std::size_t i = 0; i < std::size(kFormatRows); ++i)
        if (name == kFormatRows[i].name)
            return static_cast<std::uint8_t>(i);
    std::fprintf(stderr, "make-seeds: no format %s\n", name.c_str());
    std::abort();
}

bool Write(const fs::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes, std::size_t& count)
{
    ++count;
    return fixtures::WriteBytes((folder / name).string(), bytes);
}
} // namespace

bool WriteConvertSeeds(const fs::path& folder, const std::vector<corpus::ValidFile>& files, std::size_t& count)
{
    // Each word of the table at least once, on images, raw files and the test card.
    const std::vector<std::vector<std::uint8_t>> onImages = {
        {kFormat18},
        {kCArray, kCHeader, kCSection, kCAlign, kDepfile, kCName},
        {kPreview, kPreviewScale, 1, kBigEndian, kFormat18Joined},
        {kTopDown, kBgr, kRotate90, kFlipHorizontal, kNoFixedBit, kRound},
        {kRotate180, kFlipVertical, kFormat18Short, kPreviewStdout, kSource},
        {kStandardStream, kTarget},
        {kStandardStream, kStandardStream, kRotate270},
        {kDither, kBackground, kFormat16},
        {kOutDir, kSource, kExt},
        {kEndOfOptions, kSource, kEmptyWord},
    };
    const std::vector<std::vector<std::uint8_t>> onRaw = {
        {kFromRaw},
        {kFromRaw, kStandardStream, kTarget, kCArray},
        {kFromRaw, kRotate90, kPreview, kTopDown},
        {kFromRaw, kSizeFromBytes, 15, 7, kFormat18, kBgr},
        {kFromRaw, kSizeTurned, kCArray, kCHeader, kNoFixedBit, kBigEndian},
    };
    // Each format of the table with the options that belong to it, and the combinations that
    // mean nothing with it, on an image with alpha.
    const auto f = FormatByte;
    const std::vector<std::vector<std::uint8_t>> inFormats = {
        {kFormatNamed, f("rgb565"), kBigEndian, kRowAlign, 2, kCArray, kCHeader},
        {kFormatNamed, f("rgb565"), kBottomUp},
        {kFormat16, kBottomUp},
        {kFormatNamed, f("rgb444"), kBgr, kRound, kPreview, kBottomUp},
        {kFormatNamed, f("rgb332"), kCArray, kDither},
        {kFormatNamed, f("rgb666"), kBgr, kPreview, kRotate90},
        {kFormatNamed, f("rgb888"), kRowAlign, 8, kCArray},
        {kFormatNamed, f("argb8888"), kPreview, kCArray, kBigEndian},
        {kFormatNamed, f("argb8565"), kBigEndian, kPreview},
        {kFormatNamed, f("rgb565a8"), kRowAlign, 3, kCArray, kCHeader, kPreview},
        {kFormatNamed, f("mono"), kPages, kPreview, kDither},
        {kFormatNamed, f("mono"), kBitOrderLsb, kInvert, kCArray},
        {kFormatNamed, f("mono"), kPages, kBitOrderMsb, kRowAlign, 1, kCArray},
        {kFormatNamed, f("gray2"), kBitOrderLsb, kRowAlign, 2, kPreview},
        {kFormatNamed, f("gray4"), kInvert, kPreview, kCArray, kRound},
        {kFormatNamed, f("gray8"), kTopDown, kDither},
        {kFormatNamed, f("gray8"), kBitOrderMsb},
        {kPages},
        {kInvert, kFormatNamed, f("rgb565")},
        {kTopDown, kBottomUp},
        {kFormatNamed, f("mono"), kPages, kBottomUp},
        {kFormatNamed, f("argb8888"), kBackground},
        {kFormatNamed, f("rgb888"), kBigEndian},
        {kFormatNamed, f("gray4"), kBgr},
        {kFormatNamed, f("rgb332"), kNoFixedBit},
        // LVGL images, and what LVGL fixes itself.
        {kFormatNamed, f("rgb565"), kLvgl9, kCArray, kCHeader, kPreview},
        {kFormatNamed, f("argb8888"), kLvgl9, kRowAlign, 4, kRotate90},
        {kFormatNamed, f("gray4"), kLvgl8, kDither, kCArray, kCSection},
        {kFormatNamed, f("argb8565"), kLvgl8, kBigEndian, kPreview},
        {kLvgl9},
        {kFormatNamed, f("mono"), kLvgl9, kPages},
        {kFormatNamed, f("rgb565"), kLvgl9, kBigEndian},
    };
    // Raw files of each layout, fitted to their length: partial bytes, partial pages, padding.
    const std::vector<std::vector<std::uint8_t>> onRawFormats = {
        {kFromRaw, kFormatNamed, f("mono"), kPages, kPreview},
        {kFromRaw, kFormatNamed, f("mono"), kPages, kSizeFromBytes, 9, 12, kCArray, kBitOrderMsb},
        {kFromRaw, kFormatNamed, f("gray2"), kInvert, kSizeFromBytes, 4, 8, kCArray},
        {kFromRaw, kFormatNamed, f("gray4"), kBitOrderLsb, kRowAlign, 3, kCArray, kCHeader},
        {kFromRaw, kFormatNamed, f("rgb565a8"), kRowAlign, 2, kPreview, kBigEndian, kSizeFromBytes, 12, 4},
        {kFromRaw, kFormatNamed, f("argb8565"), kCArray, kBigEndian, kRotate90},
        {kFromRaw, kFormatNamed, f("rgb888"), kSizeFromBytes, 14, 6, kPreview, kBottomUp},
        {kFromRaw, kFormat18, kRowAlign, 4, kCArray},
        {kFromRaw, kFormatNamed, f("gray2"), kLvgl9, kSizeFromBytes, 12, 4, kCArray},
        {kFromRaw, kFormatNamed, f("rgb565a8"), kLvgl8, kPreview},
    };
    const std::vector<std::vector<std::uint8_t>> alone = {
        {kTestCard},
        {kTestCard, kSizeFromBytes, 63, 47, kPreview, kRotate90},
        {kTestCard, kSizeLarge, kCArray, kFlipVertical, kRound},
        {kTestCard, kStandardStream, kFormat18},
        {kHelp},
        {kVersion},
        {kFreeValue, 1, 7, '1', '6', '0', 'x', '1', '2', '8', kTestCard},
        {kFreeValue, 2, 4, 'l', 'o', 'g', 'o', kCArray},
        {kTestCard, kFormatNamed, f("mono"), kPages, kSizeFromBytes, 127, 63, kPreview},
        {kTestCard, kFormatNamed, f("argb8888"), kCArray, kRowAlign, 4},
        {kTestCard, kFormatNamed, f("gray4"), kDither, kPreview, kInvert},
        {kFreeValue, 11, 1, '3', kTestCard},
        {kFreeValue, 10, 3, 'm', 's', 'b', kFormatNamed, f("gray2"), kTestCard},
        {kTestCard, kFormatNamed, f("gray8"), kLvgl9, kCArray, kCHeader, kDepfile},
        {kTestCard, kFormatNamed, f("rgb565"), kLvgl8, kSizeFromBytes, 255, 7, kOutDir},
    };

    bool ok = true;
    std::set<corpus::Format> withOptions;
    for (const corpus::ValidFile& file : files) {
        ok = ok && Write(folder, file.name, EncodeConvertInput({}, false, file.bytes), count);
        if (!file.convertible)
            continue;
        // Every option on one file of each format; blending and dithering on every file, as
        // only those with transparency reach the blend.
        if (withOptions.insert(file.format).second) {
            for (std::size_t i = 0; i < onImages.size(); ++i)
                ok = ok && Write(folder, file.name + ".words" + std::to_string(i), EncodeConvertInput(onImages[i], false, file.bytes), count);
        } else {
            ok = ok && Write(folder, file.name + ".blend", EncodeConvertInput({kDither, kBackground}, false, file.bytes), count);
        }
    }
    for (std::size_t i = 0; i < onRaw.size(); ++i)
        ok = ok && Write(folder, "raw.words" + std::to_string(i), EncodeConvertInput(onRaw[i], true, RawPattern(120 * 32, 2)), count);
    for (std::size_t i = 0; i < onRawFormats.size(); ++i)
        ok = ok && Write(folder, "raw.formats" + std::to_string(i),
                         EncodeConvertInput(onRawFormats[i], true, RawPattern(120 * 32, 4)), count);
    const corpus::ValidFile* withAlpha = nullptr;
    for (const corpus::ValidFile& file : files)
        if (file.name == "png-rgba8.png" || (!withAlpha && file.convertible))
            withAlpha = &file;
    for (std::size_t i = 0; withAlpha && i < inFormats.size(); ++i)
        ok = ok && Write(folder, "formats.words" + std::to_string(i),
                         EncodeConvertInput(inFormats[i], false, withAlpha->bytes), count);
    for (std::size_t i = 0; i < alone.size(); ++i)
        ok = ok && Write(folder, "alone.words" + std::to_string(i), EncodeConvertInput(alone[i], false, {}), count);
    // Animations: every output with --frames, and frames read back.
    const std::vector<std::vector<std::uint8_t>> onFrames = {
        {kFrames},
        {kFrames, kCArray, kCHeader, kDepfile},
        {kFrames, kOutDir, kDepfile},
        {kFrames, kFormatNamed, f("argb8888"), kPreview, kStandardStream, kTarget},
        {kFrames, kBackground, kDither, kRotate90, kPreview},
        {kFrames, kFormatNamed, f("rgb565"), kLvgl9, kCArray, kCHeader},
        {kFrames, kFormatNamed, f("gray4"), kLvgl8, kOutDir},
        {kFrames, kFormatNamed, f("mono"), kPages, kCArray},
        {kFrames, kFormatNamed, f("rgb565"), kLvgl9},
    };
    const std::vector<std::uint8_t> animated = AnimatedGif(folder);
    ok = ok && !animated.empty();
    for (std::size_t i = 0; i < onFrames.size(); ++i)
        ok = ok && Write(folder, "frames.words" + std::to_string(i), EncodeConvertInput(onFrames[i], false, animated), count);
    const std::vector<std::vector<std::uint8_t>> onRawFrames = {
        {kFrames, kFromRaw, kFrameCount, 2, kPreview},
        {kFrames, kFromRaw, kFrameCount, 3, kFormatNamed, f("gray2"), kSizeFromBytes, 9, 5, kCArray, kCHeader},
        {kFrames, kFromRaw},
        {kFrameCount, 1},
    };
    for (std::size_t i = 0; i < onRawFrames.size(); ++i)
        ok = ok && Write(folder, "raw.frames" + std::to_string(i), EncodeConvertInput(onRawFrames[i], true, RawPattern(120 * 32 * 4, 2)), count);
    // Compressed blocks: every output of both methods, and blocks read back (fitted: compressed).
    const std::vector<std::vector<std::uint8_t>> compressed = {
        {kCompressRle},
        {kCompressLz4, kCArray, kCHeader},
        {kCompressRle, kFormatNamed, f("rgb565a8"), kLvgl9, kPreview},
        {kCompressLz4, kFormatNamed, f("gray4"), kLvgl9, kCArray, kCHeader},
        {kCompressRle, kFormatNamed, f("rgb888"), kOutDir, kDepfile},
        {kCompressLz4, kFormatNamed, f("argb8888"), kStandardStream, kTarget},
    };
    for (std::size_t i = 0; withAlpha && i < compressed.size(); ++i)
        ok = ok && Write(folder, "compress.words" + std::to_string(i), EncodeConvertInput(compressed[i], false, withAlpha->bytes), count);
    const std::vector<std::vector<std::uint8_t>> compressedRaw = {
        {kFromRaw, kCompressRle, kPreview},
        {kFromRaw, kCompressLz4, kFormatNamed, f("argb8888"), kLvgl9, kCArray},
        {kFromRaw, kCompressRle, kFormatNamed, f("mono"), kLvgl9, kPreview},
    };
    for (std::size_t i = 0; i < compressedRaw.size(); ++i)
        ok = ok && Write(folder, "compress.raw" + std::to_string(i), EncodeConvertInput(compressedRaw[i], true, RawPattern(120 * 32 * 4, 3)), count);
    return ok;
}

bool WriteWebSeeds(const fs::path& folder, const std::vector<corpus::ValidFile>& files, std::size_t& count)
{
    using namespace std::string_literals;
    // Names as a browser may give them (two the tool would read as standard input and an option,
    // were they passed bare, and some the job's own files have), some with the extension field
    // after a NUL (WebFuzzer.cpp), and the words that change what the page does.
    const std::string names[] = {"logo.png", "", ".", "..", "../../etc/passwd", "C:\\Users\\me\\logo.bmp",
                                 "photos/", "name with spaces.gif", "\xC3\xBC" "ber.jpg", "cut\0\0here.png"s, "-", "-V",
                                 "logo.png\0bin"s, "LOGO.BIN\0.bin"s, "logo.png\0a/b"s, "logo.png\0."s,
                                 // Names of the job's own folders and files.
                                 "out", "photos/out", "in", "preview.png", "preview.png\0png"s};
    const std::vector<std::vector<std::uint8_t>> wordSets = {
        {}, {kCArray, kFormat18}, {kOutDir}, {kHelp}, {kVersion}, {kPreviewStdout}, {kStandardStream},
        {kTestCard}, {kFromRaw}, {kCArray, kCHeader}, {kSizeTurned, kRotate90},
        {kFormatNamed, FormatByte("mono"), kPages}, {kFormatNamed, FormatByte("argb8888"), kCArray},
    };
    const corpus::ValidFile* image = nullptr;
    for (const corpus::ValidFile& file : files)
        if (file.convertible && !image)
            image = &file;
    bool ok = image != nullptr;
    for (std::size_t n = 0; ok && n < std::size(names); ++n) {
        for (std::size_t w = 0; w < wordSets.size(); ++w) {
            // The first byte: bit 7 asks for the preview, the rest is the name's length.
            std::vector<std::uint8_t> input(names[n].begin(), names[n].end());
            input.insert(input.begin(), static_cast<std::uint8_t>((w % 2 ? 0x80 : 0) | names[n].size()));
            const std::vector<std::uint8_t> rest = EncodeConvertInput(wordSets[w], false, image->bytes);
            input.insert(input.end(), rest.begin(), rest.end());
            ok = ok && Write(folder, "web" + std::to_string(n) + "." + std::to_string(w), input, count);
        }
    }
    return ok;
}

bool WriteRawSeeds(const fs::path& folder, std::size_t& count)
{
    // The header bytes of RawFuzzer.cpp: flags (bit 0 the format's lowest bit), turn and preview,
    // width - 1, height - 1, the rest of the format and its layout, the row alignment's power of
    // two; each seed with a file of its layout's length.
    struct Seed {
        const char* format;
        std::uint8_t flags, turn, width, height, layout, alignShift;
    };
    constexpr std::uint8_t lsb = 0x08, pages = 0x10, invert = 0x20, lvgl8 = 0x40, lvgl9 = 0x80;
    const Seed seeds[] = {
        {"16", 0x00, 0x00, 119, 31, 0, 0},    // as the dialog writes
        {"18", 0x03, 0x10, 119, 31, 0, 0},    // 18-bit, big-endian, preview
        {"16", 0x3C, 0x25, 15, 7, 0, 0},      // BGR, no fixed bit, round, top-down; turned 90, mirrored, preview x2
        {"18", 0x81, 0x47, 31, 119, 0, 0},    // C array with header, section and alignment; turned 270, mirrored
        {"16", 0x40, 0x9A, 0, 0, 0, 0},       // 1 x 1 fitted, through standard input, turned 180
        {"16", 0x80, 0x00, 4, 2, 0, 3},       // rows of 5 words aligned to 8 bytes (16), C array
        {"rgb565", 0x82, 0x10, 14, 7, 0, 2},  // big-endian, rows of 15 words aligned to 4 bytes, C array, preview
        {"rgb444", 0x34, 0x21, 31, 15, 0, 0}, // BGR, round, top-down, turned 90, preview x2
        {"rgb332", 0x80, 0x40, 9, 9, 0, 0},   // C array in a section
        {"rgb666", 0x00, 0x21, 19, 3, 0, 0},  // turned 90, preview x2
        {"rgb888", 0x00, 0x80, 4, 3, 0, 8},   // rows padded to 256 bytes, through standard input
        {"argb8888", 0x82, 0x10, 7, 7, 0, 0}, // big-endian, C array, preview
        {"argb8565", 0x06, 0x10, 6, 4, 0, 0}, // big-endian, BGR, preview
        {"rgb565a8", 0x80, 0x10, 12, 5, 0, 2}, // planes of rows aligned to 4 bytes (28, then 14), C array, preview
        {"mono", 0x00, 0x10, 19, 12, pages | lsb, 0}, // a last page of 5 rows, preview
        {"mono", 0x80, 0x00, 8, 15, pages, 1},        // pages, top pixel in bit 7, aligned to 2 bytes, C array
        {"mono", 0x20, 0x10, 12, 2, invert, 0},       // rows of 13 pixels, inverted, preview
        {"gray2", 0x80, 0x10, 4, 2, lsb | invert, 0}, // a partial byte filled from bit 0, C array, preview
        {"gray4", 0x00, 0x33, 6, 9, 0, 0},            // turned 270, preview x3
        {"gray8", 0x90, 0x80, 10, 4, invert, 4},      // round, inverted, rows aligned to 16 bytes, C array, standard input
        // LVGL images, fitted: the header and palette in front of the pixels.
        {"rgb565", 0xC0, 0x10, 14, 7, lvgl9, 0},      // version 9, C source, preview
        {"rgb565a8", 0x40, 0x01, 12, 5, lvgl9, 3},    // version 9, planes of rows aligned to 8 bytes, turned 90
        {"gray4", 0xC0, 0x40, 6, 9, lvgl9, 2},        // version 9, a 16-entry palette, C source in a section
        {"argb8565", 0x42, 0x90, 6, 4, lvgl8, 0},     // version 8.3, 16-bit swap, standard input, preview
        {"gray8", 0xC0, 0x00, 3, 2, lvgl8, 0},        // version 8.3, a 256-entry palette, C source
    };
    bool ok = true;
    for (std::size_t i = 0; i < std::size(seeds); ++i) {
        const Seed& seed = seeds[i];
        const std::uint8_t row = FormatByte(seed.format);
        std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(seed.flags | (row & 1)), seed.turn, seed.width,
                                           seed.height, static_cast<std::uint8_t>(seed.layout | row >> 1), seed.alignShift};
        PanelFit panel;
        panel.pages = (seed.layout & pages) != 0;
        panel.rowAlign = 1u << seed.alignShift;
        const Geometry size{seed.width + 1u, seed.height + 1u};
        const Rotation turn = static_cast<Rotation>(seed.turn & 0x03);
        const std::uint64_t length = ShapeOf(kFormatRows[row].format, OrientedGeometry(size, turn), panel).length;
        std::vector<std::uint8_t> raw = RawPattern(static_cast<std::size_t>(length), 1);
        input.insert(input.end(), raw.begin(), raw.end());
        ok = ok && Write(folder, "raw" + std::to_string(i), input, count);
    }
    return ok;
}

bool WriteArgsSeeds(const fs::path& folder, std::size_t& count)
{
    std::vector<std::vector<std::string>> lists = {
        {"logo.png", "logo.raw"},
        {"-", "-"},
        {"--from-raw", "old.raw", "--preview", "old.png", "--c-array", "old.c"},
        {"--lvgl", "9", "-f", "rgb565", "--c-array", "--c-header", "logo.h", "logo.png", "logo.c"},
        {"--test-card", "--size", "64x48", "card.raw", "--depfile", "card.d"},
        {"--out-dir", "out", "logo.png", "logo.png"},
        {"--help"},
        {"-f", "mono", "--pages", "--preview", "logo-preview.png", "logo.png", "logo.raw"},
        {"--from-raw", "-f", "gray8", "--size", "240x32", "--invert", "old.raw", "--c-array", "old.c"},
        {"-f", "gray4", "--bit-order", "lsb", "--row-align", "4", "logo.png", "logo.raw"},
        {"-f", "argb8888", "--bottom-up", "-", "-"},
    };
    // Every example of --help, with paths into the folder.
    std::istringstream help(HelpText());
    const std::string marker = "e.g.  pelmorin-cli ";
    for (std::string line; std::getline(help, line);) {
        const std::size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + marker.size()));
        lists.emplace_back();
        for (std::string word; words >> word;) {
            for (char& c : word)
                if (c == '/')
                    c = '-';
            lists.back().push_back(word);
        }
    }
    bool ok = true;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::vector<std::uint8_t> input;
        for (std::size_t w = 0; w < lists[i].size(); ++w) {
            if (w > 0)
                input.push_back(0);
            input.insert(input.end(), lists[i][w].begin(), lists[i][w].end());
        }
        ok = ok && Write(folder, "args" + std::to_string(i), input, count);
    }

    // The dictionary: every spelling of every option, their values and the folder's files.
    std::string dictionary = "# Words of pelmorin-cli's command line, for libFuzzer's -dict (made by make-seeds).\n"
                             "separator=\"\\x00\"\n";
    std::vector<std::string> words = OptionSpellings();
    words.insert(words.end(), {"16", "18", "120x32", "32x120", "1x1", "90", "180", "270", "horizontal", "vertical",
                               "ff8000", "#000000", "32", "4096", "64", "raw", ".extflash", "logo.png", "old.raw",
                               "out", "-", "--", "=", "msb", "lsb", "1", "4", "256", "240x32"});
    for (const FormatRow& row : kFormatRows)
        if (row.named)
            words.push_back(row.name);
    for (std::size_t i = 0; i < words.size(); ++i)
        dictionary += "word" + std::to_string(i) + "=\"" + words[i] + "\"\n";
    return ok && fixtures::WriteBytes((folder.parent_path() / "args.dict").string(),
                                      std::vector<std::uint8_t>(dictionary.begin(), dictionary.end()));
}

} // namespace fuzzing
