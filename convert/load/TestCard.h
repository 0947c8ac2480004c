// The test card: a picture that shows at a glance how a panel takes its words (colour order,
// byte order, row order, turn and mirror) and where its edges are.
#pragma once

#include "convert/core/Geometry.h"
#include "convert/pixels/Format.h"

#include <cstdint>
#include <vector>

class ImageBuffer;

struct CardRect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0; // from the top left
};

// A bar of one colour with its label inside.
struct CardBar {
    char label;
    Colour colour;
    CardRect rect;
};

// A ramp from black at its left end to `full` at its right, labelled just left of it.
struct CardRamp {
    char label;
    Colour full;
    CardRect rect;
};

// Where a card of a given size draws what; a part that does not fit is left out.
struct TestCardLayout {
    std::uint32_t scale = 1;  // pixels per line width and per font pixel of the size text
    std::uint32_t barLabelScale = 1, rampLabelScale = 1; // the labels grow with their bars and ramps
    std::uint32_t border = 0; // a white frame this thick on every edge, black inside it
    CardRect mark;            // an upright 'F', white: no turn or mirror leaves it the same
    std::vector<CardBar> bars;
    std::vector<CardRamp> ramps;
    CardRect sizeText;        // the card's size ("120x32") under the mark, where there is room
};

TestCardLayout LayOutTestCard(const Geometry& size);

// The value of column x of a ramp `width` wide: 0 at the left end, 255 at the right.
std::uint8_t RampValue(std::uint32_t x, std::uint32_t width);

// Draws the card of `size` into `card`, which is allocated for it. False when the size is over
// the imaging kit's limit.
bool DrawTestCard(const Geometry& size, ImageBuffer& card);
