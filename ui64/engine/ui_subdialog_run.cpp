// The sub-dialog runner: every dialog a page opens over itself (a modal page, a nested sheet,
// a settings-file dialog) runs here inside a settings transaction, committed when the user
// confirms and rolled back otherwise, and the feature modules hear which (events 35, 34).
// It owns the file-dialog block and the page array of a nested sheet for the dialog's life.
// It never settles a transaction on an OK flag the dialog did not set: a dialog that could not
// be shown is a cancel.
#include <cstdlib>
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/model/mdl_eval.h"
#include "common/store/env_file.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_subdialog_testing.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/commdlg.h"
#include "vxp/file.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

// The pages fill and read these buffers with their own size.
constexpr int kFileBufferChars = kPgFileDialogTextChars;
constexpr UINT kStrNestedSheetCaption = 5001;
constexpr int kCaptionChars = 256;
constexpr uint16_t kModeSheetBits = 0xF0;
constexpr DWORD kNestedSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;

// The file-dialog block: one zero-filled allocation, the record then its four buffers.
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kFileBufferChars];
  WCHAR folder[kFileBufferChars];
  WCHAR title[kFileBufferChars];
  WCHAR filter[kFileBufferChars];
};

thread_local int32_t t_allocsLeft = -1;

void* Allocate(size_t bytes) {
  if (t_allocsLeft == 0) return nullptr;
  if (t_allocsLeft > 0) --t_allocsLeft;
  return std::calloc(1, bytes);
}

void SetOkFlag(DriverContext* ctx, int32_t value) { ctx->work->sheetApplyState = value; }

// The file page: the record as the page's preparation expects it, the dialog, then what the
// user chose. -1 when the block cannot be had (nothing shown, the OK flag stays clear).
int RunFilePage(DriverContext* ctx, PageDesc* page, HWND owner, HMODULE module) {
  auto* block = static_cast<FileDialogBlock*>(Allocate(sizeof(FileDialogBlock)));
  if (!block) return -1;
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = module;
  ofn.lpstrFilter = block->filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = block->file;
  ofn.nMaxFile = kFileBufferChars;
  ofn.lpstrInitialDir = block->folder;
  ofn.lpstrTitle = block->title;
  // "*.vst" gives "vst"; a pattern that takes every extension gives none.
  const WCHAR* pattern = PgGetFileFilter(page, nullptr);
  const WCHAR* extension = pattern && pattern[0] && pattern[1] ? pattern + 2 : nullptr;
  ofn.lpstrDefExt = extension && extension[0] && extension[0] != u'*' ? extension : nullptr;
  ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
  ofn.lpfnHook = PgFileDialogHookProc;
  ofn.lpTemplateName = MAKEINTRESOURCEW(page->dialogId);
  PgPrepareFileDialog(ctx, page, &ofn);
  ctx->work->fileDialogState = 0;
  int result = PgRunFileDialog(ctx, page, &ofn, block->file, kFileBufferChars);
  if (result != 0) {
    const int32_t code = ctx->work->fileDialogState;
    const int answer = UiCarryOutFileCommand(ctx, page, code, block->file, owner);
    if (code == kUiFileCommandSave) result = answer;
  }
  std::free(block);
  return result;
}

