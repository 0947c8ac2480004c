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
    Jpeg = 3,
    Png = 4,
};

// Which JPEGs are Jpeg. The dialog takes only JFIF files, as it always has: APP0 "JFIF" right
// after the start marker. Every other route takes what libjpeg decodes: the start marker, then
// a marker (FF, any FF fill bytes, a code C0-FE): JFIF, Exif (APP1), Adobe (APP14) or none (DQT).
enum class JpegRule { JfifOnly, AnyMarker };

// Classifies an open, readable, seekable file positioned at its start. Leaves the position
// wherever the last rule left it; the caller closes the file. File-layer errors propagate.
SourceKind DetectSourceKind(CFile& file, JpegRule jpeg);
// The same rules over a source the kit decodes from, positioned at its start.
SourceKind DetectSourceKind(ImageSource& source, JpegRule jpeg);

// What a file that detection under JpegRule::AnyMarker refused seems to be, from its first bytes
// (up to kDescribeBytes), for the user's message: "an 8-bit BMP", "a TIFF image"...; empty when
// unsure.
constexpr std::size_t kDescribeBytes = 54;
std::string DescribeUnrecognised(const std::uint8_t* head, std::size_t size);
