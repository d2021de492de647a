// Input and its state: focus, activation, capture, key states, the cursor position, carets,
// and the test calls that queue mouse and keyboard input. Input is routed when it is taken
// from the queue (capture first, else hit testing with WM_NCHITTEST; keys to the focus), so a
// click that sets the capture on its button-down sends its button-up to the capture window.
#include <algorithm>

#include "platform/src/win_manager.h"
#include "vxp/sync.h"

namespace vxp {

namespace {

// One cursor position for all threads, in screen coordinates. It changes when mouse input is taken
// from the queue or by SetCursorPos, not when input is queued.
POINT g_cursor{0, 0};
HCURSOR g_cursorShape = nullptr;
// The single caret, shared by all threads; a null window means there is none. hidden is a count,
// and 0 means shown.
struct Caret {
  HWND window = nullptr;
  POINT pos{0, 0};
  int width = 0, height = 0, hidden = 1;
} g_caret;

// x goes in the low word and y in the high one. The WORD casts keep negative coordinates intact:
// (-5, 10) gives 0x000AFFFB, where an uncast x would spill its sign bits over y.
LPARAM PointParam(POINT p) {
  return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(p.y)) << 16) |
                             static_cast<WORD>(p.x));
}

WPARAM MouseKeys(const BYTE* keys) {
  WPARAM k = 0;
  if (keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Bit 0x80 is down, bit 0x01 the toggle. From 0x00 a press gives 0x81, a repeated press stays
// 0x81, the release gives 0x01 and the next press 0x80.
void SetKey(BYTE* keys, UINT vk, bool down) {
  if (vk > 255) return;
  if (down && !(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // toggled on each press
  keys[vk] = static_cast<BYTE>((keys[vk] & 0x01) | (down ? 0x80 : 0));
}

// 0 stands for input that is no button, such as a move; callers test for it and leave the key
// states alone.
UINT ButtonVk(UINT kind) {
  switch (kind) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    default: return 0;
  }
}

bool IsDown(UINT kind) { return kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN; }

// Input goes to the calling thread's own queue. asyncKeys changes here at once, while keys changes
// only when WinRouteInput takes the input, so GetAsyncKeyState can run ahead of GetKeyState.
void Queue(const WinInput& in) {
  WinLock g(Ws().lock);
  WinQueue& q = WinMyQueue();
  q.input.push_back(in);
  if (UINT vk = ButtonVk(in.kind)) SetKey(q.asyncKeys, vk, IsDown(in.kind));
  if (in.kind == WM_KEYDOWN || in.kind == WM_KEYUP) SetKey(q.asyncKeys, in.vk, in.kind == WM_KEYDOWN);
  WinWake();
}

}  // namespace

// TakeOne calls this with remove false to learn the target and test its filter, then again with
// remove true to take the input. The first pass still sends WM_NCHITTEST but leaves key states,
// cursor and activation alone. Call it without the lock, because it sends messages. After false,
// TakeOne drops the input.
bool WinRouteInput(const WinInput& in, MSG& out, bool remove) {
  out = MSG{};
  out.pt = in.kind == WM_KEYDOWN || in.kind == WM_KEYUP ? g_cursor : in.screen;
  if (in.kind == WM_KEYDOWN || in.kind == WM_KEYUP) {
    HWND target;
    bool alt;
    {
      WinLock g(Ws().lock);
      WinQueue& q = WinMyQueue();
      target = q.focus ? q.focus : q.active;
      // Read before SetKey below, so it is the state of Alt before this key.
      alt = (q.keys[VK_MENU] & 0x80) != 0;
      if (remove) {
        SetKey(q.keys, in.vk, in.kind == WM_KEYDOWN);
        // TranslateMessage uses this character instead of deriving one from the key. assign also
        // discards a leftover from a key that was never translated.
        if (in.kind == WM_KEYDOWN && in.ch) q.pendingChars.assign(1, in.ch);
        if (in.kind == WM_KEYDOWN && !in.ch) q.pendingChars.clear();
      }
    }
    if (!target) return false;
    out.hwnd = target;
    out.message = alt && in.vk != VK_MENU ? (in.kind == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                          : in.kind;
    out.wParam = in.vk;
    // Repeat count 1; a key-up also sets bits 30 (was down) and 31 (being released).
    out.lParam = 1 | (in.kind == WM_KEYUP ? static_cast<LPARAM>(0xC0000000u) : 0);
    return true;
  }
  // The mouse: the capture window, else the window under the point.
  HWND target;
  {
    WinLock g(Ws().lock);
    target = WinMyQueue().capture;
  }
  // With a capture the hit test is skipped and hit stays HTCLIENT, so the window gets client
  // messages even for points outside it, with coordinates that may be negative.
  LRESULT hit = HTCLIENT;
  if (!target) {
    // A window answering HTTRANSPARENT (a group box) lets the windows beneath it have the
    // point: the search goes on without it.
    std::vector<HWND> skip;
    for (;;) {
      target = WinHitWindow(in.screen, false, skip);
      // A disabled window passes the click to its nearest enabled parent.
      while (target && !IsWindowEnabled(target)) {
        // Locked only for this lookup, which must be over before the WM_NCHITTEST below is sent. A
        // disabled window that is not a child ends the walk with no target.
        WinLock g(Ws().lock);
        Wnd* w = WinFind(target);
        target = w && (w->style & WS_CHILD) ? w->parent : nullptr;
      }
      if (!target) return false;
      // Nothing inside a disabled top-level window gets the mouse (a modal dialog's owner).
      HWND root = GetAncestor(target, GA_ROOT);
      if (root && !IsWindowEnabled(root)) return false;
      hit = SendMessageW(target, WM_NCHITTEST, 0, PointParam(in.screen));
      if (hit != HTTRANSPARENT) break;
      // Keeps the search finite. A transparent parent already in skip can come up again through a
      // disabled child that passes the point to it.
      if (skip.size() > 64 || std::find(skip.begin(), skip.end(), target) != skip.end())
        return false;
      skip.push_back(target);
    }
    if (hit == HTNOWHERE || hit == HTERROR) return false;
  }
  UINT kind = in.kind;
  // Only classes with CS_DBLCLKS get the double-click message; others see a second plain
  // button-down. in.kind stays as it was, because ButtonVk and IsDown below do not know the
  // double-click kinds.
  if (in.dbl) {
    WinLock g(Ws().lock);
    Wnd* w = WinFind(target);
    if (w && (w->cls->style & CS_DBLCLKS))
      kind = kind == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
  }
  BYTE keys[256];
  {
    WinLock g(Ws().lock);
    WinQueue& q = WinMyQueue();
    if (remove) {
      if (UINT vk = ButtonVk(in.kind)) SetKey(q.keys, vk, IsDown(in.kind));
      g_cursor = in.screen;
    }
    // wParam must show the buttons as they are after this event: MK_LBUTTON is set on a left
    // button-down and clear on its button-up. When peeking, the change is made to this copy alone,
    // so both passes give the same wParam.
    std::copy(std::begin(q.keys), std::end(q.keys), keys);
    if (!remove)
      if (UINT vk = ButtonVk(in.kind)) SetKey(keys, vk, IsDown(in.kind));
  }
  out.hwnd = target;
  out.wParam = MouseKeys(keys);
  if (hit == HTCLIENT) {
    POINT p = in.screen;
    ScreenToClient(target, &p);
    out.message = kind;
    out.lParam = PointParam(p);
  } else {
    // The non-client messages run in the same order as the client ones: WM_LBUTTONDOWN 0x201 -
    // 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates
    // instead of key flags and client ones.
    out.message = kind - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    out.wParam = static_cast<WPARAM>(hit);
    out.lParam = PointParam(in.screen);
  }
  if (remove) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 static_cast<LPARAM>((static_cast<DWORD>(kind) << 16) | static_cast<WORD>(hit)));
    if (IsDown(in.kind)) {
      HWND top = GetAncestor(target, GA_ROOT);
      if (top && top != GetActiveWindow()) {
        LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                  static_cast<LPARAM>((static_cast<DWORD>(kind) << 16) |
                                                      static_cast<WORD>(hit)));
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) SetActiveWindow(top);
        // An eaten click still counts as taken, but the caller gets an empty WM_NULL that
        // DispatchMessageW ignores. The button's key state has already changed.
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) {
          out.hwnd = nullptr;
          out.message = WM_NULL;
        }
      }
    }
  }
  return true;
}

}  // namespace vxp

