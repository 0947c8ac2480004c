// Byte order of 16- and 32-bit values in files: little- and big-endian loads and stores.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::uint16_t LoadLE16(const std::uint8_t* at)
{
    // Shifting bytes into place works on any host byte order and needs no alignment: bytes 34 12
    // give 0x1234.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t LoadLE32(const std::uint8_t* at)
{
    // Each byte is widened before its shift; left as a promoted int, a top byte of 0x80 or more
    // would shift into the sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
         | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline std::uint16_t LoadBE16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

inline std::uint32_t LoadBE32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16
         | static_cast<std::uint32_t>(at[2]) << 8 | static_cast<std::uint32_t>(at[3]);
}

inline void StoreLE16(std::uint8_t* at, std::uint32_t value)
{
    // The casts keep the low 16 bits and drop the rest, which StoreLE32 relies on when it passes
    // its whole value for the low half.
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLE32(std::uint8_t* at, std::uint32_t value)
{
    StoreLE16(at, value);
    StoreLE16(at + 2, value >> 16);
}

inline void StoreBE16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline void StoreBE32(std::uint8_t* at, std::uint32_t value)
{
    // The high half goes first, so 0x12345678 is stored as 12 34 56 78.
    StoreBE16(at, value >> 16);
    StoreBE16(at + 2, value);
}

// Fields of a header held in a fixed-size array, such as one read from a file: an offset that
// would reach past the array does not compile.
template <std::size_t Offset, std::size_t Size>
std::uint16_t LE16At(const std::uint8_t (&bytes)[Size])
{
    // Size is deduced from the array reference, so a plain pointer is not accepted. In a 16-byte
    // array the last offset allowed here is 14.
    static_assert(Offset + 2 <= Size, "field past the end of the header");
    return LoadLE16(bytes + Offset);
}

template <std::size_t Offset, std::size_t Size>
std::uint32_t LE32At(const std::uint8_t (&bytes)[Size])
{
    static_assert(Offset + 4 <= Size, "field past the end of the header");
    return LoadLE32(bytes + Offset);
}

template <std::size_t Offset, std::size_t Size>
std::uint32_t BE32At(const std::uint8_t (&bytes)[Size])
{
    // Four bytes are read, so the last valid offset is Size - 4.
    static_assert(Offset + 4 <= Size, "field past the end of the header");
    return LoadBE32(bytes + Offset);
}

template <std::size_t Offset, std::size_t Size>
void PutLE16At(std::uint8_t (&bytes)[Size], std::uint32_t value)
{
    static_assert(Offset + 2 <= Size, "field past the end of the header");
    // Bits of the value above the low 16 are dropped without an error, so the caller must make
    // sure it fits.
    StoreLE16(bytes + Offset, value);
}

template <std::size_t Offset, std::size_t Size>
void PutLE32At(std::uint8_t (&bytes)[Size], std::uint32_t value)
{
    static_assert(Offset + 4 <= Size, "field past the end of the header");
    StoreLE32(bytes + Offset, value);
}
