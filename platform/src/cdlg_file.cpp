// The common file dialogs in their old style: the standard dialog (or the caller's template),
// the caller's hook, the folder and file lists, and the answer written into OPENFILENAMEW.
#include "platform/src/internal.h"
#include "vxp/commdlg.h"

using namespace vxp;

// Placeholder until the file dialogs are built.
VXP_API BOOL GetOpenFileNameW(LPOPENFILENAMEW) { return FALSE; }
VXP_API BOOL GetSaveFileNameW(LPOPENFILENAMEW) { return FALSE; }
VXP_API DWORD CommDlgExtendedError() { return CDERR_DIALOGFAILURE; }
VXP_API short GetFileTitleW(LPCWSTR, LPWSTR, WORD) { return -1; }
