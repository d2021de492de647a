// Display units and lengths: the plain conversions and their zero and overflow edges, the
// round trip of every typed value of the custom-size range in both units, lengths in the
// context's display unit, the custom paper limits rounded inward, the range of a Numeric edit
// control and ItmMulDiv.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_parse.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// A context with its own item table, settings, work block and model record.
struct UnitsContext {
  UnitsContext() : settings(kDmSettingsSize, 0), work(std::make_unique<WorkBlock>()) {
    DmWritePrivateHeader(settings.data(), nullptr);
    model = g_EnvModelRecord;
    ctx.itemTable = ItmCopyItemTable();
    ctx.settings = settings.data();
    ctx.work = work.get();
    ctx.modelRecord = &model;
  }
  ~UnitsContext() { ItmFreeItemTable(ctx.itemTable); }
  void SetInch() { ItmSetValue(&ctx, kItmId_vdmDspUnit, 1); }

  DriverContext ctx{};
  std::vector<uint8_t> settings;
  std::unique_ptr<WorkBlock> work;
  ModelRecord model;
};

uint64_t ChangeState(const DriverContext* ctx, uint32_t id) {
  return ItmFindById(ctx, id)->stateBits & kItmStateChangedMask;
}

// ---- Plain conversions ----

struct PlainCase {
  const char* what;
  uint32_t (*fn)(uint32_t, uint32_t);
  uint32_t value;
  uint32_t resolution;
  uint32_t expected;
};

TEST(ItmUnits, PlainConversions) {
  const PlainCase cases[] = {
      {"1 inch in mm", ItmDotsToMetric, 1200, 1200, 254},
      {"1 inch in inch", ItmDotsToInch, 1200, 1200, 100},
      {"A4 width", ItmMetricToDots, 2100, 1200, 9921},
      {"letter width", ItmInchToDots, 850, 1200, 10200},
      {"metric truncates", ItmDotsToMetric, 9920, 1200, 2099},
      {"metric at 600", ItmDotsToMetric, 4961, 600, 2100},
      {"metric, resolution 0", ItmDotsToMetric, 1200, 0, 0},
      {"metric to dots at 0", ItmMetricToDots, 2100, 0, 0},
      {"inch to dots below 100", ItmInchToDots, 850, 99, 0},
      // Results beyond 32 bits are held at the top instead of wrapping to a small length.
      {"metric of a huge count at 1 dpi", ItmDotsToMetric, 20000000, 1, UINT32_MAX},
      {"dots of a huge metric value", ItmMetricToDots, UINT32_MAX, 1200, UINT32_MAX},
      {"dots of a huge inch value", ItmInchToDots, UINT32_MAX, 1200, UINT32_MAX},
      {"largest count in metric", ItmDotsToMetric, UINT32_MAX, 1200, 909101410},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(c.fn(c.value, c.resolution), c.expected) << c.what;
  }
}

