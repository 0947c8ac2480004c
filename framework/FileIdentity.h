// Telling whether two paths name one file, whatever their spelling.
#pragma once

#include <string>

// A key equal for every name of one file: its device and inode (on Windows its volume serial and
// file index) where the file exists, so "./a.png", "a.png" and a hard link to it match; the full
// path, made absolute and normal, where it does not yet exist.
std::string FileIdentity(const std::string& path);
