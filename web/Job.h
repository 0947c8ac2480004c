// The web page's job apart from the browser: one pelmorin-cli conversion of a source the page
// wrote where the job asked, through the command line's own parser and job, so the page
// writes exactly what the tool writes. Built natively too, for its fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct WebJob {
    int status = 0;          // the command line's exit status
    std::string message;     // what the tool says, without its last line break
    std::string targetPath;  // where the target is (it exists only when the job wrote it)
    std::string previewPath; // where the preview is when one was asked for (likewise)
};

// Where a job keeps its files under its folder (an absolute path). The source is alone in a folder of its own, so
// that a source of any name meets neither the target's folder nor the preview.
struct WebJobLayout {
    std::string sourceFolder; // jobDir/in: the tool's current folder during the job
    std::string source;       // sourceFolder/SafeFileName(the source's name)
    std::string targetFolder; // jobDir/out
    std::string preview;      // jobDir/preview.png
};

// The file name a source is stored under: its last path part, so that names given by a browser
// can neither leave the source's folder nor be empty. The page's one rule for it.
std::string SafeFileName(const std::string& name);

WebJobLayout LayoutOf(const std::string& jobDir, const std::string& sourceName);

// Makes the job's folders, with the source's emptied of an earlier job's files, and gives the
// path where the caller writes the source's bytes before RunWebJob.
std::string PrepareWebSource(const std::string& jobDir, const std::string& sourceName);

// The arguments as the page passes them: one block of strings each ended by a zero byte.
std::vector<std::string> SplitArguments(const char* block, std::size_t length);

// Converts the source PrepareWebSource placed with these options into the target folder, named as
// pelmorin-cli --out-dir names it (given `--ext extension` when extension is not empty), with a
// preview (one pixel per pixel) when asked. An extension --ext refuses is the tool's usage error,
// and then the job has no target path. The tool runs in the source's folder, so its messages name
// the source by its file name, and relative paths among the words land there; the current folder
// is put back afterwards.
WebJob RunWebJob(const std::string& jobDir, const std::string& sourceName, const std::string& extension,
                 std::vector<std::string> args, bool preview);
