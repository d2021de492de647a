// The administrator's batch file (VRAX.ini in the system directory): its value checks, the
// folder keys, the user code and identity keys against the job-information fake, and whole
// initialisations through the fixture's stand-in for printer initialisation. Secrets are
// searched for, never printed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/items/dm_fields.h"
#include "common/store/env_file.h"
#include "common/store/env_os.h"
#include "common/store/env_prndata.h"
#include "tests/fakes/fake_script.h"
#include "tests/install/install_fixture.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using install_test::InstallTest;

// The section of the sample printer in the batch file.
constexpr WCHAR kSection[] = u"Sample";

// Adds to the install fixture a plug-in fake and short ways to write batch keys and to read back
// where their values went: printer data for this one printer, the driver key for the whole
// machine, or the items of ctx_.
class BatchTest : public InstallTest {
 protected:
  // The link is closed while the fake library is still loaded and the context still exists; only
  // then are the library and the base fixture let go.
  void TearDown() override {
    if (linked_) PlgJcClose(ctx_);
    jc_.Release();
    InstallTest::TearDown();
  }

  // Writes key=value into the printer's section of the batch file.
  void Batch(const WCHAR* key, const WCHAR* value) { Write(BatchIni(), kSection, key, value); }
  bool BatchHas(const WCHAR* key) { return HasKey(BatchIni(), kSection, key); }

  // The job-information fake as the driver's plug-in, with the link open.
  bool Link() {
    // The fake is installed in the driver directory under the name of the real plug-in, and must
    // be there before PlgJcOpen, which returns 0 on success. linked_ records the outcome for
    // TearDown.
    if (!jc_.Install(machine_, DriverDirectory() + u"\\NRVJC64.DLL", "NRVJC64.so")) return false;
    linked_ = PlgJcOpen(ctx_) == 0;
    return linked_;
  }
  // What the fake holds as kind; false when nothing.
  bool Held(DWORD kind, std::u16string* text) {
    // Asks the fake itself, not the driver, so the answer shows what really arrived. An empty
    // value that was set gives true with empty text; when nothing is held, the result is false and
    // the caller's text is left alone.
    auto get = jc_.Get<FakeJcGetValueFn>(kFakeJcGetValueName);
    WCHAR out[512] = {};
    DWORD form = 0, bytes = 0;
    if (!get || !get(kSection, kind, out, 512, &form, &bytes)) return false;
    *text = out;
    return true;
  }

  // A machine-wide value of the driver key; "<none>" when missing.
  std::u16string Machine(const WCHAR* name) {
    // The result of the read is not looked at: a missing value shows by the buffer keeping its
    // first content. Tests also store this same text to reset a value, so a reset value and a
    // missing one read alike.
    WCHAR text[300] = u"<none>";
    EnvReadVraxDrvValue(name, text, sizeof text);
    return text;
  }
  // An empty stored string still has its two-byte terminator and gives empty text, so it can be
  // told from a missing value. The text is read up to its terminator.
  std::u16string PrinterText(const WCHAR* name) {
    std::vector<BYTE> bytes = PrinterDataBytes(name);
    if (bytes.size() < 2) return u"<none>";
    return std::u16string(reinterpret_cast<const WCHAR*>(bytes.data()));
  }
  // Puts the number together from its lowest byte up: 01 00 00 00 gives 1. Data of another length,
  // missing data included, gives 0xFFFFFFFF.
  uint32_t PrinterNumber(const WCHAR* name) {
    std::vector<BYTE> bytes = PrinterDataBytes(name);
    if (bytes.size() != 4) return 0xFFFFFFFF;
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }
  void MakeFolder(const WCHAR* path) {
    std::filesystem::create_directories(machine_.Map(path));
  }
  uint64_t Shown(uint32_t id) { return ItmGetItemShownValue(ctx_, ItmFindById(ctx_, id)); }
  void SetShown(uint32_t id, uint64_t value) {
    ItmSetItemShownValue(ctx_, ItmFindById(ctx_, id), value);
  }

  plugin_test::FakeLibrary jc_;
  // True only after PlgJcOpen succeeded, so that TearDown does not close a link that was never
  // opened.
  bool linked_ = false;
};

// ---- Value checks ----

