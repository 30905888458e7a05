// Windows on the headless host: geometry and the non-client area, show states, the
// size-move bracket, the window longs and classes, the window surface.
#include <deque>
#include <thread>

#include "host/backend.h"
#include "win32/window_manager.h"
#include "win32/window_surface.h"
#include "window_test_support.h"

using ::testing::ElementsAre;

namespace {

using WindowsTest = WindowTest;

// Starts from an empty rectangle. Client coordinates begin at (0, 0), so callers read right and
// bottom as width and height.
RECT ClientOf(HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

TEST_F(WindowsTest, AdjustWindowRectAddsOnlyTheMenuBar)
{
    struct Case {
        DWORD style;
        BOOL menu;
        LONG top;
    };
    // The bar height is asked for and not written out, so the expectations hold whatever height
    // the system reports.
    const int bar = GetSystemMetrics(SM_CYMENU);
    // The four rows vary style and menu flag separately. A child window cannot have a menu bar, so
    // its flag has no effect; no style adds a border, because only the top edge may move.
    for (const Case& c : {Case{WS_OVERLAPPEDWINDOW, FALSE, 0}, Case{WS_OVERLAPPEDWINDOW, TRUE, -bar},
                          Case{WS_POPUP, TRUE, -bar}, Case{WS_CHILD, TRUE, 0}}) {
        RECT r{0, 0, 512, 512};
        ASSERT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, c.top) << "style " << std::hex << c.style << " menu " << c.menu;
        EXPECT_EQ(r.right, 512);
        EXPECT_EQ(r.bottom, 512);
    }

    // A window made from the adjusted rectangle has the asked-for client area.
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    RECT r{0, 0, 512, 512};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    // The adjusted rectangle is 512 wide and 512 + bar high. Creation takes that outer size, and
    // the menu uses up the extra height.
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, menu, r.right - r.left, r.bottom - r.top);
    RECT client = ClientOf(w);
    EXPECT_EQ(client.right, 512);
    EXPECT_EQ(client.bottom, 512);

    // Taking the menu off grows the client area within the same window rectangle.
    TakeLog();
    ASSERT_TRUE(SetMenu(w, nullptr));
    // The outer height is still 512 + bar, and now all of it is client area.
    EXPECT_EQ(ClientOf(w).bottom, 512 + bar);
    std::vector<LoggedMessage> sizes;
    for (const LoggedMessage& m : TakeLog())
        if (m.message == WM_SIZE)
            sizes.push_back(m);
    // Removing the menu must report the new size once, not once for each internal step.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 512 + bar);
    EXPECT_EQ(GetMenu(w), nullptr);
    // The menu was detached from the window above, so destroying the window would no longer free
    // it.
    DestroyMenu(menu);
}

TEST_F(WindowsTest, ShowStatesGiveTheirSizeKinds)
{
    HWND w = CreateTestWindow();
    TakeLog();
    struct Step {
        int command;
        WPARAM kind;
        BOOL iconic;
        BOOL zoomed;
    };
    // The steps build on one another. The second minimize starts from the maximized state, so the
    // first restore after it returns to maximized and it takes another to reach the normal size.
    for (const Step& s : {Step{SW_MINIMIZE, SIZE_MINIMIZED, TRUE, FALSE}, Step{SW_RESTORE, SIZE_RESTORED, FALSE, FALSE},
                          Step{SW_MAXIMIZE, SIZE_MAXIMIZED, FALSE, TRUE}, Step{SW_MINIMIZE, SIZE_MINIMIZED, TRUE, FALSE},
                          Step{SW_RESTORE, SIZE_MAXIMIZED, FALSE, TRUE}, Step{SW_RESTORE, SIZE_RESTORED, FALSE, FALSE}}) {
        ShowWindow(w, s.command);
        std::vector<WPARAM> kinds;
        for (const LoggedMessage& m : TakeLog())
            if (m.message == WM_SIZE)
                kinds.push_back(m.wParam);
        // Matching the whole list also proves that each command sends exactly one WM_SIZE.
        EXPECT_THAT(kinds, ElementsAre(s.kind)) << "ShowWindow " << s.command;
        EXPECT_EQ(IsIconic(w), s.iconic);
        EXPECT_EQ(IsZoomed(w), s.zoomed);
    }
    // Back to the rectangle it had before maximizing.
    RECT r;
    // The position 10 and the width 300 are those of CreateTestWindow, so they survived two
    // minimizes and a maximize.
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 300);

    // A minimized window is not the foreground one and has no client area.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(ClientOf(w).right, 0);
    ShowWindow(w, SW_RESTORE);
    // Restoring makes the window the foreground one again without a separate activation call.
    EXPECT_EQ(GetForegroundWindow(), w);
}

