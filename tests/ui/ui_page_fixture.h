// A property page of the sample printer opened without a sheet: the page's dialog template
// from the context's UI resource module, created modeless with a plain procedure that only
// keeps the context in DWLP_USER, and the page's controls bound to their windows. The page
// engine's own procedure does not run, so a test drives only what it tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"
#include "vxp/user.h"

namespace ui_test {

class UiPageTest : public UiContextTest {
 protected:
  void TearDown() override {
    for (PageDesc* page : pages_) {
      if (page->window) DestroyWindow(page->window);
      page->window = nullptr;
      for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
        control->window = nullptr;
      }
    }
    pages_.clear();
    if (host_) DestroyWindow(host_);
    host_ = nullptr;
    UiContextTest::TearDown();
  }

  // The page of the context's table with its window and its controls' windows set; null (and
  // a test failure) when the page or its template is missing.
  PageDesc* OpenPage(uint16_t dialog_id) {
    PageDesc* page = UiFindPage(ctx_, dialog_id);
    EXPECT_NE(page, nullptr) << "no page " << dialog_id;
    if (!page) return nullptr;
    InitCommonControls();
    HMODULE module = UiGetResourceModule(ctx_);
    EXPECT_NE(module, nullptr) << "no UI resource module";
    // Pages are child windows: a plain top-level window stands in for the sheet.
    if (!host_) {
      host_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
    }
    EXPECT_NE(host_, nullptr);
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(dialog_id), host_, &KeepContext,
                                     reinterpret_cast<LPARAM>(ctx_));
    EXPECT_NE(window, nullptr) << "page " << dialog_id << " not created: " << GetLastError();
    if (!window) return nullptr;
    page->window = window;
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
      control->window = GetDlgItem(window, control->controlId);
    }
    pages_.push_back(page);
    return page;
  }

 private:
  static INT_PTR KeepContext(HWND window, UINT message, WPARAM, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(window, DWLP_USER, lparam);
      return TRUE;
    }
    return FALSE;
  }

  std::vector<PageDesc*> pages_;
  HWND host_ = nullptr;
};

}  // namespace ui_test