// The nested sheet of the pages that carry one of the selecting bits, starting at the asked
// page. -1 when the page array cannot be had (no sheet shown).
int RunNestedSheet(DriverContext* ctx, PageDesc* page, HWND owner, HMODULE module,
                   uint16_t selecting) {
  const PageTable* table = ctx->pageTable;
  if (!table || !table->rows || table->count <= 0) return -1;
  auto taken = [ctx](const PageDesc& p, uint16_t bits) {
    if ((p.flags & bits) == 0) return false;
    return !((p.flags & kUiPageNestedSheet) && p.uiNumber != 0 && MdlIsItemHidden(ctx, p.uiNumber));
  };
  int64_t count = 0;
  for (int64_t i = 0; i < table->count; ++i) count += taken(table->rows[i], selecting) ? 1 : 0;
  auto* sheet_pages = static_cast<PROPSHEETPAGEW*>(
      Allocate(sizeof(PROPSHEETPAGEW) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!sheet_pages) return -1;
  UINT n = 0;
  UINT start = 0;
  for (int64_t i = 0; i < table->count; ++i) {
    PageDesc& p = table->rows[i];
    if (!taken(p, selecting)) continue;
    p.window = nullptr;
    if (&p == page) start = n;
    PROPSHEETPAGEW& psp = sheet_pages[n++];
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = module;
    psp.pszTemplate = MAKEINTRESOURCEW(p.dialogId);
    psp.pfnDlgProc = UiPropPageProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
  }
  WCHAR caption[kCaptionChars] = {};
  if (page->flags & kUiPageNestedSheet) {
    UiLoadString(ctx, kStrNestedSheetCaption, caption, kCaptionChars, 0);
  } else if (const WCHAR* printer = EnvGetPrinterName(ctx)) {
    VxpWcsCopy(caption, kCaptionChars, printer);
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = kNestedSheetFlags | (EnvIsVistaOrLater() ? PSH_NOCONTEXTHELP : 0u);
  header.hwndParent = owner;
  header.hInstance = module;
  header.pszCaption = caption;
  header.nPages = n;
  header.nStartPage = start;
  header.ppsp = sheet_pages;
  const int result = static_cast<int>(PropertySheetW(&header));
  std::free(sheet_pages);
  return result;
}

int RunModalPage(DriverContext* ctx, PageDesc* page, HWND owner, HMODULE module) {
  page->modal = 1;
  const int result = static_cast<int>(DialogBoxParamW(module, MAKEINTRESOURCEW(page->dialogId),
                                                      owner, UiPageDlgProc,
                                                      reinterpret_cast<LPARAM>(ctx)));
  page->modal = 0;
  if (ctx->work->firstPageId == page->dialogId) ctx->work->firstPageId = 0;
  return result;
}

int RunSubDialog(DriverContext* ctx, HWND owner, uint16_t page_id, int mode) {
  if (!ctx || !ctx->work) return -1;
  HMODULE module = UiGetResourceModule(ctx);
  if (!module) {
    SetOkFlag(ctx, 0);
    return -1;
  }
  PageDesc* page = UiFindPage(ctx, page_id);
  // The pages' once-per-context set-up keeps its own level of the settings stack: it must lie
  // below this dialog's transaction, not be popped by it.
  if (page && !PgIsFilePage(page)) UiInitPage(ctx, nullptr);
  const uintptr_t kept_page_id = ctx->pageId;
  ctx->pageId = page_id;
  ItmPushSettings(ctx);
  if (!page) {
    ItmPopSettings(ctx, 1);
    ctx->pageId = kept_page_id;
    SetOkFlag(ctx, 0);
    return 0;
  }
  // Only the dialog itself may confirm: one that ends without saying so, or is never shown,
  // is a cancel.
  SetOkFlag(ctx, 0);
  const uint16_t mode_bits = static_cast<uint16_t>(mode) & kModeSheetBits;
  int result;
  if (PgIsFilePage(page)) {
    result = RunFilePage(ctx, page, owner, module);
  } else if (mode_bits || (page->flags & kUiPageNestedSheet)) {
    result = RunNestedSheet(ctx, page, owner, module, mode_bits ? mode_bits : kUiPageNestedSheet);
  } else {
    result = RunModalPage(ctx, page, owner, module);
  }

  PageDesc* ended_on = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
  ctx->pageId = kept_page_id;
  UcfPageRecord record{ended_on};
  if (ctx->work->sheetApplyState == 1) {
    ItmPopSettings(ctx, 0);
    UiRaiseUcfEvent(ctx, kUcfEvSubDialogConfirmed, &record);
    PageDesc* restored = owner ? UiFindPage(ctx, static_cast<uint16_t>(kept_page_id)) : nullptr;
    if (restored) {
      if (UiIsSettingsDialog(page_id) && restored->window) {
        SendMessageW(GetParent(restored->window), PSM_CHANGED,
                     reinterpret_cast<WPARAM>(restored->window), 0);
      }
      UiRefreshPage(ctx, restored, 1);
    }
  } else {
    ItmPopSettings(ctx, 1);
    UiRaiseUcfEvent(ctx, kUcfEvSubDialogCancelled, &record);
  }
  return result;
}

[[maybe_unused]] const UiSubDialogRunner kRegistered = [] {
  UiSetSubDialogRunner(RunSubDialog);
  return RunSubDialog;
}();

}  // namespace

void UiTestFailSubDialogAllocAfter(int32_t count) { t_allocsLeft = count < 0 ? -1 : count; }

int UiCarryOutFileCommand(DriverContext* ctx, PageDesc* page, int32_t code, const WCHAR* path,
                          HWND owner) {
  if (!ctx || !ctx->work || !page || !path || !path[0]) return 0;
  HANDLE printer = ctx->printer;
  switch (code) {
    case kUiFileCommandSave: {
      // The bundle first: a save that leaves no complete bundle leaves no bundle folder.
      WCHAR bundle[kEnvPathChars] = {};
      int bundled = 0;
      if (InstCreateScenarioFolder(path, bundle, ctx)) {
        if (StgSaveSettingsFile(printer, bundle, kStgFileSaveToLanguage, ctx))
          bundled = InstWriteScenarioBundle(path, bundle, ctx);
        if (!bundled) InstRemoveFolderFiles(bundle, ctx);
      }
      const int saved = StgSaveSettingsFile(printer, path, 0, ctx);
      UiClearItemChangeBits(ctx);
      if (saved == 1) {
        StgExportSettingsText(printer, path, 0, ctx);
        UiClearItemChangeBits(ctx);
      } else if (page->dialogId == kUiPageIdFileSave) {
        EnvShowSystemErrorBox(ctx, static_cast<DWORD>(StgGetFileResult(ctx)), owner);
      }
      return saved;
    }
    case kUiFileCommandLoad: {
      const int loaded = StgLoadSettingsFile(printer, path, 0, ctx);
      UiRefreshStampList(ctx);
      UiRefreshStampControls(ctx);
      UiRefreshSourceTrayLists(ctx);
      UiRefreshPresetLists(ctx);
      UiRefreshOutputTrayLists(ctx);
      UiRefreshPaperSizeLists(ctx);
      return loaded;
    }
    case kUiFileCommandDelete:
      // The bundle goes only with its file: a file that stays keeps what it refers to.
      if (!DeleteFileW(path)) return 0;
      InstRemoveScenarioBundle(path, ctx);
      return 1;
    default:
      return 0;
  }
}
