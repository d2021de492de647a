// Message boxes of the stand-in machine: each box is recorded (owner, style, texts, answer)
// and answered from the process's script, else with its default button. While it is answered
// the box exists as a dialog window (its text, its buttons, the owner disabled), as a real box
// would. Owns the record list and the script, guarded by one lock. Never keeps more than the
// latest kKeep records, and never copies a text past its record field.
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/text.h"
#include "vxp/user.h"

using namespace vxp;

namespace {

constexpr size_t kKeep = 256;

struct Recorded {
  HWND owner;
  UINT type;
  int answer;
  std::u16string text;
  std::u16string caption;
};

struct Boxes {
  std::mutex lock;
  std::deque<Recorded> records;
  DWORD total = 0;  // recorded since the last clear
  std::deque<int> script;
};

Boxes& B() {
  static Boxes* b = new Boxes;  // outlives every static destructor that may still show a box
  return *b;
}

// The buttons of a box type, in order; empty for an unknown type.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

const char16_t* ButtonText(int id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDTRYAGAIN: return u"&Try Again";
    case IDCONTINUE: return u"&Continue";
    default: return u"";
  }
}

void PutW(std::vector<WORD>& t, WORD v) { t.push_back(v); }
void PutS(std::vector<WORD>& t, const std::u16string& s) {
  for (char16_t c : s) t.push_back(static_cast<WORD>(c));
  t.push_back(0);
}
void PutD(std::vector<WORD>& t, DWORD v) {
  t.push_back(static_cast<WORD>(v & 0xFFFF));
  t.push_back(static_cast<WORD>(v >> 16));
}

// The box's template: its text above a row of buttons, in dialog units.
std::vector<WORD> BoxTemplate(const std::u16string& text, const std::u16string& caption,
                              const std::vector<int>& buttons, size_t def) {
  int lines = 1, widest = 0, run = 0;
  for (char16_t c : text) {
    if (c == u'\n') {
      ++lines;
      run = 0;
    } else {
      widest = std::max(widest, ++run);
    }
  }
  int row = static_cast<int>(buttons.size()) * 56;
  int cx = std::min(std::max(std::max(widest * 4 + 20, row + 10), 120), 400);
  int text_cy = std::min(lines, 30) * 8;
  int cy = text_cy + 40;
  std::vector<WORD> t;
  PutD(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER |
              DS_NOFAILCREATE);
  PutD(t, 0);
  PutW(t, static_cast<WORD>(buttons.size() + 1));
  PutW(t, 0);
  PutW(t, 0);
  PutW(t, static_cast<WORD>(cx));
  PutW(t, static_cast<WORD>(cy));
  PutW(t, 0);  // no menu
  PutW(t, 0);  // the dialog class
  PutS(t, caption);
  PutW(t, 8);
  PutS(t, u"MS Shell Dlg");
  auto item = [&](DWORD style, int x, int y, int w, int h, WORD id, WORD cls,
                  const std::u16string& title) {
    if (t.size() % 2) t.push_back(0);  // DWORD boundary
    PutD(t, style | WS_CHILD | WS_VISIBLE);
    PutD(t, 0);
    PutW(t, static_cast<WORD>(x));
    PutW(t, static_cast<WORD>(y));
    PutW(t, static_cast<WORD>(w));
    PutW(t, static_cast<WORD>(h));
    PutW(t, id);
    PutW(t, 0xFFFF);
    PutW(t, cls);
    PutS(t, title);
    PutW(t, 0);
  };
  item(0x80 /* SS_NOPREFIX */, 10, 10, cx - 20, text_cy, 0xFFFF, 0x82, text);
  int x = (cx - row) / 2 + 3;
  for (size_t i = 0; i < buttons.size(); ++i, x += 56)
    item(WS_TABSTOP | (i == def ? 1u /* BS_DEFPUSHBUTTON */ : 0u), x, text_cy + 18, 50, 14,
         static_cast<WORD>(buttons[i]), 0x80, ButtonText(buttons[i]));
  return t;
}

