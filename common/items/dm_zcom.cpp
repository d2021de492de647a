// The common-settings block: request to items, the kinds that reset and refresh, and the
// capability bytes. The request and capability tables are data; one walker reads each.
#include "common/items/dm_zcom.h"

#include <cstring>
#include <utility>

#include "common/base/context.h"
#include "common/items/cap_finisher.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_snapshot.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_option_rules.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_memory.h"
#include "common/store/stg_device.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// Out-of-table request values are stored as all ones of the item's width; the merge's
// validation repairs them.
constexpr uint64_t kInvalid = UINT64_MAX;
constexpr int32_t kNone = -1;   // a bit or request value with no code
// The device-settings class and the font tables.
constexpr int32_t kDeviceAndFontsScope = 2;

// The items a request can set; an item's index is its bit in the change mask.
constexpr uint32_t kApplyItems[] = {
    kItmId_vdmBindery,        kItmId_vdmDstResolutionW, kItmId_vdmOutPaperSize,
    kItmId_vdmOutputTrayID,   kItmId_vdmFuncSelectScale, kItmId_vdmFuncSelectNup,
    kItmId_vdmFuncSelectDuplex, kItmId_vdmFuncSelectSort, kItmId_vdmFuncSelectPunch,
    kItmId_vdmFuncSelectStaple, kItmId_vdmScaleType,    kItmId_vdmScaleH,
    kItmId_vdmNUPPOSTKind,    kItmId_vdmNUPType,        kItmId_vdmDuplexType,
    kItmId_vdmSortType,       kItmId_vdmPunchType,      kItmId_vdmStapleType,
    kItmId_vdmExtPrintArea,
};
constexpr int kApplyCount = sizeof(kApplyItems) / sizeof(kApplyItems[0]);
static_assert(kApplyCount == 19);

// Code tables: entry n is the code of capability bit n, and (where the request uses the same
// order) of request value n + first.
template <size_t N>
struct Codes {
  int32_t code[N];
};
constexpr Codes<3> kSortCodes = {{1, 4, 6}};
constexpr Codes<3> kPunchCodes = {{1, 2, 3}};
constexpr Codes<11> kStapleCodes = {{34, 33, 18, 17, 2, 1, 65, 67, 66, 50, 49}};
// Bits 13 and 14 stand for the installed finisher's second and first bin.
constexpr int kTraySecondBinBit = 13;
constexpr int kTrayFirstBinBit = 14;
constexpr Codes<16> kTrayCodes = {
    {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23, kNone, kNone, 14}};
constexpr Codes<18> kPaperCodes = {
    {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, kNone, kNone, 269}};
// Staple request values 2-12.
constexpr Codes<11> kStapleRequest = {{34, 33, 50, 49, 50, 49, 65, 67, 66, 50, 49}};
// Scale request values 16385-16391 are preset percentages.
constexpr uint16_t kScalePresetFirst = 16385;
constexpr Codes<7> kScalePresets = {{67, 70, 75, 80, 88, 100, 115}};
// N-up request values 3-7: {kind, type}; value 2 depends on the orientation.
constexpr int32_t kNupRequest[5][2] = {{1, 2}, {2, 33}, {2, 34}, {2, 37}, {2, 38}};

// The code of request value `request` in a table whose first entry is request value `first`;
// kInvalid for a value outside it or without a code.
template <size_t N>
uint64_t RequestCode(const Codes<N>& table, uint32_t request, uint32_t first) {
  if (request < first || request - first >= N || table.code[request - first] == kNone) {
    return kInvalid;
  }
  return static_cast<uint64_t>(table.code[request - first]);
}

