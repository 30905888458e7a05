// The menu bar on a window and its modal loop, driven through the message queue on the
// headless host.
#include "template_builder.h"
#include "ui/menu_bar.h"
#include "ui_window_fixture.h"

namespace {

// Lays out one bar entry with a popup of three entries. MF_END marks the last entry of its own
// level, so it appears twice: on "&File" it ends the bar, on the entry with id 40006 it ends the
// popup. The two leading zero words are the version and header size of the classic menu template
// format.
HMENU ProgramMenu()
{
    TemplateBuilder t;
    t.Word(0).Word(0);
    // A popup entry has no id word: its string follows the flags directly, and its children come
    // next.
    t.Word(MF_POPUP | MF_END).String("&File");
    t.Word(0).Word(40002).String("Config &display...\tF2");
    // Zero flags, a zero id and an empty string together stand for a separator.
    t.Word(0).Word(0).String("");
    t.Word(MF_END).Word(40006).String("E&xit\tESC");
    return LoadMenuIndirectA(t.bytes.data());
}

// Posted, not sent, so the keys wait in the queue until the menu loop takes them. The lParam of 1
// is a repeat count of one.
void PostKey(HWND w, UINT vk) { PostMessageA(w, WM_KEYDOWN, vk, 1); }

const std::vector<UINT> kMenuMessages = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};

class MenuLoopTest : public UiWindowTest {};

// The keys are queued first because the tracking call returns only when the menu has closed.
TEST_F(MenuLoopTest, KeyboardOpensThePopupAndChoosesAnItemAfterTheLoop)
{
    HWND w = CreateRecordingWindow(ProgramMenu());
    ASSERT_NE(w, nullptr);
    PostKey(w, VK_DOWN);    // opens "File" with its first item selected
    PostKey(w, VK_RETURN);  // chooses it
    platform::ui::TrackMenuBarWithKeyboard(w, 0);
    std::vector<Logged> during = Take(kMenuMessages);
    // WM_COMMAND is in the filter too, so a count of four also shows that no command reached the
    // window while the loop ran.
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0].message, static_cast<UINT>(WM_ENTERMENULOOP));
    EXPECT_EQ(during[1].message, static_cast<UINT>(WM_INITMENU));
    EXPECT_EQ(during[2].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(reinterpret_cast<HMENU>(during[2].wParam), GetSubMenu(GetMenu(w), 0));
    EXPECT_EQ(during[3].message, static_cast<UINT>(WM_EXITMENULOOP));
    Drain();
    std::vector<Logged> after = Take({WM_COMMAND});
    ASSERT_EQ(after.size(), 1u) << "the command comes through the queue after the loop";
    EXPECT_EQ(LOWORD(after[0].wParam), 40002);
    // A high word of zero marks a command that came from a menu; an accelerator would put 1 there.
    EXPECT_EQ(HIWORD(after[0].wParam), 0);
    EXPECT_FALSE(platform::ui::InMenuLoop(w));
}

TEST_F(MenuLoopTest, KeySequences)
{
    // One run of the loop: the queued keys, how the loop is started and the command id expected at
    // the end. For example, VK_RETURN opens the popup on its first item, VK_UP wraps to the last
    // one and VK_RETURN chooses it, giving 40006.
    struct Case {
        const char* what;
        char mnemonic;            // how the loop starts
        std::vector<UINT> keys;   // WM_KEYDOWN virtual keys, or chars as 0x10000 | c
        bool disableExit;
        int command;              // 0: none
    } cases[] = {
        {"escape twice leaves without a command", 0, {VK_DOWN, VK_ESCAPE, VK_ESCAPE}, false, 0},
        {"arrows skip the separator", 0, {VK_DOWN, VK_DOWN, VK_RETURN}, false, 40006},
        {"up wraps to the last item", 0, {VK_RETURN, VK_UP, VK_RETURN}, false, 40006},
        {"Alt+F then a mnemonic", 'f', {0x10000 | 'x'}, false, 40006},
        {"mnemonics ignore case", 'F', {0x10000 | 'D'}, false, 40002},
        {"a disabled item cannot be chosen", 'f', {0x10000 | 'x', VK_RETURN, VK_ESCAPE, VK_ESCAPE}, true, 0},
        {"Alt again closes the menu", 0, {VK_MENU}, false, 0},
    };
    for (const Case& c : cases) {
        HWND w = CreateRecordingWindow(ProgramMenu());
        // The id is looked up from the bar and found in its submenu. Each case has a new menu, so
        // the greyed state does not carry over to the next one.
        if (c.disableExit) EnableMenuItem(GetMenu(w), 40006, MF_GRAYED);
        for (UINT k : c.keys) {
            // Bit 16 separates characters from virtual keys: 0x10000 | 'x' is 0x10078, posted as
            // WM_CHAR with 0x78.
            if (k & 0x10000) PostMessageA(w, WM_CHAR, k & 0xFF, 1);
            else PostKey(w, k);
        }
        platform::ui::TrackMenuBarWithKeyboard(w, c.mnemonic);
        Drain();
        std::vector<Logged> commands = Take({WM_COMMAND});
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u) << c.what;
            EXPECT_EQ(LOWORD(commands[0].wParam), c.command) << c.what;
        } else {
            EXPECT_TRUE(commands.empty()) << c.what;
        }
        DestroyWindow(w);
        // The window is already destroyed here, so the fixture must not keep its handle for
        // TearDown.
        window = nullptr;
    }
}

