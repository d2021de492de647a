// The printer default section: its presence decided by the machine-id value alone, the rebuild
// of the printer-default copy and "LockDefaultData" from the locked defaults (re-validated), the
// current settings standing in on a fresh printer, and the caller's settings left as they were.
#include "common/store/stg_default_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"

#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_settings_file.h"
#include "tests/support/test_machine.h"
#include "tests/store/context_fixture.h"
#include "vxp/profile.h"
#include "vxp/spool.h"

namespace {

using env_test::OpenContextTest;

constexpr WCHAR kSection[] = u"Sample.DefaultSection";

class DefaultSectionTest : public OpenContextTest {
 protected:
  void SetUp() override {
    OpenContextTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(ctx_->work->printerDefaultSettings, nullptr);
    ASSERT_EQ(EnvCreateDirectory(u"C:\\_vrax"), 1);
    ini_ = EnvGetSettingsIniPath(ctx_);
  }
  uint8_t* Defaults() { return ctx_->work->printerDefaultSettings; }
  uint64_t Default(uint32_t id) {
    return ItmGetItemPrinterDefaultValue(ctx_, ItmFindById(ctx_, id));
  }
  // Stores "LockDefaultData" as the current settings with other copies and staple values, then
  // empties the context's copy so that only the stored value can bring them back.
  void StoreLocked(uint64_t copies, uint64_t staple) {
    std::memcpy(Defaults(), ctx_->settings, kDmSettingsSize);
    ItmSetPrinterDefaultValue(ctx_, kItmId_dmCopies, copies);
    ItmSetPrinterDefaultValue(ctx_, kItmId_vdmStapleType, staple);
    ASSERT_EQ(StgWriteLockDefaultData(printer_, ctx_), 1);
    std::memset(Defaults(), 0, kDmSettingsSize);
  }
  std::vector<uint8_t> Settings() {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + kDmSettingsSize);
  }

  const WCHAR* ini_ = nullptr;
};

TEST_F(DefaultSectionTest, PresenceIsTheMachineIdValue) {
  const struct {
    const char* what;
    const WCHAR* machine;  // null: no key
    int present;
  } kCases[] = {
      {"no section", nullptr, 0},
      {"empty machine id", u"", 0},
      {"machine id", u"144", 1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    WritePrivateProfileStringW(kSection, nullptr, nullptr, ini_);
    if (k.machine) {
      ASSERT_TRUE(WritePrivateProfileStringW(kSection, u"vdmMachineID", k.machine, ini_));
    }
    ASSERT_TRUE(WritePrivateProfileStringW(kSection, u"dmCopies", u"4", ini_));
    EXPECT_EQ(StgReadPrinterDefaults(ctx_), k.present);
    EXPECT_EQ(std::u16string(EnvGetPrinterName(ctx_)), u"Sample");
  }
}

// Without a section, the locked defaults become the printer's defaults, the device-mode items
// from vdmMachineID on re-validated (dmCopies lies before them and is taken as stored), and are
// stored back; a fresh printer (nothing locked) takes the current settings instead of an empty
// image. The caller's settings come back byte for byte.
TEST_F(DefaultSectionTest, RebuiltFromLockedDefaults) {
  constexpr uint64_t kRefusedStaple = 0xEE;  // no option of the model has this value
  ItmSetValue(ctx_, kItmId_vdmStapleType, kRefusedStaple);
  DmValidateField(kItmId_vdmStapleType, kRefusedStaple, ctx_);
  const uint64_t model_staple = ItmGetValue(ctx_, kItmId_vdmStapleType, nullptr);
  ASSERT_NE(model_staple, kRefusedStaple);
  const struct {
    const char* what;
    uint64_t lockedCopies;  // 0: no "LockDefaultData"
    uint64_t lockedStaple;
    uint64_t copies, staple;
  } kCases[] = {
      {"locked defaults taken", 7, model_staple, 7, model_staple},
      {"a value the model refuses is re-derived", 5000, kRefusedStaple, 5000, model_staple},
      {"nothing locked: the current settings stand in", 0, 0, 3, model_staple},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    WritePrivateProfileStringW(kSection, nullptr, nullptr, ini_);
    ItmSetValue(ctx_, kItmId_dmCopies, 3);
    if (k.lockedCopies) {
      StoreLocked(k.lockedCopies, k.lockedStaple);
    } else {
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"));
      std::memset(Defaults(), 0, kDmSettingsSize);
    }
    std::vector<uint8_t> before = Settings();

    ASSERT_EQ(StgEnsurePrinterDefaults(ctx_), 1);
    EXPECT_EQ(Settings(), before);
    EXPECT_TRUE(DmCheckAreaHeader(Defaults()));
    EXPECT_EQ(Default(kItmId_dmCopies), k.copies);
    EXPECT_EQ(Default(kItmId_vdmStapleType), k.staple);
    std::memset(Defaults(), 0, kDmSettingsSize);
    ASSERT_EQ(StgReadLockDefaultData(printer_, ctx_), 1);
    EXPECT_EQ(Default(kItmId_dmCopies), k.copies);
    EXPECT_EQ(Default(kItmId_vdmStapleType), k.staple);
  }
}

// A present section is the printer's defaults: the locked value does not replace it.
TEST_F(DefaultSectionTest, PresentSectionWinsOverLockedDefaults) {
  StoreLocked(9, ItmGetValue(ctx_, kItmId_vdmStapleType, nullptr));
  ASSERT_TRUE(WritePrivateProfileStringW(kSection, u"vdmMachineID", u"144", ini_));
  ItmSetValue(ctx_, kItmId_dmCopies, 3);
  ASSERT_EQ(StgEnsurePrinterDefaults(ctx_), 1);
  EXPECT_NE(Default(kItmId_dmCopies), 9u);
  std::memset(Defaults(), 0, kDmSettingsSize);
  ASSERT_EQ(StgReadLockDefaultData(printer_, ctx_), 1);
  EXPECT_NE(Default(kItmId_dmCopies), 9u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmCopies, nullptr), 3u);
}

