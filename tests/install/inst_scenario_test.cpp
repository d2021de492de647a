// Settings bundles: the time stamp that names a bundle and its companions, what a save writes
// beside the user's settings file, and what a delete (or a tampered list file) removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/install/install_fixture.h"
#include "ui64/setup/common/inst_install.h"

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// The expected seconds fit months of 31 days and years of 372, not the real calendar. 2008-06-09
// is 38 * 372 + 5 * 31 + 8 = 14299 days, and 14299 * 86400 + 43200 = 1235476800. True Unix time
// would give other stamps, and so other file names in the bundle tests below.
TEST(ScenarioStamp, StampArithmetic) {
  struct Case {
    const char* name;
    SYSTEMTIME time;
    uint64_t seconds;
    std::u16string stamp;
  };
  // Six base-36 digits hold values below 36^6 = 2176782336. The row beyond 31 bits still fits; the
  // 2107 row does not, so its stamp is the remainder 4403289600 - 2 * 2176782336 = 49724928,
  // written 0TLS00.
  const Case kCases[] = {
      {"a save", At(2008, 6, 9, 12, 0, 0), 1235476800u, u"KFKK00"},
      {"35 seconds later", At(2008, 6, 9, 12, 0, 35), 1235476835u, u"KFKK0Z"},
      {"beyond 31 bits", At(2036, 10, 25, 3, 14, 8), 2147483648u, u"ZIK0ZK"},
      {"beyond 32 bits", At(2107, 1, 1, 0, 0, 0), 4403289600u, u"0TLS00"},
      {"the first second", At(1970, 1, 1, 0, 0, 0), 0u, u"000000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstGetStampSeconds(c.time), c.seconds);
    WCHAR out[7] = {};
    InstFormatBase36Stamp(InstGetStampSeconds(c.time), out);
    EXPECT_EQ(std::u16string(out), c.stamp);
  }
}

// Stepping treats the name as a base-36 counter changed in place: Z plus one carries to the left,
// 0 minus one borrows, and both ends wrap round.
TEST(ScenarioStamp, Base36Steps) {
  struct Case {
    std::u16string name;
    bool up;
    std::u16string expected;
  };
  // KF-K0A ends in a digit that could step back to 9, yet it must stay whole: a bad character
  // elsewhere in the name blocks the step too.
  const Case kCases[] = {
      {u"KFKK0Z", true, u"KFKK10"},  {u"00000Z", true, u"000010"},
      {u"ZZZZZZ", true, u"000000"},  {u"KFKK09", true, u"KFKK0A"},
      {u"KFKK0a", true, u"KFKK0a"},  // not a stamp character: left alone
      {u"KFKK10", false, u"KFKK0Z"}, {u"000000", false, u"ZZZZZZ"},
      {u"KFKK0A", false, u"KFKK09"}, {u"KF-K0A", false, u"KF-K0A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()) + (c.up ? " up" : " back"));
    std::u16string name = c.name;
    if (c.up)
      InstStepBase36Name(name.data());
    else
      InstStepBase36NameBack(name.data());
    EXPECT_EQ(name, c.expected);
  }
}

TEST(ScenarioStamp, IndexCharacters) {
  EXPECT_EQ(InstIndexCharacter(0), u'0');
  EXPECT_EQ(InstIndexCharacter(9), u'9');
  EXPECT_EQ(InstIndexCharacter(10), u'A');
  EXPECT_EQ(InstIndexCharacter(35), u'Z');
}


// ---- Bundles written and removed with a user's settings file ----

class BundleTest : public install_test::InstallTest {
 protected:
  // The clock is pinned with no zone offset, so a save names its folder 20080609120000 and uses
  // the stamp KFKK00. kFolder and kBundle depend on both settings.
  void SetUp() override {
    InstallTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before the machine is used.
    if (HasFatalFailure()) return;
    SetMachine("FixedTime", "2008-06-09 12:00:00");
    SetMachine("TimeZoneBias", "0");
    std::filesystem::create_directories(machine_.Map(u"C:\\work"));
    // The printer's custom sizes and one stamp, as an install leaves them.
    for (int i = 0; i < 10; ++i) CopyShippedSection(u"FreeSize" + Number(i) + u"us");
    CopyShippedSection(u"Stamp0us");
    Write(SettingsIni(), u"us", u"StampCount", u"1");
  }

  static std::u16string Number(int i) {
    std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
  }
  // GetPrivateProfileSectionW yields null-ended key=value strings with one more null after the
  // last. WritePrivateProfileSectionW takes the same layout, so the buffer passes through
  // unchanged. A missing section reads as length 0 and stops the helper.
  void CopyShippedSection(const std::u16string& section) {
    std::vector<WCHAR> buffer(32767);
    const DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer.data(), 32767,
                                              DriverIni().c_str());
    ASSERT_GT(n, 0u) << "shipped section missing";
    ASSERT_TRUE(WritePrivateProfileSectionW(section.c_str(), buffer.data(), SettingsIni().c_str()));
  }
  // Preset i: C:\_vrax\p<i>.vst with the printer's section and, for preset 0, a [condition].
  void AddPresets(int count) {
    Write(SettingsIni(), PrinterSection(), u"Count", Number(count).c_str());
    for (int i = 0; i < count; ++i) {
      const std::u16string file = DataFolder() + u"\\p" + Number(i) + u".vst";
      Write(file, PrinterSection(), u"dmCopies", Number(i + 1).c_str());
      if (i == 0) Write(file, u"condition", u"ConditionOption0_0", u"A");
      const std::u16string key = u"PresetList" + Number(i);
      Write(SettingsIni(), PrinterSection(), key.c_str(), file.c_str());
      Write(SettingsIni(), PrinterSection(), (key + u"Name").c_str(), (u"Preset " + Number(i)).c_str());
      Write(SettingsIni(), PrinterSection(), (key + u"Comment").c_str(), u"shared");
    }
  }
  void AddQualityFiles(int count) {
    Write(SettingsIni(), PrinterSection(), u"QualityCount", Number(count).c_str());
    for (int i = 0; i < count; ++i) {
      const std::u16string file = DataFolder() + u"\\q" + Number(i) + u".vsq";
      Write(file, PrinterSection(), u"vdmQuality", Number(i).c_str());
      const std::u16string key = u"QualityList" + Number(i);
      Write(SettingsIni(), PrinterSection(), key.c_str(), file.c_str());
      Write(SettingsIni(), PrinterSection(), (key + u"Name").c_str(), (u"Q" + Number(i)).c_str());
    }
  }
  // The file names of a folder of the machine, sorted.
  std::vector<std::string> FilesOf(const std::u16string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(machine_.Map(folder.c_str())))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::u16string kFolder = u"C:\\_vrax\\vrax\\20080609120000Office";
  // V, the stamp KFKK00 and the digit 1. Presets use the same stamp with their index, so preset 1
  // differs from the bundle only in its extension; quality files carry the next stamp, KFKK01.
  const std::u16string kBundle = kFolder + u"\\VKFKK001.vsb";
};

TEST_F(BundleTest, BundleOfTwoPresetsAndThreeQualityEntries) {
  AddPresets(2);
  AddQualityFiles(3);
  // A recognisable text that must not travel: the checks at the end search the bundle folder and
  // the list for it, though not Office.vst itself.
  SetText(kItmId_wdmAuthenticationNetworkKey, u"Zq7secret");
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);

  EXPECT_EQ(FilesOf(kFolder),
            (std::vector<std::string>{"VKFKK000.vsd", "VKFKK001.vsb", "VKFKK001.vsd",
                                      "VKFKK010.vsq", "VKFKK011.vsq", "VKFKK012.vsq"}));
  EXPECT_EQ(Read(kBundle, u"us", u"NumDeficonfiles"), u"2");
  // Entries count from 1 but file names from 0, so Deficonfiles1 is the file ending in 000. These
  // carry a %sysdir% prefix, while the list file holds full paths.
  EXPECT_EQ(Read(kBundle, u"us", u"Deficonfiles1"), u"%sysdir%VKFKK000.vsd");
  EXPECT_EQ(Read(kBundle, u"us", u"Deficonfiles2"), u"%sysdir%VKFKK001.vsd");
  EXPECT_EQ(Read(kBundle, u"us", u"NumDefqualityfiles"), u"3");
  EXPECT_EQ(Read(kBundle, u"us", u"Defqualityfiles1"), u"%sysdir%VKFKK010.vsq");
  EXPECT_EQ(Read(kBundle, u"us", u"Defqualityfiles3"), u"%sysdir%VKFKK012.vsq");
  EXPECT_EQ(Read(kBundle, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Read(kBundle, u"FreeSize0us", u"wdmFreeSizeName"), u"Statement");
  EXPECT_EQ(Read(kBundle, u"us", u"StampCount"), u"1");
  EXPECT_TRUE(HasKey(kBundle, u"Stamp0us", u"vdmWmKind"));
  for (const std::u16string& file : {kBundle, std::u16string(u"C:\\work\\Office.vst")}) {
    EXPECT_EQ(Read(file, u"ScenarioInstallData", u"DriverType"), u"VRAX");
    EXPECT_EQ(Read(file, u"ScenarioInstallData", u"VstFileOSVersion"), u"1");
    EXPECT_EQ(Read(file, u"ScenarioInstallData", u"DriverVersion"), u"7.60");
    EXPECT_EQ(Read(file, u"ScenarioInstallData", u"DrvInst"), u"NORVANE VX-C4500 VRAX");
  }
  // The bundle points back to the user's file, and DefaultVst in the list points to the bundle.
  // Removal finds the bundle through the list.
  EXPECT_EQ(Read(kBundle, u"ScenarioInstallData", u"DefaultVstName"), u"C:\\work\\Office.vst");

  const std::u16string list = u"C:\\work\\Office.lst";
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"NORVANEVRAXDriverFileList"), u"1");
  EXPECT_EQ(Read(list, u"ScenarioInstallData", u"DefaultVst"), kBundle);
  // OtherFiles numbers the presets first, then the quality files. The bundle has its own
  // DefaultVst key, so five companions must leave OtherFiles6 absent.
  const WCHAR* const kOthers[] = {u"VKFKK000.vsd", u"VKFKK001.vsd", u"VKFKK010.vsq",
                                  u"VKFKK011.vsq", u"VKFKK012.vsq"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Read(list, u"ScenarioInstallData", (u"OtherFiles" + Number(i + 1)).c_str()),
              kFolder + u"\\" + kOthers[i]);
  EXPECT_FALSE(HasKey(list, u"ScenarioInstallData", u"OtherFiles6"));

  // A companion is more than a copy of the preset file: the name and comment from the settings ini
  // are added as setname and setcomment, and the [condition] section is carried along.
  const std::u16string preset0 = kFolder + u"\\VKFKK000.vsd";
  EXPECT_EQ(Read(preset0, u"us", u"setname"), u"Preset 0");
  EXPECT_EQ(Read(preset0, u"us", u"setcomment"), u"shared");
  EXPECT_EQ(Read(preset0, u"us", u"dmCopies"), u"1");
  EXPECT_EQ(Read(preset0, u"condition", u"ConditionOption0_0"), u"A");
  EXPECT_EQ(Read(kFolder + u"\\VKFKK001.vsd", u"us", u"dmCopies"), u"2");
  EXPECT_EQ(Read(kFolder + u"\\VKFKK012.vsq", u"us", u"qualityname"), u"Q2");
  EXPECT_EQ(Read(kFolder + u"\\VKFKK012.vsq", u"us", u"vdmQuality"), u"2");

  for (const std::string& name : FilesOf(kFolder)) {
    const std::u16string path = kFolder + u"\\" + std::u16string(name.begin(), name.end());
    EXPECT_FALSE(FileContains(path, u"Zq7secret")) << name << " holds the network key";
  }
  EXPECT_FALSE(FileContains(list, u"Zq7secret")) << "the list holds the network key";
}

