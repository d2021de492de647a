// GET handlers of the paper and layout items: document paper, output paper, scale and paper
// rotation. Custom sizes are told in the user's display unit; the record's version decides
// which of the later fields are written, and the level in use which versions exist.
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_units.h"
#include "exclude/api_checks.h"
#include "exclude/api_status_records.h"

namespace {

constexpr int32_t kPaperUserSize = 256;       // typed custom size
constexpr int32_t kPaperStoredFirst = 384;    // stored custom sizes 384-393
constexpr int32_t kPaperStoredLast = 393;
constexpr int32_t kPaperPrintSize = 448;      // custom print size of the output paper
constexpr int32_t kPaperSameAsSource = 1024;  // output paper = document paper

constexpr size_t kWidthOffset = offsetof(ApiStatusRecord, value2);
constexpr size_t kLengthOffset = offsetof(ApiStatusRecord, value3);
constexpr size_t kOrientOffset = offsetof(ApiStatusRecord, value4);

bool IsStoredCustom(int32_t paper) {
  return paper >= kPaperStoredFirst && paper <= kPaperStoredLast;
}

int32_t PaperOf(DriverContext* ctx, uint16_t item) {
  return static_cast<int32_t>(static_cast<int16_t>(ApiGetStored(ctx, item)));
}

// Width and length of the items' shown values (dots) in the display unit.
void PutShownSize(DriverContext* ctx, void* record, uint16_t width, uint16_t length) {
  ApiPutRecordU32(record, kWidthOffset, static_cast<uint32_t>(ItmGetDisplayLength(ctx, width, 0)));
  ApiPutRecordU32(record, kLengthOffset,
                  static_cast<uint32_t>(ItmGetDisplayLength(ctx, length, 0)));
}

// The custom size of the document paper, when the custom size overrides the paper's own.
void PutSourceCustomSize(DriverContext* ctx, void* record, int32_t paper, bool shown) {
  if (ApiGetStored(ctx, kItmId_vdmFuncSelectFreeShortOver) == 0) return;
  if (paper == kPaperUserSize) {
    if (shown) {
      PutShownSize(ctx, record, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPaperFreeSizeLength);
    } else {
      const auto width = static_cast<int32_t>(ApiGetStored(ctx, kItmId_vdmPaperFreeSizeWidth));
      const auto length = static_cast<int32_t>(ApiGetStored(ctx, kItmId_vdmPaperFreeSizeLength));
      ApiPutRecordU32(record, kWidthOffset,
                      static_cast<uint32_t>(ItmGetDisplayLength(ctx, 0, width)));
      ApiPutRecordU32(record, kLengthOffset,
                      static_cast<uint32_t>(ItmGetDisplayLength(ctx, 0, length)));
    }
  } else if (IsStoredCustom(paper)) {
    PutShownSize(ctx, record, kItmId_wdmFreeSizeWidth, kItmId_wdmFreeSizeLength);
  }
}

}  // namespace

int32_t ApiGetPaperSizeItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size == -1 || !record) return size;
  const int32_t paper = PaperOf(ctx, kItmId_dmPaperSize);
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), ApiGetStored(ctx, kItmId_dmPaperSize));
  ApiPutRecordU32(record, kWidthOffset, ApiGetStored(ctx, kItmId_dmPaperWidth));
  ApiPutRecordU32(record, kLengthOffset, ApiGetStored(ctx, kItmId_dmPaperLength));
  ApiPutRecordU32(record, kOrientOffset, 0);
  PutSourceCustomSize(ctx, record, paper, false);
  if (ApiEffectiveVersion(version) >= 2) {
    if (paper == kPaperUserSize) {
      ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_vdmPaperFreeSizeOrient));
    } else if (IsStoredCustom(paper)) {
      ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_wdmSrcFreeSizeOrient));
    }
  }
  return size;
}

