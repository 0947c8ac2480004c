// CFile: unbuffered binary files, opened without sharing unless asked.
// Open returns false on failure; read, write and seek errors throw CFileException.
#pragma once

#include "String.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

class CFileException : public std::exception {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, const CString& fileName, long osError = 0);

    // "<cause> (<file name>)", for a person to read.
    CString GetErrorMessage() const;
    const char* what() const noexcept override { return m_message.GetString(); }

    Cause m_cause;
    CString m_strFileName;
    long m_lOsError;

private:
    CString m_message;
};

// Words of the cause, such as "the disk is full"; never empty.
const char* DescribeFileCause(CFileException::Cause cause);

// Where the last name of a path starts: after its last separator ('/', and on Windows also '\\'
// and a drive's ':'), or 0.
std::size_t FileNameStart(const std::string& path);

// The cause of a system error number (errno, or GetLastError on Windows).
CFileException::Cause FileCauseOf(long osError);

// The system's own words for an error number (errno, or GetLastError on Windows), such as
// "No such file or directory", without a final full stop or line break; never empty.
CString SystemErrorText(long osError);

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000, // create, or truncate an existing file to zero length
        shareDenyNone = 0x0040, // with modeRead: others may read the file meanwhile, and it may be held open for reading
    };
    enum SeekPosition : unsigned { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens without sharing: fails while another CFile (or, on Windows, any handle) holds the file.
    // With shareDenyNone a read-only open shares: it fails only while the file is held without sharing.
    // A directory never opens.
    virtual bool Open(const char* fileName, unsigned openFlags);
    // Reads up to count bytes; returns how many were delivered, 0 at the end of the file.
    virtual unsigned Read(void* buffer, unsigned count);
    virtual void Write(const void* buffer, unsigned count);
    // Returns the new position from the start.
    virtual std::uint64_t Seek(std::int64_t offset, unsigned from);
    virtual std::uint64_t GetLength() const;
    virtual void Close();
    virtual bool IsOpen() const;

    const CString& GetFilePath() const { return m_strFileName; }
    // Why the last Open failed, as the system's error number (see SystemErrorText); 0 after a success.
    long GetOpenError() const { return m_lOpenError; }

protected:
    [[noreturn]] void Throw(CFileException::Cause cause, long osError) const;
    // Creates `systemPath` for writing, failing when it exists; new files get `permissions` (less
    // the umask) on POSIX. Messages then name `shownName`.
    bool CreateNew(const char* systemPath, const char* shownName, unsigned openFlags, unsigned permissions);
    // Closes as Close does, but says whether the system took every byte: false with the error.
    bool CloseChecked(long& osError);
#ifndef _WIN32
    int Descriptor() const { return m_fd; }
#endif

    CString m_strFileName;

private:
    void ReleaseHandle();
    bool FailOpen(long osError);

    long m_lOpenError = 0;

#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_fd = -1;
    // The file's identity while this holds it among the open files (none for a new temporary
    // file nobody else can name): kept, so that closing needs no second look at it.
    bool m_held = false;
    std::uint64_t m_device = 0, m_inode = 0;
#endif
};

