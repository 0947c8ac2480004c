// ReadRawSource: a raw file's length checked before its words are read.
#include "convert/load/RawSource.h"

#include "convert/load/FileSource.h"

#include "imaging/ImageSource.h"

#include <algorithm>
#include <vector>

namespace {
// Reads raw, LVGL and compressed files back into pixel values, refusing one whose length or start
// differs from what the image calls for. The inputs narrow to one path: CheckLength, then
// ReadValues from an offset. An LVGL file has its prefix compared and then skipped; a compressed
// one is read whole, decoded in memory and passed through a MemorySource to the same readers. The
// PackedImage must come in with its format and geometry set, since the expected sizes derive from
// them. ThrowIfFailed runs before a result is judged, so a file error is thrown rather than
// reported as a wrong size.
std::string RawLengthReason(std::uint64_t length, std::uint64_t expected)
{
    return "the file is " + std::to_string(length) + " bytes, not " + std::to_string(expected);
}
} // namespace

std::uint64_t RawLength(const PackedImage& image)
{
    return ShapeOf(image).length;
}

std::string RawTooLongReason(std::uint64_t expected)
{
    return "it is over " + std::to_string(expected) + " bytes";
}

namespace {
// The file's length, when it is `expected`; else WrongDimensions with its length in `reason`.
Outcome CheckLength(ImageSource& source, std::uint64_t expected, std::string& reason)
{
    std::uint64_t length = 0;
    const bool known = source.Length(length);
    ThrowIfFailed(source);
    if (!known || length != expected) {
        reason = RawLengthReason(length, expected);
        return Outcome::WrongDimensions;
    }
    return Outcome::Success;
}

// The values of one image from RawLength(image) bytes at `skip`.
Outcome ReadValues(ImageSource& source, ByteOrder order, PackedImage& image, std::uint64_t skip)
{
    if (!ShapeOf(image).IsPlainWords(image.format)) {
        // Packed, planar and padded layouts are small beside the largest word files: read whole.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(RawLength(image)));
        // A short count fails here too, so ValuesFromRaw gets a full buffer.
        const bool whole = source.Seek(skip) && source.Read(bytes.data(), bytes.size()) == bytes.size();
        ThrowIfFailed(source);
        if (!whole)
            return Outcome::WrongDimensions; // shrank while we read it
        ValuesFromRaw(bytes.data(), order, image);
        return Outcome::Success;
    }
    // Read a piece at a time: the words are the only copy of the file held whole.
    image.words.resize(image.geometry.PixelCount());
    const std::size_t wordSize = WordSize(image.format);
    // A piece holds at most 16384 words. For 100000 words of 2 bytes it is 32768 bytes: six full
    // reads, then one of 1696 words.
    std::vector<std::uint8_t> piece(std::min<std::size_t>(image.words.size(), 16 * 1024) * wordSize);
    bool read = source.Seek(skip);
    for (std::size_t done = 0; read && done < image.words.size();) {
        const std::size_t count = std::min(image.words.size() - done, piece.size() / wordSize);
        read = source.Read(piece.data(), count * wordSize) == count * wordSize;
        if (read)
            GetWords(image.format, order, piece.data(), count, image.words.data() + done);
        done += count;
    }
    ThrowIfFailed(source);
    if (!read) {
        // Drops the words converted before the failure, so a refused image does not hold part of a
        // file.
        image.words.clear();
        return Outcome::WrongDimensions; // shrank while we read it
    }
    return Outcome::Success;
}
} // namespace

Outcome ReadRawSource(ImageSource& source, ByteOrder order, PackedImage& image, std::string& reason, std::uint64_t skip)
{
    // The skipped bytes count towards the length: the file must end exactly where the values do.
    const Outcome outcome = CheckLength(source, skip + RawLength(image), reason);
    return outcome == Outcome::Success ? ReadValues(source, order, image, skip) : outcome;
}

Outcome ReadRawFrames(ImageSource& source, ByteOrder order, const PackedImage& shape, std::uint32_t frames,
                      PackedAnimation& animation, std::string& reason)
{
    const std::uint64_t length = RawLength(shape);
    // One check covers all frames. Three frames of 1000 bytes need 3000, and frame i is then read
    // from offset 1000 * i.
    Outcome outcome = CheckLength(source, length * frames, reason);
    if (outcome != Outcome::Success) {
        reason += " (" + std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " + std::to_string(length) + ")";
        return outcome;
    }
    // Each frame starts as a copy of the shape, because ReadValues takes the format and geometry
    // from the image it fills.
    animation.frames.assign(frames, shape);
    animation.delaysMs.assign(frames, 0);
    for (std::uint32_t i = 0; i < frames && outcome == Outcome::Success; ++i)
        outcome = ReadValues(source, order, animation.frames[i], length * i);
    return outcome;
}

