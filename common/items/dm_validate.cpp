// Validation of setting values against the model. So far the paper-id tests and the general
// case of the value test (what the paper-by-size match needs); never writes a setting.
#include "common/items/dm_validate.h"

#include "common/base/context.h"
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

// The node's first option or its value record; nodes may be misaligned, so read by copy.
const void* FirstOption(const FeatureNode* node) {
  return reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
}

// 1 when one of the node's options has the code (16-bit compare).
int IsOptionInList(const FeatureNode* node, uint64_t code) {
  for (const void* option = FirstOption(node); option != nullptr;
       option = MdlGetNextOption(node, option)) {
    if (static_cast<uint16_t>(MdlGetOptionId(node, option, nullptr)) ==
        static_cast<uint16_t>(code)) {
      return 1;
    }
  }
  return 0;
}

// A list item's value: the option its shown value names must exist and not be hidden.
int JudgeListValue(DriverContext* ctx, const SettingItem* row, const FeatureNode* node,
                   uint64_t stored) {
  uint64_t shown = stored;
  if (row->refs && row->refs->valueMap) {
    shown = ItmMapToShownValue(ctx, row, stored);
    if (shown == stored && !ItmHasShownValue(ctx, row, stored)) return kDmValueRefused;
  }
  if (!FirstOption(node)) return shown != 0 ? kDmValueAllowed : kDmValueRefused;
  if (!IsOptionInList(node, shown)) return kDmValueRefused;
  return MdlIsOptionHidden(node, static_cast<uint32_t>(shown), ctx) ? kDmValueRefused
                                                                     : kDmValueAllowed;
}

int JudgeNumericValue(const FeatureNode* node, uint64_t value) {
  const void* record = FirstOption(node);
  if (!record) return kDmValueRefused;
  auto range = MdlImgRead<NumericValueRecord>(record);
  auto v = static_cast<int32_t>(value);
  return v >= range.minimum && v <= range.maximum ? kDmValueAllowed : kDmValueRefused;
}

}  // namespace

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

int DmIsFieldValueValid(uint32_t item_id, uint64_t value, DriverContext* ctx) {
  if (!ctx) return kDmValueNoItem;
  const SettingItem* row = ItmFindById(ctx, item_id);
  if (!row || row->uiNumber == 0) return kDmValueNoItem;
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item_id, ctx);
  if (!node) return kDmValueNoFeature;
  auto type = static_cast<uint16_t>(MdlImgRead<ImgFeature>(node).uiType & ~kMdlUiFlags);
  if (IsListType(type)) return JudgeListValue(ctx, row, node, value);
  if (type == kMdlUiBoolean) return value <= 1 ? kDmValueAllowed : kDmValueRefused;
  if (type == kMdlUiNumeric) return JudgeNumericValue(node, value);
  return kDmValueAllowed;
}
