// What pelmorin-cli asks of the terminal it may be drawing on.
#pragma once

#include <cstddef>
#include <cstdio>

bool IsTerminal(std::FILE* stream);
// The terminal's width in columns: what it reports, else COLUMNS, else 80.
std::size_t TerminalColumns(std::FILE* stream);