TEST_F(WindowsTest, ScriptedResizeIsOneSizeMoveBracket)
{
    RestartHost("0 resize 320 240\n");
    HWND w = CreateTestWindow();
    // Throws away the WM_SIZE of the creation; the scripted one is produced by the Drain that
    // follows.
    TakeLog();
    Drain();
    std::vector<UINT> got = TakeMessages({WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE});
    EXPECT_THAT(Names(got), ElementsAre("WM_ENTERSIZEMOVE", "WM_SIZE", "WM_EXITSIZEMOVE"));
    // The script's numbers are the client size, and it must be reached exactly.
    EXPECT_EQ(ClientOf(w).right, 320);
    EXPECT_EQ(ClientOf(w).bottom, 240);
}

TEST_F(WindowsTest, ScriptedResizeHonoursTheMinimumTrackingSize)
{
    RestartHost("0 resize 20 20\n");
    // Installed before the window exists, because the creation already asks for WM_GETMINMAXINFO.
    handler = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_GETMINMAXINFO)
            reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {100, 100};
        return false;
    };
    HWND w = CreateTestWindow();
    Drain();
    RECT r;
    GetWindowRect(w, &r);
    // The script asks for 20 by 20, and both sides are raised to the limit of 100. The limit
    // applies to the window rectangle, which is why that is measured here.
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 100);
}

// A host that reports a frame drag only as a run of size changes, as SDL does.
class BurstHost final : public platform::host::Backend {
public:
    // Takes ownership of a real backend, which goes on keeping windows, displays and the cursor;
    // this class replaces the event source and drops output.
    explicit BurstHost(std::unique_ptr<platform::host::Backend> inner) : inner_(std::move(inner)) {}
    // Filled by the test and emptied from the front, so events arrive in the order they were
    // pushed. It has no lock, so pushing and pumping must happen on the same thread.
    std::deque<platform::host::Event> events;

