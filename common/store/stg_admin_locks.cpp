// The administrator's setting locks. Reads the lock bits through the setting store, keeps the
// locked values and the locked defaults in printer data, and fills the function permissions
// from the permissions file. "LockDefaultData" is readable by every user of the printer: no
// secret field and no buffer reference ever goes into it or stays after reading it.
#include "common/store/stg_admin_locks.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "common/store/env_prndata.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/errors.h"
#include "vxp/registry.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

int IsOn(DriverContext* ctx, uint32_t id) {
  if (!ctx) return 0;
  return ItmGetValue(ctx, id, nullptr) != 0;
}

// One locked value in printer data: the lock bit that puts it in force, the switch item turned
// on before it, the items it sets on apply and the item it is stored from.
struct LockedValue {
  uint32_t lockBit;
  const WCHAR* name;
  uint32_t switchItem;  // 0: none
  uint32_t applyItems[2];  // 0: unused
  uint32_t storedItem;
};

// The apply and store order. Peers and stored printers rely on the names.
constexpr LockedValue kLockedValues[] = {
    {kItmId_vdmLock000InfoBitTray, u"LockTrayData", 0, {kItmId_dmDefaultSource, 0},
     kItmId_dmDefaultSource},
    {kItmId_vdmLock000InfoBitMedia, u"LockMediaData", 0, {kItmId_vdmMediaType, 0},
     kItmId_vdmMediaType},
    {kItmId_vdmLock000InfoBitPrintType, u"LockPrnMethodData", 0,
     {kItmId_vdmPrnMethod, kItmId_vdmLockPrnMethod}, kItmId_vdmLockPrnMethod},
    {kItmId_vdmLock001InfoBitColor, u"LockColorData", 0, {kItmId_dmColor, 0}, kItmId_dmColor},
    {kItmId_vdmLock000InfoBitNupKind, u"LockNUPPOSTKindData", kItmId_vdmFuncSelectNup,
     {kItmId_vdmNUPPOSTKind, 0}, kItmId_vdmNUPPOSTKind},
    {kItmId_vdmLock000InfoBitNupKind, u"LockNUPTypeData", 0, {kItmId_vdmNUPType, 0},
     kItmId_vdmNUPType},
    {kItmId_vdmLock000InfoBitDuplex, u"LockDuplexTypeData", kItmId_vdmFuncSelectDuplex,
     {kItmId_vdmDuplexType, 0}, kItmId_vdmDuplexType},
};

constexpr WCHAR kLockDefaultData[] = u"LockDefaultData";

// The build feature bit under which wdmSpecial2 carries the lock-enabled state.
constexpr int kLockEnabledFeatureBit = 1;

// Fields cleared in every "LockDefaultData" image besides the secrets no settings file carries
// (passwords, network keys): user codes, and the font-list buffer references with their counts
// (a handle means nothing in another context, and no count may claim a list that is not
// there).
constexpr uint32_t kScrubbedItems[] = {
    kItmId_vdmUserCode,     kItmId_vdmLogCode,         kItmId_vdmDllLogCode,
    kItmId_wdmDllLogCode,   kItmId_vdmFontTableNum,    kItmId_vdmFontTable,
    kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont,     kItmId_vdmOptionFontNum,
    kItmId_vdmOptionFont,   kItmId_vdmInstOptionFontNum, kItmId_vdmInstOptionFont,
};

void ScrubItem(DriverContext* ctx, uint8_t* settings, uint32_t id) {
  SettingItem* row = ItmFindById(ctx, id);
  if (!row) return;
  uint8_t* at = DmGetItemAddress(settings, row);
  if (at) std::memset(at, 0, ItmDescSize(row->descriptor));
}

void ScrubSettingsImage(DriverContext* ctx, uint8_t* settings) {
  for (uint32_t id : kStgSecretItemIds) ScrubItem(ctx, settings, id);
  for (uint32_t id : kScrubbedItems) ScrubItem(ctx, settings, id);
}

// Where the permissions come from: the permissions file and its section for this user.
constexpr int kPermPathChars = MAX_PATH + 1;
constexpr DWORD kPermSectionChars = 257;  // a user name of up to 256 characters
constexpr WCHAR kPermFileValue[] = u"UserInfomationFile";  // spelt so in installed ini files

