// The dialog manager: dialogs made from binary templates (a module's RT_DIALOG resource or a
// caller's memory), their font and dialog units, DefDlgProcW, the keyboard interface of
// IsDialogMessageW, the modal loop of DialogBoxParamW and the item helpers. A template is read
// with bounds checks against its resource size; a malformed one fails with ERROR_INVALID_DATA.
#include <algorithm>
#include <cstring>

#include "platform/src/win_gdi.h"
#include "platform/src/win_manager.h"
#include "vxp/commctrl.h"
#include "vxp/module.h"

namespace vxp {

namespace {

// Parse takes this as the size when the template comes as a bare pointer, as in the two Indirect
// functions, so its bounds checks run against this constant and not against the real length.
constexpr size_t kMaxTemplateBytes = 1u << 20;  // a caller's template without a known size
// The count in a template is a WORD and could reach 65535. Parse rejects a larger count than this
// before it reads an item.
constexpr size_t kMaxItems = 4096;

// One control as Parse reads it. Position and size are in dialog units, not pixels. At most one of
// cls and clsOrd is filled, and likewise at most one of text and textOrd.
struct DlgItem {
  DWORD style = 0, ex = 0, help = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string cls;
  WORD clsOrd = 0;
  std::u16string text;
  WORD textOrd = 0;
  std::vector<BYTE> data;
};

// The header of a template plus its items in template order, which is also the order Create makes
// the controls in. Only the extended format carries weight and italic, so the defaults here stand
// for classic templates.
struct DlgTemplate {
  DWORD style = 0, ex = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu, cls, title, face;
  WORD menuOrd = 0, clsOrd = 0;
  WORD points = 0, weight = 400;
  BYTE italic = 0;
  std::vector<DlgItem> items;
};

// A cursor over the template bytes with a sticky failure flag. Once a read would pass n, ok stays
// false and later reads return 0 without moving, so Parse can read a run of fields and test ok
// once afterwards.
struct Reader {
  const BYTE* p;
  size_t n;
  size_t at = 0;
  bool ok = true;
  bool Need(size_t k) {
    if (!ok || at + k > n) ok = false;
    return ok;
  }
  WORD W() {
    if (!Need(2)) return 0;
    WORD v;
    std::memcpy(&v, p + at, 2);
    at += 2;
    return v;
  }
  DWORD D() {
    if (!Need(4)) return 0;
    DWORD v;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  short S() { return static_cast<short>(W()); }
  // Rounds the offset from the start of the template, not the memory address: 30 becomes 32 and 32
  // stays. The result may lie past n, which the next Need catches.
  void Align4() { at = (at + 3) & ~static_cast<size_t>(3); }
  // Reads WORDs up to a zero terminator. A failed read ends the loop too, so text without a
  // terminator cannot run past n; ok then tells the caller that the text is incomplete.
  void Str(std::u16string& s) {
    s.clear();
    for (;;) {
      WORD c = W();
      if (!ok || c == 0) return;
      s.push_back(static_cast<char16_t>(c));
    }
  }
  // Reads a field that is absent, an ordinal or text. A first WORD of 0 leaves both outputs empty,
  // 0xFFFF followed by 0x0080 gives ord 0x80, and anything else is the first character of a
  // string.
  void SzOrOrd(std::u16string& s, WORD& ord) {
    s.clear();
    ord = 0;
    WORD first = W();
    if (!ok || first == 0) return;
    if (first == 0xFFFF) {
      ord = W();
      return;
    }
    s.push_back(static_cast<char16_t>(first));
    std::u16string rest;
    Str(rest);
    s += rest;
  }
};

// Fills t from either template format and returns false on truncated or malformed input, in which
// case t may be partly filled. The formats differ in header layout, in the order of style and
// extended style, and in the width of the item id.
bool Parse(const BYTE* bytes, size_t size, DlgTemplate& t) {
  Reader r{bytes, size};
  bool ex = false;
  // An extended template starts with the WORDs 1 and 0xFFFF. In the classic format the same four
  // bytes are the style. With fewer than four bytes nothing is tested here and the Reader fails on
  // its first DWORD.
  if (size >= 4) {
    WORD ver, sig;
    std::memcpy(&ver, bytes, 2);
    std::memcpy(&sig, bytes + 2, 2);
    ex = ver == 1 && sig == 0xFFFF;
  }
  WORD count;
  if (ex) {
    // Steps over the version and signature already examined above, so that the cursor stays in
    // line with the fields that follow.
    r.W();
    r.W();
    r.D();  // help id
    t.ex = r.D();
    t.style = r.D();
  } else {
    t.style = r.D();
    t.ex = r.D();
  }
  count = r.W();
  t.x = r.S();
  t.y = r.S();
  t.cx = r.S();
  t.cy = r.S();
  r.SzOrOrd(t.menu, t.menuOrd);
  r.SzOrOrd(t.cls, t.clsOrd);
  r.Str(t.title);
  if (t.style & DS_SETFONT) {
    t.points = r.W();
    if (ex) {
      t.weight = r.W();
      t.italic = static_cast<BYTE>(r.W() & 0xFF);  // italic and charset bytes
    }
    r.Str(t.face);
  }
  // The header has to be sound before count is used; after a failed read the fields are just
  // zeros.
  if (!r.ok || count > kMaxItems) return false;
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a DWORD boundary, while the strings and creation data before it can end
    // on any offset.
    r.Align4();
    DlgItem it;
    if (ex) {
      it.help = r.D();
      it.ex = r.D();
      it.style = r.D();
    } else {
      it.style = r.D();
      it.ex = r.D();
    }
    it.x = r.S();
    it.y = r.S();
    it.cx = r.S();
    it.cy = r.S();
    // The id is a DWORD in the extended format and a WORD in the classic one. Reading the wrong
    // width would shift every field after it.
    it.id = ex ? r.D() : r.W();
    r.SzOrOrd(it.cls, it.clsOrd);
    r.SzOrOrd(it.text, it.textOrd);
    WORD extra = r.W();
    // Need checks the whole run before the copy, since assign reads the bytes directly and not
    // through the Reader.
    if (extra && r.Need(extra)) {
      it.data.assign(bytes + r.at, bytes + r.at + extra);
      r.at += extra;
    }
    if (!r.ok) return false;
    // A control needs a class name or a nonzero ordinal; without either there is nothing to
    // create, so the whole template is refused.
    if (it.cls.empty() && it.clsOrd == 0) return false;
    t.items.push_back(std::move(it));
  }
  return r.ok;
}

// Maps the predefined class ordinals to class names. Null for another ordinal makes Create treat
// the control as one that could not be created.
LPCWSTR ClassOfOrdinal(WORD ord) {
  switch (ord) {
    case 0x80: return WC_BUTTONW;
    case 0x81: return WC_EDITW;
    case 0x82: return WC_STATICW;
    case 0x83: return WC_LISTBOXW;
    case 0x84: return WC_SCROLLBARW;
    case 0x85: return WC_COMBOBOXW;
    default: return nullptr;
  }
}

// Computes v * num / den rounded to nearest, with halves going away from zero. Mul(7, 6, 4) is 42
// / 4 = 10.5 and gives 11; Mul(-7, 6, 4) gives -11. The 64-bit product keeps large coordinates
// from overflowing.
int Mul(int v, int num, int den) {
  int64_t r = static_cast<int64_t>(v) * num;
  return static_cast<int>(r >= 0 ? (r + den / 2) / den : -((-r + den / 2) / den));
}

// The dialog font and its base units; the stand-in's classic 6x13 when no font is made.
void MakeFont(const DlgTemplate& t, HFONT& font, int& bx, int& by) {
  // Defaults go in first because each early return below leaves them as the answer. A null font
  // also tells Create to send no WM_SETFONT.
  font = nullptr;
  bx = 6;
  by = 13;
  if (!(t.style & DS_SETFONT)) return;
  int points = t.points ? t.points : 8;
  // The negative height asks for character height rather than cell height. For 8 points, 8 * 96 /
  // 72 = 10.67 rounds to 11, so the height passed is -11.
  font = CreateFontW(-Mul(points, 96, 72), 0, 0, 0, t.weight ? t.weight : 400, t.italic, 0, 0,
                     1 /* DEFAULT_CHARSET */, 0, 0, 0, 0, t.face.c_str());
  if (!font) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE sz{0, 0};
  // Measures the 52 letters and halves with rounding to get the average width. A total of 312
  // gives 312 / 26 = 12, then (12 + 1) / 2 = 6. If measuring fails, the defaults stay although the
  // font is still used.
  if (GetTextExtentPoint32W(dc, kAlphabet, 52, &sz) && sz.cx > 0 &&
      sz.cy > 0) {
    bx = (sz.cx / 26 + 1) / 2;
    by = sz.cy;
  }
  // The font has to leave the DC before the DC is deleted, because it lives on and is handed to
  // the dialog.
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
}

// Tests the control's own WS_VISIBLE bit and not IsWindowVisible, so Create can find the first tab
// stop while the dialog itself is still hidden.
bool Eligible(HWND h, bool tabstop) {
  LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
  if (!(st & WS_VISIBLE) || (st & WS_DISABLED)) return false;
  return !tabstop || (st & WS_TABSTOP);
}

// The controls of a dialog in tab order, stepping into WS_EX_CONTROLPARENT children.
void Controls(HWND parent, std::vector<HWND>& out) {
  // Child order is tab order. A visible, enabled WS_EX_CONTROLPARENT window is replaced by its own
  // controls. A hidden or disabled one is listed itself, which keeps its children out, and
  // Eligible then rejects it.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG_PTR ex = GetWindowLongPtrW(c, GWL_EXSTYLE);
    LONG_PTR st = GetWindowLongPtrW(c, GWL_STYLE);
    if ((ex & WS_EX_CONTROLPARENT) && (st & WS_VISIBLE) && !(st & WS_DISABLED))
      Controls(c, out);
    else
      out.push_back(c);
  }
}

// Moves the focus and, for controls that report DLGC_HASSETSEL, selects the whole text so that
// typing replaces it.
HWND FocusControl(HWND, HWND control) {
  SetFocus(control);
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessageW(control, EM_SETSEL, 0, -1);
  return control;
}

// An id of 0 means that no default was set, so it must not be looked up as a control id.
HWND DefaultButton(HWND dialog, UINT id) {
  if (id) return GetDlgItem(dialog, static_cast<int>(id));
  return nullptr;
}

// Builds a dialog in a fixed order: parse, font and units, the window, its controls,
// WM_INITDIALOG, then showing and focus. Returns null on failure, or when the dialog was destroyed
// during WM_INITDIALOG.
HWND Create(HINSTANCE instance, const BYTE* bytes, size_t size, HWND owner, DLGPROC proc,
            LPARAM param, bool modal) {
  DlgTemplate t;
  if (!Parse(bytes, size, t)) return SetLastError(ERROR_INVALID_DATA), nullptr;
  HFONT font = nullptr;
  int bx = 6, by = 13;
  MakeFont(t, font, bx, by);
  // The dialog is created hidden so that it appears only once its controls exist and WM_INITDIALOG
  // has run. The template's own style still remembers whether to show it.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD ex = t.ex;
  if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    ex |= WS_EX_CONTROLPARENT;
  }
  if (style & DS_CONTEXTHELP) ex |= WS_EX_CONTEXTHELP;
  // The template gives the client size in dialog units, 4 to the base width and 8 to the base
  // height. With 6x13 units, 200 by 100 becomes 300 by 163 pixels; AdjustWindowRectEx then adds
  // the frame.
  RECT r{0, 0, Mul(t.cx, bx, 4), Mul(t.cy, by, 8)};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = Mul(t.x, bx, 4), y = Mul(t.y, by, 8);
  // A child dialog keeps its position relative to its parent. A top-level one counts from the
  // owner's client origin unless DS_ABSALIGN makes the position a screen position.
  if (!(style & WS_CHILD)) {
    if (owner && !(style & DS_ABSALIGN)) {
      POINT o{0, 0};
      ClientToScreen(owner, &o);
      x += o.x;
      y += o.y;
    }
    // Centering replaces the position worked out above. An owner from 0 to 800 and a dialog 300
    // wide give x = (800 - 300) / 2 = 250.
    if (style & (DS_CENTER | DS_CENTERMOUSE)) {
      RECT area{0, 0, UgdiScreenWidth(), UgdiScreenHeight()};
      if (owner) GetWindowRect(owner, &area);
      x = area.left + ((area.right - area.left) - w) / 2;
      y = area.top + ((area.bottom - area.top) - h) / 2;
    }
  }
  LPCWSTR cls = t.clsOrd ? MAKEINTRESOURCEW(t.clsOrd) : (t.cls.empty() ? WC_DIALOG : t.cls.c_str());
  HMENU menu = nullptr;
  // For a child window the menu argument of CreateWindowExW holds the control id, so a menu is
  // loaded only for dialogs that are not children.
  if (!(style & WS_CHILD) && (t.menuOrd || !t.menu.empty()))
    menu = LoadMenuW(instance, t.menuOrd ? MAKEINTRESOURCEW(t.menuOrd) : t.menu.c_str());
  HWND dlg = CreateWindowExW(ex, cls, t.title.c_str(), style, x, y, w, h, owner,
                             menu, instance, reinterpret_cast<LPVOID>(param));
  // The font is not yet recorded with a window at this point, so it has to be deleted here.
  if (!dlg) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    // The record has to be filled before the controls are made and WM_INITDIALOG is sent, since
    // handlers may call MapDialogRect, EndDialog or IsDialogMessageW on this dialog.
    WinLock g(Ws().lock);
    Wnd* d = WinFind(dlg);
    d->dialog = true;
    d->modal = modal;
    d->font = reinterpret_cast<WPARAM>(font);
    d->ownFont = font;
    d->baseX = bx;
    d->baseY = by;
  }
  // Stored only after creation, so messages sent while the window was being created find no dialog
  // procedure in this slot.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const DlgItem& it : t.items) {
    LPCWSTR icls = it.clsOrd ? ClassOfOrdinal(it.clsOrd) : it.cls.c_str();
    // Text given by ordinal is passed on in the same form the template uses, 0xFFFF and then the
    // ordinal. The array has to stay alive through the CreateWindowExW call.
    WORD ordText[3] = {0xFFFF, it.textOrd, 0};
    LPCWSTR text = it.textOrd ? reinterpret_cast<LPCWSTR>(ordText) : it.text.c_str();
    std::vector<BYTE> data;
    if (!it.data.empty()) {
      // The creation data as the controls get it: its size in the first WORD.
      WORD n = static_cast<WORD>(it.data.size());
      // Four bytes of template data become a six-byte block whose first WORD is 4. A control
      // without data gets a null pointer instead.
      data.resize(2 + it.data.size());
      std::memcpy(data.data(), &n, 2);
      std::memcpy(data.data() + 2, it.data.data(), it.data.size());
    }
    HWND c = icls ? CreateWindowExW(it.ex | WS_EX_NOPARENTNOTIFY, icls, text, it.style | WS_CHILD,
                                    Mul(it.x, bx, 4), Mul(it.y, by, 8), Mul(it.cx, bx, 4),
                                    Mul(it.cy, by, 8), dlg,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)),
                                    instance, data.empty() ? nullptr : data.data())
                  : nullptr;
    if (!c) {
      // DS_NOFAILCREATE leaves out a control that could not be made. Without it one such control
      // takes the whole dialog down, and the error is set after DestroyWindow so that the teardown
      // cannot overwrite it.
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // A nonzero answer asks the dialog manager to set the focus to first. Zero means the procedure
  // chose the focus itself, so the steps below leave it alone.
  LRESULT answer = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dlg)) return nullptr;
  // Recorded before the dialog is shown, because showing can activate it, and DefDlgProcW then
  // takes its focus target from lastFocus. A hidden modal dialog relies on this, as RunModal shows
  // it later.
  if (answer && first && IsWindow(first) && (t.style & WS_VISIBLE || modal)) {
    WinLock g(Ws().lock);
    if (Wnd* d = WinFind(dlg)) d->lastFocus = first;
  }
  if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  if (answer && first && IsWindow(first) && IsWindowVisible(dlg)) FocusControl(dlg, first);
  return dlg;
}

