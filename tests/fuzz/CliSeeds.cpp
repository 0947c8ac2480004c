// Seed inputs that reach each option of the command line from the start, so that fuzzing begins
// with every way of running it rather than having to find the words first.
#include "CliSeeds.h"
#include "ConvertInput.h"

#include "cli/CommandLine.h"

#include "tests/support/Fixtures.h"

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
    const std::vector<std::vector<std::uint8_t>> alone = {
        {kTestCard},
        {kTestCard, kSizeFromBytes, 63, 47, kPreview, kRotate90},
        {kTestCard, kSizeLarge, kCArray, kFlipVertical, kRound},
        {kTestCard, kStandardStream, kFormat18},
        {kHelp},
        {kVersion},
        {kFreeValue, 1, 7, '1', '6', '0', 'x', '1', '2', '8', kTestCard},
        {kFreeValue, 2, 4, 'l', 'o', 'g', 'o', kCArray},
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
    for (std::size_t i = 0; i < alone.size(); ++i)
        ok = ok && Write(folder, "alone.words" + std::to_string(i), EncodeConvertInput(alone[i], false, {}), count);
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
    // The header bytes of RawFuzzer.cpp: flags, turn and preview, width - 1, height - 1.
    struct Seed {
        std::uint8_t flags, turn, width, height;
        std::size_t wordSize;
    };
    const Seed seeds[] = {
        {0x00, 0x00, 119, 31, 2},   // as the dialog writes
        {0x03, 0x10, 119, 31, 4},   // 18-bit, big-endian, preview
        {0x3C, 0x25, 15, 7, 2},     // BGR, no fixed bit, round, top-down; turned 90, mirrored, preview x2
        {0x81, 0x47, 31, 119, 4},   // C array with header, section and alignment; turned 270, mirrored
        {0x40, 0x9A, 0, 0, 2},      // 1 x 1 fitted, through standard input, turned 180
    };
    bool ok = true;
    for (std::size_t i = 0; i < std::size(seeds); ++i) {
        const Seed& seed = seeds[i];
        std::vector<std::uint8_t> input = {seed.flags, seed.turn, seed.width, seed.height};
        const std::vector<std::uint8_t> raw = RawPattern(std::size_t{seed.width + 1u} * (seed.height + 1u), seed.wordSize);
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
        {"--test-card", "--size", "64x48", "card.raw", "--depfile", "card.d"},
        {"--out-dir", "out", "logo.png", "logo.png"},
        {"--help"},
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
                               "out", "-", "--", "="});
    for (std::size_t i = 0; i < words.size(); ++i)
        dictionary += "word" + std::to_string(i) + "=\"" + words[i] + "\"\n";
    return ok && fixtures::WriteBytes((folder.parent_path() / "args.dict").string(),
                                      std::vector<std::uint8_t>(dictionary.begin(), dictionary.end()));
}

} // namespace fuzzing
