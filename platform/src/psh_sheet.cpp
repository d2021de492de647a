// Property sheets: the sheet window (tab control, OK, Cancel, Apply, Help) made from a
// template built in memory, its pages created on first display, the notifications in the
// order a page expects them (vxp/prsht.h), the PSM_* messages and the modal loop.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/src/psh_internal.h"

namespace vxp {
namespace {

struct Slot {
  HPROPSHEETPAGE page = nullptr;
  HWND window = nullptr;
  bool changed = false;
};

struct Sheet {
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  HWND owner = nullptr;
  DWORD flags = 0;
  HINSTANCE instance = nullptr;
  PFNPROPSHEETCALLBACK callback = nullptr;
  std::vector<Slot> slots;
  int cur = -1;
  bool modal = false;
  bool ended = false;
  bool applied = false;
  bool hasHelp = false;
  INT_PTR restart = 0;  // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM asked by a page
  INT_PTR result = -1;
  bool windowOwns = false;  // a modeless sheet: freed with its window
  bool gone = false;        // its window is destroyed
  int depth = 0;            // handlers of the sheet running
};

constexpr int kMargin = 7;   // dialog units around the tab and the buttons
constexpr int kButtonW = 50;
constexpr int kButtonH = 14;
constexpr int kButtonGap = 4;

Sheet* SheetOf(HWND sheet) {
  return reinterpret_cast<Sheet*>(GetWindowLongPtrW(sheet, DWLP_USER));
}

int Count(const Sheet& s) { return static_cast<int>(s.slots.size()); }
bool Valid(const Sheet& s, long long i) { return i >= 0 && i < Count(s); }

LRESULT Notify(Sheet& s, HWND page, UINT code, LPARAM lparam) {
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s.hwnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lparam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND Button(const Sheet& s, int id) { return GetDlgItem(s.hwnd, id); }

RECT Dlu(HWND sheet, int l, int t, int r, int b) {
  RECT rc{l, t, r, b};
  MapDialogRect(sheet, &rc);
  return rc;
}

// The tab's page area in the sheet's client coordinates.
RECT DisplayArea(const Sheet& s) {
  RECT r{};
  GetWindowRect(s.tab, &r);
  POINT o{r.left, r.top};
  ScreenToClient(s.hwnd, &o);
  RECT a{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
  SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&a));
  return a;
}

void PlacePage(const Sheet& s, HWND page) {
  RECT a = DisplayArea(s);
  SetWindowPos(page, HWND_TOP, a.left, a.top, a.right - a.left, a.bottom - a.top,
               SWP_NOACTIVATE);
}

// Sizes the tab to the largest page and lays the buttons out bottom right.
void Layout(Sheet& s) {
  int cx = 0, cy = 0;
  for (const Slot& slot : s.slots) {
    cx = std::max<int>(cx, slot.page->cx);
    cy = std::max<int>(cy, slot.page->cy);
  }
  RECT page = Dlu(s.hwnd, 0, 0, cx, cy);
  RECT margin = Dlu(s.hwnd, 0, 0, kMargin, kMargin);
  RECT button = Dlu(s.hwnd, 0, 0, kButtonW, kButtonH);
  RECT gap = Dlu(s.hwnd, 0, 0, kButtonGap, 0);
  std::vector<HWND> buttons;
  for (int id : {IDOK, IDCANCEL, IDC_PSHEET_APPLY, IDHELP})
    if (HWND b = Button(s, id))
      if (GetWindowLongPtrW(b, GWL_STYLE) & WS_VISIBLE) buttons.push_back(b);
  int n = static_cast<int>(buttons.size());
  int row = n * button.right + std::max(0, n - 1) * gap.right;
  RECT outer{0, 0, page.right, page.bottom};
  SendMessageW(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
  int tabW = std::max<int>(outer.right - outer.left, row);
  int tabH = outer.bottom - outer.top;
  int m = margin.right, mv = margin.bottom;
  SetWindowPos(s.tab, nullptr, m, mv, tabW, tabH, SWP_NOZORDER | SWP_NOACTIVATE);
  int clientW = tabW + 2 * m;
  int y = mv + tabH + mv;
  int x = clientW - m - row;
  for (HWND b : buttons) {
    SetWindowPos(b, nullptr, x, y, button.right, button.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    x += button.right + gap.right;
  }
  RECT frame{0, 0, clientW, y + button.bottom + mv};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_EXSTYLE)));
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT area{};
  if (!s.owner || !GetWindowRect(s.owner, &area)) GetWindowRect(GetDesktopWindow(), &area);
  SetWindowPos(s.hwnd, nullptr, area.left + ((area.right - area.left) - w) / 2,
               area.top + ((area.bottom - area.top) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (const Slot& slot : s.slots)
    if (slot.window) PlacePage(s, slot.window);
}

void InsertTab(Sheet& s, int at) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  std::u16string title = s.slots[static_cast<size_t>(at)].page->title;
  item.pszText = title.data();
  SendMessageW(s.tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

void UpdateHelp(Sheet& s) {
  HWND help = Button(s, IDHELP);
  if (!help) return;
  bool on = Valid(s, s.cur) && (s.slots[static_cast<size_t>(s.cur)].page->Flags() & PSP_HASHELP);
  EnableWindow(help, on ? TRUE : FALSE);
}

void UpdateApply(Sheet& s) {
  bool any = std::any_of(s.slots.begin(), s.slots.end(), [](const Slot& x) { return x.changed; });
  if (HWND apply = Button(s, IDC_PSHEET_APPLY)) EnableWindow(apply, any ? TRUE : FALSE);
}

// The page's window, made on first use (PSPCB_CREATE, then its dialog); null when refused.
HWND EnsurePage(Sheet& s, int i) {
  Slot& slot = s.slots[static_cast<size_t>(i)];
  if (slot.window) return slot.window;
  HPROPSHEETPAGE page = slot.page;
  if (!PshPageMayCreate(page)) return nullptr;
  HWND w = PshCreatePageWindow(page, s.hwnd);
  if (!w || !IsWindow(s.hwnd)) return nullptr;
  // The page list may have moved while the page ran its WM_INITDIALOG.
  for (Slot& x : s.slots)
    if (x.page == page) x.window = w;
  PlacePage(s, w);
  return w;
}

int IndexOfPage(const Sheet& s, HPROPSHEETPAGE page) {
  for (int i = 0; i < Count(s); ++i)
    if (s.slots[static_cast<size_t>(i)].page == page) return i;
  return -1;
}

int IndexOfWindow(const Sheet& s, HWND window) {
  for (int i = 0; i < Count(s); ++i)
    if (window && s.slots[static_cast<size_t>(i)].window == window) return i;
  return -1;
}

HWND CurrentWindow(const Sheet& s) {
  return Valid(s, s.cur) ? s.slots[static_cast<size_t>(s.cur)].window : nullptr;
}

// Shows page i: made when needed, PSN_SETACTIVE, then it replaces the current one. No
// PSN_KILLACTIVE here (the callers asked it first).
bool Show(Sheet& s, int i) {
  if (!Valid(s, i)) return false;
  HPROPSHEETPAGE page = s.slots[static_cast<size_t>(i)].page;
  HWND w = EnsurePage(s, i);
  if (!w) return false;
  i = IndexOfPage(s, page);
  if (i < 0) return false;
  HWND old = CurrentWindow(s);
  Notify(s, w, PSN_SETACTIVE, 0);
  i = IndexOfPage(s, page);
  if (i < 0 || !IsWindow(w)) return false;
  s.cur = i;
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
  ShowWindow(w, SW_SHOWNA);
  if (old && old != w && IsWindow(old)) {
    if (HWND focus = GetFocus(); focus && IsChild(old, focus)) SetFocus(s.tab);
    ShowWindow(old, SW_HIDE);
  }
  UpdateHelp(s);
  return true;
}

// PSN_KILLACTIVE to the current page: true when it lets go.
bool KillActive(Sheet& s) {
  HWND w = CurrentWindow(s);
  return !w || Notify(s, w, PSN_KILLACTIVE, 0) == 0;
}

bool Select(Sheet& s, int i) {
  if (!Valid(s, i)) return false;
  if (i == s.cur) return true;
  if (!KillActive(s)) return false;
  return Show(s, i);
}

INT_PTR Result(const Sheet& s) {
  if (!s.applied) return 0;
  return s.restart ? s.restart : 1;
}

void End(Sheet& s) {
  if (s.ended || s.gone) return;
  s.ended = true;
  s.result = Result(s);
  ShowWindow(s.hwnd, SW_HIDE);
  PostMessageW(s.hwnd, WM_NULL, 0, 0);  // wakes the modal loop
}

// PSN_KILLACTIVE, then PSN_APPLY to every created page; false when a page kept the sheet.
bool Apply(Sheet& s, bool ok) {
  if (!KillActive(s)) return false;
  for (size_t k = 0; k < s.slots.size(); ++k) {
    HPROPSHEETPAGE page = s.slots[k].page;
    HWND w = s.slots[k].window;
    if (!w) continue;
    LRESULT r = Notify(s, w, PSN_APPLY, ok ? TRUE : FALSE);
    if (s.gone) return false;
    if (r == PSNRET_INVALID) {
      int i = IndexOfPage(s, page);
      if (i >= 0 && i != s.cur) Show(s, i);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s.applied = true;
  for (Slot& x : s.slots) x.changed = false;
  UpdateApply(s);
  return true;
}

void Cancel(Sheet& s, bool close_box) {
  if (HWND w = CurrentWindow(s))
    if (Notify(s, w, PSN_QUERYCANCEL, 0)) return;
  for (size_t k = 0; k < s.slots.size(); ++k)
    if (s.slots[k].window) Notify(s, s.slots[k].window, PSN_RESET, close_box ? TRUE : FALSE);
  End(s);
}

void Press(Sheet& s, int id) {
  HWND b = Button(s, id);
  if (b && !IsWindowEnabled(b)) return;
  switch (id) {
    case IDOK:
      if (Apply(s, true)) End(s);
      break;
    case IDCANCEL: Cancel(s, false); break;
    case IDC_PSHEET_APPLY:
      if (b) Apply(s, false);
      break;
    case IDHELP:
      if (b) Notify(s, CurrentWindow(s), PSN_HELP, 0);
      break;
    default: break;
  }
}

void SetTitle(Sheet& s, DWORD style, LPCWSTR text) {
  std::u16string t = PshText(s.instance, text);
  if (style & PSH_PROPTITLE) t += u" Properties";
  SetWindowTextW(s.hwnd, t.c_str());
}

bool AddPage(Sheet& s, int at, HPROPSHEETPAGE page) {
  if (!PshIsPage(page) || Count(s) >= static_cast<int>(kPshMaxPages) || IndexOfPage(s, page) >= 0)
    return false;
  at = std::clamp(at, 0, Count(s));
  s.slots.insert(s.slots.begin() + at, Slot{page, nullptr, false});
  if (s.cur >= at) ++s.cur;
  InsertTab(s, at);
  if (s.cur >= 0) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.cur), 0);
  RECT area = DisplayArea(s);
  RECT need = Dlu(s.hwnd, 0, 0, page->cx, page->cy);
  if (need.right > area.right - area.left || need.bottom > area.bottom - area.top) Layout(s);
  return true;
}

void RemovePage(Sheet& s, int i) {
  if (!Valid(s, i)) return;
  Slot slot = s.slots[static_cast<size_t>(i)];
  bool current = i == s.cur;
  if (current) {
    // Another page takes its place: the next one, else the one before.
    int next = i + 1 < Count(s) ? i + 1 : i - 1;
    if (next >= 0 && Show(s, next)) {
    } else {
      s.cur = -1;
    }
  }
  i = IndexOfPage(s, slot.page);
  if (i < 0) return;
  s.slots.erase(s.slots.begin() + i);
  if (s.cur > i) --s.cur;
  SendMessageW(s.tab, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
  if (s.cur >= 0) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.cur), 0);
  if (slot.window && IsWindow(slot.window)) DestroyWindow(slot.window);
  PshReleasePage(slot.page);
  UpdateApply(s);
}

int IdToIndex(const Sheet& s, LPARAM id) {
  for (int i = 0; i < Count(s); ++i) {
    PROPSHEETPAGEW* psp = s.slots[static_cast<size_t>(i)].page->Record();
    LPARAM own = (psp->dwFlags & PSP_DLGINDIRECT) ? reinterpret_cast<LPARAM>(psp->pResource)
                                                  : reinterpret_cast<LPARAM>(psp->pszTemplate);
    if (own == id) return i;
  }
  return -1;
}

// The answer of a sheet message through DWLP_MSGRESULT.
INT_PTR Answer(HWND sheet, LRESULT value) {
  SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR SheetMessage(Sheet& s, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case PSM_SETCURSEL: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lp);
      int i = page ? IndexOfPage(s, page) : static_cast<int>(wp);
      return Answer(s.hwnd, !s.ended && Select(s, i));
    }
    case PSM_SETCURSELID: return Answer(s.hwnd, !s.ended && Select(s, IdToIndex(s, lp)));
    case PSM_ADDPAGE:
      return Answer(s.hwnd, AddPage(s, Count(s), reinterpret_cast<HPROPSHEETPAGE>(lp)));
    case PSM_INSERTPAGE: {
      int at;
      if (IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(wp))) {
        at = static_cast<int>(wp);
      } else {
        int after = IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(wp));
        if (after < 0) return Answer(s.hwnd, FALSE);
        at = after + 1;
      }
      return Answer(s.hwnd, AddPage(s, at, reinterpret_cast<HPROPSHEETPAGE>(lp)));
    }
    case PSM_REMOVEPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lp);
      RemovePage(s, page ? IndexOfPage(s, page) : static_cast<int>(wp));
      return Answer(s.hwnd, 0);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int i = IndexOfWindow(s, reinterpret_cast<HWND>(wp));
      if (i >= 0) s.slots[static_cast<size_t>(i)].changed = m == PSM_CHANGED;
      UpdateApply(s);
      return Answer(s.hwnd, 0);
    }
    case PSM_CANCELTOCLOSE:
      if (HWND ok = Button(s, IDOK)) SetWindowTextW(ok, u"Close");
      if (HWND cancel = Button(s, IDCANCEL)) EnableWindow(cancel, FALSE);
      return Answer(s.hwnd, 0);
    case PSM_QUERYSIBLINGS:
      for (size_t k = 0; k < s.slots.size(); ++k)
        if (HWND w = s.slots[k].window)
          if (LRESULT r = SendMessageW(w, PSM_QUERYSIBLINGS, wp, lp)) return Answer(s.hwnd, r);
      return Answer(s.hwnd, 0);
    case PSM_APPLY: return Answer(s.hwnd, !s.ended && Apply(s, false));
    case PSM_SETTITLEW:
      SetTitle(s, static_cast<DWORD>(wp), reinterpret_cast<LPCWSTR>(lp));
      return Answer(s.hwnd, 0);
    case PSM_PRESSBUTTON: {
      static const int kIds[] = {0, 0, 0, IDOK, IDC_PSHEET_APPLY, IDCANCEL, IDHELP};
      if (wp < sizeof kIds / sizeof kIds[0] && kIds[wp] && !s.ended)
        Press(s, kIds[wp]);
      return Answer(s.hwnd, 0);
    }
    case PSM_GETTABCONTROL: return Answer(s.hwnd, reinterpret_cast<LRESULT>(s.tab));
    case PSM_ISDIALOGMESSAGE: {
      auto* msg = reinterpret_cast<MSG*>(lp);
      if (!msg || s.ended) return Answer(s.hwnd, FALSE);
      return Answer(s.hwnd, IsDialogMessageW(s.hwnd, msg));
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(s.hwnd, s.ended ? 0 : reinterpret_cast<LRESULT>(CurrentWindow(s)));
    case PSM_RESTARTWINDOWS:
      if (s.restart != ID_PSREBOOTSYSTEM) s.restart = ID_PSRESTARTWINDOWS;
      return Answer(s.hwnd, 0);
    case PSM_REBOOTSYSTEM: s.restart = ID_PSREBOOTSYSTEM; return Answer(s.hwnd, 0);
    case PSM_HWNDTOINDEX: return Answer(s.hwnd, IndexOfWindow(s, reinterpret_cast<HWND>(wp)));
    case PSM_INDEXTOHWND:
      return Answer(s.hwnd, Valid(s, static_cast<long long>(wp))
                                ? reinterpret_cast<LRESULT>(s.slots[wp].window) : 0);
    case PSM_PAGETOINDEX:
      return Answer(s.hwnd, IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lp)));
    case PSM_INDEXTOPAGE:
      return Answer(s.hwnd, Valid(s, static_cast<long long>(wp))
                                ? reinterpret_cast<LRESULT>(s.slots[wp].page) : 0);
    case PSM_IDTOINDEX: return Answer(s.hwnd, IdToIndex(s, lp));
    case PSM_INDEXTOID: {
      if (!Valid(s, static_cast<long long>(wp))) return Answer(s.hwnd, 0);
      PROPSHEETPAGEW* psp = s.slots[wp].page->Record();
      return Answer(s.hwnd, (psp->dwFlags & PSP_DLGINDIRECT)
                                ? reinterpret_cast<LRESULT>(psp->pResource)
                                : reinterpret_cast<LRESULT>(psp->pszTemplate));
    }
    case PSM_GETRESULT: return Answer(s.hwnd, s.ended ? s.result : -1);
    case PSM_RECALCPAGESIZES: Layout(s); return Answer(s.hwnd, TRUE);
    case PSM_SETWIZBUTTONS:
    case PSM_SETFINISHTEXTW: return Answer(s.hwnd, 0);
    default: return FALSE;
  }
}

