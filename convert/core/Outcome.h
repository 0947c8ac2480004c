// The outcome of every conversion, the dialog's and the command line's, and the user's text for
// each: the one table of the tool's messages, which the dialog and the command line present in
// their own way.
#pragma once

#include "convert/core/Geometry.h"

#include "framework/String.h"

#include <cstddef>
#include <cstdint>

enum class Outcome {
    Success,
    FileOpenError,
    UnknownFormat,
    DecodeFailed,
    TemporaryFileFailed,
    WrongDimensions,
    TargetNotCreated,
    // The command line's own: a preview, a batch's name clash, standard input over its limit,
    // a dependency file, a file the run would write over another of its own, an image larger than
    // the target's header can describe, an animation over the pixel limit in all.
    PreviewNotCreated,
    TargetNameTaken,
    InputTooLarge,
    DepFileNotCreated,
    SameFile,
    TooLargeForTarget,
    AnimationTooLarge,
};

// The user's text for an outcome; for WrongDimensions it names the size asked for (height x width).
CString OutcomeMessage(Outcome outcome, const Geometry& geometry = Geometry());
// Warning icon, or information for Success.
bool IsWarning(Outcome outcome);
