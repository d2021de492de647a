// The custom paper size module: the limit table and the limits of the size controls, the unit
// dialog's conversion of the typed custom size, the inch fields kept by the events, the
// built-in functions 200-205 and the list dialog of the ten named sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_parse.h"
#include "common/store/stg_free_size.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_custom_size.h"
#include "ui64/pages/pg_custom_size_page.h"
#include "vxp/commctrl.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

constexpr uint32_t kMetric = 0;
constexpr uint32_t kInch = 1;

class FreeSizeTest : public UiPageTest {
 protected:
  int32_t Get(uint32_t item) {
    return static_cast<int32_t>(static_cast<uint32_t>(ItmGetValue(ctx_, item, nullptr)));
  }
  void Set(uint32_t item, int64_t value) {
    ItmSetValue(ctx_, item, static_cast<uint64_t>(static_cast<uint32_t>(value)));
  }
  void SetUnit(uint32_t unit) {
    Set(kItmId_vdmDspUnit, unit);
    Set(kItmId_wdmDspUnit, unit);
  }
  // The typed custom size of the source paper on tray 3, portrait, shown in the unit.
  void CustomPaper(uint32_t unit) {
    SetUnit(unit);
    Set(kItmId_dmPaperSize, kPgCustomPaperId);
    Set(kItmId_wdmInputFreeSizeType, 1);
    Set(kItmId_vdmPaperFreeSizeTray, 3);
    Set(kItmId_vdmPaperFreeSizeOrient, 1);
  }
  PageDesc* Page(uint16_t id) {
    PageDesc* page = UiFindPage(ctx_, id);
    EXPECT_NE(page, nullptr) << id;
    return page;
  }
  ControlDesc* Control(uint16_t page, uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, Page(page), id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // Presses OK on the unit dialog after the user picked unit.
  void PressUnitOk(uint32_t unit) {
    Set(kItmId_vdmDspUnit, unit);
    EXPECT_EQ(PgFreeSizeControlHandler(ctx_, Page(kPgPageUnit), nullptr, WM_COMMAND,
                                       MAKEWPARAM(IDOK, 0), 0, nullptr),
              0);
  }
  int Raise(uint32_t code, void* record) { return UiRaiseUcfEvent(ctx_, code, record); }
};

// ---- The limit table ----

TEST_F(FreeSizeTest, LimitTableByTrayOrientationAndUnit) {
  const struct {
    uint32_t unit;
    int32_t tray;
    int32_t orient;
    int dimension;
    int found;
    int32_t maximum;
    int32_t minimum;
  } cases[] = {
      {kMetric, 3, 2, kPgFreeSizeLength, 1, 14408, 6600},
      {kMetric, 3, 2, kPgFreeSizeWidth, 1, 14408, 6600},
      {kInch, 3, 2, kPgFreeSizeLength, 1, 14412, 6600},
      {kInch, 3, 2, kPgFreeSizeWidth, 1, 14412, 6600},
      {kMetric, 3, 1, kPgFreeSizeLength, 1, 21636, 6600},
      {kMetric, 3, 1, kPgFreeSizeWidth, 1, 14408, 6600},
      {kInch, 3, 1, kPgFreeSizeLength, 1, 21636, 6600},
      {kInch, 3, 1, kPgFreeSizeWidth, 1, 14412, 6600},
      {kMetric, 2, 1, kPgFreeSizeLength, 1, 21636, 6600},
      {kInch, 263, 2, kPgFreeSizeWidth, 1, 14412, 6600},
      {kMetric, 1, 1, kPgFreeSizeLength, 0, -7, -7},   // tray 1 has no row
      {kMetric, 3, 3, kPgFreeSizeLength, 0, -7, -7},   // nor an unknown orientation
      {kInch, 0, 0, kPgFreeSizeWidth, 0, -7, -7},      // the end row is no row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " tray " << c.tray << " orient "
                                    << c.orient << " dim " << c.dimension);
    SetUnit(c.unit);
    int32_t maximum = -7, minimum = -7;
    EXPECT_EQ(PgGetFreeSizeLimits(ctx_, c.tray, c.orient, &maximum, &minimum, c.dimension),
              c.found);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(minimum, c.minimum);
    if (!c.found) continue;
    // Both ends are whole display steps inside the row: shown and typed back, they stay in.
    const int32_t shown_max = ItmGetDisplayLength(ctx_, 0, maximum);
    const int32_t shown_min = ItmGetDisplayLength(ctx_, 0, minimum);
    EXPECT_LE(ItmSetDisplayLength(ctx_, 0, shown_max), c.maximum);
    EXPECT_GE(ItmSetDisplayLength(ctx_, 0, shown_min), c.minimum);
    EXPECT_EQ(ItmSetDisplayLength(ctx_, 0, shown_max), maximum);
  }
}

