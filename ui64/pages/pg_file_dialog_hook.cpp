// The hook of the settings-file dialogs: it checks the chosen name before the common dialog may
// close, carries the new, load and delete buttons of the settings-file page and stores the
// spool folder of its page. It tells the sub-dialog runner what to do through the work block
// (the OK flag and the file-dialog result code). Test loads run inside a settings transaction
// that is always cancelled: the hook never changes the settings, and never writes a settings
// file back.
#include "ui64/pages/pg_file_dialog_hook.h"

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/store/env_host_quirks.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/commdlg.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// Extra controls of the driver's file-dialog templates.
constexpr int kCtlNewFile = 5001;
constexpr int kCtlLoadFile = 5002;
constexpr int kCtlDeleteFile = 5003;
constexpr int kCtlSpoolDefault = 2887;
constexpr int kCtlSpoolAllPrinters = 2897;

constexpr uint16_t kPageSettingsFile = 4002;
constexpr uint16_t kPageOptionSave = 4007;

// Messages of the file dialogs.
constexpr uint16_t kMsgNoFileToLoad = 10023;
constexpr uint16_t kMsgBadName = 10024;
constexpr uint16_t kMsgOtherExtension = 10025;
constexpr uint16_t kMsgOverwrite = 10026;
constexpr uint16_t kMsgNothingToDelete = 10027;
constexpr uint16_t kMsgConfirmDelete = 10028;
constexpr uint16_t kMsgNotUsable = 10043;
constexpr uint16_t kMsgPresetListFull = 10049;
constexpr uint16_t kMsgOptionExtension = 10060;
constexpr uint16_t kMsgReadOnly = 374;
constexpr uint16_t kMsgInUse = 375;

// Test loads: a preset pass for the names of the open page's several files, one accepting a
// plain settings file for a single name.
constexpr uint32_t kTestLoadSeveral = kStgFilePreset;
constexpr uint32_t kTestLoadOne = kStgFilePreset | kStgFileAcceptPlain;

bool IsSeparator(WCHAR c) { return c == u'\\'; }

bool HasWildcard(const WCHAR* s) {
  for (; *s; ++s)
    if (*s == u'*' || *s == u'?') return true;
  return false;
}

// The start of the last path part of s.
const WCHAR* LastPart(const WCHAR* s) {
  const WCHAR* part = s;
  for (const WCHAR* p = s; *p; ++p)
    if (IsSeparator(*p)) part = p + 1;
  return part;
}

bool HasDot(const WCHAR* s) {
  for (; *s; ++s)
    if (*s == u'.') return true;
  return false;
}

// The extension letters of a pattern ("*.vst" -> "vst"); empty for "*.*" or no pattern.
const WCHAR* PatternLetters(const WCHAR* pattern) {
  if (!pattern || pattern[0] != u'*' || pattern[1] != u'.') return u"";
  const WCHAR* letters = pattern + 2;
  return VxpWcsCmp(letters, u"*") == 0 ? u"" : letters;
}

int OkFlag(DriverContext* ctx, int value) { return ctx->work->sheetApplyState = value; }

int Box(DriverContext* ctx, HWND dialog, uint16_t id, uint16_t buttons = MB_OK) {
  return EnvMessageBoxById(ctx, dialog, id, MB_ICONWARNING, buttons);
}

// OK/Cancel question; true on OK.
bool Ask(DriverContext* ctx, HWND dialog, uint16_t id) {
  return Box(ctx, dialog, id, MB_OKCANCEL) == IDOK;
}

void PressOk(HWND dialog) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void PressCancel(HWND dialog) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// 1 when the last four characters of name carry the page's extension.
int MatchesPage(PageDesc* page, HWND dialog, const WCHAR* name) {
  (void)dialog;
  size_t n = VxpWcsLen(name);
  return PgMatchFileFilter(page, name + (n > 4 ? n - 4 : 0));
}

// The name completed in the dialog's current folder; false when it does not fit.
bool Complete(PageDesc* page, HWND dialog, const WCHAR* name, WCHAR* full, int32_t capacity) {
  WCHAR folder[kPgFileTextChars];
  if (PgGetDialogFolder(dialog, folder, kPgFileTextChars, 0) < 0) folder[0] = 0;
  return PgCompleteFileName(folder, name, PgGetFileFilter(page, dialog), full, capacity) >= 0;
}

