// The check that no run writes over its own source or over another file it writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A file a run reads or writes, with the role the command line gives it ("SOURCE", "--preview").
struct RunFile {
    std::string role;
    std::string path;
    bool written = false;
};

// Two of a run's files that are one, at least one of them written; `later` comes after `earlier`.
struct SameFile {
    RunFile later;
    RunFile earlier;
};

// The first pair of `files` that name one file, where at least one is written: compared by name
// when `onDisk` is false, by FileIdentity when it is true. Standard streams ("-") and empty names
// are no files; two reads of one file are fine.
std::optional<SameFile> FindSameFile(const std::vector<RunFile>& files, bool onDisk);

// "TARGET a.png would overwrite SOURCE a.png", for a usage error.
std::string DescribeOverwrite(const SameFile& same);
