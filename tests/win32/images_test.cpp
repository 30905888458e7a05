// LoadImage: bitmaps of every depth from .bmp files and from resources, icons and cursors
// from files (named with backslashes and another letter case) and from resources.
#include <cstring>
#include <fstream>
#include <iterator>

#include "temp_folder.h"
#include "win32/rc/resource_compiler.h"
#include "win32/resource_table.h"
#include "window_test_support.h"

namespace {

// A bottom-up 3 x 2 bitmap of `bpp` bits: the top row red, green, blue; the bottom row
// white, black, white. Palette depths use a four-colour table.
std::string BitmapFile(int bpp)
{
    // Rows stand top first here, while the file wants the bottom row first, so the loop below
    // walks them backwards.
    const std::uint32_t pixels[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFFFFFF}};
    const std::uint32_t palette[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
    auto index = [&](std::uint32_t rgb) {
        if (rgb == 0x0000FF)
            return 1;  // not in the table: blue shows as white at palette depths
        for (int i = 0; i < 4; ++i)
            if (palette[i] == rgb)
                return i;
        return 0;
    };
    const int colors = bpp <= 8 ? 4 : 0;
    // Each row is padded to a multiple of four bytes. Three pixels take 12 bytes at 24 bits ((72 +
    // 31) / 32 = 3 words) and 4 bytes at 8 or 4 bits.
    const int stride = ((3 * bpp + 31) / 32) * 4;
    // The 40-byte info header. Fields left at zero mean uncompressed pixels, and the positive
    // height at offset 8 is what marks the rows as bottom-up.
    std::string dib(40, '\0');
    auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
    put32(dib, 0, 40);
    put32(dib, 4, 3);
    put32(dib, 8, 2);
    dib[12] = 1;
    dib[14] = static_cast<char>(bpp);
    // The number of colours used must be stored: a zero at a palette depth would mean a full table
    // of 256 or 16 entries, and the pixels would be looked for too far on.
    put32(dib, 32, static_cast<std::uint32_t>(colors));
    for (int i = 0; i < colors; ++i) {
        const std::uint32_t c = palette[i];
        // A table entry is stored blue, green, red and a zero byte.
        dib += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF), static_cast<char>(c >> 16), 0};
    }
    for (int y = 1; y >= 0; --y) {  // bottom-up
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t c = pixels[y][x];
            if (bpp == 24) {
                row[3 * x] = static_cast<char>(c & 0xFF);
                row[3 * x + 1] = static_cast<char>(c >> 8 & 0xFF);
                row[3 * x + 2] = static_cast<char>(c >> 16);
            } else if (bpp == 8) {
                row[x] = static_cast<char>(index(c));
            } else if (bpp == 4) {
                // Two pixels share a byte, the left one in the high half. The top row has indexes
                // 2, 3, 1 and so becomes the bytes 0x23 0x10.
                row[x / 2] = static_cast<char>(row[x / 2] | index(c) << (x % 2 ? 0 : 4));
            }
        }
        dib += row;
    }
    std::string file = "BM" + std::string(12, '\0');
    put32(file, 2, static_cast<std::uint32_t>(14 + dib.size()));
    // Where the pixels start, counted from the start of the file: 54 at 24 bits, 70 with the
    // four-entry table.
    put32(file, 10, static_cast<std::uint32_t>(14 + 40 + 4 * colors));
    return file + dib;
}