    const char* Name() const override { return "burst"; }
    const std::vector<platform::host::Display>& Displays() const override { return inner_->Displays(); }
    platform::host::DisplayMode CurrentMode(unsigned d) const override { return inner_->CurrentMode(d); }
    // The inner backend gives out the window number, and a test must put that same number in its
    // events.
    platform::host::HostWindowId OpenWindow(const platform::host::WindowDesc& d) override { return inner_->OpenWindow(d); }
    void CloseWindow(platform::host::HostWindowId id) override { inner_->CloseWindow(id); }
    void SetTitle(platform::host::HostWindowId id, const std::string& t) override { inner_->SetTitle(id, t); }
    void SetDecoration(platform::host::HostWindowId id, bool d, bool r) override { inner_->SetDecoration(id, d, r); }
    void SetGeometry(platform::host::HostWindowId id, int x, int y, int w, int h) override { inner_->SetGeometry(id, x, y, w, h); }
    void SetMinimumSize(platform::host::HostWindowId id, int w, int h) override { inner_->SetMinimumSize(id, w, h); }
    void Show(platform::host::HostWindowId id, bool v) override { inner_->Show(id, v); }
    void Minimize(platform::host::HostWindowId id) override { inner_->Minimize(id); }
    void Maximize(platform::host::HostWindowId id) override { inner_->Maximize(id); }
    void Restore(platform::host::HostWindowId id) override { inner_->Restore(id); }
    void Raise(platform::host::HostWindowId id) override { inner_->Raise(id); }
    // The state comes from the inner backend, not from the queued events, so a test may report a
    // change the inner backend knows nothing about.
    platform::host::WindowState State(platform::host::HostWindowId id) const override { return inner_->State(id); }
    void SetIcon(platform::host::HostWindowId, int, int, const std::uint32_t*) override {}
    bool EnterFullScreen(platform::host::HostWindowId id, unsigned d, const platform::host::DisplayMode& m) override
    {
        return inner_->EnterFullScreen(id, d, m);
    }
    void LeaveFullScreen(platform::host::HostWindowId id) override { inner_->LeaveFullScreen(id); }
    // Pixels are dropped, like the icon and cursor images, since no test using this host looks at
    // its output.
    void Present(platform::host::HostWindowId, const std::uint32_t*, int, int, int, int, int, int, int) override {}
    void SetCursorVisible(bool) override {}
    void SetCursorImage(int, int, int, int, const std::uint32_t*) override {}
    void WarpCursor(int x, int y) override { inner_->WarpCursor(x, y); }
    POINT CursorPosition() const override { return inner_->CursorPosition(); }
    void ConfineCursor(const RECT* r) override { inner_->ConfineCursor(r); }
    bool PollEvent(platform::host::Event& e) override
    {
        // The inner backend is never polled, so the test's own events are the only ones that can
        // arrive.
        if (events.empty())
            return false;
        e = events.front();
        events.pop_front();
        return true;
    }
    bool WaitEvent(platform::host::Event& e, int timeoutMs) override
    {
        // A queued event is returned without sleeping, even if the timeout is zero.
        if (PollEvent(e))
            return true;
        // The whole timeout is slept through, which is enough because nothing can be queued while
        // this thread sleeps. A negative timeout, meaning no limit, is cut to one second so that
        // the caller gets control back.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 0 ? 1000 : timeoutMs));
        return false;
    }

private:
    std::unique_ptr<platform::host::Backend> inner_;
};

TEST_F(WindowsTest, HostSizeBurstIsCoalescedIntoOneBracket)
{
    // The host that SetUp started has to be taken down in this order, windows first, before
    // another backend is selected. The Recording class remains registered.
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
    auto burst = std::make_unique<BurstHost>(platform::host::CreateHeadlessBackend());
    // Kept before ownership moves to the host layer, because the test still has to push events. It
    // is valid as long as that backend stays selected.
    BurstHost* host = burst.get();
    platform::host::SelectBackend(std::move(burst));
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 300, 200);
    // Host events carry the host's window number and not the HWND, so it is looked up here.
    auto id = platform::win32::LookupWindow(w)->hostId;
    Drain();
    TakeLog();
    // Three reports in a row, with position and height unchanged, look like a drag of the right
    // edge.
    for (int width : {310, 320, 330}) {
        platform::host::Event e;
        e.type = platform::host::EventType::Geometry;
        e.window = id;
        e.x = 10;
        e.y = 20;
        e.width = width;
        e.height = 200;
        host->events.push_back(e);
    }
    Drain();
    // Whether the closing message is already among these depends on timing, so this part is kept
    // and joined with the rest below.
    std::vector<UINT> during = TakeMessages({WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE});
    // The bracket closes once the host has been quiet for a moment; a waiting loop sees it.
    handler = [](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        // The posted WM_USER gives the GetMessage below something to return; the bracket messages
        // go straight to the procedure and would not end the wait.
        if (m == WM_EXITSIZEMOVE)
            PostMessageA(hwnd, WM_USER, 0, 0);
        return false;
    };
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // Joining both parts makes the check independent of when the bracket closed.
    std::vector<UINT> all = during;
    std::vector<UINT> rest = TakeMessages({WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE});
    all.insert(all.end(), rest.begin(), rest.end());
    // Each width still gets its own WM_SIZE; what is merged is the bracket, opened once before the
    // first and closed once after the last.
    EXPECT_THAT(Names(all), ElementsAre("WM_ENTERSIZEMOVE", "WM_SIZE", "WM_SIZE", "WM_SIZE", "WM_EXITSIZEMOVE"));
    EXPECT_EQ(ClientOf(w).right, 330);
}

