// The lookups the control kinds share: click zones of the printer picture (conditions, shifts,
// zones counted from the right edge), the option picture table and the caption table.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_controls.h"

namespace {

using ui_test::UiContextTest;

// Items the zone tests switch: three one-bit options and the copy count.
constexpr uint32_t kFinisher = kItmId_vdmOutputOptionTypeFinBF;
constexpr uint32_t kFeeder = kItmId_vdmOutputOption2TypeCvrFeeder;
constexpr uint32_t kFolder = kItmId_vdmOutputOption3TypeFoldingUnit;
constexpr uint32_t kCopies = kItmId_dmCopies;

class UiZoneTest : public UiContextTest {
 protected:
  // A failed ASSERT_EQ returns from this helper only. The calling test records the failure and
  // still runs on to its next line.
  void Set(uint32_t item_id, uint64_t shown) {
    ItmSetShownValue(ctx_, item_id, shown);
    ASSERT_EQ(ItmGetShownValue(ctx_, item_id, nullptr), shown) << "item " << item_id;
  }
  // Gives the trayValue of the row found, or 0 when no row matches; 0 is free for that because a
  // row with trayValue 0 ends a table. A caller that passes zone gets the rectangle that was hit
  // with its shifts applied, and otherwise a local one takes its place.
  uint16_t Hit(const TrayZoneEntry* table, int x, int y, RECT* zone = nullptr) {
    RECT r{};
    const TrayZoneEntry* row = UiHitTestPictureZone(ctx_, zone ? zone : &r, POINT{x, y}, table);
    return row ? row->trayValue : 0;
  }
};

// Narrows an id to the signed 16 bits of the table's item columns. The cast is silent, so an id
// above 32767 would turn negative here.
constexpr int16_t Id(uint32_t item_id) { return static_cast<int16_t>(item_id); }

TEST_F(UiZoneTest, BothConditionsMustHold) {
  // The same rectangle twice: the conditional row wins only when both of its items agree.
  const TrayZoneEntry table[] = {
      {144, 10, 10, 20, 20, Id(kFinisher), 501, Id(kCopies), 3, nullptr},
      {144, 10, 10, 20, 20, 0, 502, 0, 0, nullptr},
      {144, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  struct Case {
    uint64_t finisher;
    uint64_t copies;
    uint16_t expected;
  };
  // {0, 3} breaks only the first condition and {1, 2} only the second. Both fall through to the
  // unconditional row and give 502, so neither item is enough alone. The conditional row has to
  // stand first, as the first matching row wins.
  const Case cases[] = {{1, 3, 501}, {0, 3, 502}, {1, 2, 502}, {0, 2, 502}};
  for (const Case& c : cases) {
    Set(kFinisher, c.finisher);
    Set(kCopies, c.copies);
    EXPECT_EQ(Hit(table, 15, 15), c.expected)
        << "finisher " << c.finisher << " copies " << c.copies;
  }
}

TEST_F(UiZoneTest, FirstConditionNeedsExactlyOne) {
  // A condition item is on only at 1; the second item compares with its required value, 0 too.
  const TrayZoneEntry table[] = {
      {144, 10, 10, 20, 20, Id(kCopies), 601, 0, 0, nullptr},
      {144, 10, 10, 20, 20, 0, 602, Id(kFinisher), 0, nullptr},
      {144, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  // Copies at 2 is nonzero but not 1, so the first row is skipped. The second row requires the
  // finisher to be 0, which it is, and 602 comes back.
  Set(kCopies, 2);
  Set(kFinisher, 0);
  EXPECT_EQ(Hit(table, 15, 15), 602);
  Set(kCopies, 1);
  EXPECT_EQ(Hit(table, 15, 15), 601);
  // Now both rows fail: copies is not 1, and the finisher at 1 misses its required 0. The search
  // runs into the end row and finds nothing.
  Set(kCopies, 2);
  Set(kFinisher, 1);
  EXPECT_EQ(Hit(table, 15, 15), 0);
}

TEST_F(UiZoneTest, ShiftsAddUpForEveryItemOn) {
  // Each shift is an item, an x and a y distance; an entry with item 0 ends the list.
  const TrayZoneOffset shifts[] = {{Id(kFeeder), -8, 0}, {Id(kFolder), -13, 2}, {0, 0, 0}};
  const TrayZoneEntry table[] = {
      {144, 50, 29, 68, 46, 0, 27, 0, 0, shifts},
      {144, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  struct Case {
    uint64_t feeder;
    uint64_t folder;
    RECT zone;
  };
  // With both items on the x shifts add up to -8 - 13 = -21, so 50..68 becomes 29..47, and y moves
  // by 2 from 29..46 to 31..48.
  const Case cases[] = {
      {0, 0, {50, 29, 68, 46}},
      {1, 0, {42, 29, 60, 46}},
      {0, 1, {37, 31, 55, 48}},
      {1, 1, {29, 31, 47, 48}},
  };
  for (const Case& c : cases) {
    Set(kFeeder, c.feeder);
    Set(kFolder, c.folder);
    RECT zone{};
    // The top left corner belongs to the zone, so probing there also catches a zone that is
    // shifted too far right or down.
    EXPECT_EQ(Hit(table, c.zone.left, c.zone.top, &zone), 27);
    EXPECT_EQ(zone.left, c.zone.left);
    EXPECT_EQ(zone.top, c.zone.top);
    EXPECT_EQ(zone.right, c.zone.right);
    EXPECT_EQ(zone.bottom, c.zone.bottom);
    // Right and bottom edges lie outside the zone.
    EXPECT_EQ(Hit(table, c.zone.right, c.zone.top), 0);
    EXPECT_EQ(Hit(table, c.zone.left, c.zone.bottom), 0);
    EXPECT_EQ(Hit(table, c.zone.left - 1, c.zone.top), 0);
  }
}

TEST_F(UiZoneTest, NegativeXCountsFromTheRight) {
  // Written as left -10, right -30: a point from the right edge holds when -30 <= x < -10.
  const TrayZoneEntry table[] = {
      {144, -10, 0, -30, 10, 0, 701, 0, 0, nullptr},
      {144, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  struct Case {
    int x;
    int y;
    uint16_t expected;
  };
  // The hits take both included ends, x -30 and -11 and y 0 and 9. The misses lie one step outside
  // each side, and 20 shows that the sign of x matters.
  const Case cases[] = {
      {-30, 0, 701}, {-11, 9, 701}, {-20, 5, 701}, {-10, 5, 0},
      {-31, 5, 0},   {-20, 10, 0},  {-20, -1, 0},  {20, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hit(table, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(UiZoneTest, TableEndsAtValueZero) {
  const TrayZoneEntry table[] = {
      {144, 0, 0, 10, 10, 0, 0, 0, 0, nullptr},
      {144, 0, 0, 10, 10, 0, 801, 0, 0, nullptr},
  };
  // The point lies in both rectangles, yet 801 must not come back: the first row has trayValue 0
  // and stops the search before its rectangle counts.
  EXPECT_EQ(Hit(table, 5, 5), 0);
  EXPECT_EQ(UiHitTestPictureZone(ctx_, nullptr, POINT{5, 5}, nullptr), nullptr);
}

TEST_F(UiZoneTest, SampleOutputZonesFollowTheFeeder) {
  // The finisher's upper tray moves 8 pixels left when the cover feeder is fitted.
  const TrayZoneEntry* table = UiGetOutputZoneTable(nullptr);
  ASSERT_NE(table, nullptr);
  Set(kItmId_vdmOutputOption2TypeFin100, 1);
  Set(kFeeder, 0);
  Set(kFolder, 0);
  // x 66 lies in 50..68 but not in the shifted 42..60, while 42 lies only in the shifted one.
  // After the shift the test asks just for "not 27", so another zone of the sample table may cover
  // the point.
  EXPECT_EQ(Hit(table, 66, 30), 27);
  Set(kFeeder, 1);
  EXPECT_NE(Hit(table, 66, 30), 27);
  RECT zone{};
  EXPECT_EQ(Hit(table, 42, 30, &zone), 27);
  EXPECT_EQ(zone.left, 42);
  EXPECT_EQ(zone.right, 60);
}

TEST(UiOptionPictureTest, GreyedBitmapsWhileGreyed) {
  struct Case {
    uint16_t key;
    uint16_t normal;
    uint16_t greyed;
  };
  // In each row the greyed bitmap id is the normal one plus 4, as in 7447 and 7451.
  const Case cases[] = {
      {13137, 7447, 7451}, {13138, 7446, 7450}, {13139, 7445, 7449}, {13140, 7448, 7452}};
  ControlDesc control{};
  control.controlId = 2937;
  for (const Case& c : cases) {
    for (uint16_t state : {0, 1, 2, 3}) {  // hide bits alone leave the normal picture
      control.state = state;
      EXPECT_EQ(UiFindKindPicture(&control, c.key), c.normal) << c.key << " state " << state;
    }
    // Either of the bits 0x4 and 0x8 is enough to grey the picture. 0x5 sets a hide bit as well,
    // and the greyed bitmap still wins.
    for (uint16_t state : {0x4, 0x8, 0xC, 0x5}) {
      control.state = state;
      EXPECT_EQ(UiFindKindPicture(&control, c.key), c.greyed) << c.key << " state " << state;
    }
    EXPECT_EQ(UiFindKindHint(&control, c.key), 0);
  }
}

TEST(UiOptionPictureTest, MissingRowsGiveZero) {
  ControlDesc control{};
  control.controlId = 2937;
  // Every kind of miss ends in a plain 0: a key just past the last one, key 0, a control without
  // such rows, and no control at all.
  EXPECT_EQ(UiFindKindPicture(&control, 13141), 0);
  EXPECT_EQ(UiFindKindPicture(&control, 0), 0);
  control.controlId = 2936;
  EXPECT_EQ(UiFindKindPicture(&control, 13137), 0);
  EXPECT_EQ(UiFindKindHint(&control, 13137), 0);
  EXPECT_EQ(UiFindKindPicture(nullptr, 13137), 0);
  EXPECT_EQ(UiFindKindHint(nullptr, 13137), 0);
}

class UiCaptionTest : public UiContextTest {};

TEST_F(UiCaptionTest, LookupKeepsTheCurrentCaption) {
  struct Case {
    uint16_t controlId;
    uint16_t caption;
  };
  // A look-up can end in a caption id, in kUiCaptionNone or in 0. Whichever it is, the same value
  // is returned and stored in controlCaptionId, so a miss overwrites the 4242 too.
  const Case cases[] = {{2037, kUiCaptionNone}, {2003, 13187}, {2144, 13190},
                        {3115, kUiCaptionNone}, {2001, 0},     {9999, 0}};
  ControlDesc control{};
  for (const Case& c : cases) {
    ctx_->work->controlCaptionId = 4242;  // a previous look-up's caption never survives
    control.controlId = c.controlId;
    EXPECT_EQ(UiFindControlCaption(ctx_, &control), c.caption) << c.controlId;
    EXPECT_EQ(ctx_->work->controlCaptionId, c.caption) << c.controlId;
  }
  UiClearControlCaption(ctx_);
  EXPECT_EQ(ctx_->work->controlCaptionId, 0);
}

}  // namespace
