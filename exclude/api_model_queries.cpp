// Model queries of the interface's handlers: the options and values a feature offers, the
// limits of numeric features, the rule texts of an item, the per-object colour fields, the
// paper recomputation after a set, the settings snapshots a set takes and the store writers
// the handlers use; and the small static tables of the interface. Reads the shared model image
// only through MdlImgRead; never writes an output past the size its caller gave or the count
// the same call without output answered.
#include "exclude/api_checks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/items/cap_pseudo.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_option_rules.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_memory.h"
#include "common/store/stg_device.h"
#include "common/store/stg_item_io.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

// ---- Static tables ----

const ApiStampColor ApiStampColorTable[kApiStampColorCount] = {
    {0, 0, 0, 0},   {1, 255, 0, 0},   {2, 0, 255, 0},   {3, 0, 0, 255},
    {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

const int32_t ApiTrayCodeTable[kApiTrayPositions] = {
    1,   3,   2,   256, 261, 262, 263, 0, 0, 0,  0, 0, 0, 298, 295, 296,
    287, 288, 289, 290, 0,   0,   0,   0, 0, 11, 0, 4, 4, 286, 0,   0,
};

const int32_t ApiWatermarkKindList[kApiWatermarkKindCount] = {1, 2, 3, 128};

// Searched first to last; the first row of a base field gives its variants.
const ApiObjectField ApiObjectFieldTable[kApiObjectFieldCount] = {
    {kItmId_vdmDitherType, kItmId_wdmDitherTypeText, kItmId_wdmDitherTypeLine,
     kItmId_wdmDitherTypeImage},
    {kItmId_vdmColorMatchingMode, kItmId_wdmColorMatchingText, kItmId_wdmColorMatchingLine,
     kItmId_wdmColorMatchingImage},
    {kItmId_vdmColorMode, kItmId_wdmColorModeText, kItmId_wdmColorModeLine,
     kItmId_wdmColorModeImage},
    {kItmId_vdmICMIntent, kItmId_wdmICMIntentText, kItmId_wdmICMIntentLine,
     kItmId_wdmICMIntentImage},
    {kItmId_vdmQualityFuncColorRevision, kItmId_wdmQualityFuncTextColorRevision,
     kItmId_wdmQualityFuncLineColorRevision, kItmId_wdmQualityFuncImageColorRevision},
    {kItmId_vdmBrightness, kItmId_wdmBrightnessText, kItmId_wdmBrightnessLine,
     kItmId_wdmBrightnessImage},
    {kItmId_vdmContrast, kItmId_wdmContrastText, kItmId_wdmContrastLine,
     kItmId_wdmContrastImage},
    {kItmId_vdmSaturation, kItmId_wdmSaturationText, kItmId_wdmSaturationLine,
     kItmId_wdmSaturationImage},
    {kItmId_vdmColorBalanceR, kItmId_wdmColorBalanceRText, kItmId_wdmColorBalanceRLine,
     kItmId_wdmColorBalanceRImage},
    {kItmId_vdmColorBalanceG, kItmId_wdmColorBalanceGText, kItmId_wdmColorBalanceGLine,
     kItmId_wdmColorBalanceGImage},
    {kItmId_vdmColorBalanceB, kItmId_wdmColorBalanceBText, kItmId_wdmColorBalanceBLine,
     kItmId_wdmColorBalanceBImage},
};

const ApiStampColor* ApiFindStampColor(uint32_t index) {
  for (const ApiStampColor& row : ApiStampColorTable) {
    if (row.index == index) return &row;
  }
  return nullptr;
}

namespace {

// The capability pseudo-item that tells whether the recomputed paper fits.
constexpr uint16_t kPaperFitsPseudoItem = 863;
// The option-rule kinds whose values the rule texts list (command and printer option).
constexpr uint64_t kRuleTextKinds = kPjlKindCommand | kPjlKindPrinterOption;
// The one stored name every job-action item is written under.
constexpr WCHAR kActionStoreName[] = u"vdmAction";

uint16_t TypeOf(const FeatureNode* node) {
  return static_cast<uint16_t>(MdlImgRead<ImgFeature>(node).uiType & ~kMdlUiFlags);
}

const void* FirstOptionOf(const FeatureNode* node) {
  return reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
}

// The option-name entry of the item's option when it is in use; null otherwise.
const OptionNameEntry* InUseEntry(uint16_t item, uint32_t option_id) {
  const OptionNameEntry* entry = ItmFindOption(item, option_id);
  return entry && entry->useFlag ? entry : nullptr;
}

// Walks at most the item's option count of a PickOne node, so a damaged chain cannot loop.
// visit(index, option id, entry) answers false to stop the walk as failed. -1 when the node is
// not PickOne with options, an option has no entry in use, or none was visited.
template <class Visit>
int32_t WalkPickOne(DriverContext* ctx, const FeatureNode* node, uint16_t item, Visit&& visit) {
  if (!node || TypeOf(node) != kMdlUiPickOne) return -1;
  const int32_t limit = MdlGetOptionCount(item, ctx);
  int32_t count = 0;
  for (const void* option = FirstOptionOf(node); option && count < limit;
       option = MdlGetNextOption(node, option)) {
    const uint32_t option_id = MdlGetOptionId(node, option, nullptr);
    const OptionNameEntry* entry = InUseEntry(item, option_id);
    if (!entry) return -1;
    if (!visit(count, option_id, entry)) return -1;
    ++count;
  }
  return count > 0 ? count : -1;
}

// The value record of an item's Numeric feature; false when there is none.
bool NumericLimits(DriverContext* ctx, uint32_t item, int32_t* minimum, int32_t* maximum) {
  if (MdlGetFeatureType(item, ctx) != kMdlUiNumeric) return false;
  const void* record = MdlGetFeatureOptions(item, ctx, nullptr);
  if (!record) return false;
  const auto value = MdlImgRead<NumericValueRecord>(record);
  *minimum = value.minimum;
  *maximum = value.maximum;
  return true;
}

// Fills the pairs asked for of two Numeric features; 0 when nothing is asked for or a pair
// asked for has no feature.
int32_t PairLimits(DriverContext* ctx, uint32_t first_item, uint32_t second_item,
                   int32_t* min_first, int32_t* max_first, int32_t* min_second,
                   int32_t* max_second) {
  if (!ctx || (!min_first && !max_first && !min_second && !max_second)) return 0;
  int32_t low = 0, high = 0;
  if (min_first || max_first) {
    if (!NumericLimits(ctx, first_item, &low, &high)) return 0;
    if (min_first) *min_first = low;
    if (max_first) *max_first = high;
  }
  if (min_second || max_second) {
    if (!NumericLimits(ctx, second_item, &low, &high)) return 0;
    if (min_second) *min_second = low;
    if (max_second) *max_second = high;
  }
  return 1;
}

// Frees a snapshot and writes it back first when asked.
void RestoreBlock(uint8_t* target, uint32_t size, uint8_t* copy, int32_t restore) {
  if (!copy) return;
  if (restore && target) std::memcpy(target, copy, size);
  EnvFreeMemory(copy);
}

uint8_t* SaveBlock(const uint8_t* source, uint32_t size) {
  if (!source) return nullptr;
  auto* copy = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
  if (copy) std::memcpy(copy, source, size);
  return copy;
}

uint8_t* Area3Of(DriverContext* ctx) {
  return ctx && ctx->settings ? DmGetAreaBase(ctx->settings, 3) : nullptr;
}

}  // namespace

// ---- Model queries ----

uint16_t ApiFindOptionByValue(DriverContext* ctx, uint16_t item, int32_t value) {
  if (!ctx) return 0;
  const FeatureNode* node = ApiGetGoverningNode(item, ctx);
  if (!node || TypeOf(node) != kMdlUiPickOne) return 0;
  const int32_t limit = MdlGetOptionCount(item, ctx);
  int32_t walked = 0;
  for (const void* option = FirstOptionOf(node); option && walked < limit;
       option = MdlGetNextOption(node, option), ++walked) {
    const uint32_t option_id = MdlGetOptionId(node, option, nullptr);
    const OptionNameEntry* entry = InUseEntry(item, option_id);
    if (entry && static_cast<int32_t>(entry->storedValue) == value) {
      return static_cast<uint16_t>(option_id);
    }
  }
  return 0;
}

int32_t ApiListOptionValues(DriverContext* ctx, uint16_t* out, uint16_t item) {
  if (!ctx) return -1;
  return WalkPickOne(ctx, MdlGetEffectiveFeatureNode(item, ctx), item,
                     [&](int32_t i, uint32_t, const OptionNameEntry* entry) {
                       if (out) out[i] = static_cast<uint16_t>(entry->storedValue);
                       return true;
                     });
}

int32_t ApiListOptionNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint16_t item) {
  if (!ctx) return -1;
  UiResourceMissScope miss(ctx);
  const int capacity = static_cast<int>(std::min<uint32_t>(stride, 0x7FFFFFFF));
  return WalkPickOne(ctx, MdlGetEffectiveFeatureNode(item, ctx), item,
                     [&](int32_t i, uint32_t option_id, const OptionNameEntry*) {
                       if (out && stride > 0) {
                         WCHAR* slot = out + static_cast<size_t>(i) * stride;
                         std::memset(slot, 0, static_cast<size_t>(stride) * sizeof(WCHAR));
                         UiLoadString(ctx, option_id, slot, capacity, 1);
                       }
                       return true;
                     });
}

uint32_t ApiGetMaxCopies(DriverContext* ctx) {
  int32_t low = 0, high = 0;
  if (ctx && NumericLimits(ctx, kItmId_dmCopies, &low, &high)) return static_cast<uint32_t>(high);
  const ModelRecord* model = ctx && ctx->modelRecord ? ctx->modelRecord : &g_EnvModelRecord;
  return static_cast<uint32_t>(model->maxCopies);
}

int32_t ExcGetScaleLimits(DriverContext* ctx, int16_t* min_hv, int16_t* max_hv) {
  if (!ctx || (!min_hv && !max_hv)) return 0;
  int32_t min_h = 0, max_h = 0, min_v = 0, max_v = 0;
  if (!NumericLimits(ctx, kItmId_vdmScaleH, &min_h, &max_h) ||
      !NumericLimits(ctx, kItmId_vdmScaleV, &min_v, &max_v)) {
    return 0;
  }
  if (min_hv) {
    min_hv[0] = static_cast<int16_t>(min_h);
    min_hv[1] = static_cast<int16_t>(min_v);
  }
  if (max_hv) {
    max_hv[0] = static_cast<int16_t>(max_h);
    max_hv[1] = static_cast<int16_t>(max_v);
  }
  return 1;
}

int32_t ExcGetMarginLimits(DriverContext* ctx, int32_t* min_odd, int32_t* max_odd,
                           int32_t* min_even, int32_t* max_even) {
  return PairLimits(ctx, kItmId_vdmMarginOdd, kItmId_vdmMarginEven, min_odd, max_odd, min_even,
                    max_even);
}

int32_t ExcGetShiftMarginLimits(DriverContext* ctx, int32_t* min_x, int32_t* max_x,
                                int32_t* min_y, int32_t* max_y) {
  return PairLimits(ctx, kItmId_vdmShiftMarginX, kItmId_vdmShiftMarginY, min_x, max_x, min_y,
                    max_y);
}

int32_t ExcGetCreepMarginLimits(DriverContext* ctx, int32_t* min_inside, int32_t* max_inside,
                                int32_t* min_outside, int32_t* max_outside) {
  return PairLimits(ctx, kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside, min_inside,
                    max_inside, min_outside, max_outside);
}

int32_t ApiListRuleValueTexts(DriverContext* ctx, uint16_t item, uint32_t buffer_size,
                              char* buffer, uint32_t* needed) {
  if (needed) *needed = 0;
  const PjlVariable* row = ctx ? MdlFindRuleEntry(ctx, item, kRuleTextKinds) : nullptr;
  if (!row || !row->values || row->values->count == 0 || !row->values->entries) return 0;
  const uint64_t count = row->values->count;
  // The allowed values are tested once; the texts are then measured and copied from the list.
  const char** texts = new (std::nothrow) const char*[count];
  if (!texts) return -1;
  uint64_t listed = 0;
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const PjlValueEntry* value = &row->values->entries[i];
    if (!value->pjlName || !MdlTestRuleValue(ctx, row, value)) continue;
    texts[listed++] = value->pjlName;
    total += std::strlen(value->pjlName) + 1;
  }
  int32_t answer = 0;
  if (listed > 0) {
    const uint64_t size = total + 1;  // the list ends with one more NUL
    if (needed) *needed = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    if (!buffer || buffer_size < size) {
      answer = 1;
    } else {
      char* at = buffer;
      for (uint64_t i = 0; i < listed; ++i) {
        const size_t length = std::strlen(texts[i]) + 1;
        std::memcpy(at, texts[i], length);
        at += length;
      }
      *at = 0;
    }
  }
  delete[] texts;
  return answer;
}

