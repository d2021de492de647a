// The presets module: its hooks and the list of the printer's presets in the settings ini.
// The list functions serve every build; the page hooks live in the user-interface library
// (ui64/pages/pg_presets_page.cpp, pg_presets_edit.cpp).
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// Names are compared in buffers of this many characters.
constexpr int kNameChars = 260;
constexpr int kKeyChars = 64;

// The key of a list item: its text (owner-drawn lists keep "PresetList<i>" as the item's
// text). Empty when the item is missing or its text does not fit.
void ReadListItemKey(const ControlDesc* list, int32_t index, WCHAR* key, int capacity) {
  key[0] = 0;
  HWND window = list ? list->window : nullptr;
  if (!window || index < 0) return;
  WCHAR name[32] = {};
  const bool list_view = GetClassNameW(window, name, 32) > 0 && VxpWcsCmp(name, WC_LISTVIEWW) == 0;
  if (list_view) {
    LVITEMW item{};
    item.iItem = index;
    item.pszText = key;
    item.cchTextMax = capacity;
    SendMessageW(window, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
  } else {
    const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0 || length >= capacity) return;
    SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(key));
  }
  key[capacity - 1] = 0;
}

}  // namespace

int PgAddPresetEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                     const WCHAR* comment) {
  if (!ctx) return 0;
  const int32_t count = StgGetPresetCount(ctx);
  // Indices past the last entry are never applied, shown or cleaned up: a 17th entry would
  // only sit in the file.
  if (count >= kStgPresetEntries) return 0;
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  WCHAR key[kKeyChars];
  const WCHAR* values[] = {path ? path : u"", name ? name : u"", comment ? comment : u""};
  for (int32_t type = kStgPresetKeyPath; type <= kStgPresetKeyComment; ++type)
    if (StgFormatPresetKey(key, kKeyChars, count, type)[0] != 0)
      EnvIniWriteString(section, key, values[type], ini);
  WCHAR text[16];
  VxpFormatW(text, 16, u"%d", count + 1);
  EnvIniWriteString(section, u"Count", text, ini);
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  return 1;
}

// The old entries' keys stay: the next appends overwrite them.
void PgClearPresetList(DriverContext* ctx) {
  if (!ctx) return;
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), u"Count", u"0", EnvGetSettingsIniPath(ctx));
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
}

int32_t PgFindPresetByName(DriverContext* ctx, const WCHAR* name, int32_t preferred) {
  if (!ctx || !name) return -1;
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const int32_t count = StgGetPresetCount(ctx);
  int32_t first = -1;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[kKeyChars];
    if (StgFormatPresetKey(key, kKeyChars, i, kStgPresetKeyName)[0] == 0) continue;
    WCHAR entry[kNameChars];
    entry[0] = 0;
    EnvIniGetString(section, key, u"", entry, kNameChars, ini);
    entry[kNameChars - 1] = 0;
    if (VxpWcsCmp(entry, name) != 0) continue;
    // The current preset wins over an earlier one of the same name.
    if (i == preferred) return i;
    if (first < 0) first = i;
  }
  return first;
}

void PgReadPresetEntryValue(DriverContext* ctx, ControlDesc* list, int32_t index, int32_t field,
                            WCHAR* text, int32_t capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (!ctx) return;
  WCHAR key[kStgPresetTextChars];
  ReadListItemKey(list, index, key, kStgPresetTextChars);
  // An item without a key names no entry (a bare "Name" key is nobody's).
  if (key[0] == 0) return;
  const WCHAR* suffix = field == 1 ? u"Name" : field == 2 ? u"Comment" : u"";
  if (!VxpWcsCat(key, kStgPresetTextChars, suffix)) return;
  EnvIniGetString(EnvGetPrinterSectionName(ctx), key, u"", text, static_cast<DWORD>(capacity),
                  EnvGetSettingsIniPath(ctx));
  text[capacity - 1] = 0;
}

// Names compare exactly, as the list shows them; a name longer than a path is cut alike in
// both entries, so two cut names still count as the same.
int32_t PgFindDuplicatePresetName(DriverContext* ctx, HWND) {
  if (!ctx) return -1;
  int32_t count = StgGetPresetCount(ctx);
  if (count > kStgPresetEntries) count = kStgPresetEntries;
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  WCHAR names[kStgPresetEntries][kNameChars];
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[64];
    names[i][0] = 0;
    if (StgFormatPresetKey(key, 64, i, kStgPresetKeyName)[0] != 0)
      EnvIniGetString(section, key, u"", names[i], kNameChars, ini);
  }
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      if (lstrcmpW(names[i], names[j]) == 0) return j;
  return -1;
}

int32_t PgReportDuplicatePresetName(DriverContext* ctx, HWND dialog) {
  const int32_t index = PgFindDuplicatePresetName(ctx, dialog);
  if (index >= 0 && dialog)
    PostMessageW(dialog, kPgMsgDuplicatePreset, static_cast<WPARAM>(index), 0);
  return index;
}
