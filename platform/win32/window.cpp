// Windows: creation and destruction, the window longs, text, the window tree and the menu
// attached to a window.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "win32/cursor_seam.h"
#include "win32/menu_seam.h"
#include "win32/run_control.h"
#include "win32/window_class.h"
#include "win32/window_manager.h"
#include "windows.h"

namespace platform::win32 {

namespace {

// Keeps the life of windows from creation to destruction, together with their longs, text, menu
// and place in the tree. Windows live in numbered slots of one shared WindowSystem, and a handle
// combines slot and generation so that an old handle does not match a new window. Almost every
// message sent can run code that destroys the window, so pointers are looked up again after it.
// Destruction marks the window first, sends WM_DESTROY from the parent down, then WM_NCDESTROY
// from the children up, and frees each slot last. Top-level windows are listed oldest first,
// children newest first.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Takes the first empty slot and gives the window to it; the caller's raw pointer stays good,
// since only the ownership moves. Null comes back when the slots are used up, and the window is
// then destroyed with the argument.
HWND AllocateHandle(std::unique_ptr<Window> window)
{
    WindowSystem& s = System();
    std::size_t index = 0;
    while (index < s.slots.size() && s.slots[index])
        ++index;
    // The low word holds index + 1, so this limit keeps it between 1 and 0xFFFE. It is never 0,
    // and so no handle is null.
    if (index >= 0xFFFE)
        return nullptr;
    if (index == s.slots.size()) {
        s.slots.emplace_back();
        s.generations.push_back(1);
    }
    std::uint16_t generation = s.generations[index];
    // The generation sits above the slot number: slot 0 in generation 1 gives 0x00010001, and slot
    // 2 in generation 5 gives 0x00050003. Fifteen bits of generation keep the value positive in 32
    // bits.
    auto value = (static_cast<std::uintptr_t>(generation & 0x7FFF) << 16) | (index + 1);
    HWND handle = reinterpret_cast<HWND>(value);
    window->handle = handle;
    s.slots[index] = std::move(window);
    return handle;
}

// The handle must name a slot in use; nothing is checked here. Any pointer to the window is dead
// afterwards.
void FreeHandle(HWND handle)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    std::size_t index = (value & 0xFFFF) - 1;
    WindowSystem& s = System();
    s.slots[index].reset();
    // The generation runs from 1 to 0x7FFF and then back to 1, never through 0. After 0x00010001
    // is freed, the next window in that slot is 0x00020001, so the old handle no longer fits.
    s.generations[index] = static_cast<std::uint16_t>(s.generations[index] % 0x7FFF + 1);
}

bool Resizable(DWORD style) { return (style & WS_THICKFRAME) != 0; }

// The style bits that mirror state are computed, not stored.
constexpr DWORD kStateBits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;

// A child is listed by its parent and any other window in topLevels, never in both. Taking out a
// handle that is not listed changes nothing, which matters when DestroyAllWindows has dropped it
// already.
void RemoveFromParent(Window& w)
{
    WindowSystem& s = System();
    if (w.style & WS_CHILD) {
        if (Window* p = LookupWindow(w.parent, true))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), w.handle), p->children.end());
    } else {
        s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), w.handle), s.topLevels.end());
    }
}

// The parent hears WM_DESTROY while its children still exist, then each child does the same for
// its own. No window is freed in this pass.
void SendDestroy(HWND handle)
{
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // The second argument also finds windows already marked as destroyed, which this one is by
    // now.
    Window* w = LookupWindow(handle, true);
    if (!w)
        return;
    // A copy, because the handlers called in the loop may change the list. It is taken after the
    // parent's WM_DESTROY, so children removed by that handler are not visited.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        if (Window* cw = LookupWindow(c, true); cw && !cw->destroyed) {
            // The mark comes before the message, so a handler that calls DestroyWindow on the same
            // child gets FALSE and does not start a second destruction.
            cw->destroyed = true;
            SendDestroy(c);
        }
}

