// Test images, the scratch folder, whole-file helpers, the C array reader and the 24-bit bitmap
// writer and reader.
#include "Fixtures.h"

#include "framework/Endian.h"
#include "imaging/BitmapLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fixtures {

// Makes pixels by formula, converts them to and from 24-bit bitmap files, and looks after files on
// disk. The generators fill an RgbImage pixel by pixel, EncodeBmp24 lays one out as a file in
// memory, and ReadBmp24 turns a file back into one. All of them reach pixels through At and Set,
// which throw std::out_of_range past the end of the buffer. ReadBytes and WriteBytes report
// failure by their result, while a TempDir that cannot be made throws.
RgbImage::RgbImage(std::uint32_t w, std::uint32_t h, Rgb fill) : width(w), height(h)
{
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = fill.r;
        rgb[i + 1] = fill.g;
        rgb[i + 2] = fill.b;
    }
}

Rgb RgbImage::At(std::uint32_t x, std::uint32_t y) const
{
    // Pixel (2, 1) of an image 5 wide starts at byte (1 * 5 + 2) * 3 = 21. Only this final offset
    // is checked, so callers keep x below width.
    const std::uint8_t* p = &rgb.at((static_cast<std::size_t>(y) * width + x) * 3);
    return {p[0], p[1], p[2]};
}

void RgbImage::Set(std::uint32_t x, std::uint32_t y, Rgb colour)
{
    std::uint8_t* p = &rgb.at((static_cast<std::size_t>(y) * width + x) * 3);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

RgbImage Gradient(std::uint32_t width, std::uint32_t height)
{
    RgbImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The first column gets 0 and the last 255: in a row of 5, x = 1 gives 255 / 4 = 63. A
            // single column has no span to divide by and gets 0.
            auto r = static_cast<std::uint8_t>(width > 1 ? x * 255u / (width - 1) : 0);
            auto g = static_cast<std::uint8_t>(height > 1 ? y * 255u / (height - 1) : 0);
            // The sum is an int, so 255 + 255 does not wrap and halves to 255.
            image.Set(x, y, {r, g, static_cast<std::uint8_t>((r + g) / 2)});
        }
    return image;
}

RgbImage DistinctColours(std::uint32_t width, std::uint32_t height)
{
    RgbImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // An odd multiplier permutes the 24-bit values, so neighbours differ in every channel.
            std::uint32_t i = y * width + x;
            // Pixel 0 gives 0x3C6EF3 and pixel 1 gives 0xDAA66C. The 32-bit product may wrap
            // without harm, since the mask keeps only the low 24 bits.
            std::uint32_t v = (i * 0x9E3779u + 0x3C6EF3u) & 0xFFFFFFu;
            image.Set(x, y, {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v)});
        }
    return image;
}

RgbImage Blocks(std::uint32_t width, std::uint32_t height, std::uint32_t blockSize)
{
    static const Rgb kColours[16] = {
        {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},  {0, 255, 255}, {255, 0, 255},
        {255, 255, 255}, {0, 0, 0},   {128, 128, 128}, {200, 100, 50}, {50, 100, 200}, {100, 200, 50},
        {64, 32, 16},  {240, 200, 160}, {16, 96, 48},  {160, 48, 112},
    };
    if (blockSize == 0)
        blockSize = 1;
    RgbImage image(width, height);
    // The colour index grows by 1 per block to the right and by 5 per block down, so touching
    // blocks differ, diagonal ones included. With blocks of 16, pixel (40, 20) lies in block (2,
    // 1) and takes colour 2 + 5 = 7, black.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.Set(x, y, kColours[(x / blockSize + 5 * (y / blockSize)) % 16]);
    return image;
}

