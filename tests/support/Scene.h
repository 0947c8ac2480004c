// A test's scratch folder with the files it names in it, and the dialog's start directory: the
// source, the target and the temporary bitmap's place there.
#pragma once

#include "convert/dialog/DialogConversion.h"

#include "Fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A fresh folder, removed with what it holds when the scene goes. Names are relative to it, as
// a tool run there (its current directory) reads them.
struct Scene {
    TempDir dir;

    std::string Folder() const;
    std::string Path(const std::string& name) const;
    // Whole files; Read and Text give nothing when the file cannot be read.
    std::vector<std::uint8_t> Read(const std::string& name) const;
    std::string Text(const std::string& name) const;
    bool Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The folder's entries, sorted.
    std::vector<std::string> Entries() const;
};

// The dialog's start directory with nothing in it yet: full paths of its source, its target and
// its temporary bitmap, which a test may point elsewhere.
struct StartDirectory : Scene {
    std::string source = Path("source.img");
    std::string target = Path("target.bmp");
    std::string temporary = Path(kTemporaryBitmapName);

    bool TargetExists() const;
    bool TemporaryExists() const;
};

} // namespace fixtures
