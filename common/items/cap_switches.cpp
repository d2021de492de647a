// Build and model switches. The tables below are the whole configuration of this build; code
// elsewhere asks through these functions and never copies a switch's value into a constant of
// its own, so a build with other features changes only this file.
#include "common/items/cap_switches.h"

#include "common/base/context.h"
#include "common/items/itm_store.h"

namespace {

// Only bit 7 (management service choice) is set.
constexpr uint32_t kBuildFeatureMask[kCapBuildFeatureWords] = {0x80, 0, 0, 0};

// Build flags 1-8; flag 1 enables the one-time pack installation step.
constexpr int kBuildFlags[kItmBuildFlagCount] = {1, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

int PgIsFeatureSupported(const DriverContext*, int kind, int) {
  return kind >= 0 && kind < kPgFeatureKindCount ? 1 : 0;
}

int CapHasBuildFeature(int bit) {
  if (bit < 0 || bit >= kCapBuildFeatureBits) return 0;
  return (kBuildFeatureMask[bit / 32] >> (bit % 32)) & 1u;
}

int ItmIsFeatureBit15Set() { return CapHasBuildFeature(kCapFeatureBit15); }

int CapHasModelFlag(const DriverContext* ctx, uint32_t mask) {
  if (!ctx || !ctx->work) return 0;
  return (ctx->work->modelFlags & mask) != 0 ? 1 : 0;
}

int CapIsUserCodeStoreOn() { return 0; }

int CapIsExtInterfaceOn() { return 1; }

int ItmIsBuildFlagSet(int index) {
  if (index < 1 || index > kItmBuildFlagCount) return 0;
  return kBuildFlags[index - 1];
}

void ItmSetTrayValue(int, uint32_t item_id, uint64_t value, DriverContext* ctx) {
  ItmSetValue(ctx, item_id, value);
}

int ItmUseCommonMediaMark() { return 1; }

void ItmEmptyHook(DriverContext*, uint64_t) {}