TEST_F(FreeSizeTest, ModelTablesAreChosenByTheModelsBit) {
  // The driver's own list is empty: the default table serves the sample printer.
  int32_t count = -1;
  PgGetModelFreeSizeLimits(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PgGetModelSizeLimitTable(ctx_), nullptr);
  const FreeSizeLimitEntry* a = PgGetFreeSizeLimitTable();
  const FreeSizeLimitEntry* b = a + 1;
  const FreeSizeModelLimits rows[] = {{0x2, a}, {0x6, b}, {0x80000000u, b}};
  const std::pair<int32_t, const FreeSizeLimitEntry*> cases[] = {
      {1, nullptr}, {2, a}, {3, b}, {32, b}, {0, nullptr}, {33, nullptr}, {-1, nullptr}};
  for (const auto& [position, table] : cases) {
    EXPECT_EQ(PgFindModelSizeLimitTable(rows, 3, position), table) << position;
  }
  EXPECT_EQ(PgFindModelSizeLimitTable(nullptr, 3, 2), nullptr);
}

TEST_F(FreeSizeTest, EditLimitsFollowThePageAndItsItems) {
  Set(kItmId_vdmDspUnit, kMetric);
  Set(kItmId_wdmFreeSizeTray, 3);
  Set(kItmId_wdmFreeSizeOrient, 1);
  Set(kItmId_vdmPaperFreeSizeTray, 1);  // no row
  Set(kItmId_vdmPaperFreeSizeOrient, 1);
  Set(kItmId_vdmPrintFreeSizeTray, 3);
  Set(kItmId_vdmPrintFreeSizeOrient, 2);
  const struct {
    uint16_t currentPage;
    uint16_t page;
    uint16_t control;
    uint32_t inputType;
    int found;
    int32_t maximum;
  } cases[] = {
      {kPgPageFreeSizeList, kPgPageFreeSizeList, 2220, 1, 1, 21636},  // length edit
      {kPgPageFreeSizeList, kPgPageFreeSizeList, 2225, 1, 1, 14408},  // width spin
      {kPgPageFreeSizeList, kPgPageFreeSizeList, 2217, 1, 0, -7},     // the tray choice
      {kPgPageFreeSizeEntry, kPgPageFreeSizeEntry, 2682, 1, 0, -7},   // source: tray 1
      {kPgPageFreeSizeEntry, kPgPageFreeSizeEntry, 2682, 0, 1, 14408},  // printed paper
      {kPgPageFreeSizeEntry, kPgPageFreeSizeEntry, 2694, 0, 1, 14408},
      {kPgPageFreeSizeEntry, kPgPageFreeSizeList, 2220, 1, 0, -7},    // not the current page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.currentPage << "/" << c.control);
    ctx_->pageId = c.currentPage;
    Set(kItmId_wdmInputFreeSizeType, c.inputType);
    int32_t maximum = -7, minimum = -7;
    EXPECT_EQ(PgGetFreeSizeEditLimits(ctx_, Control(c.page, c.control), &maximum, &minimum),
              c.found);
    EXPECT_EQ(maximum, c.maximum);
    // The given-page form answers for its own page whatever page is current.
    int32_t of_max = -7, of_min = -7;
    EXPECT_EQ(PgGetFreeSizeEditLimitsOf(ctx_, Page(c.page), Control(c.page, c.control), &of_max,
                                        &of_min),
              c.currentPage == c.page ? c.found : 1);
  }
  EXPECT_EQ(PgGetFreeSizeEditLimits(ctx_, nullptr, nullptr, nullptr), 0);
}

// ---- The unit dialog ----

