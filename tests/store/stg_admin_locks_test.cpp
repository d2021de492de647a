// The administrator's locks: the order and stop rule of applying locked values, storing them,
// the lock-bit bytes, option locks (model rule over lock item), the locked defaults that every
// user can read (never a secret in them, none kept after reading), the permissions file and
// the user's lock-enabled value.
#include "common/store/stg_admin_locks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/store/context_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/errors.h"
#include "vxp/profile.h"
#include "vxp/registry.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace {

using env_test::ContextTest;

// Reads a value's raw bytes in two calls, the first for the size. A missing value, a failed read
// and a value of zero bytes come back empty alike; the tests use this to check that nothing was
// published.
std::vector<uint8_t> ReadRaw(HANDLE printer, const WCHAR* name) {
  DWORD needed = 0, type = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
  std::vector<uint8_t> data(needed);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data.data(), needed, &needed) !=
      ERROR_SUCCESS) {
    data.clear();
  }
  return data;
}

// Stores the number as four raw REG_BINARY bytes, the form in which the tests supply the locked
// values.
void PutU32(HANDLE printer, const WCHAR* name, uint32_t value) {
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY,
                            reinterpret_cast<BYTE*>(&value), sizeof value),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// Gives each test a full driver context for the sample printer and releases it afterwards. Get and
// Set work on the context's items, not on printer data, so a test can tell the two stores apart.
class LocksTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ctx_->work->printerDefaultSettings, nullptr);
  }
  void TearDown() override {
    // Some tests end with the spooler still refusing writes. The refusal is lifted first, so that
    // the clean-up runs with writes allowed again.
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    ContextTest::TearDown();
  }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  void Set(uint32_t id, uint64_t v) { ItmSetValue(ctx_, id, v); }

  DriverContext* ctx_ = nullptr;
};

// ---- Apply and store ----

int g_lockRefreshRuns = 0;
// Counts lock refreshes and ignores the other function numbers that the module is called with; 0
// is returned in either case.
int CountLockRefresh(DriverContext*, uint16_t number, void*) {
  if (number == kUcfFuncLockRefresh) ++g_lockRefreshRuns;
  return 0;
}

// Ties a lock bit to the printer data value that holds its setting. A bit can own several values:
// the NupKind bit appears twice in the table, with LockNUPPOSTKindData and with LockNUPTypeData.
struct LockedCase {
  uint32_t lockBit;
  const WCHAR* name;
  uint32_t value;
};
// Every lock on, each value different from the sample printer's defaults.
const LockedCase kAllLocked[] = {
    {kItmId_vdmLock000InfoBitTray, u"LockTrayData", 7},
    {kItmId_vdmLock000InfoBitMedia, u"LockMediaData", 280},
    {kItmId_vdmLock000InfoBitPrintType, u"LockPrnMethodData", 5},
    {kItmId_vdmLock001InfoBitColor, u"LockColorData", 1},
    {kItmId_vdmLock000InfoBitNupKind, u"LockNUPPOSTKindData", 2},
    {kItmId_vdmLock000InfoBitNupKind, u"LockNUPTypeData", 33},
    {kItmId_vdmLock000InfoBitDuplex, u"LockDuplexTypeData", 17},
};

class ApplyTest : public LocksTest {
 protected:
  void SetUp() override {
    LocksTest::SetUp();
    // The modules that the context already has are ended first, so that the counting module is the
    // one to receive the refresh.
    UiTermUcfModules(ctx_);
    // Static, because the module is called from the test body after SetUp has returned.
    static const UcfModule kModule = {0, nullptr, CountLockRefresh, PgNoControlHandler, nullptr};
    UiInitUcfModulesFrom(ctx_, &kModule, 1);
    // The counter is global and outlives a test; it is cleared after the modules are set up, so
    // only calls from here on count.
    g_lockRefreshRuns = 0;
    for (const LockedCase& c : kAllLocked) {
      Set(c.lockBit, 1);
      PutU32(printer_, c.name, c.value);
    }
    // The resolution lock takes its value from another item of the context,
    // vdmLockDstResolutionBoth, and not from printer data, so no value is stored for it.
    Set(kItmId_vdmLock000InfoBitResolution, 1);
    Set(kItmId_vdmLockDstResolutionBoth, 3);
    // Switches off, so turning them on shows.
    Set(kItmId_vdmFuncSelectNup, 0);
    Set(kItmId_vdmFuncSelectDuplex, 0);
  }
};

