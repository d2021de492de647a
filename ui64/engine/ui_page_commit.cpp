// Committing a page: the commit buttons that save the settings as a preset, the sheet's
// PSN_APPLY with the sheet-wide apply work of the first page, and the end of a sub-dialog with
// the rules of each page. Every path checks its context and page first: a command that reaches
// a window without its page record does nothing.
#include "ui64/engine/ui_page_commit.h"

#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_default_section.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_presets.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/prsht.h"
#include "vxp/sync.h"

namespace {

// Pages with end rules of their own.
constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageMaintenance = 1007;
constexpr uint16_t kPageOption = 1011;
constexpr uint16_t kPageFreeSize = 1017;
constexpr uint16_t kPageStampImage = 1023;
constexpr uint16_t kPageSavePreset = 1032;
constexpr uint16_t kPageOverlay = 1037;
constexpr uint16_t kPageFreeSizeInput = 1041;
// Controls those rules read.
constexpr uint16_t kCtlMaintenanceList = 2139;
constexpr uint16_t kCtlPresetName = 2145;
constexpr uint16_t kCtlStampImagePath = 2341;
constexpr uint16_t kCtlOverlayPath = 2586;
// Messages.
constexpr uint16_t kStrPresetLocked = 10024;
constexpr uint16_t kStrPresetNameEmpty = 10031;
constexpr uint16_t kStrPresetOverwrite = 10032;
constexpr uint16_t kStrFileUnusable = 10043;
constexpr uint16_t kStrPresetListFull = 10049;
// The sheet-wide lock step the document page runs through the modules.
constexpr uint16_t kFuncDocumentLocks = 326;

WorkBlock* Work(DriverContext* ctx) { return ctx ? ctx->work : nullptr; }

// The preset number as the pages know it (119 + entry, 118 for none): the item stores the
// entry through its value map.
uint32_t PresetNo(DriverContext* ctx) {
  return static_cast<uint32_t>(ItmGetShownValue(ctx, kItmId_vdmPresetNo, nullptr));
}

void SetPresetNo(DriverContext* ctx, int32_t shown) {
  ItmSetShownValue(ctx, kItmId_vdmPresetNo, static_cast<uint32_t>(shown));
}

int IsSet(DriverContext* ctx, uint32_t item_id) {
  return ItmGetValue(ctx, item_id, nullptr) != 0 ? 1 : 0;
}

void SetOkFlag(DriverContext* ctx, int value) {
  if (WorkBlock* w = Work(ctx)) w->sheetApplyState = value;
}

int OkFlag(DriverContext* ctx) {
  WorkBlock* w = Work(ctx);
  return w ? w->sheetApplyState : 0;
}

void RemoveHint(DriverContext* ctx, HWND window) { UiShowControlHint(ctx, nullptr, window, 0, 0); }

// The sheet makes its pages child windows; a page run as a dialog box of its own is a popup.
bool IsInSheet(HWND window) {
  return (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & WS_CHILD) != 0;
}

// The text of a control of the page, always terminated; empty when the control is missing.
void ReadControlText(HWND window, uint16_t control_id, WCHAR* text, int capacity) {
  text[0] = 0;
  GetDlgItemTextW(window, control_id, text, capacity);
  text[capacity - 1] = 0;
}

// ---- Commit buttons ----

// 22222: the preset to overwrite is the one named in control 2145. 1 to go on, 0 stopped.
int ChooseOverwriteTarget(DriverContext* ctx, HWND window) {
  WCHAR name[kUiTextBufferChars];
  ReadControlText(window, kCtlPresetName, name, kUiTextBufferChars);
  if (name[0] == 0) {
    EnvMessageBoxById(ctx, window, kStrPresetNameEmpty, MB_ICONWARNING, MB_OK);
    return 0;
  }
  const auto current = static_cast<int32_t>(PresetNo(ctx)) - static_cast<int32_t>(kUiPresetFirst);
  const int32_t index = PgFindPresetByName(ctx, name, current);
  if (index == 0 || (index > 0 && !StgIsPresetEditable(ctx, index))) {
    // The fixed first entry and read-only files are never overwritten.
    EnvMessageBoxById(ctx, window, kStrPresetLocked, MB_ICONWARNING, MB_OK);
    return 0;
  }
  if (index > 0 && index != current) {
    if (EnvMessageBoxById(ctx, window, kStrPresetOverwrite, MB_ICONQUESTION, MB_YESNO) != IDYES)
      return 0;
    SetPresetNo(ctx, index + static_cast<int32_t>(kUiPresetFirst));
  }
  return 1;
}

// Saves the settings as the current preset, or as a new entry when none is current. 0 when
// the list is full and the new entry was refused: nothing saved.
int SaveAsPreset(DriverContext* ctx) {
  const uint32_t preset_no = PresetNo(ctx);
  if (preset_no > kUiPresetCurrent) {
    StgEnsurePresetFileName(ctx, static_cast<int32_t>(preset_no - kUiPresetFirst));
  } else {
    WCHAR file[kEnvPathChars];
    file[0] = 0;
    StgMakeNewPresetFileName(ctx, file, kEnvPathChars);
    WCHAR name[kStgPresetTextChars];
    WCHAR comment[kStgPresetTextChars];
    name[0] = comment[0] = 0;
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetName), name, kStgPresetTextChars);
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetComment), comment, kStgPresetTextChars);
    // A refused entry must not make the last one current: its file would be overwritten.
    if (!PgAddPresetEntry(ctx, file, name, comment)) return 0;
    SetPresetNo(ctx, StgGetPresetCount(ctx) + static_cast<int32_t>(kUiPresetCurrent));
  }
  const int32_t index = static_cast<int32_t>(PresetNo(ctx)) - static_cast<int32_t>(kUiPresetFirst);
  // Entry 0 is the shipped first preset: it is never written.
  if (index >= 1 && index < kStgPresetEntries) StgSavePreset(ctx, index);
  UiRefreshPresetLists(ctx);
  SetPresetNo(ctx, index + static_cast<int32_t>(kUiPresetFirst));
  return 1;
}

