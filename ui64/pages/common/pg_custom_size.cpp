// The custom paper size module's common half: the limits of the size edits of pages 1017 and
// 1041, the inch fields (vdmPaperINCHLength/Width) kept beside the dot values of the typed
// custom size while it is shown in inches, the unit switch of page 1013 and the module's event
// hook. Works on page and control records only, never on windows: every build links it. Never
// writes an inch field outside the "custom in inches" state, and never trusts a device mode's
// lengths to be positive.
#include "ui64/pages/common/pg_custom_size.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "common/base/context.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/store/stg_free_size.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "vxp/gdi.h"

namespace {

// The paper and output size choices whose change actions load a stored custom size.
[[maybe_unused]] constexpr uint16_t kCtlPaperSize = 2017;
[[maybe_unused]] constexpr uint16_t kCtlOutPaperSize = 2023;
[[maybe_unused]] constexpr uint16_t kCtlOutPaperSizeAlt = 2053;

// Size controls: which dimension each is of, and on which page.
struct SizeControl {
  uint16_t page;
  uint16_t control;
  int dimension;
  bool edit;  // an edit (not a spin)
};
constexpr SizeControl kSizeControls[] = {
    {kPgPageFreeSizeList, 2220, kPgFreeSizeLength, true},
    {kPgPageFreeSizeList, 2221, kPgFreeSizeLength, false},
    {kPgPageFreeSizeList, 2392, kPgFreeSizeLength, true},
    {kPgPageFreeSizeList, 2393, kPgFreeSizeLength, false},
    {kPgPageFreeSizeList, 2400, kPgFreeSizeLength, true},
    {kPgPageFreeSizeList, 2401, kPgFreeSizeLength, false},
    {kPgPageFreeSizeList, 2224, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeList, 2225, kPgFreeSizeWidth, false},
    {kPgPageFreeSizeList, 2394, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeList, 2395, kPgFreeSizeWidth, false},
    {kPgPageFreeSizeList, 2398, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeList, 2399, kPgFreeSizeWidth, false},
    {kPgPageFreeSizeEntry, 2682, kPgFreeSizeLength, true},
    {kPgPageFreeSizeEntry, 2683, kPgFreeSizeLength, true},
    {kPgPageFreeSizeEntry, 2684, kPgFreeSizeLength, true},
    {kPgPageFreeSizeEntry, 2685, kPgFreeSizeLength, false},
    {kPgPageFreeSizeEntry, 2686, kPgFreeSizeLength, false},
    {kPgPageFreeSizeEntry, 2687, kPgFreeSizeLength, false},
    {kPgPageFreeSizeEntry, 2689, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeEntry, 2690, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeEntry, 2691, kPgFreeSizeWidth, true},
    {kPgPageFreeSizeEntry, 2692, kPgFreeSizeWidth, false},
    {kPgPageFreeSizeEntry, 2693, kPgFreeSizeWidth, false},
    {kPgPageFreeSizeEntry, 2694, kPgFreeSizeWidth, false},
};

const SizeControl* FindSizeControl(uint16_t control_id) {
  for (const SizeControl& row : kSizeControls) {
    if (row.control == control_id) return &row;
  }
  return nullptr;
}

// The size control of page 1041 (edit or spin, as asked) the inch events speak of.
const SizeControl* EntrySizeControl(const ControlDesc* control, bool edit) {
  const SizeControl* row = control ? FindSizeControl(control->controlId) : nullptr;
  return row && row->page == kPgPageFreeSizeEntry && row->edit == edit ? row : nullptr;
}

uint32_t InchItem(int dimension) {
  return dimension == kPgFreeSizeLength ? kItmId_vdmPaperINCHLength : kItmId_vdmPaperINCHWidth;
}

uint32_t DotItem(int dimension) {
  return dimension == kPgFreeSizeLength ? kItmId_vdmPaperFreeSizeLength
                                        : kItmId_vdmPaperFreeSizeWidth;
}

int32_t Get(DriverContext* ctx, uint32_t item) {
  return static_cast<int32_t>(static_cast<uint32_t>(ItmGetValue(ctx, item, nullptr)));
}

void Set(DriverContext* ctx, uint32_t item, int32_t value) {
  ItmSetValue(ctx, item, static_cast<uint32_t>(value));
}

// Display values of dots rounded down / up to whole display steps.
int32_t DisplayAtMost(DriverContext* ctx, int32_t dots) {
  const int32_t d = ItmGetDisplayLength(ctx, 0, dots);
  return d > 0 && ItmSetDisplayLength(ctx, 0, d) > dots ? d - 1 : d;
}

int32_t DisplayAtLeast(DriverContext* ctx, int32_t dots) {
  const int32_t d = ItmGetDisplayLength(ctx, 0, dots);
  return ItmSetDisplayLength(ctx, 0, d) < dots ? d + 1 : d;
}

// The control's Numeric value record (the model's fallback range and default of the size);
// the node and record live in the model image, read by byte copy.
bool NumericRecordOf(const ControlDesc* control, NumericValueRecord* out) {
  const auto* node = control ? reinterpret_cast<const uint8_t*>(control->feature) : nullptr;
  if (!node) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* record = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  if (!record || (type & ~kMdlUiFlags) != kMdlUiNumeric) return false;
  *out = MdlImgRead<NumericValueRecord>(record);
  return true;
}

// The tray and orientation items the limits of a page's size controls follow.
bool TrayAndOrientItems(DriverContext* ctx, uint16_t page_id, uint32_t* tray, uint32_t* orient) {
  if (page_id == kPgPageFreeSizeList) {
    *tray = kItmId_wdmFreeSizeTray;
    *orient = kItmId_wdmFreeSizeOrient;
    return true;
  }
  if (page_id == kPgPageFreeSizeEntry) {
    const bool source = ItmGetValue(ctx, kItmId_wdmInputFreeSizeType, nullptr) == 1;
    *tray = source ? kItmId_vdmPaperFreeSizeTray : kItmId_vdmPrintFreeSizeTray;
    *orient = source ? kItmId_vdmPaperFreeSizeOrient : kItmId_vdmPrintFreeSizeOrient;
    return true;
  }
  return false;
}

int LimitsOnPage(DriverContext* ctx, uint16_t page_id, const ControlDesc* control,
                 int32_t* maximum, int32_t* minimum) {
  if (!ctx || !control) return 0;
  const SizeControl* row = FindSizeControl(control->controlId);
  uint32_t tray = 0, orient = 0;
  if (!row || row->page != page_id || !TrayAndOrientItems(ctx, page_id, &tray, &orient)) return 0;
  return PgGetFreeSizeLimits(ctx, static_cast<int16_t>(Get(ctx, tray)),
                             static_cast<int16_t>(Get(ctx, orient)), maximum, minimum,
                             row->dimension);
}

PageDesc* EntryPage(DriverContext* ctx) { return UiFindPage(ctx, kPgPageFreeSizeEntry); }

// Holds value inside the edit's display range when the edit has one.
int32_t ClampToEditRange(DriverContext* ctx, const PageDesc* page, const ControlDesc* edit,
                         int32_t value) {
  int32_t low = 0, high = 0;
  if (!edit || !PgGetFreeSizeEditRange(ctx, page, edit, &low, &high)) return value;
  return std::clamp(value, std::min(low, high), std::max(low, high));
}

// The unit switch into inches for one dimension of the typed custom size.
void ConvertToInch(DriverContext* ctx, const PageDesc* page, int dimension) {
  ControlDesc* edit = PgGetFreeSizeEdit(ctx, page, dimension);
  const int32_t dots = Get(ctx, DotItem(dimension));
  int32_t inch;
  if (PgIsFreeSizeAtDefault(ctx, dots, dimension)) {
    inch = ItmGetDisplayLength(ctx, 0, dots);
  } else {
    const uint32_t tenth_mm = ItmDotsToDisplay(kItmUnitMetric, static_cast<uint32_t>(std::max(dots, 0)),
                                               kItmBaseResolution);
    inch = static_cast<int32_t>(std::min<uint32_t>(StgConvertTenthMmToHundredthInch(tenth_mm),
                                                   INT32_MAX));
    inch = ClampToEditRange(ctx, page, edit, inch);
  }
  Set(ctx, InchItem(dimension), inch);
}

// The unit switch into millimetres: the size typed in inches becomes the dot value.
void ConvertToMetric(DriverContext* ctx, const PageDesc* page, int dimension) {
  ControlDesc* edit = PgGetFreeSizeEdit(ctx, page, dimension);
  const uint32_t dot_item = DotItem(dimension);
  if (PgIsFreeSizeAtDefault(ctx, Get(ctx, dot_item), dimension)) return;
  const int32_t inch = std::max(Get(ctx, InchItem(dimension)), 0);
  const uint32_t tenth_mm = StgConvertHundredthInchToTenthMm(static_cast<uint32_t>(inch));
  const int32_t dots = ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(std::min<uint32_t>(tenth_mm, INT32_MAX)));
  int32_t low = 0, high = 0;
  int32_t value = dots;
  if (edit && PgGetFreeSizeEditRange(ctx, page, edit, &low, &high)) {
    value = std::clamp(value, ItmSetDisplayLength(ctx, 0, std::min(low, high)),
                       ItmSetDisplayLength(ctx, 0, std::max(low, high)));
  }
  Set(ctx, dot_item, value);
}

