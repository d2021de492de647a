// The user quality list of the print-quality page: the check box that switches to a user
// entry, the owner-drawn list of the eight entries, the edit button that saves the settings
// into an entry through the save dialog, and built-in functions 310, 311 and 325. Reached
// through the colour-matching module's hooks. Painting a row never leaves the settings changed
// and reads the entry's files only when they changed since the name was last read.
#include <cstdint>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/stg_quality.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_quality_list.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPageQuality = 1006;
constexpr uint16_t kPageSaveUser = 1033;
constexpr uint16_t kCtlUseUser = 2133;   // check box, vdmUseUserMacro
constexpr uint16_t kCtlList = 2134;      // owner-drawn list, vdmUserPrintMacro
constexpr uint16_t kCtlEdit = 2136;      // edit button: save into an entry
// The print-mode radio group: its first button, and the modes whose actions are re-run when
// the user entry is switched off (any other mode falls back to the first button's).
constexpr uint16_t kCtlModeFirst = 2122;
constexpr uint16_t kModeRadios[] = {2126, 2127, 2128};

constexpr int32_t kEntries = 8;
// vdmUserPrintMacro: stored 32-39 and shown 135-142 for entries 0-7.
constexpr uint64_t kStoredFirst = 32;
constexpr uint64_t kShownFirst = 135;
// Pictures of the rows, and the save dialog's picture choice (shown 6137 + entry).
constexpr uint32_t kPictureFirst = 6137;
constexpr uint32_t kPictureGreyFirst = 6152;
// The save dialog runs modal.
constexpr int kModalMode = 4;
constexpr int kRowTextChars = kWorkPathChars;

constexpr uint16_t kBuiltInSelect = 310;
constexpr uint16_t kBuiltInDisplayName = 311;
constexpr uint16_t kBuiltInSave = 325;
constexpr uint16_t kBuiltInPaper = 1;

// The entry a shown value of the list names; -1 outside 135-142.
int32_t EntryOfShown(uint64_t shown) {
  if (shown < kShownFirst || shown >= kShownFirst + kEntries) return -1;
  return static_cast<int32_t>(shown - kShownFirst);
}

int32_t EntryOfStored(uint64_t stored) {
  if (stored < kStoredFirst || stored >= kStoredFirst + kEntries) return -1;
  return static_cast<int32_t>(stored - kStoredFirst);
}

// The selected row of the list window and its item data; false without a window or a
// selection.
bool SelectedRow(const ControlDesc* list, int32_t* row, uint64_t* data) {
  if (!list || !list->window) return false;
  const LRESULT sel = SendMessageW(list->window, LB_GETCURSEL, 0, 0);
  const LRESULT count = SendMessageW(list->window, LB_GETCOUNT, 0, 0);
  if (sel < 0 || sel >= count) return false;
  *row = static_cast<int32_t>(sel);
  *data = static_cast<uint64_t>(SendMessageW(list->window, LB_GETITEMDATA, sel, 0));
  return true;
}

// The entry of a selected row: its item data names it; a row without usable data counts by
// its position.
int32_t EntryOfRow(int32_t row, uint64_t data) {
  const int32_t entry = EntryOfShown(data);
  if (entry >= 0) return entry;
  return row < kEntries ? row : -1;
}

void RaiseListChanged(DriverContext* ctx) {
  UiRaiseUcfEvent(ctx, kUcfEvColorMatchingChanged, nullptr);
}

// ---- Row names: read once per change of the files they come from ----

struct FileStamp {
  uint64_t time = 0;
  uint64_t size = 0;
};

// Write time and size of a file; zeros when it is missing (or no path is given).
FileStamp StampOf(const WCHAR* path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!path || !path[0] || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return stamp;
  stamp.time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

QualityNameSlot* SlotOf(DriverContext* ctx, uint64_t shown) {
  const int32_t entry = EntryOfShown(shown);
  if (!ctx->work || entry < 0) return nullptr;
  return &ctx->work->qualityNames[entry];
}

bool SlotIsCurrent(DriverContext* ctx, const QualityNameSlot& slot, const WCHAR* key) {
  if (!slot.valid || VxpWcsCmp(slot.key, key) != 0) return false;
  const FileStamp ini = StampOf(EnvGetSettingsIniPath(ctx));
  if (ini.time != slot.iniTime || ini.size != slot.iniSize) return false;
  const FileStamp file = StampOf(slot.path);
  return file.time == slot.fileTime && file.size == slot.fileSize;
}

// The entry's name as its files give it: applied inside a transaction that is cancelled, so
// the settings stay as they were.
void ReadEntryName(DriverContext* ctx, const WCHAR* key, WCHAR* name, int capacity) {
  name[0] = 0;
  // Without a transaction to cancel the entry is not applied at all.
  if (ItmPushSettings(ctx)) {
    StgApplyQualityByKey(ctx, key);
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmUserSetName), name, capacity);
  }
  ItmPopSettings(ctx, 1);
}

// A save of this context reads the entry again at the next paint, whatever the file times say.
void ForgetName(DriverContext* ctx, int32_t entry) {
  if (ctx->work && entry >= 0 && entry < kEntries) ctx->work->qualityNames[entry].valid = 0;
}

