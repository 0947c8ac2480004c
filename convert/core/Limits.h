// How much a job may hold, beside the imaging kit's pixel limit (kMaxImagePixels): the bounds
// that keep any run within about 100 MB.
#pragma once

#include <cstddef>
#include <cstdint>

// Standard input is read whole before it is decoded: this bound, with the largest decode's own
// memory, keeps a run within about 100 MB.
constexpr std::size_t kMaxStandardInputBytes = 16u * 1024u * 1024u;

// An animation is held whole, so all its frames together keep to one image's pixel limit.
constexpr std::uint64_t kMaxAnimationPixels = 16u * 1024u * 1024u;
