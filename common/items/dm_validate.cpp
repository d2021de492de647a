// Validation of setting values against the model and the repair of refused values; the checks
// of the public fields; small paper, N-up, stamp and macro helpers.
#include "common/items/dm_validate.h"

#include "common/base/context.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/stg_free_size.h"

namespace {

bool IsListType(uint16_t type) {
  return type == kMdlUiPickOne || type == kMdlUiPickMany || type == kMdlUiPickPage ||
         type == kMdlUiPickSlot;
}

// The store sign-extends signed items in the low 32 bits only.
int32_t AsSigned(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

bool InRange(uint64_t value, int32_t low, int32_t high) {
  return AsSigned(value) >= low && AsSigned(value) <= high;
}

// The node's first option or its value record; nodes may be misaligned, so read by copy.
const void* FirstOption(const FeatureNode* node) {
  if (!node) return nullptr;
  return reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
}

uint16_t NodeType(const FeatureNode* node) {
  if (!node) return 0;
  return static_cast<uint16_t>(MdlImgRead<ImgFeature>(node).uiType & ~kMdlUiFlags);
}

// A feature whose node exists and that the rules in force neither hide nor grey as a whole.
bool IsFeatureOpen(uint32_t item_id, DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  return node && !MdlIsOptionHidden(node, 0, ctx) && !MdlIsOptionGrayed(node, 0, ctx);
}

// The value a list judgement looks at: the shown value through the item's map, else the stored
// value. *mapped is what counts when the feature has no options: the shown value, or 0 without
// a map (so an unmapped item without options is always refused). False when the map does not
// know the value.
bool MapForJudging(const DriverContext* ctx, const SettingItem* row, uint64_t stored,
                   uint64_t* judged, uint64_t* mapped) {
  *judged = stored;
  *mapped = 0;
  if (!row || !row->refs || !row->refs->valueMap) return true;
  uint64_t shown = ItmMapToShownValue(ctx, row, stored);
  if (shown == stored && !ItmHasShownValue(ctx, row, stored)) return false;
  *judged = *mapped = shown;
  return true;
}

// Layout codes and their kinds; the out value is 2 only for code 3.
struct NupLayoutKind {
  uint32_t first, last;
  int32_t kind;
};
constexpr NupLayoutKind kNupLayoutKinds[] = {
    {1, 3, 1},     {33, 34, 2},   {37, 38, 2},   {65, 66, 3},         {69, 70, 3},
    {97, 98, 4},   {101, 102, 4}, {129, 130, 11}, {161, 164, 10}, {32769, 32771, 9},
};

// The layout a kind falls back to when its selected layout is hidden, per orientation.
struct NupFallback {
  int32_t kind;
  uint64_t portrait, landscape;
};
constexpr NupFallback kNupFallbacks[] = {{1, 1, 3}, {10, 161, 163}, {11, 129, 130}};

bool IsAlignedNupKind(int32_t kind) {
  return (kind >= 1 && kind <= 4) || (kind >= 9 && kind <= 11);
}

// Brings vdmNUPPOSTKind and vdmNUPType into line with the layout being judged while N-up is
// available and on.
void AlignNupItems(DriverContext* ctx, const FeatureNode* node, uint64_t stored, uint64_t shown) {
  if (!IsFeatureOpen(kItmId_vdmFuncSelectNup, ctx) ||
      ItmGetValue(ctx, kItmId_vdmFuncSelectNup, nullptr) == 0) {
    return;
  }
  auto kind = AsSigned(ItmGetValue(ctx, kItmId_vdmNUPPOSTKind, nullptr));
  if (!IsAlignedNupKind(kind)) return;
  int32_t layout_kind = DmMapNupTypeToKind(static_cast<uint32_t>(stored), nullptr);
  bool portrait = AsSigned(ItmGetValue(ctx, kItmId_dmOrientation, nullptr)) == 1;
  if (layout_kind != kind) {
    if (layout_kind != 0) ItmSetValue(ctx, kItmId_vdmNUPPOSTKind, static_cast<uint64_t>(layout_kind));
    if (layout_kind == 1) ItmSetValue(ctx, kItmId_vdmNUPType, portrait ? 1 : 3);
    return;
  }
  if (!MdlIsOptionHidden(node, static_cast<uint32_t>(shown), ctx)) return;
  for (const auto& fallback : kNupFallbacks) {
    if (fallback.kind == kind) {
      ItmSetValue(ctx, kItmId_vdmNUPType, portrait ? fallback.portrait : fallback.landscape);
    }
  }
}

// Type items that only matter while their function is on.
struct DependentType {
  uint32_t item, control;
};
constexpr DependentType kDependentTypes[] = {
    {kItmId_vdmDuplexType, kItmId_vdmFuncSelectDuplex},
    {kItmId_vdmPunchType, kItmId_vdmFuncSelectPunch},
    {kItmId_vdmStapleType, kItmId_vdmFuncSelectStaple},
    {kItmId_vdmFoldType, kItmId_vdmFuncSelectFold},
    {kItmId_vdmCopyProtectTileMask, kItmId_vdmCopyProtectFuncSelectMaskPattern},
};

const DependentType* FindDependentType(uint32_t item_id) {
  for (const auto& entry : kDependentTypes) {
    if (entry.item == item_id) return &entry;
  }
  return nullptr;
}

// Colour-matching modes 200-215 name downloaded profiles, which no option list carries.
bool IsProfileColorMatching(uint32_t item_id, uint64_t stored) {
  bool item = item_id == kItmId_vdmColorMatchingMode || item_id == kItmId_wdmColorMatchingText ||
              item_id == kItmId_wdmColorMatchingLine || item_id == kItmId_wdmColorMatchingImage;
  return item && stored >= 200 && stored <= 215;
}

int32_t JudgeListValue(const SettingItem* row, uint32_t item_id, uint64_t stored,
                       DriverContext* ctx, const FeatureNode* node) {
  uint64_t judged = 0;
  uint64_t mapped = 0;
  if (!MapForJudging(ctx, row, stored, &judged, &mapped)) return kDmJudgeRefused;
  if (IsProfileColorMatching(item_id, stored)) return kDmJudgeAllowed;
  const void* options = FirstOption(node);
  if (!options) return mapped != 0 ? kDmJudgeAllowed : kDmJudgeRefused;
  if (!DmIsOptionInList(options, judged)) return kDmJudgeRefused;
  auto option_id = static_cast<uint32_t>(judged);
  if (item_id == kItmId_vdmNUPType) {
    AlignNupItems(ctx, node, stored, judged);
    return kDmJudgeAllowed;
  }
  if (const DependentType* dependent = FindDependentType(item_id)) {
    bool applies = IsFeatureOpen(dependent->control, ctx) &&
                   ItmGetValue(ctx, dependent->control, nullptr) != 0;
    return applies && MdlIsOptionHidden(node, option_id, ctx) ? kDmJudgeHidden : kDmJudgeAllowed;
  }
  if (MdlIsOptionHidden(node, option_id, ctx)) return kDmJudgeHidden;
  if (MdlIsOptionGrayed(node, option_id, ctx)) return kDmJudgeGrayed;
  return kDmJudgeAllowed;
}

int32_t JudgeNumericValue(const FeatureNode* node, uint64_t stored) {
  return DmIsInRange(FirstOption(node), stored) ? kDmJudgeAllowed : kDmJudgeRefused;
}

// Step 1 of every form: the item's row and effective node, or the code that ends the check.
struct JudgedItem {
  int32_t code;  // kDmValueAllowed when row and node are there
  SettingItem* row;
  const FeatureNode* node;
};

JudgedItem FindJudgedItem(uint32_t item_id, DriverContext* ctx, bool simple) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!DmIsModelJudgedRow(row)) return {kDmValueNoItem, nullptr, nullptr};
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item_id, ctx);
  if (!node || (simple && MdlGetFeatureRawType(item_id, ctx) == kMdlUiTypeUnknown)) {
    return {kDmValueNoFeature, row, nullptr};
  }
  return {kDmValueAllowed, row, node};
}

