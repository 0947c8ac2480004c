// Decoding and encoding the whole-conversion fuzz target's prefix of words.
#include "ConvertInput.h"

#include "convert/pixels/Format.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace fuzzing {
namespace {
// Options whose values are no paths: any text may go there without the run writing elsewhere.
// Bytes past the end wrap onto the first ten, as before the table grew.
const char* const kValueOptions[] = {
    "-f", "--size", "--c-name", "--c-section", "--c-align", "--background",
    "--preview-scale", "--rotate", "--flip", "--ext", "--bit-order", "--row-align", "--lvgl", "--frame-count",
    "--compress",
};
// The length the table had before it grew, fixed apart from std::size so that appended options
// leave bytes 0 to 9 and the wrapping of high bytes alone.
constexpr std::size_t kFirstValueOptions = 10;

const char* ValueOption(std::uint8_t byte)
{
    // With 15 entries, byte 12 gives "--lvgl" directly, while byte 15 wraps to 15 % 10 = 5,
    // "--background".
    return kValueOptions[byte < std::size(kValueOptions) ? byte : byte % kFirstValueOptions];
}

// Maps any byte to a word below kWordCount. With 53 words, 40 of them from before the table grew,
// byte 52 is kCompressLz4 and byte 53 wraps to 13, kDepfile.
Word WordOf(std::uint8_t byte)
{
    return static_cast<Word>(byte < kWordCount ? byte : byte % kFirstWordCount);
}

// Reads the prefix's bytes one at a time; past the end it gives zeros and counts them.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    // Since the position advances even past the end, it can exceed size; compare the two before
    // subtracting them or forming a pointer.
    std::uint8_t Next() { return at < size ? data[at++] : (++at, std::uint8_t(0)); }
};

// Appends the words of one table entry, noting a path among them and the test card.
void AppendWords(Word word, Reader& in, const ConvertPaths& paths, ConvertInput& input, bool& pathGiven,
                 bool& testCard, bool& optionsEnded)
{
    std::vector<std::string>& args = input.args;
    auto add = [&](std::initializer_list<std::string> words) { args.insert(args.end(), words); };
    switch (word) {
    case kFormat16: add({"-f", "16"}); break;
    case kFormat18: add({"-f", "18"}); break;
    case kFormat18Joined: add({"--format=18"}); break;
    case kFormat18Short: add({"-f18"}); break;
    case kSizeFromBytes: {
        // Separate declarators fix the order of the reads, width first. Bytes 0 and 255 give
        // "1x256".
        const unsigned width = 1u + in.Next(), height = 1u + in.Next();
        add({"--size", std::to_string(width) + "x" + std::to_string(height)});
        break;
    }
    case kSizeTurned: add({"--size", "32x120"}); break;
    case kSizeLarge: add({"--size", "320x240"}); break;
    case kBigEndian: add({"--big-endian"}); break;
    case kCArray: add({"--c-array"}); break;
    case kCName: add({"--c-name", "splash_screen"}); break;
    case kCHeader: add({"--c-header", paths.header}); break;
    case kCSection: add({"--c-section", ".extflash.images"}); break;
    case kCAlign: add({"--c-align", "32"}); break;
    case kDepfile: add({"--depfile", paths.depfile}); break;
    case kDither: add({"--dither"}); break;
    case kBackground: add({"--background", "ff8000"}); break;
    case kPreview: add({"--preview", paths.preview}); break;
    case kPreviewStdout: add({"--preview", "-"}); break;
    case kPreviewScale: add({"--preview-scale", std::to_string(in.Next())}); break;
    case kFromRaw: add({"--from-raw"}); break;
    case kTopDown: add({"--top-down"}); break;
    case kBgr: add({"--bgr"}); break;
    case kRotate90: add({"--rotate", "90"}); break;
    case kRotate180: add({"--rotate", "180"}); break;
    case kRotate270: add({"--rotate", "270"}); break;
    case kFlipHorizontal: add({"--flip", "horizontal"}); break;
    case kFlipVertical: add({"--flip", "vertical"}); break;
    case kNoFixedBit: add({"--no-fixed-bit"}); break;
    case kRound: add({"--round"}); break;
    case kTestCard:
        add({"--test-card"});
        testCard = true;
        break;
    case kOutDir: add({"--out-dir", paths.outDir}); break;
    case kExt: add({"--ext", "raw"}); break;
    case kSource:
        add({paths.source});
        pathGiven = true;
        break;
    case kStandardStream:
        // Taken before the word is appended, so the index is that of the "-" itself.
        input.streamWords.push_back(args.size());
        add({"-"});
        pathGiven = true;
        break;
    case kTarget:
        add({paths.target});
        pathGiven = true;
        break;
    case kEmptyWord:
        // An empty word counts as a path, which keeps the decoder from adding SOURCE and TARGET.
        add({""});
        pathGiven = true;
        break;
    case kEndOfOptions:
        add({"--"});
        // Only kFreeValue looks at this; the other words are appended as usual after "--".
        optionsEnded = true;
        break;
    case kHelp: add({"--help"}); break;
    case kVersion: add({"-V"}); break;
    case kFreeValue: {
        const char* option = ValueOption(in.Next());
        std::string value;
        // At most 255 bytes. If the input ends early the rest are zeros, which the cut at the
        // first NUL removes again.
        for (std::size_t length = in.Next(); length > 0; --length)
            value += static_cast<char>(in.Next());
        // Without a NUL, find gives npos and the whole value stays.
        value = value.substr(0, value.find('\0'));
        // After "--" the text would be a path, which could lead anywhere.
        if (!optionsEnded)
            add({option, value});
        break;
    }
    case kFormatNamed: add({"-f", kFormatRows[in.Next() % std::size(kFormatRows)].name}); break;
    case kBitOrderMsb: add({"--bit-order", "msb"}); break;
    case kBitOrderLsb: add({"--bit-order", "lsb"}); break;
    case kPages: add({"--pages"}); break;
    case kInvert: add({"--invert"}); break;
    case kBottomUp: add({"--bottom-up"}); break;
    // The modulo binds before the shift: byte 13 gives 13 % 9 = 4, so 1 << 4 = 16.
    case kRowAlign: add({"--row-align", std::to_string(1u << in.Next() % 9)}); break;
    case kLvgl8: add({"--lvgl", "8"}); break;
    case kLvgl9: add({"--lvgl", "9"}); break;
    case kFrames: add({"--frames"}); break;
    case kFrameCount: add({"--frame-count", std::to_string(1 + in.Next() % 4)}); break;
    case kCompressRle: add({"--compress", "rle"}); break;
    case kCompressLz4: add({"--compress", "lz4"}); break;
    // WordOf never returns this; the case only completes the switch.
    case kWordCount: break;
    }
}
} // namespace