// Quality files carry the stamp one second after their bundle's, so saves in adjacent seconds
// would share a stamp. Second 1 borders on the used second 0 and is passed over, even though this
// save has no quality files; second 2 gives KFKK02.
TEST_F(BundleTest, TwoSavesInOneSecond) {
  AddPresets(1);
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  const std::string first = Bytes(kBundle);
  // The clock stands still: the second save takes the first second whose neighbours are free.
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  const std::u16string second = u"C:\\_vrax\\vrax\\20080609120002Office\\VKFKK021.vsb";
  EXPECT_TRUE(Exists(second));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\vrax\\20080609120002Office\\VKFKK020.vsd"));
  EXPECT_FALSE(Exists(u"C:\\_vrax\\vrax\\20080609120001Office"));
  EXPECT_EQ(Bytes(kBundle), first) << "the first bundle is left as it was";
  EXPECT_EQ(FilesOf(kFolder), (std::vector<std::string>{"VKFKK000.vsd", "VKFKK001.vsb"}));
  EXPECT_EQ(Read(u"C:\\work\\Office.lst", u"ScenarioInstallData", u"DefaultVst"), second);
}

TEST_F(BundleTest, EleventhPresetUsesA) {
  AddPresets(11);
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  EXPECT_TRUE(Exists(kFolder + u"\\VKFKK009.vsd"));
  EXPECT_TRUE(Exists(kFolder + u"\\VKFKK00A.vsd"));
  // The key goes on counting in decimal while the single index character in the file name has
  // moved on to A.
  EXPECT_EQ(Read(kBundle, u"us", u"Deficonfiles11"), u"%sysdir%VKFKK00A.vsd");
}

