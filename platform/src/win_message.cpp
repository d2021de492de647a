// Messages: one queue per thread with Windows' order (posted messages, input, WM_QUIT,
// WM_PAINT for an invalid window, WM_TIMER for a due timer), SendMessageW as a direct call,
// timers on the manager's clock, the idle hook that lets a test act inside a modal loop.
#include <algorithm>
#include <chrono>

#include "platform/src/win_manager.h"
#include "vxp/sync.h"
#include "vxp/system.h"

namespace vxp {

namespace {

// The clock, for a caller that holds the window manager's lock.
uint64_t ClockLocked() {
  const uint64_t real = Ws().clockFrozen ? Ws().clockFrozenAt : GetTickCount64();
  return real + Ws().clockOffset;
}

bool InRange(UINT message, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return message >= lo && message <= hi;
}

bool ForWindow(HWND msg_window, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return msg_window == nullptr;
  return msg_window == filter;
}

// Lock held: the first window of the thread (tree order: top-levels, parents before children)
// with an update region.
HWND FindPaint(DWORD thread, HWND filter) {
  std::vector<HWND> stack(Ws().tops.rbegin(), Ws().tops.rend());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Wnd* w = WinFind(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (w->thread == thread && w->invalid && ForWindow(h, filter)) return h;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

void Stamp(MSG& m, WinQueue& q) {
  m.time = WinMessageTime();
  (void)q;
}

// One attempt to take a message; true when msg was filled.
bool TakeOne(MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
  bool take = (remove & PM_REMOVE) != 0;
  if (take) ReadScopeFresh();  // a new message: what it handles is read as it is now
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!ForWindow(it->hwnd, filter) || !InRange(it->message, lo, hi)) continue;
    *msg = *it;
    if (take) {
      q.posted.erase(it);
      q.lastTime = static_cast<LONG>(msg->time);
    }
    return true;
  }
  // Input: routed now, as the system routes it when the message is taken. A filter skips
  // what it does not want; the skipped input stays in order.
  for (size_t i = 0; i < WinMyQueue().input.size();) {
    WinInput in = WinMyQueue().input[i];
    g.unlock();
    MSG m{};
    bool routed = WinRouteInput(in, m, false);
    g.lock();
    WinQueue& q2 = WinMyQueue();
    if (i >= q2.input.size()) break;
    if (!routed) {
      // Nobody to receive it (a click on a disabled owner): dropped.
      q2.input.erase(q2.input.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!ForWindow(m.hwnd, filter) || !InRange(m.message, lo, hi)) {
      ++i;
      continue;
    }
    if (take) {
      q2.input.erase(q2.input.begin() + static_cast<std::ptrdiff_t>(i));
      g.unlock();
      WinRouteInput(in, m, true);
      g.lock();
    }
    Stamp(m, q2);
    *msg = m;
    return true;
  }
  WinQueue& q3 = WinMyQueue();
  if (q3.quit && InRange(WM_QUIT, lo, hi)) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q3.quitCode);
    Stamp(*msg, q3);
    if (take) q3.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    if (HWND h = FindPaint(q3.thread, filter)) {
      *msg = MSG{};
      msg->hwnd = h;
      msg->message = WM_PAINT;
      Stamp(*msg, q3);
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    uint64_t now = ClockLocked();
    for (WinTimer& t : q3.timers) {
      if (t.due > now || !ForWindow(t.window, filter)) continue;
      *msg = MSG{};
      msg->hwnd = t.window;
      msg->message = WM_TIMER;
      msg->wParam = t.id;
      msg->lParam = reinterpret_cast<LPARAM>(t.proc);
      Stamp(*msg, q3);
      if (take) t.due = now + t.elapse;
      return true;
    }
  }
  return false;
}

// Milliseconds until the next timer of this thread is due (capped), for a real wait.
int64_t UntilNextTimer() {
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  uint64_t now = ClockLocked();
  int64_t best = 50;
  for (const WinTimer& t : q.timers)
    best = std::min<int64_t>(best, t.due > now ? static_cast<int64_t>(t.due - now) : 0);
  return best;
}

// Nothing to take: the idle hook first, then a real wait for another thread or a timer.
void Idle() {
  ReadScopeFresh();  // a wait on the user: others' changes meanwhile are read after it
  VxpIdleHook hook = nullptr;
  void* ctx = nullptr;
  {
    WinLock g(Ws().lock);
    WinQueue& q = WinMyQueue();
    if (q.inIdle < 8) {  // a hook may run a nested loop, not an endless one
      hook = q.idle;
      ctx = q.idleContext;
    }
    if (hook) q.inIdle++;
  }
  if (hook) {
    try {
      hook(ctx);
    } catch (...) {
    }
    WinLock g(Ws().lock);
    WinMyQueue().inIdle--;
    return;
  }
  int64_t ms = UntilNextTimer();
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  if (q.posted.empty() && q.input.empty() && !q.quit)
    Ws().wake.wait_for(g, std::chrono::milliseconds(std::max<int64_t>(ms, 1)));
}

}  // namespace

uint64_t WinNow() {
  WinLock g(Ws().lock);
  return ClockLocked();
}

DWORD WinMessageTime() { return static_cast<DWORD>(WinNow()); }

void WinWake() { Ws().wake.notify_all(); }

void WinIdle() { Idle(); }

}  // namespace vxp

