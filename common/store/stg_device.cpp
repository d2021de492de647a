// The device settings store: the load and save walks over the context's item table, the packed
// groups (lock bits in printer data, the action word in the settings ini), the custom media
// list, and the release of the font-list buffers. One item's encoding belongs to the item
// readers and writers; this file only decides which item goes where and when. Both walks hold
// the machine-wide mutex for their whole length; never frees a buffer twice: a buffer is
// reached only through its handle, which is forgotten when the buffer is freed.
#include "common/store/stg_device.h"

#include <cstring>
#include <initializer_list>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_locks.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_font_tables.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// The public DEVMODEW fields (indices 0-33) and the control fields at the end of area 1
// (items 697-722) are never loaded from a store.
constexpr int64_t kFirstLoadedIndex = 34;
constexpr int64_t kFirstControlIndex = kItmId_vdmIniFileName - 1;
constexpr int64_t kLastControlIndex = kItmId_vdmBidiFunc - 1;

// Context modes and creation flags of contexts that never read ini-kept items: mode 1 and the
// device-capabilities and merge contexts (the renderer's stored flag 0x20000000 does read).
constexpr uint16_t kNoIniContextMode = 1;
constexpr uint32_t kNoIniCreationFlags = 0x10000 | 0x1000000 | 0x2000000;

constexpr uint32_t kLockInfoLast = kItmId_wdmLock000Info + 15;
constexpr uint32_t kCustomMediaLast = kItmId_wdmMedia16NameCharSet;

// A run of bit items kept as one value of their common word.
struct PackedGroup {
  uint32_t first;
  uint32_t last;
  uint32_t packedType;
  int32_t store;  // the class of the members: 1 or 3 the settings ini, others printer data
  const WCHAR* valueName;
};

// The administrator's lock bits, stored only when the lock feature is built in.
constexpr PackedGroup kLockGroups[] = {
    {kItmId_vdmLockInfoLockInfo, kItmId_vdmLock000InfoBitDefault - 1, kItmTypeU32, 2,
     u"vdmLockInfo"},
    {kItmId_vdmLock000InfoBitDefault, kItmId_vdmLock001InfoBitColor - 1, kItmTypeU8, 2,
     u"vdmLock000InfoBit"},
    {kItmId_vdmLock001InfoBitColor, kItmId_vdmLock001InfoBit7, kItmTypeU8, 2,
     u"vdmLock001InfoBit"},
};
// The action word; its six old "ACT_" keys are read only when "vdmAction" is missing.
constexpr PackedGroup kActionGroup = {kItmId_vdmActionSecurity, kItmId_vdmAction15, kItmTypeU16,
                                      1, u"vdmAction"};

const PackedGroup* FindLockGroup(uint64_t id) {
  for (const PackedGroup& g : kLockGroups)
    if (id >= g.first && id <= g.last) return &g;
  return nullptr;
}

