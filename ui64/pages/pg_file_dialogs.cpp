// The settings-file dialogs of the pages: which pages are file dialogs, their filters,
// remembered folders and the hook that checks the chosen name.
#include "ui64/pages/pg_pages.h"

#include "ui64/engine/common/ui_services.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kOverlayPage = 1037;      // the overlay page picks print-option files
constexpr int kFileTypeCombo = 1136;         // the common dialog's file type combo
constexpr int kAnsiPathBytes = 1025;

}  // namespace

int PgIsFilePage(const PageDesc* page) {
  return page && (page->flags & kUiPageFileMask) != 0 ? 1 : 0;
}

int PgIsDialogPage(const PageDesc* page) { return PgIsFilePage(page) ? 0 : 1; }

// The profile dialog offers two types: its own profiles first, then every file.
const WCHAR* PgGetFileFilter(const PageDesc* page, HWND dialog) {
  const uint16_t flags = page ? page->flags : 0;
  if (flags & kUiPageColorFiles) {
    if (!dialog) return u"*.vcm";
    return SendDlgItemMessageW(dialog, kFileTypeCombo, CB_GETCURSEL, 0, 0) == 0 ? u"*.vcm"
                                                                                : u"*.*";
  }
  if (flags & kUiPageFileRefer) return u"*.bmp";
  if ((flags & (kUiPageOptionSave | kUiPageOptionRefer)) ||
      (page && page->dialogId == kOverlayPage)) {
    return u"*.vpo";
  }
  return u"*.vst";
}

// Compares ".ext" case-insensitively for the pattern's lower-case letters; a short name (a
// terminator inside the four characters) never matches a real pattern.
int PgMatchFileFilter(const PageDesc* page, const WCHAR* last_four) {
  const WCHAR* pattern = PgGetFileFilter(page, nullptr);
  if (pattern[2] == u'*') return 1;
  if (!last_four || last_four[0] != u'.') return 0;
  for (int i = 0; i < 3; ++i) {
    const WCHAR want = pattern[2 + i];
    const WCHAR got = last_four[1 + i];
    if (got == 0) return 0;
    if (got != want && got != static_cast<WCHAR>(want - u'a' + u'A')) return 0;
  }
  return 1;
}

// Tested in this order: the profile bit rides on the bitmap page's own bit.
const WCHAR* PgGetFolderKey(const PageDesc* page) {
  if (!page) return nullptr;
  struct KeyRow {
    uint16_t flag;
    const WCHAR* key;
  };
  static constexpr KeyRow kKeys[] = {
      {kUiPageFileOpen, u"OpenFilePath"},  {kUiPageSettingsFile, u"SaveFilePath"},
      {kUiPageColorFiles, u"RefFile2Path"}, {kUiPageFileRefer, u"RefFilePath"},
      {kUiPageOptionRefer, u"VporefPath"},  {kUiPageFileSave, u"VstSavePath"},
  };
  for (const KeyRow& row : kKeys) {
    if (page->flags & row.flag) return row.key;
  }
  return nullptr;
}
// Placeholders until the file dialogs are built: nothing is remembered, no dialog is shown.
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

// Opened for reading under its ANSI name; a name the code page cannot hold counts as missing
// rather than opening some other file its best-fit spelling would name.
int PgFileExists(const WCHAR* path) {
  if (!path || !path[0]) return 0;
  char ansi[kAnsiPathBytes];
  BOOL lossy = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kAnsiPathBytes, nullptr, &lossy);
  if (bytes <= 0 || lossy) return 0;
  const HFILE file = _lopen(ansi, OF_READ);
  if (file == HFILE_ERROR) return 0;
  _lclose(file);
  return 1;
}
int PgIsSettingsFileInUse(DriverContext*, const WCHAR*) { return 0; }
UINT_PTR PgFileDialogHookProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