using namespace vxp;

VXP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      WinLock g(Ws().lock);
      tops = Ws().tops;
    }
    for (HWND t : tops) SendMessageW(t, message, wparam, lparam);
    return 0;
  }
  WNDPROC proc = WinProcOf(window);
  if (!proc) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // One message handled is one look at the stored files: a dialog that fills its controls
  // reads each file once, and the next message (taken after a wait) looks again.
  ReadScopeHold scope;
  try {
    return proc(window, message, wparam, lparam);
  } catch (...) {
    return 0;  // a procedure's exception never leaves the window system
  }
}

VXP_API BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(window) && window != HWND_BROADCAST) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  SendMessageW(window, message, wparam, lparam);
  return TRUE;
}

VXP_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (window == HWND_BROADCAST) {
      std::vector<HWND> tops;
      {
        WinLock g(Ws().lock);
        tops = Ws().tops;
      }
      for (HWND t : tops) PostMessageW(t, message, wparam, lparam);
      return TRUE;
    }
    WinLock g(Ws().lock);
    DWORD thread = GetCurrentThreadId();
    if (window) {
      Wnd* w = WinFind(window);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      thread = w->thread;
    }
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = static_cast<DWORD>(ClockLocked());
    WinQueueOf(thread).posted.push_back(m);
    Ws().wake.notify_all();
    return TRUE;
  });
}

VXP_API BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WinLock g(Ws().lock);
    if (!Ws().queues.count(thread_id) && thread_id != GetCurrentThreadId())
      return Fail(ERROR_INVALID_THREAD_ID);
    MSG m{};
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    WinQueueOf(thread_id).posted.push_back(m);
    Ws().wake.notify_all();
    return TRUE;
  });
}

VXP_API void PostQuitMessage(int exit_code) {
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  q.quit = true;
  q.quitCode = exit_code;
  Ws().wake.notify_all();
}

VXP_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!msg) return Fail(ERROR_INVALID_PARAMETER);
    return TakeOne(msg, window, filter_min, filter_max, remove) ? TRUE : FALSE;
  });
}

VXP_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max) {
  return Guarded<BOOL>(-1, [&]() -> BOOL {
    if (!msg) return Fail(ERROR_INVALID_PARAMETER);
    if (window && window != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !IsWindow(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    for (;;) {
      if (TakeOne(msg, window, filter_min, filter_max, PM_REMOVE))
        return msg->message == WM_QUIT ? FALSE : TRUE;
      Idle();
    }
  });
}

VXP_API BOOL WaitMessage() {
  MSG m;
  if (!TakeOne(&m, nullptr, 0, 0, PM_NOREMOVE)) Idle();
  return TRUE;
}

VXP_API BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR ch = 0;
  bool shift = false, control = false;
  {
    WinLock g(Ws().lock);
    WinQueue& q = WinMyQueue();
    if (!q.pendingChars.empty()) {
      ch = q.pendingChars.front();
      q.pendingChars.pop_front();
    }
    shift = (q.keys[VK_SHIFT] & 0x80) != 0;
    control = (q.keys[VK_CONTROL] & 0x80) != 0;
  }
  UINT vk = static_cast<UINT>(msg->wParam);
  if (!ch) {
    if (vk >= 'A' && vk <= 'Z')
      ch = control ? static_cast<WCHAR>(vk - 'A' + 1)
                   : static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9' && !shift)
      ch = static_cast<WCHAR>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
      ch = static_cast<WCHAR>('0' + (vk - VK_NUMPAD0));
    else if (vk == VK_SPACE)
      ch = u' ';
    else if (vk == VK_RETURN)
      ch = u'\r';
    else if (vk == VK_BACK)
      ch = 8;
    else if (vk == VK_TAB)
      ch = u'\t';
    else if (vk == VK_ESCAPE)
      ch = 0x1B;
    else if (vk == VK_OEM_COMMA)
      ch = u',';
    else if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT)
      ch = u'-';
    else if (vk == VK_OEM_PERIOD || vk == VK_DECIMAL)
      ch = u'.';
  }
  if (!ch) return FALSE;
  WinLock g(Ws().lock);
  MSG m = *msg;
  m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.wParam = ch;
  // Ahead of everything else posted: the character belongs right after its key.
  WinMyQueue().posted.push_front(m);
  return TRUE;
}

