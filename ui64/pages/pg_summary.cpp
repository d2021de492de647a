// The settings summary module: read-only edits that show the current settings as text, one
// line per setting ("label" then the value as the pages show it). The text is rebuilt on
// every paint and written only when it changed, because setting it paints the control again.
// Keeps no state between calls.
#include "ui64/pages/pg_summary.h"

#include <iterator>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/store/env_memory.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// ---- When a line is shown ----
// Kinds of label condition, in the order they are consulted.
enum class CondKind : uint8_t {
  kEqual,       // the first test holds
  kPair,        // both tests hold
  kOccurrence,  // the n-th occurrence of the label in the list: the n-th pair of tests
  kEither,      // as kPair; the second test takes one of two values
  kByValueControl,  // the media-type line follows the function of the page showing its value
  kAnyOf,       // the first test, with one of two values
  kNotHidden,   // the model does not hide the feature of the item
};

// item = value (or = alt; alt equals value when only one value counts). Item 0: no test.
struct ItemIs {
  uint32_t item;
  uint32_t value;
  uint32_t alt;
};
struct TestPair {
  ItemIs a;
  ItemIs b;
};

struct LabelCondition {
  uint16_t first;  // labels first..last
  uint16_t last;
  CondKind kind;
  uint8_t pairs;        // kOccurrence: occurrences that have a pair
  TestPair tests[3];
};

constexpr ItemIs Is(uint32_t item, uint32_t value) { return {item, value, value}; }
constexpr ItemIs IsOneOf(uint32_t item, uint32_t value, uint32_t alt) {
  return {item, value, alt};
}
constexpr ItemIs kNone{0, 0, 0};

constexpr ItemIs kWatermarkOn = Is(kItmId_vdmFuncSelectWaterMark, 1);
constexpr ItemIs kMarginOn = Is(kItmId_vdmFuncSelectMargin, 1);
constexpr TestPair kTextStamp{kWatermarkOn, Is(kItmId_vdmWmKind, 1)};
constexpr TestPair kImageStamp{kWatermarkOn, Is(kItmId_vdmWmKind, 2)};
constexpr TestPair kCombinedStamp{kWatermarkOn, Is(kItmId_vdmWmKind, 3)};
constexpr TestPair kNupOn{Is(kItmId_vdmFuncSelectNup, 1), kNone};

constexpr TestPair One(ItemIs a) { return {a, kNone}; }

// Keyed by label, shared by every list; a label without a row is always shown. Occurrence
// rows name one label each: each keeps its own counter.
constexpr LabelCondition kConditions[] = {
    {1006, 1007, CondKind::kEqual, 0, {One(Is(kItmId_vdmScaleType, 3))}},
    {1008, 1008, CondKind::kEqual, 0, {One(Is(kItmId_vdmScaleType, 1))}},
    {1010, 1011, CondKind::kEqual, 0, {One(Is(kItmId_vdmFuncSelectCover, 1))}},
    {1016, 1017, CondKind::kEqual, 0, {One(Is(kItmId_vdmFuncSelectMark, 1))}},
    {1140, 1142, CondKind::kEqual, 0, {One(Is(kItmId_vdmFuncSelectReverseCover, 1))}},
    {1020, 1020, CondKind::kEqual, 0, {One(Is(kItmId_vdmFuncSelectNup, 1))}},
    {1037, 1042, CondKind::kEqual, 0, {One(kMarginOn)}},
    {1045, 1046, CondKind::kEqual, 0, {One(kMarginOn)}},
    {1051, 1053, CondKind::kEqual, 0, {One(kMarginOn)}},
    {13077, 13077, CondKind::kEqual, 0, {One(kMarginOn)}},
    {1147, 1147, CondKind::kEqual, 0, {One(Is(kItmId_vdmExtOutput2SeparationSheet, 1))}},
    {13164, 13179, CondKind::kEqual, 0, {One(Is(kItmId_vdmFuncSelectCopyProtect, 1))}},
    {1022, 1029, CondKind::kPair, 0, {kTextStamp}},
    {13075, 13075, CondKind::kPair, 0, {kTextStamp}},
    {1034, 1034, CondKind::kPair, 0, {kImageStamp}},
    {13076, 13076, CondKind::kPair, 0, {kImageStamp}},
    {1035, 1036, CondKind::kPair, 0, {kCombinedStamp}},
    {1021, 1021, CondKind::kOccurrence, 2, {kTextStamp, kImageStamp}},
    {1030, 1030, CondKind::kOccurrence, 2, {kTextStamp, kImageStamp}},
    {1031, 1031, CondKind::kOccurrence, 2, {kTextStamp, kImageStamp}},
    {1032, 1032, CondKind::kOccurrence, 2, {kTextStamp, kImageStamp}},
    {1033, 1033, CondKind::kOccurrence, 3, {kTextStamp, kImageStamp, kCombinedStamp}},
    {1043, 1043, CondKind::kOccurrence, 3,
     {{kMarginOn, Is(kItmId_vdmHFFuncSelectDate, 1)},
      {kMarginOn, Is(kItmId_vdmHFFuncSelectPage, 1)},
      {kMarginOn, Is(kItmId_vdmHFFuncSelectString, 1)}}},
    {1044, 1044, CondKind::kOccurrence, 3,
     {{kMarginOn, Is(kItmId_vdmHFFuncSelectDate, 1)},
      {kMarginOn, Is(kItmId_vdmHFFuncSelectPage, 1)},
      {kMarginOn, Is(kItmId_vdmHFFuncSelectString, 1)}}},
    {1201, 1201, CondKind::kOccurrence, 2, {kNupOn, kNupOn}},
    {1047, 1047, CondKind::kEither, 0, {{kMarginOn, IsOneOf(kItmId_vdmShiftDir, 1, 3)}}},
    {1048, 1048, CondKind::kEither, 0, {{kMarginOn, IsOneOf(kItmId_vdmShiftDir, 2, 4)}}},
    {1049, 1049, CondKind::kEither, 0, {{kMarginOn, IsOneOf(kItmId_vdmShiftDir, 1, 2)}}},
    {1050, 1050, CondKind::kEither, 0, {{kMarginOn, IsOneOf(kItmId_vdmShiftDir, 3, 4)}}},
    {1145, 1145, CondKind::kByValueControl, 0, {}},
    {1057, 1057, CondKind::kAnyOf, 0, {One(Is(kItmId_vdmOSKind, 1))}},
    {1148, 1148, CondKind::kAnyOf, 0, {One(IsOneOf(kItmId_vdmOSKind, 1, 2))}},
    {1058, 1058, CondKind::kNotHidden, 0, {One(Is(kItmId_vdmEmulation, 0))}},
};
constexpr int kConditionCount = static_cast<int>(std::size(kConditions));

