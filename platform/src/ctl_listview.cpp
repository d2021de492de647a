// List view ("SysListView32"): items with sub-item texts under columns (report mode) or as
// labels in a grid (icon, small icon and list modes). A state change asks the parent
// (LVN_ITEMCHANGING, refusable) then tells it (LVN_ITEMCHANGED), for the program's changes
// too; check boxes are the state image (1 unchecked, 2 checked).
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// One report-mode column. subItem picks which of an item's texts is shown under it, so a column's
// position and the text it shows can differ.
struct Column {
  std::u16string text;
  int width = 60;
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
};

// One list entry. texts starts with one empty string and Text only grows it, so texts[0] exists
// for painting, sorting and searching; texts for further sub-items may be absent and read as
// empty. The check state has no field of its own: it sits in the state image bits of state, from
// bit 12 up.
struct Item {
  std::vector<std::u16string> texts{std::u16string()};
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
  int indent = 0;
};

// Cell size of icon mode in pixels. The 32-pixel icon with 2 pixels above it and 2 below leaves 56
// - 36 = 20 pixels of height for the label.
constexpr int kIconCellW = 76, kIconCellH = 56;
// Side of the square check box. Paint and CheckIndexAt both use it, so the box drawn and the box
// that reacts to a click are equally wide.
constexpr int kCheck = 13;

// The state of one list view window and its message handling. Handle dispatches the messages;
// changes to existing items' selection, focus and checks go through ChangeState, which notifies
// the parent. ItemRect is the one source of item geometry for painting, hit testing and
// LVM_GETITEMRECT, so a layout change made there reaches all of them.
struct ListView : CtlBase {
  std::vector<Column> columns;
  std::vector<Item> items;
  DWORD exStyle = 0;
  // Scroll position. It counts items in report, list and small icon modes, but rows of cells in
  // icon mode, so it must be read together with Mode.
  int top = 0;
  // Index of the item that last went from unselected to selected, or -1. Inserting and deleting
  // items shift it so that it keeps naming the same item.
  int selectionMark = -1;
  HIMAGELIST images[3] = {};
  // CLR_INVALID means that no colour was set; the system colour is then looked up at each use, so
  // a changed system colour is picked up.
  COLORREF bk = CLR_INVALID, text = CLR_INVALID, textBk = CLR_INVALID;
  // Item whose check box took the last button press, or -1. WM_LBUTTONDOWN records it and
  // WM_LBUTTONUP toggles and clears it.
  int pressedCheck = -1;

  int Count() const { return static_cast<int>(items.size()); }
  // Takes long long so that a wide index is compared before it is narrowed. Callers use it ahead
  // of indexing items, which has no bounds check.
  bool Valid(long long i) const { return i >= 0 && i < Count(); }
  static UINT Mode(HWND w) { return CtlStyle(w) & LVS_TYPEMASK; }

  // The line height plus 3 pixels of spacing, but at least 16, so the 13-pixel check box still
  // fits with a small font. The result is never 0, which matters because EnsureVisible divides by
  // it.
  int RowHeight(HWND w) const { return std::max(16, CtlLineHeight(w, *this) + 3); }
  // Returns 0 when no header is shown, so callers can add or subtract it without testing the mode
  // themselves.
  int HeaderHeight(HWND w) const {
    if (Mode(w) != LVS_REPORT || (CtlStyle(w) & LVS_NOCOLUMNHEADER)) return 0;
    return CtlLineHeight(w, *this) + 6;
  }
  // Whole cells that fit across the client area: a width of 300 gives 300 / 76 = 3. The floor of 1
  // keeps a very narrow or zero-width window from causing a division by zero in ItemRect and
  // EnsureVisible.
  int PerRow(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    return std::max(1, static_cast<int>(c.right) / kIconCellW);
  }

  // Item i's rectangle in client coordinates, with scrolling applied. Items above the scroll
  // position get coordinates above the first visible row, so callers must clip.
  RECT ItemRect(HWND w, int i) const {
    RECT c;
    GetClientRect(w, &c);
    UINT mode = Mode(w);
    if (mode == LVS_REPORT || mode == LVS_LIST || mode == LVS_SMALLICON) {
      // With a header of 22, rows of 16 and top 2, item 5 starts at 22 + 3 * 16 = 70.
      int h = RowHeight(w), y = HeaderHeight(w) + (i - top) * h;
      int width = 0;
      for (const Column& col : columns) width += col.width;
      // Report rows end at the last column, so a click to the right of it hits no item. The other
      // one-per-line modes, and a report without columns, use the full client width.
      if (mode != LVS_REPORT || columns.empty()) width = c.right;
      return RECT{0, y, width, y + h};
    }
    int per = PerRow(w);
    // With 3 cells per row and top 1, item 7 lands in row 7 / 3 - 1 = 1 and column 7 % 3 = 1,
    // which gives the rectangle 76, 56, 152, 112.
    int row = i / per - top, col = i % per;
    return RECT{col * kIconCellW, row * kIconCellH, (col + 1) * kIconCellW, (row + 1) * kIconCellH};
  }