// Works from the leaves up: the children are gone before the window gets WM_NCDESTROY, its last
// message. Each child takes itself out of the parent's list on the way, hence the copy of that
// list.
void SendNcDestroyAndFree(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        SendNcDestroyAndFree(c);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    // The handler may have changed the window system, so the pointer is fetched again before the
    // clean-up relies on it.
    w = LookupWindow(handle, true);
    if (!w)
        return;
    // As on Windows, the menu attached to a window goes with it.
    if (w->menu && !(w->style & WS_CHILD) && IsMenu(w->menu))
        DestroyMenu(w->menu);
    w->menu = nullptr;
    WindowSystem& s = System();
    RemoveFromParent(*w);
    // Messages and timers still waiting for this window go with it, otherwise they would be
    // delivered to a handle that no longer exists.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const QueueEntry& e) { return e.msg.hwnd == handle; }),
                  s.queue.end());
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == handle; }),
                   s.timers.end());
    // The shared state must not keep the handle of a freed window, so each place that can hold it
    // is cleared.
    if (s.input.capture == handle)
        s.input.capture = nullptr;
    if (s.focus == handle)
        s.focus = nullptr;
    if (s.active == handle)
        s.active = nullptr;
    if (s.lastActive == handle)
        s.lastActive = nullptr;
    if (s.mainWindow == handle)
        s.mainWindow = nullptr;
    if (w->hostId)
        Host().CloseWindow(w->hostId);
    // Balances the count raised in CreateWindowExA. Freeing the slot has to come last, since
    // everything above still uses the window.
    w->cls->windowCount--;
    FreeHandle(handle);
}

}  // namespace

Window* WindowOfHost(platform::host::HostWindowId id)
{
    // Only top-level windows are searched because children have no host window. A window already
    // being destroyed is not found.
    for (HWND h : System().topLevels)
        if (Window* w = LookupWindow(h); w && w->hostId == id)
            return w;
    return nullptr;
}

// Drops the windows without sending a single message, so no procedure runs. Slots are emptied in
// place and not removed: their generations go on counting, and handles from before do not match
// windows created later.
void DiscardAllWindows()
{
    WindowSystem& s = System();
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        if (!s.slots[i])
            continue;
        if (s.slots[i]->hostId)
            Host().CloseWindow(s.slots[i]->hostId);
        // The class is reached through the window, so its count must go down before the slot is
        // reset.
        s.slots[i]->cls->windowCount--;
        s.slots[i].reset();
        s.generations[i] = static_cast<std::uint16_t>(s.generations[i] % 0x7FFF + 1);
    }
    s.topLevels.clear();
    s.queue.clear();
    s.quitPosted = false;
    s.timers.clear();
    s.active = s.focus = s.lastActive = s.mainWindow = nullptr;
    s.appActive = false;
}

void DestroyAllWindows()
{
    WindowSystem& s = System();
    // The newest window goes first, and each call also takes the windows it owns. The loop reads
    // the list afresh every time, since DestroyWindow shortens it and handlers may change it too.
    while (!s.topLevels.empty()) {
        HWND h = s.topLevels.back();
        if (!DestroyWindow(h)) {
            // A window whose destruction is already under way: drop it without messages.
            s.topLevels.pop_back();
        }
    }
    // The shared state is cleared only after the loop, because the handlers run there can still
    // post messages, set timers or move the focus.
    s.queue.clear();
    s.quitPosted = false;
    s.timers.clear();
    s.active = s.focus = s.lastActive = s.mainWindow = nullptr;
    s.appActive = false;
    s.closeRequestSent = false;
    s.emptyPolls = 0;
    s.input = InputState{};
}

}  // namespace platform::win32