Outcome CheckLvglStart(ImageSource& source, const LvglFormat& lvgl, const PackedImage& image, std::string& reason)
{
    // The expected prefix is built only for its size here. A shorter file passes on the count
    // really read, so the check does not take the buffer's zero bytes for file content.
    std::vector<std::uint8_t> prefix(LvglPrefix(lvgl, image).size());
    const bool start = source.Seek(0);
    const std::size_t size = start ? source.Read(prefix.data(), prefix.size()) : 0;
    ThrowIfFailed(source);
    return CheckLvglPrefix(lvgl, image, prefix.data(), size, reason);
}

Outcome ReadLvglSource(ImageSource& source, const LvglFormat& lvgl, ByteOrder order, PackedImage& image,
                       std::string& reason)
{
    const Outcome outcome = CheckLvglStart(source, lvgl, image, reason);
    if (outcome != Outcome::Success)
        return outcome;
    // Skipping the whole prefix, palette included, puts the first read on the pixels.
    return ReadRawSource(source, order, image, reason, LvglPrefix(lvgl, image).size());
}

std::uint64_t MaxCompressedLength(const PackedImage& image, const LvglFormat* lvgl)
{
    const std::uint64_t header = lvgl ? LvglHeader(*lvgl, image).size() : 0;
    // The palette is compressed together with the pixels while the header stays in front of the
    // block, so only the header is added outside MaxBlockBytes.
    const std::uint64_t palette = lvgl ? LvglPrefix(*lvgl, image).size() - header : 0;
    return header + MaxBlockBytes(palette + RawLength(image));
}

Outcome ReadCompressedSource(ImageSource& source, const LvglFormat* lvgl, Compression method, ByteOrder order,
                             PackedImage& image, std::string& reason)
{
    std::uint64_t length = 0;
    const bool known = source.Length(length);
    ThrowIfFailed(source);
    const std::uint64_t limit = MaxCompressedLength(image, lvgl);
    // Checked before the buffer is allocated, so the file's own length cannot ask for more memory
    // than this image could need.
    if (!known || length > limit) {
        reason = RawTooLongReason(limit) + ", more than a compressed file of this image takes";
        return Outcome::WrongDimensions;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    const bool whole = source.Seek(0) && source.Read(bytes.data(), bytes.size()) == bytes.size();
    ThrowIfFailed(source);
    if (!whole)
        return Outcome::WrongDimensions; // shrank while we read it
    const unsigned unit = RleUnitBytes(image.format);
    std::vector<std::uint8_t> data;
    if (!lvgl) {
        const Outcome outcome = ReadBlock(bytes.data(), bytes.size(), method, unit, RawLength(image), data, reason);
        if (outcome != Outcome::Success)
            return outcome;
        // The view does not outlive data, and reading through it applies the same length check and
        // word conversion as for an uncompressed file.
        MemorySource raw(data.data(), data.size());
        return ReadRawSource(raw, order, image, reason);
    }
    Outcome outcome = CheckLvglPrefix(*lvgl, image, bytes.data(), bytes.size(), reason, kLvglCompressedFlag);
    if (outcome != Outcome::Success)
        return outcome;
    // The uncompressed image is the same header without the flag, then the block's data.
    std::vector<std::uint8_t> file = LvglHeader(*lvgl, image);
    const std::size_t header = file.size();
    // The block must decode to palette plus pixels. With a 12-byte header, a 1036-byte prefix and
    // 5000 raw bytes, that is 1036 - 12 + 5000 = 6024.
    outcome = ReadBlock(bytes.data() + header, bytes.size() - header, method, unit,
                        LvglPrefix(*lvgl, image).size() - header + RawLength(image), data, reason);
    if (outcome != Outcome::Success)
        return outcome;
    bytes = {};
    // Header, palette and pixels now lie as in an uncompressed file, so ReadLvglSource can compare
    // the decoded palette, which could not be read before decoding.
    file.insert(file.end(), data.begin(), data.end());
    MemorySource uncompressed(file.data(), file.size());
    return ReadLvglSource(uncompressed, *lvgl, order, image, reason);
}
