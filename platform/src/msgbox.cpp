// Message boxes of the stand-in machine: nothing is shown; each box is recorded (owner, style,
// texts, answer) and answered from the process's script, else with its default button. Owns
// the record list and the script, guarded by one lock. Never keeps more than the latest
// kKeep records, and never copies a text past its record field.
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