int32_t ApiGetOutPaperItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size == -1 || !record) return size;
  const int32_t wanted = ApiEffectiveVersion(version);
  const int32_t out = PaperOf(ctx, kItmId_vdmOutPaperSize);
  // The print size has no meaning in a version-1 record.
  if (out == kPaperPrintSize && wanted < 2) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_VERSION);
    return -1;
  }
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                  ApiGetStored(ctx, kItmId_vdmOutPaperSize));
  ApiPutRecordU32(record, kOrientOffset, 0);
  if (wanted < 2) return size;

  if (out == kPaperSameAsSource) {
    ApiPutRecordU32(record, kWidthOffset, ApiGetStored(ctx, kItmId_dmPaperWidth));
    ApiPutRecordU32(record, kLengthOffset, ApiGetStored(ctx, kItmId_dmPaperLength));
    PutSourceCustomSize(ctx, record, PaperOf(ctx, kItmId_dmPaperSize), true);
  } else if (out == kPaperPrintSize) {
    PutShownSize(ctx, record, kItmId_vdmPrintFreeSizeWidth, kItmId_vdmPrintFreeSizeLength);
    if (wanted >= 3) {
      ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_vdmPrintFreeSizeOrient));
    }
  } else if (DmIsFreeSizePaper(out, ctx)) {
    PutShownSize(ctx, record, kItmId_wdmFreeSizeWidth, kItmId_wdmFreeSizeLength);
    if (wanted >= 3) {
      ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_wdmFreeSizeOrient));
    }
  } else {
    int32_t dims[2] = {0, 0};
    CapGetPaperDimensions(ctx, dims, kItmId_vdmOutPaperSize);
    ApiPutRecordU32(record, kWidthOffset, static_cast<uint32_t>(dims[0]));
    ApiPutRecordU32(record, kLengthOffset, static_cast<uint32_t>(dims[1]));
  }
  return size;
}

int32_t ApiGetScaleItem(DriverContext* ctx, uint32_t, void* record, int32_t version) {
  // Every level answers both versions of this item: no size-table check.
  if (!record) return kApiStatusRecordSize;
  const uint32_t type = ApiGetStored(ctx, kItmId_vdmScaleType);
  // Fit to paper: the scales are only current once the paper geometry has been worked out.
  if (type == kDmScaleTypeFit) DmApplyPaperChange(ctx, kDmPaperChangeGeometry);
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), type);
  ApiPutRecordU32(record, kWidthOffset, ApiGetStored(ctx, kItmId_vdmScaleH));
  ApiPutRecordU32(record, kLengthOffset, ApiGetStored(ctx, kItmId_vdmScaleV));
  if (ApiEffectiveVersion(version) >= 2) {
    ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_vdmScaleCentering));
  }
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, switchValue),
                  ApiGetStored(ctx, kItmId_vdmFuncSelectScale));
  return kApiStatusRecordSize;
}

int32_t ApiGetRotationItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  if (ApiCheckRecordSize(ctx, id, version) == -1) return -1;
  if (!record) return kApiStatusRecordSize;
  const int32_t wanted = ApiEffectiveVersion(version);
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                  ApiGetStored(ctx, kItmId_vdmExtOutputPaperRotation));
  if (wanted >= 2) {
    ApiPutRecordU32(record, kWidthOffset, ApiGetStored(ctx, kItmId_vdmRotationMode));
  }
  if (wanted >= 3) {
    // Layouts the model hides are not reported.
    if (ApiIsItemUsable(ctx, kItmId_vdmNupLayout, 0, kApiUsableHide)) {
      ApiPutRecordU32(record, kLengthOffset, ApiGetStored(ctx, kItmId_vdmNupLayout));
    }
    if (ApiIsItemUsable(ctx, kItmId_vdmBookLayout, 0, kApiUsableHide)) {
      ApiPutRecordU32(record, kOrientOffset, ApiGetStored(ctx, kItmId_vdmBookLayout));
    }
  }
  return kApiStatusRecordSize;
}
