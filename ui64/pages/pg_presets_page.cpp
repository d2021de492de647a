// The presets module on the property pages: the preset combos, icon list and buttons, the
// save-preset page's name checks and the focus after a refused change. The edit-presets
// dialog (page 1007) is pg_presets_edit.cpp's. Never writes the preset list itself except
// through the list functions; never lets a refused name reach the save.
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// Pages.
constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageLayout = 1003;
constexpr uint16_t kPageMaintenance = 1007;
constexpr uint16_t kPageSavePreset = 1032;
// Controls.
constexpr uint16_t kCtlIconList = kUiCtlPresetIconList;  // 2001
constexpr uint16_t kCtlEditPresets = 2002;
constexpr uint16_t kCtlChange = 2003;
constexpr uint16_t kCtlDefault = 2034;
constexpr uint16_t kCtlUtility = 3010;
constexpr uint16_t kCtlMaintenanceList = 2139;
constexpr uint16_t kCtlMaintenanceName = 2145;
constexpr uint16_t kCtlLayoutName = 2389;
constexpr uint16_t kCtlSaveName = 2452;
// Commands of the icon list's context menu.
constexpr uint16_t kMenuPresets = 20001;
constexpr uint16_t kCmdMenuChange = 20002;
constexpr uint16_t kCmdMenuEditPresets = 20003;
// Messages.
constexpr uint16_t kStrProposalPrefix = 564;
constexpr uint16_t kStrPresetReadOnly = 10024;
constexpr uint16_t kStrNameEmpty = 10031;
constexpr uint16_t kStrOverwrite = 10032;
constexpr uint16_t kStrListFull = 10049;
constexpr uint16_t kStrNameTaken = 10052;
// State-word requests of this module.
constexpr uint32_t kStateDeferredChange = 0x20000000;  // + control id: run its change actions
// Sub-dialog mode of the nested preset-editing sheet.
constexpr int kSubDialogPresetSheet = 16;
// Characters of a preset name (wdmPresetName: 37 ANSI bytes with the end).
constexpr int kPresetNameChars = 36;
// An option string is a key of at most 32 characters.
constexpr int kOptionKeyChars = 33;
// Grey state of a control: 1 greyed.
constexpr int kGreyed = 1;

// The preset combos, edit-presets buttons and preset name edits of the feature pages.
struct PresetControls {
  uint16_t page;
  uint16_t combo;
  uint16_t button;
  uint16_t nameEdit;
};
constexpr PresetControls kPresetControls[] = {
    {1002, 2036, 2037, 2388}, {1003, 2078, 2079, 2389}, {1004, 2095, 2096, 2390},
    {1005, 2109, 2114, 2391}, {1042, 2713, 2714, 2733}, {4016, 2921, 2922, 2924},
    {4030, 3112, 3114, 3113},
};
// The edit the focus goes to after a refused change, by page.
struct FocusTarget {
  uint16_t page;
  uint16_t control;
};
constexpr FocusTarget kRefusedFocus[] = {
    {kPageSavePreset, kCtlSaveName}, {1002, 2388}, {1003, 2389}, {1004, 2390},
    {1005, 2391}, {1042, 2733}, {4016, 2924}, {4030, 3113},
};

const PresetControls* PresetControlsOf(uint16_t page_id) {
  for (const PresetControls& c : kPresetControls)
    if (c.page == page_id) return &c;
  return nullptr;
}

// vdmPresetNo as the pages know it (shown value): 119 + entry index, 118 for no preset.
uint32_t PresetNo(DriverContext* ctx) {
  return static_cast<uint32_t>(ItmGetShownValue(ctx, kItmId_vdmPresetNo, nullptr));
}
void SetPresetNo(DriverContext* ctx, uint32_t value) {
  ItmSetShownValue(ctx, kItmId_vdmPresetNo, value);
}
// The entry index of vdmPresetNo; negative while the settings are not a stored preset.
int32_t PresetIndex(DriverContext* ctx) {
  return static_cast<int32_t>(PresetNo(ctx)) - static_cast<int32_t>(kUiPresetFirst);
}

int GreyState(const ControlDesc* control) {
  return (control->state & kUiStateGreyMask) >> kUiStateGreyShift;
}

