// Message boxes as windows over their disabled owner, and the window table used from several
// threads at once.
#include <atomic>
#include <thread>

#include "tests/winui/win_fixture.h"
#include "vxp/sync.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

// Two tests built on the fixture's message log. The first gets a box answered without a user, then
// reads the owner's logged messages, its state and the thread's window count to show that nothing
// of the box is left. The second runs a create, post, pump and destroy cycle on four threads and
// tallies in atomics what each thread receives.
class MessageBoxWindowTest : public WinTest {};

BOOL CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  // TRUE keeps the enumeration going; FALSE would end it at the first window, and the count could
  // never pass 1.
  return TRUE;
}

TEST_F(MessageBoxWindowTest, BoxShowsAsADialogOverItsDisabledOwnerAndIsGoneAfter) {
  HWND owner = Make("owner", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 300, 200);
  VxpClearRecordedMessageBoxes();
  VxpPumpMessages(0);
  // Drops what creating the owner logged, so the exact count of two WM_ENABLE comes from the box
  // alone.
  Take();
  EXPECT_EQ(MessageBoxW(owner, u"Line one\nLine two", u"Caption", MB_OKCANCEL | MB_DEFBUTTON2),
            IDCANCEL);
  Strings enables, activates;
  for (const std::string& s : Take()) {
    if (s == "owner:WM_ENABLE") enables.push_back(s);
    if (s == "owner:WM_ACTIVATE") activates.push_back(s);
  }
  EXPECT_EQ(enables.size(), 2u) << "disabled while the box shows, enabled after";
  EXPECT_FALSE(activates.empty()) << "the box took the activation from its owner";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner) << "the owner gets the activation back";
  int windows = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1) << "the box is destroyed once answered";
  EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), 1u);
  // A stale owner is no owner: the box is still answered.
  DestroyWindow(owner);
  EXPECT_EQ(MessageBoxW(owner, u"t", u"c", MB_YESNO), IDYES);
}

TEST_F(MessageBoxWindowTest, ThreadsMakePostAndPumpTheirOwnWindowsAtOnce) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;  // no shared log between the threads
  wc.lpszClassName = u"WinTestPlain";
  RegisterClassExW(&wc);
  std::atomic<int> wrong{0}, seen{0};
  auto work = [&](int n) {
    for (int i = 0; i < 20; ++i) {
      HWND h = CreateWindowExW(0, u"WinTestPlain", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
      if (!h) {
        ++wrong;
        continue;
      }
      PostMessageW(h, WM_APP, static_cast<WPARAM>(n), 0);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Other messages in the queue are skipped, so just the posted ones count: 4 threads times
        // 20 rounds give the 80 expected below.
        if (m.message != WM_APP) continue;
        if (m.hwnd != h || m.wParam != static_cast<WPARAM>(n)) ++wrong;
        ++seen;
      }
      DestroyWindow(h);
    }
  };
  std::vector<std::thread> threads;
  for (int n = 0; n < 4; ++n) threads.emplace_back(work, n);
  // Joined before the counters are read, and while the locals the lambda captured by reference
  // still live.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(seen.load(), 80);
}

}  // namespace
