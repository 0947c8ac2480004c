// Fuzz target for the device's decoder, pelmorin_decode (convert/emit/decoder), built both ways:
// with its own LZ4 decoder, as the engine has it, and over the lz4 library
// (pelmorin_decode_lz4lib). The input picks unit_bytes and out_size, the rest is the block
// (DecodeInput.h). Checked, for each: the answer is 0 or the block's decompressed_size, within
// out_size, and no byte past the data is written (the buffers are exactly out_size bytes, so the
// sanitizers see any write past them); the two agree on RLE blocks and other methods, and on LZ4
// blocks with the lz4 library's verdict and bytes, except that a block holding a match offset of 0
// (corrupt, in the format's words) is refused by the decoder of our own whatever the library makes
// of it; data decoded from an RLE block, encoded again by RleEncode, decodes back to itself; and a
// block that decodes is refused with one byte less room.
#include "DecodeInput.h"

#include "convert/emit/decoder/pelmorin_decode.h"
#include "convert/pixels/Rle.h"
#include "framework/Endian.h"
#include "tests/support/DecoderBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
using Bytes = std::vector<std::uint8_t>;
using Decoder = std::size_t (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t, unsigned);

constexpr std::uint8_t kUnwritten = 0xA5;

[[noreturn]] void Fail(const std::string& what, const fuzzing::DecodeInput& input)
{
    std::fprintf(stderr, "%s\n  unit_bytes %u, out_size %zu, block of %zu bytes\n", what.c_str(), input.unitBytes,
                 input.outSize, input.blockSize);
    std::abort();
}

// Memory of exactly `size` bytes, first kUnwritten.
struct Buffer {
    explicit Buffer(std::size_t size) : bytes(new std::uint8_t[std::max<std::size_t>(size, 1)]), size(size)
    {
        std::memset(bytes.get(), kUnwritten, size);
    }
    bool UnwrittenFrom(std::size_t from) const
    {
        return std::all_of(bytes.get() + std::min(from, size), bytes.get() + size, [](std::uint8_t b) { return b == kUnwritten; });
    }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
};

// Whether an LZ4 payload's sequences, read as far as they read, hold a match offset of 0: a walk
// over the tokens, lengths and offsets written here from the block format, apart from the decoder.
bool HoldsOffset0(const std::uint8_t* payload, std::size_t size)
{
    std::size_t at = 0;
    const auto length = [&](std::uint64_t& value) {
        for (std::uint8_t byte = 255; byte == 255;) {
            if (at >= size)
                return false;
            byte = payload[at++];
            value += byte;
        }
        return true;
    };
    while (at < size) {
        const std::uint8_t token = payload[at++];
        std::uint64_t literals = token >> 4, match = token & 15u;
        if ((literals == 15 && !length(literals)) || literals > size - at)
            return false;
        at += static_cast<std::size_t>(literals);
        if (size - at < 2)
            return false;
        if (payload[at] == 0 && payload[at + 1] == 0)
            return true;
        at += 2;
        if (match == 15 && !length(match))
            return false;
    }
    return false;
}

// One decoder's answer, checked for what any answer must be; its bytes in `out`.
std::size_t Run(Decoder decode, const fuzzing::DecodeInput& input, Buffer& out, const char* name)
{
    const std::size_t result = decode(input.block, input.blockSize, out.bytes.get(), out.size, input.unitBytes);
    const std::size_t declared = input.blockSize >= 12 ? LoadLE32(input.block + 8) : 0;
    if (result != 0 && (result != declared || result > out.size))
        Fail(std::string(name) + " answered " + std::to_string(result) + " for a block of " + std::to_string(declared)
                 + " bytes of data",
             input);
    if (!out.UnwrittenFrom(declared))
        Fail(std::string(name) + " wrote past the block's data", input);
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::DecodeInput input;
    if (!fuzzing::ReadDecodeInput(data, size, input))
        return 0;
    Buffer own(input.outSize), library(input.outSize);
    const std::size_t made = Run(pelmorin_decode, input, own, "pelmorin_decode");
    const std::size_t madeByLibrary = Run(pelmorin_decode_lz4lib, input, library, "pelmorin_decode_lz4lib");
    const bool lz4 = input.blockSize >= 12 && LoadLE32(input.block) == blocks::kLz4;

    const bool offset0 = lz4 && madeByLibrary != 0 && made == 0
                      && HoldsOffset0(input.block + 12, std::min<std::size_t>(LoadLE32(input.block + 4), input.blockSize - 12));
    if (made != madeByLibrary && !offset0)
        Fail("the decoders disagree: " + std::to_string(made) + " and, over the lz4 library, " + std::to_string(madeByLibrary),
             input);
    if (made != 0 && !std::equal(own.bytes.get(), own.bytes.get() + made, library.bytes.get()))
        Fail("the decoders made different bytes", input);
    if (made == 0)
        return 0;

    // One byte less room: refused, by both, without a write past it.
    for (const Decoder decode : {pelmorin_decode, pelmorin_decode_lz4lib}) {
        Buffer tight(made - 1);
        if (decode(input.block, input.blockSize, tight.bytes.get(), tight.size, input.unitBytes) != 0)
            Fail("a block decoded into one byte less than its data", input);
    }

    if (!lz4) {
        const Bytes stream = RleEncode(own.bytes.get(), made, input.unitBytes);
        const Bytes block = blocks::Block(blocks::kRle, stream, static_cast<std::uint32_t>(made));
        Buffer again(made);
        if (pelmorin_decode(block.data(), block.size(), again.bytes.get(), again.size, input.unitBytes) != made
            || !std::equal(again.bytes.get(), again.bytes.get() + made, own.bytes.get()))
            Fail("RleEncode's stream of the decoded data does not decode back to it", input);
    }
    return 0;
}
