// The settings lock module's routines that every build carries: the lock items' reset table,
// the locks carried into the preset and quality-list files, the locked copies of the stamps
// and the lock keys of a scenario bundle's companion files. Files named by an ini other users
// can write are rewritten only inside the driver's data folders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// One record of the reset table: a built-in function number and the setting it resets.
struct FuncItemPair {
  uint16_t number;
  uint16_t item;
};
static_assert(sizeof(FuncItemPair) == 4);
constexpr size_t kPgFuncItemCount = 1976;

// The static reset table, kPgFuncItemCount records and an ending record whose number is 0.
const FuncItemPair* PgGetFuncItemTable();
// The setting item of the first record with the number; 0 when none.
uint16_t PgFindFuncItem(uint16_t number);

// 1 when the settings lock is built in (or a test switched it on), else 0.
int PgIsLockFeatureOn(const DriverContext* ctx);
// Tests: 0 off, 1 on, -1 the build's answer again.
void PgTestSetLockFeature(int state);
// Tests: makes the next scratch-buffer allocations of the module fail (1) or succeed (0).
void PgTestFailLockScratch(int fail);

// The preset rule for one setting over every preset entry: with the lock bit set, the file's
// own value is kept once under "<key>Lock" and the current value written; with it clear the
// kept value comes back and "<key>Lock" goes. 1 done, 0 when the scratch buffer could not be
// had (nothing touched, noted in the driver log) or a write into a file failed (the other
// files are still done; each failure noted). A failed write leaves no value replaced without
// its kept copy and no kept copy dropped before its value is back.
int PgApplyPresetLock(DriverContext* ctx, uint32_t item_id, int locked);
// The quality-list form of the rule for one setting. 1 when the walk went over every entry, 0
// when an entry file had no vdmDstResolutionBoth value (only for that item), no scratch, or a
// write failed as above (a width or height that failed after the combined value was locked
// stays as it is).
int PgApplyQualityLock(DriverContext* ctx, uint32_t item_id, int locked);

// Writes every stored stamp into its "Stamp<n><code>Lock" section of the settings ini inside a
// settings transaction (the settings come back afterwards). 1 done, 0 without a context.
int PgSaveStampLocks(DriverContext* ctx);
// Deletes every stored stamp's "Lock" section.
int PgClearStampLocks(DriverContext* ctx);
// Loads stamp index from its "Lock" section and selects it (vdmWmID). The loader's answer.
int PgLoadStampLock(DriverContext* ctx, int32_t index);

// The companion file of a scenario bundle for entry index: the index character and the
// extension replaced ("vsd"), for "vsq" also the six base-36 characters before the index
// stepped up by one. 0, with an empty buffer, for a name too short to hold them, an index
// without an index character (36 and above) or a result that does not fit.
int PgMakeLockCompanionName(const WCHAR* bundle, uint32_t index, int quality, WCHAR* buffer,
                            size_t capacity);
// Deletes "<item name>Lock" from the section of file.
void PgDeleteLockKey(DriverContext* ctx, const WCHAR* file, const WCHAR* section,
                     uint32_t item_id);
// The "Lock" keys of every locked group in the bundle's preset / quality companions.
int PgDeleteVsdLockKeys(DriverContext* ctx, const WCHAR* bundle);
int PgDeleteVsqLockKeys(DriverContext* ctx, const WCHAR* bundle);
