/*
 * Keeps one X11 child window per host window, in a process-wide map keyed by host window id, and
 * places, cuts and destroys it on request. ShowOverlay makes the child on first use; the other
 * calls do nothing for an id that has none. X requests go through the display connection that
 * X11Info gets from SDL, so they are skipped when the host is not SDL on X11. DestroyOverlay has
 * to run while the SDL window still exists, since that connection is looked up through it.
 */
#include "host/native_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::host {

namespace {

// What the X server was last told about one child window, so that a repeated call can be
// recognised and skipped. The window and colormap belong to this record until DestroyOverlay frees
// them.
struct Overlay {
    Window window = 0;
    Colormap colormap = 0;
    VisualID visual = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    std::vector<RECT> holes;  // window-area coordinates
    bool shaped = false;
};

struct Overlays {
    std::map<HostWindowId, Overlay> byHost;
    std::vector<std::pair<void*, OverlayGone>> watchers;
};

Overlays& State()
{
    static Overlays overlays;
    return overlays;
}

// Fills `info` for an SDL window on X11; its contents count only when this returns true. The host
// name is tested first because another host's ids are not SDL window ids, and the version is set
// before the query because SDL requires it.
bool X11Info(HostWindowId id, SDL_SysWMinfo* info)
{
    if (std::string(ActiveHostName()) != "sdl") return false;
    SDL_Window* window = SDL_GetWindowFromID(id);
    SDL_VERSION(&info->version);
    return window && SDL_GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

// The overlay's shape: its rectangle less the holes.
void ApplyShape(::Display* display, Overlay& o)
{
    // Nothing to cut now and nothing cut before: the window still has its plain rectangle.
    if (o.holes.empty() && !o.shaped) return;
    // Goes back to the full rectangle first, so that an area whose hole has moved or closed shows
    // the overlay again.
    XShapeCombineMask(display, o.window, ShapeBounding, 0, 0, None, ShapeSet);
    std::vector<XRectangle> cut;
    for (const RECT& r : o.holes) {
        // Moves the hole from window-area to overlay coordinates and clips it. With the overlay at
        // (0, 20), sized 640x460, a hole from (10, 10) to (110, 60) becomes (10, 0) to (110, 40),
        // a cut of 100x40.
        const long left = std::max<long>(r.left - o.x, 0), top = std::max<long>(r.top - o.y, 0);
        const long right = std::min<long>(r.right - o.x, o.width), bottom = std::min<long>(r.bottom - o.y, o.height);
        if (right > left && bottom > top)
            cut.push_back({short(left), short(top), static_cast<unsigned short>(right - left),
                           static_cast<unsigned short>(bottom - top)});
    }
    if (!cut.empty())
        XShapeCombineRectangles(display, o.window, ShapeBounding, 0, 0, cut.data(), int(cut.size()), ShapeSubtract,
                                Unsorted);
    o.shaped = !cut.empty();
}

}  // namespace

void* NativeDisplay(HostWindowId id)
{
    SDL_SysWMinfo info;
    return X11Info(id, &info) ? static_cast<void*>(info.info.x11.display) : nullptr;
}

// An empty size returns 0 and leaves an existing overlay as it is. `visual` is written only when a
// window is returned.
std::uint64_t ShowOverlay(HostWindowId id, int x, int y, int width, int height, std::uint64_t* visual)
{
    if (width <= 0 || height <= 0) return 0;
    Overlays& s = State();
    auto it = s.byHost.find(id);
    SDL_SysWMinfo info;
    if (it == s.byHost.end()) {
        if (!X11Info(id, &info)) return 0;
        ::Display* display = info.info.x11.display;
        XWindowAttributes parent;
        if (!XGetWindowAttributes(display, info.info.x11.window, &parent)) return 0;
        // The parent's depth, so that a capture of the host window takes the overlay's
        // pixels with its own, in a TrueColor visual (SDL's windows may be DirectColor,
        // which GL surfaces do not take); no background, so that nothing clears the frame.
        XVisualInfo visual;
        if (!XMatchVisualInfo(display, XScreenNumberOfScreen(parent.screen), parent.depth, TrueColor, &visual))
            return 0;
        XSetWindowAttributes a{};
        a.background_pixmap = None;
        // Border and colormap are given explicitly: the visual may differ from the parent's, and X
        // refuses to inherit them then.
        a.border_pixel = 0;
        a.colormap = XCreateColormap(display, parent.root, visual.visual, AllocNone);
        const Window w = XCreateWindow(display, info.info.x11.window, x, y, unsigned(width), unsigned(height), 0,
                                       parent.depth, InputOutput, visual.visual,
                                       CWBackPixmap | CWBorderPixel | CWColormap, &a);
        if (!w) {
            XFreeColormap(display, a.colormap);
            return 0;
        }
        // No input: the pointer stays over the host window, which takes every event as
        // before (no crossing into a child for SDL to take for the pointer leaving).
        XShapeCombineRectangles(display, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        // Entered as unmapped, so that the block below maps and shapes the new window too.
        it = s.byHost.emplace(id, Overlay{w, a.colormap, visual.visualid, x, y, width, height, false, {}, false}).first;
    }
    Overlay& o = it->second;
    // A call with the same rectangle on a mapped overlay sends nothing to the X server.
    if (!o.mapped || o.x != x || o.y != y || o.width != width || o.height != height) {
        if (!X11Info(id, &info)) return 0;
        ::Display* display = info.info.x11.display;
        XMoveResizeWindow(display, o.window, x, y, unsigned(width), unsigned(height));
        if (!o.mapped) XMapWindow(display, o.window);
        o.x = x;
        o.y = y;
        o.width = width;
        o.height = height;
        o.mapped = true;
        // The holes are kept in window-area coordinates, so a moved or resized overlay needs its
        // cuts worked out again.
        ApplyShape(display, o);
        XFlush(display);
    }
    *visual = o.visual;
    return o.window;
}

void HideOverlay(HostWindowId id)
{
    Overlays& s = State();
    auto it = s.byHost.find(id);
    if (it == s.byHost.end() || !it->second.mapped) return;
    SDL_SysWMinfo info;
    if (!X11Info(id, &info)) return;
    XUnmapWindow(info.info.x11.display, it->second.window);
    XFlush(info.info.x11.display);
    it->second.mapped = false;
}

// Holes are kept only for an overlay that exists, so they have to be set after ShowOverlay has
// made it. They survive HideOverlay.
void SetOverlayHoles(HostWindowId id, const std::vector<RECT>& holes)
{
    Overlays& s = State();
    auto it = s.byHost.find(id);
    if (it == s.byHost.end()) return;
    it->second.holes = holes;
    SDL_SysWMinfo info;
    if (!X11Info(id, &info)) return;
    ApplyShape(info.info.x11.display, it->second);
    XFlush(info.info.x11.display);
}

void DestroyOverlay(HostWindowId id)
{
    Overlays& s = State();
    auto it = s.byHost.find(id);
    if (it == s.byHost.end()) return;
    const Overlay o = it->second;
    // Erased before the watchers run, so a watcher that calls back into these functions no longer
    // finds it.
    s.byHost.erase(it);
    // Runs over a copy of the list, since a watcher may remove itself while it is called. Each
    // watcher hears of each overlay and has to compare the window.
    for (auto watchers = s.watchers; const auto& [user, gone] : watchers) gone(user, o.window);
    SDL_SysWMinfo info;
    if (!X11Info(id, &info)) return;
    XDestroyWindow(info.info.x11.display, o.window);
    XFreeColormap(info.info.x11.display, o.colormap);
    // Waits until the server has carried out the destruction, before the caller goes on to close
    // the parent.
    XSync(info.info.x11.display, False);
}

void WatchOverlays(void* user, OverlayGone gone) { State().watchers.emplace_back(user, gone); }

void UnwatchOverlays(void* user)
{
    auto& w = State().watchers;
    w.erase(std::remove_if(w.begin(), w.end(), [&](const auto& e) { return e.first == user; }), w.end());
}

}  // namespace platform::host
