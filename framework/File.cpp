// CFile on Win32 handles (share mode 0) or POSIX descriptors (no sharing inside the process).
#include "File.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <mutex>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#endif

// Turns error causes and system error numbers into words, and opens, reads, writes, seeks and
// closes binary files through one of two implementations, chosen by _WIN32. A failed open returns
// false and leaves the system's number in m_lOpenError; failures to read, write, seek or measure
// go through Throw, which adds the file name. Those four operations need a successful open first
// and throw invalidFile on a closed object. On POSIX, Open also claims the file in a table shared
// by the whole process, and both ways of closing give the claim back while m_held says there is
// one.
const char* DescribeFileCause(CFileException::Cause cause)
{
    switch (cause) {
    case CFileException::none: return "no error";
    case CFileException::fileNotFound: return "the file was not found";
    case CFileException::badPath: return "the path is not valid";
    case CFileException::tooManyOpenFiles: return "too many files are open";
    case CFileException::accessDenied: return "access was denied";
    case CFileException::invalidFile: return "the file handle is not valid";
    case CFileException::directoryFull: return "the directory is full";
    case CFileException::badSeek: return "the position is outside the file";
    case CFileException::hardIO: return "a hardware error occurred";
    case CFileException::sharingViolation: return "the file is in use";
    case CFileException::diskFull: return "the disk is full";
    case CFileException::endOfFile: return "the end of the file was reached";
    // Leaves the switch for the sentence below, which also serves a value outside the enumeration,
    // so the result is never null.
    case CFileException::genericException: break;
    }
    return "an unspecified error occurred";
}

// The result can equal the path's length: "dir/" gives 4, an empty name, while "dir/a.png" also
// gives 4 and "a.png" gives 0.
std::size_t FileNameStart(const std::string& path)
{
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("/\\:");
#else
    const std::size_t separator = path.rfind('/');
#endif
    // npos must be tested first: it means that no separator was found, and the whole path is the
    // name.
    return separator == std::string::npos ? 0 : separator + 1;
}

CFileException::CFileException(Cause cause, const CString& fileName, long osError)
    : m_cause(cause), m_strFileName(fileName), m_lOsError(osError)
{
    // Built here, once the members it reads are set, because what() is noexcept and returns a
    // pointer into this stored text. Changing m_cause afterwards does not change what() any more.
    m_message = GetErrorMessage();
}

// For "a.bin" and diskFull the text reads: An error occurred while accessing "a.bin": the disk is
// full. The system's number is not part of it; callers read that from m_lOsError.
CString CFileException::GetErrorMessage() const
{
    CString text = "An error occurred while accessing ";
    text += m_strFileName.IsEmpty() ? CString("an unnamed file") : "\"" + m_strFileName + "\"";
    text += ": ";
    text += DescribeFileCause(m_cause);
    text += ".";
    return text;
}

CFile::~CFile()
{
    // Calls the non-virtual ReleaseHandle, since a derived class's part is already destroyed here
    // and its Close could not run. Errors in closing are dropped.
    ReleaseHandle();
}

// The name is that of the last successful open. Closing does not clear it, so an operation tried
// after Close still names the file.
void CFile::Throw(CFileException::Cause cause, long osError) const
{
    throw CFileException(cause, m_strFileName, osError);
}

void CFile::Close()
{
    ReleaseHandle();
}

// Returns false so that an opener can record the error and leave in one statement. It touches
// neither the handle nor m_strFileName.
bool CFile::FailOpen(long osError)
{
    m_lOpenError = osError;
    return false;
}

namespace {
// The system's sentences end in a full stop and, on Windows, a line break: ours go in parentheses.
CString TrimSentence(std::string text)
{
    // Strips from the end only: "Access is denied.\r\n" loses its line break, then its full stop,
    // and stops at the "d". Text made of nothing else ends up empty and is replaced below.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? CString("unknown error") : CString(text.c_str());
}
} // namespace

#ifdef _WIN32

CString SystemErrorText(long osError)
{
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast of a char** to char* in the call. IGNORE_INSERTS leaves placeholders such as %1 alone,
    // as no arguments are passed for them.
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(osError), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // The text is copied before the system's buffer is freed. A number the system has no words for
    // becomes, say, "error 12345".
    const std::string words = length != 0 && text ? std::string(text, length) : "error " + std::to_string(osError);
    // LocalFree accepts null, so a failed lookup needs no branch of its own.
    LocalFree(text);
    return TrimSentence(words);
}

