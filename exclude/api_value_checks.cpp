// Availability and rule checks of the interface's handlers: whether an item has a model
// feature, is shown on a page, is governed by a hidden or greyed node, how the model judges a
// value, whether a session restriction applies, and which load-share choices the printer
// offers. Reads the model and the settings; writes a setting only in ApiProbeDefaultValue.
// The load-share rows are the only state, shared by every handle and guarded by their lock.
#include "exclude/api_checks.h"

#include <mutex>

#include "common/items/dm_fields.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_os.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// Page flags under which a main control's node governs its item.
constexpr uint16_t kPageGoverns = 0x1 | 0x20;

uint16_t UiNumberOf(const FeatureNode* node) { return MdlImgRead<ImgFeature>(node).uiItem; }

const ExclusiveRecord* RecordOf(const FeatureNode* node) {
  return reinterpret_cast<const ExclusiveRecord*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).exclusive));
}

// The shown test of ApiIsItemShown with the control looked for on page (null: every page).
int32_t IsShownOn(DriverContext* ctx, uint16_t item, PageDesc* page) {
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item, ctx);
  if (!node) return 0;
  if (!UiFindControlByUiNumber(ctx, page, UiNumberOf(node))) return 0;
  return MdlIsOptionHidden(node, 0, ctx) == 0 ? 1 : 0;
}

// The load-share rows: the interface value, the stored value (kind) and its option. Only the
// enabled column changes, under g_LoadShareLock.
struct LoadShareChoice {
  int32_t apiValue;
  int32_t kind;
  uint16_t option;
};
constexpr LoadShareChoice kLoadShareChoices[kApiLoadShareRows] = {
    {0, 0, 2669}, {0, 16, 2672}, {1, 1, 2670}, {1, 17, 2673}, {2, 2, 2671}, {3, 18, 2674},
};

std::mutex g_LoadShareLock;
int32_t g_LoadShareEnabled[kApiLoadShareRows];  // guarded by g_LoadShareLock

}  // namespace

int32_t ExcHasFeatureNode(DriverContext* ctx, int32_t, uint16_t item) {
  return ctx && MdlGetEffectiveFeatureNode(item, ctx) ? 1 : 0;
}

int32_t ApiIsItemShown(DriverContext* ctx, uint16_t item) {
  return ctx ? IsShownOn(ctx, item, nullptr) : 0;
}

int32_t ApiIsItemShownOnPage(DriverContext* ctx, uint16_t item, uint16_t page_id) {
  if (!ctx) return 0;
  PageDesc* page = UiFindPage(ctx, page_id);
  return page ? IsShownOn(ctx, item, page) : 0;
}

const FeatureNode* ApiGetGoverningNode(uint16_t item, DriverContext* ctx) {
  if (!ctx) return nullptr;
  // An item set on one of the main pages follows the node of the control that shows it, as
  // long as that page takes part (flags 0x1 or 0x20) and the rules do not hide it.
  if (const SettingControlEntry* main = ItmFindMainControl(item)) {
    PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(main->pageId));
    ControlDesc* control =
        page ? UiFindControl(ctx, page, static_cast<uint16_t>(main->controlId)) : nullptr;
    if (control && (page->flags & kPageGoverns) != 0 && !MdlIsItemHidden(ctx, page->uiNumber)) {
      return MdlQueryFeatureByItem(static_cast<uint16_t>(control->uiNumber), ctx);
    }
  }
  return MdlGetEffectiveFeatureNode(item, ctx);
}

int32_t ApiIsItemUsable(DriverContext* ctx, uint16_t item, uint16_t option, uint32_t flags) {
  if (!ExcHasFeatureNode(ctx, 0, item)) return 0;
  const FeatureNode* node = ApiGetGoverningNode(item, ctx);
  if (!node) return 0;
  if ((flags & kApiUsableHide) && MdlIsOptionHidden(node, option, ctx)) return 0;
  if ((flags & kApiUsableGrey) && MdlIsOptionGrayed(node, option, ctx)) return 0;
  return 1;
}

int32_t ExcJudgeItemValue(const SettingItem* row, uint16_t item, uint64_t value,
                          DriverContext* ctx) {
  if (!ctx) return kDmJudgeRefused;
  if (!row) row = ItmFindById(ctx, item);
  if (!row) return kDmJudgeRefused;
  return DmJudgeItemValue(row, item, value, ctx, MdlGetEffectiveFeatureNode(item, ctx));
}