// Loads the file into the settings inside a transaction that is cancelled again, so the
// settings stay as they were; the loader's result word (0: the file is usable). A transaction
// that cannot begin counts as a refused file: nothing may be loaded outside one.
int32_t TestLoad(DriverContext* ctx, const WCHAR* path, uint32_t flags) {
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return kStgFileUnreadable;
  }
  StgSetFileResult(ctx, kStgFileOk);
  StgLoadSettingsFile(ctx->printer, path, flags, ctx);
  int32_t result = StgGetFileResult(ctx);
  ItmPopSettings(ctx, 1);
  return result;
}

// The Windows directory followed by "\temp"; with fallback, the Windows directory itself when
// that folder does not exist.
void SpoolDefault(WCHAR* out, int32_t capacity, bool fallback) {
  WCHAR windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH + 1);
  VxpWcsCopy(out, static_cast<size_t>(capacity), windows);
  VxpWcsCat(out, static_cast<size_t>(capacity), u"\\temp");
  if (fallback && GetFileAttributesW(out) == INVALID_FILE_ATTRIBUTES)
    VxpWcsCopy(out, static_cast<size_t>(capacity), windows);
}

// Page 4015: the dialog's current folder becomes the spool folder of every printer (the
// registry value) or of this one (its printer data), as the check box says; the default
// folder is stored as an empty value.
void StoreSpoolFolder(DriverContext* ctx, HWND dialog) {
  WCHAR folder[kPgFileTextChars];
  if (PgGetDialogFolder(dialog, folder, kPgFileTextChars, 1) < 0) return;
  WCHAR standard[kPgFileTextChars];
  SpoolDefault(standard, kPgFileTextChars, false);
  if (VxpWcsCmpNoCase(folder, standard) == 0) folder[0] = 0;
  DWORD bytes = static_cast<DWORD>((VxpWcsLen(folder) + 1) * sizeof(WCHAR));
  if (ItmGetValue(ctx, kItmId_wdmSpoolDirectoryAll, nullptr) == 1)
    EnvWriteVraxDrvString(kEnvSpoolDirectoryValue, folder, bytes);
  else
    EnvSetPrinterDataString(ctx->printer, folder, bytes, kEnvSpoolDirectoryValue);
}

// Asks 10025 (or 10060) and gives the name the page's extension, in the name edit too; false
// when the user keeps the name (or it would no longer fit).
bool OfferPageExtension(DriverContext* ctx, PageDesc* page, HWND dialog, uint16_t question,
                        WCHAR* full) {
  if (!Ask(ctx, dialog, question)) return false;
  if (PgReplaceFileExtension(full, kPgFileTextChars, PgGetFileFilter(page, dialog)) < 0 ||
      VxpWcsLen(full) > static_cast<size_t>(kPgMaxFileNameChars)) {
    Box(ctx, dialog, kMsgBadName);
    return false;
  }
  SetDlgItemTextW(dialog, edt1, full);
  return true;
}

