// The settings-file dialogs of the pages: which pages are file dialogs, their filters,
// remembered folders and the hook that checks the chosen name.
#include "ui64/pages/pg_pages.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_file.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_quality.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"
#include "vxp/system.h"
#include "vxp/file.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kOverlayPage = 1037;      // the overlay page picks print-option files
constexpr int kFileTypeCombo = 1136;         // the common dialog's file type combo
constexpr int kAnsiPathBytes = 1025;
// Controls whose items name the file a page starts from and receives.
constexpr uint16_t kPgControlImageFile = 2341;    // wdmWmImage of the stamp page
constexpr uint16_t kPgControlOptionFile = 2586;   // the print-option file to refer to
constexpr uint16_t kPgControlProfileFile = 2825;  // the colour profile reference
constexpr WCHAR kPgSpoolDirectoryValue[] = u"SpoolDirectory";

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
namespace {

// One file page's dialog: the filter's description string and pattern, the title, and where
// the initial name comes from (a control's item, wdmOvlPath, or the pattern alone).
struct FilePageRow {
  uint16_t flag;
  uint16_t filterText;
  const WCHAR* pattern;
  uint16_t titleId;
  uint16_t nameControl;  // 0: no control names the file
  bool nameFromOverlayItem;
};

// Tested in this order; the profile bit rides on the bitmap page's own bit.
constexpr FilePageRow kFilePages[] = {
    {kUiPageFileOpen, 376, u"*.vst", 5002, 0, false},
    {kUiPageSettingsFile, 376, u"*.vst", 5003, 0, false},
    {kUiPageColorFiles, 918, u"*.vcm", 917, kPgControlProfileFile, false},
    {kUiPageFileRefer, 377, u"*.bmp", 5004, kPgControlImageFile, false},
    {kUiPageOptionSave, 433, u"*.vpo", 5008, 0, true},
    {kUiPageOptionRefer, 433, u"*.vpo", 5009, kPgControlOptionFile, false},
    {kUiPageFileSave, 376, u"*.vst", 5010, 0, false},
};
constexpr uint16_t kAllFilesText = 920;  // the profile dialog's second type: every file
constexpr uint32_t kOpenPageFlags =
    OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr uint32_t kFilePageFlags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr int kFolderChars = 260;
constexpr int kSpoolValueChars = 1025;  // 2050 bytes

uint16_t g_fileNameOffset;  // one per process, as the dialogs run on the UI thread only

const FilePageRow* FindRow(uint16_t flags) {
  for (const FilePageRow& row : kFilePages) {
    if (flags & row.flag) return &row;
  }
  return nullptr;
}

// Length of the folder part of a path: cut at the last backslash, but a drive root ("C:\")
// keeps its backslash; a name with no backslash after its first character is all folder.
size_t FolderLength(std::u16string_view path) {
  const size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos || cut == 0) return path.size();
  return cut == 2 ? 3 : cut;
}

void CopyFolderOf(WCHAR* out, int capacity, const WCHAR* path) {
  if (!VxpWcsCopyN(out, static_cast<size_t>(capacity), path, FolderLength(path))) out[0] = 0;
}

// Where a dialog without a usable name starts: the documents folder from version 6, before
// that the system directory.
void DefaultFolder(WCHAR* out, int capacity) {
  out[0] = 0;
  if (EnvIsVistaOrLater()) {
    WCHAR documents[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK ||
        !VxpWcsCopy(out, static_cast<size_t>(capacity), documents)) {
      out[0] = 0;
    }
  } else if (EnvGetSystemDirectory(out, static_cast<size_t>(capacity)) == 0) {
    out[0] = 0;
  }
}

