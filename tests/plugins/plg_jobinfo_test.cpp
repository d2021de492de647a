// The job-information plug-in link against the fake plug-in NRVJC64 (its store, scripted
// answers and call log reached through the test's own handle). Secrets are compared without
// printing them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/base/jc_interface.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/stg_user_code.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/support/build_paths.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// The helpers pass this name to the fake, and the logs expect "open Sample", so the link under
// test has to open the same printer name.
constexpr WCHAR kPrinter[] = u"Sample";

// The scripting pointers stay null until Install succeeds, so a test must assert Install before it
// calls Hold, Held or a script function. A test that needs no plug-in simply leaves Install out.
class JobInfoTest : public plugin_test::PluginTest {
 protected:
  // Installs the fake and resolves its scripting exports.
  bool Install() {
    if (!InstallJc()) return false;
    set_value_ = jc_.Get<FakeJcSetValueFn>(kFakeJcSetValueName);
    get_value_ = jc_.Get<FakeJcGetValueFn>(kFakeJcGetValueName);
    set_result_ = jc_.Get<FakeJcSetResultFn>(kFakeJcSetResultName);
    set_needed_ = jc_.Get<FakeJcSetNeededFn>(kFakeJcSetNeededName);
    grant_ = jc_.Get<FakeJcGrantFn>(kFakeJcGrantName);
    reset_ = jc_.Get<FakeResetFn>(kFakeResetName);
    // One missing export fails the whole installation, which is why the helpers below can call the
    // pointers without checking them.
    return set_value_ && get_value_ && set_result_ && set_needed_ && grant_ && reset_;
  }
  // The plug-in's value of kind for the printer.
  void Hold(DWORD kind, const WCHAR* text) { set_value_(kPrinter, kind, text); }
  // What the plug-in holds for kind; false when nothing.
  bool Held(DWORD kind, std::u16string* text, DWORD* form = nullptr, DWORD* bytes = nullptr) {
    WCHAR out[512] = {};
    DWORD f = 0, b = 0;
    // On false the three outputs keep their earlier values, so callers assert the result before
    // they look at text, form or bytes.
    if (!get_value_(kPrinter, kind, out, 512, &f, &b)) return false;
    if (text) *text = out;
    if (form) *form = f;
    if (bytes) *bytes = b;
    return true;
  }
  // Starts Log() afresh; the store and the scripts stay.
  void ClearLog() { log_start_ = jc_.Log().size(); }
  // The log since the last ClearLog.
  std::string Log() const {
    std::string log = jc_.Log();
    // If the log has become shorter than the mark, the mark means nothing and the whole log is
    // returned. Otherwise substr could be asked to start past the end and would throw.
    return log_start_ <= log.size() ? log.substr(log_start_) : log;
  }

  std::u16string Text(uint32_t id) const {
    WCHAR buffer[300] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), buffer, 300);
    return buffer;
  }
  void SetText(uint32_t id, const WCHAR* text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, id), text);
  }
  // For a number item this is the number itself. For a text item such as the owner name it is the
  // address of the stored text, as LongOwnerNameIsCutToItsItem uses it.
  uint64_t Value(uint32_t id) const { return ItmGetValue(ctx_, id, nullptr); }
  void SetValue(uint32_t id, uint64_t value) { ItmSetValue(ctx_, id, value); }

  // The two flags are set and checked as a pair. UserCodeFlagsAre fails when just one of them
  // changed.
  void SetUserCodeFlags(uint32_t value) {
    DmSetVdmUserCodeGet(ctx_, value);
    DmSetVdmUserCodeDLL(ctx_, value);
  }
  bool UserCodeFlagsAre(uint32_t value) const {
    return Value(kItmId_vdmUserCodeGet) == value && Value(kItmId_vdmUserCodeDLL) == value;
  }
  const JcPluginState& Plugin() const { return ctx_->work->jcPlugin; }

  FakeJcSetValueFn set_value_ = nullptr;
  FakeJcGetValueFn get_value_ = nullptr;
  FakeJcSetResultFn set_result_ = nullptr;
  FakeJcSetNeededFn set_needed_ = nullptr;
  FakeJcGrantFn grant_ = nullptr;
  FakeResetFn reset_ = nullptr;
  size_t log_start_ = 0;
};

// Plain byte search at each possible offset, without regard to alignment or terminators, so it
// finds text inside a larger binary value.
bool Contains(const std::vector<uint8_t>& bytes, const void* needle, size_t n) {
  // The size test has to come first: with 2 bytes and a needle of 3 no offset is valid. An empty
  // needle counts as not found rather than matching everywhere.
  if (n == 0 || bytes.size() < n) return false;
  // The last start is size minus n. With 5 bytes and a needle of 3 the offsets tried are 0, 1 and
  // 2.
  for (size_t i = 0; i + n <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, needle, n) == 0) return true;
  return false;
}

