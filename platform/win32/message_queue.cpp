// The message queue of the one thread: sent messages (direct, re-entrant calls), posted and
// input messages (one FIFO), the quit flag, paint and timer messages generated when nothing
// else is there, and translation and dispatch.
#include <algorithm>
#include <cstring>

#include "host/virtual_keys.h"
#include "win32/kernel/clock.h"
#include "win32/run_control.h"
#include "win32/wide_messages.h"
#include "win32/window_manager.h"
#include "windows.h"

namespace platform::win32 {

namespace {

using Clock = std::chrono::steady_clock;

// Reading goes through Retrieve, which offers the first match from the queue, then the quit flag,
// then a window with a pending update, then a due timer. PeekMessageA, GetMessageA and WaitMessage
// pump the host before asking it, and differ in whether they remove the message and what they do
// when there is none. Removing a message also updates the key state that TranslateMessage reads,
// so translation belongs right after retrieval. Handlers run inside many of these calls and may
// destroy windows or change the queue, which is why handles are looked up again and lists are
// copied.
constexpr int kEmptyPollsWithoutFrames = 10;

bool MatchesWindow(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    // A filter of -1 selects only messages that belong to no window, such as those posted with a
    // null handle.
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    return hwnd == filter || IsChild(filter, hwnd);
}

bool MatchesRange(UINT min, UINT max, UINT message)
{
    // Two zeros mean no range at all, not the single message 0.
    if (min == 0 && max == 0)
        return true;
    return message >= min && message <= max;
}

// The state of the side-specific modifier behind a generic key message.
std::uint8_t SpecificKey(WPARAM vk, LPARAM lParam)
{
    // Bit 24 of lParam is the extended-key flag and bits 16 to 23 hold the scan code. The right
    // Shift key is not marked as extended, so it is told apart by its scan code 0x36.
    bool extended = (lParam >> 24) & 1;
    std::uint8_t scan = static_cast<std::uint8_t>((lParam >> 16) & 0xFF);
    switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return static_cast<std::uint8_t>(vk);
    }
}

// Brings the synchronous input state up to the message just removed. It is not called for a mere
// peek, so the state follows what the program has read rather than what has arrived.
void NoteRetrieved(const MSG& msg)
{
    InputState& in = System().input;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        auto vk = static_cast<std::uint8_t>(msg.wParam & 0xFF);
        std::uint8_t specific = SpecificKey(msg.wParam, msg.lParam);
        // The toggle flips only when the key goes from up to down, so auto-repeat does not flip
        // Caps Lock again. This test must come before syncDown is overwritten below.
        if (down && !in.syncDown[vk])
            in.toggled[vk] ^= 1;
        in.syncDown[vk] = down;
        // For a key without left and right variants this is the same index as the line above.
        in.syncDown[specific] = down;
        break;
    }
    case WM_LBUTTONDOWN: in.syncDown[VK_LBUTTON] = 1; break;
    case WM_LBUTTONUP: in.syncDown[VK_LBUTTON] = 0; break;
    case WM_RBUTTONDOWN: in.syncDown[VK_RBUTTON] = 1; break;
    case WM_RBUTTONUP: in.syncDown[VK_RBUTTON] = 0; break;
    case WM_MBUTTONDOWN: in.syncDown[VK_MBUTTON] = 1; break;
    case WM_MBUTTONUP: in.syncDown[VK_MBUTTON] = 0; break;
    default: break;
    }
    System().lastMessageTime = msg.time;
    System().lastMessagePos = static_cast<DWORD>(MAKELONG(msg.pt.x, msg.pt.y));
}

// Searches depth first, a parent before its children and the children from last to first. An
// invisible window hides its whole subtree. The update stays pending here, so WM_PAINT is offered
// again until something validates the window.
bool FindPaint(Window& w, HWND filter, MSG* out)
{
    if (!w.visible)
        return false;
    if (w.updatePending && MatchesWindow(filter, w.handle)) {
        *out = MSG{w.handle, WM_PAINT, 0, 0, MessageTime(), {}};
        return true;
    }
    std::vector<HWND> children = w.children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Window* c = LookupWindow(*it); c && FindPaint(*c, filter, out))
            return true;
    return false;
}