INT_PTR OnCommitButton(DriverContext* ctx, PageDesc* page, HWND window, ControlDesc* control,
                       uint16_t command, bool by_flag) {
  if (command == kUiCmdCommitNew) ItmAddStateFlags(ctx, kUiStateCommitted);
  // The rules run with the OK flag set; the flag is the caller's again afterwards.
  const int saved_ok = OkFlag(ctx);
  const int refused = UiRunPageRules(ctx, page);
  SetOkFlag(ctx, saved_ok);
  if (refused) {
    ItmClearStateFlags(ctx, kUiStateCommitted);
    UiRefreshPage(ctx, page, 0);
    return 0;
  }
  if (command == kUiCmdCommitOverwrite) {
    if (!ChooseOverwriteTarget(ctx, window)) {
      UiDispatchControlMessage(ctx, page, control, kUiMsgChangeRefused, 0, 0);
      return 0;
    }
  } else if (UiRunSubDialog(ctx, window, kPageSavePreset, 0) == IDCANCEL) {
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (!SaveAsPreset(ctx)) {
    SetCursor(previous);
    EnvMessageBoxById(ctx, window, kStrPresetListFull, MB_ICONWARNING, MB_OK);
    UiRefreshPage(ctx, page, 0);
    return 0;
  }
  if (!by_flag) {
    // The buttons did their work: the sheet's own OK closes it now.
    ItmClearStateFlags(ctx, kUiStateCommitButtons);
    PostMessageW(window, WM_COMMAND, kUiCmdPressOk, 0);
  }
  SetCursor(previous);
  UiRefreshPage(ctx, page, 0);
  return 0;
}

// ---- The end of a sub-dialog ----

// The listed entry of the maintenance list selected and shown.
void SelectListEntry(HWND list, int32_t index) {
  if (!list) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), 0);
}