// The new (5001), load (5002) and delete (5003) buttons of pages 4002 and 4007. A command that
// stops leaves no file-dialog result code.
void RunFileButton(DriverContext* ctx, PageDesc* page, HWND dialog, int id) {
  ctx->work->fileDialogState = 0;
  WCHAR text[kPgFileTextChars] = {};
  GetDlgItemTextW(dialog, edt1, text, kPgFileTextChars);
  if (HasWildcard(text)) {
    PressOk(dialog);  // a new pattern for the dialog to list
    return;
  }
  if (!PgIsAcceptableFileName(text)) {
    if (id == kCtlNewFile) Box(ctx, dialog, kMsgBadName);
    return;
  }
  WCHAR full[kPgFileTextChars];
  if (!Complete(page, dialog, text, full, kPgFileTextChars) ||
      VxpWcsLen(full) > static_cast<size_t>(kPgMaxFileNameChars)) {
    Box(ctx, dialog, kMsgBadName);
    return;
  }
  SetDlgItemTextW(dialog, edt1, full);
  bool exists = PgFileExists(full) != 0;
  if (!exists) {
    if (id == kCtlLoadFile) return void(Box(ctx, dialog, kMsgNoFileToLoad));
    if (id == kCtlDeleteFile) return void(Box(ctx, dialog, kMsgNothingToDelete));
    if (!MatchesPage(page, dialog, full)) {
      if (!OfferPageExtension(ctx, page, dialog, kMsgOtherExtension, full)) return;
      // The new name may be a file of its own: it is never overwritten unasked.
      exists = PgFileExists(full) != 0;
    }
  } else if (!MatchesPage(page, dialog, full)) {
    if (!OfferPageExtension(ctx, page, dialog, kMsgOtherExtension, full)) return;
    exists = PgFileExists(full) != 0;
    if (!exists && id == kCtlLoadFile) return void(Box(ctx, dialog, kMsgNoFileToLoad));
    if (!exists && id == kCtlDeleteFile) return void(Box(ctx, dialog, kMsgNothingToDelete));
  }
  if (exists) {
    if (page->dialogId == kPageSettingsFile && !StgIsPresetFileEditable(ctx, full))
      return void(Box(ctx, dialog, kMsgReadOnly));
    if (id == kCtlNewFile && !Ask(ctx, dialog, kMsgOverwrite)) return;
    if (id == kCtlDeleteFile && PgIsSettingsFileInUse(ctx, full))
      return void(Box(ctx, dialog, kMsgInUse));
  }
  if (id == kCtlDeleteFile) {
    if (!Ask(ctx, dialog, kMsgConfirmDelete)) return;
    if (page->dialogId == kPageOptionSave) {
      // The print-option page deletes at once and lists the folder again.
      DeleteFileW(full);
      SetDlgItemTextW(dialog, edt1, PgGetFileFilter(page, dialog));
      PressOk(dialog);
      return;
    }
  }
  ctx->work->fileDialogState = id;
  PressOk(dialog);
}

// IDOK: 1 keeps the dialog open, 0 lets it take the name.
UINT_PTR OnOk(DriverContext* ctx, PageDesc* page, HWND dialog) {
  WCHAR text[kPgFileTextChars] = {};
  GetDlgItemTextW(dialog, edt1, text, kPgFileTextChars);
  const uint16_t flags = page->flags;
  WCHAR full[kPgFileTextChars];

  if (flags & kUiPageSpoolFiles) {
    if (VxpWcsCmp(text, u"*.*") == 0) text[0] = 0;
    if (text[0] != 0) return 0;  // a folder to move into
    StoreSpoolFolder(ctx, dialog);
    PressCancel(dialog);
    return 1;
  }
  if (HasWildcard(text)) return 0;  // a new pattern for the dialog to list

  if ((flags & kUiPageFileOpen) && VxpWcsNLen(text, kPgFileTextChars) > 0) {
    int32_t names = 0;
    for (const WCHAR* p = text; *p;) {
      while (*p == u' ') ++p;
      if (!*p) break;
      ++names;
      while (*p && *p != u' ') ++p;
    }
    if (names > 1) {
      if (StgGetPresetCount(ctx) + names > kStgPresetEntries) {
        Box(ctx, dialog, kMsgPresetListFull);
        return 1;
      }
      for (WCHAR* p = text; *p;) {
        while (*p == u' ') ++p;
        if (!*p) break;
        WCHAR* end = p;
        while (*end && *end != u' ') ++end;
        WCHAR name[kPgFileTextChars] = {};
        VxpWcsCopyN(name, kPgFileTextChars, p, static_cast<size_t>(end - p));
        if (!Complete(page, dialog, name, full, kPgFileTextChars)) return 1;
        if (TestLoad(ctx, full, kTestLoadSeveral) != kStgFileOk) return 1;
        p = end;
      }
      OkFlag(ctx, 1);
      return 0;
    }
  }

  if (flags & kUiPageFileRefer) {
    HANDLE file = nullptr;
    if (Complete(page, dialog, text, full, kPgFileTextChars) && PgOpenBitmapFile(full, &file)) {
      CloseHandle(file);
      OkFlag(ctx, 1);
      return 0;
    }
    Box(ctx, dialog, kMsgNotUsable);
    return 1;
  }
  if (flags & kUiPageOptionSave) {
    if (text[0] == 0 || !Complete(page, dialog, text, full, kPgFileTextChars)) {
      Box(ctx, dialog, kMsgBadName);
      return 1;
    }
    if (!MatchesPage(page, dialog, full) &&
        !OfferPageExtension(ctx, page, dialog, kMsgOptionExtension, full))
      return 1;
    if (PgFileExists(full) && !Ask(ctx, dialog, kMsgOverwrite)) return 1;
    SetDlgItemTextW(dialog, edt1, full);
    OkFlag(ctx, 1);
    return 0;
  }
  if (flags & kUiPageOptionRefer) {
    if (!Complete(page, dialog, text, full, kPgFileTextChars) || !PgFileExists(full)) {
      Box(ctx, dialog, kMsgNotUsable);
      return 1;
    }
    if (!MatchesPage(page, dialog, full)) {
      Box(ctx, dialog, kMsgBadName);
      return 1;
    }
    OkFlag(ctx, 1);
    return 0;
  }
  if ((flags & kUiPageSettingsFile) && ctx->work->fileDialogState == 0) {
    // Enter in the name edit: the new-file command, as if its button was pressed.
    RunFileButton(ctx, page, dialog, kCtlNewFile);
    return 1;
  }
  if (flags & kUiPageFileSave) {
    if (!Complete(page, dialog, text, full, kPgFileTextChars) ||
        VxpWcsLen(full) > static_cast<size_t>(kPgMaxFileNameChars)) {
      Box(ctx, dialog, kMsgBadName);
      return 1;
    }
    if (PgFileExists(full)) {
      if (!Ask(ctx, dialog, kMsgOverwrite)) return 1;
    } else if (!MatchesPage(page, dialog, full)) {
      if (!OfferPageExtension(ctx, page, dialog, kMsgOtherExtension, full)) return 1;
      // The new name may be a file of its own: it is never overwritten unasked.
      if (PgFileExists(full) && !Ask(ctx, dialog, kMsgOverwrite)) return 1;
    }
    SetDlgItemTextW(dialog, edt1, full);
    ctx->work->fileDialogState = kCtlNewFile;
    OkFlag(ctx, 1);
    return 0;
  }

  // The open page with one name, or the settings-file page with its command chosen: the file
  // must load (the new-file command writes it instead).
  if (ctx->work->fileDialogState != kCtlNewFile) {
    if (!Complete(page, dialog, text, full, kPgFileTextChars) ||
        TestLoad(ctx, full, kTestLoadOne) != kStgFileOk) {
      ctx->work->fileDialogState = 0;
      return 1;
    }
  }
  OkFlag(ctx, 1);
  return 0;
}

