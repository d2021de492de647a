// The status set handlers of colour and quality. Every value is tested before the first write,
// in record order; the value check asks the setting the item stands for, the write goes to the
// setting the adjustment mode names (ApiMapAdjustField). Colour values are signed 16-bit
// fields: they are tested and stored sign-extended, so -10 stays -10. What a handler writes
// before a later refusal is put back by the core.
#include "exclude/api_set_color.h"

#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_transact.h"
#include "common/store/stg_quality.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_devmode.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"
#include "ui64/engine/common/ui_services.h"

namespace {

#define K(field) kItmId_##field

constexpr size_t kValue = offsetof(ApiStatusRecord, value);
constexpr size_t kValue2 = offsetof(ApiStatusRecord, value2);
constexpr size_t kValue3 = offsetof(ApiStatusRecord, value3);
constexpr size_t kValue4 = offsetof(ApiStatusRecord, value4);
constexpr size_t kColorValue = offsetof(ApiColorRecord, values);

constexpr uint32_t kCapsColorModes = 61;
constexpr uint32_t kCapsPrintMacros = 266;
constexpr uint32_t kCapsBalanceMacros = 268;
constexpr uint32_t kCapsTonerSaveValues = 275;
constexpr uint32_t kCapsIcmMethods = 277;
constexpr uint32_t kCapsIcmIntents = 278;
constexpr uint32_t kCapsColorMatchingModes = 281;

constexpr int32_t kColorModeAuto = 255;          // colour mode chosen per object by the printer
constexpr int32_t kTonerSaveOnMacroPage = 2;     // toner saving lives in the user macro dialog
constexpr int32_t kTonerSaveCurrentOnly = 1;     // toner saving offers only its current value
constexpr int32_t kUserMacroQualityEntry = 128;  // where user macro 160 keeps the settings
constexpr int32_t kFirstUserProfile = 200;       // colour-matching modes from here name profiles

int32_t Refuse() { return -1; }

int32_t Fail(DriverContext* ctx, int32_t code) {
  ApiSetContextLastError(ctx, code);
  return -1;
}

bool Accepted(DriverContext* ctx, uint16_t item, int32_t value) {
  return ApiIsValueAccepted(ctx, item, static_cast<uint64_t>(static_cast<uint32_t>(value))) == 1;
}

// Stores a value sign-extended, the form the getters and verifiers read back.
void Write(DriverContext* ctx, uint16_t item, int32_t value) {
  ItmSetValue(ctx, item, static_cast<uint64_t>(static_cast<uint32_t>(value)));
}

int32_t Signed(const void* record, size_t offset) {
  return static_cast<int32_t>(ApiRecordU32(record, offset));
}

bool CapsPresent(int32_t answer) { return answer != 0 && answer != -1; }

// Runs the change Transacts of every feature node of item, in the order of the feature list
// (a model may describe one item by several nodes, one per condition).
void RunItemNodes(DriverContext* ctx, uint16_t item) {
  if (!ctx->modelImage) return;
  const FeatureNode* node = ctx->modelImage->header.features;
  while (node) {
    const ImgFeature record = MdlImgRead<ImgFeature>(node);
    if (record.itemId == item) MdlRunChangeTransacts(node, ctx);
    node = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(record.next));
  }
}

// 1 when the colour-mode list (capability 61, asked directly) holds value.
bool ColorModeListed(DriverContext* ctx, int32_t value) {
  const int32_t count = ApiCapsColorModes(ctx, kCapsColorModes, nullptr);
  if (count <= 0) return false;
  std::unique_ptr<uint32_t[]> list(new (std::nothrow) uint32_t[static_cast<size_t>(count)]());
  if (!list) return false;
  const int32_t filled = ApiCapsColorModes(ctx, kCapsColorModes, list.get());
  // The fill pass never writes more than its count pass answered; read no more than both.
  const int32_t n = filled < count ? filled : count;
  for (int32_t i = 0; i < n; ++i) {
    if (list[static_cast<size_t>(i)] == static_cast<uint32_t>(value)) return true;
  }
  return false;
}

// Validates the setting with each value and writes the settings the adjustment mode names.
// Nothing is written unless every value passes.
int32_t SetColorFields(DriverContext* ctx, const uint16_t* fields, const int32_t* values,
                       size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!Accepted(ctx, fields[i], values[i])) return Refuse();
  }
  for (size_t i = 0; i < count; ++i) Write(ctx, ApiMapAdjustField(ctx, fields[i]), values[i]);
  return 1;
}

