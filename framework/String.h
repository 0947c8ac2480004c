// CString: the framework's 8-bit string, in the system code page, used for paths and texts.
#pragma once

#include <cstddef>
#include <string>

// Wraps one std::string behind int lengths and indexes, with conversions to and from C strings. A
// null pointer counts as empty text in the one-argument constructor, in += and in ==. Each
// operator+ appends to its own copy of the left operand through +=, so neither operand changes,
// and != is the negation of ==.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}
    CString(std::string text) : m_str(std::move(text)) {}
    // Copies exactly length bytes, zeros included. The length must not be negative, since the cast
    // would turn it into a huge count.
    CString(const char* text, int length) : m_str(text, static_cast<std::size_t>(length)) {}

    // The pointer belongs to m_str: it is good only until this string is changed or destroyed, so
    // don't keep one taken from a temporary.
    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Index of the last occurrence of ch, or -1.
    int ReverseFind(char ch) const;
    // Index of the first occurrence of text at or after start, or -1.
    int Find(const char* text, int start = 0) const;
    CString& MakeLower();
    CString& MakeUpper();

    CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
    CString& operator+=(const char* other) { m_str += other ? other : ""; return *this; }
    CString& operator+=(char ch) { m_str += ch; return *this; }

    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const char* b) { return a += b; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
    friend CString operator+(CString a, char b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

private:
    std::string m_str;
};