TEST(BatchValues, ChecksOfTheKeys) {
  // The columns hold the expected answers with a limit of 8 characters. The mode check takes
  // nothing but the single characters 0 and 1, so "01" passes as digits and still is no mode. An
  // empty text fails all three checks.
  struct Case {
    const char16_t* text;
    int alnum8, digits8, mode;
  };
  const Case cases[] = {
      {u"abcd1234", 1, 0, 0}, {u"abcd12345", 0, 0, 0}, {u"ab-c", 0, 0, 0},
      {u"12345678", 1, 1, 0}, {u"123456789", 0, 0, 0}, {u"12a", 1, 0, 0},
      {u"", 0, 0, 0},         {u"0", 1, 1, 1},         {u"1", 1, 1, 1},
      {u"2", 1, 1, 0},        {u"01", 1, 1, 0},        {u"\u0661", 0, 0, 0},  // Arabic-Indic one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(InstIsAsciiAlnum(c.text, 8), c.alnum8);
    EXPECT_EQ(InstIsDecimalDigits(c.text, 8), c.digits8);
    EXPECT_EQ(InstIsModeValue(c.text), c.mode);
  }
  EXPECT_EQ(InstIsAsciiAlnum(nullptr, 8), 0);
  EXPECT_EQ(InstIsModeValue(nullptr), 0);
}

TEST(BatchValues, BatchFolderExpansion) {
  // The Windows folder has 10 characters, so with the backslash the expanded path has 10 + 1 + 250
  // = 261, and 262 with its terminator. The buffer holds 260.
  const std::u16string long_rest(250, u'x');
  struct Case {
    std::u16string value;
    int allow_root;
    int result;
    std::u16string out;
  };
  // The drive is taken from the Windows folder passed in, and a prefix counts only at the start of
  // the text. Once the drive is replaced in the sixth case, the text starts with "D:", so
  // %SYSTEMROOT% stays. With allow_root at 0 it also stays, and the call still succeeds.
  const Case cases[] = {
      {u"%SYSTEMDRIVE%\\Data", 1, 1, u"D:\\Data"},
      {u"%systemdrive%\\x", 1, 1, u"D:\\x"},
      {u"%SYSTEMROOT%\\Temp", 1, 1, u"D:\\WINDOWS\\Temp"},
      {u"%SYSTEMROOT%\\Temp", 0, 1, u"%SYSTEMROOT%\\Temp"},
      {u"E:\\Data", 1, 1, u"E:\\Data"},
      {u"%SYSTEMDRIVE%%SYSTEMROOT%", 1, 1, u"D:%SYSTEMROOT%"},   // one prefix each, in order
      {u"%SYSTEMROOT%\\" + long_rest, 1, 0, u""},                 // 262 characters: no room
  };
  for (const Case& c : cases) {
    const std::u16string head = c.value.substr(0, 20);
    SCOPED_TRACE(std::string(head.begin(), head.end()));
    // Filled beforehand, so the case without room passes only if the failing call empties the
    // buffer.
    WCHAR out[260] = u"junk";
    EXPECT_EQ(InstExpandBatchFolder(c.value.c_str(), u"D:\\WINDOWS", c.allow_root, out, 260),
              c.result);
    EXPECT_EQ(std::u16string(out), c.out);
  }
}

// ---- Predicates and markers ----

TEST_F(BatchTest, SectionCountsAsEmptyOnlyWithEveryKeyAbsent) {
  // A null key stands for a section with no keys at all. What counts as absent differs by key:
  // empty text for DefaultVst and SetUserID, but "*" for SetUserCode, where empty text is an order
  // to clear.
  struct Case {
    const WCHAR* key;
    const WCHAR* value;
    int empty;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1},
      {u"DefaultVst", u"", 1},          // empty is its absent value
      {u"DefaultVst", u"x.vsb", 0},
      {u"SetUserID", u"", 1},
      {u"SetOwnerID", u"o", 0},
      {u"SetUserCode", u"", 0},         // empty clears: present
      {u"SetUserCode", u"*", 1},
      {u"SetAuthenticationMode", u"1", 0},
      {u"VRAXDirectoryClient", u"", 0},
      {u"SpoolDirectory", u"C:\\Spool", 1},   // spool keys are not consulted
      {u"BatchInstallDone", u"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key))
                       : "nothing");
    // Each case starts from a new file. The key in the other section makes sure that the file
    // exists and that only the printer's own section is looked at.
    std::filesystem::remove(machine_.Map(BatchIni().c_str()));
    Write(BatchIni(), u"Other", u"SetUserID", u"abc");
    if (c.key) Batch(c.key, c.value);
    EXPECT_EQ(InstIsBatchSectionEmpty(BatchIni().c_str(), kSection), c.empty);
    // The three questions reach the section by context, by printer name and by printer handle, and
    // must agree: each is the opposite of the section being empty.
    EXPECT_EQ(InstHasBatchSettings(ctx_), 1 - c.empty);
    EXPECT_EQ(InstHasBatchSettingsForName(u"Sample"), 1 - c.empty);
    EXPECT_EQ(InstHasBatchSettingsForHandle(printer_), 1 - c.empty);
  }
  // Without a section name the answer is 0, so a missing name is not taken for an empty section.
  EXPECT_EQ(InstIsBatchSectionEmpty(BatchIni().c_str(), nullptr), 0);
}