bool InRange(uint64_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

bool IsIniStore(int32_t store) { return store == 1 || store == 3; }

// The group's word seen as one item: the first member's offset and area, the group's value
// name and packed type, the store kind of the group's store. A copy, so the member's own row
// never carries the group's key.
SettingItem PackedRow(const SettingItem* row, int32_t store, uint32_t packed_type,
                      const WCHAR* value_name) {
  SettingItem group = *row;
  group.key = value_name;
  group.descriptor = (row->descriptor & ~(uint64_t{kItmTypeMask} << kItmTypeShift)) |
                     (uint64_t{packed_type & kItmTypeMask} << kItmTypeShift);
  group.storeKind = IsIniStore(store) ? kItmStoreIni : kItmStoreArea;
  return group;
}

class GlobalMutexHold {
 public:
  explicit GlobalMutexHold(DriverContext* ctx) : ctx_(ctx) { EnvLockGlobalMutex(ctx_); }
  ~GlobalMutexHold() { EnvUnlockGlobalMutex(ctx_); }
  GlobalMutexHold(const GlobalMutexHold&) = delete;
  GlobalMutexHold& operator=(const GlobalMutexHold&) = delete;

 private:
  DriverContext* ctx_;
};

bool Usable(const DriverContext* ctx) {
  return ctx && ctx->settings && ctx->work && ctx->itemTable && ctx->itemTable->rows;
}

int64_t RowCount(const DriverContext* ctx) {
  return static_cast<int16_t>(ctx->itemTable->count);
}

// Field-name mode: the modules may keep an item out of the pass; an item they keep in is
// stored from now on as an ini value under its field name (rows without one keep their key).
// false when the item is passed over.
bool TakeIntoFieldNamePass(DriverContext* ctx, uint32_t event, uint32_t mode, SettingItem* row) {
  UcfStoreItemRecord record = {mode, row, 0};
  UiRaiseUcfEvent(ctx, event, &record);
  if (record.skip == 1) return false;
  if (row->refs && row->refs->fieldName) row->key = row->refs->fieldName;
  row->storeKind = kItmStoreIni;
  return true;
}

bool ReadsIniItems(const DriverContext* ctx) {
  return ctx->work->contextMode != kNoIniContextMode &&
         (ctx->work->creationFlags & kNoIniCreationFlags) == 0;
}

// True when the item's stored form equals the saved copy's: bit items by value, the others by
// their bytes.
bool IsUnchanged(const DriverContext* ctx, const SettingItem* row) {
  if (ItmDescType(row->descriptor) >= kItmTypeBit0) {
    return ItmGetItemSavedValue(ctx, row) == ItmGetItemValue(ctx, row);
  }
  const uint8_t* now = ItmGetItemAddress(ctx, row);
  const uint8_t* saved = ItmGetSavedItemAddress(ctx, row);
  if (!now || !saved) return false;
  return memcmp(now, saved, ItmDescSize(row->descriptor)) == 0;
}

// Unchanged device items are not rewritten by a normal save of a context of mode 0.
bool SkipsUnchanged(const DriverContext* ctx, int32_t item_class, bool force) {
  return !force && ctx->work->contextMode == 0 && item_class == kStgClassDevice &&
         ctx->work->savedSettings != nullptr;
}

int ReadGroupValue(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                   const WCHAR* ini) {
  if (IsIniStore(store)) return StgReadItemFromIni(ctx, row, ini, nullptr, nullptr);
  return StgReadItemFromPrinterData(printer, ctx, row, 0, nullptr);
}

void RaiseDone(DriverContext* ctx, uint32_t event, int32_t item_class, uint32_t mode) {
  UcfStoreDoneRecord record = {static_cast<uint64_t>(static_cast<int64_t>(item_class)), mode};
  UiRaiseUcfEvent(ctx, event, &record);
}

// StgLoadPackedItemGroup with the settings ini path its caller already has.
int LoadPackedGroup(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                    uint32_t packed_type, const WCHAR* value_name, uint32_t first_id,
                    uint32_t last_id, const WCHAR* ini) {
  SettingItem word = PackedRow(row, store, packed_type, value_name);
  if (ReadGroupValue(printer, ctx, &word, store, ini)) return 1;

  // Migration: the members' old keys, then the packed value once, so the old keys are never
  // read again. A failed write leaves the old keys in charge for the next load.
  for (uint32_t id = first_id; id <= last_id; ++id) {
    SettingItem* member = ItmFindById(ctx, id);
    if (!member || !member->key) continue;
    ReadGroupValue(printer, ctx, member, store, ini);
  }
  StgSavePackedItemGroup(printer, ctx, row, store, packed_type, value_name);
  return 1;
}

}  // namespace

int StgLoadDeviceSettings(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  HANDLE printer = ctx->printer;
  StgLoadItemsByScope(printer, kStgClassAll, ctx);
  if (DmGetVdmServerClientMode(ctx) == 1) return 1;
  // The information file a bidirectional query left is taken over into printer data once,
  // and its section deleted, only when the printer data can be written.
  if (BidiIsInfoFileFlagOn(ctx) && BidiLoadInfoFile(ctx) && BidiCanWritePrinterData(ctx)) {
    StgSaveItems(printer, ctx, kStgClassDevice, kStgSaveForce | kStgModeExtensionItems);
    BidiDeleteInfoFileSection(ctx);
  }
  return 1;
}

