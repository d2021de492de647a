// The list operations that work through the current items inside a cancelled transaction
// (stamp delete and upgrade, quality and preset upgrades, preset copy) at the settings stack's
// depth limit: the refused push changes nothing (settings, files) and is popped by the
// operation itself, so every later pop of the caller still finds its own level.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "tests/store/stg_list_fixture.h"
#include "tests/support/test_machine.h"

namespace {

class RefusedPushTest : public list_test::ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    if (HasFatalFailure()) return;
    WriteLanguage(u"StampCount", u"0");
    const char16_t* texts[] = {u"A", u"B", u"C"};
    for (int32_t n = 0; n < 3; ++n) {
      ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmWmChar), texts[n]);
      ASSERT_EQ(StgSaveStamp(ctx_, n), 1);
    }
    WriteList(u"PresetList0", u"C:\\_vrax\\p0.vst");
    StgSavePresetEntry(ctx_, 0);
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmWmChar), u"CURRENT");
    ItmSetValue(ctx_, kItmId_dmCopies, 7);
  }
  std::string Ini() {
    return vrax_test::TestMachine::ReadFile(machine_.Map(EnvGetSettingsIniPath(ctx_)));
  }
  std::vector<uint8_t> Settings() {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
};

TEST_F(RefusedPushTest, RefusedPushChangesNothingAndPopsOnlyItself) {
  const struct {
    const char* what;
    std::function<void(DriverContext*)> run;
  } kCases[] = {
      {"stamp delete", [](DriverContext* c) { EXPECT_EQ(StgDeleteStamp(c, 0), 0); }},
      {"stamp upgrade", [](DriverContext* c) { StgUpgradeStamps(c); }},
      {"quality upgrade", [](DriverContext* c) { StgUpgradeQualityFiles(c); }},
      {"preset upgrade", [](DriverContext* c) { StgUpgradePresetFiles(c); }},
      {"preset copy",
       [](DriverContext* c) {
         StgCopyPresetFile(u"C:\\_vrax\\copy.vst", u"C:\\_vrax\\p0.vst", kStgFilePreset, c);
       }},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(ItmGetSettingsDepth(ctx_), 0);
    // The outermost level is the one the caller's last pop must bring back.
    const std::vector<uint8_t> outer = Settings();
    for (int32_t i = 0; i < kItmStackMaxDepth; ++i) ASSERT_EQ(ItmPushSettings(ctx_), 1);
    ItmSetValue(ctx_, kItmId_dmCopies, 9);
    const std::vector<uint8_t> before = Settings();
    const std::string ini = Ini();

    k.run(ctx_);

    EXPECT_EQ(Settings(), before);
    EXPECT_EQ(Ini(), ini);
    EXPECT_FALSE(std::filesystem::exists(machine_.Map(u"C:\\_vrax\\copy.vst")));
    EXPECT_EQ(ItmGetSettingsDepth(ctx_), kItmStackMaxDepth);
    for (int32_t i = 0; i < kItmStackMaxDepth; ++i) EXPECT_EQ(ItmPopSettings(ctx_, 1), 1) << i;
    EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
    EXPECT_EQ(Settings(), outer);
  }
  // Below the limit the same delete goes through.
  EXPECT_EQ(StgDeleteStamp(ctx_, 0), 1);
  EXPECT_EQ(ReadLanguage(u"StampCount"), u"2");
}

}  // namespace
