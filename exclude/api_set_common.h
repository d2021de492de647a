// What every status set handler shares: the record-version level test, the switch shortcut,
// the trial switch-on, and the bounded readers of the caller's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"

// 1 when the handle's API level reaches the level of the record's version (the version word at
// byte 0; version 0 passes); 0 when it does not or the version is above the item's highest,
// which is refused before any table row is read. Records no last error.
int32_t ApiCheckSetLevel(DriverContext* ctx, uint32_t id, const void* record);

// 1 when the model rules would leave switch_item on with value_item := value; the settings
// are byte-for-byte as before whatever the answer. Records 100 when no copy can be made.
int32_t ApiTrySwitchOn(DriverContext* ctx, uint32_t id, uint16_t switch_item,
                       uint16_t value_item, int32_t value);

// Little-endian reads of the caller's record at a byte offset (unaligned safe).
uint32_t ApiRecordU32(const void* record, size_t offset);
int32_t ApiRecordI32(const void* record, size_t offset);
int16_t ApiRecordI16(const void* record, size_t offset);
// A caller's text field of `size` bytes copied into out (out_size bytes, NUL-terminated
// within both, whether or not the caller terminated it); the length copied.
size_t ApiRecordText(const void* record, size_t offset, size_t size, char* out, size_t out_size);