TEST_F(BundleTest, LockedSettingsRaiseBundleEvents) {
  AddPresets(1);
  AddQualityFiles(1);
  RecordEvents();
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  EXPECT_TRUE(Events().empty()) << "no lock is on";

  // One lock item is enough for a save to report its companions: an event for the presets, then
  // one for the quality files, both naming the new bundle. As the second save under a stopped
  // clock, it lands on second 2.
  ItmSetValue(ctx_, kItmId_vdmLock000InfoBitDuplex, 1);
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  const std::u16string bundle = u"C:\\_vrax\\vrax\\20080609120002Office\\VKFKK021.vsb";
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].code, static_cast<uint32_t>(kUcfEvBundleDeviceFiles));
  EXPECT_EQ(Events()[0].first, bundle);
  EXPECT_EQ(Events()[1].code, static_cast<uint32_t>(kUcfEvBundleQualityFiles));
  EXPECT_EQ(Events()[1].first, bundle);
}

TEST_F(BundleTest, EmptyCustomSizeSectionWritesNoBundle) {
  // A null key drops the whole section. One missing size out of ten fails the save, and the
  // failure must clear the folder already begun and leave no list.
  Write(SettingsIni(), u"FreeSize3us", nullptr, nullptr);
  EXPECT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 0);
  EXPECT_FALSE(Exists(kFolder)) << "the half-written bundle is removed";
  EXPECT_FALSE(Exists(u"C:\\work\\Office.lst"));
}

