// Target names made from source names, by the rule of the dialog's Save As command.
#pragma once

#include <cstddef>
#include <string>

// The file name part of a path: the text after its last separator ('/'; on Windows also '\' and ':').
std::string FileNameOf(const std::string& path);

// The extension Save As gives targets, in the dialog and in batches without --ext.
constexpr const char kSaveAsExtension[] = "bmp";

// The Save As rule for any extension: the file name's extension is the text after its last dot.
// Kept as it is when it equals `extension` in any letter case; "." + extension appended when it is
// empty (no dot, or a dot at the end); otherwise replaced. A dot in a directory name does not count.
std::string WithExtension(const std::string& path, const std::string& extension);

// The file name without its extension: up to the last dot, or all of it when it has none.
std::string StemOf(const std::string& path);

// A frame's number in names: three digits at least ("007", "1000").
std::string FrameNumber(std::size_t index);

// The file of frame `index` when an animation is written one file a frame: "-NNN" (three digits,
// more past 999) put before the extension of path's file name, or at its end when it has none.
std::string FrameFileName(const std::string& path, std::size_t index);