TEST_F(FreeSizeTest, MetricToInchConvertsTheTypedSize) {
  CustomPaper(kMetric);
  Set(kItmId_vdmPaperFreeSizeLength, ItmSetDisplayLength(ctx_, 0, 2100));  // 210.0 mm
  Set(kItmId_vdmPaperFreeSizeWidth, ItmSetDisplayLength(ctx_, 0, 5000));   // 500.0 mm: too wide
  PressUnitOk(kInch);
  EXPECT_EQ(Get(kItmId_wdmDspUnit), static_cast<int32_t>(kInch));
  // 2100 tenths of a millimetre truncate to 826 hundredths of an inch.
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 826);
  // The width is held at the edit's inch maximum (14412 dots).
  EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), 1201);
}

TEST_F(FreeSizeTest, InchToMetricUsesTheStoresConversion) {
  CustomPaper(kInch);
  Set(kItmId_vdmPaperINCHLength, 850);
  Set(kItmId_vdmPaperINCHWidth, 500);
  PressUnitOk(kMetric);
  // 850 hundredths of an inch give 2159 tenths of a millimetre (the smallest value that
  // converts back to 850), so the length is the dot value of 215.9 mm.
  EXPECT_EQ(StgConvertHundredthInchToTenthMm(850), 2159u);
  EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeLength), ItmSetDisplayLength(ctx_, 0, 2159));
  EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeLength), 10200);
  // 5.00 inch is below the table's minimum (6600 dots, 139.7 mm): held there.
  EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeWidth), 6600);
}

TEST_F(FreeSizeTest, UnitOkWithoutAChangeOrWithoutTheTypedPaperConvertsNothing) {
  const struct {
    const char* name;
    uint32_t paper;
    uint32_t unitBefore;
    uint32_t unitAfter;
    int32_t wdmAfter;
  } cases[] = {
      {"same unit", kPgCustomPaperId, kMetric, kMetric, kMetric},
      {"same unit in inches", kPgCustomPaperId, kInch, kInch, kInch},
      {"not the typed custom paper", 9, kMetric, kInch, kInch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CustomPaper(c.unitBefore);
    Set(kItmId_dmPaperSize, c.paper);
    Set(kItmId_vdmPaperFreeSizeLength, 9920);
    Set(kItmId_vdmPaperFreeSizeWidth, 8000);
    Set(kItmId_vdmPaperINCHLength, 111);
    Set(kItmId_vdmPaperINCHWidth, 222);
    PressUnitOk(c.unitAfter);
    EXPECT_EQ(Get(kItmId_wdmDspUnit), c.wdmAfter);
    EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeLength), 9920);
    EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeWidth), 8000);
    EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 111);
    EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), 222);
  }
}

TEST_F(FreeSizeTest, ASizeAtTheModelsDefaultKeepsItsShownValue) {
  // The edit's Numeric value record: default 9920 dots, range 6600-21636.
  NumericValueRecord record{};
  record.defaultValue = 9920;
  record.minimum = 6600;
  record.maximum = 21636;
  FeatureNode node{};
  node.uiType = kMdlUiNumeric;
  node.options = &record;
  ControlDesc* edit = Control(kPgPageFreeSizeEntry, kPgCtlFreeLengthEdit1);
  const FeatureNode* saved = edit->feature;
  edit->feature = &node;
  CustomPaper(kMetric);
  Set(kItmId_vdmPaperFreeSizeLength, 9920);
  EXPECT_EQ(PgIsFreeSizeAtDefault(ctx_, 9920, kPgFreeSizeLength), 1);
  EXPECT_EQ(PgIsFreeSizeAtDefault(ctx_, 9921, kPgFreeSizeLength), 0);
  EXPECT_EQ(PgIsFreeSizeAtDefault(ctx_, 9920, kPgFreeSizeWidth), 0);  // no record there
  PressUnitOk(kInch);
  // The default shows as its own inch value (826.7 rounds up), not through millimetres (826).
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 827);
  // Back to millimetres, the default dot value stays as it is.
  Set(kItmId_vdmPaperINCHLength, 1000);
  PressUnitOk(kMetric);
  EXPECT_EQ(Get(kItmId_vdmPaperFreeSizeLength), 9920);
  // A hidden edit is no edit: the next one of the group is asked.
  edit->state = 1;
  EXPECT_EQ(PgIsFreeSizeAtDefault(ctx_, 9920, kPgFreeSizeLength), 0);
  EXPECT_EQ(PgGetFreeSizeEdit(ctx_, Page(kPgPageFreeSizeEntry), kPgFreeSizeLength),
            Control(kPgPageFreeSizeEntry, 2683));
  edit->state = 0;
  edit->feature = saved;
}

// ---- Events ----

