// Item 50: driver information, chosen by the selector in the record. A selector whose level is
// not reached, and any selector not listed, leaves the record as it is. The punch option list
// of selector 248 is copied into the record's own text field, bounded by the size the caller
// gives there; no address is ever taken from the record.
#include <cstring>
#include <initializer_list>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/store/env_lang.h"
#include "exclude/api_checks.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "vraxapi.h"

namespace {

using Info = VRAXAPI_DRIVER_INFO_RECORD;

constexpr uint32_t Off(size_t offset) { return static_cast<uint32_t>(offset); }

constexpr int32_t kSize = sizeof(Info);
constexpr uint32_t kValueOffset = Off(offsetof(Info, u.v.value));
constexpr uint32_t kListSizeOffset = Off(offsetof(Info, u.v.size));
constexpr uint32_t kTextOffset = Off(offsetof(Info, text));
constexpr uint32_t kTextBytes = sizeof(Info::text);

// The core version, as the library carries it.
constexpr char kCoreVersionMarker[] = "********CoreVersion=6.637ra********";

// The initial-settings page and its user-code button.
constexpr uint16_t kPageInitialSettings = 1010;  // QLX_IDD_DIALOG_INIT
constexpr uint16_t kControlUserCode = 2570;      // QLX_IDC_INIT_BUTTON_USERCODE
constexpr uint32_t kJcUserCode = 0x1;
constexpr uint32_t kUserCodeMax = 8;
constexpr uint32_t kTagTraceChars = 20;
constexpr uint16_t kPunchPseudoItem = 723;

enum : uint32_t {
  kSelUnavailable = 247,
  kSelIndexRotation = 249,
  kSelReverseCover = 250,
  kSelScaleCentering = 251,
  kSelChapter = 252,
  kSelBackCover = 253,
  kSelBindery = 254,
};
enum : uint32_t { kListAskSize = 0, kListCopy = 1 };

// The allowed punch texts: of setting 62, else of the punch-hole pseudo-item.
int32_t PunchList(DriverContext* ctx, void* record) {
  const uint32_t mode = ApiGet32(record, kValueOffset);
  const uint32_t allowed = ApiGet32(record, kListSizeOffset);
  if (mode != kListAskSize && mode != kListCopy) return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
  if (mode == kListCopy && allowed == 0) return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
  for (uint16_t item : {static_cast<uint16_t>(kItmId_vdmFuncSelectPunch), kPunchPseudoItem}) {
    uint32_t needed = 0;
    // A failed work list is a failure, never an empty answer.
    if (ApiListRuleValueTexts(ctx, item, 0, nullptr, &needed) < 0) return -1;
    if (needed == 0) continue;
    if (mode == kListAskSize) {
      ApiPutRecordU32(record, kListSizeOffset, needed);
      return kSize;
    }
    const uint32_t capacity = allowed < kTextBytes ? allowed : kTextBytes;
    if (needed > capacity) {
      ApiPutRecordU32(record, kListSizeOffset, needed);
      return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
    }
    char* text = static_cast<char*>(record) + kTextOffset;
    if (ApiListRuleValueTexts(ctx, item, capacity, text, &needed) != 0) return -1;
    ApiPutRecordU32(record, kListSizeOffset, needed);
    return kSize;
  }
  return kSize;
}

}  // namespace

const char* ApiGetCoreVersionText() {
  static char version[sizeof kCoreVersionMarker] = {};
  if (!version[0]) {
    const char* start = std::strchr(kCoreVersionMarker, '=');
    const char* end = start ? std::strchr(start + 1, '*') : nullptr;
    if (end) std::memcpy(version, start + 1, static_cast<size_t>(end - start - 1));
  }
  return version;
}

int32_t ApiGetDriverInfo(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kSize;
  const uint32_t selector = ApiGet32(record, Off(offsetof(Info, selector)));
  const int32_t level = ApiGetLevel();
  char* base = static_cast<char*>(record);
  if (selector == 0) {
    const WCHAR* expected = ctx && ctx->modelRecord ? ctx->modelRecord->modelFileVersion : nullptr;
    EnvWideToAnsi(base + offsetof(Info, u.modelVersion), sizeof(Info::u.modelVersion),
                  expected ? expected : u"", 0);
    std::memset(base + kTextOffset, 0, kTextBytes);
    std::strncpy(base + kTextOffset, ApiGetCoreVersionText(), kTextBytes - 1);
    return kSize;
  }
  if (selector == VRAXAPI_INFO_USER_CODE) {
    if (level < 13) return kSize;
    ApiPutRecordU32(record, kValueOffset,
             ApiIsPageControlUsable(ctx, kPageInitialSettings, kControlUserCode, 2) ? 1 : 0);
    ApiJcReadItems(ctx, kJcUserCode);
    ApiCopyItemTextIfFits(ctx, kItmId_vdmUserCode, record, kTextOffset, 1, kUserCodeMax);
    return kSize;
  }
  if (selector == VRAXAPI_INFO_TAG_TRACE) {
    if (level < 10) return kSize;
    // Up to 20 characters with their NUL, which still lies inside the text field.
    ApiCopyItemTextCut(ctx, kItmId_vdmTagTrace, record, kTextOffset, kTagTraceChars + 1);
    return kSize;
  }
  if (selector < kSelUnavailable - 1 || selector > kSelBindery || level < 12) return kSize;
  switch (selector) {
    case kSelUnavailable:
      return ApiCompositeFail(ctx, VRAXAPI_ERR_NOT_AVAILABLE);
    case VRAXAPI_INFO_PUNCH_LIST:
      return PunchList(ctx, record);
    case kSelBindery:
      ApiPutRecordU32(record, kValueOffset, ApiGetStored(ctx, kItmId_vdmBindery));
      return kSize;
    default:
      break;
  }
  static constexpr uint32_t kSwitches[] = {
      kItmId_vdmExtOutputIndexRotation, kItmId_vdmFuncSelectReverseCover,
      kItmId_vdmScaleCentering, kItmId_vdmFuncSelectChapter, kItmId_vdmFuncSelectBack};
  if (selector >= kSelIndexRotation && selector <= kSelBackCover) {
    const uint32_t item = kSwitches[selector - kSelIndexRotation];
    const bool usable = ApiIsItemUsable(ctx, static_cast<uint16_t>(item), 0,
                                        kApiUsableHide | kApiUsableGrey) != 0;
    ApiPutRecordU32(record, kValueOffset, usable ? ApiGetStored(ctx, item) : 0);
  }
  return kSize;
}
