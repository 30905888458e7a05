// Message semantics on the headless host: synchronous re-entrant sends, FIFO posts,
// paint and quit ordering, filters, blocking GetMessage and what wakes it.
#include <chrono>
#include <ctime>

#include "host/host.h"
#include "host/options.h"
#include "win32/run_control.h"
#include "window_test_support.h"

using ::testing::ElementsAre;

namespace {

using MessagesTest = WindowTest;

TEST_F(MessagesTest, SendMessageIsSynchronousAndReentrant)
{
    // Three messages, WM_USER to WM_USER + 2, stand for nesting depths 0 to 2. The handler records
    // when it enters and leaves each depth, so the trace proves that an inner send finishes before
    // the outer one goes on.
    HWND w = CreateTestWindow();
    std::vector<std::string> trace;
    handler = [&](HWND hwnd, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
        // Everything else is declined and goes on to DefWindowProcA, so the window is still
        // created and destroyed normally.
        if (m < WM_USER || m > WM_USER + 2)
            return false;
        int depth = static_cast<int>(m - WM_USER);
        trace.push_back("enter " + std::to_string(depth));
        // The send re-enters this same handler one level deeper with wParam raised by one; depth 2
        // ends the recursion.
        LRESULT inner = depth < 2 ? SendMessageA(hwnd, m + 1, wp + 1, 0) : 0;
        trace.push_back("leave " + std::to_string(depth));
        *result = inner + static_cast<LRESULT>(wp);
        return true;
    };
    // Results add up on the way out: depth 2 returns 12, depth 1 returns 12 + 11 = 23 and depth 0
    // returns 23 + 10 = 33.
    EXPECT_EQ(SendMessageA(w, WM_USER, 10, 0), 10 + 11 + 12);
    EXPECT_THAT(trace, ElementsAre("enter 0", "enter 1", "enter 2", "leave 2", "leave 1", "leave 0"));
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0), 0) << "a stale handle gets nothing";
}

TEST_F(MessagesTest, CloseSequenceRunsInsideTheSend)
{
    // ReportError's exit path: WM_CLOSE sent, the handler destroys the window and posts
    // the quit; all of it before SendMessage returns.
    HWND w = CreateTestWindow();
    handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m != WM_CLOSE)
            return false;
        // The destruction re-enters the handler with WM_DESTROY and WM_NCDESTROY, which it
        // declines. They are therefore logged after WM_CLOSE while that message is still being
        // answered.
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        *result = 0;
        return true;
    };
    // Drops the creation messages, so the check below sees what the send caused and nothing older.
    TakeLog();
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_THAT(Names(TakeMessages({WM_CLOSE, WM_DESTROY, WM_NCDESTROY})),
                ElementsAre("WM_CLOSE", "WM_DESTROY", "WM_NCDESTROY"));
    MSG msg;
    // FALSE is how GetMessage reports WM_QUIT; getting it on the first call shows that no other
    // message was left ahead of the quit.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessagesTest, PostedMessagesComeInOrderThenQuitThenPaint)
{
    HWND w = CreateTestWindow();
    // Uses up whatever the creation left behind, including the first paint, so the order below
    // depends on the next five calls alone.
    Drain();
    // The invalidation is made first on purpose: being the oldest request must not bring the paint
    // forward.
    InvalidateRect(w, nullptr, TRUE);
    PostMessageA(w, WM_USER + 1, 1, 0);
    // Asked for between two posts, yet expected after all of them: the quit waits until the posted
    // messages are gone.
    PostQuitMessage(7);
    PostMessageA(w, WM_USER + 2, 2, 0);
    PostMessageA(nullptr, WM_USER + 3, 3, 0);  // a thread message

    std::vector<UINT> order;
    MSG msg;
    // Four rounds take the three posted messages and the quit. msg then still holds the quit, so
    // its wParam is the exit code 7.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        order.push_back(msg.message);
    }
    EXPECT_THAT(order, ElementsAre(WM_USER + 1, WM_USER + 2, WM_USER + 3, static_cast<UINT>(WM_QUIT)));
    EXPECT_EQ(msg.wParam, 7u);
    // Paint comes only when nothing else is there, and until the window is validated.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "WM_PAINT is not removed from a queue";
    DispatchMessageA(&msg);  // DefWindowProc validates
    // With the window validated by the dispatch there is no reason left to produce another
    // WM_PAINT.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, PeekFiltersAndNoRemove)
{
    HWND a = CreateTestWindow();
    HWND b = CreateTestWindow();
    Drain();
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(a, WM_USER + 3, 0, 0);
    MSG msg;
    // The window filter passes over the older message of a, and PM_NOREMOVE leaves b's message
    // queued, to be found again at the end of the test.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // Equal lower and upper bounds admit a single message number. It is taken from behind two
    // older messages, which keep their order.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    // The same filter finds nothing the second time, which proves that PM_REMOVE took the message
    // out.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // A post to a handle that names no window is refused at once instead of being queued.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x12345), WM_USER, 0, 0));
}

