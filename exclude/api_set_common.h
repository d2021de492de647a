// What every status set handler shares: the record-version level test, the switch shortcut,
// the value check, the trial switch-on, the bounded readers of the caller's record and the
// last-error codes the handlers record. Keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"

// Last-error codes of the set handlers, besides the frame's (vraxapi.h): 7 refused is left by
// the core when a handler records nothing.
constexpr int32_t kApiErrFontMissing = 8;    // the named font is not installed
constexpr int32_t kApiErrBadFile = 10;       // no such file, not absolute, or the wrong kind
constexpr int32_t kApiErrBadChar = 11;       // a text holds a character that is not allowed
constexpr int32_t kApiErrLevelCommand = 12;  // the command is not offered at this level
constexpr int32_t kApiErrNotAdmin = 14;      // the caller lacks administrator rights
constexpr int32_t kApiErrConflict = 15;      // the value conflicts with a current setting
constexpr int32_t kApiErrInternal = 100;     // no memory, or an internal lookup failed

// Where the common 32-byte record carries the requested switch value.
constexpr size_t kApiSwitchOffset = 28;

// 1 when the handle's API level reaches the level of the record's version (the version word at
// byte 0; version 0 passes); 0 when it does not or the version is above the item's highest,
// which is refused before any table row is read. 1 for an item with one record version; 0 for
// a null record. Records no last error.
int32_t ApiCheckSetLevel(DriverContext* ctx, uint32_t id, const void* record);

// The value check: 1 when DmIsFieldValueValid accepts value for item (greyed options pass),
// else 0.
int32_t ApiIsValueAccepted(DriverContext* ctx, uint16_t item, uint64_t value);

// The switch shortcut: when the record asks for switch value 0 (byte 28) the switch is
// written 0 and 1 is returned (the handler then succeeds without reading more); else 0.
int32_t ApiSwitchOffShortcut(DriverContext* ctx, const void* record, uint16_t switch_item);

// 1 when the model rules would leave switch_item on with value_item := value; the settings
// are byte-for-byte as before whatever the answer. Records 100 when no copy can be made.
int32_t ApiTrySwitchOn(DriverContext* ctx, uint32_t id, uint16_t switch_item,
                       uint16_t value_item, int32_t value);

// Little-endian reads of the caller's record at a byte offset (unaligned safe); 0 for a null
// record.
uint32_t ApiRecordU32(const void* record, size_t offset);
int32_t ApiRecordI32(const void* record, size_t offset);
int16_t ApiRecordI16(const void* record, size_t offset);
// A caller's text field of `size` bytes copied into out (out_size bytes, NUL-terminated
// within both, whether or not the caller terminated it); the length copied.
size_t ApiRecordText(const void* record, size_t offset, size_t size, char* out, size_t out_size);

// Writes an ANSI text into a text item: the store copies the item's whole size from the address
// it is given, so the text is first put in a zero-filled buffer of that size (cut one short of
// it). 1 written, 0 for an unknown item, a null text or no memory.
int32_t ApiWriteItemAnsi(DriverContext* ctx, uint16_t item, const char* text);