// Sets the capability bit of the code; false when the table has no such code.
template <size_t N>
bool SetCapBit(uint8_t* caps, int first_byte, const Codes<N>& table, int32_t code) {
  for (size_t bit = 0; bit < N; ++bit) {
    if (table.code[bit] != kNone && table.code[bit] == code) {
      caps[first_byte + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
      return true;
    }
  }
  return false;
}

// Sets the bits of every value the option rules allow now for the item; false without memory.
template <size_t N>
bool SetAllowedBits(DriverContext* ctx, uint8_t* caps, int first_byte, uint32_t item,
                    const Codes<N>& table) {
  int32_t n = 0;
  if (MdlListAllowedValues(ctx, item, 0, nullptr, &n) != kMdlListTooSmall || n <= 0) return true;
  auto* values = static_cast<int32_t*>(EnvAllocZeroed(n * static_cast<int32_t>(sizeof(int32_t))));
  if (!values) return false;
  int32_t fetched = 0;
  const bool ok = MdlListAllowedValues(ctx, item, n, values, &fetched) == kMdlListOk &&
                  fetched == n;
  for (int32_t i = 0; ok && i < n; ++i) SetCapBit(caps, first_byte, table, values[i]);
  EnvFreeMemory(values);
  return ok;
}

bool SetTrayBits(DriverContext* ctx, uint8_t* caps) {
  constexpr int kTrayByte = 7;
  caps[kTrayByte] |= 0x02;  // tray 2 is always offered
  const int32_t n = ItmListAvailableOutputTrays(ctx, nullptr);
  if (n <= 0) return true;
  auto* trays = static_cast<ItmOptionValue*>(
      EnvAllocZeroed(n * static_cast<int32_t>(sizeof(ItmOptionValue))));
  if (!trays) return false;
  const bool ok = ItmListAvailableOptionsN(ctx, trays, n, kItmId_vdmOutputTrayID) == n;
  for (int32_t i = 0; ok && i < n; ++i) {
    const int32_t tray = static_cast<int32_t>(trays[i]);
    if (SetCapBit(caps, kTrayByte, kTrayCodes, tray)) continue;
    int bit = -1;
    if (CapIsFinisherBinCode(static_cast<uint32_t>(tray), ' ')) {
      bit = kTraySecondBinBit;
    } else if (CapIsFinisherBinCode(static_cast<uint32_t>(tray), 'F')) {
      bit = kTrayFirstBinBit;
    }
    if (bit >= 0) caps[kTrayByte + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  EnvFreeMemory(trays);
  return ok;
}

bool SetResolutionBits(DriverContext* ctx, uint8_t* caps) {
  const int n = UiCapsResolutions(ctx, nullptr, 0);
  if (n <= 0) return true;
  auto* pairs = static_cast<int32_t*>(EnvAllocZeroed(n * 2 * static_cast<int32_t>(sizeof(int32_t))));
  if (!pairs) return false;
  const int got = UiCapsResolutions(ctx, pairs, n);
  constexpr Codes<3> kResolutions = {{400, 600, 1200}};
  for (int i = 0; i < got && i < n; ++i) {
    if (pairs[2 * i] == pairs[2 * i + 1]) SetCapBit(caps, 10, kResolutions, pairs[2 * i]);
  }
  EnvFreeMemory(pairs);
  return true;
}

void CopyDevmode(DEVMODEW* to, const DEVMODEW* from) {
  std::memcpy(to, from, DmGetDevmodeSize());
}

// Byte 12's two items for a request value; kind first.
void NupRequest(DriverContext* ctx, uint8_t request, uint64_t* kind, uint64_t* type) {
  *kind = kInvalid;
  *type = kInvalid;
  if (request == 2) {
    // Only orientation 1 counts as portrait.
    *kind = 1;
    *type = ItmGetValue(ctx, kItmId_dmOrientation, nullptr) == 1 ? 1 : 3;
  } else if (request >= 3 && request <= 7) {
    *kind = static_cast<uint64_t>(kNupRequest[request - 3][0]);
    *type = static_cast<uint64_t>(kNupRequest[request - 3][1]);
  }
}

uint64_t TrayRequest(DriverContext* ctx, uint8_t request) {
  // A finisher bin the finisher lacks is stored as "no bin"; the validation repairs it.
  if (request == 14) return CapFindFinisherBinRow(ctx)->secondBin;
  if (request == 15) return CapFindFinisherBinRow(ctx)->firstBin;
  if (request == 17) return 1;
  return RequestCode(kTrayCodes, request, 1);
}

uint64_t ScaleRequest(uint16_t request) {
  if (request >= kScalePresetFirst && request - kScalePresetFirst < 7) {
    return static_cast<uint64_t>(kScalePresets.code[request - kScalePresetFirst]);
  }
  return request;
}

// Steps of a request that sets items: every non-zero byte in order, switch before type.
uint32_t ApplyRequestBytes(DriverContext* ctx, const uint8_t* req) {
  uint32_t mask = DmApplyZcomItem(ctx, kItmId_vdmBindery, 0);
  // Bytes 2-4: 1 is off; 2-4 pick a type; anything else is on with an invalid type.
  struct Switched {
    int byte;
    uint32_t onItem;
    uint32_t typeItem;
    const int32_t* types;
  };
  constexpr int32_t kDuplexTypes[3] = {1, 2, 3};
  const Switched switched[] = {
      {2, kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType, kDuplexTypes},
      {3, kItmId_vdmFuncSelectSort, kItmId_vdmSortType, kSortCodes.code},
      {4, kItmId_vdmFuncSelectPunch, kItmId_vdmPunchType, kPunchCodes.code},
  };
  for (const Switched& s : switched) {
    const uint8_t v = req[s.byte];
    if (v == 1) {
      mask |= DmApplyZcomItem(ctx, s.onItem, 0);
    } else if (v != 0) {
      mask |= DmApplyZcomItem(ctx, s.onItem, 1);
      const uint64_t type = (v >= 2 && v <= 4) ? static_cast<uint64_t>(s.types[v - 2]) : kInvalid;
      mask |= DmApplyZcomItem(ctx, s.typeItem, type);
    }
    if (s.byte == 3) {
      // Collation follows the sort switch whatever byte 3 held (also 0).
      ItmSetValue(ctx, kItmId_dmCollate,
                  ItmGetValue(ctx, kItmId_vdmFuncSelectSort, nullptr) != 0 ? 1 : 0);
    }
  }
  if (req[5] == 1) {
    mask |= DmApplyZcomItem(ctx, kItmId_vdmFuncSelectStaple, 0);
  } else if (req[5] != 0) {
    mask |= DmApplyZcomItem(ctx, kItmId_vdmFuncSelectStaple, 1);
    mask |= DmApplyZcomItem(ctx, kItmId_vdmStapleType, RequestCode(kStapleRequest, req[5], 2));
  }
  if (req[6] != 0) mask |= DmApplyZcomItem(ctx, kItmId_vdmOutputTrayID, TrayRequest(ctx, req[6]));
  if (req[7] != 0) {
    constexpr Codes<3> kResolutionRequest = {{400, 600, 1200}};
    mask |= DmApplyZcomItem(ctx, kItmId_vdmDstResolutionW,
                            RequestCode(kResolutionRequest, req[7], 1));
  }
  if (req[8] != 0) {
    constexpr Codes<2> kAreaRequest = {{0, 1}};
    mask |= DmApplyZcomItem(ctx, kItmId_vdmExtPrintArea, RequestCode(kAreaRequest, req[8], 1));
  }
  const uint16_t scale = static_cast<uint16_t>(req[10] | (req[11] << 8));
  if (scale != 0) {
    mask |= DmApplyZcomItem(ctx, kItmId_vdmFuncSelectScale, 1);
    // The type first: under type 1 the store keeps the vertical scale equal to the horizontal.
    mask |= DmApplyZcomItem(ctx, kItmId_vdmScaleType, 1);
    mask |= DmApplyZcomItem(ctx, kItmId_vdmScaleH, ScaleRequest(scale));
  }
  if (req[12] == 1) {
    mask |= DmApplyZcomItem(ctx, kItmId_vdmFuncSelectNup, 0);
  } else if (req[12] != 0) {
    uint64_t kind = 0, type = 0;
    NupRequest(ctx, req[12], &kind, &type);
    mask |= DmApplyZcomItem(ctx, kItmId_vdmFuncSelectNup, 1);
    mask |= DmApplyZcomItem(ctx, kItmId_vdmNUPPOSTKind, kind);
    mask |= DmApplyZcomItem(ctx, kItmId_vdmNUPType, type);
  }
  if (req[13] != 0) {
    mask |= DmApplyZcomItem(ctx, kItmId_vdmOutPaperSize, RequestCode(kPaperCodes, req[13], 1));
  }
  return mask;
}

const void* FirstOption(const FeatureNode* node) {
  const auto feature = MdlImgRead<ImgFeature>(node);
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(feature.options));
}

}  // namespace

void DmInitZcomBlock(DriverContext* ctx) {
  if (!ctx) return;
  if (const ModelRecord* record = ctx->modelRecord) {
    const std::pair<uint32_t, const WCHAR*> texts[] = {
        {kItmId_vdmIniFileName, record->settingsIniName},
        {kItmId_vdmiCDCVerStr, record->zcomCdcVersion},
        {kItmId_vdmiZPJLVerStr, record->zcomZpjlVersion},
    };
    for (const auto& [id, text] : texts) {
      if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, text ? text : u"");
    }
  }
  bool marked = false;
#if defined(VRAX_BUILD_UI)
  marked = CapIsExtInterfaceOn() != 0;
#endif
  if (SettingItem* row = ItmFindById(ctx, kItmId_vdmZcomMark)) {
    ItmSetItemText(ctx, row, marked ? u"ZCOMMON" : u"");
  }
  ItmSetValue(ctx, kItmId_vdmZcomVersion, marked ? kDmZcomVersion : 0);
  ItmSetValue(ctx, kItmId_vdmZcomMember, 0);
  ItmSetValue(ctx, kItmId_vdmZcomCaps, 0);
}

