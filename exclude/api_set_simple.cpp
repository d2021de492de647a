// The status set handlers of the single-value items: one u32 at byte 4 of a version-1 record,
// validated against the model and written into one setting item, with the few follow-ups a row
// names (a public dmFields bit, the shared job-action store, the item's own store). The table
// is the whole behaviour; the handler walks it. Persistent stores are written only after the
// value passed, since the core's rollback cannot undo them.
#include "exclude/api_set_simple.h"

#include <iterator>

#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_identity.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"
#include "vxp/types.h"

namespace {

constexpr size_t kValueOffset = 4;
constexpr uint32_t kAction = kApiSimpleActionStore;

constexpr ApiSimpleSetRow kSimpleRows[] = {
    {2, kItmId_dmDefaultSource, DM_DEFAULTSOURCE, 0, 0},
    {3, kItmId_vdmMediaType, 0, 0, 0},
    {4, kItmId_vdmOutputTrayID, 0, 0, 0},
    {5, kItmId_dmColor, DM_COLOR, 0, 0},
    {6, kItmId_dmOrientation, DM_ORIENTATION, 0, 0},
    {9, kItmId_dmCopies, DM_COPIES, 0, 0},
    {22, kItmId_vdmExtOutputDirection, 0, 0, 0},
    {23, kItmId_vdmExtOutputOrderly, 0, 0, 0},
    {24, kItmId_vdmExtOutputWhitePaper, 0, 0, 0},
    {25, kItmId_vdmEmulation, 0, 0, 0},
    {27, kItmId_vdmExtPrintArea, 0, 0, 0},
    {29, kItmId_vdmActionMarge, 0, 0, kAction | kApiSimpleNeedsBindery},
    {30, kItmId_vdmActionProof, 0, 0, kAction},
    {31, kItmId_vdmActionSecurity, 0, 0, kAction},
    {32, kItmId_vdmActionStored, 0, 0, kAction},
    {33, kItmId_vdmActionOverlay, 0, 0, kAction},
    {38, kItmId_vdmAdjustMode, 0, 0, 0},
    {45, kItmId_vdmExtOutput2A4Fit, 0, 0, 0},
    {48, kItmId_vdmExtOutputEMFSpool, 0, 0, 0},
    {49, kItmId_vdmImagePrint, 0, 0, 0},
    {52, kItmId_vdmFunc2SelectJobComplete, 0, 80, 0},
    {53, kItmId_vdmFunc2SelectJobErr, 0, 81, 0},
    {57, kItmId_vdmPreviewPrint, 0, 87, kApiSimpleOwnStore},
    {72, kItmId_vdmExtOutput2PaperFace, 0, 0, 0},
    {74, kItmId_vdmExtOutput2NearStandard, 0, 0, 0},
    {76, kItmId_vdmActionPause, 0, 0, kAction},
    {77, kItmId_vdmActionSave, 0, 0, kAction},
    {78, kItmId_vdmActionPrintAndSave, 0, 0, kAction},
    {257, kItmId_vdmAdjustObject, 0, 0, 0},
    {263, kItmId_vdmQualityFuncEcoColor, 0, 0, 0},
    {265, kItmId_vdmColorMatching, 0, 276, 0},
    {268, kItmId_vdmExtOutputprinterSide, 0, 280, 0},
};

}  // namespace

const ApiSimpleSetRow* ApiFindSimpleSetRow(uint32_t id) {
  for (const ApiSimpleSetRow& row : kSimpleRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

uint32_t ApiSimpleSetRowCount() { return static_cast<uint32_t>(std::size(kSimpleRows)); }

const ApiSimpleSetRow* ApiSimpleSetRowAt(uint32_t index) {
  return index < std::size(kSimpleRows) ? &kSimpleRows[index] : nullptr;
}

int32_t ApiSetSimpleItem(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  const ApiSimpleSetRow* row = ApiFindSimpleSetRow(id);
  if (!ctx || !record || !row) return -1;
  if ((row->flags & kApiSimpleNeedsBindery) &&
      !EnvIsCompanionAppInstalled(kEnvCompanionBindery, ctx)) {
    return -1;
  }
  if (row->capsGate != 0 && !ApiCapsAnswers(ctx, row->capsGate)) return -1;
  const uint32_t value = ApiRecordU32(record, kValueOffset);
  if (!ApiIsValueAccepted(ctx, row->item, value)) return -1;
  ItmSetValue(ctx, row->item, value);
  if (row->dmField != 0) DmSetPublicFieldBits(ctx, row->dmField, 0);
  // The job actions share one stored value: the last one set is what the store holds.
  if (row->flags & kApiSimpleActionStore) {
    ApiWriteActionItem(nullptr, ctx, row->item, EnvGetSettingsIniPath(ctx));
  }
  if (row->flags & kApiSimpleOwnStore) {
    SettingItem* item = ItmFindById(ctx, row->item);
    if (item) StgWriteItemToStore(ctx->printer, ctx, item, EnvGetSettingsIniPath(ctx));
  }
  return 1;
}
