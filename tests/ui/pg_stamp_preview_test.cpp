// The stamp and copy-protect previews: the rotation tables and rules, the rotated picture box,
// the position and colour codes, the thumbnail font height, and the pixels the two previews
// leave in a composer picture made by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "tests/ui/pg_bitmap_builder.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_stamp_preview.h"
#include "vxp/gdi_user.h"
#include "vxp/system.h"

namespace {

// ---- Rotation ----

TEST(PgStampGeometryTest, TablesHoldRoundedSineAndCosineTimesHundred) {
  // The expected values use std::lround, so the tables must be rounded to nearest and not cut off:
  // sin 45° * 100 = 70.71 has to be stored as 71.
  for (int a = 0; a < kPgAngleSteps; ++a) {
    const double r = a * M_PI / 180.0;
    EXPECT_EQ(kPgSine100[a], std::lround(std::sin(r) * 100)) << a;
    EXPECT_EQ(kPgCosine100[a], std::lround(std::cos(r) * 100)) << a;
  }
  // These literals do not depend on the formula above, so a wrong conversion from degrees to
  // radians in the loop would show here.
  EXPECT_EQ(kPgSine100[30], 50);
  EXPECT_EQ(kPgCosine100[180], -100);
  EXPECT_EQ(kPgSine100[270], -100);
  EXPECT_EQ(kPgSine100[45], 71);
}

// The expected points follow x' = (x * cos - y * sin) / 100 and y' = (x * sin + y * cos) / 100
// with the table values. For (1, 5) at 270 degrees the sine is -100 and the cosine 0, which gives
// (5, -1).
TEST(PgStampGeometryTest, RotationTruncatesTowardZeroAndTakesAnyAngle) {
  const struct {
    POINT in;
    int64_t angle;
    POINT out;
  } cases[] = {
      {{1, 5}, 270, {5, -1}},
      {{40, 0}, 90, {0, 40}},
      {{1, 0}, 45, {0, 0}},      // 0.71 -> 0
      {{-1, 0}, 45, {0, 0}},     // -0.71 -> 0, not -1
      {{-3, 0}, 45, {-2, -2}},   // -2.13 -> -2
      {{10, 0}, 30, {8, 5}},     // 8.7 -> 8
      {{1, 5}, 270 + 360, {5, -1}},
      {{1, 5}, -90, {5, -1}},
  };
  for (const auto& c : cases) {
    // Angles of 0 to 359 also go straight to PgRotatePoint. The cases 630 and -90 reach it through
    // PgNormalizeAngle alone, which turns both into 270.
    if (c.angle >= 0 && c.angle < 360) {
      const POINT p = PgRotatePoint(c.in, static_cast<int>(c.angle));
      EXPECT_EQ(p.x, c.out.x) << c.angle;
      EXPECT_EQ(p.y, c.out.y) << c.angle;
    }
    // In-range angles take this path too, so normalizing must leave them as they are.
    const POINT q = PgRotatePoint(c.in, PgNormalizeAngle(c.angle));
    EXPECT_EQ(q.x, c.out.x) << c.angle;
    EXPECT_EQ(q.y, c.out.y) << c.angle;
  }
}

TEST(PgStampGeometryTest, AnglesOutsideOneTurnAreBroughtIntoRange) {
  const struct {
    int64_t in;
    int out;
  } cases[] = {{0, 0}, {359, 359}, {360, 0}, {450, 90}, {-90, 270}, {-720, 0},
               {65535, 15}, {-65535, 345}};
  // 65535 is 182 full turns (65520) plus 15. The negative inputs matter because % in C++ keeps the
  // sign of the dividend: -90 % 360 is -90 and needs another 360, while -720 has to give 0 and not
  // 360.
  for (const auto& c : cases) EXPECT_EQ(PgNormalizeAngle(c.in), c.out) << c.in;
}

// Compares size, origin and all four corners with EXPECT, so one run reports each field that
// differs; the label tells which case of a loop it was.
void ExpectSameBox(const PgPreviewBox& a, const PgPreviewBox& b, const std::string& what) {
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.origin.x, b.origin.x) << what;
  EXPECT_EQ(a.origin.y, b.origin.y) << what;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.corner[i].x, b.corner[i].x) << what << " corner " << i;
    EXPECT_EQ(a.corner[i].y, b.corner[i].y) << what << " corner " << i;
  }
}

// ---- Picture box ----

TEST(PgStampGeometryTest, TextBoxIsWidenedTurnedAndShifted) {
  // A measured 38 x 2 text becomes a 40 x 12 box.
  const PgPreviewBox flat = PgStampBox(38, 2, 0, 0);
  // The measured width grows by 2 and the height by 10, and the origin lies half of each margin
  // inside the box, at (1, 5).
  EXPECT_EQ(flat.width, 40);
  EXPECT_EQ(flat.height, 12);
  EXPECT_EQ(flat.origin.x, 1);
  EXPECT_EQ(flat.origin.y, 5);

  // A quarter turn swaps the sides and maps a point (x, y) of the flat box to (y, 40 - x). The
  // origin (1, 5) therefore becomes (5, 39).
  const PgPreviewBox up = PgStampBox(38, 2, 0, 90);
  EXPECT_EQ(up.width, 12);
  EXPECT_EQ(up.height, 40);
  EXPECT_EQ(up.origin.x, 5);
  EXPECT_EQ(up.origin.y, 39);
  // Counter-clockwise on screen: the box's top-left corner ends at the bottom left.
  EXPECT_EQ(up.corner[0].x, 0);
  // The same mapping sends the flat corner 0 at (0, 0) to (0, 40), and corner 2 at (40, 12) to
  // (12, 0).
  EXPECT_EQ(up.corner[0].y, 40);
  EXPECT_EQ(up.corner[2].x, 12);
  EXPECT_EQ(up.corner[2].y, 0);

  // The box effect (1) turns like plain text; the frame follows the corners.
  ExpectSameBox(PgStampBox(38, 2, 1, 90), up, "effect 1");
  ExpectSameBox(PgStampBox(38, 2, 3, 90), up, "effect 3");
}