TEST_F(BatchTest, MissingBatchFileReadsNothing) {
  // The path is given whether or not the file exists. Writing an ini key can create a missing
  // file, so its absence is checked after the reading calls and again after the default-bundle
  // step.
  EXPECT_EQ(std::u16string(InstGetBatchIniPath(ctx_)), BatchIni());
  EXPECT_EQ(InstApplyBatchSettings(ctx_), 0);
  EXPECT_EQ(InstHasBatchSettings(ctx_), 0);
  EXPECT_EQ(InstHasBatchSettingsForName(u"Sample"), 0);
  EXPECT_FALSE(Exists(BatchIni()));
  EXPECT_EQ(InstApplyDriverDefaultVst(0, 0, ctx_), 1);
  EXPECT_FALSE(Exists(BatchIni())) << "the default-bundle step must not create the batch file";
}

TEST_F(BatchTest, Markers) {
  EXPECT_EQ(InstHasDrvInstSet(BatchIni().c_str(), kSection), 0);
  EXPECT_EQ(InstWriteDrvInstSet(BatchIni().c_str(), kSection, 1), 1);
  EXPECT_EQ(InstHasDrvInstSet(BatchIni().c_str(), kSection), 1);
  // Clearing the marker writes 0, and a marker of 0 must read as not set.
  EXPECT_EQ(InstWriteDrvInstSet(BatchIni().c_str(), kSection, 0), 1);
  EXPECT_EQ(InstHasDrvInstSet(BatchIni().c_str(), kSection), 0);

  EXPECT_EQ(InstIsBatchInstallDone(printer_), 0);
  EXPECT_EQ(InstMarkBatchInstallDone(SettingsIni().c_str(), kSection, 1, 1, ctx_), 1);
  EXPECT_EQ(Read(SettingsIni(), kSection, u"BatchInstallDone"), u"1");
  EXPECT_EQ(PrinterNumber(u"BatchInstallDone"), 1u);
  EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);
  // Without printer data only the ini changes.
  EXPECT_EQ(InstMarkBatchInstallDone(SettingsIni().c_str(), kSection, 0, 0, ctx_), 1);
  EXPECT_EQ(Read(SettingsIni(), kSection, u"BatchInstallDone"), u"0");
  // The answer stays 1 although the ini now holds 0, so it follows printer data and not the ini.
  EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);
}

// ---- Folder keys ----

TEST_F(BatchTest, WindowsOnDriveD) {
  // The Windows folder is an argument of this variant, so another system drive can be tried
  // without changing the machine. The target has to exist: D:\Data is accepted and stored with
  // \_vrax appended.
  MakeFolder(u"D:\\Data");
  Batch(u"VRAXDirectory", u"%SYSTEMDRIVE%\\Data");
  EXPECT_EQ(InstApplyDataFolderKeysIn(printer_, kSection, BatchIni().c_str(), u"D:\\WINDOWS"), 1);
  EXPECT_EQ(Machine(u"_VRAXDirectory"), u"D:\\Data\\_vrax");
  EXPECT_FALSE(BatchHas(u"VRAXDirectory"));
}

