// The sources a job reads: a file read through a buffer of its own, or bytes the source holds
// (standard input, read whole).
#pragma once

#include "framework/File.h"
#include "imaging/ImageSource.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

// A file opened for reading and shared with other readers (several runs may read one source at
// once). The decoders ask for a few bytes at a time, and CFile asks the system for every read.
// The file layer's errors cannot pass through the image libraries' C code, so they are kept and
// thrown again by ThrowIfFailed once the kit has returned.
class FileSource final : public ImageSource {
public:
    // False with the system's error number when the file cannot be opened.
    bool Open(const char* path, long& osError);

    std::size_t Read(void* buffer, std::size_t count) override;
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Position() const override { return m_bufferStart + m_next; }
    bool Length(std::uint64_t& length) override;

    // Throws the file layer's error, if a read or seek met one.
    void ThrowIfFailed() const;

private:
    bool Fill();
    std::size_t ReadDirect(std::uint8_t* out, std::size_t count);

    CFile m_file;
    std::uint8_t m_buffer[16 * 1024];
    std::uint64_t m_bufferStart = 0; // the file's offset of m_buffer[0]
    std::size_t m_next = 0;
    std::size_t m_filled = 0;
    std::exception_ptr m_error;
};

// Bytes the source owns.
class HeldSource final : public ImageSource {
public:
    explicit HeldSource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)), m_view(m_bytes.data(), m_bytes.size()) {}
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override { return m_view.Read(buffer, count); }
    bool Seek(std::uint64_t offset) override { return m_view.Seek(offset); }
    std::uint64_t Position() const override { return m_view.Position(); }
    bool Length(std::uint64_t& length) override { return m_view.Length(length); }

private:
    std::vector<std::uint8_t> m_bytes;
    MemorySource m_view;
};

// Throws the file layer's error kept by `source`, when it is a file that met one.
void ThrowIfFailed(const ImageSource& source);