// Page 1007: a duplicate preset name keeps the dialog open with the duplicate selected.
// 1 when it stays open.
int KeepForDuplicateName(DriverContext* ctx, PageDesc* page, HWND window) {
  const int32_t duplicate = PgReportDuplicatePresetName(ctx, window);
  if (duplicate < 0) return 0;
  ControlDesc* list = UiFindControl(ctx, page, kCtlMaintenanceList);
  SelectListEntry(list ? list->window : GetDlgItem(window, kCtlMaintenanceList), duplicate);
  if (HWND edit = GetDlgItem(window, kCtlPresetName)) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  StgApplyPreset(ctx, duplicate);
  const uint32_t value = static_cast<uint32_t>(duplicate) + kUiPresetFirst;
  if (list) {
    if (list->row) ItmSetItemValue(ctx, const_cast<SettingItem*>(list->row), value);
    UiApplyControlChange(ctx, page, list, value, 0);
  }
  UiRefreshPage(ctx, page, 1);
  SetOkFlag(ctx, 0);
  return 1;
}

// Pages 1023 and 1037: the named file must be usable before OK is taken.
int IsBitmapFileUsable(HWND window) {
  WCHAR path[kEnvPathChars];
  ReadControlText(window, kCtlStampImagePath, path, kEnvPathChars);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (path[0] == 0 || !PgOpenBitmapFile(path, &file)) return 0;
  if (file && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 1;
}

int IsOverlayFileUsable(PageDesc* page, HWND window) {
  WCHAR path[kEnvPathChars];
  ReadControlText(window, kCtlOverlayPath, path, kEnvPathChars);
  const size_t length = std::char_traits<char16_t>::length(path);
  if (length < 4) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return PgMatchFileFilter(page, path + length - 4);
}

INT_PTR OnEndCommand(DriverContext* ctx, PageDesc* page, HWND window, uint16_t command) {
  ControlDesc* control = UiFindControl(ctx, page, command);
  if (page->dialogId == kPageOption && ItmGetValue(ctx, kItmId_vdmBiDirect, nullptr) == 1)
    control = UiFindControl(ctx, page, IDOK);
  if (command == IDOK) {
    if (HWND ok = GetDlgItem(window, IDOK)) SetFocus(ok);
    // An Alert still queued for an edit comes first; the user presses OK again after it.
    MSG pending{};
    if (PeekMessageW(&pending, nullptr, kUiMsgShowAlert, kUiMsgShowAlert, PM_NOREMOVE)) return 0;
  }
  if (control && UiApplyControlChange(ctx, page, control, 0, 0) != 0) {
    UiRefreshPage(ctx, page, 0);
    return 0;
  }
  SetOkFlag(ctx, command == IDCANCEL || command == IDNO ? 0 : 1);
  switch (page->dialogId) {
    case kPageFreeSizeInput:
      if (command == IDOK && control)
        UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
      break;
    case kPageFreeSize:
      if (command == IDOK) {
        if (control) UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
        StgSaveAllFreeSizes(ctx);
        UiRunBuiltInFunc(ctx, 1);
        UiRefreshPaperSizeLists(ctx);
      } else {
        // Forgetting the loaded mark makes the load read the stored sizes again: the edits go.
        ItmClearStateFlags(ctx, kStgStateFreeSizesLoaded);
        StgLoadFreeSizeTable(ctx);
      }
      break;
    case kPageOption:
      if (command == IDOK || ItmGetValue(ctx, kItmId_vdmBiDirect, nullptr) == 1) {
        SetOkFlag(ctx, 1);
        UiRefreshSourceTrayLists(ctx);
        UiRefreshOutputTrayLists(ctx);
      }
      break;
    case kPageMaintenance:
      if (command == IDCLOSE) {
        HWND close = GetDlgItem(window, IDCLOSE);
        SetFocus(close);
        if (!close || GetFocus() != close) return 1;
      }
      if (KeepForDuplicateName(ctx, page, window)) return 0;
      break;
    case kPageStampImage:
      if (command == IDOK && !IsBitmapFileUsable(window)) {
        EnvMessageBoxById(ctx, window, kStrFileUnusable, MB_ICONWARNING, MB_OK);
        SetOkFlag(ctx, 0);
        return 0;
      }
      break;
    case kPageOverlay:
      if (command == IDOK && !IsOverlayFileUsable(page, window)) {
        EnvMessageBoxById(ctx, window, kStrFileUnusable, MB_ICONWARNING, MB_OK);
        SetOkFlag(ctx, 0);
        return 0;
      }
      break;
    default: {
      UcfSubDialogCommandRecord record{page, control, command};
      UiRaiseUcfEvent(ctx, kUcfEvSubDialogCommand, &record);
      break;
    }
  }
  page->window = nullptr;
  for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i) c->window = nullptr;
  if (PgIsDialogPage(page)) {
    EndDialog(window, command);
    return 1;
  }
  return 0;
}