// A window that no longer exists counts as ended, so the modal loop also stops when the dialog is
// destroyed without EndDialog.
bool Ended(HWND dialog) {
  WinLock g(Ws().lock);
  Wnd* d = WinFind(dialog);
  return !d || d->ended;
}

// Runs messages until the dialog ends, then returns the value EndDialog stored, or -1 when Create
// gave no window. The owner is disabled meanwhile, and the dialog is destroyed here and not in
// EndDialog.
INT_PTR RunModal(HWND dlg, HWND owner) {
  if (!dlg) return -1;
  bool disabled_owner = false;
  // Only an owner that was enabled is disabled and later enabled again. One that something else
  // had disabled stays that way.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled_owner = true;
  }
  // If WM_INITDIALOG already called EndDialog, this step and the loop are both skipped and the
  // stored result is returned.
  if (!Ended(dlg) && !IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  bool idle_sent = false;
  bool no_idle = (GetWindowLongPtrW(dlg, GWL_STYLE) & DS_NOIDLEMSG) != 0;
  while (!Ended(dlg)) {
    MSG m;
    // Takes messages for all windows of the thread, so other windows keep working while the dialog
    // is up.
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      idle_sent = false;
      if (m.message == WM_QUIT) {
        // The loop has swallowed WM_QUIT, so it is posted again with the same exit code; otherwise
        // the outer loop would never end.
        PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    // The owner hears WM_ENTERIDLE once each time the queue runs dry; the next message arms it
    // again. The loop then checks the queue once more, as the owner's handler may have posted
    // something.
    if (!idle_sent && owner && !no_idle) {
      idle_sent = true;
      SendMessageW(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, reinterpret_cast<LPARAM>(dlg));
      continue;
    }
    WinIdle();
  }
  INT_PTR result = 0;
  {
    // The result sits in the window record, so it has to be read before DestroyWindow below.
    WinLock g(Ws().lock);
    Wnd* d = WinFind(dlg);
    result = d ? d->result : 0;
  }
  // The owner is enabled before the dialog goes away, so that it can take the activation.
  if (disabled_owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// For these messages the dialog procedure's return value is itself the answer, for example a
// brush. For others it only means handled, and the answer is in DWLP_MSGRESULT.
bool SpecialResult(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

// The dialog's template from a module: its bytes and size.
bool FindTemplate(HINSTANCE instance, LPCWSTR name, const BYTE*& bytes, size_t& size) {
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), false;
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL data = LoadResource(instance, res);
  bytes = static_cast<const BYTE*>(LockResource(data));
  size = SizeofResource(instance, res);
  if (!bytes) return SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND), false;
  return true;
}

}  // namespace

bool WinIsDialog(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  return w && w->dialog;
}

// Climbs from the window itself through its parents and gives null when none of them is a dialog.
HWND WinDialogOf(HWND window) {
  WinLock g(Ws().lock);
  HWND found = nullptr;
  for (Wnd* w = WinFind(window); w; w = w->parent ? WinFind(w->parent) : nullptr)
    if (w->dialog) found = w->handle;  // the outermost: a sheet's pages are inside its dialog
  return found;
}

}  // namespace vxp

