// Tab control ("SysTabControl32"): a row of tabs over a page area. A user's choice asks the
// parent first (TCN_SELCHANGING: a non-zero answer keeps the current tab), then tells it
// (TCN_SELCHANGE); TCM_SETCURSEL from the program notifies nothing.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Keeps a list of tabs with a selected index, and works out their rectangles afresh from text and
// font when painting, a click or a query needs them, so there is no cache to keep in step. Clicks,
// keys and TCM_SETCURFOCUS go through one method that asks the parent, changes the selection and
// reports it; TCM_SETCURSEL, inserting and deleting change the state without asking. The page is
// only drawn as a raised area below the row, and TCM_ADJUSTRECT converts between it and the whole
// control.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct Tab : CtlBase {
  std::vector<TabItem> items;
  // -1 means no tab is selected, as before the first insert and after the selected tab is deleted.
  int cur = -1;
  int focusItem = -1;
  HIMAGELIST images = nullptr;
  int fixedWidth = 0, fixedHeight = 0;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(long long i) const { return i >= 0 && i < Count(); }

  int TabHeight(HWND w) const {
    if (fixedHeight > 0) return fixedHeight;
    return CtlLineHeight(w, *this) + 6;
  }

  // Each tab's rectangle in one row from the left; the selected one stands 2 pixels out.
  std::vector<RECT> Layout(HWND w) const {
    std::vector<RECT> out;
    HDC dc = GetDC(w);
    HGDIOBJ old = dc ? SelectObject(dc, CtlFont(*this)) : nullptr;
    int x = 2, h = TabHeight(w);
    for (const TabItem& it : items) {
      // Text 50 wide gives a tab 62 wide, from 2 to 64, and the next starts at 64; text 10 wide is
      // raised to the minimum of 40. One rectangle is added for each item, even without a DC, so
      // callers can index the result like items.
      int width = fixedWidth > 0 ? fixedWidth : std::max(40, (dc ? CtlTextWidth(dc, it.text) : 0) + 12);
      out.push_back(RECT{x, 2, x + width, 2 + h});
      x += width;
    }
    if (dc) {
      SelectObject(dc, old);
      ReleaseDC(w, dc);
    }
    return out;
  }

  // The user chose tab i.
  void UserSelect(HWND w, int i) {
    // Stops here for -1 and for Count(), which lets the arrow keys pass cur - 1 or cur + 1
    // unchecked; choosing the selected tab again sends nothing.
    if (!Valid(i) || i == cur) return;
    NMHDR nm{};
    // cur changes between the two notices, so a parent that sends TCM_GETCURSEL reads the old tab
    // in TCN_SELCHANGING and the new one in TCN_SELCHANGE.
    if (CtlNotify(w, &nm, TCN_SELCHANGING)) return;
    cur = focusItem = i;
    InvalidateRect(w, nullptr, TRUE);
    NMHDR done{};
    CtlNotify(w, &done, TCN_SELCHANGE);
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLORSTATIC, *this);
    (void)bg;
    CtlFill(dc, rc, COLOR_BTNFACE);
    int h = TabHeight(w);
    RECT body{rc.left, rc.top + h + 2, rc.right, rc.bottom};
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    auto rects = Layout(w);
    bool enabled = IsWindowEnabled(w);
    COLORREF ink = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    for (int i = 0; i < Count(); ++i) {
      RECT r = rects[static_cast<size_t>(i)];
      if (i == cur) {
        // With a tab height of 20, a first tab 2 to 64 across and 2 to 22 down is drawn at 0 to 66
        // and 0 to 23, one pixel into the page. Hit tests use the smaller rectangle.
        InflateRect(&r, 2, 0);
        r.top -= 2;
        r.bottom += 1;
      } else {
        r.top += 0;
      }
      RECT fill = r;
      CtlFill(dc, fill, COLOR_BTNFACE);
      DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
      if (i == cur) {
        // The selected tab opens into the page.
        RECT join{r.left + 1, body.top, r.right - 2, body.top + 2};
        // Paints over the top edge of the page, which was drawn before the tabs and has to stay
        // first.
        CtlFill(dc, join, COLOR_BTNFACE);
      }
      RECT tr = r;
      CtlDrawText(dc, items[static_cast<size_t>(i)].text, tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER, ink);
      if (i == cur && focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
      }
    }
  }

  void Get(const TabItem& it, TCITEMW* out) const {
    if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
      // One place is kept for the ending zero: with room for 5, "General" comes back as "Gene".
      size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(out->cchTextMax) - 1);
      std::copy_n(it.text.data(), n, out->pszText);
      out->pszText[n] = 0;
    }
    if (out->mask & TCIF_IMAGE) out->iImage = it.image;
    if (out->mask & TCIF_PARAM) out->lParam = it.param;
    if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
  }
  static void Set(TabItem& it, const TCITEMW& in) {
    if ((in.mask & TCIF_TEXT) && in.pszText) it.text = in.pszText;
    if (in.mask & TCIF_IMAGE) it.image = in.iImage;
    if (in.mask & TCIF_PARAM) it.param = in.lParam;
    if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        focused = m == WM_SETFOCUS;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case WM_LBUTTONDOWN: {
        auto rects = Layout(w);
        for (int i = 0; i < Count(); ++i)
          if (PtInRect(&rects[static_cast<size_t>(i)], POINT{CtlX(lp), CtlY(lp)})) {
            if ((CtlStyle(w) & TCS_FOCUSONBUTTONDOWN) && GetFocus() != w) SetFocus(w);
            UserSelect(w, i);
            break;
          }
        return 0;
      }
      case WM_LBUTTONUP: {
        NMHDR nm{};
        CtlNotify(w, &nm, NM_CLICK);
        return 0;
      }
      case WM_KEYDOWN:
        if (wp == VK_LEFT) UserSelect(w, cur - 1);
        else if (wp == VK_RIGHT) UserSelect(w, cur + 1);
        else if (wp == VK_HOME) UserSelect(w, 0);
        else if (wp == VK_END) UserSelect(w, Count() - 1);
        return 0;
      case TCM_GETITEMCOUNT: return Count();
      case TCM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(lp);
        // The cast to int turns an index of -1 back into a negative number, which is refused,
        // while one past the end is pulled back so that the tab is appended.
        long long at = static_cast<int>(wp);
        if (!in || at < 0) return -1;
        at = std::min<long long>(at, Count());
        TabItem it;
        Set(it, *in);
        // A tab put in at or before the selected one pushes it up: with cur 1, an insert at 1
        // makes cur 2, still the same tab.
        items.insert(items.begin() + at, std::move(it));
        if (cur < 0) cur = 0;  // the first tab is selected as it comes
        else if (cur >= at && Count() > 1) ++cur;
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(at);
      }
      case TCM_SETITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(lp);
        if (!in || !Valid(static_cast<int>(wp))) return FALSE;
        Set(items[wp], *in);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case TCM_GETITEMW: {
        auto* out = reinterpret_cast<TCITEMW*>(lp);
        if (!out || !Valid(static_cast<int>(wp))) return FALSE;
        Get(items[wp], out);
        return TRUE;
      }
      case TCM_DELETEITEM: {
        long long i = static_cast<int>(wp);
        if (!Valid(i)) return FALSE;
        items.erase(items.begin() + i);
        // Later tabs have moved down by one: with cur 3, deleting 1 makes cur 2. Deleting the
        // selected tab selects no other, and the parent is not told.
        if (cur == i) cur = -1;
        else if (cur > i) --cur;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case TCM_DELETEALLITEMS:
        items.clear();
        cur = focusItem = -1;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      case TCM_GETCURSEL: return cur;
      case TCM_SETCURSEL: {
        long long i = static_cast<int>(wp);
        if (!Valid(i)) return -1;
        int old = cur;
        cur = focusItem = static_cast<int>(i);
        InvalidateRect(w, nullptr, TRUE);
        return old;
      }
      case TCM_GETCURFOCUS: return focusItem >= 0 ? focusItem : cur;
      case TCM_SETCURFOCUS:
        // Unlike TCM_SETCURSEL, this takes the user's path, so the parent is asked and told.
        if (Valid(static_cast<int>(wp))) UserSelect(w, static_cast<int>(wp));
        return 0;
      case TCM_GETITEMRECT: {
        if (!lp || !Valid(static_cast<int>(wp))) return FALSE;
        *reinterpret_cast<RECT*>(lp) = Layout(w)[wp];
        return TRUE;
      }
      case TCM_HITTEST: {
        auto* hit = reinterpret_cast<TCHITTESTINFO*>(lp);
        if (!hit) return -1;
        auto rects = Layout(w);
        for (int i = 0; i < Count(); ++i)
          if (PtInRect(&rects[static_cast<size_t>(i)], POINT{hit->pt.x, hit->pt.y})) {
            hit->flags = TCHT_ONITEMLABEL;
            return i;
          }
        hit->flags = TCHT_NOWHERE;
        return -1;
      }
      case TCM_ADJUSTRECT: {
        // TRUE: a page rectangle to the control's; FALSE: the control's to its page area.
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect) return 0;
        // For a tab height of 20, top is 22: a control of 0, 0, 200, 100 has the page area 4, 26,
        // 196, 96, and the other branch adds the same margins back exactly.
        int top = TabHeight(w) + 2;
        if (wp) {
          rect->left -= 4;
          rect->right += 4;
          rect->bottom += 4;
          rect->top -= top + 4;
        } else {
          rect->left += 4;
          rect->right -= 4;
          rect->bottom -= 4;
          rect->top += top + 4;
        }
        return 0;
      }
      case TCM_SETITEMSIZE: {
        LRESULT old = MAKELRESULT(fixedWidth, fixedHeight);
        // A width or height of 0 goes back to sizing by text or font.
        fixedWidth = LOWORD(lp);
        fixedHeight = HIWORD(lp);
        InvalidateRect(w, nullptr, TRUE);
        return old;
      }
      case TCM_GETROWCOUNT: return 1;
      case TCM_SETIMAGELIST: {
        HIMAGELIST old = images;
        images = reinterpret_cast<HIMAGELIST>(lp);
        return reinterpret_cast<LRESULT>(old);
      }
      case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images);
      case TCM_SETITEMEXTRA: return Count() == 0 ? TRUE : FALSE;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlTabProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Tab>(w, m, wp, lp); }

}  // namespace vxp