INT_PTR BoxProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The box as a window for as long as it is answered: made, shown over its disabled owner,
// then gone. A box that cannot be made (no window classes yet) is still answered.
void ShowBox(HWND owner, const std::u16string& text, const std::u16string& caption,
             const std::vector<int>& buttons, size_t def) {
  if (owner && !IsWindow(owner)) owner = nullptr;
  std::vector<WORD> t = BoxTemplate(text, caption, buttons, def);
  bool disabled = owner && EnableWindow(owner, FALSE) == FALSE;
  HWND box = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                        owner, BoxProc, 0);
  if (box) ShowWindow(box, SW_SHOWNORMAL);
  // The owner is enabled before the box goes, and activated again, as a dialog's end does:
  // a dialog that asked a question must get its keyboard back.
  if (disabled) EnableWindow(owner, TRUE);
  if (box) DestroyWindow(box);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
}

std::u16string Bounded(LPCWSTR s) {
  std::u16string_view v;
  return s && NameView(s, v) ? std::u16string(v) : std::u16string();
}

void CopyField(WCHAR* field, size_t cap, const std::u16string& s) {
  size_t n = std::min(s.size(), cap - 1);
  std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = 0;
}

}  // namespace

VXP_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return Guarded<int>(0, [&]() -> int {
    std::vector<int> buttons = ButtonsOf(type);
    if (buttons.empty()) return Fail(ERROR_INVALID_PARAMETER);
    size_t def = (type & MB_DEFMASK) >> 8;
    int answer = buttons[def < buttons.size() ? def : 0];
    Recorded r{owner, type, 0, Bounded(text), Bounded(caption)};
    ShowBox(owner, r.text, r.caption, buttons, def < buttons.size() ? def : 0);
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    bool failed = false;
    if (!b.script.empty()) {
      int scripted = b.script.front();
      b.script.pop_front();
      if (scripted == 0)
        failed = true;
      else if (std::find(buttons.begin(), buttons.end(), scripted) != buttons.end())
        answer = scripted;
    }
    r.answer = failed ? 0 : answer;
    b.records.push_back(std::move(r));
    if (b.records.size() > kKeep) b.records.pop_front();
    ++b.total;
    if (failed) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return answer;
  });
}

VXP_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return Guarded<int>(0, [&]() -> int {
    std::u16string t = AnsiToWide(text), c = AnsiToWide(caption);
    return MessageBoxW(owner, t.c_str(), c.c_str(), type);
  });
}

VXP_API void VxpScriptMessageBoxAnswers(const int* answers, DWORD count) {
  Guarded<int>(0, [&]() -> int {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    b.script.clear();
    if (answers)
      for (DWORD i = 0; i < count; ++i) b.script.push_back(answers[i]);
    return 1;
  });
}

VXP_API DWORD VxpGetRecordedMessageBoxes(VxpMessageBoxRecord* records, DWORD capacity) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    Boxes& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (records) {
      DWORD n = std::min<DWORD>(capacity, static_cast<DWORD>(b.records.size()));
      for (DWORD i = 0; i < n; ++i) {
        const Recorded& r = b.records[i];
        VxpMessageBoxRecord& out = records[i];
        out.owner = r.owner;
        out.type = r.type;
        out.answer = r.answer;
        out.textLength = static_cast<DWORD>(r.text.size());
        out.captionLength = static_cast<DWORD>(r.caption.size());
        CopyField(out.text, VXP_MSGBOX_TEXT_CHARS, r.text);
        CopyField(out.caption, VXP_MSGBOX_CAPTION_CHARS, r.caption);
      }
    }
    return b.total;
  });
}

VXP_API void VxpClearRecordedMessageBoxes() {
  Boxes& b = B();
  std::lock_guard<std::mutex> g(b.lock);
  b.records.clear();
  b.total = 0;
}
