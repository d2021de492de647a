// The shipped lists (custom sizes, stamps, printer information, switches) copied from the
// driver's defaults ini into the settings ini, the default file's custom sizes, the shipped
// ini's install mark, and the repair of damaged lists.
#include <chrono>
#include <cstring>
#include <filesystem>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/stg_stamps.h"
#include "tests/install/install_fixture.h"

namespace {

using install_test::InstallTest;

// ShipTwelveStamps copies exactly these keys, and the tests take them as what a complete stamp
// holds. A key the repair asks for but absent here would make the shipped copies look broken.
constexpr const WCHAR* kStampKeys[] = {
    u"vdmWmKind",      u"wdmWmOpaque",    u"wdmWmUnit",      u"wdmWmDensity",
    u"wdmWmEffect",    u"wdmWmPosi",      u"wdmWmPosiTile",  u"wdmWmPage",
    u"wdmWmStartPage", u"wdmWmEndPage",   u"wdmWmAngle",     u"vdmWmID",
    u"wdmWmFontName",  u"wdmWmFontPoint", u"wdmWmColor",     u"wdmWmColorR",
    u"wdmWmColorG",    u"wdmWmColorB",    u"wdmWmFontStyle", u"wdmWmFontScale",
    u"wdmWmChar",      u"wdmWmImage",     u"wdmWmCharName",  u"wdmWmImageName",
    u"wdmWmFont",      u"wdmWMPrinterStamp2PlanePrint", u"wdmWMFuncSelectOrder"};

class ShippedListsTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SettingsIni(), DataFolder() + u"\\QX19D170.ini");
  }
  // Shipped stamps 0-11 ("S<i>" from 3 on, copies of the shipped stamp 2), each with every key
  // a sound stamp has.
  void ShipTwelveStamps() {
    for (int i = 0; i < 12; ++i) {
      WCHAR section[16], text[8];
      VxpFormatW(section, 16, u"Stamp%dus", i);
      if (i >= 3) {
        VxpFormatW(text, 8, u"S%d", i);
        for (const WCHAR* key : kStampKeys)
          Write(DriverIni(), section, key, Read(DriverIni(), u"Stamp2us", key).c_str());
        Write(DriverIni(), section, u"wdmWmChar", text);
      }
    }
  }
  // With the file gone there is no list version to compare, so the copy brings over the full lists
  // and then applies the default file's sizes.
  void FreshSettingsIni() {
    DeleteFileW(SettingsIni().c_str());
    ASSERT_EQ(InstCopyDriverIniLists(printer_, 0, 0, ctx_), 1);
  }
  std::u16string Settings(const WCHAR* section, const WCHAR* key) {
    return Read(SettingsIni(), section, key);
  }
  std::vector<uint8_t> SettingsBuffer() {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
};

TEST_F(ShippedListsTest, MissingSettingsIniGetsEveryList) {
  RecordEvents();
  DeleteFileW(SettingsIni().c_str());
  ASSERT_EQ(InstCopyDriverIniLists(printer_, 0, 0, ctx_), 1);
  EXPECT_EQ(Settings(u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Settings(u"us", u"StampCount"), u"3");
  EXPECT_EQ(Settings(u"FreeSize0us", u"wdmFreeSizeName"), u"Statement");
  EXPECT_EQ(Settings(u"FreeSize0us", u"wdmFreeSizeWidth"), u"6614");
  EXPECT_EQ(Settings(u"FreeSize9us", u"VstVersion"), u"322");
  for (const WCHAR* key : kStampKeys) {
    SCOPED_TRACE(std::string(key, key + std::char_traits<char16_t>::length(key)));
    EXPECT_TRUE(HasKey(SettingsIni(), u"Stamp2us", key));
  }
  EXPECT_EQ(Settings(u"Stamp1us", u"wdmWmChar"), u"DRAFT");
  EXPECT_EQ(Settings(u"PrinterInformation", u"NORVANEINFO"),
            Read(DriverIni(), u"PrinterInformation", u"NORVANEINFO"));
  EXPECT_NE(Settings(u"PrinterInformation", u"NORVANEINFO"), u"");
  for (const WCHAR* key :
       {u"bIsBIDISupportForVRAXModel", u"bIsBIDISupportForVRAXFont", u"bIsBIDISupportForVRAX"})
    EXPECT_TRUE(HasKey(SettingsIni(), u"us", key));
  // The whole call raises one event, not one per list. Flag 0 goes with lists that were copied;
  // ListVersionDecidesTheCopy shows flag 1 where the existing list was kept.
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].code, kUcfEvLanguageSectionCopied);
  EXPECT_EQ(Events()[0].flag, 0u);
  EXPECT_EQ(Events()[0].first, DriverIni());
  EXPECT_EQ(Events()[0].second, SettingsIni());
}

