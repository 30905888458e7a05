// Menu objects: item calls, resource templates and drawing.
#include "golden.h"
#include "template_builder.h"
#include "ui/menu.h"
#include "ui/menu_paint.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// LoadMenuIndirectA is given no size, so this helper suits complete templates; the malformed ones
// go to platform::ui::MenuFromTemplate, which takes the length.
HMENU MenuFromTemplate(const std::vector<std::uint8_t>& bytes)
{
    return LoadMenuIndirectA(bytes.data());
}

// The program's menu 141 as the resource compiler writes it.
std::vector<std::uint8_t> ProgramMenu()
{
    TemplateBuilder t;
    t.Word(0).Word(0);
    // MF_END here closes the bar level, which has this single entry; the popup's own level is
    // closed by the MF_END on id 40006.
    t.Word(MF_POPUP | MF_END).String("&File");
    t.Word(0).Word(40002).String("Config &display...\tF2");
    t.Word(0).Word(0).String("");  // MENUITEM SEPARATOR
    t.Word(MF_END).Word(40006).String("E&xit\tESC");
    return t.bytes;
}

TEST(Menus, TemplateGivesThePopupWithItsCommandsAndSeparator)
{
    HMENU bar = MenuFromTemplate(ProgramMenu());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu) << "a popup has no command id";
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuItemID(file, 2), 40006u);
    char text[64];
    // The nine characters are E, &, x, i, t, the tab, E, S and C; the terminator is not counted.
    EXPECT_EQ(GetMenuStringA(bar, 40006, text, sizeof(text), MF_BYCOMMAND), 9) << "found in the submenu";
    EXPECT_STREQ(text, "E&xit\tESC");
    // A buffer of 4 holds three characters and the terminator, so the text is cut to "&Fi".
    EXPECT_EQ(GetMenuStringA(bar, 0, text, 4, MF_BYPOSITION), 3);
    EXPECT_STREQ(text, "&Fi");
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)) << "destroyed with its parent";
}

TEST(Menus, LoadMenuFindsMenu141AmongTheProgramsResources)
{
    // A null module name means the running executable, so the menu has to be linked into the test
    // program.
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141));
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    char text[64];
    GetMenuStringA(bar, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
    EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(file, 2), 40006u);
    DestroyMenu(bar);
    EXPECT_EQ(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999)), nullptr);
}

// Each bad template must give null and leave the number of live menus as it was, so whatever was
// built before the error has to be freed.
TEST(Menus, MalformedTemplatesAreRefusedWithoutLeaks)
{
    const std::size_t before = platform::ui::LiveMenuCount();
    std::vector<std::uint8_t> good = ProgramMenu();
    std::vector<std::vector<std::uint8_t>> bad;
    // The cuts fall at different places: 2 leaves just the version, 4 a header without items, 10
    // stops inside "&File", 20 stops between the flags and the id of the first popup item, and the
    // last one drops the final string terminator.
    for (std::size_t cut : {std::size_t(2), std::size_t(4), std::size_t(10), std::size_t(20), good.size() - 2}) bad.emplace_back(good.begin(), good.begin() + cut);
    TemplateBuilder wrongVersion;
    // The rest of this template is well formed, so the version word 7 is the reason for the
    // refusal.
    wrongVersion.Word(7).Word(0).Word(MF_END).Word(1).String("x");
    bad.push_back(wrongVersion.bytes);
    TemplateBuilder noEnd;  // a level that never ends
    // The single item lacks MF_END, so a reader looks for another item and meets the end of the
    // data.
    noEnd.Word(0).Word(0).Word(0).Word(1).String("a");
    bad.push_back(noEnd.bytes);
    for (const auto& bytes : bad)
        EXPECT_EQ(platform::ui::MenuFromTemplate(bytes.data(), bytes.size()), nullptr) << bytes.size();
    EXPECT_EQ(platform::ui::LiveMenuCount(), before);
}

