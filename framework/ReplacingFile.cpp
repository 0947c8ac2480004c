// CReplacingFile: a temporary file beside the one replaced, renamed over it once complete
// (rename on POSIX; ReplaceFileW or MoveFileExW on Windows).
#include "ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A temporary file still to be removed when the process is told to stop. Entries form a list that
// a signal handler may walk at any moment without a lock: each change is one atomic store of a
// pointer, after which the list is whole again (threads take the mutex among themselves).
struct TemporaryRegistration {
    std::string path;
    TemporaryRegistration* previous = nullptr;
    std::atomic<TemporaryRegistration*> next{nullptr};
};

namespace {
std::mutex g_registryMutex;
std::atomic<TemporaryRegistration*> g_temporaries{nullptr};

// Longest part of the replaced file's name kept in the temporary's, so that ".NAME.XXXXXX.tmp"
// stays within the 255 bytes a name may take.
constexpr std::size_t kMaxNamePart = 200;

// ".NAME.XXXXXX.tmp" in the folder of `path`: plainly ours, hidden, and never a target's name.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<std::uint64_t> counter{0};
#ifdef _WIN32
    static const std::uint64_t process = GetCurrentProcessId();
#else
    static const std::uint64_t process = static_cast<std::uint64_t>(getpid());
#endif
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                       ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    seed ^= process << 32;
    // splitmix64's finaliser spreads every bit of the seed over the suffix.
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'X');
    for (char& c : suffix) {
        c = kLetters[seed % 62];
        seed /= 62;
    }
    const std::size_t start = FileNameStart(path);
    std::size_t length = path.size() - start;
    if (length > kMaxNamePart) { // cut between whole UTF-8 characters
        length = kMaxNamePart;
        while (length > 0 && (static_cast<unsigned char>(path[start + length]) & 0xC0) == 0x80)
            --length;
    }
    return path.substr(0, start) + "." + path.substr(start, length) + "." + suffix + ".tmp";
}

#ifdef _WIN32

void RemoveFile(const std::string& path)
{
    DeleteFileA(path.c_str());
}

// Ctrl+C, Ctrl+Break and the console closing remove every temporary file, then the process ends
// as it would have. The files are open with FILE_SHARE_DELETE, so they can go while open.
BOOL WINAPI RemoveTemporaries(DWORD)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    for (auto* entry = g_temporaries.load(); entry; entry = entry->next.load())
        DeleteFileA(entry->path.c_str());
    return FALSE;
}

void InstallSignalHandlers()
{
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); });
}


#else

void RemoveFile(const std::string& path)
{
    ::unlink(path.c_str());
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaries(int signal)
{
    for (auto* entry = g_temporaries.load(); entry; entry = entry->next.load())
        ::unlink(entry->path.c_str());
    // SA_RESETHAND restored the default action: the signal, pending until this handler returns,
    // then ends the process as it would have, and the shell sees death by it.
    ::raise(signal);
}

// Signals the user asked to ignore (nohup's SIGHUP, say) stay ignored.
void InstallSignalHandlers()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : kStopSignals) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
                || (current.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction handler {};
            handler.sa_handler = RemoveTemporaries;
            handler.sa_flags = SA_RESETHAND;
            sigemptyset(&handler.sa_mask);
            for (const int other : kStopSignals)
                sigaddset(&handler.sa_mask, other);
            sigaction(signal, &handler, nullptr);
        }
    });
}

// The file a symbolic link points to, through links of links; `path` itself when it is none. What
// the last look found of it goes to `info`, and whether it exists.
std::string LinkedFile(std::string path, struct stat& info, bool& exists)
{
    exists = false;
    for (int hops = 0; hops < 40; ++hops) { // as the kernel's own limit on links
        if (lstat(path.c_str(), &info) != 0)
            return path;
        exists = !S_ISLNK(info.st_mode);
        if (exists)
            return path;
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link)
            return path;
        const std::string target(link, static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : path.substr(0, FileNameStart(path)) + target;
    }
    exists = true; // a loop of links, left a link: opened in place, where the system says so
    return path;
}

#endif

void Register(TemporaryRegistration& entry)
{
    InstallSignalHandlers();
    std::lock_guard<std::mutex> lock(g_registryMutex);
    TemporaryRegistration* const first = g_temporaries.load();
    entry.previous = nullptr;
    entry.next.store(first);
    if (first)
        first->previous = &entry;
    g_temporaries.store(&entry); // whole, its path included, before a handler can see it
}

void Unregister(TemporaryRegistration& entry)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    TemporaryRegistration* const next = entry.next.load();
    if (entry.previous)
        entry.previous->next.store(next);
    else
        g_temporaries.store(next);
    if (next)
        next->previous = entry.previous;
}
} // namespace

CReplacingFile::CReplacingFile() = default;

CReplacingFile::~CReplacingFile()
{
    Discard();
}

void CReplacingFile::Close()
{
    Discard();
}

void CReplacingFile::Discard()
{
    CFile::Close();
    if (!m_temporary.empty()) {
        RemoveFile(m_temporary);
        m_temporary.clear();
    }
    if (m_registration) {
        Unregister(*m_registration);
        m_registration.reset();
    }
}

bool CReplacingFile::Finish(long& osError)
{
    osError = 0;
    return !IsOpen() || CloseChecked(osError);
}

// Where a file written for a name goes, as found before writing it.
struct ReplaceTarget {
    std::string path; // the file replaced: the name, or the file its link points to
    bool exists = false;
    bool inPlace = false; // a device, a FIFO, a pipe: written in place
#ifndef _WIN32
    struct stat info {};
#endif
};