uint16_t ApiMapObjectField(DriverContext*, uint16_t field, uint32_t object) {
  if (object > kApiObjectImage) return field;
  for (const ApiObjectField& row : ApiObjectFieldTable) {
    if (row.baseField != field) continue;
    if (object == kApiObjectText) return row.textField;
    return object == kApiObjectLine ? row.lineField : row.imageField;
  }
  return field;
}

uint16_t ApiMapAdjustField(DriverContext* ctx, uint16_t field) {
  if (!ctx || ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr) != 1) return field;
  return ApiMapObjectField(
      ctx, field, static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr)));
}

int32_t ApiIsDeviceFontInstalled(DriverContext*, const char*) {
  // The stand-in machine has no display and so no device context of the desktop window to
  // enumerate device fonts on: the answer "no device context".
  return 0;
}

void ApiRunBuiltInFunc(DriverContext* ctx, uint16_t number) {
  if (!ctx) return;
  if (number == 1) {
    DmApplyPaperChange(ctx, 1);
    return;
  }
  UiRunUcfBuiltInFunc(ctx, number);
}

int32_t ApiRecomputePaperGeometry(DriverContext* ctx) {
  DEVMODEW* devmode = ctx ? DmGetDevmode(ctx) : nullptr;
  if (!devmode) return 0;
  // The public size counts only when the caller's device mode named both its fields.
  const DWORD fields = devmode->dmFields;
  DmSyncQualityFromResolution(devmode, ctx);
  if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) {
    DmSetSrcGeometryFromPublicSize(devmode, ctx);
  } else {
    DmSetSrcPaperGeometry(devmode->dmPaperSize, kItmId_dmPaperSize, ctx, devmode);
  }
  DmSetDstPaperGeometry(static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr)),
                        kItmId_vdmOutPaperSize, ctx, devmode);
  return CapGetPseudoItemValue(ctx, kPaperFitsPseudoItem) != 0 ? 1 : 0;
}

