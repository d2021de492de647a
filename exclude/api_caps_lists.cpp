// The capability items that answer a list of paper sources, media types, output trays,
// papers, print methods, watermarks, finishing choices, emulations, print areas, resolutions
// and mark paper types, each paired where it has one with the list of its values' names.
//
// A count pass (null buffer) writes nothing; a fill pass writes at most what the caller's
// count pass answered (ApiListCapacityAt) and answers the number written. A handler that walks
// stamps changes the settings only inside a transaction it cancels again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/items/dm_fields.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_identity.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"
#include "exclude/api_support.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// The overlay button of the edit page: watermark kind 3 (an overlay) needs it.
constexpr uint16_t kPageEdit = 1003;              // QLX_IDD_EDIT
constexpr uint16_t kControlEditOverlay = 2407;    // QLX_IDC_EDIT_BUTTON_OVERLAY
// Watermark kinds with conditions of their own, and the number item 32 gives the stamp an
// application put in place.
constexpr uint32_t kWmKindOverlay = 3;
constexpr uint32_t kWmKindFunc1 = 128;
constexpr int32_t kWmKindFunc1Level = 3;
constexpr uint32_t kWmAppStampNumber = 256;
// Bytes of a stamp's stored name (wdmWmCharName, wdmWmImageName).
constexpr size_t kWmNameBytes = 33;

// Callers' buffers need not be aligned: every element goes in by copy.
void PutU32(void* buffer, int32_t index, uint32_t value) {
  std::memcpy(static_cast<char*>(buffer) + size_t(index) * sizeof value, &value, sizeof value);
}

// A zero-filled array of n elements freed with its scope; null when it cannot be had.
template <class T>
struct ScratchList {
  explicit ScratchList(int64_t n)
      : data(static_cast<T*>(std::calloc(size_t(std::max<int64_t>(n, 1)), sizeof(T)))) {}
  ~ScratchList() { std::free(data); }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  T* data;
};

// The option list of item (ItmListAvailableOptions): the count, -1 passed on.
int32_t OptionList(DriverContext* ctx, void* buffer, uint16_t item) {
  const int32_t n = ItmListAvailableOptions(ctx, nullptr, item);
  if (n < 0 || !buffer) return n;
  ScratchList<ItmOptionValue> values(n);
  if (!values.data) return -1;
  const int32_t fetched = ItmListAvailableOptionsN(ctx, values.data, n, item);
  if (fetched < 0) return -1;
  const int32_t count = std::min({fetched, n, ApiListCapacityAt(ctx, buffer, 4, n)});
  for (int32_t i = 0; i < count; ++i) PutU32(buffer, i, values.data[i]);
  return count;
}

// An option list with nothing in it is a failure of the item.
int32_t OptionListOrFail(DriverContext* ctx, void* buffer, uint16_t item) {
  const int32_t n = OptionList(ctx, buffer, item);
  return n == 0 && !buffer ? -1 : n;
}

// The rule list of item; the shared writers take any alignment.
int32_t RuleList(DriverContext* ctx, void* buffer, uint16_t item) {
  return ApiListRuleValues(ctx, static_cast<uint32_t*>(buffer), item);
}

// Listers of the model's options (every option, hidden ones too) in the lister forms.
int32_t OptionValueLister(DriverContext* ctx, uint16_t* out, uint32_t item) {
  return ApiListOptionValues(ctx, out, static_cast<uint16_t>(item));
}
int32_t OptionNameLister(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t item) {
  return ApiListOptionNames(ctx, out, stride, static_cast<uint16_t>(item));
}

int32_t OptionNames(DriverContext* ctx, void* buffer, uint16_t item, int32_t width) {
  return ApiListRuleValueNames(ctx, static_cast<char*>(buffer), item, width, OptionValueLister,
                               OptionNameLister);
}

// Items 30, 32 and 33 exist only while the watermark function is usable (item 31).
bool WatermarkUsable(DriverContext* ctx) {
  return ApiCapsFeatureFlag(ctx, kApiCapsWatermark, nullptr) == 1;
}

// Cancels the settings transaction of a stamp walk however the walk ends.
class StampWalk {
 public:
  explicit StampWalk(DriverContext* ctx) : ctx_(ctx), open_(ItmPushSettings(ctx) == 1) {}
  ~StampWalk() { ItmPopSettings(ctx_, 1); }
  StampWalk(const StampWalk&) = delete;
  StampWalk& operator=(const StampWalk&) = delete;
  // Without a transaction a walk would leave the last stamp selected.
  bool open() const { return open_; }

