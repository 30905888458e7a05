/*
 * Gives drawing code direct access to a window's pixels, hands out pending update areas and copies
 * client pixels out. Child windows draw into the framebuffer of their top-level window, so each
 * access adds the child's offset within it. LockWindowSurface and an unlock call belong in pairs:
 * the lock marks the shared framebuffer as taken, and the unlock frees it and presents the dirty
 * part.
 */
#include "win32/window_surface.h"

#include <algorithm>

#include "win32/window_manager.h"

namespace platform::win32 {

namespace {

// This window's top-left within its top-level window's framebuffer.
POINT OffsetInTopLevel(const Window& w)
{
    POINT p{0, 0};
    const Window* cur = &w;
    // Adds each child's corner and its parent's client offset. A child at (10, 5) under a 20-pixel
    // menu bar ends up at (10, 25).
    while (cur && (cur->style & WS_CHILD)) {
        p.x += cur->rect.left;
        p.y += cur->rect.top;
        const Window* parent = LookupWindow(cur->parent, true);
        if (!parent)
            break;
        RECT pc = ClientRectInWindow(*parent);
        p.x += pc.left;
        p.y += pc.top;
        cur = parent;
    }
    return p;
}

}  // namespace

bool LockWindowSurface(HWND handle, WindowSurfaceLock* lock)
{
    Window* w = LookupWindow(handle);
    if (!w || !lock)
        return false;
    Window* top = TopLevelOf(w);
    // The lock covers the whole top-level window, so while one child holds it, locking a sibling
    // fails too.
    if (!top || !top->framebuffer || top->framebuffer->locked)
        return false;
    Framebuffer& fb = *top->framebuffer;
    fb.locked = true;
    POINT o = OffsetInTopLevel(*w);
    RECT client = ClientRectInWindow(*w);
    // `pixels` points at the framebuffer's first pixel, not the window's; callers add windowOrigin
    // or clientOrigin. It is null when the framebuffer has no area. The pitch is in bytes, four
    // per pixel.
    lock->pixels = fb.pixels.empty() ? nullptr : fb.pixels.data();
    lock->pitch = fb.width * 4;
    lock->width = fb.width;
    lock->height = fb.height;
    lock->windowOrigin = o;
    lock->windowSize = {w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    lock->clientOrigin = {o.x + client.left, o.y + client.top};
    lock->clientSize = {client.right - client.left, client.bottom - client.top};
    return true;
}

// `dirty` is in window coordinates, menu bar included. Null releases the lock without presenting.
void UnlockWindowSurface(HWND handle, const RECT* dirty)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return;
    Window* top = TopLevelOf(w);
    if (!top || !top->framebuffer)
        return;
    top->framebuffer->locked = false;
    if (!dirty)
        return;
    POINT o = OffsetInTopLevel(*w);
    LONG ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
    RECT r{std::max<LONG>(dirty->left, 0), std::max<LONG>(dirty->top, 0), std::min(dirty->right, ww),
           std::min(dirty->bottom, wh)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    PresentWindow(*top, RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y});
}

void UnlockWindowSurfaceClient(HWND handle, const RECT* dirtyClient)
{
    Window* w = LookupWindow(handle);
    if (!w || !dirtyClient) {
        // The lock is released even when there is nothing to present.
        UnlockWindowSurface(handle, nullptr);
        return;
    }
    RECT client = ClientRectInWindow(*w);
    // Clips in client coordinates, then shifts to window coordinates. With a 300x180 client area
    // below a 20-pixel bar, {-5, 0, 50, 500} becomes {0, 20, 50, 200}.
    RECT r{std::max<LONG>(dirtyClient->left, 0) + client.left, std::max<LONG>(dirtyClient->top, 0) + client.top,
           std::min<LONG>(dirtyClient->right, client.right - client.left) + client.left,
           std::min<LONG>(dirtyClient->bottom, client.bottom - client.top) + client.top};
    UnlockWindowSurface(handle, &r);
}

// Reading the update area also clears it, so a second call returns false until something is
// invalidated again. On false, the outputs are set to an empty rectangle and no erase.
bool TakeUpdateRect(HWND handle, RECT* rect, bool* erase)
{
    Window* w = LookupWindow(handle);
    RECT empty{};
    if (!w || !w->updatePending) {
        if (rect)
            *rect = empty;
        if (erase)
            *erase = false;
        return false;
    }
    if (rect)
        *rect = w->update;
    if (erase)
        *erase = w->erase;
    w->updatePending = false;
    w->erase = false;
    w->update = empty;
    return true;
}

// Also works while the window is being destroyed, and does not look at the lock. Rows are packed
// without padding.
bool ReadClientPixels(HWND handle, std::vector<std::uint32_t>* out, int* width, int* height)
{
    Window* w = LookupWindow(handle, true);
    if (!w || !out)
        return false;
    Window* top = TopLevelOf(w);
    if (!top || !top->framebuffer)
        return false;
    const Framebuffer& fb = *top->framebuffer;
    POINT o = OffsetInTopLevel(*w);
    RECT client = ClientRectInWindow(*w);
    int cw = client.right - client.left, ch = client.bottom - client.top;
    out->assign(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch), 0);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            int fx = o.x + client.left + x, fy = o.y + client.top + y;
            // Client pixels that fall outside the framebuffer, as with a child reaching past its
            // parent's edge, keep the 0 assigned above.
            if (fx >= 0 && fy >= 0 && fx < fb.width && fy < fb.height)
                (*out)[static_cast<std::size_t>(y) * cw + x] = fb.pixels[static_cast<std::size_t>(fy) * fb.width + fx];
        }
    if (width)
        *width = cw;
    if (height)
        *height = ch;
    return true;
}

}  // namespace platform::win32
