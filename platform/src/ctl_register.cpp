// The system control classes, registered with the window manager on first use.
#include "platform/src/ctl_internal.h"
#include "platform/src/internal.h"
#include "platform/src/win_internal.h"

namespace vxp {

// Registers the built-in control classes from one table that ties each class name to its window
// procedure, class styles and extra bytes, so a new control needs a row here. The public calls
// further down register nothing and only answer the caller.
void CtlRegisterSystemClasses() {
  const WinSystemClass classes[] = {
      {u"Button", CtlButtonProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {u"Static", CtlStaticProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {u"Edit", CtlEditProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {u"ListBox", CtlListBoxProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {u"ComboBox", CtlComboProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {u"ComboLBox", CtlComboListProc, CS_DBLCLKS | CS_SAVEBITS, kCtlExtra},
      {u"ScrollBar", CtlScrollBarProc, CS_DBLCLKS | CS_PARENTDC, kCtlExtra},
      {WC_TRACKBARW, CtlTrackbarProc, CS_DBLCLKS, kCtlExtra},
      {WC_UPDOWNW, CtlUpDownProc, CS_DBLCLKS, kCtlExtra},
      {WC_TABCONTROLW, CtlTabProc, CS_DBLCLKS, kCtlExtra},
      {WC_TREEVIEWW, CtlTreeProc, CS_DBLCLKS, kCtlExtra},
      {WC_LISTVIEWW, CtlListViewProc, CS_DBLCLKS, kCtlExtra},
  };
  for (const WinSystemClass& c : classes) WinRegisterSystemClass(c);
}

}  // namespace vxp

VXP_API void InitCommonControls() {}

VXP_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // The size must match exactly, so a null pointer or a struct whose dwSize was left unset fails;
  // the class flags in the struct are not looked at.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