TEST_F(WindowsTest, HostStateChangesAreTheUsersOnly)
{
    platform::win32::DestroyAllWindows();
    platform::host::ShutdownBackend();
    auto burst = std::make_unique<BurstHost>(platform::host::CreateHeadlessBackend());
    BurstHost* host = burst.get();
    platform::host::SelectBackend(std::move(burst));
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 300, 200);
    auto id = platform::win32::LookupWindow(w)->hostId;
    // Plays one host report through the queue and returns the kinds of all WM_SIZE messages it
    // caused. An empty result means the report changed nothing for the program. It also empties
    // the log, so each call stands alone.
    auto report = [&](bool minimized, bool maximized, int width) {
        platform::host::Event e;
        e.type = platform::host::EventType::Geometry;
        e.window = id;
        e.x = 10;
        e.y = 20;
        e.width = width;
        e.height = 200;
        e.minimized = minimized;
        e.maximized = maximized;
        host->events.push_back(e);
        Drain();
        std::vector<WPARAM> kinds;
        for (const LoggedMessage& m : TakeLog())
            if (m.message == WM_SIZE)
                kinds.push_back(m.wParam);
        return kinds;
    };
    // Settles the new window first, so that its creation messages are not taken for the effect of
    // a report.
    Drain();
    TakeLog();
    // A host without a window manager does not minimize; it goes on reporting the normal
    // state, which is not a restore.
    ShowWindow(w, SW_MINIMIZE);
    TakeLog();
    // The window was minimized by the program, so a report of the normal state must neither send
    // WM_SIZE nor undo the minimize.
    EXPECT_TRUE(report(false, false, 300).empty());
    EXPECT_TRUE(IsIconic(w));
    // Back to normal through the program's own call, so the reports that follow start from a
    // restored window.
    ShowWindow(w, SW_RESTORE);
    TakeLog();
    // The user minimizes and restores through the host.
    EXPECT_THAT(report(true, false, 300), ElementsAre(static_cast<WPARAM>(SIZE_MINIMIZED)));
    EXPECT_TRUE(IsIconic(w));
    // The same report that was ignored above counts as a restore here, because this time the host
    // itself had reported the minimize.
    EXPECT_THAT(report(false, false, 300), ElementsAre(static_cast<WPARAM>(SIZE_RESTORED)));
    EXPECT_FALSE(IsIconic(w));
    EXPECT_THAT(report(false, true, 1024), ElementsAre(static_cast<WPARAM>(SIZE_MAXIMIZED)));
    EXPECT_TRUE(IsZoomed(w));
    // The reported width is taken over along with the maximized state.
    EXPECT_EQ(ClientOf(w).right, 1024);
}

TEST_F(WindowsTest, WindowLongsAndText)
{
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    TakeLog();
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    // The pair surrounds the change: one message before the new style is stored and one after.
    EXPECT_THAT(Names(TakeMessages({WM_STYLECHANGING, WM_STYLECHANGED})), ElementsAre("WM_STYLECHANGING", "WM_STYLECHANGED"));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    // The new style includes WS_VISIBLE, so replacing the style must not hide the window.
    EXPECT_TRUE(IsWindowVisible(w));

    int value = 42;
    // The pointer variant is needed here because a LONG has 32 bits and could not hold a 64-bit
    // address.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(w, GWLP_USERDATA)), &value);

    char text[8];
    // The result counts characters without the terminator.
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 4);
    EXPECT_STREQ(text, "test");
    SetWindowTextA(w, "a longer title");
    EXPECT_EQ(GetWindowTextLengthA(w), 14);
    // A buffer of eight holds seven characters and the terminator, so the 14 characters of the
    // title are cut to "a longe".
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 7) << "bounded and terminated";
    EXPECT_STREQ(text, "a longe");
}

