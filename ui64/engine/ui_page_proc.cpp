// The dialog procedures of the property pages and sub-dialogs: the property-page procedure
// with the commit buttons beside the sheet's OK, and the page procedure that builds the
// controls, routes every message through the control-message chain to the controls, shows
// hints and Alerts, and refreshes the page after anything that may have changed a setting.
#include "common/base/context.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/prsht.h"

// Placeholder until the page procedure is built: keeps the context and does nothing else.
INT_PTR UiPropPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    return UiPageDlgProc(window, message, wparam, psp ? psp->lParam : 0);
  }
  return UiPageDlgProc(window, message, wparam, lparam);
}

// Placeholder until the page procedure is built: keeps the context and does nothing else.
INT_PTR UiPageDlgProc(HWND window, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    return 1;
  }
  return 0;
}