// The square's side comes from the widened text and not from the angle, so turning a stamp with
// this effect must not change the size of its picture.
TEST(PgStampGeometryTest, CircleEffectIsASquareAtEveryAngle) {
  const struct {
    int32_t tw, th;
  } texts[] = {{38, 2}, {5, 30}, {20, 10}};
  for (const auto& t : texts) {
    // The longer side of the widened box plus 12: 38 x 2 gives max(40, 12) + 12 = 52, 5 x 30 gives
    // max(7, 40) + 12 = 52 and 20 x 10 gives max(22, 20) + 12 = 34. The three texts cover a wide,
    // a tall and a nearly square box.
    const int32_t side = std::max(t.tw + 2, t.th + 10) + 12;
    for (int64_t angle : {0, 30, 45, 90, 135, 180, 270, 359}) {
      const PgPreviewBox box = PgStampBox(t.tw, t.th, 2, angle);
      EXPECT_EQ(box.width, side) << t.tw << "x" << t.th << " at " << angle;
      EXPECT_EQ(box.height, side) << t.tw << "x" << t.th << " at " << angle;
      // The turned text stays inside the square.
      for (const POINT& p : box.corner) {
        // The nearly square text is the tightest fit: its 22 x 20 box has a diagonal of about
        // 29.7, which still fits in 34 when the box is turned.
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x, side);
        EXPECT_LE(p.y, side);
      }
    }
  }
  // At angle 0 the box sits in the middle of the square, the origin 1 right and 5 down.
  const PgPreviewBox flat = PgStampBox(38, 2, 2, 0);  // 40 x 12 in a square of 52
  // The margins are (52 - 40) / 2 = 6 at the sides and (52 - 12) / 2 = 20 above and below.
  EXPECT_EQ(flat.corner[0].x, 6);
  EXPECT_EQ(flat.corner[0].y, 20);
  EXPECT_EQ(flat.origin.x, 7);
  EXPECT_EQ(flat.origin.y, 25);
}

// Both box functions take the raw angle and must reduce it themselves. Each result is compared
// with the one for the reduced angle, so the test needs no literal box sizes.
TEST(PgStampGeometryTest, OutOfRangeAnglesGiveTheBoxOfTheirAngleInRange) {
  const struct {
    int64_t angle, same_as;
  } cases[] = {{450, 90}, {-270, 90}, {720, 0}, {65535, 15}, {-1, 359}};
  // Effect 0 gives the turned rectangle and effect 2 the square, so both shapes are checked with
  // each angle.
  for (int32_t effect : {0, 2}) {
    for (const auto& c : cases) {
      ExpectSameBox(PgStampBox(38, 2, effect, c.angle), PgStampBox(38, 2, effect, c.same_as),
                    "stamp " + std::to_string(c.angle));
      ExpectSameBox(PgCopyProtectBox(30, 8, c.angle), PgCopyProtectBox(30, 8, c.same_as),
                    "pattern " + std::to_string(c.angle));
    }
  }
}

TEST(PgStampGeometryTest, PatternBoxIsTheTextItselfWithItsOriginAtTheCorner) {
  // Unlike PgStampBox, this one adds no margin of 2 and 10, so a 30 x 8 text keeps its size and
  // its origin is (0, 0).
  const PgPreviewBox flat = PgCopyProtectBox(30, 8, 0);
  EXPECT_EQ(flat.width, 30);
  EXPECT_EQ(flat.height, 8);
  EXPECT_EQ(flat.origin.x, 0);
  EXPECT_EQ(flat.origin.y, 0);
  // Upside down: the origin is the bottom-right corner of the picture.
  const PgPreviewBox back = PgCopyProtectBox(30, 8, 180);
  EXPECT_EQ(back.width, 30);
  EXPECT_EQ(back.height, 8);
  EXPECT_EQ(back.origin.x, 30);
  EXPECT_EQ(back.origin.y, 8);
}

// ---- Codes ----

TEST(PgStampGeometryTest, PositionCodesPlaceThePicture) {
  // A 10 x 6 picture in a 48 x 67 bitmap.
  const struct {
    // Codes are matched as whole values and not bit by bit: 96 contains the bit of 32 (bottom
    // right) but still lands at (0, 0), like the other codes without a place of their own. Code 0
    // is the centre: (48 - 10) / 2 = 19 and (67 - 6) / 2 = 30.5, cut to 30.
    uint32_t code;
    POINT at;
  } cases[] = {{0, {19, 30}}, {2, {19, 0}}, {4, {38, 0}},  {8, {0, 61}},   {16, {19, 61}},
               {32, {38, 61}}, {1, {0, 0}}, {64, {0, 0}}, {96, {0, 0}}, {0xFFFF, {0, 0}}};
  for (const auto& c : cases) {
    const POINT p = PgPlaceByPosition(c.code, 48, 67, 10, 6);
    EXPECT_EQ(p.x, c.at.x) << c.code;
    EXPECT_EQ(p.y, c.at.y) << c.code;
  }
  // A picture larger than the bitmap goes past its top-left edge when centred.
  const POINT big = PgPlaceByPosition(0, 48, 67, 60, 80);
  // The heights show how a negative offset is rounded. (67 - 80) / 2 would truncate to -6 in C++,
  // while the expected -7 agrees with 67 / 2 - 80 / 2 = 33 - 40.
  EXPECT_EQ(big.x, -6);
  EXPECT_EQ(big.y, -7);
}