TEST_F(BatchTest, DataFolderKey) {
  // A folder is stored only if it exists as a folder, and a trailing backslash is not doubled. A
  // refused value leaves the old one in place, while an empty value overwrites it with empty text.
  struct Case {
    const char* name;
    const WCHAR* value;
    bool make_folder;
    const WCHAR* expected;
  };
  const Case cases[] = {
      {"existing folder", u"%SYSTEMDRIVE%\\Data", true, u"C:\\Data\\_vrax"},
      {"trailing backslash", u"C:\\Data\\", true, u"C:\\Data\\_vrax"},
      {"missing folder", u"%SYSTEMDRIVE%\\Data", false, u"<none>"},
      {"a file, not a folder", u"C:\\WINDOWS\\system32\\VRAX.ini", false, u"<none>"},
      {"empty clears", u"", false, u""},
  };
  // Whole seconds: the platform keeps file times in 100-nanosecond steps.
  const auto old_time = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the machine value back to a known text; 14 is its size in bytes, six characters and the
    // terminator at two bytes each.
    EnvWriteVraxDrvString(u"_VRAXDirectory", u"<none>", 14);
    std::filesystem::remove_all(machine_.Map(u"C:\\Data"));
    if (c.make_folder) MakeFolder(u"C:\\Data");
    Batch(u"VRAXDirectory", c.value);
    // The client folder goes to printer data exactly as written; this share does not exist here,
    // so the folder check applies only to the other key.
    Batch(u"VRAXDirectoryClient", u"\\\\srv\\x");
    const std::string file = machine_.Map(BatchIni().c_str());
    // Set after the last write by the test and before the call, so that the call's own removal of
    // the keys is the only thing that could move the file's time.
    std::filesystem::last_write_time(file, old_time);

    // The result is 1 for refused folders too, and both keys are removed either way, so a bad
    // value is not tried again at the next run.
    EXPECT_EQ(InstApplyDataFolderKeys(printer_, kSection, BatchIni().c_str()), 1);
    EXPECT_EQ(Machine(u"_VRAXDirectory"), c.expected);
    EXPECT_EQ(PrinterText(u"_VRAXDirectoryClient"), u"\\\\srv\\x");
    EXPECT_FALSE(BatchHas(u"VRAXDirectory"));
    EXPECT_FALSE(BatchHas(u"VRAXDirectoryClient"));
    EXPECT_TRUE(std::filesystem::last_write_time(file) == old_time) << "the file's time changed";
  }
}

TEST_F(BatchTest, SpoolFolderKey) {
  MakeFolder(u"C:\\Spool");
  // The last two columns are the values expected in the two stores. Exactly "ON" sends the folder
  // to the machine-wide value, anything else to this printer's data. A folder that does not exist
  // reaches neither.
  struct Case {
    const WCHAR* folder;
    const WCHAR* all;
    const WCHAR* printer;
    const WCHAR* machine;
  };
  const Case cases[] = {
      {u"C:\\Spool", u"on", u"C:\\Spool", u"<none>"},   // lower case counts as off
      {u"%SYSTEMDRIVE%\\Spool", u"ON", u"<none>", u"C:\\Spool"},
      {u"C:\\NoSuchSpool", u"ON", u"<none>", u"<none>"},
      {u"", u"ON", u"<none>", u""},
      {u"", nullptr, u"<none>", u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder, c.folder + std::char_traits<char16_t>::length(c.folder)));
    // Both stores are reset, since a value left by the case before would look like a result of
    // this one.
    EnvWriteVraxDrvString(u"SpoolDirectory", u"<none>", 14);
    std::u16string name = u"SpoolDirectory";
    DeletePrinterDataW(printer_, name.data());
    Batch(u"SpoolDirectory", c.folder);
    // When the column is null the key really is absent, because the call in the case before
    // removed it.
    if (c.all) Batch(u"SpoolDirectoryAll", c.all);
    EXPECT_EQ(InstApplySpoolFolderKeys(BatchIni().c_str(), kSection, ctx_), 1);
    EXPECT_EQ(PrinterText(u"SpoolDirectory"), c.printer);
    EXPECT_EQ(Machine(u"SpoolDirectory"), c.machine);
    EXPECT_FALSE(BatchHas(u"SpoolDirectory"));
    EXPECT_FALSE(BatchHas(u"SpoolDirectoryAll"));
  }
}

// ---- User code ----