TEST_F(FreeSizeTest, DevmodeLengthsConvertBothWays) {
  CustomPaper(kInch);
  DEVMODEW dm{};
  dm.dmPaperLength = 2159;
  dm.dmPaperWidth = 2100;
  UcfDevmodeRecord in{&dm};
  Raise(kUcfEvCustomPaperIn, &in);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 850);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), 826);

  // And back: the smallest tenths of a millimetre that reach the inch values.
  DEVMODEW out{};
  UcfPaperGeometryRecord geometry{&out, 0};
  Raise(kUcfEvPaperGeometry, &geometry);
  EXPECT_EQ(geometry.handled, 1u);
  EXPECT_EQ(out.dmPaperLength, 2159);
  EXPECT_EQ(out.dmPaperWidth, 2099);

  // A negative length from an application is no size: that field stays.
  dm.dmPaperLength = -5;
  dm.dmPaperWidth = 2540;
  Raise(kUcfEvCustomPaperIn, &in);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 850);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), 1000);

  // Shown in millimetres, the inch fields are left alone and the geometry is not taken.
  SetUnit(kMetric);
  dm.dmPaperLength = 1000;
  Raise(kUcfEvCustomPaperIn, &in);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 850);
  UcfPaperGeometryRecord untouched{&out, 0};
  Raise(kUcfEvPaperGeometry, &untouched);
  EXPECT_EQ(untouched.handled, 0u);
}

TEST_F(FreeSizeTest, SpinRangeComesFromTheLimitTable) {
  ctx_->pageId = kPgPageFreeSizeList;
  Set(kItmId_wdmFreeSizeTray, 3);
  Set(kItmId_wdmFreeSizeOrient, 1);
  const struct {
    uint32_t unit;
    uint16_t spin;
    int64_t maximum;
    int64_t minimum;
  } cases[] = {
      {kMetric, 2221, 4580, 1397},  // 21636 dots are 458.0 mm
      {kMetric, 2225, 3050, 1397},
      {kInch, 2393, 1803, 550},
      {kInch, 2395, 1201, 550},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spin);
    SetUnit(c.unit);
    UcfSpinRangeRecord record{Control(kPgPageFreeSizeList, c.spin), 99, 1, 0};
    Raise(kUcfEvSpinRange, &record);
    EXPECT_EQ(record.answered, 1);
    EXPECT_EQ(record.maximum, c.maximum);
    EXPECT_EQ(record.minimum, c.minimum);
  }
  // A tray without a row leaves the spin's own range.
  Set(kItmId_wdmFreeSizeTray, 1);
  UcfSpinRangeRecord record{Control(kPgPageFreeSizeList, 2221), 99, 1, 0};
  Raise(kUcfEvSpinRange, &record);
  EXPECT_EQ(record.answered, 0);
  EXPECT_EQ(record.maximum, 99);
  EXPECT_EQ(record.minimum, 1);
}