// The colour-matching switch must be on (items 266, 267) or off (269) and the capability that
// lists the item's values must answer.
bool MatchingAllows(DriverContext* ctx, uint32_t caps, bool matching_on) {
  return ApiCapsAnswers(ctx, caps) && (ApiGetStored(ctx, K(vdmColorMatching)) != 0) == matching_on;
}

}  // namespace

int32_t ApiSetResolution(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  const uint32_t value = ApiRecordU32(record, kValue);
  switch (ApiGetResolutionKind(ctx)) {
    case 1:  // numeric: the value itself, both directions in one
      if (!Accepted(ctx, K(vdmDstResolutionBoth), static_cast<int32_t>(value))) return Refuse();
      Write(ctx, K(vdmDstResolutionBoth), static_cast<int32_t>(value));
      ApiRerunResolutionRules(ctx);
      break;
    case 0: {  // a list: the value is a row of the resolution table
      const ResolutionEntry* entry =
          UiFindResolutionEntry(static_cast<uint16_t>(static_cast<int16_t>(value & 0xFFFF)));
      if (!entry) return Fail(ctx, kApiErrInternal);
      if (!Accepted(ctx, K(vdmDstResolutionW), entry->xDpi)) return Refuse();
      Write(ctx, K(vdmDstResolutionW), entry->xDpi);
      break;
    }
    default:
      return Fail(ctx, kApiErrInternal);
  }
  DmSyncQualityFromResolution(DmGetDevmode(ctx), ctx);
  return 1;
}

int32_t ApiSetTonerPlanes(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  constexpr uint16_t kPlanes[4] = {K(vdmPlaneUseCMYKCyan), K(vdmPlaneUseCMYKMagenta),
                                   K(vdmPlaneUseCMYKYellow), K(vdmPlaneUseCMYKBlack)};
  constexpr size_t kOffsets[4] = {kValue, kValue2, kValue3, kValue4};
  int32_t values[4];
  bool any = false;
  for (size_t i = 0; i < 4; ++i) {
    values[i] = Signed(record, kOffsets[i]);
    any = any || values[i] != 0;
  }
  // A page needs at least one toner.
  if (!any) return Refuse();
  for (size_t i = 0; i < 4; ++i) {
    if (!Accepted(ctx, kPlanes[i], values[i])) return Refuse();
  }
  for (size_t i = 0; i < 4; ++i) Write(ctx, kPlanes[i], values[i]);
  return 1;
}

int32_t ApiSetColorMode(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  const int32_t value = ApiRecordI16(record, kColorValue);
  if (!Accepted(ctx, K(vdmColorMode), value)) return Refuse();
  if (value == kColorModeAuto) {
    // The value check lets 255 pass whatever the model says: the list decides, and per
    // object only images may choose their mode.
    if (!ColorModeListed(ctx, value)) return Refuse();
    if (ApiGetStored(ctx, K(vdmAdjustMode)) == 1 &&
        ApiGetStored(ctx, K(vdmAdjustObject)) != kApiObjectImage) {
      return Refuse();
    }
  }
  Write(ctx, ApiMapAdjustField(ctx, K(vdmColorMode)), value);
  return 1;
}

int32_t ApiSetColorValue(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  uint16_t field = 0;
  switch (id) {
    case 40:
      field = K(vdmBrightness);
      break;
    case 41:
      field = K(vdmContrast);
      break;
    case 42:
      field = K(vdmSaturation);
      break;
    case 46:
      field = K(vdmQualityFuncColorRevision);
      break;
    case 267:
      if (!MatchingAllows(ctx, kCapsIcmIntents, true)) return Refuse();
      field = K(vdmICMIntent);
      break;
    case 269:
      if (!MatchingAllows(ctx, kCapsColorMatchingModes, false)) return Refuse();
      field = K(vdmColorMatchingMode);
      break;
    default:
      return Refuse();
  }
  const int32_t value = ApiRecordI16(record, kColorValue);
  if (!Accepted(ctx, field, value)) return Refuse();
  // The value check takes any profile number; only as many profiles as exist may be named.
  if (id == 269 && value >= kFirstUserProfile &&
      value - kFirstUserProfile >= ApiGetColorProfileCount(ctx)) {
    return Refuse();
  }
  Write(ctx, ApiMapAdjustField(ctx, field), value);
  return 1;
}