// Returns the pixels in memory order with the unused top byte cleared. Rows of 32-bit pixels need
// no padding, so width times height values lie in one run. GetObject fills a whole DIBSECTION only
// for a DIB section, which the size check relies on.
std::vector<std::uint32_t> Pixels(HBITMAP bitmap)
{
    DIBSECTION section{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    const auto* bits = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    std::vector<std::uint32_t> out;
    for (int i = 0; i < section.dsBm.bmWidth * section.dsBm.bmHeight; ++i)
        out.push_back(bits[i] & 0xFFFFFF);
    return out;
}

TEST(LoadImageTest, BitmapsOfEveryDepthBecomeTopDownDibSections)
{
    TempFolder temp;
    ScopedCurrentFolder here(temp.Path());
    struct Case {
        int bpp;
        std::vector<std::uint32_t> expected;
    };
    // The expected values start with the top row, so an image left bottom-up fails. The third
    // pixel is blue at 24 bits and white at 8 and 4.
    const Case cases[] = {
        {24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFFFF}},
        {8, {0xFF0000, 0x00FF00, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF}},
        {4, {0xFF0000, 0x00FF00, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        const std::string name = "bitmap" + std::to_string(c.bpp) + ".bmp";
        temp.Write("Media/" + name, BitmapFile(c.bpp));
        const std::string windowsName = "media\\" + name;
        auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, windowsName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr) << c.bpp;
        EXPECT_EQ(Pixels(bitmap), c.expected) << c.bpp << " bits";
        DeleteObject(bitmap);
    }
    EXPECT_EQ(LoadImageA(nullptr, "media\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // The signature is right, but the 15 bytes end long before a complete info header.
    temp.Write("broken.bmp", "BM not a bitmap");
    EXPECT_EQ(LoadImageW(nullptr, L"broken.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);

    // From the program's resources: the same DIB without its file header.
    const std::string file = BitmapFile(24);
    const std::vector<unsigned char> dib(file.begin() + 14, file.end());
    // Type 2 is RT_BITMAP and 5 is the id asked for below. The entry and the table hold pointers
    // to local data, which has to live as long as the table is set.
    platform::win32::ResourceEntry entry{2, nullptr, 5, nullptr, dib.data(), static_cast<std::uint32_t>(dib.size())};
    platform::win32::ResourceTable table{&entry, 1};
    platform::win32::SetProgramResources(&table);
    auto fromResource = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The table is taken back before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would leave a pointer to dead locals behind.
    platform::win32::SetProgramResources(nullptr);
    ASSERT_NE(fromResource, nullptr);
    EXPECT_EQ(Pixels(fromResource), cases[0].expected);
    DeleteObject(fromResource);
}

// Reads the icon from the source tree; the environment variable must be set, since a std::string
// cannot be built from a null pointer. A file that does not open gives an empty string.
std::string ProgramIconFile()
{
    std::ifstream in(std::string(std::getenv("AFTERIMAGE_SOURCE_DIR")) + "/resources/afterimage.ico", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's icon images as a cursor file: type 2, and the hot spot (3, 5) where an
// icon file keeps planes and depth.
std::string CursorFile()
{
    std::string cur = ProgramIconFile();
    cur[2] = 2;
    // The image count is at offset 4, and the 16-byte directory entries follow the 6-byte header.
    // The hot spot is two little-endian words at offset 4 of an entry, so the second entry's
    // starts at byte 6 + 16 + 4 = 26.
    for (int i = 0; i < static_cast<unsigned char>(cur[4]); ++i) {
        cur[6 + 16 * i + 4] = 3;
        cur[6 + 16 * i + 5] = 0;
        cur[6 + 16 * i + 6] = 5;
        cur[6 + 16 * i + 7] = 0;
    }
    return cur;
}

TEST(LoadImageTest, IconsAndCursorsFromFilesAndResources)
{
    const std::string ico = ProgramIconFile(), cur = CursorFile();
    ASSERT_GT(ico.size(), 6u);
    TempFolder temp;
    temp.Write("Art/App.ico", ico);
    temp.Write("Art/Hand.cur", cur);
    ScopedCurrentFolder here(temp.Path());

    // With LR_DEFAULTSIZE, a width and height of 0 stand for the system icon size; without the
    // flag they would mean the image's own size.
    auto icon = static_cast<HICON>(LoadImageA(nullptr, "ART\\app.ICO", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    BITMAP mask{};
    // An icon handle does not tell its size, so the width is taken from its mask bitmap.
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXICON)) << "the image nearest the default size";
    DestroyIcon(icon);

    auto small = static_cast<HICON>(LoadImageW(nullptr, L"art/App.ico", IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(GetIconInfo(small, &info));
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 16);
    DestroyIcon(small);

    auto cursor = static_cast<HCURSOR>(LoadImageA(nullptr, "art\\hand.cur", IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    DestroyCursor(cursor);
    EXPECT_EQ(LoadImageA(nullptr, "art\\hand.cur", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr) << "a cursor is no icon";

    // The program's own icon (resources/afterimage.rc, linked into this test) and the system's.
    EXPECT_NE(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_ICON, 16, 16, 0), nullptr);
    // LR_SHARED hands out one common handle for a resource, which is why handles can be compared
    // here instead of pixels.
    EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE),
              LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)))
        << "the shared icon of the system size is LoadIcon's";
    // 32512 is the number behind IDC_ARROW.
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_CURSOR, 0, 0, LR_SHARED), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(LoadImageTest, CursorsOfTheProgramsScriptLoadWithTheirHotSpot)
{
    TempFolder temp;
    temp.Write("hand.cur", CursorFile());
    // The script spells the name in another letter case than the file on disk, and the file is
    // found through the folder passed last.
    platform::rc::CompileResult r =
        platform::rc::CompileText("7 CURSOR \"Hand.CUR\"\n", "test.rc", temp.Path().string());
    ASSERT_EQ(r.error, "");
    // A cursor compiles to a group directory and separate images, so the table takes all the
    // resources. Its entries point into the data of `r`, which must outlive the table's use.
    std::vector<platform::win32::ResourceEntry> entries;
    for (const auto& res : r.resources)
        entries.push_back({res.typeId, nullptr, res.id, nullptr, res.data.data(), static_cast<std::uint32_t>(res.data.size())});
    platform::win32::ResourceTable table{entries.data(), entries.size()};
    platform::win32::SetProgramResources(&table);
    HINSTANCE self = GetModuleHandleA(nullptr);
    HCURSOR shared = LoadCursorW(self, MAKEINTRESOURCEW(7));
    HCURSOR small = static_cast<HCURSOR>(LoadImageA(self, MAKEINTRESOURCEA(7), IMAGE_CURSOR, 16, 16, 0));
    // The script defines only id 7, so id 8 has to fail. The answer is kept and checked once the
    // table has been taken back.
    const bool missing = LoadCursorA(self, MAKEINTRESOURCEA(8)) == nullptr;
    platform::win32::SetProgramResources(nullptr);
    ASSERT_NE(shared, nullptr);
    // The table is already gone, so the same handle can only come from the earlier load having
    // been kept.
    EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCEA(7)), shared) << "a loaded cursor is shared";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(shared, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(GetIconInfo(small, &info));
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 16) << "the image nearest the size asked for";
    EXPECT_TRUE(missing);
}

}  // namespace
