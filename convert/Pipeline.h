// The command line's conversion, one way whatever is asked: load (Load.h) or draw the test card,
// transform as asked (background, turn and mirror, dither), pack once, emit (raw bytes in either
// order, C source, preview PNG) and write each file whole.
#pragma once

#include "convert/core/Outcome.h"
#include "convert/pixels/Format.h"
#include "convert/panel/PanelFit.h"
#include "convert/emit/Preview.h"
#include "convert/pixels/RawWords.h"

#include <cstdio>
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

// A source, target or preview named so is standard input or output.
constexpr const char kStandardStream[] = "-";

// Where "-" reads and writes; tests give files of their own.
struct StandardStreams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
};

struct JobResult {
    Outcome outcome = Outcome::Success;
    std::string path;   // the file the refusal concerns: the source, target, header or preview
    std::string reason; // why, where known: the system's error text, the size found, what the file is

    bool Succeeded() const { return outcome == Outcome::Success; }
};

// The user's text for a job that did not succeed, in the conversion's own words where it has them.
CString JobMessage(const JobResult& result, const Geometry& geometry);

// The same with its context, as Unix tools give it: "PATH: TEXT (reason)", the path left out when
// the job has none and the reason when none is known; "-" is named as the standard stream it is.
std::string JobMessageInContext(const JobResult& result, const Geometry& geometry);

// Loads the source (or draws the test card), blends over the background, turns, mirrors and
// dithers as asked, and packs in the panel's layout: the conversion's outcomes (with their cause in
// *reason, as LoadSource gives it), with nothing written anywhere.
Outcome PackSource(const char* sourcePath, const PipelineOptions& options, PackedImage& image,
                   std::string* reason = nullptr);

// Reads a raw file made earlier: FileOpenError, or WrongDimensions when its length is not one word
// per pixel of options.geometry turned as options.panel asks. File-layer errors propagate.
Outcome ReadRawFile(const char* rawPath, const PipelineOptions& options, PackedImage& image,
                    std::string* reason = nullptr);

// Reads a stream to its end, up to `limit` bytes: InputTooLarge beyond it, FileOpenError on a
// read error. Binary on every system.
Outcome ReadWholeStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes);

// One job: the source (an image, or with fromRaw a raw file) to the target (skipped when empty)
// and to the preview when one is asked for. Nothing else touches the disk. "-" as the source is
// streams.in, read whole up to kMaxStandardInputBytes (a raw file: up to its own length); "-" as
// the target or preview is streams.out, written last and only whole, so that a refusal writes
// nothing there. File-layer errors propagate as CFileException.
JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options,
                 const StandardStreams& streams = StandardStreams());