TEST(PgStampGeometryTest, ColourCodeByDensity) {
  // The stamp's level is MulDiv(255, 100 - density, 100): density 100 -> 0, 30 -> 179 (178.5
  // rounded), 60 -> 102, 0 -> 255.
  const struct {
    // The level fills the channels that the colour leaves out, so a lower density makes the colour
    // paler. Code 0 is grey in all three channels, and 7 and 200, which have no colour of their
    // own, are treated the same way.
    uint32_t code;
    int32_t density;
    COLORREF color;
  } cases[] = {
      {0, 100, RGB(0, 0, 0)},      {0, 60, RGB(102, 102, 102)}, {0, 0, RGB(255, 255, 255)},
      {1, 100, RGB(255, 0, 0)},    {1, 30, RGB(255, 179, 179)}, {2, 100, RGB(0, 255, 0)},
      {3, 60, RGB(102, 102, 255)}, {4, 100, RGB(0, 255, 255)},  {5, 60, RGB(255, 102, 255)},
      {6, 100, RGB(255, 255, 0)},  {7, 60, RGB(102, 102, 102)}, {200, 100, RGB(0, 0, 0)},
  };
  for (const auto& c : cases) {
    // MulDiv rounds to nearest: density 60 gives 255 * 40 / 100 = 102, so code 1 would be RGB(255,
    // 102, 102).
    const int32_t level = MulDiv(255, 100 - c.density, 100);
    EXPECT_EQ(PgPreviewColor(c.code, level), c.color) << c.code << " at " << c.density;
  }
  // A level outside a channel's range is kept within it.
  EXPECT_EQ(PgPreviewColor(1, -51), RGB(255, 0, 0));
  EXPECT_EQ(PgPreviewColor(0, 300), RGB(255, 255, 255));
}

// The heights match 50 pixels for 72 points, rounded, then divided by the whole inches of the
// short side. For 200 points that is 138.9, so 139, and 4960 / 600 = 8 inches, which gives 17. The
// lower limit is 2 for level text and 3 for turned text.
TEST(PgStampGeometryTest, FontHeightScalesToTheThumbnailAndNeverDividesByZero) {
  const struct {
    int32_t points, short_side, resolution, escapement, height;
  } cases[] = {
      {200, 4960, 600, 0, 17},   // 139 / 8 inches
      {72, 4960, 600, 0, 6},
      {72, 4960, 600, 900, 6},
      {10, 4960, 600, 0, 2},     // 7 / 8 = 0 -> 2
      {10, 4960, 600, 900, 3},   // turned text keeps 3
      {29, 4960, 600, 900, 3},   // 20 / 8 = 2 -> 3
      {36, 4960, 600, 900, 3},   // 25 / 8 = 3 stays
      {0, 4960, 600, 0, 2},
      {72, 4960, 0, 0, 50},      // no resolution: one inch
      {72, 300, 600, 0, 50},     // a short side below one inch counts as one
      {72, 0, 0, 0, 50},
      {72, -600, 600, 0, 50},
  };
  // A zero resolution, a short side below one inch and a negative side all have to end up as a
  // divisor of one, which is why those 72-point cases keep the full 50.
  for (const auto& c : cases) {
    EXPECT_EQ(PgPreviewFontHeight(c.points, c.short_side, c.resolution, c.escapement), c.height)
        << c.points << "pt on " << c.short_side << "/" << c.resolution << " esc " << c.escapement;
  }
}

// ---- Drawing ----

constexpr int kPictureWidth = 70;  // the composer's picture (the area rectangle)
constexpr int kPictureHeight = 90;
// The working bitmap is 2 pixels smaller than the thumbnail each way, so 50 x 69 gives the 48 x 67
// used in the tests below.
constexpr int kThumbWidth = 50;    // a portrait page thumbnail
constexpr int kThumbHeight = 69;
// Where the working bitmap (48 x 67) lands: centre (35, 45) less (24 + 1, 33 + 2) for the
// stamp, (24 + 2, 33 + 2) for the copy-protect pattern.
constexpr RECT kStampThumb{10, 10, 58, 77};
constexpr RECT kPatternThumb{9, 10, 57, 77};
constexpr COLORREF kRed = RGB(255, 0, 0);

// Every pixel differs from its neighbours, so a shifted copy shows.
COLORREF Ground(int x, int y) { return RGB(100 + x, 60 + y, 40 + (x + y) % 7); }

