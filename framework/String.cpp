// CString operations beyond the inline ones.
#include "String.h"

#include <algorithm>
#include <cctype>

namespace {
// Slices, searches and changes the case of the text in m_str. Slicing and Find first pass their
// int arguments through one clamp, so a negative value counts as 0 and an oversized one as the
// limit, where substr would throw on a start past the end. Slices return new strings; the case
// changes edit in place.
std::size_t Clamp(int value, std::size_t limit)
{
    if (value < 0)
        return 0;
    return std::min(static_cast<std::size_t>(value), limit);
}
} // namespace

CString CString::Left(int count) const
{
    return CString(m_str.substr(0, Clamp(count, m_str.size())));
}

CString CString::Mid(int first) const
{
    return CString(m_str.substr(Clamp(first, m_str.size())));
}

CString CString::Mid(int first, int count) const
{
    std::size_t start = Clamp(first, m_str.size());
    // The count is limited to what is left after start: Mid(4, 10) on "abcdef" takes 2 characters,
    // "ef".
    return CString(m_str.substr(start, Clamp(count, m_str.size() - start)));
}

CString CString::Right(int count) const
{
    std::size_t n = Clamp(count, m_str.size());
    return CString(m_str.substr(m_str.size() - n));
}

int CString::ReverseFind(char ch) const
{
    std::size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* text, int start) const
{
    std::size_t at = m_str.find(text ? text : "", Clamp(start, m_str.size()));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeUpper()
{
    for (char& c : m_str)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}
