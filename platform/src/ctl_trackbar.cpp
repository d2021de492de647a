// Trackbar ("msctls_trackbar32"): a thumb on a channel over a range, with tick marks. The
// trackbar moves its own thumb on a click or a key, then tells its parent with WM_HSCROLL
// (WM_VSCROLL when vertical) and a TB_* code; TB_ENDTRACK ends each action.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

constexpr int kThumbWidth = 11;
// Pixels kept free at both ends of the channel, so the 11-pixel thumb still fits at either limit:
// centred on pixel 8, it starts at pixel 3.
constexpr int kMargin = 8;

// Geometry is worked out along one axis (Length, PixelOf, PosAt) and across it (Breadth, ThumbTop,
// ThumbLen); the rectangle methods swap x and y at the end when the style is vertical. Painting,
// hit testing and the TBM_ queries share these methods, so they agree on where things are. Handle
// keeps pos within min..max: MoveTo and TBM_SETPOS clamp it, and SetRange clamps it again when the
// range changes.
struct Trackbar : CtlBase {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  // Set by TBM_SETPAGESIZE; until then SetRange recomputes page from the range.
  bool pageSet = false;
  int ticFreq = 1;
  // Kept sorted by TBM_SETTIC, duplicates included. A later range change leaves entries in place,
  // and TickPositions passes over those outside the range.
  std::vector<int> tics;
  int selStart = 0, selEnd = 0;
  int thumbLength = 0;  // 0: from the window
  HWND buddyLow = nullptr, buddyHigh = nullptr;
  bool dragging = false;
  // The button went down on the channel rather than the thumb; its release still owes the parent a
  // TB_ENDTRACK.
  bool paging = false;

  static bool Vertical(HWND w) { return (CtlStyle(w) & TBS_VERT) != 0; }

  // The low end wins: a high end below it becomes equal to it, so max >= min holds afterwards. An
  // unset page is a fifth of the range but at least 1: 0..100 gives 20, 0..3 gives 1. Repainting
  // is left to the caller.
  void SetRange(int lo, int hi) {
    min = lo;
    max = std::max(lo, hi);
    if (!pageSet) page = std::max(1, (max - min) / 5);
    pos = std::clamp(pos, min, max);
  }

  int Length(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    return Vertical(w) ? c.bottom : c.right;
  }
  int Breadth(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    return Vertical(w) ? c.right : c.bottom;
  }
  int ThumbLen(HWND w) const {
    if (thumbLength > 0) return thumbLength;
    // A window 30 across gives 22, cut to 21; one 10 across gives 2, raised to 8.
    return std::clamp(Breadth(w) - 8, 8, 21);
  }
  // The channel's pixel of a position, along the trackbar.
  int PixelOf(HWND w, int p) const {
    int len = Length(w);
    int from = kMargin, to = std::max(from, len - kMargin);
    // An empty range would divide by zero below, so the thumb rests at the start.
    if (max <= min) return from;
    bool reversed = Vertical(w) ? false : (CtlStyle(w) & TBS_REVERSED) != 0;
    // With a length of 200 the channel runs from 8 to 192. Position 25 of 0..100 is 184 * 25 / 100
    // = 46 pixels in, so pixel 54, or 146 when reversed.
    long long off = static_cast<long long>(to - from) * (p - min) / (max - min);
    return reversed ? to - static_cast<int>(off) : from + static_cast<int>(off);
  }
  // The inverse of PixelOf, for dragging. Pixels beyond the channel count as its nearer end.
  int PosAt(HWND w, int pixel) const {
    int len = Length(w);
    // At least one pixel of span, because to - from is the divisor below.
    int from = kMargin, to = std::max(from + 1, len - kMargin);
    long long off = std::clamp(pixel, from, to) - from;
    // Adding half the span rounds to the nearest position. For a channel from 8 to 192 and a range
    // of 0..100, pixel 55 gives (47 * 100 + 92) / 184 = 26.
    int p = min + static_cast<int>((off * (max - min) + (to - from) / 2) / (to - from));
    if (!Vertical(w) && (CtlStyle(w) & TBS_REVERSED)) p = max - (p - min);
    return std::clamp(p, min, max);
  }
  // Places the thumb across the trackbar so that ticks have room beside it. TBS_BOTH is tested
  // first and wins over TBS_TOP. For breadth 30 and thumb 21 the results are 4 for both sides, 7
  // for TBS_TOP and 2 otherwise.
  int ThumbTop(HWND w) const {
    DWORD s = CtlStyle(w);
    int b = Breadth(w), t = ThumbLen(w);
    if (s & TBS_BOTH) return (b - t) / 2;
    if (s & TBS_TOP) return b - t - 2;
    return 2;
  }
  RECT ThumbRect(HWND w) const {
    int at = PixelOf(w, pos), top = ThumbTop(w), t = ThumbLen(w);
    RECT r{at - kThumbWidth / 2, top, at - kThumbWidth / 2 + kThumbWidth, top + t};
    return Vertical(w) ? RECT{r.top, r.left, r.bottom, r.right} : r;
  }
  // Four pixels thick, centred on the thumb, and reaching 2 pixels past the first and last thumb
  // positions.
  RECT ChannelRect(HWND w) const {
    int len = Length(w), top = ThumbTop(w) + ThumbLen(w) / 2 - 2;
    RECT r{kMargin - 2, top, len - kMargin + 2, top + 4};
    return Vertical(w) ? RECT{r.top, r.left, r.bottom, r.right} : r;
  }