bool Retrieve(MSG* msg, HWND filter, UINT min, UINT max, bool remove)
{
    WindowSystem& s = System();
    for (std::size_t i = 0; i < s.queue.size(); ++i) {
        if (s.queue[i].converting)
            continue;  // read from inside its own hit test: not a message yet
        if (s.queue[i].rawMouse) {
            // Mouse input becomes its message now; the sends on the way may change the queue.
            const std::uint64_t id = s.queue[i].id;
            // These are copies because handlers run by ConvertMouse may add or remove entries,
            // after which index i may mean another entry.
            const host::Event event = s.queue[i].event;
            const HWND window = s.queue[i].msg.hwnd;
            const WPARAM keys = s.queue[i].mouseKeys;
            s.queue[i].rawMouse = false;
            // Set before the conversion, so that a handler which reads messages meanwhile skips
            // this entry instead of converting it a second time.
            s.queue[i].converting = true;
            MSG converted;
            bool kept = ConvertMouse(event, window, keys, &converted);
            // The entry is found again by its id, since its position may have changed during the
            // conversion.
            auto it = std::find_if(s.queue.begin(), s.queue.end(), [&](const QueueEntry& e) { return e.id == id; });
            if (it == s.queue.end())
                return Retrieve(msg, filter, min, max, remove);  // the window went away meanwhile
            // The conversion yielded no message, so the entry is dropped and the search starts
            // again from the front, because the handlers may have queued or removed others.
            if (!kept) {
                s.queue.erase(it);
                return Retrieve(msg, filter, min, max, remove);
            }
            it->msg = converted;
            it->converting = false;
            // The index moves to where the entry is now, so the filters below test the converted
            // message. If they reject it, it stays queued as an ordinary message and is not
            // converted again.
            i = static_cast<std::size_t>(it - s.queue.begin());
        }
        const MSG& m = s.queue[i].msg;
        if (MatchesWindow(filter, m.hwnd) && MatchesRange(min, max, m.message)) {
            *msg = m;
            if (remove) {
                s.queue.erase(s.queue.begin() + static_cast<std::ptrdiff_t>(i));
                NoteRetrieved(*msg);
            }
            return true;
        }
    }
    // The flag is looked at only after the queue, so matching messages already posted are
    // delivered before WM_QUIT.
    if (s.quitPosted) {
        // WM_QUIT passes every filter.
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, MessageTime(), {}};
        if (remove)
            s.quitPosted = false;
        return true;
    }
    // Paint messages are made on demand from the window's state and never stored, so several
    // invalidations before a read still yield one WM_PAINT.
    if (MatchesRange(min, max, WM_PAINT)) {
        std::vector<HWND> tops = s.topLevels;
        for (HWND h : tops)
            if (Window* w = LookupWindow(h); w && FindPaint(*w, filter, msg))
                return true;
    }
    if (MatchesRange(min, max, WM_TIMER)) {
        auto now = Clock::now();
        for (Timer& t : s.timers) {
            // The first due timer in list order wins, even if a later one has waited longer.
            if (t.due <= now && MatchesWindow(filter, t.window)) {
                *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), MessageTime(), {}};
                // The next period counts from now, so missed periods are not made up: a 100 ms
                // timer read 350 ms late gives one message and is due again in 100 ms. A peek
                // without removal leaves it due.
                if (remove)
                    t.due = now + std::chrono::milliseconds(t.elapseMs);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Gives the time until the earliest timer is due: -1 when there are no timers, 0 when one is
// already due.
int NextTimerTimeoutMs()
{
    WindowSystem& s = System();
    if (s.timers.empty())
        return -1;
    auto now = Clock::now();
    auto next = std::min_element(s.timers.begin(), s.timers.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; })->due;
    if (next <= now)
        return 0;
    // The cast drops the fraction, so one is added to avoid waking too early: 4.6 ms left gives 4
    // + 1 = 5.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

void PostInput(const MSG& msg) { System().queue.push_back(QueueEntry{msg, false, {}}); }

// Queues the raw event with WM_NULL as a placeholder. Retrieve turns it into a real message when
// the program gets to it, using the key state saved here.
void QueueMouse(HWND window, const host::Event& event, WPARAM mouseKeys)
{
    static std::uint64_t sequence = 0;
    QueueEntry entry;
    entry.msg = MSG{window, WM_NULL, 0, 0, MessageTime(), {}};
    entry.rawMouse = true;
    entry.event = event;
    entry.id = ++sequence;
    entry.mouseKeys = mouseKeys;
    System().queue.push_back(entry);
}

}  // namespace platform::win32

