// The dependent-change step of a status set: the model's change rules of what the set touched,
// the derived fields, and the caller's change list of the other status items that now read
// differently (judged against the saved copy and the hidden/greyed picture taken before the
// set). Also the switch fields of the status items and the margin reset of N-up and duplex.
// Never marks an id the level in use does not offer, never writes a change list past its
// 32 or 64 bytes, and compares texts only within their items' storage.
#include <cstring>
#include <initializer_list>
#include <memory>

#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "exclude/api_checks.h"
#include "exclude/api_devmode.h"
#include "exclude/api_internal.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"

#define K(field) static_cast<uint16_t>(kItmId_##field)

const ApiSwitchFieldRow ApiSwitchFieldTable[kApiSwitchFieldRows] = {
    {11, K(vdmFuncSelectScale), 0, 0},   {12, K(vdmFuncSelectCover), 0, 3},
    {13, K(vdmFuncSelectMark), 0, 2},    {14, K(vdmFuncSelectNup), 0, 0},
    {15, K(vdmFuncSelectDuplex), 0, 0},  {17, K(vdmFuncSelectWaterMark), 0, 0},
    {18, K(vdmFuncSelectMargin), 0, 0},  {19, K(vdmFuncSelectSort), 0, 0},
    {20, K(vdmFuncSelectStaple), 0, 0},  {21, K(vdmFuncSelectPunch), 0, 0},
    {262, K(vdmUseUserMacro), 0, 0},     {264, K(vdmFuncSelectTonerSave), 0, 0},
    {51, K(vdmFuncSelectFold), 0, 0},    {55, K(vdmFuncSelectCopyProtect), 0, 0},
    {58, K(vdmExtOutput2OrientationManualTray), 0, 0},
    {79, K(vdmFunc2SelectFolding), 0, 0},
};

