// Where made text (or bytes) goes, a piece at a time: a file, standard output, memory.
#pragma once

#include <cstddef>
#include <functional>

// Takes the next `size` bytes; false when they could not be taken, which stops the maker.
using TextSink = std::function<bool(const char* text, std::size_t size)>;