TEST_F(ApplyTest, EveryLockOnSetsItsItemsThenRefreshesTheLocks) {
  ASSERT_EQ(StgApplyLockedValues(printer_, ctx_), 1);
  // Some locks set more than the item they are named for: the print method goes to vdmPrnMethod
  // and vdmLockPrnMethod, and the NupKind and duplex locks also turn on their vdmFuncSelect
  // switches, which setup had turned off.
  struct {
    uint32_t id;
    uint64_t value;
  } expected[] = {
      {kItmId_dmDefaultSource, 7}, {kItmId_vdmMediaType, 280},    {kItmId_vdmPrnMethod, 5},
      {kItmId_vdmLockPrnMethod, 5}, {kItmId_dmColor, 1},          {kItmId_vdmFuncSelectNup, 1},
      {kItmId_vdmNUPPOSTKind, 2},   {kItmId_vdmNUPType, 33},       {kItmId_vdmFuncSelectDuplex, 1},
      {kItmId_vdmDuplexType, 17},   {kItmId_vdmDstResolutionBoth, 3},
  };
  for (const auto& e : expected) EXPECT_EQ(Get(e.id), e.value) << "item " << e.id;
  EXPECT_EQ(g_lockRefreshRuns, 1);
}

TEST_F(ApplyTest, AMissingValueStopsTheWalkAndKeepsWhatWasApplied) {
  // The tray and print method come before the colour in the walk; the NUP items, duplex and
  // resolution come after it. With the colour value gone, the first two stay applied and the rest
  // must keep their old values.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockColorData"));
  // A value whose lock is off is never applied, even when it is stored.
  Set(kItmId_vdmLock000InfoBitMedia, 0);
  // Besides the items after the stop, the list holds the media type, which is skipped for its own
  // reason: its lock is off though its value 280 is stored.
  const uint32_t later[] = {kItmId_dmColor,          kItmId_vdmFuncSelectNup,
                            kItmId_vdmNUPPOSTKind,   kItmId_vdmNUPType,
                            kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType,
                            kItmId_vdmDstResolutionBoth, kItmId_vdmMediaType};
  std::vector<uint64_t> before;
  for (uint32_t id : later) before.push_back(Get(id));

  EXPECT_EQ(StgApplyLockedValues(printer_, ctx_), 0);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), 7u);
  EXPECT_EQ(Get(kItmId_vdmPrnMethod), 5u);
  EXPECT_EQ(Get(kItmId_vdmLockPrnMethod), 5u);
  for (size_t i = 0; i < std::size(later); ++i) {
    EXPECT_EQ(Get(later[i]), before[i]) << "item " << later[i];
  }
  EXPECT_EQ(g_lockRefreshRuns, 0);
}

TEST_F(LocksTest, StoreWritesTheStoredItemOfEveryLockOn) {
  for (const LockedCase& c : kAllLocked) Set(c.lockBit, 1);
  Set(kItmId_dmDefaultSource, 7);
  Set(kItmId_vdmMediaType, 280);
  Set(kItmId_vdmPrnMethod, 4);  // not stored: the locked print method is
  Set(kItmId_vdmLockPrnMethod, 5);
  Set(kItmId_dmColor, 1);
  Set(kItmId_vdmNUPPOSTKind, 2);
  Set(kItmId_vdmNUPType, 33);
  Set(kItmId_vdmDuplexType, 17);
  ASSERT_EQ(StgStoreLockedValues(printer_, ctx_), 1);
  for (const LockedCase& c : kAllLocked) {
    std::vector<uint8_t> raw = ReadRaw(printer_, c.name);
    ASSERT_EQ(raw.size(), 4u) << "value " << std::string(c.name, c.name + 4);
    uint32_t value = 0;
    std::memcpy(&value, raw.data(), 4);
    EXPECT_EQ(value, c.value);
  }

  VxpSetPrinterDataRefused(kPrinter, TRUE);
  EXPECT_EQ(StgStoreLockedValues(printer_, ctx_), 0);
}

