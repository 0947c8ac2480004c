// The sources every way of converting refuses, each with its outcome, its message and what the
// dialog's way leaves behind: one table that the engine's, the command line's and the dialog's
// tests all loop over.
#pragma once

#include "convert/core/Outcome.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fixtures {

struct RefusedSource {
    const char* name;     // usable as a test's name
    const char* fileName; // the source in its folder; empty: the source path itself is empty
    // Makes the source at this path (does nothing for a missing one).
    std::function<void(const std::string& path)> make;
    Outcome outcome;
    const char* message;
    // The command line's words for why, in the parentheses after the message; empty: none.
    std::string reason;
    bool temporaryLeft; // the dialog's way leaves its temporary bitmap behind (the refused image)

    // Makes the source in folder; the path to hand over ("" for the empty path).
    std::string MakeIn(const std::filesystem::path& folder) const;
    // The command line's message for it, named as `path`: "PATH: MESSAGE (REASON)".
    std::string InContext(const std::string& path) const;
};

const std::vector<RefusedSource>& RefusedSources();

// The system's words for a file error on this system: the POSIX error number, or Windows' own.
std::string SystemReason(int posixError, long windowsError);

inline void PrintTo(const RefusedSource& source, std::ostream* out)
{
    *out << source.name;
}

} // namespace fixtures

// Readable outcomes in failure messages.
inline void PrintTo(Outcome outcome, std::ostream* out)
{
    *out << OutcomeMessage(outcome).GetString();
}
