// CMemFile: the file layer's interface over bytes in memory, for tests that hand a CFile around.
#pragma once

#include "framework/File.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<std::uint8_t> contents);

    bool Open(const char* fileName, unsigned openFlags) override;
    unsigned Read(void* buffer, unsigned count) override;
    void Write(const void* buffer, unsigned count) override;
    std::uint64_t Seek(std::int64_t offset, unsigned from) override;
    std::uint64_t GetLength() const override;
    void Close() override;
    bool IsOpen() const override { return m_open; }

    const std::vector<std::uint8_t>& Contents() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_position = 0;
    bool m_open = false;
};