bool FolderExists(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The spool folder's start: the value for all printers, else this printer's own; a missing
// value is read as empty and never created here (the user interface may lack the right to
// write either place, and an empty value already means the default).
void PrepareSpoolFolder(DriverContext* ctx, OPENFILENAMEW* ofn, WCHAR* folder) {
  ItmSetValue(ctx, kItmId_wdmSpoolDirectoryAll, 0);
  WCHAR value[kSpoolValueChars] = {};
  EnvReadVraxDrvValue(kPgSpoolDirectoryValue, value, sizeof(value) - sizeof(WCHAR));
  if (value[0]) {
    ItmSetValue(ctx, kItmId_wdmSpoolDirectoryAll, 1);
  } else if (!EnvGetPrinterData(ctx->printer, value, sizeof(value) - sizeof(WCHAR),
                                kPgSpoolDirectoryValue)) {
    value[0] = 0;
  }
  if (!value[0] || !FolderExists(value)) {
    WCHAR fallback[kFolderChars] = {};
    if (!value[0]) EnvMakeWindowsDirPath(fallback, kFolderChars, u"temp");
    if (!fallback[0] || !FolderExists(fallback)) {
      if (!EnvGetSystemWindowsDir(fallback, kFolderChars)) fallback[0] = 0;
    }
    VxpWcsCopy(value, kSpoolValueChars, fallback);
  }
  if (!VxpWcsCopy(folder, kPgFileDialogTextChars, value)) folder[0] = 0;
  if (ofn->lpstrFile && ofn->nMaxFile > 0) ofn->lpstrFile[0] = 0;
  ofn->lpstrDefExt = nullptr;
  ofn->lpstrFilter = nullptr;
  ofn->nFilterIndex = 0;
}

// "description\0pattern\0" appended at *at; false when it does not fit.
bool AppendFilterPair(DriverContext* ctx, WCHAR* filter, size_t* at, uint16_t text_id,
                      const WCHAR* pattern) {
  const size_t room = kPgFileDialogTextChars - *at;
  const int got = UiLoadString(ctx, text_id, filter + *at, static_cast<int>(room), 0);
  size_t pos = *at + static_cast<size_t>(got) + 1;
  const size_t len = VxpWcsLen(pattern);
  if (pos + len + 2 > kPgFileDialogTextChars) return false;
  VxpWcsCopy(filter + pos, kPgFileDialogTextChars - pos, pattern);
  *at = pos + len + 1;
  return true;
}

// The item's text of the control (or wdmOvlPath) the page starts from; empty when unset.
void ReadNamedFile(DriverContext* ctx, const FilePageRow& row, WCHAR* out, int capacity) {
  out[0] = 0;
  if (row.nameFromOverlayItem) {
    SettingItem* item = nullptr;
    ItmGetValue(ctx, kItmId_wdmOvlPath, &item);
    if (!item || !ItmGetItemText(ctx, item, out, capacity)) out[0] = 0;
  } else if (row.nameControl && !ItmGetTextByControlId(ctx, row.nameControl, out, capacity)) {
    out[0] = 0;
  }
}

void StoreNamedFile(DriverContext* ctx, const FilePageRow& row, const WCHAR* path) {
  if (row.nameFromOverlayItem) {
    SettingItem* item = nullptr;
    ItmGetValue(ctx, kItmId_wdmOvlPath, &item);
    if (item) ItmSetItemText(ctx, item, path);
  } else if (row.nameControl) {
    ItmSetTextByControlId(ctx, row.nameControl, path);
  }
}

}  // namespace

int32_t PgReadLastFolder(DriverContext* ctx, const PageDesc* page, WCHAR* folder,
                         int32_t capacity) {
  if (!folder || capacity <= 0) return 0;
  folder[0] = 0;
  const WCHAR* key = PgGetFolderKey(page);
  if (!ctx || !ctx->work || !key) return 0;
  return static_cast<int32_t>(EnvIniGetString(EnvGetPrinterSectionName(ctx), key, u"", folder,
                                               static_cast<DWORD>(capacity),
                                               EnvGetSettingsIniPath(ctx)));
}

void PgSaveLastFolder(DriverContext* ctx, const PageDesc* page, const WCHAR* path) {
  const WCHAR* key = PgGetFolderKey(page);
  if (!ctx || !ctx->work || !key || !path || !path[0]) return;
  std::u16string folder(path, FolderLength(path));
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), key, folder.c_str(), EnvGetSettingsIniPath(ctx));
}

// The runner gave the record its buffers (file name, folder, title, filter); this fills them
// for the page.
void PgPrepareFileDialog(DriverContext* ctx, PageDesc* page, OPENFILENAMEW* ofn) {
  if (!ctx || !ctx->work || !page || !ofn) return;
  // The record's text members are const for the dialog; their storage is the runner's.
  auto* title = const_cast<WCHAR*>(ofn->lpstrTitle);
  auto* filter = const_cast<WCHAR*>(ofn->lpstrFilter);
  auto* folder = const_cast<WCHAR*>(ofn->lpstrInitialDir);
  WCHAR* file = ofn->lpstrFile;
  const int file_chars = static_cast<int>(ofn->nMaxFile);
  if (!title || !filter || !folder || !file || file_chars <= 0) return;
  ofn->Flags = (page->flags & kUiPageFileOpen) ? kOpenPageFlags : kFilePageFlags;
  title[0] = 0;
  folder[0] = 0;
  if (page->flags & kUiPageSpoolFiles && !FindRow(page->flags)) {
    PrepareSpoolFolder(ctx, ofn, folder);
    return;
  }
  const FilePageRow* row = FindRow(page->flags);
  if (!row) return;
  if (row->flag == kUiPageColorFiles) ofn->lpfnHook = &PgColorProfileFileDlgHook;

  std::memset(filter, 0, kPgFileDialogTextChars * sizeof(WCHAR));
  size_t at = 0;
  if (AppendFilterPair(ctx, filter, &at, row->filterText, row->pattern) &&
      row->flag == kUiPageColorFiles) {
    AppendFilterPair(ctx, filter, &at, kAllFilesText, u"*.*");
  }
  UiLoadString(ctx, row->titleId, title, kPgFileDialogTextChars, 0);
  ofn->lpstrDefExt = row->pattern + 2;

  WCHAR named[kPgFileDialogTextChars] = {};
  ReadNamedFile(ctx, *row, named, kPgFileDialogTextChars);
  if (!named[0] || !VxpWcsCopy(file, static_cast<size_t>(file_chars), named)) {
    VxpWcsCopy(file, static_cast<size_t>(file_chars), row->pattern);
    named[0] = 0;
  }

  if (!named[0]) {
    if (PgReadLastFolder(ctx, page, folder, kFolderChars) == 0) {
      DefaultFolder(folder, kPgFileDialogTextChars);
    }
  } else if (row->nameFromOverlayItem || PgFileExists(named)) {
    // A print-option file to save need not exist yet: its folder is where it will go.
    CopyFolderOf(folder, kPgFileDialogTextChars, named);
  } else {
    DefaultFolder(folder, kPgFileDialogTextChars);
  }
}

