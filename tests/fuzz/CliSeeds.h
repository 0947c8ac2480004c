// Seeds of the fuzz targets that run the command line: the whole conversion with its option
// words, the web page's job, the raw read-back, and argument lists (with their dictionary).
#pragma once

#include "ValidFiles.h"

#include <filesystem>
#include <vector>

namespace fuzzing {

// Each writes its files into `folder` (which exists) and gives how many; false when one cannot
// be written.
bool WriteConvertSeeds(const std::filesystem::path& folder, const std::vector<corpus::ValidFile>& files, std::size_t& count);
// The web page's job: names a browser may give, with words that change what the page does.
bool WriteWebSeeds(const std::filesystem::path& folder, const std::vector<corpus::ValidFile>& files, std::size_t& count);
bool WriteRawSeeds(const std::filesystem::path& folder, std::size_t& count);
// Argument lists from the examples of --help and a few more, and args.dict beside the folder.
bool WriteArgsSeeds(const std::filesystem::path& folder, std::size_t& count);

} // namespace fuzzing
