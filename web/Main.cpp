// The web page's engine: the calls the page's script makes into the WebAssembly module.
#include "Job.h"

#include <string>

#include <emscripten/emscripten.h>

namespace {
// The job's files live in the in-memory file system.
const char kJobDir[] = "/job";

WebJob g_job;
} // namespace

extern "C" {

// Converts the file SOURCE_NAME (written by the page into the job folder) with the options in
// `block` into a target with that extension (empty: the default) and a preview at previewPath
// when it is not empty. Returns the command line's exit status; the message and the target's
// path are kept for the getters below.
EMSCRIPTEN_KEEPALIVE int pelmorin_run(const char* sourceName, const char* extension, const char* block, int length,
                                      const char* previewPath)
{
    g_job = RunWebJob(kJobDir, sourceName, extension ? extension : "",
                      SplitArguments(block, length > 0 ? static_cast<std::size_t>(length) : 0),
                      previewPath ? previewPath : "");
    return g_job.status;
}

EMSCRIPTEN_KEEPALIVE const char* pelmorin_message() { return g_job.message.c_str(); }

// Where the last job's target is (it exists only when the job wrote it).
EMSCRIPTEN_KEEPALIVE const char* pelmorin_target_path() { return g_job.targetPath.c_str(); }

} // extern "C"
