// BUTTON: push buttons, check boxes, three-state boxes, radio buttons (the automatic ones
// uncheck the rest of their group), group boxes and owner-drawn buttons.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Runs every kind of button from one state object, with the kind read from the window style as
// each message arrives. Mouse, space bar and BM_CLICK input all end in Clicked, which updates the
// check mark of automatic types and then notifies the parent. SetPushed and SetCheck change the
// state and invalidate the window, and Paint later draws from that state. A press lives in
// tracking or spaceDown, and these are cleared before Clicked runs, so that messages arriving
// meanwhile find the press already over.
constexpr int kBox = 13;  // check box and radio circle size

struct Button : CtlBase {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed (mouse held inside, or space held)
  bool tracking = false;  // mouse held since a button-down on us
  // Set by the space key going down here, so a key-up whose press began in another window is not a
  // click.
  bool spaceDown = false;
  // Belongs to the program: it is drawn but not deleted here, and BM_SETIMAGE hands the previous
  // one back.
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;

  // The type is a number in the low style bits, not a set of flags, so compare it for equality.
  static UINT Type(HWND w) { return CtlStyle(w) & BS_TYPEMASK; }
  static bool IsCheck(UINT t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
  }
  static bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

  // Repeated calls with the same value do nothing, so mouse moves and key repeat cause no extra
  // notifications or repaints. The field changes before the parent is told, so a BM_GETSTATE from
  // its handler sees the new state.
  void SetPushed(HWND w, bool on) {
    if (pushed == on) return;
    pushed = on;
    if (CtlStyle(w) & BS_NOTIFY) CtlCommand(w, on ? BN_HILITE : BN_UNHILITE);
    InvalidateRect(w, nullptr, FALSE);
  }

