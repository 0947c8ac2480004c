// The hostile corpus: every valid file cut short and with bytes flipped, and crafted files with
// huge declared sizes, compressed data that inflates to gigabytes, frames off the screen and
// offsets past the end, each with the outcome the tool must give.
#pragma once

#include "convert/core/Outcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

struct HostileFile {
    std::string name; // a file name, unique
    std::vector<std::uint8_t> bytes;
    // Empty where the damage may leave a decodable image (a flipped pixel byte, say): then any
    // outcome a source can have is right, so long as it comes cleanly.
    std::optional<Outcome> expected;
    // The dialog's way refuses it unread, UnknownFormat, where the others may not: a JPEG whose
    // JFIF marker is cut off, damaged or missing.
    bool dialogUnknown = false;
};

// The same files on every call; some hold a few megabytes.
std::vector<HostileFile> HostileCorpus();

// The outcomes a source can have; others come only from the file system.
bool IsSourceOutcome(Outcome outcome);

} // namespace hostile
