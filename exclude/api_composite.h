// The status items whose records are larger than the common 32-byte record: their GET handlers
// and what they share. Every handler has the GET form of api_internal.h: (context, id, record or
// null, requested version) -> the record size for that version, or -1 with the handle's last
// error recorded where a code of its own applies. Handlers that change settings to read them
// (items 1 and 16) put every setting back before they return. Never hands out a password or
// the network key, never writes past the record size of the requested version, and never
// writes through an address taken from a record.
#pragma once

#include <cstdint>

#include "exclude/api_internal.h"

// ---- Capability questions of the handlers ----

// What the handlers ask of the capability items: the answer of id (with a buffer, its list).
using ApiCompositeCapsProbe = int32_t (*)(DriverContext* ctx, uint32_t id, void* buffer);
int32_t ApiCompositeAskCaps(DriverContext* ctx, uint32_t id, void* buffer);
// Replaces every capability answer the handlers see (null puts the real ones back); for tests
// of the handlers on models whose capability lists are not built.
void ApiSetCompositeCapsProbeForTest(ApiCompositeCapsProbe probe);

// ---- GET handlers ----

int32_t ApiGetPresetFile(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 1
int32_t ApiGetStoredPreset(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 56
int32_t ApiGetJobType(DriverContext* ctx, uint32_t id, void* record, int32_t version);        // 10
int32_t ApiGetUserId(DriverContext* ctx, uint32_t id, void* record, int32_t version);         // 26
int32_t ApiGetAuthentication(DriverContext* ctx, uint32_t id, void* record, int32_t version); // 59, 60
int32_t ApiGetAppStamp(DriverContext* ctx, uint32_t id, void* record, int32_t version);       // 16
int32_t ApiGetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 47
int32_t ApiGetCopyProtect(DriverContext* ctx, uint32_t id, void* record, int32_t version);    // 55
int32_t ApiGetDriverInfo(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 50
int32_t ApiGetTrayInfo(DriverContext* ctx, uint32_t id, void* record, int32_t version);       // 63
int32_t ApiGetChapter(DriverContext* ctx, uint32_t id, void* record, int32_t version);        // 67

// The core version the library reports (selector 0 of item 50): the text between "=" and the
// next "*" of the marker the library carries.
const char* ApiGetCoreVersionText();

// ---- Shared by the handler files (api_composite_common.cpp) ----

// Records code as the handle's last error and answers -1.
int32_t ApiCompositeFail(DriverContext* ctx, int32_t code);
// A u32 of the caller's record at offset (no alignment assumed); writes go through
// ApiPutRecordU32, the sizes by version through ApiCheckRecordSize (api_status_records.h).
uint32_t ApiGet32(const void* record, uint32_t offset);
// The setting's text as ANSI into out (capacity bytes, zero-filled first, always terminated,
// cut at a character boundary); its length in bytes. Empty for an item without text.
uint32_t ApiReadItemAnsi(DriverContext* ctx, uint32_t item, char* out, uint32_t capacity);
// Zero-fills the field, then copies the setting's text when its length lies in min..max
// bytes (the field holds max + 1). 1 when copied.
int32_t ApiCopyItemTextIfFits(DriverContext* ctx, uint32_t item, void* record, uint32_t offset,
                              uint32_t min, uint32_t max);
// Zero-fills the field, then copies the setting's text cut to the field (capacity bytes).
void ApiCopyItemTextCut(DriverContext* ctx, uint32_t item, void* record, uint32_t offset,
                        uint32_t capacity);
