// The step that completes what a caller asked for before a job runs: the options whose values
// follow from other options when the caller did not choose them. Every front end's request goes
// through it (the command line's parser, and through it the CMake function and the web page).
#pragma once

#include "convert/Pipeline.h"

// Which of the options with such a default the caller chose itself.
struct Asked {
    bool topDown = false;  // rows top first
    bool bottomUp = false; // rows bottom first
    bool bitOrder = false; // a bit order
    bool batch = false;    // targets named in a folder, one a source
};

// The row order (the format's own: bottom row first for 16 and 18, else top; pages top first),
// the bit order (low bit first for pages, else high), LVGL's B, G, R byte order for 24-bit pixels,
// and with frames a file a frame for a batch of binary targets. `options` must already be a
// combination that means something (the caller's checks passed).
void ResolveDefaults(PipelineOptions& options, const Asked& asked);