void StgFreeFontTableBuffers(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return;
  for (uint32_t id : {kItmId_vdmDeviceFont, kItmId_vdmOptionFont, kItmId_vdmFontTable}) {
    auto handle = static_cast<uint32_t>(ItmGetValue(ctx, id, nullptr));
    if (!handle) continue;
    ItmFreeFontBuffer(ctx, handle);
    ItmSetValue(ctx, id, 0);
  }
}

int StgLoadItemsByScope(HANDLE printer, int32_t scope, DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  switch (scope) {
    case kStgClassAll:
      StgLoadItems(printer, ctx, kStgClassAll, kStgModeNormal);
      StgLoadFontTables(printer, ctx);
      break;
    case 1:
      StgLoadItems(printer, ctx, kStgClassWork, kStgModeNormal);
      StgLoadItems(printer, ctx, kStgClassDevmode, kStgModeNormal);
      break;
    case 2:
      StgLoadItems(printer, ctx, kStgClassDevice, kStgModeNormal);
      StgLoadFontTables(printer, ctx);
      break;
    default:
      break;
  }
  return 1;
}

int StgLoadItems(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t mode) {
  return StgLoadItemsFromStore(printer, ctx, item_class, mode, nullptr);
}

int StgLoadItemsFromStore(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t mode,
                          XferServiceSession* remote_source) {
  if (!Usable(ctx)) return 0;
  GlobalMutexHold hold(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const bool locks = PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) != 0;
  const bool custom_media = StgIsCustomMediaEnabled(ctx) != 0;
  const bool reads_ini = ReadsIniItems(ctx);
  SettingItem* action = nullptr;
  int special_count = 0;

  SettingItem* rows = ctx->itemTable->rows;
  const int64_t count = RowCount(ctx);
  // A load of one class (a merge loads class 1) passes over most rows: outside the field-name
  // pass, which may take any row, their class is the first thing looked at.
  const bool by_class = item_class != kStgClassAll && mode != kStgModeFieldNames;
  for (int64_t i = kFirstLoadedIndex; i < count; ++i) {
    if (by_class && static_cast<int32_t>(ItmDescArea(rows[i].descriptor)) != item_class) continue;
    if (i >= kFirstControlIndex && i <= kLastControlIndex) continue;
    SettingItem* row = &rows[i];
    if (mode == kStgModeFieldNames && !TakeIntoFieldNamePass(ctx, kUcfEvStoreLoadItem, mode, row))
      continue;
    const auto cls = static_cast<int32_t>(ItmDescArea(row->descriptor));
    if (item_class != kStgClassAll && cls != item_class) continue;
    const uint64_t id = row->id;

    // Special items are never stored: the ones the build switches on are counted, and the
    // count asks for the function permissions after the walk.
    if (InRange(id, kItmId_wdmSpecial1, kItmId_wdmSpecial1Func0 - 1)) {
      int feature = static_cast<int>(id - kItmId_wdmSpecial1);
      if (cls == kStgClassWork && CapHasBuildFeature(feature)) ++special_count;
      continue;
    }
    if (locks && InRange(id, kItmId_wdmLock000Info, kLockInfoLast)) {
      if (id == kItmId_wdmLock000Info) UiRunUcfBuiltInFunc(ctx, kUcfFuncLockRefresh);
      continue;
    }
    if (InRange(id, kItmId_wdmSpecial1Func0, kItmId_wdmSpecial2Func7)) {
      int feature = static_cast<int>(id - kItmId_wdmSpecial1Func0);
      ItmSetValue(ctx, static_cast<uint32_t>(id), CapHasBuildFeature(feature) ? 1 : 0);
      continue;
    }

    if (cls == kStgClassDevmode || cls == kStgClassWork) {
      if (row->storeKind != kItmStoreIni || !reads_ini) continue;
      if (InRange(id, kActionGroup.first, kActionGroup.last)) {
        if (id == kActionGroup.first) action = row;
        continue;
      }
      StgReadItemFromIni(ctx, row, ini, nullptr, nullptr);
    } else if (cls == kStgClassDevice && row->storeKind == kItmStoreArea) {
      const PackedGroup* group = locks ? FindLockGroup(id) : nullptr;
      if (group) {
        if (id == group->first)
          LoadPackedGroup(printer, ctx, row, group->store, group->packedType, group->valueName,
                          group->first, group->last, ini);
        continue;
      }
      if (custom_media && InRange(id, kItmId_wdmCustomMediaDataNum, kCustomMediaLast)) {
        if (id == kItmId_wdmCustomMediaDataNum) StgLoadCustomMediaList(printer, ctx);
        continue;
      }
      StgReadItemFromPrinterData(printer, ctx, row, mode, remote_source);
    } else if (cls == kStgClassDevice && row->storeKind == kItmStoreIni && reads_ini) {
      StgReadItemFromIni(ctx, row, ini, nullptr, nullptr);
    }
  }

  if (action)
    LoadPackedGroup(printer, ctx, action, kActionGroup.store, kActionGroup.packedType,
                    kActionGroup.valueName, kActionGroup.first, kActionGroup.last, ini);
  RaiseDone(ctx, kUcfEvStoreLoaded, item_class, mode);
  if (locks && ItmGetValue(ctx, kItmId_vdmLock000InfoBitDefault, nullptr))
    StgReadLockDefaultData(printer, ctx);
  if (special_count) {
    StgLoadFunctionPermissions(ctx);
    StgLoadLockEnabledState(ctx);
  }
  return 1;
}

