// SCROLLBAR: a range, a page and a position; clicks and keys tell the parent what the user
// asked (WM_HSCROLL / WM_VSCROLL with SB_LINE*, SB_PAGE*, SB_THUMBTRACK, SB_THUMBPOSITION,
// then SB_ENDSCROLL), and the parent moves the bar, as on Windows. Also the scroll bar calls,
// for the control and for a window's standard bars (kept as values).
#include <map>
#include <mutex>

#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Holds scroll state in one value type with two kinds of user: the control window, which keeps its
// own, and a map keyed by window and bar for the standard bars. In the control, painting and mouse
// handling share one measurement, and the parent hears of each request by message; the position
// moves only when a caller sets it. The public calls pass SB_CTL on to the window with
// SendMessageW and otherwise work on the map under its lock. A write to the range or position ends
// in a clamp, on which the thumb arithmetic relies.
struct ScrollValues {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = ESB_ENABLE_BOTH;
  bool shown = true;

  // The highest position leaves a full page in view: 0 to 100 with page 10 stops at 91, while page
  // 0 or 1 reaches 100. Widening page before the subtraction keeps 0 - 1 from wrapping as
  // unsigned, and a page larger than the range gives min, so Clamp has its bounds in order.
  int MaxPos() const {
    long long top = static_cast<long long>(max) - std::max<long long>(static_cast<long long>(page) - 1, 0);
    return static_cast<int>(std::max<long long>(top, min));
  }
  void Clamp() { pos = std::clamp(pos, min, MaxPos()); }
  // Range goes first because the page is limited by the new span, and the clamp comes last because
  // it needs all three. With range 0 to 9 and page 50 the page becomes 10, and 0 is the only
  // position left. Fields not named in fMask keep their values.
  void Apply(const SCROLLINFO& si) {
    if (si.fMask & SIF_RANGE) {
      min = si.nMin;
      max = std::max(si.nMin, si.nMax);
    }
    if (si.fMask & SIF_PAGE) {
      long long span = static_cast<long long>(max) - min + 1;
      page = static_cast<UINT>(std::min<long long>(si.nPage, span));
    }
    if (si.fMask & SIF_POS) pos = si.nPos;
    Clamp();
  }
  void Fill(SCROLLINFO* si) const {
    if (si->fMask & SIF_RANGE) {
      si->nMin = min;
      si->nMax = max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = page;
    if (si->fMask & SIF_POS) si->nPos = pos;
    // nTrackPos is the last field, and the shorter struct that GoodInfoSize accepts ends before
    // it, so writing there would run past the caller's memory.
    if ((si->fMask & SIF_TRACKPOS) && si->cbSize >= sizeof(SCROLLINFO)) si->nTrackPos = trackPos;
  }
};

bool GoodInfoSize(UINT size) { return size == sizeof(SCROLLINFO) || size == sizeof(SCROLLINFO) - sizeof(int); }

enum Part { kNone, kArrowLow, kTrackLow, kThumb, kTrackHigh, kArrowHigh };

struct ScrollBar : CtlBase {
  ScrollValues v;
  Part tracking = kNone;
  int grab = 0;  // the mouse's offset into the thumb while dragging

  static bool Vertical(HWND w) { return (CtlStyle(w) & SBS_VERT) != 0; }

  struct Geometry {
    int length, thickness, arrow, thumbStart, thumbSize;
  };
  // A bar 200 long and 16 thick has 16 pixel arrows and a 168 pixel track; with range 0 to 99,
  // page 10 and position 45 the thumb is 168 * 10 / 100 = 16 long and starts at 16 + 152 * 45 / 90
  // = 92. Nothing is cached, so painting and hit tests follow a change of size or values.
  Geometry Measure(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    bool vert = Vertical(w);
    Geometry g{};
    g.length = vert ? c.bottom : c.right;
    g.thickness = vert ? c.right : c.bottom;
    g.arrow = std::min(g.thickness, g.length / 2);
    int track = std::max(0, g.length - 2 * g.arrow);
    long long span = static_cast<long long>(v.max) - v.min + 1;
    g.thumbSize = v.page ? static_cast<int>(std::max<long long>(8, track * static_cast<long long>(v.page) / std::max<long long>(span, 1)))
                         : std::min(g.thickness, track);
    if (g.thumbSize > track) g.thumbSize = track;
    int spanPos = v.MaxPos() - v.min;
    g.thumbStart = g.arrow + (spanPos > 0 ? static_cast<int>(static_cast<long long>(track - g.thumbSize) * (v.pos - v.min) / spanPos) : 0);
    return g;
  }

