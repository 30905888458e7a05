// winprobe: a window program of the platform's own, written only against windows.h and
// commctrl.h. It shows a window with the program's menu bar and icon and echoes every
// message its window procedure receives to standard output, one line each:
//   <message name> <wParam in hex> <lParam in hex>
// The menu's and accelerators' commands: 40002 and 40003 are echoed, 40006 closes. The key
// P places the window with a 400 x 300 client area at (100, 80) and echoes
//   placed <window rectangle> adjusted <AdjustWindowRect of the client area> client <size>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

namespace {

// Gives the symbolic name of a message, or null for one not listed, which ProbeProc then prints as
// a number.
const char* NameOf(UINT message)
{
    switch (message) {
// The # operator takes the argument before macro expansion, so one entry yields both the numeric
// case label and the text: NAME(WM_SIZE) becomes case 0x0005 returning "WM_SIZE". Listing a
// message twice would not compile, as the case labels would collide.
#define NAME(m) \
    case m: return #m;
        NAME(WM_CREATE) NAME(WM_DESTROY) NAME(WM_MOVE) NAME(WM_SIZE) NAME(WM_ACTIVATE) NAME(WM_SETFOCUS)
        NAME(WM_KILLFOCUS) NAME(WM_ENABLE) NAME(WM_SETTEXT) NAME(WM_GETTEXT) NAME(WM_GETTEXTLENGTH) NAME(WM_PAINT)
        NAME(WM_CLOSE) NAME(WM_ERASEBKGND) NAME(WM_SHOWWINDOW) NAME(WM_ACTIVATEAPP) NAME(WM_SETCURSOR)
        NAME(WM_MOUSEACTIVATE) NAME(WM_GETMINMAXINFO) NAME(WM_WINDOWPOSCHANGING) NAME(WM_WINDOWPOSCHANGED)
        NAME(WM_STYLECHANGING) NAME(WM_STYLECHANGED) NAME(WM_GETICON) NAME(WM_NCCREATE) NAME(WM_NCDESTROY)
        NAME(WM_NCCALCSIZE) NAME(WM_NCHITTEST) NAME(WM_NCPAINT) NAME(WM_NCACTIVATE) NAME(WM_NCMOUSEMOVE)
        NAME(WM_NCLBUTTONDOWN) NAME(WM_NCLBUTTONUP) NAME(WM_KEYDOWN) NAME(WM_KEYUP) NAME(WM_CHAR)
        NAME(WM_SYSKEYDOWN) NAME(WM_SYSKEYUP) NAME(WM_SYSCHAR) NAME(WM_COMMAND) NAME(WM_SYSCOMMAND) NAME(WM_TIMER)
        NAME(WM_INITMENU) NAME(WM_INITMENUPOPUP) NAME(WM_MENUSELECT) NAME(WM_ENTERIDLE) NAME(WM_MOUSEMOVE)
        NAME(WM_LBUTTONDOWN) NAME(WM_LBUTTONUP) NAME(WM_RBUTTONDOWN) NAME(WM_RBUTTONUP) NAME(WM_MOUSEWHEEL)
        NAME(WM_ENTERMENULOOP) NAME(WM_EXITMENULOOP) NAME(WM_CAPTURECHANGED) NAME(WM_POWERBROADCAST)
        NAME(WM_ENTERSIZEMOVE) NAME(WM_EXITSIZEMOVE)
#undef NAME
    default: return nullptr;
    }
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The echo comes before any handling, so messages sent from inside a handler print after the
    // one that caused them. The cast through ULONG_PTR keeps a negative lParam at pointer width:
    // with 32-bit pointers, -1 prints as ffffffff instead of being sign-extended to sixteen
    // digits.
    if (const char* name = NameOf(message))
        std::printf("%s %llx %llx\n", name, static_cast<unsigned long long>(wParam),
                    static_cast<unsigned long long>(static_cast<ULONG_PTR>(lParam)));
    else
        std::printf("0x%04x %llx %llx\n", message, static_cast<unsigned long long>(wParam),
                    static_cast<unsigned long long>(static_cast<ULONG_PTR>(lParam)));
    std::fflush(stdout);

    switch (message) {
    case WM_CHAR:
        // WM_CHAR carries the translated character, so this matches lower-case p only.
        if (wParam == 'p') {
            const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
            RECT adjusted{0, 0, 400, 300};
            // The rectangle grows outward from the client area, so left and top usually turn
            // negative. If it became (-8, -51, 408, 308), the window would be 416 by 359.
            AdjustWindowRect(&adjusted, style, TRUE);
            // The messages this call sends re-enter ProbeProc and are echoed before the "placed"
            // line. SWP_NOZORDER makes the null second argument ignored.
            SetWindowPos(window, nullptr, 100, 80, adjusted.right - adjusted.left, adjusted.bottom - adjusted.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            RECT placed, client;
            GetWindowRect(window, &placed);
            GetClientRect(window, &client);
            // Matches %ld whatever integer type LONG is.
            auto n = [](LONG v) { return static_cast<long>(v); };
            std::printf("placed %ld %ld %ld %ld adjusted %ld %ld %ld %ld client %ld %ld\n", n(placed.left),
                        n(placed.top), n(placed.right), n(placed.bottom), n(adjusted.left), n(adjusted.top),
                        n(adjusted.right), n(adjusted.bottom), n(client.right), n(client.bottom));
            std::fflush(stdout);
        }
        break;
    case WM_COMMAND:
        // The low word holds the command id for menu and accelerator alike; the high word tells
        // them apart. SendMessageA runs the close, including WM_DESTROY, before it returns.
        if (LOWORD(wParam) == 40006) {
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextA(dc, "winprobe: every message is echoed", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    // Echoed messages still need the default handling: window creation depends on its answer to
    // WM_NCCREATE, and WM_CLOSE destroys the window here.
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "winprobe";
    if (!RegisterClassA(&wc))
        return 1;

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT r{0, 0, 400, 300};
    AdjustWindowRect(&r, style, TRUE);
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(141));
    // WS_VISIBLE in the style shows the window without a ShowWindow call. Creation messages reach
    // ProbeProc during this call, before the loop starts.
    HWND window = CreateWindowExA(0, "winprobe", "winprobe", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                  r.bottom - r.top, nullptr, menu, instance, nullptr);
    if (!window)
        return 1;
    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));

    MSG msg;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A translated key reaches ProbeProc as a command, so its key-down message must not be
        // dispatched too.
        if (accel && TranslateAcceleratorA(window, accel, &msg))
            continue;
        // Posts the WM_CHAR that the p key relies on.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (accel)
        DestroyAcceleratorTable(accel);
    std::printf("exit %d\n", static_cast<int>(msg.wParam));
    return static_cast<int>(msg.wParam);
}
