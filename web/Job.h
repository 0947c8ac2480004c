// The web page's job apart from the browser: one pelmorin-cli conversion of a source the page
// holds in memory, through the command line's own parser and job, so the page writes exactly
// what the tool writes. Nothing touches a file: the source, the outputs and the message stay in
// memory. Built natively too, for its fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WebJob {
    int status = 0;         // the command line's exit status
    std::string message;    // what the tool says, without its last line break
    std::string targetName; // the download's file name, as pelmorin-cli --out-dir names the target; empty: none
    bool targetWritten = false;
    std::vector<std::uint8_t> target;
    bool previewWritten = false; // only when asked for
    std::vector<std::uint8_t> preview; // with --frames, the frames stacked top to bottom
    std::vector<std::uint32_t> delaysMs; // each frame's delay in ms (one 0 for a still image); none unless converted
    // With --compress, once converted: the data's bytes and the target's block (header included);
    // with RLE its unit, else 0.
    std::uint64_t dataBytes = 0, blockBytes = 0;
    unsigned rleUnitBytes = 0;
};

// The file name a source is known by: the last part of the name a browser gives, never empty,
// "." or "..". The page's one rule for names: its script takes the target's name from the job.
std::string SafeFileName(const std::string& name);

// The arguments as the page passes them: one block of strings each ended by a zero byte.
std::vector<std::string> SplitArguments(const char* block, std::size_t length);

// Converts `size` bytes of a source the browser names `sourceName` with these options into a
// target named as pelmorin-cli --out-dir names it (given `--ext extension` when extension is not
// empty), with a preview (one pixel per pixel) when asked. Messages name the source by its file
// name, as the tool run beside it would. An extension --ext refuses is the tool's usage error, and
// then the job names no target; so is --out-dir, as each source here has a download of its own.
WebJob RunWebJob(const std::string& sourceName, const std::uint8_t* source, std::size_t size,
                 const std::string& extension, const std::vector<std::string>& args, bool preview);