  Part HitTest(HWND w, LPARAM lp) const {
    Geometry g = Measure(w);
    int at = Vertical(w) ? CtlY(lp) : CtlX(lp);
    if (at < 0 || at >= g.length) return kNone;
    if (at < g.arrow) return kArrowLow;
    if (at >= g.length - g.arrow) return kArrowHigh;
    if (at < g.thumbStart) return kTrackLow;
    if (at < g.thumbStart + g.thumbSize) return kThumb;
    return kTrackHigh;
  }

  // The bar's own handle goes in lParam so the parent can tell it from others. The position is cut
  // to 16 bits, so 70000 arrives as 4464; during a drag the full value is in trackPos, readable
  // with SIF_TRACKPOS.
  void Tell(HWND w, int code, int pos = 0) {
    HWND parent = GetParent(w);
    if (!parent) return;
    SendMessageW(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos & 0xFFFF),
                 reinterpret_cast<LPARAM>(w));
  }

  // Runs the thumb arithmetic of Measure backwards. In its example the thumb can travel 152
  // pixels, so a thumb start of 92 gives 76 * 90 / 152 = 45. Subtracting grab keeps the thumb from
  // jumping to the pointer, and the clamp holds the result in range when the pointer leaves the
  // bar.
  int PosAt(HWND w, int at) const {
    Geometry g = Measure(w);
    int track = g.length - 2 * g.arrow - g.thumbSize;
    if (track <= 0) return v.min;
    long long off = std::clamp(at - grab - g.arrow, 0, track);
    return v.min + static_cast<int>(off * (v.MaxPos() - v.min) / track);
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    bool vert = Vertical(w);
    bool enabled = IsWindowEnabled(w) && v.disabled != ESB_DISABLE_BOTH;
    Geometry g = Measure(w);
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLORSCROLLBAR, *this);
    (void)bg;
    CtlFill(dc, rc, COLOR_SCROLLBAR);
    auto box = [&](int from, int to) {
      return vert ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
    };
    RECT low = box(0, g.arrow), high = box(g.length - g.arrow, g.length);
    CtlRaised(dc, low, tracking == kArrowLow);
    CtlRaised(dc, high, tracking == kArrowHigh);
    COLORREF lowInk = enabled && !(v.disabled & ESB_DISABLE_LTUP) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF highInk = enabled && !(v.disabled & ESB_DISABLE_RTDN) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    CtlArrow(dc, low, vert ? 0 : 2, lowInk);
    CtlArrow(dc, high, vert ? 1 : 3, highInk);
    // The thumb appears only if the bar is enabled and there is somewhere to scroll. It is drawn
    // from pos, not trackPos, so during a drag it stays put until the parent sets the position.
    if (enabled && g.thumbSize > 0 && v.MaxPos() > v.min) CtlRaised(dc, box(g.thumbStart, g.thumbStart + g.thumbSize));
    if (focused) {
      RECT f = box(g.thumbStart, g.thumbStart + g.thumbSize);
      InflateRect(&f, -2, -2);
      DrawFocusRect(dc, &f);
    }
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        focused = m == WM_SETFOCUS;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      // The class asks for double clicks, so the second of two quick presses arrives as
      // WM_LBUTTONDBLCLK; treating it as a press keeps fast clicking from losing steps.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(w) || v.disabled == ESB_DISABLE_BOTH) return 0;
        if (CtlStyle(w) & WS_TABSTOP) SetFocus(w);
        Part part = HitTest(w, lp);
        if (part == kNone) return 0;
        tracking = part;
        SetCapture(w);
        InvalidateRect(w, nullptr, FALSE);
        switch (part) {
          case kArrowLow:
            if (!(v.disabled & ESB_DISABLE_LTUP)) Tell(w, SB_LINEUP);
            break;
          case kArrowHigh:
            if (!(v.disabled & ESB_DISABLE_RTDN)) Tell(w, SB_LINEDOWN);
            break;
          case kTrackLow: Tell(w, SB_PAGEUP); break;
          case kTrackHigh: Tell(w, SB_PAGEDOWN); break;
          case kThumb: {
            Geometry g = Measure(w);
            grab = (Vertical(w) ? CtlY(lp) : CtlX(lp)) - g.thumbStart;
            v.trackPos = v.pos;
            break;
          }
          default: break;
        }
        return 0;
      }
      case WM_MOUSEMOVE:
        if (tracking == kThumb) {
          int pos = PosAt(w, Vertical(w) ? CtlY(lp) : CtlX(lp));
          if (pos != v.trackPos) {
            // Stored before the parent is told, because a parent that asks for SIF_TRACKPOS while
            // handling SB_THUMBTRACK must read the new value.
            v.trackPos = pos;
            Tell(w, SB_THUMBTRACK, pos);
          }
        }
        return 0;
      case WM_LBUTTONUP: {
        if (tracking == kNone) return 0;
        // Kept aside because tracking is cleared at once, and ReleaseCapture sends
        // WM_CAPTURECHANGED, whose case clears it as well.
        Part was = tracking;
        tracking = kNone;
        if (GetCapture() == w) ReleaseCapture();
        if (was == kThumb) Tell(w, SB_THUMBPOSITION, v.trackPos);
        Tell(w, SB_ENDSCROLL);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      }
      // Losing capture drops the press: a later button up finds kNone and tells the parent
      // nothing.
      case WM_CAPTURECHANGED:
        tracking = kNone;
        return 0;
      case WM_KEYDOWN: {
        // SB_LINEUP is 0, so the mark for a key without a meaning has to be negative.
        int code = -1;
        switch (wp) {
          case VK_LEFT:
          case VK_UP: code = SB_LINEUP; break;
          case VK_RIGHT:
          case VK_DOWN: code = SB_LINEDOWN; break;
          case VK_PRIOR: code = SB_PAGEUP; break;
          case VK_NEXT: code = SB_PAGEDOWN; break;
          case VK_HOME: code = SB_TOP; break;
          case VK_END: code = SB_BOTTOM; break;
          default: break;
        }
        if (code < 0 || !IsWindowEnabled(w)) return 0;
        Tell(w, code);
        Tell(w, SB_ENDSCROLL);
        return 0;
      }
      case SBM_SETPOS: {
        int old = v.pos;
        v.pos = static_cast<int>(wp);
        v.Clamp();
        if (lp) InvalidateRect(w, nullptr, FALSE);
        return old;
      }
      case SBM_GETPOS: return v.pos;
      case SBM_SETRANGE:
      case SBM_SETRANGEREDRAW: {
        int old = v.pos;
        v.min = static_cast<int>(wp);
        v.max = std::max(v.min, static_cast<int>(lp));
        v.Clamp();
        if (m == SBM_SETRANGEREDRAW) InvalidateRect(w, nullptr, FALSE);
        return old;
      }
      case SBM_GETRANGE:
        if (wp) *reinterpret_cast<int*>(wp) = v.min;
        if (lp) *reinterpret_cast<int*>(lp) = v.max;
        return 0;
      case SBM_ENABLE_ARROWS: {
        UINT next = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
        if (next == v.disabled) return FALSE;
        v.disabled = next;
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
        if (!si || !GoodInfoSize(si->cbSize)) return v.pos;
        v.Apply(*si);
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return v.pos;
      }
      case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lp);
        if (!si || !GoodInfoSize(si->cbSize)) return FALSE;
        v.Fill(si);
        return TRUE;
      }
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

