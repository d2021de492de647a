// Up-down ("msctls_updown32"): two arrows that step a position within a range, asking the
// parent first (UDN_DELTAPOS, refusable), then telling it (WM_VSCROLL, or WM_HSCROLL with
// UDS_HORZ, SB_THUMBPOSITION; SB_ENDSCROLL when the button comes up). With UDS_SETBUDDYINT
// the buddy window shows the position as text and is read back before each step.
#include <map>
#include <mutex>

#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Buddies taken over for UDS_ARROWKEYS: their own procedure and their up-down.
struct Hooked {
  // Called for everything the hook does not consume. The entry holding it must outlive the link to
  // the up-down, as BuddyHook without an entry falls back to DefWindowProcW.
  WNDPROC previous;
  HWND updown;
};
// Guards the map. It is not recursive, so BuddyHook copies its entry and lets go before calling a
// window procedure, which may come back into the hook.
std::mutex g_hookLock;
std::map<HWND, Hooked>& HookedBuddies() {
  static std::map<HWND, Hooked> m;
  return m;
}

// The buddy's procedure while it has an up-down with UDS_ARROWKEYS: the up and down arrows
// step the up-down; everything else is the buddy's own.
LRESULT BuddyHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Hooked h{};
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    auto it = HookedBuddies().find(w);
    if (it == HookedBuddies().end()) return DefWindowProcW(w, m, wp, lp);
    h = it->second;
    // WM_NCDESTROY is the last message a window gets, so the entry goes here and a reused handle
    // cannot find it. The copy in h still carries this message to the buddy's own procedure.
    if (m == WM_NCDESTROY) HookedBuddies().erase(it);
  }
  bool live = h.updown && IsWindow(h.updown);
  // Key-up is swallowed along with key-down, so the buddy does not get half of a key press.
  if (live && (m == WM_KEYDOWN || m == WM_KEYUP) && (wp == VK_UP || wp == VK_DOWN)) {
    if (m == WM_KEYDOWN) SendMessageW(h.updown, WM_KEYDOWN, wp, lp);
    return 0;
  }
  LRESULT r = CallWindowProcW(h.previous, w, m, wp, lp);
  // Without this flag a dialog would use the arrow keys to move the focus, and they would not
  // reach the hook.
  if (live && m == WM_GETDLGCODE) r |= DLGC_WANTARROWS;
  return r;
}

// A buddy that is already hooked only gets a new up-down. Reading its procedure again would return
// BuddyHook itself as the previous one, and the hook would call itself without end.
void HookBuddy(HWND buddy, HWND updown) {
  std::lock_guard<std::mutex> g(g_hookLock);
  auto it = HookedBuddies().find(buddy);
  if (it != HookedBuddies().end()) {
    it->second.updown = updown;
    return;
  }
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC));
  if (!previous) return;
  // The entry goes in before the procedure is swapped, so the first message to reach BuddyHook
  // finds it.
  HookedBuddies()[buddy] = Hooked{previous, updown};
  SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyHook));
}

// Cuts the link only if it still points to this up-down, so a later owner is not disturbed.
// BuddyHook stays installed and passes everything through.
void UnhookBuddy(HWND buddy, HWND updown) {
  std::lock_guard<std::mutex> g(g_hookLock);
  auto it = HookedBuddies().find(buddy);
  if (it != HookedBuddies().end() && it->second.updown == updown) it->second.updown = nullptr;
}

// State of one up-down. Clicks and arrow keys both end in Step, which reads the buddy, asks the
// parent, moves pos, writes the buddy and then tells the parent. Messages that set the position or
// base skip the parent and only refresh the buddy.
struct UpDown : CtlBase {
  int lower = 100, upper = 0;  // the documented defaults: the up arrow counts down
  int pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  std::vector<UDACCEL> accel{{0, 1}};
  int pressed = 0;  // 1 up, -1 down, 0 none

  static bool Horizontal(HWND w) { return (CtlStyle(w) & UDS_HORZ) != 0; }
  // The range may run backwards, as the defaults do. Comparisons and std::clamp need the ends in
  // ascending order, so they go through Lo and Hi.
  int Lo() const { return std::min(lower, upper); }
  int Hi() const { return std::max(lower, upper); }