int StgSaveItems(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t flags) {
  if (!Usable(ctx)) return 0;
  const bool force = (flags & kStgSaveForce) != 0;
  const uint32_t mode = flags & ~kStgSaveForce;
  int result = 1;
  {
    GlobalMutexHold hold(ctx);
    const WCHAR* ini = EnvGetSettingsIniPath(ctx);
    const bool locks = PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) != 0;
    const bool custom_media = StgIsCustomMediaEnabled(ctx) != 0;
    const bool skips_unchanged = SkipsUnchanged(ctx, item_class, force);
    SettingItem* action = nullptr;

    SettingItem* rows = ctx->itemTable->rows;
    for (int64_t i = 0; i < RowCount(ctx); ++i) {
      SettingItem* row = &rows[i];
      const uint64_t id = row->id;
      if ((mode & kStgModeCustomFuncs) && !InRange(id, kItmId_wdmCustomFunc0, kItmId_wdmCustomFunc31))
        continue;
      if (mode & kStgModeExtensionItems) {
        if (!StgIsExtensionFileItem(row) && !StgIsCustomMediaDataItem(ctx, row)) continue;
        if (custom_media && InRange(id, kItmId_wdmCustomMediaDataNum, kCustomMediaLast) &&
            row->storeKind != kItmStoreIni)
          continue;
      }
      if (mode == kStgModeFieldNames &&
          !TakeIntoFieldNamePass(ctx, kUcfEvStoreSaveItem, mode, row))
        continue;
      const auto cls = static_cast<int32_t>(ItmDescArea(row->descriptor));
      if (item_class != kStgClassAll && cls != item_class) continue;
      if (DmIsInValueSet(kDmSetFontListItems, static_cast<int32_t>(id))) continue;

      const PackedGroup* group = locks ? FindLockGroup(id) : nullptr;
      if (group) {
        if (id != group->first) continue;
        // The word is compared like any device item, so a second save writes nothing.
        SettingItem word = PackedRow(row, group->store, group->packedType, group->valueName);
        if (skips_unchanged && IsUnchanged(ctx, &word)) continue;
        if (!StgSavePackedItemGroup(printer, ctx, row, group->store, group->packedType,
                                    group->valueName))
          result = 0;
        continue;
      }
      // A client of a print server stores no user-code use of its own while the server keeps
      // the codes.
      if ((id == kItmId_vdmLogCodeUse || id == kItmId_vdmLogCode) && EnvIsPrinterConnection(ctx) &&
          ItmGetValue(ctx, kItmId_vdmServerLogCode, nullptr) == 0)
        continue;
      if (skips_unchanged && cls == kStgClassDevice && IsUnchanged(ctx, row)) continue;
      if (InRange(id, kActionGroup.first, kActionGroup.last)) {
        if (id == kActionGroup.first) action = row;
        continue;
      }
      if (!StgWriteItemToStore(printer, ctx, row, ini)) result = 0;
    }

    if (action && !StgSavePackedItemGroup(printer, ctx, action, kActionGroup.store,
                                          kActionGroup.packedType, kActionGroup.valueName))
      result = 0;
    if (custom_media && (mode & kStgModeExtensionItems) && !StgSaveCustomMediaList(printer, ctx))
      result = 0;
    RaiseDone(ctx, kUcfEvStoreSaved, item_class, mode);
  }
  // The work items also go to the ini under their field names, as far as the modules keep
  // them in that pass; it takes the mutex again.
  if (item_class == kStgClassWork && mode == kStgModeNormal &&
      !StgSaveItems(printer, ctx, kStgClassWork, kStgModeFieldNames))
    result = 0;
  return result;
}