TEST_F(LocksTest, LockBitBytesComeStraightFromPrinterData) {
  uint8_t b0 = 0x5A, b1 = 0x81;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"vdmLock000InfoBit"), REG_BINARY, &b0, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"vdmLock001InfoBit"), REG_BINARY, &b1, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  // An id is accepted when it is the one that stands for a whole byte: vdmLock000InfoBitDefault
  // for the first and vdmLock001InfoBitColor for the second. The tray bit is only a member of the
  // first byte, so it is refused and the output keeps its 0.
  struct {
    uint32_t id;
    int result;
    uint8_t byte;
  } cases[] = {
      {kItmId_vdmLock000InfoBitDefault, 1, 0x5A},
      {kItmId_vdmLock001InfoBitColor, 1, 0x81},
      {kItmId_vdmLock000InfoBitTray, 0, 0},  // a member, not a group
  };
  for (const auto& c : cases) {
    uint8_t byte = 0;
    EXPECT_EQ(StgReadLockBitByte(printer_, &byte, c.id), c.result) << c.id;
    EXPECT_EQ(byte, c.byte) << c.id;
  }
  EXPECT_EQ(StgReadLockBitByte(printer_, nullptr, kItmId_vdmLock000InfoBitDefault), 0);
}

// ---- Option locks ----

TEST(OptionLockTest, ModelRuleFirstThenLockItem) {
  // Option 1A has its own LOCK rule (five copies), the feature's is "finisher off"; OFF has
  // an entry without rules, 2L none: both take the feature's. Colour has no record.
  std::unique_ptr<eval_test::ModelContext> model(eval_test::NewStapleModel());
  eval_test::ModelContext& m = *model;
  const FeatureNode* staple = m.Node("QLX_IDC_FINISH_CHOICE_STAPLETYPE");
  const FeatureNode* color = m.Node("QLX_IDC_PRESET_CHOICE_COLOR");  // no Exclusive record
  ASSERT_NE(staple, nullptr);
  ASSERT_NE(color, nullptr);
  const uint16_t oneA = eval_test::OptionOf("IDB_E_STP_1_A_P");
  const uint16_t off = eval_test::OptionOf("IDB_E_STP_OFF_P");
  const uint16_t twoL = eval_test::OptionOf("IDB_E_STP_2L_P");
  const auto tray = static_cast<int16_t>(kItmId_vdmLock000InfoBitTray);
  // Each row gives the control's node, option, lock flag and lock item, then the three model
  // values, then the expected answer. At 5 copies the rule of option 1A holds. At 4 copies it
  // fails, and the answer is 0 even with finisher 0, where the feature's rule would hold: an
  // option's own rule is final. OFF and 2L have none, so for them finisher 0 gives 1.
  struct Case {
    const char* what;
    const FeatureNode* node;
    uint16_t option;
    uint16_t lockFlag;
    int16_t lockItem;
    uint32_t copies, finisher, trayLock;
    int locked;
  } cases[] = {
      {"no lock flag", staple, oneA, 0, tray, 5, 0, 1, 0},
      {"option rule holds", staple, oneA, 1, 0, 5, 1, 0, 1},
      {"option rule fails, feature rule not asked", staple, oneA, 1, 0, 4, 0, 0, 0},
      {"option rule fails, lock item not asked", staple, oneA, 1, tray, 4, 1, 1, 0},
      {"entry without rule: feature rule holds", staple, off, 1, 0, 4, 0, 0, 1},
      {"entry without rule: feature rule fails", staple, off, 1, 0, 5, 1, 0, 0},
      {"no entry: feature rule holds", staple, twoL, 1, 0, 4, 0, 0, 1},
      {"no node: lock item on", nullptr, oneA, 1, tray, 5, 1, 1, 1},
      {"no node: lock item off", nullptr, oneA, 1, tray, 5, 1, 0, 0},
      {"no node, no lock item", nullptr, oneA, 1, 0, 5, 1, 1, 0},
      {"no record: lock item on", color, 0, 1, tray, 5, 1, 1, 1},
  };
  for (const Case& c : cases) {
    m.Set(mdl_test::ItemOf("QLX_IDC_PRESET_EDIT_COPIES"), c.copies);
    m.Set(mdl_test::ItemOf("QLX_OptionFinMF"), c.finisher);
    m.Set(kItmId_vdmLock000InfoBitTray, c.trayLock);
    ControlDesc control{};
    control.feature = c.node;
    control.controlId = c.option;
    control.lockMessageId = c.lockFlag;
    control.lockItemId = c.lockItem;
    EXPECT_EQ(StgIsOptionLocked(&m.ctx, &control), c.locked) << c.what;
  }
  EXPECT_EQ(StgIsOptionLocked(&m.ctx, nullptr), 0);
}

