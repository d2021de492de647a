// The stamp preview control of the sample printer: its model feature gives the page thumbnail
// of the current orientation, and drawing it tells the stamps module (event 7) the thumbnail's
// size, so that the stamp is drawn over the right page.
#include <gtest/gtest.h>

#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/gdi_user.h"

namespace {

constexpr uint16_t kStampPreviewUi = 492;   // the UI item number of control 2039
constexpr uint64_t kPortrait = 2026;
constexpr uint64_t kLandscape = 2027;

struct Seen {
  uint32_t code;
  uint64_t picture;     // event 56
  int32_t width;        // event 7
  int32_t height;
};
std::vector<Seen>* g_seen = nullptr;

int Record(DriverContext*, uint32_t code, void* record, void*) {
  if (!g_seen) return 0;
  if (code == kUcfEvPicturePlaced) {
    g_seen->push_back({code, static_cast<UcfPicturePlacedRecord*>(record)->pictureId, 0, 0});
  } else if (code == kUcfEvDrawPicture) {
    const auto* drawn = static_cast<UcfPictureDrawnRecord*>(record);
    g_seen->push_back({code, 0, drawn->width, drawn->height});
  }
  return 0;
}

class PgStampThumbTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    const UcfModule modules[] = {{0, nullptr, nullptr, nullptr, &Record}};
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, modules, 1);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    dc_ = CreateCompatibleDC(display);
    bitmap_ = CreateCompatibleBitmap(display, 108, 91);
    DeleteDC(display);
    ASSERT_TRUE(dc_ && bitmap_);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    g_seen = nullptr;
    if (ctx_) UiTermUcfModules(ctx_);
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    UiContextTest::TearDown();
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
};

TEST_F(PgStampThumbTest, PreviewDrawsThePageOfTheOrientationAndRaisesItsThumbnail) {
  ControlDesc control{};
  control.controlId = kUiCtlStampPreview;
  control.kind = kUiKindPicture;
  control.uiNumber = kStampPreviewUi;
  control.feature = MdlGetFeatureByItem(ctx_, kStampPreviewUi);
  ASSERT_NE(control.feature, nullptr) << "the sample model gives the stamp preview no pictures";

  const struct {
    uint64_t orientation;
    uint32_t shown, hidden;
    int32_t width, height;
  } cases[] = {
      {kPortrait, 6001, 6002, 50, 69},
      {kLandscape, 6002, 6001, 68, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    ItmSetShownValue(ctx_, kItmId_dmOrientation, c.orientation);
    std::vector<Seen> seen;
    g_seen = &seen;
    const RECT rect{0, 0, 108, 91};
    PgDrawFeaturePicture(ctx_, nullptr, &control, dc_, &rect);
    g_seen = nullptr;
    // Both pictures are offered; the other orientation's is hidden by its rule, so exactly
    // one thumbnail is drawn and reported.
    int thumbs = 0;
    std::vector<uint64_t> offered;
    for (const Seen& s : seen) {
      if (s.code == kUcfEvPicturePlaced) offered.push_back(s.picture);
      if (s.code != kUcfEvDrawPicture) continue;
      ++thumbs;
      EXPECT_EQ(s.width, c.width);
      EXPECT_EQ(s.height, c.height);
    }
    EXPECT_EQ(thumbs, 1);
    EXPECT_EQ(offered, (std::vector<uint64_t>{6001, 6002}));
    EXPECT_EQ(MdlIsOptionHidden(control.feature, c.shown, ctx_), 0);
    EXPECT_NE(MdlIsOptionHidden(control.feature, c.hidden, ctx_), 0);
  }
}

}  // namespace
