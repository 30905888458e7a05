/*
 * Checks the calls that report or change where the process stands: full path names, the current
 * folder, the executable's path, the command line and debug output. Tests that move the current
 * folder do so inside a TempFolder and compare against its resolved path. GetFullPathNameA and
 * GetCurrentDirectoryA share a convention for sizes: success returns the length without the
 * terminator, a short buffer returns the size needed with it. GetModuleFileNameA differs, as it
 * cuts the name and returns the buffer size.
 */
#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
#include "win32/kernel/command_line.h"
#include "windows.h"

namespace {

TEST(Folders, FullPathNameResolvesLexically)
{
    // Declared before the change of current folder: destruction runs in reverse, so the process
    // leaves the folder before it is removed.
    TempFolder folder;
    ScopedCurrentFolder current(folder.Path());
    const std::string cwd = folder.Path().string();
    struct Case {
        const char* name;
        std::string full;
        const char* filePart;  // null: the path ends in a separator
    } cases[] = {
        {"ufo.x", cwd + "/ufo.x", "ufo.x"},
        {"media\\ufo.x", cwd + "/media/ufo.x", "ufo.x"},
        {"a/./b/../c.x", cwd + "/a/c.x", "c.x"},
        {"media\\", cwd + "/media/", nullptr},
        {".", cwd, nullptr},  // checked against the last component below
        {"/opt//dx/./Samples\\Media\\", "/opt/dx/Samples/Media/", nullptr},
        {"/../x", "/x", "x"},
        {"/", "/", nullptr},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        // Starts non-null, so the null expected for a path ending in a separator must have been
        // stored by the call.
        LPSTR filePart = buffer;
        DWORD length = GetFullPathNameA(c.name, MAX_PATH, buffer, &filePart);
        EXPECT_EQ(length, c.full.size()) << c.name;
        EXPECT_EQ(std::string(buffer), c.full) << c.name;
        if (std::string(c.name) == ".")
            EXPECT_STREQ(filePart, folder.Path().filename().c_str());
        else if (c.filePart)
            EXPECT_STREQ(filePart, c.filePart) << c.name;
        else
            EXPECT_EQ(filePart, nullptr) << c.name;
    }
}

TEST(Folders, FullPathNameReportsTheSizeItNeeds)
{
    const char* name = "/opt/file.x";  // 11 characters
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetFullPathNameA(name, 11, buffer, nullptr), 12u);  // with the terminator
    EXPECT_EQ(buffer[0], '#');                                    // and nothing written
    EXPECT_EQ(GetFullPathNameA(name, 0, nullptr, nullptr), 12u);
    // The smallest size that succeeds: 11 characters plus the terminator, of which the result
    // counts only the 11.
    EXPECT_EQ(GetFullPathNameA(name, 12, buffer, nullptr), 11u);
    EXPECT_STREQ(buffer, name);
    EXPECT_EQ(GetFullPathNameA("", 16, buffer, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, 16, buffer, nullptr), 0u);
}

TEST(Folders, CurrentFolderRoundTrip)
{
    TempFolder folder;
    folder.Write("file.txt", "x");
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);

    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    char now[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(std::string(now), folder.Path().string());
    EXPECT_EQ(GetCurrentDirectoryA(length, now), length + 1);  // too short by the terminator

    // The name exists but is no folder, which gives a different error from a name that is missing.
    EXPECT_FALSE(SetCurrentDirectoryA("file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Goes back before TempFolder's destructor removes the folder the process stands in.
    EXPECT_TRUE(SetCurrentDirectoryA(saved));
}

TEST(Folders, ModuleFileNameIsTheExecutable)
{
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(name));
    EXPECT_EQ(name[0], '/');
    EXPECT_NE(std::string(name).find("kernel_tests"), std::string::npos);

    char shortName[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, shortName, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Four bytes hold three characters and the terminator, so the cut name has three characters
    // although the call returned 4.
    EXPECT_EQ(std::string(shortName), std::string(name, 3));
}

TEST(Folders, CommandLineNamesTheProgramThenItsArguments)
{
    // Without the platform's main() the process's own arguments are read.
    char module[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof module), 0u);
    const std::string line = GetCommandLineA();
    const std::string name = std::string(module).substr(std::string(module).rfind('/') + 1);
    EXPECT_NE(line.find(name), std::string::npos) << line;
    // Both sides are pointers, so this compares addresses and not text.
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA()) << "one buffer for the process";

    const std::string args[] = {"afterimage", "-w", "two words", "", "a\tb"};
    // Quotes go only around arguments that are empty or hold a space or a tab; -w stays bare.
    EXPECT_EQ(platform::kernel::JoinCommandLine(args, 5), "afterimage -w \"two words\" \"\" \"a\tb\"");
    EXPECT_EQ(platform::kernel::JoinCommandLine(args, 0), "");
}

TEST(Folders, DebugOutputGoesToStandardError)
{
    testing::internal::CaptureStderr();
    OutputDebugStringA("trace line\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace line\n");
}

}  // namespace