// Every secret of the current settings (passwords, network keys, user codes) stays out of the
// default section of the shared settings ini and out of "LockDefaultData", which every user of
// the machine reads; the current settings keep them.
TEST_F(DefaultSectionTest, SecretsNeverReachTheSharedStores) {
  std::vector<uint32_t> ids(std::begin(kStgSecretItemIds), std::end(kStgSecretItemIds));
  for (uint32_t id : {kItmId_vdmUserCode, kItmId_wdmDllLogCode, kItmId_vdmLogCode,
                      kItmId_vdmDllLogCode})
    ids.push_back(id);
  struct Secret {
    uint32_t id;
    std::string text;
  };
  std::vector<Secret> secrets;
  for (uint32_t id : ids) {
    SettingItem* row = ItmFindById(ctx_, id);
    ASSERT_NE(row, nullptr) << id;
    // Short enough for every item, distinct from every other value in the files.
    std::string text = "Q" + std::to_string(id) + "Z";
    std::u16string wide(text.begin(), text.end());
    ASSERT_NE(ItmSetItemText(ctx_, row, wide.c_str()), nullptr) << id;
    WCHAR stored[64] = {};
    ASSERT_NE(ItmGetItemText(ctx_, row, stored, 64), nullptr) << id;
    ASSERT_EQ(std::u16string(stored), wide) << id << ": the item holds less than the test code";
    secrets.push_back({id, text});
  }
  const std::vector<uint8_t> before = Settings();

  WritePrivateProfileStringW(kSection, nullptr, nullptr, ini_);
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"));
  std::memset(Defaults(), 0, kDmSettingsSize);
  ASSERT_EQ(StgEnsurePrinterDefaults(ctx_), 1);
  ASSERT_EQ(StgWritePrinterDefaults(ctx_), 1);
  EXPECT_EQ(Settings(), before);

  const std::string file = vrax_test::TestMachine::ReadFile(machine_.Map(ini_));
  ASSERT_NE(file.find("[Sample.DefaultSection]"), std::string::npos);
  std::vector<uint8_t> locked(kDmSettingsSize);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), &type,
                            locked.data(), kDmSettingsSize, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::string blob(locked.begin(), locked.end());
  for (const Secret& secret : secrets) {
    SCOPED_TRACE(secret.id);
    EXPECT_EQ(file.find(secret.text), std::string::npos) << "in the settings ini";
    std::string wide;
    for (char c : secret.text) wide += std::string{c, '\0'};
    EXPECT_EQ(blob.find(secret.text), std::string::npos) << "in LockDefaultData";
    EXPECT_EQ(blob.find(wide), std::string::npos) << "in LockDefaultData";
  }
}

}  // namespace
