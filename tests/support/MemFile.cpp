// CMemFile: reads, writes and seeks over a vector, with the file layer's errors.
#include "MemFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Keeps a file's bytes in a vector, with one position that Read, Write and Seek share. Those three
// report invalidFile through Throw while the file is closed. Close only drops the open flag, so
// the bytes stay for Contents or for a later Open without modeCreate, which starts again at
// position 0.
CMemFile::CMemFile(std::vector<std::uint8_t> contents) : m_data(std::move(contents)), m_open(true)
{
}

bool CMemFile::Open(const char* fileName, unsigned openFlags)
{
    m_strFileName = fileName;
    if (openFlags & modeCreate)
        m_data.clear();
    m_position = 0;
    m_open = true;
    return true;
}

unsigned CMemFile::Read(void* buffer, unsigned count)
{
    if (!m_open)
        Throw(CFileException::invalidFile, 0);
    // Seek accepts a position past the end, so the subtraction is guarded; there Read returns 0
    // instead of wrapping to a huge count.
    std::size_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    auto n = static_cast<unsigned>(std::min<std::size_t>(count, available));
    if (n)
        std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

void CMemFile::Write(const void* buffer, unsigned count)
{
    if (!m_open)
        Throw(CFileException::invalidFile, 0);
    // After a seek past the end, resize fills the gap with zeros: 2 bytes written at position 10
    // of a 4-byte file leave 12 bytes, 4 to 9 zero.
    if (m_position + count > m_data.size())
        m_data.resize(m_position + count);
    if (count)
        std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
}

std::uint64_t CMemFile::Seek(std::int64_t offset, unsigned from)
{
    if (!m_open)
        Throw(CFileException::invalidFile, 0);
    std::int64_t base = from == end ? static_cast<std::int64_t>(m_data.size())
                      : from == current ? static_cast<std::int64_t>(m_position) : 0;
    // Tested before adding, so the signed sum cannot overflow.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
        Throw(CFileException::badSeek, 0);
    m_position = static_cast<std::size_t>(base + offset);
    return m_position;
}

std::uint64_t CMemFile::GetLength() const
{
    return m_data.size();
}

void CMemFile::Close()
{
    m_open = false;
}