UINT_PTR OnCommand(DriverContext* ctx, PageDesc* page, HWND dialog, WPARAM wparam,
                   LPARAM lparam) {
  const int id = LOWORD(wparam);
  const UINT code = HIWORD(wparam);
  switch (id) {
    case IDCANCEL:
      UiClearChangeActionGuard(ctx, WM_COMMAND, wparam, lparam, 0);
      OkFlag(ctx, 0);
      return 0;
    case IDOK:
      UiClearChangeActionGuard(ctx, WM_COMMAND, wparam, lparam, 0);
      return OnOk(ctx, page, dialog);
    case cmb1:
      if (code == CBN_SELCHANGE) {
        SetDlgItemTextW(dialog, edt1, PgGetFileFilter(page, dialog));
        PressOk(dialog);
      }
      return 1;
    case kCtlSpoolDefault: {
      WCHAR folder[kPgFileTextChars];
      SpoolDefault(folder, kPgFileTextChars, true);
      SetDlgItemTextW(dialog, edt1, folder);
      OkFlag(ctx, 0);
      PressOk(dialog);
      return 1;
    }
    case kCtlSpoolAllPrinters:
      ItmSetValue(ctx, kItmId_wdmSpoolDirectoryAll,
                  IsDlgButtonChecked(dialog, kCtlSpoolAllPrinters) == BST_CHECKED ? 1 : 0);
      return 0;
    case kCtlNewFile:
    case kCtlLoadFile:
    case kCtlDeleteFile:
      if (code != BN_CLICKED) return 1;
      RunFileButton(ctx, page, dialog, id);
      return 1;
    default:
      return 0;
  }
}

UINT_PTR Hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lparam);
    auto* ctx = ofn ? reinterpret_cast<DriverContext*>(ofn->lCustData) : nullptr;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    if (EnvIsVistaOrLater()) {
      LONG_PTR style = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
      SetWindowLongPtrW(dialog, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
    }
    if (!ctx) return 1;
    EnvRestoreChildWndProcs(ctx, dialog);
    PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
    if (page && (page->flags & kUiPageSpoolFiles) && ctx->work)
      CheckDlgButton(dialog, kCtlSpoolAllPrinters,
                     ItmGetValue(ctx, kItmId_wdmSpoolDirectoryAll, nullptr) == 1 ? BST_CHECKED
                                                                                : BST_UNCHECKED);
    return 1;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;  // the dialogs have no help
  if (message != WM_COMMAND) return 0;
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!ctx || !ctx->work) return 0;
  PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
  if (!page) {
    if (LOWORD(wparam) == IDCANCEL) OkFlag(ctx, 0);
    return 0;
  }
  return OnCommand(ctx, page, dialog, wparam, lparam);
}

}  // namespace