// Custom in inches and a size edit (or spin) of page 1041: its inch item; else 0.
uint32_t InchItemOf(DriverContext* ctx, const ControlDesc* control, bool edit) {
  const SizeControl* row = EntrySizeControl(control, edit);
  return row && PgIsCustomInInches(ctx) ? InchItem(row->dimension) : 0;
}

int16_t ToDevmodeLength(uint32_t tenth_mm) {
  return static_cast<int16_t>(std::min<uint32_t>(tenth_mm, SHRT_MAX));
}

// Event 44: the incoming public lengths (0.1 mm) as inch fields. A negative length is no size:
// that field is left as it is.
void TakeDevmodeLengths(DriverContext* ctx, const UcfDevmodeRecord* record) {
  if (!record || !record->devmode || !PgIsCustomInInches(ctx)) return;
  const DEVMODEW* dm = record->devmode;
  if (dm->dmPaperLength >= 0) {
    Set(ctx, kItmId_vdmPaperINCHLength,
        static_cast<int32_t>(StgConvertTenthMmToHundredthInch(static_cast<uint32_t>(dm->dmPaperLength))));
  }
  if (dm->dmPaperWidth >= 0) {
    Set(ctx, kItmId_vdmPaperINCHWidth,
        static_cast<int32_t>(StgConvertTenthMmToHundredthInch(static_cast<uint32_t>(dm->dmPaperWidth))));
  }
}