TEST_F(WindowsTest, ClassesAndHandles)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "recording";  // names compare without case
    // SetUp has already registered "Recording", so this is a duplicate and gives the atom 0.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND w = CreateTestWindow();
    EXPECT_FALSE(UnregisterClassA("Recording", nullptr)) << "a class with windows stays";
    wc.hCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x1234));
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(w));
    HWND again = CreateTestWindow();
    // Otherwise a program holding the old handle would act on a window it never created.
    EXPECT_NE(again, w) << "a freed handle is not reused as is";
    // The handle stays dead after a new window has been made.
    EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowsTest, FindWindowMatchesClassAndTitleWithoutCase)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Other Class";
    // The atom is kept because a class can be looked up by it in place of its name.
    const ATOM other = RegisterClassA(&wc);
    ASSERT_NE(other, 0);
    // Both top-level windows end up with the same title apart from case, so a search by title
    // alone has to choose by stacking order.
    HWND first = CreateTestWindow();
    SetWindowTextA(first, "Main");
    HWND second = CreateWindowExA(0, "Other Class", "main", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    HWND child = CreateWindowExA(0, "Other Class", "inner", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, first, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FindWindowA("RECORDING", nullptr), first);
    EXPECT_EQ(FindWindowA(nullptr, "MAIN"), second) << "the newest window is on top";
    // The class picks out the older window although the newer one also matches the title.
    EXPECT_EQ(FindWindowA("recording", "main"), first);
    // MAKEINTATOM passes the atom in the pointer argument, so no string is compared for the class.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(other), nullptr), second);
    EXPECT_EQ(FindWindowA(nullptr, "inner"), nullptr) << "child windows are not searched";
    // Titles must match, and "Other" is neither this window's title nor a fallback to the class
    // name.
    EXPECT_EQ(FindWindowA("recording", "Other"), nullptr);
    DestroyWindow(second);
    EXPECT_EQ(FindWindowA(nullptr, "main"), first);
    DestroyWindow(first);
    // The child went with its parent, so even a search without conditions finds nothing.
    EXPECT_EQ(FindWindowA(nullptr, nullptr), nullptr);
    // Works because the windows of this class are gone by now; TearDown removes just "Recording".
    UnregisterClassA("Other Class", nullptr);
}