  // Tests item rectangles in index order and returns -1 for a miss. Starting at top keeps rows
  // scrolled up behind the header from answering a click there. In icon mode top is a row number,
  // never above the first visible index, so no visible item is skipped.
  int ItemAt(HWND w, int x, int y) const {
    for (int i = top; i < Count(); ++i) {
      RECT r = ItemRect(w, i);
      if (PtInRect(&r, POINT{x, y})) return i;
    }
    return -1;
  }

  // Changes item i's state bits under mask, asking and telling the parent; false if refused.
  bool ChangeState(HWND w, int i, UINT state, UINT mask) {
    Item& it = items[static_cast<size_t>(i)];
    // Bits outside mask survive. For a selected and checked item, 0x2002, clearing LVIS_SELECTED
    // (2) gives 0x2000, and the check stays.
    UINT next = (it.state & ~mask) | (state & mask);
    // Asking for the state the item already has counts as success and sends nothing, so the parent
    // hears only about real changes.
    if (next == it.state) return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = next;
    nm.uOldState = it.state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = it.param;
    // The question goes out before anything is stored, so a refusal needs no undo.
    if (CtlNotify(w, &nm.hdr, LVN_ITEMCHANGING)) return false;
    UINT old = it.state;
    it.state = next;
    // Moves the mark only on a change from unselected to selected; a focus or check change on an
    // already selected item leaves it alone.
    if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED)) selectionMark = i;
    InvalidateRect(w, nullptr, FALSE);
    NMLISTVIEW done{};
    done.iItem = i;
    done.uNewState = next;
    done.uOldState = old;
    done.uChanged = LVIF_STATE;
    done.lParam = it.param;
    // Sent after the new state is stored, so a parent that queries the item from its handler sees
    // the new value.
    CtlNotify(w, &done.hdr, LVN_ITEMCHANGED);
    return true;
  }

  // A state change with the single-selection and single-focus rules.
  bool SetState(HWND w, int i, UINT state, UINT mask) {
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      for (int k = 0; k < Count(); ++k)
        if (k != i && (items[static_cast<size_t>(k)].state & LVIS_FOCUSED)) ChangeState(w, k, 0, LVIS_FOCUSED);
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (CtlStyle(w) & LVS_SINGLESEL))
      for (int k = 0; k < Count(); ++k)
        if (k != i && (items[static_cast<size_t>(k)].state & LVIS_SELECTED)) ChangeState(w, k, 0, LVIS_SELECTED);
    return ChangeState(w, i, state, mask);
  }

  // The user chose item i alone (a click or a key).
  void UserSelect(HWND w, int i) {
    if (!Valid(i)) return;
    for (int k = 0; k < Count(); ++k)
      if (k != i && (items[static_cast<size_t>(k)].state & LVIS_SELECTED)) ChangeState(w, k, 0, LVIS_SELECTED);
    SetState(w, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(w, i);
  }

  // Scrolls by the least amount that brings item i fully into view, and leaves top unchanged if it
  // already is.
  void EnsureVisible(HWND w, int i) {
    RECT c;
    GetClientRect(w, &c);
    UINT mode = Mode(w);
    if (mode == LVS_ICON) {
      int per = PerRow(w), row = i / per;
      // The division counts whole rows only, so a row cut off at the bottom is treated as not
      // visible.
      int rows = std::max(1, static_cast<int>(c.bottom) / kIconCellH);
      if (row < top) top = row;
      if (row >= top + rows) top = row - rows + 1;
    } else {
      int rows = std::max(1, static_cast<int>(c.bottom - HeaderHeight(w)) / RowHeight(w));
      if (i < top) top = i;
      // With 5 visible rows and top 0, item 7 sets top to 7 - 5 + 1 = 3, which shows items 3 to 7
      // with the wanted one last.
      if (i >= top + rows) top = i - rows + 1;
    }
    InvalidateRect(w, nullptr, FALSE);
  }

  // Copies as much of s as fits and terminates it. capacity includes the terminator, so a capacity
  // of 6 takes at most 5 characters. A null buffer or a capacity of 0 or less writes nothing.
  static void CopyOut(const std::u16string& s, LPWSTR out, int capacity) {
    if (!out || capacity <= 0) return;
    size_t n = std::min<size_t>(s.size(), static_cast<size_t>(capacity) - 1);
    std::copy_n(s.data(), n, out);
    out[n] = 0;
  }

  // Returns the text of a sub-item for writing, adding empty texts up to it when needed. sub must
  // not be negative. A later call that grows the same item can invalidate the reference.
  std::u16string& Text(Item& it, int sub) {
    if (static_cast<size_t>(sub) >= it.texts.size()) it.texts.resize(static_cast<size_t>(sub) + 1);
    return it.texts[static_cast<size_t>(sub)];
  }

  // Adds an item and returns the index where it really landed, which can differ from the one asked
  // for, or -1 on bad input. Only whole items are inserted; sub-item texts are set afterwards
  // through SetItem or LVM_SETITEMTEXTW.
  LRESULT InsertItem(HWND w, const LVITEMW* in) {
    if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
    Item it;
    // A pointer value of -1 is the marker for text supplied by callback, not an address, so it
    // must not be read; the item keeps its empty text.
    if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
      it.texts[0] = in->pszText;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
    // The initial state is written directly, so a new item sends LVN_INSERTITEM but no
    // LVN_ITEMCHANGING or LVN_ITEMCHANGED.
    if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
    // With check boxes on, an item that brings no state image starts as unchecked.
    if ((exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends, so a caller can pass a very large number to add at the end.
    int at = std::min(in->iItem, Count());
    DWORD s = CtlStyle(w);
    // A sorting style overrides the index asked for. The scan stops at the first item that must
    // follow the new one; equal texts do not stop it, so a duplicate goes after those already
    // there. It relies on the existing items being in order.
    if (s & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
      bool up = (s & LVS_SORTASCENDING) != 0;
      at = 0;
      while (at < Count()) {
        int c = CtlCompareNoCase(items[static_cast<size_t>(at)].texts[0], it.texts[0]);
        if (up ? c > 0 : c < 0) break;
        ++at;
      }
    }
    items.insert(items.begin() + at, std::move(it));
    // An item inserted at or before the mark pushes the marked item down: mark 3 with an insertion
    // at 3 becomes 4. A mark of -1 stays, because at is never negative.
    if (selectionMark >= at) ++selectionMark;
    InvalidateRect(w, nullptr, TRUE);
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = items[static_cast<size_t>(at)].param;
    CtlNotify(w, &nm.hdr, LVN_INSERTITEM);
    return at;
  }

  // Changes the fields named in mask. Text belongs to the given sub-item, while the other fields
  // belong to the whole item and are taken only when iSubItem is 0.
  BOOL SetItem(HWND w, const LVITEMW* in) {
    if (!in || !Valid(in->iItem) || in->iSubItem < 0) return FALSE;
    Item& it = items[static_cast<size_t>(in->iItem)];
    if ((in->mask & LVIF_TEXT) && in->pszText) Text(it, in->iSubItem) = in->pszText;
    if (in->iSubItem == 0) {
      if (in->mask & LVIF_PARAM) it.param = in->lParam;
      if (in->mask & LVIF_IMAGE) it.image = in->iImage;
      if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
      if (in->mask & LVIF_STATE) {
        // Unlike insertion, this goes through SetState and so asks the parent. If the parent
        // refuses, the result is FALSE, while the text, param, image and indent handled above are
        // already stored.
        if (!SetState(w, in->iItem, in->state, in->stateMask)) return FALSE;
      }
    }
    InvalidateRect(w, nullptr, FALSE);
    return TRUE;
  }

  BOOL GetItem(LVITEMW* out) {
    if (!out || !Valid(out->iItem) || out->iSubItem < 0) return FALSE;
    Item& it = items[static_cast<size_t>(out->iItem)];
    // A sub-item that was never set reads as an empty string; reading does not grow texts.
    if (out->mask & LVIF_TEXT) CopyOut(static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : std::u16string(), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_PARAM) out->lParam = it.param;
    if (out->mask & LVIF_IMAGE) out->iImage = it.image;
    if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
    if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
    return TRUE;
  }

  // Removes one item and keeps selectionMark and top in step with the shorter list.
  BOOL DeleteItem(HWND w, long long i) {
    if (!Valid(i)) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = static_cast<int>(i);
    nm.lParam = items[static_cast<size_t>(i)].param;
    // Sent while the item still exists, so the parent can still query it and release whatever its
    // param refers to.
    CtlNotify(w, &nm.hdr, LVN_DELETEITEM);
    if (!Valid(i)) return FALSE;  // the parent may have changed the list meanwhile
    items.erase(items.begin() + i);
    if (selectionMark == i) selectionMark = -1;
    else if (selectionMark > i) --selectionMark;
    // The inner max matters when the last item goes: the upper bound would be -1, and std::clamp
    // requires it not to be below the lower bound.
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
  }

  // Finds the next item after start that has all the wanted state bits, or returns -1. start
  // itself is not tested, and a negative start begins at the end of the list that suits the
  // direction.
  LRESULT NextItem(HWND w, long long start, UINT flags) {
    // Only the state flags are compared. With none of them given, want is 0 and the first item
    // reached matches.
    UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    int step = 1;
    if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) step = -1;
    // In icon mode, above and below move by a whole row: with 4 cells per row, a search below item
    // 6 tests 10, then 14, and so stays in the same column.
    if (Mode(w) == LVS_ICON && (flags & (LVNI_ABOVE | LVNI_BELOW))) step = (flags & LVNI_ABOVE) ? -PerRow(w) : PerRow(w);
    long long i = start < 0 ? (step > 0 ? 0 : Count() - 1) : start + step;
    for (; i >= 0 && i < Count(); i += step)
      if ((items[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    SelectObject(dc, CtlFont(*this));
    if (bk != CLR_INVALID) CtlFillColor(dc, rc, bk);
    else CtlFill(dc, rc, COLOR_WINDOW);
    bool enabled = IsWindowEnabled(w);
    COLORREF ink = !enabled ? GetSysColor(COLOR_GRAYTEXT) : text != CLR_INVALID ? text : GetSysColor(COLOR_WINDOWTEXT);
    UINT mode = Mode(w);
    // Without the focus, the selection is hidden unless the window has LVS_SHOWSELALWAYS; the
    // items stay selected either way.
    bool showSel = focused || (CtlStyle(w) & LVS_SHOWSELALWAYS);
    bool checks = (exStyle & LVS_EX_CHECKBOXES) != 0;
    // Draws a check box with its left edge at x, centred on cy. For cy 20 it spans 14 to 27, which
    // is 13 pixels.
    auto drawCheck = [&](int x, int cy, const Item& it) {
      RECT box{x, cy - kCheck / 2, x + kCheck, cy - kCheck / 2 + kCheck};
      CtlFill(dc, box, COLOR_WINDOW);
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
      if (((it.state & LVIS_STATEIMAGEMASK) >> 12) == 2)
        for (int d = 0; d < 3; ++d) {
          CtlLine(dc, box.left + 3, box.top + 5 + d, box.left + 5, box.top + 7 + d, GetSysColor(COLOR_WINDOWTEXT));
          CtlLine(dc, box.left + 5, box.top + 7 + d, box.left + 10, box.top + 2 + d, GetSysColor(COLOR_WINDOWTEXT));
        }
    };
    if (mode == LVS_REPORT) {
      int hh = HeaderHeight(w);
      if (hh) {
        int x = 0;
        for (const Column& col : columns) {
          RECT cell{x, 0, x + col.width, hh};
          CtlRaised(dc, cell);
          RECT tr = cell;
          InflateRect(&tr, -4, 0);
          UINT just = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
          CtlDrawText(dc, col.text, tr, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | just, GetSysColor(COLOR_BTNTEXT));
          x += col.width;
        }
        // Continues the raised header strip to the right edge when the columns do not fill the
        // window.
        if (x < rc.right) {
          RECT rest{x, 0, rc.right, hh};
          CtlRaised(dc, rest);
        }
      }
      const bool owner_draw = (CtlStyle(w) & LVS_OWNERDRAWFIXED) != 0;
      for (int i = top; i < Count(); ++i) {
        RECT row = ItemRect(w, i);
        // Rows run downwards in index order, so the first one below the client area ends the loop.
        if (row.top >= rc.bottom) break;
        const Item& it = items[static_cast<size_t>(i)];
        bool sel = showSel && (it.state & LVIS_SELECTED);
        if (owner_draw) {
          // The owner draws the whole row, every column, as a report-mode owner-drawn list.
          DRAWITEMSTRUCT di{};
          di.CtlType = ODT_LISTVIEW;
          di.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
          di.itemID = static_cast<UINT>(i);
          di.itemAction = ODA_DRAWENTIRE;
          // The owner gets the real selected state, without the showSel rule used below, and
          // decides itself how an unfocused selection looks.
          di.itemState = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                         (focused && (it.state & LVIS_FOCUSED) ? ODS_FOCUS : 0) |
                         (enabled ? 0 : ODS_DISABLED);
          di.hwndItem = w;
          di.hDC = dc;
          di.rcItem = row;
          di.itemData = static_cast<ULONG_PTR>(it.param);
          if (HWND owner = GetParent(w)) SendMessageW(owner, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
          // Skips the built-in drawing, including the focus rectangle; ODS_FOCUS tells the owner
          // to show the focus.
          continue;
        }
        int x = 0;
        // A report without columns is drawn as one column across the client width, showing text 0.
        size_t ncol = std::max<size_t>(columns.size(), 1);
        for (size_t c = 0; c < ncol; ++c) {
          int width = columns.empty() ? rc.right : columns[c].width;
          int sub = columns.empty() ? 0 : columns[c].subItem;
          RECT cell{x, row.top, x + width, row.bottom};
          int left = cell.left + 4;
          if (c == 0 && checks) {
            drawCheck(cell.left + 2, (row.top + row.bottom) / 2, it);
            left += kCheck + 2;
          }
          COLORREF fg = ink;
          // The highlight covers the first column only, unless full-row selection is on. In that
          // column it starts to the right of the check box, because left was already moved past
          // it.
          if (sel && (c == 0 || (exStyle & LVS_EX_FULLROWSELECT))) {
            RECT hl{left - 2, cell.top, cell.right, cell.bottom};
            CtlFill(dc, hl, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            fg = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
          }
          RECT tr{left, cell.top, cell.right - 2, cell.bottom};
          int fmt = columns.empty() ? LVCFMT_LEFT : columns[c].fmt;
          UINT just = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
          // Items may have fewer texts than there are columns; such cells stay blank. The cast
          // turns a negative sub-item into a huge number, so that is skipped too.
          if (static_cast<size_t>(sub) < it.texts.size())
            CtlDrawText(dc, it.texts[static_cast<size_t>(sub)], tr, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | just, fg);
          if (exStyle & LVS_EX_GRIDLINES) {
            CtlLine(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom, GetSysColor(COLOR_BTNFACE));
            CtlLine(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom - 1, GetSysColor(COLOR_BTNFACE));
          }
          x += width;
        }
        if (focused && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &row);
      }
      return;
    }
    // Starts at 0 and skips cells outside the client area, because top is a row number in icon
    // mode and not an item index.
    for (int i = 0; i < Count(); ++i) {
      RECT cell = ItemRect(w, i);
      if (cell.bottom <= rc.top || cell.top >= rc.bottom) continue;
      const Item& it = items[static_cast<size_t>(i)];
      bool sel = showSel && (it.state & LVIS_SELECTED);
      COLORREF fg = ink;
      if (mode == LVS_ICON) {
        // A plain square stands for the icon; the label under it.
        RECT icon{cell.left + (kIconCellW - 32) / 2, cell.top + 2, cell.left + (kIconCellW + 32) / 2, cell.top + 34};
        CtlRaised(dc, icon);
        // The box stands to the left of the icon with their bottoms level: a centre at bottom - 7
        // makes it run from bottom - 13 to bottom. In the first cell the icon starts at 22, so the
        // box starts at 22 - 13 - 2 = 7.
        if (checks) drawCheck(icon.left - kCheck - 2, icon.bottom - kCheck / 2 - 1, it);
        RECT label{cell.left + 2, icon.bottom + 2, cell.right - 2, cell.bottom};
        if (sel) {
          CtlFill(dc, label, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
          fg = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
        }
        CtlDrawText(dc, it.texts[0], label, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX, fg);
        if (focused && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &label);
      } else {
        int x = cell.left + 2;
        if (checks) {
          drawCheck(x, (cell.top + cell.bottom) / 2, it);
          x += kCheck + 2;
        }
        RECT icon{x, cell.top + 1, x + 14, cell.bottom - 1};
        CtlRaised(dc, icon);
        RECT label{icon.right + 2, cell.top, cell.right, cell.bottom};
        if (sel) {
          CtlFill(dc, label, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
          fg = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
        }
        RECT tr = label;
        tr.left += 2;
        CtlDrawText(dc, it.texts[0], tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, fg);
        if (focused && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &label);
      }
    }
  }

  // Returns i if x falls on its check box, otherwise -1. The offset of 2 and the width must match
  // those Paint uses: in a row starting at 0, x from 2 to 14 hits. Icon mode gives -1, so a click
  // on the box there acts on the item like any other click.
  int CheckIndexAt(HWND w, int i, int x) const {
    if (!(exStyle & LVS_EX_CHECKBOXES) || !Valid(i) || Mode(w) == LVS_ICON) return -1;
    RECT cell = ItemRect(w, i);
    int left = cell.left + 2;
    return x >= left && x < left + kCheck ? i : -1;
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // The handling shared by the controls comes first; when it reports a message as done, the
    // switch below does not see it.
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      // Claims the arrow keys and characters, which a dialog would otherwise use for its own
      // navigation.
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        focused = m == WM_SETFOCUS;
        InvalidateRect(w, nullptr, FALSE);
        NMHDR nm{};
        CtlNotify(w, &nm, focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
      }
      case WM_LBUTTONDOWN: {
        if (GetFocus() != w) SetFocus(w);
        int i = ItemAt(w, CtlX(lp), CtlY(lp));
        pressedCheck = CheckIndexAt(w, i, CtlX(lp));
        // A press on a check box neither selects nor focuses the item; the box changes on release.
        if (pressedCheck >= 0) return 0;
        // A click on empty space clears the selection but leaves the focus where it was.
        if (i < 0) {
          for (int k = 0; k < Count(); ++k)
              if (items[static_cast<size_t>(k)].state & LVIS_SELECTED) ChangeState(w, k, 0, LVIS_SELECTED);
          return 0;
        }
        if ((wp & MK_CONTROL) && !(CtlStyle(w) & LVS_SINGLESEL)) {
          // Control-click flips this item's selection and leaves the others alone. The XOR yields
          // 0 for a selected item and LVIS_SELECTED for an unselected one. The focus follows in
          // its own step, so it moves even if the parent refuses the selection change.
          SetState(w, i, (items[static_cast<size_t>(i)].state & LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
          SetState(w, i, LVIS_FOCUSED, LVIS_FOCUSED);
        } else {
          UserSelect(w, i);
        }
        return 0;
      }
      case WM_LBUTTONUP: {
        NMHDR nm{};
        CtlNotify(w, &nm, NM_CLICK);
        // NM_CLICK has just run the parent's code, which may have removed items, so the stored
        // index is checked again.
        if (pressedCheck >= 0 && Valid(pressedCheck)) {
          UINT img = (items[static_cast<size_t>(pressedCheck)].state & LVIS_STATEIMAGEMASK) >> 12;
          // Image 2 becomes 1, and anything else, including no image, becomes 2. SetState lets the
          // parent refuse the toggle.
          SetState(w, pressedCheck, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        }
        pressedCheck = -1;
        return 0;
      }
      case WM_LBUTTONDBLCLK: {
        NMHDR nm{};
        CtlNotify(w, &nm, NM_DBLCLK);
        // A double click sends NM_DBLCLK anywhere in the list, but LVN_ITEMACTIVATE only when it
        // lands on an item.
        if (ItemAt(w, CtlX(lp), CtlY(lp)) >= 0) {
          NMHDR act{};
          CtlNotify(w, &act, LVN_ITEMACTIVATE);
        }
        return 0;
      }
      case WM_KEYDOWN: {
        if (Count() == 0) return 0;
        // Keyboard movement starts from the focused item; cur is -1 when no item has the focus.
        int cur = static_cast<int>(NextItem(w, -1, LVNI_FOCUSED));
        int at = cur;
        int step = Mode(w) == LVS_ICON ? PerRow(w) : 1;
        switch (wp) {
          case VK_UP: at = cur < 0 ? 0 : cur - step; break;
          case VK_DOWN: at = cur < 0 ? 0 : cur + step; break;
          // Report rows have nothing beside them, so left and right keep the current item; in the
          // other modes they step by one.
          case VK_LEFT: at = Mode(w) == LVS_REPORT ? cur : cur - 1; break;
          case VK_RIGHT: at = Mode(w) == LVS_REPORT ? cur : cur + 1; break;
          case VK_HOME: at = 0; break;
          case VK_END: at = Count() - 1; break;
          case VK_SPACE:
            if (cur >= 0 && (exStyle & LVS_EX_CHECKBOXES)) {
              UINT img = (items[static_cast<size_t>(cur)].state & LVIS_STATEIMAGEMASK) >> 12;
              SetState(w, cur, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
            }
            return 0;
          default: return 0;
        }
        // Movement stops at the ends and does not wrap. In icon mode with 4 cells per row and 10
        // items, down from item 8 gives 12, which becomes 9.
        at = std::clamp(at, 0, Count() - 1);
        // Does nothing if the key did not move the focus, for example up on the first item. With
        // no focused item, the target is selected in any case.
        if (at != cur || cur < 0) UserSelect(w, at);
        return 0;
      }
      case LVM_INSERTCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMNW*>(lp);
        // The cast to int brings back an index of -1 from the unsigned WPARAM, so the negative
        // test below works.
        long long at = static_cast<int>(wp);
        if (!in || at < 0) return -1;
        at = std::min<long long>(at, static_cast<long long>(columns.size()));
        Column col;
        if ((in->mask & LVCF_TEXT) && in->pszText) col.text = in->pszText;
        if (in->mask & LVCF_WIDTH) col.width = std::max(0, in->cx);
        if (in->mask & LVCF_FMT) col.fmt = in->fmt;
        // Without an explicit sub-item, the column shows the text whose number equals the position
        // where it was inserted.
        col.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : static_cast<int>(at);
        if (at == 0) col.fmt = (col.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;  // the first column is always left
        columns.insert(columns.begin() + at, std::move(col));
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(at);
      }
      case LVM_SETCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMNW*>(lp);
        if (!in || wp >= columns.size()) return FALSE;
        Column& col = columns[wp];
        if ((in->mask & LVCF_TEXT) && in->pszText) col.text = in->pszText;
        if (in->mask & LVCF_WIDTH) col.width = std::max(0, in->cx);
        // Alignment is ignored for column 0, in keeping with the left alignment forced at
        // insertion.
        if ((in->mask & LVCF_FMT) && wp != 0) col.fmt = in->fmt;
        if (in->mask & LVCF_SUBITEM) col.subItem = in->iSubItem;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lp);
        if (!out || wp >= columns.size()) return FALSE;
        const Column& col = columns[wp];
        if (out->mask & LVCF_TEXT) CopyOut(col.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_WIDTH) out->cx = col.width;
        if (out->mask & LVCF_FMT) out->fmt = col.fmt;
        if (out->mask & LVCF_SUBITEM) out->iSubItem = col.subItem;
        return TRUE;
      }
      case LVM_DELETECOLUMN:
        if (wp >= columns.size()) return FALSE;
        // Only the column goes. The items keep their texts and the remaining columns keep their
        // subItem, so each still shows the same text.
        columns.erase(columns.begin() + static_cast<long>(wp));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      case LVM_GETCOLUMNWIDTH:
        if (Mode(w) != LVS_REPORT) return kIconCellW;
        return wp < columns.size() ? columns[wp].width : 0;
      case LVM_SETCOLUMNWIDTH: {
        if (wp >= columns.size()) return FALSE;
        // The width comes as a signed 16-bit value: 0xFFFF becomes -1, LVSCW_AUTOSIZE, and 0xFFFE
        // becomes -2, LVSCW_AUTOSIZE_USEHEADER.
        int width = static_cast<SHORT>(LOWORD(lp));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
          HDC dc = GetDC(w);
          // Text widths depend on the selected font, so the control's own font goes in before
          // measuring. The old one is put back before the context is released.
          HGDIOBJ old = dc ? SelectObject(dc, CtlFont(*this)) : nullptr;
          int best = 0, sub = columns[wp].subItem;
          for (const Item& it : items)
            if (static_cast<size_t>(sub) < it.texts.size() && dc) best = std::max(best, CtlTextWidth(dc, it.texts[static_cast<size_t>(sub)]));
          if (width == LVSCW_AUTOSIZE_USEHEADER && dc) best = std::max(best, CtlTextWidth(dc, columns[wp].text));
          if (dc) {
            SelectObject(dc, old);
            ReleaseDC(w, dc);
          }
          // Adds room beyond the widest text, since painting insets cell text by 4 pixels on the
          // left and 2 on the right. A widest text of 100 gives a column of 112.
          width = best + 12;
        }
        columns[wp].width = std::max(0, width);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case LVM_INSERTITEMW: return InsertItem(w, reinterpret_cast<const LVITEMW*>(lp));
      case LVM_SETITEMW: return SetItem(w, reinterpret_cast<const LVITEMW*>(lp));
      case LVM_GETITEMW: return GetItem(reinterpret_cast<LVITEMW*>(lp));
      case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lp);
        if (!in || !Valid(static_cast<int>(wp)) || in->iSubItem < 0) return FALSE;
        // A null pointer clears the text. Text changes send no notification to the parent.
        Text(items[wp], in->iSubItem) = in->pszText ? in->pszText : u"";
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lp);
        if (!out || !Valid(static_cast<int>(wp)) || out->iSubItem < 0) return 0;
        Item& it = items[wp];
        std::u16string t = static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : std::u16string();
        CopyOut(t, out->pszText, out->cchTextMax);
        // Returns the number of characters copied, without the terminator: a text of 10 characters
        // with cchTextMax 6 returns 5.
        return out->cchTextMax > 0 ? static_cast<LRESULT>(std::min<size_t>(t.size(), static_cast<size_t>(out->cchTextMax) - 1)) : 0;
      }
      case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lp);
        if (!in) return FALSE;
        long long i = static_cast<int>(wp);
        if (i == -1) {
          bool all = true;
          // ChangeState stands to the left of && so that it runs for each item even after one
          // refusal; the other order would stop changing items at the first FALSE.
          for (int k = 0; k < Count(); ++k) all = ChangeState(w, k, in->state, in->stateMask) && all;
          return all ? TRUE : FALSE;
        }
        if (!Valid(i)) return FALSE;
        return SetState(w, static_cast<int>(i), in->state, in->stateMask) ? TRUE : FALSE;
      }
      case LVM_GETITEMSTATE:
        if (!Valid(static_cast<int>(wp))) return 0;
        return items[wp].state & static_cast<UINT>(lp);
      case LVM_GETNEXTITEM: return NextItem(w, static_cast<int>(wp), static_cast<UINT>(LOWORD(lp)));
      case LVM_GETITEMCOUNT: return Count();
      case LVM_SETITEMCOUNT:
        // Only reserves memory and adds no items. The cap of 65536 keeps a huge count from causing
        // a huge allocation; longer lists still grow as items come in.
        items.reserve(std::min<size_t>(wp, 1u << 16));
        return TRUE;
      case LVM_GETSELECTEDCOUNT:
        return std::count_if(items.begin(), items.end(), [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
      case LVM_DELETEITEM: return DeleteItem(w, static_cast<int>(wp));
      case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // A non-zero answer spares the parent one LVN_DELETEITEM per item.
        bool quiet = CtlNotify(w, &nm.hdr, LVN_DELETEALLITEMS) != 0;
        // Works from the back, so nothing has to move and each notification names an item that
        // still exists. The list is tested again before the pop because the parent's handler may
        // have emptied it.
        while (!items.empty()) {
          if (!quiet) {
            NMLISTVIEW one{};
            one.iItem = Count() - 1;
            one.lParam = items.back().param;
            CtlNotify(w, &one.hdr, LVN_DELETEITEM);
          }
          if (!items.empty()) items.pop_back();
        }
        top = 0;
        selectionMark = -1;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case LVM_FINDITEMW: {
        const auto* find = reinterpret_cast<const LVFINDINFOW*>(lp);
        if (!find) return -1;
        long long start = static_cast<int>(wp);
        int n = Count();
        for (int k = 0; k < n; ++k) {
          // The search begins after start, so -1 begins at item 0. With LVFI_WRAP, 5 items and
          // start 3, the order is 4, 0, 1, 2, 3, which tests the start item last.
          long long i = start + 1 + k;
          if (i >= n) {
            if (!(find->flags & LVFI_WRAP)) break;
            i -= n;
          }
          const Item& it = items[static_cast<size_t>(i)];
          // A search by param takes precedence: when LVFI_PARAM is set, the string flags are not
          // looked at.
          if (find->flags & LVFI_PARAM) {
            if (it.param == find->lParam) return i;
          } else if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
            std::u16string want = find->psz;
            // LVFI_PARTIAL accepts a text that begins with the wanted string; otherwise the whole
            // text must match. Only the item's main text is searched.
            bool hit = (find->flags & LVFI_PARTIAL) ? CtlStartsNoCase(it.texts[0], want) : CtlCompareNoCase(it.texts[0], want) == 0;
            if (hit) return i;
          }
        }
        return -1;
      }
      case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect || !Valid(static_cast<int>(wp))) return FALSE;
        *rect = ItemRect(w, static_cast<int>(wp));
        return TRUE;
      }
      case LVM_HITTEST: {
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!hit) return -1;
        int i = ItemAt(w, hit->pt.x, hit->pt.y);
        hit->iItem = i;
        hit->iSubItem = 0;
        // A hit is reported as the check box or the label; the rest of the item's rectangle counts
        // as label.
        hit->flags = i < 0 ? LVHT_NOWHERE : CheckIndexAt(w, i, hit->pt.x) >= 0 ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
        return i;
      }
      case LVM_ENSUREVISIBLE:
        if (!Valid(static_cast<int>(wp))) return FALSE;
        EnsureVisible(w, static_cast<int>(wp));
        return TRUE;
      case LVM_GETTOPINDEX: return Mode(w) == LVS_ICON ? 0 : top;
      case LVM_GETCOUNTPERPAGE: {
        RECT c;
        GetClientRect(w, &c);
        // Whole rows times cells per row: 3 cells across and a height of 200 give 3 * (200 / 56) =
        // 9.
        if (Mode(w) == LVS_ICON) return PerRow(w) * std::max(1, static_cast<int>(c.bottom) / kIconCellH);
        return std::max(1, static_cast<int>(c.bottom - HeaderHeight(w)) / RowHeight(w));
      }
      case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = exStyle;
        // A mask of 0 means that all style bits are replaced. Otherwise only the bits in the mask
        // change: a mask of LVS_EX_CHECKBOXES with value 0 turns off the check boxes and nothing
        // else.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        exStyle = (exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        // When check boxes are switched on, items without a state image become unchecked, with no
        // notification. Switching them off leaves the images in place, so earlier checks reappear
        // when they are switched on again.
        if ((exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
          for (Item& it : items)
            if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
        InvalidateRect(w, nullptr, TRUE);
        return old;
      }
      case LVM_GETEXTENDEDLISTVIEWSTYLE: return exStyle;
      case LVM_GETSELECTIONMARK: return selectionMark;
      case LVM_SETSELECTIONMARK: {
        int old = selectionMark;
        selectionMark = static_cast<int>(lp);
        return old;
      }
      case LVM_SETIMAGELIST: {
        if (wp > 2) return 0;
        // The previous list is handed back to the caller, and nothing here destroys it.
        HIMAGELIST old = images[wp];
        images[wp] = reinterpret_cast<HIMAGELIST>(lp);
        return reinterpret_cast<LRESULT>(old);
      }
      case LVM_GETIMAGELIST: return wp <= 2 ? reinterpret_cast<LRESULT>(images[wp]) : 0;
      case LVM_SETBKCOLOR:
        // Setting CLR_INVALID brings back the system window colour, both in painting and in
        // LVM_GETBKCOLOR.
        bk = static_cast<COLORREF>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      case LVM_GETBKCOLOR: return bk == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : bk;
      case LVM_SETTEXTCOLOR:
        text = static_cast<COLORREF>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      case LVM_GETTEXTCOLOR: return text == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : text;
      case LVM_SETTEXTBKCOLOR:
        textBk = static_cast<COLORREF>(lp);
        return TRUE;
      case LVM_GETTEXTBKCOLOR: return textBk == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : textBk;
      case LVM_REDRAWITEMS:
      case LVM_UPDATE:
      case LVM_ARRANGE:
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

// Stands outside the unnamed namespace so that other source files can link to it, while ListView
// itself stays private to this one.
LRESULT CtlListViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<ListView>(w, m, wp, lp); }

}  // namespace vxp
