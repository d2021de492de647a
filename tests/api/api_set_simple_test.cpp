// The simple status set handlers: one value validated against the printer's model and written
// into one setting item. Every row is walked: a value the model does not offer (or an item it
// has no feature for) changes nothing, an offered one is written with its dmFields bit; a hidden
// value is refused directly and through the SetStatus core with 7; the job actions share one
// stored value; the capability gates refuse whatever the value.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_status_records.h"
#include "exclude/api_set_simple.h"
#include "tests/api/api_set_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

// Stored values of dmDefaultSource (the sources of the sample model are a PickSlot list).
constexpr uint32_t kSourceTray1 = 1;
constexpr uint32_t kSourceTray2 = 3;
constexpr uint32_t kSourceAuto = 7;

TEST(ApiSimpleSetRows, EveryRowIsWiredToTheSimpleHandler) {
  std::set<uint32_t> ids;
  for (uint32_t i = 0; i < ApiSimpleSetRowCount(); ++i) {
    const ApiSimpleSetRow* row = ApiSimpleSetRowAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(ids.insert(row->id).second) << "twice: " << row->id;
    EXPECT_NE(row->item, 0u) << row->id;
    EXPECT_EQ(ApiFindSimpleSetRow(row->id), row);
    EXPECT_EQ(ApiSetHandlerOf(row->id, nullptr), &ApiSetSimpleItem) << row->id;
  }
  EXPECT_EQ(ids.size(), 32u);
  EXPECT_EQ(ApiSimpleSetRowAt(ApiSimpleSetRowCount()), nullptr);
  // An id without a row is refused by the handler, whoever calls it.
  SetRecord record;
  EXPECT_EQ(ApiSetSimpleItem(nullptr, 2, record.data(), nullptr, 0), -1);
}

class ApiSetSimpleTest : public ApiSetHandleTest {
 protected:
  int32_t Set(uint32_t id, uint32_t value) {
    SetRecord record;
    record.U32(4, value);
    return ApiSetSimpleItem(ctx_, id, record.data(), nullptr, 0);
  }
  // An offered stored value of a list item other than the current one.
  uint32_t OtherOfferedValue(uint16_t item) {
    uint16_t values[32] = {};
    const int32_t count = ApiListOptionValues(ctx_, nullptr, item);
    EXPECT_GT(count, 1) << item;
    if (count < 2 || count > 32) return 0;
    ApiListOptionValues(ctx_, values, item);
    for (int32_t i = 0; i < count; ++i) {
      if (values[i] != Stored(item)) return values[i];
    }
    return 0;
  }
};