 private:
  DriverContext* ctx_;
  bool open_;
};

}  // namespace

int32_t ApiCapsSourceValues(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_dmDefaultSource);
}

int32_t ApiCapsListSourceNames(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiListRuleValueNames(ctx, static_cast<char*>(buffer), kItmId_dmDefaultSource,
                               kApiNameSlotShort, UiCapsBins, UiCapsBinNames);
}

int32_t ApiCapsListMediaTypes(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmMediaType);
}

int32_t ApiCapsListMediaTypeNames(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionNames(ctx, buffer, kItmId_vdmMediaType, kApiNameSlot);
}

int32_t ApiCapsListMediaTypeNamesWide(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionNames(ctx, buffer, kItmId_vdmMediaType, kApiNameSlotLong);
}

int32_t ApiCapsListOutputTrays(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmOutputTrayID);
}

int32_t ApiCapsListOutputTrayNames(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionNames(ctx, buffer, kItmId_vdmOutputTrayID, kApiNameSlot);
}

int32_t ApiCapsListPaperSizes(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiWidenIdList(ctx, static_cast<uint32_t*>(buffer), kItmId_dmPaperSize, UiCapsPapers);
}

int32_t ApiCapsListPaperNames(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiConvertNameList(ctx, static_cast<char*>(buffer), kApiNameSlot, kItmId_dmPaperSize,
                            UiCapsPaperNames);
}

int32_t ApiCapsListPaperDimensions(DriverContext* ctx, uint32_t, void* buffer) {
  const int32_t n = UiCapsPaperSizes(ctx, nullptr, kItmId_dmPaperSize);
  if (n < 0 || !buffer) return n;
  // The lister writes as many pairs as it counted: through a scratch list of that size, so
  // the caller's buffer gets no more than its count pass sized it for.
  ScratchList<int32_t> pairs(int64_t{n} * 2);
  if (!pairs.data) return -1;
  const int32_t listed = UiCapsPaperSizes(ctx, pairs.data, kItmId_dmPaperSize);
  if (listed < 0) return -1;
  const int32_t count = std::min({listed, n, ApiListCapacityAt(ctx, buffer, 8, n)});
  std::memcpy(buffer, pairs.data, size_t(count) * 8);
  return count;
}

int32_t ApiCapsListOutPaperSizes(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmOutPaperSize);
}

int32_t ApiCapsListOutPaperNames(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiListRuleValueNames(ctx, static_cast<char*>(buffer), kItmId_vdmOutPaperSize,
                               kApiNameSlot, UiCapsPapers, UiCapsPaperNames);
}

int32_t ApiCapsListPrintMethods(DriverContext* ctx, uint32_t, void* buffer) {
  // The methods that need a companion application look at these bytes: bring them up to date
  // first. They keep the refreshed values.
  DmSetVdmJBInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx) ? 1 : 0);
  DmSetVdmPLInstalled(ctx, EnvIsCompanionAppInstalled(kEnvCompanionPreview, ctx) ? 1 : 0);
  return OptionList(ctx, buffer, kItmId_vdmPrnMethod);
}

int32_t ApiCapsListWatermarkKinds(DriverContext* ctx, uint32_t, void* buffer) {
  if (!WatermarkUsable(ctx)) return 0;
  uint32_t kinds[kApiWatermarkKindCount];
  int32_t n = 0;
  for (const int32_t kind : ApiWatermarkKindList) {
    const auto k = static_cast<uint32_t>(kind);
    if (k == kWmKindOverlay &&
        !ApiIsPageControlUsable(ctx, kPageEdit, kControlEditOverlay, kApiControlNotHidden)) {
      continue;
    }
    if (k == kWmKindFunc1 && (ApiGetLevel() < kWmKindFunc1Level || !ApiHasFunc1Bit0(ctx))) {
      continue;
    }
    kinds[n++] = k;
  }
  if (!buffer) return n;
  const int32_t count = std::min(n, ApiListCapacityAt(ctx, buffer, 4, n));
  for (int32_t i = 0; i < count; ++i) PutU32(buffer, i, kinds[i]);
  return count;
}

int32_t ApiCapsWatermarkIds(DriverContext* ctx, uint32_t, void* buffer) {
  if (!WatermarkUsable(ctx)) return 0;
  const int32_t n = StgGetStampCount(ctx) + 1;
  if (!buffer) return n;
  const int32_t room = ApiListCapacityAt(ctx, buffer, 4, n);
  if (room <= 0) return 0;
  PutU32(buffer, 0, kWmAppStampNumber);
  StampWalk walk(ctx);
  if (!walk.open()) return -1;
  int32_t written = 1;
  for (int32_t i = 0; written < room; ++i, ++written) {
    StgSelectStamp(ctx, i);
    PutU32(buffer, written, static_cast<uint32_t>(ItmGetShownValue(ctx, kItmId_vdmWmID, nullptr)) + 1);
  }
  return written;
}

