// hello.cpp : a small Windows desktop program written the way the usual IDE's template
// writes one. It builds as a plain and as a UNICODE program from this one source; both
// draw the same window. What it finds wrong about its platform goes to its exit code.

#include "targetver.h"
#define WIN32_LEAN_AND_MEAN
#include <Windows.h>
#include <windowsx.h>
#include <shellapi.h>
#include <stdlib.h>
#include <tchar.h>

#include "resource.h"

#define MAX_LOADSTRING 100

// Global Variables:
HINSTANCE hInst;
TCHAR szTitle[MAX_LOADSTRING];
TCHAR szWindowClass[MAX_LOADSTRING];
// Collects the bits of failed checks and becomes the exit code. The bits run from 0x1 to 0x80, so
// they fit an exit status of one byte.
int g_failures = 0;
int g_ticks = 0;
int g_wheel = 0;
// Starts outside the client area, so a click that never arrived differs from one at 0,0.
POINT g_click = {-1, -1};

// Records a failure and carries on, so one run can report several: 0x8 and 0x10 together give
// 0x18. Related checks share a bit, and the debug output tells which condition it was. The
// do-while makes the macro a single statement.
#define CHECK(bit, condition)                                              \
    do {                                                                   \
        if (!(condition)) {                                                \
            g_failures |= (bit);                                           \
            OutputDebugString(_T("check failed: ") _T(#condition) _T("\n")); \
        }                                                                  \
    } while (0)

ATOM MyRegisterClass(HINSTANCE hInstance);
BOOL InitInstance(HINSTANCE, int);
LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);

int APIENTRY _tWinMain(_In_ HINSTANCE hInstance, _In_opt_ HINSTANCE hPrevInstance, _In_ LPTSTR lpCmdLine,
                       _In_ int nCmdShow)
{
    UNREFERENCED_PARAMETER(hPrevInstance);
    UNREFERENCED_PARAMETER(lpCmdLine);

    // Initialize global strings
    LoadString(hInstance, IDS_APP_TITLE, szTitle, MAX_LOADSTRING);
    // The class name must be loaded before MyRegisterClass and InitInstance, which both use it.
    LoadString(hInstance, IDC_HELLO, szWindowClass, MAX_LOADSTRING);
    // The title has characters outside ASCII, so a wrong text conversion shows in either build.
    CHECK(0x1, _tcscmp(szTitle, _T("Hëllo — wörld")) == 0);
    CHECK(0x1, _tcscmp(szWindowClass, _T("HELLO")) == 0);
    MyRegisterClass(hInstance);

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The program expects to be started without arguments, leaving only its own name.
    CHECK(0x2, argv != NULL && argc == 1);
    LocalFree(argv);

    // Without a window nothing would post WM_QUIT and the loop would wait for ever, so this ends
    // the run with a code of its own.
    if (!InitInstance(hInstance, nCmdShow))
        return 0x80;

    HACCEL hAccelTable = LoadAccelerators(hInstance, MAKEINTRESOURCE(IDC_HELLO));
    CHECK(0x4, hAccelTable != NULL);

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // A key press taken as an accelerator has already been sent on as a command and must not
        // be dispatched again.
        if (!TranslateAccelerator(msg.hwnd, hAccelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The counters are final only once the loop has ended. The program makes no input itself:
    // whoever runs it must turn the wheel by two notches (240) and click at 30,40 before the
    // window closes.
    CHECK(0x8, g_ticks == 3);
    CHECK(0x10, g_wheel == 2 * WHEEL_DELTA);
    CHECK(0x10, g_click.x == 30 && g_click.y == 40);
    return g_failures;
}

ATOM MyRegisterClass(HINSTANCE hInstance)
{
    // The structure is not cleared first, so every field has to be assigned below.
    WNDCLASSEX wcex;

    wcex.cbSize = sizeof(WNDCLASSEX);

    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = WndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_HELLO));
    wcex.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour used as a brush is passed as its index plus one, which keeps index 0 apart
    // from no brush.
    wcex.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wcex.lpszMenuName = MAKEINTRESOURCE(IDC_HELLO);
    wcex.lpszClassName = szWindowClass;
    wcex.hIconSm = (HICON)LoadImage(hInstance, MAKEINTRESOURCE(IDI_HELLO), IMAGE_ICON, 16, 16, 0);
    CHECK(0x20, wcex.hIcon != NULL && wcex.hIconSm != NULL);

    return RegisterClassEx(&wcex);
}

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow)
{
    // Set before the window exists, because OnPaint loads the greeting through it.
    hInst = hInstance;

    // A client area of 320 x 240 under the menu the class gives the window.
    RECT rc = {0, 0, 320, 240};
    // Grows the rectangle by frame, caption and menu. Its left and top become negative, hence the
    // differences passed as width and height.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
    HWND hWnd = CreateWindow(szWindowClass, szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, rc.right - rc.left,
                             rc.bottom - rc.top, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return FALSE;

    HMENU menu = GetMenu(hWnd);
    CHECK(0x40, menu != NULL && GetMenuItemCount(menu) == 2);
    RECT client;
    GetClientRect(hWnd, &client);
    CHECK(0x40, client.right == 320 && client.bottom == 240);

    TCHAR text[MAX_LOADSTRING];
    GetWindowText(hWnd, text, _countof(text));
    CHECK(0x1, _tcscmp(text, szTitle) == 0 && GetWindowTextLength(hWnd) == (int)_tcslen(szTitle));

    // The path is relative to the current folder, so the program must be started three levels
    // below the folder that holds the resources.
    HICON fromFile = (HICON)LoadImage(nullptr, _T("..\\..\\..\\RESOURCES\\afterimage.ico"), IMAGE_ICON, 0, 0,
                                      LR_LOADFROMFILE | LR_DEFAULTSIZE);
    CHECK(0x20, fromFile != NULL);
    DestroyIcon(fromFile);

    SetTimer(hWnd, 1, 10, nullptr);
    ShowWindow(hWnd, nCmdShow);
    // Paints at once, before the message loop runs; the timer's ticks arrive only through that
    // loop.
    UpdateWindow(hWnd);
    return TRUE;
}

static void OnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, GetStockBrush(WHITE_BRUSH));
    DrawText(hdc, szTitle, -1, &rc, DT_CENTER | DT_TOP | DT_SINGLELINE);

    TCHAR greeting[MAX_LOADSTRING];
    TCHAR line[MAX_LOADSTRING];
    LoadString(hInst, IDS_GREETING, greeting, _countof(greeting));
    _stprintf_s(line, _countof(line), _T("%s%d, wheel %d, click %d,%d"), greeting, g_ticks, g_wheel, g_click.x,
                g_click.y);
    rc.top += 40;
    DrawText(hdc, line, -1, &rc, DT_CENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
}

