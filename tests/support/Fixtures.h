// Test fixtures shared by every test folder: small RGB images, a scratch folder, writers that
// make BMP, PNG, JPEG and GIF files with the image libraries' own encoders, and readers of what
// the tools write.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};
inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

// Pixels as people think of them: red, green, blue, top row first, no row padding.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel

    RgbImage() = default;
    RgbImage(std::uint32_t w, std::uint32_t h, Rgb fill = {});
    Rgb At(std::uint32_t x, std::uint32_t y) const;
    void Set(std::uint32_t x, std::uint32_t y, Rgb colour);
};

// Red follows x, green follows y, blue their sum: smooth, every row and column differs.
RgbImage Gradient(std::uint32_t width, std::uint32_t height);
// No two pixels share a colour (up to 2^24 pixels), so any misplaced pixel shows.
RgbImage DistinctColours(std::uint32_t width, std::uint32_t height);
// Flat square blocks of strong colours, blockSize apart from the top left; at most 16 colours.
// Blocks of 16 survive JPEG's chroma subsampling almost unchanged.
RgbImage Blocks(std::uint32_t width, std::uint32_t height, std::uint32_t blockSize = 16);

// A fresh, uniquely named folder under the system's temporary folder; removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Path of a file named name inside the folder (the file is not created).
    std::string File(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// Whole-file helpers; ReadBytes gives an empty vector when the file cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string ReadText(const std::string& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// The numbers between the first '{' and the following '}' of a C source.
std::vector<std::uint32_t> ParseCArray(const std::string& source);

// ---- BMP -------------------------------------------------------------------------------------

// An uncompressed 24-bit bitmap (54-byte headers, rows padded to 4 bytes), bottom row first
// unless topDown (then the height field is negative).
std::vector<std::uint8_t> EncodeBmp24(const RgbImage& image, bool topDown = false);
bool WriteBmp24(const std::string& path, const RgbImage& image, bool topDown = false);
// Reads an uncompressed 24-bit bitmap in either row order; false for anything else.
bool ReadBmp24(const std::string& path, RgbImage& image);

// ---- PNG -------------------------------------------------------------------------------------

enum class PngColour { Grey, Rgb, Palette, GreyAlpha, Rgba };

struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColour colour = PngColour::Rgb;
    int bitDepth = 8;           // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;    // Adam7
    // Channel samples of each pixel in the file's own order (grey; grey, alpha; red, green,
    // blue; red, green, blue, alpha; or the palette index), top row first, in bitDepth's range.
    std::vector<std::uint16_t> samples;
    std::vector<Rgb> palette;                 // Palette only
    std::vector<std::uint8_t> paletteAlpha;   // tRNS of a palette image: alpha of the first entries
    std::optional<std::array<std::uint16_t, 3>> transparent; // tRNS of Grey ([0]) or Rgb images
    // bKGD in the image's own terms: grey level in [0], red/green/blue, or palette index in [0];
    // for 16-bit images in 16-bit units.
    std::optional<std::array<std::uint16_t, 3>> background;
};

// Samples a pixel of this colour type has in the file (1 for a palette index).
int PngChannels(PngColour colour);

// 8-bit RGB, not interlaced, with image's pixels.
PngImage PngFromRgb(const RgbImage& image);
bool WritePng(const std::string& path, const PngImage& image);
bool WritePng(const std::string& path, const RgbImage& image);
// An 8-bit RGB reading of a PNG; an empty image when it cannot be read.
RgbImage ReadPng(const std::string& path);

// ---- JPEG ------------------------------------------------------------------------------------

enum class JpegColour {
    Grey, // one component
    Rgb,  // given as RGB, stored as YCbCr
    Cmyk, // four components, given as ink amounts (0 = no ink)
    Ycck, // given like Cmyk, stored as YCCK (always with the Adobe marker)
};

enum class JpegHeader {
    Jfif, // APP0 "JFIF" right after the start marker, whatever the colour (what the dialog accepts)
    Exif, // APP1 "Exif" instead, as cameras write
    None, // neither (libjpeg's Adobe marker for CMYK still follows)
};

struct JpegImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    JpegColour colour = JpegColour::Rgb;
    std::vector<std::uint8_t> samples; // 1, 3 or 4 bytes a pixel by colour, top row first
    int quality = 100;
    bool progressive = false;
    bool subsampled = true; // chroma at half size both ways (libjpeg's default); false keeps it full
    // Cmyk: store the inks inverted behind an Adobe marker, as Photoshop does; false stores
    // them as given with no Adobe marker.
    bool adobeInverted = true;
    JpegHeader header = JpegHeader::Jfif;
};

// Three components from image, quality as given.
JpegImage JpegFromRgb(const RgbImage& image, int quality = 100);
bool WriteJpeg(const std::string& path, const JpegImage& image);
bool WriteJpeg(const std::string& path, const RgbImage& image, int quality = 100);

// A JPEG as cameras and other programs write it, without a JFIF marker: only the dialog refuses it.
struct JpegWithoutJfif {
    const char* name;
    JpegImage jpeg;
    std::uint8_t firstMarker; // the code of the marker right after the start: what makes it this kind
    // The same file with a JFIF marker as well, as the dialog takes it: the same coded data.
    JpegImage WithJfif() const;
};
// Exif (APP1), no APP marker at all (the tables first), Adobe (APP14) CMYK and YCCK, of image.
std::vector<JpegWithoutJfif> JpegsWithoutJfif(const RgbImage& image);

// ---- GIF -------------------------------------------------------------------------------------

struct GifFrame {
    std::uint16_t left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices; // width x height, top row first; the writer interlaces
    std::vector<Rgb> localPalette;     // empty: none; padded with black to a power of two
    bool interlaced = false;
    int transparentIndex = -1;         // 0-255: a Graphic Control Extension before the frame names it
    int disposal = 0;                  // the extension's disposal method, 0-7
    std::uint16_t delay = 0;           // the extension's delay, hundredths of a second
};

struct GifImage {
    std::uint16_t screenWidth = 0, screenHeight = 0;
    std::vector<Rgb> globalPalette; // empty: none; padded with black to a power of two
    std::uint8_t backgroundIndex = 0;
    bool gif89 = true;              // "GIF89a", else "GIF87a"
    std::vector<GifFrame> frames;
};

// One full-screen frame with a global palette of image's colours, in order of first
// appearance; throws std::invalid_argument for more than 256 colours.
GifImage GifFromRgb(const RgbImage& image);
bool WriteGif(const std::string& path, const GifImage& image);
bool WriteGif(const std::string& path, const RgbImage& image);

} // namespace fixtures