// Event 45: the source paper geometry from the inch fields, held at what a short can carry.
void GiveDevmodeLengths(DriverContext* ctx, UcfPaperGeometryRecord* record) {
  if (!record || !record->devmode || !PgIsCustomInInches(ctx)) return;
  const auto length = static_cast<uint32_t>(std::max(Get(ctx, kItmId_vdmPaperINCHLength), 0));
  const auto width = static_cast<uint32_t>(std::max(Get(ctx, kItmId_vdmPaperINCHWidth), 0));
  record->devmode->dmPaperLength = ToDevmodeLength(StgConvertHundredthInchToTenthMm(length));
  record->devmode->dmPaperWidth = ToDevmodeLength(StgConvertHundredthInchToTenthMm(width));
  record->handled = 1;
}

// Event 46: a spin of a size control takes the limit table's range in display units.
void AnswerSpinRange(DriverContext* ctx, UcfSpinRangeRecord* record) {
  int32_t maximum = 0, minimum = 0;
  if (!record || !PgGetFreeSizeEditLimits(ctx, record->control, &maximum, &minimum)) return;
  record->maximum = DisplayAtMost(ctx, maximum);
  record->minimum = DisplayAtLeast(ctx, minimum);
  record->answered = 1;
}

#if !defined(VRAX_BUILD_GR)
// Event 47: page 1017 confirmed puts the ten entries into the slot items; a change of the
// paper or output size choice loads the stored custom size it names.
void OnChangeActions(DriverContext* ctx, const UcfChangeActionsRecord* record) {
  if (!record || !record->page || !ctx->work) return;
  PageDesc* page = record->page;
  if (page->dialogId == kPgPageFreeSizeList && ctx->work->sheetApplyState == 1) {
    for (int32_t i = 0; i < kPgFreeSizeEntries; ++i) StgStoreFreeSizeSlot(ctx, i);
  }
  if (!record->feature) return;
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (control->feature != record->feature) continue;
    if (control->controlId == kCtlPaperSize) {
      DmApplyPaperChange(ctx, kDmPaperChangeDocCustom);
      return;
    }
    if (control->controlId == kCtlOutPaperSize || control->controlId == kCtlOutPaperSizeAlt) {
      DmApplyPaperChange(ctx, kDmPaperChangeOutCustom);
      return;
    }
  }
}
#endif