int SaveEntry(DriverContext* ctx, int32_t entry) {
  const int result = StgSaveQuality(ctx, entry);
  ForgetName(ctx, entry);
  return result;
}

COLORREF SysColor(int index) { return static_cast<COLORREF>(GetSysColor(index)); }

void DrawRow(DriverContext* ctx, PageDesc* page, ControlDesc* list, const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  if (!dc) return;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemData) {
    const bool greyed = UiGreyState(list) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int back = greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    const RECT& rc = item->rcItem;
    FillRect(dc, &rc, GetSysColorBrush(back));
    const COLORREF old_back = SetBkColor(dc, SysColor(back));

    const int height = rc.bottom - rc.top;
    const int side = height + 10;
    const auto row = static_cast<uint32_t>(item->itemID);
    if (ctx->work && row < static_cast<uint32_t>(kEntries)) {
      const RECT square{rc.left, rc.top, rc.left + side, rc.bottom};
      const uint32_t picture = (greyed ? kPictureGreyFirst : kPictureFirst) + row;
      HANDLE lent = ctx->work->picturePaintDc;
      ctx->work->picturePaintDc = dc;
      PgPlacePicture(ctx, page, list, nullptr, &square, picture, 0, 0);
      ctx->work->picturePaintDc = lent;
    }

    WCHAR text[kRowTextChars] = {};
    PgGetQualityRowName(ctx, item->itemData, text, kRowTextChars);
    SetTextColor(dc, SysColor(fore));
    SIZE size{};
    const auto length = static_cast<UINT>(VxpWcsNLen(text, kRowTextChars));
    GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
    RECT clip = rc;
    clip.left = rc.left + side;
    ExtTextOutW(dc, clip.left, rc.top + (height - size.cy) / 2, ETO_CLIPPED, &clip, text, length,
                nullptr);
    SetTextColor(dc, SysColor(COLOR_MENUTEXT));
    SetBkColor(dc, old_back);
  }
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS))
    DrawFocusRect(dc, &item->rcItem);
}

// ---- Commands ----

// The print-mode radio the settings show (2126, 2127 or 2128), else the group's first.
ControlDesc* CurrentModeRadio(DriverContext* ctx, PageDesc* page) {
  ControlDesc* first = UiFindControl(ctx, page, kCtlModeFirst);
  if (!first) return nullptr;
  const uint64_t shown = ItmGetControlShownValue(ctx, first);
  for (uint16_t id : kModeRadios) {
    if (shown != id) continue;
    if (ControlDesc* radio = UiFindControl(ctx, page, id)) return radio;
  }
  return first;
}

int OnUseUserCheck(DriverContext* ctx, PageDesc* page, ControlDesc* check, WPARAM wparam,
                   LPARAM lparam) {
  if (!check->window) return 0;
  const bool checked = SendMessageW(check->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const uint64_t value = ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr);
  // Only a real change of state counts; a click that matches the setting changes nothing.
  if (checked == (value == 1)) return 1;
  int32_t row = -1;
  uint64_t data = 0;
  const bool has_row = SelectedRow(UiFindControl(ctx, page, kCtlList), &row, &data);
  if (has_row) {
    if (checked) {
      StgApplyQuality(ctx, EntryOfRow(row, data));
    } else if (ControlDesc* radio = CurrentModeRadio(ctx, page)) {
      // The chosen standard mode's settings come back with its own change actions.
      UiRunChangeActions(ctx, page, radio->feature, radio->builtInFunc);
    }
  }
  UiStoreControlValue(ctx, page, check, wparam, lparam);
  if (has_row) RaiseListChanged(ctx);
  return 1;
}

int OnListSelect(DriverContext* ctx, PageDesc* page, ControlDesc* list) {
  int32_t row = -1;
  uint64_t data = 0;
  if (!SelectedRow(list, &row, &data)) return 1;
  StgApplyQuality(ctx, EntryOfRow(row, data));
  // Storing through the change also runs the list's change actions (once).
  UiApplyControlChange(ctx, page, list, static_cast<uint32_t>(data), 1);
  RaiseListChanged(ctx);
  return 1;
}

// Opens the save dialog: the button's own command when the model gives it one, else the
// dialog page directly.
void RunSaveDialog(DriverContext* ctx, PageDesc* page, ControlDesc* button, WPARAM wparam,
                   LPARAM lparam) {
  if (button->feature) {
    UiStoreControlValue(ctx, page, button, wparam, lparam);
  } else {
    UiRunSubDialog(ctx, page->window, kPageSaveUser, kModalMode);
  }
}

