// The headless host: one virtual display with a fixed mode list, windows that exist only
// as records (their pixels are the window system's framebuffers), and input from the
// script. Everything is deterministic: frame-keyed script actions fire after the frame
// with their number was presented; time-keyed ones on the fixed-step clock when there is
// one (seconds / step frames), else on the monotonic clock.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

#include <poll.h>

#include "host/backend.h"
#include "host/close_signals.h"
#include "host/input_script.h"
#include "host/options.h"

namespace platform::host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The record behind a window id. Requests such as SetGeometry and Show change it directly and
// queue no event, which keeps the interface's rule that a change made by the program is not
// reported back.
struct HeadlessWindow {
    WindowState state;
    int minWidth = 0;
    int minHeight = 0;
    std::string title;
    bool decorated = true;
    bool resizable = true;
};

// 13 sizes, 2 formats and 2 rates give 52 modes. The desktop mode is added as one more when it is
// not among them, so that EnterFullScreen, which accepts listed modes only, can take it.
std::vector<DisplayMode> HeadlessModeList(const DisplayMode& desktop)
{
    static const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},  {1280, 960},
        {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080},
    };
    std::vector<DisplayMode> modes;
    for (std::uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5})
        for (auto [w, h] : sizes)
            for (std::uint32_t rate : {60u, 75u})
                modes.push_back({w, h, rate, format});
    if (std::find(modes.begin(), modes.end(), desktop) == modes.end())
        modes.push_back(desktop);
    return modes;
}

// Input flows from two script queues, `framed_` and `timed_`, into `pending_`, from which
// PollEvent hands out one event at a time. An action leaves its queue when it falls due, and its
// events are then delivered in their order. Displays and windows are plain state that the other
// methods read and change.
class HeadlessBackend final : public Backend {
public:
    HeadlessBackend()
    {
        const DesktopModeOption& d = GetOptions().desktop;
        Display display;
        display.name = "Headless display";
        display.desktop = {d.width, d.height, d.refreshRate, d.format};
        display.bounds = {0, 0, static_cast<LONG>(d.width), static_cast<LONG>(d.height)};
        display.modes = HeadlessModeList(display.desktop);
        displays_.push_back(display);
        current_ = display.desktop;
        cursor_ = {static_cast<LONG>(d.width / 2), static_cast<LONG>(d.height / 2)};
        start_ = SteadyClock::now();

        const std::string& path = GetOptions().inputScript;
        if (!path.empty()) {
            ParsedScript script = LoadInputScript(path);
            if (!script.error.empty())
                std::fprintf(stderr, "afterimage: input script %s: %s (the script is ignored)\n", path.c_str(),
                             script.error.c_str());
            for (ScriptAction& a : script.actions) {
                if (a.atTime && GetOptions().fixedStepSeconds > 0.0) {
                    // On the fixed-step clock, seconds are frames.
                    a.atTime = false;
                    // Rounded up, so an action never comes before its time: 0.05 s at a step of
                    // 0.02 s is 2.5, hence frame 3. The 1e-9 absorbs rounding in the division:
                    // 6.0000000001 stays 6 rather than becoming 7.
                    a.frame = static_cast<std::uint64_t>(std::ceil(a.seconds / GetOptions().fixedStepSeconds - 1e-9));
                }
                (a.atTime ? timed_ : framed_).push_back(std::move(a));
            }
            auto byFrame = [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; };
            // Converted times can fall between actions keyed on frames, and PollEvent looks at the
            // front only, so the queue must be in frame order. The stable sort keeps the script's
            // order within one frame.
            std::stable_sort(framed_.begin(), framed_.end(), byFrame);
        }
    }

    const char* Name() const override { return "headless"; }
    const std::vector<Display>& Displays() const override { return displays_; }
    DisplayMode CurrentMode(unsigned display) const override { return display == 0 ? current_ : DisplayMode{}; }