int StgSaveDevmodeAndWorkItems(HANDLE printer, DriverContext* ctx) {
  int work = StgSaveItems(printer, ctx, kStgClassWork, kStgModeNormal);
  int devmode = StgSaveItems(printer, ctx, kStgClassDevmode, kStgModeNormal);
  return work && devmode;
}

int StgSaveDeviceItemsAndFonts(HANDLE printer, DriverContext* ctx) {
  int items = StgSaveItems(printer, ctx, kStgClassDevice, kStgModeNormal);
  int fonts = StgWriteFontTables(printer, ctx);
  return items && fonts;
}

int StgSaveDeviceItemsAndModelFonts(HANDLE printer, DriverContext* ctx) {
  int items = StgSaveItems(printer, ctx, kStgClassDevice, kStgModeNormal);
  int fonts = StgWriteModelFontTables(printer, ctx);
  return items && fonts;
}

int StgLoadPackedItemGroup(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                           uint32_t packed_type, const WCHAR* value_name, uint32_t first_id,
                           uint32_t last_id) {
  if (!ctx || !ctx->settings || !row || !value_name) return 0;
  return LoadPackedGroup(printer, ctx, row, store, packed_type, value_name, first_id, last_id,
                         EnvGetSettingsIniPath(ctx));
}


int StgSavePackedItemGroup(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                           uint32_t packed_type, const WCHAR* value_name) {
  if (!ctx || !ctx->settings || !row || !value_name) return 0;
  SettingItem word = PackedRow(row, store, packed_type, value_name);
  return StgWriteItemToStore(printer, ctx, &word, nullptr);
}

const WCHAR* StgGetPackedGroupName(const DriverContext* ctx, uint32_t item_id) {
  if (InRange(item_id, kActionGroup.first, kActionGroup.last)) return kActionGroup.valueName;
  const PackedGroup* group =
      PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) ? FindLockGroup(item_id) : nullptr;
  return group ? group->valueName : nullptr;
}