bool IsAllowedJudgement(int32_t judgement) {
  return judgement == kDmJudgeAllowed || judgement == kDmJudgeGrayed;
}

// vdmPresetNo keeps any preset number (0-127, user presets 119-134, "none" 118 and 255); any
// other value becomes preset 0.
void RepairPresetNumber(DriverContext* ctx, uint64_t value) {
  int32_t v = AsSigned(value);
  int32_t preset = v;
  if (v >= 119 && v <= 134) {
    preset = v - 119;
  } else if (v == 118) {
    preset = 255;
  }
  if ((preset >= 0 && preset <= 127) || (preset & 0xFF) == 255) return;
  ItmSetShownValue(ctx, kItmId_vdmPresetNo, 0);
}

}  // namespace

bool DmIsModelJudgedRow(const SettingItem* row) { return row && row->uiNumber != 0; }

int DmIsBooleanValue(uint64_t value) { return value == 0 || value == 1; }

int DmIsOptionInList(const void* option_list, uint64_t value) {
  for (auto at = reinterpret_cast<uintptr_t>(option_list); at != 0;
       at = static_cast<uintptr_t>(MdlImgRead<ImgOption>(reinterpret_cast<const void*>(at)).next)) {
    auto option = MdlImgRead<ImgOption>(reinterpret_cast<const void*>(at));
    if (static_cast<uint16_t>(option.optionId) == static_cast<uint16_t>(value)) return 1;
  }
  return 0;
}

