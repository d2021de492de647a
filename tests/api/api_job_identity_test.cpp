// The interface's transfers of identity values against the fake job-information plug-in: the
// two self-bracketed mask transfers on an interface context, and the single-value fetch on a
// bare printer handle. Values are compared without printing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/jc_interface.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "exclude/api_support.h"
#include "tests/api/api_fixture.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui64/setup/common/inst_services.h"

namespace {

constexpr WCHAR kPrinterName[] = u"Sample";
// What a buffer holds before a call: a value no answer writes.
constexpr WCHAR kUntouched = 0xFFFF;
// Larger than the longest write expected here, 65 characters for kind 6, so a stretch of
// kUntouched remains behind each value and shows a write past the field.
constexpr size_t kBufferChars = 80;

// Joins a model context with a fake plug-in that each test scripts. A test calls Install first and
// then scripts the fake through the function pointers; a test that skips Install runs the
// interface with no plug-in present. The pointers lead into the installed library, so they are
// good only between Install and jc_.Release.
class JobIdentityTest : public api_test::ApiModelContext {
 protected:
  bool Install() {
    if (!jc_.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                     "NRVJC64.so"))
      return false;
    set_value_ = jc_.Get<FakeJcSetValueFn>(kFakeJcSetValueName);
    get_value_ = jc_.Get<FakeJcGetValueFn>(kFakeJcGetValueName);
    set_result_ = jc_.Get<FakeJcSetResultFn>(kFakeJcSetResultName);
    set_needed_ = jc_.Get<FakeJcSetNeededFn>(kFakeJcSetNeededName);
    grant_ = jc_.Get<FakeJcGrantFn>(kFakeJcGrantName);
    // One missing export fails the install, so a test that asserts Install can call the five
    // pointers without checking them.
    return set_value_ && get_value_ && set_result_ && set_needed_ && grant_;
  }
  void TearDown() override {
    // Runs also for tests that did not install the fake or have already released it, so Release
    // has to accept both.
    jc_.Release();
    api_test::ApiModelContext::TearDown();
  }

  std::u16string Text(uint32_t id) const {
    // Zero-filled, so an item that yields no text reads as an empty string.
    WCHAR buffer[300] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), buffer, 300);
    return buffer;
  }
  void SetText(uint32_t id, const WCHAR* text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, id), text);
  }
  bool UserCodeFlagsAre(uint64_t value) const {
    return ItmGetValue(ctx_, kItmId_vdmUserCodeGet, nullptr) == value &&
           ItmGetValue(ctx_, kItmId_vdmUserCodeDLL, nullptr) == value;
  }
  // Returns a copy, so a snapshot taken before a call can be compared with the settings after it.
  std::vector<uint8_t> Settings() const {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + kDmSettingsSize);
  }

  // A buffer of kBufferChars characters that hold kUntouched.
  static std::vector<WCHAR> Fresh() { return std::vector<WCHAR>(kBufferChars, kUntouched); }
  // The first n characters as text up to the first NUL (or all n).
  static std::u16string TextOf(const std::vector<WCHAR>& b, size_t n) {
    std::u16string s;
    // The bound n keeps a value without its NUL from running on into the kUntouched tail; n must
    // not exceed the buffer's size.
    for (size_t i = 0; i < n && b[i]; ++i) s.push_back(b[i]);
    return s;
  }
  // True when no character from index on was written.
  static bool UntouchedFrom(const std::vector<WCHAR>& b, size_t index) {
    for (size_t i = index; i < b.size(); ++i)
      if (b[i] != kUntouched) return false;
    return true;
  }

  plugin_test::FakeLibrary jc_;

 public:
  // The fake's scripting exports (public: the cases of a table script through them).
  FakeJcSetValueFn set_value_ = nullptr;
  FakeJcGetValueFn get_value_ = nullptr;
  FakeJcSetResultFn set_result_ = nullptr;
  FakeJcSetNeededFn set_needed_ = nullptr;
  FakeJcGrantFn grant_ = nullptr;
};

// Sizes are in bytes of two-byte characters and include the NUL: 18 is 8 characters plus NUL, 34
// is 16 plus NUL, 130 is 64 plus NUL. A kind without a field gets 2, room for the NUL alone.
TEST_F(JobIdentityTest, CapacityByKind) {
  const struct {
    uint32_t kind;
    uint32_t bytes;
  } cases[] = {{1, 18}, {2, 34}, {3, 18}, {4, 18}, {5, 34}, {6, 130}, {7, 18},
               {8, 18}, {0, 2}, {9, 2}, {10, 2}, {11, 2}, {256, 2}};
  for (const auto& c : cases) EXPECT_EQ(ExcGetJobControlCapacity(c.kind), c.bytes) << c.kind;
}

