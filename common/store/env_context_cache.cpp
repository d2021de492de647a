// The context reuse cache. Owns the two tables (a context pointer and a park time per slot),
// guarded by the cache locks of env_locks.cpp: lock 1 the device-capabilities table, lock 2
// the general one. Never destroys a context while a lock is held, never holds both locks, and
// never compares tick counts other than by unsigned difference (GetTickCount wraps every 49.7
// days).
#include "common/store/env_context_cache.h"

#include <initializer_list>

#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_locks.h"
#include "common/store/env_memory.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

// Slot k and parkTimes[k] describe the same parked context. A null slot is free, and its park time
// then means nothing. The lock number also serves as the table number EnvCountCachedContexts is
// asked for.
struct CacheTable {
  int lock;
  DriverContext* slots[kEnvCacheSlots];
  uint32_t parkTimes[kEnvCacheSlots];
};

CacheTable s_devcaps = {kEnvLockDevcaps, {}, {}};
CacheTable s_general = {kEnvLockGeneral, {}, {}};

// Compares the whole word, so kEnvFlagDevcaps combined with another bit selects the general table.
// EnvParkContext picks its table by release type instead, so the two must agree for a parked
// context to be found again.
CacheTable& TableFor(uint32_t flags) { return flags == kEnvFlagDevcaps ? s_devcaps : s_general; }

// Milliseconds from then to now, right across the wrap of the tick count.
uint32_t Age(uint32_t then, uint32_t now) { return now - then; }

bool Matches(const DriverContext* ctx, HANDLE printer, const WCHAR* name, uint16_t mode,
             uint32_t flags, int32_t call_mode) {
  const WorkBlock* w = ctx->work;
  if (!w) return false;
  if (!(mode & kEnvModeReuseAnyHandle) && ctx->printer != printer) return false;
  // Only a mode word of exactly 0 may reuse without kEnvModeReuse; 0x100 has low byte 0 and is
  // still refused.
  if (mode != 0 && !(mode & kEnvModeReuse)) return false;
  if (w->creationFlags != flags) return false;
  // A stored name without a terminator inside its array is refused before VxpWcsCmp could read
  // past the end.
  if (VxpWcsNLen(w->printerName, kWorkPathChars) >= static_cast<size_t>(kWorkPathChars))
    return false;
  if (VxpWcsCmp(w->printerName, name) != 0) return false;
  // One-way rule: a merge request with call mode 2 needs a context built with 2, while other call
  // modes accept either.
  if (flags == kEnvFlagMerge && call_mode == 2 && w->callMode != 2) return false;
  // A partial context would reach a caller that asked for a full one without its model and
  // settings.
  if ((mode & kEnvModeMask) <= kEnvLastFullMode && (!ctx->settings || !ctx->modelImage))
    return false;
  return true;
}

int Collect(CacheTable& t, DriverContext** out, int all, uint32_t now) {
  EnvEnterCacheLock(t.lock);
  int n = EnvCollectExpiredContexts(t.slots, t.parkTimes, out, kEnvCacheSlots, all, now);
  EnvLeaveCacheLock(t.lock);
  return n;
}

}  // namespace

uint32_t EnvGetTickCount() { return GetTickCount(); }

// Takes no lock and drops the pointers without destroying anything, so it must run before the
// first context is parked.
void EnvInitContextCache() {
  for (CacheTable* t : {&s_devcaps, &s_general}) {
    for (int k = 0; k < kEnvCacheSlots; ++k) {
      t->slots[k] = nullptr;
      t->parkTimes[k] = 0;
    }
  }
}

DriverContext* EnvTakeCachedContext(HANDLE printer, uint16_t mode, uint32_t flags,
                                    int32_t call_mode, const PRINTER_INFO_2W* info) {
  // Must precede EnvEnterCacheLock below, because the purge takes both cache locks in turn and
  // destroys contexts.
  EnvPurgeContextCache(0);
  WCHAR* name = nullptr;
  if (info) {
    if (info->pPrinterName) {
      size_t len = VxpWcsLen(info->pPrinterName);
      // A name too long for the WorkBlock could never match, so it leaves name null and the lookup
      // ends without a context.
      if (len < static_cast<size_t>(kWorkPathChars)) {
        name = static_cast<WCHAR*>(EnvAllocZeroed(static_cast<int32_t>((len + 1) * sizeof(WCHAR))));
        if (name) VxpWcsCopy(name, len + 1, info->pPrinterName);
      }
    }
  } else {
    name = EnvDupPrinterName(printer);
  }
  if (!name) return nullptr;
  CacheTable& t = TableFor(flags);
  EnvEnterCacheLock(t.lock);
  DriverContext* found =
      EnvFindCachedContext(t.slots, kEnvCacheSlots, printer, name, mode, flags, call_mode);
  EnvLeaveCacheLock(t.lock);
  EnvFreeMemory(name);
  return found;
}

