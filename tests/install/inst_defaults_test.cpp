// Install-time defaults from the locale, the help file and the install-defaults ini, and the
// printer's default keys copied from the shipped defaults ini.
#include "common/items/dm_fields.h"
#include "tests/install/install_fixture.h"

namespace {

using install_test::InstallTest;

// Shared fixture for the install-defaults tests. Both readers below are tied to the "Sample"
// section, so a test that installs a printer under another name has to call Read with its own
// section.
class DefaultsTest : public InstallTest {
 protected:
  // A fresh install-defaults ini and the machine's locale.
  void FreshLocale(const char* lcid) {
    // Rows of one test share the same ini, so a key left by the row before, such as DispLang or
    // VraxInstDone, would change the path the next one takes. The result is ignored because the
    // file may not exist yet.
    DeleteFileW(UserCodeIni().c_str());
    SetMachine("LCID", lcid);
  }
  std::u16string Defaults(const WCHAR* key) { return Read(UserCodeIni(), u"Sample", key); }
  std::u16string Settings(const WCHAR* key) { return Read(SettingsIni(), u"Sample", key); }
};

TEST(CountryClassTest, OnlyTheFirstDigitCounts) {
  struct Case {
    const WCHAR* code;
    uint16_t expected;
  };
  // "52" gives 5 from its first digit. A first digit of 4 or 7 is not kept as a class and gives 0,
  // the same result as an empty or null code.
  const Case kCases[] = {{u"1", 1}, {u"52", 5}, {u"44", 0}, {u"27", 2},
                         {u"7", 0}, {u"", 0},   {nullptr, 0}};
  for (const Case& c : kCases) {
    // The null row needs its own label because length() would read through the pointer. Narrowing
    // character by character is enough for digits.
    SCOPED_TRACE(c.code ? std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code))
                        : std::string("null"));
    EXPECT_EQ(InstCountryClassOf(c.code), c.expected);
  }
}

TEST_F(DefaultsTest, LocaleClassesGiveLanguageUnitAndPaper) {
  struct Case {
    const char* lcid;
    const WCHAR* unit;
    // The expected country class, not the LCID: 2058 is Mexico, whose country code 52 gives class
    // 5, while 2057 is the United Kingdom, where 44 gives 0.
    uint64_t locale;
  };
  // The help file is "us" in every row, so the display language is always 1; this driver
  // ships A4, so Letter countries get A4 too.
  const Case kCases[] = {{"1033", u"1", 1}, {"2057", u"0", 0}, {"2058", u"1", 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lcid);
    FreshLocale(c.lcid);
    // The context outlives a row, so the language is set to a value no row expects. Otherwise the
    // 1 from the row before could satisfy the check below.
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 7);
    InstApplyInstallDefaults(u"Sample", ctx_);
    EXPECT_EQ(Defaults(u"DispLang"), u"1");
    EXPECT_EQ(Defaults(u"DefUnit"), c.unit);
    EXPECT_EQ(Defaults(u"DefPaper"), u"9");
    // Defaults worked out from the locale leave no done marker; it exists only where defaults were
    // stored in the ini to be picked up.
    EXPECT_FALSE(HasKey(UserCodeIni(), u"Sample", u"VraxInstDone"));
    EXPECT_EQ(Value(kItmId_vdmLanguageID), 1u);
    EXPECT_EQ(Value(kItmId_vdmDspLanguageID), 1u);
    // c.unit is a pointer, so one side is turned into a string to compare the text and not the
    // addresses.
    EXPECT_EQ(Value(kItmId_vdmDspUnit), c.unit == std::u16string(u"1") ? 1u : 0u);
    EXPECT_EQ(Value(kItmId_vdmLocaleID), c.locale);
    EXPECT_EQ(Value(kItmId_dmPaperSize), 9u);
  }
}