// The right and bottom edges are outside, as usual for a RECT, so kStampThumb holds exactly 48 *
// 67 pixels.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Gives each test a 70 x 90 memory picture with a known ground, hooks it into the work block as
// the drawing target and sets the items to a plain red text stamp. Tests change single items,
// draw, and read back the pixels.
class PgStampPreviewTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this check stops the
    // code below from using a context that was not set up.
    if (HasFatalFailure()) return;
    UiSetRuntimeFlags(ctx_);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    composer_ = CreateCompatibleDC(display);
    // The bitmap is made to match the display DC and not composer_: a new memory DC holds a 1 x 1
    // monochrome bitmap, and a bitmap compatible with it would have no colours.
    bitmap_ = CreateCompatibleBitmap(display, kPictureWidth, kPictureHeight);
    DeleteDC(display);
    ASSERT_TRUE(composer_ && bitmap_);
    // The DC's first bitmap is kept, because it has to be selected again before bitmap_ can be
    // deleted.
    old_ = SelectObject(composer_, bitmap_);
    PaintGround();
    // The previews draw into this DC; with a null here the stamp preview returns 0, as a test
    // below shows.
    ctx_->work->pictureBatchDc = composer_;
    preview_ = UiFindControl(ctx_, UiFindPage(ctx_, 1002), kUiCtlStampPreview);
    ASSERT_NE(preview_, nullptr);
    // The kind data lists the items the stamp is drawn from. Without it the preview returns 0 and
    // each drawing test would fail for the wrong reason.
    ASSERT_NE(UiGetKindExtra(preview_, kUiKindDataStamp), nullptr);

    // A5-ish paper at 600 dpi: 8 whole inches on the short side.
    Set(kItmId_vdmDstPaperWidthDot, 4960);
    Set(kItmId_vdmDstPaperLengthDot, 7016);
    Set(kItmId_vdmDstResolutionW, 600);
    // A red text stamp at full density, centred, laid over the page (not opaque).
    Set(kItmId_vdmFuncSelectWaterMark, 1);
    Set(kItmId_vdmWmKind, 1);
    SetText(kItmId_wdmWmChar, u"WM");
    SetText(kItmId_wdmWmFontName, u"");
    Set(kItmId_wdmWmFontStyle, 1);
    Set(kItmId_wdmWmEffect, 0);
    Set(kItmId_wdmWmColor, 1);
    // Density 100 gives level 0 and so pure RGB(255, 0, 0), the value of kRed that many tests
    // count.
    Set(kItmId_wdmWmDensity, 100);
    Set(kItmId_wdmWmAngle, 0);
    Set(kItmId_wdmWmFontPoint, 200);
    Set(kItmId_wdmWmPosi, 0);
    Set(kItmId_wdmWmPosiTile, 0);
    Set(kItmId_wdmWmOpaque, 0);
  }
  // Also runs after a SetUp that stopped half way, hence the checks for null. The work block lets
  // go of the DC before the DC is deleted, and the base class comes last because ctx_ is still
  // needed here.
  void TearDown() override {
    if (ctx_) ctx_->work->pictureBatchDc = nullptr;
    if (composer_) {
      // GDI does not delete a bitmap that is selected into a DC, so the first bitmap goes back in
      // before DeleteObject gets bitmap_.
      SelectObject(composer_, old_);
      DeleteDC(composer_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    UiContextTest::TearDown();
  }

  // An ASSERT in a helper leaves the helper and not the test: the failure is recorded with the
  // item number, but the calling test goes on.
  void Set(uint32_t item, uint64_t value) {
    SettingItem* row = ItmFindById(ctx_, item);
    ASSERT_NE(row, nullptr) << item;
    ASSERT_EQ(ItmSetItemValue(ctx_, row, value), 1) << item;
  }
  void SetText(uint32_t item, const char16_t* text) {
    ASSERT_NE(ItmSetItemText(ctx_, ItmFindById(ctx_, item), text), nullptr) << item;
  }

  // Draws with the whole picture as the area, so the thumbnail is centred on (35, 45). The result
  // is 1 when the stamp was handled, even if no pixel changed, and 0 when there was nothing to do.
  int Stamp(int width = kThumbWidth, int height = kThumbHeight) {
    const RECT area{0, 0, kPictureWidth, kPictureHeight};
    return PgDrawStampPreview(ctx_, preview_, width, height, nullptr, &area);
  }
  int Pattern(ControlDesc* control) {
    const RECT area{0, 0, kPictureWidth, kPictureHeight};
    return PgDrawCopyProtectPreview(ctx_, control, kThumbWidth, kThumbHeight, nullptr, &area);
  }
  // On page 4017, control 2931 shows the printed page and 2943 the copied page. EXPECT is used
  // because ASSERT needs a function that returns void.
  ControlDesc* PatternControl(uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, UiFindPage(ctx_, 4017), id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }

  // Tests that draw more than once call this between draws where pixels from the earlier one would
  // disturb the next check. It paints whichever bitmap is selected, including the 16-bit one used
  // below.
  void PaintGround() {
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) SetPixel(composer_, x, y, Ground(x, y));
    }
  }
  // A snapshot in row order: the pixel (x, y) is at index y * kPictureWidth + x, which the tests
  // comparing two snapshots rely on.
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> all;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) all.push_back(GetPixel(composer_, x, y));
    }
    return all;
  }
  // The pixels that differ from the ground; the test fails for any outside the rectangle.
  std::vector<POINT> Changed(const RECT& allowed) {
    std::vector<POINT> changed;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        // This needs a picture that stores Ground exactly. On a 16-bit bitmap the ground itself is
        // rounded when stored, so the test for that case compares two snapshots instead.
        if (GetPixel(composer_, x, y) == Ground(x, y)) continue;
        changed.push_back(POINT{x, y});
        EXPECT_TRUE(Inside(allowed, x, y)) << "changed outside the thumbnail at " << x << "," << y;
      }
    }
    return changed;
  }
  // The ground's red channel runs from 100 to 169, so a colour with red 255 is not part of it, and
  // counting such a colour counts drawn pixels.
  int CountOf(COLORREF color) {
    int n = 0;
    for (COLORREF c : Pixels()) n += c == color;
    return n;
  }

  HDC composer_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
  ControlDesc* preview_ = nullptr;
};

TEST_F(PgStampPreviewTest, DescriptionNamesTheFourteenSlotItems) {
  const uint16_t* slots = UiGetKindExtra(preview_, kUiKindDataStamp);
  const uint32_t expected[] = {
      kItmId_wdmWmChar,     kItmId_wdmWmFontName, kItmId_wdmWmFontStyle, kItmId_wdmWmEffect,
      kItmId_wdmWmColor,    kItmId_wdmWmDensity,  kItmId_wdmWmAngle,     kItmId_wdmWmFontPoint,
      kItmId_wdmWmImage,    kItmId_wdmWmFontScale, kItmId_wdmWmPosi,     kItmId_wdmWmPosiTile,
      kItmId_wdmWmOpaque,   kItmId_wdmWmPage};
  // Entry 0 of the description is skipped; the item ids start at entry 1, and their order is what
  // this test holds fixed.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(slots[1 + i], expected[i]) << "slot " << i + 1;
}

