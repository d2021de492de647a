// COMBOBOX: a selection field (CBS_DROPDOWNLIST) or an edit child (CBS_DROPDOWN, CBS_SIMPLE)
// over a list it drops as a popup "ComboLBox". The CB_* messages are the list's LB_* twins.
// The parent hears CBN_DROPDOWN, CBN_SELCHANGE as the user moves the selection, then
// CBN_SELENDOK (or CBN_SELENDCANCEL) and CBN_CLOSEUP when the list closes; the edit's changes
// as CBN_EDITUPDATE then CBN_EDITCHANGE. A program's change notifies nothing.
#include "platform/src/ctl_combo.h"
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"

namespace vxp {
namespace {

// Runs a combo box as cooperating windows: the field painted here, a popup list that holds the
// items and the selection, and for two of the kinds an edit child. Combo keeps no copy of the
// items; Cur, Count and ItemText ask the list each time. Keys, clicks and typed characters lead to
// UserSelect, Drop and Close, and ShowSelection carries the list's choice into the field.
// ComboEditHook feeds navigation keys from the edit into the same Key method. Create has to
// succeed before the rest is useful, since most CB_ messages go straight to the list.
constexpr int kButtonWidth = 17;

// Declared early because Create installs it on the edit, while its body needs the complete Combo
// type.
LRESULT ComboEditHook(HWND w, UINT m, WPARAM wp, LPARAM lp);

struct Combo : CtlBase {
  HWND list = nullptr;
  // Stays null for CBS_DROPDOWNLIST; many handlers test it to tell the kinds apart.
  HWND edit = nullptr;
  bool dropped = false;
  bool pressed = false;
  bool quiet = false;  // the program is setting the edit's text
  // Height of the field and the dropped list together, taken from the height the window was
  // created with.
  int droppedHeight = 100;
  int fieldHeight = 0;  // 0: from the font
  int droppedWidth = 0;
  // The selection when the list opened, -1 for none; Close goes back to it on cancel.
  int selAtDrop = -1;
  bool extendedUi = false;

  // The kind is a number, not flags: CBS_DROPDOWNLIST is 3 and shares bits with both CBS_SIMPLE
  // (1) and CBS_DROPDOWN (2), so compare for equality.
  static UINT Kind(HWND w) { return CtlStyle(w) & 3u; }
  bool HasEdit(HWND w) const { return Kind(w) != CBS_DROPDOWNLIST; }

  int Cur() const { return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1; }
  int Count() const { return list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0; }

  // Empty for -1, a missing list or an index the list rejects, so callers can pass Cur()
  // unchecked.
  std::u16string ItemText(int i) const {
    if (!list || i < 0) return {};
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n == LB_ERR || n < 0) return {};
    // One extra place for the terminator LB_GETTEXT writes; the resize then cuts it off.
    std::u16string t(static_cast<size_t>(n) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(n));
    return t;
  }

