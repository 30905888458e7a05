/*
 * Checks the Win32 file calls on real files in a temporary folder: opening, reading, writing,
 * seeking, sharing and attributes. Much of what is checked is the last error, which callers use to
 * tell one failure from another and which some successful opens set too. Open and ReadAll shorten
 * the calls; ReadAll moves the file pointer, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
#include "windows.h"

namespace {

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Makes a single read of at most 64 bytes from the current position, which is enough for the short
// files used here. At the end of the file it gives an empty string.
std::string ReadAll(HANDLE file)
{
    std::string text(64, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr));
    text.resize(got);
    return text;
}

TEST(Files, OpenFailuresGiveTheWin32Error)
{
    TempFolder folder;
    folder.Write("sub/file.txt", "x");
    // A missing last part gives "file not found", while a missing folder on the way, or a file
    // used as a folder, gives "path not found".
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {folder / "missing.txt", ERROR_FILE_NOT_FOUND},
        {folder / "nofolder/missing.txt", ERROR_PATH_NOT_FOUND},
        {folder / "sub", ERROR_ACCESS_DENIED},  // a folder never opens as a file
        {folder / "sub/file.txt/below", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clears the error left by the case before, so that it cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(Open(c.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST(Files, WriteSeekAndReadBack)
{
    TempFolder folder;
    std::string path = folder / "data.bin";
    HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A successful open sets the last error too: success for a file newly made, and
    // ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS finds one there.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);

    // Starts at a value other than zero, to show that the call writes the high part of the size.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);
    // The moves build on each other: to 2, then 3 further to 5, where the read takes the last five
    // bytes and stops at 10. Four back from the end is then 6.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(ReadAll(file), "56789");
    EXPECT_EQ(ReadAll(file), "");  // at the end: success with no bytes
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file), "6789");

    // The file has 10 bytes, so 11 back from its end would be position -1.
    EXPECT_EQ(SetFilePointer(file, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    LONG distanceHigh = 1;  // 4 GiB + 1 from the start: fine with the high part
    // The return value holds only the low 32 bits of the new position; the high part comes back
    // through the pointer.
    EXPECT_EQ(SetFilePointer(file, 1, &distanceHigh, FILE_BEGIN), 1u);
    EXPECT_EQ(distanceHigh, 1);

    // The offset in the OVERLAPPED says where to read, so bytes 3 and 4 arrive although the file
    // pointer was left far past the end.
    OVERLAPPED at{};
    at.Offset = 3;
    std::string two(2, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, two.data(), 2, &got, &at));
    EXPECT_EQ(two, "34");
    EXPECT_TRUE(CloseHandle(file));
    // A closed handle is no longer valid, so a second close must fail.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Files, DispositionsOnAnExistingFile)
{
    TempFolder folder;
    std::string path = folder.Write("old.txt", "old contents");

    EXPECT_EQ(Open(path, GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    // The error is set although the open succeeds; it is how a caller learns that the file was
    // already there. Unlike CREATE_ALWAYS below, OPEN_ALWAYS keeps the contents.
    HANDLE kept = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadAll(kept), "old contents");
    CloseHandle(kept);

    HANDLE truncated = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(truncated, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(truncated, nullptr), 0u);
    CloseHandle(truncated);

    // Backslashes are separators.
    std::string windowsStyle = folder.Path().string() + "\\old.txt";
    HANDLE again = Open(windowsStyle, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(Files, SharingAndAccessAreEnforced)
{
    TempFolder folder;
    std::string path = folder.Write("shared.txt", "abc");
    // Stays open through the next checks, as its access and share mode are what the later opens
    // are tested against.
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    HANDLE secondReader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(secondReader, INVALID_HANDLE_VALUE);
    CloseHandle(secondReader);

    // The first reader does not share writing; a reader that shares nothing conflicts too.
    EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // Sharing has to agree both ways. This writer shares everything, but the open reader does not
    // allow writing; the next open only reads, but does not allow the reader that is already
    // there.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Open(path, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The access asked for at the open limits the handle for its whole life, whatever the file
    // itself permits.
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);

    // Opening without any sharing works only because both readers have been closed.
    HANDLE writer = Open(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char byte = 0;
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writer);
}

TEST(Files, Attributes)
{
    TempFolder folder;
    std::string file = folder.Write("plain.txt", "x");
    // A name that starts with a dot is reported as hidden, after the Unix custom.
    folder.Write(".hidden", "x");
    // FILE_ATTRIBUTE_NORMAL is only valid alone, so the whole value is compared; the next two
    // checks look at a single bit and let others be set.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(GetFileAttributesA(folder.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributesA((folder / ".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA((folder / "none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
