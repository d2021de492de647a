// Message order: sent messages run at once, posted ones queue in order, WM_PAINT comes only
// when nothing else is queued, WM_TIMER follows the advanced clock, WM_QUIT ends GetMessageW,
// and another thread's post wakes a waiting loop.
#include <thread>

#include "tests/winui/win_fixture.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

class MessageTest : public WinTest {};

TEST_F(MessageTest, PostedMessageArrivesAfterASentOne) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 100, 100);
  Take();
  ASSERT_TRUE(PostMessageW(w, WM_APP + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(w, WM_APP + 2, 0, 0));
  // Sent after the two posts but logged before them, because it does not pass through the queue.
  SendMessageW(w, WM_APP + 3, 0, 0);
  EXPECT_EQ(Take(), (Strings{"w:WM_APP+3"})) << "a sent message runs before the call returns";
  // The pump returns how many messages it handled, here the two posted ones.
  EXPECT_EQ(VxpPumpMessages(0), 2u);
  EXPECT_EQ(Take(), (Strings{"w:WM_APP+1", "w:WM_APP+2"})) << "posted messages keep their order";
}

TEST_F(MessageTest, PeekWithoutRemovingLeavesTheMessageAndFiltersApply) {
  HWND a = Make("a", WS_OVERLAPPED, nullptr, 0, 0, 50, 50);
  HWND b = Make("b", WS_OVERLAPPED, nullptr, 0, 0, 50, 50);
  // The wParam values 1, 2 and 3 number the messages, so that the last check can tell which one
  // was left.
  PostMessageW(a, WM_APP + 1, 1, 0);
  PostMessageW(b, WM_APP + 2, 2, 0);
  PostMessageW(nullptr, WM_APP + 3, 3, 0);  // a thread message
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_APP + 1);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_APP + 1) << "PM_NOREMOVE leaves it first";
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b) << "a window filter skips the others' messages";
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 3) << "(HWND)-1 takes only thread messages";
  EXPECT_EQ(m.hwnd, nullptr);
  // The messages WM_APP+2 and WM_APP+3 are already taken; what remains is WM_APP+1 for window a,
  // just below the range.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_APP + 2, WM_APP + 5, PM_REMOVE))
      << "a range filter skips what is outside";
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4242), WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, PaintComesOnlyWhenTheQueueIsEmpty) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  // Takes the first paint of the new window, so the only WM_PAINT left to come is the one from
  // InvalidateRect below.
  VxpPumpMessages(0);
  Take();
  InvalidateRect(w, nullptr, TRUE);
  PostMessageW(w, WM_APP + 1, 0, 0);
  PostMessageW(w, WM_APP + 2, 0, 0);
  MSG m{};
  Strings order;
  // The limit of three matters: WM_PAINT keeps coming back until the window is validated, so an
  // open loop might not end.
  for (int i = 0; i < 3 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(MessageName(m.message));
    if (m.message == WM_PAINT) {
      // A second take without painting in between must give WM_PAINT again; it is this copy that
      // is dispatched.
      ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(m.message, WM_PAINT) << "taking WM_PAINT does not validate";
      DispatchMessageW(&m);  // DefWindowProcW paints and validates
    }
  }
  EXPECT_EQ(order, (Strings{"WM_APP+1", "WM_APP+2", "WM_PAINT"}));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "validated: no more paints";
  InvalidateRect(w, nullptr, TRUE);
  ShowWindow(w, SW_HIDE);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "a hidden window is not painted";
}

TEST_F(MessageTest, UpdateRegionIsTheUnionOfInvalidatedRectangles) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  VxpPumpMessages(0);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15}, u{};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  // The result is the bounding box: left min(10, 30) = 10, top min(10, 5) = 5, right max(20, 40) =
  // 40 and bottom max(20, 15) = 20.
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 20);
  PAINTSTRUCT ps;
  // BeginPaint hands over the region in rcPaint and validates it, so nothing is left to update
  // after EndPaint.
  BeginPaint(w, &ps);
  EXPECT_EQ(ps.rcPaint.right, 40);
  EndPaint(w, &ps);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

// Counts calls across the process; the timer test sets it to 0 before using it.
unsigned g_timer_calls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_calls; }