// Events 38-41, 43, 51, 55: the numeric edits and spins of page 1041 and the inch fields.
void OnControlValue(DriverContext* ctx, uint32_t code, UcfControlValueRecord* record) {
  if (!record) return;
  switch (code) {
    case kUcfEvEditDisplayValue:
    case kUcfEvEditFocusValue:
      if (const uint32_t item = InchItemOf(ctx, record->control, true))
        record->value = Get(ctx, item);
      break;
    case kUcfEvEditTyping:
      if (const uint32_t item = InchItemOf(ctx, record->control, true))
        Set(ctx, item, static_cast<int32_t>(std::clamp<int64_t>(record->value, INT32_MIN, INT32_MAX)));
      break;
    case kUcfEvEditReplaced:
    case kUcfEvEditStepped:
      if (const uint32_t item = InchItemOf(ctx, record->control, true)) {
        const auto dots = static_cast<int32_t>(std::clamp<int64_t>(record->value, 0, INT32_MAX));
        Set(ctx, item, ItmGetDisplayLength(ctx, 0, dots));
      }
      break;
    case kUcfEvSpinValue:
      if (const uint32_t item = InchItemOf(ctx, record->control, false))
        Set(ctx, item, static_cast<int32_t>(std::clamp<int64_t>(record->value, INT32_MIN, INT32_MAX)));
      break;
    case kUcfEvInchDisplay: {
      const SizeControl* row = record->control ? FindSizeControl(record->control->controlId) : nullptr;
      if (row && row->edit) record->value = 1;
      break;
    }
    default:
      break;
  }
}

}  // namespace

int PgGetFreeSizeLimits(DriverContext* ctx, int32_t tray, int32_t orientation, int32_t* maximum,
                        int32_t* minimum, int dimension) {
  // This driver runs on the NT family only: rows for Windows 9x never apply.
  constexpr int16_t kWantedKind = 2;
  constexpr int16_t kBothKinds = 3;
  const FreeSizeLimitEntry* row = PgGetModelSizeLimitTable(ctx);
  if (!row) row = PgGetFreeSizeLimitTable();
  for (; row->tray != 0; ++row) {
    if (row->tray == tray && row->orientation == orientation &&
        (row->osKind == kBothKinds || row->osKind == kWantedKind))
      break;
  }
  if (row->tray == 0) return 0;
  const int column = (ItmIsMetricDisplay(ctx) ? 0 : 4) + (dimension == kPgFreeSizeLength ? 0 : 2);
  int32_t high = row->lengths[column];
  int32_t low = row->lengths[column + 1];
  // Inward: every value the edit can show must convert back inside the row's dots.
  const int32_t high_display = ItmGetDisplayLength(ctx, 0, high);
  if (ItmSetDisplayLength(ctx, 0, high_display) > high)
    high = ItmSetDisplayLength(ctx, 0, high_display - 1);
  const int32_t low_display = ItmGetDisplayLength(ctx, 0, low);
  if (ItmSetDisplayLength(ctx, 0, low_display) < low)
    low = ItmSetDisplayLength(ctx, 0, low_display + 1);
  if (maximum) *maximum = high;
  if (minimum) *minimum = low;
  return 1;
}