TempDir::TempDir()
{
    std::random_device seed;
    // Two 32-bit draws fill the 64-bit seed; the shift binds tighter than the xor.
    std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 ^ seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "pelmorin-test-%016llx", static_cast<unsigned long long>(random()));
        std::error_code error;
        // create_directory also returns false for a name already taken, so a folder is adopted
        // only when this call made it; otherwise another name is tried.
        if (std::filesystem::create_directory(base / name, error)) {
            m_path = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const
{
    return (m_path / name).string();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the state is tested after it to catch a failure of
    // the last write. A failed open shows here too.
    out.close();
    return static_cast<bool>(out);
}

std::string ReadText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint32_t> ParseCArray(const std::string& source)
{
    std::vector<std::uint32_t> numbers;
    const std::size_t open = source.find('{');
    const std::size_t close = source.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return numbers;
    const char* at = source.c_str() + open + 1;
    const char* end = source.c_str() + close;
    while (at < end) {
        if (*at >= '0' && *at <= '9') {
            char* next = nullptr;
            // Base 0 reads 0x as hex and a leading 0 as octal: "{0x10, 7}" gives 16 and 7. The
            // loop goes on where strtoul stopped and steps over commas, spaces and suffixes.
            numbers.push_back(static_cast<std::uint32_t>(std::strtoul(at, &next, 0)));
            at = next;
        } else {
            ++at;
        }
    }
    return numbers;
}

namespace {
// Header fields the kit neither reads nor writes, which a bitmap file still carries.
constexpr std::size_t kResolutionAt = bmp::kImageSizeAt + 4; // 32 bits across, then 32 bits down
constexpr std::uint32_t kPixelsPerMetre = 2835;              // 72 dpi
} // namespace

std::vector<std::uint8_t> EncodeBmp24(const RgbImage& image, bool topDown)
{
    const std::size_t stride = BitmapStride(image.width);
    const std::size_t imageSize = stride * image.height;
    std::uint8_t header[bmp::kHeadersSize] = {};
    PutLE16At<bmp::kSignatureAt>(header, bmp::kSignature);
    PutLE32At<bmp::kFileSizeAt>(header, static_cast<std::uint32_t>(bmp::kHeadersSize + imageSize));
    PutLE32At<bmp::kPixelOffsetAt>(header, bmp::kHeadersSize);
    PutLE32At<bmp::kInfoSizeAt>(header, bmp::kInfoHeaderSize);
    PutLE32At<bmp::kWidthAt>(header, image.width);
    auto height = static_cast<std::int32_t>(image.height);
    PutLE32At<bmp::kHeightAt>(header, static_cast<std::uint32_t>(topDown ? -height : height));
    PutLE16At<bmp::kPlanesAt>(header, 1);
    PutLE16At<bmp::kBitCountAt>(header, bmp::kTrueColour);
    PutLE32At<bmp::kCompressionAt>(header, bmp::kCompressionNone);
    PutLE32At<bmp::kImageSizeAt>(header, static_cast<std::uint32_t>(imageSize));
    PutLE32At<kResolutionAt>(header, kPixelsPerMetre);
    PutLE32At<kResolutionAt + 4>(header, kPixelsPerMetre);

    std::vector<std::uint8_t> out(std::begin(header), std::end(header));
    // The zero fill also sets the padding at the end of each row, which the pixel loop does not
    // write.
    out.resize(bmp::kHeadersSize + imageSize, 0);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        // Bottom-up files start with the last image row: of 3 rows, file row 0 holds y = 2.
        std::uint32_t y = topDown ? row : image.height - 1 - row;
        std::uint8_t* dst = out.data() + bmp::kHeadersSize + row * stride;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            Rgb c = image.At(x, y);
            dst[x * 3] = c.b;
            dst[x * 3 + 1] = c.g;
            dst[x * 3 + 2] = c.r;
        }
    }
    return out;
}

bool WriteBmp24(const std::string& path, const RgbImage& image, bool topDown)
{
    return WriteBytes(path, EncodeBmp24(image, topDown));
}

bool ReadBmp24(const std::string& path, RgbImage& image)
{
    std::vector<std::uint8_t> in = ReadBytes(path);
    if (in.size() < bmp::kHeadersSize)
        return false;
    std::uint8_t header[bmp::kHeadersSize];
    std::copy_n(in.begin(), bmp::kHeadersSize, header);
    if (LE16At<bmp::kSignatureAt>(header) != bmp::kSignature || LE16At<bmp::kBitCountAt>(header) != bmp::kTrueColour
        || LE32At<bmp::kCompressionAt>(header) != bmp::kCompressionNone)
        return false;
    auto width = static_cast<std::int32_t>(LE32At<bmp::kWidthAt>(header));
    auto height = static_cast<std::int32_t>(LE32At<bmp::kHeightAt>(header));
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    bool topDown = height < 0;
    auto rows = static_cast<std::uint32_t>(topDown ? -height : height);
    const std::size_t stride = BitmapStride(static_cast<std::uint32_t>(width));
    const std::size_t offset = LE32At<bmp::kPixelOffsetAt>(header);
    // The offset test comes first, as the subtraction would wrap without it. Dividing the bytes
    // left by the stride avoids a rows * stride product that could overflow.
    if (offset > in.size() || (in.size() - offset) / stride < rows)
        return false;
    // image is replaced only once the checks have passed, so a refused file leaves the caller's
    // image as it was.
    image = RgbImage(static_cast<std::uint32_t>(width), rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::uint32_t y = topDown ? row : rows - 1 - row;
        const std::uint8_t* src = in.data() + offset + row * stride;
        for (std::uint32_t x = 0; x < image.width; ++x)
            image.Set(x, y, {src[x * 3 + 2], src[x * 3 + 1], src[x * 3]});
    }
    return true;
}

} // namespace fixtures
