// LISTBOX (and "ComboLBox", the list a combo box drops): strings or owner data, sorted or
// not, single or multiple selection, owner-drawn fixed or variable items. LBN_SELCHANGE
// answers a selection by the user only, never one by the program.
#include "platform/src/ctl_combo.h"
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Holds the items, selection and scroll position of one list window and answers its messages
// through Handle, which CtlProc calls with the window's own ListBox. Messages from the program
// change items and cur directly, while mouse and keyboard choices go through UserPick, which
// records a change in changedByUser so that the calling handler can decide whether to notify.
// Painting, hit testing and scrolling all lay items out downwards from top with Height.
// WM_NCCREATE must store combo before WM_CREATE measures, because combo decides who is asked to
// measure, compare and draw, and who is notified.
struct ListBox : CtlBase {
  std::vector<CtlListItem> items;
  int cur = -1;  // the selection of a single-selection list; the caret of a multiple one
  // The fixed end of a Shift range in a multiple-selection list; -1 when there is none.
  int anchor = -1;
  // Index of the item drawn at y = 0. Scrolling moves by whole items, so no pixel offset is kept.
  int top = 0;
  int fixedHeight = 0;  // 0: from the font
  // Keeps WM_MEASUREITEM for a fixed-height list to a single request.
  bool measured = false;
  HWND combo = nullptr;  // the combo box this list belongs to
  // True from button down until button up or loss of capture; mouse moves pick items only while it
  // is set.
  bool tracking = false;
  // Lets a whole mouse drag end in one LBN_SELCHANGE: picks set it, and the button release reads
  // and clears it.
  bool changedByUser = false;
  int extent = 0, columnWidth = 0;
  // Handed to the owner in WM_COMPAREITEM. The comparison of strings takes no locale, so changing
  // this does not reorder a list that has strings.
  LCID locale = 0x0409;