namespace {
// Folds the system's many codes into the few causes callers tell apart. An unlisted code, 0
// included, becomes genericException, so the number is passed along beside the cause wherever it
// is known.
CFileException::Cause CauseOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE: return CFileException::invalidFile;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return CFileException::badSeek;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return CFileException::sharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return CFileException::diskFull;
    case ERROR_HANDLE_EOF: return CFileException::endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}
} // namespace

CFileException::Cause FileCauseOf(long osError)
{
    // A code too large for a 32-bit long became negative when it was stored; this cast brings back
    // the same DWORD.
    return CauseOf(static_cast<DWORD>(osError));
}

bool CFile::Open(const char* fileName, unsigned openFlags)
{
    // Close is virtual, so a derived class drops its own state here too. The old file is given up
    // even if the new open then fails.
    Close();
    // modeRead is 0 and cannot be tested as a bit, so reading is the default. If both write flags
    // are given, modeReadWrite wins.
    DWORD access = GENERIC_READ;
    if (openFlags & modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    else if (openFlags & modeWrite)
        access = GENERIC_WRITE;
    // CREATE_ALWAYS empties an existing file, OPEN_EXISTING fails when there is none. Flags
    // 0x1001, modeCreate with modeWrite, give GENERIC_WRITE and CREATE_ALWAYS.
    DWORD disposition = (openFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    // Sharing is granted to read-only opens alone; with any write access shareDenyNone is ignored
    // and the share mode stays 0.
    const bool shared = (openFlags & shareDenyNone) && access == GENERIC_READ;
    HANDLE handle = CreateFileA(fileName ? fileName : "", access, shared ? FILE_SHARE_READ : 0, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FailOpen(static_cast<long>(GetLastError()));
    // Members change only after success. A null name was passed as "", which cannot be opened, so
    // fileName is not null from here on.
    m_hFile = handle;
    m_strFileName = fileName;
    m_lOpenError = 0;
    return true;
}

// CREATE_NEW makes the test for an existing file and its creation one step, so two processes
// cannot both get the same name. The last parameter, the permissions, has no effect on Windows.
bool CFile::CreateNew(const char* systemPath, const char* shownName, unsigned openFlags, unsigned)
{
    // In CReplacingFile this virtual call removes the current temporary file, so that class may
    // record a new temporary's name only after CreateNew has returned.
    Close();
    const DWORD access = (openFlags & modeReadWrite) ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    // Others may delete it meanwhile: Ctrl+C removes a temporary file while it is still open.
    HANDLE handle = CreateFileA(systemPath, access, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FailOpen(static_cast<long>(GetLastError()));
    m_hFile = handle;
    m_strFileName = shownName;
    m_lOpenError = 0;
    return true;
}

// Unlike Close it is not virtual: CReplacingFile::Finish can close the file through it and still
// keep the temporary for the rename.
bool CFile::CloseChecked(long& osError)
{
    osError = 0;
    if (m_hFile && !CloseHandle(static_cast<HANDLE>(m_hFile)))
        osError = static_cast<long>(GetLastError());
    // Cleared even after a failure, so that the destructor does not close the same handle again.
    m_hFile = nullptr;
    return osError == 0;
}

bool CFile::IsOpen() const
{
    return m_hFile != nullptr;
}

void CFile::ReleaseHandle()
{
    if (m_hFile) {
        CloseHandle(static_cast<HANDLE>(m_hFile));
        m_hFile = nullptr;
    }
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (!m_hFile)
        Throw(CFileException::invalidFile, 0);
    DWORD delivered = 0;
    if (!ReadFile(static_cast<HANDLE>(m_hFile), buffer, count, &delivered, nullptr)) {
        // Taken at once, since a later system call may overwrite the thread's last error.
        DWORD error = GetLastError();
        // The end of the file is a result, not an error: callers see 0, just as when ReadFile
        // succeeds with no bytes.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        Throw(CauseOf(error), static_cast<long>(error));
    }
    return delivered;
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (!m_hFile)
        Throw(CFileException::invalidFile, 0);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(m_hFile), buffer, count, &written, nullptr)) {
        DWORD error = GetLastError();
        Throw(CauseOf(error), static_cast<long>(error));
    }
    // A short write that the system calls a success is reported as a full disk, with 0 because
    // there is no error number to pass on.
    if (written != count)
        Throw(CFileException::diskFull, 0);
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned from)
{
    if (!m_hFile)
        Throw(CFileException::invalidFile, 0);
    // Any value other than end or current counts from the start. In a file of 100 bytes, an offset
    // of -10 from end gives 90; a position past the end is accepted.
    DWORD method = from == end ? FILE_END : from == current ? FILE_CURRENT : FILE_BEGIN;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(static_cast<HANDLE>(m_hFile), distance, &position, method)) {
        DWORD error = GetLastError();
        Throw(error == ERROR_NEGATIVE_SEEK ? CFileException::badSeek : CauseOf(error), static_cast<long>(error));
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

// Asks for the size without moving the file position, so it can be called between reads and
// writes.
std::uint64_t CFile::GetLength() const
{
    if (!m_hFile)
        Throw(CFileException::invalidFile, 0);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(m_hFile), &size)) {
        DWORD error = GetLastError();
        Throw(CauseOf(error), static_cast<long>(error));
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

#else // POSIX

CString SystemErrorText(long osError)
{
    return TrimSentence(std::strerror(static_cast<int>(osError)));
}

namespace {
// The POSIX counterpart, over errno values. EINVAL counts as a bad seek because lseek gives it for
// a position before the start.
CFileException::Cause CauseOf(int error)
{
    switch (error) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return CFileException::accessDenied;
    case EBADF: return CFileException::invalidFile;
    case EINVAL:
    case ESPIPE: return CFileException::badSeek;
    case EIO: return CFileException::hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return CFileException::diskFull;
    default: return CFileException::genericException;
    }
}

// Files held by open CFile objects, by device and inode: the POSIX stand-in for share modes.
// A file is held by one exclusive opener or by any number of shared readers.
class OpenFiles {
public:
    // Returns false, changing nothing, if the file is held in a way that excludes the caller. Two
    // shared readers take the count to 1, then 2; an exclusive claim succeeds only when there is
    // no entry.
    bool Claim(dev_t device, ino_t inode, bool shared)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Looks up and inserts in one step under the lock; when an entry exists, it is left as it
        // was and returned in held.
        auto [held, added] = m_held.try_emplace({device, inode}, shared ? 1 : kExclusive);
        if (added)
            return true;
        if (!shared || held->second == kExclusive)
            return false;
        ++held->second;
        return true;
    }
    void Release(dev_t device, ino_t inode)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto held = m_held.find({device, inode});
        // The exclusive mark is tested first so that -1 is erased rather than counted down. Two
        // readers go from 2 to 1, then to 0, and only then does the file become free.
        if (held != m_held.end() && (held->second == kExclusive || --held->second == 0))
            m_held.erase(held);
    }

private:
    static constexpr int kExclusive = -1;
    std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, int> m_held; // shared readers, or kExclusive
};

// One table for every CFile in the process, built on first use; C++ makes that first use
// thread-safe.
OpenFiles& HeldFiles()
{
    static OpenFiles files;
    return files;
}
} // namespace