TEST_F(MessageTest, TimerFiresOnTheAdvancedClockOncePerDueTime) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  ASSERT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // The fixture froze the clock, so the timer comes due only through these calls: 99 ms is one
  // short of the period, and one more makes it 100.
  VxpAdvanceClock(99);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "not due yet";
  VxpAdvanceClock(1);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "PM_NOREMOVE kept it due";
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "taken: due again in 100 ms";
  // 1000 ms covers ten periods of 100, but a timer is either due or not; missed periods do not
  // pile up.
  VxpAdvanceClock(1000);
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "ten periods give one WM_TIMER";
  PostMessageW(w, WM_APP + 1, 0, 0);
  VxpAdvanceClock(100);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 1) << "a timer waits behind posted messages";
  // The timer came due with the last advance and was not taken, so killing it must also withdraw
  // that pending WM_TIMER.
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "killed: its due WM_TIMER is gone";
  EXPECT_FALSE(KillTimer(w, 7));

  g_timer_calls = 0;
  // Without a window the id passed in is ignored and a new one is chosen, so the returned id is
  // needed to kill the timer.
  UINT_PTR id = SetTimer(nullptr, 0, 50, CountTimer);
  ASSERT_NE(id, 0u);
  VxpAdvanceClock(50);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_EQ(g_timer_calls, 1u) << "a timer procedure is called by DispatchMessageW";
  // WM_TIMER carries its procedure in lParam. An address that no timer was set with must not be
  // called, so the count stays at 1.
  m.lParam = reinterpret_cast<LPARAM>(&CountTimer) + 1;  // a forged procedure
  DispatchMessageW(&m);
  EXPECT_EQ(g_timer_calls, 1u);
  KillTimer(nullptr, id);
  DestroyWindow(w);
  EXPECT_FALSE(KillTimer(w, 7));
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  // Quit is requested before the post but delivered after it: it is held back until the queue has
  // no posted message left.
  PostQuitMessage(3);
  PostMessageW(w, WM_APP + 1, 0, 0);
  MSG m{};
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_APP + 1);
  // FALSE is how WM_QUIT ends a message loop; the exit code 3 arrives in wParam.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // An invalid window handle gives -1, which is neither TRUE nor FALSE, so a loop that tests only
  // for nonzero would keep running.
  EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x4242), 0, 0), -1);
}

// The hook's context pointer carries the window handle.
void PostFromIdle(void* window) {
  PostMessageW(static_cast<HWND>(window), WM_APP + 2, 0, 0);
}

TEST_F(MessageTest, IdleHookRunsWhenAWaitingLoopHasNothing) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  VxpSetIdleHook(PostFromIdle, w);
  MSG m{};
  // Nothing is queued, so this call would wait; the hook runs at that point and its post is what
  // the call returns with.
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_APP + 2);
  VxpSetIdleHook(nullptr, nullptr);
}

TEST_F(MessageTest, AnotherThreadsPostWakesAWaitingGetMessage) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  // The post may come before or during the wait, and the test holds either way, since the message
  // goes to the queue of the thread that made the window.
  std::thread poster([w] { PostMessageW(w, WM_APP + 1, 42, 0); });
  MSG m{};
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  poster.join();
  EXPECT_EQ(m.message, WM_APP + 1);
  EXPECT_EQ(m.wParam, 42u);
}

TEST_F(MessageTest, EachThreadHasItsOwnQueue) {
  HWND w = Make("w", WS_OVERLAPPED, nullptr, 0, 0, 10, 10);
  PostMessageW(nullptr, WM_APP + 1, 0, 0);
  // Starts as true, the wrong answer, so the check passes only if the thread really looked into
  // its queue and found it empty.
  bool other_saw = true;
  std::thread t([&] {
    MSG m;
    other_saw = PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) != FALSE;
    PostMessageW(w, WM_APP + 2, 0, 0);  // goes to the window's thread
  });
  // Joining first makes other_saw ready to read and ensures that WM_APP+2 is queued, behind the
  // WM_APP+1 posted earlier.
  t.join();
  EXPECT_FALSE(other_saw);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 1);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 2);
}

}  // namespace