int32_t ExcIsFeatureOptionHidden(uint16_t item, uint16_t option, DriverContext* ctx) {
  if (!ctx) return -1;
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item, ctx);
  const ExclusiveRecord* record = node ? RecordOf(node) : nullptr;
  if (!record) return -1;
  // An option the record does not list has no rule that could offer it.
  if (option != 0 && !MdlFindItemEntry(record, option)) return 1;
  return MdlEvalHideJudge(record, option, ctx) ? 1 : 0;
}

int32_t ExcIsExclusiveOptionHidden(uint16_t item, uint16_t option, DriverContext* ctx) {
  if (!ctx) return -1;
  const SettingItem* row = ItmFindById(ctx, item);
  const ExclusiveRecord* record =
      row && row->uiNumber ? MdlFindExclusiveByItem(static_cast<uint32_t>(row->uiNumber), ctx)
                           : nullptr;
  if (!record) return -1;
  return MdlEvalHideJudge(record, option, ctx) ? 1 : 0;
}

int32_t ApiIsTerminalServerSession(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  return !EnvIsWin9x() && DmGetVdmTSE(ctx) != 0 ? 1 : 0;
}

int32_t ApiIsTerminalServerUser(DriverContext* ctx) {
  return ApiIsTerminalServerSession(ctx) && DmGetVdmAdmin(ctx) == 0 ? 1 : 0;
}

int32_t ApiIsUserMacro160(DriverContext* ctx) {
  if (!ctx) return 0;
  return ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) != 0 &&
                 ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr) == 160
             ? 1
             : 0;
}

int32_t ApiProbeDefaultValue(DriverContext* ctx, uint16_t item, uint32_t string_id,
                             uint64_t value, int32_t try_value) {
  if (!ctx || !ItmFindById(ctx, item)) return 0;
  const uint64_t earlier = ItmGetValue(ctx, item, nullptr);
  if (try_value == 1) ItmSetValue(ctx, item, value);
  // MdlGetActiveAlertId reads the Alert list of the node's own Exclusive record, so an Alert
  // it names is always one of that list.
  const FeatureNode* node = MdlGetEffectiveFeatureNode(item, ctx);
  const uint32_t alert = node ? MdlGetActiveAlertId(node, ctx) : 0;
  const MessageNameEntry* message = alert > 0 ? ItmFindMessage(ctx, alert) : nullptr;
  if (!message || message->stringId != string_id) return 0;
  if (try_value == 1) ItmSetValue(ctx, item, earlier);
  return 1;
}

// ---- Load share ----

void ApiEvalLoadShareRows(DriverContext* ctx, ApiLoadShareRow out[kApiLoadShareRows]) {
  if (!out) return;
  for (int32_t i = 0; i < kApiLoadShareRows; ++i) {
    const LoadShareChoice& choice = kLoadShareChoices[i];
    const int32_t shown =
        ctx && ExcIsFeatureOptionHidden(kItmId_vdmLoadShare, choice.option, ctx) == 0 ? 1 : 0;
    out[i] = {choice.apiValue, choice.kind, shown};
  }
}

void ApiRefreshLoadShareOptions(DriverContext* ctx) {
  // Evaluated outside the lock (the rules may run long), then stored whole: every row gets this
  // printer's answer, so a choice offered by an earlier printer is not left enabled.
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiEvalLoadShareRows(ctx, rows);
  std::lock_guard<std::mutex> hold(g_LoadShareLock);
  for (int32_t i = 0; i < kApiLoadShareRows; ++i) g_LoadShareEnabled[i] = rows[i].enabled;
}

void ApiCopyLoadShareTable(ApiLoadShareRow out[kApiLoadShareRows]) {
  if (!out) return;
  std::lock_guard<std::mutex> hold(g_LoadShareLock);
  for (int32_t i = 0; i < kApiLoadShareRows; ++i) {
    out[i] = {kLoadShareChoices[i].apiValue, kLoadShareChoices[i].kind, g_LoadShareEnabled[i]};
  }
}

uint16_t ApiLoadShareOptionOfKind(int32_t kind) {
  for (const LoadShareChoice& choice : kLoadShareChoices) {
    if (choice.kind == kind) return choice.option;
  }
  return 0;
}