using namespace platform::win32;

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (handle == HWND_BROADCAST) {
        // The list is copied because a handler may create or destroy windows; the lookup skips
        // those that are gone by their turn.
        std::vector<HWND> tops = System().topLevels;
        for (HWND h : tops)
            if (LookupWindow(h))
                SendMessageA(h, message, wParam, lParam);
        return 0;
    }
    Window* w = LookupWindow(handle, true);
    if (!w || !w->proc)
        return 0;
    // A direct call: the handler runs now, on this thread, and may send again.
    return CallProcedure(*w, handle, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& s = System();
    if (handle == HWND_BROADCAST) {
        for (HWND h : s.topLevels)
            if (LookupWindow(h))
                PostMessageA(h, message, wParam, lParam);
        return TRUE;
    }
    // A null handle is accepted and makes a message for the thread, which reaches the reader with
    // a null hwnd.
    if (handle && !LookupWindow(handle))
        return FALSE;  // ERROR_INVALID_WINDOW_HANDLE
    POINT pt{};
    GetCursorPos(&pt);
    s.queue.push_back(QueueEntry{MSG{handle, message, wParam, lParam, MessageTime(), pt}, false, {}});
    return TRUE;
}

VOID WINAPI PostQuitMessage(int exitCode)
{
    WindowSystem& s = System();
    // Quitting is a flag and not a queue entry, so calling this twice still gives one WM_QUIT,
    // with the later exit code.
    s.quitPosted = true;
    s.quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND filter, UINT min, UINT max, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    PumpHost(false);
    CheckRunLength();
    if (Retrieve(msg, filter, min, max, (removeFlags & PM_REMOVE) != 0)) {
        // Any message found ends the run of empty polls, even one that was only peeked at.
        System().emptyPolls = 0;
        return TRUE;
    }
    // A program that keeps finding the queue empty without presenting frames (e.g. waiting
    // for a lost device) is not rendering: frame-keyed scripted input would never come, so
    // the next action comes now.
    if (++System().emptyPolls >= kEmptyPollsWithoutFrames) {
        System().emptyPolls = 0;
        // On the fixed-step clock time moves only with frames, so a program that waits for
        // time to pass before it draws (its first frame reads an elapsed time of 0) would
        // wait for ever: once per frame, such a wait moves the clock one step.
        if (platform::clock::IsFixedStep() && !System().clockStepWhileWaiting) {
            // While this flag stays set, the next full run of empty polls skips the clock step and
            // goes on to the scripted input below.
            System().clockStepWhileWaiting = true;
            platform::clock::AdvanceFrame();
            return FALSE;
        }
        if (Host().SkipToNextScriptedAction()) {
            // Pumped again so that the action just brought forward can reach the queue before it
            // is searched.
            PumpHost(false);
            return Retrieve(msg, filter, min, max, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
        }
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND filter, UINT min, UINT max)
{
    if (!msg)
        return -1;
    if (filter && filter != reinterpret_cast<HWND>(-1) && !LookupWindow(filter))
        return -1;  // an invalid window filter is an error, not a wait for ever
    for (;;) {
        PumpHost(false);
        CheckRunLength();
        // WM_QUIT is the one message that returns FALSE, which ends the usual loop; the error
        // value -1 is not zero, so callers must test for it separately.
        if (Retrieve(msg, filter, min, max, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        PumpHost(true);
    }
}

BOOL WINAPI WaitMessage()
{
    MSG msg;
    PumpHost(false);
    CheckRunLength();
    // The message is only peeked at, so it is still there for the caller's next read.
    while (!Retrieve(&msg, nullptr, 0, 0, false)) {
        PumpHost(true);
        CheckRunLength();
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    // A key release counts as translated but makes no character; messages other than key messages
    // give FALSE.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    // The modifiers come from the messages read so far, not from the keyboard as it is now, so a
    // slow program still gets the right capitals.
    const InputState& in = System().input;
    const bool shift = in.syncDown[VK_SHIFT] || in.syncDown[VK_LSHIFT] || in.syncDown[VK_RSHIFT];
    const bool ctrl = in.syncDown[VK_CONTROL] || in.syncDown[VK_LCONTROL] || in.syncDown[VK_RCONTROL];
    // Bit 29 of lParam says that Alt was down. With Alt held, Ctrl is not passed on as a control
    // modifier.
    const bool alt = (msg->lParam >> 29) & 1;
    char ch = platform::host::CharacterOfVirtualKey(static_cast<std::uint8_t>(msg->wParam), shift, in.toggled[VK_CAPITAL] != 0,
                                          ctrl && !alt);
    if (ch) {
        // The character is the next message the thread reads.
        UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        System().queue.push_front(QueueEntry{MSG{msg->hwnd, charMessage, static_cast<WPARAM>(static_cast<unsigned char>(ch)),
                                                 msg->lParam, msg->time, msg->pt},
                                             false,
                                             {}});
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // Retrieve puts the timer's callback into lParam. It is called directly, without a window
    // lookup, so timers that have no window work too.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, MessageTime());
        return 0;
    }
    Window* w = LookupWindow(msg->hwnd);
    if (!w || !w->proc)
        return 0;
    return CallProcedure(*w, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(System().lastMessageTime); }
DWORD WINAPI GetMessagePos() { return System().lastMessagePos; }

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    if (!handle) {
        std::vector<HWND> tops = System().topLevels;
        for (HWND h : tops)
            if (Window* w = LookupWindow(h))
                InvalidateWindow(*w, nullptr, erase != FALSE);
        return TRUE;
    }
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    InvalidateWindow(*w, rect, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* rect)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    if (!w->updatePending)
        return TRUE;
    RECT& u = w->update;
    // A null rectangle, or one that covers the whole update area, leaves nothing to paint and also
    // cancels the pending erase.
    if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        w->updatePending = false;
        w->erase = false;
        u = {};
        return TRUE;
    }
    // What is left is kept as its bounding rectangle: strips cut off whole are removed.
    const RECT& r = *rect;
    // With an update area of (0,0)-(100,100), validating (0,0)-(100,30) spans it in x and moves
    // the top to 30. A rectangle in a corner or in the middle cuts no whole strip and changes
    // nothing, so too much is repainted rather than too little.
    bool spansX = r.left <= u.left && r.right >= u.right;
    bool spansY = r.top <= u.top && r.bottom >= u.bottom;
    if (spansX && r.top <= u.top && r.bottom > u.top)
        u.top = r.bottom;
    else if (spansX && r.bottom >= u.bottom && r.top < u.bottom)
        u.bottom = r.top;
    else if (spansY && r.left <= u.left && r.right > u.left)
        u.left = r.right;
    else if (spansY && r.right >= u.right && r.left < u.right)
        u.right = r.left;
    if (u.right <= u.left || u.bottom <= u.top) {
        w->updatePending = false;
        w->erase = false;
        u = {};
    }
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND handle)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    // Sent straight to the procedure, so the painting is done before this returns and overtakes
    // anything still queued.
    if (w->visible && w->updatePending)
        SendMessageA(handle, WM_PAINT, 0, 0);
    // The paint handler may have destroyed the window, so the old pointer must not be used again.
    if (!(w = LookupWindow(handle)))
        return TRUE;
    std::vector<HWND> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        UpdateWindow(*it);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL erase)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->updatePending ? w->update : RECT{};
    if (erase && w->updatePending && w->erase) {
        // The background is erased now, as BeginPaint would.
        w->erase = false;
        if (HDC dc = GetDC(handle)) {
            SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleaseDC(handle, dc);
        }
        // The erase handler may have destroyed the window, hence the new lookup and the null test
        // below.
        w = LookupWindow(handle);
    }
    return w && w->updatePending ? TRUE : FALSE;
}

UINT_PTR WINAPI SetTimer(HWND handle, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    WindowSystem& s = System();
    if (handle && !LookupWindow(handle))
        return 0;
    // A period below 10 ms is raised to 10, so a timer set with 0 is not due on every poll.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    if (!handle) {
        // A thread timer gets a fresh id.
        UINT_PTR next = 1;
        // The new id is one above the highest among thread timers: with 1 and 3 in use it is 4.
        // The caller's id is ignored.
        for (const Timer& t : s.timers)
            if (!t.window)
                next = std::max(next, t.id + 1);
        id = next;
    }
    for (Timer& t : s.timers) {
        // Setting an existing timer again replaces its period and callback and restarts the wait,
        // instead of adding a second one.
        if (t.window == handle && t.id == id) {
            t.elapseMs = elapse;
            t.proc = proc;
            t.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(elapse);
            return handle ? 1 : id;
        }
    }
    s.timers.push_back(Timer{handle, id, elapse, proc, std::chrono::steady_clock::now() + std::chrono::milliseconds(elapse)});
    // A window timer reports plain success, since the caller chose its id. A thread timer returns
    // its new id, which KillTimer needs together with a null handle.
    return handle ? 1 : id;
}

BOOL WINAPI KillTimer(HWND handle, UINT_PTR id)
{
    auto& timers = System().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == handle && t.id == id; });
    if (it == timers.end())
        return FALSE;
    // Retrieve makes WM_TIMER from this list on demand, so no message of its making is left in the
    // queue to clear.
    timers.erase(it);
    return TRUE;
}