    HostWindowId OpenWindow(const WindowDesc& desc) override
    {
        HostWindowId id = nextId_++;
        HeadlessWindow& w = windows_[id];
        w.title = desc.title;
        w.decorated = desc.decorated;
        w.resizable = desc.resizable;
        // Default positions step down a diagonal and start again after eight windows: id 1 gets
        // 64, id 2 gets 96, id 8 gets 288 and id 9 gets 64 again.
        w.state.x = desc.defaultPosition ? 64 + 32 * static_cast<int>((id - 1) % 8) : desc.x;
        w.state.y = desc.defaultPosition ? 64 + 32 * static_cast<int>((id - 1) % 8) : desc.y;
        w.state.width = desc.width;
        w.state.height = desc.height;
        w.state.visible = desc.visible;
        return id;
    }
    void CloseWindow(HostWindowId id) override
    {
        if (auto it = windows_.find(id); it != windows_.end()) {
            // Once the record is gone LeaveFullScreen can no longer find the window, so the
            // desktop mode has to come back here.
            if (it->second.state.fullScreen)
                current_ = displays_[0].desktop;
            windows_.erase(it);
        }
    }
    void SetTitle(HostWindowId id, const std::string& title) override
    {
        if (HeadlessWindow* w = Find(id))
            w->title = title;
    }
    void SetDecoration(HostWindowId id, bool decorated, bool resizable) override
    {
        if (HeadlessWindow* w = Find(id)) {
            w->decorated = decorated;
            w->resizable = resizable;
        }
    }
    void SetGeometry(HostWindowId id, int x, int y, int width, int height) override
    {
        if (HeadlessWindow* w = Find(id)) {
            w->state.x = x;
            w->state.y = y;
            w->state.width = width;
            w->state.height = height;
        }
    }
    void SetMinimumSize(HostWindowId id, int width, int height) override
    {
        if (HeadlessWindow* w = Find(id)) {
            w->minWidth = width;
            w->minHeight = height;
        }
    }
    void Show(HostWindowId id, bool visible) override
    {
        if (HeadlessWindow* w = Find(id))
            w->state.visible = visible;
    }
    void Minimize(HostWindowId id) override
    {
        if (HeadlessWindow* w = Find(id)) {
            w->state.minimized = true;
        }
    }
    void Maximize(HostWindowId id) override
    {
        if (HeadlessWindow* w = Find(id)) {
            w->state.minimized = false;
            w->state.maximized = true;
        }
    }
    void Restore(HostWindowId id) override
    {
        if (HeadlessWindow* w = Find(id)) {
            // Undoes one step at a time. Minimize leaves `maximized` set, so a window maximized
            // and then minimized comes back maximized, and a second Restore makes it normal.
            if (w->state.minimized)
                w->state.minimized = false;
            else
                w->state.maximized = false;
        }
    }
    void Raise(HostWindowId) override {}
    WindowState State(HostWindowId id) const override
    {
        auto it = windows_.find(id);
        return it == windows_.end() ? WindowState{} : it->second.state;
    }
    void SetIcon(HostWindowId, int, int, const std::uint32_t*) override {}

    bool EnterFullScreen(HostWindowId id, unsigned display, const DisplayMode& mode) override
    {
        HeadlessWindow* w = Find(id);
        if (!w || display != 0)
            return false;
        const auto& modes = displays_[0].modes;
        // The mode must equal a listed one; a refusal leaves both the display and the window
        // unchanged.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            return false;
        current_ = mode;
        w->state.fullScreen = true;
        w->state.x = 0;
        w->state.y = 0;
        w->state.width = static_cast<int>(mode.width);
        w->state.height = static_cast<int>(mode.height);
        return true;
    }
    void LeaveFullScreen(HostWindowId id) override
    {
        // Only the mode goes back. The window keeps the position and size that full screen gave it
        // until SetGeometry is called.
        if (HeadlessWindow* w = Find(id); w && w->state.fullScreen) {
            w->state.fullScreen = false;
            current_ = displays_[0].desktop;
        }
    }

    void Present(HostWindowId, const std::uint32_t*, int, int, int, int, int, int, int) override {}

    void SetCursorVisible(bool) override {}
    void SetCursorImage(int, int, int, int, const std::uint32_t*) override {}
    void WarpCursor(int x, int y) override { cursor_ = Confined({x, y}); }
    POINT CursorPosition() const override { return cursor_; }
    void ConfineCursor(const RECT* rect) override
    {
        confined_ = rect != nullptr;
        if (rect)
            confine_ = *rect;
        // The cursor moves into a new area at once, not at its next warp.
        cursor_ = Confined(cursor_);
    }

    // A close signal goes ahead of everything queued. Then come the events of actions already due,
    // then the next frame-keyed action, then the next timed one. The call repeats itself after
    // queueing an action, so one without events is simply passed over.
    bool PollEvent(Event& event) override
    {
        if (TakeCloseSignal()) {
            // Clears what the caller's object held from an earlier event; window 0 addresses the
            // main window.
            event = Event{};
            event.type = EventType::EndRequested;
            return true;
        }
        if (!pending_.empty()) {
            event = pending_.front();
            pending_.pop_front();
            return true;
        }
        if (!framed_.empty() && framed_.front().frame <= frame_) {
            Queue(framed_.front());
            framed_.pop_front();
            return PollEvent(event);
        }
        if (!timed_.empty() && timed_.front().seconds <= Elapsed()) {
            Queue(timed_.front());
            timed_.pop_front();
            return PollEvent(event);
        }
        return false;
    }

