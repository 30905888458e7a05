// The dialog manager and its controls, driven through the message queue on the headless
// host with the program's dialog template 144.
#include "golden.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui_window_fixture.h"

#include <functional>
#include <string>

namespace {

// Handles inside wParam or lParam are kept as bare numbers. The tests read the log after Run has
// returned, when the windows they named are gone, so only the ids and codes still mean something.
struct DlgMsg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Holds WM_INITDIALOG and WM_COMMAND only. It must be emptied before each dialog run whose notices
// are counted: SetUp does so per test, and the keyboard table does so per case.
std::vector<DlgMsg> g_log;
// Optional per-test handler that runs ahead of the default handling. The lambdas stored here
// capture locals of the test body by reference, so it must not outlive that test.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_handler;

INT_PTR CALLBACK RecordingDialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // Logging comes before the handler, so a message the handler consumes is still recorded.
    if (m == WM_INITDIALOG || m == WM_COMMAND) g_log.push_back(DlgMsg{m, wp, lp});
    if (g_handler) {
        // Only a nonzero result stops here. A handler that returns FALSE for IDOK or IDCANCEL
        // leaves it to the code below to end the dialog.
        if (INT_PTR r = g_handler(h, m, wp, lp)) return r;
    }
    if (m == WM_INITDIALOG) return TRUE;
    // Only the low word is compared, so a button click, a key turned into a command and a bare
    // posted id all end the dialog, with the id as its result.
    if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(h, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// Picks the logged WM_COMMAND messages by notification code, in arrival order. BN_CLICKED is 0, so
// asking for it also returns commands posted as a bare id, such as the 9998 marker or a plain
// IDCANCEL.
std::vector<DlgMsg> Commands(WORD code)
{
    std::vector<DlgMsg> out;
    for (const DlgMsg& m : g_log)
        if (m.message == WM_COMMAND && HIWORD(m.wParam) == code) out.push_back(m);
    return out;
}

class DialogTest : public UiWindowTest {
protected:
    void SetUp() override
    {
        UiWindowTest::SetUp();
        g_log.clear();
        g_handler = nullptr;
        owner = CreateRecordingWindow(nullptr, 320, 240);
    }
    void TearDown() override
    {
        // The hook and the handler are dropped before the base class tears down, because both may
        // hold references to locals of the test body, which has already returned.
        platform::ui::SetDialogStartHook(nullptr);
        g_handler = nullptr;
        UiWindowTest::TearDown();
    }
    // Runs dialog 144; `start` runs once the dialog is up (post input from there).
    INT_PTR Run(std::function<void(HWND)> start)
    {
        // The hook has to be in place before DialogBoxParamA, which does not return until the
        // dialog ends. Either the start function or g_handler must therefore cause an EndDialog,
        // or the test hangs.
        platform::ui::SetDialogStartHook(std::move(start));
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner, RecordingDialogProc, 0);
    }
    // Only the key press is posted, with a repeat count of 1 and no release. It is addressed to
    // the dialog rather than to a control, so the focus at the time of handling decides who
    // reacts.
    static void Key(HWND dialog, UINT vk) { PostMessageA(dialog, WM_KEYDOWN, vk, 1); }
    // Sends rather than posts, so the strings are in the box before any input queued by the same
    // start function is handled.
    static void Fill(HWND dialog, int id, std::initializer_list<const char*> items)
    {
        for (const char* t : items) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    HWND owner = nullptr;
};

TEST_F(DialogTest, Template144HasTheSettingsDialogLayout)
{
    HRSRC r = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    const void* data = LockResource(LoadResource(nullptr, r));
    platform::ui::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(platform::ui::ParseDialogTemplate(data, SizeofResource(nullptr, r), &t, &error)) << error;
    EXPECT_EQ(t.style, 0x80C808C0u);
    EXPECT_EQ(t.title, "Direct3D Settings");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.faceName, "MS Shell Dlg");
    EXPECT_EQ(t.cx, 289);
    EXPECT_EQ(t.cy, 302);
    // Expected controls in template order. The order matters beyond this test: it sets the Tab
    // sequence, and a label's mnemonic goes to the control that follows the label.
    struct Row {
        const char* cls;
        int id;
        const char* text;
        short x, y, cx, cy;
    } rows[] = {
        {"BUTTON", -1, "Adapter and device", 5, 5, 276, 47},  {"STATIC", -1, "Display &Adapter:", 16, 17, 98, 10},
        {"COMBOBOX", 1002, "", 124, 15, 149, 100},            {"STATIC", -1, "Render &Device:", 16, 34, 98, 10},
        {"COMBOBOX", 1000, "", 124, 32, 149, 100},            {"BUTTON", -1, "Display mode settings", 5, 56, 276, 98},
        {"BUTTON", 1016, "&Windowed", 16, 68, 98, 15},        {"BUTTON", 1018, "&Fullscreen", 16, 83, 98, 15},
        {"STATIC", -1, "Adapter F&ormat:", 16, 103, 98, 8},   {"COMBOBOX", 1003, "", 124, 101, 149, 204},
        {"STATIC", -1, "&Resolution:", 16, 120, 98, 8},       {"COMBOBOX", 1004, "", 124, 118, 149, 204},
        {"STATIC", -1, "R&efresh Rate:", 16, 137, 98, 8},     {"COMBOBOX", 1006, "", 124, 135, 149, 204},
        {"BUTTON", -1, "Device settings", 7, 158, 274, 118},  {"STATIC", -1, "&Back Buffer Format:", 16, 173, 98, 8},
        {"COMBOBOX", 1007, "", 124, 170, 149, 100},           {"STATIC", -1, "De&pth/Stencil Buffer Format:", 16, 190, 98, 8},
        {"COMBOBOX", 1008, "", 124, 187, 149, 100},           {"STATIC", -1, "&Multisample Type:", 16, 207, 98, 10},
        {"COMBOBOX", 1005, "", 124, 204, 149, 100},           {"STATIC", -1, "Multisample &Quality:", 16, 224, 98, 8},
        {"COMBOBOX", 1011, "", 124, 221, 149, 100},           {"STATIC", -1, "&Vertex Processing:", 16, 241, 98, 8},
        {"COMBOBOX", 1009, "", 124, 238, 149, 100},           {"STATIC", -1, "Present &Interval:", 16, 258, 98, 8},
        {"COMBOBOX", 1010, "", 124, 255, 149, 100},           {"BUTTON", 1, "OK", 86, 286, 50, 14},
        {"BUTTON", 2, "Cancel", 152, 286, 50, 14},
    };
    // Stops the test on a mismatch, since the loop below indexes rows by the number of parsed
    // items.
    ASSERT_EQ(t.items.size(), std::size(rows));
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const auto& item = t.items[i];
        EXPECT_EQ(item.className, rows[i].cls) << i;
        // Narrowing to short restores the sign of a 16-bit id: 0xFFFF becomes -1, the value the
        // table uses for labels and group frames.
        EXPECT_EQ(static_cast<int>(static_cast<short>(item.id)), rows[i].id) << i;
        EXPECT_EQ(item.text, rows[i].text) << i;
        EXPECT_EQ(item.x, rows[i].x) << i;
        EXPECT_EQ(item.y, rows[i].y) << i;
        EXPECT_EQ(item.cx, rows[i].cx) << i;
        EXPECT_EQ(item.cy, rows[i].cy) << i;
        // One side is made a std::string so that the text is compared and not two pointers.
        if (rows[i].cls == std::string("COMBOBOX")) {
            EXPECT_EQ(item.style & (CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
                      static_cast<DWORD>(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)) << i;
        }
    }
    // Items 6 and 7 are the radio buttons 1016 and 1018. The first starts the group and carries
    // the tab stop; the second has none, so Tab treats the pair as one stop while the arrow keys
    // move inside it.
    EXPECT_EQ(t.items[6].style & (WS_GROUP | WS_TABSTOP | BS_TYPEMASK), static_cast<DWORD>(WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON));
    EXPECT_EQ(t.items[7].style & (WS_TABSTOP | BS_TYPEMASK), static_cast<DWORD>(BS_AUTORADIOBUTTON));
    // Item 27 is OK. The default style is what lets Enter press it while the focus is on a combo
    // box.
    EXPECT_EQ(t.items[27].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

TEST_F(DialogTest, MalformedTemplatesAreRefused)
{
    std::vector<std::uint8_t> none(6, 0);
    platform::ui::DialogTemplate t;
    EXPECT_FALSE(platform::ui::ParseDialogTemplate(none.data(), none.size(), &t));
    HRSRC r = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), RT_DIALOG);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, r)));
    const DWORD size = SizeofResource(nullptr, r);
    // Each cut ends in a different part of the template: 17 bytes is less than the smallest header
    // (18), 40 falls before the end of the title, which alone needs 36 bytes after the header, and
    // size - 3 loses just the tail, which a check of the header alone would not notice.
    for (DWORD cut : {DWORD(17), DWORD(40), size / 2, size - 3})
        EXPECT_FALSE(platform::ui::ParseDialogTemplate(data, cut, &t)) << cut;
}