TEST_F(DefaultsTest, JapaneseHelpFileForcesJapaneseA4Metric) {
  // The help file belongs to the driver: installing another printer replaces it for both.
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Japan", {.helpFile = u"QX19R1jp.HLP"}));
  HANDLE japan = Open(u"Japan");
  ASSERT_NE(japan, nullptr);
  // ctx_ is used for "Sample", so this printer gets a context of its own, and its items are read
  // with ItmGetValue because Value takes no context.
  DriverContext* ctx = EnvCreateContext(japan, japan, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  struct Case {
    const char* lcid;
    const WCHAR* unit;
  };
  // 1033 names no row of the language table: the help file's language is the locale's
  // language already and the country's unit stays. Neutral English (9) is "us": the Japanese
  // help file overrides it and brings the metric unit.
  const Case kCases[] = {{"1033", u"1"}, {"9", u"0"}};
  // In both rows the language ends as 0 and the paper as 9; only the unit shows whether the help
  // file overrode the locale.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lcid);
    FreshLocale(c.lcid);
    InstApplyInstallDefaults(u"Japan", ctx);
    EXPECT_EQ(Read(UserCodeIni(), u"Japan", u"DispLang"), u"0");
    EXPECT_EQ(Read(UserCodeIni(), u"Japan", u"DefPaper"), u"9");
    EXPECT_EQ(Read(UserCodeIni(), u"Japan", u"DefUnit"), c.unit);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr), 0u);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmDspUnit, nullptr),
              c.unit == std::u16string(u"1") ? 1u : 0u);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr), 9u);
  }
  // The test created this context and must release it. The loop uses only EXPECT checks, which do
  // not return early, so this line is reached even when a row fails.
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