// Accepts input of any length: empty data reads as a header of 0, so no words, the default paths
// if asked for, and no source bytes.
ConvertInput DecodeConvertInput(const std::uint8_t* data, std::size_t size, const ConvertPaths& paths, bool addPaths)
{
    ConvertInput input;
    Reader in{data, size};
    const std::uint8_t header = in.Next();
    input.fitRaw = (header & kFitRaw) != 0;
    bool pathGiven = false, testCard = false, optionsEnded = false;
    // Header 0x13 means three words with fitRaw set; bits 5 to 7 are ignored. Words missing from a
    // short input read as byte 0, "-f 16".
    for (unsigned count = header & 0x0Fu; count > 0; --count)
        AppendWords(WordOf(in.Next()), in, paths, input, pathGiven, testCard, optionsEnded);
    // One path of any kind, even a lone TARGET, suppresses both defaults.
    if (addPaths && !pathGiven) {
        if (!testCard)
            input.args.push_back(paths.source);
        input.args.push_back(paths.target);
    }
    // Needed because the words may have read beyond the end, where data + in.at would be no valid
    // pointer.
    if (in.at < size)
        input.source.assign(data + in.at, data + size);
    return input;
}

// The words must come with all the bytes they read; if some are lacking, the decoder takes them
// from the start of the source instead.
std::vector<std::uint8_t> EncodeConvertInput(const std::vector<std::uint8_t>& words, bool fitRaw,
                                             const std::vector<std::uint8_t>& source)
{
    // Counts the words by reading them as the decoder does.
    unsigned count = 0;
    // Counts words, not bytes: {4, 31, 119, 7} is two, --size 32x120 and --big-endian.
    for (std::size_t at = 0; at < words.size(); ++count) {
        // The position is already past the word's own byte, so the cases skip only what follows
        // it. They must match the in.Next() calls in AppendWords: a new word that reads bytes
        // needs a case here, or its operands are counted as words.
        switch (WordOf(words[at++])) {
        case kSizeFromBytes: at += 2; break;
        case kPreviewScale:
        case kFormatNamed:
        case kFrameCount:
        case kRowAlign: at += 1; break;
        // Here at is the option byte and at + 1 the length: for {39, 0, 2, '1', '6'}, at goes from
        // 1 to 1 + 2 + 2 = 5, the end. The bounds check covers a list that stops before the
        // length.
        case kFreeValue: at += 2 + (at + 1 < words.size() ? words[at + 1] : 0); break;
        default: break;
        }
    }
    // The count has four bits; 16 would be 0x10, the fitRaw bit, and read back as no words.
    if (count > 0x0F) {
        std::fprintf(stderr, "a convert input holds at most 15 words, not %u\n", count);
        std::abort();
    }
    std::vector<std::uint8_t> input;
    input.push_back(static_cast<std::uint8_t>(count | (fitRaw ? kFitRaw : 0)));
    input.insert(input.end(), words.begin(), words.end());
    input.insert(input.end(), source.begin(), source.end());
    return input;
}

} // namespace fuzzing