TEST_F(FreeSizeTest, EditEventsKeepTheInchFields) {
  const struct {
    const char* name;
    uint32_t code;
    uint16_t control;
    int64_t value;
    uint32_t inchItem;
    int32_t expected;
  } cases[] = {
      {"typed length", kUcfEvEditTyping, 2682, 850, kItmId_vdmPaperINCHLength, 850},
      {"typed width", kUcfEvEditTyping, 2690, 612, kItmId_vdmPaperINCHWidth, 612},
      {"replaced in dots", kUcfEvEditReplaced, 2683, 10200, kItmId_vdmPaperINCHLength, 850},
      {"stepped in dots", kUcfEvEditStepped, 2691, 7200, kItmId_vdmPaperINCHWidth, 600},
      {"spin value", kUcfEvSpinValue, 2685, 1100, kItmId_vdmPaperINCHLength, 1100},
      {"spin event from an edit", kUcfEvSpinValue, 2682, 1100, kItmId_vdmPaperINCHLength, 0},
      {"page 1017 edit", kUcfEvEditTyping, 2220, 850, kItmId_vdmPaperINCHLength, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CustomPaper(kInch);
    Set(kItmId_vdmPaperINCHLength, 0);
    Set(kItmId_vdmPaperINCHWidth, 0);
    UcfControlValueRecord record{Control(c.control < 2600 ? kPgPageFreeSizeList
                                                          : kPgPageFreeSizeEntry,
                                         c.control),
                                 c.value};
    Raise(c.code, &record);
    EXPECT_EQ(Get(c.inchItem), c.expected);
    // Not the source paper: nothing is written.
    Set(c.inchItem, 0);
    Set(kItmId_wdmInputFreeSizeType, 0);
    Raise(c.code, &record);
    EXPECT_EQ(Get(c.inchItem), 0);
  }
  // The shown value is the inch field's.
  CustomPaper(kInch);
  Set(kItmId_vdmPaperINCHWidth, 777);
  UcfControlValueRecord shown{Control(kPgPageFreeSizeEntry, 2689), 0};
  Raise(kUcfEvEditDisplayValue, &shown);
  EXPECT_EQ(shown.value, 777);
  // Every size edit of both pages is shown as the inch field says; a spin is not.
  UcfControlValueRecord flag{Control(kPgPageFreeSizeList, 2398), 0};
  Raise(kUcfEvInchDisplay, &flag);
  EXPECT_EQ(flag.value, 1);
  UcfControlValueRecord spin{Control(kPgPageFreeSizeList, 2399), 0};
  Raise(kUcfEvInchDisplay, &spin);
  EXPECT_EQ(spin.value, 0);
}

// ---- Built-in functions ----

TEST_F(FreeSizeTest, SwapPutsTheLongerSideIntoTheLength) {
  using Pair = std::pair<uint32_t, uint32_t>;
  const Pair kPairs[] = {{kItmId_wdmFreeSizeLength, kItmId_wdmFreeSizeWidth},
                         {kItmId_vdmPaperFreeSizeLength, kItmId_vdmPaperFreeSizeWidth},
                         {kItmId_vdmPrintFreeSizeLength, kItmId_vdmPrintFreeSizeWidth}};
  const struct {
    int32_t length;
    int32_t width;
    int32_t lengthAfter;
    int32_t widthAfter;
  } cases[] = {{1000, 2000, 2000, 1000}, {1500, 1500, 1500, 1500}, {2000, 1000, 2000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " x " << c.width);
    CustomPaper(kInch);
    PgSetCurrentFreeSizeEntry(ctx_, 4);
    ctx_->work->freeSizes[4].length = -1;
    for (const Pair& p : kPairs) {
      Set(p.first, c.length);
      Set(p.second, c.width);
    }
    Set(kItmId_vdmPaperINCHLength, c.length / 10);
    Set(kItmId_vdmPaperINCHWidth, c.width / 10);
    UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeSwap);
    for (const Pair& p : kPairs) {
      EXPECT_EQ(Get(p.first), c.lengthAfter) << p.first;
      EXPECT_EQ(Get(p.second), c.widthAfter) << p.second;
    }
    EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), c.lengthAfter / 10);
    EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), c.widthAfter / 10);
    // The current entry takes the exchanged pair; an unchanged pair is not saved.
    EXPECT_EQ(ctx_->work->freeSizes[4].length, c.length < c.width ? c.lengthAfter : -1);
  }
  // In millimetres the inch pair is not the custom size's: it stays.
  CustomPaper(kMetric);
  Set(kItmId_vdmPaperINCHLength, 100);
  Set(kItmId_vdmPaperINCHWidth, 200);
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeSwap);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHLength), 100);
  EXPECT_EQ(Get(kItmId_vdmPaperINCHWidth), 200);
}

TEST_F(FreeSizeTest, BindingsSwitchBetweenSourceAndPrintedPaper) {
  const struct {
    uint16_t control;
    uint32_t source;
    uint32_t print;
  } cases[] = {
      {2682, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
      {2687, kItmId_vdmPaperFreeSizeLength, kItmId_vdmPrintFreeSizeLength},
      {2692, kItmId_vdmPaperFreeSizeWidth, kItmId_vdmPrintFreeSizeWidth},
      {2697, kItmId_vdmPaperFreeSizeTray, kItmId_vdmPrintFreeSizeTray},
      {2702, kItmId_vdmPaperFreeSizeOrient, kItmId_vdmPrintFreeSizeOrient},
      {3074, kItmId_wdmPaperFreeSizeOrient2, kItmId_wdmPrintFreeSizeOrient2},
  };
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeBindPrint);
  for (const auto& c : cases) {
    ControlDesc* control = Control(kPgPageFreeSizeEntry, c.control);
    EXPECT_EQ(control->row, ItmFindById(ctx_, c.print)) << c.control;
    EXPECT_EQ(static_cast<uint64_t>(control->uiNumber), ItmFindById(ctx_, c.print)->uiNumber);
  }
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeBindSource);
  for (const auto& c : cases) {
    EXPECT_EQ(Control(kPgPageFreeSizeEntry, c.control)->row, ItmFindById(ctx_, c.source))
        << c.control;
  }
  // The page's other controls keep their items.
  EXPECT_EQ(Control(kPgPageFreeSizeEntry, 2704)->row, nullptr);
}