uint32_t DmApplyZcomItem(DriverContext* ctx, uint32_t item_id, uint64_t value) {
  for (int i = 0; i < kApplyCount; ++i) {
    if (kApplyItems[i] == item_id) {
      ItmSetValue(ctx, item_id, value);
      return 1u << i;
    }
  }
  return 0;
}

void DmRunZcomTransacts(DriverContext* ctx, uint32_t change_mask) {
  for (int i = 0; i < kApplyCount; ++i) {
    if (!(change_mask & (1u << i))) continue;
    if (const FeatureNode* node = MdlGetEffectiveFeatureNode(kApplyItems[i], ctx)) {
      MdlRunChangeTransacts(node, ctx);
    }
  }
}

int DmApplyZcomRequest(DriverContext* ctx, DEVMODEW* devmode) {
  uint8_t req[kDmZcomBlockBytes];
  if (!ctx || !ctx->settings || !ctx->work || !DmReadVdmZcomMember(devmode, req)) return 1;
  if (req[1] != kDmZcomPresent) return 1;
  ctx->work->mergeFlags |= kDmMergeClampScale;  // the validation that follows clamps
  DEVMODEW* own = DmGetDevmode(ctx);

  switch (req[0]) {
    case kDmZcomKindReset:
      DmResetToDefaults(ctx);
      CopyDevmode(devmode, own);
      return 1;
    case kDmZcomKindRefresh:
      if (!BidiRefreshQuietly(ctx)) return 0;
      CopyDevmode(devmode, own);
      return 1;
    case kDmZcomKindResetReloadRefresh:
      DmResetToDefaults(ctx);
      StgLoadItemsByScope(ctx->printer, kDeviceAndFontsScope, ctx);
      CopyDevmode(devmode, own);
      if (!BidiRefreshQuietly(ctx)) return 0;
      CopyDevmode(devmode, own);
      return 1;
    default:
      break;
  }

  // The request works on the context, which is put back whole afterwards: the Transacts may
  // write any area, not only the device mode.
  DmSettingsSnapshot snapshot;
  if (!snapshot.Take(ctx)) return 0;
  CopyDevmode(own, devmode);
  DmRunZcomTransacts(ctx, ApplyRequestBytes(ctx, req));
  DmSyncQualityFromResolution(own, ctx);
  DmSyncPublicDuplex(own, ctx);
  CopyDevmode(devmode, own);
  snapshot.Restore();
  return 1;
}