using namespace vxp;

VXP_API HWND GetFocus() {
  WinLock g(Ws().lock);
  return WinMyQueue().focus;
}

// Messages are sent between the locked sections, so whatever a handler may have changed is looked
// up again. A null window takes the focus away from all windows of the thread.
VXP_API HWND SetFocus(HWND window) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HWND old;
    HWND top = nullptr;
    {
      WinLock g(Ws().lock);
      old = WinMyQueue().focus;
      if (window) {
        Wnd* w = WinFind(window);
        if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
        if (w->thread != GetCurrentThreadId()) return nullptr;
        top = WinTopOf(window);
      }
    }
    if (window == old) return old;
    // Activation sends messages whose handlers may move the focus themselves, so old is read again
    // and nothing more is sent if the focus has already arrived.
    if (top && top != GetActiveWindow()) {
      SetActiveWindow(top);
      WinLock g(Ws().lock);
      old = WinMyQueue().focus;
      if (old == window) return old;
    }
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    {
      WinLock g(Ws().lock);
      // The WM_KILLFOCUS handler may have destroyed the window.
      if (window && !WinFind(window)) return old;
      WinMyQueue().focus = window;
      // A dialog remembers its control with the focus, to give it back when reactivated.
      for (Wnd* p = window ? WinFind(window) : nullptr; p && p->parent; p = WinFind(p->parent)) {
        Wnd* parent = WinFind(p->parent);
        if (parent && parent->dialog) {
          // Only the nearest dialog above the window records it; the walk stops there.
          parent->lastFocus = window;
          break;
        }
      }
    }
    if (window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
  });
}

