// The whole-conversion fuzz target's input: a short prefix that picks pelmorin-cli's words from a
// table, then the bytes of the source (an image, or a raw file for --from-raw). The seed maker
// writes inputs in the same form.
//
//   byte 0      bits 0-3: how many words follow (0-15); bit 4: fit the bytes to --from-raw
//   words       one byte each, a Word; some read one or more bytes after it
//   the rest    the source's bytes, in the source file and on standard input alike
//
// A byte names the word of its number; bytes past the table wrap onto its first kFirstWordCount
// words, as every byte did before the table grew, so the kept corpus and regressions keep their
// words.
//
// When no word names a path, SOURCE TARGET follow the options (TARGET alone after --test-card).
// Option words after "--" are paths too, relative ones: the run's folder is the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

enum Word : std::uint8_t {
    kFormat16,       // -f 16
    kFormat18,       // -f 18
    kFormat18Joined, // --format=18
    kFormat18Short,  // -f18
    kSizeFromBytes,  // --size WxH, W and H each 1 + the next byte
    kSizeTurned,     // --size 32x120
    kSizeLarge,      // --size 320x240
    kBigEndian,
    kCArray,
    kCName,          // --c-name splash_screen
    kCHeader,        // --c-header HEADER
    kCSection,       // --c-section .extflash.images
    kCAlign,         // --c-align 32
    kDepfile,        // --depfile DEPFILE
    kDither,
    kBackground,     // --background ff8000
    kPreview,        // --preview PREVIEW
    kPreviewStdout,  // --preview -
    kPreviewScale,   // --preview-scale N, N the next byte (so also 0 and over the limit)
    kFromRaw,
    kTopDown,
    kBgr,
    kRotate90,
    kRotate180,
    kRotate270,
    kFlipHorizontal,
    kFlipVertical,
    kNoFixedBit,
    kRound,
    kTestCard,
    kOutDir,         // --out-dir OUTDIR
    kExt,            // --ext raw
    kSource,         // SOURCE
    kStandardStream, // -
    kTarget,         // TARGET
    kEmptyWord,      // ""
    kEndOfOptions,   // --
    kHelp,
    kVersion,
    kFreeValue,      // an option that takes no path (next byte), with a value of the next bytes
                     // (a length byte, then that many; cut at a NUL, as a command line would);
                     // nothing after "--", where they would be paths
    // The formats of display libraries and their layout options. Their bytes named the first
    // words before the table grew (40 was -f 16, 44 --size from bytes, 45 --size 32x120), so they
    // are ordered for kept inputs to change least: --bottom-up, nothing new for 16, takes -f 16's
    // byte; words that read a byte and leave 16 and 18 valid take the two --size ones.
    kBottomUp,
    kBitOrderMsb,    // --bit-order msb
    kBitOrderLsb,    // --bit-order lsb
    kPages,
    kRowAlign,       // --row-align 2^(the next byte modulo 9): 1 to 256
    kFormatNamed,    // -f NAME, NAME the format table's row of the next byte (modulo the rows)
    kInvert,
    kLvgl8,          // --lvgl 8
    kLvgl9,          // --lvgl 9
    kFrames,         // --frames
    kFrameCount,     // --frame-count N, N 1 + the next byte modulo 4
    kCompressRle,    // --compress rle
    kCompressLz4,    // --compress lz4
    kWordCount
};

// The words the table had before the formats' own: bytes from kWordCount up wrap onto these.
constexpr std::uint8_t kFirstWordCount = kBottomUp;

constexpr std::uint8_t kFitRaw = 0x10;

// The paths the words name, in a folder of the fuzz target's own.
struct ConvertPaths {
    std::string source, target, header, preview, depfile, outDir;
};

struct ConvertInput {
    std::vector<std::string> args;
    bool fitRaw = false;
    // The index in args of each "-" the prefix gave as a path (not as --preview's value).
    std::vector<std::size_t> streamWords;
    std::vector<std::uint8_t> source;
};

// addPaths false: the words alone, without the SOURCE TARGET that follow them otherwise.
ConvertInput DecodeConvertInput(const std::uint8_t* data, std::size_t size, const ConvertPaths& paths,
                                bool addPaths = true);

// An input of these words (with the bytes some of them read) and source bytes.
std::vector<std::uint8_t> EncodeConvertInput(const std::vector<std::uint8_t>& words, bool fitRaw,
                                             const std::vector<std::uint8_t>& source);

} // namespace fuzzing
