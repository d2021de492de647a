// The job-information plug-in bridge against the fake plug-in NRVJC64 (scripted through the
// machine's environment, its calls logged there). Secrets are compared with memcmp so a failure
// never prints them.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "gr64/gr_jobinfo.h"
#include "tests/render/render_fixture.h"
#include "tests/support/build_paths.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace {

using vrax_render_test::RenderTest;

// TearDown clears every name listed here, so a new variable that a test sets belongs in the list
// too. Otherwise the scripted answer could reach a later test.
constexpr const char16_t* kJcVariables[] = {
    u"VRAX_JC_VERSIONS", u"VRAX_JC_OPEN",    u"VRAX_JC_CONVERT",  u"VRAX_JC_LOG",
    u"VRAX_JC_ITEM_1",   u"VRAX_JC_ITEM_2",  u"VRAX_JC_ITEM_3",   u"VRAX_JC_ITEM_4",
    u"VRAX_JC_ITEM_5",   u"VRAX_JC_ITEM_6",  u"VRAX_JC_ITEM_7",   u"VRAX_JC_ITEM_8",
    u"VRAX_JC_ITEM_9",   u"VRAX_JC_ITEM_10", u"VRAX_JC_ITEM_11"};

// A test usually installs the fake, starts a job, scripts the answers with Jc and calls Fetch. It
// then checks the result in two places: the settings, through Text, and the calls the fake logged,
// through LogHas.
class JobInfoTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    ctx_ = pdev_->context;
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    // A null value removes the variable, which differs from setting it to empty text: a removed
    // item has no answer at all.
    for (const char16_t* name : kJcVariables) SetEnvironmentVariableW(name, nullptr);
    RenderTest::TearDown();
  }

  // The fake is built as a shared object but is copied under the DLL name the bridge loads.
  // Overwriting lets a test call this more than once, as the owner test does for each of its
  // cases.
  void InstallJc() {
    std::string to = machine_.Map((vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL").c_str());
    ASSERT_FALSE(to.empty());
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/NRVJC64.so", to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  static void Jc(const char16_t* name, const std::u16string& value) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  static std::string Log() {
    WCHAR value[8192] = {};
    DWORD n = GetEnvironmentVariableW(u"VRAX_JC_LOG", value, 8192);
    // On success the call returns the length without the terminator; for a buffer too small it
    // returns the size needed. A result below 8192 is therefore a complete log, and an unset
    // variable gives empty text.
    return n < 8192 ? std::string(value, value + n) : std::string("(log too long)");
  }
  static bool LogHas(const std::string& entry) {
    // The added semicolon lets the first entry match as well. With a semicolon required on both
    // sides, "item 1" does not match inside "item 10".
    std::string log = ";" + Log();
    return log.find(";" + entry + ";") != std::string::npos;
  }
  // Starts a spooler job while the machine's user is user; its id is what the bridge asks.
  DWORD StartJob(const char* user) {
    // The name is set before the document starts, so that the job gets it as its owner. A test may
    // change the machine's user afterwards to make owner and thread user differ.
    VxpSetMachineValue("UserName", user);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EndDocPrinter(printer_);
    return job_;
  }
  const char* Text(uint32_t id) const {
    // The store hands out each value as an integer; for a text setting that integer is the address
    // of the text.
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(ItmGetValue(ctx_, id, nullptr)));
  }
  void SetText(uint32_t id, const char* text, size_t field) {
    std::string padded(text);
    // Padding with zeros makes the whole field readable, not just the text: "KEEP" in a field of 9
    // is four letters and five zeros.
    padded.resize(field, '\0');
    ItmSetValue(ctx_, id, reinterpret_cast<uintptr_t>(padded.data()));
  }
  // The tests expect 0 when no connection to the plug-in came about. They expect 1 once it was
  // opened, even if a single item could not be converted.
  int Fetch() { return GrFetchJobStrings(ctx_, printer_, job_, kGrJobInfoMask); }

  GrPdev* pdev_ = nullptr;
  DriverContext* ctx_ = nullptr;
  DWORD job_ = 0;
};

TEST_F(JobInfoTest, WithoutThePluginNothingChanges) {
  StartJob("alice");
  SetText(kItmId_vdmUserCode, "KEEP", 9);
  EXPECT_EQ(Fetch(), 0);
  EXPECT_STREQ(Text(kItmId_vdmUserCode), "KEEP");
  // This returns 1 although the fetch just returned 0, so the two results must not be read alike.
  EXPECT_EQ(GrRunJobInfoPlugin(ctx_, printer_, job_), 1);
}