TEST_F(PgStampPreviewTest, StampingOffOrNoDescriptionLeavesTheThumbnail) {
  const std::vector<COLORREF> before = Pixels();
  Set(kItmId_vdmFuncSelectWaterMark, 0);
  EXPECT_EQ(Stamp(), 0);
  EXPECT_EQ(Pixels(), before);

  Set(kItmId_vdmFuncSelectWaterMark, 1);
  // A copy of the control is changed, so the page's own description stays intact for the last call
  // in this test.
  ControlDesc plain = *preview_;
  plain.kindData = nullptr;
  const RECT area{0, 0, kPictureWidth, kPictureHeight};
  EXPECT_EQ(PgDrawStampPreview(ctx_, &plain, kThumbWidth, kThumbHeight, nullptr, &area), 0);
  // Without the composer's picture there is nothing to draw into.
  ctx_->work->pictureBatchDc = nullptr;
  // Pixels reads through composer_ and not through the work block, so the comparison still works
  // while the work block has no DC.
  EXPECT_EQ(Stamp(), 0);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(PgStampPreviewTest, LaidOverStampOnlyDarkensTheThumbnail) {
  // A marker value and not a real bitmap: it shows whether the preview puts back what was in the
  // work block before it ran.
  HANDLE handed = reinterpret_cast<HANDLE>(0x5A);
  ctx_->work->pictureHandedBitmap = handed;
  ASSERT_EQ(Stamp(), 1);
  // The working bitmap is not left in the work block.
  EXPECT_EQ(ctx_->work->pictureHandedBitmap, handed);
  // The marker is removed before TearDown, so that no later code takes it for a real handle.
  ctx_->work->pictureHandedBitmap = nullptr;

  const std::vector<POINT> changed = Changed(kStampThumb);
  // A lower bound on the ink, so that the checks per pixel below do not pass on an empty or nearly
  // empty list.
  ASSERT_GT(changed.size(), 20u);
  // Under an AND no channel grows; where the ink is full red, green and blue go to 0.
  int full_ink = 0;
  long sum_x = 0, sum_y = 0;
  for (const POINT& p : changed) {
    const COLORREF now = GetPixel(composer_, p.x, p.y), was = Ground(p.x, p.y);
    EXPECT_LE(GetRValue(now), GetRValue(was));
    EXPECT_LE(GetGValue(now), GetGValue(was));
    EXPECT_LE(GetBValue(now), GetBValue(was));
    // ANDing with RGB(255, 0, 0) keeps the ground's red and clears the rest. At (34, 43) the
    // ground RGB(134, 103, 40) would become RGB(134, 0, 0).
    full_ink += now == RGB(GetRValue(was), 0, 0);
    sum_x += p.x;
    sum_y += p.y;
  }
  EXPECT_GT(full_ink, 0);
  // Position 0 centres the text in the thumbnail (34, 43).
  EXPECT_NEAR(sum_x / static_cast<long>(changed.size()), 34, 6);
  // The mean position of the ink is compared and not its edges. Glyphs do not fill their box
  // evenly, so 6 pixels of play are allowed.
  EXPECT_NEAR(sum_y / static_cast<long>(changed.size()), 43, 6);
}

TEST_F(PgStampPreviewTest, OpaqueStampCopiesTheThumbnailWithTheStampOver) {
  Set(kItmId_wdmWmOpaque, 1);
  ASSERT_EQ(Stamp(), 1);
  const std::vector<POINT> changed = Changed(kStampThumb);
  ASSERT_GT(changed.size(), 20u);
  // The stamp's own red is there, over the copied thumbnail that is unchanged around it.
  EXPECT_GT(CountOf(kRed), 0);
  // If the copied page did not match the ground, nearly all 3216 pixels would differ; text alone
  // must stay below half, 1608.
  EXPECT_LT(changed.size(), 48u * 67u / 2);
}

TEST_F(PgStampPreviewTest, BoxEffectFramesTheTextInThePenColour) {
  // An opaque stamp writes the pen colour as it is, so the frame can be compared with kRed; laid
  // over, it would be mixed with the ground.
  Set(kItmId_wdmWmOpaque, 1);
  Set(kItmId_wdmWmEffect, 1);
  ASSERT_EQ(Stamp(), 1);
  const std::vector<POINT> changed = Changed(kStampThumb);
  ASSERT_FALSE(changed.empty());
  // The frame is the outermost ink, so the bounding box of the changed pixels is the frame itself.
  // Here right and bottom are the last changed pixels, unlike the half-open rectangles above, so
  // they can be passed to GetPixel directly.
  RECT box{changed[0].x, changed[0].y, changed[0].x, changed[0].y};
  for (const POINT& p : changed) {
    box.left = std::min<LONG>(box.left, p.x);
    box.top = std::min<LONG>(box.top, p.y);
    box.right = std::max<LONG>(box.right, p.x);
    box.bottom = std::max<LONG>(box.bottom, p.y);
  }
  // A closed one-pixel frame: its four corners and the middle of each side are red.
  for (POINT p : {POINT{box.left, box.top}, POINT{box.right, box.top},
                  POINT{box.left, box.bottom}, POINT{box.right, box.bottom},
                  POINT{(box.left + box.right) / 2, box.top},
                  POINT{(box.left + box.right) / 2, box.bottom},
                  POINT{box.left, (box.top + box.bottom) / 2},
                  POINT{box.right, (box.top + box.bottom) / 2}}) {
    EXPECT_EQ(GetPixel(composer_, p.x, p.y), kRed) << p.x << "," << p.y;
  }
  // Centred: the frame's centre is the thumbnail's within a pixel.
  EXPECT_NEAR((box.left + box.right) / 2, 34, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, 43, 1);
}

TEST_F(PgStampPreviewTest, AnglesOutsideOneTurnDrawAsTheirAngleInRange) {
  Set(kItmId_wdmWmOpaque, 1);
  Set(kItmId_wdmWmEffect, 1);
  Set(kItmId_wdmWmAngle, 40);
  ASSERT_EQ(Stamp(), 1);
  const std::vector<COLORREF> in_range = Pixels();
  // 400 and 760 are 40 plus one and two turns and must give the same picture. 65535 reduces to 15
  // degrees, a different picture, so for it the test checks just the return value.
  for (uint64_t angle : {400u, 760u, 0xFFFFu}) {
    // Clears the previous stamp, which would otherwise remain under the new one and spoil the
    // comparison.
    PaintGround();
    Set(kItmId_wdmWmAngle, angle);
    ASSERT_EQ(Stamp(), 1) << angle;
    if (angle != 0xFFFF) {
      EXPECT_EQ(Pixels(), in_range) << angle;
    }
  }
}

TEST_F(PgStampPreviewTest, NoResolutionOrTinyPaperStillDraws) {
  Set(kItmId_wdmWmOpaque, 1);
  const struct {
    uint64_t width, length, resolution;
  } cases[] = {{4960, 7016, 0}, {300, 400, 600}, {0, 0, 0}};
  for (const auto& c : cases) {
    PaintGround();
    Set(kItmId_vdmDstPaperWidthDot, c.width);
    Set(kItmId_vdmDstPaperLengthDot, c.length);
    Set(kItmId_vdmDstResolutionW, c.resolution);
    // With the paper counted as one inch, the fixture's 200 points would be 139 pixels high, far
    // more than the bitmap's 67.
    Set(kItmId_wdmWmFontPoint, 20);  // one inch: 14 pixels high
    ASSERT_EQ(Stamp(), 1) << c.resolution;
    EXPECT_GT(Changed(kStampThumb).size(), 0u) << c.width << "/" << c.resolution;
  }
}

// A composer picture of 16 bits a pixel cannot show the stamp's pale red: the text goes
// through a black-on-white scratch bitmap and gets its colour afterwards.
TEST_F(PgStampPreviewTest, ColourTheDisplayCannotShowIsPutOnAfterwards) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kPictureWidth;
  // A negative height makes the rows run from the top down. With BI_RGB, 16 bits a pixel means 5
  // bits for each channel.
  info.bmiHeader.biHeight = -kPictureHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP shallow = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(shallow, nullptr);
  // The returned bitmap_ needs no saving: the fixture still holds it, and old_ keeps the DC's
  // first bitmap.
  SelectObject(composer_, shallow);
  PaintGround();
  Set(kItmId_wdmWmDensity, 30);  // RGB(255, 179, 179)
  const COLORREF wanted = RGB(255, 179, 179);
  const COLORREF shown = GetNearestColor(composer_, wanted);
  // Makes sure the case applies at all: a 5-bit channel has 32 levels and 179 is not one of them,
  // so the nearest colour must differ from the wanted one.
  ASSERT_NE(shown, wanted);

  for (uint64_t opaque : {1u, 0u}) {
    PaintGround();
    // The ground is read back after being rounded to 16 bits, and this snapshot, not Ground, is
    // what the result is compared with.
    const std::vector<COLORREF> before = Pixels();
    Set(kItmId_wdmWmOpaque, opaque);
    ASSERT_EQ(Stamp(), 1);
    const std::vector<COLORREF> after = Pixels();
    int changed = 0, inked = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const size_t i = static_cast<size_t>(y * kPictureWidth + x);
        if (after[i] == before[i]) continue;
        ++changed;
        EXPECT_TRUE(Inside(kStampThumb, x, y)) << x << "," << y;
        if (opaque) {
          // The opaque stamp has to show the nearest colour the bitmap can hold, not black from
          // the scratch bitmap.
          inked += after[i] == shown;
        } else {
          // Laid over: the page only darkens, and red is kept where the ink is.
          EXPECT_LE(GetGValue(after[i]), GetGValue(before[i]));
          EXPECT_LE(GetBValue(after[i]), GetBValue(before[i]));
          // The stamp's red is 255, and ANDing with full red leaves the page's red as it was;
          // black ink would have cleared it.
          inked += GetRValue(after[i]) == GetRValue(before[i]);
        }
      }
    }
    EXPECT_GT(changed, 20) << opaque;
    EXPECT_LT(changed, 48 * 67 / 2) << opaque;
    EXPECT_GT(inked, 0) << opaque;
  }
  // Takes the 16-bit bitmap out of the DC so that it can be deleted, and leaves the fixture's own
  // bitmap selected for TearDown.
  SelectObject(composer_, bitmap_);
  DeleteObject(shallow);
}

