// The split of combined default preset and quality files into the single files the driver's
// default settings file lists, and the refresh of a printer's installed lists.
#include <cstring>

#include "common/items/dm_layout.h"
#include "tests/install/install_fixture.h"

namespace {

using install_test::InstallTest;

// Checks how combined preset and quality files are taken apart into single files, and how a
// printer's installed lists are refreshed. The fixture points the driver ini at a default settings
// file and fills one combined file for presets and one for quality; a test then chooses the
// targets with ListPresets and runs InstSplitDefaultFiles. A combined section's name is the target
// section followed by the target file, so "conditionuser0001.vsd" becomes [condition] in
// user0001.vsd. The refresh test uses the plain install fixture instead.
class SplitTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    Write(DriverIni(), u"us", u"DefaultVst", u"split.vsb");
    const std::u16string combo = DriverDirectory() + u"\\combo.ini";
    Write(combo, u"conditionuser0001.vsd", u"ConditionOption0_0", u"A");
    Write(combo, u"ususer0001.vsd", u"setname", u"One");
    Write(combo, u"disableuser0003.vsd", u"DisableOption0", u"B");
    Write(combo, u"ususer0003.vsd", u"setname", u"Three");
    // Targets that must be skipped have a section here too, so a missing output file is due to the
    // target's name and not to a missing source.
    Write(combo, u"usnoext", u"setname", u"Two");
    Write(combo, u"usevil.vsd", u"setname", u"Evil");
    Write(DriverDirectory() + u"\\qcombo.ini", u"usq1.vsq", u"qualityname", u"Q");
    Default(u"NumDefqualityfiles", u"1");
    // Entry 0 names the combined file and the targets start at 1; the count covers the targets
    // only.
    Default(u"Defqualityfiles0", u"qcombo.ini");
    Default(u"Defqualityfiles1", u"%sysdir%q1.vsq");
  }
  void Default(const WCHAR* key, const WCHAR* value) {
    Write(DriverDirectory() + u"\\split.vsb", u"us", key, value);
  }
  void ListPresets(std::initializer_list<const WCHAR*> files) {
    Default(u"Deficonfiles0", u"combo.ini");
    const std::string count = std::to_string(files.size());
    Default(u"NumDeficonfiles", std::u16string(count.begin(), count.end()).c_str());
    uint32_t i = 0;
    for (const WCHAR* file : files) {
      WCHAR key[32];
      // The increment comes first, so the targets get the keys 1 to n and entry 0 keeps the
      // combined file: three files give a count of 3 and the keys 1, 2 and 3.
      VxpFormatW(key, 32, u"Deficonfiles%u", ++i);
      Default(key, file);
    }
  }
};

TEST_F(SplitTest, CombinedFilesAreSplit) {
  ListPresets({u"%sysdir%user0001.vsd", u"%sysdir%noext", u"%sysdir%user0003.vsd"});
  ASSERT_EQ(InstSplitDefaultFiles(ctx_), 1);
  const std::u16string one = DataFolder() + u"\\user0001.vsd";
  EXPECT_EQ(Read(one, u"condition", u"ConditionOption0_0"), u"A");
  EXPECT_EQ(Read(one, u"us", u"setname"), u"One");
  // The combined file has no "disable" section for this target, so none may turn up, neither empty
  // nor taken from the neighbour.
  EXPECT_FALSE(HasKey(one, u"disable", u"DisableOption0"));
  const std::u16string three = DataFolder() + u"\\user0003.vsd";
  EXPECT_EQ(Read(three, u"disable", u"DisableOption0"), u"B");
  EXPECT_EQ(Read(three, u"us", u"setname"), u"Three");
  EXPECT_FALSE(HasKey(three, u"condition", u"ConditionOption0_0"));
  // A target without an extension is skipped and the walk goes on.
  EXPECT_FALSE(Exists(DataFolder() + u"\\noext"));
  EXPECT_EQ(Read(DataFolder() + u"\\q1.vsq", u"us", u"qualityname"), u"Q");
}