INT_PTR Handle(Sheet* s, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && !s->ended) Press(*s, LOWORD(wp));
      return TRUE;
    case WM_CLOSE:
      if (!s->ended) {
        HWND cancel = Button(*s, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel)) Cancel(*s, true);
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!hdr || hdr->hwndFrom != s->tab || s->ended) return FALSE;
      if (hdr->code == TCN_SELCHANGING) return Answer(h, KillActive(*s) ? FALSE : TRUE);
      if (hdr->code == TCN_SELCHANGE) {
        int want = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        if (!Show(*s, want) && Valid(*s, s->cur))
          SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->cur), 0);
        return Answer(h, 0);
      }
      return FALSE;
    }
    case WM_NCDESTROY: {
      // The page windows are gone by now: the pages go with the sheet.
      SetWindowLongPtrW(h, DWLP_USER, 0);
      s->gone = true;
      if (!s->ended) s->result = Result(*s);
      s->ended = true;
      std::vector<Slot> slots;
      slots.swap(s->slots);
      for (const Slot& x : slots) PshReleasePage(x.page);
      return FALSE;
    }
    default:
      if (m >= PSM_SETCURSEL && m <= PSM_RECALCPAGESIZES) return SheetMessage(*s, m, wp, lp);
      return FALSE;
  }
}