using namespace vxp;

VXP_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!FindTemplate(instance, template_name, bytes, size)) return nullptr;
    if (owner && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    return Create(instance, bytes, size, owner, dialog_proc, init_param, false);
  });
}

VXP_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                        HWND owner, DLGPROC dialog_proc, LPARAM init_param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!dialog_template) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    if (owner && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    return Create(instance, reinterpret_cast<const BYTE*>(dialog_template), kMaxTemplateBytes,
                  owner, dialog_proc, init_param, false);
  });
}

VXP_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param) {
  return Guarded<INT_PTR>(-1, [&]() -> INT_PTR {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!FindTemplate(instance, template_name, bytes, size)) return -1;
    if (owner && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), -1;
    // The owner is raised to its top-level window, so that RunModal disables that whole window and
    // not just a control inside it.
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    return RunModal(Create(instance, bytes, size, owner, dialog_proc, init_param, true), owner);
  });
}

VXP_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                        HWND owner, DLGPROC dialog_proc, LPARAM init_param) {
  return Guarded<INT_PTR>(-1, [&]() -> INT_PTR {
    if (!dialog_template) return SetLastError(ERROR_INVALID_PARAMETER), -1;
    if (owner && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), -1;
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    return RunModal(Create(instance, reinterpret_cast<const BYTE*>(dialog_template),
                           kMaxTemplateBytes, owner, dialog_proc, init_param, true),
                    owner);
  });
}

