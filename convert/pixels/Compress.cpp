// Blocks of RLE (our own encoder, the shortest stream) and LZ4 (the lz4 library, raw blocks);
// read back through the decoder the tool writes out for devices, so both sides decode alike.
#include "convert/pixels/Compress.h"

#include "convert/emit/decoder/pelmorin_decode.h"
#include "convert/pixels/Rle.h"

#include "framework/Endian.h"

#include <lz4.h>
#include <lz4hc.h>

#include <memory>
#include <stdexcept>

const char* CompressionName(Compression method)
{
    switch (method) {
    case Compression::Rle:
        return "rle";
    case Compression::Lz4:
        return "lz4";
    case Compression::None:
        break;
    }
    return "none";
}

unsigned RleUnitBytes(PixelFormat format)
{
    const FormatRow& row = FormatOf(format);
    switch (row.kind) {
    case FormatKind::PackedBits:
        return 1;
    case FormatKind::WordAndAlpha:
        return row.wordBytes + 1;
    default: // words, byte sequences, and the colour plane of planes
        return row.wordBytes;
    }
}

std::uint64_t MaxBlockBytes(std::uint64_t size)
{
    // RLE's worst: every unit a literal, a control byte each 127 units, the last unit padded;
    // LZ4's: size + size / 255 + 16.
    return kBlockHeaderBytes + size + size / 64 + 64;
}

std::vector<std::uint8_t> CompressBlock(Compression method, const std::uint8_t* data, std::size_t size,
                                        unsigned unitBytes)
{
    std::vector<std::uint8_t> block(kBlockHeaderBytes);
    if (method == Compression::Rle) {
        const std::vector<std::uint8_t> stream = RleEncode(data, size, unitBytes);
        block.insert(block.end(), stream.begin(), stream.end());
    } else {
        // The largest image's data is 64 MiB, far under what an int holds. The bound's buffer is
        // left uninitialised: only the pages the payload reaches are ever touched.
        const int bound = LZ4_compressBound(static_cast<int>(size));
        const std::unique_ptr<char[]> payload(new char[static_cast<std::size_t>(bound)]);
        const int written = LZ4_compress_HC(reinterpret_cast<const char*>(data), payload.get(), static_cast<int>(size),
                                            bound, LZ4HC_CLEVEL_MAX);
        if (written <= 0 && size > 0)
            throw std::runtime_error("LZ4_compress_HC failed within its own bound");
        block.insert(block.end(), payload.get(), payload.get() + written);
    }
    StoreLE32(block.data(), static_cast<std::uint32_t>(method));
    StoreLE32(block.data() + 4, static_cast<std::uint32_t>(block.size() - kBlockHeaderBytes));
    StoreLE32(block.data() + 8, static_cast<std::uint32_t>(size));
    return block;
}

Outcome ReadBlock(const std::uint8_t* bytes, std::size_t count, Compression method, unsigned unitBytes,
                  std::uint64_t size, std::vector<std::uint8_t>& out, std::string& reason)
{
    out.clear();
    if (count < kBlockHeaderBytes) {
        reason = "the file is " + std::to_string(count) + " bytes, too short for a compressed block";
        return Outcome::WrongDimensions;
    }
    const std::uint32_t found = LoadLE32(bytes), payload = LoadLE32(bytes + 4), decompressed = LoadLE32(bytes + 8);
    if (found != static_cast<std::uint32_t>(method)) {
        const bool known = found == static_cast<std::uint32_t>(Compression::Rle) || found == static_cast<std::uint32_t>(Compression::Lz4);
        reason = known ? std::string("a block compressed with ") + CompressionName(static_cast<Compression>(found))
                           + ", not " + CompressionName(method) + ": read it with --compress "
                           + CompressionName(static_cast<Compression>(found))
                       : "not a compressed block: its method is " + std::to_string(found) + ", not 1 (rle) or 2 (lz4)";
        return Outcome::UnknownFormat;
    }
    if (payload != count - kBlockHeaderBytes) {
        reason = "a block of " + std::to_string(payload) + " compressed bytes in " + std::to_string(count - kBlockHeaderBytes)
               + " bytes after its header";
        return Outcome::WrongDimensions;
    }
    if (decompressed != size) {
        reason = "a block of " + std::to_string(decompressed) + " bytes, not the " + std::to_string(size) + " of this image";
        return Outcome::WrongDimensions;
    }
    out.resize(static_cast<std::size_t>(size));
    if (size == 0)
        return Outcome::Success;
    if (pelmorin_decode(bytes, count, out.data(), out.size(), unitBytes) != size) {
        out.clear();
        reason = std::string("the ") + CompressionName(method) + " data is damaged: it does not decode to "
               + std::to_string(size) + " bytes";
        return Outcome::DecodeFailed;
    }
    return Outcome::Success;
}
