// The settings stack, item-table snapshots, the context's state flag word and the font-list
// buffer handles. A property-page change is tried inside a transaction: push, let the store,
// rules and modules change what they will, then keep or cancel; a cancel brings every setting
// back byte for byte and forgets the change marks. Owns the transaction levels and their saved
// state words (in the WorkBlock), the depth count, and the per-context table through which the
// 32-bit font-list items refer to their 64-bit buffers. Never drops a level silently, never
// pops what was never pushed, never frees a font-list buffer twice.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;
struct SettingItemTable;

// The three levels kept in the WorkBlock; deeper transactions spill into extra levels up to
// the limit, beyond which a push is refused.
constexpr int32_t kItmStackLevels = 3;
constexpr int32_t kItmStackMaxDepth = 64;

// The state flag word: the low 16 bits carry the number of the current request (as a rule a
// control id), the high bits are requests. Item writes raise the refresh bits; bits 28-31 are
// requests that a cancel must not bring back once served.
constexpr uint32_t kItmStateNumberMask = 0xFFFF;
constexpr uint32_t kItmStateRefreshBits = 0x11F0000;
constexpr uint32_t kItmStateServedOnce = 0x10000000;

// ---- Transactions ----
// Begins a transaction: the current settings and state word become the innermost level, and
// event 26 goes to the feature modules. Returns 1, or 0 when the push was refused (no
// settings or stack, depth limit, out of memory); a refused push is still counted so that its
// pop does nothing.
int ItmPushSettings(DriverContext* ctx);
// Ends the innermost transaction: restore non-zero cancels it (settings and state word back,
// change marks cleared, event 27), 0 keeps its result. Font-list buffers replaced during the
// transaction are settled (the new one freed on a cancel, the replaced one on the outermost
// keep). Returns 1 when a level was popped, 0 when no transaction was open (nothing changes)
// or the transaction's push had been refused.
int ItmPopSettings(DriverContext* ctx, int restore);
// The number of open transactions, refused ones included.
int32_t ItmGetSettingsDepth(const DriverContext* ctx);
// Frees the extra levels of a context being destroyed (the three WorkBlock levels belong to
// its constructor) and resets the depth.
void ItmReleaseSettingsStack(DriverContext* ctx);

// ---- Item table snapshots ----
// A new copy of the context's item table (own header, copies of all rows), zero-filled
// allocations; null when the header cannot be allocated, rows null when only they cannot.
SettingItemTable* ItmSnapshotItemTable(const DriverContext* ctx);
// Copies the snapshot's rows back over the context's rows and frees the snapshot. Null does
// nothing; a snapshot without rows is only freed.
void ItmRestoreItemTable(DriverContext* ctx, SettingItemTable* snapshot);

// ---- The state flag word ----
// 0 clears the word; bits with any of the low 16 bits replace the number first; then the bits
// are ORed in. Returns the new word (0 without a WorkBlock).
uint32_t ItmAddStateFlags(DriverContext* ctx, uint32_t bits);
uint32_t ItmGetStateFlags(const DriverContext* ctx);
// Clears the bits in the word; bits of 0x10000000 or more are cleared in the saved words of
// every open level too.
void ItmClearStateFlags(DriverContext* ctx, uint32_t bits);

// ---- Font-list buffers ----
// The font-list items hold a 32-bit handle, never an address. A handle is unique for the
// life of the context (never reused), so a stale handle left in a stack level or a copy can
// only resolve to null, never to another list.

// Takes ownership of a block (from EnvAllocZeroed) and returns its handle; 0 for a null block
// or when the table cannot grow (the block then stays the caller's to free).
uint32_t ItmAttachFontBuffer(DriverContext* ctx, void* block);
// The block of a handle; null for 0, an unknown or freed handle.
void* ItmGetFontBuffer(const DriverContext* ctx, uint32_t handle);
// The block that the item (10005, 10007, 10009) of the current settings refers to.
void* ItmGetFontBufferOfItem(const DriverContext* ctx, uint32_t item_id);
// Frees the block of a handle once; later calls with the same handle do nothing.
void ItmFreeFontBuffer(DriverContext* ctx, uint32_t handle);
// Gives the block back to the caller without freeing it (the handle becomes unknown); for a
// release that leaves the current settings' lists to its caller.
void* ItmDetachFontBuffer(DriverContext* ctx, uint32_t handle);
// The font substitution table that the first StgSetFontSubstList of a context replaced:
// remembers the handle (and count and block in the WorkBlock) unless one is kept already.
// Returns 1 when it was kept now, 0 when one was kept before or there is no WorkBlock.
int ItmKeepReplacedFontTable(DriverContext* ctx, uint32_t handle, int32_t count);
// The handle of the kept table, 0 for none.
uint32_t ItmGetReplacedFontTable(const DriverContext* ctx);
// Frees every block still attached (the kept table included) and the table itself; for the
// context's destruction, which must not free the WorkBlock's fontSubstList on its own.
void ItmFreeAllFontBuffers(DriverContext* ctx);