TEST_F(BatchTest, UserCodeKeys) {
  ASSERT_TRUE(Link());
  // changed only says that the key was there, so a refused code gives 1 as well. decided is 1 only
  // when the code was accepted or cleared. A refused code leaves the older one in use, yet print
  // logging ends up on only for the accepted code.
  struct Case {
    const char* name;
    const WCHAR* value;   // null: key absent
    int changed, decided;
    uint32_t print_log;
    uint64_t use;         // vdmLogCodeUse afterwards
    const WCHAR* code;    // vdmLogCode and vdmUserCode afterwards
  };
  const Case cases[] = {
      {"clear", u"", 1, 1, 0, 0, u""},
      {"eight digits", u"12345678", 1, 1, 1, 1, u"12345678"},
      {"nine digits are refused", u"123456789", 1, 0, 0, 1, u"4711"},
      {"not digits", u"12a", 1, 0, 0, 1, u"4711"},
      {"absent", nullptr, 0, 0, 0, 1, u"4711"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An older code from the settings and an older copy in printer data.
    ItmSetValue(ctx_, kItmId_vdmLogCodeUse, 1);
    ItmSetValue(ctx_, kItmId_vdmUserCodeFIX, 1);
    SetText(kItmId_vdmLogCode, u"4711");
    SetText(kItmId_vdmUserCode, u"4711");
    DmSetVdmPrintLog(ctx_, 1);
    Write(UserCodeIni(), kSection, u"UserCode", u"1");
    if (c.value) Batch(u"SetUserCode", c.value);
    // Neither -1 here nor 7 in the work state is an expected outcome, so the call has to write
    // both, even when the key is absent.
    int changed = -1;
    ctx_->work->userCodeBatchState = 7;

    EXPECT_EQ(InstApplyBatchUserCode(BatchIni().c_str(), kSection, &changed, ctx_), 1);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(ctx_->work->userCodeBatchState, c.decided);
    EXPECT_EQ(DmGetVdmPrintLog(ctx_), c.print_log);
    EXPECT_EQ(Value(kItmId_vdmLogCodeUse), c.use);
    // Compared inside EXPECT_TRUE so that a failure prints the item's name and not the code
    // itself.
    EXPECT_TRUE(Text(kItmId_vdmLogCode) == c.code) << "vdmLogCode";
    EXPECT_TRUE(Text(kItmId_vdmUserCode) == c.code) << "vdmUserCode";
    EXPECT_FALSE(BatchHas(u"SetUserCode"));
    // Clearing reaches further than the items: the fixed-code switch goes off, and the user code
    // ini, set to 1 above, must show both switches at 0.
    if (std::string(c.name) == "clear") {
      EXPECT_EQ(Value(kItmId_vdmUserCodeFIX), 0u);
      EXPECT_EQ(Read(UserCodeIni(), kSection, u"UserCode"), u"0");
      EXPECT_EQ(Read(UserCodeIni(), kSection, u"UserCodeFIX"), u"0");
    }
    // True only for the eight-digit case. Kind 1 is the user code in the fake, which must have
    // received the new code and not the older 4711.
    if (c.decided && c.use) {
      std::u16string held;
      EXPECT_TRUE(Held(1, &held) && held == c.code) << "the plug-in's user code";
    }
  }
  // Neither printer data nor the batch file keeps the batch code.
  EXPECT_FALSE(AllPrinterDataContains(u"12345678")) << "user code in printer data";
  EXPECT_FALSE(FileContains(BatchIni(), u"12345678")) << "user code in the batch file";
  EXPECT_FALSE(FileContains(UserCodeIni(), u"12345678")) << "user code in QX00C170.ini";
}

TEST_F(BatchTest, BatchUserCodeReplacesAnOlderPrinterDataCopy) {
  // A copy an older install left under the item's field name (the user context reads it).
  ASSERT_TRUE(EnvSetPrinterDataString(printer_, u"1111", 10, u"vdmUserCode"));
  // The new code must drive out the old copy without taking its place in printer data. No plug-in
  // link is open here, and the call still returns 1.
  Batch(u"SetUserCode", u"2222");
  int changed = 0;
  EXPECT_EQ(InstApplyBatchUserCode(BatchIni().c_str(), kSection, &changed, ctx_), 1);
  EXPECT_FALSE(AllPrinterDataContains(u"1111")) << "a stale user code stayed in printer data";
  EXPECT_FALSE(AllPrinterDataContains(u"2222")) << "the new user code reached printer data";
  // The switch is no secret and is stored.
  const std::vector<BYTE> use = PrinterDataBytes(ItmFindById(ctx_, kItmId_vdmLogCodeUse)->key);
  // Stops the test before the first byte is read from an empty vector.
  ASSERT_FALSE(use.empty());
  EXPECT_EQ(use[0], 1);
}

// ---- Identity and authentication ----

TEST_F(BatchTest, IdentityKeys) {
  ASSERT_TRUE(Link());
  const std::u16string eight(8, u'\u3042'), nine(9, u'\u3042');
  struct Key {
    const WCHAR* key;
    std::u16string value;
  };
  // result is 1 as soon as one of the keys is present, even if its value is refused; drv_inst_set
  // needs an accepted value. An accepted authentication key of any kind also turns the mode to 1
  // and sets the lowest flag bit, as the secure mode and user name cases show.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int result;
    uint8_t flags;
    uint64_t mode, secure;   // shown values afterwards (before: 0 and 0)
    bool drv_inst_set;
  };
  const Case cases[] = {
      {"user id", {{u"SetUserID", u"abcd1234"}}, 1, 0, 0, 0, true},
      {"user id of nine", {{u"SetUserID", u"abcd12345"}}, 1, 0, 0, 0, false},
      {"user id with a dash", {{u"SetUserID", u"ab-c"}}, 1, 0, 0, 0, false},
      {"owner of 16 bytes", {{u"SetOwnerID", eight}}, 1, 0, 0, 0, true},
      {"owner of 18 bytes", {{u"SetOwnerID", nine}}, 1, 0, 0, 0, false},
      {"network key", {{u"SetAuthenticationNetworkKey", u"Zq7"}}, 1, 0x07, 1, 1, true},
      {"empty network key beats secure mode 0",
       {{u"SetAuthenticationNetworkKey", u""}, {u"SetAuthenticationSecureMode", u"0"}},
       1, 0x0F, 1, 1, true},
      {"secure mode 0", {{u"SetAuthenticationSecureMode", u"0"}}, 1, 0x03, 1, 0, true},
      {"mode 2 is ignored", {{u"SetAuthenticationMode", u"2"}}, 1, 0, 0, 0, false},
      {"mode 1", {{u"SetAuthenticationMode", u"1"}}, 1, 0x01, 1, 0, true},
      {"empty user name", {{u"SetAuthenticationUserName", u""}}, 1, 0x31, 1, 0, true},
      {"nothing", {}, 0, 0, 0, 0, false},
  };
  // The owner limit is counted in bytes of the ANSI code page. In code page 932 each of these
  // characters takes two bytes, so eight make 16 and are accepted, and nine make 18 and are
  // refused.
  SetMachine("ANSICodePage", "932");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log keeps growing over the cases, so later searches start here to find only what this
    // case caused.
    const size_t log_start = jc_.Log().size();
    // These texts show whether a value was replaced: a refused key must leave "before" standing.
    SetText(kItmId_vdmUserID, u"before");
    SetText(kItmId_vdmOwnerName, u"before");
    SetText(kItmId_wdmAuthenticationUserName, u"before");
    SetShown(kItmId_vdmPrnFuncAuthenticationMode, 0);
    SetShown(kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
    std::filesystem::remove(machine_.Map(BatchIni().c_str()));
    Write(BatchIni(), u"Other", u"SetUserID", u"keep");
    for (const Key& k : c.keys) Batch(k.key, k.value.c_str());
    // Taken after the keys are written, for the case without keys: there the call must not change
    // a single byte of the file.
    const std::string bytes_before = Bytes(BatchIni());

    EXPECT_EQ(InstApplyBatchIdentity(BatchIni().c_str(), kSection, ctx_), c.result);
    EXPECT_EQ(ctx_->work->batchInstallFlag, c.flags);
    EXPECT_EQ(Shown(kItmId_vdmPrnFuncAuthenticationMode), c.mode);
    EXPECT_EQ(Shown(kItmId_vdmPrnFuncAuthenticationSecureMode), c.secure);
    EXPECT_EQ(InstHasDrvInstSet(BatchIni().c_str(), kSection), c.drv_inst_set ? 1 : 0);
    // Accepted or refused, none of the keys may stay in the section, while the key of the same
    // name in the other section must survive.
    for (const WCHAR* key : {u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                             u"SetAuthenticationSecureMode", u"SetAuthenticationUserName",
                             u"SetAuthenticationMode"})
      EXPECT_FALSE(BatchHas(key)) << "a key stayed";
    EXPECT_EQ(Read(BatchIni(), u"Other", u"SetUserID"), u"keep");
    if (c.keys.empty()) {
      EXPECT_EQ(Bytes(BatchIni()), bytes_before);
    }

    const std::string name = c.name;
    if (name == "user id") {
      EXPECT_EQ(Text(kItmId_vdmUserID), u"abcd1234");
    }
    if (name == "user id of nine" || name == "user id with a dash") {
      EXPECT_EQ(Text(kItmId_vdmUserID), u"before");
    }
    if (name == "owner of 16 bytes") {
      EXPECT_TRUE(Text(kItmId_vdmOwnerName) == eight);
    }
    if (name == "owner of 18 bytes") {
      EXPECT_EQ(Text(kItmId_vdmOwnerName), u"before");
    }
    if (name == "network key") {
      EXPECT_TRUE(Text(kItmId_wdmAuthenticationNetworkKey) == u"Zq7") << "the network key";
      EXPECT_FALSE(FileContains(BatchIni(), u"Zq7")) << "network key in the batch file";
      EXPECT_FALSE(AllPrinterDataContains(u"Zq7")) << "network key in printer data";
      std::u16string held;
      EXPECT_TRUE(Held(11, &held) && held == u"Zq7") << "the plug-in's network key";
    }
    if (name == "empty network key beats secure mode 0") {
      // The fake keeps its values from case to case, so the log shows that kind 11 was set again
      // in this case. Held then returns true with empty text: the empty key replaced the earlier
      // one instead of being skipped.
      EXPECT_NE(jc_.Log().find("set 11 ", log_start), std::string::npos) << jc_.Log();
      std::u16string held;
      EXPECT_TRUE(Held(11, &held) && held.empty());
    }
    if (name == "empty user name") {
      EXPECT_EQ(Text(kItmId_wdmAuthenticationUserName), u"");
      // The entry is matched with the semicolon before it. That one belongs to the text logged
      // before this case began, so the search starts one character earlier.
      EXPECT_NE(jc_.Log().find(";delete 9;", log_start - 1), std::string::npos) << jc_.Log();
    }
  }
}

