// vraxhost: the device settings of a printer as the driver's store holds them. Builds a context
// of the interface build (which loads the stored items the way every entry point does) and
// prints each stored item by its field name. Never prints a secret. Building the context is
// the store's first load: on a fresh printer it writes the font lists and "vdmAction".
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/stg_device.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"

namespace host {
namespace {

// Where the store keeps the item, or null when it keeps it nowhere.
const char* StoreOf(const DriverContext* ctx, const SettingItem& row) {
  if (StgGetPackedGroupName(ctx, static_cast<uint32_t>(row.id))) {
    return ItmDescArea(row.descriptor) == 2 ? "printer data" : "ini";
  }
  if (!row.key) return nullptr;
  if (row.storeKind == kItmStoreIni) return "ini";
  if (row.storeKind == kItmStoreArea && ItmDescArea(row.descriptor) == 2) return "printer data";
  return nullptr;
}

}  // namespace

std::string ValueText(const DriverContext* ctx, const SettingItem& row) {
  uint32_t type = ItmDescType(row.descriptor);
  uint64_t v = ItmGetItemValue(ctx, &row);
  switch (type) {
    case kItmTypeI8:
    case kItmTypeI16:
    case kItmTypeI32:
      return std::to_string(static_cast<int32_t>(v));
    case kItmTypeU8:
    case kItmTypeU16:
    case kItmTypeU32:
      return std::to_string(static_cast<uint32_t>(v));
    default:
      break;
  }
  if (type >= kItmTypeBit0) return std::to_string(v ? 1 : 0);
  WCHAR text[1040] = {};
  if (!ItmGetItemText(ctx, &row, text, static_cast<int>(sizeof(text) / sizeof(text[0]))))
    return "(block)";
  return "\"" + Narrow(text) + "\"";
}

void PrintDeviceSettings(void* printer) {
  DriverContext* ctx = EnvCreateContextWithFlags(printer, nullptr, kEnvModeUi, kEnvFlagSession);
  if (!ctx || !ctx->itemTable || !ctx->settings) {
    std::printf("  (no context: error %lu)\n", static_cast<unsigned long>(GetLastError()));
    if (ctx) EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    return;
  }
  const auto count = static_cast<int16_t>(ctx->itemTable->count);
  for (int64_t i = 0; i < count; ++i) {
    const SettingItem& row = ctx->itemTable->rows[i];
    const char* store = StoreOf(ctx, row);
    if (!store || !row.refs || !row.refs->fieldName) continue;
    std::string name = Narrow(row.refs->fieldName);
    // Codes and passwords are texts; a number named after them (a use flag) is no secret.
    uint32_t type = ItmDescType(row.descriptor);
    bool text = type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock;
    std::string value = (text && IsSecretName(name)) ? "(hidden)" : ValueText(ctx, row);
    std::printf("  %-34s = %-20s %s\n", name.c_str(), value.c_str(), store);
  }
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

}  // namespace host