int PgGetFreeSizeEditLimits(DriverContext* ctx, const ControlDesc* control, int32_t* maximum,
                            int32_t* minimum) {
  if (!ctx) return 0;
  return LimitsOnPage(ctx, static_cast<uint16_t>(ctx->pageId), control, maximum, minimum);
}

int PgGetFreeSizeEditLimitsOf(DriverContext* ctx, const PageDesc* page,
                              const ControlDesc* control, int32_t* maximum, int32_t* minimum) {
  if (!page) return 0;
  return LimitsOnPage(ctx, page->dialogId, control, maximum, minimum);
}

int PgGetFreeSizeEditRange(DriverContext* ctx, const PageDesc* page, const ControlDesc* control,
                           int32_t* minimum, int32_t* maximum) {
  if (!ctx || !control) return 0;
  int32_t high = 0, low = 0;
  if (PgGetFreeSizeEditLimitsOf(ctx, page, control, &high, &low)) {
    if (minimum) *minimum = ItmGetDisplayLength(ctx, 0, low);
    if (maximum) *maximum = ItmGetDisplayLength(ctx, 0, high);
    return 1;
  }
  NumericValueRecord record{};
  if (!NumericRecordOf(control, &record)) return 0;
  if (minimum) *minimum = DisplayAtLeast(ctx, record.minimum);
  if (maximum) *maximum = DisplayAtMost(ctx, record.maximum);
  return 1;
}

int PgIsControlHiddenOrMissing(DriverContext* ctx, const PageDesc* page, uint16_t control_id) {
  ControlDesc* control = page ? UiFindControl(ctx, const_cast<PageDesc*>(page), control_id) : nullptr;
  return !control || (control->state & kUiStateHideMask) != 0 ? 1 : 0;
}

ControlDesc* PgGetFreeSizeEdit(DriverContext* ctx, const PageDesc* page, int dimension) {
  if (!ctx || !page || page->dialogId != kPgPageFreeSizeEntry) return nullptr;
  const uint16_t first =
      dimension == kPgFreeSizeLength ? kPgCtlFreeLengthEdit1 : kPgCtlFreeWidthEdit1;
  for (uint16_t id = first; id < first + 3; ++id) {
    if (!PgIsControlHiddenOrMissing(ctx, page, id))
      return UiFindControl(ctx, const_cast<PageDesc*>(page), id);
  }
  return nullptr;
}

int PgIsFreeSizeAtDefault(DriverContext* ctx, int32_t value, int dimension) {
  NumericValueRecord record{};
  const ControlDesc* edit = PgGetFreeSizeEdit(ctx, EntryPage(ctx), dimension);
  return edit && NumericRecordOf(edit, &record) && record.defaultValue == value ? 1 : 0;
}

int PgIsCustomInInches(DriverContext* ctx) {
  return StgIsCustomPaperInInches(ctx) &&
                 ItmGetValue(ctx, kItmId_wdmInputFreeSizeType, nullptr) == 1
             ? 1
             : 0;
}

