// ImageSource: where a decoder reads a file's bytes from, an open file or bytes in memory, so a
// source is read as a stream and never has to be held whole.
#pragma once

#include <cstddef>
#include <cstdint>

class ImageSource {
public:
    virtual ~ImageSource() = default;

    // Up to `count` bytes from the current position; fewer only at the end or on a read error.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Moves to `offset` from the start (past the end is allowed: reads there deliver nothing);
    // false when the source cannot.
    virtual bool Seek(std::uint64_t offset) = 0;
    virtual std::uint64_t Position() const = 0;
    // The whole length in bytes; false when it cannot be told.
    virtual bool Length(std::uint64_t& length) = 0;
};

// Bytes in memory, owned by the caller for as long as the source is read.
class MemorySource final : public ImageSource {
public:
    MemorySource(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Position() const override { return m_position; }
    bool Length(std::uint64_t& length) override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::uint64_t m_position = 0;
};
