// The settings stack (transactions over whole settings buffers), item-table snapshots, the
// state flag word and the per-context font-list buffer table. Owns the depth count, the extra
// levels beyond the WorkBlock's three and the font-list blocks attached to the table. Never
// pops a level that was not pushed, never drops an open level, never frees a block twice: a
// handle is removed from the table when its block is freed, so a second free finds nothing.
#include "common/items/itm_stack.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"
#include "ui64/engine/common/ui_services.h"

static_assert(kItmStackMaxDepth == kItmStackLevels + kWorkStackExtraLevels);
static_assert(kItmStateRefreshBits == kItmNotifyRefreshMask);

// The font-list blocks of one context, by handle. Handles count up from 1 and are never
// issued twice, so a stale handle cannot reach a newer block.
struct ItmFontBufferTable {
  struct Entry {
    uint32_t handle;
    void* block;
  };
  uint32_t nextHandle;
  int32_t count;
  int32_t capacity;
  Entry* entries;
};

namespace {

int32_t RowCount(const SettingItemTable* table) {
  if (!table || !table->rows) return 0;
  int32_t count = static_cast<int16_t>(table->count);
  return count > 0 ? count : 0;
}

bool HasStack(const WorkBlock* w) {
  return w->stackBuffers[0] && w->stackBuffers[1] && w->stackBuffers[2];
}

void CopyLevel(WorkBlock* w, int to, int from) {
  memcpy(w->stackBuffers[to], w->stackBuffers[from], DmGetSettingsSize());
  w->stackStates[to] = w->stackStates[from];
}

// The vdmFontTable handle a stack level holds.
uint32_t FontTableHandleIn(const DriverContext* ctx, const uint8_t* level) {
  const SettingItem* row = ItmFindById(ctx, kItmId_vdmFontTable);
  if (!row) return 0;
  const uint8_t* p = DmGetItemAddress(level, ItmDescArea(row->descriptor),
                                      static_cast<uint32_t>(row->offset), sizeof(uint32_t));
  if (!p) return 0;
  uint32_t handle;
  memcpy(&handle, p, sizeof handle);
  return handle;
}

void ForgetKeptTable(WorkBlock* w) {
  w->fontSubstKeptHandle = 0;
  w->fontSubstList = nullptr;
  w->fontSubstCount = 0;
}

ItmFontBufferTable::Entry* FindEntry(const DriverContext* ctx, uint32_t handle) {
  if (!ctx || !ctx->work || !ctx->work->fontBuffers || handle == 0) return nullptr;
  ItmFontBufferTable* t = ctx->work->fontBuffers;
  for (int32_t k = 0; k < t->count; ++k) {
    if (t->entries[k].handle == handle) return &t->entries[k];
  }
  return nullptr;
}

// Removes an entry and hands back its block.
void* RemoveEntry(DriverContext* ctx, uint32_t handle) {
  ItmFontBufferTable::Entry* e = FindEntry(ctx, handle);
  if (!e) return nullptr;
  void* block = e->block;
  ItmFontBufferTable* t = ctx->work->fontBuffers;
  *e = t->entries[t->count - 1];
  t->entries[--t->count] = {};
  if (ctx->work->fontSubstKeptHandle == handle) ForgetKeptTable(ctx->work);
  return block;
}

bool GrowTable(ItmFontBufferTable* t) {
  int32_t capacity = t->capacity ? t->capacity * 2 : 8;
  auto* entries = static_cast<ItmFontBufferTable::Entry*>(
      EnvAllocZeroed(capacity * static_cast<int32_t>(sizeof(ItmFontBufferTable::Entry))));
  if (!entries) return false;
  if (t->count) memcpy(entries, t->entries, t->count * sizeof(ItmFontBufferTable::Entry));
  EnvFreeMemory(t->entries);
  t->entries = entries;
  t->capacity = capacity;
  return true;
}

}  // namespace

// ---- Transactions ----