// No key is posted, so the tracking call has to return by itself when the letter matches nothing
// on the bar.
TEST_F(MenuLoopTest, UnknownMnemonicDoesNotEnterTheLoop)
{
    HWND w = CreateRecordingWindow(ProgramMenu());
    platform::ui::TrackMenuBarWithKeyboard(w, 'q');
    std::vector<Logged> m = Take({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP});
    EXPECT_EQ(m.size(), 2u) << "entered and left at once, no popup";
}

TEST_F(MenuLoopTest, MouseClickOpensAndClickOnAnItemChoosesIt)
{
    HWND w = CreateRecordingWindow(ProgramMenu());
    RECT wr{};
    GetWindowRect(w, &wr);
    // Press on "File", release there (the popup stays), then click the first item.
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));  // ignored: not over a popup item
    POINT item{40, 12};  // client coordinates inside the popup's first item (the bar is above the client)
    PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(item.x, item.y));
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.x, item.y));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(item.x, item.y));
    // The starting point is in screen coordinates, unlike the client coordinates in the queued
    // messages.
    platform::ui::TrackMenuBarWithMouse(w, POINT{wr.left + 10, wr.top + 8});
    Drain();
    std::vector<Logged> commands = Take({WM_COMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 40002);
}

// Compares three snapshots of the whole window: before the menu, with the popup open and after the
// cancel.
TEST_F(MenuLoopTest, ClickOutsideCancelsAndTheCoveredPixelsComeBack)
{
    HWND w = CreateRecordingWindow(ProgramMenu());
    int width = 0, height = 0;
    std::vector<std::uint32_t> before = WindowPixels(w, &width, &height);
    std::vector<std::uint32_t> open;
    // A message of the program's own, dispatched by the loop while the popup is open.
    handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_APP) {
            int ww, hh;
            open = WindowPixels(hwnd, &ww, &hh);
            return true;
        }
        return false;
    };
    PostKey(w, VK_DOWN);
    // Queued behind VK_DOWN, so the popup is already open when the handler takes its snapshot.
    PostMessageA(w, WM_APP, 0, 0);
    // (300, 200) lies inside the 320 x 240 client area but outside the popup.
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    platform::ui::TrackMenuBarWithKeyboard(w, 0);
    // Stops here if the handler never ran, since open would be empty, and keeps the index into
    // before in range.
    ASSERT_EQ(open.size(), before.size());
    int changed = 0;
    for (std::size_t i = 0; i < open.size(); ++i) changed += open[i] != before[i];
    EXPECT_GT(changed, 500) << "the popup was drawn over the client area";
    // Lets queued repaints, and a command if there were one, arrive before the checks below.
    Drain();
    EXPECT_TRUE(Take({WM_COMMAND}).empty());
    std::vector<std::uint32_t> after = WindowPixels(w, &width, &height);
    ASSERT_EQ(after.size(), before.size());
    std::size_t differing = 0, first = after.size();
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            ++differing;
            first = std::min(first, i);
        }
    // Turns the pixel index back into x,y: with a width of 330, index 1000 is printed as 10,3.
    EXPECT_EQ(differing, 0u) << "first at " << first % width << "," << first / width;
}

}  // namespace
