// C source output: a target's words as a const array to build into firmware.
#pragma once

#include "RawWords.h"

#include <string>

// True for a name usable as the array's name: a C identifier that is no keyword and no name the
// C library or a compiler reserves.
bool IsArrayName(const std::string& name);

// A usable array name made from text (a file name's stem, say): other characters become '_',
// and "image_" goes in front when the result would still be unusable.
std::string ArrayNameFrom(const std::string& text);

// A C99 source defining NAME_WIDTH, NAME_HEIGHT and NAME_FORMAT (16 or 18) and
// `const uint16_t name[]` (or uint32_t for 18) holding StoredWord(format, order, word) for each
// word in the raw file's order, so the array's bytes on a little-endian controller are the raw
// file's. `name` must satisfy IsArrayName; sourceName only goes into the leading comment.
std::string CArraySource(const PackedImage& image, ByteOrder order, const std::string& name,
                         const std::string& sourceName);