TEST_F(SplitTest, QualityIsSplitWithoutPresetCombination) {
  // Entry 0 is left out, so there is no combined preset file to read; the quality files are split
  // all the same.
  Default(u"NumDeficonfiles", u"1");
  Default(u"Deficonfiles1", u"%sysdir%user0001.vsd");
  ASSERT_EQ(InstSplitDefaultFiles(ctx_), 1);
  EXPECT_FALSE(Exists(DataFolder() + u"\\user0001.vsd"));
  EXPECT_EQ(Read(DataFolder() + u"\\q1.vsq", u"us", u"qualityname"), u"Q");
}

TEST_F(SplitTest, SplitTargetsStayInTheDataFolders) {
  // One target is absolute and one climbs out of its folder after expansion. The valid one comes
  // last, to show that a refusal does not end the walk.
  ListPresets({u"C:\\WINDOWS\\evil.vsd", u"%sysdir%..\\WINDOWS\\evil.vsd",
               u"%sysdir%user0001.vsd"});
  ASSERT_EQ(InstSplitDefaultFiles(ctx_), 1);
  EXPECT_FALSE(Exists(u"C:\\WINDOWS\\evil.vsd"));
  EXPECT_EQ(Read(DataFolder() + u"\\user0001.vsd", u"us", u"setname"), u"One");
}

TEST_F(SplitTest, SectionLargerThanTheBufferIsNotWritten) {
  // A section that does not fit whole would arrive cut; it is left out instead.
  const std::u16string combo = DriverDirectory() + u"\\combo.ini";
  // The value alone is as long as the buffer, so together with its key and the terminator the
  // section cannot fit.
  const std::u16string big(kInstSectionChars, u'x');
  Write(combo, u"ususer0001.vsd", u"setcomment", big.c_str());
  ListPresets({u"%sysdir%user0001.vsd"});
  ASSERT_EQ(InstSplitDefaultFiles(ctx_), 1);
  const std::u16string one = DataFolder() + u"\\user0001.vsd";
  // Only the oversized section is dropped; the file still gets its other one.
  EXPECT_EQ(Read(one, u"condition", u"ConditionOption0_0"), u"A");
  EXPECT_FALSE(HasKey(one, u"us", u"setname"));
}

TEST_F(SplitTest, NoDefaultFileSplitsNothing) {
  // Deletes the key that names the default settings file. Having nothing to split counts as
  // success, so the result stays 1.
  Write(DriverIni(), u"us", u"DefaultVst", nullptr);
  ListPresets({u"%sysdir%user0001.vsd"});
  EXPECT_EQ(InstSplitDefaultFiles(ctx_), 1);
  EXPECT_FALSE(Exists(DataFolder() + u"\\user0001.vsd"));
  EXPECT_FALSE(Exists(DataFolder() + u"\\q1.vsq"));
}

TEST_F(InstallTest, RefreshRewritesAndResetsKeys) {
  Write(SettingsIni(), u"Sample", u"PresetRefresh", u"0");
  Write(SettingsIni(), u"Sample", u"MergeSubKey", u"Old");
  // Snapshot of the context's settings, compared byte by byte after the refresh, which must hand
  // them back unchanged.
  const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  ASSERT_EQ(InstRefreshInstalledLists(nullptr, ctx_), 1);
  EXPECT_EQ(Read(SettingsIni(), u"Sample", u"PresetRefresh"), u"1");
  // An absent key would also read as empty, so its presence is checked separately: the value is
  // cleared, not deleted.
  EXPECT_TRUE(HasKey(SettingsIni(), u"Sample", u"MergeSubKey"));
  EXPECT_EQ(Read(SettingsIni(), u"Sample", u"MergeSubKey"), u"");
  EXPECT_EQ(std::memcmp(before.data(), ctx_->settings, before.size()), 0)
      << "the refresh left the settings changed";
  // The first argument may be null, as above; a null context gives 0.
  EXPECT_EQ(InstRefreshInstalledLists(nullptr, nullptr), 0);
}

}  // namespace