TEST_F(DialogTest, ModalLoopDisablesTheOwnerAndReturnsTheEndDialogValue)
{
    bool ownerDisabled = false;
    HWND dialogWindow = nullptr;
    INT_PTR result = Run([&](HWND dialog) {
        dialogWindow = dialog;
        // Sampled while the dialog is up, because the owner is enabled again by the time Run
        // returns.
        ownerDisabled = !IsWindowEnabled(owner);
        // Posted, so that the modal loop handles it and EndDialog is reached from inside that
        // loop.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialogWindow));
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_INITDIALOG));
    // WM_INITDIALOG names the first tab stop: the adapter box.
    EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(g_log[0].wParam)), 0) << "already destroyed";
}

TEST_F(DialogTest, FocusStartsOnTheFirstTabStopAndTabFollowsTemplateOrder)
{
    std::vector<int> focusOrder;
    g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            // Checked here and not from the log, because the control's id can only be read while
            // its window exists.
            EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(wp)), 1002);
        }
        // 9999 is a marker, not a control. Posted messages are handled in order, so each marker
        // sees the focus left by the Tab queued just before it.
        if (m == WM_COMMAND && LOWORD(wp) == 9999) {
            focusOrder.push_back(GetDlgCtrlID(GetFocus()));
            (void)h;
            return TRUE;
        }
        return FALSE;
    };
    Run([&](HWND dialog) {
        // Checks the second radio button, the one without a tab stop of its own, so the expected
        // order shows that Tab enters the group at the checked button and not at its first one.
        CheckRadioButton(dialog, 1016, 1018, 1018);
        PostMessageA(dialog, WM_COMMAND, 9999, 0);
        // One marker before the loop and 13 inside it give the 14 expected entries, ending on
        // Cancel just before the round would start again.
        for (int i = 0; i < 13; ++i) {
            Key(dialog, VK_TAB);
            PostMessageA(dialog, WM_COMMAND, 9999, 0);
        }
        Key(dialog, VK_ESCAPE);
    });
    // The radio group is entered at its checked button; OK and Cancel end the round.
    std::vector<int> expected = {1002, 1000, 1018, 1003, 1004, 1006, 1007, 1008, 1005, 1011, 1009, 1010, 1, 2};
    EXPECT_EQ(focusOrder, expected);
}

