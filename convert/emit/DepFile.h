// Makefile-style dependency files, as compilers write them with -MD -MF, read by Make and Ninja.
#pragma once

#include <string>
#include <vector>

// False for a path that no rule line can hold: a line break would end the rule.
bool DepFilePathAllowed(const std::string& path);

// The path as a word of a rule line: a space, tab, '#' or ':' is escaped with a backslash (the
// backslashes before it doubled), '$' is doubled; other characters stay as they are.
std::string DepFileWord(const std::string& path);

// "TARGET...: PREREQUISITE...\n", every path escaped; each path must be DepFilePathAllowed.
std::string DepFileRule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites);