int DmWriteZcomCaps(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  uint8_t caps[kDmZcomBlockBytes] = {};
  if (UiHasSourceOptionTypeDuplex(ctx)) caps[1] = 7;
  caps[3] = 3;
  if (!SetAllowedBits(ctx, caps, 2, kItmId_vdmSortType, kSortCodes) ||
      !SetAllowedBits(ctx, caps, 4, kItmId_vdmPunchType, kPunchCodes) ||
      !SetAllowedBits(ctx, caps, 5, kItmId_vdmStapleType, kStapleCodes) ||
      !SetAllowedBits(ctx, caps, 13, kItmId_vdmOutPaperSize, kPaperCodes) ||
      !SetTrayBits(ctx, caps) || !SetResolutionBits(ctx, caps)) {
    return 0;
  }
  caps[11] = 1;
  caps[12] = 0x3F;
  caps[17] = 1;
  ItmSetValue(ctx, kItmId_vdmZcomCaps, reinterpret_cast<uintptr_t>(caps));
  ItmSetValue(ctx, kItmId_vdmZcomMember, 0);  // a device mode handed out carries no request
  return 1;
}

int32_t ItmListAvailableOptionsN(DriverContext* ctx, ItmOptionValue* values, int32_t capacity,
                                 uint32_t item_id) {
  if (!ctx || !ItmFindById(ctx, item_id)) return -1;
#if defined(VRAX_BUILD_UI)
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item_id, ctx);
#else
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
#endif
  if (!node || MdlGetFeatureType(item_id, ctx) != kMdlUiPickOne) return -1;
  const void* first = FirstOption(node);
  if (!first) return -1;
  int32_t n = 0;
  for (const void* option = first; option; option = MdlGetNextOption(node, option)) {
    const uint32_t option_id = MdlGetOptionId(node, option, nullptr);
    const OptionNameEntry* name = ItmFindOption(item_id, option_id);
    if (!name || !name->useFlag) return -1;
    if (MdlIsOptionHidden(node, option_id, ctx)) continue;
    if (values && n < capacity) values[n] = static_cast<ItmOptionValue>(name->storedValue);
    ++n;
  }
  return n > 0 ? n : -1;
}

int32_t ItmListAvailableOptions(DriverContext* ctx, ItmOptionValue* values, uint32_t item_id) {
  const int32_t count = ItmListAvailableOptionsN(ctx, nullptr, 0, item_id);
  if (!values || count <= 0) return count;
  return ItmListAvailableOptionsN(ctx, values, count, item_id);
}

int32_t ItmListAvailableOutputTrays(DriverContext* ctx, ItmOptionValue* values) {
  return ItmListAvailableOptions(ctx, values, kItmId_vdmOutputTrayID);
}
