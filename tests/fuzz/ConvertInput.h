// The whole-conversion fuzz target's input: a short prefix that picks pelmorin-cli's words from a
// table, then the bytes of the source (an image, or a raw file for --from-raw). The seed maker
// writes inputs in the same form.
//
//   byte 0      bits 0-3: how many words follow (0-15); bit 4: fit the bytes to --from-raw
//   words       one byte each, a Word (modulo kWordCount); some read one or more bytes after it
//   the rest    the source's bytes, in the source file and on standard input alike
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
    kWordCount
};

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