VXP_API HWND GetActiveWindow() {
  WinLock g(Ws().lock);
  return WinMyQueue().active;
}

VXP_API HWND SetActiveWindow(HWND window) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HWND old, top = nullptr;
    {
      WinLock g(Ws().lock);
      old = WinMyQueue().active;
      if (window) {
        if (!WinFind(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
        top = WinTopOf(window);
      }
      if (top == old) return old;
      // Stored before any message goes out, so handlers already see the new active window, and a
      // nested call for the same one returns at the test above.
      WinMyQueue().active = top;
    }
    if (old && IsWindow(old)) {
      SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
      SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    }
    if (top) {
      SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
      SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    return old;
  });
}

VXP_API HWND GetForegroundWindow() { return GetActiveWindow(); }

VXP_API BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SetActiveWindow(window);
  return TRUE;
}

VXP_API HWND SetCapture(HWND window) {
  HWND old;
  {
    WinLock g(Ws().lock);
    if (window && !WinFind(window)) return nullptr;
    WinQueue& q = WinMyQueue();
    old = q.capture;
    q.capture = window;
  }
  // Sent after the change and outside the lock, so the old window's handler sees the new capture.
  // Setting the same window again sends nothing.
  if (old && old != window)
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

VXP_API BOOL ReleaseCapture() {
  HWND old;
  {
    WinLock g(Ws().lock);
    WinQueue& q = WinMyQueue();
    old = q.capture;
    q.capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

VXP_API HWND GetCapture() {
  WinLock g(Ws().lock);
  return WinMyQueue().capture;
}

VXP_API SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  WinLock g(Ws().lock);
  BYTE k = WinMyQueue().keys[vk];
  // A key that is down gives a negative SHORT: down and toggled is 0xFF81, or -127.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

VXP_API SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  WinLock g(Ws().lock);
  return (WinMyQueue().asyncKeys[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

VXP_API BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  WinLock g(Ws().lock);
  *point = g_cursor;
  return TRUE;
}

VXP_API BOOL SetCursorPos(int x, int y) {
  WinLock g(Ws().lock);
  // Moves the position only; no WM_MOUSEMOVE is queued.
  g_cursor = POINT{x, y};
  return TRUE;
}

VXP_API HCURSOR SetCursor(HCURSOR cursor) {
  WinLock g(Ws().lock);
  HCURSOR old = g_cursorShape;
  g_cursorShape = cursor;
  return old;
}

VXP_API HCURSOR GetCursor() {
  WinLock g(Ws().lock);
  return g_cursorShape;
}

VXP_API BOOL CreateCaret(HWND window, HGDIOBJ, int width, int height) {
  WinLock g(Ws().lock);
  if (!WinFind(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Replaces any earlier caret. The count starts at 1, so one ShowCaret is needed before it counts
  // as shown.
  g_caret = Caret{window, POINT{0, 0}, width, height, 1};
  return TRUE;
}

VXP_API BOOL DestroyCaret() {
  WinLock g(Ws().lock);
  g_caret = Caret{};
  return TRUE;
}

VXP_API BOOL ShowCaret(HWND window) {
  WinLock g(Ws().lock);
  if (!g_caret.window || (window && window != g_caret.window)) return FALSE;
  // Stops at 0, so extra shows are not saved up against later hides. After creation, one HideCaret
  // makes 2, and two ShowCaret calls bring it to 0.
  if (g_caret.hidden > 0) g_caret.hidden--;
  return TRUE;
}

VXP_API BOOL HideCaret(HWND window) {
  WinLock g(Ws().lock);
  if (!g_caret.window || (window && window != g_caret.window)) return FALSE;
  g_caret.hidden++;
  return TRUE;
}

VXP_API BOOL SetCaretPos(int x, int y) {
  WinLock g(Ws().lock);
  if (!g_caret.window) return FALSE;
  g_caret.pos = POINT{x, y};
  return TRUE;
}

VXP_API BOOL GetCaretPos(POINT* point) {
  if (!point) return FALSE;
  WinLock g(Ws().lock);
  *point = g_caret.pos;
  return TRUE;
}

VXP_API UINT GetDoubleClickTime() { return 500; }

// x and y are client coordinates of window, or screen coordinates when it is null. Nothing is
// delivered until the thread takes its messages.
VXP_API BOOL VxpSendMouseClick(HWND window, int x, int y, UINT button) {
  POINT p{x, y};
  if (window && !ClientToScreen(window, &p)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  bool right = (button & VXP_MOUSE_RIGHT) != 0;
  UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  UINT up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
  Queue(WinInput{WM_MOUSEMOVE, p, 0, 0, false});
  if (button & VXP_MOUSE_MOVE_ONLY) return TRUE;
  if (!(button & VXP_MOUSE_UP_ONLY)) Queue(WinInput{down, p, 0, 0, false});
  if (!(button & VXP_MOUSE_DOWN_ONLY)) Queue(WinInput{up, p, 0, 0, false});
  // The whole sequence is move, down, up, down, up; only the second down is marked as double.
  if (button & VXP_MOUSE_DOUBLE) {
    Queue(WinInput{down, p, 0, 0, true});
    Queue(WinInput{up, p, 0, 0, false});
  }
  return TRUE;
}

VXP_API BOOL VxpSendKey(UINT vk, UINT flags) {
  if (vk == 0 || vk > 255) return Fail(ERROR_INVALID_PARAMETER);
  POINT none{0, 0};
  bool down = !(flags & VXP_KEY_UP_ONLY), up = !(flags & VXP_KEY_DOWN_ONLY);
  if (down && (flags & VXP_KEY_SHIFT)) Queue(WinInput{WM_KEYDOWN, none, VK_SHIFT, 0, false});
  if (down && (flags & VXP_KEY_CONTROL)) Queue(WinInput{WM_KEYDOWN, none, VK_CONTROL, 0, false});
  if (down) Queue(WinInput{WM_KEYDOWN, none, vk, 0, false});
  if (up) Queue(WinInput{WM_KEYUP, none, vk, 0, false});
  // Modifiers are released in reverse order after the key, so they are still down when the key
  // itself is taken.
  if (up && (flags & VXP_KEY_CONTROL)) Queue(WinInput{WM_KEYUP, none, VK_CONTROL, 0, false});
  if (up && (flags & VXP_KEY_SHIFT)) Queue(WinInput{WM_KEYUP, none, VK_SHIFT, 0, false});
  return TRUE;
}

VXP_API BOOL VxpSendChar(WCHAR ch) {
  if (ch == 0) return Fail(ERROR_INVALID_PARAMETER);
  // For characters with no key in the list below; the character travels in ch, so it arrives even
  // so.
  UINT vk = VK_PACKET;
  bool shift = false;
  if (ch >= u'a' && ch <= u'z') vk = ch - u'a' + 'A';
  else if (ch >= u'A' && ch <= u'Z') vk = ch, shift = true;
  else if (ch >= u'0' && ch <= u'9') vk = ch;
  else if (ch == u' ') vk = VK_SPACE;
  else if (ch == u'\r') vk = VK_RETURN;
  else if (ch == u'\t') vk = VK_TAB;
  else if (ch == 8) vk = VK_BACK;
  else if (ch == 0x1B) vk = VK_ESCAPE;
  else if (ch == u',') vk = VK_OEM_COMMA;
  else if (ch == u'.') vk = VK_OEM_PERIOD;
  else if (ch == u'-') vk = VK_OEM_MINUS;
  POINT none{0, 0};
  // Only capitals press Shift, to make the key state agree with the character; the character
  // itself comes from ch.
  if (shift) Queue(WinInput{WM_KEYDOWN, none, VK_SHIFT, 0, false});
  Queue(WinInput{WM_KEYDOWN, none, vk, ch, false});
  Queue(WinInput{WM_KEYUP, none, vk, 0, false});
  if (shift) Queue(WinInput{WM_KEYUP, none, VK_SHIFT, 0, false});
  return TRUE;
}