  std::u16string Format(HWND w, int value) const {
    bool negative = value < 0;
    // Widened before the sign is turned, because the magnitude of the lowest int does not fit in
    // an int.
    unsigned long long v = negative ? static_cast<unsigned long long>(-static_cast<long long>(value))
                                    : static_cast<unsigned long long>(value);
    std::u16string digits;
    if (base == 16) {
      do {
        unsigned d = static_cast<unsigned>(v % 16);
        digits.insert(digits.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10));
        v /= 16;
      } while (v);
      return u"0x" + digits;
    }
    int n = 0;
    bool groups = !(CtlStyle(w) & UDS_NOTHOUSANDS);
    do {
      // n counts digits, not commas. 1234567 is built from the right, with commas going in at n =
      // 3 and n = 6, giving "1,234,567".
      if (groups && n && n % 3 == 0) digits.insert(digits.begin(), u',');
      digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
      v /= 10;
      ++n;
    } while (v);
    return negative ? u"-" + digits : digits;
  }

  // The buddy's number, if it holds one.
  bool ReadBuddy(int* out) const {
    if (!buddy || !IsWindow(buddy)) return false;
    std::u16string t = CtlText(buddy);
    long long v = 0;
    bool neg = false, any = false;
    size_t i = 0;
    while (i < t.size() && t[i] == u' ') ++i;
    if (base == 16) {
      if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) i += 2;
      for (; i < t.size(); ++i) {
        char16_t c = t[i];
        int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + d;
        any = true;
        // Checked after each digit, so v cannot overflow however long the text is. Eight digits
        // fit, and "0xFFFFFFFF" comes out as -1 in the cast to int.
        if (v > 0xFFFFFFFFLL) return false;
      }
    } else {
      if (i < t.size() && t[i] == u'-') {
        neg = true;
        ++i;
      }
      for (; i < t.size(); ++i) {
        // Takes back the separators Format writes. Their places are not checked, so "12,34" also
        // reads as 1234.
        if (t[i] == u',') continue;
        if (t[i] < u'0' || t[i] > u'9') break;
        v = v * 10 + (t[i] - u'0');
        any = true;
        if (v > 0x80000000LL) return false;
      }
    }
    while (i < t.size() && t[i] == u' ') ++i;
    // Text without a digit ("", "-", "0x") or with something after the number ("12a") is refused,
    // and *out stays untouched.
    if (!any || i != t.size()) return false;
    *out = static_cast<int>(neg ? -v : v);
    return true;
  }

  void ShowInBuddy(HWND w) {
    if ((CtlStyle(w) & UDS_SETBUDDYINT) && buddy && IsWindow(buddy)) SetWindowTextW(buddy, Format(w, pos).c_str());
  }

  // One step of the user: up is toward upper.
  void Step(HWND w, int direction) {
    // A typed number becomes the starting point: with pos 3 and "7" in the buddy, a step of one up
    // gives 8. Unreadable text leaves pos as it was.
    if (CtlStyle(w) & UDS_SETBUDDYINT) {
      int v;
      if (ReadBuddy(&v)) pos = v;
    }
    // With lower 100 and upper 0 the sign turns, so up gives -1. An increment of 0 counts as 1.
    int delta = direction * (upper >= lower ? 1 : -1) * static_cast<int>(accel.empty() ? 1 : std::max<UINT>(accel[0].nInc, 1));
    NMUPDOWN nm{};
    nm.iPos = pos;
    nm.iDelta = delta;
    // A nonzero answer refuses the step. Otherwise iDelta is read back from nm, so the parent can
    // also change the size of the step.
    if (CtlNotify(w, &nm.hdr, UDN_DELTAPOS)) return;
    long long next = static_cast<long long>(pos) + nm.iDelta;
    if (next > Hi() || next < Lo()) {
      if (!(CtlStyle(w) & UDS_WRAP)) {
        next = std::clamp<long long>(next, Lo(), Hi());
      } else {
        // Wrapping lands on the opposite end and drops the overshoot: in 0 to 10, a step of 3 from
        // 9 gives 0, not 1.
        next = next > Hi() ? Lo() : Hi();
      }
    }
    // At the end of the range nothing moves, so the buddy is not rewritten and no scroll message
    // is sent.
    if (next == pos) return;
    pos = static_cast<int>(next);
    ShowInBuddy(w);
    if (HWND parent = GetParent(w))
      SendMessageW(parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos & 0xFFFF),
                   reinterpret_cast<LPARAM>(w));
  }

  // Places the control beside its buddy (UDS_ALIGNRIGHT / UDS_ALIGNLEFT), taking the room
  // from the buddy's width.
  void Align(HWND w) {
    DWORD s = CtlStyle(w);
    if (!buddy || !(s & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    HWND parent = GetParent(w);
    // The coordinates below are the parent's client coordinates, so both windows must be its
    // children.
    if (!parent || GetParent(buddy) != parent) return;
    RECT b, me;
    GetWindowRect(buddy, &b);
    GetWindowRect(w, &me);
    POINT tl{b.left, b.top};
    ScreenToClient(parent, &tl);
    int width = me.right - me.left, bw = b.right - b.left, bh = b.bottom - b.top;
    if (bw <= width) return;
    if (s & UDS_ALIGNRIGHT) {
      // The two overlap by 2 pixels and keep the buddy's old outer edges. A buddy at x 10, 100
      // wide, with a 16 wide control shrinks to 86 (10 to 96), and the control covers 94 to 110.
      MoveWindow(buddy, tl.x, tl.y, bw - width + 2, bh, TRUE);
      MoveWindow(w, tl.x + bw - width, tl.y, width, bh, TRUE);
    } else {
      MoveWindow(buddy, tl.x + width - 2, tl.y, bw - width + 2, bh, TRUE);
      MoveWindow(w, tl.x, tl.y, width, bh, TRUE);
    }
  }

  // Unhooking comes first: when the same buddy is set again, the opposite order would clear the
  // link just made. A null or dead handle leaves the control without a buddy. Returns the previous
  // one.
  HWND SetBuddy(HWND w, HWND next) {
    HWND old = buddy;
    if (old) UnhookBuddy(old, w);
    buddy = next && IsWindow(next) ? next : nullptr;
    if (buddy && (CtlStyle(w) & UDS_ARROWKEYS)) HookBuddy(buddy, w);
    Align(w);  // the buddy's text changes only with the position
    return old;
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    bool horz = Horizontal(w);
    RECT a = rc, b = rc;
    if (horz) {
      // WM_LBUTTONDOWN splits the client area at the same middle, so a change here must be made
      // there too.
      a.right = b.left = (rc.left + rc.right) / 2;
    } else {
      a.bottom = b.top = (rc.top + rc.bottom) / 2;
    }
    bool enabled = IsWindowEnabled(w);
    COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // The first box is "up" (or, horizontally, the left one that goes down).
    CtlRaised(dc, a, horz ? pressed == -1 : pressed == 1);
    CtlRaised(dc, b, horz ? pressed == 1 : pressed == -1);
    CtlArrow(dc, a, horz ? 2 : 0, ink);
    CtlArrow(dc, b, horz ? 3 : 1, ink);
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_CREATE:
        // The previous window in Z order, which for a dialog's controls is normally the one
        // created just before.
        if (CtlStyle(w) & UDS_AUTOBUDDY) SetBuddy(w, GetWindow(w, GW_HWNDPREV));
        return 0;
      case WM_DESTROY:
        if (buddy) UnhookBuddy(buddy, w);
        return 0;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(w)) return 0;
        RECT c;
        GetClientRect(w, &c);
        int dir;
        if (Horizontal(w)) dir = CtlX(lp) < (c.right / 2) ? -1 : 1;
        else dir = CtlY(lp) < (c.bottom / 2) ? 1 : -1;
        pressed = dir;
        // Capture brings the button-up here even when the mouse has left the control.
        SetCapture(w);
        if (buddy && IsWindow(buddy) && GetFocus() != buddy) SetFocus(buddy);
        InvalidateRect(w, nullptr, FALSE);
        // Runs last because it sends messages to the parent; pressed, capture and focus are
        // already settled by then.
        Step(w, dir);
        return 0;
      }
      case WM_LBUTTONUP:
        if (!pressed) return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
        // finds nothing to do.
        pressed = 0;
        if (GetCapture() == w) ReleaseCapture();
        InvalidateRect(w, nullptr, FALSE);
        if (HWND parent = GetParent(w))
          SendMessageW(parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, pos & 0xFFFF),
                       reinterpret_cast<LPARAM>(w));
        return 0;
      case WM_CAPTURECHANGED:
        // Another window took the capture. The box is drawn raised again, and a later button-up is
        // ignored.
        if (pressed) {
          pressed = 0;
          InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
      case WM_KEYDOWN:
        if (wp == VK_UP || wp == VK_RIGHT) Step(w, 1);
        else if (wp == VK_DOWN || wp == VK_LEFT) Step(w, -1);
        return 0;
      case UDM_SETRANGE:
        // The casts keep the sign of each 16-bit half: 0xFFF6 is -10. pos is not moved into the
        // new range here.
        upper = static_cast<SHORT>(LOWORD(lp));
        lower = static_cast<SHORT>(HIWORD(lp));
        return 0;
      case UDM_GETRANGE: return MAKELRESULT(upper, lower);
      case UDM_SETRANGE32:
        lower = static_cast<int>(wp);
        upper = static_cast<int>(lp);
        return 0;
      case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<int*>(wp) = lower;
        if (lp) *reinterpret_cast<int*>(lp) = upper;
        return 0;
      case UDM_SETPOS:
      case UDM_SETPOS32: {
        int old = pos;
        int want = m == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lp)) : static_cast<int>(lp);
        pos = std::clamp(want, Lo(), Hi());
        ShowInBuddy(w);
        return m == UDM_SETPOS ? static_cast<LRESULT>(static_cast<SHORT>(old)) : old;
      }
      case UDM_GETPOS:
      case UDM_GETPOS32: {
        // The buddy's text counts when it holds a number; else an error is flagged.
        bool error = false;
        if (CtlStyle(w) & UDS_SETBUDDYINT) {
          int v;
          // Unlike Step, this does not take a number outside the range: pos stays and the error is
          // flagged.
          if (ReadBuddy(&v) && v >= Lo() && v <= Hi()) pos = v;
          else if (buddy) error = true;
        }
        if (m == UDM_GETPOS32) {
          if (lp) *reinterpret_cast<BOOL*>(lp) = error ? TRUE : FALSE;
          return pos;
        }
        return MAKELRESULT(pos, error ? 1 : 0);
      }
      case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(w, reinterpret_cast<HWND>(wp)));
      case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy);
      case UDM_SETBASE: {
        if (wp != 10 && wp != 16) return 0;
        int old = base;
        base = static_cast<int>(wp);
        // The text must follow the base, since ReadBuddy parses it in the current one: 26 turns
        // into "0x1A".
        ShowInBuddy(w);
        return old;
      }
      case UDM_GETBASE: return base;
      case UDM_SETACCEL: {
        if (wp == 0 || !lp) return FALSE;
        const auto* a = reinterpret_cast<const UDACCEL*>(lp);
        // Copies at most 64 entries, so the caller's array is not needed afterwards.
        accel.assign(a, a + std::min<size_t>(wp, 64));
        return TRUE;
      }
      case UDM_GETACCEL: {
        auto* out = reinterpret_cast<UDACCEL*>(lp);
        if (out && wp) std::copy_n(accel.begin(), std::min<size_t>(wp, accel.size()), out);
        // The full count is returned even if fewer entries were copied, so a caller can pass no
        // buffer to learn the size.
        return static_cast<LRESULT>(accel.size());
      }
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlUpDownProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<UpDown>(w, m, wp, lp); }

}  // namespace vxp
