// The context reuse cache: two small process-wide tables in which released contexts wait a
// short time for the next constructor call of the same printer. The device-capabilities table
// (lock 1) takes contexts released with type 4, the general table (lock 2) those released with
// type 0. Owns the tables and their park times. Never destroys a context under a table's lock,
// never holds both locks at once, and never hands a context to two callers.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PRINTER_INFO_2W;

constexpr int kEnvCacheSlots = 2;          // per table
constexpr uint32_t kEnvCacheLifetimeMs = 500;

// GetTickCount: the clock of the cache.
uint32_t EnvGetTickCount();
// Empties both tables (every slot free, every park time 0); process attach.
void EnvInitContextCache();

// A parked context for the constructor's request, taken out of its table; null when none
// matches or the printer's name cannot be had. Purges the expired contexts first.
DriverContext* EnvTakeCachedContext(HANDLE printer, uint16_t mode, uint32_t flags,
                                    int32_t call_mode, const PRINTER_INFO_2W* info);
// The first context of the table that matches, its slot cleared; or null. The caller holds
// the table's lock.
DriverContext* EnvFindCachedContext(DriverContext** table, int slots, HANDLE printer,
                                    const WCHAR* printer_name, uint16_t mode, uint32_t flags,
                                    int32_t call_mode);
// Offers a released context to its table: null when it was parked, else the context the
// caller must destroy (the given one, or one evicted to make room).
DriverContext* EnvParkContext(DriverContext* ctx, int release_type);
// Puts the context into the first free slot (null), or in place of the least recently parked
// one, which is returned. The caller holds the table's lock.
DriverContext* EnvStoreCachedContext(DriverContext* ctx, DriverContext** table,
                                     uint32_t* park_times, int slots, uint32_t park_time);
// Moves the contexts parked more than 500 ms before now (all of them with all set) into out
// (room for slots entries) and clears their slots; returns how many. The caller holds the
// table's lock.
int EnvCollectExpiredContexts(DriverContext** table, uint32_t* park_times, DriverContext** out,
                              int slots, int all, uint32_t now);
// Destroys the expired parked contexts (every parked one with all set); returns how many.
int EnvPurgeContextCache(int all);

// Parked contexts in the device-capabilities table (1), the general table (2) or both (0);
// for tests and diagnostics.
int EnvCountCachedContexts(int table);