TEST_F(FreeSizeTest, TrayOfTheCustomPaperAndEntrySave) {
  CustomPaper(kMetric);
  Set(kItmId_vdmPaperFreeSizeTray, 263);
  Set(kItmId_dmDefaultSource, 7);
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizePaperTray);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), 263);
  // Not a custom paper: the source stays.
  Set(kItmId_vdmOutPaperSize, 9);
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeOutPaperTray);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), 263);

  PgSetCurrentFreeSizeEntry(ctx_, 6);
  Set(kItmId_wdmFreeSizeLength, 12345);
  Set(kItmId_wdmFreeSizeWidth, 8000);
  UiRunUcfBuiltInFunc(ctx_, kPgFuncFreeSizeSaveEntry);
  EXPECT_EQ(ctx_->work->freeSizes[6].length, 12345);
  EXPECT_EQ(ctx_->work->freeSizes[6].width, 8000);
  // Numbers outside 200-205 are not the module's.
  EXPECT_EQ(PgFreeSizeBuiltInFunc(ctx_, 199, nullptr), 0);
  EXPECT_EQ(PgFreeSizeBuiltInFunc(ctx_, 206, nullptr), 0);
}

// ---- The list dialog ----

class FreeSizeListTest : public FreeSizeTest {
 protected:
  void SetUp() override {
    FreeSizeTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = OpenPage(kPgPageFreeSizeList);
    ASSERT_NE(page_, nullptr);
    list_ = Control(kPgPageFreeSizeList, kPgCtlFreeSizeEntryList);
    ASSERT_NE(list_->window, nullptr);
    ASSERT_EQ(Handle(list_, WM_INITDIALOG, 0, 0), 1);
  }
  int Handle(ControlDesc* control, uint32_t message, WPARAM wparam, LPARAM lparam) {
    return PgFreeSizeControlHandler(ctx_, page_, control, message, wparam, lparam, nullptr);
  }
  int Command(ControlDesc* control, uint16_t code) {
    return Handle(control, WM_COMMAND, MAKEWPARAM(control->controlId, code),
                  reinterpret_cast<LPARAM>(control->window));
  }
  // The colour of a row's background as the handler draws it.
  COLORREF DrawnBackground(int row) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 20);
    HBITMAP old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kPgCtlFreeSizeEntryList;
    item.itemID = static_cast<UINT>(row);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list_->window;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 120, 20};
    item.itemData = static_cast<ULONG_PTR>(
        SendMessageW(list_->window, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    EXPECT_EQ(Handle(list_, WM_DRAWITEM, kPgCtlFreeSizeEntryList,
                     reinterpret_cast<LPARAM>(&item)),
              1);
    const COLORREF colour = GetPixel(dc, 118, 1);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return colour;
  }

  PageDesc* page_ = nullptr;
  ControlDesc* list_ = nullptr;
};

