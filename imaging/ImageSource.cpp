// MemorySource: reads and seeks over a byte span.
#include "ImageSource.h"

#include <algorithm>
#include <cstring>

// Copies bytes from the caller's span at a position that Read advances and Seek sets unchecked.
std::size_t MemorySource::Read(void* buffer, std::size_t count)
{
    // Without this, a position past the end would wrap the subtraction below to a huge count.
    if (m_position >= m_size)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, m_size - static_cast<std::size_t>(m_position));
    if (n)
        std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

bool MemorySource::Seek(std::uint64_t offset)
{
    m_position = offset;
    return true;
}

bool MemorySource::Length(std::uint64_t& length)
{
    length = m_size;
    return true;
}
