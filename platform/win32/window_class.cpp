// Window classes: RegisterClass(Ex)A, UnregisterClassA, GetClassInfoA and the class longs.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "win32/window_class.h"
#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

// Keeps the list of window classes that windows are created from. Registration checks the
// description, copies it into a shared WindowClass and gives it an atom; FindClass then resolves a
// name, ignoring case, or an atom for the other calls. Windows hold a share of their class, so the
// class longs, reached through a window, read and change data common to all windows of that class.
// A class can be unregistered only when its window count is back to zero.
bool SameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// A pointer whose value fits in 16 bits is an atom, not text, and must not be read as a string;
// hence this test comes before any name comparison.
std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    WindowSystem& s = System();
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        for (auto& c : s.classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    for (auto& c : s.classes)
        if (SameName(c->name, name))
            return c;
    return nullptr;
}

}  // namespace platform::win32

using namespace platform::win32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    // The extra sizes must be from 0 to 40000, so the later casts to size_t are sound, and cbSize
    // must match exactly.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000 || wc->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    // The duplicate test ignores case: after "Main", registering "MAIN" fails.
    if (IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == '\0' || FindClass(wc->lpszClassName))
        return 0;  // ERROR_CLASS_ALREADY_EXISTS for a duplicate
    WindowSystem& s = System();
    // Atoms are never reused. Stopping here makes 0xFFFE the last one given out and keeps the
    // counter from wrapping to 0, which means failure.
    if (s.nextAtom == 0xFFFF)
        return 0;
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->atom = s.nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // A textual menu name is copied, so the caller's buffer may go away; menuName points into the
    // class's own string. A resource number is not a string and is kept as it is.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuNameText = wc->lpszMenuName;
        c->menuName = c->menuNameText.c_str();
    } else {
        c->menuName = wc->lpszMenuName;
    }
    c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    s.classes.push_back(c);
    return c->atom;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc)
        return 0;
    // Zeroed, so hIconSm stays null and windows fall back to the class's large icon. cbSize must
    // be filled in or RegisterClassExA would refuse it.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof(ex);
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
    return RegisterClassExA(&ex);
}

// The instance is ignored, as class names are shared by the whole program.
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE)
{
    auto c = FindClass(name);
    if (!c || c->windowCount > 0)
        return FALSE;  // a class with windows cannot go (ERROR_CLASS_HAS_WINDOWS)
    auto& classes = System().classes;
    classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA out)
{
    auto c = FindClass(name);
    if (!c || !out)
        return FALSE;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // The menu and class names point into the class's storage, so they are valid only as long as
    // the class exists.
    out->lpszMenuName = c->menuName;
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

// Offsets from 0 up address the class's extra bytes, shared by its windows; the full LONG_PTR must
// fit. Negative indexes name fields, and unknown ones give 0.
ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int index)
{
    Window* w = LookupWindow(hWnd);
    if (!w)
        return 0;
    const WindowClass& c = *w->cls;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size())
            return 0;
        LONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return static_cast<ULONG_PTR>(v);
    }
    switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    default: return 0;
    }
}

DWORD WINAPI GetClassLongA(HWND hWnd, int index)
{
    // Handles are small integers, so the 32-bit value carries them whole.
    return static_cast<DWORD>(GetClassLongPtrA(hWnd, index));
}

// Changes the class for all its windows at once. A new procedure affects just windows created
// later, because each window copies it at creation. Returns the old value, or 0 with nothing
// changed for an index that can't be set, such as GCW_ATOM.
ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int index, LONG_PTR value)
{
    Window* w = LookupWindow(hWnd);
    if (!w)
        return 0;
    WindowClass& c = *w->cls;
    ULONG_PTR old = GetClassLongPtrA(hWnd, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > c.extra.size())
            return 0;
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default: return 0;
    }
    return old;
}

// Cuts the name to fit and always ends it with a null: "Button" with size 4 gives "But" and
// returns 3.
int WINAPI GetClassNameA(HWND hWnd, LPSTR buffer, int size)
{
    Window* w = LookupWindow(hWnd);
    if (!w || !buffer || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}