// Page 1001: a preset chosen in the list is applied, but the paper source, media, output tray
// and colour the user set stay.
void ApplyChosenPreset(DriverContext* ctx, PageDesc* page) {
  ControlDesc* list = UiFindControl(ctx, page, kUiCtlPresetIconList);
  if (!list) return;
  const auto index = static_cast<uint16_t>(PresetNo(ctx) - kUiPresetFirst);
  if (index >= kStgPresetEntries) return;
  static constexpr uint32_t kKept[] = {kItmId_dmDefaultSource, kItmId_vdmMediaType,
                                       kItmId_vdmOutputTrayID, kItmId_dmColor};
  uint64_t values[4];
  for (int i = 0; i < 4; ++i) values[i] = ItmGetValue(ctx, kKept[i], nullptr);
  StgApplyPreset(ctx, index);
  for (int i = 0; i < 4; ++i) ItmSetValue(ctx, kKept[i], values[i]);
  UiRunChangeActions(ctx, page, list->feature, list->builtInFunc);
}

INT_PTR OfferToControls(DriverContext* ctx, PageDesc* page, HWND window, WPARAM wparam,
                        LPARAM lparam) {
  const uint32_t preset_before = PresetNo(ctx);
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (!control->window) continue;
    if (UiOnControlCommand(ctx, page, control, wparam, lparam) != 1) continue;
    // Only a new preset choice is applied: after any other command the preset would undo
    // what the user (or the application's device mode) set.
    if (page->dialogId == kPagePreset && PresetNo(ctx) != preset_before)
      ApplyChosenPreset(ctx, page);
    if (UiAnyItemChanged(ctx))
      SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    UiRefreshPage(ctx, page, 0);
    return 1;
  }
  return 0;
}

}  // namespace

int UiRunPageRules(DriverContext* ctx, PageDesc* page) {
  if (!ctx || !ctx->work || !page) return 0;
  ControlDesc stand_alone{};
  stand_alone.feature = MdlGetFeatureByItem(ctx, static_cast<uint16_t>(page->uiNumber));
  if (!stand_alone.feature) return 0;
  SetOkFlag(ctx, 1);
  const int answer = UiApplyControlChange(ctx, page, &stand_alone, 0, 0);
  return answer == 1 || OkFlag(ctx) == 0 ? 1 : 0;
}

void UiShowPageHelp(DriverContext* ctx, PageDesc* page, HWND window) {
  if (!ctx || !page) return;
  const WCHAR* help = EnvGetHelpFilePath(ctx);
  if (!help || help[0] == 0) return;
  WinHelpW(window, help, HELP_CONTEXT, page->helpId);
}

INT_PTR UiOnPageCommand(DriverContext* ctx, PageDesc* page, HWND window, WPARAM wparam,
                        LPARAM lparam) {
  if (!ctx || !ctx->work) return 0;
  RemoveHint(ctx, window);
  if (!page) return 0;
  const uint16_t id = LOWORD(wparam);
  ControlDesc* control = UiFindControl(ctx, page, id);
  const bool by_flag = control && (control->flags & kUiCtlCommits);
  const uint16_t command = by_flag ? kUiCmdCommitNew : id;
  switch (command) {
    case kUiCmdCommitNew:
    case kUiCmdCommitOverwrite:
      return OnCommitButton(ctx, page, window, control, command, by_flag);
    case kUiCmdPressOk:
      PostMessageW(GetParent(window), PSM_PRESSBUTTON, PSBTN_OK, 0);
      return 0;
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case IDCLOSE:
      // A page inside a sheet is a child window and never ends: only the sheet does.
      if (IsInSheet(window)) return 0;
      return OnEndCommand(ctx, page, window, command);
    case IDHELP:
      UiShowPageHelp(ctx, page, window);
      return 0;
    default:
      return OfferToControls(ctx, page, window, wparam, lparam);
  }
}