int ItmPushSettings(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WorkBlock* w = ctx->work;
  // Once a push is refused every deeper one is too, so the refused ones are always the
  // innermost and their pops can be matched by a count.
  if (w->stackRefused > 0 || !ctx->settings || !HasStack(w) ||
      w->stackDepth >= kItmStackMaxDepth) {
    ++w->stackRefused;
    return 0;
  }
  uint32_t size = DmGetSettingsSize();
  if (w->stackDepth >= kItmStackLevels) {
    // The oldest of the three levels moves into an extra level instead of being overwritten.
    int32_t k = w->stackDepth - kItmStackLevels;
    if (!w->stackExtra[k]) w->stackExtra[k] = static_cast<uint8_t*>(EnvAllocZeroed(size));
    if (!w->stackExtra[k]) {
      ++w->stackRefused;
      return 0;
    }
    memcpy(w->stackExtra[k], w->stackBuffers[2], size);
    w->stackExtraStates[k] = w->stackStates[2];
  }
  CopyLevel(w, 2, 1);
  CopyLevel(w, 1, 0);
  memcpy(w->stackBuffers[0], ctx->settings, size);
  w->stackStates[0] = w->stateFlags;
  ++w->stackDepth;
  UiRaiseUcfEvent(ctx, kUcfEvTransactionBegun, nullptr);
  return 1;
}

int ItmPopSettings(DriverContext* ctx, int restore) {
  if (!ctx || !ctx->work) return 0;
  WorkBlock* w = ctx->work;
  if (w->stackRefused > 0) {
    --w->stackRefused;
    return 0;
  }
  // A pop without a push would copy a zero-filled level over the settings, header included.
  if (w->stackDepth <= 0 || !HasStack(w)) return 0;
  uint32_t size = DmGetSettingsSize();
  if (restore) {
    // The settings coming back use the kept substitution table again: the table installed
    // during the transaction goes, the kept one stays where the restored settings refer to it.
    uint32_t kept = w->fontSubstKeptHandle;
    if (kept && FontTableHandleIn(ctx, w->stackBuffers[0]) == kept) {
      uint32_t current = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFontTable, nullptr));
      if (current != kept) ItmFreeFontBuffer(ctx, current);
      ForgetKeptTable(w);
    }
    if (ctx->settings) memcpy(ctx->settings, w->stackBuffers[0], size);
    w->stateFlags = w->stackStates[0];
    w->settingsChanged = 0;
    int32_t count = RowCount(ctx->itemTable);
    for (int32_t k = 0; k < count; ++k) {
      ctx->itemTable->rows[k].stateBits &= ~kItmStateChangedMask;
    }
    UiRaiseUcfEvent(ctx, kUcfEvTransactionCancelled, nullptr);
  } else if (w->stackDepth == 1 && w->fontSubstKeptHandle) {
    // Only the outermost keep settles the kept table: an outer transaction may still be
    // cancelled and bring back the settings that refer to it.
    ItmFreeFontBuffer(ctx, w->fontSubstKeptHandle);
    ForgetKeptTable(w);
  }
  CopyLevel(w, 0, 1);
  CopyLevel(w, 1, 2);
  --w->stackDepth;
  if (w->stackDepth >= kItmStackLevels) {
    int32_t k = w->stackDepth - kItmStackLevels;
    memcpy(w->stackBuffers[2], w->stackExtra[k], size);
    w->stackStates[2] = w->stackExtraStates[k];
  }
  return 1;
}

int32_t ItmGetSettingsDepth(const DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  return ctx->work->stackDepth + ctx->work->stackRefused;
}

void ItmReleaseSettingsStack(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  WorkBlock* w = ctx->work;
  for (int k = 0; k < kWorkStackExtraLevels; ++k) {
    EnvFreeMemory(w->stackExtra[k]);
    w->stackExtra[k] = nullptr;
    w->stackExtraStates[k] = 0;
  }
  w->stackDepth = 0;
  w->stackRefused = 0;
}

// ---- Item table snapshots ----

SettingItemTable* ItmSnapshotItemTable(const DriverContext* ctx) {
  if (!ctx) return nullptr;
  auto* copy = static_cast<SettingItemTable*>(EnvAllocZeroed(sizeof(SettingItemTable)));
  if (!copy) return nullptr;
  int32_t count = RowCount(ctx->itemTable);
  copy->count = count;
  if (count == 0) return copy;
  copy->rows = static_cast<SettingItem*>(
      EnvAllocZeroed(count * static_cast<int32_t>(sizeof(SettingItem))));
  if (copy->rows) memcpy(copy->rows, ctx->itemTable->rows, count * sizeof(SettingItem));
  return copy;
}

