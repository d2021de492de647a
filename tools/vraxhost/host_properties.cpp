// vraxhost printer properties: a printer's (or a document's) property sheet opened with no
// screen, scripted from the thread's idle hook, rendered page by page; the message boxes the
// pages show are answered from the command line and listed. With --test-page (or when the
// driver shows no pages) the host's own sheet with a test page runs through the same host.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/vraxhost/host.h"
#include "vxp/commctrl.h"
#include "vxp/compstui.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace host {
namespace {

namespace fs = std::filesystem;

const char kWho[] = "vraxhost: printer properties";

// The controls of the host's test page.
constexpr WORD kTestEdit = 101;
constexpr WORD kTestCheck = 102;
constexpr WORD kTestCombo = 103;
constexpr WORD kTestTrackbar = 104;
constexpr WORD kTestList = 105;
constexpr WORD kTestCopies = 106;
constexpr WORD kTestUpDown = 107;
constexpr WORD kTestPrinterLabel = 201;
constexpr WORD kTestSheetLabel = 202;
const char16_t* const kTestPapers[] = {u"Plain", u"Recycled", u"Thick"};
const char16_t* const kTestTrays[] = {u"Auto", u"Tray 1", u"Tray 2"};
constexpr int kTestTrackbarMax = 10;
constexpr int kTestCopiesMax = 99;

// A sheet still open after this many idle calls since OK or Cancel was pressed is taken as
// stuck (a page refused): it is cancelled, and destroyed after as many again.
constexpr int kStuckIdleCalls = 3;

WPARAM MakeWparam(unsigned low, unsigned high) {
  return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}

struct SetRequest {
  int id;
  std::string value;
  bool done = false;
};

// What the idle hook does inside the sheet's modal loop, and what it found.
struct Script {
  int page = 0;  // 1-based; 0: every page
  std::vector<SetRequest> sets;
  std::vector<int> answers;  // the message boxes' answers, in order
  bool apply = false;
  std::string png_dir;
  std::u16string scratch;  // Windows path prefix of the renders in the machine's temp folder
  bool saw_sheet = false;
  bool acted = false;
  int idle_after = 0;    // idle calls since OK or Cancel was pressed
  bool failed = false;   // something asked for could not be done; the sheet is cancelled
  bool stuck = false;    // the sheet did not end when told to
  HWND sheet = nullptr;
  bool sub_ok = false;   // a dialog a page opens is answered OK (else Cancel)
  // The dialogs opened over the sheet: answered at once, cancelled then ended when they stay.
  struct SubDialog {
    HWND window;
    int idle_after;
  };
  std::vector<SubDialog> subs;
};

bool SameClass(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a >= u'A' && *a <= u'Z' ? *a + 32 : *a;
    char16_t y = *b >= u'A' && *b <= u'Z' ? *b + 32 : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// A whole decimal number within [low, high].
bool ParseInt(const std::string& text, long low, long high, long* out) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno || !end || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

// The item a list takes: "#K" its index, else the item whose text is the value (any case).
// -1 when there is none.
LRESULT FindItem(HWND control, const std::string& value, UINT count_msg, UINT find_msg) {
  const LRESULT count = SendMessageW(control, count_msg, 0, 0);
  if (value.size() > 1 && value[0] == '#') {
    long k = 0;
    if (!ParseInt(value.substr(1), 0, count - 1, &k)) return -1;
    return k;
  }
  std::u16string text = Wide(value);
  LRESULT at = SendMessageW(control, find_msg, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(text.c_str()));
  return at < 0 ? -1 : at;
}

void Notify(HWND control, unsigned code) {
  const int id = GetDlgCtrlID(control);
  SendMessageW(GetParent(control), WM_COMMAND, MakeWparam(static_cast<unsigned>(id), code),
               reinterpret_cast<LPARAM>(control));
}

// Lets the pages finish what a change queued (an Alert, a refresh) before anything is read,
// as the message loop would before the user's next step. Bounded: a page that keeps posting
// cannot hold the script.
void Settle() { VxpPumpMessages(1000); }

// Sets one control as a user's change would, with the notifications that change sends; false
// with the reason printed when the control takes no such value.
bool ApplySet(HWND control, const SetRequest& set) {
  char16_t cls[64] = {};
  GetClassNameW(control, cls, 64);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  const char* v = set.value.c_str();
  auto refuse = [&](const char* why) {
    std::fprintf(stderr, "%s: --set %d=%s: %s\n", kWho, set.id, v, why);
    return false;
  };
  if (!IsWindowEnabled(control)) return refuse("the control is disabled");
  long n = 0;
  if (SameClass(cls, WC_EDITW)) {
    if (style & ES_READONLY) return refuse("the edit is read-only");
    std::u16string text = Wide(set.value);
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
  }
  if (SameClass(cls, WC_BUTTONW)) {
    const DWORD type = style & BS_TYPEMASK;
    const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
    const bool check = three || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (!check && !radio) {
      // Pressed as a user would; what it opens is answered by the idle hook.
      if (set.value != "click" && set.value != "1")
        return refuse("a push button holds no value: 1 or click presses it");
      SendMessageW(control, BM_CLICK, 0, 0);
      return true;
    }
    if (!ParseInt(set.value, 0, three ? 2 : 1, &n))
      return refuse(three ? "a three-state box takes 0, 1 or 2" : "a check box takes 0 or 1");
    if (radio && n == 0) {
      if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_UNCHECKED) return true;
      return refuse("a radio button is cleared by choosing another");
    }
    // Clicked as a user would, each click one step of the box's cycle (a three-state box goes
    // unchecked, checked, indeterminate). A click the page refuses ends it: clicking again
    // would take the change the page just turned down.
    const long states = three ? 3 : 2;
    for (int i = 0; i < 3; ++i) {
      const auto before = static_cast<long>(SendMessageW(control, BM_GETCHECK, 0, 0));
      if (before == n) break;
      SendMessageW(control, BM_CLICK, 0, 0);
      Settle();
      if (SendMessageW(control, BM_GETCHECK, 0, 0) != (before + 1) % states) break;
    }
    if (SendMessageW(control, BM_GETCHECK, 0, 0) != n) return refuse("the page kept its state");
    return true;
  }
  if (SameClass(cls, WC_COMBOBOXW)) {
    const LRESULT at = FindItem(control, set.value, CB_GETCOUNT, CB_FINDSTRINGEXACT);
    if (at < 0) return refuse("no such item in the combo box");
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    Notify(control, CBN_SELCHANGE);
    Notify(control, CBN_SELENDOK);
    return true;
  }
  if (SameClass(cls, WC_LISTBOXW)) {
    const LRESULT at = FindItem(control, set.value, LB_GETCOUNT, LB_FINDSTRINGEXACT);
    if (at < 0) return refuse("no such item in the list box");
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      SendMessageW(control, LB_SETSEL, FALSE, -1);
      SendMessageW(control, LB_SETSEL, TRUE, at);
      if (style & LBS_NOTIFY) Notify(control, LBN_SELCHANGE);
      return true;
    }
    // Clicked on the row as a user clicks it: the press selects it and the release is what a
    // check list (the installable options) switches the row on; setting the selection alone
    // would install nothing.
    RECT row{}, client{};
    GetClientRect(control, &client);
    const auto rect = [&] {
      return SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(at),
                          reinterpret_cast<LPARAM>(&row)) != LB_ERR;
    };
    if (!rect() || row.top < client.top || row.bottom > client.bottom) {
      SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
      if (!rect()) return refuse("the row cannot be shown");
    }
    const auto point = static_cast<LPARAM>(
        MakeWparam(static_cast<unsigned>((row.left + row.right) / 2) & 0xFFFF,
                   static_cast<unsigned>((row.top + row.bottom) / 2) & 0xFFFF));
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(control, WM_LBUTTONUP, 0, point);
    if (SendMessageW(control, LB_GETCURSEL, 0, 0) != at) return refuse("the page kept its state");
    return true;
  }
  if (SameClass(cls, WC_TRACKBARW)) {
    const auto low = static_cast<long>(SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
    const auto high = static_cast<long>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    if (!ParseInt(set.value, low, high, &n)) return refuse("not a number in the trackbar's range");
    SendMessageW(control, TBM_SETPOS, TRUE, n);
    const UINT scroll = (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const auto ctl = reinterpret_cast<LPARAM>(control);
    SendMessageW(GetParent(control), scroll, MakeWparam(TB_THUMBPOSITION, static_cast<unsigned>(n)),
                 ctl);
    SendMessageW(GetParent(control), scroll, TB_ENDTRACK, ctl);
    return true;
  }
  if (SameClass(cls, WC_UPDOWNW)) {
    int low = 0, high = 0;
    SendMessageW(control, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    if (low > high) std::swap(low, high);
    if (!ParseInt(set.value, low, high, &n)) return refuse("not a number in the up-down's range");
    const int now = static_cast<int>(SendMessageW(control, UDM_GETPOS32, 0, 0));
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = control;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = now;
    nm.iDelta = static_cast<int>(n) - now;
    if (SendMessageW(GetParent(control), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)))
      return refuse("the page refused the change");
    SendMessageW(control, UDM_SETPOS32, 0, n);
    const UINT scroll = (style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    const auto ctl = reinterpret_cast<LPARAM>(control);
    SendMessageW(GetParent(control), scroll,
                 MakeWparam(SB_THUMBPOSITION, static_cast<unsigned>(n)), ctl);
    SendMessageW(GetParent(control), scroll, SB_ENDSCROLL, ctl);
    return true;
  }
  if (SameClass(cls, WC_SCROLLBARW)) {
    // The thumb dropped at N, as a user's drag ends: the page hears the request, stores the
    // value and places the thumb (a scroll bar never moves itself).
    int low = 0, high = 0;
    SendMessageW(control, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    if (low > high) std::swap(low, high);
    if (!ParseInt(set.value, std::max(low, -32768), std::min(high, 32767), &n))
      return refuse("not a number in the scroll bar's range");
    const UINT scroll = (style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const auto ctl = reinterpret_cast<LPARAM>(control);
    SendMessageW(GetParent(control), scroll,
                 MakeWparam(SB_THUMBPOSITION, static_cast<uint16_t>(n)), ctl);
    return true;
  }
  return refuse("the control holds no value that can be set");
}

// The sheet's page count: its tab control's items.
int PageCount(HWND sheet) {
  auto tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  return tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

// Renders the sheet into the machine's temp folder (the renderer reaches only the machine)
// and moves the file to DIR/page-N.png.
bool RenderPage(HWND sheet, const Script& s, int number) {
  const std::string n = std::to_string(number);
  const std::u16string scratch = s.scratch + Wide(n) + u".png";
  const std::string dest = (fs::path(s.png_dir) / ("page-" + n + ".png")).string();
  char linux_path[4096];
  const DWORD need = VxpMapPath(scratch.c_str(), linux_path, sizeof linux_path);
  if (!VxpRenderWindow(sheet, scratch.c_str()) || need == 0 || need > sizeof linux_path) {
    std::fprintf(stderr, "%s: page %d was not drawn (error %lu)\n", kWho, number,
                 static_cast<unsigned long>(GetLastError()));
    return false;
  }
  std::error_code ec;
  fs::copy_file(linux_path, dest, fs::copy_options::overwrite_existing, ec);
  std::error_code ignored;
  fs::remove(linux_path, ignored);
  if (ec) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kWho, dest.c_str(), ec.message().c_str());
    return false;
  }
  std::printf("wrote %s\n", dest.c_str());
  return true;
}

// Every page (or page N) made current, its controls set, drawn.
void RunScript(HWND sheet, Script& s) {
  const int count = PageCount(sheet);
  if (count <= 0) {
    std::fprintf(stderr, "%s: the sheet has no pages\n", kWho);
    s.failed = true;
    return;
  }
  if (s.page > count) {
    std::fprintf(stderr, "%s: --page %d: the sheet has %d page%s\n", kWho, s.page, count,
                 count == 1 ? "" : "s");
    s.failed = true;
    return;
  }
  const int first = s.page ? s.page : 1;
  const int last = s.page ? s.page : count;
  for (int number = first; number <= last; ++number) {
    if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(number - 1), 0)) {
      std::fprintf(stderr, "%s: page %d could not be shown\n", kWho, number);
      s.failed = true;
      return;
    }
    // A page just made finishes its start-up (its posted set-up ends with the page enabled)
    // before anything is set: a user cannot type into a page still being built.
    Settle();
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    for (SetRequest& set : s.sets) {
      if (set.done || !page) continue;
      HWND control = GetDlgItem(page, set.id);
      if (!control) continue;
      set.done = true;
      if (!ApplySet(control, set)) s.failed = true;
      Settle();
    }
    Settle();
    if (!RenderPage(sheet, s, number)) s.failed = true;
  }
  for (const SetRequest& set : s.sets) {
    if (set.done) continue;
    std::fprintf(stderr, "%s: --set %d=%s: no control %d on %s\n", kWho, set.id,
                 set.value.c_str(), set.id, s.page ? "the page" : "any page");
    s.failed = true;
  }
}

// Called when the sheet's modal loop is idle: the first time on a sheet it runs the script and
// presses OK (with --apply, when all went well) or Cancel; a sheet that stays open after that
// is cancelled and at last destroyed.
// True when the window is a property sheet (it answers for its current page).
bool IsSheet(HWND window) { return SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; }

// Presses OK or Cancel on a dialog (or a nested sheet) as its button would be pressed.
void PressSubDialog(HWND window, bool ok) {
  if (IsSheet(window)) {
    SendMessageW(window, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
    return;
  }
  const int id = ok ? IDOK : IDCANCEL;
  SendMessageW(window, WM_COMMAND, MakeWparam(static_cast<unsigned>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// A modal window over the scripted sheet, answered the first time the loop it runs in is idle;
// one that stays open is cancelled, then ended, so no run waits on it. True when one was seen.
bool AnswerSubDialog(Script& s) {
  std::erase_if(s.subs, [](const Script::SubDialog& d) { return !IsWindow(d.window); });
  HWND active = GetActiveWindow();
  if (!active || active == s.sheet || !IsWindowVisible(active) || !IsWindowEnabled(active))
    return false;
  auto known = std::find_if(s.subs.begin(), s.subs.end(),
                            [&](const Script::SubDialog& d) { return d.window == active; });
  if (known == s.subs.end()) {
    s.subs.push_back({active, 0});
    char16_t caption[128] = {};
    GetWindowTextW(active, caption, 128);
    std::printf("sub-dialog \"%s\": %s\n", Narrow(caption).c_str(), s.sub_ok ? "OK" : "Cancel");
    std::fflush(stdout);
    PressSubDialog(active, s.sub_ok);
    return true;
  }
  ++known->idle_after;
  if (known->idle_after == kStuckIdleCalls) {
    std::fprintf(stderr, "%s: a sub-dialog stayed open: cancelled\n", kWho);
    PressSubDialog(active, false);
  } else if (known->idle_after >= 2 * kStuckIdleCalls) {
    if (IsSheet(active)) {
      DestroyWindow(active);
    } else {
      EndDialog(active, IDCANCEL);
    }
  }
  return true;
}

void OnIdle(void* context) {
  auto* s = static_cast<Script*>(context);
  if (s->acted && IsWindow(s->sheet) && AnswerSubDialog(*s)) return;
  if (s->acted) {
    if (!IsWindow(s->sheet)) return;
    ++s->idle_after;
    if (s->idle_after == kStuckIdleCalls) {
      s->stuck = true;
      SendMessageW(s->sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    } else if (s->idle_after == 2 * kStuckIdleCalls) {
      DestroyWindow(s->sheet);
    }
    return;
  }
  HWND sheet = GetActiveWindow();
  if (!sheet || !SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) return;
  s->saw_sheet = true;
  s->acted = true;
  s->sheet = sheet;
  RunScript(sheet, *s);
  SendMessageW(sheet, PSM_PRESSBUTTON, s->apply && !s->failed ? PSBTN_OK : PSBTN_CANCEL, 0);
}

// Runs fn with the script as the thread's idle hook.
template <class Fn>
auto WithIdleHook(Script& s, Fn fn) {
  VxpSetIdleHook(OnIdle, &s);
  auto r = fn();
  VxpSetIdleHook(nullptr, nullptr);
  return r;
}

// ---- The host's own sheet ----

// A dialog template built in memory: the header, then each item on a DWORD boundary.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy) {
    Dword(style);
    Dword(0);  // extended style
    count_at_ = words_.size();
    Word(0);
    Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(0), Word(0), Word(0);  // no menu, the dialog class, no caption
  }
  // class_ordinal: 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box; 0 with class_name.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD class_ordinal,
            const char16_t* class_name, const char16_t* text) {
    if (words_.size() % 2) Word(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(id);
    if (class_ordinal) {
      Word(0xFFFF), Word(class_ordinal);
    } else {
      Text(class_name);
    }
    Text(text);
    Word(0);  // no creation data
    ++words_[count_at_];
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  void Text(const char16_t* s) {
    for (; s && *s; ++s) Word(*s);
    Word(0);
  }
  std::vector<WORD> words_;
  size_t count_at_ = 0;
};

// The host's sheet: what its callback and pages need.
struct TestSheet {
  std::u16string title;    // the sheet's caption
  std::u16string printer;  // shown on the second page
  bool document = false;
  TemplateBuilder controls{DS_CONTROL | WS_CHILD, 212, 120};
  TemplateBuilder more{DS_CONTROL | WS_CHILD, 212, 120};
  bool filling = false;  // WM_INITDIALOG sets the controls: no change of the user's
  bool applied = false;
  HANDLE group = nullptr;
  PFNCOMPROPSHEET host = nullptr;
};

void Changed(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

INT_PTR TestPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* sheet = reinterpret_cast<TestSheet*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
      sheet = reinterpret_cast<TestSheet*>(psp->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
      sheet->filling = true;
      if (HWND combo = GetDlgItem(page, kTestCombo)) {
        for (const char16_t* paper : kTestPapers)
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
      }
      if (HWND bar = GetDlgItem(page, kTestTrackbar)) {
        SendMessageW(bar, TBM_SETRANGE, TRUE, static_cast<LPARAM>(kTestTrackbarMax) << 16);
        SendMessageW(bar, TBM_SETPOS, TRUE, kTestTrackbarMax / 2);
      }
      if (HWND list = GetDlgItem(page, kTestList)) {
        for (const char16_t* tray : kTestTrays)
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray));
        SendMessageW(list, LB_SETCURSEL, 0, 0);
      }
      if (HWND updown = GetDlgItem(page, kTestUpDown)) {
        SendMessageW(updown, UDM_SETBUDDY,
                     reinterpret_cast<WPARAM>(GetDlgItem(page, kTestCopies)), 0);
        SendMessageW(updown, UDM_SETRANGE32, 1, kTestCopiesMax);
        SendMessageW(updown, UDM_SETPOS32, 0, 1);
      }
      SetDlgItemTextW(page, kTestEdit, u"Sample text");
      std::u16string who = u"Printer: " + sheet->printer;
      SetDlgItemTextW(page, kTestPrinterLabel, who.c_str());
      SetDlgItemTextW(page, kTestSheetLabel,
                      sheet->document ? u"Sheet: document properties"
                                      : u"Sheet: printer properties");
      sheet->filling = false;
      return TRUE;
    }
    case WM_COMMAND: {
      const unsigned code = static_cast<unsigned>(wparam >> 16) & 0xFFFFu;
      const unsigned id = LOWORD(wparam);
      if (!sheet || sheet->filling) return FALSE;
      if (((id == kTestEdit || id == kTestCopies) && code == EN_CHANGE) ||
          (id == kTestCheck && code == BN_CLICKED) ||
          (id == kTestCombo && code == CBN_SELCHANGE) || (id == kTestList && code == LBN_SELCHANGE))
        Changed(page);
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (sheet && !sheet->filling && lparam) Changed(page);
      return FALSE;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (!sheet || !hdr || hdr->code != PSN_APPLY) return FALSE;
      // The test page changes nothing of the driver's; the sheet's result says it was applied.
      if (!sheet->applied && sheet->host)
        sheet->host(sheet->group, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(sheet->group),
                    CPSUI_OK);
      sheet->applied = true;
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void BuildTestPages(TestSheet& t) {
  constexpr WORD kNoId = 0xFFFF;
  TemplateBuilder& c = t.controls;
  c.Item(SS_LEFT, 8, 10, 60, 10, kNoId, 0x82, nullptr, u"Text:");
  c.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 72, 8, 130, 14, kTestEdit, 0x81, nullptr, u"");
  c.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 72, 28, 130, 12, kTestCheck, 0x80, nullptr,
         u"Print a border");
  c.Item(SS_LEFT, 8, 48, 60, 10, kNoId, 0x82, nullptr, u"Paper:");
  c.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 72, 46, 130, 60, kTestCombo, 0x85, nullptr,
         u"");
  c.Item(SS_LEFT, 8, 70, 60, 10, kNoId, 0x82, nullptr, u"Darkness:");
  c.Item(TBS_AUTOTICKS | WS_TABSTOP, 72, 66, 130, 18, kTestTrackbar, 0, WC_TRACKBARW, u"");
  c.Item(SS_LEFT, 8, 96, 196, 18, kNoId, 0x82, nullptr,
         u"The host's test page: the driver shows no property pages yet.");
  TemplateBuilder& a = t.more;
  a.Item(SS_LEFT, 8, 8, 196, 10, kTestPrinterLabel, 0x82, nullptr, u"");
  a.Item(SS_LEFT, 8, 22, 196, 10, kTestSheetLabel, 0x82, nullptr, u"");
  a.Item(SS_LEFT, 8, 40, 60, 10, kNoId, 0x82, nullptr, u"Tray:");
  a.Item(LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 72, 38, 130, 36, kTestList, 0x83,
         nullptr, u"");
  a.Item(SS_LEFT, 8, 82, 60, 10, kNoId, 0x82, nullptr, u"Copies:");
  a.Item(ES_NUMBER | WS_BORDER | WS_TABSTOP, 72, 80, 40, 14, kTestCopies, 0x81, nullptr, u"");
  a.Item(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 112, 80, 10, 14, kTestUpDown, 0,
         WC_UPDOWNW, u"");
  a.Item(SS_LEFT, 8, 102, 196, 12, kNoId, 0x82, nullptr,
         u"Nothing set on these pages reaches the driver.");
}

LONG TestSheetCallback(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (!info) return -1;
  auto* t = reinterpret_cast<TestSheet*>(info->lParamInit);
  if (!t) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      t->group = info->hComPropSheet;
      t->host = info->pfnComPropSheet;
      if (!t->host) return -1;
      const struct {
        const DLGTEMPLATE* tmpl;
        const char16_t* title;
      } pages[] = {{t->controls.get(), u"Test page"}, {t->more.get(), u"More"}};
      for (const auto& p : pages) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        psp.pResource = p.tmpl;
        psp.pszTitle = p.title;
        psp.pfnDlgProc = TestPageProc;
        psp.lParam = reinterpret_cast<LPARAM>(t);
        if (!t->host(t->group, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0))
          return -1;
      }
      info->Result = CPSUI_CANCEL;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (!header) return -1;
      header->pTitle = t->title.data();
      header->Flags = PSUIHDRF_EXACT_PTITLE;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
    default:
      return 1;
  }
}

