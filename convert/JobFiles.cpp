// SystemFiles: files on disk and the standard streams, binary on every system.
#include "convert/JobFiles.h"

#include "convert/load/FileSource.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {
// Standard streams carry bytes unchanged: the C runtime of Windows would otherwise turn each
// 0x0A written into 0x0D 0x0A and stop reading at 0x1A.
void SetBinary(std::FILE* stream)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}
} // namespace

Outcome ReadWholeStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    SetBinary(stream);
    bytes.clear();
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        if (got > limit - bytes.size()) {
            bytes.insert(bytes.end(), chunk, chunk + (limit - bytes.size()));
            return Outcome::InputTooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    return std::ferror(stream) ? Outcome::FileOpenError : Outcome::Success;
}

Outcome SystemFiles::OpenSource(const std::string& path, std::uint64_t limit, std::unique_ptr<ImageSource>& source,
                                std::string& reason)
{
    if (path == kStandardStream) {
        std::vector<std::uint8_t> bytes;
        const Outcome read = ReadWholeStream(m_streams.in, static_cast<std::size_t>(std::min<std::uint64_t>(limit, SIZE_MAX)), bytes);
        if (read == Outcome::Success || read == Outcome::InputTooLarge)
            source = std::make_unique<HeldSource>(std::move(bytes));
        return read;
    }
    // Default-initialised, not make_unique's value-initialisation: that zeroed the 16 KiB read
    // buffer, which reads fill, for every source.
    std::unique_ptr<FileSource> file(new FileSource);
    long osError = 0;
    if (!file->Open(path.c_str(), osError)) {
        reason = SystemErrorText(osError).str();
        return Outcome::FileOpenError;
    }
    source = std::move(file);
    return Outcome::Success;
}

bool SystemFiles::Write(const std::string& path, const void* data, std::size_t size, long& osError)
{
    return WriteStreamed(path, [&](const TextSink& sink) {
        return size == 0 || sink(static_cast<const char*>(data), size);
    }, osError);
}

bool SystemFiles::WriteStreamed(const std::string& path, const Produce& produce, long& osError)
{
    if (path == kStandardStream) {
        std::FILE* out = m_streams.out;
        SetBinary(out);
        errno = 0;
        const bool written = produce([out](const char* text, std::size_t size) {
            return std::fwrite(text, 1, size, out) == size;
        }) && std::fflush(out) == 0 && !std::ferror(out);
        osError = written ? 0 : errno;
        return written;
    }
    // A failed write throws, as every file write does.
    return m_replaced.Write(path, [&](CFile& file) {
        produce([&file](const char* text, std::size_t size) {
            for (std::size_t done = 0; done < size;) { // one write takes at most 4 GiB
                const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
                file.Write(text + done, piece);
                done += piece;
            }
            return true;
        });
    }, osError);
}

bool SystemFiles::Commit(std::string& path, long& osError)
{
    return m_replaced.Commit(path, osError);
}
