// The W forms of the window-class, window and message calls. Each converts its strings to
// UTF-8 and calls the A form; what differs is recorded on the class and the window: a
// class registered here has a wide procedure (see wide_messages.h).
#include <string>

#include "win32/kernel/unicode.h"
#include "win32/wide_messages.h"
#include "win32/window_class.h"
#include "win32/window_manager.h"
#include "windows.h"

using namespace platform::win32;
using platform::kernel::Utf8FromWide;
using platform::kernel::WideFromUtf8;

namespace {

// A W name argument in its A form: an integer resource or atom passes as it is.
class Narrow {
public:
    // The three members are initialised in the order of their declaration, and text_ reads
    // integer_, so integer_ must stay declared before it. Null counts as an integer name and comes
    // out as null again.
    explicit Narrow(LPCWSTR name)
        : integer_(!name || IS_INTRESOURCE(name)), raw_(name), text_(integer_ ? std::string() : Utf8FromWide(name))
    {
    }
    // The pointer belongs to this object. A temporary Narrow in an argument list lives until the
    // call has returned, which is long enough for the callee, but a pointer kept beyond that would
    // dangle.
    operator LPCSTR() const { return integer_ ? reinterpret_cast<LPCSTR>(raw_) : text_.c_str(); }

private:
    bool integer_;
    LPCWSTR raw_;
    std::string text_;
};

// The narrow name decides the case; the wide string is used only when that name is real text. The
// result points into wide, so it holds as long as that string is neither changed nor destroyed.
LPCWSTR WideOrInteger(LPCSTR name, const std::wstring& wide)
{
    return !name || IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : wide.c_str();
}

}  // namespace

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName)
        return 0;
    // Both objects are named locals because the structure below keeps pointers into them until
    // RegisterClassExA has returned.
    Narrow className(wc->lpszClassName), menuName(wc->lpszMenuName);
    WNDCLASSEXA a{};
    a.cbSize = sizeof a;
    a.style = wc->style;
    a.lpfnWndProc = wc->lpfnWndProc;
    a.cbClsExtra = wc->cbClsExtra;
    a.cbWndExtra = wc->cbWndExtra;
    a.hInstance = wc->hInstance;
    a.hIcon = wc->hIcon;
    a.hCursor = wc->hCursor;
    a.hbrBackground = wc->hbrBackground;
    a.lpszMenuName = menuName;
    a.lpszClassName = className;
    a.hIconSm = wc->hIconSm;
    ATOM atom = RegisterClassExA(&a);
    if (atom) {
        // The narrow registration knows nothing of the wide side, so the class is fetched again by
        // its atom and marked. Windows created from it copy the flag, and CallProcedure then
        // converts their messages.
        auto c = FindClass(MAKEINTATOM(atom));
        c->unicode = true;
        c->wideName = wc->lpszClassName;
        // An integer menu name has no text to keep; wideMenuName stays empty and WideOrInteger
        // hands the integer out instead.
        if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
            c->wideMenuName = wc->lpszMenuName;
    }
    return atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc)
        return 0;
    // The older structure has no small icon, so hIconSm stays null from the initialisation. The
    // size must be set, or RegisterClassExW refuses the structure.
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return UnregisterClassA(Narrow(name), instance); }

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA out)
{
    WNDCLASSA a{};
    // This call settles whether the class can be found; only after it succeeds is the class itself
    // looked up and used without a null check.
    if (!out || !GetClassInfoA(instance, name, &a))
        return FALSE;
    auto c = FindClass(name);
    out->style = a.style;
    out->lpfnWndProc = a.lpfnWndProc;
    out->cbClsExtra = a.cbClsExtra;
    out->cbWndExtra = a.cbWndExtra;
    out->hInstance = a.hInstance;
    out->hIcon = a.hIcon;
    out->hCursor = a.hCursor;
    out->hbrBackground = a.hbrBackground;
    out->lpszMenuName = a.lpszMenuName;
    out->lpszClassName = a.lpszClassName;
    // The small icon is the one field the older structure lacks, so it comes straight from the
    // class. The caller's cbSize is left as it was.
    out->hIconSm = c->iconSmall;
    return TRUE;
}

// The strings handed out belong to the class, not to this call. They are made once and kept there,
// so the pointers in the result stay good after the return.
BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out)
{
    Narrow narrowName(name);
    WNDCLASSEXA a{};
    if (!out || !GetClassInfoExA(instance, narrowName, &a))
        return FALSE;
    auto c = FindClass(narrowName);
    // A class registered by an A call gets its wide names made on first asking.
    if (c->wideName.empty())
        c->wideName = WideFromUtf8(c->name);
    // The conversion is made only for a menu name that is text; a null or integer name is handed
    // out by value below.
    if (c->wideMenuName.empty() && c->menuName && !IS_INTRESOURCE(c->menuName))
        c->wideMenuName = WideFromUtf8(c->menuName);
    out->style = a.style;
    out->lpfnWndProc = a.lpfnWndProc;
    out->cbClsExtra = a.cbClsExtra;
    out->cbWndExtra = a.cbWndExtra;
    out->hInstance = a.hInstance;
    out->hIcon = a.hIcon;
    out->hCursor = a.hCursor;
    out->hbrBackground = a.hbrBackground;
    // The wide names come from the class and not from the narrow structure, whose pointers lead to
    // UTF-8 text.
    out->lpszMenuName = WideOrInteger(c->menuName, c->wideMenuName);
    out->lpszClassName = c->wideName.c_str();
    out->hIconSm = a.hIconSm;
    return TRUE;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out)
{
    // The wide pointers copied below belong to the class, so they outlive this local structure.
    WNDCLASSEXW ex{};
    if (!out || !GetClassInfoExW(instance, name, &ex))
        return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The names go down as UTF-8 for the time of the call. If the class is wide, CallProcedure
    // makes them wide again for WM_NCCREATE and WM_CREATE. A null title stays null.
    return CreateWindowExA(exStyle, Narrow(className), Narrow(windowName), style, x, y, width, height, parent, menu,
                           instance, param);
}

LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWithAnsiMessage(DefWindowProcA, handle, message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is passed on exactly as the caller gives it, without any conversion; a null
    // procedure gives 0.
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

BOOL WINAPI IsWindowUnicode(HWND handle)
{
    Window* w = LookupWindow(handle);
    return w && w->unicode ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index) { return GetWindowLongPtrA(handle, index); }

LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value)
{
    // The order matters: SetWindowLongPtrA clears the wide flag whenever it stores a procedure, so
    // the flag has to be set after it. The other way round, the new wide procedure would receive
    // UTF-8 strings.
    LONG_PTR old = SetWindowLongPtrA(handle, index, value);
    if (index == GWLP_WNDPROC)
        if (Window* w = LookupWindow(handle))
            w->unicode = true;
    return old;
}

LONG WINAPI GetWindowLongW(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrW(handle, index)); }

LONG WINAPI SetWindowLongW(HWND handle, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrW(handle, index, value));
}

DWORD WINAPI GetClassLongW(HWND handle, int index) { return static_cast<DWORD>(GetClassLongPtrW(handle, index)); }

ULONG_PTR WINAPI GetClassLongPtrW(HWND handle, int index)
{
    // The menu name is the index that needs treatment here, because the narrow call would give a
    // pointer to UTF-8 text. The wide copy is made on the first request and kept in the class,
    // where GetClassInfoExW uses it too.
    if (index == GCLP_MENUNAME) {
        Window* w = LookupWindow(handle);
        if (!w)
            return 0;
        WindowClass& c = *w->cls;
        if (c.wideMenuName.empty() && c.menuName && !IS_INTRESOURCE(c.menuName))
            c.wideMenuName = WideFromUtf8(c.menuName);
        return reinterpret_cast<ULONG_PTR>(WideOrInteger(c.menuName, c.wideMenuName));
    }
    return GetClassLongPtrA(handle, index);
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND handle, int index, LONG_PTR value)
{
    ULONG_PTR old = SetClassLongPtrA(handle, index, value);
    // The flag changes on the class alone. Windows that exist already keep the procedure and the
    // flag they copied at creation; windows created later get the new ones.
    if (index == GCLP_WNDPROC)
        if (Window* w = LookupWindow(handle))
            w->cls->unicode = true;
    return old;
}

int WINAPI GetClassNameW(HWND handle, LPWSTR buffer, int size)
{
    Window* w = LookupWindow(handle);
    if (!w || !buffer || size <= 0)
        return 0;
    // The size counts wide characters including the terminator, so the name is converted before it
    // is cut to fit.
    return platform::kernel::CopyToBuffer(WideFromUtf8(w->cls->name), buffer, size);
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // A null title means any title and must reach FindWindowA as null. A null class name likewise
    // comes out of Narrow as null and matches any class.
    if (!windowName)
        return FindWindowA(Narrow(className), nullptr);
    return FindWindowA(Narrow(className), Narrow(windowName));
}

BOOL WINAPI SetWindowTextW(HWND handle, LPCWSTR text)
{
    // The text travels as a message, so the window's procedure sees it and can change or refuse
    // it. SendMessageW does the conversion to UTF-8.
    return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND handle, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // If the message writes nothing, as for a window that is gone, the caller still reads an empty
    // string.
    buffer[0] = L'\0';
    return static_cast<int>(SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND handle) { return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

LRESULT WINAPI SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is brought to its narrow form first, even when the receiving window is wide. So
    // there is a single narrow path for sending, and CallProcedure converts again at its end where
    // needed.
    return CallWithAnsiMessage(SendMessageA, handle, message, wParam, lParam);
}

// Posted messages carry no text that could be converted: the pointer would outlive the call.
BOOL WINAPI PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(handle, message, wParam, lParam);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT min, UINT max, UINT remove)
{
    // MSG has one layout for both forms, and nothing in it is converted here. A typed character
    // outside ASCII is still a row of UTF-8 bytes at this point, and WideCharacter joins them when
    // the procedure is called.
    return PeekMessageA(msg, window, min, max, remove);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT min, UINT max) { return GetMessageA(msg, window, min, max); }

LRESULT WINAPI DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) { return LoadAcceleratorsA(instance, Narrow(name)); }
// Accelerator entries hold key codes and command numbers but no strings, so the table passes
// without conversion.
HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) { return CreateAcceleratorTableA(entries, count); }
int WINAPI CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count)
{
    return CopyAcceleratorTableA(table, entries, count);
}
int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) { return TranslateAcceleratorA(window, table, msg); }

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadIconA(instance, Narrow(name)); }
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) { return LoadCursorA(instance, Narrow(name)); }
HMODULE WINAPI GetModuleHandleW(LPCWSTR name) { return name ? GetModuleHandleA(Narrow(name)) : GetModuleHandleA(nullptr); }
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // Both the name and the type may be integers, as with the predefined RT_ types, and Narrow
    // lets those through by value.
    return FindResourceA(module, Narrow(name), Narrow(type));
}