CFileException::Cause FileCauseOf(long osError)
{
    return CauseOf(static_cast<int>(osError));
}

bool CFile::Open(const char* fileName, unsigned openFlags)
{
    Close();
    int flags = O_RDONLY;
    if (openFlags & modeReadWrite)
        flags = O_RDWR;
    else if (openFlags & modeWrite)
        flags = O_WRONLY;
    if (openFlags & modeCreate)
        flags |= O_CREAT; // truncated below, once the file is known not to be held
    flags |= O_CLOEXEC;

    // A signal may interrupt open before it has done anything, so EINTR means trying again.
    int fd;
    do
        fd = ::open(fileName ? fileName : "", flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FailOpen(errno);

    // The comparison also rules out O_CREAT: a read-only open that may create the file claims it
    // exclusively.
    const bool shared = (openFlags & shareDenyNone) && flags == (O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // The order matters: the claim needs the identity fstat found, and a directory, which opens
    // for reading on POSIX, must be refused before it is claimed. The error is kept in a variable
    // because close may change errno.
    const int refused = fstat(fd, &info) != 0                              ? errno
                      : S_ISDIR(info.st_mode)                              ? EISDIR
                      : !HeldFiles().Claim(info.st_dev, info.st_ino, shared) ? EBUSY
                                                                           : 0;
    if (refused != 0) {
        ::close(fd);
        return FailOpen(refused);
    }
    // A file just created is already empty: truncating it anyway makes ext4 flush it on close.
    if ((openFlags & modeCreate) && S_ISREG(info.st_mode) && info.st_size > 0 && ftruncate(fd, 0) != 0) {
        // Saved before the clean-up. The claim must be given back here, as m_held is not yet set
        // and no later close would release it.
        const int error = errno;
        HeldFiles().Release(info.st_dev, info.st_ino);
        ::close(fd);
        return FailOpen(error);
    }
    m_fd = fd;
    m_held = true;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_strFileName = fileName;
    m_lOpenError = 0;
    return true;
}

bool CFile::CreateNew(const char* systemPath, const char* shownName, unsigned openFlags, unsigned permissions)
{
    Close();
    // O_EXCL with O_CREAT fails with EEXIST if the name is taken, even by a symbolic link, which
    // lets CReplacingFile try another name.
    const int flags = ((openFlags & modeReadWrite) ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd;
    do
        fd = ::open(systemPath, flags, static_cast<mode_t>(permissions));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FailOpen(errno);
    m_fd = fd; // new and of a name no other open asks for: not among the held files
    m_held = false;
    m_strFileName = shownName;
    m_lOpenError = 0;
    return true;
}

bool CFile::CloseChecked(long& osError)
{
    osError = 0;
    if (m_fd >= 0) {
        // Released while the descriptor is still open: once it is closed, a deleted file's inode
        // number may pass to a new file, and a late release could drop that file's claim.
        if (m_held)
            HeldFiles().Release(static_cast<dev_t>(m_device), static_cast<ino_t>(m_inode));
        m_held = false;
        // Some file systems (NFS, quotas) report a failed write only here; EINTR still closed it.
        if (::close(m_fd) != 0 && errno != EINTR)
            osError = errno;
        // Forgotten even when close failed, since the number may soon belong to another file and a
        // second close would hit that one.
        m_fd = -1;
    }
    return osError == 0;
}

bool CFile::IsOpen() const
{
    return m_fd >= 0;
}

void CFile::ReleaseHandle()
{
    if (m_fd >= 0) {
        if (m_held)
            HeldFiles().Release(static_cast<dev_t>(m_device), static_cast<ino_t>(m_inode));
        m_held = false;
        ::close(m_fd);
        m_fd = -1;
    }
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (m_fd < 0)
        Throw(CFileException::invalidFile, 0);
    auto* out = static_cast<char*>(buffer);
    unsigned delivered = 0;
    // read may deliver less than asked, so it is repeated until the buffer is full or the file
    // ends. With 100 bytes left and a count of 4096 the result is 100, and the next call returns
    // 0.
    while (delivered < count) {
        ssize_t n = ::read(m_fd, out + delivered, count - delivered);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(CauseOf(errno), errno);
        }
        if (n == 0)
            break;
        delivered += static_cast<unsigned>(n);
    }
    return delivered;
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (m_fd < 0)
        Throw(CFileException::invalidFile, 0);
    const auto* in = static_cast<const char*>(buffer);
    unsigned written = 0;
    // If write takes 6 of 10 bytes, the next turn passes in + 6 and a count of 4. When a later
    // turn fails, the bytes already written stay in the file.
    while (written < count) {
        ssize_t n = ::write(m_fd, in + written, count - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(CauseOf(errno), errno);
        }
        written += static_cast<unsigned>(n);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned from)
{
    if (m_fd < 0)
        Throw(CFileException::invalidFile, 0);
    // As on Windows, an unknown origin counts from the start.
    int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (position < 0)
        Throw(errno == EINVAL ? CFileException::badSeek : CauseOf(errno), errno);
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::GetLength() const
{
    if (m_fd < 0)
        Throw(CFileException::invalidFile, 0);
    struct stat info {};
    if (fstat(m_fd, &info) != 0)
        Throw(CauseOf(errno), errno);
    return static_cast<std::uint64_t>(info.st_size);
}

#endif
