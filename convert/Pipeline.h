// The conversion of the command line, the CMake function and the web page, one way whatever is
// asked: open the source and load it (or read a raw file back, or draw the test card), transform as
// asked (negate, background, turn and mirror, dither), pack once, make the container (LVGL image,
// compressed block), emit (raw bytes, C source, preview PNG, frames) through JobFiles.
#pragma once

#include "convert/JobFiles.h"
#include "convert/core/Limits.h"
#include "convert/core/Outcome.h"
#include "convert/pixels/Compress.h"
#include "convert/pixels/Format.h"
#include "convert/panel/PanelFit.h"
#include "convert/pixels/Lvgl.h"
#include "convert/emit/Preview.h"
#include "convert/pixels/RawWords.h"

#include <optional>
#include <string>
#include <vector>

enum class TargetKind { Raw, CArray };

struct PipelineOptions {
    PixelFormat format = PixelFormat::Rgb565;
    Geometry geometry; // the size a source must have; nothing is ever scaled
    bool sizeFromSource = false; // each source at its own size instead (not for raw files or the test card)
    bool negate = false;         // the picture's colours inverted before anything else
    ByteOrder byteOrder = ByteOrder::Little;
    TargetKind targetKind = TargetKind::Raw;
    std::string arrayName; // of a C array; empty: made from the target's file name
    std::string headerPath; // C array: also this header, which the source includes; empty: none
    std::string section;    // C array: its linker section (IsSectionName); empty: the compiler's choice
    unsigned alignment = 0; // C array: its alignment in bytes (IsArrayAlignment); 0: the type's own
    bool dither = false;
    std::optional<Colour> background; // transparent pixels are blended over it
    bool fromRaw = false; // the source is a raw file made earlier, read in format, geometry and byteOrder
    // Every frame of an animated GIF, composed as a viewer shows it (any other source is one
    // frame): a raw target holds them one after another, a C array all of them with their delays,
    // the preview is a sprite sheet of them stacked top to bottom.
    bool frames = false;
    std::uint32_t frameCount = 1; // with fromRaw and frames: the frames the raw file holds
    bool filePerFrame = false;    // with frames, a binary target: frame i to FrameFileName(target, i)
    LvglVersion lvgl = LvglVersion::None; // the target is an LVGL image of this version
    // The data as one compressed block (LVGL 9's compressed image with lvgl; one image, not frames):
    // a binary target is the block, a C array the block's bytes; with fromRaw, such a file is read.
    Compression compression = Compression::None;
    std::string previewPath; // empty: no preview
    PanelFit panel;          // how the panel takes its words; default: as the dialog writes them
    bool testCard = false;   // the source is the test card of `geometry`, not a file
    unsigned previewScale = kDefaultPreviewScale;
};

struct JobResult {
    Outcome outcome = Outcome::Success;
    std::string path;   // the file the refusal concerns: the source, target, header or preview
    std::string reason; // why, where known: the system's error text, the size found, what the file is
    std::vector<std::uint32_t> delaysMs = {}; // once the source was read: a delay for each frame made
    // With compression, once the target was written: the data's bytes and the block's (its header
    // included), so the saving (or the cost, for noise) can be told; with RLE, the unit a decoder
    // needs (pelmorin_decode's unit_bytes), else 0.
    std::uint64_t dataBytes = 0, blockBytes = 0;
    unsigned rleUnitBytes = 0;

    bool Succeeded() const { return outcome == Outcome::Success; }
};

// The user's text for a job that did not succeed, in the conversion's own words where it has them.
CString JobMessage(const JobResult& result, const Geometry& geometry);

// The same with its context, as Unix tools give it: "PATH: TEXT (reason)", the path left out when
// the job has none and the reason when none is known; "-" is named as the standard stream it is.
std::string JobMessageInContext(const JobResult& result, const Geometry& geometry);

// The job's packed words, nothing written anywhere: the source read through `files` (an image
// loaded, blended over the background, turned, mirrored and dithered as asked; with fromRaw, a
// raw file made earlier read back in the turned size and the panel's layout), or the test card.
// Its outcomes, with their cause in *reason as LoadSource gives it; a raw file of the wrong
// length is WrongDimensions. File-layer errors propagate as CFileException.
Outcome PackSource(const std::string& source, const PipelineOptions& options, JobFiles& files, PackedImage& image,
                   std::string* reason = nullptr);

// With options.frames: every frame of the source (PackSource's steps for each), with its delay;
// the whole animation is refused (AnimationTooLarge, DecodeFailed for a damaged frame) before any
// of it is kept. With fromRaw, frameCount frames read back, each with a delay of 0.
Outcome PackFrames(const std::string& source, const PipelineOptions& options, JobFiles& files,
                   PackedAnimation& animation, std::string* reason = nullptr);

// One job: the source (an image, or with fromRaw a raw file; none for the test card) to the
// target (skipped when empty) and to the preview when one is asked for, read and written through
// `files` only. "-" as the source is read whole up to kMaxStandardInputBytes (a raw file: up to
// its own length); "-" as the target or preview is written last, so that a refusal writes
// nothing there. File-layer errors propagate as CFileException.
JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options, JobFiles& files);

// Puts what a job wrote through `files` in place (JobFiles::Commit), `depfile` among them where
// one was written; a refusal naming the file that could not be: the preview's or the depfile's
// own, else the target's.
JobResult CommitJob(JobFiles& files, const PipelineOptions& options, const std::string& depfile = std::string());

// The same on disk, "-" being `streams`, its files put in place once all are written: a refusal
// leaves every file as it was.
JobResult RunJob(const std::string& source, const std::string& target, const PipelineOptions& options,
                 const StandardStreams& streams = StandardStreams());