// ---- Locked defaults ----

// Stores text into an item of a raw settings image, ANSI or UTF-16 by the item's type.
void PutText(DriverContext* ctx, uint8_t* settings, uint32_t id, const std::string& text) {
  SettingItem* row = ItmFindById(ctx, id);
  ASSERT_NE(row, nullptr) << id;
  // The address lies in the image that was passed in, which need not be the context's own; the
  // context only supplies the item's description.
  uint8_t* at = DmGetItemAddress(settings, row);
  ASSERT_NE(at, nullptr) << id;
  const uint32_t size = ItmDescSize(row->descriptor);
  const uint32_t type = ItmDescType(row->descriptor);
  // Clearing the field first removes any longer old text and provides the terminator; the copies
  // below stop one character short of the field for that reason.
  std::memset(at, 0, size);
  if (type == kItmTypeWide || type == kItmTypeWideAlt) {
    std::u16string wide(text.begin(), text.end());
    std::memcpy(at, wide.data(), std::min<size_t>(size - 2, wide.size() * 2));
  } else {
    std::memcpy(at, text.data(), std::min<size_t>(size - 1, text.size()));
  }
}

// Searches the whole image for the text as ANSI and as UTF-16, at any byte offset, so a secret is
// found even outside its own field.
bool Contains(const std::vector<uint8_t>& raw, const std::string& text) {
  std::string ansi = text;
  std::u16string wide(text.begin(), text.end());
  auto has = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::search(raw.begin(), raw.end(), b, b + n) != raw.end();
  };
  return has(ansi.data(), ansi.size()) || has(wide.data(), wide.size() * 2);
}

const struct Secret {
  uint32_t id;
  const char* text;
} kSecrets[] = {
    {kItmId_vdmJOBPassword, "jobpw77"},
    {kItmId_wdmAuthenticationPassword, "authpw88"},
    {kItmId_wdmAuthenticationNetworkKey, "netkey99"},
    {kItmId_vdmUserCode, "12345678"},
    {kItmId_vdmLogCode, "87654321"},
};
const uint32_t kReferences[] = {kItmId_vdmFontTable, kItmId_vdmDeviceFont, kItmId_vdmOptionFont,
                                kItmId_vdmInstOptionFont, kItmId_vdmDeviceFontNum};

class LockDefaultTest : public LocksTest {
 protected:
  // The copy starts as the printer's settings, as printer initialisation makes it.
  void SetUp() override {
    LocksTest::SetUp();
    // Finding items in a raw image depends on a good area header, so a bad one is caught before
    // the copy is taken.
    ASSERT_TRUE(DmCheckAreaHeader(ctx_->settings));
    std::memcpy(Defaults(), ctx_->settings, kDmSettingsSize);
  }
  uint8_t* Defaults() { return ctx_->work->printerDefaultSettings; }
  void PlantSecrets(uint8_t* settings) {
    for (const Secret& s : kSecrets) PutText(ctx_, settings, s.id, s.text);
    for (uint32_t id : kReferences) {
      uint8_t* at = DmGetItemAddress(settings, ItmFindById(ctx_, id));
      ASSERT_NE(at, nullptr);
      // One non-zero byte is enough, since ExpectScrubbed compares the whole field with zeros.
      at[0] = 0x34;
    }
  }
  void ExpectScrubbed(uint8_t* settings) {
    std::vector<uint8_t> raw(settings, settings + kDmSettingsSize);
    for (const Secret& s : kSecrets) EXPECT_FALSE(Contains(raw, s.text)) << s.text;
    for (uint32_t id : kReferences) {
      SettingItem* row = ItmFindById(ctx_, id);
      const uint8_t* at = DmGetItemAddress(settings, row);
      std::vector<uint8_t> zero(ItmDescSize(row->descriptor), 0);
      EXPECT_EQ(std::memcmp(at, zero.data(), zero.size()), 0) << "item " << id;
    }
  }
};

