// Property sheets: the sheet window (tab control, OK, Cancel, Apply, Help), its pages created
// on first display, and the notifications in the order a page expects them.
#include "platform/src/internal.h"
#include "vxp/prsht.h"

using namespace vxp;

// Placeholder until the property sheets are built.
VXP_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

VXP_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE) { return FALSE; }

VXP_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return -1;
}