TEST_F(DialogTest, KeyboardDrivesRadioButtonsComboBoxesAndTheDefaultButton)
{
    // One row of the keyboard table. input is the start function given to Run and queues the keys;
    // check runs after the dialog has been destroyed, so it can use only the log and the counters.
    struct Case {
        const char* what;
        std::function<void(HWND)> input;
        INT_PTR result;
        std::function<void()> check;
        int focus = 0;  // the control focused at the 9998 marker, when not 0
    };
    HWND dialogSeen = nullptr;
    int selChanges = 0;
    Case cases[] = {
        {"Enter presses the default button", [](HWND d) { Key(d, VK_RETURN); }, IDOK, [] {}},
        {"Esc cancels", [](HWND d) { Key(d, VK_ESCAPE); }, IDCANCEL, [] {}},
        {"the close box cancels", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, IDCANCEL, [] {}},
        {"a label's mnemonic focuses the box after it",
         [](HWND d) {
             // The 'o' belongs to the label "Adapter F&ormat:". A label cannot take the focus, so
             // it passes to the next control, 1003. Bit 29 of lParam marks the Alt key as held.
             PostMessageA(d, WM_SYSCHAR, 'o', 1 << 29);
             PostMessageA(d, WM_COMMAND, 9998, 0);
             Key(d, VK_ESCAPE);
         },
         IDCANCEL, [] {}, 1003},
        {"down on a closed list selects and notifies",
         [&](HWND d) {
             Fill(d, 1002, {"first", "second", "third"});
             SendDlgItemMessageA(d, 1002, CB_SETCURSEL, 0, 0);  // no notice for the program's own choice
             // The focus is still on 1002, the first tab stop. From index 0 the two presses select
             // 1 and then 2, one notice each.
             Key(d, VK_DOWN);
             Key(d, VK_DOWN);
             Key(d, VK_ESCAPE);
         },
         IDCANCEL,
         [&] {
             auto changes = Commands(CBN_SELCHANGE);
             ASSERT_EQ(changes.size(), 2u);
             EXPECT_EQ(LOWORD(changes[0].wParam), 1002);
             EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(changes[0].lParam)), 0) << "the control's handle (gone now)";
             EXPECT_NE(changes[0].lParam, 0);
         }},
        {"arrows move within the radio group and check",
         [&](HWND d) {
             CheckRadioButton(d, 1016, 1018, 1016);
             PostMessageA(d, WM_SYSCHAR, 'w', 1 << 29);  // focus and check Windowed
             Key(d, VK_DOWN);
             PostMessageA(d, WM_COMMAND, 9998, 0);
             Key(d, VK_ESCAPE);
         },
         IDCANCEL,
         [&] {
             // The first click is the mnemonic's, on 1016, and the second comes from the Down key,
             // on 1018. The size is a lower bound because the marker and the cancel command also
             // carry code 0.
             auto clicks = Commands(BN_CLICKED);
             ASSERT_GE(clicks.size(), 2u);
             EXPECT_EQ(LOWORD(clicks[1].wParam), 1018);
         },
         1018},
        {"an open list takes arrows, Enter and Esc",
         [&](HWND d) {
             Fill(d, 1000, {"HAL", "REF", "SW"});
             SendDlgItemMessageA(d, 1000, CB_SETCURSEL, 0, 0);
             PostMessageA(d, WM_SYSCHAR, 'd', 1 << 29);  // label mnemonic: focus the device box
             PostMessageA(d, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);  // Alt+Down opens it
             Key(d, VK_DOWN);
             // The highlight has moved from 0 to 2 here, but Esc abandons it and the selection
             // stays 0. The second opening therefore starts again at 0, and one Down reaches REF
             // at index 1.
             Key(d, VK_DOWN);
             Key(d, VK_ESCAPE);  // closes without a change
             Key(d, VK_F4);
             Key(d, VK_DOWN);
             Key(d, VK_RETURN);  // chooses REF, does not end the dialog
             Key(d, VK_ESCAPE);
         },
         IDCANCEL,
         [&] {
             // Both openings and both closings are reported, while only the one confirmed with
             // Enter counts as a change of selection.
             EXPECT_EQ(Commands(CBN_DROPDOWN).size(), 2u);
             EXPECT_EQ(Commands(CBN_CLOSEUP).size(), 2u);
             auto changes = Commands(CBN_SELCHANGE);
             ASSERT_EQ(changes.size(), 1u);
             EXPECT_EQ(LOWORD(changes[0].wParam), 1000);
             EXPECT_EQ(selChanges, 1);
         }},
        {"disabled controls take no keyboard focus",
         [&](HWND d) {
             // Disabled before the mnemonic is handled, so the "Render &Device:" label points at a
             // box that cannot take the focus. The marker then records where the focus really is.
             EnableWindow(GetDlgItem(d, 1000), FALSE);
             PostMessageA(d, WM_SYSCHAR, 'd', 1 << 29);
             PostMessageA(d, WM_COMMAND, 9998, 0);
             Key(d, VK_ESCAPE);
         },
         IDCANCEL, [] {}},
    };
    for (Case& c : cases) {
        // SetUp runs once for the whole table, so what the previous case left behind has to be
        // cleared here.
        g_log.clear();
        selChanges = 0;
        int focusAfter = 0;
        g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
            dialogSeen = h;
            if (m == WM_COMMAND && LOWORD(wp) == 9998) focusAfter = GetDlgCtrlID(GetFocus());
            if (m == WM_COMMAND && LOWORD(wp) == 1000 && HIWORD(wp) == CBN_SELCHANGE) {
                ++selChanges;
                // When the notice arrives the box must already report the new selection, since
                // handlers read it back at that point. REF is index 1.
                EXPECT_EQ(SendDlgItemMessageA(h, 1000, CB_GETCURSEL, 0, 0), 1);
            }
            return FALSE;
        };
        EXPECT_EQ(Run(c.input), c.result) << c.what;
        c.check();
        // This check is chosen by the word "disabled" in the row's description, so that word has
        // to stay in the text for the check to run.
        if (std::string(c.what).find("disabled") != std::string::npos) {
            EXPECT_NE(focusAfter, 1000) << c.what;
        }
        if (c.focus) {
            EXPECT_EQ(focusAfter, c.focus) << c.what;
        }
    }
}