// A user's context hands what the batch file set to the plug-in once, then clears the mark.
TEST_F(BatchTest, UserContextHandsTheItemsOver) {
  Batch(u"SetUserID", u"abc");
  ASSERT_EQ(InstApplyBatchIdentity(BatchIni().c_str(), kSection, ctx_), 1);
  ASSERT_EQ(InstHasDrvInstSet(BatchIni().c_str(), kSection), 1);
  // Creating the context is the step under test. The mark that the identity call left at 1 must be
  // 0 afterwards in a UI build and untouched in the others.
  DriverContext* user = EnvCreateContextWithFlags(printer_, nullptr, kEnvModeUi, 0);
  ASSERT_NE(user, nullptr);
#if defined(VRAX_BUILD_UI)
  EXPECT_EQ(Read(BatchIni(), kSection, u"DrvInstSet"), u"0");
#else
  // Only the UI library's contexts hand over.
  EXPECT_EQ(Read(BatchIni(), kSection, u"DrvInstSet"), u"1");
#endif
  EnvReleaseContextWithType(user, kEnvReleaseDestroy);
}

// ---- Whole initialisations ----

class BatchRunTest : public BatchTest {
 protected:
  // The default of -1 tells a missing count from a count of 0.
  int PresetCount() {
    return static_cast<int>(EnvIniGetInt(kSection, u"Count", -1, SettingsIni().c_str()));
  }
  // The full path that a bare bundle name becomes when it is recorded in the ini files.
  std::u16string ShippedBundle() { return DriverDirectory() + u"\\QX19V172.vsb"; }
};