    bool WaitEvent(Event& event, int timeoutMs) override
    {
        if (PollEvent(event))
            return true;
        // No frame can be presented while the program waits, so the next frame-keyed
        // action would never come: the virtual time skips ahead to it.
        if (SkipToNextScriptedAction())
            return PollEvent(event);
        // The largest time point stands for no deadline and becomes a poll timeout of -1 below.
        auto deadline = timeoutMs < 0 ? SteadyClock::time_point::max()
                                      : SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        // A timed action may fall due before the caller's timeout, or during a wait without limit;
        // the wait must end for it.
        if (!timed_.empty()) {
            auto due = start_ + std::chrono::duration_cast<SteadyClock::duration>(
                                    std::chrono::duration<double>(timed_.front().seconds));
            deadline = std::min(deadline, due);
        }
        // Nothing but a close signal can end a wait without a deadline: a headless program
        // waiting here waits as a desktop program waits for a user who never comes.
        for (;;) {
            int ms = -1;
            if (deadline != SteadyClock::time_point::max()) {
                // Rounded up: with 0.4 ms left, rounding down would give 0 and end the wait before
                // its deadline.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
                // A deadline already past gives 0, so poll returns at once. The upper bound keeps
                // the value within an int; a longer wait goes round the loop again.
                ms = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
            }
            pollfd signal{CloseSignalDescriptor(), POLLIN, 0};
            // Without a descriptor poll watches nothing and serves as a plain sleep.
            const int ready = poll(&signal, signal.fd >= 0 ? 1 : 0, ms);
            // Nonzero covers both a readable pipe and a poll that failed, as when a signal
            // interrupts it. PollEvent then finds out whether there is an event.
            if (ready != 0 || ms == 0)
                break;
            if (deadline != SteadyClock::time_point::max() && SteadyClock::now() >= deadline)
                break;
        }
        return PollEvent(event);
    }

    void OnFramePresented(std::uint64_t frame) override { frame_ = frame; }

    bool SkipToNextScriptedAction() override
    {
        if (framed_.empty())
            return false;
        // `frame_` stays as it is, so only this action is brought forward. With actions at frames
        // 10 and 12 and frame 3 presented, the first is queued now and the second still waits.
        Queue(framed_.front());
        framed_.pop_front();
        return true;
    }

    bool HasScriptedInput() const override { return !framed_.empty() || !timed_.empty() || !pending_.empty(); }

private:
    HeadlessWindow* Find(HostWindowId id)
    {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    // Real time since construction. It matters only without a fixed step, since otherwise the
    // constructor has turned all timed actions into frame-keyed ones.
    double Elapsed() const { return std::chrono::duration<double>(SteadyClock::now() - start_).count(); }
    POINT Confined(POINT p) const
    {
        const RECT& screen = displays_[0].bounds;
        RECT r = confined_ ? confine_ : screen;
        // Right and bottom are exclusive: a screen 1920 wide allows x from 0 to 1919. The max
        // keeps the upper bound from falling below the lower one, which std::clamp requires; an
        // empty rectangle holds the cursor at its left and top.
        p.x = std::clamp<LONG>(p.x, r.left, std::max(r.left, r.right - 1));
        p.y = std::clamp<LONG>(p.y, r.top, std::max(r.top, r.bottom - 1));
        return p;
    }
    void Queue(const ScriptAction& action)
    {
        for (const Event& e : action.events)
            pending_.push_back(e);
    }

    std::vector<Display> displays_;
    DisplayMode current_;
    // Find returns pointers into this map; they hold while other windows open and close, but not
    // past the closing of their own.
    std::map<HostWindowId, HeadlessWindow> windows_;
    // Starts at 1 because 0 means no window. Closing a window does not give its id back.
    HostWindowId nextId_ = 1;
    POINT cursor_{};
    bool confined_ = false;
    RECT confine_{};
    SteadyClock::time_point start_;
    std::deque<ScriptAction> framed_;
    std::deque<ScriptAction> timed_;
    std::deque<Event> pending_;
    // The last frame reported as presented. At 0, before any frame, actions keyed on frame 0 are
    // already due.
    std::uint64_t frame_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::host
