// The printer default section of the settings ini and its rebuild from the locked defaults.
// The passes run without the global mutex (they call the item pass directly); callers are the
// property-sheet and installer threads. Never leaves the section name in the printer-name
// buffer, and never makes a zero-filled printer-default copy the current settings.
#include "common/store/stg_default_section.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_settings_file.h"
#include "vxp/text.h"

namespace {

// The extension ranges, carried beside the plain item pass under their field names.
struct IdRange {
  uint32_t first, last;
};
constexpr IdRange kExtensionRanges[] = {{10001, 10434}, {1452, 1542}};
// Re-validated after the locked defaults stand in: the device-mode items and the ranges above.
constexpr IdRange kRederivedRanges[] = {{35, 696}, {10001, 10434}, {1452, 1542}};

bool MakeSectionName(DriverContext* ctx, WCHAR (&section)[kWorkPathChars]) {
  const WCHAR* printer = EnvGetPrinterName(ctx);
  if (!printer || !printer[0]) return false;
  return VxpFormatW(section, kWorkPathChars, u"%s%s", printer, kStgDefaultSectionSuffix) > 0;
}

// One pass over the section: the item pass with the section swapped into the printer-name
// buffer, then the extension ranges (0x8 leaves out 10001-10003).
void TransferSection(DriverContext* ctx, const WCHAR* section, const WCHAR* ini,
                     uint32_t direction) {
  {
    StgPrinterNameScope scope(ctx, section);
    if (scope.ok()) StgTransferSettingItems(ctx->printer, ini, direction, ctx);
  }
  for (const IdRange& range : kExtensionRanges) {
    StgTransferItemRange(ini, direction | kStgFileLanguageDefaults, ctx, section, range.first,
                         range.last);
  }
}

bool Usable(const DriverContext* ctx) { return ctx && ctx->work && ctx->settings; }

// The user codes, which the item pass would carry in the clear.
constexpr uint32_t kUserCodeIds[] = {kItmId_vdmUserCode, kItmId_wdmDllLogCode, kItmId_vdmLogCode,
                                     kItmId_vdmDllLogCode};

// Empties the user codes of the current settings for a scope and puts them back at its end:
// the settings ini is read by every user of the machine, so the default section carries them
// empty, as the defaults files and "LockDefaultData" do.
class UserCodesEmptied {
 public:
  explicit UserCodesEmptied(DriverContext* ctx) {
    for (size_t i = 0; i < std::size(kUserCodeIds); ++i) {
      SettingItem* row = ItmFindById(ctx, kUserCodeIds[i]);
      uint8_t* at = row ? DmGetItemAddress(ctx->settings, row) : nullptr;
      if (!at) continue;
      kept_[i].assign(at, at + ItmDescSize(row->descriptor));
      std::memset(at, 0, kept_[i].size());
      at_[i] = at;
    }
  }
  ~UserCodesEmptied() {
    for (size_t i = 0; i < std::size(kUserCodeIds); ++i) {
      if (!at_[i]) continue;
      std::memcpy(at_[i], kept_[i].data(), kept_[i].size());
      volatile uint8_t* p = kept_[i].data();  // no copy of a code outlives the scope
      for (size_t n = 0; n < kept_[i].size(); ++n) p[n] = 0;
    }
  }
  UserCodesEmptied(const UserCodesEmptied&) = delete;
  UserCodesEmptied& operator=(const UserCodesEmptied&) = delete;

 private:
  uint8_t* at_[std::size(kUserCodeIds)] = {};
  std::vector<uint8_t> kept_[std::size(kUserCodeIds)];
};

}  // namespace

int StgReadPrinterDefaults(DriverContext* ctx) {
  if (!Usable(ctx)) return 0;
  WCHAR section[kWorkPathChars] = {};
  if (!MakeSectionName(ctx, section)) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* key = ItmGetName(ctx, kItmId_vdmMachineID);
  if (!ini || !ini[0] || !key) return 0;
  // The machine id alone decides whether the section is there.
  WCHAR* value = ctx->work->scratchText;
  value[0] = 0;
  EnvIniGetString(section, key, u"", value, kWorkPathChars, ini);
  if (!value[0]) return 0;
  TransferSection(ctx, section, ini, kStgFileRead);
  return 1;
}

int StgWritePrinterDefaults(DriverContext* ctx) {
  if (!Usable(ctx)) return 0;
  WCHAR section[kWorkPathChars] = {};
  if (!MakeSectionName(ctx, section)) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  if (!ini || !ini[0]) return 0;
  UserCodesEmptied codes(ctx);
  TransferSection(ctx, section, ini, kStgFileWrite);
  return 1;
}

int StgEnsurePrinterDefaults(DriverContext* ctx) {
  if (!Usable(ctx) || !ctx->work->printerDefaultSettings) return 0;
  const uint32_t size = DmGetSettingsSize();
  auto* kept = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (!kept) return 0;
  std::memcpy(kept, ctx->settings, size);

  if (!StgReadPrinterDefaults(ctx)) {
    // Without "LockDefaultData" (a fresh printer) the copy is still zero-filled: the current
    // settings stand in rather than an image without an area header.
    if (StgReadLockDefaultData(ctx->printer, ctx)) {
      std::memcpy(ctx->settings, ctx->work->printerDefaultSettings, size);
    }
    for (const IdRange& range : kRederivedRanges) {
      StgRederiveItemRange(ctx, range.first, range.last);
    }
  }
  // After a successful read this rewrites the section just read: both stores then agree.
  std::memcpy(ctx->work->printerDefaultSettings, ctx->settings, size);
  StgWriteLockDefaultData(ctx->printer, ctx);
  StgWritePrinterDefaults(ctx);

  std::memcpy(ctx->settings, kept, size);
  EnvFreeMemory(kept);
  return 1;
}

void StgRederiveItemRange(DriverContext* ctx, uint32_t first_id, uint32_t last_id) {
  if (!Usable(ctx)) return;
  for (uint32_t id = first_id; id <= last_id && id >= first_id; ++id) {
    if (!ItmFindById(ctx, id)) continue;
    DmValidateField(id, ItmGetValue(ctx, id, nullptr), ctx);
  }
}