int OnEditButton(DriverContext* ctx, PageDesc* page, ControlDesc* button, WPARAM wparam,
                 LPARAM lparam) {
  ControlDesc* list = UiFindControl(ctx, page, kCtlList);
  int32_t row = -1;
  uint64_t data = 0;
  if (!SelectedRow(list, &row, &data) || !ctx->work) return 1;
  StgApplyQuality(ctx, EntryOfRow(row, data));
  ctx->work->sheetApplyState = 0;
  RunSaveDialog(ctx, page, button, wparam, lparam);
  if (ctx->work->sheetApplyState == 0) return 1;
  UiRunBuiltInFunc(ctx, kBuiltInPaper);
  const uint64_t picture = ItmGetShownValue(ctx, kItmId_wdmUserSetType, nullptr);
  // A picture outside the eight names no entry: nothing is saved over another one.
  if (picture < kPictureFirst || picture >= kPictureFirst + kEntries) return 1;
  const auto entry = static_cast<int32_t>(picture - kPictureFirst);
  const uint64_t shown_before = ItmGetControlShownValue(ctx, list);
  ItmSetControlShownValue(ctx, list, kShownFirst + static_cast<uint64_t>(entry));
  SetLastError(ERROR_SUCCESS);
  if (!SaveEntry(ctx, entry)) {
    // The store shows nothing itself; a refused path or a section it could not build leaves
    // no last error behind.
    DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    // The list stays on the row it had: the chosen entry was not saved.
    ItmSetControlShownValue(ctx, list, shown_before);
    UiSelectListValue(ctx, page, list);
    EnvShowSystemErrorBox(ctx, error, page->window);
    return 1;
  }
  UiSelectListValue(ctx, page, list);
  if (list->window) InvalidateRect(list->window, nullptr, TRUE);
  return 1;
}

// ---- Built-in functions ----

void SelectStoredEntry(DriverContext* ctx) {
  const int32_t entry = EntryOfStored(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr));
  if (entry < 0) return;
  PageDesc* page = UiFindPage(ctx, kPageQuality);
  ControlDesc* list = page ? UiFindControl(ctx, page, kCtlList) : nullptr;
  if (list && list->window && SendMessageW(list->window, LB_GETCURSEL, 0, 0) != entry) {
    SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  }
  if (ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) == 1) StgApplyQuality(ctx, entry);
  if (page) UiRefreshPage(ctx, page, 0);
}

void SaveStoredEntry(DriverContext* ctx) {
  if (ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) != 1) return;
  const int32_t entry = EntryOfStored(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr));
  if (entry >= 0) SaveEntry(ctx, entry);
}

}  // namespace

void PgGetQualityRowName(DriverContext* ctx, uint64_t shown, WCHAR* name, int capacity) {
  if (!name || capacity <= 0) return;
  name[0] = 0;
  if (!ctx) return;
  WCHAR key[kWorkQualityKeyChars] = {};
  UiLoadString(ctx, static_cast<UINT>(shown), key, kWorkQualityKeyChars, 0);
  if (!key[0]) return;
  QualityNameSlot* slot = SlotOf(ctx, shown);
  if (slot && SlotIsCurrent(ctx, *slot, key)) {
    VxpWcsCopy(name, static_cast<size_t>(capacity), slot->name);
    return;
  }
  if (!slot) {
    ReadEntryName(ctx, key, name, capacity);
    return;
  }
  // Stamps first: a change made while reading shows as a change at the next paint.
  slot->valid = 0;
  const FileStamp ini = StampOf(EnvGetSettingsIniPath(ctx));
  WCHAR path[kWorkPathChars] = {};
  StgReadQualityEntryPath(ctx, key, path, kWorkPathChars);
  const FileStamp file = StampOf(path);
  ReadEntryName(ctx, key, slot->name, kWorkPathChars);
  VxpWcsCopy(slot->key, kWorkQualityKeyChars, key);
  VxpWcsCopy(slot->path, kWorkPathChars, path);
  slot->iniTime = ini.time;
  slot->iniSize = ini.size;
  slot->fileTime = file.time;
  slot->fileSize = file.size;
  slot->valid = 1;
  VxpWcsCopy(name, static_cast<size_t>(capacity), slot->name);
}

int PgQualityListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !page || !control || page->dialogId != kPageQuality) return 0;
  const uint16_t id = control->controlId;
  if (message == WM_DRAWITEM) {
    if (id != kCtlList || !lparam) return 0;
    DrawRow(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    return 1;
  }
  if (message != WM_COMMAND || LOWORD(wparam) != id) return 0;
  switch (id) {
    case kCtlUseUser:
      return OnUseUserCheck(ctx, page, control, wparam, lparam);
    case kCtlList:
      return UiGetNotifyCode(wparam) == LBN_SELCHANGE ? OnListSelect(ctx, page, control) : 0;
    case kCtlEdit:
      return OnEditButton(ctx, page, control, wparam, lparam);
    default:
      return 0;
  }
}

int PgQualityListBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (number != kBuiltInSelect && number != kBuiltInDisplayName && number != kBuiltInSave)
    return 0;
  if (!ctx) return 1;
  switch (number) {
    case kBuiltInSelect:
      SelectStoredEntry(ctx);
      break;
    case kBuiltInDisplayName:
      if (const int32_t entry = DmGetUserMacroIndex(ctx); entry != -1)
        StgLoadQualityDisplayName(ctx, entry);
      break;
    default:
      SaveStoredEntry(ctx);
      break;
  }
  return 1;
}