TEST_F(ShippedListsTest, ListVersionDecidesTheCopy) {
  struct Case {
    const WCHAR* version;   // null: no list version in the settings ini
    const WCHAR* count_after;
    uint64_t flag;
  };
  // The planted count 4 tells the outcomes apart, as the shipped list has 10. Version 321 is
  // recent enough to keep the list, 222 is outdated, and a missing version counts as outdated too.
  const Case kCases[] = {{u"321", u"4", 1}, {u"222", u"10", 0}, {nullptr, u"10", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version ? "with a version" : "without a version");
    DeleteFileW(SettingsIni().c_str());
    Write(SettingsIni(), u"us", u"FreeSizeCount", u"4");
    if (c.version) Write(SettingsIni(), u"us", u"VstVersion", c.version);
    int missing = 0;
    // The answer is 1 for outdated, the reverse of the event flag. The missing output separates an
    // absent version from an old one, which the return value cannot do.
    EXPECT_EQ(InstIsListVersionOutdated(SettingsIni().c_str(), DriverIni().c_str(), &missing,
                                        ctx_),
              c.flag == 1 ? 0 : 1);
    EXPECT_EQ(missing, c.version ? 0 : 1);
    RecordEvents();
    install_test::SeenEvents().clear();
    ASSERT_EQ(InstCopyDriverIniLists(printer_, 0, 0, ctx_), 1);
    EXPECT_EQ(Settings(u"us", u"FreeSizeCount"), c.count_after);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].flag, c.flag);
  }
}

TEST_F(ShippedListsTest, VersionRefreshCopiesOnlyTheVersion) {
  Write(DriverIni(), u"us", u"VstVersion", u"322");
  DeleteFileW(SettingsIni().c_str());
  // The third argument, 1, asks for a version refresh: VstVersion comes over but the list count
  // does not. The printer information is copied in this mode too.
  ASSERT_EQ(InstCopyShippedLists(printer_, 0, 1, ctx_), 1);
  EXPECT_EQ(Settings(u"us", u"VstVersion"), u"322");
  EXPECT_FALSE(HasKey(SettingsIni(), u"us", u"FreeSizeCount"));
  EXPECT_NE(Settings(u"PrinterInformation", u"NORVANEINFO"), u"");
}

TEST_F(ShippedListsTest, ShippedFileKeepsItsTime) {
  // The default file's sizes and the install mark belong to the same step,
  // InstApplyDefaultFileFreeSizes. This width, read back below, shows that the step ran within the
  // copy.
  Write(DriverDirectory() + u"\\QX19V172.vsb", u"FreeSize1us", u"wdmFreeSizeWidth", u"5000");
  const auto shipped = machine_.Map(DriverIni().c_str());
  // Whole seconds, years back: exact in the platform's file times.
  const std::filesystem::file_time_type old_time = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 9000));
  std::filesystem::last_write_time(shipped, old_time);
  DeleteFileW(SettingsIni().c_str());
  ASSERT_EQ(InstCopyDriverIniLists(printer_, 0, 0, ctx_), 1);
  EXPECT_EQ(Read(DriverIni(), u"BatchInstallDone", u"BatchInstallDone"), u"1");
  // Writing the mark changes the shipped file, so its earlier time has to be put back afterwards.
  EXPECT_EQ(std::filesystem::last_write_time(shipped), old_time);
  EXPECT_EQ(Settings(u"FreeSize1us", u"wdmFreeSizeWidth"), u"5000");

  // The mark makes the later version refresh of a printer without a context do nothing.
  const std::string before = Bytes(SettingsIni());
  // A new shipped version gives the refresh something to copy: if the mark were ignored, 399 would
  // reach the settings ini and its bytes would differ. The edit also moves the file's time, hence
  // the second last_write_time.
  Write(DriverIni(), u"us", u"VstVersion", u"399");
  std::filesystem::last_write_time(shipped, old_time);
  EXPECT_EQ(InstCopyDriverIniLists(printer_, 0, 1, nullptr), 1);
  EXPECT_TRUE(Bytes(SettingsIni()) == before) << "the version refresh copied again";
}

TEST_F(ShippedListsTest, WithoutAContextAPrinterGetsItsOwn) {
  DeleteFileW(SettingsIni().c_str());
  ASSERT_EQ(InstCopyDriverIniLists(printer_, 0, 0, nullptr), 1);
  EXPECT_EQ(Settings(u"us", u"FreeSizeCount"), u"10");
  // A released context can remain in the cache, so the cache is purged before the count is taken.
  EnvPurgeContextCache(1);
  EXPECT_EQ(Live(), 1) << "the copy's own context was not released";   // ctx_ stays
}

