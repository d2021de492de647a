// The field reset table and its walk.
#include "common/items/dm_field_reset.h"

#include <array>
#include <iterator>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"

namespace {

using Kind = DmResetKind;

// The rows that carry a rule; every other row of the table is inert.
constexpr DmFieldResetRow kRuledRows[] = {
    {kItmId_vdmMachineID, Kind::kMachineId, 0, 0, 0},
    {kItmId_vdmFuncSelectPoster, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmFuncSelectBooklet, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmHFFuncSelect4, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmHFFuncSelect5, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmHFFuncSelect6, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmHFFuncSelect7, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmColorMatching, Kind::kList, 0, 0, 0},
    {kItmId_vdmICMType, Kind::kList, 0, 0, 0},
    {kItmId_vdmICMIntent, Kind::kList, 0, 0, 1},
    {kItmId_vdmColorMatchingMode, Kind::kList, 0, 0, 1},
    {kItmId_vdmColorMode, Kind::kList, 0, 0, 0},
    {kItmId_vdmAutoCorrectPhoto, Kind::kList, 0, 0, 0},
    {kItmId_vdmSaturation, Kind::kRange, -50, 50, 0},
    {kItmId_vdmColorBalanceR, Kind::kRange, -50, 50, 0},
    {kItmId_vdmColorBalanceG, Kind::kRange, -50, 50, 0},
    {kItmId_vdmColorBalanceB, Kind::kRange, -50, 50, 0},
    // The four plane flags are bits of one byte: each default is its own bit.
    {kItmId_vdmPlaneUseCMYKCyan, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmPlaneUseCMYKMagenta, Kind::kFixed, 0, 0, 2},
    {kItmId_vdmPlaneUseCMYKYellow, Kind::kFixed, 0, 0, 4},
    {kItmId_vdmPlaneUseCMYKBlack, Kind::kFixed, 0, 0, 8},
    {kItmId_vdmDspLanguageID, Kind::kLanguage, 0, 0, 0},
    {kItmId_vdmLocaleID, Kind::kKeep, 0, 0, 0},
    {kItmId_vdmCosmeticLine, Kind::kList, 0, 0, 0},
    {kItmId_vdmActionStoredPrn, Kind::kFixed, 0, 0, 8},
    {kItmId_vdmRemotePrint, Kind::kList, 0, 0, 0},
    {kItmId_vdmAddressType, Kind::kList, 0, 0, 0},
    {kItmId_vdmTelNo, Kind::kKeep, 0, 0, 0},
    {kItmId_vdmTelLine, Kind::kList, 0, 0, 1},
    // Written from the model record at run time; the row keeps this build's value.
    {kItmId_vdmVRAXVer, Kind::kFixed, 0, 0, 16},
    {kItmId_vdmPassMode, Kind::kList, 0, 0, 0},
    {kItmId_vdmGammaC, Kind::kRange, 1, 9, 5},
    {kItmId_vdmGammaM, Kind::kRange, 1, 9, 5},
    {kItmId_vdmGammaY, Kind::kRange, 1, 9, 5},
    {kItmId_vdmGammaK, Kind::kRange, 1, 9, 5},
    {kItmId_vdmSkipCount, Kind::kFixed, 0, 0, 2},
    {kItmId_vdmPrintSpeed, Kind::kFixed, 0, 0, 3},
    {kItmId_vdmFunc2SelectJobComplete, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmFunc2SelectJobErr, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmSupportFunc2SelectJobComplete, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmSupportFunc2SelectJobErr, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmDitherEDType, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmRotationMode, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmTonerSaveDensityType, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmPaperFitType, Kind::kFixed, 0, 0, 1027},
    {kItmId_vdmSpoolType, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmNupLayout, Kind::kFixed, 0, 0, 3},
    {kItmId_vdmBookLayout, Kind::kFixed, 0, 0, 2},
    {kItmId_vdmGroupMediaType, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmPrintMode, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmLockPrnMethod, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmCornerPosi, Kind::kFixed, 0, 0, 1},
    {kItmId_vdmFoldingType, Kind::kFixed, 0, 0, 5},
    {kItmId_vdmFoldingLongFanType, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmFoldingCustomType, Kind::kFixed, 0, 0, 0},
    {kItmId_vdmFoldingProgramType, Kind::kFixed, 0, 0, 0},
};

// The table's id spans.
struct IdSpan {
  uint32_t first, last;
};
constexpr IdSpan kSpans[] = {{35, 615}, {647, 647}, {679, 696}};

// First and one-past-last item id of the walk: as many steps as the table has rows, so the
// rows of 647 and 679-696 are never reached (applying 689 in check mode would clear the lock
// method the merge has just restored).
constexpr uint32_t kWalkFirst = 35;
constexpr uint32_t kWalkEnd = kWalkFirst + kDmFieldResetRows;

constexpr std::array<DmFieldResetRow, kDmFieldResetRows + 1> BuildTable() {
  std::array<DmFieldResetRow, kDmFieldResetRows + 1> table{};
  size_t at = 0;
  size_t ruled = 0;
  for (const auto& span : kSpans) {
    for (uint32_t id = span.first; id <= span.last; ++id) {
      DmFieldResetRow row{id, Kind::kNone, 0, 0, 0};
      if (ruled < std::size(kRuledRows) && kRuledRows[ruled].itemId == id) row = kRuledRows[ruled++];
      if (at < kDmFieldResetRows) table[at] = row;
      ++at;
    }
  }
  // A ruled row out of order or outside the spans would be left out: the end row then carries
  // a non-zero id and the assertion below fails.
  if (at != kDmFieldResetRows || ruled != std::size(kRuledRows)) table[kDmFieldResetRows].itemId = 1;
  return table;
}

constexpr auto kTable = BuildTable();
static_assert(kTable[kDmFieldResetRows].itemId == 0, "every ruled row lies in the id spans, in order");

const ModelRecord& Record(const DriverContext* ctx) {
  return ctx->modelRecord ? *ctx->modelRecord : g_EnvModelRecord;
}

// Whether check mode keeps the value.
bool IsKept(const DmFieldResetRow& rule, uint32_t item_id, uint64_t value,
            const DriverContext* ctx) {
  auto v = static_cast<int32_t>(static_cast<uint32_t>(value));
  switch (rule.kind) {
    case Kind::kList:
      return DmIsValidValue(item_id, v) != 0;
    case Kind::kRange:
      return v >= rule.low && v <= rule.high;
    case Kind::kMachineId:
      return static_cast<uint32_t>(value) == Record(ctx).modelNumber;
    case Kind::kLanguage:
      return EnvIsLanguageInTable(static_cast<uint32_t>(value)) != 0;
    case Kind::kKeep:
      return true;
    case Kind::kNone:
    case Kind::kFixed:
      break;
  }
  return false;
}

uint64_t DefaultOf(const DmFieldResetRow& rule, const DriverContext* ctx) {
  if (rule.kind == Kind::kMachineId) return Record(ctx).modelNumber;
  if (rule.kind == Kind::kLanguage) return static_cast<uint32_t>(Record(ctx).resetDspLanguageId);
  if (rule.itemId == kItmId_vdmVRAXVer) {
    return static_cast<uint32_t>(Record(ctx).printerLanguageVersion);
  }
  return rule.defaultValue;
}

// Runs the row's rule: 1 when the value was kept, 0 when the default was written.
int ApplyRule(const DmFieldResetRow& rule, uint32_t item_id, uint64_t value, SettingItem* row,
              int32_t mode, DriverContext* ctx) {
  if (rule.kind == Kind::kKeep) return 1;
  if (mode == kDmFieldResetModeCheck && IsKept(rule, item_id, value, ctx)) return 1;
  ItmSetItemValue(ctx, row, DefaultOf(rule, ctx));
  return 0;
}

}  // namespace