int PgIsAcceptableFileName(const WCHAR* name) {
  if (!name || name[0] == 0) return 0;
  size_t n = VxpWcsLen(name);
  for (size_t i = n; i-- > 0;) {
    if (name[i] != u'.' && name[i] != u'\\') continue;
    if (i == 0 || name[i] == u'\\' || name[i - 1] == u'\\') return 0;
    return 1;
  }
  return 1;
}

int32_t PgCompleteFileName(const WCHAR* folder, const WCHAR* name, const WCHAR* pattern,
                           WCHAR* out, int32_t capacity) {
  if (!out || capacity <= 0) return -1;
  out[0] = 0;
  if (!name || !folder) return -1;
  const size_t cap = static_cast<size_t>(capacity);
  bool ok;
  if (name[0] == u'\\' && name[1] != u'\\') {
    // Behind the drive of the current folder.
    ok = VxpWcsCopyN(out, cap, folder, VxpWcsNLen(folder, 2)) && VxpWcsCat(out, cap, name);
  } else if (name[0] == u'\\' || (name[0] != 0 && name[1] == u':')) {
    ok = VxpWcsCopy(out, cap, name);
  } else {
    ok = VxpWcsCopy(out, cap, folder) && VxpWcsCat(out, cap, name);
  }
  const WCHAR* letters = PatternLetters(pattern);
  if (ok && letters[0] != 0 && !HasDot(LastPart(out)))
    ok = VxpWcsCat(out, cap, u".") && VxpWcsCat(out, cap, letters);
  if (!ok) {
    out[0] = 0;
    return -1;
  }
  return static_cast<int32_t>(VxpWcsLen(out));
}

int32_t PgReplaceFileExtension(WCHAR* path, int32_t capacity, const WCHAR* pattern) {
  if (!path || capacity <= 0) return -1;
  const WCHAR* letters = PatternLetters(pattern);
  size_t n = VxpWcsNLen(path, static_cast<size_t>(capacity));
  if (n >= static_cast<size_t>(capacity)) return -1;
  WCHAR* part = const_cast<WCHAR*>(LastPart(path));
  size_t keep = n;  // characters kept before the new extension letters
  bool dot = false;
  for (size_t i = n; path + i > part; --i) {
    if (path[i - 1] == u'.') {
      keep = i;
      dot = true;
      break;
    }
  }
  size_t need = keep + (dot ? 0 : 1) + VxpWcsLen(letters);
  if (need + 1 > static_cast<size_t>(capacity)) return -1;
  path[keep] = 0;
  if (!dot) VxpWcsCat(path, static_cast<size_t>(capacity), u".");
  VxpWcsCat(path, static_cast<size_t>(capacity), letters);
  return static_cast<int32_t>(VxpWcsLen(path));
}

int32_t PgGetDialogFolder(HWND dialog, WCHAR* out, int32_t capacity, int trim) {
  if (!out || capacity <= 0) return -1;
  out[0] = 0;
  HWND list = dialog ? GetDlgItem(dialog, lst2) : nullptr;
  if (!list) return -1;
  LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selection < 0) selection = 0;
  const size_t cap = static_cast<size_t>(capacity);
  for (LRESULT i = 0; i <= selection; ++i) {
    LRESULT len = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    size_t have = VxpWcsLen(out);
    if (len < 0 || have + static_cast<size_t>(len) + 2 > cap) {
      out[0] = 0;
      return -1;
    }
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(out + have));
    size_t now = VxpWcsLen(out);
    if (now > 0 && out[now - 1] != u'\\') VxpWcsCat(out, cap, u"\\");
  }
  size_t n = VxpWcsLen(out);
  if (trim && selection > 0 && n > 0 && out[n - 1] == u'\\') out[--n] = 0;
  return static_cast<int32_t>(n);
}

UINT_PTR PgFileDialogHookProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return Hook(dialog, message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}
