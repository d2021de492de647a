// The saved copy of a handle's settings and the return of its quality items. The copy lives in
// the handle's ApiState and is always a whole settings buffer; items are read from it only
// through the checked area header and the item's place inside its area, never through offsets
// the image itself carries. A restore writes values without running any rule.
#include <cstring>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "exclude/api_devmode.h"

namespace {

ApiState* StateOf(const DriverContext* ctx) {
  return ctx && ctx->work ? static_cast<ApiState*>(ctx->work->apiHandleState) : nullptr;
}

// The saved copy when it is a whole settings buffer; null otherwise.
uint8_t* SavedImage(const DriverContext* ctx) {
  ApiState* state = StateOf(ctx);
  if (!state || !state->savedSettings || state->savedSettingsSize < DmGetSettingsSize()) {
    return nullptr;
  }
  return state->savedSettings;
}

bool IsQualityItem(const SettingItem& row) { return (row.stateBits & kItmStateQualityMask) != 0; }

void RestoreItem(DriverContext* ctx, SettingItem* row, const uint8_t* image) {
  if (!row || !ApiLocateItemInImage(row, image)) return;
  ItmSetItemValue(ctx, row, ApiGetQualityItemValue(ctx, row, image));
}

// Restored after the quality items, in this order, whatever their state bits say.
constexpr uint32_t kMacroItems[] = {kItmId_vdmPrintMacro, kItmId_vdmBalanceMacro,
                                    kItmId_vdmUseUserMacro};

}  // namespace

const uint8_t* ApiLocateItemInImage(const SettingItem* item, const uint8_t* image) {
  if (!item || !image) return nullptr;
  return DmGetItemAddress(image, item);
}

uint64_t ApiGetQualityItemValue(DriverContext*, const SettingItem* item, const uint8_t* image) {
  const uint8_t* p = ApiLocateItemInImage(item, image);
  if (!p) return 0;
  const uint32_t type = ItmDescType(item->descriptor);
  const uint32_t size = ItmDescSize(item->descriptor);
  if (type >= kItmTypeBit0 && type <= kItmTypeBit31) {
    const uint32_t bit = type - kItmTypeBit0;
    return bit / 8 < size ? (p[bit / 8] >> (bit % 8)) & 1u : 0;
  }
  uint32_t width = 0;
  switch (type) {
    case kItmTypeI8:
    case kItmTypeU8:
      width = 1;
      break;
    case kItmTypeI16:
    case kItmTypeU16:
      width = 2;
      break;
    case kItmTypeI32:
    case kItmTypeU32:
      width = 4;
      break;
    default:
      // Texts and blocks: the setter copies the item's bytes from here.
      return reinterpret_cast<uintptr_t>(p);
  }
  if (width > size) width = size;
  uint32_t raw = 0;
  memcpy(&raw, p, width);
  if (type == kItmTypeI8) return static_cast<uint32_t>(int32_t{static_cast<int8_t>(raw)});
  if (type == kItmTypeI16) return static_cast<uint32_t>(int32_t{static_cast<int16_t>(raw)});
  return raw;
}

int32_t ApiSaveQualityData(DriverContext* ctx) {
  uint8_t* saved = SavedImage(ctx);
  if (!saved || !ctx->settings) return 0;
  memcpy(saved, ctx->settings, DmGetSettingsSize());
  return 1;
}

int32_t ApiRestoreQualityData(DriverContext* ctx) {
  const uint8_t* saved = SavedImage(ctx);
  if (!saved || !ctx->settings || !ctx->itemTable || !ctx->itemTable->rows) return 0;
  SettingItemTable* table = ctx->itemTable;
  const int32_t count = static_cast<int16_t>(table->count);
  for (int32_t i = 0; i < count; ++i) {
    if (IsQualityItem(table->rows[i])) RestoreItem(ctx, &table->rows[i], saved);
  }
  for (uint32_t id : kMacroItems) RestoreItem(ctx, ItmFindById(ctx, id), saved);
  return 1;
}