TEST_F(MessagesTest, CreationMessagesReachTheProcedureFirst)
{
    HWND seenDuringCreate = nullptr;
    // Returning false leaves the creation to DefWindowProcA; the handler just notes which handle
    // the procedure was given before CreateWindowExA returned.
    handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_CREATE)
            seenDuringCreate = hwnd;
        return false;
    };
    HWND w = CreateTestWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seenDuringCreate, w);
    // The filter leaves other messages out of the comparison, so this fixes the relative order of
    // these nine and says nothing about what may come between them.
    EXPECT_THAT(Names(TakeMessages({WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                    WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS})),
                ElementsAre("WM_GETMINMAXINFO", "WM_NCCREATE", "WM_CREATE", "WM_SIZE", "WM_MOVE", "WM_SHOWWINDOW",
                            "WM_ACTIVATEAPP", "WM_ACTIVATE", "WM_SETFOCUS"));
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(GetFocus(), w);

    // WM_CREATE answering -1 fails the creation, with the destruction messages.
    handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m != WM_CREATE)
            return false;
        *result = -1;
        return true;
    };
    // The caller gets null although the procedure had already seen a handle for this window.
    EXPECT_EQ(CreateTestWindow(), nullptr);
    EXPECT_THAT(Names(TakeMessages({WM_CREATE, WM_DESTROY, WM_NCDESTROY})),
                ElementsAre("WM_CREATE", "WM_DESTROY", "WM_NCDESTROY"));
}

TEST_F(MessagesTest, GetMessageBlocksUntilAHostEventWithoutSpinning)
{
    // Taken before the restart, so it cannot be later than the moment from which the script counts
    // its 1.5 seconds; the lower bound on the elapsed time depends on this order.
    auto start = std::chrono::steady_clock::now();
    RestartHost("1.5s keydown A\n");  // seconds from the host's start: far beyond the setup, even on a loaded machine
    HWND w = CreateTestWindow();
    Drain();
    // std::clock counts the processor time of the process, and a sleeping wait adds next to
    // nothing to it. A second clock for real time is needed to compare the two.
    std::clock_t cpu0 = std::clock();
    auto wall0 = std::chrono::steady_clock::now();
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    auto end = std::chrono::steady_clock::now();
    double waited = std::chrono::duration<double>(end - wall0).count();
    double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_GE(std::chrono::duration<double>(end - start).count(), 1.49) << "not before the key";
    // If setup used up most of the 1.5 seconds, the remaining wait would be too short for a
    // meaningful ratio, so the test stops here.
    ASSERT_GT(waited, 0.2) << "the setup took most of the time; nothing to measure";
    // For a wait of 1.4 seconds the limit is 0.7 seconds of processor time; a busy loop would use
    // close to the full 1.4.
    EXPECT_LT(cpu, waited * 0.5) << "the wait must not spin";
}

