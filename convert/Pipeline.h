// The command line's conversion, one way whatever is asked: load (Load.h) or draw the test card,
// transform as asked (background, turn and mirror, dither), pack once, emit (raw bytes in either
// order, C source, preview PNG) and write each file whole.
#pragma once

#include "Conversion.h"
#include "DisplayColour.h"
#include "PanelFit.h"
#include "Preview.h"
#include "RawWords.h"

#include <optional>
#include <string>
#include <vector>

enum class TargetKind { Raw, CArray };

struct PipelineOptions {
    PixelFormat format = PixelFormat::Rgb565;
    Geometry geometry; // the size a source must have; nothing is ever scaled
    ByteOrder byteOrder = ByteOrder::Little;
    TargetKind targetKind = TargetKind::Raw;
    std::string arrayName; // of a C array; empty: made from the target's file name
    std::string headerPath; // C array: also this header, which the source includes; empty: none
    std::string section;    // C array: its linker section (IsSectionName); empty: the compiler's choice
    unsigned alignment = 0; // C array: its alignment in bytes (IsArrayAlignment); 0: the type's own
    bool dither = false;
    std::optional<Colour> background; // transparent pixels are blended over it
    bool fromRaw = false; // the source is a raw file made earlier, read in format, geometry and byteOrder
    std::string previewPath; // empty: no preview
    PanelFit panel;          // how the panel takes its words; default: as the dialog writes them
    bool testCard = false;   // the source is the test card of `geometry`, not a file
    unsigned previewScale = kDefaultPreviewScale;
};

constexpr const char kPreviewNotCreatedMessage[] = "Unable to create preview file!";

struct JobResult {
    Outcome outcome = Outcome::Success;
    // The target, if any, was written but the preview file could not be created.
    bool previewNotCreated = false;

    bool Succeeded() const { return outcome == Outcome::Success && !previewNotCreated; }
};

// The user's text for a job that did not succeed, in the conversion's own words where it has them.
CString JobMessage(const JobResult& result, const Geometry& geometry);

// Loads the source (or draws the test card), blends over the background, turns, mirrors and
// dithers as asked, and packs in the panel's layout: the conversion's outcomes, with nothing
// written anywhere.
Outcome PackSource(const char* sourcePath, const PipelineOptions& options, PackedImage& image);

// Reads a raw file made earlier: FileOpenError, or WrongDimensions when its length is not one word
// per pixel of options.geometry turned as options.panel asks. File-layer errors propagate.
Outcome ReadRawFile(const char* rawPath, const PipelineOptions& options, PackedImage& image);

// Creates or replaces a file with bytes, as every file of a job is written (and the command
// line's dependency files); false when it cannot be created. File-layer errors propagate.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One job: the source (an image, or with fromRaw a raw file) to the target (skipped when empty)
// and to the preview when one is asked for. Nothing else touches the disk. File-layer errors
// propagate as CFileException.
JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options);