// Runs the host's own sheet through the system's property-sheet host, loaded from the system
// folder by its full path; the host's answer (CPSUI_OK, CPSUI_CANCEL or an error below zero).
LONG RunTestSheet(TestSheet& t) {
  char16_t path[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ERR_CPSUI_GETLASTERROR;
  const std::u16string file = std::u16string(path, n) + u"\\" + VXP_COMPSTUI_FILE;
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) {
    ReportError("the property-sheet host", GetLastError());
    return ERR_CPSUI_GETLASTERROR;
  }
  auto entry =
      reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(module, VXP_COMPSTUI_ENTRY));
  LONG answer = ERR_CPSUI_GETLASTERROR;
  if (entry) {
    DWORD result = 0;
    answer = entry(nullptr, TestSheetCallback, reinterpret_cast<LPARAM>(&t), &result);
  } else {
    ReportError("the property-sheet host's entry", GetLastError());
  }
  FreeLibrary(module);
  return answer;
}

// The printer's device mode as its record holds it; empty when it has none.
std::vector<uint8_t> PrinterDevmode(HANDLE printer) {
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  std::vector<uint8_t> info(need);
  if (need < sizeof(PRINTER_INFO_2W) || !GetPrinterW(printer, 2, info.data(), need, &need))
    return {};
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  const DEVMODEW* dm = p2->pDevMode;
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof dm->dmFields) return {};
  // The record's block holds the device mode: never read past it.
  const auto* first = reinterpret_cast<const uint8_t*>(dm);
  const size_t size = size_t{dm->dmSize} + dm->dmDriverExtra;
  if (first < info.data() || first + size > info.data() + info.size()) return {};
  return std::vector<uint8_t>(first, first + size);
}

