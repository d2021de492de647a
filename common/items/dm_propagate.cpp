// Propagation between dependent settings. Works on the context's own settings; the device-mode
// argument names them for callers that hold it and is not read separately. Never loads a
// settings file from outside the driver's data folders.
#include "common/items/dm_propagate.h"

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_validate.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_paths.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"

namespace {

constexpr int16_t kLandscape = 2;  // dmOrientation
// dmDuplex
constexpr int32_t kDuplexSimplex = 1;
constexpr int32_t kDuplexVertical = 2;    // DMDUP_VERTICAL
constexpr int32_t kDuplexHorizontal = 3;  // DMDUP_HORIZONTAL
constexpr int32_t kQualityKeyChars = 32;

// Only the low 32 bits count, so a stored 0xFFFFFFFF reads as -1 whatever the upper half holds.
int32_t Signed(uint64_t stored) { return static_cast<int32_t>(static_cast<uint32_t>(stored)); }

}  // namespace

int32_t DmRunAllItemChangeTransacts(DriverContext* ctx) {
  if (!ctx || !ctx->itemTable) return 0;
  const SettingItemTable& table = *ctx->itemTable;
  // Most rows have no node: an id with a slot is answered by the slot without a call.
  FeatureNode* const* slots = MdlGetFeatureSlots(ctx);
  for (int64_t k = 0; k < table.count; ++k) {
    uint32_t id = table.rows[k].id;
    // Rows with id 0 run nothing but still count in the returned total, which is the table's
    // length and not the number of runs.
    if (id == 0) continue;
    // The slot is looked up by the low 16 bits of the id; the free-size test and the fallback call
    // take the whole id.
    const int32_t slot = MdlFeatureSlotIndex(id & 0xFFFF);
    // An empty slot is a final answer: the item has no node and the fallback is not asked.
    // Free-size items, ids without a slot and contexts without a slot array go through
    // MdlGetEffectiveFeatureNode instead.
    const FeatureNode* node = slots != nullptr && slot >= 0 && !MdlIsFreeSizeItem(id)
                                  ? slots[slot]
                                  : MdlGetEffectiveFeatureNode(id, ctx);
    if (node) MdlRunChangeTransacts(node, ctx);
  }
  return static_cast<int32_t>(table.count);
}

int32_t DmRunItemChangeTransacts(DriverContext* ctx, uint32_t item_id) {
  // The item must have a row in this context's table, even if the model could supply a node for
  // its id.
  if (!ctx || !ItmFindById(ctx, item_id)) return 0;
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item_id, ctx);
  return node ? MdlRunChangeTransacts(node, ctx) : 0;
}

int32_t ItmRevalidateChapters(DriverContext* ctx) {
  return ctx ? UiRaiseUcfEvent(ctx, kUcfEvChaptersRevalidate, nullptr) : 0;
}

int DmGetUserMacroFilePath(DriverContext* ctx, WCHAR* path, size_t path_capacity, WCHAR* key,
                           size_t key_capacity) {
  // A refusal here leaves both buffers untouched; every later one comes after they are emptied.
  if (!ctx || !path || path_capacity == 0 || !key || key_capacity == 0) return 0;
  path[0] = 0;
  key[0] = 0;
  if (ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) != 1) return 0;
  auto value = static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr));
#if defined(VRAX_BUILD_EXC)
  // This build turns the "no macro" value away here; the others let it pass and drop it at the
  // index check below. Either way the caller gets 0.
  bool chosen = value >= kDmUserMacroFirst && value <= kDmUserMacroLast;
#else
  bool chosen = (value >= kDmUserMacroFirst && value <= kDmUserMacroLast) ||
                value == kDmUserMacroNone;
#endif
  if (!chosen) return 0;
  // "No macro" (160) would name entry 128: only the eight macros have entries.
  int32_t n = value - kDmUserMacroFirst;
  if (n < 0 || n > kDmUserMacroLast - kDmUserMacroFirst) return 0;
  // A stored 35 gives n = 3. The key stays filled if the path lookup then fails, so callers must
  // go by the return value and not by a non-empty key.
  StgFormatQualityKey(key, key_capacity, n);
  if (key[0] == 0) return 0;
  // Any user can write the shared settings ini, and the renderer loads the file too.
  if (!StgReadQualityEntryPath(ctx, key, path, path_capacity)) return 0;
  return path[0] != 0 ? 1 : 0;  // 0 for an unused entry
}

