// Fuzz target for the whole conversion: the input is the source file. It runs the command
// line's way (its pipeline) and the dialog's way (the temporary bitmap on disk, with a stale
// one from an "earlier run" in place), which must agree in outcome and bytes.
// The input's last bit picks the pixel format.
#include "Scratch.h"

#include "convert/Conversion.h"
#include "convert/Pipeline.h"
#include "framework/File.h"

#include "tests/support/Fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
void Fail(const char* what, Outcome outcome)
{
    std::fprintf(stderr, "%s (outcome: %s)\n", what, OutcomeMessage(outcome).GetString());
    std::abort();
}

// A valid 120 x 32 bitmap that must never be read by a later run.
const std::vector<std::uint8_t>& StaleBitmap()
{
    static const std::vector<std::uint8_t> bytes = fixtures::EncodeBmp24(fixtures::Blocks(120, 32, 8));
    return bytes;
}

// Checks what a conversion left: a target only when the writer ran, with a word a pixel.
void CheckTarget(Outcome outcome, const std::string& target, PixelFormat format, std::vector<std::uint8_t>& bytes)
{
    const bool exists = fuzzing::ReadScratch(target, bytes);
    switch (outcome) {
    case Outcome::Success:
        if (!exists || bytes.size() != Geometry().PixelCount() * WordSize(format))
            Fail("a successful conversion left a target of the wrong size", outcome);
        break;
    case Outcome::UnknownFormat:
    case Outcome::DecodeFailed:
    case Outcome::WrongDimensions:
        if (exists)
            Fail("a refused conversion wrote a target", outcome);
        break;
    default:
        // Opening the source, the temporary bitmap and the target cannot fail here.
        Fail("an outcome no source can cause", outcome);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string source = fuzzing::ScratchPath("source");
    static const std::string commandLineTarget = fuzzing::ScratchPath("target-command-line");
    static const std::string dialogTarget = fuzzing::ScratchPath("target-dialog");
    static const std::string temporary = fuzzing::ScratchPath(kTemporaryBitmapName);
    const PixelFormat format = size > 0 && (data[size - 1] & 1) ? PixelFormat::Rgb666 : PixelFormat::Rgb565;

    fuzzing::WriteScratch(source, data, size);
    std::remove(commandLineTarget.c_str());
    std::remove(dialogTarget.c_str());
    fuzzing::WriteScratch(temporary, StaleBitmap().data(), StaleBitmap().size());

    PipelineOptions options;
    options.format = format;
    const Outcome commandLine = RunJob(source, commandLineTarget, options).outcome;
    const Outcome dialog = ConvertWithTemporaryFile(source.c_str(), temporary.c_str(), WriterFor(format, dialogTarget.c_str()));
    if (commandLine != dialog)
        Fail("the command line's and the dialog's conversions disagree", dialog);

    std::vector<std::uint8_t> fromCommandLine, fromDialog, after;
    CheckTarget(commandLine, commandLineTarget, format, fromCommandLine);
    CheckTarget(dialog, dialogTarget, format, fromDialog);
    if (fromCommandLine != fromDialog)
        Fail("the command line's and the dialog's conversions wrote different targets", dialog);
    if (!fuzzing::ReadScratch(source, after) || after != std::vector<std::uint8_t>(data, data + size))
        Fail("the source was modified", dialog);
    return 0;
}