// Stored defaults are taken when VraxInstDone is "0" and DispLang is present. Taking them turns
// the marker to "1", and from then on the locale decides again.
TEST_F(DefaultsTest, PendingValuesAreTakenOnce) {
  struct Case {
    const char* name;
    const WCHAR* done;
    bool with_values;
    bool taken;
  };
  const Case kCases[] = {
      {"pending", u"0", true, true},
      {"pending without a language", u"0", false, false},
      {"taken already", u"1", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FreshLocale("2057");   // class 0: fresh values would be unit 0
    // The first row puts user code 4711 into the shared context. Without this reset the rows that
    // must not take it would still find it there.
    ItmSetValue(ctx_, kItmId_vdmLogCodeUse, 0);
    SetText(kItmId_vdmLogCode, u"");
    DmSetVdmUserCodeFIX(ctx_, 0);
    const std::u16string ini = UserCodeIni();
    Write(ini, u"Sample", u"VraxInstDone", c.done);
    // Without DispLang the stored set counts as absent, even though the paper, unit and user code
    // keys are all written.
    if (c.with_values) Write(ini, u"Sample", u"DispLang", u"1");
    Write(ini, u"Sample", u"DefPaper", u"9");
    Write(ini, u"Sample", u"DefUnit", u"1");
    Write(ini, u"Sample", u"UserCode", u"1");
    Write(ini, u"Sample", u"UserCodeFIX", u"1");
    Write(ini, u"Sample", u"UserCodeString", u"4711");
    InstApplyInstallDefaults(u"Sample", ctx_);
    if (c.taken) {
      EXPECT_EQ(Value(kItmId_vdmLogCodeUse), 1u);
      EXPECT_EQ(Text(kItmId_vdmLogCode), u"4711");
      EXPECT_EQ(Value(kItmId_vdmUserCodeFIX), 1u);
      EXPECT_EQ(Value(kItmId_vdmDspUnit), 1u);   // the stored unit, not the locale's
      EXPECT_EQ(Defaults(u"VraxInstDone"), u"1");
      // This has to follow the apply call: the marker is now "1", so a second read finds nothing
      // pending and returns 0.
      EXPECT_EQ(InstReadInstallDefaults(u"Sample", ctx_), 0);
    } else {
      EXPECT_EQ(Value(kItmId_vdmLogCodeUse), 0u);
      EXPECT_EQ(Text(kItmId_vdmLogCode), u"");
      EXPECT_EQ(Value(kItmId_vdmDspUnit), 0u);   // fresh from the locale
      // The stored unit "1" has been overwritten with the locale's "0", so the ini and the context
      // agree.
      EXPECT_EQ(Defaults(u"DefUnit"), u"0");
      EXPECT_EQ(Defaults(u"DispLang"), u"1");
      // Fresh values leave the marker as it was: still "0" in the row without a language and "1"
      // in the row already taken.
      EXPECT_EQ(Defaults(u"VraxInstDone"), c.done);
    }
  }
}

TEST_F(DefaultsTest, WrittenDefaultsAreReadBack) {
  ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
  ItmSetValue(ctx_, kItmId_vdmLocaleID, 5);
  ItmSetValue(ctx_, kItmId_vdmDspUnit, 1);
  ItmSetValue(ctx_, kItmId_vdmLogCodeUse, 1);
  SetText(kItmId_vdmLogCode, u"1234");
  ASSERT_EQ(InstWriteInstallDefaults(u"Sample", ctx_), 1);
  EXPECT_EQ(Defaults(u"DispLang"), u"1");
  // Paper is derived from the class set above and is not limited to what the driver ships, unlike
  // the A4 that InstApplyInstallDefaults gives for the same class.
  EXPECT_EQ(Defaults(u"DefPaper"), u"1");   // class 5 takes Letter
  EXPECT_EQ(Defaults(u"DefUnit"), u"1");
  EXPECT_EQ(Defaults(u"UserCode"), u"1");
  EXPECT_EQ(Defaults(u"UserCodeFIX"), u"1");
  EXPECT_EQ(Defaults(u"UserCodeString"), u"1234");
  EXPECT_EQ(Defaults(u"VraxInstDone"), u"1");   // read back at once
  EXPECT_EQ(ctx_->work->installPaper, 1u);
  EXPECT_EQ(ctx_->work->installLanguage, 1u);
  EXPECT_EQ(ctx_->work->installUserCodeFlag, 1u);
  EXPECT_EQ(std::u16string(ctx_->work->installUserCode), u"1234");
  // Storing a user code as an install default does not enter it under the recently used codes key.
  EXPECT_FALSE(HasKey(UserCodeIni(), u"NORVANE UserCode", u"MRUUserCode"));
}

TEST_F(DefaultsTest, CountryDefaultsOnly) {
  struct Case {
    const char* lcid;
    uint16_t country_class, unit, paper;
  };
  // Classes 1 and 5 give unit 1 and paper 1; class 0 gives unit 0 and paper 9.
  const Case kCases[] = {{"1033", 1, 1, 1}, {"2057", 0, 0, 9}, {"2058", 5, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lcid);
    SetMachine("LCID", c.lcid);
    // No row yields class 3, so the item can match only if the call replaced it.
    ItmSetValue(ctx_, kItmId_vdmLocaleID, 3);
    InstApplyCountryDefaults(ctx_);
    EXPECT_EQ(ctx_->work->installCountryClass, c.country_class);
    EXPECT_EQ(ctx_->work->installUnit, c.unit);
    EXPECT_EQ(ctx_->work->installPaper, c.paper);
    EXPECT_EQ(Value(kItmId_vdmLocaleID), c.country_class);
  }
}

TEST_F(DefaultsTest, CountryClassFollowsEveryLoad) {
  // The settings-file loader applies the locale's class after each load.
  SetMachine("LCID", "2058");
  ASSERT_TRUE(StgSaveSettingsFile(printer_, u"C:\\_vrax\\mine.vst", 0, ctx_));
  // Set after the save, so the 5 expected below cannot be a leftover: 2058 leads to country code
  // 52 and class 5.
  ItmSetValue(ctx_, kItmId_vdmLocaleID, 3);
  StgLoadSettingsFile(printer_, u"C:\\_vrax\\mine.vst", 0, ctx_);
  ASSERT_EQ(StgGetFileResult(ctx_), kStgFileOk);
  EXPECT_EQ(Value(kItmId_vdmLocaleID), 5u);
}

// ---- The printer's default keys ----

class DefaultKeysTest : public DefaultsTest {
 protected:
  // DefaultVst and PresetRefresh are left out because they follow other rules: the first survives
  // a copy or refresh, the second is set separately.
  static constexpr const WCHAR* kCopiedKeys[] = {
      u"MergeKey",           u"MergeSubKey",         u"MergeFilePath",
      u"MergeFileName",      u"DrvDefJobMergeFileName", u"DrvDefJobMergeFileExt",
      u"DrvDefJobMergePath", u"APIJobMergeFileName", u"APIJobMergePath",
      u"APIUseFlag",         u"DriverJobMergeFileName", u"DriverJobMergePath",
      u"SAVEPrnMethod",      u"SAVEACT_FILEMERGEPRINT", u"APIAPLName",
      u"APIAPLInfo",         u"DrvDefPreviewPath"};

  void SetUp() override {
    DefaultsTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // checked here before any ini is written.
    if (HasFatalFailure()) return;
    Write(DriverIni(), u"us", u"MergeKey", u"Shipped");
    Write(DriverIni(), u"us", u"DrvDefJobMergePath2k", u"C:\\Merge");
    Write(DriverIni(), u"us", u"DrvDefJobMergePath", u"unused");   // the old OS's key
    // MergeKey exists on both sides, MergeSubKey only on the printer's, and DrvDefJobMergePath is
    // shipped under its "2k" name, which covers keeping, emptying and the renamed lookup.
    Write(SettingsIni(), u"Sample", u"MergeKey", u"Mine");
    Write(SettingsIni(), u"Sample", u"MergeSubKey", u"Old");
    Write(SettingsIni(), u"Sample", u"DrvDefJobMergePath", u"Mine2");
    Write(SettingsIni(), u"Sample", u"DefaultVst", u"X.vsb");
  }
};

TEST_F(DefaultKeysTest, RefreshedDefaultKeys) {
  ASSERT_EQ(InstRefreshPrinterDefaultKeys(ctx_), 1);
  // Keys the driver still ships keep the printer's values; the others are emptied.
  EXPECT_EQ(Settings(u"MergeKey"), u"Mine");
  EXPECT_EQ(Settings(u"DrvDefJobMergePath"), u"Mine2");
  for (const WCHAR* key : kCopiedKeys) {
    const std::u16string name(key);
    if (name == u"MergeKey" || name == u"DrvDefJobMergePath") continue;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // Emptied means present with no text, so existence is checked apart from the value.
    // MergeSubKey, for one, goes from "Old" to empty.
    EXPECT_TRUE(HasKey(SettingsIni(), u"Sample", key));
    // "APIUseFlag" is also a stored setting: the save that ends the refresh writes its value.
    if (name != u"APIUseFlag") {
      EXPECT_EQ(Settings(key), u"");
    }
  }
  EXPECT_EQ(Settings(u"PresetRefresh"), u"1");
  EXPECT_EQ(Settings(u"DefaultVst"), u"X.vsb");
}

TEST_F(DefaultKeysTest, CopiedDefaultKeys) {
  struct Case {
    const char* name;
    bool stored;
    uint32_t value;
    const WCHAR* expected;
  };
  const Case kCases[] = {{"no printer data", false, 0, u"0"},
                         {"printer data 0", true, 0, u"0"},
                         {"printer data 1", true, 1, u"1"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::u16string value_name = u"PresetRefresh";
    // Clears the value left by the row before; the result is ignored because there may be none.
    DeletePrinterDataW(printer_, value_name.data());
    if (c.stored) {
      uint32_t value = c.value;
      ASSERT_EQ(SetPrinterDataW(printer_, value_name.data(), REG_BINARY,
                                reinterpret_cast<BYTE*>(&value), sizeof value),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
    ASSERT_EQ(InstCopyPrinterDefaultKeys(ctx_, kInstKeysCopy, nullptr), 1);
    // A plain copy replaces the printer's "Mine", where a refresh would keep it. The settings ini
    // is not reset between rows, so the first row is the one that shows the change.
    EXPECT_EQ(Settings(u"MergeKey"), u"Shipped");
    EXPECT_EQ(Settings(u"DrvDefJobMergePath"), u"C:\\Merge");   // from the "2k" key
    EXPECT_TRUE(HasKey(SettingsIni(), u"Sample", u"MergeSubKey"));
    EXPECT_EQ(Settings(u"MergeSubKey"), u"");
    EXPECT_EQ(Settings(u"PresetRefresh"), c.expected);
    EXPECT_EQ(Settings(u"DefaultVst"), u"X.vsb");
  }
}

// The calls build on each other: the value given first must survive the null call, and the
// snapshot is taken after both.
TEST_F(DefaultKeysTest, GivenDefaultVstAndOtherModes) {
  EXPECT_EQ(InstCopyPrinterDefaultKeys(ctx_, kInstKeysGiven, u"C:\\a.vsb"), 1);
  EXPECT_EQ(Settings(u"DefaultVst"), u"C:\\a.vsb");
  EXPECT_EQ(Settings(u"MergeKey"), u"Mine");   // only the given-value key

  EXPECT_EQ(InstCopyPrinterDefaultKeys(ctx_, kInstKeysGiven, nullptr), 0);
  EXPECT_EQ(Settings(u"DefaultVst"), u"C:\\a.vsb");

  const std::string before = Bytes(SettingsIni());
  // An unknown mode reports success but writes nothing, while a null value or a null context in
  // the given mode returns 0.
  EXPECT_EQ(InstCopyPrinterDefaultKeys(ctx_, 7, u"C:\\b.vsb"), 1);
  EXPECT_EQ(InstCopyPrinterDefaultKeys(ctx_, -1, u"C:\\b.vsb"), 1);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not the contents of
  // both files.
  EXPECT_TRUE(Bytes(SettingsIni()) == before) << "another mode wrote the settings ini";
  EXPECT_EQ(InstCopyPrinterDefaultKeys(nullptr, kInstKeysGiven, u"C:\\b.vsb"), 0);
}

}  // namespace