  // Owner-drawn items without CBS_HASSTRINGS are plain data values, so there is no text to search.
  bool HasStrings(HWND w) const {
    DWORD s = CtlStyle(w);
    return !(s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (s & CBS_HASSTRINGS);
  }

  // A height set by the owner or by CB_SETITEMHEIGHT wins over the font's. The font path adds 8: a
  // line of 16 gives a field of 24.
  int FieldHeight(HWND w) {
    if (fieldHeight > 0) return fieldHeight;
    return CtlLineHeight(w, *this) + 8;
  }

  void Layout(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    int h = FieldHeight(w);
    // Except for CBS_SIMPLE, the window shrinks to the field alone. Resizing can come back here
    // through WM_SIZE, and the height test then ends the recursion.
    if (Kind(w) != CBS_SIMPLE && c.bottom != h) {
      RECT wr;
      GetWindowRect(w, &wr);
      SetWindowPos(w, nullptr, 0, 0, wr.right - wr.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      GetClientRect(w, &c);
    }
    if (edit) {
      // With a client 100 wide and a drop button, right is 81 and the edit covers 3 to 80, one
      // pixel short of the button.
      int right = Kind(w) == CBS_SIMPLE ? c.right - 2 : c.right - 2 - kButtonWidth;
      MoveWindow(edit, 3, 3, std::max(0, right - 4), std::max(0, h - 6), TRUE);
    }
  }

  // Shows the selection in the field: the edit's text, silently, or a repaint.
  void ShowSelection(HWND w) {
    if (edit) {
      quiet = true;
      // quiet covers the notifications the edit sends during this call, which would otherwise
      // reach the parent as if the user had typed. The temporary string lives until the call
      // returns.
      SetWindowTextW(edit, Cur() >= 0 ? ItemText(Cur()).c_str() : u"");
      SendMessageW(edit, EM_SETSEL, 0, -1);
      quiet = false;
    }
    InvalidateRect(w, nullptr, FALSE);
  }

  RECT ButtonRect(HWND w) const {
    RECT c;
    GetClientRect(w, &c);
    return RECT{c.right - 2 - kButtonWidth, 2, c.right - 2, c.bottom - 2};
  }

  void Drop(HWND w) {
    if (dropped || !list || Kind(w) == CBS_SIMPLE) return;
    // Sent before anything is measured or remembered, so the parent can fill the list in its
    // handler.
    CtlCommand(w, CBN_DROPDOWN);
    selAtDrop = Cur();
    RECT wr;
    GetWindowRect(w, &wr);
    int width = std::max<int>(droppedWidth, wr.right - wr.left);
    int itemH = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // The field's share is taken off: 200 in all with a field of 24 leaves 176 for the list. At
    // least one row and its border always fit.
    int height = std::max(droppedHeight - (wr.bottom - wr.top), itemH + 2);
    // Set before the list is shown, so messages that arrive during the call already find the combo
    // open.
    dropped = true;
    SetWindowPos(list, HWND_TOP, wr.left, wr.bottom, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (Cur() >= 0) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(Cur()), 0);
    InvalidateRect(w, nullptr, FALSE);
  }

  // Closes the list: CBN_SELENDOK (chosen) or CBN_SELENDCANCEL, then CBN_CLOSEUP.
  void Close(HWND w, bool ok) {
    if (!dropped) return;
    // Cleared first, so a second Close caused by the notifications or a focus change returns at
    // once.
    dropped = false;
    // Only cancelling undoes the user's moves. The parent hears no CBN_SELCHANGE for it, just
    // CBN_SELENDCANCEL; a remembered -1 clears the selection.
    if (!ok && Cur() != selAtDrop) {
      SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selAtDrop), 0);
      ShowSelection(w);
    }
    CtlCommand(w, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    ShowWindow(list, SW_HIDE);
    InvalidateRect(w, nullptr, FALSE);
    CtlCommand(w, CBN_CLOSEUP);
  }

  // The user moved the selection to i.
  void UserSelect(HWND w, int i) {
    // Out-of-range targets are dropped here, so Key can pass -1 for End in an empty list. Choosing
    // the current item again notifies nothing.
    if (i < 0 || i >= Count() || i == Cur()) return;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // The field is updated before the parent hears of it, so reading the combo's text in the
    // CBN_SELCHANGE handler gives the new item.
    ShowSelection(w);
    CtlCommand(w, CBN_SELCHANGE);
  }

  // Keys for the combo (its own or forwarded by its edit); true when used.
  bool Key(HWND w, WPARAM key) {
    bool alt = GetKeyState(VK_MENU) < 0;
    // F4, or Alt with an up or down arrow, toggles the list; closing it this way accepts the
    // selection.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
      if (dropped) Close(w, true);
      else Drop(w);
      return true;
    }
    int n = Count(), cur = Cur();
    switch (key) {
      case VK_UP: UserSelect(w, cur <= 0 ? 0 : cur - 1); return true;
      // With nothing selected, Down starts at the first item; at the last item it stays there.
      case VK_DOWN: UserSelect(w, cur < 0 ? 0 : std::min(cur + 1, n - 1)); return true;
      case VK_HOME: UserSelect(w, 0); return true;
      case VK_END: UserSelect(w, n - 1); return true;
      case VK_PRIOR: UserSelect(w, std::max(0, cur - 8)); return true;
      // Page keys move 8 items and stop at the ends: from item 5 of 10, Page Down goes to 9.
      case VK_NEXT: UserSelect(w, std::min(n - 1, cur + 8)); return true;
      case VK_RETURN:
        // A closed list leaves Enter and Escape unused, so they keep their ordinary meaning.
        if (!dropped) return false;
        Close(w, true);
        return true;
      case VK_ESCAPE:
        if (!dropped) return false;
        Close(w, false);
        return true;
      default: return false;
    }
  }