int DmIsInRange(const void* value_record, uint64_t value) {
  if (!value_record) return 0;
  auto range = MdlImgRead<NumericValueRecord>(value_record);
  return InRange(value, range.minimum, range.maximum);
}

int32_t DmMapNupTypeToKind(uint32_t layout_code, int32_t* out) {
  if (out) *out = layout_code == 3 ? 2 : 1;
  for (const auto& entry : kNupLayoutKinds) {
    if (layout_code >= entry.first && layout_code <= entry.last) return entry.kind;
  }
  return 0;
}

int32_t DmJudgeItemValue(const SettingItem* row, uint32_t item_id, uint64_t stored_value,
                         DriverContext* ctx, const FeatureNode* node) {
  uint16_t type = NodeType(node);
  int32_t result = kDmJudgeAllowed;
  if (IsListType(type)) {
    result = JudgeListValue(row, item_id, stored_value, ctx, node);
  } else if (type == kMdlUiBoolean) {
    result = DmIsBooleanValue(stored_value) ? kDmJudgeAllowed : kDmJudgeRefused;
  } else if (type == kMdlUiNumeric) {
    result = JudgeNumericValue(node, stored_value);
  }
#if !defined(VRAX_BUILD_UI)
  // The interface and renderer accept "no macro" and the printer's own colour mode even where
  // the model offers neither.
  if ((item_id == kItmId_vdmUserPrintMacro && stored_value == 160) ||
      (item_id == kItmId_vdmColorMode && stored_value == 255)) {
    result = kDmJudgeAllowed;
  }
#endif
  return result;
}

int32_t DmJudgeItemValueSimple(const SettingItem* row, uint32_t item_id, uint64_t stored_value,
                               DriverContext* ctx) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  const void* options = MdlGetFeatureOptions(item_id, ctx, nullptr);
  uint16_t type = MdlGetFeatureType(item_id, ctx);
  if (IsListType(type)) {
    uint64_t judged = 0;
    uint64_t mapped = 0;
    if (!MapForJudging(ctx, row, stored_value, &judged, &mapped)) return kDmJudgeRefused;
    if (!node || !options) return mapped != 0 ? kDmJudgeAllowed : kDmJudgeRefused;
    if (!DmIsOptionInList(options, judged) ||
        MdlIsOptionHidden(node, static_cast<uint32_t>(judged), ctx)) {
      return kDmJudgeRefused;
    }
    return kDmJudgeAllowed;
  }
  if (type == kMdlUiBoolean) return DmIsBooleanValue(stored_value);
  if (type == kMdlUiNumeric) return node && DmIsInRange(options, stored_value);
  return kDmJudgeAllowed;
}

int DmIsFieldValueValid(uint32_t item_id, uint64_t value, DriverContext* ctx) {
  auto [found, row, node] = FindJudgedItem(item_id, ctx, false);
  if (found != kDmValueAllowed) return found;
  return IsAllowedJudgement(DmJudgeItemValue(row, item_id, value, ctx, node)) ? kDmValueAllowed
                                                                              : kDmValueRefused;
}

namespace {

// DmValidateField once the row and its node are found.
int32_t ValidateFound(SettingItem* row, uint32_t item_id, uint64_t value,
                      const FeatureNode* node, DriverContext* ctx) {
  int32_t judgement = DmJudgeItemValue(row, item_id, value, ctx, node);
  if (IsAllowedJudgement(judgement)) return kDmValueAllowed;
  uint32_t merge = ctx->work ? ctx->work->mergeFlags : 0;
  if (item_id == kItmId_vdmPresetNo) {
    RepairPresetNumber(ctx, value);
  } else if (judgement == kDmJudgeHidden && (merge & kDmMergeReloadDefaults)) {
    // The merge keeps a choice the rules hide only for now.
  } else if (merge & kDmMergeClampScale) {
    if (!DmResetFieldClamped(ctx, row, item_id, value)) return kDmValueRefused;
  } else if (!DmResetFieldToModelDefault(ctx, row)) {
    return kDmValueRefused;
  }
  return kDmValueAllowed;
}

}  // namespace