// The plug-in holds values that differ from the driver's own, so an accidental read of kinds 256
// to 258 would show up in the settings, the printer data or the log.
TEST_F(JobInfoTest, DriverIdentityKindsAreSentOnly) {
  ASSERT_TRUE(Install());
  Hold(256, u"OTHER");
  Hold(257, u"9.9.9");
  Hold(258, u"1041");
  const std::vector<uint8_t> settings = Settings();
  const auto printer_data = PrinterDataValues();
  struct Case {
    const char* name;
    void (*run)(DriverContext* ctx);
  };
  const Case cases[] = {
      {"read in a bracket",
       [](DriverContext* ctx) {
         // The read needs an open link. Without the bracket it would do nothing and the case would
         // prove nothing.
         PlgJcOpen(ctx);
         PlgJcGetItems(ctx, kPlgJcMaskDriverIdentity);
         PlgJcClose(ctx);
       }},
      {"clear", [](DriverContext* ctx) { PlgJcClearItems(ctx, kPlgJcMaskDriverIdentity); }},
      {"read printer data",
       [](DriverContext* ctx) { PlgJcReadItemsFromPrinterData(ctx, kPlgJcMaskDriverIdentity); }},
      {"write printer data",
       [](DriverContext* ctx) { PlgJcWriteItemsToPrinterData(ctx, kPlgJcMaskDriverIdentity); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(ctx_);
    // Compared through EXPECT_TRUE on purpose: EXPECT_EQ would print the setting bytes on failure,
    // and these may contain secrets.
    EXPECT_TRUE(Settings() == settings);
    EXPECT_TRUE(PrinterDataValues() == printer_data);
  }
  // The log was not cleared between the cases, so one check here covers the four operations
  // together.
  for (const char* entry : {"flags 256", "flags 257", "flags 258", "item 256", "item 257",
                            "item 258"})
    EXPECT_FALSE(jc_.LogHas(entry)) << entry;

  // Single kinds: the identity kinds and an unknown kind have no item to read, clear or mirror.
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  for (uint32_t kind : {256u, 257u, 258u, 12u}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(PlgJcGetItem(ctx_, kind), kJcBadKind);
    EXPECT_EQ(PlgJcClearItem(ctx_, kind), kJcBadKind);
    EXPECT_EQ(PlgJcReadItemFromPrinterData(ctx_, kind), kJcBadKind);
    EXPECT_EQ(PlgJcWriteItemToPrinterData(ctx_, kind), kJcBadKind);
  }
  // Only kind 12 is tried for sending, because the identity kinds can be sent one by one:
  // DisplayLanguageId does that with 258.
  EXPECT_EQ(PlgJcSetItem(ctx_, 12, kPlgJcReqSet), kJcBadKind);
  PlgJcClose(ctx_);
  EXPECT_TRUE(Settings() == settings);
}

TEST_F(JobInfoTest, FaxLineTravelsAsDecimalText) {
  ASSERT_TRUE(Install());
  struct SendCase {
    uint8_t line;
    const char16_t* sent;
  };
  for (const SendCase& c : {SendCase{0, u"0"}, SendCase{12, u"12"}, SendCase{255, u"255"}}) {
    SCOPED_TRACE(c.line);
    SetValue(kItmId_vdmTelLine, c.line);
    // Bit 0x40 selects kind 7, the fax line. The call opens and closes its own link, so no bracket
    // is needed around it.
    ASSERT_EQ(PlgJcWriteItemsOnce(ctx_, 0x40), 0u);
    std::u16string text;
    DWORD form = 0, bytes = 0;
    ASSERT_TRUE(Held(7, &text, &form, &bytes));
    EXPECT_EQ(text, c.sent);
    EXPECT_EQ(form, kJcFormText);
    EXPECT_EQ(bytes, 32u);  // the whole 16-character buffer
  }

  struct ReadCase {
    const char* name;
    const char16_t* held;  // null: the plug-in holds nothing
    uint8_t preset;
    uint8_t expected;
  };
  // The text is parsed as a number and its low byte is kept: 300 is 0x12C, which leaves 0x2C, or
  // 44. Text without a leading digit gives 0 and overwrites the preset, while an empty value
  // leaves the preset of 5 alone.
  const ReadCase cases[] = {
      {"digits", u"12", 5, 12},
      {"no digit first", u"x", 5, 0},
      {"white space and a sign", u" \t+7z", 5, 7},
      {"empty value never overwrites", u"", 5, 5},
      {"nothing held", nullptr, 5, 5},
      {"one byte keeps the low bits of -1", u"-1", 5, 255},
      {"one byte keeps the low bits of 300", u"300", 5, 44},
      {"beyond 32 bits stops at the limit", u"99999999999", 5, 0xFF},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Hold(7, c.held);
    // The item keeps the result of the previous case, so the preset must be written again before
    // each read.
    SetValue(kItmId_vdmTelLine, c.preset);
    // Without this, an "item 7" entry from an earlier case would be found again and the case that
    // holds nothing would fail.
    ClearLog();
    EXPECT_EQ(PlgJcReadItemsOnce(ctx_, 0x40), 0u);
    EXPECT_EQ(Value(kItmId_vdmTelLine), c.expected);
    // A kind the plug-in reports unset is not read at all.
    EXPECT_EQ(Log().find("item 7") != std::string::npos, c.held != nullptr);
  }
}

// Eighteen bytes are eight UTF-16 characters and the terminator: (8 + 1) * 2.
TEST_F(JobInfoTest, UserCodeTravelsInEighteenBytes) {
  ASSERT_TRUE(Install());
  SetText(kItmId_vdmUserCode, u"ABCDEFGH");
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  EXPECT_EQ(PlgJcSetItems(ctx_, kPlgJcMaskUserCode), 0u);
  EXPECT_EQ(PlgJcClose(ctx_), 0u);
  std::u16string text;
  DWORD form = 0, bytes = 0;
  ASSERT_TRUE(Held(1, &text, &form, &bytes));
  EXPECT_EQ(text, u"ABCDEFGH");
  EXPECT_EQ(form, kJcFormText);
  EXPECT_EQ(bytes, 18u);
  // A set entry lists the kind, the form and the byte count. The close must come before the
  // dispose, since the link belongs to the interface that the get obtained.
  EXPECT_EQ(jc_.Log(), "get 517;open Sample;set 1 1 18;close;dispose 517;");
  // Closing must leave neither pointer behind, or a later open could mistake the finished bracket
  // for a live one.
  EXPECT_EQ(Plugin().module, nullptr);
  EXPECT_EQ(Plugin().link, nullptr);
}

TEST_F(JobInfoTest, LongOwnerNameIsCutToItsItem) {
  ASSERT_TRUE(Install());
  // Twenty letters go into an item of sixteen characters, so A to P stay and Q to T are dropped.
  Hold(2, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(PlgJcReadItemsOnce(ctx_, 0x2), 0u);
  EXPECT_EQ(Text(kItmId_vdmOwnerName), u"ABCDEFGHIJKLMNOP");
  // The item stores its text in single bytes, so the address is read as char and not as WCHAR.
  const auto* field =
      reinterpret_cast<const char*>(static_cast<uintptr_t>(Value(kItmId_vdmOwnerName)));
  ASSERT_NE(field, nullptr);
  // Index 16 is the terminator after the sixteen kept characters. Looking at the field itself
  // shows that the cut text is ended in storage and not just in the copy that Text returns.
  EXPECT_EQ(field[16], 0);
}

// A read takes two calls, one to learn the size and one to fetch the value. The count of item
// entries tells whether the driver stopped after the sizing call (1) or went on to fetch (2).
TEST_F(JobInfoTest, AnswersAreBoundedByTheirBuffer) {
  ASSERT_TRUE(Install());
  struct Case {
    const char* name;
    DWORD kind;
    uint32_t item;
    const char16_t* held;
    DWORD needed;  // what the sizing read reports (0: the real size)
    DWORD result;
    const char16_t* expected;
    int reads;  // item reads in the log
  };
  // The limit is 65536 bytes, so 65538, one more character, is refused and the item keeps "KEEP".
  // In the 18-byte case nine characters arrive and the ninth gives way to the terminator, leaving
  // "ABCDEFGH" stored even though the result is kJcMoreData.
  const Case cases[] = {
      {"huge size refused", 2, kItmId_vdmOwnerName, u"OWNER", 0x7FFFFFF0, kJcBadKind, u"KEEP", 1},
      {"just above 64 KiB refused", 2, kItmId_vdmOwnerName, u"OWNER", 65538, kJcBadKind, u"KEEP",
       1},
      {"odd size read whole", 2, kItmId_vdmOwnerName, u"OWNER", 1001, kJcOk, u"OWNER", 2},
      // The plug-in fills all 18 bytes it is told of, without a terminator.
      {"full buffer ended", 1, kItmId_vdmUserCode, u"ABCDEFGHIJ", 18, kJcMoreData, u"ABCDEFGH",
       2},
      {"long value cut", 9, kItmId_wdmAuthenticationUserName, nullptr, 0, kJcOk, nullptr, 2},
  };
  const std::u16string long_name(300, u'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.item, u"KEEP");
    // Here a null held value means the 300-character name, of which the item keeps 128. In the fax
    // line test null means that nothing is held.
    Hold(c.kind, c.held ? c.held : long_name.c_str());
    set_needed_(c.kind, c.needed);
    ASSERT_EQ(PlgJcOpen(ctx_), 0u);
    ClearLog();
    EXPECT_EQ(PlgJcGetItem(ctx_, c.kind), c.result);
    PlgJcClose(ctx_);
    // The scripted size outlives the case, so it is put back to the real size before the next one
    // uses the same kind.
    set_needed_(c.kind, 0);
    EXPECT_EQ(Text(c.item), c.expected ? std::u16string(c.expected) : long_name.substr(0, 128));
    int reads = 0;
    // The semicolon is part of the search text, so that "item 1;" does not also match an entry for
    // kind 10 or 11.
    const std::string entry = "item " + std::to_string(c.kind) + ";";
    for (size_t at = Log().find(entry); at != std::string::npos; at = Log().find(entry, at + 1))
      ++reads;
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(JobInfoTest, DisplayLanguageId) {
  // The second argument is shifted left by ten bits and joined to the first: 0x400 + 0x11 = 0x411,
  // or 1041. This needs no plug-in, so it runs before Install.
  EXPECT_EQ(PlgJcLanguageId(0x11, 1), 0x411u);
  ASSERT_TRUE(Install());
  struct Case {
    uint32_t language;  // vdmLanguageID: a row of the language table
    const char16_t* sent;
  };
  // The item holds a table row and not a language number. Row 17 sends 1028, which is 0x404 and so
  // has a sublanguage part, while rows 0 and 1 send the bare numbers 17 and 9.
  const Case cases[] = {{17, u"1028"}, {0, u"17"}, {1, u"9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetValue(kItmId_vdmLanguageID, c.language);
    ASSERT_EQ(PlgJcOpen(ctx_), 0u);
    EXPECT_EQ(PlgJcSetItem(ctx_, 258, kPlgJcReqSet), 0u);
    // Sent inside the same bracket as kind 258, because without an open link the call returns 0
    // and sends nothing.
    EXPECT_EQ(PlgJcSetLanguage(ctx_), 0u);
    PlgJcClose(ctx_);
    std::u16string text;
    DWORD form = 0, bytes = 0;
    ASSERT_TRUE(Held(258, &text, &form, &bytes));
    EXPECT_EQ(text, c.sent);
    EXPECT_EQ(form, kJcFormNumber);
    EXPECT_EQ(bytes, 4u);
    // The language property carries the same language in its 8-byte block.
    ASSERT_TRUE(Held(0, &text, &form, &bytes));
    EXPECT_EQ(text, c.sent);
    EXPECT_EQ(bytes, 8u);
  }

  // The product name whatever the settings; the driver version as its item holds it.
  SetText(kItmId_vdmUserCode, u"VRBX");
  SetText(kItmId_wdmDriverVersion, u"1.2.3");
  // Mask 0x300 selects kinds 256 and 257 and leaves out 258, which was checked above.
  ASSERT_EQ(PlgJcWriteItemsOnce(ctx_, 0x300), 0u);
  std::u16string text;
  DWORD bytes = 0;
  ASSERT_TRUE(Held(256, &text, nullptr, &bytes));
  EXPECT_EQ(text, u"VRAX");
  EXPECT_EQ(bytes, 32u);
  ASSERT_TRUE(Held(257, &text, nullptr, &bytes));
  EXPECT_EQ(text, u"1.2.3");
  EXPECT_EQ(bytes, 32u);
}

// The event handler may replace the version text, but the driver keeps control of the buffer size
// and of the terminator.
TEST_F(JobInfoTest, DriverVersionTextIsEndedAfterItsEvent) {
  ASSERT_TRUE(Install());
  SetText(kItmId_wdmDriverVersion, u"1.2.3");
  uint64_t capacity_seen = 0;
  Answer(kUcfEvJobInfoText, [&capacity_seen](DriverContext*, void* record) {
    auto* r = static_cast<UcfJobInfoTextRecord*>(record);
    capacity_seen = r->capacity;
    // Fills the 16 characters completely and leaves no terminator. The driver must end the text at
    // index 15, which is why 15 letters are expected below.
    for (int i = 0; i < 16; ++i) r->text[i] = u'A';
    r->capacity = 1000;  // ignored: the driver keeps its own
    return 1;
  });
  ASSERT_EQ(PlgJcWriteItemsOnce(ctx_, 0x200), 0u);
  // The variable starts at 0, so this also proves that the handler was called.
  EXPECT_EQ(capacity_seen, 16u);
  std::u16string text;
  DWORD bytes = 0;
  ASSERT_TRUE(Held(257, &text, nullptr, &bytes));
  EXPECT_EQ(text, std::u16string(15, u'A'));
  EXPECT_EQ(bytes, 32u);
}

// The printer's logged user code as the printer data of a print server keeps it.
void WriteLoggedUserCode(HANDLE printer, const char* code) {
  const uint8_t one = 1;
  // The stored value is always nine bytes. "4321" becomes four characters and five zeros, and a
  // code of up to eight characters still ends in a zero.
  char bytes[9] = {};
  std::strncpy(bytes, code, sizeof bytes);
  // A failed ASSERT leaves only this helper and not the calling test. The macro also requires the
  // function to return void.
  ASSERT_TRUE(EnvSetPrinterDataBinary(printer, &one, 1, kStgServerUseValue));
  ASSERT_TRUE(EnvSetPrinterDataBinary(printer, &one, 1, kStgUserCodeUseValue));
  ASSERT_TRUE(EnvSetPrinterDataBinary(printer, bytes, 9, kStgUserCodeValue));
}

// Install is left out, so the load fails and the sync falls back to the print server's logged
// code. The error is still returned although the copy was made, so callers cannot take a non-zero
// result to mean that nothing changed.
TEST_F(JobInfoTest, SyncWithoutPluginCopiesTheLoggedUserCode) {
  WriteLoggedUserCode(printer_, "4321");
  SetText(kItmId_vdmUserCode, u"1111");
  SetUserCodeFlags(1);
  EXPECT_NE(PlgJcSyncPrinterItems(ctx_), 0u);  // the load's error
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"4321");
  EXPECT_TRUE(UserCodeFlagsAre(0));
}

// Starts from the same state as the test above. With a working plug-in the logged code must be
// ignored, so the item stays "1111" and the flags stay 1.
TEST_F(JobInfoTest, SyncWithPluginSendsOnlyTheDriverIdentity) {
  ASSERT_TRUE(Install());
  WriteLoggedUserCode(printer_, "4321");
  SetText(kItmId_vdmUserCode, u"1111");
  SetUserCodeFlags(1);
  EXPECT_EQ(PlgJcSyncPrinterItems(ctx_), 0u);
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"1111");
  EXPECT_TRUE(UserCodeFlagsAre(1));
  EXPECT_EQ(jc_.Log(),
            "get 517;open Sample;close;dispose 517;"  // the link can be opened
            "get 517;open Sample;set 256 1 32;set 257 1 32;set 258 4 4;close;dispose 517;");
  // The user's own code must not reach the plug-in during a sync: kind 1 is still unset there.
  EXPECT_FALSE(Held(1, nullptr));
}

TEST_F(JobInfoTest, ConnectionDeleteForgetsTheUserButNotTheFax) {
  ASSERT_TRUE(Install());
  // Each kind gets a value first, so that a kind which was kept can be told from one that was
  // never there.
  for (DWORD kind = 1; kind <= 11; ++kind) Hold(kind, u"held");
  SetText(kItmId_vdmUserCode, u"1234");
  PlgJcForgetConnection(ctx_);
  // The user code is not deleted but overwritten with an empty text of the usual 18 bytes, and the
  // driver's own item is emptied with it. The seven other kinds are deleted.
  EXPECT_EQ(jc_.Log(),
            "get 517;open Sample;set 1 1 18;delete 2;delete 3;delete 4;delete 5;delete 8;"
            "delete 9;delete 10;close;dispose 517;");
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"");
  std::u16string text;
  DWORD bytes = 0;
  ASSERT_TRUE(Held(1, &text, nullptr, &bytes));
  EXPECT_EQ(text, u"");
  EXPECT_EQ(bytes, 18u);
  for (DWORD kind : {6u, 7u, 11u}) EXPECT_TRUE(Held(kind, nullptr)) << kind;
  for (DWORD kind : {2u, 3u, 4u, 5u, 8u, 9u, 10u}) EXPECT_FALSE(Held(kind, nullptr)) << kind;
}

TEST_F(JobInfoTest, PrinterDeleteForgetsTheDriverIdentity) {
  ASSERT_TRUE(Install());
  // The three deletes are sent although the fake was given no values for these kinds in this test.
  PlgJcForgetPrinter(ctx_);
  EXPECT_EQ(jc_.Log(),
            "get 517;open Sample;delete 256;delete 257;delete 258;close;dispose 517;");
}

// Each case breaks the chain of file, exports, interface, table, open and link one step later than
// the case before. Whichever step fails, the settings must survive and no pointer may remain in
// the plug-in state.
TEST_F(JobInfoTest, MissingPluginChangesNothing) {
  enum Setup { kNoFile, kNoExports, kRefusedVersion, kNoTable, kRefusedOpen, kOpenWithoutLink };
  struct Case {
    const char* name;
    Setup setup;
    bool loads;      // the load succeeds, so the open decides and the flags are cleared
    DWORD result;    // 0: any non-zero code
    const char* log;
  };
  // A granted interface is disposed of even when the open fails, but there is no "close" entry
  // because no link was obtained. The user code flags are cleared only in the last two cases,
  // where the load itself succeeded.
  const Case cases[] = {
      {"no file", kNoFile, false, 0, nullptr},
      {"no exports", kNoExports, false, 0, nullptr},
      {"interface refused", kRefusedVersion, false, 0, "get 517;"},
      {"interface granted without a table", kNoTable, false, ERROR_INVALID_DATA, "get 517;"},
      {"open refused", kRefusedOpen, true, 5, "get 517;open Sample;dispose 517;"},
      {"open without a link", kOpenWithoutLink, true, ERROR_INVALID_HANDLE,
       "get 517;open Sample;dispose 517;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test's own handle is given up before the file is removed or replaced, so that each case
    // starts from the file it sets up. Install then resolves the script pointers again.
    jc_.Release();
    const std::u16string path = vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL";
    std::filesystem::remove(machine_.Map(path.c_str()));
    if (c.setup == kNoExports) {
      // Puts a different module under the plug-in's file name, so the file is there but the load
      // still has to fail.
      std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_module.so",
                                 machine_.Map(path.c_str()),
                                 std::filesystem::copy_options::overwrite_existing);
    } else if (c.setup != kNoFile) {
      ASSERT_TRUE(Install());
      Hold(1, u"CODE");
      if (c.setup == kRefusedVersion) grant_(kJcVersionItems, 0);
      if (c.setup == kNoTable) grant_(kJcVersionItems, 2);
      if (c.setup == kRefusedOpen) set_result_(0, 0, 5);
      // The open reports code 0 yet yields no link. The driver must turn this into
      // ERROR_INVALID_HANDLE and not report success.
      if (c.setup == kOpenWithoutLink) set_result_(0, 0, 0);
    }
    SetText(kItmId_vdmUserCode, u"KEEP");
    SetUserCodeFlags(1);
    const std::vector<uint8_t> before = Settings();

    const DWORD r = PlgJcReadItemsOnce(ctx_, kPlgJcMaskDefaults);
    if (c.result) {
      EXPECT_EQ(r, c.result);
    } else {
      EXPECT_NE(r, 0u);
    }
    EXPECT_TRUE(UserCodeFlagsAre(c.loads ? 0 : 1));
    // The snapshot was taken with the flags at 1. They are put back so that the comparison shows
    // only other changes.
    SetUserCodeFlags(1);
    EXPECT_TRUE(Settings() == before);
    // The first two cases run without the fake, so there is no log to compare.
    if (c.log) {
      EXPECT_EQ(jc_.Log(), c.log);
    }
    EXPECT_EQ(Plugin().module, nullptr);
    EXPECT_EQ(Plugin().link, nullptr);
    EXPECT_EQ(Plugin().table, nullptr);
  }
}

TEST_F(JobInfoTest, RequestCodesDispatch) {
  ASSERT_TRUE(Install());
  struct Case {
    uint32_t code;
    bool inBracket;  // the request runs between PlgJcOpen and PlgJcClose
    const char* log;
    bool flagsCleared;
  };
  // A get logs "flags 1" for the question whether the kind is set, then one item entry for the
  // size and one for the value. An unknown code returns 0 and does nothing. Set and reset log the
  // same entry, so their difference is checked after the loop.
  const Case cases[] = {
      {kPlgJcReqOpen, false, "get 517;open Sample;", false},
      {kPlgJcReqClose, true, "close;dispose 517;", false},
      {kPlgJcReqGet, true, "flags 1;item 1;item 1;", false},
      {kPlgJcReqSet, true, "set 1 1 18;", false},
      {kPlgJcReqReset, true, "set 1 1 18;", false},
      {kPlgJcReqReadOnce, false, "get 517;open Sample;flags 1;item 1;item 1;close;dispose 517;",
       true},
      {kPlgJcReqWriteOnce, false, "get 517;open Sample;set 1 1 18;close;dispose 517;", false},
      {kPlgJcReqResetFlags, false, "", true},
      {0x12345, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Hold(1, u"CODE");
    SetText(kItmId_vdmUserCode, u"1234");
    SetUserCodeFlags(1);
    if (c.inBracket) {
      ASSERT_EQ(PlgJcOpen(ctx_), 0u);
    }
    // Drops the entries of the surrounding open, so the expected text holds only what the request
    // itself did.
    ClearLog();
    EXPECT_EQ(PlgJcRequest(ctx_, c.code, kPlgJcMaskUserCode), 0u);
    EXPECT_EQ(Log(), c.log);
    EXPECT_TRUE(UserCodeFlagsAre(c.flagsCleared ? 0 : 1));
    // The open request leaves its link open on purpose. Without this close the next case would
    // start inside a bracket.
    PlgJcClose(ctx_);
  }
  // Reset empties the setting before it goes; the read stored the plug-in's value.
  SetText(kItmId_vdmUserCode, u"1234");
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  PlgJcRequest(ctx_, kPlgJcReqReset, kPlgJcMaskUserCode);
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"");
  std::u16string sent;
  ASSERT_TRUE(Held(1, &sent));
  EXPECT_EQ(sent, u"");
  Hold(1, u"CODE");
  PlgJcRequest(ctx_, kPlgJcReqGet, kPlgJcMaskUserCode);
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"CODE");
  PlgJcClose(ctx_);
}

TEST_F(JobInfoTest, ResetSendsTheModelDefaultOfTheFaxLine) {
  ASSERT_TRUE(Install());
  const auto line = static_cast<uint8_t>(MdlGetFeatureDefault(kItmId_vdmTelLine, ctx_));
  // The cast wraps at 256, so a default of 254 would give 1. The result differs from the default
  // in any case, so the reset has something to change.
  SetValue(kItmId_vdmTelLine, static_cast<uint8_t>(line + 3));
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  EXPECT_EQ(PlgJcResetItems(ctx_, 0x40), 0u);
  PlgJcClose(ctx_);
  EXPECT_EQ(Value(kItmId_vdmTelLine), line);
  std::u16string text;
  ASSERT_TRUE(Held(7, &text));
  const std::string digits = std::to_string(line);
  EXPECT_EQ(text, std::u16string(digits.begin(), digits.end()));
}

TEST_F(JobInfoTest, OneFailingKindDoesNotStopTheOthers) {
  ASSERT_TRUE(Install());
  // Scripts error 31 for kind 2 alone. Read singly, the kind returns this error, but a read by
  // mask returns 0 and hides it.
  set_result_(2, 2, 31);
  Hold(1, u"CODE");
  Hold(2, u"OWNER");
  Hold(4, u"USER");
  SetText(kItmId_vdmOwnerName, u"KEEP");
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  EXPECT_EQ(PlgJcGetItem(ctx_, 2), 31u);
  // 0xB is 1 + 2 + 8 and selects kinds 1, 2 and 4. Kind 4 comes after the failing kind, so its
  // value shows that the loop went on.
  EXPECT_EQ(PlgJcGetItems(ctx_, 0xB), 0u);
  PlgJcClose(ctx_);
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"CODE");
  EXPECT_EQ(Text(kItmId_vdmOwnerName), u"KEEP");
  EXPECT_EQ(Text(kItmId_vdmUserID), u"USER");
}

TEST_F(JobInfoTest, NoSecretInPrinterData) {
  struct Item {
    uint32_t id;
    const char16_t* value;
    const char16_t* name;
    bool mirrored;
  };
  // A value that is not mirrored must not occur inside a mirrored one, or the byte search below
  // would report a leak that is not there. Keep this in mind when adding items.
  const Item items[] = {
      {kItmId_vdmUserCode, u"Code#1", u"vdmUserCode", true},
      {kItmId_vdmOwnerName, u"Owner#2", u"vdmOwnerName", true},
      {kItmId_vdmJOBPassword, u"Pw#1", u"vdmJOBPassword", false},
      {kItmId_vdmUserID, u"Id#4", u"vdmUserID", true},
      {kItmId_vdmDocumentName, u"Doc#5", u"vdmDocumentName", true},
      {kItmId_vdmTelNo, u"0123", u"vdmTelNo", true},
      {kItmId_vdmStoredPassword, u"Pw#8", u"vdmStoredPassword", false},
      {kItmId_wdmAuthenticationUserName, u"User#9", u"wdmAuthenticationUserName", true},
      {kItmId_wdmAuthenticationPassword, u"Pw#10", u"wdmAuthenticationPassword", false},
      {kItmId_wdmAuthenticationNetworkKey, u"Key#11", u"wdmAuthenticationNetworkKey", false},
  };
  for (const Item& item : items) SetText(item.id, item.value);
  SetValue(kItmId_vdmTelLine, 3);
  // A clear copy an older driver left behind.
  ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, "Pw#1", 5, u"vdmJOBPassword"));

  // Writing the mirror must also remove the old vdmJOBPassword value planted above, since the loop
  // expects no value under that name.
  EXPECT_EQ(PlgJcWriteItemsToPrinterData(ctx_, 0x3FFF), 0u);
  const auto values = PrinterDataValues();
  EXPECT_EQ(values.count(u"vdmTelLine"), 1u);
  for (const Item& item : items) {
    EXPECT_EQ(values.count(item.name), item.mirrored ? 1u : 0u)
        << std::string(item.name, item.name + std::char_traits<char16_t>::length(item.name));
    if (item.mirrored) continue;
    const std::u16string wide = item.value;
    const std::string ansi(wide.begin(), wide.end());
    // Searches each stored value and not just the one with the item's name, in single-byte and in
    // UTF-16 form, so a secret kept under another name is found too.
    for (const auto& [name, bytes] : values) {
      EXPECT_FALSE(Contains(bytes, ansi.data(), ansi.size())) << "a secret in printer data";
      EXPECT_FALSE(Contains(bytes, wide.data(), wide.size() * sizeof(char16_t)))
          << "a secret in printer data";
    }
  }

  // Reading the mirror back never touches a secret: a stale value is not taken.
  ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, "Stale", 6, u"vdmStoredPassword"));
  SetText(kItmId_vdmStoredPassword, u"Pw#8");
  SetText(kItmId_vdmOwnerName, u"changed");
  EXPECT_EQ(PlgJcReadItemsFromPrinterData(ctx_, 0x3FFF), 0u);
  EXPECT_TRUE(Text(kItmId_vdmStoredPassword) == u"Pw#8");
  // The changed owner name came back from the mirror, which proves that the read really ran while
  // it passed over the stored password.
  EXPECT_EQ(Text(kItmId_vdmOwnerName), u"Owner#2");
}

