// The installable options module without windows: the option table with its switching and
// dependency rules, and the tray index map every build uses to turn a paper source into a tray.
// The option list's page lives in the user-interface library (ui64/pages/pg_options_page.cpp).
// Never writes a per-tray item for a tray index outside 0-31.
#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "ui64/pages/common/pg_services.h"

namespace {

// ---- The option table ----

constexpr PgItemValue kEnd{0, 0};

// Switching row 613 off first writes 1 - 181 into vdmMemoryType, which wraps as unsigned, so this
// list has to put the plain value 1 there. vdmPrinterMemory keeps 613 in both states; the first
// item alone tells on from off.
constexpr PgItemValue kMemoryOff[] = {
    {kItmId_vdmMemoryType, 1}, {kItmId_vdmPrinterMemory, 613}, kEnd};

// Row 837 brings row 838 along through this list rather than through a required list, so
// enforcement does not restore the pair if the entry is dropped.
constexpr PgItemValue kTray7On[] = {
    {kItmId_vdmSourceOptionTypeLCT1, 1}, {kItmId_vdm1StepOptionNum, 1}, kEnd};
constexpr PgItemValue kTray7Off[] = {{kItmId_vdm1StepOptionNum, 0}, kEnd};

// Row 837 turns this unit on with itself, so taking the unit away also clears
// vdmSourceOptionType31; otherwise 837 would stay on without it.
constexpr PgItemValue kLctOff[] = {{kItmId_vdm1StepOptionNum, 0},
                                   {kItmId_vdmSourceOptionType31, 0},
                                   {kItmId_vdmSourceOptionTypeLCT1, 0},
                                   kEnd};

constexpr PgItemValue kFin100On[] = {{kItmId_vdmOutputOption2TypeFinMF, 0}, kEnd};
// Clears what sits on this finisher before the requirements are enforced. If the cover feeder
// stayed on, row 811 would be unsatisfied with its first choice just switched off, and enforcement
// would turn on row 844 instead.
constexpr PgItemValue kFin100Off[] = {{kItmId_vdmOutputOptionTypePunch, 0},
                                      {kItmId_vdmOutputOption2TypeCvrFeeder, 0},
                                      {kItmId_vdmOutputOptionTypeFinBF, 0},
                                      {kItmId_vdmOutputOptionTypePunch2, 0},
                                      {kItmId_vdmOutputOption3TypeFoldingUnit, 0},
                                      kEnd};

constexpr PgItemValue kPunchOn[] = {{kItmId_vdmOutputOptionTypePunch2, 0},
                                    {kItmId_vdmOutputOption2TypeFinMF, 0},
                                    {kItmId_vdmOutputOption2TypeFin100, 1},
                                    kEnd};
// Row 844 needs row 860 and names no second choice, so enforcement cannot repair 844 once 860 is
// switched off. This list turns 844 off in the same step.
constexpr PgItemValue kFinMfOffOnly[] = {{kItmId_vdmOutputOption2TypeFinMF, 0}, kEnd};

constexpr PgItemValue kFinMfNeeds[] = {{kItmId_vdmOutputOptionTypePunch2, 860}, kEnd};
// Leaves the cover feeder alone, since row 811 accepts either finisher. The second punch unit is
// set here because row 844 requires it.
constexpr PgItemValue kFinMfOn[] = {{kItmId_vdmOutputOption2TypeFin100, 0},
                                    {kItmId_vdmOutputOptionTypeFinBF, 0},
                                    {kItmId_vdmOutputOptionTypePunch, 0},
                                    {kItmId_vdmOutputOptionTypePunch2, 1},
                                    {kItmId_vdmOutputOption3TypeFoldingUnit, 0},
                                    kEnd};
constexpr PgItemValue kFinMfOff[] = {{kItmId_vdmOutputOption2TypeCvrFeeder, 0},
                                     {kItmId_vdmOutputOptionTypeFinBF, 0},
                                     {kItmId_vdmOutputOptionTypePunch, 0},
                                     {kItmId_vdmOutputOptionTypePunch2, 0},
                                     kEnd};

// The cover feeder and the second punch unit sit on one of the two finishers.
constexpr PgItemValue kNeedsFinisher[] = {{kItmId_vdmOutputOption2TypeFin100, 13295},
                                          {kItmId_vdmOutputOption2TypeFinMF, 844},
                                          kEnd};
constexpr PgItemValue kPunch2On[] = {{kItmId_vdmOutputOptionTypePunch, 0}, kEnd};

// The saddle finisher and the folding unit come with the 100-sheet finisher.
constexpr PgItemValue kWithFin100On[] = {{kItmId_vdmOutputOption2TypeFin100, 1},
                                         {kItmId_vdmOutputOption2TypeFinMF, 0},
                                         kEnd};

// Columns follow PgOptionRow; the last two are rebuildTrays and repaintList. Row order matters to
// PgEnforceOptionRows, which walks the table once from the top, and the zero row ends every walk.
constexpr PgOptionRow kOptionTable[] = {
    {613, kItmId_vdmMemoryType, 181, kItmId_vdmPrinterMemory, 613, nullptr, nullptr, nullptr,
     kMemoryOff, 0, 1},
    {837, kItmId_vdmSourceOptionType31, 1, 0, 0, nullptr, nullptr, kTray7On, kTray7Off, 1, 1},
    {838, kItmId_vdmSourceOptionTypeLCT1, 1, 0, 0, nullptr, nullptr, nullptr, kLctOff, 1, 1},
    {13295, kItmId_vdmOutputOption2TypeFin100, 1, 0, 0, nullptr, nullptr, kFin100On, kFin100Off,
     0, 1},
    {840, kItmId_vdmOutputOptionTypePunch, 1, 0, 0, nullptr, nullptr, kPunchOn, kFinMfOffOnly, 1,
     1},
    {844, kItmId_vdmOutputOption2TypeFinMF, 1, 0, 0, nullptr, kFinMfNeeds, kFinMfOn, kFinMfOff, 0,
     1},
    {811, kItmId_vdmOutputOption2TypeCvrFeeder, 1, 0, 0, nullptr, kNeedsFinisher, nullptr,
     nullptr, 1, 1},
    {842, kItmId_vdmOutputOptionTypeFinBF, 1, 0, 0, nullptr, nullptr, kWithFin100On, nullptr, 0,
     1},
    {841, kItmId_vdmSourceOptionTypeExSize1, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1},
    {860, kItmId_vdmOutputOptionTypePunch2, 1, 0, 0, nullptr, kNeedsFinisher, kPunch2On,
     kFinMfOffOnly, 1, 1},
    {13096, kItmId_vdmOutputOption3TypeFoldingUnit, 1, 0, 0, nullptr, nullptr, kWithFin100On,
     nullptr, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

uint32_t Shown(DriverContext* ctx, uint32_t item) {
  return static_cast<uint32_t>(ItmGetShownValue(ctx, item, nullptr));
}

// A null list does nothing. Pairs are written in order, so a later pair for the same item wins,
// and a list without its kEnd would be read past its end.
void Apply(DriverContext* ctx, const PgItemValue* list) {
  for (; list && list->item != 0; ++list) ItmSetShownValue(ctx, list->item, list->value);
}

// Writes only the row's on values. The whenOn list is left to the caller, because enforcement uses
// this too and must not run it.
void SwitchOn(DriverContext* ctx, const PgOptionRow* row) {
  ItmSetShownValue(ctx, row->firstItem, row->firstValue);
  if (row->secondItem != 0) ItmSetShownValue(ctx, row->secondItem, row->secondValue);
}

uint32_t FlagsOf(const PgOptionRow* row) {
  return (row->rebuildTrays ? kPgOptionRebuildTrays : 0) |
         (row->repaintList ? kPgOptionRepaintList : 0);
}

// ---- The tray index map ----

// A tray may be known by several paper-source ids; the first row of an id wins.
constexpr PgTrayRow kTrayMap[] = {
    {0, 2, 13445},        {1, 3, 3},           {1, 13624, 13624},   {2, 5, 5},
    {2, 13625, 13625},    {3, 6, 6},           {3, 865, 865},       {3, 13626, 13626},
    {4, 439, 439},        {4, 866, 866},       {4, 13627, 13627},   {5, 839, 839},
    {6, 837, 837},        {13, 13364, 13364},  {14, 13738, 13738},  {14, 13254, 13254},
    {15, 13663, 13663},   {15, 13255, 13255},  {16, 13260, 13260},  {17, 13261, 13261},
    {18, 13262, 13262},   {19, 13263, 13263},  {25, 7, 7},          {25, 169, 169},
    {25, 800, 800},       {25, 801, 801},      {27, 4, 4},          {27, 618, 618},
    {28, 8, 8},           {29, 823, 823},      {286, 13551, 13551}, {299, 13552, 13552},
    {0, 0, 0},
};

}  // namespace

uint32_t PgModelNumber(DriverContext* ctx) {
  return ctx && ctx->modelRecord ? ctx->modelRecord->modelNumber : 0;
}

const PgOptionRow* PgGetOptionTable() { return kOptionTable; }

// One table serves every model: the model number does not choose between tables.
const PgOptionRow* PgFindOptionRow(uint32_t option_id, uint32_t /*model_number*/) {
  if (option_id == 0) return nullptr;
  for (const PgOptionRow* row = kOptionTable; row->optionId != 0; ++row) {
    if (row->optionId == option_id) return row;
  }
  return nullptr;
}

// Only row 613 has a second item, and there both must match: vdmMemoryType 181 and
// vdmPrinterMemory 613. State is read from the settings at each call, so a change shows at once.
int PgIsOptionRowOn(DriverContext* ctx, const PgOptionRow* row) {
  if (!ctx || !row || row->optionId == 0) return 0;
  if (Shown(ctx, row->firstItem) != row->firstValue) return 0;
  return row->secondItem == 0 || Shown(ctx, row->secondItem) == row->secondValue ? 1 : 0;
}

int PgIsOptionRowGreyed(DriverContext* ctx, const PgOptionRow* row) {
  if (!ctx || !row || !row->greyWhen || row->greyWhen->item == 0) return 0;
  return Shown(ctx, row->greyWhen->item) == row->greyWhen->value ? 1 : 0;
}

// One pass over the rows that are on. Example: 860 is switched on with neither finisher present;
// 13295 and 844 are both off, so 13295 is switched on and its repaint flag (2) is returned.
uint32_t PgEnforceOptionRows(DriverContext* ctx, const PgOptionRow* switched) {
  if (!ctx) return 0;
  const uint32_t model = PgModelNumber(ctx);
  uint32_t flags = 0;
  for (const PgOptionRow* row = kOptionTable; row->optionId != 0; ++row) {
    if (!row->required || row->required->item == 0 || !PgIsOptionRowOn(ctx, row)) continue;
    bool satisfied = false;
    // One satisfied entry is enough. The entry's value, an option id, selects the row to test; its
    // item only marks where the list ends.
    for (const PgItemValue* need = row->required; need->item != 0 && !satisfied; ++need) {
      satisfied = PgIsOptionRowOn(ctx, PgFindOptionRow(need->value, model)) != 0;
    }
    if (satisfied) continue;
    const PgOptionRow* first = PgFindOptionRow(row->required[0].value, model);
    const PgOptionRow* pick = first;
    // Turning the switched row back on would undo the user's own choice, so the second entry is
    // tried. With a single-entry list, required[1] is the ending pair and nothing is picked.
    if (!first || first == switched) {
      pick = row->required[1].item != 0 ? PgFindOptionRow(row->required[1].value, model)
                                         : nullptr;
    }
    if (!pick) continue;
    SwitchOn(ctx, pick);
    flags |= FlagsOf(pick);
  }
  return flags;
}

// The row's own list runs before enforcement, so the requirements are checked against the settled
// state. Switching 844 on clears 13295 and sets 860, which already meets 844's need; the result is
// 2, repaint only.
uint32_t PgSwitchOptionRow(DriverContext* ctx, const PgOptionRow* row) {
  if (!ctx || !row || row->optionId == 0 || PgIsOptionRowGreyed(ctx, row)) return 0;
  if (PgIsOptionRowOn(ctx, row)) {
    // Gives 0 for an on value of 1. For row 613 the result is no usable value, and the off list
    // applied next replaces it.
    ItmSetShownValue(ctx, row->firstItem, 1u - row->firstValue);
    Apply(ctx, row->whenOff);
  } else {
    SwitchOn(ctx, row);
    Apply(ctx, row->whenOn);
  }
  return FlagsOf(row) | PgEnforceOptionRows(ctx, row);
}

// The lookup never returns null, so the row can be read directly. Index 0 is also the real index
// of paper source 2; a caller that must tell an unknown id apart should check paperSource in
// PgFindTrayRow's row.
int32_t PgGetTrayIndex(uint32_t paper_source) { return PgFindTrayRow(paper_source)->trayIndex; }

const PgTrayRow* PgFindTrayRow(uint32_t paper_source) {
  const PgTrayRow* row = kTrayMap;
  // The map holds 16-bit ids, so neither 0 nor a larger number can name a tray; both get the
  // ending row.
  if (paper_source == 0 || paper_source > 0xFFFF) {
    while (row->paperSource != 0) ++row;
    return row;
  }
  for (; row->paperSource != 0; ++row) {
    if (row->paperSource == paper_source) return row;
  }
  return row;
}

// Relies on the item ids of a per-tray family being consecutive. Paper source 7 has tray index 25
// and gives first_item + 25; source 13551 has index 286 and gives 0, so callers must test for 0
// before using the result as an item.
uint32_t PgTrayItem(uint32_t first_item, int32_t tray_index) {
  if (tray_index < 0 || tray_index >= kPgTrayItemCount) return 0;
  return first_item + static_cast<uint32_t>(tray_index);
}
