// The dialog's conversion, free of any user interface: the temporary bitmap on disk, its header
// read back and its pixel block handed to a writer. Its Outcome, which the dialog and the command
// line present in their own way, is shared by every conversion.
#pragma once

#include "Geometry.h"
#include "PixelFormat.h"
#include "SourceKind.h"

#include "framework/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CFile;
class CxImage;

enum class Outcome {
    Success,
    FileOpenError,
    UnknownFormat,
    DecodeFailed,
    TemporaryFileFailed,
    WrongDimensions,
    TargetNotCreated,
    // The command line's own: a preview, a batch's name clash, standard input over its limit,
    // a dependency file, a file the run would write over another of its own.
    PreviewNotCreated,
    TargetNameTaken,
    InputTooLarge,
    DepFileNotCreated,
    SameFile,
};

// Standard input is read whole before it is decoded: this bound, with the largest decode's own
// memory, keeps a run within about 100 MB.
constexpr std::size_t kMaxStandardInputBytes = 16u * 1024u * 1024u;

constexpr const char kTemporaryBitmapName[] = "temporary.bmp";

// The user's text for an outcome; for WrongDimensions it names the size asked for (height x width).
CString OutcomeMessage(Outcome outcome, const Geometry& geometry = Geometry());
// Warning icon, or information for Success.
bool IsWarning(Outcome outcome);

// The outcome of a source that an open or a decode refused: detection's, or the kit's error
// (WrongDimensions when the declared size is over the kit's limit, else DecodeFailed).
Outcome DecodeOutcome(const CxImage& image);

// The raw target written from a pixel source: creates (or truncates) the target without sharing,
// for reading and writing in 16 bits and for writing in 18, and writes one word per pixel read
// until the source ends. 16 bits read from the current position; 18 bits first seek to the end
// of the bitmap's headers. False, with nothing read, when the target cannot be created.
bool WriteRawTarget(PixelFormat format, CFile& pixels, const char* targetPath);

// Creates the target and writes it from the temporary bitmap, which is positioned at its pixel
// block. Returns false when the target cannot be created.
using TargetWriter = std::function<bool(CFile& temporaryBitmap)>;

// WriteRawTarget for a format and a fixed target path.
TargetWriter WriterFor(PixelFormat format, const char* targetPath);

// Step by step: open the source without sharing and classify it (FileOpenError, UnknownFormat).
Outcome DetectSource(const char* sourcePath, SourceKind& kind);
// Decode with the kit by path (DecodeOutcome's refusals).
Outcome DecodeSource(const char* sourcePath, SourceKind kind, CxImage& image);
// Check the temporary bitmap's size and hand its pixel block to the writer
// (WrongDimensions, TargetNotCreated, Success). File-layer errors propagate.
Outcome WriteFromBitmap(CFile& temporaryBitmap, const Geometry& geometry, const TargetWriter& writer);

// The whole command with the temporary bitmap on disk at temporaryPath: deleted once the writer
// has run, left in place after a size refusal. File-layer errors propagate as CFileException.
Outcome ConvertWithTemporaryFile(const char* sourcePath, const char* temporaryPath, const TargetWriter& writer,
                                 const Geometry& geometry = Geometry());