class PgStampImageTest : public PgStampPreviewTest {
 protected:
  // Writes a solid red 24-bit image of 4 x 2 pixels. The file goes to the place the test machine
  // maps the path to, while the item gets the unmapped path that is returned.
  std::u16string WriteImage() {
    pg_test::BmpLayout red{4, 2, 24, {}, {{kRed, kRed, kRed, kRed}, {kRed, kRed, kRed, kRed}}};
    const std::u16string path = u"C:\\stamps\\red.bmp";
    vrax_test::TestMachine::WriteFile(machine_.Map(path.c_str()), pg_test::BuildBmp(red));
    return path;
  }
};

TEST_F(PgStampImageTest, ImageIsScaledToTheThumbnailAndPlaced) {
  SetText(kItmId_wdmWmImage, WriteImage().c_str());
  Set(kItmId_vdmWmKind, 2);
  Set(kItmId_wdmWmOpaque, 1);
  Set(kItmId_wdmWmFontScale, 500);
  // One inch of paper at 600 dpi: 4 x 2 image pixels at 500 % are 120 x 60 dots, 10 x 5 pixels.
  Set(kItmId_vdmDstPaperWidthDot, 600);
  Set(kItmId_vdmDstPaperLengthDot, 600);
  const struct {
    uint64_t position;
    RECT red;  // in the composer's picture
  } cases[] = {
      {0, {10 + 19, 10 + 31, 10 + 29, 10 + 36}},
      {4, {10 + 38, 10, 58, 15}},
      {8, {10, 77 - 5, 20, 77}},
  };
  // The positions follow from a 10 x 5 picture in 48 x 67: centred at (38 / 2, 62 / 2) = (19, 31),
  // right at 48 - 10 = 38 and bottom at 67 - 5 = 62, each moved by the thumbnail's corner (10,
  // 10).
  for (const auto& c : cases) {
    PaintGround();
    Set(kItmId_wdmWmPosi, c.position);
    ASSERT_EQ(Stamp(), 1);
    const std::vector<POINT> changed = Changed(c.red);
    // Changed already fails for a pixel outside the expected rectangle, so 10 * 5 = 50 changed
    // pixels mean that it is filled without gaps.
    EXPECT_EQ(changed.size(), 50u) << c.position;
    for (const POINT& p : changed) EXPECT_EQ(GetPixel(composer_, p.x, p.y), kRed);
  }
  // Tiled: the whole thumbnail is red.
  Set(kItmId_wdmWmPosiTile, 1);
  // The ground is not repainted first, because the tiles cover the thumbnail and with it the image
  // left by the last case. The position is still 8 here and must not limit the tiling.
  ASSERT_EQ(Stamp(), 1);
  EXPECT_EQ(static_cast<int>(Changed(kStampThumb).size()), 48 * 67);
  EXPECT_EQ(CountOf(kRed), 48 * 67);
  // A landscape thumbnail (66 x 48) sits 1 left and 3 up of its centred place.
  PaintGround();
  // 68 x 50 gives a working bitmap of 66 x 48. Its corner is 35 - 33 - 1 = 1 across and 45 - 24 -
  // 3 = 18 down.
  ASSERT_EQ(Stamp(68, 50), 1);
  EXPECT_EQ(static_cast<int>(Changed(RECT{1, 18, 67, 66}).size()), 66 * 48);
}