INT_PTR SheetProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    reinterpret_cast<Sheet*>(lp)->hwnd = h;
    return FALSE;
  }
  Sheet* s = SheetOf(h);
  if (!s) return FALSE;
  // A page may destroy the sheet while it is told something: the state outlives every
  // handler still running on it.
  ++s->depth;
  INT_PTR r = Handle(s, h, m, wp, lp);
  if (--s->depth == 0 && s->gone && s->windowOwns) delete s;
  return r;
}

// The sheet's own dialog template: caption, font, no controls (they are made afterwards).
std::vector<BYTE> SheetTemplate(DWORD flags, const std::u16string& caption) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
  if (!(flags & PSH_NOCONTEXTHELP)) style |= DS_CONTEXTHELP;
  DLGTEMPLATE head{style, WS_EX_CONTROLPARENT, 0, 0, 0, 212, 188};
  std::vector<BYTE> t(sizeof head);
  std::memcpy(t.data(), &head, sizeof head);
  auto word = [&](WORD w) {
    t.push_back(static_cast<BYTE>(w & 0xFF));
    t.push_back(static_cast<BYTE>(w >> 8));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) word(static_cast<WORD>(c));
    word(0);
  };
  word(0);  // no menu
  word(0);  // the dialog class
  text(caption);
  word(8);
  text(u"MS Shell Dlg");
  while (t.size() % 4) t.push_back(0);
  return t;
}

