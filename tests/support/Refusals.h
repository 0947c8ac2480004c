// The sources the dialog refuses, each with its outcome, its message and what the dialog's way
// leaves behind, and what every other way says where it differs: one table that the engine's, the
// command line's and the dialog's tests all loop over.
#pragma once

#include "convert/core/Outcome.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fixtures {

struct RefusedSource {
    struct Answer {
        Outcome outcome;
        const char* message;
        // The command line's words for why, in the parentheses after the message; empty: none.
        std::string reason;
    };

    const char* name;     // usable as a test's name
    const char* fileName; // the source in its folder; empty: the source path itself is empty
    // Makes the source at this path (does nothing for a missing one).
    std::function<void(const std::string& path)> make;
    Outcome outcome; // the dialog's, and every way's unless `elsewhere` says otherwise
    const char* message;
    std::string reason; // the command line's unless `elsewhere` says otherwise
    bool temporaryLeft; // the dialog's way leaves its temporary bitmap behind (the refused image)
    // Where every other way (the command line, the CMake function, the web page) answers
    // otherwise: a JPEG without a JFIF marker, which only the dialog refuses unread. A whole one
    // converts there: Success, with no message.
    std::optional<Answer> elsewhere = std::nullopt;

    // The answer of every way but the dialog's.
    Answer Elsewhere() const { return elsewhere.value_or(Answer{outcome, message, reason}); }
    // Makes the source in folder; the path to hand over ("" for the empty path).
    std::string MakeIn(const std::filesystem::path& folder) const;
    // The command line's message for a refusal, named as `path`: "PATH: MESSAGE (REASON)".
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
