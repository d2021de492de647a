// The administrator's setting locks: which lock bits of the lock area are in force, the locked
// values and locked defaults kept in printer data, option locks of the pages, and the function
// permissions and lock-enabled state read for the user. Never writes a secret field into
// printer data that every user can read.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct ControlDesc;

// ---- Lock bits (1 when the item is non-zero; 0 without a context) ----
// 1 when any bit of vdmLock000InfoBit or vdmLock001InfoBit is on.
int StgIsAnyLockBitSet(DriverContext* ctx);
// The lock switch (vdmLockInfoLockInfo) as stored.
uint32_t StgGetVdmLockInfoLockInfo(DriverContext* ctx);
int StgGetVdmLock000InfoBitDefault(DriverContext* ctx);
int StgGetVdmLock000InfoBitTray(DriverContext* ctx);
int StgGetVdmLock000InfoBitMedia(DriverContext* ctx);
int StgGetVdmLock000InfoBitNupKind(DriverContext* ctx);
int StgGetVdmLock000InfoBitNupKindAll(DriverContext* ctx);
int StgGetVdmLock000InfoBitDuplex(DriverContext* ctx);
int StgGetVdmLock000InfoBitPrintType(DriverContext* ctx);
// 1 when the administrator locked the resolution (vdmLock000InfoBitResolution), else 0.
int StgGetVdmLock000InfoBitResolution(DriverContext* ctx);
int StgGetVdmLock001InfoBitColor(DriverContext* ctx);

// 1 when the page control's option is locked: by the model's LOCK rule of its option or its
// feature when the model has one, else by the control's lock item. 0 for a control without a
// lock flag, a null control, or when the lock feature is not built in.
int StgIsOptionLocked(DriverContext* ctx, const ControlDesc* control);

// ---- Printer data ----
// Reads the stored lock-bit byte of item vdmLock000InfoBitDefault ("vdmLock000InfoBit") or
// vdmLock001InfoBitColor ("vdmLock001InfoBit") into *byte. 1 when read; 0 for a null buffer,
// another item id or a failed read.
int StgReadLockBitByte(HANDLE printer, uint8_t* byte, uint32_t item_id);
// Sets the items of every lock that is on from their stored locked values, in the fixed order
// tray, media, print method, colour, N-up, duplex, resolution, then refreshes the pages' locks.
// 1 when done; 0 at the first locked value that cannot be read (the locks before it stay applied).
int StgApplyLockedValues(HANDLE printer, DriverContext* ctx);
// Writes the current values of the locked items as their locked values. 1 when done; 0 at the
// first failed write.
int StgStoreLockedValues(HANDLE printer, DriverContext* ctx);
// Reads "LockDefaultData" into the context's printer-default copy, accepting only a whole
// settings image with a valid area header, and clears its secret fields and buffer references.
// 1 when read; 0 without a printer-default copy or for a missing, short or foreign value (the
// copy is then untouched).
int StgReadLockDefaultData(HANDLE printer, DriverContext* ctx);
// Writes the context's printer-default copy as "LockDefaultData", with its secret fields and
// buffer references cleared in the written image (the copy itself is untouched). 1 when
// written; 0 without a printer-default copy, for a copy without a valid area header (its
// secret fields cannot be found) or when the write fails.
int StgWriteLockDefaultData(HANDLE printer, DriverContext* ctx);
// Reads the printer's user-authentication mode ("AuthenticationMode"). 1 when read.
int EnvReadAuthenticationMode(HANDLE printer, uint32_t* mode);

// ---- Permissions and the lock-enabled state ----
// Sets the function-permission items (wdmSpecial1-16) from the permissions file named in the
// driver's defaults ini, for the user, driver or printer section it selects; an item whose build
// feature is off, and every item from the first failing step on, becomes 0.
void StgLoadFunctionPermissions(DriverContext* ctx);
// When the lock-enabled state is built in, sets it (wdmSpecial2) from the user's registry value.
void StgLoadLockEnabledState(DriverContext* ctx);
// The user's lock-enabled state: 2 when "Enabled" is 1, 1 when it is 0, else 0. 1 when the key
// opened and the value was read; 0 otherwise (*state is then 0).
int EnvReadLockEnabledValue(uint32_t* state);
