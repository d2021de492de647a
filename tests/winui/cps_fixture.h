// What the sheet-host tests share: the host loaded from the test machine's system folder, and
// a script of steps the idle hook runs inside the modal sheet (one step per idle turn, then
// Cancel as a safety net so a sheet that will not close fails the test instead of hanging it).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vxp/compstui.h"
#include "vxp/module.h"
#include "vxp/prsht.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace cps_test {

inline std::u16string SystemFile(const char16_t* name) {
  WCHAR dir[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return std::u16string(dir, n) + u"\\" + name;
}

// The host as a caller gets it: loaded by its full path, freed with the object.
class LoadedHost {
 public:
  LoadedHost() {
    module_ = LoadLibraryW(SystemFile(VXP_COMPSTUI_FILE).c_str());
    if (module_)
      entry_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(
          GetProcAddress(module_, VXP_COMPSTUI_ENTRY));
  }
  ~LoadedHost() {
    if (module_) FreeLibrary(module_);
  }
  LoadedHost(const LoadedHost&) = delete;
  LoadedHost& operator=(const LoadedHost&) = delete;
  PFN_CommonPropertySheetUIW entry() const { return entry_; }

 private:
  HMODULE module_ = nullptr;
  PFN_CommonPropertySheetUIW entry_ = nullptr;
};

// Steps run by the idle hook on the running sheet (the active window).
class SheetScript {
 public:
  using Step = std::function<void(HWND sheet)>;
  explicit SheetScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    VxpSetIdleHook(&SheetScript::Idle, this);
  }
  ~SheetScript() { VxpSetIdleHook(nullptr, nullptr); }
  SheetScript(const SheetScript&) = delete;
  SheetScript& operator=(const SheetScript&) = delete;

  // How many steps ran; the sheet windows the steps saw.
  size_t ran() const { return next_; }
  bool timed_out() const { return timed_out_; }

 private:
  static void Idle(void* context) {
    auto* s = static_cast<SheetScript*>(context);
    HWND sheet = GetActiveWindow();
    if (!sheet) return;
    if (s->next_ < s->steps_.size()) {
      s->steps_[s->next_++](sheet);
    } else if (++s->idle_after_ > 20) {
      s->timed_out_ = true;
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_after_ = 0;
  bool timed_out_ = false;
};

// Steps.
inline void ClickChild(HWND parent, int id) {
  HWND child = GetDlgItem(parent, id);
  ASSERT_NE(child, nullptr) << "no control " << id;
  VxpSendMouseClick(child, 3, 3, VXP_MOUSE_LEFT);
}
inline SheetScript::Step PressOk() {
  return [](HWND sheet) { ClickChild(sheet, IDOK); };
}
inline SheetScript::Step PressCancel() {
  return [](HWND sheet) { ClickChild(sheet, IDCANCEL); };
}
// Clicks a control of the current page.
inline SheetScript::Step ClickOnPage(int id) {
  return [id](HWND sheet) {
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    ClickChild(page, id);
  };
}

inline std::u16string WindowText(HWND w) {
  WCHAR text[256] = {};
  int n = GetWindowTextW(w, text, 256);
  return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace cps_test
