// The edit-presets dialog (page 1007): reorder, delete, load and rebuild the printer's preset
// list, edit an entry's name and comment, and the greying of its buttons. Entry 0 is the
// printer's own and is never moved, displaced or deleted here. After a delete nothing is
// written into any preset file: the list alone changes.
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

static_assert(kPgMsgDuplicatePreset == kUiMsgDuplicatePreset);

namespace {

// Controls of the edit-presets dialog.
constexpr uint16_t kCtlList = 2139;
constexpr uint16_t kCtlDelete = 2140;
constexpr uint16_t kCtlRefresh = 2141;
constexpr uint16_t kCtlLoad = 2142;
constexpr uint16_t kCtlMoveUp = 2143;
constexpr uint16_t kCtlMoveDown = 2144;
constexpr uint16_t kCtlName = 2145;
constexpr uint16_t kCtlComment = 2146;
constexpr uint16_t kCtlSummary = 2148;
constexpr uint16_t kCtlSave = 2705;
// "The name is already used by another preset."
constexpr uint16_t kMsgNameTaken = 10052;
// Paths of the list are read and built in buffers of this many characters.
constexpr int kPathChars = 260;
// A preset file keeps its own name and comment under these keys of the printer's section.
constexpr const WCHAR* kCommentKey = u"wdmPresetComment";
constexpr const WCHAR* kNameKey = u"wdmPresetName";

const WCHAR* Section(DriverContext* ctx) { return EnvGetPrinterSectionName(ctx); }
const WCHAR* Ini(DriverContext* ctx) { return EnvGetSettingsIniPath(ctx); }

// Entries of the list, never more than the list may hold.
int32_t EntryCount(DriverContext* ctx) {
  const int32_t count = StgGetPresetCount(ctx);
  return count < kStgPresetEntries ? count : kStgPresetEntries;
}

// One value of an entry ("PresetList<i>", + "Name", + "Comment") into text; empty when missing.
void ReadEntry(DriverContext* ctx, int32_t index, int type, WCHAR* text, int capacity) {
  text[0] = 0;
  WCHAR key[64];
  if (StgFormatPresetKey(key, 64, index, type)[0] != 0)
    EnvIniGetString(Section(ctx), key, u"", text, static_cast<DWORD>(capacity), Ini(ctx));
}

void WriteEntry(DriverContext* ctx, int32_t index, int type, const WCHAR* text) {
  WCHAR key[64];
  if (StgFormatPresetKey(key, 64, index, type)[0] != 0)
    EnvIniWriteString(Section(ctx), key, text, Ini(ctx));
}

// The entry the list shows as chosen: its setting holds 119 + index as the shown value.
// -1 without a list or its setting.
int32_t ChosenEntry(DriverContext* ctx, const ControlDesc* list) {
  if (!list || !UiKindBoundRow(ctx, list)) return -1;
  const auto shown = static_cast<int16_t>(ItmGetControlShownValue(ctx, list));
  const int32_t index = shown - static_cast<int32_t>(kUiPresetFirst);
  return index >= 0 && index < kStgPresetEntries ? index : -1;
}

// Makes entry index the list's choice (its change applied) and moves the list's highlight.
void ChooseEntry(DriverContext* ctx, PageDesc* page, ControlDesc* list, int32_t index) {
  UiApplyControlChange(ctx, page, list, kUiPresetFirst + static_cast<uint32_t>(index), 1);
  UiSelectListValue(ctx, page, list);
}

// The name and comment edits show entry index.
void ShowEntryTexts(DriverContext* ctx, PageDesc* page, int32_t index) {
  const struct {
    uint16_t control;
    int type;
  } kEdits[] = {{kCtlName, kStgPresetKeyName}, {kCtlComment, kStgPresetKeyComment}};
  for (const auto& edit : kEdits) {
    WCHAR text[kStgPresetTextChars];
    ReadEntry(ctx, index, edit.type, text, kStgPresetTextChars);
    ItmSetTextByControlId(ctx, edit.control, text);
    if (page->window) SetDlgItemTextW(page->window, edit.control, text);
  }
}

// Up (2143) or down (2144) by one; entry 0 neither moves nor is displaced.
void MoveEntry(DriverContext* ctx, PageDesc* page, ControlDesc* list, bool up) {
  const int32_t from = ChosenEntry(ctx, list);
  const int32_t count = EntryCount(ctx);
  if (from >= count) return;
  int32_t to = from;
  if (up && from > 0) to = from - 1;
  if (!up && from < count - 1) to = from + 1;
  if (to == from || from < 1 || to < 1) return;
  PgSwapPresetListItems(ctx, list, from, to);
  UiRefreshPresetLists(ctx);
  ChooseEntry(ctx, page, list, to);
  ShowEntryTexts(ctx, page, to);
  UiRefreshPage(ctx, page, 0);
}

// The chosen entry goes, once the delete button's Alert was answered with OK: it is carried to
// the end of the list, which is then shortened. Its file stays where it is, untouched.
void DeleteEntry(DriverContext* ctx, PageDesc* page, ControlDesc* button, ControlDesc* list) {
  const int32_t chosen = ChosenEntry(ctx, list);
  const int32_t count = EntryCount(ctx);
  if (chosen < 1 || chosen >= count) return;
  if (UiShowFeatureAlert(ctx, page, button->feature) != IDOK) return;
  for (int32_t i = chosen; i < count - 1; ++i) PgSwapPresetListItems(ctx, list, i, i + 1);
  PgDeletePresetEntry(ctx, list, count - 1);
  UiRefreshPresetLists(ctx);
  const int32_t next = chosen == count - 1 ? count - 2 : chosen;
  StgApplyPreset(ctx, next);
  ChooseEntry(ctx, page, list, next);
  ShowEntryTexts(ctx, page, next);
  UiRefreshPage(ctx, page, 1);
}

// Adds one chosen settings file as the new last entry and makes it the choice. False when the
// list is full.
bool ImportFile(DriverContext* ctx, PageDesc* page, ControlDesc* list, const WCHAR* path) {
  if (StgGetPresetCount(ctx) >= kStgPresetEntries) return false;
  WCHAR section[kPathChars];
  if (!VxpWcsCopy(section, kPathChars, Section(ctx))) return false;
  StgSanitizeSectionName(section);
  const WCHAR* name_key = ItmGetName(ctx, kItmId_wdmPresetName);
  WCHAR name[kStgPresetTextChars], comment[kStgPresetTextChars];
  EnvIniGetString(section, name_key ? name_key : kNameKey, u"", name, kStgPresetTextChars, path);
  EnvIniGetString(section, kCommentKey, u"", comment, kStgPresetTextChars, path);
  if (name[0] == 0) {
    // Named after the file: the last path part without its extension.
    const WCHAR* part = path;
    for (const WCHAR* c = path; *c; ++c)
      if (*c == u'\\') part = c + 1;
    VxpWcsCopy(name, kStgPresetTextChars, part);
    WCHAR* dot = nullptr;
    for (WCHAR* c = name; *c; ++c)
      if (*c == u'.') dot = c;
    if (dot) *dot = 0;
  }
  PgAddPresetEntry(ctx, path, name, comment);
  const int32_t count = StgGetPresetCount(ctx);
  StgApplyPreset(ctx, count - 1);
  const uint32_t shown = static_cast<uint32_t>(count) + kUiPresetFirst - 1;
  UiApplyControlChange(ctx, page, list, shown, 1);
  UiRefreshPresetLists(ctx);
  ItmSetControlShownValue(ctx, list, shown);
  UiSelectListValue(ctx, page, list);
  return true;
}

// The printer values a refresh may change and the edit-presets command puts back: pairs of
// {row index, shown value}, ended by {0, 0}. False when memory is short (nothing kept).
bool SavePrinterValues(DriverContext* ctx) {
  EnvFreeMemory(ctx->work->presetPageState);
  ctx->work->presetPageState = nullptr;
  SettingItemTable* table = ctx->itemTable;
  if (!table || !table->rows) return true;
  int32_t kept = 0;
  for (int64_t i = 0; i < table->count; ++i) {
    const SettingItem* row = &table->rows[i];
    if (StgIsExtensionFileItem(row) || StgIsCustomMediaDataItem(ctx, row)) ++kept;
  }
  auto* pairs = static_cast<uint32_t*>(EnvAllocZeroed((kept + 1) * 2 * 4));
  if (!pairs) return false;
  uint32_t* at = pairs;
  for (int64_t i = 0; i < table->count; ++i) {
    const SettingItem* row = &table->rows[i];
    if (!StgIsExtensionFileItem(row) && !StgIsCustomMediaDataItem(ctx, row)) continue;
    *at++ = static_cast<uint32_t>(i);
    *at++ = static_cast<uint32_t>(ItmGetItemShownValue(ctx, row));
  }
  ctx->work->presetPageState = pairs;
  return true;
}

// Asks the printer again, keeps its values, rebuilds the list against the shipped presets and
// chooses a duplicate name when there is one (the posted message then tells the user).
void RefreshList(DriverContext* ctx, PageDesc* page, ControlDesc* button, ControlDesc* list) {
  BidiRefreshWithWait(ctx, page->window);
  if (HWND window = UiKindWindow(page, button); window && page->window) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT at{r.left, r.bottom + 4};
    ScreenToClient(page->window, &at);
    UiShowControlHint(ctx, button, page->window, at.x, at.y);
  }
  if (!SavePrinterValues(ctx)) return;
  InstRebuildPresetList(ctx, 1);
  const int32_t duplicate = PgReportDuplicatePresetName(ctx, page->window);
  const int32_t chosen = duplicate >= 0 ? duplicate : 0;
  UiRefreshPresetLists(ctx);
  if (page->window) {
    if (HWND name = GetDlgItem(page->window, kCtlName)) {
      SetFocus(name);
      SendMessageW(name, EM_SETSEL, 0, -1);
    }
  }
  StgApplyPreset(ctx, chosen);
  ChooseEntry(ctx, page, list, chosen);
  UiRefreshPage(ctx, page, 1);
}