TEST_F(JobInfoTest, APluginWithoutTheConversionInterfaceDeliversNothing) {
  InstallJc();
  StartJob("alice");
  // The fake now offers only interface 517. The request for 642 still appears in the log, but only
  // 517 was obtained and has to be disposed, and no connection is opened.
  Jc(u"VRAX_JC_VERSIONS", u"517");
  Jc(u"VRAX_JC_ITEM_1", u"CODE");
  SetText(kItmId_vdmUserCode, "KEEP", 9);
  EXPECT_EQ(Fetch(), 0);
  EXPECT_EQ(Log(), "get 517;get 642;dispose 517;");
  EXPECT_STREQ(Text(kItmId_vdmUserCode), "KEEP");
}

TEST_F(JobInfoTest, AnUnknownOwnerFallsBackToTheThreadUser) {
  struct Case {
    const char* jobOwner;
    const char* userAtFetch;  // null: 300 characters, more than a user name may have
    int result;
    bool opened;
  };
  // An owner of "UNKNOWN" makes the bridge ask for the thread's user: "alice" is usable, 300
  // characters are not, and then nothing is opened. With "bob" the unusable thread name does not
  // matter.
  const Case cases[] = {
      {"UNKNOWN", "alice", 1, true},
      {"UNKNOWN", nullptr, 0, false},
      {"bob", nullptr, 1, true},  // the job's own owner is enough
  };
  const std::string long_user(300, 'u');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.jobOwner) + " / " + (c.userAtFetch ? c.userAtFetch : "300"));
    InstallJc();
    StartJob(c.jobOwner);
    VxpSetMachineValue("UserName", c.userAtFetch ? c.userAtFetch : long_user.c_str());
    // The fake adds to its log, so an "open Sample" left from the case before would hide a missing
    // one here.
    SetEnvironmentVariableW(u"VRAX_JC_LOG", nullptr);
    Jc(u"VRAX_JC_ITEM_1", u"CODE");
    // The first case leaves "CODE" in the setting, so the marker must be put back for each case.
    SetText(kItmId_vdmUserCode, "KEEP", 9);
    EXPECT_EQ(Fetch(), c.result);
    EXPECT_EQ(LogHas("open Sample"), c.opened) << Log();
    EXPECT_STREQ(Text(kItmId_vdmUserCode), c.opened ? "CODE" : "KEEP");
  }
}

TEST_F(JobInfoTest, EveryAnswerIsCutToItsSettingAndTheFaxItemsAreNeverAsked) {
  InstallJc();
  StartJob("alice");
  struct Row {
    const char16_t* variable;
    std::u16string value;
    uint32_t setting;
    std::string stored;  // what the setting holds afterwards
  };
  const std::u16string long64(64, u'k');
  // Three answers are longer than their settings: 12 characters are cut to 8, 30 to 16 and 64 to
  // 32. The others fit and must arrive whole.
  const Row rows[] = {
      {u"VRAX_JC_ITEM_1", u"ABCDEFGHIJKL", kItmId_vdmUserCode, "ABCDEFGH"},
      {u"VRAX_JC_ITEM_2", u"owner-name-longer-than-sixteen", kItmId_vdmOwnerName,
       "owner-name-longe"},
      {u"VRAX_JC_ITEM_3", u"pw3", kItmId_vdmJOBPassword, "pw3"},
      {u"VRAX_JC_ITEM_4", u"user4", kItmId_vdmUserID, "user4"},
      {u"VRAX_JC_ITEM_5", u"Quarterly report", kItmId_vdmDocumentName, "Quarterly report"},
      {u"VRAX_JC_ITEM_8", u"stored8", kItmId_vdmStoredPassword, "stored8"},
      {u"VRAX_JC_ITEM_9", u"auth-user", kItmId_wdmAuthenticationUserName, "auth-user"},
      {u"VRAX_JC_ITEM_10", u"secret", kItmId_wdmAuthenticationPassword, "secret"},
      {u"VRAX_JC_ITEM_11", long64, kItmId_wdmAuthenticationNetworkKey, std::string(32, 'k')},
  };
  for (const Row& r : rows) Jc(r.variable, r.value);
  // Items 6 and 7 do have answers, and these differ from the values preset below. If the bridge
  // asked for them, both the log and the settings would show it.
  Jc(u"VRAX_JC_ITEM_6", u"0123456789");
  Jc(u"VRAX_JC_ITEM_7", u"3");
  SetText(kItmId_vdmTelNo, "555", 65);
  ItmSetValue(ctx_, kItmId_vdmTelLine, 2);

  EXPECT_EQ(Fetch(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.variable, r.variable + std::char_traits<char16_t>::length(r.variable)));
    const char* stored = Text(r.setting);
    ASSERT_NE(stored, nullptr);
    // The terminator is compared too: a cut text ends inside its field.
    EXPECT_TRUE(std::memcmp(stored, r.stored.c_str(), r.stored.size() + 1) == 0);
  }
  EXPECT_FALSE(LogHas("item 6")) << Log();
  EXPECT_FALSE(LogHas("item 7")) << Log();
  EXPECT_STREQ(Text(kItmId_vdmTelNo), "555");
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmTelLine, nullptr), 2u);
  EXPECT_TRUE(LogHas("close")) << Log();
  EXPECT_TRUE(LogHas("dispose 517") && LogHas("dispose 642")) << Log();
}