// The profile functions create a missing file when they write a key, so the mark needs a check
// that the file exists. The call still returns 1.
TEST_F(ShippedListsTest, MissingShippedIniIsNotCreatedByTheMark) {
  const std::u16string gone = DataFolder() + u"\\gone.ini";
  EXPECT_EQ(InstApplyDefaultFileFreeSizes(SettingsIni().c_str(), gone.c_str(), ctx_), 1);
  EXPECT_FALSE(Exists(gone));
}

TEST_F(ShippedListsTest, DefaultFileSizesOverride) {
  const std::u16string defaults = DriverDirectory() + u"\\QX19V172.vsb";
  Write(defaults, u"FreeSize0us", u"wdmFreeSizeWidth", u"7000");
  // An empty value does not override: the width becomes 7000 while the name stays Statement. Both
  // writes must come before FreshSettingsIni, whose copy applies them.
  Write(defaults, u"FreeSize0us", u"wdmFreeSizeName", u"");
  FreshSettingsIni();
  EXPECT_EQ(Settings(u"FreeSize0us", u"wdmFreeSizeWidth"), u"7000");
  EXPECT_EQ(Settings(u"FreeSize0us", u"wdmFreeSizeName"), u"Statement");

  // Without a default settings file nothing is overridden and nothing is marked.
  Write(DriverIni(), u"us", u"DefaultVst", nullptr);
  // The copy made by FreshSettingsIni has already set the mark. It is removed so that the last
  // check sees only what the next call writes.
  Write(DriverIni(), u"BatchInstallDone", nullptr, nullptr);
  EXPECT_EQ(InstApplyDefaultFileFreeSizes(SettingsIni().c_str(), DriverIni().c_str(), ctx_), 0);
  EXPECT_FALSE(HasKey(DriverIni(), u"BatchInstallDone", u"BatchInstallDone"));
}

