// FileIdentity: the system's own identity of a file, else its full path.
#include "FileIdentity.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
namespace fs = std::filesystem;

// A folder made absolute and normal, links resolved as far as it exists. A batch's targets share
// one folder: it is worked out once, not once a target (each a dozen system calls).
fs::path FullFolder(const fs::path& folder, std::error_code& error)
{
    thread_local fs::path lastFolder, lastFull;
    thread_local bool known = false;
    if (known && folder == lastFolder)
        return lastFull;
    fs::path full = fs::weakly_canonical(fs::absolute(folder, error), error);
    known = !error;
    lastFolder = folder;
    lastFull = full;
    return full;
}

std::string FullPath(const std::string& path)
{
    std::error_code error;
    const fs::path given = fs::u8path(path);
    const fs::path name = given.filename();
    // A file that does not exist: its folder's full path and its name ("." and ".." are no names).
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    fs::path full = !name.empty() && name != "." && name != ".."
                      ? (FullFolder(folder, error) / name).lexically_normal()
                      : fs::weakly_canonical(fs::absolute(given, error), error);
    if (error)
        full = given.lexically_normal();
    std::string text = full.u8string();
#ifdef _WIN32
    // Windows compares names without regard to case, and takes '/' for '\'.
    std::replace(text.begin(), text.end(), '/', '\\');
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
    return text;
}
} // namespace

std::string FileIdentity(const std::string& path)
{
#ifdef _WIN32
    // No access asked and every sharing allowed: a file held open without sharing still answers.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info {};
        const bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        if (known)
            return "file:" + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":"
                 + std::to_string(info.nFileIndexLow);
    }
#else
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return "file:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
#endif
    return "path:" + FullPath(path);
}