TEST_F(JobInfoTest, ALongPasswordIsStoredCutAndTerminated) {
  InstallJc();
  StartJob("alice");
  const std::u16string answer(300, u'p');
  Jc(u"VRAX_JC_ITEM_10", answer);
  EXPECT_EQ(Fetch(), 1);
  const std::string log = Log();
  size_t plain = log.find("conv-open 4;");
  size_t decode = log.find("conv-open 1;");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // second entry would pass the less-than check.
  ASSERT_NE(plain, std::string::npos) << log;
  ASSERT_NE(decode, std::string::npos) << log;
  EXPECT_LT(plain, decode);
  EXPECT_FALSE(LogHas("params 256")) << log;
  // The wide answer is read into 255 characters; the 193-byte field keeps 192 and a zero.
  const std::string expected = std::string(192, 'p');
  const char* stored = Text(kItmId_wdmAuthenticationPassword);
  EXPECT_TRUE(std::memcmp(stored, expected.c_str(), 193) == 0);
}

TEST_F(JobInfoTest, SecureModeGivesTheConversionTheUserAndKey) {
  InstallJc();
  StartJob("alice");
  DWORD secure = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AuthenticationSecureMode"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&secure), sizeof secure),
            ERROR_SUCCESS);
  // Checking the mode first separates a setting that was not read from a conversion that went
  // wrong.
  EXPECT_EQ(GrIsAuthSecureMode(printer_), 1);
  Jc(u"VRAX_JC_ITEM_9", u"auth-user");
  Jc(u"VRAX_JC_ITEM_10", u"secret");
  Jc(u"VRAX_JC_ITEM_11", u"net-key");
  EXPECT_EQ(Fetch(), 1);
  EXPECT_TRUE(LogHas("conv-open 2")) << Log();
  EXPECT_TRUE(LogHas("params 256 ok")) << Log();
  // Seven bytes are the six letters and the terminator.
  EXPECT_TRUE(std::memcmp(Text(kItmId_wdmAuthenticationPassword), "secret", 7) == 0);
}

TEST_F(JobInfoTest, AFailedConversionKeepsThePassword) {
  InstallJc();
  StartJob("alice");
  Jc(u"VRAX_JC_ITEM_10", u"secret");
  Jc(u"VRAX_JC_CONVERT", u"fail");
  SetText(kItmId_wdmAuthenticationPassword, "before", 193);
  // The fetch as a whole still succeeds; only the password keeps its earlier value.
  EXPECT_EQ(Fetch(), 1);
  EXPECT_TRUE(std::memcmp(Text(kItmId_wdmAuthenticationPassword), "before", 7) == 0);
}

TEST_F(JobInfoTest, ARefusedConnectionReleasesThePlugin) {
  InstallJc();
  StartJob("alice");
  Jc(u"VRAX_JC_ITEM_1", u"CODE");
  Jc(u"VRAX_JC_OPEN", u"5");
  SetText(kItmId_vdmUserCode, "KEEP", 9);
  EXPECT_EQ(Fetch(), 0);
  // The whole log is compared: a connection that was refused gets no "close", yet both interfaces
  // are disposed.
  EXPECT_EQ(Log(), "get 517;get 642;open Sample;dispose 517;dispose 642;");
  EXPECT_STREQ(Text(kItmId_vdmUserCode), "KEEP");
  // Freed and loaded afresh: the next document reaches the plug-in again.
  Jc(u"VRAX_JC_OPEN", u"0");
  EXPECT_EQ(Fetch(), 1);
  EXPECT_STREQ(Text(kItmId_vdmUserCode), "CODE");
}