TEST_F(PgStampImageTest, ImageWithoutAShortSideIsLeftOut) {
  SetText(kItmId_wdmWmImage, WriteImage().c_str());
  Set(kItmId_vdmWmKind, 2);
  Set(kItmId_wdmWmOpaque, 1);
  Set(kItmId_wdmWmFontScale, 100);
  Set(kItmId_vdmDstPaperWidthDot, 0);
  // The call still returns 1, because the stamp is on and the page is copied back unchanged. For
  // text a short side of 0 counts as one inch, but an image is left out.
  ASSERT_EQ(Stamp(), 1);
  EXPECT_TRUE(Changed(kStampThumb).empty());
  // A missing file draws nothing either.
  SetText(kItmId_wdmWmImage, u"C:\\stamps\\none.bmp");
  // The paper gets its width back, so that the absent file is the one reason left for drawing
  // nothing.
  Set(kItmId_vdmDstPaperWidthDot, 4960);
  ASSERT_EQ(Stamp(), 1);
  EXPECT_TRUE(Changed(kStampThumb).empty());
}

// ---- Copy protect ----

class PgCopyProtectPreviewTest : public PgStampPreviewTest {
 protected:
  // Builds on the stamp fixture and sets a red pattern with the text COPY and all options off, so
  // each test turns on just what it needs.
  void SetUp() override {
    PgStampPreviewTest::SetUp();
    if (HasFatalFailure()) return;
    Set(kItmId_vdmFuncSelectCopyProtect, 1);
    Set(kItmId_vdmCopyProtectColor, 1);
    Set(kItmId_vdmCopyProtectDensity, 3);   // level MulDiv(255, 2, 5) = 102
    Set(kItmId_vdmCopyProtectFuncSelectCopyGuard, 0);
    Set(kItmId_vdmCopyProtectFuncSelectOutline, 0);
    Set(kItmId_vdmCopyProtectFuncSelectRepeat, 0);
    Set(kItmId_vdmCopyProtectFuncSelectReverse, 0);
    Set(kItmId_vdmCopyProtectPosi, 0);
    SetText(kItmId_vdmCopyProtectChar, u"COPY");
    SetText(kItmId_vdmCopyProtectFontName, u"");
    Set(kItmId_vdmCopyProtectFontStyle, 1);
    Set(kItmId_vdmCopyProtectFontPoint, 150);
    Set(kItmId_vdmCopyProtectAngle, 0);
    Set(kItmId_vdmCopyProtectLinePitch, 140);
  }
  // The density runs on a scale of 5 here and not 100: 3 gives level 102 and RGB(255, 102, 102),
  // while 5 would give pure red.
  static COLORREF PatternColor(int density) {
    const int level = MulDiv(255, 5 - density, 5);
    return RGB(255, level, level);
  }
};