  // The automatic types change their check, then the parent hears BN_CLICKED.
  void Clicked(HWND w) {
    UINT t = Type(w);
    if (t == BS_AUTOCHECKBOX) {
      SetCheck(w, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (t == BS_AUTO3STATE) {
      // Cycles unchecked, checked, indeterminate, then unchecked again.
      SetCheck(w, check == BST_UNCHECKED ? BST_CHECKED
                  : check == BST_CHECKED ? BST_INDETERMINATE
                                         : BST_UNCHECKED);
    } else if (t == BS_AUTORADIOBUTTON) {
      // The group is settled before BN_CLICKED goes out, so the parent's handler can read the
      // final choice.
      UncheckGroup(w);
      SetCheck(w, BST_CHECKED);
    }
    // Keep this last: the parent's handler may destroy the button, and nothing here touches the
    // object afterwards.
    CtlCommand(w, BN_CLICKED);
  }

  void SetCheck(HWND w, UINT value) {
    UINT t = Type(w);
    if (!IsCheck(t) && !IsRadio(t)) return;
    // Two-state and radio types have no third state, so indeterminate becomes checked.
    // Out-of-range values do too: 7 is stored as BST_CHECKED.
    if (value == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) value = BST_CHECKED;
    if (value > BST_INDETERMINATE) value = BST_CHECKED;
    if (check == value) return;
    check = value;
    InvalidateRect(w, nullptr, FALSE);
  }

  // The other automatic radio buttons of the group, as the dialog manager walks it.
  static void UncheckGroup(HWND w) {
    HWND parent = GetParent(w);
    if (!parent) return;
    HWND at = w;
    // The walk normally ends when it comes round to w; the bound stops it if the group never leads
    // back there.
    for (int guard = 0; guard < 4096; ++guard) {
      at = GetNextDlgGroupItem(parent, at, FALSE);
      if (!at || at == w) break;
      // The low style bits mean something else in other window classes, so the control must also
      // answer that it is a radio button. BM_SETCHECK changes the mark without a BN_CLICKED.
      if ((CtlStyle(at) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessageW(at, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        SendMessageW(at, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    DWORD style = CtlStyle(w);
    UINT t = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(w);
    // The parent draws everything, including the focus mark, so no drawing of ours follows.
    if (t == BS_OWNERDRAW) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_BUTTON;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                     (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = w;
      di.hDC = dc;
      di.rcItem = rc;
      SelectObject(dc, CtlFont(*this));
      if (HWND parent = GetParent(w))
        SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      return;
    }
    // Check boxes and radio buttons with BS_PUSHLIKE take the push button look but keep their
    // check behaviour.
    bool push = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || t == BS_USERBUTTON ||
                ((IsCheck(t) || IsRadio(t)) && (style & BS_PUSHLIKE));
    HBRUSH bg = CtlColors(w, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, *this);
    COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    std::u16string text = CtlText(w);
    if (push) {
      // A push-like check or radio button stays down while checked; a plain push button is down
      // only during a press.
      bool down = pushed || (check == BST_CHECKED && t != BS_PUSHBUTTON && t != BS_DEFPUSHBUTTON);
      RECT r = rc;
      CtlFill(dc, r, COLOR_BTNFACE);
      if (t == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
      }
      if (down) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      }
      RECT tr = rc;
      if (down) OffsetRect(&tr, 1, 1);
      // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask here: both bits or
      // neither give centred text.
      UINT h = style & BS_CENTER;
      UINT fmt = DT_SINGLELINE | DT_VCENTER |
                 (h == BS_LEFT ? DT_LEFT : h == BS_RIGHT ? DT_RIGHT : DT_CENTER);
      if (style & BS_MULTILINE) fmt = (fmt & ~static_cast<UINT>(DT_SINGLELINE)) | DT_WORDBREAK;
      InflateRect(&tr, -4, -2);
      // A drawn image replaces the text; the text is the fallback when DrawImage returns false.
      if (!DrawImage(dc, tr)) CtlDrawText(dc, text, tr, fmt, fg);
      if (focused) {
        RECT f = rc;
        InflateRect(&f, -4, -4);
        DrawFocusRect(dc, &f);
      }
      return;
    }
    if (t == BS_GROUPBOX) {
      // A group box lies over its controls: it draws its frame and label only.
      HGDIOBJ old = SelectObject(dc, CtlFont(*this));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      RECT frame = rc;
      // The frame starts half a text line down, so its top edge runs through the middle of the
      // label: 8 pixels down for a 16-pixel font.
      frame.top += tm.tmHeight / 2;
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      if (!text.empty()) {
        int width = CtlTextWidth(dc, text);
        // The label's background wipes the frame line behind the text. For text 40 wide at left 0
        // it covers 7 to 51, two pixels clear on each side, and it stops short of the right edge
        // in a narrow box.
        RECT label{rc.left + 7, rc.top, std::min<LONG>(rc.left + 9 + width + 2, rc.right - 2),
                   rc.top + tm.tmHeight};
        FillRect(dc, &label, bg);
        label.left += 2;
        CtlDrawText(dc, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP, fg);
      }
      SelectObject(dc, old);
      return;
    }
    FillRect(dc, &rc, bg);
    // Check box or radio button: the mark at the left (right with BS_LEFTTEXT), text beside.
    bool right = (style & BS_LEFTTEXT) != 0;
    // Centres the 13-pixel mark: in a client 20 high it spans 3 to 16.
    int top = (rc.top + rc.bottom - kBox) / 2;
    RECT box{right ? rc.right - kBox : rc.left, top, right ? rc.right : rc.left + kBox, top + kBox};
    if (IsRadio(t)) {
      HBRUSH white = GetSysColorBrush(pushed ? COLOR_BTNFACE : COLOR_WINDOW);
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ ob = SelectObject(dc, white);
      HGDIOBJ op = SelectObject(dc, shadow);
      Ellipse(dc, box.left, box.top, box.right, box.bottom);
      if (check == BST_CHECKED) {
        HBRUSH dot = CreateSolidBrush(enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
        SelectObject(dc, dot);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
        // The dot brush must leave the DC before it can be deleted; the same holds for the pen
        // below.
        SelectObject(dc, white);
        DeleteObject(dot);
      }
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(shadow);
    } else {
      RECT in = box;
      CtlFill(dc, in, (pushed || check == BST_INDETERMINATE || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
      DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT);
      if (check != BST_UNCHECKED) {
        COLORREF mark = (check == BST_INDETERMINATE || !enabled) ? GetSysColor(COLOR_BTNSHADOW)
                                                                 : GetSysColor(COLOR_WINDOWTEXT);
        // Three copies of the tick, each a pixel lower, make strokes three pixels thick.
        for (int d = 0; d < 3; ++d) {
          CtlLine(dc, box.left + 3, box.top + 5 + d, box.left + 5, box.top + 7 + d, mark);
          CtlLine(dc, box.left + 5, box.top + 7 + d, box.left + 10, box.top + 2 + d, mark);
        }
      }
    }
    RECT tr = rc;
    if (right) {
      tr.right = box.left - 4;
    } else {
      tr.left = box.right + 4;
    }
    UINT fmt = DT_SINGLELINE | DT_VCENTER | (right ? DT_RIGHT : DT_LEFT);
    if (style & BS_MULTILINE) fmt = DT_WORDBREAK | (right ? DT_RIGHT : DT_LEFT);
    CtlDrawText(dc, text, tr, fmt, fg);
    if (focused && !text.empty()) {
      HGDIOBJ old = SelectObject(dc, CtlFont(*this));
      // DT_CALCRECT writes the measured size into its rectangle, so it gets a copy. The focus
      // frame is then centred on that height: 14 in a client of 20 gives 2 to 18.
      RECT calc = tr;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, fmt | DT_CALCRECT);
      int h = calc.bottom - calc.top;
      RECT f{tr.left - 1, (rc.top + rc.bottom - h) / 2 - 1,
             std::min<LONG>(calc.right + 1, rc.right), (rc.top + rc.bottom + h) / 2 + 1};
      DrawFocusRect(dc, &f);
      SelectObject(dc, old);
    }
  }

  // Draws the bitmap unscaled, centred in r: 16 wide in 4 to 76 starts at 32. False means nothing
  // was drawn.
  bool DrawImage(HDC dc, const RECT& r) {
    if (!image || imageType != IMAGE_BITMAP) return false;
    HBITMAP bmp = reinterpret_cast<HBITMAP>(image);
    BITMAP info{};
    if (!GetObjectW(bmp, sizeof info, &info)) return false;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return false;
    HBITMAP old = SelectObject(mem, bmp);
    int x = (r.left + r.right - info.bmWidth) / 2, y = (r.top + r.bottom - info.bmHeight) / 2;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return true;
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // The handling shared by the controls comes first; when it takes the message, r is already the
    // answer.
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    UINT t = Type(w);
    switch (m) {
      case WM_GETDLGCODE:
        switch (t) {
          case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
          case BS_PUSHBUTTON:
          case BS_PUSHBOX:
          case BS_USERBUTTON:
          case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
          case BS_RADIOBUTTON:
          case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
          case BS_GROUPBOX: return DLGC_STATIC;
          default: return DLGC_BUTTON;
        }
      case WM_NCHITTEST:
        // Lets the mouse through to the controls the box surrounds.
        if (t == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcW(w, m, wp, lp);
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, m == WM_PRINTCLIENT ? wp : wp);
        return 0;
      case WM_SETTEXT:
        r = DefWindowProcW(w, m, wp, lp);
        InvalidateRect(w, nullptr, TRUE);
        return r;
      case WM_LBUTTONDBLCLK:
        // These buttons report the double click instead of a second press. tracking stays false,
        // so the button-up that follows does nothing.
        if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON || t == BS_OWNERDRAW ||
            (CtlStyle(w) & BS_NOTIFY)) {
          CtlCommand(w, BN_DOUBLECLICKED);
          return 0;
        }
        [[fallthrough]];
      case WM_LBUTTONDOWN:
        if (t == BS_GROUPBOX) return 0;
        if (GetFocus() != w) SetFocus(w);
        SetCapture(w);
        tracking = true;
        SetPushed(w, true);
        return 0;
      case WM_MOUSEMOVE:
        if (tracking) {
          RECT c;
          GetClientRect(w, &c);
          // Dragging off the button raises it and dragging back presses it again, while tracking
          // stays set.
          SetPushed(w, PtInRect(&c, POINT{CtlX(lp), CtlY(lp)}));
        }
        return 0;
      case WM_LBUTTONUP: {
        if (!tracking) return 0;
        // Cleared before the capture is released, because WM_CAPTURECHANGED would otherwise treat
        // the press as cancelled.
        tracking = false;
        RECT c;
        GetClientRect(w, &c);
        bool inside = PtInRect(&c, POINT{CtlX(lp), CtlY(lp)});
        SetPushed(w, false);
        if (GetCapture() == w) ReleaseCapture();
        if (inside) Clicked(w);
        return 0;
      }
      case WM_CAPTURECHANGED:
        // The capture went elsewhere in the middle of a press: the button comes up without a
        // click.
        if (tracking) {
          tracking = false;
          SetPushed(w, false);
        }
        return 0;
      case WM_KEYDOWN:
        if (wp == VK_SPACE && t != BS_GROUPBOX) {
          spaceDown = true;
          SetPushed(w, true);
          return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
      case WM_KEYUP:
        if (wp == VK_SPACE && spaceDown) {
          spaceDown = false;
          SetPushed(w, false);
          Clicked(w);
          return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
      case WM_SETFOCUS:
        focused = true;
        InvalidateRect(w, nullptr, FALSE);
        if (CtlStyle(w) & BS_NOTIFY) CtlCommand(w, BN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        focused = false;
        // Losing the focus abandons any press, so a later key-up or button-up finds nothing to
        // finish.
        spaceDown = false;
        if (tracking && GetCapture() == w) ReleaseCapture();
        tracking = false;
        pushed = false;
        InvalidateRect(w, nullptr, FALSE);
        if (CtlStyle(w) & BS_NOTIFY) CtlCommand(w, BN_KILLFOCUS);
        return 0;
      case BM_GETCHECK: return (IsCheck(t) || IsRadio(t)) ? check : BST_UNCHECKED;
      case BM_SETCHECK:
        SetCheck(w, static_cast<UINT>(wp));
        return 0;
      case BM_GETSTATE:
        return ((IsCheck(t) || IsRadio(t)) ? check : 0) | (pushed ? BST_PUSHED : 0) |
               (focused ? BST_FOCUS : 0);
      case BM_SETSTATE:
        SetPushed(w, wp != 0);
        return 0;
      case BM_SETSTYLE: {
        DWORD style = CtlStyle(w);
        // Only the low word holds button styles; the high word keeps window bits such as
        // WS_VISIBLE. 0x50010001 with wParam 0 becomes 0x50010000.
        DWORD next = (style & 0xFFFF0000u) | (static_cast<DWORD>(wp) & 0xFFFFu);
        if (next != style) SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(next));
        if (lp) InvalidateRect(w, nullptr, TRUE);
        return 0;
      }
      case BM_CLICK: {
        // As a click would: the button-down and button-up at the client's corner.
        if (!IsWindowEnabled(w)) return 0;
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        // An lParam of 0 is the point (0,0), inside any client that is not empty, so the release
        // counts as a click.
        SendMessageW(w, WM_LBUTTONUP, 0, 0);
        return 0;
      }
      case BM_SETIMAGE: {
        HANDLE old = image;
        // Any other image type leaves the current image in place.
        if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
        image = reinterpret_cast<HANDLE>(lp);
        imageType = static_cast<UINT>(wp);
        InvalidateRect(w, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
      }
      case BM_GETIMAGE: return wp == imageType ? reinterpret_cast<LRESULT>(image) : 0;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Button>(w, m, wp, lp); }

}  // namespace vxp
