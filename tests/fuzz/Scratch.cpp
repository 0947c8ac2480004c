// Scratch files named after the process id, so several fuzzing jobs can share a folder.
#include "Scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fuzzing {
namespace {
namespace fs = std::filesystem;

// Removes every scratch file when the process ends normally (libFuzzer ends through exit()).
struct Registry {
    std::set<std::string> paths;
    ~Registry()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process; a path that was never created counts as no error.
        std::error_code ignored;
        for (const std::string& path : paths)
            fs::remove_all(path, ignored);
    }
};

Registry& Files()
{
    // Built on the first call, so static initializers in other source files can already register
    // paths.
    static Registry registry;
    return registry;
}

fs::path ScratchFolder()
{
    std::error_code error;
    if (fs::is_directory("/dev/shm", error))
        return "/dev/shm";
    return fs::temp_directory_path();
}
} // namespace

std::string ScratchPath(const std::string& tag)
{
    std::string name = "pelmorin-fuzz-" + std::to_string(getpid()) + "-" + tag;
    std::string path = (ScratchFolder() / name).string();
    // Registered before anything exists there; a tag used twice in one process gives the same
    // path, held once.
    Files().paths.insert(path);
    return path;
}

void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Empty input skips fwrite, so data may be null when size is 0.
    bool written = file && (size == 0 || std::fwrite(data, 1, size, file) == size);
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", path.c_str());
        std::abort();
    }
}

bool ReadScratch(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Cleared only once the file is open: after a false return the caller's bytes are unchanged.
    bytes.clear();
    std::uint8_t chunk[64 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

} // namespace fuzzing