TEST_F(PgCopyProtectPreviewTest, PrintedPageIsAUniformFillOfThePatternColour) {
  Set(kItmId_vdmCopyProtectFuncSelectRepeat, 1);  // no text is drawn on this page anyway
  ASSERT_EQ(Pattern(PatternControl(2931)), 1);
  const std::vector<POINT> changed = Changed(kPatternThumb);
  EXPECT_EQ(static_cast<int>(changed.size()), 48 * 67);
  // The first count shows that no pixel of the thumbnail kept its ground, this one that they all
  // have the same colour, so no text is visible.
  EXPECT_EQ(CountOf(PatternColor(3)), 48 * 67);
}

TEST_F(PgCopyProtectPreviewTest, CopiedPageWithoutGuardShowsOnlyTheText) {
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  const std::vector<POINT> changed = Changed(kPatternThumb);
  EXPECT_GT(changed.size(), 10u);
  // Without the guard the page behind the text is not filled; a fill would change all 3216 pixels,
  // and the limit is a third, 1072.
  EXPECT_LT(changed.size(), 48u * 67u / 3);
  EXPECT_GT(CountOf(PatternColor(3)), 0);
}

TEST_F(PgCopyProtectPreviewTest, CopiedPageUnderGuardIsFilledAtTheModelDensity) {
  const int model_density = MdlGetFeatureDefault(kItmId_vdmCopyProtectDensity, ctx_);
  // The current density has to differ from the model's, whatever that is, or the test could not
  // tell which of the two was used.
  const int current = model_density == 1 ? 4 : 1;
  Set(kItmId_vdmCopyProtectDensity, static_cast<uint64_t>(current));
  Set(kItmId_vdmCopyProtectFuncSelectCopyGuard, 1);
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  // The corners of the thumbnail are background: the fill at the model's density.
  EXPECT_EQ(GetPixel(composer_, kPatternThumb.left, kPatternThumb.top),
            PatternColor(model_density));
  EXPECT_EQ(GetPixel(composer_, kPatternThumb.right - 1, kPatternThumb.bottom - 1),
            PatternColor(model_density));
  // The printed page keeps the current density under guard.
  ASSERT_EQ(Pattern(PatternControl(2931)), 1);
  // No repaint is needed in between, since the fill of the printed page covers the one before. It
  // also shows that the model's density did not replace the current one.
  EXPECT_EQ(GetPixel(composer_, kPatternThumb.left, kPatternThumb.top), PatternColor(current));
}

TEST_F(PgCopyProtectPreviewTest, OffOrAnotherControlDrawsNothing) {
  const std::vector<COLORREF> before = Pixels();
  // The pattern is switched on at this point, so the 0 comes from the control, which is the
  // stamp's and not one of the two pattern controls.
  EXPECT_EQ(Pattern(preview_), 0);
  Set(kItmId_vdmFuncSelectCopyProtect, 0);
  EXPECT_EQ(Pattern(PatternControl(2931)), 0);
  EXPECT_EQ(Pattern(PatternControl(2943)), 0);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(PgCopyProtectPreviewTest, ReversedRowsAreWrittenUpsideDownFromTheRight) {
  // Reversal can be seen only with several rows of text, hence the repeat, and a smaller font than
  // the fixture's 150 points leaves room for more of them.
  Set(kItmId_vdmCopyProtectFuncSelectRepeat, 1);
  Set(kItmId_vdmCopyProtectFontPoint, 100);
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  const std::vector<COLORREF> plain = Pixels();
  PaintGround();
  Set(kItmId_vdmCopyProtectFuncSelectReverse, 1);
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  const std::vector<COLORREF> reversed = Pixels();
  // The first row is the same; a later row differs.
  int first_changed_row = -1, rows_differ = 0;
  // Walks pixel rows, not text rows: it finds the topmost one with ink in the plain picture and
  // counts those where the two pictures differ.
  for (int y = kPatternThumb.top; y < kPatternThumb.bottom; ++y) {
    bool row_has_text = false, row_differs = false;
    for (int x = 0; x < kPictureWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kPictureWidth + x);
      row_has_text |= plain[i] != Ground(x, y);
      row_differs |= plain[i] != reversed[i];
    }
    if (row_has_text && first_changed_row < 0) first_changed_row = y;
    rows_differ += row_differs;
  }
  ASSERT_GE(first_changed_row, 0);
  EXPECT_GT(rows_differ, 0);
  for (int x = 0; x < kPictureWidth; ++x) {
    const size_t i = static_cast<size_t>(first_changed_row * kPictureWidth + x);
    // Just the topmost pixel row with ink is compared, as a sample of the first text row, which
    // must be the same in both pictures.
    EXPECT_EQ(plain[i], reversed[i]) << x;
  }
}

TEST_F(PgCopyProtectPreviewTest, OutOfRangeAngleAndNoResolutionDraw) {
  Set(kItmId_vdmCopyProtectAngle, 30);
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  const std::vector<COLORREF> in_range = Pixels();
  PaintGround();
  // 390 is 30 plus one turn, so the picture must be the same pixel for pixel.
  Set(kItmId_vdmCopyProtectAngle, 390);
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
  EXPECT_EQ(Pixels(), in_range);

  Set(kItmId_vdmDstResolutionW, 0);
  Set(kItmId_vdmCopyProtectFuncSelectRepeat, 1);
  Set(kItmId_vdmCopyProtectFuncSelectReverse, 1);
  Set(kItmId_vdmCopyProtectLinePitch, 0);
  // With a resolution and a line pitch of 0, the repeated rows must still come to an end. Just the
  // return value is checked, not the pixels.
  ASSERT_EQ(Pattern(PatternControl(2943)), 1);
}

}  // namespace
