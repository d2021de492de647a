// The status records the set, verify and get handlers share, the record-version tables of the
// items with more than one record version, and the GET handlers of the plain status items.
// A record lies in the caller's memory and may be misaligned: it is written only through
// ApiPutRecordU32 / ApiPutRecordI16 at the offsets below, never through a typed pointer, and
// never past the size of the version the caller asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exclude/api_composite.h"
#include "exclude/api_internal.h"
#include "vraxapi_status.h"

// ---- Records ----

// The common 32-byte record.
struct ApiStatusRecord {
  uint32_t version;      // 0
  uint32_t value;        // 4: the item's main value
  uint32_t value2;       // 8
  uint32_t value3;       // 12
  uint32_t value4;       // 16
  uint32_t unused[2];    // 20
  uint32_t switchValue;  // 28: on/off setting of the item's function
};
static_assert(sizeof(ApiStatusRecord) == sizeof(VRAXAPI_STATUS_RECORD));
static_assert(offsetof(ApiStatusRecord, value) == offsetof(VRAXAPI_STATUS_RECORD, value));
static_assert(offsetof(ApiStatusRecord, value2) == offsetof(VRAXAPI_STATUS_RECORD, value2));
static_assert(offsetof(ApiStatusRecord, value3) == offsetof(VRAXAPI_STATUS_RECORD, value3));
static_assert(offsetof(ApiStatusRecord, value4) == offsetof(VRAXAPI_STATUS_RECORD, value4));
static_assert(offsetof(ApiStatusRecord, switchValue) ==
              offsetof(VRAXAPI_STATUS_RECORD, switchValue));

// A colour setting and its text, line and image variants, each cut to 16 bits.
struct ApiColorRecord {
  uint32_t version;    // 0
  uint32_t unused;     // 4
  int16_t values[4];   // 8: the setting, then objects 0 text, 1 line, 2 image
  uint8_t unused2[16];  // 16
};
static_assert(sizeof(ApiColorRecord) == sizeof(VRAXAPI_COLOR_RECORD));
static_assert(offsetof(ApiColorRecord, values) == offsetof(VRAXAPI_COLOR_RECORD, value));

// Red, green and blue, then the three for text, line and image objects.
struct ApiColorBalanceRecord {
  uint32_t version;       // 0
  uint32_t unused;        // 4
  int16_t values[4][3];   // 8: [setting, text, line, image][red, green, blue]
};
static_assert(sizeof(ApiColorBalanceRecord) == sizeof(VRAXAPI_COLOR_BALANCE_RECORD));
static_assert(offsetof(ApiColorBalanceRecord, values) ==
              offsetof(VRAXAPI_COLOR_BALANCE_RECORD, red));

constexpr int32_t kApiStatusRecordSize = VRAXAPI_STATUS_RECORD_SIZE;

// Bounded little-endian writes into a caller's record (record not null).
void ApiPutRecordU32(void* record, size_t offset, uint32_t value);
void ApiPutRecordI16(void* record, size_t offset, int16_t value);

// ---- Record versions ----

// One row of an item's version table, indexed by the record version; row 0 is {0, 0}.
struct ApiRecordVersionRow {
  uint32_t size;      // record size in bytes
  int32_t minLevel;   // the lowest API level that offers the version
};

// The version table of a status id and its row count (highest version + 1); null with 0 rows
// for an item with a single record version.
const ApiRecordVersionRow* ApiFindRecordVersionTable(uint32_t id, uint32_t* rows);

// 0 when requested is 0 or the highest version, 1 when it is lower, 2 when it is higher.
int32_t ApiCompareRecordVersion(uint32_t id, uint32_t highest, uint32_t requested);

// The size-table check the GET handlers of versioned items run first: the record size of the
// requested version (0 stands for version 1), or -1 with last error 6 when the level in use is
// below the version's level or the item has no such version.
int32_t ApiCheckRecordSize(DriverContext* ctx, uint32_t id, int32_t version);

// The version a handler fills for a requested version: 0 stands for 1.
inline int32_t ApiEffectiveVersion(int32_t version) { return version == 0 ? 1 : version; }

// ---- Shared by the GET handlers ----

// The stored value of a setting item, cut to 32 bits.
uint32_t ApiGetStored(const DriverContext* ctx, uint16_t item);
// 1 when the capability answers (neither 0 nor -1); asked as an application would, with the
// context's printer handle put back afterwards.
int32_t ApiCapsAnswers(DriverContext* ctx, uint32_t caps_id);
// A length in dots of the 1200-dpi grid as tenths of a millimetre, rounded away from 0.
int32_t ApiDotsToTenthsMm(int32_t dots);

// The kind of the resolution feature (vdmDstResolutionW): 0 a pick-one list with options,
// 1 numeric with a current resolution, -1 otherwise (no node, a list without options, a
// numeric feature at 0, any other type).
int32_t ApiGetResolutionKind(DriverContext* ctx);

// ---- GET handlers (context, id, record or null, requested version) -> size or -1 ----

// Items read from a row of one table: the values at bytes 4 to 16, the switch at byte 28 and
// the capability (or driver-ini feature bit) that gates them (api_get_items.cpp).
int32_t ApiGetPlainItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);
int32_t ApiGetNupItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);       // 14
int32_t ApiGetDuplexItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);    // 15
int32_t ApiGetStampIdItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 17
int32_t ApiGetShiftItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 18
int32_t ApiGetSortItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);      // 19
int32_t ApiGetAuthModeItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);  // 54
int32_t ApiGetPreviewItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 57
int32_t ApiGetIndexRotationItem(DriverContext* ctx, uint32_t id, void* record,
                                int32_t version);                                           // 62
