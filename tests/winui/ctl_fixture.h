// What the control tests share: a parent window that notes every notification its controls
// send (WM_COMMAND, WM_NOTIFY, scrolls, owner-draw), answers what a test asks it to, and a
// fixture that makes controls in it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/winui/win_fixture.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"

namespace ctl_test {

using Notes = std::vector<std::string>;

// What the parent saw, as "cmd:<id>:<code>", "notify:<id>:<code>", "hscroll:<code>:<pos>",
// "vscroll:<code>:<pos>", "draw:<id>:<item>:<state>", "measure:<id>:<item>", "delete:<id>:<item>".
inline Notes& Seen() {
  static Notes notes;
  return notes;
}
// Answers the parent gives to WM_NOTIFY codes (0 when absent), and a hook that may answer
// any message first (return true to use *result).
struct ParentScript {
  std::vector<std::pair<UINT, LRESULT>> notifyAnswers;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;
  UINT measureHeight = 20;
};
inline ParentScript& Script() {
  static ParentScript s;
  return s;
}

inline LPARAM CtlTestMakeLong(int low, int high) {
  return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(high)) << 16) | static_cast<WORD>(low));
}

inline std::string N(const char* kind, long long a, long long b) {
  return std::string(kind) + ":" + std::to_string(a) + ":" + std::to_string(b);
}

inline LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT answer = 0;
  if (Script().hook && Script().hook(h, m, w, l, &answer)) return answer;
  switch (m) {
    case WM_COMMAND:
      Seen().push_back(N("cmd", LOWORD(w), HIWORD(w)));
      return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(l);
      Seen().push_back(N("notify", static_cast<long long>(hdr->idFrom), static_cast<int>(hdr->code)));
      for (auto& [code, value] : Script().notifyAnswers)
        if (code == hdr->code) return value;
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      Seen().push_back(N(m == WM_HSCROLL ? "hscroll" : "vscroll", LOWORD(w), static_cast<SHORT>(HIWORD(w))));
      return 0;
    case WM_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      Seen().push_back(N("draw", di->CtlID, static_cast<int>(di->itemID)) + ":" + std::to_string(di->itemState));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      Seen().push_back(N("measure", mi->CtlID, static_cast<int>(mi->itemID)));
      mi->itemHeight = Script().measureHeight + (mi->itemID == static_cast<UINT>(-1) ? 0 : mi->itemID);
      return TRUE;
    }
    case WM_DELETEITEM: {
      const auto* di = reinterpret_cast<const DELETEITEMSTRUCT*>(l);
      Seen().push_back(N("delete", di->CtlID, static_cast<int>(di->itemID)));
      return TRUE;
    }
    default:
      return DefWindowProcW(h, m, w, l);
  }
}

class CtlTest : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    Seen().clear();
    Script() = ParentScript{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"CtlTestParent";
    RegisterClassExW(&wc);  // may exist from an earlier test of the process
    parent_ = CreateWindowExW(0, u"CtlTestParent", u"", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    made_.push_back(parent_);
  }
  void TearDown() override {
    WinTest::TearDown();
    Script() = ParentScript{};
  }
  HWND Control(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int cx, int cy,
               int id) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr) << GetLastError();
    return h;
  }
  // A click in the middle of a window (or at x, y of it) that runs through the queue.
  static void Click(HWND h, int x = -1, int y = -1, UINT how = VXP_MOUSE_LEFT) {
    RECT r;
    GetClientRect(h, &r);
    VxpSendMouseClick(h, x < 0 ? r.right / 2 : x, y < 0 ? r.bottom / 2 : y, how);
    VxpPumpMessages(0);
  }
  static void Key(UINT vk, UINT flags = 0) {
    VxpSendKey(vk, flags);
    VxpPumpMessages(0);
  }
  static void Type(const std::u16string& s) {
    for (char16_t c : s) VxpSendChar(c);
    VxpPumpMessages(0);
  }
  static std::u16string Text(HWND h) {
    WCHAR buf[512];
    int n = GetWindowTextW(h, buf, 512);
    return std::u16string(buf, static_cast<size_t>(n > 0 ? n : 0));
  }
  static Notes Take() {
    Notes r = Seen();
    Seen().clear();
    return r;
  }
  HWND parent_ = nullptr;
};

}  // namespace ctl_test