HWND MakeButton(Sheet& s, int id, const char16_t* text, DWORD style) {
  HWND b = CreateWindowExW(0, WC_BUTTONW, text, WS_CHILD | WS_TABSTOP | style, 0, 0, 10, 10,
                           s.hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                           nullptr);
  if (b) SendMessageW(b, WM_SETFONT, static_cast<WPARAM>(SendMessageW(s.hwnd, WM_GETFONT, 0, 0)), FALSE);
  return b;
}

// The pages a header names, taken by the sheet; false (all released) on a bad record.
bool TakePages(const PROPSHEETHEADERW& h, std::vector<HPROPSHEETPAGE>& out) {
  if (h.nPages == 0 || h.nPages > kPshMaxPages || (!h.ppsp && !h.phpage))
    return SetLastError(ERROR_INVALID_PARAMETER), false;
  if (h.dwFlags & PSH_PROPSHEETPAGE) {
    const BYTE* at = reinterpret_cast<const BYTE*>(h.ppsp);
    for (UINT i = 0; i < h.nPages; ++i) {
      auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > kPshMaxRecordBytes) {
        for (HPROPSHEETPAGE p : out) PshReleasePage(p);
        out.clear();
        return SetLastError(ERROR_INVALID_PARAMETER), false;
      }
      if (HPROPSHEETPAGE p = CreatePropertySheetPageW(psp)) out.push_back(p);
      at += psp->dwSize;
    }
  } else {
    for (UINT i = 0; i < h.nPages; ++i) {
      HPROPSHEETPAGE p = h.phpage[i];
      if (PshIsPage(p) && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
  }
  if (out.empty()) return SetLastError(ERROR_INVALID_PARAMETER), false;
  return true;
}

int StartPage(const Sheet& s, const PROPSHEETHEADERW& h) {
  if (h.dwFlags & PSH_USEPSTARTPAGE) {
    std::u16string want = PshText(h.hInstance, h.pStartPage);
    for (int i = 0; i < Count(s); ++i)
      if (s.slots[static_cast<size_t>(i)].page->title == want) return i;
    return 0;
  }
  return h.nStartPage < static_cast<UINT>(Count(s)) ? static_cast<int>(h.nStartPage) : 0;
}

// Makes the sheet window with its controls and its start page; null (pages released) on
// failure.
HWND Build(std::unique_ptr<Sheet>& owned, const PROPSHEETHEADERW& h) {
  Sheet& s = *owned;
  std::vector<HPROPSHEETPAGE> pages;
  if (!TakePages(h, pages)) return nullptr;
  for (HPROPSHEETPAGE p : pages) s.slots.push_back(Slot{p, nullptr, false});
  s.hasHelp = (h.dwFlags & PSH_HASHELP) != 0;
  for (HPROPSHEETPAGE p : pages)
    if (p->Flags() & PSP_HASHELP) s.hasHelp = true;
  std::u16string caption = PshText(h.hInstance, h.pszCaption);
  if (h.dwFlags & PSH_PROPTITLE) caption += u" Properties";
  std::vector<BYTE> tmpl = SheetTemplate(h.dwFlags, caption);
  if (s.callback) s.callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tmpl.data()));
  auto release = [&]() {
    for (const Slot& x : s.slots) PshReleasePage(x.page);
    s.slots.clear();
  };
  HWND sheet = CreateDialogIndirectParamW(h.hInstance,
                                          reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                          s.owner, SheetProc,
                                          reinterpret_cast<LPARAM>(&s));
  if (!sheet) {
    release();
    return nullptr;
  }
  s.tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                          WS_CLIPSIBLINGS, 0, 0, 10, 10, sheet,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_PSHEET_TAB)),
                          nullptr, nullptr);
  if (s.tab)
    SendMessageW(s.tab, WM_SETFONT, static_cast<WPARAM>(SendMessageW(sheet, WM_GETFONT, 0, 0)),
                 FALSE);
  MakeButton(s, IDOK, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON);
  MakeButton(s, IDCANCEL, u"Cancel", WS_VISIBLE);
  MakeButton(s, IDC_PSHEET_APPLY, u"&Apply",
             WS_DISABLED | ((h.dwFlags & PSH_NOAPPLYNOW) ? 0 : WS_VISIBLE));
  if (s.hasHelp) MakeButton(s, IDHELP, u"Help", WS_VISIBLE | WS_DISABLED);
  SendMessageW(sheet, DM_SETDEFID, IDOK, 0);
  if (!s.tab) {
    DestroyWindow(sheet);  // releases the pages
    return nullptr;
  }
  for (int i = 0; i < Count(s); ++i) InsertTab(s, i);
  Layout(s);
  // The start page, else the first page that lets itself be made.
  int start = StartPage(s, h);
  bool shown = Show(s, start);
  for (int i = 0; !shown && i < Count(s); ++i) shown = i != start && Show(s, i);
  if (!shown || !IsWindow(sheet)) {
    if (IsWindow(sheet)) DestroyWindow(sheet);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (s.callback) s.callback(sheet, PSCB_INITIALIZED, 0);
  return sheet;
}

