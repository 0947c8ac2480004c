// The web page's engine: the calls the page's script makes into the WebAssembly module.
#include "Job.h"

#include <string>

#include <emscripten/emscripten.h>

namespace {
// The job's files live in the in-memory file system.
const char kJobDir[] = "/job";

std::string g_sourcePath;
WebJob g_job;
} // namespace

extern "C" {

// Where the page writes the bytes of the source it names SOURCE_NAME (any name a browser gives)
// before pelmorin_run; the folder holds nothing else.
EMSCRIPTEN_KEEPALIVE const char* pelmorin_source_path(const char* sourceName)
{
    g_sourcePath = PrepareWebSource(kJobDir, sourceName ? sourceName : "");
    return g_sourcePath.c_str();
}

// Converts the source written for SOURCE_NAME with the options in `block` into a target with
// that extension (empty: the default), and a preview when `preview` is not 0. Returns the command
// line's exit status; the message and the paths are kept for the getters below.
EMSCRIPTEN_KEEPALIVE int pelmorin_run(const char* sourceName, const char* extension, const char* block, int length,
                                      int preview)
{
    g_job = RunWebJob(kJobDir, sourceName ? sourceName : "", extension ? extension : "",
                      SplitArguments(block, length > 0 ? static_cast<std::size_t>(length) : 0), preview != 0);
    return g_job.status;
}

EMSCRIPTEN_KEEPALIVE const char* pelmorin_message() { return g_job.message.c_str(); }

// Where the last job's target and preview are (each exists only when the job wrote it).
EMSCRIPTEN_KEEPALIVE const char* pelmorin_target_path() { return g_job.targetPath.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* pelmorin_preview_path() { return g_job.previewPath.c_str(); }

} // extern "C"