namespace {

constexpr uint32_t kSwitchUsableOnly = 0x1;
constexpr uint32_t kSwitchTypesWhileOn = 0x2;
constexpr uint32_t kCustomPaper = 256;
constexpr uint32_t kChapterId = 67;
constexpr uint32_t kCapsSeparationSheet = 76;
constexpr int32_t kLevelSeparation = 10;
constexpr int32_t kLevelRotationMarks = 14;
constexpr int32_t kLevelLongLists = VRAXAPI_LEVEL_LONG_LISTS;

uint32_t ReadU32(const void* record, size_t offset) {
  uint8_t b[4];
  std::memcpy(b, static_cast<const uint8_t*>(record) + offset, sizeof b);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint64_t Get(const DriverContext* ctx, uint32_t item) { return ItmGetValue(ctx, item, nullptr); }
uint32_t Get32(const DriverContext* ctx, uint32_t item) {
  return static_cast<uint32_t>(Get(ctx, item));
}
bool Changed(const DriverContext* ctx, uint32_t item) {
  return ItmGetValue(ctx, item, nullptr) != ItmGetSavedValue(ctx, item, nullptr);
}

// Runs the change rules of every feature node of the model whose item is one of items, in
// one walk of the feature list (a feature may have several nodes: its variants).
void RunItemNodes(DriverContext* ctx, std::initializer_list<uint16_t> items) {
  if (!ctx->modelImage) return;
  for (const FeatureNode* at = ctx->modelImage->header.features; at != nullptr;) {
    const ImgFeature node = MdlImgRead<ImgFeature>(at);
    for (uint16_t item : items) {
      if (item != 0 && node.itemId == item) {
        MdlRunChangeTransacts(at, ctx);
        break;
      }
    }
    at = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(node.next));
  }
}

// The identity fields a job-type record names by its flag bits, by job type.
struct IdentityFlag {
  uint32_t jobType;
  uint32_t flags;
  uint16_t field;
};
constexpr IdentityFlag kIdentityFlags[] = {
    {0, 0x1, K(vdmUserID)},          {2, 0x1, K(vdmUserID)},
    {1, 0x1, K(vdmUserID)},          {1, 0x2 | 0x80, K(vdmJOBPassword)},
    {3, 0x1, K(vdmUserID)},          {3, 0x4 | 0x100, K(vdmStoredPassword)},
    {3, 0x8, K(vdmOwnerName)},       {3, 0x10, K(vdmDocumentName)},
    {5, 0x20, K(vdmMergeFileName)},  {7, 0x40, K(wdmOvlPath)},
    {8, 0x1, K(vdmUserID)},          {8, 0x200, K(vdmDocumentName)},
    {9, 0x1, K(vdmUserID)},          {9, 0x400, K(vdmDocumentName)},
    {9, 0x800, K(vdmStoredPassword)}, {9, 0x4000, K(vdmSharedPrnData)},
    {10, 0x1, K(vdmUserID)},         {10, 0x1000, K(vdmDocumentName)},
    {10, 0x2000, K(vdmStoredPassword)}, {10, 0x4000, K(vdmSharedPrnData)},
};

// The text fields whose change always tells: the caller typed them.
bool IsIdentityText(uint16_t field) {
  for (uint16_t f : {K(vdmUserID), K(vdmJOBPassword), K(vdmStoredPassword), K(vdmOwnerName),
                     K(vdmDocumentName), K(vdmMergeFileName), K(wdmOvlPath)})
    if (f == field) return true;
  return false;
}

void RunItemSpecificTransacts(DriverContext* ctx, uint32_t id, const void* record) {
  switch (id) {
    case 3:
      ItmSetValue(ctx, kItmId_wdmUIStart, 1);
      RunItemNodes(ctx, {K(vdmMediaType)});
      ItmSetValue(ctx, kItmId_wdmUIStart, 0);
      break;
    case 10: {
      const uint32_t job_type = ReadU32(record, 4);
      const uint32_t flags = ReadU32(record, 8);
      for (const IdentityFlag& f : kIdentityFlags)
        if (f.jobType == job_type && (flags & f.flags)) RunItemNodes(ctx, {f.field});
      break;
    }
    case 11: {
      RunItemNodes(ctx, {K(vdmScaleType)});
      const uint32_t type = Get32(ctx, kItmId_vdmScaleType);
      if (type == 3) RunItemNodes(ctx, {K(vdmScaleV)});
      if (type == 1 || type == 3) RunItemNodes(ctx, {K(vdmScaleH)});
      break;
    }
    case 14:
      RunItemNodes(ctx, {K(vdmNUPPOSTKind)});
      RunItemNodes(ctx, {K(vdmNUPType)});
      break;
    case 15: RunItemNodes(ctx, {K(vdmDuplexType)}); break;
    case 19: RunItemNodes(ctx, {K(vdmSortType)}); break;
    case 20: RunItemNodes(ctx, {K(vdmStapleType)}); break;
    case 21: RunItemNodes(ctx, {K(vdmPunchType)}); break;
    case 35:
      RunItemNodes(ctx, {K(vdmPlaneUseCMYKMagenta)});
      RunItemNodes(ctx, {K(vdmPlaneUseCMYKYellow)});
      RunItemNodes(ctx, {K(vdmPlaneUseCMYKBlack)});
      break;
    case 51: RunItemNodes(ctx, {K(vdmFoldType)}); break;
    case 79:
      RunItemNodes(ctx, {K(vdmFunc2SelectFoldingPunch), K(vdmFunc2SelectFoldingCorner),
                         K(vdmFoldingType), K(vdmFoldingLongFanType), K(vdmFoldingCustomType),
                         K(vdmFoldingProgramType)});
      break;
    case 262:
      ItmSetValue(ctx, kItmId_wdmCtrlWorkPrompt, 1);
      RunItemNodes(ctx, {K(vdmUseUserMacro)});
      RunItemNodes(ctx, {K(vdmPrintMacro)});
      RunItemNodes(ctx, {K(vdmBalanceMacro)});
      RunItemNodes(ctx, {K(vdmUserPrintMacro)});
      ItmSetValue(ctx, kItmId_wdmCtrlWorkPrompt, 0);
      break;
    default: break;
  }
}

// One rule for a custom size too large for the public fields (vdmFuncSelectFreeShortOver):
// they stay 0 and the device mode names the paper by its number alone.
void ApplyCustomSizeRule(DriverContext* ctx, DEVMODEW* devmode, bool keep, int16_t width,
                         int16_t length) {
  if (devmode->dmPaperSize != kCustomPaper) return;
  if (Get(ctx, kItmId_vdmFuncSelectFreeShortOver) == 1) {
    devmode->dmPaperWidth = 0;
    devmode->dmPaperLength = 0;
    devmode->dmFields = (devmode->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    return;
  }
  if (!keep) return;
  devmode->dmPaperWidth = width;
  devmode->dmPaperLength = length;
  devmode->dmFields = (devmode->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE;
}

bool IsTextType(const SettingItem* row) {
  switch (ItmDescType(row->descriptor)) {
    case 7: case 10: case 11: case 13: case 14: case 15: return true;
    default: return false;
  }
}

// The field differs from its value before the set; texts compare as 8-bit strings within the
// item's storage and only when both exist.
bool FieldChanged(const DriverContext* ctx, uint16_t field) {
  SettingItem* row = nullptr;
  const uint64_t now = ItmGetValue(ctx, field, &row);
  const uint64_t before = ItmGetSavedValue(ctx, field, nullptr);
  if (!row || !IsTextType(row)) return now != before;
  if (now == 0 || before == 0) return false;
  const auto* a = reinterpret_cast<const char*>(static_cast<uintptr_t>(now));
  const auto* b = reinterpret_cast<const char*>(static_cast<uintptr_t>(before));
  return std::strncmp(a, b, ItmDescSize(row->descriptor)) != 0;
}

// The colour items watch each field also in its text, line and image variants.
bool WatchesObjectVariants(uint32_t id) {
  switch (id) {
    case 39: case 40: case 41: case 42: case 43: case 46: case 267: case 269: return true;
    default: return false;
  }
}

const ApiConstraintPair* SnapshotPair(DriverContext* ctx, uint32_t id, uint32_t index) {
  ApiState* state = ApiStateOf(ctx);
  if (!state || !state->constraints || id == 0 || id > kApiStatusIdMax ||
      index >= kApiConstraintPairsPerId)
    return nullptr;
  return &state->constraints[(id - 1) * kApiConstraintPairsPerId + index];
}

// Whether status n reads differently through its related field f (index: its place in n's
// list). Steps follow the order the rules are given in: special cases first, then the value,
// then the switch and the model's hidden/greyed picture.
bool FieldMarks(DriverContext* ctx, uint32_t n, uint16_t f, uint32_t index) {
  const int32_t level = ApiGetLevel();
  if ((f == kItmId_vdmExtOutput2SeparationSheet || f == kItmId_vdmSeparationSheetCycle) &&
      level < kLevelSeparation)
    return false;
  if (n == 7 && (f == kItmId_dmPaperLength || f == kItmId_dmPaperWidth)) {
    const DEVMODEW* dm = DmGetDevmode(ctx);
    const bool both = dm && dm->dmPaperLength != 0 && dm->dmPaperWidth != 0 &&
                      (dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH);
    return both && Changed(ctx, f);
  }
  if (n == 11) {
    const uint32_t type = Get32(ctx, kItmId_vdmScaleType);
    if (type <= 2) {
      if (f == kItmId_vdmScaleV) return false;
      if (f == kItmId_vdmScaleH && type == 2) return Changed(ctx, f);
    }
  }
  if (n == 34) {
    const int32_t kind = ApiGetResolutionKind(ctx);
    if (kind == -1) return false;
    if (kind == 1 && f == kItmId_vdmDstResolutionW) return false;
    if (kind == 0 && f == kItmId_vdmDstResolutionBoth) return false;
  }
  if (n == 18 && f == kItmId_vdmFuncSelectMargin) return false;
  if (n == 265 || n == 268) return Changed(ctx, f);

  if (!FieldChanged(ctx, f)) return false;
  if (IsIdentityText(f)) return true;

  const ApiSwitchFieldRow* row = nullptr;
  const uint16_t sw = ApiFindSwitchField(n, &row);
  if (sw != 0 && f != sw) {
    if (row->extra & kSwitchUsableOnly) {
      const FeatureNode* node = ApiGetGoverningNode(sw, ctx);
      if (node && (MdlIsOptionHidden(node, 0, ctx) == 1 || MdlIsOptionGrayed(node, 0, ctx) == 1))
        return false;
    }
    if ((row->extra & kSwitchTypesWhileOn) && Get(ctx, sw) == 0 &&
        (f == kItmId_vdmCoverType || f == kItmId_vdmMarkPaperType))
      return false;
  }

  const FeatureNode* node = ApiGetGoverningNode(f, ctx);
  const ApiConstraintPair* before = SnapshotPair(ctx, n, index);
  ApiState* state = ApiStateOf(ctx);
  if (!node || !state || !state->constraints) return true;
  if (MdlIsOptionHidden(node, 0, ctx) == 1) return false;
  // A field past the pairs the picture keeps counts as not greyed before.
  const bool greyed_before = before && before->greyed;
  return !(MdlIsOptionGrayed(node, 0, ctx) == 1 && greyed_before);
}

bool StatusMarks(DriverContext* ctx, uint32_t n) {
  uint32_t count = 0;
  const uint16_t* fields = ApiGetRelatedFields(n, &count);
  // The shift item is examined only when its switch moved.
  if (n == 18 && !Changed(ctx, kItmId_vdmFuncSelectMargin)) return false;
  const bool variants = WatchesObjectVariants(n);
  for (uint32_t i = 0; i < count && fields[i] != 0; ++i) {
    if (FieldMarks(ctx, n, fields[i], i)) return true;
    if (!variants) continue;
    for (uint32_t object : {kApiObjectText, kApiObjectLine, kApiObjectImage}) {
      const uint16_t v = ApiMapObjectField(ctx, fields[i], object);
      if (v != fields[i] && FieldMarks(ctx, n, v, i)) return true;
    }
  }
  return false;
}

bool InPairs(uint32_t now, uint32_t asked, std::initializer_list<std::pair<uint32_t, uint32_t>> l) {
  for (const auto& p : l)
    if (p.first == now && p.second == asked) return true;
  return false;
}

// The marks of the id that was set; chapters_before is the chapter list from before the
// dependent changes (null when it could not be copied).
void MarkSetItem(DriverContext* ctx, uint32_t id, const void* record, uint8_t* list,
                 const ChapterEntry* chapters_before) {
  const uint32_t asked = ReadU32(record, 4);
  switch (id) {
    case 14:
      // The rules turned the N-up kind the caller asked for into its neighbour.
      if (InPairs(Get32(ctx, kItmId_vdmNUPType), asked,
                  {{1, 3}, {3, 1}, {3, 2}, {0x81, 0x82}, {0x82, 0x81}, {0xA1, 0xA3},
                   {0xA3, 0xA1}, {0xA3, 0xA2}}))
        ApiMarkChanged(list, id);
      break;
    case 15:
      if (InPairs(Get32(ctx, kItmId_vdmDuplexType), asked,
                  {{0x12, 0x11}, {0x11, 0x12}, {0x11, 0x13}, {0x15, 0x14}, {0x14, 0x15},
                   {0x14, 0x16}}))
        ApiMarkChanged(list, id);
      break;
    case 19:
      if (ApiCapsAnswers(ctx, kCapsSeparationSheet) &&
          Get(ctx, kItmId_vdmExtOutput2SeparationSheet) != 0 &&
          Get32(ctx, kItmId_vdmSeparationSheetCycle) != ReadU32(record, 12))
        ApiMarkChanged(list, id);
      break;
    case 66:
      if (Changed(ctx, kItmId_vdmExtOutput2ReverseCoverOutside)) {
        const uint32_t both = kApiUsableHide | kApiUsableGrey;
        if (ApiIsItemUsable(ctx, K(vdmFuncSelectBack), 0, both)) ApiMarkChanged(list, 64);
        else if (ApiIsItemUsable(ctx, K(vdmFuncSelectReverseCover), 0, both))
          ApiMarkChanged(list, 65);
      }
      break;
    case kChapterId:
      if (Get32(ctx, kItmId_vdmFuncSelectChapter) != asked) ApiMarkChanged(list, id);
      break;
    case 28:
      if (ApiGetLevel() >= kLevelRotationMarks && Changed(ctx, kItmId_vdmRotationMode) &&
          (Changed(ctx, kItmId_vdmNupLayout) || Changed(ctx, kItmId_vdmBookLayout)))
        ApiMarkChanged(list, id);
      break;
    default: break;
  }
  // Without a chapter list there is nothing to compare (the comparison calls that a change).
  PgListCompareArgs compare{chapters_before, ctx->work ? ctx->work->chapters : nullptr, 0};
  if (compare.a && compare.b) PgListAction(ctx, kPgListCompareChapters, &compare);
  if (compare.result) ApiMarkChanged(list, kChapterId);
  if (compare.result || id == kChapterId) ExcSaveWdmItems(ctx);
}

// Walks the status ids of the level in use (1 to the low count, then 257 on).
template <class Fn>
void ForEachStatusId(Fn&& fn) {
  uint32_t low = 0, high = 0;
  ApiGetLevelCounts(kApiKindStatus, ApiGetLevel(), &low, &high);
  for (uint32_t id = 1; id <= low && id <= kApiStatusIdMax; ++id) fn(id);
  for (uint32_t id = 257; id <= high && id <= kApiStatusIdMax; ++id) fn(id);
}

struct GlobalFreeDeleter {
  void operator()(ChapterEntry* p) const { GlobalFree(p); }
};

}  // namespace

uint32_t ApiChangeListBytes() {
  return ApiGetLevel() < kLevelLongLists ? kApiMaskBytes / 2 : kApiMaskBytes;
}

int32_t ApiMarkChanged(uint8_t* change_list, uint32_t id) {
  if (!change_list || id == 0) return 0;
  const uint32_t byte = (id - 1) / 8;
  if (byte >= ApiChangeListBytes()) return 0;
  const ApiItemRecord* item = ApiFindStatusItem(id);
  if (!item || !item->enabled) return 0;
  change_list[byte] |= static_cast<uint8_t>(0x80u >> ((id - 1) % 8));
  return 1;
}

uint16_t ApiFindSwitchField(uint32_t id, const ApiSwitchFieldRow** row) {
  for (const ApiSwitchFieldRow& r : ApiSwitchFieldTable) {
    if (r.id != id) continue;
    if (row) *row = &r;
    return r.field;
  }
  if (row) *row = nullptr;
  return 0;
}

int32_t ApiNeedsMarginReset(DriverContext* ctx, uint32_t id) {
  if (!ctx || (id != 14 && id != 15)) return 0;
  return Get(ctx, kItmId_vdmFuncSelectMargin) != 0 ? 1 : 0;
}

void ApiResetMarginsIfOff(DriverContext* ctx) {
  if (ctx && Get(ctx, kItmId_vdmFuncSelectMargin) == 0) ApiResetMargins(ctx);
}

void ApiSnapshotConstraints(DriverContext* ctx) {
  ApiState* state = ApiStateOf(ctx);
  if (!state || !state->constraints) return;
  std::memset(state->constraints, 0, kApiConstraintPairs * sizeof(ApiConstraintPair));
  ForEachStatusId([&](uint32_t id) {
    const ApiItemRecord* item = ApiFindStatusItem(id);
    if (!item || !item->enabled) return;
    uint32_t count = 0;
    const uint16_t* fields = ApiGetRelatedFields(id, &count);
    for (uint32_t i = 0; i < count && i < kApiConstraintPairsPerId && fields[i] != 0; ++i) {
      const FeatureNode* node = ApiGetGoverningNode(fields[i], ctx);
      if (!node) continue;
      ApiConstraintPair& pair = state->constraints[(id - 1) * kApiConstraintPairsPerId + i];
      pair.hidden = MdlIsOptionHidden(node, 0, ctx) == 1 ? 1 : 0;
      pair.greyed = MdlIsOptionGrayed(node, 0, ctx) == 1 ? 1 : 0;
    }
  });
}

void ApiPropagateChanges(DriverContext* ctx, const ApiItemRecord* item, const void* record,
                         uint8_t* change_list) {
  if (!ctx || !item || !record || !ctx->work || !ctx->work->savedSettings) return;
  const auto id = static_cast<uint32_t>(item->id);

  // The rules run as the interface's, not as a page's mode change.
  const bool ui_mode = Get(ctx, kItmId_vdmUIModeChange) == 1;
  if (ui_mode) ItmSetValue(ctx, kItmId_vdmUIModeChange, 0);
  struct UiModeBack {
    DriverContext* ctx;
    bool on;
    ~UiModeBack() {
      if (on) ItmSetValue(ctx, kItmId_vdmUIModeChange, 1);
    }
  } ui_mode_back{ctx, ui_mode};

  // The chapter list before the rules, to tell whether they changed it.
  std::unique_ptr<ChapterEntry, GlobalFreeDeleter> chapters_before;
  if (ChapterEntry* list = ctx->work->chapters) {
    const uint64_t rows = Get(ctx, kItmId_wdmChapterNum) + 1;
    const uint64_t block = GlobalSize(list);
    uint64_t bytes = rows * sizeof(ChapterEntry);
    if (bytes > block) bytes = block;
    chapters_before.reset(
        static_cast<ChapterEntry*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(block))));
    if (!chapters_before) return;
    std::memcpy(chapters_before.get(), list, static_cast<size_t>(bytes));
  }

