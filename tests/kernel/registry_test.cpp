/*
 * Checks the registry at two levels: the parser that turns registry text into a tree, and the Reg
 * calls that answer from a file of such text. The parser tests pass text straight in and inspect
 * the tree and the list of problems. The API tests write a small file to a temporary folder and
 * select it by environment variable or option before they open a key. Both settings belong to the
 * whole process, so the fixture clears the option before and after a test, and ScopedEnv puts the
 * variables back.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/options.h"
#include "temp_folder.h"
#include "win32/kernel/registry_file.h"
#include "windows.h"

namespace {

using platform::kernel::ParseRegistryText;
using platform::kernel::RegistryTree;
using platform::kernel::RegistryValue;

// Lookups in the tree use lower case and the root's full name, whatever case or short form (HKLM,
// HKCU) the text has.
const char kSdkKey[] = "hkey_local_machine\\software\\microsoft\\directx sdk";

TEST(RegistryFile, ReadsEveryKindOfLine)
{
    // Besides plain values, the text has CRLF line ends, a hex list continued on a second line by
    // a backslash, a value removed again with `=-`, and a key removed by a minus after the
    // bracket.
    const char* text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; the SDK\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\r\n"
        "\"DX9SDK Samples Path\"=\"/opt/dxsdk/Samples\"\r\n"
        "\"Quoted\"=\"say \\\"hi\\\" \\\\ done\"\r\n"
        "\"Count\"=dword:0000010a\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  ff\r\n"
        "\"Expand\"=hex(2):41,00\r\n"
        "@=\"default\"\r\n"
        "\"Gone\"=\"x\"\r\n"
        "\"Gone\"=-\r\n"
        "[HKCU\\Software\\Old\\Deep]\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
        "\"Ignored\"=\"x\"\r\n";
    std::vector<std::string> problems;
    RegistryTree tree = ParseRegistryText(text, "reg", problems);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // Gives a pointer to the value, or null when there is none. Value names match in any letter
    // case.
    auto value = [&](const char* name) { return tree.FindValue(kSdkKey, name); };
    ASSERT_NE(value("dx9sdk SAMPLES path"), nullptr);
    EXPECT_EQ(value("DX9SDK Samples Path")->type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(reinterpret_cast<const char*>(value("DX9SDK Samples Path")->data.data()), "/opt/dxsdk/Samples");
    EXPECT_STREQ(reinterpret_cast<const char*>(value("Quoted")->data.data()), "say \"hi\" \\ done");
    EXPECT_EQ(value("Count")->type, static_cast<DWORD>(REG_DWORD));
    // The number 0x10a is kept as four bytes, lowest first: 0a 01 00 00.
    EXPECT_EQ(value("Count")->data, (std::vector<BYTE>{0x0a, 0x01, 0, 0}));
    EXPECT_EQ(value("Blob")->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(value("Blob")->data, (std::vector<BYTE>{1, 2, 0xff}));
    EXPECT_EQ(value("Expand")->type, static_cast<DWORD>(REG_EXPAND_SZ));
    // The `@` line sets the key's default value, which is found under the empty name.
    EXPECT_STREQ(reinterpret_cast<const char*>(value("")->data.data()), "default");
    EXPECT_EQ(value("Gone"), nullptr);

    EXPECT_TRUE(tree.HasKey("hkey_local_machine\\software"));  // implied by the deeper key
    // Removing Old takes its subkey Deep along but leaves the parent, which was only implied by
    // the deeper key. The value that follows the removal causes no problem report.
    EXPECT_TRUE(tree.HasKey("hkey_current_user\\software"));
    EXPECT_FALSE(tree.HasKey("hkey_current_user\\software\\old"));
    EXPECT_FALSE(tree.HasKey("hkey_current_user\\software\\old\\deep"));
}

TEST(RegistryFile, BadLinesAreReportedAndSkipped)
{
    struct Case {
        const char* line;
        const char* problem;
    } cases[] = {
        {"\"v\"=\"open", "unterminated string"},
        {"\"v\"=dword:123456789", "1 to 8 hex digits"},
        {"\"v\"=dword:xyz", "1 to 8 hex digits"},
        {"\"v\"=hex:1,2", "two hex digits"},
        {"\"v\"=hex(zz):01", "bad type"},
        {"\"v\"=3.5", "unknown value data"},
        {"\"v\" \"x\"", "expected '='"},
        {"v=\"x\"", "expected [key]"},
        {"[HKEY_NOWHERE\\x]", "unknown root key"},
        {"[HKEY_LOCAL_MACHINE\\x", "must end with ']'"},
    };
    for (const Case& c : cases) {
        std::string text = std::string("[HKLM\\K]\n") + c.line + "\n\"after\"=\"ok\"\n";
        std::vector<std::string> problems;
        RegistryTree tree = ParseRegistryText(text, "file.reg", problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        // A search from the back that starts at position 0 can match only there, so this tests for
        // a prefix.
        EXPECT_EQ(problems[0].rfind("file.reg:2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(tree.FindValue("hkey_local_machine\\k", "v"), nullptr) << c.line;
    }
    // A value ahead of the first header has no key to belong to, and is reported instead of being
    // stored.
    std::vector<std::string> problems;
    ParseRegistryText("\"early\"=\"x\"\n", "f", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("before any [key]"), std::string::npos);
    problems.clear();
    // The length is passed because the text holds a zero byte, which would end a C string early.
    // The bytes ff fe are the UTF-16 little-endian byte order mark, and they give one problem for
    // the whole text.
    ParseRegistryText(std::string("\xff\xfe[\0H", 5), "f", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("UTF-16"), std::string::npos);
}

// Gives each test its own registry file with keys under both roots. The option starts out empty,
// so that the environment decides which file is read, and is emptied again for the tests that
// follow in the same process.
class RegistryApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder.Write("registry.txt",
                            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                            "\"DX9SDK Samples Path\"=\"/opt/dxsdk/Samples\"\n"
                            "\"Version\"=dword:00000009\n"
                            "[HKEY_CURRENT_USER\\Software\\Afterimage]\n"
                            "\"Blob\"=hex:de,ad\n");
        platform::MutableOptions().registryFile.clear();
    }
    void TearDown() override { platform::MutableOptions().registryFile.clear(); }

    TempFolder folder;
    std::string file;
};

TEST_F(RegistryApi, QueriesAStringValue)
{
    ScopedEnv env("AFTERIMAGE_REGISTRY", file.c_str());
    HKEY key = nullptr;
    // The path matches in any letter case; the file spells it Software\Microsoft.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\microsoft\\DirectX SDK", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    const char* name = "DX9SDK Samples Path";
    DWORD type = 0, size = 0;
    // Without a data buffer the call only measures, giving the type and the size.
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 19u);  // 18 characters and the terminator

    char data[32];
    std::memset(data, '#', sizeof data);
    // One byte too few, because the terminator counts. The call reports the size needed and leaves
    // the start of the buffer alone.
    size = 18;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 19u);
    EXPECT_EQ(data[0], '#');
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
    EXPECT_STREQ(data, "/opt/dxsdk/Samples");
    EXPECT_EQ(size, 19u);

    DWORD version = 0;
    // The size goes in as the buffer's capacity and comes out as the data's length, so it has to
    // be set again before each read.
    size = sizeof version;
    EXPECT_EQ(RegQueryValueExA(key, "version", nullptr, &type, reinterpret_cast<BYTE*>(&version), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(version, 9u);
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size is refused, since nothing says how much fits.
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Once closed, the handle is unknown to a second close and to a query alike.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryApi, OpensKeysOfBothRootsReadOnly)
{
    ScopedEnv env("AFTERIMAGE_REGISTRY", file.c_str());
    HKEY software = nullptr, sub = nullptr;
    // The file has no header for Software itself; the deeper key implies it. The handle then
    // serves as the parent for a relative path.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(software, "Microsoft\\DirectX SDK", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(software);

    // Starts as a non-null dummy to show that a failed open stores null. The key asked for exists
    // only under the other root.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Afterimage", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The key exists, but a request for write access is refused.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Afterimage", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Afterimage", 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE blob[2];
    DWORD size = sizeof blob;
    EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, nullptr, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(blob[0], 0xde);
    RegCloseKey(key);
    // The address of a local variable is neither a root key nor an opened one.
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(&size), "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryApi, FileLocation)
{
    HKEY key = nullptr;
    {
        // The temporary string may die at the end of this declaration, because setenv copies the
        // value. A registry file that does not exist makes the key not found.
        ScopedEnv env("AFTERIMAGE_REGISTRY", (folder / "missing.txt").c_str());
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        platform::MutableOptions().registryFile = file;  // the option wins over the environment
        // The open just before used the missing file, so the location is looked up anew after a
        // setting changes.
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        // Left in place, the option would win over the environment lookups below.
        platform::MutableOptions().registryFile.clear();
    }
    // With this variable unset the search falls back to XDG_CONFIG_HOME, and with that unset too,
    // to .config under HOME.
    ScopedEnv noFile("AFTERIMAGE_REGISTRY", nullptr);
    {
        ScopedEnv config("XDG_CONFIG_HOME", folder.Path().c_str());
        // The path is worked out even though the file is not there yet; Write then creates both
        // folder and file.
        EXPECT_EQ(platform::kernel::RegistryFilePath(), folder / "afterimage/registry.txt");
        folder.Write("afterimage/registry.txt", "[HKLM\\Software\\FromConfig]\n");
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\FromConfig", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", folder.Path().c_str());
    EXPECT_EQ(platform::kernel::RegistryFilePath(), folder / ".config/afterimage/registry.txt");
}

}  // namespace
