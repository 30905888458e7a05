#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/options.h"
#include "temp_folder.h"
#include "util/media_search.h"

namespace {

const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// A tree: work/ (the current folder) with ufo.x and a media/ folder; sdk/Media/ with
// map.x; and a registry file naming sdk/ as the samples folder.
class MediaSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::MutableOptions().registryFile.clear();
        root.Write("work/ufo.x", "ufo");
        root.Write("work/media/readme.txt", "x");
        root.Write("sdk/Media/map.x", "map");
        sdk = root / "sdk";
        WriteRegistry("\"DX9SDK Samples Path\"=\"" + sdk + "\"\n");
        current.emplace(root.Path() / "work");
    }
    void WriteRegistry(const std::string& values)
    {
        registry = root.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n" + values);
    }

    TempFolder root;
    std::string sdk;
    std::string registry;
    ScopedEnv env{"AFTERIMAGE_REGISTRY", nullptr};
    std::optional<ScopedCurrentFolder> current;
    char buffer[MAX_PATH] = "unchanged";

    void UseRegistry() { setenv("AFTERIMAGE_REGISTRY", registry.c_str(), 1); }
};

TEST_F(MediaSearch, SearchOrder)
{
    UseRegistry();
    std::string work = (root.Path() / "work").string();
    struct Case {
        const char* fileName;
        HRESULT result;
        std::string path;
    } cases[] = {
        {"ufo.x", S_OK, work + "/ufo.x"},                           // the name itself, made absolute
        {"nowhere\\models\\ufo.x", S_OK, "ufo.x"},                  // the bare name in the current folder
        {"models/map.x", S_OK, sdk + "\\Media\\map.x"},             // the bare name in the media folder
        {"missing.x", kNotFound, "missing.x"},                      // found nowhere: the name again
        {"media\\", kNotFound, "media\\"},                          // no final component; folders never open
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocateMediaFile(buffer, MAX_PATH, c.fileName), c.result) << c.fileName;
        EXPECT_EQ(std::string(buffer), c.path) << c.fileName;
    }
}

TEST_F(MediaSearch, WithoutTheSdkKey)
{
    setenv("AFTERIMAGE_REGISTRY", (root / "no-registry.txt").c_str(), 1);
    EXPECT_EQ(LocateMediaFile(buffer, MAX_PATH, "map.x"), E_FAIL);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LocateMediaFile(buffer, MAX_PATH, "ufo.x"), S_OK);  // the current folder still counts
}

TEST_F(MediaSearch, BadArgumentsAndShortBuffers)
{
    UseRegistry();
    EXPECT_EQ(LocateMediaFile(nullptr, MAX_PATH, "ufo.x"), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(buffer, 0, "ufo.x"), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(buffer, MAX_PATH, nullptr), E_INVALIDARG);
    EXPECT_STREQ(buffer, "unchanged");

    std::string work = (root.Path() / "work").string();
    int justTooShort = static_cast<int>(work.size() + 6);  // "/ufo.x" fits, its terminator does not
    EXPECT_EQ(LocateMediaFile(buffer, justTooShort, "ufo.x"), E_FAIL);
    EXPECT_EQ(LocateMediaFile(buffer, justTooShort + 1, "ufo.x"), S_OK);

    // The media folder fits, the bare name after it does not.
    std::string folder = sdk + "\\Media\\";
    int capacity = static_cast<int>(folder.size() + 5);  // "map.x" needs one more with the terminator
    ASSERT_LE(static_cast<std::size_t>(capacity), sizeof buffer);
    EXPECT_EQ(LocateMediaFile(buffer, capacity, "map.x"), E_INVALIDARG);
    EXPECT_EQ(std::string(buffer), folder);
}

TEST_F(MediaSearch, SdkMediaFolder)
{
    UseRegistry();
    std::string expected = sdk + "\\Media\\";
    EXPECT_EQ(SdkMediaFolder(buffer, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(buffer), expected);

    int exact = static_cast<int>(expected.size() + 1);
    EXPECT_EQ(SdkMediaFolder(buffer, exact), S_OK);
    EXPECT_EQ(SdkMediaFolder(buffer, exact - 1), E_INVALIDARG);  // the folder, without the suffix
    EXPECT_EQ(std::string(buffer), sdk);
    EXPECT_EQ(SdkMediaFolder(buffer, static_cast<int>(sdk.size())), E_FAIL);  // the value itself does not fit
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(SdkMediaFolder(nullptr, MAX_PATH), E_INVALIDARG);

    WriteRegistry("\"DX9SDK Samples Path\"=dword:00000001\n");  // not a folder name
    EXPECT_EQ(SdkMediaFolder(buffer, MAX_PATH), E_FAIL);
    EXPECT_STREQ(buffer, "");
    WriteRegistry("\"Other\"=\"x\"\n");
    EXPECT_EQ(SdkMediaFolder(buffer, MAX_PATH), E_FAIL);
}

TEST(CopyToAnsiTest, BoundedCopyFillsWithNul)
{
    char dest[6];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyToAnsi(dest, "ab", 6), S_OK);
    EXPECT_EQ(std::string(dest, 6), std::string("ab\0\0\0\0", 6));
    EXPECT_EQ(CopyToAnsi(dest, "abcdefgh", 6), S_OK);
    EXPECT_EQ(std::string(dest, 6), std::string("abcde\0", 6));

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyToAnsi(dest, "abc", 1), S_OK);
    EXPECT_EQ(dest[0], '\0');
    EXPECT_EQ(dest[1], '#');

    EXPECT_EQ(CopyToAnsi(nullptr, "a", 4), E_INVALIDARG);
    EXPECT_EQ(CopyToAnsi(dest, nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(CopyToAnsi(dest, "a", 0), E_INVALIDARG);
}

}  // namespace