DriverContext* EnvFindCachedContext(DriverContext** table, int slots, HANDLE printer,
                                    const WCHAR* printer_name, uint16_t mode, uint32_t flags,
                                    int32_t call_mode) {
  if (!table || !printer_name) return nullptr;
  for (int k = 0; k < slots; ++k) {
    DriverContext* ctx = table[k];
    if (ctx && Matches(ctx, printer, printer_name, mode, flags, call_mode)) {
      // Clearing the slot under the caller's lock makes the taker sole owner. The park time may
      // stay stale, since a null slot is skipped and storing overwrites it.
      table[k] = nullptr;
      return ctx;
    }
  }
  return nullptr;
}

DriverContext* EnvParkContext(DriverContext* ctx, int release_type) {
  if (!ctx) return nullptr;
  if (release_type != kEnvReleasePark && release_type != kEnvReleaseParkDevcaps) return ctx;
  // An odd value of this item bars parking; the context goes back to the caller to be destroyed.
  if (ItmGetValue(ctx, kItmId_vdmBindery, nullptr) & 1) return ctx;
  uint32_t now = EnvGetTickCount();
  CacheTable& t = release_type == kEnvReleaseParkDevcaps ? s_devcaps : s_general;
  EnvEnterCacheLock(t.lock);
  DriverContext* evicted =
      EnvStoreCachedContext(ctx, t.slots, t.parkTimes, kEnvCacheSlots, now);
  EnvLeaveCacheLock(t.lock);
  return evicted;
}

DriverContext* EnvStoreCachedContext(DriverContext* ctx, DriverContext** table,
                                     uint32_t* park_times, int slots, uint32_t park_time) {
  // Without a usable table the context itself comes back, as if evicted, so the caller still
  // disposes of it.
  if (!table || !park_times || slots <= 0) return ctx;
  for (int k = 0; k < slots; ++k) {
    if (!table[k]) {
      table[k] = ctx;
      park_times[k] = park_time;
      return nullptr;
    }
  }
  // Full: the slot parked longest ago gives way (the first on equal ages).
  int oldest = 0;
  // Parking at 1000 over times 400 and 700 compares ages 600 and 300, so slot 0 is evicted.
  for (int k = 1; k < slots; ++k) {
    if (Age(park_times[k], park_time) > Age(park_times[oldest], park_time)) oldest = k;
  }
  DriverContext* evicted = table[oldest];
  table[oldest] = ctx;
  park_times[oldest] = park_time;
  return evicted;
}

int EnvCollectExpiredContexts(DriverContext** table, uint32_t* park_times, DriverContext** out,
                              int slots, int all, uint32_t now) {
  if (!table || !park_times || !out) return 0;
  int n = 0;
  for (int k = 0; k < slots; ++k) {
    if (!table[k]) continue;
    // Exactly 500 ms still stays. Across a wrap, parked at 0xFFFFFF00 and now 0x64 gives age
    // 0x164, or 356 ms, so it stays too.
    if (all || Age(park_times[k], now) > kEnvCacheLifetimeMs) {
      out[n++] = table[k];
      table[k] = nullptr;
      park_times[k] = 0;
    }
  }
  return n;
}

int EnvPurgeContextCache(int all) {
  uint32_t now = EnvGetTickCount();
  DriverContext* doomed[2 * kEnvCacheSlots] = {};
  // Both tables are emptied into one array before anything is destroyed, so no lock is held during
  // EnvDisposeContext. The second call appends after the first n entries.
  int n = Collect(s_devcaps, doomed, all, now);
  n += Collect(s_general, doomed + n, all, now);
  for (int k = 0; k < n; ++k) EnvDisposeContext(doomed[k], kEnvReleaseDestroy);
  return n;
}

int EnvCountCachedContexts(int table) {
  int n = 0;
  for (CacheTable* t : {&s_devcaps, &s_general}) {
    // A number matching neither table counts 0. For 0 the tables are locked one after the other,
    // so the sum is no single snapshot.
    if (table != 0 && table != t->lock) continue;
    EnvEnterCacheLock(t->lock);
    for (DriverContext* ctx : t->slots) n += ctx ? 1 : 0;
    EnvLeaveCacheLock(t->lock);
  }
  return n;
}
