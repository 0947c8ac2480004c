// The dialog's conversion, free of any user interface: the temporary bitmap on disk, its header
// read back and its pixel block handed to a writer. Only the dialog takes this route.
#pragma once

#include "convert/core/Geometry.h"
#include "convert/core/Outcome.h"
#include "convert/load/SourceKind.h"
#include "convert/pixels/Format.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CFile;
class CxImage;

constexpr const char kTemporaryBitmapName[] = "temporary.bmp";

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

// Step by step: open the source without sharing and classify it (FileOpenError, UnknownFormat);
// a JPEG only with its JFIF marker, as the dialog has always taken them (JpegRule::JfifOnly).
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
