// FileSource: buffered reads over CFile, its errors kept for after the C decoders.
#include "convert/load/FileSource.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Serves small reads from one 16 KiB buffer and keeps a file exception instead of letting it out.
// Read drains the buffer, then refills it through Fill or goes past it through ReadDirect. Barring
// a failure, the file's own position is m_bufferStart + m_filled, while the caller's is
// m_bufferStart + m_next. Once m_error is set, Read and Seek make no more file calls, so a short
// count may mean an error or the end of the file; ThrowIfFailed tells them apart.
bool FileSource::Open(const char* path, long& osError)
{
    const bool opened = m_file.Open(path, CFile::modeRead | CFile::shareDenyNone);
    osError = opened ? 0 : m_file.GetOpenError();
    return opened;
}

std::size_t FileSource::Read(void* buffer, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t delivered = 0;
    while (delivered < count) {
        if (m_next == m_filled && count - delivered >= sizeof m_buffer) {
            // A large read (a raw file's words) goes straight to the caller.
            const std::size_t n = ReadDirect(out + delivered, count - delivered);
            if (n == 0)
                break;
            delivered += n;
            continue;
        }
        if (m_next == m_filled && !Fill())
            break;
        const std::size_t n = std::min(count - delivered, m_filled - m_next);
        std::memcpy(out + delivered, m_buffer + m_next, n);
        m_next += n;
        delivered += n;
    }
    return delivered;
}

bool FileSource::Seek(std::uint64_t offset)
{
    // Within what the buffer holds (detection's returns to the start, above all) no call is made.
    if (offset >= m_bufferStart && offset <= m_bufferStart + m_filled) {
        // The end of the buffered range counts as inside: with 16384 bytes held from offset 0,
        // Seek(16384) empties the buffer and the next read goes on from there.
        m_next = static_cast<std::size_t>(offset - m_bufferStart);
        return true;
    }
    if (m_error || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    try {
        m_file.Seek(static_cast<std::int64_t>(offset), CFile::begin);
    } catch (...) {
        m_error = std::current_exception();
        return false;
    }
    m_bufferStart = offset;
    m_next = m_filled = 0;
    return true;
}

bool FileSource::Length(std::uint64_t& length)
{
    if (m_error)
        return false;
    try {
        length = m_file.GetLength();
        return true;
    } catch (...) {
        m_error = std::current_exception();
        return false;
    }
}

void FileSource::ThrowIfFailed() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

std::size_t FileSource::ReadDirect(std::uint8_t* out, std::size_t count)
{
    if (m_error)
        return 0;
    // The spent buffer's bytes are counted as passed before it is emptied, so Position stays
    // right.
    m_bufferStart += m_filled;
    m_next = m_filled = 0;
    std::size_t n = 0;
    try {
        // The cap keeps the count within unsigned; Read loops for the rest.
        n = m_file.Read(out, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
    } catch (...) {
        m_error = std::current_exception();
    }
    m_bufferStart += n;
    return n;
}

bool FileSource::Fill()
{
    if (m_error)
        return false;
    m_bufferStart += m_filled;
    m_next = m_filled = 0;
    try {
        m_filled = m_file.Read(m_buffer, sizeof m_buffer);
    } catch (...) {
        m_error = std::current_exception();
    }
    // Zero is the end of the file or a kept error; Read stops on either.
    return m_filled != 0;
}

void ThrowIfFailed(const ImageSource& source)
{
    if (const auto* file = dynamic_cast<const FileSource*>(&source))
        file->ThrowIfFailed();
}