// Only marks the dialog as ended and stores the result. RunModal notices the flag and destroys a
// modal dialog; a modeless one is neither hidden nor destroyed here.
VXP_API BOOL EndDialog(HWND dialog, INT_PTR result) {
  bool modal = false;
  {
    WinLock g(Ws().lock);
    Wnd* d = WinFind(dialog);
    if (!d) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!d->dialog) return Fail(ERROR_INVALID_PARAMETER);
    d->ended = true;
    d->result = result;
    modal = d->modal;
  }
  if (modal) ShowWindow(dialog, SW_HIDE);  // hidden now, destroyed when its loop ends
  WinWake();
  return TRUE;
}

// Offers each message to the dialog procedure first and supplies the default behavior when it
// returns 0. Exceptions stop here and become a result of 0.
VXP_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
      // Cleared before each call, so a procedure that returns TRUE without setting a result
      // answers 0 and not the value left by an earlier message.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      INT_PTR r = proc(dialog, message, wparam, lparam);
      if (r) return SpecialResult(message) ? r : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
      // The procedure may have destroyed the dialog, and the defaults below need a live window.
      if (!IsWindow(dialog)) return 0;
    }
    switch (message) {
      case WM_ERASEBKGND: {
        if (!wparam) return 1;
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(kColorBtnFace));
        return 1;
      }
      case WM_CLOSE:
        // Closing acts like pressing Cancel. The procedure decides what follows, so a dialog that
        // ignores IDCANCEL stays open.
        PostMessageW(dialog, WM_COMMAND, (static_cast<WPARAM>(BN_CLICKED) << 16) | IDCANCEL,
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
      case WM_SETFONT: {
        WinLock g(Ws().lock);
        if (Wnd* d = WinFind(dialog)) d->font = wparam;
        return 0;
      }
      case WM_GETFONT: {
        WinLock g(Ws().lock);
        Wnd* d = WinFind(dialog);
        return d ? static_cast<LRESULT>(d->font) : 0;
      }
      // Answers with the id in the low word and DC_HASDEFID in the high word, or 0 when there is
      // no default. An id set through DM_SETDEFID wins over the first control in tab order that
      // reports itself as the default button.
      case DM_GETDEFID: {
        UINT id = 0;
        {
          WinLock g(Ws().lock);
          if (Wnd* d = WinFind(dialog)) id = d->defId;
        }
        if (!id) {
          std::vector<HWND> all;
          Controls(dialog, all);
          for (HWND c : all)
            if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
              id = static_cast<UINT>(GetDlgCtrlID(c));
              break;
            }
        }
        return id ? static_cast<LRESULT>((static_cast<DWORD>(DC_HASDEFID) << 16) | (id & 0xFFFF)) : 0;
      }
      case DM_SETDEFID: {
        UINT old = 0;
        {
          WinLock g(Ws().lock);
          Wnd* d = WinFind(dialog);
          if (!d) return FALSE;
          old = d->defId;
          d->defId = static_cast<UINT>(wparam);
        }
        // The old default loses its look only if the id really changes. The new one is restyled
        // only if it reports itself as a push button, so other kinds of control keep their style.
        if (HWND b = DefaultButton(dialog, old))
          if (old != wparam) SendMessageW(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (HWND b = DefaultButton(dialog, static_cast<UINT>(wparam)))
          if (SendMessageW(b, WM_GETDLGCODE, 0, 0) & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))
            SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
      }
      case WM_NEXTDLGCTL: {
        // A nonzero lparam means wparam is the window to focus. Otherwise wparam is the direction,
        // nonzero for the previous tab stop and 0 for the next.
        HWND target = lparam ? reinterpret_cast<HWND>(wparam)
                             : GetNextDlgTabItem(dialog, GetFocus(), wparam ? TRUE : FALSE);
        if (target && IsWindow(target)) FocusControl(dialog, target);
        return 0;
      }
      case WM_ACTIVATE:
      case WM_SETFOCUS: {
        if (message == WM_ACTIVATE && LOWORD(wparam) == WA_INACTIVE) return 0;
        HWND focus = GetFocus();
        // Focus already inside the dialog is left where it is.
        if (focus && IsChild(dialog, focus)) return 0;
        HWND last = nullptr;
        {
          WinLock g(Ws().lock);
          if (Wnd* d = WinFind(dialog)) last = d->lastFocus;
        }
        // The remembered control may since have been destroyed, hidden or disabled; the first tab
        // stop then takes its place.
        if (!last || !IsWindow(last) || !IsChild(dialog, last) || !Eligible(last, false))
          last = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (last) FocusControl(dialog, last);
        return 0;
      }
      case WM_SHOWWINDOW:
      default: return DefWindowProcW(dialog, message, wparam, lparam);
    }
  } catch (...) {
    return 0;
  }
}