// ---- Snapshots and stores ----

uint8_t* ApiSaveDevmode(DriverContext* ctx) {
  return SaveBlock(ctx ? ctx->settings : nullptr, DmGetDevmodeSize());
}

void ApiRestoreDevmode(DriverContext* ctx, uint8_t* copy, int32_t restore) {
  RestoreBlock(ctx ? ctx->settings : nullptr, DmGetDevmodeSize(), copy, restore);
}

uint8_t* ApiSaveArea3(DriverContext* ctx) { return SaveBlock(Area3Of(ctx), DmGetArea3Size()); }

void ApiRestoreArea3(DriverContext* ctx, uint8_t* copy, int32_t restore) {
  RestoreBlock(Area3Of(ctx), DmGetArea3Size(), copy, restore);
}

int32_t ExcSaveWdmItems(DriverContext* ctx) {
  if (!ctx) return 0;
  return StgSaveItems(ctx->printer, ctx, kStgClassWork, kStgModeFieldNames);
}

int32_t ApiWriteActionItem(void*, DriverContext* ctx, uint16_t item, const WCHAR* ini_path) {
  SettingItem* row = ctx ? ItmFindById(ctx, item) : nullptr;
  // Written as a 16-bit value: an item narrower than that would be read past its storage.
  if (!row || ItmDescSize(row->descriptor) < sizeof(uint16_t)) return 0;
  // All job-action items share one stored value: for this write the item takes its name and
  // the 16-bit type, keeping its size and area.
  struct Swap {
    SettingItem* row;
    const WCHAR* key;
    uint64_t descriptor;
    ~Swap() {
      row->key = key;
      row->descriptor = descriptor;
    }
  } swap{row, row->key, row->descriptor};
  const uint64_t type_bits = uint64_t{kItmTypeMask} << kItmTypeShift;
  row->key = kActionStoreName;
  row->descriptor = (row->descriptor & ~type_bits) | (uint64_t{kItmTypeU16} << kItmTypeShift);
  return StgWriteItemToStore(ctx->printer, ctx, row, ini_path);
}

// ---- Colour profiles ----

int32_t ApiGetColorProfileCount(DriverContext* ctx) {
  PgListCountArgs args{};
  return PgListAction(ctx, kPgListProfileCount, &args) ? args.count : 0;
}

int32_t ApiGetColorProfileName(DriverContext* ctx, int32_t index, WCHAR* name, uint32_t capacity) {
  if (!name || capacity == 0) return 0;
  name[0] = 0;
  PgListProfileNameArgs args{index, capacity, name};
  return PgListAction(ctx, kPgListProfileName, &args) ? 1 : 0;
}
