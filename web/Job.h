// The web page's job apart from the browser: one pelmorin-cli conversion of a source the page
// wrote into the job's folder, through the command line's own parser and job, so the page
// writes exactly what the tool writes. Built natively too, for its fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct WebJob {
    int status = 0;         // the command line's exit status
    std::string message;    // what the tool says, without its last line break
    std::string targetPath; // where the target is (it exists only when the job wrote it)
};

// The file name a source is stored under: its last path part, so that names given by a browser
// can neither leave the job's folder nor be empty.
std::string SafeFileName(const std::string& name);

// The arguments as the page passes them: one block of strings each ended by a zero byte.
std::vector<std::string> SplitArguments(const char* block, std::size_t length);

// Converts jobDir/SafeFileName(sourceName) with these options into jobDir/out, named as
// pelmorin-cli --out-dir names it (given `--ext extension` when extension is not empty), with a
// preview (one pixel per pixel) at previewPath when it is not empty. An extension --ext refuses
// is the tool's usage error, and then the job has no target path. The tool runs in jobDir, so
// its messages name the source by its file name, and relative paths among the words land there;
// the current folder is put back afterwards.
WebJob RunWebJob(const std::string& jobDir, const std::string& sourceName, const std::string& extension,
                 std::vector<std::string> args, const std::string& previewPath);