const DmFieldResetRow* DmGetFieldResetTable(int32_t* rows) {
  if (rows) *rows = kDmFieldResetRows;
  return kTable.data();
}

void DmApplyFieldResetTable(DEVMODEW* /*devmode*/, DriverContext* ctx, int32_t mode) {
  if (!ctx || (mode != kDmFieldResetModeReset && mode != kDmFieldResetModeCheck)) return;
  // The walk and the table both go up by id: the table is read with a cursor, not searched.
  const DmFieldResetRow* next = kTable.data();
  const DmFieldResetRow* const end = kTable.data() + kDmFieldResetRows;
  for (uint32_t id = kWalkFirst; id < kWalkEnd; ++id) {
    SettingItem* row = ItmFindById(ctx, id);
    if (!row) continue;
    // Items the model describes are validated, and repaired, by the model; the table only
    // speaks for items without a UI item number. Most rows have neither a model judgement
    // nor a rule: their value is never read.
    if (DmIsModelJudgedRow(row)) {
      DmValidateRowField(row, id, ctx);
      continue;
    }
    while (next != end && next->itemId < id) ++next;
    if (next == end || next->itemId != id || next->kind == Kind::kNone) continue;
    ApplyRule(*next, id, ItmGetItemValue(ctx, row), row, mode, ctx);
  }
}