// A window's standard bars: values only.
std::mutex g_barsLock;
// Callers must hold g_barsLock for the call and for as long as they use an entry from the map.
std::map<std::pair<HWND, int>, ScrollValues>& Bars() {
  static std::map<std::pair<HWND, int>, ScrollValues> bars;
  return bars;
}

// SB_BOTH is refused here, so calls that accept it test for it themselves.
bool GoodBar(HWND window, int bar) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

LRESULT CtlScrollBarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<ScrollBar>(w, m, wp, lp); }

}  // namespace vxp

using vxp::Bars;
using vxp::g_barsLock;
using vxp::GoodBar;

VXP_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!GoodBar(window, bar) || !info || !vxp::GoodInfoSize(info->cbSize)) return 0;
  // Control messages are sent before the lock is taken: a window procedure can call back into
  // these functions, and a std::mutex must not be locked twice by one thread.
  if (bar == SB_CTL)
    return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                         reinterpret_cast<LPARAM>(info)));
  std::lock_guard<std::mutex> g(g_barsLock);
  // The first write creates the entry with the defaults, 0 to 100 at position 0; fields not set
  // stay so.
  auto& v = Bars()[{window, bar}];
  v.Apply(*info);
  return v.pos;
}

VXP_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!GoodBar(window, bar) || !info || !vxp::GoodInfoSize(info->cbSize)) return FALSE;
  if (bar == SB_CTL)
    return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  std::lock_guard<std::mutex> g(g_barsLock);
  auto it = Bars().find({window, bar});
  // Reading creates nothing, so a bar that was never set is told apart from one at its defaults.
  if (it == Bars().end()) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  it->second.Fill(info);
  return TRUE;
}