// The characters written are the smaller of the field's capacity and the caller's buffer. Kind 1
// holds 18 bytes, or 9 characters: a buffer of 80 gets 9 written, a buffer of 4 gets "123" and the
// NUL.
TEST_F(JobIdentityTest, FetchesOneValueCutToItsField) {
  ASSERT_TRUE(Install());
  const std::u16string long_owner(40, u'o');
  const std::u16string long_tel(100, u'7');
  struct Case {
    const char* name;
    uint32_t kind;
    const WCHAR* held;
    DWORD reported;      // the size the sizing call reports (0: the value's own)
    size_t buffer_chars;
    std::u16string expected;
    size_t written;      // characters the call may write
  };
  const Case cases[] = {
      {"8-character user code fills its 18 bytes", 1, u"12345678", 0, kBufferChars, u"12345678",
       9},
      {"short value", 4, u"id", 0, kBufferChars, u"id", 9},
      {"owner longer than its field is cut", 2, long_owner.c_str(), 0, kBufferChars,
       long_owner.substr(0, 16), 17},
      {"number field of 65 characters", 6, long_tel.c_str(), 0, kBufferChars,
       long_tel.substr(0, 64), 65},
      {"kind without a field: only the NUL", 9, u"someone", 0, kBufferChars, u"", 1},
      {"overstated size goes through a block", 1, u"1234", 200, kBufferChars, u"1234", 9},
      {"caller's buffer smaller than the field", 1, u"12345678", 0, 4, u"123", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_value_(kPrinterName, c.kind, c.held);
    set_needed_(c.kind, c.reported);
    std::vector<WCHAR> buffer = Fresh();
    EXPECT_EQ(ExcGetJobControlValue(printer_, c.kind, kExcJcFormWideText, buffer.data(),
                                    c.buffer_chars),
              1);
    EXPECT_TRUE(TextOf(buffer, c.written) == c.expected);
    // The last character of the span must be NUL even when the text ends earlier: for "id" with 9
    // written the text stops at index 2, yet index 8 must no longer hold kUntouched.
    EXPECT_EQ(buffer[c.written - 1], 0);
    EXPECT_TRUE(UntouchedFrom(buffer, c.written));
    // Back to the value's own size; otherwise the 200 scripted for kind 1 would carry over into
    // the next case, which uses kind 1 too.
    set_needed_(c.kind, 0);
  }
  // Every fetch closed its session and gave its table back.
  const std::string log = jc_.Log();
  // The log is counted once for the whole table. Stepping at by one after each hit moves the
  // search past that match, and npos ends it.
  size_t opens = 0, closes = 0, disposes = 0;
  for (size_t at = 0; (at = log.find("open ", at)) != std::string::npos; ++at) ++opens;
  for (size_t at = 0; (at = log.find("close", at)) != std::string::npos; ++at) ++closes;
  for (size_t at = 0; (at = log.find("dispose 517", at)) != std::string::npos; ++at) ++disposes;
  // Exactly one open for each case: the sizing call and the fetch after it share a session.
  EXPECT_EQ(opens, std::size(cases));
  EXPECT_EQ(closes, opens);
  EXPECT_EQ(disposes, opens);
}

// An empty string held by the plug-in is a success that writes the NUL, unlike a null value, which
// the failure table below expects to return 0 with the buffer untouched.
TEST_F(JobIdentityTest, AnEmptyValueCountsAsFetched) {
  ASSERT_TRUE(Install());
  set_value_(kPrinterName, 1, u"");
  std::vector<WCHAR> buffer = Fresh();
  EXPECT_EQ(ExcGetJobControlValue(printer_, 1, kExcJcFormWideText, buffer.data(), kBufferChars),
            1);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(JobIdentityTest, FailuresLeaveTheBufferAlone) {
  struct Case {
    const char* name;
    bool install;
    // A plain function pointer, so the lambdas capture nothing and reach the fake through t.
    void (*script)(JobIdentityTest& t);
  };
  // A reported size of 0 is scripted as a call result, because 0 given to set_needed_ means the
  // value's own size. An overstated size is not refused as such: 200 bytes still succeeds in the
  // fetch test, while 1u << 30 must fail.
  const Case cases[] = {
      {"no plug-in", false, nullptr},
      {"no value", true, [](JobIdentityTest& t) { t.set_value_(kPrinterName, 1, nullptr); }},
      {"sizing call answers 13",
       true, [](JobIdentityTest& t) { t.set_result_(2, 1, kJcNoValue); }},
      {"sizing call reports 0 bytes",
       true, [](JobIdentityTest& t) { t.set_result_(2, 1, 0); }},
      {"interface refused", true, [](JobIdentityTest& t) { t.grant_(kJcVersionItems, 0); }},
      {"interface granted without a table",
       true, [](JobIdentityTest& t) { t.grant_(kJcVersionItems, 2); }},
      {"session refused", true, [](JobIdentityTest& t) { t.set_result_(0, 0, 5); }},
      {"size beyond any field's block",
       true, [](JobIdentityTest& t) { t.set_needed_(1, 1u << 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.install) {
      ASSERT_TRUE(Install());
      // Set before the script runs, so a script can replace it, as "no value" does with null. In
      // the other cases a good value is there, and only the scripted fault can cause the failure.
      set_value_(kPrinterName, 1, u"12345678");
      if (c.script) c.script(*this);
    }
    std::vector<WCHAR> buffer = Fresh();
    EXPECT_EQ(ExcGetJobControlValue(printer_, 1, kExcJcFormWideText, buffer.data(),
                                    kBufferChars),
              0);
    // Not even a NUL is written on failure, so the caller's earlier content survives.
    EXPECT_TRUE(UntouchedFrom(buffer, 0));
    jc_.Release();
  }
}

TEST_F(JobIdentityTest, FetchRefusesMissingArguments) {
  ASSERT_TRUE(Install());
  // With a value ready to fetch, a refusal can only come from the missing argument.
  set_value_(kPrinterName, 1, u"12345678");
  std::vector<WCHAR> buffer = Fresh();
  EXPECT_EQ(ExcGetJobControlValue(nullptr, 1, kExcJcFormWideText, buffer.data(), kBufferChars),
            0);
  EXPECT_EQ(ExcGetJobControlValue(printer_, 1, kExcJcFormWideText, nullptr, kBufferChars), 0);
  EXPECT_EQ(ExcGetJobControlValue(printer_, 1, kExcJcFormWideText, buffer.data(), 0), 0);
  EXPECT_TRUE(UntouchedFrom(buffer, 0));
  // The arguments are checked before any session is opened on the printer.
  EXPECT_FALSE(jc_.LogHas("open Sample"));
}

TEST_F(JobIdentityTest, ReadItemsBringsValuesInAndClearsTheUserCodeFlags) {
  ASSERT_TRUE(Install());
  set_value_(kPrinterName, 2, u"Owner");
  set_value_(kPrinterName, 5, u"Report");
  SetText(kItmId_vdmOwnerName, u"before");
  SetText(kItmId_vdmDocumentName, u"before");
  // Both flags start at 1 so that their clearing shows. The mask below names only the owner, so
  // they must be cleared even when the user code is not among the values asked for.
  DmSetVdmUserCodeGet(ctx_, 1);
  DmSetVdmUserCodeDLL(ctx_, 1);
  ApiJcReadItems(ctx_, 0x2);  // the owner only
  EXPECT_TRUE(Text(kItmId_vdmOwnerName) == u"Owner");
  EXPECT_TRUE(Text(kItmId_vdmDocumentName) == u"before");
  EXPECT_TRUE(UserCodeFlagsAre(0));
  // The session is its own: nothing of the plug-in stays with the context.
  EXPECT_EQ(ctx_->work->jcPlugin.module, nullptr);
  EXPECT_EQ(ctx_->work->jcPlugin.link, nullptr);
  EXPECT_TRUE(jc_.LogHas("close"));
}

TEST_F(JobIdentityTest, WriteItemsSendsTheSettings) {
  ASSERT_TRUE(Install());
  SetText(kItmId_vdmOwnerName, u"Writer");
  ApiJcWriteItems(ctx_, 0x2);
  WCHAR held[64] = {};
  // Reads what the fake itself holds, so the check does not depend on the interface's own read
  // path.
  ASSERT_EQ(get_value_(kPrinterName, 2, held, 64, nullptr, nullptr), 1);
  EXPECT_TRUE(std::u16string(held) == u"Writer");
  EXPECT_EQ(ctx_->work->jcPlugin.module, nullptr);
}

TEST_F(JobIdentityTest, TransfersWithoutThePlugInChangeNothing) {
  SetText(kItmId_vdmOwnerName, u"kept");
  // Set to 1 because a read with the plug-in present clears these flags; without it they must stay
  // as they are.
  DmSetVdmUserCodeGet(ctx_, 1);
  DmSetVdmUserCodeDLL(ctx_, 1);
  // Taken after the set-up above, so a difference can only come from the two transfers.
  const std::vector<uint8_t> before = Settings();
  ApiJcReadItems(ctx_, kPlgJcMaskDefaults);
  ApiJcWriteItems(ctx_, kPlgJcMaskDefaults);
  EXPECT_TRUE(Settings() == before);
  EXPECT_TRUE(UserCodeFlagsAre(1));
  // A null context is no context.
  ApiJcReadItems(nullptr, 1);
  // No expectation follows: the test passes when both calls return.
  ApiJcWriteItems(nullptr, 1);
}

}  // namespace