// True when the block holds the whole device mode its own sizes declare.
bool HoldsDevmode(const std::vector<uint8_t>& block) {
  if (block.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(block.data());
  return dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof dm->dmFields &&
         size_t{dm->dmSize} + dm->dmDriverExtra <= block.size();
}

// The message boxes the sheet showed, one line each: caption, text and the answer.
void ListMessageBoxes() {
  const DWORD total = VxpGetRecordedMessageBoxes(nullptr, 0);
  if (total == 0) return;
  std::vector<VxpMessageBoxRecord> boxes(std::min<DWORD>(total, 256));
  const DWORD got = std::min<DWORD>(
      VxpGetRecordedMessageBoxes(boxes.data(), static_cast<DWORD>(boxes.size())),
      static_cast<DWORD>(boxes.size()));
  for (DWORD i = 0; i < got; ++i) {
    std::printf("message box \"%s\": %s -> %d\n", Narrow(boxes[i].caption).c_str(),
                Narrow(boxes[i].text).c_str(), boxes[i].answer);
  }
}

struct Request {
  std::string printer;
  bool document = false;
  bool test_page = false;  // the host's own sheet, not the driver's
  Script script;
};

// The command line; an exit code other than kExitOk when it is not one.
int ParseArgs(const std::vector<std::string>& args, Request& r) {
  bool have_png = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--document") {
      r.document = true;
    } else if (a == "--apply") {
      r.script.apply = true;
    } else if (a == "--sub-dialog" && more) {
      const std::string& how = args[++i];
      if (how != "ok" && how != "cancel") {
        std::fprintf(stderr, "%s: --sub-dialog takes ok or cancel, not '%s'\n", kWho, how.c_str());
        return kExitUsage;
      }
      r.script.sub_ok = how == "ok";
    } else if (a == "--test-page") {
      r.test_page = true;
    } else if (a == "--answer" && more) {
      long n = 0;
      if (!ParseInt(args[++i], IDOK, IDCONTINUE, &n)) {
        std::fprintf(stderr, "%s: --answer takes a message-box answer from %d to %d\n", kWho,
                     IDOK, IDCONTINUE);
        return kExitUsage;
      }
      r.script.answers.push_back(static_cast<int>(n));
    } else if (a == "--page" && more) {
      long n = 0;
      if (!ParseInt(args[++i], 1, 999, &n)) {
        std::fprintf(stderr, "%s: --page takes a page number from 1\n", kWho);
        return kExitUsage;
      }
      r.script.page = static_cast<int>(n);
    } else if (a == "--set" && more) {
      const std::string& spec = args[++i];
      const size_t eq = spec.find('=');
      long id = 0;
      if (eq == std::string::npos || !ParseInt(spec.substr(0, eq), 1, 0xFFFF, &id)) {
        std::fprintf(stderr, "%s: --set takes CONTROL=VALUE with a decimal control id, not '%s'\n",
                     kWho, spec.c_str());
        return kExitUsage;
      }
      r.script.sets.push_back({static_cast<int>(id), spec.substr(eq + 1)});
    } else if (a == "--png" && more && !have_png) {
      r.script.png_dir = args[++i];
      have_png = !r.script.png_dir.empty();
    } else if (r.printer.empty() && a.rfind("--", 0) != 0 && !a.empty()) {
      r.printer = a;
    } else {
      std::fprintf(stderr, "%s: unexpected '%s'\n", kWho, a.c_str());
      return kExitUsage;
    }
  }
  if (r.printer.empty()) {
    std::fprintf(stderr, "vraxhost: printer properties needs a printer name\n");
    return kExitUsage;
  }
  if (!have_png) {
    std::fprintf(stderr, "%s needs --png DIR\n", kWho);
    return kExitUsage;
  }
  return kExitOk;
}