  if (item->mainField != 0) RunItemNodes(ctx, {item->mainField});
  RunItemSpecificTransacts(ctx, id, record);

  if (SettingItem* method = ItmFindById(ctx, kItmId_vdmPrnMethod))
    StgWriteItemToStore(ctx->printer, ctx, method, EnvGetSettingsIniPath(ctx));

  if (DEVMODEW* devmode = DmGetDevmode(ctx)) {
    const bool custom = devmode->dmPaperSize == kCustomPaper;
    const int16_t width = devmode->dmPaperWidth;
    const int16_t length = devmode->dmPaperLength;
    DmSyncDerivedFields(devmode, ctx, 3);
    if (id == 7 && ReadU32(record, 4) == kCustomPaper) {
      ApiSetCustomPaperSize(ctx, record);
      ApplyCustomSizeRule(ctx, devmode, false, 0, 0);
    } else {
      ApplyCustomSizeRule(ctx, devmode, custom, width, length);
    }
  }

  if (ApiGetLevel() < kLevelLongLists && id == 35) ItmSetValue(ctx, kItmId_vdmUseUserMacro, 1);
  ApiRefreshModelDefaults(ctx, nullptr);
  ItmRevalidateChapters(ctx);

  if (!change_list) return;
  std::memset(change_list, 0, ApiChangeListBytes());
  ForEachStatusId([&](uint32_t n) {
    const ApiItemRecord* rec = ApiFindStatusItem(n);
    if (!rec || !rec->enabled) return;
    if (n == id) MarkSetItem(ctx, id, record, change_list, chapters_before.get());
    else if (StatusMarks(ctx, n)) ApiMarkChanged(change_list, n);
  });
}
