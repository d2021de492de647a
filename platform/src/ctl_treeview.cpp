// Tree view ("SysTreeView32"): items under items, expanded or collapsed, one selected, with
// lines, buttons and check boxes (the state image: 1 unchecked, 2 checked). A selection asks
// the parent (TVN_SELCHANGINGW, refusable) then tells it (TVN_SELCHANGEDW); expanding sends
// TVN_ITEMEXPANDINGW / TVN_ITEMEXPANDEDW (for TVM_EXPAND only the first time). Item handles
// are checked against the tree before use.
#include <cstring>
#include <memory>
#include <unordered_set>

#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Links do not own: a node belongs to Tree::live, while parent and kids just point. Each inserted
// node has a non-null parent, which for top-level items is Tree::root.
struct Node {
  std::u16string text;
  LPARAM param = 0;
  // TVIS_ bits; the state image index sits in bits 12 to 15.
  UINT state = 0;
  int image = 0, selImage = 0;
  int children = -1;  // -1: as the tree has them; else what the program said
  Node* parent = nullptr;
  std::vector<Node*> kids;
};

// Side of the check box in pixels. The label starts 3 pixels after it, so 16 pixels further right
// than without a box.
constexpr int kCheck = 13;

// Rows are not stored: Visible derives them from the tree and the expanded bits, and painting, hit
// testing, scrolling and keyboard moves all index that list. Any change to the tree or to an
// expanded bit therefore changes row numbers, including what top refers to. Mouse, keys and
// messages meet in Select, Expand and Delete, which keep the node states, the remembered pointers
// and the notifications in step.
struct Tree : CtlBase {
  // Parent of the top-level items. It is never drawn and is not in live, so Get cannot return it;
  // its null parent ends the loops that climb the tree.
  Node root;
  // Owns the inserted nodes and doubles as the list of valid handles.
  std::unordered_set<Node*> live;
  Node* selected = nullptr;
  Node* dropHilite = nullptr;
  int top = 0;  // first visible row
  int indent = 19;
  // Zero means the height follows the font.
  int itemHeight = 0;
  HIMAGELIST normal = nullptr, stateImages = nullptr;
  // CLR_INVALID means the system window colours are used.
  COLORREF bk = CLR_INVALID, textColor = CLR_INVALID;
  // The item whose check box took the button press; the box changes on release.
  Node* pressedCheck = nullptr;

  // Frees whatever is left without notifying anyone. The set is flat, so no walk through the tree
  // is needed.
  ~Tree() override {
    for (Node* n : live) delete n;
  }

  // Looks the pointer up by value without reading through it, so a stale or made-up handle gives
  // null instead of a bad access.
  Node* Get(HTREEITEM h) const {
    Node* n = reinterpret_cast<Node*>(h);
    return live.count(n) ? n : nullptr;
  }
  static HTREEITEM H(Node* n) { return reinterpret_cast<HTREEITEM>(n); }
  // A program can claim children before inserting any: the item then gets a button, and the parent
  // can add the real ones when TVN_ITEMEXPANDINGW arrives. A claim of 0 hides the button even if
  // there are kids.
  bool HasKids(const Node* n) const { return n->children >= 0 ? n->children > 0 : !n->kids.empty(); }
  static bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

  int RowHeight(HWND w) const { return itemHeight > 0 ? itemHeight : std::max(16, CtlLineHeight(w, *this) + 3); }

