// The web page's engine: the calls the page's script makes into the WebAssembly module.
#include "Job.h"

#include "convert/emit/DecoderFiles.h"

#include <string>

#include <emscripten/emscripten.h>

namespace {
WebJob g_job;
} // namespace

extern "C" {

// Converts `size` bytes of the source named SOURCE_NAME with the options in `block` into a target
// with that extension (empty: the default), and a preview when `preview` is not 0. Returns the
// command line's exit status; the message and the outputs are kept for the getters below.
EMSCRIPTEN_KEEPALIVE int pelmorin_run(const char* sourceName, const unsigned char* source, int size,
                                      const char* extension, const char* block, int length, int preview)
{
    g_job = RunWebJob(sourceName ? sourceName : "", source, size > 0 ? static_cast<std::size_t>(size) : 0,
                      extension ? extension : "",
                      SplitArguments(block, length > 0 ? static_cast<std::size_t>(length) : 0), preview != 0);
    return g_job.status;
}

EMSCRIPTEN_KEEPALIVE const char* pelmorin_message() { return g_job.message.c_str(); }

// The last job's target: its name (empty when there is none), and its bytes and their count, or
// -1 when the job wrote none; the same for its preview.
EMSCRIPTEN_KEEPALIVE const char* pelmorin_target_name() { return g_job.targetName.c_str(); }
EMSCRIPTEN_KEEPALIVE const unsigned char* pelmorin_target() { return g_job.target.data(); }
EMSCRIPTEN_KEEPALIVE int pelmorin_target_size()
{
    return g_job.targetWritten ? static_cast<int>(g_job.target.size()) : -1;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* pelmorin_preview() { return g_job.preview.data(); }
EMSCRIPTEN_KEEPALIVE int pelmorin_preview_size()
{
    return g_job.previewWritten ? static_cast<int>(g_job.preview.size()) : -1;
}

// The last job's frames (0 when it converted nothing) and the delay of frame `index` in ms.
EMSCRIPTEN_KEEPALIVE int pelmorin_frame_count() { return static_cast<int>(g_job.delaysMs.size()); }
EMSCRIPTEN_KEEPALIVE unsigned pelmorin_frame_delay(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < g_job.delaysMs.size() ? g_job.delaysMs[index] : 0;
}

// The last job's compressed target: its data's bytes and its block's (the header included), and
// the RLE unit its decoder takes; 0 when it was not compressed (the unit: not by RLE).
EMSCRIPTEN_KEEPALIVE double pelmorin_data_bytes() { return static_cast<double>(g_job.dataBytes); }
EMSCRIPTEN_KEEPALIVE double pelmorin_block_bytes() { return static_cast<double>(g_job.blockBytes); }
EMSCRIPTEN_KEEPALIVE unsigned pelmorin_rle_unit_bytes() { return g_job.rleUnitBytes; }

// The device's decoder, as pelmorin-cli --write-decoder writes it: file `index` (0 the header, 1
// the source; out of range: an empty name) and its text, `size` bytes.
EMSCRIPTEN_KEEPALIVE const char* pelmorin_decoder_name(int index)
{
    static std::string name;
    name = index >= 0 && static_cast<std::size_t>(index) < DecoderFiles().size() ? std::string(DecoderFiles()[index].name) : std::string();
    return name.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* pelmorin_decoder_text(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < DecoderFiles().size() ? DecoderFiles()[index].text.data() : "";
}
EMSCRIPTEN_KEEPALIVE int pelmorin_decoder_size(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < DecoderFiles().size() ? static_cast<int>(DecoderFiles()[index].text.size()) : 0;
}

} // extern "C"