TEST_F(WindowsTest, ChildWindowsDrawIntoTheirParentsSurface)
{
    HWND parent = CreateTestWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // For a child window the menu argument carries its identifier, here 77, which GWLP_ID reads
    // back.
    HWND child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 5, 6, 40, 30, parent,
                                 reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(77)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsChild(parent, child));
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 77);
    POINT p{0, 0};
    // Adds the child's offset (5, 6) to the parent's position (10, 20). The sum is exact because
    // the parent has no menu and no border takes space.
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 10 + 5);
    EXPECT_EQ(p.y, 20 + 6);

    platform::win32::WindowSurfaceLock lock;
    // The lock gives the whole framebuffer of the parent; clientOrigin tells where in it the child
    // begins.
    ASSERT_TRUE(platform::win32::LockWindowSurface(child, &lock));
    EXPECT_EQ(lock.clientOrigin.x, 5);
    EXPECT_EQ(lock.clientOrigin.y, 6);
    EXPECT_EQ(lock.clientSize.cx, 40);
    platform::win32::WindowSurfaceLock second;
    EXPECT_FALSE(platform::win32::LockWindowSurface(parent, &second)) << "one lock per framebuffer";
    // pitch is in bytes and a pixel has four, so pitch / 4 is the row length in pixels. This sets
    // the child's top left pixel.
    lock.pixels[lock.clientOrigin.y * (lock.pitch / 4) + lock.clientOrigin.x] = 0x00123456;
    platform::win32::UnlockWindowSurface(child, nullptr);

    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::win32::ReadClientPixels(parent, &pixels, &width, &height));
    EXPECT_EQ(width, 300);
    // Read through the parent, the same pixel is at row 6, column 5 of a buffer 300 wide: index
    // 1805.
    EXPECT_EQ(pixels[6 * 300 + 5], 0x00123456u);

    // Destroying the parent takes the child with it, parent's WM_DESTROY first.
    TakeLog();
    DestroyWindow(parent);
    // Handles are collected instead of names, because the order between two windows is what
    // matters.
    std::vector<HWND> order;
    for (const LoggedMessage& m : TakeLog())
        if (m.message == WM_DESTROY)
            order.push_back(m.hwnd);
    EXPECT_THAT(order, ElementsAre(parent, child));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowsTest, ShowingAWindowErasesItsBackgroundAtOnceAndLeavesThePaintPending)
{
    // What a program draws between the show and its first WM_PAINT must survive that
    // paint: the erase belongs to the show, not to BeginPaint.
    HWND w = CreateTestWindow(WS_OVERLAPPEDWINDOW);
    TakeLog();
    ShowWindow(w, SW_SHOW);
    // Nothing pumps the queue here, so a WM_PAINT in the log would mean that the show painted by
    // itself.
    EXPECT_THAT(Names(TakeMessages({WM_ERASEBKGND, WM_PAINT})), ElementsAre("WM_ERASEBKGND"));
    RECT u;
    // TRUE asks for a pending erase to be carried out. The area is still invalid, but the show has
    // already erased it, so the next line finds no WM_ERASEBKGND.
    EXPECT_TRUE(GetUpdateRect(w, &u, TRUE));
    EXPECT_TRUE(TakeMessages({WM_ERASEBKGND}).empty());
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    // Tells the program that the background is done and that BeginPaint left its drawing alone.
    EXPECT_FALSE(ps.fErase);
    EndPaint(w, &ps);
    EXPECT_TRUE(TakeMessages({WM_ERASEBKGND}).empty());
}

TEST_F(WindowsTest, PaintValidationAndUpdateRect)
{
    HWND w = CreateTestWindow();
    Drain();
    // Kept away from the window's edges, so the update area cannot be mistaken for the whole
    // client area.
    RECT r{10, 10, 50, 40};
    InvalidateRect(w, &r, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 40);
    RECT top{0, 0, 300, 20};
    // The strip spans the full width, so what remains is again a rectangle: {10, 20, 50, 40}.
    ValidateRect(w, &top);  // cuts the strip above y = 20
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 20);
    RECT rect;
    // Starts as true, so the check below proves that the call wrote false, matching the
    // invalidation made without erase.
    bool erase = true;
    EXPECT_TRUE(platform::win32::TakeUpdateRect(w, &rect, &erase));
    EXPECT_FALSE(erase);
    // Taking the update area also validates the window.
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));

    // Asking with erase erases once, through WM_ERASEBKGND.
    InvalidateRect(w, nullptr, TRUE);
    TakeLog();
    EXPECT_TRUE(GetUpdateRect(w, &u, TRUE));
    // The second call still returns TRUE since the area stays invalid, but the erase has been used
    // up.
    EXPECT_TRUE(GetUpdateRect(w, &u, TRUE));
    EXPECT_THAT(Names(TakeMessages({WM_ERASEBKGND})), ElementsAre("WM_ERASEBKGND"));
    // Clears the area again, so the UpdateWindow part starts from a validated window.
    ValidateRect(w, nullptr);

    // UpdateWindow paints at once, without the queue.
    InvalidateRect(w, nullptr, FALSE);
    TakeLog();
    UpdateWindow(w);
    EXPECT_THAT(Names(TakeMessages({WM_PAINT})), ElementsAre("WM_PAINT"));
    MSG msg;
    // The default handling of the paint validated the window, so no second WM_PAINT comes through
    // the queue.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
