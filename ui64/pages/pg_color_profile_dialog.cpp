// The colour-matching module's windows: the hook of the dialog that picks a colour profile.
// Placeholder until the module's pages are built: the hook handles nothing, so the dialog
// behaves as the plain common dialog.
#include "ui64/pages/pg_pages.h"

UINT_PTR PgColorProfileFileDlgHook(HWND, UINT, WPARAM, LPARAM) { return 0; }