// The media-type line (label 1145) of a page whose control shows the value follows that
// page's function; the chapter media type, on no such page, is always shown.
struct MediaTypeOwner {
  uint16_t page;
  uint16_t control;
  uint32_t functionItem;
};
constexpr MediaTypeOwner kMediaTypeOwners[] = {
    {1030, 2861, kItmId_vdmFuncSelectCover},
    {1031, 2863, kItmId_vdmFuncSelectMark},
    {1043, 2865, kItmId_vdmFuncSelectBack},
    {4014, 2855, kItmId_vdmFuncSelectReverseCover},
};

bool Holds(const DriverContext* ctx, const ItemIs& test) {
  if (test.item == 0) return true;
  const uint64_t value = ItmGetValue(ctx, test.item, nullptr);
  return value == test.value || value == test.alt;
}

bool Holds(const DriverContext* ctx, const TestPair& pair) {
  return Holds(ctx, pair.a) && Holds(ctx, pair.b);
}

bool MediaTypeShown(DriverContext* ctx, uint16_t value_ui) {
  for (const MediaTypeOwner& owner : kMediaTypeOwners) {
    PageDesc* page = UiFindPage(ctx, owner.page);
    ControlDesc* control = page ? UiFindControl(ctx, page, owner.control) : nullptr;
    if (!control || static_cast<uint16_t>(control->uiNumber) != value_ui) continue;
    return ItmGetValue(ctx, owner.functionItem, nullptr) == 1;
  }
  return true;
}

// Whether the entry's line is shown; counters (one per condition row) advance for each
// occurrence of their label that reaches them.
bool IsShown(DriverContext* ctx, const UiSummaryEntry& entry, uint16_t* counters) {
  bool shown = true;
  for (int i = 0; i < kConditionCount && shown; ++i) {
    const LabelCondition& row = kConditions[i];
    if (entry.label < row.first || entry.label > row.last) continue;
    switch (row.kind) {
      case CondKind::kEqual:
      case CondKind::kPair:
      case CondKind::kEither:
      case CondKind::kAnyOf:
        shown = Holds(ctx, row.tests[0]);
        break;
      case CondKind::kOccurrence: {
        const uint16_t n = counters[i];
        if (counters[i] < 0xFFFF) ++counters[i];
        // An occurrence beyond those with a pair has no condition.
        if (n < row.pairs) shown = Holds(ctx, row.tests[n]);
        break;
      }
      case CondKind::kByValueControl:
        shown = MediaTypeShown(ctx, entry.valueUi);
        break;
      case CondKind::kNotHidden: {
        const FeatureNode* node = MdlGetEffectiveFeatureNode(row.tests[0].a.item, ctx);
        shown = MdlIsOptionHidden(node, 0, ctx) == 0;
        break;
      }
    }
  }
  return shown;
}

// ---- Building the text ----
int TextLength(const WCHAR* text, int capacity) {
  return static_cast<int>(VxpWcsNLen(text, static_cast<size_t>(capacity)));
}

// Appends src when it fits with the terminator; false (text unchanged) when it does not.
bool Append(WCHAR* text, int capacity, int* length, const WCHAR* src) {
  const int n = TextLength(src, capacity);
  if (*length + n >= capacity) return false;
  for (int i = 0; i < n; ++i) text[*length + i] = src[i];
  *length += n;
  text[*length] = 0;
  return true;
}

