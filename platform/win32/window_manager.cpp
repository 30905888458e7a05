/*
 * Resolves window handles, works out where windows and their client areas lie, and records or
 * presents the areas that change. All of it works on the one WindowSystem that System() creates on
 * first use. Windows refer to parents and children by handle, so each walk through the tree goes
 * through LookupWindow. Pixels belong to the top-level window: PresentWindow hands a part of its
 * framebuffer to the host, while InvalidateWindow only records what still needs painting.
 * SyncFramebuffer must follow a change of the window rectangle, because presenting clips to the
 * framebuffer's size.
 */
#include "win32/window_manager.h"

#include <algorithm>

#include "win32/menu_seam.h"

namespace platform::win32 {

WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

host::Backend& Host() { return host::ActiveBackend(); }

// The first call starts the clock and returns about 0; the DWORD wraps after roughly 49.7 days.
DWORD MessageTime()
{
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A handle holds the slot index plus one in its low 16 bits and the slot's generation above them:
// 0x00030005 means slot 4, generation 3. A generation mismatch marks a handle whose slot has moved
// on to another window.
Window* LookupWindow(HWND handle, bool includeDestroyed)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value > 0x7FFFFFFF)
        return nullptr;
    // A low part of 0 wraps to a huge index, which the size check below rejects.
    std::size_t index = (value & 0xFFFF) - 1;
    auto generation = static_cast<std::uint16_t>(value >> 16);
    WindowSystem& s = System();
    if (index >= s.slots.size() || !s.slots[index] || s.generations[index] != generation)
        return nullptr;
    Window* w = s.slots[index].get();
    if (w->destroyed && !includeDestroyed)
        return nullptr;
    return w;
}

// Destroyed parents still count, so a child can find its top-level window during destruction. Null
// if the parent chain is broken.
Window* TopLevelOf(Window* window)
{
    while (window && (window->style & WS_CHILD))
        window = LookupWindow(window->parent, true);
    return window;
}

int MenuBarHeightOf(const Window& window)
{
    if ((window.style & WS_CHILD) || !window.menu)
        return 0;
    return MenuBarHeight(window.handle, window.menu, window.rect.right - window.rect.left);
}

RECT ClientRectInWindow(const Window& window)
{
    if (window.show == ShowState::Minimized && !(window.style & WS_CHILD))
        return {0, 0, 0, 0};  // an iconic window has no client area
    LONG w = window.rect.right - window.rect.left;
    LONG h = window.rect.bottom - window.rect.top;
    // The bar is cut to the window height so that top never passes bottom: a 300x10 window with a
    // 20-pixel bar gives {0, 10, 300, 10}.
    LONG bar = std::min<LONG>(MenuBarHeightOf(window), std::max<LONG>(h, 0));
    return {0, bar, std::max<LONG>(w, 0), std::max<LONG>(h, bar)};
}

// Recurses with ClientOriginOnScreen up to the top-level window. A child at (10, 5) whose parent
// sits at (100, 100) with a 20-pixel menu bar starts at (110, 125).
POINT WindowOriginOnScreen(const Window& window)
{
    POINT p{window.rect.left, window.rect.top};
    if (window.style & WS_CHILD) {
        if (Window* parent = LookupWindow(window.parent, true)) {
            POINT origin = ClientOriginOnScreen(*parent);
            p.x += origin.x;
            p.y += origin.y;
        }
    }
    return p;
}

POINT ClientOriginOnScreen(const Window& window)
{
    POINT p = WindowOriginOnScreen(window);
    RECT client = ClientRectInWindow(window);
    return {p.x + client.left, p.y + client.top};
}

void SyncFramebuffer(Window& window)
{
    if (!window.framebuffer)
        return;
    Framebuffer& fb = *window.framebuffer;
    int w = std::max<int>(0, window.rect.right - window.rect.left);
    int h = std::max<int>(0, window.rect.bottom - window.rect.top);
    if (w == fb.width && h == fb.height)
        return;
    // The old pixels stay where they were (top-left anchored); the new area is white
    // until the program paints it.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0x00FFFFFFu);
    int cw = std::min(w, fb.width);
    int ch = std::min(h, fb.height);
    for (int y = 0; y < ch; ++y)
        std::copy_n(fb.pixels.begin() + static_cast<std::ptrdiff_t>(y) * fb.width, cw,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    fb.pixels = std::move(pixels);
    fb.width = w;
    fb.height = h;
}

// `dirty` is in the coordinates of the top-level window, even when `window` is a child.
void PresentWindow(Window& window, const RECT& dirty)
{
    Window* top = TopLevelOf(&window);
    if (!top || !top->framebuffer || !top->hostId || !top->visible)
        return;
    Framebuffer& fb = *top->framebuffer;
    RECT r{std::max<LONG>(dirty.left, 0), std::max<LONG>(dirty.top, 0), std::min<LONG>(dirty.right, fb.width),
           std::min<LONG>(dirty.bottom, fb.height)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    Host().Present(top->hostId, fb.pixels.data(), fb.width * 4, fb.width, fb.height, r.left, r.top, r.right - r.left,
                   r.bottom - r.top);
}

void PaintNonClient(Window& window)
{
    if (!(window.style & WS_CHILD) && window.menu && MenuBarHeightOf(window) > 0)
        PaintMenuBar(window.handle, window.menu);
}

void InvalidateWindow(Window& window, const RECT* rect, bool erase)
{
    RECT client = ClientRectInWindow(window);
    RECT full{0, 0, client.right - client.left, client.bottom - client.top};
    RECT r = rect ? *rect : full;
    r.left = std::max(r.left, full.left);
    r.top = std::max(r.top, full.top);
    r.right = std::min(r.right, full.right);
    r.bottom = std::min(r.bottom, full.bottom);
    if (r.right > r.left && r.bottom > r.top) {
        // One bounding rectangle stands for the whole region: {0, 0, 10, 10} joined with {50, 50,
        // 60, 60} gives {0, 0, 60, 60}. A pending erase request is kept until the update is taken.
        if (window.updatePending) {
            window.update.left = std::min(window.update.left, r.left);
            window.update.top = std::min(window.update.top, r.top);
            window.update.right = std::max(window.update.right, r.right);
            window.update.bottom = std::max(window.update.bottom, r.bottom);
        } else {
            window.update = r;
            window.updatePending = true;
        }
        window.erase = window.erase || erase;
    }
    for (HWND child : window.children) {
        Window* c = LookupWindow(child);
        if (!c || !c->visible)
            continue;
        // Child rectangles are relative to this client area, so subtracting their corner gives the
        // child's own coordinates; the recursive call clips the result.
        RECT cr{r.left - c->rect.left, r.top - c->rect.top, r.right - c->rect.left, r.bottom - c->rect.top};
        RECT cclient = ClientRectInWindow(*c);
        cr.left -= cclient.left;
        cr.right -= cclient.left;
        cr.top -= cclient.top;
        cr.bottom -= cclient.top;
        InvalidateWindow(*c, &cr, erase);
    }
}

}  // namespace platform::win32