TEST_F(MessagesTest, GetMessageWokenByAMessagePostedWhileItWaits)
{
    // A host event arriving during the wait is handled (here: a resize whose WM_SIZE
    // handler posts); the posted message ends the wait.
    RestartHost("1s resize 250 150\n");  // well after the setup, even on a loaded machine
    HWND w = CreateTestWindow();
    Drain();
    handler = [](HWND hwnd, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        // The width check singles out the scripted resize: the WM_SIZE from the creation carries
        // the default width of 300 and must not post.
        if (m == WM_SIZE && LOWORD(lp) == 250)
            PostMessageA(hwnd, WM_USER + 9, 0, lp);
        return false;
    };
    MSG msg;
    // The filter lets nothing but the handler's own message end the wait, so the messages around
    // the resize cannot satisfy it by accident.
    ASSERT_TRUE(GetMessageA(&msg, w, WM_USER + 9, WM_USER + 9));
    // The handler passed on the lParam of WM_SIZE, which packs the width in the low word and the
    // height in the high word.
    EXPECT_EQ(LOWORD(msg.lParam), 250);
    EXPECT_EQ(HIWORD(msg.lParam), 150);
}

TEST_F(MessagesTest, TranslateMessagePutsTheCharacterNext)
{
    // All events are due at time 0. SHIFT is held around A and released before 1, so the two
    // characters show whether the key state is followed.
    RestartHost("0 keydown SHIFT\n0 key A\n0 keyup SHIFT\n0 key 1\n");
    HWND w = CreateTestWindow();
    // Clears the log without pumping; a Drain here would already play the script.
    TakeLog();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::vector<WPARAM> chars;
    std::vector<UINT> order;
    // The log holds what was dispatched to the procedure, so a WM_CHAR shows up here once
    // TranslateMessage has made it and the loop has delivered it.
    for (const LoggedMessage& m : TakeLog()) {
        if (m.hwnd != w)
            continue;
        if (m.message == WM_CHAR)
            chars.push_back(m.wParam);
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR)
            order.push_back(m.message);
    }
    EXPECT_THAT(chars, ElementsAre('A', '1'));
    // Each WM_CHAR stands between the WM_KEYDOWN and WM_KEYUP of its own key, even though the
    // release was already due. The first WM_KEYDOWN is SHIFT, which gives no character.
    EXPECT_THAT(Names(order), ElementsAre("WM_KEYDOWN", "WM_KEYDOWN", "WM_CHAR", "WM_KEYUP", "WM_KEYUP", "WM_KEYDOWN",
                                          "WM_CHAR", "WM_KEYUP"));
}

TEST_F(MessagesTest, TimersComeAfterEverythingElse)
{
    HWND w = CreateTestWindow();
    Drain();
    // Timer 5 with a period of 10 ms and no callback, so it arrives as a WM_TIMER with the timer's
    // number in wParam.
    SetTimer(w, 5, 10, nullptr);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_TRUE(KillTimer(w, 5));
    // The first call removed the timer, so the second finds none and fails.
    EXPECT_FALSE(KillTimer(w, 5));
}

TEST_F(MessagesTest, FrameRunLengthPostsOneCloseToTheMainWindow)
{
    // Set after SetUp, because RestartHost replaces the whole options object; TearDown puts the
    // defaults back.
    platform::MutableOptions().runFrames = 3;
    HWND main = CreateTestWindow();
    // A second top-level window, there to show that the close goes to the main window and not to
    // this one.
    CreateTestWindow();
    Drain();
    TakeLog();
    // Five frames against a limit of three: the frames past the limit must not post another
    // WM_CLOSE, even though Drain has let the first one destroy the window.
    for (int i = 0; i < 5; ++i) {
        platform::host::FramePresented(main);
        Drain();
    }
    std::vector<LoggedMessage> closes;
    for (const LoggedMessage& m : TakeLog())
        if (m.message == WM_CLOSE)
            closes.push_back(m);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, main);
    EXPECT_FALSE(IsWindow(main)) << "DefWindowProc destroys on WM_CLOSE";
}

TEST_F(MessagesTest, AWaitForInputThatCannotComeEndsTheRun)
{
    // Headless, no script, no timer: the wait would last for ever, so the main window is
    // asked to close instead.
    HWND main = CreateTestWindow();
    // The pending creation messages and the first paint would otherwise satisfy GetMessage before
    // it had to wait.
    Drain();
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, main);
}

}  // namespace
