// FindSameFile: one pass over the run's files with a map from each file's key to its first name.
#include "SameFile.h"

#include "framework/FileIdentity.h"

#include <map>

std::optional<SameFile> FindSameFile(const std::vector<RunFile>& files, bool onDisk)
{
    // The first name of each file: a later name of it clashes when either is written.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const RunFile& file = files[i];
        if (file.path.empty() || file.path == "-")
            continue;
        const auto [at, added] = seen.emplace(onDisk ? FileIdentity(file.path) : file.path, i);
        if (added)
            continue;
        if (file.written || files[at->second].written)
            return SameFile{file, files[at->second]};
    }
    return std::nullopt;
}

std::string DescribeOverwrite(const SameFile& same)
{
    return same.later.role + " " + same.later.path + " would overwrite " + same.earlier.role + " " + same.earlier.path;
}