int FindPermissionSection(DriverContext* ctx, WCHAR* file, WCHAR* section) {
  const WCHAR* defaults = EnvGetDriverDirIniPath(ctx);
  const WCHAR* printer = EnvGetPrinterName(ctx);
  if (!defaults || !*defaults || !printer) return 0;
  if (EnvIniGetString(printer, kPermFileValue, u"", file, kPermPathChars, defaults) == 0) {
    return 0;
  }
  if (!EnvExpandSystemRootPath(file, kPermPathChars)) return 0;
  WCHAR selector[32] = {};
  if (EnvIniGetString(u"Common", u"SectionName", u"", selector, 32, file) == 0) return 0;
  if (VxpWcsCmpNoCase(selector, u"User") == 0) {
    DWORD size = kPermSectionChars;
    return GetUserNameW(section, &size) ? 1 : 0;
  }
  const WCHAR* name = nullptr;
  if (VxpWcsCmpNoCase(selector, u"Driver") == 0) name = EnvGetDriverName(ctx);
  if (VxpWcsCmpNoCase(selector, u"Printer") == 0) name = printer;
  if (!name) return 0;
  return VxpWcsCopy(section, kPermSectionChars, name) ? 1 : 0;
}

}  // namespace

// ---- Lock bits ----

int StgIsAnyLockBitSet(DriverContext* ctx) {
  if (!ctx) return 0;
  for (uint32_t id = kItmId_vdmLock000InfoBitDefault; id <= kItmId_vdmLock001InfoBit7; ++id) {
    if (IsOn(ctx, id)) return 1;
  }
  return 0;
}

uint32_t StgGetVdmLockInfoLockInfo(DriverContext* ctx) {
  if (!ctx) return 0;
  return static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmLockInfoLockInfo, nullptr));
}

int StgGetVdmLock000InfoBitDefault(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitDefault);
}
int StgGetVdmLock000InfoBitTray(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitTray);
}
int StgGetVdmLock000InfoBitMedia(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitMedia);
}
int StgGetVdmLock000InfoBitNupKind(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitNupKind);
}
int StgGetVdmLock000InfoBitNupKindAll(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitNupKindAll);
}
int StgGetVdmLock000InfoBitDuplex(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitDuplex);
}
int StgGetVdmLock000InfoBitPrintType(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitPrintType);
}
int StgGetVdmLock000InfoBitResolution(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock000InfoBitResolution);
}
int StgGetVdmLock001InfoBitColor(DriverContext* ctx) {
  return IsOn(ctx, kItmId_vdmLock001InfoBitColor);
}

int StgIsOptionLocked(DriverContext* ctx, const ControlDesc* control) {
  if (!ctx || !control) return 0;
  if (!PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) || control->lockMessageId == 0) {
    return 0;
  }
  // The model's LOCK rule wins over the control's lock item: the option's own rule first,
  // then the feature's.
  if (control->feature) {
    uint64_t link = MdlImgRead<ImgFeature>(control->feature).exclusive;
    const auto* record = reinterpret_cast<const ExclusiveRecord*>(static_cast<uintptr_t>(link));
    if (record) {
      const ItemRuleEntry* entry = MdlFindItemEntry(record, control->controlId);
      if (entry && MdlImgRead<ImgItemRule>(entry).lockJudge != 0) {
        return MdlIsOptionLocked(control->feature, control->controlId, ctx) ? 1 : 0;
      }
      if (MdlImgRead<ImgExclusive>(record).lockJudge != 0) {
        return MdlIsOptionLocked(control->feature, 0, ctx) ? 1 : 0;
      }
    }
  }
  if (control->lockItemId == 0) return 0;
  return IsOn(ctx, static_cast<uint16_t>(control->lockItemId));
}

// ---- Printer data ----

int StgReadLockBitByte(HANDLE printer, uint8_t* byte, uint32_t item_id) {
  if (!byte) return 0;
  const WCHAR* name = nullptr;
  if (item_id == kItmId_vdmLock000InfoBitDefault) name = u"vdmLock000InfoBit";
  if (item_id == kItmId_vdmLock001InfoBitColor) name = u"vdmLock001InfoBit";
  if (!name) return 0;
  return EnvGetPrinterData(printer, byte, 1, name);
}

