/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Pelmorin authors. Written by pelmorin-cli --write-decoder.
 *
 * Decodes the compressed images pelmorin-cli writes with --compress rle|lz4, on the device.
 *
 * A block is 12 bytes of header, each a 32-bit little-endian number, then the payload:
 *   method             1 = RLE, 2 = LZ4
 *   compressed_size    bytes of payload (anything after them is ignored)
 *   decompressed_size  bytes of data
 * RLE works on units of unit_bytes bytes (1 to 4: the bytes a pixel, at least one; the data was
 * padded with zero bytes to a whole unit, and that padding is not written). LZ4 payloads are raw
 * LZ4 blocks (no frame); unit_bytes does not matter for them.
 *
 * pelmorin_decode writes the data into out and returns decompressed_size, or returns 0 for a
 * malformed block, one of another method, or one whose data does not fit out_size bytes. It
 * reads only block_size bytes of block, writes only the first decompressed_size bytes of out,
 * allocates nothing and keeps no state. After 0 the first bytes of out may hold part of the data.
 *
 * The LZ4 path is a decoder of its own. Compile pelmorin_decode.c with PELMORIN_DECODE_USE_LZ4
 * defined to call the lz4 library's LZ4_decompress_safe from <lz4.h> instead (and link -llz4),
 * where the firmware has it already.
 */
#ifndef PELMORIN_DECODE_H
#define PELMORIN_DECODE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t pelmorin_decode(const uint8_t *block, size_t block_size, uint8_t *out, size_t out_size, unsigned unit_bytes);

#ifdef __cplusplus
}
#endif

#endif /* PELMORIN_DECODE_H */