HWND WindowOf(const PageDesc* page, const ControlDesc* control) {
  if (control && control->window) return control->window;
  return page && page->window && control ? GetDlgItem(page->window, control->controlId)
                                         : nullptr;
}

void FocusControl(PageDesc* page, uint16_t control_id) {
  if (!page || !page->window) return;
  if (HWND edit = GetDlgItem(page->window, control_id)) SetFocus(edit);
}

int Warn(DriverContext* ctx, PageDesc* page, uint16_t text_id, uint16_t buttons) {
  return EnvMessageBoxById(ctx, page ? page->window : nullptr, text_id, MB_ICONWARNING, buttons);
}

// Runs the value change of the preset icon list (page 1001) for the preset just made current.
void ApplyIconListChange(DriverContext* ctx) {
  PageDesc* page = UiFindPage(ctx, kPagePreset);
  ControlDesc* list = page ? UiFindControl(ctx, page, kCtlIconList) : nullptr;
  if (list) UiApplyControlChange(ctx, page, list, 0, 0);
}

// Makes entry index the current settings and shows it everywhere.
void SelectPreset(DriverContext* ctx, PageDesc* page, int32_t index) {
  StgApplyPreset(ctx, index);
  SetPresetNo(ctx, static_cast<uint32_t>(index) + kUiPresetFirst);
  ApplyIconListChange(ctx);
  UiRefreshPresetLists(ctx);
  UiRefreshPage(ctx, page, 1);
}

// ---- Preset combos (algorithms of the feature pages) ----

// WM_INITDIALOG: one item per listed entry, its name as text and the option id as data.
int FillPresetCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo) {
  if (!combo->row) return 0;
  HWND window = WindowOf(page, combo);
  if (!window) return 1;
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  const int32_t count = StgGetPresetCount(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const FeatureNode* node = combo->feature;
  const void* option = node ? reinterpret_cast<const void*>(static_cast<uintptr_t>(
                                  MdlImgRead<ImgFeature>(node).options))
                            : nullptr;
  for (; option && SendMessageW(window, CB_GETCOUNT, 0, 0) < count;
       option = MdlGetNextOption(node, option)) {
    const uint32_t id = MdlGetOptionId(node, option, nullptr);
    if (id == 0) break;
    // The option's string is the entry's key ("PresetList<i>").
    WCHAR key[kOptionKeyChars + 8];
    UiLoadString(ctx, id, key, kOptionKeyChars, 0);
    VxpWcsCat(key, kOptionKeyChars + 8, u"Name");
    WCHAR name[kStgPresetTextChars];
    name[0] = 0;
    EnvIniGetString(section, key, u"", name, kStgPresetTextChars, ini);
    name[kStgPresetTextChars - 1] = 0;
    const LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), id);
  }
  const int32_t selected = PresetIndex(ctx);
  if (selected >= 0) SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return 1;
}

