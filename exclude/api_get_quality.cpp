// GET handlers of resolution, the colour adjustments and load sharing, and the classification
// of the resolution feature the set, verify and get sides share. Colour values go out cut to
// 16 bits, each setting followed by its text, line and image variants.
#include "common/items/itm_ids.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "exclude/api_checks.h"
#include "exclude/api_status_records.h"
#include "ui64/engine/common/ui_services.h"

namespace {

constexpr size_t kColorOffset = offsetof(ApiColorRecord, values);

// A nonzero capsGate is a capability id that must answer before the row's item is served; 0 means
// no such condition.
struct ColorRow {
  uint16_t id;
  uint16_t field;
  uint16_t capsGate;
};

constexpr ColorRow kColorRows[] = {
    {39, kItmId_vdmColorMode, 0},
    {40, kItmId_vdmBrightness, 0},
    {41, kItmId_vdmContrast, 0},
    {42, kItmId_vdmSaturation, 0},
    {46, kItmId_vdmQualityFuncColorRevision, 0},
    {267, kItmId_vdmICMIntent, 278},
    {269, kItmId_vdmColorMatchingMode, 281},
};

// The order here fixes the order of the variant slots in both colour records.
constexpr uint32_t kObjects[3] = {kApiObjectText, kApiObjectLine, kApiObjectImage};

// Keeps the low 16 bits and reads them as signed, so a stored 0xFFFFFFF6 goes out as -10.
int16_t Stored16(DriverContext* ctx, uint16_t item) {
  return static_cast<int16_t>(ApiGetStored(ctx, item));
}

}  // namespace

// Returns 0 for a pick list with at least one option, 1 for a numeric feature with a nonzero
// stored width, and -1 for everything else.
int32_t ApiGetResolutionKind(DriverContext* ctx) {
  const uint16_t type = MdlGetFeatureType(kItmId_vdmDstResolutionW, ctx);
  if (type == kMdlUiPickOne) {
    return MdlGetOptionCount(kItmId_vdmDstResolutionW, ctx) > 0 ? 0 : -1;
  }
  if (type == kMdlUiNumeric) {
    // Only the low 16 bits count: a stored 0x10000 is treated as no resolution.
    return (ApiGetStored(ctx, kItmId_vdmDstResolutionW) & 0xFFFF) != 0 ? 1 : -1;
  }
  return -1;
}

int32_t ApiGetResolutionItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  // A size query is answered before the feature is classified, so it succeeds even where the
  // resolution itself cannot be told.
  if (!record) return kApiStatusRecordSize;
  const int32_t kind = ApiGetResolutionKind(ctx);
  if (kind == -1) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }
  if (kind == 0) {
    // A list: applications know the resolution by its row of the resolution table.
    const auto dpi = static_cast<uint16_t>(ApiGetStored(ctx, kItmId_vdmDstResolutionW));
    const uint16_t row = UiFindResolutionId(dpi, dpi);
    // No error is set here because ApiGetStatusItem has already preset VRAXAPI_ERR_FAILED, which
    // stays when a handler returns -1.
    if (row == 0) return -1;
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), row);
  } else {
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                    ApiGetStored(ctx, kItmId_vdmDstResolutionBoth));
  }
  return kApiStatusRecordSize;
}

int32_t ApiGetColorItem(DriverContext* ctx, uint32_t id, void* record, int32_t) {
  const ColorRow* row = nullptr;
  for (const ColorRow& r : kColorRows) {
    if (r.id == id) row = &r;
  }
  if (!row) return -1;
  // Tested before the null-record return, so a size query for a gated id is refused too.
  if (row->capsGate && !ApiCapsAnswers(ctx, row->capsGate)) return -1;
  if (!record) return kApiStatusRecordSize;
  ApiPutRecordI16(record, kColorOffset, Stored16(ctx, row->field));
  for (size_t i = 0; i < 3; ++i) {
    // The setting itself sits at +0, so text, line and image land at +2, +4 and +6. A field the
    // mapping returns unchanged repeats the general value.
    ApiPutRecordI16(record, kColorOffset + 2 * (i + 1),
                    Stored16(ctx, ApiMapObjectField(ctx, row->field, kObjects[i])));
  }
  return kApiStatusRecordSize;
}

int32_t ApiGetColorBalanceItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  constexpr uint16_t kChannels[3] = {kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG,
                                     kItmId_vdmColorBalanceB};
  size_t offset = offsetof(ApiColorBalanceRecord, values);
  for (const uint16_t channel : kChannels) {
    ApiPutRecordI16(record, offset, Stored16(ctx, channel));
    offset += 2;
  }
  // The offset runs on from the three general values at +0, +2 and +4: text takes +6 to +10, line
  // +12 to +16, image +18 to +22.
  for (const uint32_t object : kObjects) {
    for (const uint16_t channel : kChannels) {
      ApiPutRecordI16(record, offset, Stored16(ctx, ApiMapObjectField(ctx, channel, object)));
      offset += 2;
    }
  }
  return kApiStatusRecordSize;
}

int32_t ApiGetLoadShareItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiCopyLoadShareTable(rows);
  const auto stored = static_cast<int32_t>(ApiGetStored(ctx, kItmId_vdmLoadShare));
  // Several rows may carry the stored value; the last enabled one names it.
  for (const ApiLoadShareRow& row : rows) {
    // No break after a match, so a later row overwrites an earlier one; the value word is written
    // only when a row matches.
    if (row.enabled && row.kind == stored) {
      ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), static_cast<uint32_t>(row.apiValue));
    }
  }
  return kApiStatusRecordSize;
}
