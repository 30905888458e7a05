// File names as Windows programs write them, on a case-sensitive file system.
#include <gtest/gtest.h>

#include <cstdio>

#include "crt_extensions.h"
#include "temp_folder.h"
#include "win32/kernel/host_path.h"
#include "windows.h"

namespace {

TEST(PathCaseTest, BackslashesAndAnyLetterCaseFindTheFile)
{
    TempFolder temp;
    temp.Write("media/earth.jpg", "earth");
    ScopedCurrentFolder here(temp.Path());

    // The last spelling also goes through `.` and `..` and names the folder in two different
    // cases.
    for (const char* name : {"media/earth.jpg", "Media\\Earth.JPG", "MEDIA/EARTH.jpg", ".\\media\\..\\Media\\earth.JPG"}) {
        HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        // Zeroed and longer than the five bytes in the file, so the text read is terminated for
        // the comparison.
        char text[8] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, text, sizeof text, &read, nullptr));
        EXPECT_STREQ(text, "earth");
        CloseHandle(file);
    }
    // The wide calls have to match letter case just as the A calls do.
    EXPECT_NE(GetFileAttributesW(L"MEDIA\\EARTH.JPG"), INVALID_FILE_ATTRIBUTES);
    std::FILE* f = _wfopen(L"Media\\Earth.Jpg", L"rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The folder is found, but it holds no such file in any letter case.
    EXPECT_EQ(GetFileAttributesA("media\\moon.jpg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(PathCaseTest, TheExactNameWinsAndANewFileGoesIntoTheFolderFound)
{
    TempFolder temp;
    temp.Write("Data/a.txt", "upper");
    // Differs from the file above only in case. In byte order A.TXT comes first, since 'A' is 0x41
    // and 'a' is 0x61.
    temp.Write("Data/A.TXT", "other");
    ScopedCurrentFolder here(temp.Path());
    EXPECT_EQ(platform::kernel::ToHostPath("Data\\A.TXT"), "Data/A.TXT");
    // With two candidates the first in byte order is taken, whatever the folder's order.
    EXPECT_EQ(platform::kernel::ToHostPath("data\\a.Txt"), "Data/A.TXT");

    // DATA is matched to the existing Data, while New.txt matches nothing and keeps its own
    // spelling.
    HANDLE file = CreateFileA("DATA\\New.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "Data" / "New.txt")) << "the name as the program wrote it";
    // No part of this path exists, so only the separators change.
    EXPECT_EQ(platform::kernel::ToHostPath("nowhere\\Sub\\x"), "nowhere/Sub/x");
}

}  // namespace