// Name and comment edits: typing stores the text; leaving the edit also saves the chosen
// entry (never entry 0) under a name that is not empty.
int EditText(DriverContext* ctx, PageDesc* page, ControlDesc* edit, ControlDesc* list,
             WPARAM wparam, LPARAM lparam) {
  const uint16_t code = UiGetNotifyCode(wparam);
  if (code != EN_CHANGE && code != EN_KILLFOCUS) return 0;
  UiStoreControlValue(ctx, page, edit, wparam, lparam);
  if (code == EN_KILLFOCUS) {
    const int32_t chosen = ChosenEntry(ctx, list);
    if (chosen > 0 && chosen < EntryCount(ctx) && PgCheckPresetName(ctx, page, list, chosen) == 0)
      StgSavePreset(ctx, chosen);
  }
  return 1;
}

// A duplicate name found in the list: tell the user and choose the later entry.
void ShowDuplicate(DriverContext* ctx, PageDesc* page, ControlDesc* list, WPARAM wparam) {
  EnvWarningBox(ctx, page->window, kMsgNameTaken);
  if (page->window) SetFocus(GetDlgItem(page->window, kCtlName));
  const int32_t index = static_cast<int32_t>(wparam);
  if (!list || index < 0 || index >= EntryCount(ctx)) return;
  StgApplyPreset(ctx, index);
  ChooseEntry(ctx, page, list, index);
  UiRefreshPage(ctx, page, 1);
}

}  // namespace

int PgEditPresetsHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page) return 0;
  ControlDesc* list = UiFindControl(ctx, page, kCtlList);
  if (!control) {
    if (message == WM_INITDIALOG) {
      // A list a broken-off dialog left behind is not carried into this one.
      EnvFreeMemory(ctx->work->presetPageState);
      ctx->work->presetPageState = nullptr;
      return 0;
    }
    if (message == kUiMsgDuplicatePreset) {
      ShowDuplicate(ctx, page, list, wparam);
      return 1;
    }
    return 0;
  }
  if (message == WM_PAINT) {
    if (control->controlId == kCtlSummary) PgBuildSettingsSummary(ctx, page, control);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wparam) != control->controlId || !list) return 0;
  switch (control->controlId) {
    case kCtlMoveUp:
    case kCtlMoveDown:
      MoveEntry(ctx, page, list, control->controlId == kCtlMoveUp);
      return 1;
    case kCtlDelete:
      DeleteEntry(ctx, page, control, list);
      return 1;
    case kCtlLoad:
      if (EntryCount(ctx) >= kStgPresetEntries) return 1;
      // Only an open dialog this command ran and the user confirmed may add files.
      ctx->work->sheetApplyState = 0;
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      if (ctx->work->sheetApplyState == 1)
        PgImportPresetFiles(ctx, page, list, PgGetLastFilePath(ctx), PgGetFileNameOffset());
      return 1;
    case kCtlRefresh:
      RefreshList(ctx, page, control, list);
      return 1;
    case kCtlName:
    case kCtlComment:
      return EditText(ctx, page, control, list, wparam, lparam);
    default:
      return 0;
  }
}

int PgPresetEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (!ctx || code != kUcfEvGreyState || !record) return 0;
  auto* query = static_cast<UcfGreyStateRecord*>(record);
  ControlDesc* control = query->control;
  if (!control || !query->page) return 0;
  const uint16_t id = control->controlId;
  if (id != kCtlMoveUp && id != kCtlMoveDown && id != kCtlDelete && id != kCtlLoad &&
      id != kCtlSave)
    return 0;
  ControlDesc* list = UiFindControl(ctx, query->page, kCtlList);
  if (!list || !UiKindBoundRow(ctx, list)) return 0;
  const int32_t e =
      static_cast<int16_t>(ItmGetControlShownValue(ctx, list)) - static_cast<int32_t>(kUiPresetFirst);
  const int32_t n = StgGetPresetCount(ctx);
  bool usable = false;
  switch (id) {
    case kCtlMoveUp:
      usable = 2 <= e && e < n;
      break;
    case kCtlMoveDown:
      usable = 1 <= e && e < n - 1;
      break;
    case kCtlDelete:
      usable = 1 <= e && e < n;
      break;
    case kCtlLoad:
      usable = EntryCount(ctx) < kStgPresetEntries;
      break;
    default:
      usable = e >= 0;
      break;
  }
  control->state = static_cast<uint16_t>((control->state & ~kUiStateGreyMask) |
                                         ((usable ? 0 : 1) << kUiStateGreyShift));
  query->handled = 1;
  return 1;
}