  void Paint(HWND w, WPARAM wparam) {
    CtlPainter p(w, wparam);
    HDC dc = p.dc();
    if (!dc) return;
    RECT rc = p.client();
    bool enabled = IsWindowEnabled(w);
    HBRUSH bg = CtlColors(w, dc, WM_CTLCOLOREDIT, *this);
    CtlFill(dc, rc, COLOR_BTNFACE);
    RECT field = rc;
    // CBS_SIMPLE has no drop button. For the others BF_ADJUST shrinks field to inside the sunken
    // edge before it is filled.
    if (Kind(w) != CBS_SIMPLE) {
      DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      FillRect(dc, &field, bg);
      RECT b = ButtonRect(w);
      CtlRaised(dc, b, pressed || dropped);
      RECT a = b;
      if (pressed || dropped) OffsetRect(&a, 1, 1);
      CtlArrow(dc, a, 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
      field.right = b.left;
    }
    // The edit child draws the text itself.
    if (HasEdit(w)) return;
    RECT item{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
    int cur = Cur();
    // The field is highlighted only while the list is closed.
    bool hot = focused && !dropped;
    DWORD style = CtlStyle(w);
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_COMBOBOX;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
      // With no selection this is -1 as an unsigned value, which tells the owner there is no item
      // to draw.
      di.itemID = static_cast<UINT>(cur);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = ODS_COMBOBOXEDIT | (hot ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = w;
      di.hDC = dc;
      di.rcItem = item;
      di.itemData = cur >= 0 ? static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
      if (HWND parent = GetParent(w)) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      return;
    }
    COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    if (hot) {
      CtlFill(dc, item, COLOR_HIGHLIGHT);
      fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    RECT tr = item;
    tr.left += 2;
    // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
    CtlDrawText(dc, ItemText(cur), tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, fg);
    if (hot) DrawFocusRect(dc, &item);
  }

  LRESULT Create(HWND w, const CREATESTRUCTW* cs) {
    DWORD style = CtlStyle(w);
    // Kept before Layout shrinks the window to the field; otherwise the dropped height asked for
    // would be lost.
    droppedHeight = cs ? cs->cy : 100;
    DWORD ls = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOTIFY;
    if (style & CBS_SORT) ls |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
    HINSTANCE inst = cs ? cs->hInstance : nullptr;
    // A popup, so it can reach outside the combo and its parent. It lacks WS_VISIBLE and stays
    // hidden until Drop shows it.
    list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", u"", ls, 0, 0, cs ? cs->cx : 100, droppedHeight,
                           w, nullptr, inst, w);
    // Answering WM_CREATE with -1 makes creation of the combo itself fail.
    if (!list) return -1;
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      // The selection field's height is the owner's to say (item -1).
      MEASUREITEMSTRUCT mi{};
      mi.CtlType = ODT_COMBOBOX;
      mi.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
      mi.itemID = static_cast<UINT>(-1);
      // The font's line height is filled in first, so a parent that ignores the message still
      // gives a usable field.
      mi.itemHeight = static_cast<UINT>(CtlLineHeight(w, *this));
      if (HWND parent = GetParent(w)) SendMessageW(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
      // The owner's answer is held to 1 to 255 before the 6 pixels of border are added: 16 gives
      // 22, and 400 gives 261.
      fieldHeight = static_cast<int>(std::clamp<UINT>(mi.itemHeight, 1, 255)) + 6;
    }
    if (HasEdit(w)) {
      DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT;
      if (style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
      if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
      if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
      // A name below 0x10000 is a resource number rather than a pointer and must not be read as
      // text. Until edit is assigned, notifications from the new child are ignored by WM_COMMAND.
      edit = CreateWindowExW(0, u"Edit", cs && cs->lpszName && reinterpret_cast<ULONG_PTR>(cs->lpszName) >= 0x10000 ? cs->lpszName : u"",
                             es, 0, 0, 10, 10, w,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboEditId)), inst, nullptr);
      if (!edit) return -1;
      // Installed after creation, so the edit sets itself up with its own procedure; the hook
      // passes on what it does not use.
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditHook));
    }
    Layout(w);
    return 0;
  }