int UiOnPageApply(DriverContext* ctx, PageDesc* page, HWND window) {
  WorkBlock* w = Work(ctx);
  if (!w || !page) return 0;
  HWND sheet = GetParent(window);
  w->sheetApplying = 1;
  if (ItmGetStateFlags(ctx) & kUiStateCommitButtons) {
    // Apply belongs to the commit buttons while they exist: the page stays.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    const uint16_t button =
        GetDlgItem(sheet, kUiCmdCommitOverwrite) ? kUiCmdCommitOverwrite : kUiCmdCommitNew;
    PostMessageW(window, WM_COMMAND, button, 0);
    w->sheetApplying = 0;
    return 1;
  }
  if (UiRunPageRules(ctx, page)) {
    HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (PageDesc* shown = UiFindPageByHwnd(ctx, current)) UiRefreshPage(ctx, shown, 1);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    w->sheetApplying = 0;
    return 1;
  }
  SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
  w->sheetApplyState = 1;
  // The sheet's end reads this: without it an applied sheet is handed back as cancelled.
  w->sheetApplied = 1;

  const bool document = page->flags & kUiPageDocument;
  const bool device = page->flags & kUiPageDevice;
  const bool preset_edit = (page->flags & kUiPagePresetSheet) &&
                           ItmGetValue(ctx, kItmId_vdmPresentUIMode, nullptr) != 1;
  // Every page of the sheet gets PSN_APPLY; the sheet-wide work is done once, by the first.
  if (w->firstPageId == page->dialogId && (document || device || preset_edit)) {
    const bool locks = PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) != 0;
    const bool lock_switch_off = !IsSet(ctx, kItmId_vdmLockInfoLockInfo);
    if (document && locks) UiRunUcfBuiltInFunc(ctx, kFuncDocumentLocks);
    if (device && locks && lock_switch_off && w->lockApplyPending) {
      // With the tray locked the tray substitution table would be walked; this build's is
      // empty, so only the unlocked case has work.
      if (!IsSet(ctx, kItmId_vdmLock000InfoBitTray))
        ItmSetValue(ctx, kItmId_vdmLockInfoLockSmallPaperTray, 0);
    }
    if (EnvIsNt5OrLater()) {
      SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
      ItmSetValue(ctx, kItmId_wdmUIStart, 0);
      UiApplySheet(ctx);
      ItmSetValue(ctx, kItmId_wdmUIStart, 1);
    } else {
      ItmSetValue(ctx, kItmId_wdmUIStart, 0);
    }
    UiClearItemChangeBits(ctx);
    UiRefreshPage(ctx, page, 1);
    if (document) UiRaiseUcfEvent(ctx, kUcfEvFirstPageApplies, nullptr);
    if (device && locks) {
      if (lock_switch_off && w->lockApplyPending) {
        UiRaiseUcfEvent(ctx, kUcfEvLocksToQuality, nullptr);
        UiRaiseUcfEvent(ctx, kUcfEvLocksToPresets, nullptr);
        if (IsSet(ctx, kItmId_vdmLock000InfoBitDefault)) {
          if (w->printerDefaultSettings && ctx->settings)
            memcpy(w->printerDefaultSettings, ctx->settings, DmGetSettingsSize());
          StgWriteLockDefaultData(ctx->printer, ctx);
          StgWritePrinterDefaults(ctx);
          UiRaiseUcfEvent(ctx, kUcfEvDefaultLockOn, nullptr);
        } else {
          UiRaiseUcfEvent(ctx, kUcfEvDefaultLockOff, nullptr);
        }
        if (!EnvIsPrinterConnection(ctx)) StgStoreLockedValues(ctx->printer, ctx);
      }
      w->lockApplyPending = 0;
    }
  }
  w->sheetApplying = 0;
  return 0;
}