namespace {
#ifdef _WIN32

// The full path of a name, wide: some ReplaceFileW builds (wine's) take no relative name.
std::wstring FullWidePath(const std::string& text)
{
    // The manifest makes the ANSI code page UTF-8, as CreateFileA takes names.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed)
        return wide;
    full.resize(written);
    return full;
}

ReplaceTarget Find(const std::string& name)
{
    ReplaceTarget where;
    where.path = name;
    HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return where;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    const bool directory = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    where.exists = true;
    where.inPlace = !disk || directory; // a directory is refused there
    return where;
}

bool AlreadyThere(long error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool FolderClosed(long error)
{
    return error == ERROR_ACCESS_DENIED;
}

bool IsBriefLock(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED
        || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

bool PutInPlace(const std::string& temporaryPath, const ReplaceTarget& where, long& osError)
{
    const std::wstring temporary = FullWidePath(temporaryPath), destination = FullWidePath(where.path);
    // A virus scanner or an indexer may hold the file a moment: try for about two seconds.
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0)
            Sleep(100);
        // ReplaceFileW keeps the replaced file's attributes and access rights.
        bool done = where.exists ? ReplaceFileW(destination.c_str(), temporary.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                 : MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        error = done ? ERROR_SUCCESS : GetLastError();
        // Without a backup name, this one means the old file is gone and the new one not yet in place.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_FILE_NOT_FOUND)
            done = MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (done)
            return true;
        if (!IsBriefLock(error))
            break;
    }
    osError = static_cast<long>(error == ERROR_UNABLE_TO_REMOVE_REPLACED ? ERROR_SHARING_VIOLATION : error);
    return false;
}

#else // POSIX

ReplaceTarget Find(const std::string& name)
{
    ReplaceTarget where;
    where.path = LinkedFile(name, where.info, where.exists);
    // A device or a FIFO is opened once, in place: a reader of a FIFO stops at the first close.
    // A directory is refused there.
    where.inPlace = where.exists && !S_ISREG(where.info.st_mode);
    return where;
}

bool AlreadyThere(long error)
{
    return error == EEXIST;
}

bool FolderClosed(long error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The owner first: changing it clears the set-user-ID bits that fchmod then restores. Another
// owner's file the process may write becomes the process's own, as an editor that saves by
// renaming makes it; its group stays where the process is a member.
void KeepOwnerAndMode(int fd, const ReplaceTarget& where)
{
    if (fchown(fd, where.info.st_uid, where.info.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), where.info.st_gid);
    fchmod(fd, where.info.st_mode & 07777);
}

bool PutInPlace(const std::string& temporary, const ReplaceTarget& where, long& osError)
{
    if (std::rename(temporary.c_str(), where.path.c_str()) == 0)
        return true;
    osError = errno;
    return false;
}

#endif
} // namespace

bool CReplacingFile::Open(const char* fileName, unsigned openFlags)
{
    Discard();
    const std::string name = fileName ? fileName : "";
    const ReplaceTarget where = Find(name);
    m_target = std::make_unique<ReplaceTarget>(where);
    if (!(openFlags & modeCreate) || name.empty() || where.inPlace)
        return CFile::Open(fileName, openFlags);
    // A file the process may not write, or one held without sharing, is refused as before.
    if (where.exists && !CFile::Open(where.path.c_str(), modeWrite))
        return false;
    CFile::Close();
    // A new file gets 0666 less the umask, as any new file; a replaced one its own mode, below.
    const unsigned permissions = where.exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && m_temporary.empty(); ++attempt) {
        const std::string temporary = TemporaryName(where.path);
        if (CreateNew(temporary.c_str(), fileName, openFlags, permissions))
            m_temporary = temporary;
        else if (!AlreadyThere(GetOpenError()))
            break;
    }
    if (m_temporary.empty())
        return where.exists && FolderClosed(GetOpenError()) && CFile::Open(fileName, openFlags); // the file is open to us
    m_registration = std::make_unique<TemporaryRegistration>();
    m_registration->path = m_temporary;
    Register(*m_registration);
#ifndef _WIN32
    if (where.exists)
        KeepOwnerAndMode(Descriptor(), where); // ReplaceFileW keeps them itself
#endif
    return true;
}

bool CReplacingFile::Commit(long& osError)
{
    if (!Finish(osError)) {
        Discard();
        return false;
    }
    if (m_temporary.empty())
        return true;
    if (!PutInPlace(m_temporary, *m_target, osError)) {
        Discard();
        return false;
    }
    Unregister(*m_registration);
    m_registration.reset();
    m_temporary.clear();
    return true;
}

bool ReplacedFiles::Write(const std::string& path, const std::function<void(CFile&)>& write, long& osError)
{
    auto file = std::make_unique<CReplacingFile>();
    if (!file->Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) {
        osError = file->GetOpenError();
        return false;
    }
    write(*file); // a throw removes the temporary file with `file`
    if (!file->Finish(osError))
        return false;
    m_files.push_back(std::move(file));
    return true;
}

bool ReplacedFiles::Commit(std::string& failedPath, long& osError)
{
    osError = 0;
    bool committed = true;
    for (const auto& file : m_files)
        if (!file->Commit(osError)) {
            failedPath = file->GetFilePath().GetString();
            committed = false;
            break;
        }
    m_files.clear(); // the files after a failure are removed as they were never put in place
    return committed;
}
