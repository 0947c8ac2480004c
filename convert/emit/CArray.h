// C source output: a target's words as a const array to build into firmware.
#pragma once

#include "convert/emit/TextSink.h"
#include "convert/pixels/Compress.h"
#include "convert/pixels/RawWords.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// True for a name usable as the array's name: a C identifier that is no keyword and no name the
// C library or a compiler reserves.
bool IsArrayName(const std::string& name);

// A usable array name made from text (a file name's stem, say): other characters become '_',
// and "image_" goes in front when the result would still be unusable.
std::string ArrayNameFrom(const std::string& text);

// Where the array goes and what the source includes; every text was checked by the functions
// below before it gets here, as each is copied into the C text.
struct CArrayLayout {
    std::string name;        // IsArrayName
    std::string headerName;  // IsHeaderName: the header the source includes; empty: none, the
                             // source defines the macros itself
    std::string section;     // IsSectionName; empty: where the compiler puts constants
    unsigned alignment = 0;  // IsArrayAlignment; 0: the element type's own
};

// A linker section's name, as firmware's linker scripts name them: letters, digits, '_', '.', '$'.
bool IsSectionName(const std::string& section);

constexpr unsigned kMaxArrayAlignment = 4096;
// A power of two from 1 to kMaxArrayAlignment.
bool IsArrayAlignment(unsigned long long alignment);

// A header's file name that an #include "..." line can hold as it is: printable ASCII without
// quotes, backslashes or slashes.
bool IsHeaderName(const std::string& fileName);

// The header: include guard, <stdint.h>, NAME_WIDTH, NAME_HEIGHT, NAME_FORMAT and the extern
// declaration (C linkage also for C++), under the same comment on the layout as the source.
std::string CArrayHeader(const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                         const std::string& sourceName);
// An animation's: also NAME_FRAMES, NAME_FRAME_SIZE (elements of one frame) and the declaration of
// `const uint32_t NAME_DELAYS_MS[NAME_FRAMES]`; NAME holds every frame.
std::string CArrayHeader(const PackedAnimation& animation, ByteOrder order, const CArrayLayout& layout,
                         const std::string& sourceName);

// A compressed image's: NAME is the whole block (method, sizes, payload) as `const uint8_t
// NAME[NAME_COMPRESSED_SIZE]`, with NAME_SIZE the bytes it decompresses to (the raw file's).
std::string CArrayHeader(const PackedImage& image, ByteOrder order, Compression method,
                         const std::vector<std::uint8_t>& block, const CArrayLayout& layout, const std::string& sourceName);

// The lines before a definition that put it into the layout's section and alignment, in
// GCC/Clang's or IAR's terms (MSVC's for an alignment alone); any other compiler stops with an
// #error rather than ignore them. Empty when the layout asks for neither.
std::string PlacementLines(const CArrayLayout& layout);

// An animation's delays as an array's initialisers: twelve a line, each line indented.
std::string DelayValues(const std::vector<std::uint32_t>& delaysMs);

// Printable ASCII without the characters that could end a comment or form a trigraph.
std::string CommentSafe(const std::string& text);

// Bytes as C initialisers, " 0x12," sixteen a line, each line started on a new one, appended to
// `text`; whenever `text` holds a piece's worth it goes to the sink, so no large text is held
// whole. False when the sink stopped.
bool AppendByteValues(const std::vector<std::uint8_t>& bytes, std::string& text, const TextSink& sink);

// The source for that layout, handed to `sink` in pieces as it is made, so that no copy of the
// whole text is held (a large image's C text is four times its raw bytes). It defines (or, with a
// header, includes) NAME_WIDTH, NAME_HEIGHT and NAME_FORMAT and `const TYPE name[]` (the format's
// C type) holding StoredWord(format, order, word) for each word in the raw file's order, so the
// array's bytes on a little-endian controller are the raw file's. A section or alignment is asked
// of the compiler in GCC/Clang's or IAR's terms (MSVC's for an alignment alone), and any other
// compiler stops with an #error rather than ignore it. sourceName only goes into the leading
// comment. False when the sink stopped.
bool WriteCArraySource(const PackedImage& image, ByteOrder order, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink);
// A compressed image's source, as its header above says.
bool WriteCArraySource(const PackedImage& image, ByteOrder order, Compression method,
                       const std::vector<std::uint8_t>& block, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink);
// An animation's source: as the header above says, NAME holding the frames one after another,
// each as one image's array would hold it, and NAME_DELAYS_MS each frame's delay.
bool WriteCArraySource(const PackedAnimation& animation, ByteOrder order, const CArrayLayout& layout,
                       const std::string& sourceName, const TextSink& sink);