BOOL PgRunFileDialog(DriverContext* ctx, PageDesc* page, OPENFILENAMEW* ofn, WCHAR* path,
                     int32_t capacity) {
  if (!ctx || !ctx->work || !page || !ofn) return FALSE;
  const uint16_t flags = page->flags;
  bool save = false;  // tested in the pages' order: open, save, the three opens, save as
  if (flags & kUiPageFileOpen) {
    save = false;
  } else if (flags & kUiPageSettingsFile) {
    save = true;
  } else if (!(flags & (kUiPageColorFiles | kUiPageFileRefer | kUiPageOptionSave))) {
    save = (flags & kUiPageFileSave) != 0;
  }
  const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
  if (!chosen) {
    // A dialog that failed (not a plain Cancel) leaves no half-run change action behind.
    if (CommDlgExtendedError() != 0) UiClearChangeActionGuard(ctx, 0, 0, 0, 1);
    return chosen;
  }
  const FilePageRow* row = FindRow(flags);
  if (!row || !ofn->lpstrFile) return chosen;  // the spool folder: its hook stored it
  const WCHAR* answer = ofn->lpstrFile;
  StoreNamedFile(ctx, *row, answer);

  // Several names come back as "folder name1 name2": remember the folder itself.
  const uint16_t offset = ofn->nFileOffset;
  if (offset > 0 && offset < ofn->nMaxFile && answer[offset - 1] == u' ') {
    std::u16string folder(answer, offset - 1);
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    PgSaveLastFolder(ctx, page, folder.c_str());
  } else {
    PgSaveLastFolder(ctx, page, answer);
  }
  if (!VxpWcsCopy(ctx->work->lastFilePath, kWorkLastFileChars, answer)) {
    ctx->work->lastFilePath[0] = 0;
  }
  if (path && capacity > 0 && path != answer && !VxpWcsCopy(path, static_cast<size_t>(capacity), answer)) {
    path[0] = 0;
  }
  PgSetFileNameOffset(offset);
  return chosen;
}

const WCHAR* PgGetLastFilePath(DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->lastFilePath : u"";
}

void PgSetFileNameOffset(uint16_t offset) { g_fileNameOffset = offset; }
uint16_t PgGetFileNameOffset() { return g_fileNameOffset; }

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
namespace {

// A list path as the lists hold it, made a full path to compare: "%SystemRoot%" expanded,
// "." and ".." resolved. False when it cannot be made.
bool FullPath(const WCHAR* path, WCHAR* out, DWORD capacity) {
  WCHAR expanded[kPgFileDialogTextChars] = {};
  if (!path || !path[0] || !VxpWcsCopy(expanded, kPgFileDialogTextChars, path)) return false;
  EnvExpandSystemRootPath(expanded, kPgFileDialogTextChars);
  const DWORD got = GetFullPathNameW(expanded, capacity, out, nullptr);
  return got > 0 && got < capacity;
}

// 1 when an entry of one list ("<prefix><i>", i below the count key's value) names the file.
int ListRefersTo(DriverContext* ctx, const WCHAR* count_key, const WCHAR* prefix,
                 const WCHAR* wanted) {
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const auto count = static_cast<int32_t>(EnvIniGetInt(section, count_key, 0, ini));
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[64];
    WCHAR listed[kPgFileDialogTextChars] = {};
    WCHAR full[kPgFileDialogTextChars] = {};
    if (VxpFormatW(key, 64, u"%s%d", prefix, i) < 0) return 0;
    if (EnvIniGetString(section, key, u"", listed, kPgFileDialogTextChars, ini) == 0) continue;
    if (FullPath(listed, full, kPgFileDialogTextChars) && VxpWcsCmpNoCase(full, wanted) == 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

// A pure query over the preset and quality lists: no mark is written into any settings file,
// so a file that only reads as a settings file (or belongs to someone else) stays as it was.
int PgIsSettingsFileInUse(DriverContext* ctx, const WCHAR* path) {
  if (!ctx || !ctx->work || !path || !path[0]) return 0;
  WCHAR wanted[kPgFileDialogTextChars] = {};
  if (!FullPath(path, wanted, kPgFileDialogTextChars)) return 0;
  if (ListRefersTo(ctx, u"Count", u"PresetList", wanted)) return 1;
  return ListRefersTo(ctx, kStgQualityCountKey, u"QualityList", wanted);
}