using namespace platform::win32;

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param)
{
    std::shared_ptr<WindowClass> cls = FindClass(className);
    if (!cls)
        return nullptr;  // ERROR_CANNOT_FIND_WND_CLASS
    WindowSystem& s = System();
    const bool child = (style & WS_CHILD) != 0;
    // A message-only window (parent HWND_MESSAGE) is never shown and has no host window.
    const bool messageOnly = parentHandle == HWND_MESSAGE;
    Window* parent = parentHandle && !messageOnly ? LookupWindow(parentHandle) : nullptr;
    if (child && !parent)
        return nullptr;  // a child needs a live parent
    if (parentHandle && !messageOnly && !parent)
        return nullptr;
    // The bit is taken out of the local style too, so the ShowWindow step at the end is skipped.
    if (messageOnly)
        style &= ~static_cast<DWORD>(WS_VISIBLE);

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->unicode = cls->unicode;
    // The stored style leaves out the state bits, which live in fields of their own. The local
    // style keeps them, and the end of this function reads them to choose how to show the window.
    w->style = style & ~kStateBits;
    w->exStyle = exStyle;
    w->instance = instance;
    w->enabled = !(style & WS_DISABLED);
    // The extra bytes start as zeros, so a window long that was never set reads as 0.
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    if (child) {
        w->parent = parentHandle;
        // For a child the menu argument is not a menu but its numeric identifier.
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
        // An owner is always a top-level window: if the caller names a child, the window that
        // contains it becomes the owner.
        w->owner = parent ? TopLevelOf(parent)->handle : nullptr;
        // Without a menu of its own a window gets its class's menu, as a copy of its own.
        if (!menu && cls->menuName)
            menu = LoadMenuA(cls->instance ? cls->instance : instance, cls->menuName);
        w->menu = menu;
    }

    // Position and size. CW_USEDEFAULT lets the host place a top-level window.
    bool defaultPosition = false;
    // A default x makes y meaningless as well, so both become 0. Only a top-level window then
    // takes its position from the host; a child stays at 0, 0.
    if (x == CW_USEDEFAULT) {
        defaultPosition = !child;
        x = 0;
        y = 0;
    } else if (y == CW_USEDEFAULT) {
        y = 0;
    }
    // A default width decides the height too: 640 by 480 for a top-level window and 0 by 0 for a
    // child.
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : kDefaultWidth;
        height = child ? 0 : kDefaultHeight;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    HWND handle = AllocateHandle(std::move(owned));
    if (!handle)
        return nullptr;
    // Counted only once the window has a handle; from here on destruction is what lowers the count
    // again.
    cls->windowCount++;
    // The two lists run in opposite directions: a new child goes to the front, a new top-level
    // window to the back. GetWindow turns the second list round so that both read from the top
    // down.
    if (child)
        parent->children.insert(parent->children.begin(), handle);
    else
        s.topLevels.push_back(handle);

    if (messageOnly) {
        w->rect = {x, y, x + width, y + height};
        w->messageOnly = true;
    } else if (!child) {
        w->framebuffer = std::make_unique<Framebuffer>();
        w->rect = {x, y, x + width, y + height};
        QueryMinMax(*w);
        // The pointer is fetched again in case the window did not survive the query; creation then
        // ends here.
        w = LookupWindow(handle);
        if (!w)
            return nullptr;
        // Overlapped and sizable windows are made within their tracking limits.
        if (!(style & WS_POPUP) || (style & WS_THICKFRAME)) {
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires. With a minimum of 120 and a maximum of 100 the width becomes
            // 120.
            width = std::clamp<int>(width, w->minTrack.x, std::max(w->minTrack.x, w->maxTrack.x));
            height = std::clamp<int>(height, w->minTrack.y, std::max(w->minTrack.y, w->maxTrack.y));
        }
        // The host opens the area inside the frame the window manager is expected to add.
        const RECT frame = Host().ExpectedFrame(Decorated(style), Resizable(style));
        const RECT area = WithoutFrame(RECT{x, y, x + width, y + height}, frame);
        platform::host::WindowDesc desc;
        desc.title = windowName ? windowName : "";
        desc.x = area.left;
        desc.y = area.top;
        desc.defaultPosition = defaultPosition;
        desc.width = area.right - area.left;
        desc.height = area.bottom - area.top;
        desc.decorated = Decorated(style);
        desc.resizable = Resizable(style);
        desc.minimizeBox = (style & WS_MINIMIZEBOX) != 0;
        desc.maximizeBox = (style & WS_MAXIMIZEBOX) != 0;
        // The host window opens hidden. It is shown at the very end, after the procedure has
        // accepted the creation messages.
        desc.visible = false;
        if (Window* ownerWindow = LookupWindow(w->owner))
            desc.owner = ownerWindow->hostId;
        w->hostId = Host().OpenWindow(desc);
        platform::host::WindowState placed = Host().State(w->hostId);
        // The frame before was only expected; this is the one the host reports, and the final
        // rectangle is worked out from it.
        w->frame = placed.frame;
        if (defaultPosition) {
            // The host reports the corner of the inner area, while x and y mean the outer corner.
            // An area at 208 with a left frame of 8 gives x = 200.
            x = placed.x - placed.frame.left;
            y = placed.y - placed.frame.top;
        }
        // Tracking limits include the frame but the host's minimum does not: a limit of 136 with 8
        // on each side becomes 120.
        Host().SetMinimumSize(w->hostId, w->minTrack.x - w->frame.left - w->frame.right,
                              w->minTrack.y - w->frame.top - w->frame.bottom);
        if (HICON icon = cls->iconSmall ? cls->iconSmall : cls->icon)
            ShowWindowIcon(handle, icon);
        // The first top-level window without an owner becomes the main window and stays so until
        // it is destroyed.
        if (!s.mainWindow && !w->owner)
            s.mainWindow = handle;
    }
    w->rect = WithoutFrame(RECT{x, y, x + width, y + height}, w->frame);
    w->normalRect = w->rect;
    SyncFramebuffer(*w);

    // The procedure sees the settled values: defaults are replaced, the size is within its limits,
    // and hMenu may be the menu loaded for the class. For a child it is the identifier.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // FALSE from WM_NCCREATE refuses the window. It already has a slot and perhaps a host window,
    // so it is taken down in the regular way unless the handler has done that itself.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (LookupWindow(handle))
            DestroyWindow(handle);
        return nullptr;
    }
    if (!LookupWindow(handle))
        return nullptr;
    // Here the refusal is -1; any other reply, 0 included, lets the creation go on.
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (LookupWindow(handle))
            DestroyWindow(handle);
        return nullptr;
    }
    w = LookupWindow(handle);
    if (!w)
        return nullptr;
    w->created = true;

    // The first WM_SIZE and WM_MOVE, as for every new window.
    RECT client = ClientRectInWindow(*w);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if (!(w = LookupWindow(handle)))
        return nullptr;
    // A child's position is given relative to its parent's client area, a top-level window's in
    // screen coordinates, as WM_MOVE expects.
    POINT origin = child ? POINT{w->rect.left + client.left, w->rect.top + client.top} : ClientOriginOnScreen(*w);
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!LookupWindow(handle))
        return nullptr;

    // Visibility is applied last, through ShowWindow, so its messages reach a finished window. If
    // both bits are set, maximized wins over minimized.
    if (style & WS_VISIBLE)
        ShowWindow(handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    // Showing runs the procedure once more, so the handle is returned only if the window is still
    // there.
    return LookupWindow(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND handle)
{
    // This lookup passes over windows already marked as destroyed. A nested call for the same
    // window therefore returns FALSE, which DestroyAllWindows relies on.
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    WindowSystem& s = System();

    // Owned top-level windows go first.
    if (!(w->style & WS_CHILD)) {
        // The handles are collected first because each destruction changes topLevels, which could
        // not be walked at the same time.
        std::vector<HWND> owned;
        for (HWND h : s.topLevels)
            if (Window* o = LookupWindow(h); o && o->owner == handle)
                owned.push_back(h);
        for (HWND h : owned)
            DestroyWindow(h);
        // Destroying the owned windows runs their handlers, and one of them may have destroyed
        // this window. The goal is then reached, so the answer is TRUE.
        if (!(w = LookupWindow(handle)))
            return TRUE;
    }
    NoteWindowDestroying(*w);
    // From this mark on, plain lookups no longer find the window; the steps below that still need
    // it ask for destroyed windows too.
    w->destroyed = true;

    if (w->visible) {
        // A window with a host window is hidden there. A child has none, so its parent is
        // repainted where the child was.
        w->visible = false;
        if (w->hostId)
            Host().Show(w->hostId, false);
        else if (Window* p = LookupWindow(w->parent))
            InvalidateWindow(*p, nullptr, true);
    }
    // Activation and focus leave the window before WM_DESTROY.
    if (s.active == handle) {
        HWND next = nullptr;
        // The owner comes first. Without one the loop keeps the last match, and since new windows
        // are added at the back, that is the visible one nearest the top.
        if (w->owner && LookupWindow(w->owner))
            next = w->owner;
        else
            for (HWND h : s.topLevels)
                if (Window* o = LookupWindow(h); o && o->visible && h != handle)
                    next = h;
        if (next && s.appActive)
            ActivateWindow(next, false);
        else
            DeactivateApplication();
    }
    // The focus may be on a control inside the window, so descendants count as well.
    if (s.focus && (s.focus == handle || IsChild(handle, s.focus)))
        ChangeFocus(nullptr);

    // The whole tree gets WM_DESTROY before any part of it is freed, so those handlers can still
    // reach parents and siblings.
    SendDestroy(handle);
    SendNcDestroyAndFree(handle);
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return 0;
    if (index >= 0) {
        // The whole value has to fit: with 8 extra bytes, index 0 is fine, while index 4 would end
        // at 12 and gives 0.
        if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
            return 0;
        LONG_PTR v;
        // Copied by bytes because the index can be any offset, aligned or not.
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: {
        // The state bits are put back from the fields that hold the truth, so the result follows
        // the present state and not the style given at creation.
        DWORD style = w->style;
        if (w->visible)
            style |= WS_VISIBLE;
        if (!w->enabled)
            style |= WS_DISABLED;
        if (w->show == ShowState::Minimized)
            style |= WS_MINIMIZE;
        if (w->show == ShowState::Maximized)
            style |= WS_MAXIMIZE;
        return static_cast<LONG>(style);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: return 0;
    }
}

LONG WINAPI GetWindowLongA(HWND handle, int index)
{
    // Extra bytes are read here as 4-byte values and not through the pointer-sized call, which
    // would refuse the last 4 bytes of the block.
    if (index >= 0) {
        Window* w = LookupWindow(handle, true);
        if (!w || static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size())
            return 0;
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return 0;
    // Read through the getter before anything changes, so an old style includes its state bits.
    LONG_PTR old = GetWindowLongPtrA(handle, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
            return 0;
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        // A procedure set through this call is narrow, whatever the class says.
        w->unicode = false;  // SetWindowLongPtrW marks it wide again
        break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_ID: w->id = value; break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_HWNDPARENT:
        // A child's parent is not changed by this index; the call then has no effect beyond
        // returning the old value.
        if (!(w->style & WS_CHILD))
            w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The handler of WM_STYLECHANGING may alter styleNew, so the code below reads the
        // structure and no longer the argument.
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        SendMessageA(handle, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        if (!(w = LookupWindow(handle, true)))
            return old;
        if (index == GWL_EXSTYLE) {
            w->exStyle = ss.styleNew;
        } else {
            DWORD style = ss.styleNew;
            // Minimized and maximized bits in the new style are dropped and do not change the show
            // state. The disabled and visible bits are carried over into their fields.
            w->style = style & ~kStateBits;
            w->enabled = !(style & WS_DISABLED);
            if (w->hostId) {
                Host().SetDecoration(w->hostId, Decorated(style), Resizable(style));
                Host().SetFrameButtons(w->hostId, (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0);
                w->frame = Host().State(w->hostId).frame;  // the area stays; the frame is added or gone
            }
            bool visible = (style & WS_VISIBLE) != 0;
            if (visible != w->visible) {
                // The bit alone changes visibility, without activation or WM_SHOWWINDOW.
                w->visible = visible;
                if (w->hostId)
                    Host().Show(w->hostId, visible);
                if (visible)
                    InvalidateWindow(*w, nullptr, true);
            }
        }
        // Sent after the new style is in force, so a handler that asks for the style gets the new
        // one.
        SendMessageA(handle, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        break;
    }
    default: return 0;
    }
    return old;
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value)
{
    if (index >= 0) {
        Window* w = LookupWindow(handle, true);
        if (!w || static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size())
            return 0;
        // Reads and writes exactly 4 bytes, so two neighbouring LONG values in the extra bytes do
        // not disturb each other.
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    // WS_POPUP is 0x80000000, a negative LONG. Going through DWORD passes it on as that same value
    // instead of filling the upper half of a 64-bit LONG_PTR with ones.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrA(handle, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, value));
}

BOOL WINAPI IsWindow(HWND handle) { return LookupWindow(handle, true) != nullptr; }

BOOL WINAPI IsWindowVisible(HWND handle)
{
    // A window counts as visible only if it and all the parents above it are; the walk ends at the
    // top-level window and does not go on to its owner.
    for (Window* w = LookupWindow(handle, true); w; w = (w->style & WS_CHILD) ? LookupWindow(w->parent, true) : nullptr)
        if (!w->visible)
            return FALSE;
    // For a handle without a window the loop does not run at all, and this lookup turns that case
    // into FALSE.
    return LookupWindow(handle, true) != nullptr;
}

BOOL WINAPI IsWindowEnabled(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    // Only the window's own flag counts here; a disabled parent makes no difference.
    return w && w->enabled;
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    // The result tells whether the window was disabled before the call, not whether the call
    // worked. If nothing changes, it returns early and no WM_ENABLE is sent.
    BOOL wasDisabled = !w->enabled;
    if (static_cast<bool>(enable) == w->enabled)
        return wasDisabled;
    w->enabled = enable != FALSE;
    WindowSystem& s = System();
    if (!enable) {
        // A disabled window must not keep the keyboard, not even through a control inside it, nor
        // hold the mouse capture.
        if (s.focus && (s.focus == handle || IsChild(handle, s.focus)))
            ChangeFocus(nullptr);
        if (s.input.capture == handle)
            ReleaseCapture();
    }
    SendMessageA(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsChild(HWND parentHandle, HWND handle)
{
    Window* w = LookupWindow(handle, true);
    // Climbs from the window to its top-level window, so any depth counts. A window is not its own
    // child, and an owned window is not a child of its owner.
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parentHandle)
            return TRUE;
        w = LookupWindow(w->parent, true);
    }
    return FALSE;
}

HWND WINAPI GetParent(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return nullptr;
    // For a window that is not a child the answer is its owner, which may be null.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND WINAPI GetDesktopWindow()
{
    // The desktop is not a window of ours; this value is recognised by the calls that take it.
    return nullptr;
}

HWND WINAPI GetWindow(HWND handle, UINT cmd)
{
    Window* w = LookupWindow(handle, true);
    if (!w)
        return nullptr;
    WindowSystem& s = System();
    const std::vector<HWND>* siblings = nullptr;
    std::vector<HWND> tops;
    if (w->style & WS_CHILD) {
        if (Window* p = LookupWindow(w->parent, true))
            siblings = &p->children;
    } else {
        // Reversed so that the first entry is the topmost window, as it is in a list of children.
        // The code below then serves both kinds.
        tops.assign(s.topLevels.rbegin(), s.topLevels.rend());  // newest on top
        siblings = &tops;
    }
    switch (cmd) {
    // The newest child stands at the front of its parent's list, so the front is the topmost one.
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->owner;
    case GW_HWNDFIRST: return siblings && !siblings->empty() ? siblings->front() : nullptr;
    case GW_HWNDLAST: return siblings && !siblings->empty() ? siblings->back() : nullptr;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        if (!siblings)
            return nullptr;
        auto it = std::find(siblings->begin(), siblings->end(), handle);
        if (it == siblings->end())
            return nullptr;
        // Next means further down in the order and previous means further up; past either end the
        // answer is null.
        if (cmd == GW_HWNDNEXT)
            return ++it == siblings->end() ? nullptr : *it;
        return it == siblings->begin() ? nullptr : *--it;
    }
    default: return nullptr;
    }
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    // Top-level windows from the top of the z-order; names compare without regard to case,
    // a null name matches any, and a class may be given by its atom.
    WindowSystem& s = System();
    for (auto it = s.topLevels.rbegin(); it != s.topLevels.rend(); ++it) {
        Window* w = LookupWindow(*it);
        if (!w || w->messageOnly)
            continue;
        if (className) {
            // An atom is a small number in place of a pointer and must not be handed to
            // strcasecmp.
            const bool byAtom = IS_INTRESOURCE(className);
            if (byAtom ? w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                       : strcasecmp(w->cls->name.c_str(), className) != 0)
                continue;
        }
        // The title is compared with the stored text directly, so the search sends no message to
        // the windows it passes.
        if (windowName && strcasecmp(w->text.c_str(), windowName) != 0)
            continue;
        return w->handle;
    }
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text)
{
    if (!LookupWindow(handle))
        return FALSE;
    return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated before the lookup, so the caller reads an empty string for a dead handle too.
    buffer[0] = '\0';
    if (!LookupWindow(handle, true))
        return 0;
    return static_cast<int>(SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND handle)
{
    if (!LookupWindow(handle, true))
        return 0;
    return static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0));
}

HMENU WINAPI GetMenu(HWND handle)
{
    Window* w = LookupWindow(handle, true);
    // The menu argument of a child was its identifier, so there is no menu to return for it.
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND handle, HMENU menu)
{
    Window* w = LookupWindow(handle);
    if (!w || (w->style & WS_CHILD))
        return FALSE;
    if (w->menu == menu)
        return TRUE;
    // The client size is measured before the menu is replaced, because afterwards it could no
    // longer be worked out. ApplyWindowPosition receives it as the size to compare with.
    RECT before = ClientRectInWindow(*w);
    SIZE clientBefore{before.right - before.left, before.bottom - before.top};
    // The former menu is only detached, not destroyed. It belongs to the caller again, while the
    // new one will go down with the window.
    w->menu = menu;
    // The non-client area changed: the client area moves and resizes within the same
    // window rectangle.
    ApplyWindowPosition(*w, w->rect, w->show, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false, &clientBefore);
    if ((w = LookupWindow(handle)) && w->visible) {
        // A wParam of 1 stands for the whole frame. The handler may destroy the window, hence the
        // lookup before the client area is invalidated.
        SendMessageA(handle, WM_NCPAINT, 1, 0);
        if ((w = LookupWindow(handle)))
            InvalidateWindow(*w, nullptr, true);
    }
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND handle)
{
    Window* w = LookupWindow(handle);
    if (!w || (w->style & WS_CHILD))
        return FALSE;
    // The frame is painted at once, without a message in between. A hidden window needs no
    // painting, and the call still succeeds.
    if (w->visible)
        PaintNonClient(*w);
    return TRUE;
}