// The sheet's end: kExitOk when it ran as asked, else the reason printed and kExitFailed.
int SheetOutcome(const Script& s) {
  if (s.stuck) {
    std::fprintf(stderr, "%s: the sheet did not close when told to\n", kWho);
    return kExitFailed;
  }
  return s.failed ? kExitFailed : kExitOk;
}

int Run(HANDLE printer, Request& r) {
  Script& s = r.script;
  std::u16string wname = Wide(r.printer);
  std::vector<uint8_t> in = PrinterDevmode(printer);
  std::vector<uint8_t> out;
  bool driver_ok = false;  // the driver's sheet ended with OK
  VxpClearRecordedMessageBoxes();
  VxpScriptMessageBoxAnswers(s.answers.data(), static_cast<DWORD>(s.answers.size()));
  // The driver's sheet, unless the host's own test sheet (below) was asked for.
  if (!r.test_page) {
    if (r.document) {
      const LONG size = DocumentPropertiesW(nullptr, printer, wname.data(), nullptr, nullptr, 0);
      if (size > 0) {
        out.assign(std::max<size_t>(static_cast<size_t>(size), sizeof(DEVMODEW)), 0);
        const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER);
        auto* dm_in = in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data());
        const LONG answer = WithIdleHook(s, [&] {
          return DocumentPropertiesW(nullptr, printer, wname.data(),
                                     reinterpret_cast<DEVMODEW*>(out.data()), dm_in, mode);
        });
        driver_ok = answer == IDOK;
      }
    } else {
      driver_ok = WithIdleHook(s, [&] { return PrinterProperties(nullptr, printer); }) != FALSE;
    }
  }

  bool own_sheet = false;
  if (!s.saw_sheet) {
    if (!r.test_page)
      std::fprintf(stderr,
                   "%s: the driver shows no property pages yet: showing the host's test page\n",
                   kWho);
    own_sheet = true;
    TestSheet t;
    t.printer = wname;
    t.document = r.document;
    t.title = wname + (r.document ? u" Document Properties" : u" Properties");
    BuildTestPages(t);
    std::fprintf(stderr,
                 "%s: test page controls: %u edit, %u check box, %u combo box (Plain, Recycled, "
                 "Thick), %u trackbar (0-%d); page 2: %u list box (Auto, Tray 1, Tray 2), %u "
                 "up-down (1-%d)\n",
                 kWho, kTestEdit, kTestCheck, kTestCombo, kTestTrackbar, kTestTrackbarMax,
                 kTestList, kTestUpDown, kTestCopiesMax);
    const LONG answer = WithIdleHook(s, [&] { return RunTestSheet(t); });
    if (answer < 0) {
      std::fprintf(stderr, "%s: the host's sheet did not run (%ld)\n", kWho,
                   static_cast<long>(answer));
      return kExitFailed;
    }
    if (!s.saw_sheet) {
      std::fprintf(stderr, "%s: the host's sheet showed no window\n", kWho);
      return kExitFailed;
    }
  }
  ListMessageBoxes();
  VxpScriptMessageBoxAnswers(nullptr, 0);
  if (int rc = SheetOutcome(s); rc != kExitOk) return rc;
  if (!s.apply) return kExitOk;

  // The device mode after OK: the document sheet's output, the printer's own after its sheet;
  // the host's test page changes nothing, so the input is printed as it was.
  if (r.document && !own_sheet) {
    if (!driver_ok) {
      std::fprintf(stderr, "%s: the sheet did not end with OK\n", kWho);
      return kExitFailed;
    }
    if (!HoldsDevmode(out)) {
      std::fprintf(stderr, "%s: the sheet's device mode is not one\n", kWho);
      return kExitFailed;
    }
    return PrintMergedDevmode(printer, r.printer, reinterpret_cast<DEVMODEW*>(out.data()),
                              nullptr);
  }
  DEVMODEW* dm = r.document && HoldsDevmode(in) ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr;
  return PrintMergedDevmode(printer, r.printer, dm, nullptr);
}