int32_t DmValidateField(uint32_t item_id, uint64_t value, DriverContext* ctx) {
  auto [found, row, node] = FindJudgedItem(item_id, ctx, false);
  if (found != kDmValueAllowed) return found;
  return ValidateFound(row, item_id, value, node, ctx);
}

int32_t DmValidateRowField(SettingItem* row, uint32_t item_id, DriverContext* ctx) {
  if (!ctx || !DmIsModelJudgedRow(row)) return kDmValueNoItem;
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item_id, ctx);
  if (!node) return kDmValueNoFeature;
  return ValidateFound(row, item_id, ItmGetItemValue(ctx, row), node, ctx);
}

int32_t DmIsFieldValueValidSimple(uint32_t item_id, uint64_t value, DriverContext* ctx) {
  auto [found, row, node] = FindJudgedItem(item_id, ctx, true);
  if (found != kDmValueAllowed) return found;
  return DmJudgeItemValueSimple(row, item_id, value, ctx) == kDmJudgeAllowed ? kDmValueAllowed
                                                                             : kDmValueRefused;
}

int32_t DmValidateFieldSimple(uint32_t item_id, uint64_t value, DriverContext* ctx) {
  auto [found, row, node] = FindJudgedItem(item_id, ctx, true);
  if (found != kDmValueAllowed) return found;
  if (DmJudgeItemValueSimple(row, item_id, value, ctx) == kDmJudgeAllowed) return kDmValueAllowed;
  if (row->refs && row->refs->valueMap && IsListType(MdlGetFeatureType(item_id, ctx))) {
    return ItmHasShownValue(ctx, row, value);
  }
  if (item_id == kItmId_vdmPresetNo) {
    RepairPresetNumber(ctx, value);
  } else if (!DmResetFieldToModelDefault(ctx, row)) {
    return kDmValueRefused;
  }
  return kDmValueAllowed;
}

int DmResetFieldToModelDefault(DriverContext* ctx, SettingItem* row) {
  if (!ctx || !row) return 0;
  auto shown = static_cast<uint64_t>(
      static_cast<int64_t>(MdlGetFeatureDefault(static_cast<uint32_t>(row->id), ctx)));
  if (!row->refs || !row->refs->valueMap) {
    ItmSetItemShownValue(ctx, row, shown);
    return 1;
  }
  // A default the map cannot translate would be stored as the shown id itself, cut to the
  // item's width (6601 becomes 201): keep the value and let the caller report the refusal.
  uint64_t stored = 0;
  if (!ItmFindStoredValue(ctx, row, shown, &stored)) return 0;
  ItmSetItemValue(ctx, row, stored);
  return 1;
}

int DmResetFieldClamped(DriverContext* ctx, SettingItem* row, uint32_t item_id, uint64_t value) {
  if (!ctx || !row) return 0;
  bool scale = item_id == kItmId_vdmScaleH || item_id == kItmId_vdmScaleV;
  const void* record = MdlGetFeatureOptions(item_id, ctx, nullptr);
  if (scale && record && MdlGetFeatureType(item_id, ctx) == kMdlUiNumeric) {
    auto range = MdlImgRead<NumericValueRecord>(record);
    int32_t v = AsSigned(value);
    if (v < range.minimum || v > range.maximum) {
      int32_t bound = v < range.minimum ? range.minimum : range.maximum;
      ItmSetItemShownValue(ctx, row, static_cast<uint64_t>(static_cast<int64_t>(bound)));
      return 1;
    }
  }
  return DmResetFieldToModelDefault(ctx, row);
}

namespace {

// The model decides where it describes the field; the built-in rule where it cannot.
int AskModelFirst(int32_t model, bool built_in) {
  if (model == kDmValueAllowed) return 1;
  if (model == kDmValueRefused) return 0;
  return built_in ? 1 : 0;
}

int CheckPublicField(uint32_t item_id, uint64_t value, DriverContext* ctx, bool built_in) {
  return AskModelFirst(DmIsFieldValueValidSimple(item_id, value, ctx), built_in);
}

bool InList(uint32_t item_id, uint64_t value) {
  return DmIsValidValue(item_id, AsSigned(value)) != 0;
}

}  // namespace

int DmIsDefaultSourceValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmDefaultSource, value, ctx,
                          InRange(value, 1, 15) || InList(kItmId_dmDefaultSource, value));
}

int DmIsOrientationValid(uint64_t value, DriverContext* ctx) {
  // Asked through the repairing form: an orientation the model refuses is reset to the
  // model's, unless the value map decides.
  return AskModelFirst(DmValidateFieldSimple(kItmId_dmOrientation, value, ctx),
                       InRange(value, 1, 2));
}

int DmIsPaperSizeValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmPaperSize, value, ctx, false);
}

int DmIsPrintQualityValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmPrintQuality, value, ctx, InList(kItmId_dmPrintQuality, value));
}

int DmIsDuplexValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmDuplex, value, ctx, InRange(value, 1, 3));
}

int DmIsColorValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmColor, value, ctx, InRange(value, 1, 2));
}

int DmIsTTOptionValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmTTOption, value, ctx, InRange(value, 1, 4));
}

int DmIsIcmMethodValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmICMMethod, value, ctx,
                          InRange(value, 1, 4) || InList(kItmId_dmICMMethod, value));
}

int DmIsIcmIntentValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmICMIntent, value, ctx,
                          InRange(value, 1, 2) || InList(kItmId_dmICMIntent, value));
}

int DmIsMediaTypeValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmMediaType, value, ctx,
                          InRange(value, 1, 3) || InList(kItmId_dmMediaType, value));
}

int DmIsDitherTypeValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmDitherType, value, ctx,
                          InRange(value, 1, 4) || AsSigned(value) == 10 ||
                              InList(kItmId_dmDitherType, value));
}

int DmIsFormNameValid(uint64_t value, DriverContext* ctx) {
  return CheckPublicField(kItmId_dmFormName, value, ctx, true);
}

int DmIsSpecialPaperId(int32_t paper_id) {
  return (paper_id >= 384 && paper_id <= 393) || paper_id == 448 || paper_id == 256;
}

int DmIsFreeSizePaper(int32_t paper_id, DriverContext* ctx) {
  if (paper_id == 0) return 0;
  for (int32_t slot = 0; slot < kStgFreeSizePaperMapCount; ++slot) {
    if (StgGetPaperIdOfFreeSizeSlot(slot, kStgFreeSizePaperMapCount, ctx) == paper_id) return 1;
  }
  return 0;
}

namespace {

int32_t StoredFreeSizeSlot(uint32_t paper_item, DriverContext* ctx) {
  auto paper = static_cast<int16_t>(ItmGetValue(ctx, paper_item, nullptr));
  if (paper < kDmCustomPaperFirst || paper > kDmCustomPaperLast) return -1;
  return StgGetFreeSizeSlotOfPaperId(paper, ctx);
}

}  // namespace

int32_t DmGetPaperFreeSizeSlot(DriverContext* ctx) {
  return StoredFreeSizeSlot(kItmId_dmPaperSize, ctx);
}

int32_t DmGetOutPaperFreeSizeSlot(DriverContext* ctx) {
  return StoredFreeSizeSlot(kItmId_vdmOutPaperSize, ctx);
}

int DmIsOutPaperSameAsSource(int32_t out_paper) { return out_paper == kDmOutPaperSameAsDoc; }

int32_t DmGetSelectedStampIndex(DriverContext* ctx) {
  if (ItmGetValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) == 0) return -1;
  return static_cast<uint16_t>(ItmGetValue(ctx, kItmId_vdmWmID, nullptr));
}

int32_t DmGetUserMacroIndex(DriverContext* ctx) {
  // Shown values 135-142 are the eight macros; "no macro" (stored 160) and values the map does
  // not know would give an index no quality entry has.
  constexpr uint64_t kFirstMacroShown = 135;
  if (ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) != 1) return -1;
  uint64_t shown = ItmGetShownValue(ctx, kItmId_vdmUserPrintMacro, nullptr);
  if (shown < kFirstMacroShown || shown >= kFirstMacroShown + kDmUserMacroCount) return -1;
  return static_cast<int32_t>(shown - kFirstMacroShown);
}
