// Fuzz target for DetectSourceKind: any bytes, read from memory as the kit's source and from a
// disk file, which must classify them alike.
#include "Scratch.h"

#include "convert/load/SourceKind.h"
#include "framework/File.h"
#include "imaging/ImageSource.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource memory(data, size);
    const SourceKind inMemory = DetectSourceKind(memory);

    static const std::string path = fuzzing::ScratchPath("detect");
    fuzzing::WriteScratch(path, data, size);
    CFile disk;
    if (!disk.Open(path.c_str(), CFile::modeRead))
        std::abort();
    const SourceKind onDisk = DetectSourceKind(disk);

    if (inMemory != onDisk) {
        std::fprintf(stderr, "memory file says %d, disk file says %d\n", inMemory, onDisk);
        std::abort();
    }
    return 0;
}