// TRUE means the message has been fully dealt with, by dispatching it if it was no dialog key, so
// the caller must not dispatch it again. FALSE means it belongs to another window.
VXP_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                reinterpret_cast<LPARAM>(msg));
    // The control is asked first, with the key and the message at hand. If it wants the key, the
    // message goes to the dispatch at the end like ordinary input.
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      HWND focus = GetFocus();
      switch (msg->wParam) {
        case VK_TAB:
          // This break leaves the switch, so the Tab reaches the control as a normal key.
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0))
            FocusControl(dialog, next);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool prev = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus, prev ? TRUE : FALSE);
          // A group with no other eligible control returns the same one and nothing moves.
          // Arriving on a radio button also clicks it, so the arrow keys change the choice and not
          // just the focus.
          if (next && next != focus) {
            FocusControl(dialog, next);
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
              SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          UINT id = IDOK;
          HWND button = nullptr;
          // Enter presses the focused push button if there is one, else the default from
          // DM_GETDEFID, else IDOK. WM_COMMAND is sent even when no control has that id, with a
          // null lparam.
          if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && msg->hwnd == focus) {
            button = focus;
            id = static_cast<UINT>(GetDlgCtrlID(focus));
          } else {
            LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            button = GetDlgItem(dialog, static_cast<int>(id));
          }
          // A disabled button uses up the key without a command, so Enter cannot do what a click
          // could not.
          if (button && !IsWindowEnabled(button)) return TRUE;
          SendMessageW(dialog, WM_COMMAND, (static_cast<WPARAM>(BN_CLICKED) << 16) | (id & 0xFFFF),
                       reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageW(dialog, WM_COMMAND, (static_cast<WPARAM>(BN_CLICKED) << 16) | IDCANCEL,
                       reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default: break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// Searches direct children only, so controls inside a nested page have to be looked up through
// that page. With duplicate ids the first child wins.
VXP_API HWND GetDlgItem(HWND dialog, int item_id) {
  WinLock g(Ws().lock);
  Wnd* d = WinFind(dialog);
  if (!d) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  for (HWND c : d->children)
    if (Wnd* w = WinFind(c))
      if (static_cast<int>(w->id) == item_id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

VXP_API int GetDlgCtrlID(HWND window) {
  WinLock g(Ws().lock);
  Wnd* w = WinFind(window);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

VXP_API LRESULT SendDlgItemMessageW(HWND dialog, int item_id, UINT message, WPARAM wparam,
                                    LPARAM lparam) {
  HWND item = GetDlgItem(dialog, item_id);
  return item ? SendMessageW(item, message, wparam, lparam) : 0;
}

VXP_API BOOL SetDlgItemTextW(HWND dialog, int item_id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, item_id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

VXP_API UINT GetDlgItemTextW(HWND dialog, int item_id, LPWSTR buffer, int size) {
  // Emptied first, so a missing control leaves an empty string in the buffer.
  if (buffer && size > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, item_id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

VXP_API BOOL SetDlgItemInt(HWND dialog, int item_id, UINT value, BOOL is_signed) {
  std::u16string s;
  bool neg = is_signed && static_cast<int>(value) < 0;
  // Widened to 64 bits before negating, because -2147483648 has no positive counterpart in int.
  // The value 0xFFFFFFFF is written as -1 when signed and 4294967295 when not.
  uint64_t v = neg ? static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int>(value))) : value;
  // Digits come out lowest first and are put in front. The body runs at least once, so 0 is
  // written as "0".
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (neg) s.insert(s.begin(), u'-');
  return SetDlgItemTextW(dialog, item_id, s.c_str());
}

// Parses the whole text, apart from spaces at the ends, as one decimal number. Since 0 is also the
// failure value, only translated tells a real 0 from bad or out-of-range text.
VXP_API UINT GetDlgItemInt(HWND dialog, int item_id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  if (!GetDlgItemTextW(dialog, item_id, buf, 64) && !buf[0]) return 0;
  std::u16string_view s(buf);
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  bool neg = false;
  if (is_signed && !s.empty() && s.front() == u'-') {
    neg = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  uint64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + static_cast<uint64_t>(c - u'0');
    // Checked after each digit, so v stays far below the 64-bit limit. The signed bound is
    // 0x80000000 to let -2147483648 through; the test after the loop refuses 2147483648 without a
    // minus sign.
    if (v > (is_signed ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  if (is_signed && !neg && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  return neg ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

VXP_API BOOL CheckDlgButton(HWND dialog, int item_id, UINT check) {
  HWND item = GetDlgItem(dialog, item_id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

VXP_API UINT IsDlgButtonChecked(HWND dialog, int item_id) {
  HWND item = GetDlgItem(dialog, item_id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Ids in the range without a control are skipped. A check_id outside the range clears every button
// in it.
VXP_API BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  if (!IsWindow(dialog)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  for (int id = first_id; id <= last_id; ++id)
    if (HWND item = GetDlgItem(dialog, id))
      SendMessageW(item, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

VXP_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> all;
  Controls(dialog, all);
  size_t n = all.size();
  if (n == 0) return nullptr;
  // The value n means no starting point: control is null or not in the list. The search then
  // begins at the first control, or at the last when going back.
  size_t start = n;
  if (control)
    for (size_t i = 0; i < n; ++i)
      if (all[i] == control) start = i;
  // Wraps around and tries the start last. With four controls and start 1, forward visits 2, 3, 0,
  // 1 and backward visits 0, 3, 2, 1.
  for (size_t k = 1; k <= n; ++k) {
    size_t i;
    if (start == n)
      i = previous ? n - k : k - 1;
    else
      i = previous ? (start + n - k) % n : (start + k) % n;
    if (Eligible(all[i], true)) return all[i];
  }
  return control;
}

VXP_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> all;
  Controls(dialog, all);
  size_t n = all.size();
  if (n == 0) return nullptr;
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (all[i] == control) at = i;
  // A control that is not in the list belongs to no group, so the tab order decides.
  if (at == n) return GetNextDlgTabItem(dialog, control, previous);
  // The group: from the WS_GROUP control at or before it to the one before the next WS_GROUP.
  size_t first = at;
  while (first > 0 && !(GetWindowLongPtrW(all[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at;
  while (last + 1 < n && !(GetWindowLongPtrW(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  size_t size = last - first + 1;
  // Steps within the group and wraps at its ends. For a group at 2 to 4, going forward from 4
  // gives 2 + (2 + 1) % 3 = 2. WS_TABSTOP is not required, and control comes back when no other
  // member is eligible.
  for (size_t k = 1; k < size; ++k) {
    size_t i = previous ? first + (at - first + size - k) % size : first + (at - first + k) % size;
    if (Eligible(all[i], false)) return all[i];
  }
  return control;
}

VXP_API BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  int bx, by;
  {
    WinLock g(Ws().lock);
    Wnd* d = WinFind(dialog);
    if (!d || !d->dialog) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    bx = d->baseX;
    by = d->baseY;
  }
  // Each edge is converted on its own. With 6x13 units, a right edge of 40 becomes 60 and a bottom
  // edge of 14 becomes 22.75, rounded to 23.
  rect->left = Mul(rect->left, bx, 4);
  rect->right = Mul(rect->right, bx, 4);
  rect->top = Mul(rect->top, by, 8);
  rect->bottom = Mul(rect->bottom, by, 8);
  return TRUE;
}

// Width 8 in the low word and height 16 in the high word. These are fixed and ignore a dialog's
// own font, whereas MapDialogRect uses the units measured for that dialog.
VXP_API LONG GetDialogBaseUnits() { return static_cast<LONG>((16u << 16) | 8u); }
