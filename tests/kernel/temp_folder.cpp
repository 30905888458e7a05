/*
 * Implements guards that change something outside the object, such as a folder on disk, an
 * environment variable or the current folder, and undo it on destruction.
 */
#include "temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempFolder::TempFolder()
{
    // mkdtemp replaces the X characters in place, so the string must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "afterimage-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern);  // getcwd reports the resolved path
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& contents) const
{
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    // Copied at once, since the setenv below may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// The old folder is read in the initializer, before the body changes it.
ScopedCurrentFolder::ScopedCurrentFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() { std::filesystem::current_path(old_); }