  static DWORD Style(HWND w) { return CtlStyle(w); }
  bool OwnerDraw(HWND w) const { return (Style(w) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool Variable(HWND w) const { return (Style(w) & LBS_OWNERDRAWVARIABLE) != 0; }
  // An owner-drawn list without LBS_HASSTRINGS keeps only the caller's value in data. Insert,
  // Find, Compare and LB_GETTEXT all branch on this, so they must agree on which field is filled.
  bool HasStrings(HWND w) const { return !OwnerDraw(w) || (Style(w) & LBS_HASSTRINGS); }
  bool Multi(HWND w) const { return (Style(w) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool Notifies(HWND w) const { return combo || (Style(w) & LBS_NOTIFY); }
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(long long i) const { return i >= 0 && i < Count(); }

  // Who draws and measures owner-drawn items, and under which id and kind.
  HWND Owner(HWND w) const { return combo ? GetParent(combo) : GetParent(w); }
  UINT OwnerType() const { return combo ? ODT_COMBOBOX : ODT_LISTBOX; }
  UINT OwnerId(HWND w) const { return static_cast<UINT>(GetDlgCtrlID(combo ? combo : w)); }
  HWND OwnerItem(HWND w) const { return combo ? combo : w; }

  // A combo box hears of each code through a direct WM_COMMAND, whatever the list's LBS_NOTIFY
  // style says. A standalone list needs that style for the three selection codes below.
  void Notify(HWND w, UINT code) {
    if (combo) {
      SendMessageW(combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), static_cast<int>(code)),
                   reinterpret_cast<LPARAM>(w));
      return;
    }
    if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) {
      if (!(Style(w) & LBS_NOTIFY)) return;
    }
    CtlCommand(w, code);
  }

  int DefaultHeight(HWND w) {
    if (fixedHeight > 0) return fixedHeight;
    return CtlLineHeight(w, *this);
  }
  int Height(HWND w, int i) {
    // A stored height of 0 means none was set, so the default applies. An invalid index also falls
    // through to the default, which lets callers ask for a height in an empty list.
    if (Variable(w) && Valid(i) && items[static_cast<size_t>(i)].height > 0) return items[static_cast<size_t>(i)].height;
    return DefaultHeight(w);
  }

  void MeasureFixed(HWND w) {
    // The flag is set before the message goes out, so a nested call made while the owner is
    // answering returns here.
    if (measured || !(Style(w) & LBS_OWNERDRAWFIXED)) return;
    measured = true;
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = OwnerType();
    mi.CtlID = OwnerId(w);
    mi.itemID = 0;
    // The font's line height is the starting value, so an owner that leaves the structure alone
    // gets ordinary text rows.
    mi.itemHeight = static_cast<UINT>(CtlLineHeight(w, *this));
    RECT c;
    GetClientRect(w, &c);
    mi.itemWidth = static_cast<UINT>(c.right);
    if (HWND o = Owner(w)) SendMessageW(o, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // The answer is held to 1..255, the range LB_SETITEMHEIGHT accepts: 0 becomes 1 and 400
    // becomes 255. A zero height would leave the layout loops making no progress down the window.
    fixedHeight = static_cast<int>(std::clamp<UINT>(mi.itemHeight, 1, 255));
  }

  // Orders a candidate that is not yet in the list against a stored item: negative, zero or
  // positive as a sorts before, with or after it. Without strings only the owner knows the order,
  // so it is asked.
  int Compare(HWND w, const CtlListItem& a, int index_b) {
    const CtlListItem& b = items[static_cast<size_t>(index_b)];
    if (HasStrings(w)) return CtlCompareNoCase(a.text, b.text);
    COMPAREITEMSTRUCT ci{};
    ci.CtlType = OwnerType();
    ci.CtlID = OwnerId(w);
    ci.hwndItem = OwnerItem(w);
    // The candidate has no index yet, which -1 tells the owner.
    ci.itemID1 = static_cast<UINT>(-1);
    ci.itemData1 = a.data;
    ci.itemID2 = static_cast<UINT>(index_b);
    ci.itemData2 = b.data;
    ci.dwLocaleId = locale;
    HWND o = Owner(w);
    // With no owner to ask, everything compares equal, and a sorted insert then appends.
    return o ? static_cast<int>(SendMessageW(o, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci))) : 0;
  }

  // Adds one item and returns its index. A sorted insert ignores the index given; otherwise a
  // negative index appends and one beyond the end fails, while an index equal to the count is
  // allowed.
  LRESULT Insert(HWND w, long long index, LPARAM lp, bool sorted) {
    CtlListItem item;
    if (HasStrings(w)) {
      const WCHAR* s = reinterpret_cast<const WCHAR*>(lp);
      item.text = s ? s : u"";
    } else {
      item.data = static_cast<ULONG_PTR>(lp);
    }
    if (sorted) {
      int lo = 0, hi = Count();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        // Going right on equality puts a new item after its equals. Adding "b" to a, b, b tries
        // mid 1, then mid 2, and ends at index 3. The search relies on the items already being in
        // order, which LB_INSERTSTRING does not check.
        if (Compare(w, item, mid) >= 0) lo = mid + 1;
        else hi = mid;
      }
      index = lo;
    } else if (index < 0) {
      index = Count();
    } else if (index > Count()) {
      return LB_ERR;
    }
    items.insert(items.begin() + index, std::move(item));
    int at = static_cast<int>(index);
    // Keeps cur on the same item when one is inserted at or before it: with cur 2, an insert at 1
    // makes it 3. A cur of -1 stays as it is.
    if (cur >= at && cur >= 0 && !Multi(w)) ++cur;
    else if (Multi(w) && cur >= at) ++cur;
    // Variable items are measured one by one, after insertion, so the itemID sent to the owner
    // already names an item in the list.
    if (Variable(w)) {
      MEASUREITEMSTRUCT mi{};
      mi.CtlType = OwnerType();
      mi.CtlID = OwnerId(w);
      mi.itemID = static_cast<UINT>(at);
      mi.itemHeight = static_cast<UINT>(CtlLineHeight(w, *this));
      // With strings the owner gets a pointer to the text held in the list, which stays valid only
      // while that item is neither moved nor changed.
      mi.itemData = HasStrings(w) ? reinterpret_cast<ULONG_PTR>(items[static_cast<size_t>(at)].text.c_str())
                                  : items[static_cast<size_t>(at)].data;
      if (HWND o = Owner(w)) SendMessageW(o, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
      items[static_cast<size_t>(at)].height = static_cast<int>(std::clamp<UINT>(mi.itemHeight, 1, 255));
    }
    InvalidateRect(w, nullptr, TRUE);
    return at;
  }

  void Deleted(HWND w, int index, const CtlListItem& item) {
    // A plain list reports a deletion only for an item whose data is nonzero; an owner-drawn list
    // reports each one, so the owner can free what it attached.
    if (!item.data && !OwnerDraw(w)) return;
    DELETEITEMSTRUCT di{};
    di.CtlType = OwnerType();
    di.CtlID = OwnerId(w);
    di.itemID = static_cast<UINT>(index);
    di.hwndItem = OwnerItem(w);
    di.itemData = item.data;
    if (HWND o = Owner(w)) SendMessageW(o, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  }

  LRESULT Delete(HWND w, long long index) {
    if (!Valid(index)) return LB_ERR;
    // The copy outlives the erase, because Deleted needs the item's data after it has left the
    // list.
    CtlListItem gone = items[static_cast<size_t>(index)];
    items.erase(items.begin() + index);
    int at = static_cast<int>(index);
    // Deleting the selected item of a single-selection list leaves nothing selected. The caret of
    // a multiple list stays at the same index or moves back to the last item: deleting index 2 of
    // 3 gives 1, and emptying the list gives -1.
    if (cur == at) cur = Multi(w) ? std::min(cur, Count() - 1) : -1;
    else if (cur > at) --cur;
    if (anchor >= Count()) anchor = Count() - 1;
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    // Sent once the indices are consistent again, so an owner that queries the list from its
    // handler sees it without the item.
    Deleted(w, at, gone);
    InvalidateRect(w, nullptr, TRUE);
    return Count();
  }

  void Reset(HWND w) {
    std::vector<CtlListItem> gone;
    // The list is emptied before the owner hears of any item, so messages it sends back meanwhile
    // find a valid, empty list.
    gone.swap(items);
    cur = anchor = -1;
    top = 0;
    for (size_t i = 0; i < gone.size(); ++i) Deleted(w, static_cast<int>(i), gone[i]);
    InvalidateRect(w, nullptr, TRUE);
  }

  bool IsSelected(HWND w, int i) const {
    if (!Valid(i)) return false;
    return Multi(w) ? items[static_cast<size_t>(i)].selected : i == cur;
  }

  // Counts the items from top that fit completely. With a client height of 50 and rows of 16, the
  // sums 16, 32 and 48 fit and 64 does not, giving 3. The result is at least 1, even for a row
  // taller than the window.
  int VisibleCount(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    int h = 0, n = 0;
    for (int i = top; i < Count(); ++i) {
      h += Height(w, i);
      if (h > c.bottom) break;
      ++n;
    }
    return std::max(1, n);
  }

  // Scrolls as little as possible. An item above top becomes the top; for one below, top advances
  // a row at a time and the visible count is taken afresh, since heights may differ. With 3 rows
  // visible from top 0, showing item 5 ends at top 3.
  void ShowItem(HWND w, int i) {
    if (!Valid(i)) return;
    if (i < top) top = i;
    while (i >= top + VisibleCount(w) && top < i) ++top;
  }

  // Sets the single selection (or the caret of a multiple one); true when it changed.
  bool SetCur(HWND w, int i) {
    // The false result for an unchanged index keeps a click on the selected item from counting as
    // a change by the user.
    if (cur == i) return false;
    cur = i;
    if (Multi(w) && Valid(i)) {
      for (auto& it : items) it.selected = false;
      items[static_cast<size_t>(i)].selected = true;
      anchor = i;
    }
    ShowItem(w, i);
    InvalidateRect(w, nullptr, FALSE);
    return true;
  }

  RECT ItemRect(HWND w, int i) {
    RECT c;
    GetClientRect(w, &c);
    int y = 0;
    if (i >= top) {
      for (int k = top; k < i; ++k) y += Height(w, k);
    } else {
      // Items scrolled off above get negative coordinates: with top 2 and rows of 16, item 0
      // starts at -32.
      for (int k = i; k < top; ++k) y -= Height(w, k);
    }
    return RECT{0, y, c.right, y + Height(w, i)};
  }

  // Turns a client y into an item index, adding up heights from top. With top 5 and rows of 16, y
  // = 40 gives item 7. Above the window or below the last item it sets outside and returns a
  // nearby index, which is -1 when an empty list is asked about a y of 0 or more.
  int ItemAt(HWND w, int y, bool* outside) {
    RECT c;
    GetClientRect(w, &c);
    *outside = y < 0 || y >= c.bottom;
    int at = top, py = 0;
    if (y < 0) return std::max(0, top - 1);
    for (; at < Count(); ++at) {
      int h = Height(w, at);
      if (y < py + h) return at;
      py += h;
    }
    *outside = true;
    return Count() - 1;
  }

  LRESULT Find(HWND w, long long start, LPARAM lp, bool exact) {
    int n = Count();
    if (n == 0) return LB_ERR;
    // The search begins after start and wraps, so start itself is tried last: with 5 items and
    // start 3 the order is 4, 0, 1, 2, 3. A negative or too large start begins at item 0.
    int first = (start < 0 || start >= n) ? 0 : static_cast<int>(start) + 1;
    for (int k = 0; k < n; ++k) {
      int i = (first + k) % n;
      const CtlListItem& it = items[static_cast<size_t>(i)];
      if (!HasStrings(w)) {
        // Without strings there is no text to match, so lp is compared as a value with the item
        // data, and exact makes no difference.
        if (it.data == static_cast<ULONG_PTR>(lp)) return i;
        continue;
      }
      const WCHAR* s = reinterpret_cast<const WCHAR*>(lp);
      std::u16string want = s ? s : u"";
      if (exact ? CtlCompareNoCase(it.text, want) == 0 : CtlStartsNoCase(it.text, want)) return i;
    }
    return LB_ERR;
  }

  void Draw(HWND w, HDC dc, int i, const RECT& r, bool enabled) {
    bool sel = IsSelected(w, i);
    bool focus = focused && i == cur;
    // The owner draws the whole item, including selection and focus, from the state bits; nothing
    // is drawn here after it returns.
    if (OwnerDraw(w)) {
      DRAWITEMSTRUCT di{};
      di.CtlType = OwnerType();
      di.CtlID = OwnerId(w);
      di.itemID = static_cast<UINT>(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = OwnerItem(w);
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = items[static_cast<size_t>(i)].data;
      if (HWND o = Owner(w)) SendMessageW(o, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      return;
    }
    COLORREF fg = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // Only a selected row needs its own background, as Paint has already filled the client area
    // with the parent's brush.
    if (sel) {
      CtlFill(dc, r, COLOR_HIGHLIGHT);
      fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    RECT tr = r;
    tr.left += 2;
    CtlDrawText(dc, items[static_cast<size_t>(i)].text, tr,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX |
                    ((Style(w) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0u),
                fg);
    if (focus) DrawFocusRect(dc, &r);
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    // Also selects the control's font into the DC, so it has to come before any text is drawn.
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLORLISTBOX, *this);
    RECT rc = p.client();
    FillRect(dc, &rc, bg);
    // A dropped list shows the enabled state of its combo box, not its own.
    bool enabled = IsWindowEnabled(combo ? combo : w);
    int y = 0;
    // Stops at the first row starting below the client area, so a row that is partly cut off is
    // still drawn.
    for (int i = top; i < Count() && y < rc.bottom; ++i) {
      int h = Height(w, i);
      RECT r{0, y, rc.right, y + h};
      Draw(w, dc, i, r, enabled);
      y += h;
    }
    // An empty list has no item to carry the focus rectangle, so one row's worth is outlined at
    // the top.
    if (focused && Count() == 0 && !combo) {
      RECT r{0, 0, rc.right, DefaultHeight(w)};
      DrawFocusRect(dc, &r);
    }
  }

  // A user's choice of item i (mouse or key).
  void UserPick(HWND w, int i, bool toggle, bool extend) {
    if (!Valid(i)) return;
    if (Style(w) & LBS_NOSEL) return;
    if (!Multi(w)) {
      if (SetCur(w, i)) changedByUser = true;
      return;
    }
    // With LBS_MULTIPLESEL each pick flips one item and leaves the others; an extended list does
    // so only when toggle is set, which therefore wins over extend.
    if (Style(w) & LBS_MULTIPLESEL || toggle) {
      items[static_cast<size_t>(i)].selected = !items[static_cast<size_t>(i)].selected;
      anchor = i;
    } else if (extend && Valid(anchor)) {
      // The range replaces the earlier selection and leaves anchor alone, so it can be stretched
      // again: with anchor 2, extending to 5 selects 2..5, and then extending to 1 selects 1..2.
      for (int k = 0; k < Count(); ++k)
        items[static_cast<size_t>(k)].selected = k >= std::min(anchor, i) && k <= std::max(anchor, i);
    } else {
      for (auto& it : items) it.selected = false;
      items[static_cast<size_t>(i)].selected = true;
      anchor = i;
    }
    cur = i;
    ShowItem(w, i);
    changedByUser = true;
    InvalidateRect(w, nullptr, FALSE);
  }

  void Key(HWND w, WPARAM key) {
    if (Count() == 0) return;
    int at = cur < 0 ? 0 : cur;
    // Paging moves by one less than the visible count, keeping a row in common: with 5 visible
    // rows, Page Down from 10 goes to 14.
    int page = VisibleCount(w);
    switch (key) {
      // With nothing current, either arrow goes to the first item instead of stepping from it.
      case VK_UP: at = cur < 0 ? 0 : at - 1; break;
      case VK_DOWN: at = cur < 0 ? 0 : at + 1; break;
      case VK_PRIOR: at -= page - 1; break;
      case VK_NEXT: at += page - 1; break;
      case VK_HOME: at = 0; break;
      case VK_END: at = Count() - 1; break;
      case VK_SPACE:
        if (Style(w) & LBS_MULTIPLESEL) {
          UserPick(w, at, true, false);
          Notify(w, LBN_SELCHANGE);
        }
        return;
      default: return;
    }
    // Steps and pages past either end stop at the first or last item.
    at = std::clamp(at, 0, Count() - 1);
    changedByUser = false;
    // Here navigation moves only the caret; the selected flags change with the space bar.
    if (Style(w) & LBS_MULTIPLESEL) {
      cur = at;
      ShowItem(w, at);
      InvalidateRect(w, nullptr, FALSE);
      Notify(w, LBN_SELCHANGE);  // sent on every arrow key of a multiple list
      return;
    }
    UserPick(w, at, false, GetKeyState(VK_SHIFT) < 0);
    if (changedByUser) Notify(w, LBN_SELCHANGE);
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (m == WM_SETFONT) {
      CtlCommon(*this, w, m, wp, lp, &r);
      return 0;
    }
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_NCCREATE: {
        // The combo box passes its own window as the creation parameter. The parameter is read as
        // a window only when LBS_COMBOBOX is set, since otherwise it may hold anything the creator
        // chose.
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        if (cs && (cs->style & LBS_COMBOBOX)) combo = reinterpret_cast<HWND>(cs->lpCreateParams);
        return DefWindowProcW(w, m, wp, lp);
      }
      case WM_CREATE:
        MeasureFixed(w);
        return 0;
      case WM_DESTROY:
        // Done here so that the owner gets its WM_DELETEITEM messages while the list window still
        // exists.
        Reset(w);
        return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_SETFOCUS:
        focused = true;
        InvalidateRect(w, nullptr, FALSE);
        if (!combo) CtlCommand(w, LBN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        focused = false;
        InvalidateRect(w, nullptr, FALSE);
        if (!combo) CtlCommand(w, LBN_KILLFOCUS);
        return 0;
      case WM_LBUTTONDOWN: {
        // A dropped list does not take the focus when clicked.
        if (!combo && GetFocus() != w) SetFocus(w);
        bool outside;
        int i = ItemAt(w, CtlY(lp), &outside);
        // Cleared before the pick so that the release reports only what this press and drag
        // changed.
        changedByUser = false;
        if (!outside) UserPick(w, i, (wp & MK_CONTROL) != 0, (wp & MK_SHIFT) != 0);
        tracking = true;
        SetCapture(w);
        return 0;
      }
      case WM_MOUSEMOVE:
        // Dragging moves a single selection along with the pointer; positions outside the items
        // leave the last pick in place.
        if (tracking && !Multi(w)) {
          bool outside;
          int i = ItemAt(w, CtlY(lp), &outside);
          if (!outside) UserPick(w, i, false, false);
        }
        return 0;
      case WM_LBUTTONUP: {
        if (!tracking) return 0;
        // Cleared before ReleaseCapture, which itself causes WM_CAPTURECHANGED.
        tracking = false;
        if (GetCapture() == w) ReleaseCapture();
        if (changedByUser) Notify(w, LBN_SELCHANGE);
        changedByUser = false;
        if (combo) {
          RECT c;
          GetClientRect(w, &c);
          // Comes after the selection notification, so the combo box knows of the change before it
          // learns the mouse was released; 1 means the release was inside the list.
          SendMessageW(combo, kComboListPicked, PtInRect(&c, POINT{CtlX(lp), CtlY(lp)}) ? 1 : 0, 0);
        }
        return 0;
      }
      case WM_CAPTURECHANGED:
        tracking = false;
        return 0;
      case WM_LBUTTONDBLCLK:
        Notify(w, LBN_DBLCLK);
        return 0;
      case WM_KEYDOWN:
        Key(w, wp);
        return 0;
      case WM_CHAR: {
        // Control characters such as Enter and Escape are not search text.
        if (wp < 0x20 || !HasStrings(w)) return 0;
        std::u16string prefix(1, static_cast<char16_t>(wp));
        // Starting from cur makes repeated presses of a letter step through the items beginning
        // with it and wrap round.
        LRESULT i = Find(w, cur, reinterpret_cast<LPARAM>(prefix.c_str()), false);
        if (i != LB_ERR) {
          changedByUser = false;
          UserPick(w, static_cast<int>(i), false, false);
          if (changedByUser) Notify(w, LBN_SELCHANGE);
        }
        return 0;
      }
      case LB_ADDSTRING: return Insert(w, -1, lp, (Style(w) & LBS_SORT) != 0);
      case LB_INSERTSTRING: return Insert(w, static_cast<int>(wp), lp, false);
      case LB_DELETESTRING: return Delete(w, static_cast<int>(wp));
      case LB_RESETCONTENT:
        Reset(w);
        return 0;
      case LB_GETCOUNT: return Count();
      case LB_SETCURSEL: {
        if (Multi(w)) return LB_ERR;
        // Narrowing to int first makes both a 32-bit and a 64-bit -1 arrive as -1; the other index
        // messages do the same.
        long long i = static_cast<int>(wp);
        if (i == -1) {
          SetCur(w, -1);
          // Clearing the selection also answers LB_ERR, as the message is defined, so this result
          // does not mean failure.
          return LB_ERR;
        }
        if (!Valid(i)) return LB_ERR;
        SetCur(w, static_cast<int>(i));
        return i;
      }
      case LB_GETCURSEL:
        // A multiple list answers with its caret, or item 0 if the caret was never set.
        if (Multi(w)) return Count() ? std::max(cur, 0) : LB_ERR;
        return cur;
      case LB_GETTEXT: {
        long long i = static_cast<int>(wp);
        if (!Valid(i) || !lp) return LB_ERR;
        const CtlListItem& it = items[static_cast<size_t>(i)];
        if (!HasStrings(w)) {
          *reinterpret_cast<ULONG_PTR*>(lp) = it.data;
          return sizeof(ULONG_PTR);
        }
        // The caller's buffer holds LB_GETTEXTLEN + 1 characters, as the message asks.
        auto* out = reinterpret_cast<WCHAR*>(lp);
        std::copy(it.text.begin(), it.text.end(), out);
        out[it.text.size()] = 0;
        // The length leaves out the terminating zero, matching LB_GETTEXTLEN.
        return static_cast<LRESULT>(it.text.size());
      }
      case LB_GETTEXTLEN: {
        long long i = static_cast<int>(wp);
        if (!Valid(i)) return LB_ERR;
        return HasStrings(w) ? static_cast<LRESULT>(items[static_cast<size_t>(i)].text.size())
                             : static_cast<LRESULT>(sizeof(ULONG_PTR));
      }
      case LB_GETITEMDATA: {
        long long i = static_cast<int>(wp);
        if (!Valid(i)) return LB_ERR;
        return static_cast<LRESULT>(items[static_cast<size_t>(i)].data);
      }
      case LB_SETITEMDATA: {
        long long i = static_cast<int>(wp);
        if (i == -1) {
          for (auto& it : items) it.data = static_cast<ULONG_PTR>(lp);
          return TRUE;
        }
        if (!Valid(i)) return LB_ERR;
        items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case LB_FINDSTRING: return Find(w, static_cast<int>(wp), lp, false);
      case LB_FINDSTRINGEXACT: return Find(w, static_cast<int>(wp), lp, true);
      case LB_SELECTSTRING: {
        LRESULT i = Find(w, static_cast<int>(wp), lp, false);
        if (i == LB_ERR) return LB_ERR;
        // A multiple list adds the match to its selection and leaves the other items as they are.
        if (Multi(w)) {
          items[static_cast<size_t>(i)].selected = true;
          cur = static_cast<int>(i);
          InvalidateRect(w, nullptr, FALSE);
        } else {
          SetCur(w, static_cast<int>(i));
        }
        return i;
      }
      case LB_SETSEL: {
        if (!Multi(w)) return LB_ERR;
        // The roles are swapped compared with most messages here: lp is the index, or -1 for every
        // item, and wp is the new state. The caret moves only when a single item is named.
        long long i = static_cast<int>(lp);
        if (i == -1) {
          for (auto& it : items) it.selected = wp != 0;
        } else {
          if (!Valid(i)) return LB_ERR;
          items[static_cast<size_t>(i)].selected = wp != 0;
          cur = static_cast<int>(i);
        }
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      }
      case LB_GETSEL: {
        long long i = static_cast<int>(wp);
        if (!Valid(i)) return LB_ERR;
        return IsSelected(w, static_cast<int>(i)) ? 1 : 0;
      }
      case LB_GETSELCOUNT: {
        if (!Multi(w)) return LB_ERR;
        return std::count_if(items.begin(), items.end(), [](const CtlListItem& it) { return it.selected; });
      }
      case LB_GETSELITEMS: {
        if (!Multi(w)) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lp);
        size_t max = wp, n = 0;
        // Writes at most wp indices, in ascending order, and returns how many were written; a null
        // buffer gives 0.
        for (int i = 0; i < Count() && n < max && out; ++i)
          if (items[static_cast<size_t>(i)].selected) out[n++] = i;
        return static_cast<LRESULT>(n);
      }
      case LB_SELITEMRANGE:
      case LB_SELITEMRANGEEX: {
        if (!Multi(w)) return LB_ERR;
        int a, b;
        bool on;
        if (m == LB_SELITEMRANGE) {
          a = LOWORD(lp);
          b = HIWORD(lp);
          on = wp != 0;
        } else {
          a = static_cast<int>(wp);
          b = static_cast<int>(lp);
          // The extended form has no on/off argument, so the order of the ends decides: 2 to 6
          // selects items 2..6, and 6 to 2 deselects the same items.
          on = a <= b;
        }
        // Both ends are included and cut to the list, so a range reaching past the last item is
        // accepted.
        for (int i = std::max(0, std::min(a, b)); i <= std::max(a, b) && i < Count(); ++i)
          items[static_cast<size_t>(i)].selected = on;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      }
      case LB_SETCARETINDEX:
        if (!Valid(static_cast<int>(wp))) return LB_ERR;
        cur = static_cast<int>(wp);
        ShowItem(w, cur);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case LB_GETCARETINDEX: return Count() ? std::max(cur, 0) : 0;
      case LB_SETANCHORINDEX:
        if (!Valid(static_cast<int>(wp))) return LB_ERR;
        anchor = static_cast<int>(wp);
        return 0;
      case LB_GETANCHORINDEX: return anchor;
      case LB_GETTOPINDEX: return top;
      case LB_SETTOPINDEX:
        if (static_cast<int>(wp) < 0 || (Count() && static_cast<int>(wp) >= Count())) return LB_ERR;
        top = static_cast<int>(wp);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      case LB_GETITEMRECT: {
        long long i = static_cast<int>(wp);
        // Index 0 is accepted for an empty list, which yields a rectangle of the default row
        // height.
        if (!lp || (!Valid(i) && !(i == 0 && Count() == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = ItemRect(w, static_cast<int>(i));
        return 1;
      }
      case LB_ITEMFROMPOINT: {
        bool outside;
        int i = ItemAt(w, CtlY(lp), &outside);
        RECT c;
        GetClientRect(w, &c);
        // ItemAt looks only at y, so the horizontal bounds are checked here.
        if (CtlX(lp) < 0 || CtlX(lp) >= c.right) outside = true;
        // The index goes in the low word and the outside flag in the high word: item 7 with the
        // point outside gives 0x10007.
        return MAKELRESULT(std::max(i, 0), outside ? 1 : 0);
      }
      case LB_SETITEMHEIGHT: {
        int h = static_cast<int>(LOWORD(lp));
        if (h <= 0 || h > 255) return LB_ERR;
        if (Variable(w)) {
          if (!Valid(static_cast<int>(wp))) return LB_ERR;
          items[wp].height = h;
        } else {
          // Applies to the whole list whatever index was passed, and from then on replaces the
          // height taken from the font.
          fixedHeight = h;
        }
        InvalidateRect(w, nullptr, TRUE);
        return 0;
      }
      case LB_GETITEMHEIGHT: {
        if (Variable(w) && !Valid(static_cast<int>(wp))) return LB_ERR;
        return Height(w, static_cast<int>(wp));
      }
      case LB_SETHORIZONTALEXTENT:
        extent = static_cast<int>(wp);
        return 0;
      case LB_GETHORIZONTALEXTENT: return extent;
      case LB_SETCOLUMNWIDTH:
        columnWidth = static_cast<int>(wp);
        return 0;
      case LB_SETTABSTOPS: return TRUE;
      case LB_SETLOCALE: {
        LCID old = locale;
        locale = static_cast<LCID>(wp);
        return old;
      }
      case LB_GETLOCALE: return locale;
      case LB_INITSTORAGE:
        // The reservation is only a hint, so one call adds room for at most 65536 items however
        // large the request; the byte count in lp is not used.
        items.reserve(items.size() + std::min<size_t>(wp, 1u << 16));
        return static_cast<LRESULT>(items.capacity());
      case LB_SETCOUNT:
      case LB_DIR:
      case LB_ADDFILE:
        return LB_ERR;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

// Both classes run the same ListBox; the LBS_COMBOBOX style seen at WM_NCCREATE, not the
// procedure, makes a list belong to a combo box.
LRESULT CtlListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<ListBox>(w, m, wp, lp); }
LRESULT CtlComboListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<ListBox>(w, m, wp, lp); }

}  // namespace vxp
