// A tiny built-in bitmap font, 3 x 5 pixels a glyph, for labels drawn into pictures.
#pragma once

#include <cstdint>

constexpr std::uint32_t kGlyphWidth = 3;
constexpr std::uint32_t kGlyphHeight = 5;
// Advance from one glyph to the next, one column of space included.
constexpr std::uint32_t kGlyphAdvance = kGlyphWidth + 1;

// The glyph of c (letters in either case, digits, space): kGlyphHeight rows of kGlyphWidth
// characters, '#' for ink, row by row from the top. Null for a character the font lacks.
const char* GlyphOf(char c);

// True when glyph c has ink at column x, row y (from the top left); false outside it.
bool GlyphInk(char c, std::uint32_t x, std::uint32_t y);
