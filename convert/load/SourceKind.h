// Source format detection by signature bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFile;
class ImageSource;

// Values 1-4 are the imaging kit's format types and must never be renumbered.
enum SourceKind : int {
    Unknown = 0,
    Bmp24 = 1,
    Gif = 2,
    JpegJfif = 3,
    Png = 4,
};

// Classifies an open, readable, seekable file positioned at its start. Leaves the position
// wherever the last rule left it; the caller closes the file. File-layer errors propagate.
SourceKind DetectSourceKind(CFile& file);
// The same rules over a source the kit decodes from, positioned at its start.
SourceKind DetectSourceKind(ImageSource& source);

// What a file that detection refused seems to be, from its first bytes (up to kDescribeBytes),
// for the user's message: "an 8-bit BMP", "a JPEG without a JFIF marker"...; empty when unsure.
constexpr std::size_t kDescribeBytes = 54;
std::string DescribeUnrecognised(const std::uint8_t* head, std::size_t size);
