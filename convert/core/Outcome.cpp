// The outcome table: each outcome's text, word for word as users and scripts know it.
#include "convert/core/Outcome.h"
#include "convert/core/Limits.h"

#include <string>

// Gives each outcome the text a user reads, filling in numbers where the wording carries them: the
// required size for wrong dimensions, the fixed limits for an oversized animation or input. The
// switch has no default, so a compiler that checks enum coverage can point out an outcome added
// without a text; a value outside the enumeration ends in the empty string. IsWarning sorts the
// same outcomes into success and the rest.
CString OutcomeMessage(Outcome outcome, const Geometry& geometry)
{
    switch (outcome) {
    case Outcome::Success: return "Whole process finished successfully.";
    case Outcome::FileOpenError: return "File open error!";
    case Outcome::UnknownFormat: return "Unknown format.";
    case Outcome::DecodeFailed: return "Unable to decode source image!";
    case Outcome::TemporaryFileFailed: return "Unable to create temporary file!";
    case Outcome::WrongDimensions:
        // Height first: the long-standing wording for 120 x 32 is "32x120".
        return CString("Wrong dimensions (not ") + std::to_string(geometry.height).c_str() + "x"
             + std::to_string(geometry.width).c_str() + ").";
    case Outcome::TargetNotCreated: return "Unable to create target file!";
    case Outcome::PreviewNotCreated: return "Unable to create preview file!";
    case Outcome::TargetNameTaken: return "Target name already used by an earlier source.";
    case Outcome::DepFileNotCreated: return "Unable to create dependency file!";
    case Outcome::SameFile: return "Would overwrite another file of this run!";
    case Outcome::TooLargeForTarget: return "Image too large for the target's format.";
    case Outcome::AnimationTooLarge:
        return CString("Animation too large (frames x pixels over ") + std::to_string(kMaxAnimationPixels).c_str() + ").";
    // Shifting by 20 turns bytes into MiB, so the limit of 16 * 1024 * 1024 reads as 16.
    case Outcome::InputTooLarge:
        return CString("Standard input too large (over ") + std::to_string(kMaxStandardInputBytes >> 20).c_str()
             + " MiB).";
    }
    return "";
}

bool IsWarning(Outcome outcome)
{
    return outcome != Outcome::Success;
}
