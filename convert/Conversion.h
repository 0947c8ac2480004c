// The conversion command's steps, free of any user interface: they return an Outcome that the
// dialog and the command line present in their own way.
#pragma once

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
};

// The size a source must have, and the pixel block of its temporary bitmap.
struct Geometry {
    std::uint32_t width = 120;
    std::uint32_t height = 32;

    std::size_t PixelCount() const { return static_cast<std::size_t>(width) * height; }
    std::size_t PixelBlockBytes() const { return PixelCount() * 3; }
};

constexpr const char kTemporaryBitmapName[] = "temporary.bmp";

// The user's text for an outcome; for WrongDimensions it names the size asked for (height x width).
CString OutcomeMessage(Outcome outcome, const Geometry& geometry = Geometry());
// Warning icon, or information for Success.
bool IsWarning(Outcome outcome);

// Creates the target and writes it from the temporary bitmap, which is positioned at its pixel
// block. Returns false when the target cannot be created.
using TargetWriter = std::function<bool(CFile& temporaryBitmap)>;

// The writer for a format and a target path.
TargetWriter WriterFor(PixelFormat format, const char* targetPath);

// Step by step: open and classify the source (FileOpenError, UnknownFormat). With sharedRead
// other programs may read the source meanwhile (the command line's runs); the dialog's open
// stays exclusive.
Outcome DetectSource(const char* sourcePath, SourceKind& kind, bool sharedRead = false);
// Decode with the kit (DecodeFailed; WrongDimensions when the declared size is over the kit's limit).
Outcome DecodeSource(const char* sourcePath, SourceKind kind, CxImage& image);
// Both of the above: the source decoded, or the outcome that stopped it.
Outcome LoadSource(const char* sourcePath, CxImage& image, bool sharedRead = false);
// Check the temporary bitmap's size and hand its pixel block to the writer
// (WrongDimensions, TargetNotCreated, Success). File-layer errors propagate.
Outcome WriteFromBitmap(CFile& temporaryBitmap, const Geometry& geometry, const TargetWriter& writer);

// The whole command with the temporary bitmap on disk at temporaryPath: deleted once the writer
// has run, left in place after a size refusal. File-layer errors propagate as CFileException.
Outcome ConvertWithTemporaryFile(const char* sourcePath, const char* temporaryPath, const TargetWriter& writer,
                                 const Geometry& geometry = Geometry());

// The same steps with the temporary bitmap held in memory: nothing but the target touches the
// disk, and the source is opened for shared reading.
Outcome ConvertInMemory(const char* sourcePath, const TargetWriter& writer, const Geometry& geometry = Geometry());