void PgSwapPresetListItems(DriverContext* ctx, ControlDesc*, int32_t i, int32_t j) {
  if (!ctx || i == j || i < 0 || j < 0 || i >= kStgPresetEntries || j >= kStgPresetEntries)
    return;
  for (int type = kStgPresetKeyPath; type <= kStgPresetKeyComment; ++type) {
    WCHAR a[kStgPresetTextChars], b[kStgPresetTextChars];
    ReadEntry(ctx, i, type, a, kStgPresetTextChars);
    ReadEntry(ctx, j, type, b, kStgPresetTextChars);
    WriteEntry(ctx, i, type, b);
    WriteEntry(ctx, j, type, a);
  }
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

void PgWritePresetNameComment(DriverContext* ctx, ControlDesc*, int32_t i, const WCHAR* name,
                              const WCHAR* comment) {
  if (!ctx || i < 0 || i >= kStgPresetEntries) return;
  WriteEntry(ctx, i, kStgPresetKeyName, name ? name : u"");
  WriteEntry(ctx, i, kStgPresetKeyComment, comment ? comment : u"");
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

// Only the last entry goes, and never entry 0: anything else would drop another entry from
// the end of the list.
void PgDeletePresetEntry(DriverContext* ctx, ControlDesc*, int32_t i) {
  if (!ctx) return;
  const int32_t count = StgGetPresetCount(ctx);
  if (i < 1 || i != count - 1 || i >= kStgPresetEntries) return;
  for (int type = kStgPresetKeyPath; type <= kStgPresetKeyComment; ++type)
    WriteEntry(ctx, i, type, u"");
  WCHAR text[16];
  VxpFormatW(text, 16, u"%d", count - 1);
  EnvIniWriteString(Section(ctx), u"Count", text, Ini(ctx));
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

// The answer is one path, or the folder, a space and the names separated by spaces (the old
// dialog gives short names, which hold no space); name_offset is where the first name starts.
void PgImportPresetFiles(DriverContext* ctx, PageDesc* page, ControlDesc* list,
                         const WCHAR* chosen, uint16_t name_offset) {
  if (!ctx || !page || !list || !chosen || chosen[0] == 0) return;
  const size_t length = VxpWcsNLen(chosen, kWorkLastFileChars);
  if (length >= static_cast<size_t>(kWorkLastFileChars)) return;
  bool several = false;
  if (name_offset > 0 && name_offset < length)
    for (size_t i = name_offset; i < length; ++i) several = several || chosen[i] == u' ';
  if (!several) {
    if (length < static_cast<size_t>(kPathChars)) ImportFile(ctx, page, list, chosen);
    UiRefreshPage(ctx, page, 1);
    return;
  }
  size_t folder_length = name_offset;
  while (folder_length > 0 && chosen[folder_length - 1] == u' ') --folder_length;
  WCHAR folder[kPathChars];
  if (folder_length == 0 || folder_length >= static_cast<size_t>(kPathChars) ||
      !VxpWcsCopyN(folder, kPathChars, chosen, folder_length)) {
    return;
  }
  const bool has_slash = folder[folder_length - 1] == u'\\';
  for (size_t at = name_offset; at < length;) {
    while (at < length && chosen[at] == u' ') ++at;
    size_t end = at;
    while (end < length && chosen[end] != u' ') ++end;
    if (end > at) {
      // A path that would not fit is passed over rather than cut into another file's name.
      WCHAR path[kPathChars];
      if (VxpWcsCopy(path, kPathChars, folder) && (has_slash || VxpWcsCat(path, kPathChars, u"\\")) &&
          VxpWcsLen(path) + (end - at) < static_cast<size_t>(kPathChars)) {
        const size_t base = VxpWcsLen(path);
        std::memcpy(path + base, chosen + at, (end - at) * sizeof(WCHAR));
        path[base + (end - at)] = 0;
        if (!ImportFile(ctx, page, list, path)) break;
      }
    }
    at = end;
  }
  UiRefreshPage(ctx, page, 1);
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModulePresets, nullptr, nullptr, PgPresetEventHook);
}  // namespace
