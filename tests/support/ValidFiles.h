// Valid files of every kind and variant the tool reads, made with the fixture writers: the
// fuzzers' seed corpus and the originals that the hostile corpus damages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

enum class Format { Bmp, Gif, Jpeg, Png };

struct ValidFile {
    std::string name; // file name with its extension, unique
    Format format;
    // A 120 x 32 image the engine accepts (the rest are refused for their size); the dialog also
    // refuses the JPEGs without a JFIF marker.
    bool convertible;
    std::vector<std::uint8_t> bytes;
};

// Every variant at 120 x 32, then a few at other sizes; the same bytes on every call.
std::vector<ValidFile> ValidFiles();

} // namespace corpus