TEST(Menus, ExtendedTemplate)
{
    TemplateBuilder t;
    // Version 1 selects the extended format. The offset of 4 skips the help id that follows it, so
    // the items start at byte 8.
    t.Word(1).Word(4).Dword(0);
    // Extended items hold type, state, id, a flag word and text, padded to four bytes. In 0x81,
    // 0x80 marks the last item of the level and 0x01 a popup, which has a help id after the
    // padding. Here the text ends at byte 34 and Align brings it to 36.
    t.Dword(MFT_STRING).Dword(0).Dword(0).Word(0x81).String("&View").Align(4).Dword(0);
    t.Dword(MFT_STRING).Dword(MFS_GRAYED).Dword(7).Word(0).String("Grey").Align(4);
    t.Dword(MFT_SEPARATOR).Dword(0).Dword(0).Word(0).String("").Align(4);
    // 0x80 without 0x01 ends the popup's level with an ordinary item.
    t.Dword(MFT_STRING).Dword(MFS_CHECKED).Dword(8).Word(0x80).String("Ticked").Align(4);
    HMENU bar = platform::ui::MenuFromTemplate(t.bytes.data(), t.bytes.size());
    ASSERT_NE(bar, nullptr);
    HMENU view = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(view), 3);
    EXPECT_NE(GetMenuState(bar, 7, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(bar, 8, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(bar);
}

TEST(Menus, ItemCallsChangeStateAndReportThePreviousOne)
{
    const std::size_t before = platform::ui::LiveMenuCount();
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 10, "&Open"));
    ASSERT_TRUE(AppendMenuA(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(popup, MF_STRING | MF_GRAYED, 11, "&Close"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&File"));
    // With MF_BYCOMMAND the 11 is an id, not a position. The order becomes 10, separator, 12, 11.
    ASSERT_TRUE(InsertMenuA(popup, 11, MF_BYCOMMAND | MF_STRING, 12, "&Save"));
    EXPECT_EQ(GetMenuItemID(popup, 2), 12u) << "inserted before item 11";

    // The return value is the state before the call: the item was appended with MF_GRAYED alone
    // and is reported as greyed and disabled.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(popup, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    // Position 0 and id 10 are the same item, so this call reports the check mark set by the line
    // above.
    EXPECT_EQ(CheckMenuItem(popup, 10, MF_CHECKED), static_cast<DWORD>(MF_CHECKED));

    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    info.wID = 13;
    info.fState = MFS_DEFAULT;
    info.dwTypeData = const_cast<char*>("&Print");
    // TRUE makes the 1 a position, so the new item goes between "&Open" and the separator.
    ASSERT_TRUE(InsertMenuItemA(popup, 1, TRUE, &info));
    char text[16] = {};
    MENUITEMINFOA out{};
    out.cbSize = sizeof(out);
    out.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    out.dwTypeData = text;
    // On input cch is the room in the buffer, terminator included; without it the text could not
    // be fetched.
    out.cch = sizeof(text);
    // FALSE makes 13 a command id.
    ASSERT_TRUE(GetMenuItemInfoA(popup, 13, FALSE, &out));
    EXPECT_STREQ(text, "&Print");
    EXPECT_EQ(out.fState, static_cast<UINT>(MFS_DEFAULT));

    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 0x1234, "bad")) << "not a menu handle";
    EXPECT_TRUE(DeleteMenu(popup, 13, MF_BYCOMMAND));
    // Five items were in the popup after the insertion; deleting 13 leaves four.
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    // The popup was attached to the bar, so this one call destroys both. The second call must
    // fail, and the live count must be back at its starting value.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(platform::ui::LiveMenuCount(), before);
}

TEST(Menus, MnemonicsAndAcceleratorText)
{
    std::string label, accel;
    // The text is split at the tab, and the label keeps its ampersand because MnemonicOf needs it.
    platform::ui::SplitItemText("Config &display...\tF2", &label, &accel);
    EXPECT_EQ(label, "Config &display...");
    EXPECT_EQ(accel, "F2");
    EXPECT_EQ(platform::ui::MnemonicOf(label), 'd');
    EXPECT_EQ(platform::ui::MnemonicOf("E&Xit"), 'x');
    // A doubled ampersand is a literal one, so there is no mnemonic and the result is 0.
    EXPECT_EQ(platform::ui::MnemonicOf("Fish && Chips"), 0);
}

TEST(MenuPaint, BarAndPopupLookAsExpected)
{
    HMENU bar = MenuFromTemplate(ProgramMenu());
    HMENU file = GetSubMenu(bar, 0);
    // Greyed so that the reference image covers the look of a disabled item as well.
    EnableMenuItem(file, 40006, MF_GRAYED);
    platform::ui::PopupLayout layout = platform::ui::LayoutPopup(file);
    platform::ui::BarLayout barLayout = platform::ui::LayoutMenuBar(bar, 200);
    ASSERT_EQ(barLayout.items.size(), 1u);
    EXPECT_EQ(barLayout.height, platform::ui::kMenuBarRowHeight);
    EXPECT_GT(layout.items[0].bottom - layout.items[0].top, layout.items[1].bottom - layout.items[1].top)
        << "a separator is thinner than an item";

    const int w = 200, h = 100;
    BITMAPINFO bmi{};
    // The negative height makes the bitmap top-down: pixel i is at column i % w, row i / w, as the
    // image copy below expects.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT all{0, 0, w, h};
    // A new DIB section is black, so the white fill sets the background for whatever the two paint
    // calls leave untouched.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    platform::ui::PaintMenuBar(dc, bar, w, 0);
    // The popup hangs from the left edge of its bar item, directly under the bar.
    platform::ui::PaintPopup(dc, POINT{barLayout.items[0].left, barLayout.height}, file, layout, 0);

    testsupport::Image image;
    image.width = w;
    image.height = h;
    const auto* px = static_cast<const std::uint32_t*>(bits);
    // The top byte of a BI_RGB pixel carries no meaning, so it is forced to opaque before the
    // comparison.
    for (int i = 0; i < w * h; ++i) image.pixels.push_back(0xFF000000u | (px[i] & 0xFFFFFF));
    std::string mismatch = testsupport::MatchGolden("tests/ui/golden/menu_popup.png", image, {24, 0.01, false});
    EXPECT_TRUE(mismatch.empty()) << mismatch;
    // The bitmap has to be selected out of the DC before it can be deleted. The pixels were copied
    // into the image above, as bits goes away with the bitmap.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    DestroyMenu(bar);
}

}  // namespace