  // The position travels in the high word, so just its low 16 bits arrive; a parent with a wider
  // range can read the whole value with TBM_GETPOS. The send is synchronous, so pos must be
  // updated before the call.
  void Tell(HWND w, int code, int p = 0) {
    HWND parent = GetParent(w);
    if (!parent) return;
    SendMessageW(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, p & 0xFFFF),
                 reinterpret_cast<LPARAM>(w));
  }

  // Clamps and repaints but sends nothing; callers follow it with Tell.
  void MoveTo(HWND w, int p) {
    p = std::clamp(p, min, max);
    if (p == pos) return;
    pos = p;
    InvalidateRect(w, nullptr, FALSE);
  }

  // Both ends are listed unless TBS_NOTICKS is set, and the ticks between them lie strictly inside
  // the range. With TBS_AUTOTICKS, 0..100 and a frequency of 30 the result is 0, 30, 60, 90, 100.
  std::vector<int> TickPositions(HWND w) const {
    std::vector<int> out;
    DWORD s = CtlStyle(w);
    if (s & TBS_NOTICKS) return out;
    out.push_back(min);
    if (s & TBS_AUTOTICKS) {
      // The loop counts in 64 bits, so stepping past a max near the top of int cannot wrap round.
      if (ticFreq > 0)
        for (long long p = static_cast<long long>(min) + ticFreq; p < max; p += ticFreq) out.push_back(static_cast<int>(p));
    } else {
      for (int t : tics)
        if (t > min && t < max) out.push_back(t);
    }
    out.push_back(max);
    return out;
  }

  // Drawn from back to front: the thumb must come after the channel, which it covers.
  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLORSTATIC, *this);
    FillRect(dc, &rc, bg);
    bool vert = Vertical(w);
    RECT ch = ChannelRect(w);
    CtlFill(dc, ch, COLOR_WINDOW);
    DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
    DWORD s = CtlStyle(w);
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    int top = ThumbTop(w), t = ThumbLen(w);
    for (int tic : TickPositions(w)) {
      int at = PixelOf(w, tic);
      if (!(s & TBS_TOP) || (s & TBS_BOTH)) {
        int y = top + t + 2;
        if (vert) CtlLine(dc, y, at, y + 3, at, ink);
        else CtlLine(dc, at, y, at, y + 3, ink);
      }
      if (s & (TBS_TOP | TBS_BOTH)) {
        int y = top - 5;
        if (vert) CtlLine(dc, y, at, y + 3, at, ink);
        else CtlLine(dc, at, y, at, y + 3, ink);
      }
    }
    if (!(s & TBS_NOTHUMB)) {
      RECT th = ThumbRect(w);
      CtlRaised(dc, th, dragging);
    }
    if (focused) {
      RECT f = rc;
      DrawFocusRect(dc, &f);
    }
  }

  void Key(HWND w, WPARAM key) {
    int code;
    int next;
    // When reversed, high positions lie to the left, so the left arrow adds a line to keep the
    // thumb moving left. The code sent stays TB_LINEUP.
    bool reversed = !Vertical(w) && (CtlStyle(w) & TBS_REVERSED);
    switch (key) {
      case VK_LEFT:
      case VK_UP:
        code = TB_LINEUP;
        next = reversed ? pos + line : pos - line;
        break;
      case VK_RIGHT:
      case VK_DOWN:
        code = TB_LINEDOWN;
        next = reversed ? pos - line : pos + line;
        break;
      case VK_PRIOR: code = TB_PAGEUP; next = pos - page; break;
      case VK_NEXT: code = TB_PAGEDOWN; next = pos + page; break;
      case VK_HOME: code = TB_TOP; next = min; break;
      case VK_END: code = TB_BOTTOM; next = max; break;
      default: return;
    }
    MoveTo(w, next);
    // Sent even when the thumb was already at its limit and did not move.
    Tell(w, code, pos);
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      // Without this a dialog would take the arrow keys to move the focus between controls.
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        focused = m == WM_SETFOCUS;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        if (GetFocus() != w) SetFocus(w);
        RECT th = ThumbRect(w);
        int x = CtlX(lp), y = CtlY(lp);
        // Captured so that moves and the release arrive even when the pointer has left the window.
        SetCapture(w);
        if (PtInRect(&th, POINT{x, y})) {
          dragging = true;
          InvalidateRect(w, nullptr, FALSE);
          return 0;
        }
        paging = true;
        int at = Vertical(w) ? y : x;
        bool before = at < PixelOf(w, pos);
        // Reversed, the left side holds the higher positions. With pos 50 and page 20, a click
        // left of the thumb gives 30, or 70 when reversed.
        if (!Vertical(w) && (CtlStyle(w) & TBS_REVERSED)) before = !before;
        MoveTo(w, before ? pos - page : pos + page);
        Tell(w, before ? TB_PAGEUP : TB_PAGEDOWN, pos);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (dragging) {
          int p = PosAt(w, Vertical(w) ? CtlY(lp) : CtlX(lp));
          // Several pixels can map to one position; the parent hears of a drag when the position
          // changes, not on every mouse move.
          if (p != pos) {
            MoveTo(w, p);
            Tell(w, TB_THUMBTRACK, pos);
          }
        }
        return 0;
      case WM_LBUTTONUP:
        if (!dragging && !paging) return 0;
        {
          // Remembered here because the flags are cleared before the parent is told.
          bool dragged = dragging;
          dragging = paging = false;  // before the capture goes: WM_CAPTURECHANGED comes at once
          if (GetCapture() == w) ReleaseCapture();
          if (dragged) Tell(w, TB_THUMBPOSITION, pos);
        }
        InvalidateRect(w, nullptr, FALSE);
        Tell(w, TB_ENDTRACK);
        return 0;
      case WM_CAPTURECHANGED:
        // If another window takes the capture, the action stops here with pos where it was; a
        // later button release finds both flags clear and sends nothing.
        dragging = paging = false;
        return 0;
      case WM_KEYDOWN:
        Key(w, wp);
        return 0;
      case WM_KEYUP:
        // The same keys that Key acts on. Auto-repeat sends many key-downs but one key-up, so a
        // held key ends with one TB_ENDTRACK.
        switch (wp) {
          case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
          case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            Tell(w, TB_ENDTRACK);
            return 0;
          default: return 0;
        }
      case TBM_GETPOS: return pos;
      case TBM_GETRANGEMIN: return min;
      case TBM_GETRANGEMAX: return max;
      case TBM_SETPOS:
        // A position set by the program is not reported to the parent.
        pos = std::clamp(static_cast<int>(lp), min, max);
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETRANGE:
        // Each half is sign-extended from 16 bits, so -10..10 works; wider ranges need
        // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        SetRange(static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)));
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETRANGEMIN:
        // A minimum above max pulls max up with it: 150 on 0..100 gives 150..150. TBM_SETRANGEMAX
        // never moves min.
        SetRange(static_cast<int>(lp), max);
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETRANGEMAX:
        SetRange(min, std::max(min, static_cast<int>(lp)));
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETTICFREQ:
        ticFreq = std::max(1, static_cast<int>(wp));
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETTIC: {
        int t = static_cast<int>(lp);
        if (t < min || t > max) return FALSE;
        tics.insert(std::upper_bound(tics.begin(), tics.end(), t), t);
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case TBM_GETTIC:
        // The index counts the ticks set with TBM_SETTIC; the two end ticks that TBM_GETNUMTICS
        // includes are not in this list.
        if (wp >= tics.size()) return -1;
        return tics[wp];
      case TBM_GETTICPOS:
        if (wp >= tics.size()) return -1;
        return PixelOf(w, tics[wp]);
      case TBM_GETNUMTICS:
        if (CtlStyle(w) & TBS_NOTICKS) return 0;
        return static_cast<LRESULT>(TickPositions(w).size());
      // Points into the control's own vector, so it holds only until the ticks next change.
      case TBM_GETPTICS: return tics.empty() ? 0 : reinterpret_cast<LRESULT>(tics.data());
      case TBM_CLEARTICS:
        tics.clear();
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETPAGESIZE: {
        int old = page;
        page = static_cast<int>(lp);
        pageSet = true;
        return old;
      }
      case TBM_GETPAGESIZE: return page;
      case TBM_SETLINESIZE: {
        int old = line;
        line = static_cast<int>(lp);
        return old;
      }
      case TBM_GETLINESIZE: return line;
      case TBM_SETSEL:
        selStart = static_cast<SHORT>(LOWORD(lp));
        selEnd = static_cast<SHORT>(HIWORD(lp));
        if (wp) InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_SETSELSTART:
        selStart = static_cast<int>(lp);
        return 0;
      case TBM_SETSELEND:
        selEnd = static_cast<int>(lp);
        return 0;
      case TBM_GETSELSTART: return selStart;
      case TBM_GETSELEND: return selEnd;
      case TBM_CLEARSEL:
        selStart = selEnd = 0;
        return 0;
      case TBM_GETTHUMBRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = ThumbRect(w);
        return 0;
      case TBM_GETCHANNELRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = ChannelRect(w);
        return 0;
      case TBM_SETTHUMBLENGTH:
        // Zero goes back to the length derived from the window.
        thumbLength = static_cast<int>(wp);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case TBM_GETTHUMBLENGTH: return ThumbLen(w);
      case TBM_SETBUDDY: {
        HWND& slot = wp ? buddyLow : buddyHigh;
        HWND old = slot;
        slot = reinterpret_cast<HWND>(lp);
        return reinterpret_cast<LRESULT>(old);
      }
      case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(wp ? buddyLow : buddyHigh);
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlTrackbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Trackbar>(w, m, wp, lp); }

}  // namespace vxp