TEST(ItmUnits, DotsToInchNeverDividesByZero) {
  const struct {
    uint32_t resolution;
    uint32_t expected;  // of 1200 dots
  } cases[] = {{0, 0}, {1, 0}, {99, 0}, {100, 1200}, {600, 200}, {1200, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(ItmDotsToInch(1200, c.resolution), c.expected) << c.resolution;
    EXPECT_EQ(ItmDotsToInch(0, c.resolution), 0u) << c.resolution;
    EXPECT_EQ(ItmDotsToInch(UINT32_MAX, c.resolution) == 0, c.expected == 0) << c.resolution;
  }
}

TEST(ItmUnits, RescaleLength) {
  EXPECT_EQ(ItmRescaleLength(9920, 1200, 600), 4960u);
  EXPECT_EQ(ItmRescaleLength(4960, 600, 1200), 9920u);
  EXPECT_EQ(ItmRescaleLength(1001, 1200, 600), 500u);  // truncates
  EXPECT_EQ(ItmRescaleLength(9920, 0, 600), 0u);
  EXPECT_EQ(ItmRescaleLength(9920, 1200, 0), 0u);
  EXPECT_EQ(ItmRescaleLength(4000000000u, 1, 1200), UINT32_MAX);
  // The split form and the exact quotient agree wherever the split form does not overflow.
  EXPECT_EQ(ItmRescaleLength(4000000000u, 1200, 1199), 3996666666u);
}

// ---- Round-trip-stable conversions ----

TEST(ItmUnits, DisplayToDotsAndBackEdges) {
  const struct {
    int unit;
    uint32_t dots;
    uint32_t resolution;
    uint32_t display;
  } shows[] = {
      {kItmUnitMetric, 9921, 1200, 2100},  // the exact A4 width
      {kItmUnitMetric, 9920, 1200, 2100},  // the stepped-down even count
      {kItmUnitMetric, 9916, 1200, 2099},
      {kItmUnitMetric, 9917, 1200, 2100},  // rounds up
      {kItmUnitMetric, 4960, 600, 2100},
      {kItmUnitInch, 10200, 1200, 850},
      {kItmUnitInch, 10201, 1200, 851},    // rounds up
      {kItmUnitInch, 5100, 600, 850},
      {kItmUnitMetric, 0, 1200, 0},
      {kItmUnitMetric, 9921, 0, 0},        // no resolution, no length
      {0, 9921, 1200, 0},                  // no such unit
      {3, 9921, 1200, 0},
      // The top of the range: the way back saturates, so the upward steps end.
      {kItmUnitMetric, UINT32_MAX, 1200, 909101411},
      {kItmUnitInch, UINT32_MAX, 1200, 357913942},
  };
  for (const auto& c : shows) {
    EXPECT_EQ(ItmDotsToDisplay(c.unit, c.dots, c.resolution), c.display)
        << c.unit << " " << c.dots << " " << c.resolution;
  }
  EXPECT_EQ(ItmDisplayToDots(kItmUnitMetric, 2100, 1200), 9920u);  // 9921 is odd
  EXPECT_EQ(ItmDisplayToDots(kItmUnitMetric, 2100, 600), 4960u);
  EXPECT_EQ(ItmDisplayToDots(kItmUnitInch, 850, 1200), 10200u);
  EXPECT_EQ(ItmDisplayToDots(kItmUnitMetric, 0, 1200), 0u);
  EXPECT_EQ(ItmDisplayToDots(kItmUnitMetric, 2100, 0), 0u);
  EXPECT_EQ(ItmDisplayToDots(0, 2100, 1200), 0u);
  EXPECT_EQ(ItmDisplayToDots(3, 2100, 1200), 0u);
  EXPECT_EQ(ItmDisplayToDots(kItmUnitMetric, UINT32_MAX, 1200), 0xFFFFFFFEu);
}

// Every value a user can type for a custom size (and well beyond, from 0) comes back as typed,
// at 1200 and 600 dpi; the 1200-dpi count is even and never shows as more than the value.
TEST(ItmUnits, RoundTripOverTheCustomSizeRange) {
  const struct {
    int unit;
    uint32_t top;  // twice the largest custom length in the unit
  } units[] = {{kItmUnitMetric, 2 * 4580}, {kItmUnitInch, 2 * 1803}};
  for (const auto& u : units) {
    for (uint32_t resolution : {1200u, 600u}) {
      int failures = 0;
      for (uint32_t v = 0; v <= u.top && failures < 5; ++v) {
        uint32_t dots = ItmDisplayToDots(u.unit, v, resolution);
        if (ItmDotsToDisplay(u.unit, dots, resolution) != v) {
          ADD_FAILURE() << "unit " << u.unit << " at " << resolution << ": " << v << " -> "
                        << dots << " -> " << ItmDotsToDisplay(u.unit, dots, resolution);
          ++failures;
        }
        if (resolution == 1200) {
          EXPECT_EQ(dots % 2, 0u) << v;
          uint32_t shown = u.unit == kItmUnitMetric ? ItmDotsToMetric(dots, 1200)
                                                    : ItmDotsToInch(dots, 1200);
          EXPECT_LE(shown, v);
        }
      }
    }
  }
}

// ---- In the context's display unit ----

TEST(ItmUnits, MetricDisplayFollowsDspUnit) {
  UnitsContext t;
  const struct {
    uint64_t dspUnit;
    int metric;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}, {255, 0}};
  for (const auto& c : cases) {
    ItmSetValue(&t.ctx, kItmId_vdmDspUnit, c.dspUnit);
    EXPECT_EQ(ItmIsMetricDisplay(&t.ctx), c.metric) << c.dspUnit;
    EXPECT_EQ(ItmGetDisplayUnit(&t.ctx), c.metric ? kItmUnitMetric : kItmUnitInch);
  }
  EXPECT_EQ(ItmIsMetricDisplay(nullptr), 1);  // no settings read as 0
}

TEST(ItmUnits, DisplayLengthInBothUnits) {
  UnitsContext t;
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, 0, 9921), 2100);
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, 0, 2100), 9920);
  t.SetInch();
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, 0, 10200), 850);
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, 0, 850), 10200);
  // Without an item id nothing is stored.
  EXPECT_EQ(ItmGetValue(&t.ctx, kItmId_wdmFreeSizeWidth, nullptr), 0u);
  EXPECT_EQ(ChangeState(&t.ctx, kItmId_wdmFreeSizeWidth), 0u);
}