static void OnTimer(HWND hwnd, UINT id)
{
    // The third tick stops the timer so the count stays at 3, then repaints at once to show the
    // final numbers. WM_CLOSE is posted, not sent, so the window goes only after this handler has
    // returned.
    if (++g_ticks == 3) {
        KillTimer(hwnd, id);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    }
}

static void OnMouseWheel(HWND hwnd, int xPos, int yPos, int zDelta, UINT fwKeys)
{
    g_wheel += zDelta;
}

// The position is in client coordinates, so the expected 30,40 does not depend on where the window
// stands.
static void OnLButtonDown(HWND hwnd, BOOL fDoubleClick, int x, int y, UINT keyFlags) { g_click = {x, y}; }

static void OnCommand(HWND hwnd, int id, HWND hwndCtl, UINT codeNotify)
{
    // Reached from the menu or an accelerator; it destroys the window directly, without WM_CLOSE.
    if (id == IDM_EXIT)
        DestroyWindow(hwnd);
}

static void OnDestroy(HWND hwnd) { PostQuitMessage(0); }

// Each HANDLE_MSG is a case that unpacks the parameters and returns the handler's result, so the
// handlers need the exact signatures windowsx.h sets. WM_CLOSE falls to DefWindowProc, which
// destroys the window; OnDestroy then ends the loop.
LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(hWnd, WM_PAINT, OnPaint);
        HANDLE_MSG(hWnd, WM_TIMER, OnTimer);
        HANDLE_MSG(hWnd, WM_MOUSEWHEEL, OnMouseWheel);
        HANDLE_MSG(hWnd, WM_LBUTTONDOWN, OnLButtonDown);
        HANDLE_MSG(hWnd, WM_COMMAND, OnCommand);
        HANDLE_MSG(hWnd, WM_DESTROY, OnDestroy);
    default:
        return DefWindowProc(hWnd, message, wParam, lParam);
    }
}
