// The custom paper size module as every build has it: the limit lookup and the events that
// carry the typed custom size between the device mode and the inch fields.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/items/itm_ids.h"
#include "tests/items/rules_context.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_custom_size.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

namespace {

class FreeSizeContext : public rules_test::RulesContext {
 public:
  FreeSizeContext() {
    static const UcfModule kModule = {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler,
                                      PgFreeSizeEventHook};
    UiInitUcfModulesFrom(&ctx, &kModule, 1);
  }
  // The typed custom size of the source paper shown in inches.
  void CustomInInches() {
    Set(kItmId_vdmDspUnit, 1);
    Set(kItmId_dmPaperSize, kPgCustomPaperId);
    Set(kItmId_wdmInputFreeSizeType, 1);
  }
};

TEST(PgCustomSizeLimits, TableLookupInEveryBuild) {
  FreeSizeContext t;
  const struct {
    uint64_t unit;
    int32_t tray;
    int32_t orient;
    int dimension;
    int found;
    int32_t maximum;
  } cases[] = {
      {0, 3, 2, kPgFreeSizeLength, 1, 14408},
      {1, 3, 2, kPgFreeSizeLength, 1, 14412},
      {0, 3, 1, kPgFreeSizeLength, 1, 21636},
      {1, 3, 1, kPgFreeSizeWidth, 1, 14412},
      {0, 1, 1, kPgFreeSizeLength, 0, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tray << "/" << c.orient << " unit " << c.unit);
    t.Set(kItmId_vdmDspUnit, c.unit);
    int32_t maximum = -7, minimum = -7;
    EXPECT_EQ(PgGetFreeSizeLimits(&t.ctx, c.tray, c.orient, &maximum, &minimum, c.dimension),
              c.found);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(minimum, c.found ? 6600 : -7);
  }
  // The page's items name the tray: a control needs no page record to have limits.
  ControlDesc control{};
  control.controlId = 2220;
  t.ctx.pageId = kPgPageFreeSizeList;
  t.Set(kItmId_wdmFreeSizeTray, 3);
  t.Set(kItmId_wdmFreeSizeOrient, 1);
  int32_t maximum = -7, minimum = -7;
  EXPECT_EQ(PgGetFreeSizeEditLimits(&t.ctx, &control, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 21636);
  control.controlId = 2217;
  EXPECT_EQ(PgGetFreeSizeEditLimits(&t.ctx, &control, &maximum, &minimum), 0);
}

TEST(PgCustomSizeLimits, DevmodeEventsInEveryBuild) {
  FreeSizeContext t;
  t.CustomInInches();
  DEVMODEW dm{};
  dm.dmPaperLength = 2970;  // A4: 297.0 x 210.0 mm
  dm.dmPaperWidth = 2100;
  UcfDevmodeRecord in{&dm};
  UiRaiseUcfEvent(&t.ctx, kUcfEvCustomPaperIn, &in);
  EXPECT_EQ(t.Get(kItmId_vdmPaperINCHLength), 1169u);
  EXPECT_EQ(t.Get(kItmId_vdmPaperINCHWidth), 826u);
  DEVMODEW out{};
  UcfPaperGeometryRecord geometry{&out, 0};
  UiRaiseUcfEvent(&t.ctx, kUcfEvPaperGeometry, &geometry);
  EXPECT_EQ(geometry.handled, 1u);
  EXPECT_EQ(out.dmPaperLength, 2970);
  EXPECT_EQ(out.dmPaperWidth, 2099);
  // A size too large for the device mode's short is held at its largest value.
  t.Set(kItmId_vdmPaperINCHLength, 2000000);
  UiRaiseUcfEvent(&t.ctx, kUcfEvPaperGeometry, &geometry);
  EXPECT_EQ(out.dmPaperLength, 32767);
}

TEST(PgCustomSizeLimits, ChangeActionsAreNotTheRenderersEvent) {
  FreeSizeContext t;
  UcfChangeActionsRecord record{nullptr, nullptr};
#if defined(VRAX_BUILD_GR)
  EXPECT_EQ(PgFreeSizeEventHook(&t.ctx, kUcfEvChangeActionsBegin, &record, nullptr), 0);
#else
  EXPECT_EQ(PgFreeSizeEventHook(&t.ctx, kUcfEvChangeActionsBegin, &record, nullptr), 1);
#endif
  EXPECT_EQ(PgFreeSizeEventHook(&t.ctx, kUcfEvFitPaper, nullptr, nullptr), 0);
}

}  // namespace