void DmApplyUserPrintMacro(DriverContext* ctx) {
  WCHAR path[kEnvPathChars];
  WCHAR key[kQualityKeyChars];
  // This call also covers a null context, for which it returns 0, so ctx can be used freely below.
  if (!DmGetUserMacroFilePath(ctx, path, kEnvPathChars, key, kQualityKeyChars)) return;
  StgLoadSettingsFile(ctx->printer, path, kStgLoadQualityWorkItems, ctx);
#if !defined(VRAX_BUILD_GR)
  if (ctx->work && (ctx->work->mergeFlags & kDmMergeReloadDefaults)) StgLoadQualityListName(ctx, key);
#endif
}

void DmSyncPublicDuplex(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  // Tested before the custom function, so switching duplex off gives simplex in every case.
  if (DmGetVdmFuncSelectDuplex(ctx) == 0) {
    ItmSetValue(ctx, kItmId_dmDuplex, kDuplexSimplex);
    return;
  }
  int32_t current = Signed(ItmGetValue(ctx, kItmId_dmDuplex, nullptr));
  // With the custom function set, only a current 2 or 3 is worked out again. A current 1 stays
  // simplex even though the duplex switch is on.
  if (ItmGetValue(ctx, kItmId_wdmCustomFunc0, nullptr) != 0 && current != kDuplexVertical &&
      current != kDuplexHorizontal) {
    return;
  }
  auto type = static_cast<int32_t>(DmGetVdmDuplexType(ctx));
  bool landscape = static_cast<int16_t>(DmGetOrientation(ctx)) == kLandscape;
  int32_t duplex = kDuplexSimplex;
  if (type != 0) {
    // Class 1 binds on the long edge of a portrait page, the others on the short edge.
    bool class1 = DmIsInValueSet(kDmSetDuplexClass1, type) != 0;
    duplex = class1 == landscape ? kDuplexVertical : kDuplexHorizontal;
  }
  ItmSetValue(ctx, kItmId_dmDuplex, static_cast<uint32_t>(duplex));
}

void DmSyncPublicMediaType(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  ItmSetValue(ctx, kItmId_dmMediaType, ItmGetValue(ctx, kItmId_vdmMediaType, nullptr));
}

void DmSyncResolutionFromQuality(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  // Read once, before the writes, so all three resolution fields get the same number.
  int32_t quality = DmGetPrintQuality(ctx);
  DmSetYResolution(ctx, quality);
  DmSetDstResolutionW(ctx, quality);
  DmSetDstResolutionH(ctx, quality);
  DmApplyBalanceMacro(quality, ctx);
}

void DmSyncQualityFromResolution(DEVMODEW*, DriverContext* ctx) {
  if (!ctx) return;
  // The width wins: a 600 by 1200 pair ends as 600 by 600, with quality and Y resolution 600.
  // Unlike the opposite direction, this one leaves the balance macro alone.
  int32_t width = DmGetDstResolutionW(ctx);
  DmSetDstResolutionH(ctx, width);
  DmSetPrintQuality(ctx, width);
  DmSetYResolution(ctx, width);
}

int32_t DmGetCustomPaperTray(DriverContext* ctx, int32_t paper_id, int32_t mode) {
  if (!ctx || !ctx->work || !DmIsSpecialPaperId(paper_id)) return 0;
  int32_t slot = StgGetFreeSizeSlotOfPaperId(paper_id, ctx);
  // Must come before the tray is read, or the answer would be the tray from before the refresh.
  StgCaptureCustomPaperRecord(ctx, paper_id, slot);
  int32_t tray = ctx->work->freeSizes[slot].tray;
  if (mode == 0) return tray;
  // An unknown mode returns 0 and stores no source, but the record has already been refreshed by
  // then.
  if (mode != 1) return 0;
  // The cast keeps the low 16 bits and prevents sign extension: a tray of -1 would be passed on as
  // 65535, not as a 64-bit value of all ones.
  ItmSetValue(ctx, kItmId_dmDefaultSource, static_cast<uint16_t>(tray));
  return 1;
}

int CapIsSortAvailable(DriverContext* ctx) { return CapHasSortTypeChoice(ctx); }
