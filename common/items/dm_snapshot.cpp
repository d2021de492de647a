// The settings snapshot: one block holding the whole SettingsBuffer and the change marks.
#include "common/items/dm_snapshot.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"

namespace {

int32_t RowCount(const DriverContext* ctx) {
  if (!ctx->itemTable || !ctx->itemTable->rows) return 0;
  // The table's count is read as a signed 16-bit number everywhere.
  const int16_t count = static_cast<int16_t>(ctx->itemTable->count);
  return count > 0 ? count : 0;
}

}  // namespace

DmSettingsSnapshot::~DmSettingsSnapshot() { Free(); }

void DmSettingsSnapshot::Free() {
  EnvFreeMemory(block_);
  block_ = nullptr;
  ctx_ = nullptr;
  rows_ = 0;
}

int DmSettingsSnapshot::Take(DriverContext* ctx) {
  Free();
  if (!ctx || !ctx->settings || !ctx->work) return 0;
  const uint32_t size = DmGetSettingsSize();
  const int32_t rows = RowCount(ctx);
  auto* block = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size) + rows));
  if (!block) return 0;
  std::memcpy(block, ctx->settings, size);
  for (int32_t i = 0; i < rows; ++i) {
    block[size + i] = static_cast<uint8_t>(ctx->itemTable->rows[i].stateBits &
                                           kItmStateChangedMask);
  }
  ctx_ = ctx;
  block_ = block;
  rows_ = rows;
  stateFlags_ = ctx->work->stateFlags;
  settingsChanged_ = ctx->work->settingsChanged;
  return 1;
}

void DmSettingsSnapshot::Restore() {
  if (!block_ || !ctx_ || !ctx_->settings || !ctx_->work) return;
  const uint32_t size = DmGetSettingsSize();
  std::memcpy(ctx_->settings, block_, size);
  // The table cannot change length under a live context; guard anyway against a swapped one.
  const int32_t rows = RowCount(ctx_) < rows_ ? RowCount(ctx_) : rows_;
  for (int32_t i = 0; i < rows; ++i) {
    SettingItem& row = ctx_->itemTable->rows[i];
    row.stateBits = (row.stateBits & ~kItmStateChangedMask) | block_[size + i];
  }
  ctx_->work->stateFlags = stateFlags_;
  ctx_->work->settingsChanged = settingsChanged_;
}
