/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Pelmorin authors. Written by pelmorin-cli --write-decoder.
 *
 * Decodes a compressed image block into the caller's buffer: see pelmorin_decode.h. Every read
 * and write is checked against the sizes given before it is made, whatever the block holds. It
 * needs no C library (the lz4 library's path aside), so freestanding firmware builds it too.
 */
#include "pelmorin_decode.h"

#ifdef PELMORIN_DECODE_USE_LZ4
#include <limits.h>
#include <lz4.h>
#endif

#define PELMORIN_HEADER_BYTES 12u
#define PELMORIN_METHOD_RLE 1u
#define PELMORIN_METHOD_LZ4 2u

static uint32_t read_u32_le(const uint8_t *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

/* Copies count bytes to out[*at], dropping those past size: the last unit's padding. */
static void put_units(uint8_t *out, size_t size, size_t *at, const uint8_t *from, size_t count)
{
    size_t k;
    const size_t room = size - *at;
    if (count > room)
        count = room;
    for (k = 0; k < count; ++k)
        out[*at + k] = from[k];
    *at += count;
}

/* LVGL's RLE: a control byte with bit 7 set and (ctrl & 0x7F) literal units, or with bit 7
 * clear and one unit standing for ctrl copies. The stream must make exactly the units that hold
 * size bytes. */
static size_t decode_rle(const uint8_t *in, size_t in_size, uint8_t *out, size_t size, unsigned unit_bytes)
{
    size_t at = 0, written = 0, units = 0, total;
    if (unit_bytes == 0 || unit_bytes > 4)
        return 0;
    total = size / unit_bytes + (size % unit_bytes != 0);
    while (at < in_size) {
        const unsigned control = in[at++];
        const size_t count = control & 0x7Fu;
        const int literal = (control & 0x80u) != 0;
        const size_t read = (literal ? count : 1u) * unit_bytes;
        size_t k;
        if (count == 0 || count > total - units || read > in_size - at)
            return 0;
        if (literal)
            put_units(out, size, &written, in + at, read);
        else
            for (k = 0; k < count; ++k)
                put_units(out, size, &written, in + at, unit_bytes);
        at += read;
        units += count;
    }
    return units == total ? size : 0;
}

#ifdef PELMORIN_DECODE_USE_LZ4

static size_t decode_lz4(const uint8_t *in, size_t in_size, uint8_t *out, size_t size)
{
    int made;
    if (in_size > (size_t)INT_MAX || size > (size_t)INT_MAX)
        return 0;
    made = LZ4_decompress_safe((const char *)in, (char *)out, (int)in_size, (int)size);
    return made >= 0 && (size_t)made == size ? size : 0;
}

#else

/* Adds a length's extension bytes (each 255 goes on to the next) to *length; 0 when they run
 * past the input or the length passes limit (so it cannot wrap). */
static int read_length(const uint8_t *in, size_t in_size, size_t *at, size_t *length, size_t limit)
{
    unsigned byte;
    do {
        if (*at >= in_size || *length > limit)
            return 0;
        byte = in[(*at)++];
        if (byte > limit - *length)
            return 0;
        *length += byte;
    } while (byte == 255u);
    return 1;
}

/* A raw LZ4 block: sequences of a token (literal length in the high nibble, match length - 4 in
 * the low one, 15 meaning extension bytes follow), the literals, a 2-byte little-endian offset
 * back into the output and the match; the last sequence is literals only. As the format asks,
 * the last match starts 12 bytes or more before the end and the last 5 bytes are literals. */
static size_t decode_lz4(const uint8_t *in, size_t in_size, uint8_t *out, size_t size)
{
    size_t at = 0, made = 0;
    for (;;) {
        unsigned token;
        size_t literals, match, longest, offset, k;
        if (at >= in_size)
            return 0;
        token = in[at++];
        literals = token >> 4;
        if ((literals == 15u && !read_length(in, in_size, &at, &literals, size - made)) || literals > size - made
            || literals > in_size - at)
            return 0;
        for (k = 0; k < literals; ++k)
            out[made + k] = in[at + k];
        made += literals;
        at += literals;
        if (at == in_size)
            return made == size ? size : 0;

        if (size - made < 12u || in_size - at < 2u)
            return 0;
        offset = (size_t)in[at] | (size_t)in[at + 1] << 8;
        at += 2;
        if (offset == 0 || offset > made)
            return 0;
        /* The longest match, less its 4, that leaves the last 5 bytes to literals. */
        longest = size - made - 5u - 4u;
        match = token & 15u;
        if ((match == 15u && !read_length(in, in_size, &at, &match, longest)) || match > longest)
            return 0;
        match += 4u;
        /* Byte by byte: a match may overlap the bytes it makes. */
        for (k = 0; k < match; ++k, ++made)
            out[made] = out[made - offset];
    }
}

#endif

size_t pelmorin_decode(const uint8_t *block, size_t block_size, uint8_t *out, size_t out_size, unsigned unit_bytes)
{
    uint32_t method, compressed, size;
    if (block == NULL || out == NULL || block_size < PELMORIN_HEADER_BYTES)
        return 0;
    method = read_u32_le(block);
    compressed = read_u32_le(block + 4);
    size = read_u32_le(block + 8);
    if (compressed > block_size - PELMORIN_HEADER_BYTES || size == 0 || size > out_size)
        return 0;
    if (method == PELMORIN_METHOD_RLE)
        return decode_rle(block + PELMORIN_HEADER_BYTES, (size_t)compressed, out, (size_t)size, unit_bytes);
    if (method == PELMORIN_METHOD_LZ4)
        return decode_lz4(block + PELMORIN_HEADER_BYTES, (size_t)compressed, out, (size_t)size);
    return 0;
}
