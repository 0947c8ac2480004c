// Where a job's source comes from and its files go: the disk and the standard streams for the
// command line, memory for the web page. The job itself touches nothing else.
#pragma once

#include "convert/core/Outcome.h"
#include "convert/emit/TextSink.h"

#include "framework/ReplacingFile.h"
#include "imaging/ImageSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A source, target or preview named so is standard input or output.
constexpr const char kStandardStream[] = "-";

// Makes a file's contents piece by piece into the sink; false when the sink refused a piece.
using Produce = std::function<bool(const TextSink& sink)>;

class JobFiles {
public:
    virtual ~JobFiles() = default;

    // The source at `path`, open for reading from its start: FileOpenError with the system's
    // words in `reason`, or InputTooLarge when a source read whole (standard input) holds more
    // than `limit` bytes, with `source` then holding its first `limit` bytes.
    virtual Outcome OpenSource(const std::string& path, std::uint64_t limit, std::unique_ptr<ImageSource>& source,
                               std::string& reason) = 0;
    // `path` written whole with these bytes; false with the system's error number (0 when none).
    virtual bool Write(const std::string& path, const void* data, std::size_t size, long& osError) = 0;
    // `path` made from what `produce` gives, never held whole; false as for Write.
    virtual bool WriteStreamed(const std::string& path, const Produce& produce, long& osError) = 0;
    // Puts every file written so far in place, in the order written, where writing only prepared
    // them; false with the file that could not be put in place and the system's error number.
    virtual bool Commit(std::string& path, long& osError)
    {
        (void)path;
        osError = 0;
        return true;
    }
};

// Where "-" reads and writes; tests give files of their own.
struct StandardStreams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
};

// The command line's: files on disk, "-" the standard streams. Standard input is read whole
// before it is decoded, up to the limit asked. A file is written beside the one it replaces and
// put in place by Commit (devices, FIFOs and standard output are written at once); whatever is
// not committed is removed when this goes, leaving the old files as they were.
class SystemFiles final : public JobFiles {
public:
    explicit SystemFiles(const StandardStreams& streams = StandardStreams()) : m_streams(streams) {}

    Outcome OpenSource(const std::string& path, std::uint64_t limit, std::unique_ptr<ImageSource>& source,
                       std::string& reason) override;
    bool Write(const std::string& path, const void* data, std::size_t size, long& osError) override;
    bool WriteStreamed(const std::string& path, const Produce& produce, long& osError) override;
    bool Commit(std::string& path, long& osError) override;

private:
    StandardStreams m_streams;
    ReplacedFiles m_replaced;
};

// Reads a stream to its end, up to `limit` bytes: InputTooLarge beyond it (`bytes` then holds the
// first `limit`), FileOpenError on a read error. Binary on every system.
Outcome ReadWholeStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes);