int StgApplyLockedValues(HANDLE printer, DriverContext* ctx) {
  if (!ctx) return 0;
  for (const LockedValue& lock : kLockedValues) {
    if (!IsOn(ctx, lock.lockBit)) continue;
    uint32_t value = 0;
    if (!EnvGetPrinterData(printer, &value, sizeof value, lock.name)) return 0;
    if (lock.switchItem) ItmSetValue(ctx, lock.switchItem, 1);
    for (uint32_t id : lock.applyItems) {
      if (id) ItmSetValue(ctx, id, value);
    }
  }
  if (IsOn(ctx, kItmId_vdmLock000InfoBitResolution)) {
    ItmSetValue(ctx, kItmId_vdmDstResolutionBoth,
                ItmGetValue(ctx, kItmId_vdmLockDstResolutionBoth, nullptr));
  }
  UiRunUcfBuiltInFunc(ctx, kUcfFuncLockRefresh);
  return 1;
}

int StgStoreLockedValues(HANDLE printer, DriverContext* ctx) {
  if (!ctx) return 0;
  for (const LockedValue& lock : kLockedValues) {
    if (!IsOn(ctx, lock.lockBit)) continue;
    uint32_t value = static_cast<uint32_t>(ItmGetValue(ctx, lock.storedItem, nullptr));
    if (!EnvSetPrinterDataBinary(printer, &value, sizeof value, lock.name)) return 0;
  }
  return 1;
}

int StgReadLockDefaultData(HANDLE printer, DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->work->printerDefaultSettings) return 0;
  const DWORD size = DmGetSettingsSize();
  auto* image = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (!image) return 0;
  // Only a whole image of our layout replaces the copy: a short value would leave the rest
  // of the copy from another printer, a foreign one would be read with the wrong offsets.
  DWORD type = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kLockDefaultData), &type, image, size,
                             &needed);
  int ok = rc == ERROR_SUCCESS && needed == size && DmCheckAreaHeader(image);
  if (ok) {
    ScrubSettingsImage(ctx, image);
    std::memcpy(ctx->work->printerDefaultSettings, image, size);
  }
  EnvFreeMemory(image);
  return ok ? 1 : 0;
}

int StgWriteLockDefaultData(HANDLE printer, DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->work->printerDefaultSettings) return 0;
  const DWORD size = DmGetSettingsSize();
  auto* image = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (!image) return 0;
  std::memcpy(image, ctx->work->printerDefaultSettings, size);
  // Without a good area header the secret fields cannot be found to clear: publish nothing.
  int ok = 0;
  if (DmCheckAreaHeader(image)) {
    ScrubSettingsImage(ctx, image);
    ok = EnvSetPrinterDataBinary(printer, image, size, kLockDefaultData);
  }
  EnvFreeMemory(image);
  return ok;
}

int EnvReadAuthenticationMode(HANDLE printer, uint32_t* mode) {
  if (!mode) return 0;
  return EnvGetPrinterData(printer, mode, sizeof *mode, u"AuthenticationMode");
}

// ---- Permissions and the lock-enabled state ----

void StgLoadFunctionPermissions(DriverContext* ctx) {
  if (!ctx) return;
  constexpr int kFunctions = kItmId_wdmSpecial16 - kItmId_wdmSpecial1 + 1;
  WCHAR file[kPermPathChars] = {};
  WCHAR section[kPermSectionChars] = {};
  bool found = false;
  for (int bit = 0; bit < kFunctions; ++bit) {
    uint32_t id = kItmId_wdmSpecial1 + bit;
    if (!CapHasBuildFeature(bit)) {
      ItmSetValue(ctx, id, 0);
      continue;
    }
    if (!found) {
      if (!FindPermissionSection(ctx, file, section)) {
        for (; bit < kFunctions; ++bit) ItmSetValue(ctx, kItmId_wdmSpecial1 + bit, 0);
        return;
      }
      found = true;
    }
    WCHAR key[16];
    VxpFormatW(key, 16, u"Function%d", bit + 1);
    ItmSetValue(ctx, id, EnvIniGetInt(section, key, 0, file));
  }
}

void StgLoadLockEnabledState(DriverContext* ctx) {
  if (!ctx || !CapHasBuildFeature(kLockEnabledFeatureBit)) return;
  uint32_t state = 0;
  EnvReadLockEnabledValue(&state);
  ItmSetValue(ctx, kItmId_wdmSpecial2, state);
}

int EnvReadLockEnabledValue(uint32_t* state) {
  if (!state) return 0;
  *state = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\NORVANE\\DRIVER\\SETTINGS", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return 0;
  }
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  LONG rc = RegQueryValueExW(key, u"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || size != sizeof value) return 0;
  if (value == 1) *state = 2;
  if (value == 0) *state = 1;
  return 1;
}
