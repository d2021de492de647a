// The settings-file dialogs of the pages: which pages are file dialogs, their filters,
// remembered folders and the hook that checks the chosen name.
#include "ui64/pages/pg_pages.h"

#include "ui64/engine/common/ui_services.h"

int PgIsFilePage(const PageDesc* page) {
  return page && (page->flags & kUiPageFileMask) != 0 ? 1 : 0;
}

int PgIsDialogPage(const PageDesc* page) { return PgIsFilePage(page) ? 0 : 1; }

// Placeholders until the file dialogs are built: nothing matches, nothing is remembered, no
// dialog is shown.
const WCHAR* PgGetFileFilter(const PageDesc*, HWND) { return u"*.vst"; }
int PgMatchFileFilter(const PageDesc*, const WCHAR*) { return 0; }
const WCHAR* PgGetFolderKey(const PageDesc*) { return nullptr; }
int32_t PgReadLastFolder(DriverContext*, const PageDesc*, WCHAR* folder, int32_t capacity) {
  if (folder && capacity > 0) folder[0] = 0;
  return 0;
}
void PgSaveLastFolder(DriverContext*, const PageDesc*, const WCHAR*) {}
void PgPrepareFileDialog(DriverContext*, PageDesc*, OPENFILENAMEW*) {}
BOOL PgRunFileDialog(DriverContext*, PageDesc*, OPENFILENAMEW*, WCHAR*, int32_t) { return FALSE; }
const WCHAR* PgGetLastFilePath(DriverContext*) { return u""; }
void PgSetFileNameOffset(uint16_t) {}
uint16_t PgGetFileNameOffset() { return 0; }
int PgFileExists(const WCHAR*) { return 0; }
int PgIsSettingsFileInUse(DriverContext*, const WCHAR*) { return 0; }