// The bridge's functions on the fake's tables directly, for bounds the settings cannot show.
class PluginTablesTest : public JobInfoTest {
 protected:
  void SetUp() override {
    JobInfoTest::SetUp();
    InstallJc();
    module_ = LoadLibraryW((vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module_, "JCGetInterface"));
    ASSERT_NE(get, nullptr);
    void* t = nullptr;
    ASSERT_EQ(get(kJcVersionItems, &t), 0u);
    items_ = static_cast<JcItemsTable*>(t);
    ASSERT_EQ(get(kJcVersionConvert, &t), 0u);
    convert_ = static_cast<JcConvertTable*>(t);
  }
  void TearDown() override {
    // TearDown also runs after SetUp stopped at a failed assertion, so the module may be null. The
    // tables come from the module and must not be used once it is freed.
    if (module_) FreeLibrary(module_);
    JobInfoTest::TearDown();
  }
  HMODULE module_ = nullptr;
  JcItemsTable* items_ = nullptr;
  JcConvertTable* convert_ = nullptr;
};

TEST_F(PluginTablesTest, ThePasswordOutputIsBoundedByItsBuffer) {
  Jc(u"VRAX_JC_ITEM_10", u"abc");
  struct Case {
    const char16_t* rule;
    int32_t result;
    size_t length;  // of the output text on success
  };
  const Case cases[] = {
      {u"copy", 0, 3},
      {u"repeat:400", 0, 256},  // decoded 400 bytes: 256 kept, then the zero
      {u"repeat:600", -1, 0},   // more than the 512-byte decode buffer
      {u"overstate", -1, 0},    // a length beyond the block given is refused
      {u"fail", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule, c.rule + std::char_traits<char16_t>::length(c.rule)));
    Jc(u"VRAX_JC_CONVERT", c.rule);
    char out[300];
    // The pattern makes a write beyond the password's bytes visible, on failure as well as on
    // success.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(GrConvertAuthPassword(printer_, out, convert_, items_, nullptr), c.result);
    if (c.result == 0) {
      // The bounded count keeps a missing terminator from running on; it would show up as a wrong
      // length.
      EXPECT_EQ(strnlen(out, kGrAuthPasswordBytes), c.length);
    }
    EXPECT_TRUE(std::all_of(out + kGrAuthPasswordBytes, out + sizeof out,
                            [](char b) { return b == 0x55; }));
  }
}

TEST_F(PluginTablesTest, APluginItemAlwaysEndsWithAZeroCharacter) {
  struct Case {
    const char16_t* value;  // null: the item has no value
    DWORD bufferBytes;
    int32_t result;
    std::u16string text;
  };
  const Case cases[] = {
      {u"short", 258, 0, u"short"},
      {u"0123456789", 8, 0, u"012"},  // larger than the buffer: cut to 3 and a zero
      {nullptr, 258, -1, u""},
  };
  for (const Case& c : cases) {
    if (c.value) Jc(u"VRAX_JC_ITEM_9", c.value);
    else SetEnvironmentVariableW(u"VRAX_JC_ITEM_9", nullptr);
    WCHAR buffer[200];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GrGetPluginItem(items_, 9, c.bufferBytes, buffer, nullptr), c.result);
    // The last character of the stated size must be zero even when the item fails: index 128 for
    // 258 bytes, index 3 for 8 bytes.
    EXPECT_TRUE(buffer[c.bufferBytes / 2 - 1] == 0);
    if (c.result == 0) {
      EXPECT_TRUE(std::u16string(buffer) == c.text);
    }
    EXPECT_TRUE(buffer[c.bufferBytes / 2] == u'#');  // nothing written past the buffer
  }
}

TEST_F(PluginTablesTest, AJobStringNeverSplitsADoubleByteCharacter) {
  VxpSetMachineValue("ANSICodePage", "932");
  // Three letters and three double-byte characters: 9 bytes; the 9-byte field has room for 8,
  // so the third double-byte character is dropped whole.
  Jc(u"VRAX_JC_ITEM_1", u"ABC\u3042\u3044\u3046");
  char out[9];
  std::memset(out, 0x55, sizeof out);
  DWORD needed = 0;
  EXPECT_EQ(GrGetJobStringItem(kJcVersionItems, items_, nullptr, 1, 1, 18, out, &needed), 1);
  // Six characters and a zero, at two bytes each in UTF-16, make 14 bytes.
  EXPECT_EQ(needed, 14u);
  // Three letters and two double-byte characters make 7 bytes. An eighth would be the lead byte of
  // the third character without its second half.
  EXPECT_EQ(std::strlen(out), 7u);
  EXPECT_EQ(std::memcmp(out, "ABC", 3), 0);
}

}  // namespace