namespace {

// The slots of the custom media list that the context can hold: wdmCustomMediaMaxNum, never
// more than the slot table has.
int32_t CustomMediaSlots(DriverContext* ctx) {
  auto max = static_cast<int32_t>(ItmGetValue(ctx, kItmId_wdmCustomMediaMaxNum, nullptr));
  return max < 0 ? 0 : (max > kItmCustomMediaCount ? kItmCustomMediaCount : max);
}

// One record: u32 quotient at 0, u32 character set at 4, the ANSI name at 8.
void PutRecord(DriverContext* ctx, const CustomMediaEntry& slot, uint8_t* record) {
  auto quot = static_cast<uint32_t>(ItmGetValue(ctx, slot.quotItemId, nullptr));
  auto charset = static_cast<uint32_t>(ItmGetValue(ctx, slot.charSetItemId, nullptr));
  memcpy(record, &quot, 4);
  memcpy(record + 4, &charset, 4);
  SettingItem* name = ItmFindById(ctx, slot.nameItemId);
  const uint8_t* text = name ? ItmGetItemAddress(ctx, name) : nullptr;
  if (!text) return;
  size_t size = ItmDescSize(name->descriptor);
  if (size > kStgCustomMediaNameSize - 1) size = kStgCustomMediaNameSize - 1;
  memcpy(record + 8, text, size);  // the record was zeroed: the name stays terminated
}

void TakeRecord(DriverContext* ctx, const CustomMediaEntry& slot, const uint8_t* record) {
  uint32_t quot = 0;
  uint32_t charset = 0;
  memcpy(&quot, record, 4);
  memcpy(&charset, record + 4, 4);
  ItmSetValue(ctx, slot.quotItemId, quot);
  ItmSetValue(ctx, slot.charSetItemId, charset);
  SettingItem* name = ItmFindById(ctx, slot.nameItemId);
  uint8_t* text = name ? ItmGetItemAddress(ctx, name) : nullptr;
  size_t size = name ? ItmDescSize(name->descriptor) : 0;
  if (!text || size == 0) return;
  // The stored name may lack its terminator: never more than the item holds, always ended.
  size_t length = strnlen(reinterpret_cast<const char*>(record + 8), kStgCustomMediaNameSize);
  if (length > size - 1) length = size - 1;
  memset(text, 0, size);
  memcpy(text, record + 8, length);
}

}  // namespace

void StgResetCustomMediaList(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return;
  ItmSetValue(ctx, kItmId_wdmCustomMediaDataNum,
              ItmGetValue(ctx, kItmId_wdmCustomMediaMaxNum, nullptr));
  for (const CustomMediaEntry* slot = ItmGetCustomMediaTable(); slot && slot->slot; ++slot) {
    ItmSetValue(ctx, slot->quotItemId, 1);
    if (SettingItem* name = ItmFindById(ctx, slot->nameItemId)) ItmSetItemText(ctx, name, u"");
    ItmSetValue(ctx, slot->charSetItemId, 0);
  }
}

int StgLoadCustomMediaList(HANDLE printer, DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  StgResetCustomMediaList(ctx);
  uint16_t count = 0;
  if (!EnvGetPrinterData(printer, &count, sizeof(count), u"CustomMediaDataNum") || count == 0)
    return 0;
  const int32_t slots = CustomMediaSlots(ctx);
  const int32_t bytes = slots * static_cast<int32_t>(kStgCustomMediaRecordSize);
  auto* block = bytes > 0 ? static_cast<uint8_t*>(EnvAllocZeroed(bytes)) : nullptr;
  if (!block) return 0;
  int ok = EnvGetPrinterData(printer, block, static_cast<DWORD>(bytes), u"CustomMediaData");
  if (ok) {
    // A stored count beyond the slots claims slots that do not exist.
    ItmSetValue(ctx, kItmId_wdmCustomMediaDataNum, count < slots ? count : slots);
    const CustomMediaEntry* slot = ItmGetCustomMediaTable();
    for (int32_t n = 0; slot && slot->slot && n < count && n < slots; ++n, ++slot)
      TakeRecord(ctx, *slot, block + n * kStgCustomMediaRecordSize);
  }
  EnvFreeMemory(block);
  return ok ? 1 : 0;
}

int StgSaveCustomMediaList(HANDLE printer, DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  const int32_t slots = CustomMediaSlots(ctx);
  const int32_t bytes = slots * static_cast<int32_t>(kStgCustomMediaRecordSize);
  auto* block = bytes > 0 ? static_cast<uint8_t*>(EnvAllocZeroed(bytes)) : nullptr;
  if (!block) return 0;
  const CustomMediaEntry* slot = ItmGetCustomMediaTable();
  for (int32_t n = 0; slot && slot->slot && n < slots; ++n, ++slot)
    PutRecord(ctx, *slot, block + n * kStgCustomMediaRecordSize);
  auto count = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_wdmCustomMediaDataNum, nullptr));
  int ok = EnvSetPrinterDataBinary(printer, &count, sizeof(count), u"CustomMediaDataNum") &&
           EnvSetPrinterDataBinary(printer, block, static_cast<DWORD>(bytes), u"CustomMediaData");
  EnvFreeMemory(block);
  return ok ? 1 : 0;
}
