// Dependency file rules, escaped the way GNU Make and Ninja both read them.
#include "convert/emit/DepFile.h"

bool DepFilePathAllowed(const std::string& path)
{
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos;
}

std::string DepFileWord(const std::string& path)
{
    std::string word;
    std::size_t backslashes = 0; // right before the current character
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '#' || c == ':') {
            // 2N+1 backslashes before the character stand for N backslashes and the character itself;
            // an unescaped colon would end the targets.
            word.append(backslashes, '\\');
            word += '\\';
        } else if (c == '$') {
            word += '$';
        }
        word += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return word;
}

std::string DepFileRule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites)
{
    std::string rule;
    for (const std::string& target : targets)
        rule += (rule.empty() ? "" : " ") + DepFileWord(target);
    rule += ":";
    for (const std::string& prerequisite : prerequisites)
        rule += " " + DepFileWord(prerequisite);
    return rule + "\n";
}