TEST_F(BatchRunTest, StartingSettingsFile) {
  Batch(u"DefaultVst", u"QX19V172.vsb");
  Batch(u"SetUserID", u"abc");
  // A result of 1 sends the caller on to InstApplyBatchDefaultVst, which has to come second: this
  // call takes the identity keys and leaves DefaultVst for the next one.
  EXPECT_EQ(InstApplyBatchSettings(ctx_), 1);
  EXPECT_EQ(InstApplyBatchDefaultVst(0, ctx_, 0), 1);
  EXPECT_EQ(PresetCount(), 3);
  EXPECT_EQ(Read(BatchIni(), kSection, u"BatchInstallDone"), u"1");
  // The bare name from the batch file is recorded with the driver directory in front, in the batch
  // file and in the settings ini alike.
  EXPECT_EQ(Read(BatchIni(), kSection, u"DefaultVstName"), ShippedBundle());
  EXPECT_FALSE(BatchHas(u"DefaultVst"));
  EXPECT_EQ(Read(BatchIni(), kSection, u"DrvInstSet"), u"1");
  EXPECT_EQ(Read(SettingsIni(), kSection, u"BatchInstallDone"), u"1");
  EXPECT_EQ(Read(SettingsIni(), kSection, u"DefaultVst"), ShippedBundle());
  EXPECT_EQ(PrinterNumber(u"BatchInstallDone"), 1u);
  EXPECT_EQ(Text(kItmId_vdmUserID), u"abc");   // the batch value wins over the file's
}