TEST_F(JobInfoTest, UnloadEndsTheLink) {
  ASSERT_TRUE(Install());
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  // Unloads in the middle of a bracket, without a close first. The link must go with the module,
  // and the read that follows then returns 0 as it does without any link.
  EXPECT_EQ(PlgJcUnload(ctx_), 0u);
  EXPECT_EQ(Plugin().link, nullptr);
  EXPECT_EQ(PlgJcGetItem(ctx_, 1), 0u);
  // A new bracket opens a new link instead of taking the dead one for open.
  ClearLog();
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  EXPECT_EQ(Log(), "get 517;open Sample;");
  PlgJcClose(ctx_);
}

TEST_F(JobInfoTest, CanOpenLinkLeavesTheCallersBracket) {
  ASSERT_TRUE(Install());
  EXPECT_EQ(PlgJcCanOpenLink(ctx_), 1);
  EXPECT_EQ(jc_.Log(), "get 517;open Sample;close;dispose 517;");
  EXPECT_EQ(Plugin().module, nullptr);

  // Inside a bracket the check must not close the caller's link. The set afterwards logs no new
  // open, so it went through the link that was already there.
  ASSERT_EQ(PlgJcOpen(ctx_), 0u);
  EXPECT_EQ(PlgJcCanOpenLink(ctx_), 1);
  EXPECT_NE(Plugin().module, nullptr);
  SetText(kItmId_vdmUserCode, u"1234");
  ClearLog();
  PlgJcSetItems(ctx_, kPlgJcMaskUserCode);
  EXPECT_EQ(Log(), "set 1 1 18;");
  PlgJcClose(ctx_);

  // When the open fails the answer is 0, and the module loaded for the check must be released
  // again.
  set_result_(0, 0, 0x20000000);
  EXPECT_EQ(PlgJcCanOpenLink(ctx_), 0);
  EXPECT_EQ(Plugin().module, nullptr);
}