TEST_F(DialogTest, ComboBoxMessages)
{
    Run([&](HWND d) {
        HWND box = GetDlgItem(d, 1003);
        // Messages are sent straight to the box, so each return value is that of the call itself
        // and later lines depend on the state left by earlier ones.
        auto send = [&](UINT m, WPARAM wp, LPARAM lp) { return SendMessageA(box, m, wp, lp); };
        auto text = [](const char* s) { return reinterpret_cast<LPARAM>(s); };
        // An empty box has no selection, which is reported as CB_ERR and not as index 0.
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(send(CB_ADDSTRING, 0, text("D3DFMT_X8R8G8B8")), 0);
        EXPECT_EQ(send(CB_ADDSTRING, 0, text("D3DFMT_R5G6B5")), 1);
        EXPECT_EQ(send(CB_SETITEMDATA, 1, 23), TRUE);
        EXPECT_EQ(send(CB_GETITEMDATA, 1, 0), 23);
        EXPECT_EQ(send(CB_GETITEMDATA, 5, 0), CB_ERR);
        EXPECT_EQ(send(CB_SETITEMDATA, 5, 1), CB_ERR);
        EXPECT_EQ(send(CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(send(CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), 1);
        // Lengths leave out the terminating null: "D3DFMT_X8R8G8B8" is 15 characters and
        // "D3DFMT_R5G6B5", copied below, is 13.
        EXPECT_EQ(send(CB_GETLBTEXTLEN, 0, 0), 15);
        char buffer[64] = {};
        EXPECT_EQ(send(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 13);
        EXPECT_STREQ(buffer, "D3DFMT_R5G6B5");
        EXPECT_EQ(send(CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
        // A start index of -1 searches from the first item. The whole string has to match, so the
        // bare prefix on the next line finds nothing.
        EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text("d3dfmt_r5g6b5")), 1) << "case-insensitive";
        EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text("D3DFMT")), CB_ERR);
        // Index -1 clears the selection. CB_ERR is the normal answer to that, and the same value
        // reports the out-of-range index 7 further down.
        EXPECT_EQ(send(CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
        EXPECT_EQ(send(CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(send(CB_SETCURSEL, 7, 0), CB_ERR);
        EXPECT_EQ(send(CB_RESETCONTENT, 0, 0), CB_OKAY);
        EXPECT_EQ(send(CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(send(CB_ADDSTRING, 0, 0), CB_ERR);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(Commands(CBN_SELCHANGE).empty()) << "the program's own selections send no notice";
}

TEST_F(DialogTest, PostedNoticesAreHandledInPostOrder)
{
    std::vector<int> handled;
    g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            // A cascade: each handler posts the next notice, after those already queued.
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE), 0);
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(1003, CBN_SELCHANGE), 0);
            return TRUE;
        }
        if (m == WM_COMMAND && HIWORD(wp) == CBN_SELCHANGE) {
            handled.push_back(LOWORD(wp));
            // At this point 1003 is already waiting, so 1000 lands behind it. That gives 1002,
            // 1003, 1000; handling a posted notice at once would put 1000 second.
            if (LOWORD(wp) == 1002) PostMessageA(h, WM_COMMAND, MAKEWPARAM(1000, CBN_SELCHANGE), 0);
            // A bare IDOK has notification code 0, so it skips this branch, and the default
            // handling ends the dialog.
            if (LOWORD(wp) == 1000) PostMessageA(h, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        return FALSE;
    };
    // No start function is needed, because the WM_INITDIALOG handler queues everything.
    EXPECT_EQ(Run(nullptr), IDOK);
    EXPECT_EQ(handled, (std::vector<int>{1002, 1003, 1000}));
}

TEST_F(DialogTest, MouseOpensAListScrollsItAndChoosesAnItem)
{
    int topAfterScroll = -1, selectedAfter = -1;
    g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        // The clicks are posted, so the list's state between them can only be read from markers
        // queued among them: 9997 after the scroll and 9996 after the choice.
        if (m == WM_COMMAND && LOWORD(wp) == 9997) topAfterScroll = static_cast<int>(SendDlgItemMessageA(h, 1002, CB_GETTOPINDEX, 0, 0));
        if (m == WM_COMMAND && LOWORD(wp) == 9996) selectedAfter = static_cast<int>(SendDlgItemMessageA(h, 1002, CB_GETCURSEL, 0, 0));
        return FALSE;
    };
    testsupport::Image shot;
    Run([&](HWND d) {
        HWND box = GetDlgItem(d, 1002);
        for (int i = 0; i < 20; ++i) {
            std::string t = "Adapter " + std::to_string(i);
            SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        }
        SendMessageA(box, CB_SETCURSEL, 0, 0);
        RECT r{};
        GetClientRect(box, &r);
        RECT dropped{};
        SendMessageA(box, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        const int item = static_cast<int>(SendMessageA(box, CB_GETITEMHEIGHT, 0, 0));
        const int field = static_cast<int>(SendMessageA(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        // The dropped rectangle includes the field, and 2 pixels go to the list's border. With a
        // field of 20, items of 13 and a height of 152, for example, this gives (152 - 20 - 2) /
        // 13 = 10 rows.
        const int rows = (dropped.bottom - dropped.top - field - 2) / item;
        ASSERT_LT(rows, 20) << "the list is longer than its height";
        // Built from whole rows, because the division drops any part of a row. Clicks are placed
        // from this edge and not from the reported rectangle.
        const int listBottom = field + rows * item + 2;
        // Coordinates are relative to the combo box even for the open list, which lies below the
        // field, so y may exceed the box's client height.
        auto click = [&](int x, int y) {
            PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            PostMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        };
        click(10, r.bottom / 2);             // opens; released on the field, it stays open
        click(r.right - 5, listBottom - 5);  // the scroll bar's down arrow
        PostMessageA(d, WM_COMMAND, 9997, 0);
        PostMessageA(d, WM_APP, 0, 0);
        click(20, field + 1 + item / 2);      // the first visible row: item 1
        PostMessageA(d, WM_COMMAND, 9996, 0);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Commands(CBN_DROPDOWN).size(), 1u);
    EXPECT_EQ(topAfterScroll, 1);
    EXPECT_EQ(selectedAfter, 1);
    // The scroll click must not count as a choice: the single change is the move from item 0 to
    // item 1.
    auto changes = Commands(CBN_SELCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Commands(CBN_CLOSEUP).size(), 1u);
}

TEST_F(DialogTest, GoldenImageOfTheDialogWithAnOpenList)
{
    testsupport::Image shot;
    g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(wp) == 9995) {
            int w = 0, hh = 0;
            // The pixels have to be copied while the dialog is still up, as its window is gone
            // when Run returns.
            std::vector<std::uint32_t> px = WindowPixels(h, &w, &hh);
            shot.width = w;
            shot.height = hh;
            // Forces the alpha byte to opaque, so the comparison does not depend on what the
            // window surface keeps there.
            for (std::uint32_t p : px) shot.pixels.push_back(0xFF000000u | p);
        }
        return FALSE;
    };
    Run([&](HWND d) {
        Fill(d, 1002, {"Reference rasterizer display"});
        Fill(d, 1000, {"D3DDEVTYPE_REF"});
        Fill(d, 1003, {"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"});
        Fill(d, 1004, {"640 by 480", "800 by 600", "1024 by 768", "1280 by 1024", "1600 by 1200", "1920 by 1080",
                       "2048 by 1536", "2560 by 1440", "3840 by 2160", "4096 by 2160", "5120 by 2880", "7680 by 4320"});
        for (int id : {1002, 1000, 1003, 1004}) SendDlgItemMessageA(d, id, CB_SETCURSEL, 0, 0);
        CheckRadioButton(d, 1016, 1018, 1018);
        // Disabled but still given a selected text, so the picture also covers how a greyed box is
        // drawn.
        EnableWindow(GetDlgItem(d, 1008), FALSE);
        Fill(d, 1008, {"(not used)"});
        SendDlgItemMessageA(d, 1008, CB_SETCURSEL, 0, 0);
        // Opened by message, so the picture does not depend on click positions. The capture marker
        // is queued before the cancel, while the list is still open.
        SendDlgItemMessageA(d, 1004, CB_SHOWDROPDOWN, TRUE, 0);
        PostMessageA(d, WM_COMMAND, 9995, 0);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    // The width stays 0 if the capture marker was never handled, which would leave nothing to
    // compare.
    ASSERT_GT(shot.width, 0);
    // Fonts come from the FreeType build: small differences of coverage are allowed.
    std::string mismatch = testsupport::MatchGolden("tests/ui/golden/settings_dialog.png", shot, {24, 0.01, false});
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

}  // namespace