TEST_F(ApiSetSimpleTest, OfferedValuesAreWrittenWithTheirPublicBit) {
  struct Case {
    uint32_t id;
    uint16_t item;
    uint32_t field;
    bool list;  // a PickOne list; else the value is given
    uint32_t value;
  } cases[] = {
      {2, kItmId_dmDefaultSource, DM_DEFAULTSOURCE, false, kSourceTray1},
      {5, kItmId_dmColor, DM_COLOR, true, 0},
      {6, kItmId_dmOrientation, DM_ORIENTATION, true, 0},
      {9, kItmId_dmCopies, DM_COPIES, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const uint32_t value = c.list ? OtherOfferedValue(c.item) : c.value;
    DmSetPublicFieldBits(ctx_, 0, c.field);
    EXPECT_EQ(Set(c.id, value), 1);
    EXPECT_EQ(Stored(c.item), value);
    EXPECT_EQ(DmGetPublicFields(ctx_) & c.field, c.field);
  }
}

// Every simple item with a value the sample model does not offer, or with an item the model
// has no feature for: refused, and nothing of the device mode (dmFields included) changed.
TEST_F(ApiSetSimpleTest, RefusedValuesChangeNothing) {
  for (uint32_t i = 0; i < ApiSimpleSetRowCount(); ++i) {
    const ApiSimpleSetRow* row = ApiSimpleSetRowAt(i);
    SCOPED_TRACE(row->id);
    const std::vector<uint8_t> before = Devmode();
    const uint32_t value = row->item == kItmId_dmCopies ? 5000 : 0x7777;
    EXPECT_EQ(Set(row->id, value), -1);
    EXPECT_TRUE(Devmode() == before);
  }
}

// The sample model with the second tray hidden while no finisher is installed (the default).
class ApiSetHiddenSourceTest : public ApiSetSimpleTest {
 protected:
  void SetUp() override {
    ApiSetSimpleTest::SetUp();
    if (HasFatalFailure()) return;
    ReopenWithModel({}, {},
                    {{"{IDS_BIN_TRAY2 NULL Tray2LacksPaper NULL}",
                      "{IDS_BIN_TRAY2 NoFinisher Tray2LacksPaper NULL}"}});
    Store(kItmId_dmDefaultSource, kSourceAuto);
    DmSetPublicFieldBits(ctx_, 0, DM_DEFAULTSOURCE);
  }
  const uint32_t tray2_ = kSourceTray2;
  const uint32_t other_ = kSourceTray1;
};

TEST_F(ApiSetHiddenSourceTest, HiddenSourceRefusedDirectly) {
  const std::vector<uint8_t> before = Devmode();
  EXPECT_EQ(Set(2, tray2_), -1);
  EXPECT_TRUE(Devmode() == before);
  EXPECT_EQ(DmGetPublicFields(ctx_) & DM_DEFAULTSOURCE, 0u);
  EXPECT_EQ(Set(2, other_), 1);
  EXPECT_EQ(Stored(kItmId_dmDefaultSource), other_);
}

TEST_F(ApiSetHiddenSourceTest, HiddenSourceRefusedThroughTheCoreWithSeven) {
  const std::vector<uint8_t> before = Devmode();
  PresetLastError(0);
  SetRecord record;
  record.U32(4, tray2_);
  EXPECT_EQ(SetThroughCore(2, record), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_TRUE(Devmode() == before);
  if (!VerifyBuilt(2)) FAIL() << "needs the verify handlers for the accepted value";
  record.U32(4, other_);
  EXPECT_NE(SetThroughCore(2, record), -1);
  EXPECT_EQ(Stored(kItmId_dmDefaultSource), other_);
}

// A capability that does not answer refuses the item whatever the value.
TEST_F(ApiSetSimpleTest, CapabilityGatesRefuseEveryValue) {
  for (uint32_t id : {52u, 53u, 57u, 265u, 268u}) {
    const ApiSimpleSetRow* row = ApiFindSimpleSetRow(id);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(ApiCapsAnswers(ctx_, row->capsGate), 0) << "the sample offers " << row->capsGate;
    for (uint32_t value : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << id << " value " << value);
      const uint64_t stored = Stored(row->item);
      PresetLastError(0);
      SetRecord record;
      record.U32(4, value);
      EXPECT_EQ(ApiSetSimpleItem(ctx_, id, record.data(), nullptr, 0), -1);
      EXPECT_EQ(SetThroughCore(id, record), -1);
      EXPECT_EQ(LastError(), 7);
      EXPECT_EQ(Stored(row->item), stored);
    }
  }
}

// The job actions are bits of one word, recorded under the one name "vdmAction": each set
// replaces what the last one stored, and no action keeps a key of its own.
TEST_F(ApiSetSimpleTest, JobActionsShareOneStoredValue) {
  std::vector<std::string> features = BooleanFeature("QLX_IDC_ACTION_CHOICE_ACTIONPROOF", false);
  for (const std::string& line :
       BooleanFeature("QLX_IDC_ACTION_CHOICE_ACTIONSECURITY", false)) {
    features.push_back(line);
  }
  ReopenWithModel(features);
  MakeSettingsFolder();
  SettingItem* proof = ItmFindById(ctx_, kItmId_vdmActionProof);
  SettingItem* security = ItmFindById(ctx_, kItmId_vdmActionSecurity);
  ASSERT_NE(proof, nullptr);
  ASSERT_NE(security, nullptr);
  for (uint32_t id = kItmId_vdmActionSecurity; id <= kItmId_vdmActionPrintAndSave; ++id) {
    Store(id, 0);
  }
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  const WCHAR* section = proof->section ? proof->section : kPrinter;
  auto stored_word = [&] { return GetPrivateProfileIntW(section, u"vdmAction", -1, ini); };
  auto settings_word = [&] {
    const uint8_t* p = ItmGetItemAddress(ctx_, security);
    return static_cast<int>(p[0] | p[1] << 8);
  };

  ASSERT_EQ(Set(30, 1), 1);
  EXPECT_EQ(stored_word(), settings_word());
  ASSERT_EQ(Set(31, 1), 1);
  EXPECT_EQ(stored_word(), settings_word());
  ASSERT_EQ(Set(30, 0), 1);
  // Only item 31's bit is left: the store holds what the last set wrote, not a merge of keys.
  EXPECT_EQ(Stored(kItmId_vdmActionSecurity), 1u);
  EXPECT_EQ(stored_word(), settings_word());
  EXPECT_EQ(GetPrivateProfileIntW(section, proof->key, -1, ini), -1);
  EXPECT_EQ(GetPrivateProfileIntW(section, security->key, -1, ini), -1);
}

TEST_F(ApiSetSimpleTest, BinderyActionNeedsTheCompanionApplication) {
  ReopenWithModel(BooleanFeature("QLX_IDC_ACTION_CHOICE_ACTIONMARGE", false));
  MakeSettingsFolder();
  // The test machine has no job-binding application installed.
  EXPECT_EQ(Set(29, 1), -1);
  EXPECT_EQ(Stored(kItmId_vdmActionMarge), 0u);
}

}  // namespace
}  // namespace api_test