VXP_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  if (!GoodBar(window, bar)) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  std::lock_guard<std::mutex> g(g_barsLock);
  auto& v = Bars()[{window, bar}];
  int old = v.pos;
  v.pos = pos;
  v.Clamp();
  return old;
}

VXP_API int GetScrollPos(HWND window, int bar) {
  if (!GoodBar(window, bar)) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
  std::lock_guard<std::mutex> g(g_barsLock);
  auto it = Bars().find({window, bar});
  return it == Bars().end() ? 0 : it->second.pos;
}

VXP_API BOOL SetScrollRange(HWND window, int bar, int min_pos, int max_pos, BOOL redraw) {
  if (!GoodBar(window, bar)) return FALSE;
  // The width must fit an int, so -2000000000 to 2000000000, which is 4000000000 wide, is refused;
  // the subtraction is done in 64 bits so that it cannot overflow itself.
  if (static_cast<long long>(max_pos) - min_pos > 0x7FFFFFFFLL) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return FALSE;
  }
  if (bar == SB_CTL) {
    SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min_pos), max_pos);
    return TRUE;
  }
  std::lock_guard<std::mutex> g(g_barsLock);
  auto& v = Bars()[{window, bar}];
  v.min = min_pos;
  v.max = std::max(min_pos, max_pos);
  v.Clamp();
  return TRUE;
}

VXP_API BOOL GetScrollRange(HWND window, int bar, LPINT min_pos, LPINT max_pos) {
  if (!GoodBar(window, bar) || !min_pos || !max_pos) return FALSE;
  if (bar == SB_CTL) {
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min_pos), reinterpret_cast<LPARAM>(max_pos));
    return TRUE;
  }
  std::lock_guard<std::mutex> g(g_barsLock);
  auto it = Bars().find({window, bar});
  *min_pos = it == Bars().end() ? 0 : it->second.min;
  *max_pos = it == Bars().end() ? 0 : it->second.max;
  return TRUE;
}

VXP_API BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  if (!GoodBar(window, static_cast<int>(bar)) && bar != SB_BOTH) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0));
  std::lock_guard<std::mutex> g(g_barsLock);
  for (int b : {SB_HORZ, SB_VERT})
    if (bar == SB_BOTH || static_cast<int>(bar) == b) Bars()[{window, b}].disabled = arrows & ESB_DISABLE_BOTH;
  return TRUE;
}

VXP_API BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (bar == SB_BOTH) {
    if (!IsWindow(window)) return FALSE;
  } else if (!GoodBar(window, bar)) {
    return FALSE;
  }
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  std::lock_guard<std::mutex> g(g_barsLock);
  for (int b : {SB_HORZ, SB_VERT})
    if (bar == SB_BOTH || bar == b) Bars()[{window, b}].shown = show != 0;
  return TRUE;
}