VXP_API LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only a procedure this thread's timers hold is called: a forged lParam is refused.
    bool known = false;
    {
      WinLock g(Ws().lock);
      for (const WinTimer& t : WinMyQueue().timers)
        if (t.proc == proc && t.id == msg->wParam && t.window == msg->hwnd) known = true;
    }
    if (!known) return 0;
    ReadScopeHold scope;
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    } catch (...) {
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    WinLock g(Ws().lock);
    WinQueue& q = WinMyQueue();
    q.lastTime = static_cast<LONG>(msg->time);
    q.lastPos = (static_cast<DWORD>(static_cast<WORD>(msg->pt.y)) << 16) |
                static_cast<WORD>(msg->pt.x);
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

VXP_API LONG GetMessageTime() {
  WinLock g(Ws().lock);
  return WinMyQueue().lastTime;
}

VXP_API DWORD GetMessagePos() {
  WinLock g(Ws().lock);
  return WinMyQueue().lastPos;
}

VXP_API BOOL InSendMessage() { return FALSE; }

VXP_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  return Guarded<UINT_PTR>(0, [&]() -> UINT_PTR {
    elapse = std::clamp<UINT>(elapse, 10u, 0x7FFFFFFFu);
    uint64_t now = WinNow();
    WinLock g(Ws().lock);
    DWORD thread = GetCurrentThreadId();
    if (window) {
      Wnd* w = WinFind(window);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      thread = w->thread;
    }
    WinQueue& q = WinQueueOf(thread);
    if (!window && id == 0) {
      UINT_PTR next = 0x7FFF;
      for (const WinTimer& t : q.timers)
        if (!t.window) next = std::max(next, t.id);
      id = next + 1;
    }
    for (WinTimer& t : q.timers)
      if (t.window == window && t.id == id) {
        t.elapse = elapse;
        t.due = now + elapse;
        t.proc = proc;
        return id ? id : 1;
      }
    q.timers.push_back(WinTimer{window, id, elapse, now + elapse, proc});
    Ws().wake.notify_all();
    return id ? id : 1;
  });
}

VXP_API BOOL KillTimer(HWND window, UINT_PTR id) {
  WinLock g(Ws().lock);
  for (auto& [tid, q] : Ws().queues) {
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const WinTimer& t) {
      return t.window == window && t.id == id;
    });
    if (it == q->timers.end()) continue;
    q->timers.erase(it);
    // A WM_TIMER already posted for it is not left behind either.
    return TRUE;
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

VXP_API void VxpFreezeClock(BOOL freeze) {
  WinLock g(Ws().lock);
  // Unfreezing goes back to real time: the clock jumps forward by what passed meanwhile,
  // never back.
  if (freeze && !Ws().clockFrozen) Ws().clockFrozenAt = GetTickCount64();
  Ws().clockFrozen = freeze != FALSE;
  Ws().wake.notify_all();
}

VXP_API void VxpAdvanceClock(DWORD ms) {
  WinLock g(Ws().lock);
  Ws().clockOffset += ms;
  Ws().wake.notify_all();
}

VXP_API void VxpSetIdleHook(VxpIdleHook hook, void* context) {
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  q.idle = hook;
  q.idleContext = context;
}

VXP_API DWORD VxpPumpMessages(DWORD limit) {
  if (limit == 0) limit = 100000;
  DWORD n = 0;
  MSG m;
  while (n < limit && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (m.message == WM_QUIT) break;
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    ++n;
    HWND dialog = m.hwnd ? WinDialogOf(m.hwnd) : nullptr;
    if (dialog && IsDialogMessageW(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    if (m.message == WM_PAINT) {
      // A procedure that never validates would paint forever: its region goes here.
      bool still = false;
      {
        WinLock g(Ws().lock);
        Wnd* w = WinFind(m.hwnd);
        still = w && w->invalid;
      }
      if (still) ValidateRect(m.hwnd, nullptr);
    }
  }
  return n;
}