int32_t ApiGetBackCoverItem(DriverContext* ctx, uint32_t id, void* record, int32_t version); // 64
int32_t ApiGetReverseCoverItem(DriverContext* ctx, uint32_t id, void* record,
                               int32_t version);                                            // 65
int32_t ApiGetCreepItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 71
int32_t ApiGetFoldingItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 79
int32_t ApiGetMacroItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 262

// Paper and layout (api_get_paper.cpp).
int32_t ApiGetPaperSizeItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);  // 7
int32_t ApiGetOutPaperItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 8
int32_t ApiGetScaleItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);     // 11
int32_t ApiGetRotationItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);  // 28

// Resolution, colour and load share (api_get_quality.cpp).
int32_t ApiGetResolutionItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);  // 34
// 39-42, 46, 267 (capability 278), 269 (capability 281).
int32_t ApiGetColorItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);
int32_t ApiGetColorBalanceItem(DriverContext* ctx, uint32_t id, void* record,
                               int32_t version);                                              // 43
int32_t ApiGetLoadShareItem(DriverContext* ctx, uint32_t id, void* record, int32_t version);   // 61

// The GET handler of every status id built here, by id; the status table takes its GET
// column from it. The composite items' handlers live with their records.
struct ApiGetHandlerRow {
  uint32_t id;
  ApiGetHandler get;
};
inline constexpr ApiGetHandlerRow kApiGetHandlers[] = {
    {2, ApiGetPlainItem},       {3, ApiGetPlainItem},         {4, ApiGetPlainItem},
    {5, ApiGetPlainItem},       {6, ApiGetPlainItem},         {7, ApiGetPaperSizeItem},
    {8, ApiGetOutPaperItem},    {9, ApiGetPlainItem},         {11, ApiGetScaleItem},
    {12, ApiGetPlainItem},      {13, ApiGetPlainItem},        {14, ApiGetNupItem},
    {15, ApiGetDuplexItem},     {17, ApiGetStampIdItem},      {18, ApiGetShiftItem},
    {19, ApiGetSortItem},       {20, ApiGetPlainItem},        {21, ApiGetPlainItem},
    {22, ApiGetPlainItem},      {23, ApiGetPlainItem},        {24, ApiGetPlainItem},
    {25, ApiGetPlainItem},      {27, ApiGetPlainItem},        {28, ApiGetRotationItem},
    {29, ApiGetPlainItem},      {30, ApiGetPlainItem},        {31, ApiGetPlainItem},
    {32, ApiGetPlainItem},      {33, ApiGetPlainItem},        {34, ApiGetResolutionItem},
    {35, ApiGetPlainItem},      {38, ApiGetPlainItem},        {39, ApiGetColorItem},
    {40, ApiGetColorItem},      {41, ApiGetColorItem},        {42, ApiGetColorItem},
    {43, ApiGetColorBalanceItem}, {45, ApiGetPlainItem},      {46, ApiGetColorItem},
    {48, ApiGetPlainItem},      {49, ApiGetPlainItem},        {51, ApiGetPlainItem},
    {52, ApiGetPlainItem},      {53, ApiGetPlainItem},        {54, ApiGetAuthModeItem},
    {57, ApiGetPreviewItem},    {58, ApiGetPlainItem},        {61, ApiGetLoadShareItem},
    {62, ApiGetIndexRotationItem}, {64, ApiGetBackCoverItem}, {65, ApiGetReverseCoverItem},
    {66, ApiGetPlainItem},      {68, ApiGetPlainItem},        {69, ApiGetPlainItem},
    {70, ApiGetPlainItem},      {71, ApiGetCreepItem},        {72, ApiGetPlainItem},
    {73, ApiGetPlainItem},      {74, ApiGetPlainItem},        {75, ApiGetPlainItem},
    {76, ApiGetPlainItem},      {77, ApiGetPlainItem},        {78, ApiGetPlainItem},
    {79, ApiGetFoldingItem},    {257, ApiGetPlainItem},       {262, ApiGetMacroItem},
    {264, ApiGetPlainItem},     {265, ApiGetPlainItem},       {266, ApiGetPlainItem},
    {267, ApiGetColorItem},     {268, ApiGetPlainItem},       {269, ApiGetColorItem},
};

// The items whose records are composite (api_composite_*.cpp).
inline constexpr ApiGetHandlerRow kApiCompositeGetHandlers[] = {
    {1, ApiGetPresetFile},      {10, ApiGetJobType},          {16, ApiGetAppStamp},
    {26, ApiGetUserId},         {47, ApiGetHeaderFooter},     {50, ApiGetDriverInfo},
    {55, ApiGetCopyProtect},    {56, ApiGetStoredPreset},     {59, ApiGetAuthentication},
    {60, ApiGetAuthentication}, {63, ApiGetTrayInfo},         {67, ApiGetChapter},
};

// The handler of id from the list above, else fallback.
constexpr ApiGetHandler ApiGetHandlerOf(uint32_t id, ApiGetHandler fallback) {
  for (const ApiGetHandlerRow& row : kApiGetHandlers) {
    if (row.id == id) return row.get;
  }
  for (const ApiGetHandlerRow& row : kApiCompositeGetHandlers) {
    if (row.id == id) return row.get;
  }
  return fallback;
}
// The plain handler of id, null for a composite id or one without a handler.
inline ApiGetHandler ApiFindPlainGetHandler(uint32_t id) {
  for (const ApiGetHandlerRow& row : kApiGetHandlers) {
    if (row.id == id) return row.get;
  }
  return nullptr;
}
