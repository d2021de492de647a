// Saving a handle's settings and bringing back only their quality items: a restore must return
// every item that quality files carry (and the three macro items), leave every other setting
// with its newer value, and refuse cleanly when the handle has no saved copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "exclude/api_devmode.h"
#include "tests/api/api_fixture.h"

namespace {

// The sample printer's context with the ApiState a handle's Enable leaves: the saved copy holds
// the settings as they were then.
class ApiQualityTest : public api_test::ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    saved_.assign(DmGetSettingsSize(), 0);
    memcpy(saved_.data(), ctx_->settings, saved_.size());
    state_.savedSettings = saved_.data();
    state_.savedSettingsSize = static_cast<uint32_t>(saved_.size());
    ctx_->work->apiHandleState = &state_;
  }
  void TearDown() override {
    if (ctx_ && ctx_->work) ctx_->work->apiHandleState = nullptr;
    ApiModelContext::TearDown();
  }

  int64_t Value(uint32_t id) { return static_cast<int64_t>(ItmGetValue(ctx_, id, nullptr)); }
  void Set(uint32_t id, uint64_t v) { ItmSetValue(ctx_, id, v); }

  ApiState state_{};
  std::vector<uint8_t> saved_;
};

// One item of each kind a restore meets: quality items of several types (signed byte, one
// bit) come back, the macro items come back although their state bits are clear, and items
// outside the quality class (among them a colour item) keep the value set after the save.
TEST_F(ApiQualityTest, RestoreBringsBackOnlyQualityAndMacroItems) {
  struct Case {
    uint32_t id;
    uint64_t changed;
    bool restored;
  };
  const Case cases[] = {
      {kItmId_vdmBrightness, static_cast<uint64_t>(-7) & 0xFFFFFFFFu, true},
      {kItmId_vdmContrast, 9, true},
      {kItmId_vdmCharBlack, 1, true},
      {kItmId_vdmPrintMacro, 3, true},
      {kItmId_vdmBalanceMacro, 2, true},
      {kItmId_vdmUseUserMacro, 1, true},
      {kItmId_vdmColorMode, 1, false},
      {kItmId_dmCopies, 5, false},
  };
  // The picture at the save, with values that differ from what the changes write.
  for (const Case& c : cases) Set(c.id, 0);
  Set(kItmId_vdmBrightness, 3);
  ASSERT_EQ(ApiSaveQualityData(ctx_), 1);
  std::vector<int64_t> at_save;
  for (const Case& c : cases) at_save.push_back(Value(c.id));

  for (const Case& c : cases) Set(c.id, c.changed);
  std::vector<int64_t> changed;
  for (const Case& c : cases) changed.push_back(Value(c.id));

  ASSERT_EQ(ApiRestoreQualityData(ctx_), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].id);
    ASSERT_NE(at_save[i], changed[i]) << "the change must be visible for the case to count";
    EXPECT_EQ(Value(cases[i].id), cases[i].restored ? at_save[i] : changed[i]);
  }
}

// Without a save the copy of Enable counts; a later save replaces it.
TEST_F(ApiQualityTest, RestoreUsesTheLatestSave) {
  const int64_t at_enable = Value(kItmId_vdmContrast);
  Set(kItmId_vdmContrast, static_cast<uint64_t>(at_enable + 4));
  ASSERT_EQ(ApiRestoreQualityData(ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmContrast), at_enable);

  Set(kItmId_vdmContrast, static_cast<uint64_t>(at_enable + 4));
  ASSERT_EQ(ApiSaveQualityData(ctx_), 1);
  Set(kItmId_vdmContrast, static_cast<uint64_t>(at_enable + 8));
  ASSERT_EQ(ApiRestoreQualityData(ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmContrast), at_enable + 4);
}

// No ApiState, no saved buffer, or a saved buffer smaller than the settings: both calls answer
// 0 and neither the settings nor the buffer change.
TEST_F(ApiQualityTest, NoUsableSavedCopyIsRefusedAndTouchesNothing) {
  std::vector<uint8_t> short_copy(DmGetSettingsSize() - 1, 0xAB);
  struct Case {
    const char* what;
    bool state;
    uint8_t* buffer;
    uint32_t size;
  };
  const Case cases[] = {
      {"no ApiState", false, saved_.data(), static_cast<uint32_t>(saved_.size())},
      {"no buffer", true, nullptr, 0},
      {"short buffer", true, short_copy.data(), static_cast<uint32_t>(short_copy.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.savedSettings = c.buffer;
    state_.savedSettingsSize = c.size;
    ctx_->work->apiHandleState = c.state ? &state_ : nullptr;
    const std::vector<uint8_t> settings(ctx_->settings, ctx_->settings + DmGetSettingsSize());
    const std::vector<uint8_t> short_before = short_copy;
    EXPECT_EQ(ApiSaveQualityData(ctx_), 0);
    EXPECT_EQ(ApiRestoreQualityData(ctx_), 0);
    EXPECT_EQ(0, memcmp(settings.data(), ctx_->settings, settings.size()));
    EXPECT_EQ(short_before, short_copy);
  }
  EXPECT_EQ(ApiSaveQualityData(nullptr), 0);
  EXPECT_EQ(ApiRestoreQualityData(nullptr), 0);
}

// Reading an item from an image: by type and extension, and nothing from an image whose area
// header is not the driver's.
TEST_F(ApiQualityTest, ImageValuesFollowTheItemTypeAndTheCheckedHeader) {
  Set(kItmId_vdmBrightness, static_cast<uint64_t>(-50) & 0xFFFFFFFFu);
  Set(kItmId_vdmCharBlack, 1);
  Set(kItmId_dmCopies, 12);
  SettingItem* brightness = ItmFindById(ctx_, kItmId_vdmBrightness);
  SettingItem* black = ItmFindById(ctx_, kItmId_vdmCharBlack);
  SettingItem* copies = ItmFindById(ctx_, kItmId_dmCopies);
  ASSERT_TRUE(brightness && black && copies);
  EXPECT_EQ(ApiGetQualityItemValue(ctx_, brightness, ctx_->settings),
            ItmGetItemValue(ctx_, brightness));
  EXPECT_EQ(static_cast<int32_t>(ApiGetQualityItemValue(ctx_, brightness, ctx_->settings)), -50);
  EXPECT_EQ(ApiGetQualityItemValue(ctx_, black, ctx_->settings), 1u);
  EXPECT_EQ(ApiGetQualityItemValue(ctx_, copies, ctx_->settings), 12u);

  // An area offset moved in the image's own header is not followed.
  std::vector<uint8_t> image(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  const uint16_t moved = 2000;
  memcpy(image.data() + kDmOffAreaOffsets, &moved, sizeof moved);
  EXPECT_EQ(ApiLocateItemInImage(copies, image.data()), nullptr);
  EXPECT_EQ(ApiGetQualityItemValue(ctx_, copies, image.data()), 0u);
  EXPECT_EQ(ApiLocateItemInImage(nullptr, ctx_->settings), nullptr);
  EXPECT_EQ(ApiLocateItemInImage(copies, nullptr), nullptr);
}

}  // namespace