  LRESULT Handle(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    // Not left to the shared handling alone: the edit and the list need the same font, and the
    // field height may follow from it.
    if (m == WM_SETFONT) {
      CtlCommon(*this, w, m, wp, lp, &r);
      if (edit) SendMessageW(edit, WM_SETFONT, wp, lp);
      if (list) SendMessageW(list, WM_SETFONT, wp, lp);
      Layout(w);
      return 0;
    }
    if (CtlCommon(*this, w, m, wp, lp, &r)) return r;
    switch (m) {
      case WM_CREATE: return Create(w, reinterpret_cast<const CREATESTRUCTW*>(lp));
      case WM_DESTROY:
        // The edit is a child and goes with the combo, but the popup list is destroyed here.
        // Clearing list makes Cur and Count answer -1 and 0 from then on.
        if (list) DestroyWindow(list);
        list = nullptr;
        return 0;
      case WM_SIZE:
        if (edit) Layout(w);
        return 0;
      case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* msg = reinterpret_cast<const MSG*>(lp);
        // While the list is open, this keeps a dialog from taking Enter for its default button or
        // Escape for Cancel.
        if (dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
          code |= DLGC_WANTMESSAGE;
        return code;
      }
      case WM_PAINT:
      case WM_PRINTCLIENT:
        Paint(w, wp);
        return 0;
      case WM_SETFOCUS:
        // The edit takes the focus, and its EN_SETFOCUS then sets focused and tells the parent, so
        // this path must not notify as well.
        if (edit) {
          SetFocus(edit);
          return 0;
        }
        focused = true;
        InvalidateRect(w, nullptr, FALSE);
        CtlCommand(w, CBN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        // With an edit, losing the focus here usually means it moved on to the edit; the real loss
        // arrives as EN_KILLFOCUS.
        if (edit) return 0;
        if (dropped) Close(w, false);
        focused = false;
        InvalidateRect(w, nullptr, FALSE);
        CtlCommand(w, CBN_KILLFOCUS);
        return 0;
      case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lp);
        UINT code = HIWORD(wp);
        if (from && from == edit) {
          switch (code) {
            case EN_CHANGE:
              if (!quiet) CtlCommand(w, CBN_EDITCHANGE);
              break;
            case EN_UPDATE:
              if (!quiet) CtlCommand(w, CBN_EDITUPDATE);
              break;
            case EN_SETFOCUS:
              focused = true;
              CtlCommand(w, CBN_SETFOCUS);
              break;
            case EN_KILLFOCUS:
              if (dropped) Close(w, false);
              focused = false;
              CtlCommand(w, CBN_KILLFOCUS);
              break;
            default: break;
          }
        } else if (from && from == list) {
          // The list has already moved its selection, so only the field and the parent need to
          // follow.
          if (code == LBN_SELCHANGE) {
            ShowSelection(w);
            CtlCommand(w, CBN_SELCHANGE);
          } else if (code == LBN_DBLCLK) {
            CtlCommand(w, CBN_DBLCLK);
          }
        }
        return 0;
      }
      case kComboListPicked:
        Close(w, wp != 0);
        return 0;
      case WM_LBUTTONDOWN: {
        if (edit) {
          if (GetFocus() != edit) SetFocus(edit);
        } else if (GetFocus() != w) {
          SetFocus(w);
        }
        RECT b = ButtonRect(w);
        // Without an edit the whole field acts as the button; with one, only the button itself
        // does.
        if (!edit || PtInRect(&b, POINT{CtlX(lp), CtlY(lp)})) {
          if (dropped) Close(w, true);
          else Drop(w);
        }
        return 0;
      }
      case WM_KEYDOWN:
        if (!Key(w, wp)) return DefWindowProcW(w, m, wp, lp);
        return 0;
      case WM_SYSKEYDOWN:
        // Alt with an arrow arrives as a system key; passing F4 makes Key toggle the list.
        if ((wp == VK_DOWN || wp == VK_UP) && Key(w, VK_F4)) return 0;
        return DefWindowProcW(w, m, wp, lp);
      case WM_CHAR: {
        // Control characters such as Enter (0x0D) are not search letters.
        if (edit || wp < 0x20 || !HasStrings(w)) return 0;
        std::u16string prefix(1, static_cast<char16_t>(wp));
        // The search starts after the current item, so typing the same letter again steps through
        // the items that begin with it.
        LRESULT i = SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(Cur()), reinterpret_cast<LPARAM>(prefix.c_str()));
        if (i != LB_ERR) UserSelect(w, static_cast<int>(i));
        return 0;
      }
      case WM_SETTEXT: {
        if (edit) {
          quiet = true;
          SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(lp));
          quiet = false;
          return TRUE;
        }
        if (!lp) return CB_ERR;
        // Without an edit, setting the text means selecting the item with exactly that text; -1
        // searches the whole list. With no match the selection stays.
        LRESULT i = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp);
        if (i == LB_ERR) return CB_ERR;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(w);
        return TRUE;
      }
      case WM_GETTEXT: {
        if (edit) return SendMessageW(edit, WM_GETTEXT, wp, lp);
        if (!lp || wp == 0) return 0;
        std::u16string t = ItemText(Cur());
        // wParam counts the terminator: with room for 4, "abcdef" is copied as "abc" and 3 is
        // returned.
        size_t n = std::min<size_t>(t.size(), wp - 1);
        auto* out = reinterpret_cast<WCHAR*>(lp);
        std::copy_n(t.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
      case WM_GETTEXTLENGTH:
        if (edit) return SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
        return static_cast<LRESULT>(ItemText(Cur()).size());
      case WM_ENABLE:
        if (edit) EnableWindow(edit, wp ? TRUE : FALSE);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      // The LB_* twins.
      case CB_ADDSTRING: return SendMessageW(list, LB_ADDSTRING, wp, lp);
      case CB_INSERTSTRING: return SendMessageW(list, LB_INSERTSTRING, wp, lp);
      case CB_DELETESTRING: {
        // Read before the deletion, since the list's own selection may change with it. The field
        // is refreshed only when the selected item went away.
        int cur = Cur();
        LRESULT left = SendMessageW(list, LB_DELETESTRING, wp, lp);
        if (left != LB_ERR && static_cast<int>(wp) == cur) ShowSelection(w);
        return left;
      }
      case CB_RESETCONTENT:
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        ShowSelection(w);
        return CB_OKAY;
      case CB_GETCOUNT: return SendMessageW(list, LB_GETCOUNT, 0, 0);
      case CB_GETCURSEL: return Cur();
      case CB_SETCURSEL: {
        LRESULT got = SendMessageW(list, LB_SETCURSEL, wp, 0);
        // Done even on an error result, because LB_SETCURSEL with -1 clears the selection and
        // still answers LB_ERR.
        ShowSelection(w);
        return got;
      }
      case CB_GETLBTEXT: return SendMessageW(list, LB_GETTEXT, wp, lp);
      case CB_GETLBTEXTLEN: return SendMessageW(list, LB_GETTEXTLEN, wp, lp);
      case CB_FINDSTRING: return SendMessageW(list, LB_FINDSTRING, wp, lp);
      case CB_FINDSTRINGEXACT: return SendMessageW(list, LB_FINDSTRINGEXACT, wp, lp);
      case CB_SELECTSTRING: {
        LRESULT got = SendMessageW(list, LB_SELECTSTRING, wp, lp);
        if (got != LB_ERR) ShowSelection(w);
        return got;
      }
      case CB_GETITEMDATA: return SendMessageW(list, LB_GETITEMDATA, wp, lp);
      case CB_SETITEMDATA: return SendMessageW(list, LB_SETITEMDATA, wp, lp);
      case CB_GETTOPINDEX: return SendMessageW(list, LB_GETTOPINDEX, 0, 0);
      case CB_SETTOPINDEX: return SendMessageW(list, LB_SETTOPINDEX, wp, 0);
      case CB_SETLOCALE: return SendMessageW(list, LB_SETLOCALE, wp, 0);
      case CB_GETLOCALE: return SendMessageW(list, LB_GETLOCALE, 0, 0);
      case CB_INITSTORAGE: return SendMessageW(list, LB_INITSTORAGE, wp, lp);
      case CB_SETHORIZONTALEXTENT: return SendMessageW(list, LB_SETHORIZONTALEXTENT, wp, 0);
      case CB_GETHORIZONTALEXTENT: return SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
      case CB_SHOWDROPDOWN:
        // Hiding the list this way accepts the selection, so the parent hears CBN_SELENDOK.
        if (wp) Drop(w);
        else Close(w, true);
        return TRUE;
      case CB_GETDROPPEDSTATE: return dropped ? TRUE : FALSE;
      // Covers field and list together: a 120 by 24 combo at (10,10) with a dropped height of 200
      // gives (10,10) to (130,210).
      case CB_GETDROPPEDCONTROLRECT: {
        if (!lp) return FALSE;
        RECT wr;
        GetWindowRect(w, &wr);
        auto* out = reinterpret_cast<RECT*>(lp);
        *out = RECT{wr.left, wr.top, wr.left + std::max<int>(droppedWidth, wr.right - wr.left),
                    wr.top + std::max<int>(droppedHeight, wr.bottom - wr.top)};
        return TRUE;
      }
      case CB_SETITEMHEIGHT: {
        int h = static_cast<int>(LOWORD(lp));
        if (h <= 0 || h > 255) return CB_ERR;
        if (static_cast<int>(wp) == -1) {
          // Item -1 is the field. The 6 pixels of border are added here and taken off again by
          // CB_GETITEMHEIGHT, so 20 is stored as 26 and reads back as 20.
          fieldHeight = h + 6;
          Layout(w);
          InvalidateRect(w, nullptr, TRUE);
          return 0;
        }
        return SendMessageW(list, LB_SETITEMHEIGHT, wp, lp);
      }
      case CB_GETITEMHEIGHT:
        if (static_cast<int>(wp) == -1) return FieldHeight(w) - 6;
        return SendMessageW(list, LB_GETITEMHEIGHT, wp, 0);
      case CB_LIMITTEXT:
        if (edit) SendMessageW(edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
      case CB_GETEDITSEL:
        if (!edit) return CB_ERR;
        return SendMessageW(edit, EM_GETSEL, wp, lp);
      case CB_SETEDITSEL:
        if (!edit) return CB_ERR;
        // Each half is widened as a signed value, so a packed 0xFFFF reaches the edit as -1.
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
                     static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lp))));
        return TRUE;
      case CB_SETEXTENDEDUI:
        extendedUi = wp != 0;
        return CB_OKAY;
      case CB_GETEXTENDEDUI: return extendedUi ? TRUE : FALSE;
      case CB_SETDROPPEDWIDTH:
        droppedWidth = static_cast<int>(wp);
        return droppedWidth;
      case CB_GETDROPPEDWIDTH: {
        RECT wr;
        GetWindowRect(w, &wr);
        // The stored width is a minimum: 80 on a combo 120 wide reads back as 120, the width Drop
        // uses.
        return std::max<int>(droppedWidth, wr.right - wr.left);
      }
      case CB_DIR: return CB_ERR;
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }
};

