// Per-process scratch files for the fuzz targets: the kit and the engine read paths, not memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// A path of this process's own, named after tag, in /dev/shm where there is one (it never
// touches the disk), else in the temporary folder. Files and folders made there are removed at exit.
std::string ScratchPath(const std::string& tag);

// Replaces the file at path with these bytes; aborts when it cannot, as the target would
// then test nothing.
void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size);

// The file's bytes, or nothing when it does not exist.
bool ReadScratch(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace fuzzing