void ItmRestoreItemTable(DriverContext* ctx, SettingItemTable* snapshot) {
  if (!snapshot) return;
  if (snapshot->rows && ctx) {
    int32_t count = RowCount(ctx->itemTable);
    int32_t have = RowCount(snapshot);
    if (have < count) count = have;
    if (count > 0) memcpy(ctx->itemTable->rows, snapshot->rows, count * sizeof(SettingItem));
  }
  EnvFreeMemory(snapshot->rows);
  EnvFreeMemory(snapshot);
}

// ---- The state flag word ----

uint32_t ItmAddStateFlags(DriverContext* ctx, uint32_t bits) {
  if (!ctx || !ctx->work) return 0;
  WorkBlock* w = ctx->work;
  if (bits == 0) {
    w->stateFlags = 0;
    return 0;
  }
  if (bits & kItmStateNumberMask) w->stateFlags &= ~kItmStateNumberMask;
  w->stateFlags |= bits;
  return w->stateFlags;
}

uint32_t ItmGetStateFlags(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->stateFlags : 0;
}

void ItmClearStateFlags(DriverContext* ctx, uint32_t bits) {
  if (!ctx || !ctx->work) return;
  WorkBlock* w = ctx->work;
  w->stateFlags &= ~bits;
  if (bits < kItmStateServedOnce) return;
  // A served request of this kind must not come back with a cancel, at any depth.
  for (int k = 0; k < kItmStackLevels; ++k) w->stackStates[k] &= ~bits;
  for (int k = 0; k < kWorkStackExtraLevels; ++k) w->stackExtraStates[k] &= ~bits;
}

// ---- Font-list buffers ----

uint32_t ItmAttachFontBuffer(DriverContext* ctx, void* block) {
  if (!ctx || !ctx->work || !block) return 0;
  WorkBlock* w = ctx->work;
  if (!w->fontBuffers) {
    w->fontBuffers = static_cast<ItmFontBufferTable*>(EnvAllocZeroed(sizeof(ItmFontBufferTable)));
    if (!w->fontBuffers) return 0;
    w->fontBuffers->nextHandle = 1;
  }
  ItmFontBufferTable* t = w->fontBuffers;
  if (t->count == t->capacity && !GrowTable(t)) return 0;
  if (t->nextHandle == 0) t->nextHandle = 1;  // 0 means "no list"
  uint32_t handle = t->nextHandle++;
  t->entries[t->count++] = {handle, block};
  return handle;
}

void* ItmGetFontBuffer(const DriverContext* ctx, uint32_t handle) {
  ItmFontBufferTable::Entry* e = FindEntry(ctx, handle);
  return e ? e->block : nullptr;
}

void* ItmGetFontBufferOfItem(const DriverContext* ctx, uint32_t item_id) {
  if (item_id != kItmId_vdmFontTable && item_id != kItmId_vdmDeviceFont &&
      item_id != kItmId_vdmOptionFont) {
    return nullptr;
  }
  return ItmGetFontBuffer(ctx, static_cast<uint32_t>(ItmGetValue(ctx, item_id, nullptr)));
}

void ItmFreeFontBuffer(DriverContext* ctx, uint32_t handle) {
  EnvFreeMemory(RemoveEntry(ctx, handle));
}

void* ItmDetachFontBuffer(DriverContext* ctx, uint32_t handle) {
  return RemoveEntry(ctx, handle);
}

int ItmKeepReplacedFontTable(DriverContext* ctx, uint32_t handle, int32_t count) {
  if (!ctx || !ctx->work || handle == 0) return 0;
  WorkBlock* w = ctx->work;
  if (w->fontSubstKeptHandle) return 0;
  w->fontSubstKeptHandle = handle;
  w->fontSubstList = static_cast<FontSubstEntry*>(ItmGetFontBuffer(ctx, handle));
  w->fontSubstCount = count;
  return 1;
}

uint32_t ItmGetReplacedFontTable(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->fontSubstKeptHandle : 0;
}

void ItmFreeAllFontBuffers(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  WorkBlock* w = ctx->work;
  ItmFontBufferTable* t = w->fontBuffers;
  if (t) {
    for (int32_t k = 0; k < t->count; ++k) EnvFreeMemory(t->entries[k].block);
    EnvFreeMemory(t->entries);
    EnvFreeMemory(t);
    w->fontBuffers = nullptr;
  }
  ForgetKeptTable(w);
}