TEST_F(FreeSizeListTest, ListHoldsTheTenEntriesWithTheirStringIds) {
  ASSERT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), kPgFreeSizeEntries);
  for (int i = 0; i < kPgFreeSizeEntries; ++i) {
    EXPECT_EQ(SendMessageW(list_->window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), 109 + i);
  }
  EXPECT_EQ(PgGetCurrentFreeSizeEntry(ctx_), 0);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeLength), ctx_->work->freeSizes[0].length);
  // A second initialisation keeps a full list and its current entry.
  PgSetCurrentFreeSizeEntry(ctx_, 5);
  EXPECT_EQ(Handle(list_, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(PgGetCurrentFreeSizeEntry(ctx_), 5);
}

TEST_F(FreeSizeListTest, CurrentEntryIsHighlightedWhateverTheListSelects) {
  PgSetCurrentFreeSizeEntry(ctx_, 3);
  SendMessageW(list_->window, LB_SETCURSEL, 5, 0);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  ASSERT_NE(highlight, window);
  EXPECT_EQ(DrawnBackground(3), highlight);
  EXPECT_EQ(DrawnBackground(5), window);
  EXPECT_EQ(DrawnBackground(0), window);
  // Greyed, no row stands out.
  list_->state = static_cast<uint16_t>(list_->state | 0x4);
  EXPECT_EQ(DrawnBackground(3), GetSysColor(COLOR_BTNFACE));
  list_->state = static_cast<uint16_t>(list_->state & ~0xC);
}

TEST_F(FreeSizeListTest, SelectingARowSavesTheOldEntryAndLoadsTheNew) {
  Set(kItmId_wdmFreeSizeLength, 12000);
  const int32_t entry2_length = ctx_->work->freeSizes[2].length;
  ASSERT_NE(entry2_length, 12000);
  SendMessageW(list_->window, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(Command(list_, 1), 1);
  EXPECT_EQ(ctx_->work->freeSizes[0].length, 12000);
  EXPECT_EQ(PgGetCurrentFreeSizeEntry(ctx_), 2);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeLength), entry2_length);
  // Focus gained: the list's selection goes back to the current entry.
  SendMessageW(list_->window, LB_SETCURSEL, 7, 0);
  EXPECT_EQ(Command(list_, 4), 1);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Command(list_, 5), 1);
  EXPECT_EQ(Command(list_, 3), 0);
}

TEST_F(FreeSizeListTest, EditedFieldsGoIntoTheCurrentEntryAtOnce) {
  PgSetCurrentFreeSizeEntry(ctx_, 1);
  SendMessageW(list_->window, LB_SETCURSEL, 8, 0);
  Set(kItmId_wdmFreeSizeWidth, 7777);
  ControlDesc* edit = Control(kPgPageFreeSizeList, 2224);
  EXPECT_EQ(Command(edit, 0x200), 1);  // EN_KILLFOCUS
  EXPECT_EQ(ctx_->work->freeSizes[1].width, 7777);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 1);
  // Other notifications are the kind's.
  EXPECT_EQ(Command(edit, 0x100), 0);
}

TEST_F(FreeSizeListTest, DefaultButtonResetsAllTenEntries) {
  for (int i = 0; i < kPgFreeSizeEntries; ++i) {
    ctx_->work->freeSizes[i].width = 1;
    ctx_->work->freeSizes[i].length = 2;
    ctx_->work->freeSizes[i].tray = 99;
  }
  PgSetCurrentFreeSizeEntry(ctx_, 6);
  EXPECT_EQ(Command(Control(kPgPageFreeSizeList, kPgCtlFreeSizeDefault), 0), 1);
  // The shipped defaults: three sizes of their own, then A4 in tray 4.
  const std::pair<int32_t, int32_t> kSizes[kPgFreeSizeEntries] = {
      {6614, 10205}, {9921, 9921}, {14031, 21260}, {9921, 14031}, {9921, 14031},
      {9921, 14031}, {9921, 14031}, {9921, 14031}, {9921, 14031}, {9921, 14031}};
  for (int i = 0; i < kPgFreeSizeEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ctx_->work->freeSizes[i].width, kSizes[i].first);
    EXPECT_EQ(ctx_->work->freeSizes[i].length, kSizes[i].second);
    EXPECT_NE(ctx_->work->freeSizes[i].tray, 99);
  }
  EXPECT_EQ(PgGetCurrentFreeSizeEntry(ctx_), 0);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Get(kItmId_wdmFreeSizeWidth), 6614);
}

}  // namespace

namespace {

TEST_F(FreeSizeTest, ConfirmedListDialogPutsTheEntriesIntoTheSlotItems) {
  const FreeSizeSlotItems* slots = StgGetFreeSizeSlotTable();
  for (int i = 0; i < kPgFreeSizeEntries; ++i) ctx_->work->freeSizes[i].width = 7000 + i;
  UcfChangeActionsRecord record{Page(kPgPageFreeSizeList), nullptr};
  // Cancelled: the slot items keep what they had.
  ctx_->work->sheetApplyState = 0;
  Set(slots[9].width, 1);
  Raise(kUcfEvChangeActionsBegin, &record);
  EXPECT_EQ(Get(slots[9].width), 1);
  ctx_->work->sheetApplyState = 1;
  Raise(kUcfEvChangeActionsBegin, &record);
  for (int i = 0; i < kPgFreeSizeEntries; ++i) EXPECT_EQ(Get(slots[i].width), 7000 + i) << i;
}

}  // namespace
