// Files replaced whole or not at all: written beside the file they replace and renamed over it
// once complete, so that a full disk or a killed run never leaves half a file behind.
#pragma once

#include "File.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TemporaryRegistration;
struct ReplaceTarget;

// Open(path, modeCreate | modeWrite or modeReadWrite) opens a hidden temporary file beside the
// file it will replace (".NAME.XXXXXX.tmp"; for a symbolic link, beside the file it points to);
// Commit renames it over that file, which keeps its permission bits (and, where the process may
// set them, its owner and group). Written in place, as a plain CFile would: a device, a FIFO, and
// a file whose folder may not be written though the file itself may. A file the process may not
// write is refused as CFile refuses it. Closing or destroying it without Commit removes the
// temporary file; so do SIGINT, SIGTERM and SIGHUP (Ctrl+C on Windows), which then end the
// process as they would have. Messages name the file replaced, never the temporary one.
class CReplacingFile : public CFile {
public:
    CReplacingFile();
    ~CReplacingFile() override;

    bool Open(const char* fileName, unsigned openFlags) override;
    // Discards what was written: the file replaced stays as it was.
    void Close() override;

    // Closes the file, saying whether the system took every byte (false with its error number);
    // nothing is replaced yet. Done by Commit when not done before.
    bool Finish(long& osError);
    // Puts what was written in place of the file: false with the system's error number, the
    // temporary file then removed and the file as it was.
    bool Commit(long& osError);

    // The name of the temporary file being written; empty when written in place or after Commit.
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    void Discard();

    std::unique_ptr<ReplaceTarget> m_target; // the file replaced, as found when opened
    std::string m_temporary;
    std::unique_ptr<TemporaryRegistration> m_registration; // lets a signal remove the temporary file
};

// Several files replaced as one set: each is written whole first, then all are put in place in
// the order they were written (the last one written, a depfile say, last of all). Files not
// committed are removed when the set goes.
class ReplacedFiles {
public:
    // Writes what will replace `path`: `write` fills the file (its write errors throw
    // CFileException, as CFile's do, and nothing of it is kept), which is then closed and held
    // until Commit. false when it cannot be opened or closed, with the system's error number.
    bool Write(const std::string& path, const std::function<void(CFile&)>& write, long& osError);
    // Puts every file in place, in order. On failure, the file that failed and the system's error
    // number; it and the files after it stay as they were.
    bool Commit(std::string& failedPath, long& osError);
    // Removes every file not yet committed.
    void Discard() { m_files.clear(); }

private:
    std::vector<std::unique_ptr<CReplacingFile>> m_files;
};