INT_PTR RunModal(Sheet& s) {
  HWND sheet = s.hwnd;
  bool disabled = false;
  if (s.owner && IsWindowEnabled(s.owner)) {
    EnableWindow(s.owner, FALSE);
    disabled = true;
  }
  ShowWindow(sheet, SW_SHOWNORMAL);
  HWND first = CurrentWindow(s) ? GetNextDlgTabItem(CurrentWindow(s), nullptr, FALSE) : nullptr;
  SetFocus(first ? first : s.tab);
  while (!s.ended && IsWindow(sheet)) {
    MSG m;
    BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
      break;
    }
    if (got == -1) break;
    if (!SendMessageW(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m))) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  INT_PTR result = s.ended ? s.result : Result(s);
  if (disabled && IsWindow(s.owner)) EnableWindow(s.owner, TRUE);
  if (IsWindow(sheet)) DestroyWindow(sheet);
  if (s.owner && IsWindow(s.owner)) SetActiveWindow(s.owner);
  return result;
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  return Guarded<INT_PTR>(-1, [&]() -> INT_PTR {
    if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE)
      return SetLastError(ERROR_INVALID_PARAMETER), -1;
    PROPSHEETHEADERW h{};
    std::memcpy(&h, header, std::min<size_t>(header->dwSize, sizeof h));
    if (h.hwndParent && !IsWindow(h.hwndParent))
      return SetLastError(ERROR_INVALID_WINDOW_HANDLE), -1;
    auto owned = std::make_unique<Sheet>();
    owned->flags = h.dwFlags;
    owned->instance = h.hInstance;
    owned->owner = h.hwndParent ? GetAncestor(h.hwndParent, GA_ROOT) : nullptr;
    owned->callback = (h.dwFlags & PSH_USECALLBACK) ? h.pfnCallback : nullptr;
    owned->modal = !(h.dwFlags & PSH_MODELESS);
    HWND sheet = Build(owned, h);
    if (!sheet) return -1;
    if (!owned->modal) {
      owned->windowOwns = true;
      owned.release();  // freed at the sheet's WM_NCDESTROY
      ShowWindow(sheet, SW_SHOWNORMAL);
      return reinterpret_cast<INT_PTR>(sheet);
    }
    return RunModal(*owned);
  });
}