TEST_F(LockDefaultTest, WrittenImageHoldsNoSecretAndTheCopyKeepsItsOwn) {
  PlantSecrets(Defaults());
  ItmSetPrinterDefaultValue(ctx_, kItmId_vdmUserID, 4242);  // not a secret: kept
  // The snapshot is taken with the secrets planted: the write has to scrub its own copy and leave
  // the context's untouched.
  std::vector<uint8_t> before(Defaults(), Defaults() + kDmSettingsSize);

  ASSERT_EQ(StgWriteLockDefaultData(printer_, ctx_), 1);
  std::vector<uint8_t> raw = ReadRaw(printer_, u"LockDefaultData");
  ASSERT_EQ(raw.size(), kDmSettingsSize);
  ExpectScrubbed(raw.data());
  EXPECT_TRUE(DmCheckAreaHeader(raw.data()));
  EXPECT_EQ(std::memcmp(raw.data(), before.data(), 64), 0);  // the header as it was
  EXPECT_EQ(before, std::vector<uint8_t>(Defaults(), Defaults() + kDmSettingsSize));

  // A copy whose fields cannot be found is never published.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData")),
            static_cast<DWORD>(ERROR_SUCCESS));
  // XOR with 0xFF spoils one byte of the tag, and the same XOR below restores it. The value was
  // deleted first, so an empty read afterwards proves that nothing was written.
  Defaults()[kDmOffPrivTag] ^= 0xFF;
  EXPECT_EQ(StgWriteLockDefaultData(printer_, ctx_), 0);
  EXPECT_TRUE(ReadRaw(printer_, u"LockDefaultData").empty());
  Defaults()[kDmOffPrivTag] ^= 0xFF;

  VxpSetPrinterDataRefused(kPrinter, TRUE);
  EXPECT_EQ(StgWriteLockDefaultData(printer_, ctx_), 0);
}

TEST_F(LockDefaultTest, ReadingKeepsNoSecretOfTheStoredImage) {
  // An image written by an older driver, secrets and all.
  std::vector<uint8_t> planted(Defaults(), Defaults() + kDmSettingsSize);
  PlantSecrets(planted.data());
  SettingItem* color = ItmFindById(ctx_, kItmId_dmColor);
  const uint64_t color_before = ItmGetItemPrinterDefaultValue(ctx_, color);
  // Picks a colour that differs from the current one: 2 becomes 1, anything else becomes 2.
  // Without a difference the test could not tell that the image was loaded.
  DmGetItemAddress(planted.data(), color)[0] = static_cast<uint8_t>(color_before == 2 ? 1 : 2);
  // Goes straight to the spooler, since StgWriteLockDefaultData would scrub the secrets before
  // storing them.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), REG_BINARY,
                            planted.data(), kDmSettingsSize),
            static_cast<DWORD>(ERROR_SUCCESS));

  ASSERT_EQ(StgReadLockDefaultData(printer_, ctx_), 1);
  EXPECT_NE(ItmGetItemPrinterDefaultValue(ctx_, color), color_before);  // the image was taken
  ExpectScrubbed(Defaults());
}