// WM_COMMAND: a different entry chosen is applied and the sheet told of the change.
int OnPresetComboCommand(DriverContext* ctx, PageDesc* page, ControlDesc* combo) {
  HWND window = WindowOf(page, combo);
  if (!window) return 1;
  const LRESULT at = SendMessageW(window, CB_GETCURSEL, 0, 0);
  if (at < 0 || at >= kStgPresetEntries) return 1;
  const auto data = static_cast<uint64_t>(SendMessageW(window, CB_GETITEMDATA, at, 0));
  if (data == ItmGetControlShownValue(ctx, combo)) return 1;
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  StgApplyPreset(ctx, static_cast<int32_t>(at));
  ItmSetControlShownValue(ctx, combo, data);
  ApplyIconListChange(ctx);
  UiRefreshPresetLists(ctx);
  UiRefreshPage(ctx, page, 1);
  if (page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

// ---- Buttons ----

// The saved printer values ({item index, shown value} pairs ended by {0, 0}) written back and
// freed; 1 when there were any.
int RestorePrinterValues(DriverContext* ctx) {
  WorkBlock* w = ctx->work;
  if (!w || !w->presetPageState) return 0;
  const auto* pairs = static_cast<const uint32_t*>(w->presetPageState);
  SettingItemTable* table = ctx->itemTable;
  for (int i = 0; pairs[2 * i] != 0 || pairs[2 * i + 1] != 0; ++i) {
    if (!table || pairs[2 * i] >= static_cast<uint64_t>(table->count)) continue;
    ItmSetItemShownValue(ctx, &table->rows[pairs[2 * i]], pairs[2 * i + 1]);
  }
  EnvFreeMemory(w->presetPageState);
  w->presetPageState = nullptr;
  return 1;
}

// The edit-presets buttons: the dialog starts on the current preset, and whatever it left
// selected becomes current afterwards.
int OnEditPresets(DriverContext* ctx, PageDesc* page, ControlDesc* button, WPARAM wparam,
                  LPARAM lparam) {
  PageDesc* maintenance = UiFindPage(ctx, kPageMaintenance);
  ControlDesc* list = maintenance ? UiFindControl(ctx, maintenance, kCtlMaintenanceList) : nullptr;
  if (list) ItmSetControlShownValue(ctx, list, PresetNo(ctx));
  StgApplyPreset(ctx, PresetIndex(ctx));
  ApplyIconListChange(ctx);

  UiStoreControlValue(ctx, page, button, wparam, lparam);

  if (RestorePrinterValues(ctx)) {
    UiRefreshSourceTrayLists(ctx);
    UiRefreshOutputTrayLists(ctx);
    UiRefreshPaperSizeLists(ctx);
  }
  int32_t index = list ? static_cast<int32_t>(ItmGetControlShownValue(ctx, list)) -
                             static_cast<int32_t>(kUiPresetFirst)
                       : PresetIndex(ctx);
  if (index < 0 || index >= StgGetPresetCount(ctx)) index = 0;
  SelectPreset(ctx, page, index);
  return 1;
}

// Change 2003: the settings pages open as a nested sheet with the save buttons the current
// preset allows.
int OnChangeSettings(DriverContext* ctx, PageDesc* page, ControlDesc* button) {
  const int32_t count = StgGetPresetCount(ctx);
  uint32_t request = kUiStateAddNewButton;
  if (StgIsPresetEditable(ctx, PresetIndex(ctx))) {
    request = count >= kStgPresetEntries ? kUiStateAddOverwriteButton
                                         : kUiStateAddNewButton | kUiStateAddOverwriteButton;
  }
  ItmAddStateFlags(ctx, request);
  if (PresetNo(ctx) == kUiPresetCurrent) {
    if (ControlDesc* list = UiFindControl(ctx, page, kCtlIconList))
      UiRunChangeActions(ctx, page, list->feature, list->builtInFunc);
  }
  UiRunSubDialog(ctx, page->window, kPageLayout, kSubDialogPresetSheet);
  if (ctx->work && ctx->work->sheetApplyState == 0) UiReselectStamp(ctx);
  const int32_t now = StgGetPresetCount(ctx);
  if (now == count + 1) {
    StgApplyPreset(ctx, now - 1);
    SetPresetNo(ctx, static_cast<uint32_t>(now) + kUiPresetCurrent);
    ApplyIconListChange(ctx);
  }
  if (HWND window = WindowOf(page, button)) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

// ---- The icon list of page 1001 ----

void GreyMenuItem(HMENU menu, UINT position, const ControlDesc* button) {
  if (button && GreyState(button) == kGreyed)
    EnableMenuItem(menu, position, MF_BYPOSITION | MF_GRAYED);
}

void ShowIconListMenu(DriverContext* ctx, PageDesc* page, ControlDesc* list, WPARAM wparam,
                      LPARAM lparam) {
  HWND window = WindowOf(page, list);
  if (!window) return;
  // The item under the cursor becomes the selection first.
  SendMessageW(window, WM_LBUTTONDOWN, wparam, lparam);
  SendMessageW(window, WM_LBUTTONUP, wparam, lparam);
  HMODULE module = UiGetResourceModule(ctx);
  HMENU menu = module ? LoadMenuW(module, MAKEINTRESOURCEW(kMenuPresets)) : nullptr;
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    GreyMenuItem(popup, 0, UiFindControl(ctx, page, kCtlEditPresets));
    GreyMenuItem(popup, 1, UiFindControl(ctx, page, kCtlChange));
    POINT at{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
    ClientToScreen(window, &at);
    TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, page->window, nullptr);
  }
  DestroyMenu(menu);
}

// Every message of the list goes on to its default processing afterwards: 0.
int OnIconListMessage(DriverContext* ctx, PageDesc* page, ControlDesc* list, uint32_t message,
                      WPARAM wparam, LPARAM lparam) {
  if (!page->window) return 0;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kCmdMenuChange)
        PostMessageW(page->window, WM_COMMAND, kCtlChange, 0);
      else if (LOWORD(wparam) == kCmdMenuEditPresets)
        PostMessageW(page->window, WM_COMMAND, kCtlEditPresets, 0);
      break;
    case WM_LBUTTONDBLCLK: {
      ControlDesc* change = UiFindControl(ctx, page, kCtlChange);
      if (change && GreyState(change) == 0) PostMessageW(page->window, WM_COMMAND, kCtlChange, 0);
      break;
    }
    case WM_RBUTTONDOWN:
      if (GreyState(list) != kGreyed) ShowIconListMenu(ctx, page, list, wparam, lparam);
      break;
    default:
      break;
  }
  return 0;
}