TEST_F(BundleTest, DeletingRemovesTheBundle) {
  AddPresets(1);
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office.vst"), 1);
  ASSERT_TRUE(Exists(kBundle));
  DeleteWithBundle(ctx_, u"C:\\work\\Office.vst");
  EXPECT_FALSE(Exists(kFolder));
  EXPECT_FALSE(Exists(u"C:\\work\\Office.lst"));
  EXPECT_FALSE(Exists(u"C:\\work\\Office.vst"));
  // Only the bundle's own folder goes; the parent holds the bundles of other saves and has to
  // stay.
  EXPECT_TRUE(Exists(u"C:\\_vrax\\vrax"));
}

// The rows surround the shape a save produces, a file one folder below C:\_vrax\vrax: too high,
// too deep or on another drive. The climbing row starts with the right prefix but resolves to
// C:\_vrax\x.vsb, so comparing prefixes alone would accept it.
TEST_F(BundleTest, TamperedListDeletesNothingOutside) {
  struct Case {
    const char* name;
    const WCHAR* bundle;   // what the list names
    const WCHAR* kept;     // a file that must stay
  };
  const Case kCases[] = {
      {"system folder", u"C:\\WINDOWS\\system32\\drivers\\x.vsb",
       u"C:\\WINDOWS\\system32\\drivers\\keep.sys"},
      {"data folder itself", u"C:\\_vrax\\x.vsb", u"C:\\_vrax\\keep.ini"},
      {"bundle folder itself", u"C:\\_vrax\\vrax\\x.vsb", u"C:\\_vrax\\vrax\\keep.vsb"},
      {"below a bundle", u"C:\\_vrax\\vrax\\a\\b\\x.vsb", u"C:\\_vrax\\vrax\\a\\b\\keep.vsb"},
      {"climbing out", u"C:\\_vrax\\vrax\\a\\..\\..\\x.vsb", u"C:\\_vrax\\keep.ini"},
      {"another drive", u"D:\\vrax\\a\\x.vsb", u"D:\\vrax\\a\\keep.vsb"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Place(c.kept);
    Write(u"C:\\work\\Office.lst", u"ScenarioInstallData", u"DefaultVst", c.bundle);
    // The answer is 1 even though the named bundle is refused, and the list is deleted, which is
    // why each pass writes it anew. The direct call to InstRemoveFolderFiles reports the refusal
    // as 0.
    EXPECT_EQ(InstRemoveScenarioBundle(u"C:\\work\\Office.vst", ctx_), 1);
    EXPECT_TRUE(Exists(c.kept));
    EXPECT_FALSE(Exists(u"C:\\work\\Office.lst")) << "the list itself goes";
    EXPECT_EQ(InstRemoveFolderFiles(c.bundle, ctx_), 0);
    EXPECT_TRUE(Exists(c.kept));
  }
}

// Without an extension the bundle is written to the same folder as for Office.vst, but no list
// appears beside the user's file.
TEST_F(BundleTest, NameWithoutPoint) {
  AddPresets(1);
  ASSERT_EQ(SaveWithBundle(ctx_, u"C:\\work\\Office"), 1);
  EXPECT_TRUE(Exists(kBundle));
  EXPECT_EQ(FilesOf(u"C:\\work"), (std::vector<std::string>{"Office"}));
}

TEST_F(BundleTest, LongNameIsCutToFit) {
  const std::u16string base(240, u'n');
  const std::u16string user = u"C:\\work\\" + base + u".vst";
  WCHAR bundle[260] = {};
  ASSERT_EQ(InstCreateScenarioFolder(user.c_str(), bundle, ctx_), 1);
  // <data folder 8> + 34 + base = 260: the base keeps 218 characters.
  const std::u16string expected =
      u"C:\\_vrax\\vrax\\20080609120000" + base.substr(0, 218) + u"\\VKFKK001.vsb";
  EXPECT_EQ(std::u16string(bundle), expected);
  EXPECT_EQ(expected.size(), 259u);
  // Dropping the last 13 characters, \VKFKK001.vsb, leaves the folder, which the call must have
  // created and not merely named.
  EXPECT_TRUE(Exists(expected.substr(0, expected.size() - 13)));
}

}  // namespace
