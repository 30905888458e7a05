// Under a real X server with the SDL host: text drawn on a window DC reaches the screen
// exactly as a memory DC draws it, and the menu bar opens and chooses with real clicks.
#include "golden.h"
#include "ui/dialog.h"
#include "template_builder.h"
#include "ui_window_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

HMENU ProgramMenu()
{
    TemplateBuilder t;
    t.Word(0).Word(0);
    t.Word(MF_POPUP | MF_END).String("&File");
    t.Word(0).Word(40002).String("Config &display...\tF2");
    t.Word(0).Word(0).String("");
    t.Word(MF_END).Word(40006).String("E&xit\tESC");
    return LoadMenuIndirectA(t.bytes.data());
}

// Pumps messages for up to `seconds`, until `done` says so.
template <typename Done>
bool PumpUntil(double seconds, Done done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The X screen as an image (ImageMagick's import).
bool GrabScreen(testsupport::Image* image)
{
    const std::string path = (std::filesystem::temp_directory_path() / "afterimage_ui_screen.png").string();
    if (std::system(("import -window root " + path + " 2>/dev/null").c_str()) != 0) return false;
    bool ok = testsupport::LoadPng(path, image);
    std::filesystem::remove(path);
    return ok;
}

class X11Test : public UiWindowTest {};

TEST_F(X11Test, TextOnAWindowDcReachesTheScreenAsAMemoryDcDrawsIt)
{
    HWND w = CreateRecordingWindow(nullptr, 240, 80);
    ASSERT_NE(w, nullptr);
    PumpUntil(0.5, [] { return false; });
    RECT client{};
    GetClientRect(w, &client);
    auto draw = [&](HDC dc) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextA(dc, "Loading... Please wait", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    draw(dc);
    ReleaseDC(w, dc);

    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    draw(mem);

    PumpUntil(0.3, [] { return false; });
    testsupport::Image screen;
    ASSERT_TRUE(GrabScreen(&screen));
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    int differing = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            int sx = origin.x + x, sy = origin.y + y;
            ASSERT_TRUE(sx < screen.width && sy < screen.height);
            differing += (screen.At(sx, sy) & 0xFFFFFF) != (px[y * client.right + x] & 0xFFFFFF);
        }
    EXPECT_EQ(differing, 0);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

TEST_F(X11Test, TheMenuOpensWithAClickAndAnItemIsChosenWithAnother)
{
    HWND w = CreateRecordingWindow(ProgramMenu(), 320, 200);
    ASSERT_NE(w, nullptr);
    PumpUntil(0.5, [] { return false; });
    RECT wr{};
    GetWindowRect(w, &wr);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    // Click "File" on the bar, then the first item of the popup below it.
    const std::string command = "xdotool mousemove " + std::to_string(wr.left + 12) + " " + std::to_string(wr.top + 10) +
                                " click 1 sleep 0.4 mousemove " + std::to_string(client.x + 40) + " " +
                                std::to_string(client.y + 12) + " sleep 0.2 click 1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    bool chosen = PumpUntil(10.0, [&] {
        for (const Logged& m : log)
            if (m.message == WM_COMMAND) return true;
        return false;
    });
    ASSERT_TRUE(chosen);
    std::vector<Logged> menu = Take({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].message, static_cast<UINT>(WM_ENTERMENULOOP));
    EXPECT_EQ(menu[1].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(menu[2].message, static_cast<UINT>(WM_EXITMENULOOP));
    EXPECT_EQ(LOWORD(menu[3].wParam), 40002);
}

INT_PTR CALLBACK SettingsProc(HWND h, UINT m, WPARAM wp, LPARAM)
{
    static const char* const adapters[] = {"First adapter", "Second adapter"};
    if (m == WM_INITDIALOG) {
        for (const char* a : adapters) SendDlgItemMessageA(h, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
        SendDlgItemMessageA(h, 1002, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // The choice is read before the dialog goes.
        EndDialog(h, LOWORD(wp) == IDOK ? 100 + SendDlgItemMessageA(h, 1002, CB_GETCURSEL, 0, 0) : IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

TEST_F(X11Test, TheSettingsDialogIsAWindowOfItsOwnAndTakesRealKeys)
{
    HWND w = CreateRecordingWindow(nullptr, 320, 200);
    ASSERT_NE(w, nullptr);
    PumpUntil(0.3, [] { return false; });
    testsupport::Image screen;
    RECT dialogRect{};
    platform::ui::SetDialogStartHook([&](HWND dialog) {
        GetWindowRect(dialog, &dialogRect);
        PumpUntil(0.5, [] { return false; });
        GrabScreen(&screen);
        // Keys go where the pointer is: over the dialog. Down picks the second adapter.
        // The dialog gets the input focus first, so a loaded machine cannot send the keys
        // before the window can take them.
        const std::string command = "xdotool search --sync --name 'Direct3D Settings' windowfocus --sync mousemove " +
                                    std::to_string((dialogRect.left + dialogRect.right) / 2) + " " +
                                    std::to_string(dialogRect.bottom - 60) + " sleep 0.3 key Down sleep 0.2 key Return &";
        ASSERT_EQ(std::system(command.c_str()), 0);
    });
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), w, SettingsProc, 0);
    platform::ui::SetDialogStartHook(nullptr);
    EXPECT_EQ(result, 101);
    // The dialog was on the screen: its face colour fills most of its area there.
    ASSERT_GT(screen.width, 0);
    int face = 0, total = 0;
    for (int y = dialogRect.top; y < dialogRect.bottom; y += 4)
        for (int x = dialogRect.left; x < dialogRect.right; x += 4) {
            ++total;
            face += (screen.At(x, y) & 0xFFFFFF) == 0xF0F0F0;
        }
    EXPECT_GT(face * 2, total);
}

}  // namespace