// The printers folder opens the printer's own sheet with the right to change the printer when
// the user has it, so what is applied there can be stored; a document's sheet needs use only.
// Without that right the sheet still opens, and the driver shows it read-only.
HANDLE OpenForSheet(const Request& r) {
  if (!r.document && !r.test_page) {
    std::u16string w = Wide(r.printer);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(w.data(), &h, &pd)) return h;
  }
  return OpenForUse(r.printer);
}

}  // namespace

int CmdPrinterProperties(const Options& opt, const std::vector<std::string>& args) {
  Request r;
  if (int rc = ParseArgs(args, r); rc != kExitOk) return rc;
  if (!UseMachine(opt)) return kExitFailed;
  std::error_code ec;
  fs::create_directories(r.script.png_dir, ec);
  if (ec || !fs::is_directory(r.script.png_dir)) {
    std::fprintf(stderr, "%s: cannot make %s\n", kWho, r.script.png_dir.c_str());
    return kExitFailed;
  }
  char16_t temp[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) {
    ReportError("the machine's temp folder", GetLastError());
    return kExitFailed;
  }
  r.script.scratch = std::u16string(temp, n) + u"vraxhost-properties-" +
                     Wide(std::to_string(GetCurrentProcessId())) + u"-";
  HANDLE h = OpenForSheet(r);
  if (!h) return kExitFailed;
  const int rc = Run(h, r);
  ClosePrinter(h);
  return rc;
}

}  // namespace host