int32_t ApiCapsListWatermarkNames(DriverContext* ctx, uint32_t, void* buffer) {
  if (!WatermarkUsable(ctx)) return 0;
  const int32_t n = StgGetStampCount(ctx) + 1;
  if (!buffer) return n;
  char* slots = static_cast<char*>(buffer);
  const int32_t room = ApiListCapacityAt(ctx, buffer, kApiNameSlot, n);
  if (room <= 0) return 0;
  slots[0] = '\0';  // the application's stamp has no name here
  StampWalk walk(ctx);
  if (!walk.open()) return -1;
  int32_t written = 1;
  for (int32_t i = 0; written < room; ++i, ++written) {
    StgSelectStamp(ctx, i);
    char* slot = slots + size_t(written) * kApiNameSlot;
    const uint64_t kind = ItmGetValue(ctx, kItmId_vdmWmKind, nullptr);
    uint32_t name_item = 0;
    if (kind == 1 || kind == kWmKindFunc1) name_item = kItmId_wdmWmCharName;
    if (kind == 2 || kind == kWmKindOverlay) name_item = kItmId_wdmWmImageName;
    const SettingItem* row = name_item ? ItmFindById(ctx, name_item) : nullptr;
    const uint8_t* text = row ? ItmGetItemAddress(ctx, row) : nullptr;
    size_t length = 0;
    if (text) {
      const size_t room_bytes = std::min<size_t>(ItmDescSize(row->descriptor), kWmNameBytes);
      while (length < room_bytes && text[length]) ++length;
      // A name that fills its whole field keeps its terminator inside the slot.
      std::memcpy(slot, text, length);
    }
    slot[length] = '\0';
  }
  return written;
}

int32_t ApiCapsListSortTypes(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmSortType);
}

int32_t ApiCapsListStapleTypes(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmStapleType);
}

int32_t ApiCapsListPunchTypes(DriverContext* ctx, uint32_t, void* buffer) {
  return RuleList(ctx, buffer, kItmId_vdmPunchType);
}

int32_t ApiCapsListEmulations(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionListOrFail(ctx, buffer, kItmId_vdmEmulation);
}

int32_t ApiCapsListPrintAreas(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionListOrFail(ctx, buffer, kItmId_vdmExtPrintArea);
}

int32_t ApiCapsListResolutions(DriverContext* ctx, uint32_t, void* buffer) {
  constexpr int kCodes = 1;  // one resolution id per offered resolution
  const int32_t n = UiListResolutions(ctx, nullptr, kCodes);
  if (n < 0 || !buffer) return n;
  ScratchList<int32_t> codes(n);
  if (!codes.data) return -1;
  const int32_t listed = UiListResolutions(ctx, codes.data, kCodes);
  if (listed < 0) return -1;
  const int32_t count = std::min({listed, n, ApiListCapacityAt(ctx, buffer, 4, n)});
  for (int32_t i = 0; i < count; ++i) PutU32(buffer, i, static_cast<uint32_t>(codes.data[i]));
  return count;
}

int32_t ApiCapsListMarkPaperTypes(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsMarkSheets(ctx, kApiCapsMarkSheets, nullptr) != 1) return 0;
  const uint16_t item = kItmId_vdmMarkPaperType;
  const bool shown =
      ExcHasFeatureNode(ctx, 0, item) == 1 && ExcIsFeatureOptionHidden(item, 0, ctx) != 1;
  // A mark paper type the application cannot choose is plain paper (1); the list ends in 0.
  if (!buffer) {
    const int32_t n = shown ? OptionList(ctx, nullptr, item) : -1;
    return n >= 0 ? n + 1 : 2;
  }
  if (!shown) {
    const int32_t room = ApiListCapacityAt(ctx, buffer, 4, 2);
    if (room > 0) PutU32(buffer, 0, 1);
    if (room > 1) PutU32(buffer, 1, 0);
    return room;
  }
  const int32_t n = OptionList(ctx, nullptr, item);
  if (n < 0) return -1;
  const int32_t written = OptionList(ctx, buffer, item);
  if (written < 0) return -1;
  const int32_t room = ApiListCapacityAt(ctx, buffer, 4, n + 1);
  if (written >= room) return written;
  PutU32(buffer, written, 0);
  return written + 1;
}