TEST_F(LockDefaultTest, ShortOrForeignImageLeavesTheCopyAlone) {
  std::vector<uint8_t> before(Defaults(), Defaults() + kDmSettingsSize);
  // Size and header are tested separately: 100 bytes are too short, the 0x41 image has the right
  // size but no header, and the last has a good header but 8 bytes too many. Extra bytes are
  // refused, not ignored.
  struct {
    const char* what;
    std::vector<uint8_t> value;
  } cases[] = {
      {"100 bytes", std::vector<uint8_t>(before.begin(), before.begin() + 100)},
      {"no area header", std::vector<uint8_t>(kDmSettingsSize, 0x41)},
      {"longer", [&] {
         std::vector<uint8_t> v = before;
         v.resize(kDmSettingsSize + 8, 0);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), REG_BINARY,
                              const_cast<uint8_t*>(c.value.data()),
                              static_cast<DWORD>(c.value.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(StgReadLockDefaultData(printer_, ctx_), 0) << c.what;
    EXPECT_EQ(before, std::vector<uint8_t>(Defaults(), Defaults() + kDmSettingsSize)) << c.what;
  }
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"));
  EXPECT_EQ(StgReadLockDefaultData(printer_, ctx_), 0);
}

// ---- Permissions ----

class PermissionsTest : public LocksTest {
 protected:
  void SetUp() override {
    LocksTest::SetUp();
    defaults_ = EnvGetDriverDirIniPath(ctx_);
    ASSERT_FALSE(defaults_.empty());
    DWORD size = 257;
    WCHAR user[257] = {};
    ASSERT_TRUE(GetUserNameW(user, &size));
    // One section per selector, each with its own Function8; Function1 is never taken (its
    // build feature is off).
    WriteSection(user, u"11");
    WriteSection(EnvGetDriverName(ctx_), u"22");
    WriteSection(kPrinter, u"33");
  }
  void WriteSection(const WCHAR* section, const WCHAR* value) {
    WritePrivateProfileStringW(section, u"Function8", value, kFile);
    WritePrivateProfileStringW(section, u"Function1", u"5", kFile);
  }
  // The printer's section of the defaults file names the permissions file; that file's Common
  // section then says which section holds the rights. Point sets the first step and Select the
  // second.
  void Point(const WCHAR* file) {
    WritePrivateProfileStringW(kPrinter, u"UserInfomationFile", file, defaults_.c_str());
  }
  void Select(const WCHAR* selector) {
    WritePrivateProfileStringW(u"Common", u"SectionName", selector, kFile);
  }
  static constexpr WCHAR kFile[] = u"C:\\permusers.ini";
  std::u16string defaults_;
};

TEST_F(PermissionsTest, SelectorPicksTheSectionAndAnyFailureClearsTheItems) {
  struct Case {
    const char* what;
    const WCHAR* file;
    const WCHAR* selector;
    uint64_t special8;
  } cases[] = {
      {"user", kFile, u"User", 11},
      {"user in upper case", kFile, u"USER", 11},
      {"driver", kFile, u"driver", 22},
      {"printer", kFile, u"Printer", 33},
      {"expanded drive", u"%SYSTEMDRIVE%\\permusers.ini", u"Printer", 33},
      {"unknown selector", kFile, u"Other", 0},
      {"empty selector", kFile, u"", 0},
      {"no file named", u"", u"Printer", 0},
      {"relative path", u"permusers.ini", u"Printer", 0},
      {"missing file", u"C:\\none.ini", u"Printer", 0},
  };
  for (const Case& c : cases) {
    Point(c.file);
    Select(c.selector);
    // The loop relies on the 16 ids being consecutive. Each item starts at 99, so one left alone
    // by a failed load would show up as 99 and not as the required 0.
    for (uint32_t id = kItmId_wdmSpecial1; id <= kItmId_wdmSpecial16; ++id) Set(id, 99);
    StgLoadFunctionPermissions(ctx_);
    for (uint32_t id = kItmId_wdmSpecial1; id <= kItmId_wdmSpecial16; ++id) {
      // Only wdmSpecial8 follows the chosen section, with 11, 22 or 33. wdmSpecial1 must be 0
      // although Function1 is 5 in each of the sections.
      EXPECT_EQ(Get(id), id == kItmId_wdmSpecial8 ? c.special8 : 0u) << c.what << " item " << id;
    }
  }
}

TEST_F(PermissionsTest, LockEnabledValueFromTheUsersKey) {
  constexpr WCHAR kKey[] = u"SOFTWARE\\NORVANE\\DRIVER\\SETTINGS";
  // The result tells whether the value was found, the state what it means: 1 gives 2, 0 gives 1,
  // and another number such as 7 gives 0. An absent value gives 0 for both.
  struct {
    bool present;
    DWORD value;
    int result;
    uint32_t state;
  } cases[] = {{true, 1, 1, 2}, {true, 0, 1, 1}, {true, 7, 1, 0}, {false, 0, 0, 0}};
  for (const auto& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (c.present) {
      RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), 4);
    } else {
      // The row before left 7 behind, so the value has to be removed to be absent.
      RegDeleteValueW(key, u"Enabled");
    }
    RegCloseKey(key);
    uint32_t state = 99;
    EXPECT_EQ(EnvReadLockEnabledValue(&state), c.result) << c.value;
    EXPECT_EQ(state, c.state) << c.value;
  }
  // This build has no lock-enabled state: wdmSpecial2 stays as it is.
  Set(kItmId_wdmSpecial2, 0);
  StgLoadLockEnabledState(ctx_);
  EXPECT_EQ(Get(kItmId_wdmSpecial2), 0u);
}

}  // namespace