// ---- Page-level messages ----

// Page 1001: a change deferred by another module runs at the page's next message. Never
// handles the message.
int OnPresetPageMessage(DriverContext* ctx, PageDesc* page) {
  const uint32_t state = ItmGetStateFlags(ctx);
  if (!(state & kStateDeferredChange)) return 0;
  // Cleared first: the change actions may bring messages back to this page.
  ItmClearStateFlags(ctx, kStateDeferredChange);
  const auto id = static_cast<uint16_t>(state & kItmStateNumberMask);
  if (ControlDesc* control = UiFindControl(ctx, nullptr, id))
    UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
  return 0;
}

// Page 1032's OK: the name must be free for a new preset, or name the preset to overwrite.
// 1 keeps the dialog open (the user was told), 0 lets the OK go on with vdmPresetNo naming
// the entry to save (118 for a new one).
int CheckSavePresetName(DriverContext* ctx, PageDesc* page) {
  WCHAR name[kStgPresetTextChars];
  name[0] = 0;
  ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetName), name, kStgPresetTextChars);
  const uint32_t preset_no = PresetNo(ctx);
  int32_t k = PgFindPresetByName(ctx, name, PresetIndex(ctx));
  uint16_t refusal = 0;
  if (preset_no >= kUiPresetFirst) {
    if (k < 0) {
      k = PresetIndex(ctx);
    } else if (static_cast<uint32_t>(k) + kUiPresetFirst != preset_no) {
      refusal = kStrNameTaken;
    }
  }
  if (!refusal && k < 0 && StgGetPresetCount(ctx) >= kStgPresetEntries) refusal = kStrListFull;
  if (!refusal && k >= 0 && !StgIsPresetEditable(ctx, k)) refusal = kStrPresetReadOnly;
  if (refusal) {
    Warn(ctx, page, refusal, MB_OK);
    FocusControl(page, kCtlSaveName);
    return 1;
  }
  if (k >= 1 && preset_no == kUiPresetCurrent &&
      Warn(ctx, page, kStrOverwrite, MB_YESNO) != IDYES) {
    FocusControl(page, kCtlSaveName);
    return 1;
  }
  SetPresetNo(ctx, k >= 0 ? static_cast<uint32_t>(k) + kUiPresetFirst : kUiPresetCurrent);
  return 0;
}

// Message 32775: the focus goes into the page's preset name edit.
int OnChangeRefused(PageDesc* page) {
  for (const FocusTarget& t : kRefusedFocus) {
    if (t.page != page->dialogId) continue;
    FocusControl(page, t.control);
    return 1;
  }
  return 0;
}

int OnSavePresetPageMessage(DriverContext* ctx, PageDesc* page, uint32_t message,
                            WPARAM wparam) {
  if (ItmGetStateFlags(ctx) & kUiStateCommitted) {
    // The save command asked for a new preset.
    SetPresetNo(ctx, kUiPresetCurrent);
    ItmClearStateFlags(ctx, kUiStateCommitted);
  }
  if (message == WM_INITDIALOG) {
    PgShowPresetOverwriteNote(ctx);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) return CheckSavePresetName(ctx, page);
  if (message == kUiMsgChangeRefused) return OnChangeRefused(page);
  return 0;
}