// Ends the text with the marker; when the marker does not fit behind it, the line begun at
// line_start gives way to it (every line is begun with far more room than the marker takes).
void EndWithMarker(WCHAR* text, int capacity, int line_start, int* length) {
  if (Append(text, capacity, length, kPgSummaryMarker)) return;
  *length = line_start;
  text[*length] = 0;
  Append(text, capacity, length, kPgSummaryMarker);
}

// Appends one line's label and value. False when either did not fit (a text that fills every
// character left may have been cut by its writer): the caller ends the text.
bool AppendLine(DriverContext* ctx, const UiSummaryEntry& entry, WCHAR* text, int capacity,
                int* length) {
  UiLoadString(ctx, entry.label, text + *length, capacity - *length, 1);
  *length += TextLength(text + *length, capacity - *length);
  if (*length >= capacity - 1) return false;
  const uint64_t on =
      entry.switchUi ? ItmGetShownValueByUiNumber(ctx, entry.switchUi, nullptr) : 1;
  uint16_t shown_ui = 0;
  if (on == 1 && entry.valueUi)
    shown_ui = entry.valueUi;
  else if (entry.switchUi)
    shown_ui = entry.switchUi;  // a function that is off shows its own off text
  if (!shown_ui) return true;
  ItmFormatValueText(ctx, shown_ui, text + *length, capacity - *length);
  *length += TextLength(text + *length, capacity - *length);
  return *length < capacity - 1;
}

void BuildListText(DriverContext* ctx, const UiSummaryList* list, WCHAR* text, int capacity) {
  uint16_t counters[kConditionCount] = {};
  int length = 0;
  text[0] = 0;
  const int count = list->entries ? list->count : 0;
  for (int i = 0; i < count; ++i) {
    const UiSummaryEntry& entry = list->entries[i];
    if (!IsShown(ctx, entry, counters)) continue;
    const int line_start = length;
    if (!AppendLine(ctx, entry, text, capacity, &length)) {
      // A label or value that did not fit is not shown cut: the line gives way to the marker.
      length = line_start;
      text[length] = 0;
      EndWithMarker(text, capacity, line_start, &length);
      return;
    }
    if (i == count - 1) return;
    if (!Append(text, capacity, &length, u"\r\n") || capacity - length < kPgSummaryLineRoom) {
      EndWithMarker(text, capacity, line_start, &length);
      return;
    }
  }
}

// Without a list: the bound item's text when it has storage, else what the window shows.
void BuildPlainText(DriverContext* ctx, ControlDesc* control, HWND window, WCHAR* text,
                    int capacity) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  if (row && ItmDescArea(row->descriptor) != 0) {
    ItmGetItemText(ctx, row, text, capacity);
  } else {
    GetWindowTextW(window, text, capacity);
  }
  text[capacity - 1] = 0;
}

// "\n" written in a text stands for a line break in a multi-line edit (same length).
void BreakLines(WCHAR* text, int capacity) {
  for (int i = 0; i + 1 < capacity && text[i] && text[i + 1]; ++i) {
    if (text[i] == u'\\' && text[i + 1] == u'n') {
      text[i] = u'\r';
      text[i + 1] = u'\n';
      ++i;
    }
  }
}

bool SameText(const WCHAR* a, const WCHAR* b, int capacity) {
  for (int i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

}  // namespace

void PgBuildSettingsSummary(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !control) return;
  HWND window = UiKindWindow(page, control);
  if (!window) return;
  const auto* list =
      reinterpret_cast<const UiSummaryList*>(UiGetKindExtra(control, kUiKindDataList));
  const int capacity = list ? kPgSummaryListChars : kPgSummaryPlainChars;
  const auto bytes = static_cast<int32_t>(capacity * sizeof(WCHAR));
  auto* text = static_cast<WCHAR*>(EnvAllocZeroed(bytes));
  auto* shown = static_cast<WCHAR*>(EnvAllocZeroed(bytes));
  if (text && shown) {
    if (list)
      BuildListText(ctx, list, text, capacity);
    else
      BuildPlainText(ctx, control, window, text, capacity);
    if (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ES_MULTILINE)
      BreakLines(text, capacity);
    GetWindowTextW(window, shown, capacity);
    if (!SameText(text, shown, capacity)) SetWindowTextW(window, text);
  }
  EnvFreeMemory(text);
  EnvFreeMemory(shown);
}

int PgSummaryPaintHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM) {
  if (message == WM_PAINT && control && control->controlId == kPgCtlQualitySummary)
    PgBuildSettingsSummary(ctx, page, control);
  return 0;
}

int PgSummaryControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, WPARAM wparam, LPARAM, void*) {
  if (!page || page->dialogId != kPgPageQualitySummary) return 0;
  return PgSummaryPaintHandler(ctx, page, control, message, wparam);
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleSummary, nullptr, PgSummaryControlHandler, nullptr);
}  // namespace
