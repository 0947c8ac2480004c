// The scratch folder and the dialog's start directory.
#include "Scene.h"

#include <filesystem>

namespace fixtures {

std::string Scene::Folder() const
{
    return dir.Path().string();
}

// Names resolve inside this scene's folder, and Read, Write and Text all come through here, so a
// name written by one is found by the others.
std::string Scene::Path(const std::string& name) const
{
    return dir.File(name);
}

std::vector<std::uint8_t> Scene::Read(const std::string& name) const
{
    return ReadBytes(Path(name));
}

std::string Scene::Text(const std::string& name) const
{
    return ReadText(Path(name));
}

bool Scene::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    return WriteBytes(Path(name), bytes);
}

std::vector<std::string> Scene::Entries() const
{
    return FolderEntries(Folder());
}

// Looks at the target's current value, so a test that reassigns it asks about the new place.
bool StartDirectory::TargetExists() const
{
    return std::filesystem::exists(target);
}

bool StartDirectory::TemporaryExists() const
{
    return std::filesystem::exists(temporary);
}

} // namespace fixtures
