// What the window-manager tests share: a message log that windows of the test classes write
// to, and a fixture that makes a fresh machine, a resource module and the test classes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace win_test {

// "name:MESSAGE" entries, in the order the procedures saw them.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline std::map<HWND, std::string>& Names() {
  static std::map<HWND, std::string> names;
  return names;
}

// The name a window being made takes at its first message.
inline std::string& Pending() {
  static std::string pending;
  return pending;
}

inline std::string MessageName(UINT m) {
  static const std::map<UINT, const char*> kNames = {
      {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_SIZE, "WM_SIZE"}, {WM_MOVE, "WM_MOVE"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_PAINT, "WM_PAINT"}, {WM_TIMER, "WM_TIMER"},
      {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_COMMAND, "WM_COMMAND"},
      {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_SETFONT, "WM_SETFONT"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_ENABLE, "WM_ENABLE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_APP, "WM_APP"}, {WM_APP + 1, "WM_APP+1"}, {WM_APP + 2, "WM_APP+2"},
      {WM_APP + 3, "WM_APP+3"}, {WM_USER + 100, "WM_USER+100"},
  };
  auto it = kNames.find(m);
  return it == kNames.end() ? std::string() : it->second;
}

// Logs the messages it knows by name, then behaves as DefWindowProcW.
inline LRESULT LogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  std::string name = MessageName(m);
  if (!name.empty()) {
    if (!Names().count(h) && !Pending().empty()) Names()[h] = Pending();
    auto it = Names().find(h);
    Log().push_back((it == Names().end() ? std::string("?") : it->second) + ":" + name);
  }
  return DefWindowProcW(h, m, w, l);
}

class WinTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    Log().clear();
    Names().clear();
    VxpSetTickCount(100000, 0);  // a frozen clock: timers move only with VxpAdvanceClock
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LogProc;
    wc.style = CS_DBLCLKS;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"WinTestLog";
    RegisterClassExW(&wc);  // may exist from an earlier test of the process
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    VxpSetIdleHook(nullptr, nullptr);
    VxpClearTickOverride();
    Names().clear();
  }
  HWND Make(const char* name, DWORD style, HWND parent, int x, int y, int cx, int cy,
            int id = 0, DWORD ex = 0) {
    Pending() = name;
    HWND h = CreateWindowExW(ex, u"WinTestLog", u"", style, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    Pending().clear();
    EXPECT_NE(h, nullptr) << name;
    Names()[h] = name;
    if (!parent) made_.push_back(h);
    return h;
  }
  // Writes a resource module at C:\<file> and loads it.
  HMODULE Module(const char16_t* file, const std::string& text) {
    std::u16string path = std::u16string(u"C:\\") + file;
    vrax_test::TestMachine::WriteFile(machine_.Map(path.c_str()), text);
    HMODULE m = LoadLibraryW(path.c_str());
    EXPECT_NE(m, nullptr) << GetLastError();
    return m;
  }
  std::vector<HWND> made_;
};

inline std::vector<std::string> Take() {
  std::vector<std::string> r = Log();
  Log().clear();
  return r;
}

}  // namespace win_test