TEST(ItmUnits, DisplayLengthThroughAnItem) {
  UnitsContext t;
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, kItmId_wdmFreeSizeWidth, 2100), 9920);
  EXPECT_EQ(ItmGetValue(&t.ctx, kItmId_wdmFreeSizeWidth, nullptr), 9920u);
  EXPECT_EQ(ChangeState(&t.ctx, kItmId_wdmFreeSizeWidth), 1u);
  EXPECT_EQ(t.work->settingsChanged, 1);
  // With an item id the item's value replaces the length argument.
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, kItmId_wdmFreeSizeWidth, 12345), 2100);
  // A stored value above 0x7FFFFFFF counts as negative.
  ItmSetValue(&t.ctx, kItmId_wdmFreeSizeWidth, 0x80000000u);
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, kItmId_wdmFreeSizeWidth, 9921), 0);
}

TEST(ItmUnits, NegativeLengthsGiveZeroAndStoreNothing) {
  UnitsContext t;
  ItmSetValue(&t.ctx, kItmId_wdmFreeSizeLength, 14000);
  ItmFindById(&t.ctx, kItmId_wdmFreeSizeLength)->stateBits &= ~kItmStateChangedMask;
  t.work->settingsChanged = 0;
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, 0, -1), 0);
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, 0, INT32_MIN), 0);
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, kItmId_wdmFreeSizeLength, -1), 0);
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, kItmId_wdmFreeSizeLength, INT32_MIN), 0);
  EXPECT_EQ(ItmGetValue(&t.ctx, kItmId_wdmFreeSizeLength, nullptr), 14000u);
  EXPECT_EQ(ChangeState(&t.ctx, kItmId_wdmFreeSizeLength), 0u);
  EXPECT_EQ(t.work->settingsChanged, 0);
}

TEST(ItmUnits, HugeTypedValuesStayPositiveAndEven) {
  UnitsContext t;
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, 0, INT32_MAX), 0x7FFFFFFE);
  t.SetInch();
  EXPECT_EQ(ItmSetDisplayLength(&t.ctx, 0, INT32_MAX), 0x7FFFFFFE);
  EXPECT_EQ(ItmGetDisplayLength(&t.ctx, 0, INT32_MAX), 178956971);
}

// ---- Custom paper limits ----

TEST(ItmUnits, FreeSizeLimitsRoundInward) {
  const struct {
    bool inch;
    uint32_t item;
    int32_t minimum;
    int32_t maximum;
  } cases[] = {
      {false, kItmId_wdmFreeSizeWidth, 1397, 3050},  // 14412 dots show as 3051: stepped back
      {false, kItmId_wdmFreeSizeLength, 1397, 4580},
      {true, kItmId_wdmFreeSizeWidth, 550, 1201},
      {true, kItmId_wdmFreeSizeLength, 550, 1803},
  };
  for (const auto& c : cases) {
    UnitsContext t;
    if (c.inch) t.SetInch();
    int32_t low = -7;
    int32_t high = -7;
    EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, c.item, &low, &high), 1);
    EXPECT_EQ(low, c.minimum) << c.item << (c.inch ? " inch" : " metric");
    EXPECT_EQ(high, c.maximum) << c.item << (c.inch ? " inch" : " metric");
    // Every limit converts back to dots inside the model's range.
    int32_t dots_low = ItmSetDisplayLength(&t.ctx, 0, low);
    int32_t dots_high = ItmSetDisplayLength(&t.ctx, 0, high);
    bool width = c.item == kItmId_wdmFreeSizeWidth;
    EXPECT_GE(dots_low, width ? t.model.customWidthMin : t.model.customLengthMin);
    EXPECT_LE(dots_high, width ? t.model.customWidthMax : t.model.customLengthMax);
  }
}

TEST(ItmUnits, FreeSizeLimitsComeFromTheContextRecord) {
  UnitsContext t;
  t.model.customWidthMin = 6601;  // 1397 would convert back to 6600, below the minimum
  t.model.customWidthMax = 14414;
  int32_t low = 0;
  int32_t high = 0;
  EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, kItmId_wdmFreeSizeWidth, &low, &high), 1);
  EXPECT_EQ(low, 1398);
  EXPECT_EQ(high, 3051);
  // Without a record of its own the build's record serves.
  t.ctx.modelRecord = nullptr;
  EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, kItmId_wdmFreeSizeWidth, &low, &high), 1);
  EXPECT_EQ(low, 1397);
  EXPECT_EQ(high, 3050);
}