// The combo's edit: arrows, F4 and, while dropped, Enter and Escape go to the combo box.
LRESULT ComboEditHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Only a parent of the combo box class holds a combo's state behind its extra bytes.
  HWND combo = GetParent(w);
  Combo* c = nullptr;
  if (combo && GetClassLongPtrW(combo, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(&CtlComboProc))
    c = CtlState<Combo>(combo);
  if (c) {
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      bool arrows = wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_PRIOR || wp == VK_NEXT;
      bool closing = c->dropped && (wp == VK_RETURN || wp == VK_ESCAPE);
      // These keys do not reach the edit, so its caret stays put. Home and End are absent from the
      // list and still move the caret.
      if (arrows || closing) {
        c->Key(combo, m == WM_SYSKEYDOWN ? VK_F4 : wp);
        return 0;
      }
    } else if (m == WM_GETDLGCODE) {
      // The edit's own answer is kept and only extended while the list is open.
      LRESULT code = CallWindowProcW(CtlEditProc, w, m, wp, lp);
      const MSG* msg = reinterpret_cast<const MSG*>(lp);
      if (c->dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
  }
  return CallWindowProcW(CtlEditProc, w, m, wp, lp);
}

}  // namespace

// The window class has to use this very function: ComboEditHook compares the class procedure with
// it before it treats the parent's state as a Combo.
LRESULT CtlComboProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CtlProc<Combo>(w, m, wp, lp); }

}  // namespace vxp