TEST_F(JobInfoTest, NothingHappensWithoutALink) {
  ASSERT_TRUE(Install());
  // The held "CODE" differs from the item's "1234", so a read that got through without a link
  // would change the text.
  Hold(1, u"CODE");
  SetText(kItmId_vdmUserCode, u"1234");
  EXPECT_EQ(PlgJcGetItems(ctx_, 0x3FFF), 0u);
  EXPECT_EQ(PlgJcSetItems(ctx_, 0x3FFF), 0u);
  EXPECT_EQ(PlgJcGetItem(ctx_, 1), 0u);
  EXPECT_EQ(PlgJcSetItem(ctx_, 1, kPlgJcReqSet), 0u);
  EXPECT_EQ(PlgJcSendRequest(ctx_, 1), 0u);
  EXPECT_EQ(PlgJcSetLanguage(ctx_), 0u);
  EXPECT_EQ(PlgJcCloseLink(ctx_), 0u);
  EXPECT_EQ(jc_.Log(), "");
  EXPECT_EQ(Text(kItmId_vdmUserCode), u"1234");
  // And without a context.
  EXPECT_EQ(PlgJcGetItem(nullptr, 1), kJcBadKind);
  EXPECT_EQ(PlgJcReadItemsOnce(nullptr, 1), 0u);
  EXPECT_NE(PlgJcOpen(nullptr), 0u);
}

}  // namespace