TEST(ItmUnits, FreeSizeLimitsOfOtherItemsAndNullOutputs) {
  UnitsContext t;
  int32_t low = -7;
  int32_t high = -7;
  for (uint32_t item : {0u, 915u, 918u, 171u, 10001u}) {
    EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, item, &low, &high), 0) << item;
  }
  EXPECT_EQ(low, -7);
  EXPECT_EQ(high, -7);
  EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, kItmId_wdmFreeSizeLength, nullptr, &high), 1);
  EXPECT_EQ(high, 4580);
  EXPECT_EQ(ItmGetFreeSizeLimits(&t.ctx, kItmId_wdmFreeSizeLength, &low, nullptr), 1);
  EXPECT_EQ(low, 1397);
  EXPECT_EQ(ItmGetFreeSizeLimits(nullptr, kItmId_wdmFreeSizeWidth, &low, &high), 1);
  EXPECT_EQ(high, 3050);
}

// ---- Edit-control range ----

TEST(ItmUnits, ControlRangeFromANumericFeature) {
  NumericValueRecord record{};
  record.minimum = 6600;
  record.maximum = 14412;
  FeatureNode node{};
  node.options = &record;
  ControlDesc control{};
  control.feature = &node;

  const struct {
    uint16_t uiType;
    bool inch;
    bool changes;
    int32_t minimum;
    int32_t maximum;
  } cases[] = {
      {kMdlUiNumeric, false, true, 1397, 3050},
      {kMdlUiNumeric, true, true, 550, 1201},
      {kMdlUiNumeric | kMdlUiIdentity, false, true, 1397, 3050},
      {kMdlUiPickOne, false, false, 0, 0},
      {kMdlUiBoolean, false, false, 0, 0},
      {kMdlUiString, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    UnitsContext t;
    if (c.inch) t.SetInch();
    node.uiType = c.uiType;
    int32_t low = -7;
    int32_t high = -7;
    ItmGetControlDisplayRange(&t.ctx, &control, &low, &high);
    EXPECT_EQ(low, c.changes ? c.minimum : -7) << c.uiType;
    EXPECT_EQ(high, c.changes ? c.maximum : -7) << c.uiType;
  }
}

TEST(ItmUnits, ControlRangeWithoutARecordLeavesTheOutputs) {
  UnitsContext t;
  FeatureNode node{};
  node.uiType = kMdlUiNumeric;  // no value record
  ControlDesc control{};
  int32_t low = -7;
  int32_t high = -7;
  ItmGetControlDisplayRange(&t.ctx, &control, &low, &high);  // no feature
  ItmGetControlDisplayRange(&t.ctx, nullptr, &low, &high);
  control.feature = &node;
  ItmGetControlDisplayRange(&t.ctx, &control, &low, &high);
  EXPECT_EQ(low, -7);
  EXPECT_EQ(high, -7);
  NumericValueRecord record{};
  record.maximum = 14412;
  node.options = &record;
  ItmGetControlDisplayRange(&t.ctx, &control, nullptr, &high);
  EXPECT_EQ(high, 3050);
}

// Records of a relocated model image start at even offsets only, so a value record (and the
// feature node itself) may sit at an address its own type would not allow; the range must
// come out the same (the sanitizer build checks the reads).
TEST(ItmUnits, ControlRangeFromMisalignedImageRecords) {
  NumericValueRecord record{};
  record.minimum = 6600;
  record.maximum = 14412;
  FeatureNode node{};
  node.uiType = kMdlUiNumeric;
  alignas(8) uint8_t image[sizeof node + sizeof record + 16] = {};
  uint8_t* record_at = image + 2;
  uint8_t* node_at = record_at + sizeof record + 2;
  node.options = record_at;
  memcpy(record_at, &record, sizeof record);
  memcpy(node_at, &node, sizeof node);
  ControlDesc control{};
  control.feature = reinterpret_cast<FeatureNode*>(node_at);

  UnitsContext t;
  int32_t low = -7;
  int32_t high = -7;
  ItmGetControlDisplayRange(&t.ctx, &control, &low, &high);
  EXPECT_EQ(low, 1397);
  EXPECT_EQ(high, 3050);
}

// ---- ItmMulDiv ----

TEST(ItmUnits, MulDiv) {
  const struct {
    int32_t a, b, c, expected;
  } cases[] = {
      {150, 100, 0, -1},
      {100, 21000, 29700, 70},              // a scale percentage, truncated
      {3, 7, 2, 10},
      {-3, 7, 2, -10},                      // toward zero
      {3, -7, -2, 10},
      {INT32_MAX, 2, 2, INT32_MAX},         // the product alone would overflow 32 bits
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX, INT32_MAX, 1, -1},        // the quotient does not fit
      {INT32_MIN, -1, 1, -1},
      {INT32_MIN, 1, 1, INT32_MIN},
      {0, 0, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItmMulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
  }
}

}  // namespace
