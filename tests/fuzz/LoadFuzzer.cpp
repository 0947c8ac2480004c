// Fuzz target for CxImage::Load: the input's last byte picks the format asked for (0-4, as the
// engine passes a SourceKind), the bytes before it are the file. Decoding the same bytes from
// memory must give the same result.
#include "Scratch.h"

#include "imaging/BitmapLayout.h"
#include "imaging/Image.h"

#include <cstdio>
#include <cstdlib>

namespace {
void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint32_t type = data[size - 1] % 5;
    static const std::string path = fuzzing::ScratchPath("load");
    fuzzing::WriteScratch(path, data, size - 1);

    CxImage image;
    const bool loaded = image.Load(path.c_str(), type);
    if (loaded != image.IsValid())
        Fail("Load's result and IsValid disagree");
    CxImage fromMemory;
    MemorySource memory(data, size - 1);
    if (fromMemory.Decode(memory, type) != loaded || fromMemory.GetLastError() != image.GetLastError()
        || fromMemory.Pixels().Bits() != image.Pixels().Bits())
        Fail("decoding from memory and from the file disagree");
    if (!loaded) {
        if (image.GetLastError() == ImageError::None)
            Fail("a failed Load gives no reason");
        return 0;
    }
    // Whatever decoded stays within the kit's limit and makes a complete bitmap.
    if (!ImageSizeAllowed(image.GetWidth(), image.GetHeight()))
        Fail("an image over the kit's limit was decoded");
    std::vector<std::uint8_t> bitmap;
    if (!image.Encode(bitmap, CXIMAGE_FORMAT_BMP)
        || bitmap.size() != bmp::kHeadersSize + BitmapStride(image.GetWidth()) * image.GetHeight())
        Fail("the decoded image does not make a complete bitmap");
    return 0;
}
