// Fuzz target for DetectSourceKind: any bytes, read from memory as the kit's source and from a
// disk file, which must classify them alike under each JPEG rule; the dialog's rule (JFIF only)
// may only turn a JPEG the other takes into Unknown, and changes nothing else.
#include "Scratch.h"

#include "convert/load/SourceKind.h"
#include "framework/File.h"
#include "imaging/ImageSource.h"

#include <cstdio>
#include <cstdlib>

namespace {
SourceKind Detect(const std::uint8_t* data, std::size_t size, const std::string& path, JpegRule rule)
{
    MemorySource memory(data, size);
    const SourceKind inMemory = DetectSourceKind(memory, rule);
    CFile disk;
    if (!disk.Open(path.c_str(), CFile::modeRead))
        std::abort();
    const SourceKind onDisk = DetectSourceKind(disk, rule);
    if (inMemory != onDisk) {
        std::fprintf(stderr, "memory file says %d, disk file says %d\n", inMemory, onDisk);
        std::abort();
    }
    return inMemory;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzing::ScratchPath("detect");
    fuzzing::WriteScratch(path, data, size);
    const SourceKind dialog = Detect(data, size, path, JpegRule::JfifOnly);
    const SourceKind other = Detect(data, size, path, JpegRule::AnyMarker);
    if (dialog != other && !(dialog == Unknown && other == Jpeg)) {
        std::fprintf(stderr, "JFIF only says %d, any marker says %d\n", dialog, other);
        std::abort();
    }
    return 0;
}
