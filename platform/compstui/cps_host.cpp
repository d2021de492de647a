// The common property-sheet host (the system library compstui.dll): calls a sheet callback
// and its children through their reasons, collects their pages and runs one property sheet.
#include "vxp/compstui.h"

// Placeholder until the sheet host is built.
VRAX_EXPORT LONG CommonPropertySheetUIW(HWND, PFNPROPSHEETUI, LPARAM, DWORD*) {
  return ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED;
}
