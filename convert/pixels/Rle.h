// LVGL's run-length encoding, written as short as the format allows. A stream is blocks over
// units of a fixed number of bytes: a control byte with bit 7 set and then (ctrl & 0x7F) literal
// units, or a control byte with bit 7 clear and then one unit that stands for ctrl copies of it.
// The one decoder is the device's, convert/emit/decoder/pelmorin_decode.c.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The most units one block holds.
constexpr std::size_t kRleMaxBlockUnits = 127;

// The shortest stream that decodes to `data` padded with zero bytes to a whole unit, its last
// block a literal where the last unit is partial (as LVGL's decoder needs it). Runs and
// literals are chosen by dynamic programming over the units, in linear time (the two choices'
// best starts are sliding-window minima); the extra memory is one byte a unit for the choices.
std::vector<std::uint8_t> RleEncode(const std::uint8_t* data, std::size_t size, unsigned unitBytes);