void PgSyncPaperInchSize(DriverContext* ctx) {
  if (!ctx) return;
  const PageDesc* page = EntryPage(ctx);
  // The dimensions index the edits below.
  static_assert(kPgFreeSizeWidth == 0 && kPgFreeSizeLength == 1);
  ControlDesc* edits[2] = {PgGetFreeSizeEdit(ctx, page, kPgFreeSizeWidth),
                           PgGetFreeSizeEdit(ctx, page, kPgFreeSizeLength)};
  if (!edits[0] || !edits[1]) return;
  for (int dimension : {kPgFreeSizeLength, kPgFreeSizeWidth}) {
    const ControlDesc* edit = edits[dimension];
    const int32_t dots = Get(ctx, DotItem(dimension));
    int32_t display = ItmGetDisplayLength(ctx, 0, dots);
    int32_t low = 0, high = 0;
    if (PgGetFreeSizeEditRange(ctx, page, edit, &low, &high)) {
      // A dot value outside the model's own range shows as it is; the range holds the rest.
      NumericValueRecord record{};
      const bool has_record = NumericRecordOf(edit, &record);
      if ((!has_record || dots <= record.maximum) && display > high) display = high;
      if ((!has_record || dots >= record.minimum) && display < low) display = low;
    }
    const uint32_t item = InchItem(dimension);
    if (Get(ctx, item) != display) Set(ctx, item, display);
  }
}

int PgApplyDisplayUnitChange(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  const uint64_t unit = ItmGetValue(ctx, kItmId_vdmDspUnit, nullptr);
  if (ItmGetValue(ctx, kItmId_wdmDspUnit, nullptr) == unit) return 0;
  ItmSetValue(ctx, kItmId_wdmDspUnit, unit);
  if (ItmGetValue(ctx, kItmId_dmPaperSize, nullptr) != kPgCustomPaperId ||
      ItmGetValue(ctx, kItmId_wdmInputFreeSizeType, nullptr) != 1)
    return 1;
  const PageDesc* page = EntryPage(ctx);
  for (int dimension : {kPgFreeSizeLength, kPgFreeSizeWidth}) {
    if (unit != 0) {
      ConvertToInch(ctx, page, dimension);
    } else {
      ConvertToMetric(ctx, page, dimension);
    }
  }
  return 1;
}

int32_t PgGetCurrentFreeSizeEntry(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  const int32_t index = ctx->work->freeSizePageState;
  return index >= 0 && index < kPgFreeSizeEntries ? index : 0;
}

void PgSetCurrentFreeSizeEntry(DriverContext* ctx, int32_t index) {
  if (!ctx || !ctx->work || index < 0 || index >= kPgFreeSizeEntries) return;
  ctx->work->freeSizePageState = index;
}

int PgFreeSizeEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (!ctx) return 0;
  switch (code) {
    case kUcfEvEditDisplayValue:
    case kUcfEvEditTyping:
    case kUcfEvEditFocusValue:
    case kUcfEvEditReplaced:
    case kUcfEvSpinValue:
    case kUcfEvInchDisplay:
    case kUcfEvEditStepped:
      OnControlValue(ctx, code, static_cast<UcfControlValueRecord*>(record));
      return 1;
    case kUcfEvAlertAnswered:
      if (PgIsCustomInInches(ctx)) PgSyncPaperInchSize(ctx);
      return 1;
    case kUcfEvCustomPaperIn:
      TakeDevmodeLengths(ctx, static_cast<const UcfDevmodeRecord*>(record));
      return 1;
    case kUcfEvPaperGeometry:
      GiveDevmodeLengths(ctx, static_cast<UcfPaperGeometryRecord*>(record));
      return 1;
    case kUcfEvSpinRange:
      AnswerSpinRange(ctx, static_cast<UcfSpinRangeRecord*>(record));
      return 1;
#if !defined(VRAX_BUILD_GR)
    // The renderer has no pages whose change actions could run.
    case kUcfEvChangeActionsBegin:
      OnChangeActions(ctx, static_cast<const UcfChangeActionsRecord*>(record));
      return 1;
#endif
    default:
      return 0;
  }
}