TEST(StampKeyTest, KindDecidesWhichKeysMatter) {
  struct Case {
    uint32_t item, kind;
    int matters;
  };
  // Kind 1 is a text stamp and kind 2 an image stamp, so wdmWmChar is needed for the first and
  // wdmWmImage for the second. The kind key counts even when the kind is 0, and the font name
  // counts for an image stamp as well.
  const Case kCases[] = {{kItmId_wdmWmChar, 1, 1},     {kItmId_wdmWmChar, 2, 0},
                         {kItmId_wdmWmImage, 2, 1},    {kItmId_wdmWmImageName, 1, 0},
                         {kItmId_wdmWmCharName, 1, 1}, {kItmId_vdmWmKind, 0, 1},
                         {kItmId_wdmWmFontName, 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(InstStampKeyMatters(c.item, c.kind), c.matters);
  }
}

TEST_F(ShippedListsTest, RepairRules) {
  ShipTwelveStamps();
  // Damage: up to three writes into the settings ini (a null value deletes the key).
  struct Change {
    const WCHAR* section;
    const WCHAR* key;
    const WCHAR* value;
  };
  struct Case {
    const char* name;
    Change damage[3];
    bool repaired;
  };
  // Only the loss of a needed key leads to a rebuild: an empty size name or a text stamp without
  // an image still counts as sound. Changing stamp 1 to an image stamp is what turns the absent
  // image name into damage.
  const Case kCases[] = {
      {"size without a user name", {{u"FreeSize3us", u"wdmFreeSizeName", u""}}, false},
      {"size without a width", {{u"FreeSize3us", u"wdmFreeSizeWidth", nullptr}}, true},
      {"text stamp without an image", {{u"Stamp1us", u"wdmWmImage", nullptr}}, false},
      {"image stamp without an image name",
       {{u"Stamp1us", u"vdmWmKind", u"2"},
        {u"Stamp1us", u"wdmWmImage", u"logo.bmp"},
        {u"Stamp1us", u"wdmWmImageName", nullptr}},
       true},
      {"shorter list with a broken stamp", {{u"Stamp4us", u"wdmWmAngle", nullptr}}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Ten stamps reach the settings ini before the shipped count rises to 12, so each row starts
    // with a shorter but sound list. The first repair must leave it alone: length by itself is no
    // reason to rebuild.
    Write(DriverIni(), u"us", u"StampCount", u"10");
    FreshSettingsIni();
    Write(DriverIni(), u"us", u"StampCount", u"12");
    const std::vector<uint8_t> settings = SettingsBuffer();
    const std::string before = Bytes(SettingsIni());
    ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
    ASSERT_TRUE(Bytes(SettingsIni()) == before) << "a sound list was rebuilt";

    // Rows with fewer than three writes leave the rest of the array zeroed, and a null section
    // marks those unused places.
    for (const Change& change : c.damage)
      if (change.section) Write(SettingsIni(), change.section, change.key, change.value);
    const std::string damaged = Bytes(SettingsIni());
    ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
    // The repair works through the same context, so the settings in use must hold the same bytes
    // afterwards, whether or not a list was rebuilt.
    EXPECT_EQ(SettingsBuffer(), settings) << "the repair changed the settings";
    if (!c.repaired) {
      EXPECT_TRUE(Bytes(SettingsIni()) == damaged) << "rebuilt";
      continue;
    }
    EXPECT_FALSE(Bytes(SettingsIni()) == damaged) << "not rebuilt";
  }
  // The last row's list grew to the shipped length.
  EXPECT_EQ(Settings(u"us", u"StampCount"), u"12");
  // The settings ini had received only stamps 0 to 9, so the texts of 10 and 11 can come only from
  // the driver ini.
  EXPECT_EQ(Settings(u"Stamp10us", u"wdmWmChar"), u"S10");
  EXPECT_EQ(Settings(u"Stamp11us", u"wdmWmChar"), u"S11");
  // The shipped copy has stamp 2's ID, since that key is copied too; 11 shows that the rebuild
  // numbers an entry by its place in the list.
  EXPECT_EQ(Settings(u"Stamp11us", u"vdmWmID"), u"11");
  EXPECT_NE(Settings(u"Stamp4us", u"wdmWmAngle"), u"");
}

TEST_F(ShippedListsTest, RepairedEntriesTakeTheShippedValues) {
  ShipTwelveStamps();
  FreshSettingsIni();
  Write(SettingsIni(), u"FreeSize3us", u"wdmFreeSizeWidth", nullptr);
  ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
  EXPECT_EQ(Settings(u"FreeSize3us", u"wdmFreeSizeWidth"),
            Read(DriverIni(), u"FreeSize3us", u"wdmFreeSizeWidth"));

  // These writes turn stamp 1 into an image stamp that lacks its image name, the same damage as in
  // RepairRules. The rebuild must fill the gap without resetting the entry, so logo.bmp has to
  // survive.
  Write(SettingsIni(), u"Stamp1us", u"vdmWmKind", u"2");
  Write(SettingsIni(), u"Stamp1us", u"wdmWmImage", u"logo.bmp");
  Write(SettingsIni(), u"Stamp1us", u"wdmWmImageName", nullptr);
  ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
  // Every key of a sound stamp: the store writes them all.
  for (const WCHAR* key : kStampKeys) {
    SCOPED_TRACE(std::string(key, key + std::char_traits<char16_t>::length(key)));
    EXPECT_TRUE(HasKey(SettingsIni(), u"Stamp1us", key));
  }
  EXPECT_EQ(Settings(u"Stamp1us", u"wdmWmImage"), u"logo.bmp");   // the entry's own value
  EXPECT_EQ(Settings(u"Stamp1us", u"vdmWmID"), u"1");
}

// The shipped stamps carry every key the repair asks for, and so does a stamp the store saves:
// the repair at each install event and rename leaves the settings ini byte for byte alone.
TEST_F(ShippedListsTest, RepairOnAFreshInstallLeavesTheFileAsItWas) {
  FreshSettingsIni();
  // With no stamps in the list, the comparison of bytes below would pass without testing a stamp.
  ASSERT_GT(StgGetStampCount(ctx_), 0);
  const std::string fresh = Bytes(SettingsIni());
  ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
  EXPECT_TRUE(Bytes(SettingsIni()) == fresh) << "a fresh install's lists were rebuilt";

  // A save goes through the current settings: the stamp is selected, one item is changed, and
  // StgSaveStamp writes the result to Stamp1us. The repair must then find that section complete.
  StgSelectStamp(ctx_, 1);
  ItmSetValue(ctx_, kItmId_wdmWMPrinterStamp2PlanePrint, 1);
  ASSERT_EQ(StgSaveStamp(ctx_, 1), 1);
  EXPECT_EQ(Settings(u"Stamp1us", u"wdmWMPrinterStamp2PlanePrint"), u"1");
  const std::string saved = Bytes(SettingsIni());
  ASSERT_EQ(InstRepairStampAndSizeLists(ctx_), 1);
  EXPECT_TRUE(Bytes(SettingsIni()) == saved) << "a saved stamp made the list look broken";
}

}  // namespace