int32_t ApiSetColorBalance(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  constexpr uint16_t kFields[3] = {K(vdmColorBalanceR), K(vdmColorBalanceG), K(vdmColorBalanceB)};
  int32_t values[3];
  for (size_t i = 0; i < 3; ++i) values[i] = ApiRecordI16(record, kColorValue + 2 * i);
  return SetColorFields(ctx, kFields, values, 3);
}

int32_t ApiSetMacros(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  const bool print_macros = CapsPresent(ApiCapsPrintMacros(ctx, kCapsPrintMacros, nullptr));
  const bool balance_macros = CapsPresent(ApiCapsBalanceMacros(ctx, kCapsBalanceMacros, nullptr));
  const int32_t print = Signed(record, kValue);
  const int32_t balance = Signed(record, kValue2);
  const int32_t user = Signed(record, kValue3);
  const int32_t use_user = Signed(record, kApiSwitchOffset);

  if (use_user == 0) {
    if (print_macros && !Accepted(ctx, K(vdmPrintMacro), print)) return Refuse();
    if (balance_macros && !Accepted(ctx, K(vdmBalanceMacro), balance)) return Refuse();
    Write(ctx, K(vdmUseUserMacro), 0);
    if (print_macros) Write(ctx, K(vdmPrintMacro), print);
    if (balance_macros) {
      // The media rules choose their balance macro for the first user macro; the caller's
      // choice is written over what they chose.
      Write(ctx, K(wdmUIStart), 1);
      Write(ctx, K(vdmUserPrintMacro), kDmUserMacroFirst);
      RunItemNodes(ctx, K(vdmMediaType));
      Write(ctx, K(wdmUIStart), 0);
      Write(ctx, K(vdmBalanceMacro), balance);
      if (balance == kDmUserMacroFirst) StgApplyQuality(ctx, 0);
    }
    return 1;
  }

  if (!Accepted(ctx, K(vdmUserPrintMacro), user)) return Refuse();
  if (user == kDmUserMacroNone) {
    StgSaveQuality(ctx, kUserMacroQualityEntry);
  } else {
    // Value v names quality entry v - 32: a value below 32 names no entry at all.
    if (user < kDmUserMacroFirst) return Refuse();
    if (!ApiIsItemShown(ctx, K(vdmUserPrintMacro))) return Refuse();
    StgApplyQuality(ctx, user - kDmUserMacroFirst);
  }
  Write(ctx, K(vdmUseUserMacro), use_user);
  Write(ctx, K(vdmUserPrintMacro), user);
  if (!print_macros && balance_macros) Write(ctx, K(vdmBalanceMacro), kDmUserMacroFirst);
  return 1;
}

int32_t ApiSetTonerSave(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  const int32_t place = ApiCapsTonerSavePlace(ctx, kApiCapsTonerSavePlace, nullptr);
  if (place == 0) return Refuse();
  if (place == kTonerSaveOnMacroPage && !ApiIsUserMacro160(ctx)) {
    return Fail(ctx, VRAXAPI_ERR_PRINT_MACRO);
  }
  if (ApiSwitchOffShortcut(ctx, record, K(vdmFuncSelectTonerSave))) return 1;
  const int32_t value = Signed(record, kValue);
  if (ApiCapsTonerSaveValues(ctx, kCapsTonerSaveValues, nullptr) == kTonerSaveCurrentOnly) {
    if (static_cast<uint32_t>(value) != ApiGetStored(ctx, K(vdmTonerSave))) return Refuse();
  } else {
    if (!Accepted(ctx, K(vdmTonerSave), value)) return Refuse();
    Write(ctx, K(vdmTonerSave), value);
  }
  Write(ctx, K(vdmFuncSelectTonerSave), Signed(record, kApiSwitchOffset));
  return 1;
}

int32_t ApiSetIcmType(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return Refuse();
  if (!MatchingAllows(ctx, kCapsIcmMethods, true)) return Refuse();
  const int32_t value = Signed(record, kValue);
  if (!Accepted(ctx, K(vdmICMType), value)) return Refuse();
  Write(ctx, K(vdmICMType), value);
  return 1;
}