  // The rows from top to bottom, whether or not they fit in the window. Siblings are pushed in
  // reverse so that the first one is popped first: an expanded A with A1 and A2, followed by B,
  // gives A, A1, A2, B. Items under a collapsed node are left out but keep their own expanded
  // bits.
  std::vector<Node*> Visible() const {
    std::vector<Node*> out;
    std::vector<Node*> stack(root.kids.rbegin(), root.kids.rend());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      if (Expanded(n)) stack.insert(stack.end(), n->kids.rbegin(), n->kids.rend());
    }
    return out;
  }
  // Top-level items have depth 0; the root itself is not counted.
  static int Depth(const Node* n) {
    int d = 0;
    for (const Node* p = n->parent; p && p->parent; p = p->parent) ++d;
    return d;
  }
  // Left edge of an item's content. With an indent of 19, depth 2 gives 2 + 38 = 40, or 59 when
  // TVS_LINESATROOT reserves a column for top-level lines or buttons.
  int ItemX(HWND w, const Node* n) const {
    DWORD s = CtlStyle(w);
    int base = (s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS)) ? indent : 0;
    return 2 + base + Depth(n) * indent;
  }

  // A null node gives a null handle and zero state, which is how a notification says there is no
  // old or new item.
  void Fill(Node* n, TVITEMW* item) const {
    item->hItem = H(n);
    item->state = n ? n->state : 0;
    item->lParam = n ? n->param : 0;
    item->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item->stateMask = 0xFFFF;
  }

  // Returns the parent's answer. Select and Expand take nonzero as a refusal for the codes sent
  // beforehand; for the others it is ignored.
  LRESULT Notify(HWND w, UINT code, UINT action, Node* old_item, Node* new_item) {
    NMTREEVIEWW nm{};
    nm.action = action;
    Fill(old_item, &nm.itemOld);
    Fill(new_item, &nm.itemNew);
    return CtlNotify(w, &nm.hdr, code);
  }

  // A null node clears the selection. Returns false only when the parent refuses; choosing the
  // current item again succeeds without any notification.
  bool Select(HWND w, Node* n, UINT action) {
    if (n == selected) return true;
    if (Notify(w, TVN_SELCHANGINGW, action, selected, n)) return false;
    // Read after the question: if the parent deletes the old item while answering, Delete has
    // already set selected to null.
    Node* old = selected;
    if (old && live.count(old)) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
    selected = n;
    if (n) {
      n->state |= TVIS_SELECTED;
      // Opens the ancestors directly, without expand notifications, so that the item has a row for
      // EnsureVisible to find.
      for (Node* p = n->parent; p && p != &root; p = p->parent) p->state |= TVIS_EXPANDED;
      EnsureVisible(w, n);
    }
    InvalidateRect(w, nullptr, FALSE);
    // Sent last, so a parent that asks for the caret item in its handler gets the new one.
    Notify(w, TVN_SELCHANGEDW, action, old, n);
    return true;
  }

  // Scrolls as little as possible and leaves the repaint to the caller. With 10 whole rows in view
  // from top 0, row 12 gives top 3, making it the last whole row. An item under a collapsed parent
  // has no row and changes nothing.
  void EnsureVisible(HWND w, Node* n) {
    auto v = Visible();
    auto it = std::find(v.begin(), v.end(), n);
    if (it == v.end()) return;
    int row = static_cast<int>(it - v.begin());
    RECT c;
    GetClientRect(w, &c);
    int rows = std::max(1, static_cast<int>(c.bottom) / RowHeight(w));
    if (row < top) top = row;
    if (row >= top + rows) top = row - rows + 1;
  }

  // Expands, collapses or toggles; by_user always notifies, TVM_EXPAND the first time only.
  bool Expand(HWND w, Node* n, UINT how, bool by_user) {
    if (!n) return false;
    // The low two bits hold the action; flags such as TVE_COLLAPSERESET are read from how itself.
    UINT action = how & 3u;
    bool open = Expanded(n);
    bool want = action == TVE_TOGGLE ? !open : action == TVE_EXPAND;
    if (action != TVE_COLLAPSE && action != TVE_EXPAND && action != TVE_TOGGLE) return false;
    // Already in the wanted state: no notification and no repaint.
    if (want == open) return false;
    // Tested before the parent is asked, so a program that adds children on demand must first
    // claim them through cChildren.
    if (want && !HasKids(n)) return false;
    // Decided once, before TVIS_EXPANDEDONCE changes below, so the before and after notifications
    // come as a pair.
    bool notify = by_user || !(n->state & TVIS_EXPANDEDONCE);
    UINT code = want ? TVE_EXPAND : TVE_COLLAPSE;
    if (notify && Notify(w, TVN_ITEMEXPANDINGW, code, nullptr, n)) return false;
    if (want) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    // The reset also throws the children away. Clearing TVIS_EXPANDEDONCE makes the next
    // TVM_EXPAND notify again, which gives the program its chance to refill the item.
    if (!want && (how & TVE_COLLAPSERESET)) {
      while (!n->kids.empty()) Delete(w, n->kids.back());
      n->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
    }
    // A selection inside the closed branch would have no row, so it moves up to the collapsed
    // item. After a reset, Delete has already cleared such a selection and this is skipped.
    if (!want && selected) {
      for (Node* p = selected->parent; p && p != &root; p = p->parent)
        if (p == n) {
          Select(w, n, TVC_UNKNOWN);
          break;
        }
    }
    if (notify) Notify(w, TVN_ITEMEXPANDEDW, code, nullptr, n);
    InvalidateRect(w, nullptr, TRUE);
    return true;
  }

  // Removes a whole branch, children before their parent, so no node outlives the one it points
  // to. Taking the last child each time lets the recursive call shrink the vector the loop tests.
  // It must not be given the root, which has no parent to unlink from.
  void Delete(HWND w, Node* n) {
    while (!n->kids.empty()) Delete(w, n->kids.back());
    // Sent while the node is still intact, because the parent gets its lParam here and may need it
    // to free its own data.
    Notify(w, TVN_DELETEITEMW, 0, n, nullptr);
    auto& sib = n->parent->kids;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    // Each remembered pointer to the node is dropped before it is freed. The selection just
    // becomes empty; no TVN_SELCHANGEDW is sent.
    if (selected == n) selected = nullptr;
    if (dropHilite == n) dropHilite = nullptr;
    if (pressedCheck == n) pressedCheck = nullptr;
    live.erase(n);
    delete n;
  }

  HTREEITEM Insert(HWND w, const TVINSERTSTRUCTW* in) {
    if (!in) return nullptr;
    // TVI_ROOT is a marker rather than a node, so it is tested before Get, which would reject it.
    Node* parent = (!in->hParent || in->hParent == TVI_ROOT) ? &root : Get(in->hParent);
    if (!parent) return nullptr;
    auto n = std::make_unique<Node>();
    const TVITEMW& it = in->item;
    // LPSTR_TEXTCALLBACKW is a marker value, not a string, and must not be read through; the text
    // stays empty.
    if ((it.mask & TVIF_TEXT) && it.pszText && it.pszText != LPSTR_TEXTCALLBACKW) n->text = it.pszText;
    if (it.mask & TVIF_PARAM) n->param = it.lParam;
    // The selected bit is stripped because Select alone sets it, which keeps it in step with the
    // selected pointer.
    if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    if (it.mask & TVIF_IMAGE) n->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
    if (it.mask & TVIF_CHILDREN) n->children = it.cChildren == I_CHILDRENCALLBACK ? 1 : it.cChildren;
    // With check boxes, an item that brings no state image starts unchecked.
    if ((CtlStyle(w) & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
    n->parent = parent;
    auto& sib = parent->kids;
    // The end is the default, used also when the item to insert after is unknown or has another
    // parent.
    size_t at = sib.size();
    if (in->hInsertAfter == TVI_FIRST) {
      at = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
      // Goes past equal texts, so equal items stay in order of insertion: b into a, b, c lands at
      // index 2. This relies on the siblings being sorted already.
      at = 0;
      while (at < sib.size() && CtlCompareNoCase(sib[at]->text, n->text) <= 0) ++at;
    } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
      Node* after = Get(in->hInsertAfter);
      auto pos = std::find(sib.begin(), sib.end(), after);
      if (pos != sib.end()) at = static_cast<size_t>(pos - sib.begin()) + 1;
    }
    Node* raw = n.release();
    // Entered in live first, since that set is what makes the returned handle valid and frees the
    // node later.
    live.insert(raw);
    sib.insert(sib.begin() + static_cast<long>(at), raw);
    InvalidateRect(w, nullptr, TRUE);
    return H(raw);
  }

  // The codes in the first switch need no item; the rest start from n and give null without one.
  HTREEITEM Next(UINT how, Node* n) {
    switch (how) {
      case TVGN_ROOT: return root.kids.empty() ? nullptr : H(root.kids.front());
      case TVGN_CARET: return H(selected);
      case TVGN_DROPHILITE: return H(dropHilite);
      case TVGN_FIRSTVISIBLE: {
        auto v = Visible();
        return top < static_cast<int>(v.size()) ? H(v[static_cast<size_t>(top)]) : nullptr;
      }
      case TVGN_LASTVISIBLE: {
        auto v = Visible();
        // The last row of the expanded tree, which may lie below the window's bottom edge.
        return v.empty() ? nullptr : H(v.back());
      }
      default: break;
    }
    if (!n) return nullptr;
    switch (how) {
      case TVGN_NEXT:
      case TVGN_PREVIOUS: {
        auto& sib = n->parent->kids;
        auto pos = std::find(sib.begin(), sib.end(), n);
        if (how == TVGN_NEXT) return pos + 1 < sib.end() ? H(*(pos + 1)) : nullptr;
        return pos > sib.begin() ? H(*(pos - 1)) : nullptr;
      }
      // The root is never handed out, so a top-level item reports no parent.
      case TVGN_PARENT: return n->parent == &root ? nullptr : H(n->parent);
      // Gives the first child even when the item is collapsed.
      case TVGN_CHILD: return n->kids.empty() ? nullptr : H(n->kids.front());
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        auto v = Visible();
        auto pos = std::find(v.begin(), v.end(), n);
        if (pos == v.end()) return nullptr;
        if (how == TVGN_NEXTVISIBLE) return pos + 1 < v.end() ? H(*(pos + 1)) : nullptr;
        return pos > v.begin() ? H(*(pos - 1)) : nullptr;
      }
      default: return nullptr;
    }
  }

  // What lies under a client point.
  Node* HitTest(HWND w, int x, int y, UINT* flags) {
    auto v = Visible();
    // A negative y is caught first because integer division rounds toward zero: -5 / 16 is 0 and
    // would hit the top row. With top 3 and rows 16 high, y 40 is row 5.
    int row = y < 0 ? -1 : top + y / RowHeight(w);
    if (row < 0 || row >= static_cast<int>(v.size())) {
      *flags = TVHT_NOWHERE;
      return nullptr;
    }
    Node* n = v[static_cast<size_t>(row)];
    int ix = ItemX(w, n);
    DWORD s = CtlStyle(w);
    int label = ix + ((s & TVS_CHECKBOXES) ? kCheck + 3 : 0);
    if (x < ix) {
      *flags = (x >= ix - indent && HasKids(n) && (s & TVS_HASBUTTONS)) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if ((s & TVS_CHECKBOXES) && x < ix + kCheck) {
      *flags = TVHT_ONITEMSTATEICON;
    } else {
      // The text is measured in the control's own font, and the 4 extra pixels match the label
      // that Paint draws. The old font goes back before the DC is released.
      HDC dc = GetDC(w);
      HGDIOBJ old = dc ? SelectObject(dc, CtlFont(*this)) : nullptr;
      int width = dc ? CtlTextWidth(dc, n->text) + 4 : 0;
      if (dc) {
        SelectObject(dc, old);
        ReleaseDC(w, dc);
      }
      *flags = x < label + width ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    }
    return n;
  }

  // State image 2 becomes 1; anything else, including 0 for no image, becomes 2. The other state
  // bits are kept and no notification is sent.
  void ToggleCheck(HWND w, Node* n) {
    UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    n->state = (n->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2);
    InvalidateRect(w, nullptr, FALSE);
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    SelectObject(dc, CtlFont(*this));
    if (bk != CLR_INVALID) CtlFillColor(dc, rc, bk);
    else CtlFill(dc, rc, COLOR_WINDOW);
    DWORD s = CtlStyle(w);
    bool enabled = IsWindowEnabled(w);
    // A disabled tree is grey even when the program has set a text colour.
    COLORREF ink = !enabled ? GetSysColor(COLOR_GRAYTEXT) : textColor != CLR_INVALID ? textColor : GetSysColor(COLOR_WINDOWTEXT);
    COLORREF lineInk = GetSysColor(COLOR_GRAYTEXT);
    auto v = Visible();
    int h = RowHeight(w);
    for (int row = top; row < static_cast<int>(v.size()); ++row) {
      int y = (row - top) * h;
      if (y >= rc.bottom) break;
      Node* n = v[static_cast<size_t>(row)];
      int ix = ItemX(w, n), cy = y + h / 2;
      bool rootLevel = n->parent == &root;
      // Without TVS_LINESATROOT, ItemX reserves no column for top-level items, so their line and
      // button would fall off the left edge.
      bool connect = !rootLevel || (s & TVS_LINESATROOT);
      if ((s & TVS_HASLINES) && connect) {
        int lx = ix - indent / 2;
        CtlLine(dc, lx, cy, ix - 2, cy, lineInk);
        auto& sib = n->parent->kids;
        bool last = sib.back() == n;
        // The last sibling's line stops at mid-row to form a corner; the others run on to meet the
        // next row.
        CtlLine(dc, lx, y, lx, last ? cy : y + h, lineInk);
        // Carries the lines of outer levels through this row. If A has a later sibling B, every
        // row under A needs A's column drawn to join the two; an ancestor that is the last of its
        // siblings has nothing below to reach.
        for (Node* a = n->parent; a && a->parent && (a->parent != &root || (s & TVS_LINESATROOT)); a = a->parent) {
          if (a->parent->kids.back() != a) {
            int ax = ItemX(w, a) - indent / 2;
            CtlLine(dc, ax, y, ax, y + h, lineInk);
          }
        }
      }
      if ((s & TVS_HASBUTTONS) && connect && HasKids(n)) {
        int bx = ix - indent / 2;
        // Nine pixels square around (bx, cy), since the right and bottom edges are exclusive.
        RECT b{bx - 4, cy - 4, bx + 5, cy + 5};
        CtlFill(dc, b, COLOR_WINDOW);
        FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
        CtlLine(dc, bx - 2, cy, bx + 3, cy, GetSysColor(COLOR_WINDOWTEXT));
        // The bar across is the minus; this stroke turns it into a plus for a collapsed item.
        if (!Expanded(n)) CtlLine(dc, bx, cy - 2, bx, cy + 3, GetSysColor(COLOR_WINDOWTEXT));
      }
      int x = ix;
      if (s & TVS_CHECKBOXES) {
        RECT box{x, cy - kCheck / 2, x + kCheck, cy - kCheck / 2 + kCheck};
        CtlFill(dc, box, COLOR_WINDOW);
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        if (((n->state & TVIS_STATEIMAGEMASK) >> 12) == 2)
          for (int d = 0; d < 3; ++d) {
            CtlLine(dc, box.left + 3, box.top + 5 + d, box.left + 5, box.top + 7 + d, GetSysColor(COLOR_WINDOWTEXT));
            CtlLine(dc, box.left + 5, box.top + 7 + d, box.left + 10, box.top + 2 + d, GetSysColor(COLOR_WINDOWTEXT));
          }
        x += kCheck + 3;
      }
      int width = CtlTextWidth(dc, n->text) + 4;
      RECT label{x, y, x + width, y + h};
      if (s & TVS_FULLROWSELECT) label.right = rc.right;
      // Without focus the selection shows only under TVS_SHOWSELALWAYS, and then in the button
      // colour rather than the highlight.
      bool sel = n == selected && (focused || (s & TVS_SHOWSELALWAYS));
      COLORREF fg = ink;
      if (sel || n == dropHilite) {
        CtlFill(dc, label, focused || n == dropHilite ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        fg = focused || n == dropHilite ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
      }
      RECT tr = label;
      tr.left += 2;
      CtlDrawText(dc, n->text, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, fg);
      if (n == selected && focused) DrawFocusRect(dc, &label);
    }
  }

  // CtlCommon sees each message first; when it returns true, r is the answer and nothing below
  // runs.
  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      // Deleting here, while the window still exists, lets the parent get TVN_DELETEITEMW for each
      // item; the destructor would free them silently.
      case WM_DESTROY:
        while (!root.kids.empty()) Delete(w, root.kids.back());
        return 0;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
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
        // The hit test comes after this, because SetFocus runs the WM_SETFOCUS handler at once and
        // the parent may change the tree when it hears NM_SETFOCUS.
        if (GetFocus() != w) SetFocus(w);
        UINT flags;
        Node* n = HitTest(w, CtlX(lp), CtlY(lp), &flags);
        pressedCheck = nullptr;
        if (!n) return 0;
        // A press does one of three things: toggles the branch, arms the check box for the
        // release, or selects. With TVS_FULLROWSELECT the rest of the row selects too.
        if (flags & TVHT_ONITEMBUTTON) Expand(w, n, TVE_TOGGLE, true);
        else if (flags & TVHT_ONITEMSTATEICON) pressedCheck = n;
        else if ((flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) || (CtlStyle(w) & TVS_FULLROWSELECT)) Select(w, n, TVC_BYMOUSE);
        return 0;
      }
      case WM_LBUTTONUP: {
        NMHDR nm{};
        CtlNotify(w, &nm, NM_CLICK);
        // The box changes after NM_CLICK, as on Windows.
        if (pressedCheck && live.count(pressedCheck)) ToggleCheck(w, pressedCheck);
        pressedCheck = nullptr;
        return 0;
      }
      case WM_LBUTTONDBLCLK: {
        UINT flags;
        Node* n = HitTest(w, CtlX(lp), CtlY(lp), &flags);
        NMHDR nm{};
        // A nonzero answer means the parent has dealt with the double click, and the item is not
        // toggled.
        if (CtlNotify(w, &nm, NM_DBLCLK)) return 0;
        if (n && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) Expand(w, n, TVE_TOGGLE, true);
        return 0;
      }
      case WM_KEYDOWN: {
        auto v = Visible();
        if (v.empty()) return 0;
        auto pos = std::find(v.begin(), v.end(), selected);
        // Without a selected row this is -1, so Down picks the first row and Up does nothing.
        int at = pos == v.end() ? -1 : static_cast<int>(pos - v.begin());
        switch (wp) {
          case VK_UP: if (at > 0) Select(w, v[static_cast<size_t>(at - 1)], TVC_BYKEYBOARD); break;
          case VK_DOWN: if (at + 1 < static_cast<int>(v.size())) Select(w, v[static_cast<size_t>(at + 1)], TVC_BYKEYBOARD); break;
          case VK_HOME: Select(w, v.front(), TVC_BYKEYBOARD); break;
          case VK_END: Select(w, v.back(), TVC_BYKEYBOARD); break;
          case VK_LEFT:
            // Left first closes an open item and, when pressed again, moves to its parent. Right
            // mirrors this: open first, then go to the first child.
            if (selected && Expanded(selected)) Expand(w, selected, TVE_COLLAPSE, true);
            else if (selected && selected->parent != &root) Select(w, selected->parent, TVC_BYKEYBOARD);
            break;
          case VK_RIGHT:
            if (selected && !Expanded(selected)) Expand(w, selected, TVE_EXPAND, true);
            else if (selected && !selected->kids.empty()) Select(w, selected->kids.front(), TVC_BYKEYBOARD);
            break;
          case VK_SPACE:
            if (selected && (CtlStyle(w) & TVS_CHECKBOXES)) ToggleCheck(w, selected);
            break;
          default: break;
        }
        return 0;
      }
      case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(w, reinterpret_cast<const TVINSERTSTRUCTW*>(lp)));
      case TVM_DELETEITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
        // A null handle or TVI_ROOT empties the whole tree.
        if (!h || h == TVI_ROOT) {
          while (!root.kids.empty()) Delete(w, root.kids.back());
          top = 0;
        } else {
          Node* n = Get(h);
          if (!n) return FALSE;
          Delete(w, n);
        }
        // Fewer rows may remain than top assumes: with top 8 and 5 rows left it becomes 4, and an
        // empty tree gives 0.
        top = std::min(top, std::max(0, static_cast<int>(Visible().size()) - 1));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
      }
      case TVM_EXPAND: {
        Node* n = Get(reinterpret_cast<HTREEITEM>(lp));
        if (!n) return FALSE;
        Expand(w, n, static_cast<UINT>(wp), false);
        // Reports that the item exists, not that it changed: the answer is the same when Expand
        // had nothing to do or the parent refused.
        return TRUE;
      }
      case TVM_SELECTITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
        Node* n = h ? Get(h) : nullptr;
        // A null handle is allowed and clears the selection or drop highlight; a handle that is
        // not in the tree fails.
        if (h && !n) return FALSE;
        switch (wp & 0xFF) {
          case TVGN_CARET: return Select(w, n, TVC_UNKNOWN) ? TRUE : FALSE;
          case TVGN_DROPHILITE:
            // The old mark is cleared before the new one is set, so naming the same item twice
            // leaves it marked.
            if (dropHilite) dropHilite->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
            dropHilite = n;
            if (n) n->state |= TVIS_DROPHILITED;
            InvalidateRect(w, nullptr, FALSE);
            return TRUE;
          case TVGN_FIRSTVISIBLE: {
            auto v = Visible();
            auto pos = std::find(v.begin(), v.end(), n);
            if (pos == v.end()) return FALSE;
            top = static_cast<int>(pos - v.begin());
            InvalidateRect(w, nullptr, FALSE);
            return TRUE;
          }
          default: return FALSE;
        }
      }
      case TVM_GETNEXTITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
        Node* n = Get(h);
        if (h && !n && wp != TVGN_ROOT && wp != TVGN_CARET && wp != TVGN_DROPHILITE && wp != TVGN_FIRSTVISIBLE &&
            wp != TVGN_LASTVISIBLE)
          return 0;
        return reinterpret_cast<LRESULT>(Next(static_cast<UINT>(wp), n));
      }
      case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lp);
        Node* n = item ? Get(item->hItem) : nullptr;
        if (!n) return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
          // One place is kept for the terminating zero: a buffer of 10 takes at most 9 characters.
          size_t k = std::min<size_t>(n->text.size(), static_cast<size_t>(item->cchTextMax) - 1);
          std::copy_n(n->text.data(), k, item->pszText);
          item->pszText[k] = 0;
        }
        if (item->mask & TVIF_PARAM) item->lParam = n->param;
        if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
        if (item->mask & TVIF_IMAGE) item->iImage = n->image;
        if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selImage;
        if (item->mask & TVIF_CHILDREN) item->cChildren = HasKids(n) ? 1 : 0;
        return TRUE;
      }
      case TVM_SETITEMW: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lp);
        Node* n = item ? Get(item->hItem) : nullptr;
        if (!n) return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW) n->text = item->pszText;
        if (item->mask & TVIF_PARAM) n->param = item->lParam;
        if (item->mask & TVIF_STATE) {
          // Just the bits named in stateMask change, and the selected bit is excluded so that it
          // can change through Select alone. With mask 0xF000, a state of 0x1000 given 0x2000
          // becomes 0x2000, which ticks a check box.
          UINT mask = item->stateMask & ~static_cast<UINT>(TVIS_SELECTED);
          n->state = (n->state & ~mask) | (item->state & mask);
        }
        if (item->mask & TVIF_IMAGE) n->image = item->iImage;
        if (item->mask & TVIF_SELECTEDIMAGE) n->selImage = item->iSelectedImage;
        if (item->mask & TVIF_CHILDREN) n->children = item->cChildren == I_CHILDRENCALLBACK ? 1 : item->cChildren;
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case TVM_GETITEMSTATE: {
        Node* n = Get(reinterpret_cast<HTREEITEM>(wp));
        return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lp)) : 0;
      }
      // The root is not in live and so is not counted.
      case TVM_GETCOUNT: return static_cast<LRESULT>(live.size());
      case TVM_GETVISIBLECOUNT: {
        RECT c;
        GetClientRect(w, &c);
        // The number of whole rows the window can hold, however many items there are.
        return c.bottom / RowHeight(w);
      }
      case TVM_GETINDENT: return indent;
      case TVM_SETINDENT:
        indent = std::max(static_cast<int>(wp), 4);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
      case TVM_GETITEMHEIGHT: return RowHeight(w);
      case TVM_SETITEMHEIGHT: {
        int old = RowHeight(w);
        // -1 returns to the height derived from the font; other values are raised to at least 1.
        itemHeight = static_cast<int>(wp) == -1 ? 0 : std::max(1, static_cast<int>(wp));
        InvalidateRect(w, nullptr, TRUE);
        return old;
      }
      case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wp == 2 ? stateImages : normal);
      case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wp == 2 ? stateImages : normal;
        HIMAGELIST old = slot;
        // Only the handle is swapped. The tree does not destroy the old list, which goes back to
        // the caller.
        slot = reinterpret_cast<HIMAGELIST>(lp);
        return reinterpret_cast<LRESULT>(old);
      }
      case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect) return FALSE;
        HTREEITEM h;
        // The caller puts the item handle in the first bytes of the rectangle, so it must be read
        // before the result overwrites it. The copy avoids reading a pointer through memory
        // aligned only for a RECT.
        std::memcpy(&h, rect, sizeof h);
        Node* n = Get(h);
        if (!n) return FALSE;
        auto v = Visible();
        auto pos = std::find(v.begin(), v.end(), n);
        if (pos == v.end()) return FALSE;
        // Counted from the first row shown, so an item scrolled off above has a negative top: row
        // 3 with top 5 and height 16 starts at -32.
        int row = static_cast<int>(pos - v.begin()) - top, hgt = RowHeight(w);
        RECT c;
        GetClientRect(w, &c);
        *rect = RECT{0, row * hgt, c.right, row * hgt + hgt};
        // Nonzero asks for the label alone, placed and measured as Paint does it.
        if (wp) {
          rect->left = ItemX(w, n) + ((CtlStyle(w) & TVS_CHECKBOXES) ? kCheck + 3 : 0);
          HDC dc = GetDC(w);
          HGDIOBJ old = dc ? SelectObject(dc, CtlFont(*this)) : nullptr;
          rect->right = rect->left + (dc ? CtlTextWidth(dc, n->text) : 0) + 4;
          if (dc) {
            SelectObject(dc, old);
            ReleaseDC(w, dc);
          }
        }
        return TRUE;
      }
      case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!hit) return 0;
        hit->hItem = H(HitTest(w, hit->pt.x, hit->pt.y, &hit->flags));
        return reinterpret_cast<LRESULT>(hit->hItem);
      }
      case TVM_ENSUREVISIBLE: {
        Node* n = Get(reinterpret_cast<HTREEITEM>(lp));
        if (!n) return FALSE;
        // Opens the ancestors without notifying the parent; otherwise the item would have no row
        // to scroll to.
        for (Node* p = n->parent; p && p != &root; p = p->parent) p->state |= TVIS_EXPANDED;
        EnsureVisible(w, n);
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case TVM_SORTCHILDREN: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
        Node* n = (!h || h == TVI_ROOT) ? &root : Get(h);
        if (!n) return FALSE;
        // Sorts direct children only, leaving deeper levels alone. Equal texts keep their order,
        // and since only pointers move, handles stay valid.
        std::stable_sort(n->kids.begin(), n->kids.end(),
                         [](const Node* a, const Node* b) { return CtlCompareNoCase(a->text, b->text) < 0; });
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      case TVM_SETBKCOLOR: {
        COLORREF old = bk;
        bk = static_cast<COLORREF>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(old == CLR_INVALID ? static_cast<COLORREF>(-1) : old);
      }
      // Going through int turns CLR_INVALID into -1 when LRESULT is 64 bits wide, rather than a
      // large positive number.
      case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int>(bk));
      case TVM_SETTEXTCOLOR: {
        COLORREF old = textColor;
        textColor = static_cast<COLORREF>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(old);
      }
      case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int>(textColor));
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

}  // namespace

LRESULT CtlTreeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Tree>(w, m, wp, lp); }

}  // namespace vxp
