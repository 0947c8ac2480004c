// The Save As extension rule, shared by every front end that names targets.
#include "convert/emit/TargetName.h"

#include "framework/File.h"

#include <cctype>

namespace {
// Makes target names by cutting and joining path text. The extension functions find the last dot
// and, when given a whole path, use FileNameStart to tell a file name's dot from a directory's.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

std::string FileNameOf(const std::string& path)
{
    return path.substr(FileNameStart(path));
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    // "a.b/pic" becomes "a.b/pic.bmp", since its dot lies before the file name.
    if (dot == std::string::npos || dot < FileNameStart(path) || dot + 1 == path.size())
        return path + "." + extension;
    if (EqualsIgnoringCase(path.substr(dot + 1), extension))
        return path;
    return path.substr(0, dot + 1) + extension;
}

std::string StemOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // Without a dot rfind gives npos, and substr then keeps the whole name.
    return name.substr(0, name.rfind('.'));
}

std::string FrameNumber(std::size_t index)
{
    std::string number = std::to_string(index);
    // The size test keeps the unsigned subtraction from wrapping past three digits.
    return number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
}

std::string FrameFileName(const std::string& path, std::size_t index)
{
    const std::string number = FrameNumber(index);
    const std::size_t dot = path.rfind('.');
    // Frame 7 of "clip.png" becomes "clip-007.png", and of "clip" "clip-007".
    const std::size_t at = dot == std::string::npos || dot < FileNameStart(path) ? path.size() : dot;
    return path.substr(0, at) + "-" + number + path.substr(at);
}