// A control's own messages on the pages other than 1007.
int OnControlMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                     WPARAM wparam, LPARAM lparam) {
  const uint16_t id = control->controlId;
  if (page->dialogId == kPagePreset && id == kCtlIconList)
    return OnIconListMessage(ctx, page, control, message, wparam, lparam);
  if (message != WM_INITDIALOG && message != WM_COMMAND) return 0;
  const PresetControls* row = PresetControlsOf(page->dialogId);
  if (row && id == row->combo) {
    if (message == WM_INITDIALOG) return FillPresetCombo(ctx, page, control);
    return LOWORD(wparam) == id ? OnPresetComboCommand(ctx, page, control) : 0;
  }
  // The buttons and edits act on their own commands only.
  if (message != WM_COMMAND || LOWORD(wparam) != id) return 0;
  if (row && id == row->nameEdit) {
    // The name is taken when the user leaves the edit, not at every key.
    if (HIWORD(wparam) == EN_KILLFOCUS) {
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      UiRefreshPresetLists(ctx);
    }
    return 1;
  }
  if (row && id == row->button) return OnEditPresets(ctx, page, control, wparam, lparam);
  if (page->dialogId != kPagePreset) return 0;
  switch (id) {
    case kCtlEditPresets:
      return OnEditPresets(ctx, page, control, wparam, lparam);
    case kCtlChange:
      return OnChangeSettings(ctx, page, control);
    case kCtlDefault:
      SelectPreset(ctx, page, 0);
      return 1;
    case kCtlUtility:
      PlgProbePrintNotification(ctx, 1);
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int PgPresetControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!ctx || !ctx->work || !page) return 0;
  if (page->dialogId == kPageMaintenance)
    return PgEditPresetsHandler(ctx, page, control, message, wparam, lparam);
  if (!control && page->dialogId == kPagePreset) return OnPresetPageMessage(ctx, page);
  if (!control && page->dialogId == kPageSavePreset)
    return OnSavePresetPageMessage(ctx, page, message, wparam);
  if (message == kUiMsgChangeRefused) return OnChangeRefused(page);
  return control ? OnControlMessage(ctx, page, control, message, wparam, lparam) : 0;
}

int PgCheckPresetName(DriverContext* ctx, PageDesc* page, ControlDesc* list, int32_t index) {
  if (!ctx) return 0;
  WCHAR name[kStgPresetTextChars];
  name[0] = 0;
  if (!ItmGetTextByControlId(ctx, kCtlMaintenanceName, name, kStgPresetTextChars))
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetName), name, kStgPresetTextChars);
  if (name[0] != 0) return 0;
  Warn(ctx, page, kStrNameEmpty, MB_OK);
  FocusControl(page, kCtlMaintenanceName);
  // The entry whose name was emptied stays the selected one.
  if (HWND window = WindowOf(page, list)) {
    WCHAR type[32] = {};
    if (GetClassNameW(window, type, 32) > 0 && VxpWcsCmp(type, WC_LISTVIEWW) == 0) {
      LVITEMW item{};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(window, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&item));
    } else {
      SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }
  return 1;
}

void PgShowPresetOverwriteNote(DriverContext* ctx) {
  if (!ctx) return;
  WCHAR name[kStgPresetTextChars];
  name[0] = 0;
  if (!ItmGetTextByControlId(ctx, kCtlLayoutName, name, kStgPresetTextChars))
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetName), name, kStgPresetTextChars);
  if (PgFindPresetByName(ctx, name, PresetIndex(ctx)) < 0) return;
  WCHAR proposal[kStgPresetTextChars];
  UiLoadString(ctx, kStrProposalPrefix, proposal, kStgPresetTextChars, 0);
  VxpWcsCat(proposal, kStgPresetTextChars, name);
  // The name item holds 36 characters: the proposal is cut there, never beyond.
  proposal[kPresetNameChars] = 0;
  if (!ItmSetTextByControlId(ctx, kCtlSaveName, proposal))
    ItmSetItemText(ctx, ItmFindById(ctx, kItmId_wdmPresetName), proposal);
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModulePresets, nullptr, PgPresetControlHandler, nullptr);
}  // namespace