TEST_F(BatchRunTest, MissingStartingFileFallsBackToTheDefaultBundle) {
  Batch(u"DefaultVst", u"nothere.vsb");
  EXPECT_EQ(InstApplyBatchSettings(ctx_), 1);
  // The result is 0 because the file was not applied, but the section is still marked as done and
  // the name recorded. The default-bundle step below then loads its own presets and removes both
  // entries.
  EXPECT_EQ(InstApplyBatchDefaultVst(0, ctx_, 0), 0);
  EXPECT_EQ(Read(BatchIni(), kSection, u"BatchInstallDone"), u"1");
  EXPECT_EQ(Read(BatchIni(), kSection, u"DefaultVstName"), DriverDirectory() + u"\\nothere.vsb");
  EXPECT_EQ(InstApplyDriverDefaultVst(0, 0, ctx_), 1);
  EXPECT_FALSE(BatchHas(u"DefaultVstName"));
  EXPECT_FALSE(BatchHas(u"BatchInstallDone"));
  EXPECT_EQ(PresetCount(), 3);
}

TEST_F(BatchRunTest, SecondRunTakesTheDefaultBundle) {
  Batch(u"SetUserID", u"abc");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // Reset in each run, so that the 1 expected below must come from that run and not from the one
    // before.
    DmSetVdmBatchInst(ctx_, 0);
    const int settings = InstApplyBatchSettings(ctx_);
    // In the first run the section held only an identity key, so there is no starting file to
    // apply and the second step is skipped.
    EXPECT_EQ(settings, run == 1 ? 0 : 1);   // run 2: every key absent, the section empty
    if (settings) {
      EXPECT_EQ(InstApplyBatchDefaultVst(0, ctx_, 0), 0);
    }
    EXPECT_EQ(InstApplyDriverDefaultVst(0, 0, ctx_), 1);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmBatchInst, nullptr), 1u);
    EXPECT_FALSE(BatchHas(u"BatchInstallDone"));
    EXPECT_FALSE(BatchHas(u"DefaultVstName"));
    EXPECT_EQ(PresetCount(), 3);
  }
  // The user ID was set in the first run and must outlast the default bundle being applied twice.
  EXPECT_EQ(Text(kItmId_vdmUserID), u"abc");
  // The fixture's initialisation follows the contract: no "PackInstallDone" either way.
  RunBatchInitialisation(ctx_, 0);
  EXPECT_FALSE(HasKey(SettingsIni(), kSection, u"PackInstallDone"));
}

TEST_F(BatchRunTest, RunWithStartingFileMarksThePackInstalled) {
  Batch(u"DefaultVst", u"QX19V172.vsb");
  // Here the whole sequence runs with a starting file that exists, and only then is the pack
  // marked as installed; the test before, which ends on the default bundle, expects no such key.
  RunBatchInitialisation(ctx_, 0);
  EXPECT_EQ(Read(SettingsIni(), kSection, u"PackInstallDone"), u"1");
  EXPECT_EQ(PresetCount(), 3);
}

TEST_F(BatchRunTest, TerminalServerUpgradeReappliesTheRecordedFile) {
  // The state an earlier installation leaves behind: the section is marked as done, and the
  // settings ini records the full path of the bundle that was applied.
  Batch(u"BatchInstallDone", u"1");
  Write(SettingsIni(), kSection, u"DefaultVst", ShippedBundle().c_str());
  // Not on a terminal server, or not an upgrade: nothing to apply.
  EXPECT_EQ(InstApplyBatchDefaultVst(0, ctx_, 1), 0);
  SetMachine("TerminalServer", "1");
  // The terminal-server answer is kept per process: ask it afresh in a child, so the answer
  // this process keeps stays as it was for the tests after this one.
  const int status = vrax_test::RunInChild([&] {
    EnvResetOsCaches();
    // An install event's context: its settings lie in the machine's data folder, not the
    // terminal-server user's.
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi | kEnvCreateSharedFolder);
    if (!ctx) return 10;
    ItmSetValue(ctx, kItmId_vdmLanguageID, 1);
    // The exit code is all the parent checks: 0 is success, 10 a context that could not be
    // created, and 11 to 13 name the step that failed.
    int code = 0;
    // The call without the upgrade flag comes first and must apply nothing. The next one passes
    // the flag and must load the recorded bundle, whose three presets are then counted in this
    // context's own settings ini.
    if (InstApplyBatchDefaultVst(0, ctx, 0) != 0) code = 11;             // no upgrade
    else if (InstApplyBatchDefaultVst(0, ctx, 1) != 1) code = 12;
    else if (EnvIniGetInt(u"Sample", u"Count", 0, EnvGetSettingsIniPath(ctx)) != 3) code = 13;
    // Reached after a failed step as well, so the context is released before the code goes back.
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    return code;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
