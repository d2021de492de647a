// Opening and closing handles: independent handles on one printer, nothing left behind by a
// failed open or a close, the entries the interface reserves in the settings ini, and a closed
// handle refused everywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

void SetIniLevel(const char16_t* value) {
  const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", value, ini.c_str()));
}

// ---- Through the library ----

using ApiEnableLibraryTest = ApiLibraryTest;

TEST_F(ApiEnableLibraryTest, TwoHandlesOnOnePrinterAreIndependent) {
  SetIniLevel(u"16");
  const VRAXAPI_HANDLE a = Enable();
  const VRAXAPI_HANDLE b = Enable();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  const VRAXAPI_INIT init{0, 16};
  ASSERT_EQ(init_(a, &init), 1);
  uint8_t record[32] = {1};
  EXPECT_EQ(setStatus_(a, 80, record, nullptr, 0), -1);
  EXPECT_EQ(getLastError_(a), VRAXAPI_ERR_UNSUPPORTED);
  EXPECT_EQ(getLastError_(b), 0);  // each handle keeps its own last error

  EXPECT_EQ(disable_(a), 1);
  EXPECT_EQ(getCaps_(b, 0, nullptr), 64);
  EXPECT_EQ(getLastError_(b), 0);
}

// After Disable the value is refused by every export with the answer of handle 0, and nothing
// is written through the caller's buffers.
TEST_F(ApiEnableLibraryTest, ClosedHandleRefusedEverywhere) {
  SetIniLevel(u"16");
  const VRAXAPI_HANDLE h = Enable();
  ASSERT_NE(h, 0u);
  const VRAXAPI_INIT init{0, 16};
  ASSERT_EQ(init_(h, &init), 1);
  ASSERT_EQ(disable_(h), 1);

  uint8_t record[64] = {1};
  uint8_t list[VRAXAPI_ITEM_LIST_MAX] = {};
  uint8_t devmode[VRAXAPI_DEVMODE_COPY_SIZE] = {};
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t expected;
  };
  const Case cases[] = {
      {"Init", [&] { return init_(h, &init); }, 0},
      {"GetCaps", [&] { return getCaps_(h, 0, list); }, -1},
      {"SetStatus", [&] { return setStatus_(h, 2, record, list, 0); }, -1},
      {"GetStatus", [&] { return getStatus_(h, 2, record, 1); }, -1},
      {"GetDevmode", [&] { return getDevmode_(h, 0x4, devmode); }, -1},
      {"GetDevmodeEx", [&] { return getDevmodeEx_(h, 0x8, devmode, devmode); }, -1},
      {"SaveQualityData", [&] { return saveQuality_(h); }, 0},
      {"RestoreQualityData", [&] { return restoreQuality_(h); }, 0},
      {"GetLastError", [&] { return getLastError_(h); }, -1},
      {"Disable again", [&] { return disable_(h); }, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
  for (uint8_t b : list) ASSERT_EQ(b, 0);
  for (uint8_t b : devmode) ASSERT_EQ(b, 0);
  EXPECT_EQ(record[0], 1);
}

// ---- In-process ----

class ApiEnableTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    EnvPurgeContextCache(1);
    baseline_ = EnvGetLiveContextCount();
    // Where the interface reserves its entries: the settings ini, the printer's section, the
    // section of stamp 256.
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagApiHandle);
    ASSERT_NE(ctx, nullptr);
    ini_ = EnvGetSettingsIniPath(ctx);
    section_ = EnvGetPrinterSectionName(ctx);
    WCHAR stamp[64] = {};
    StgFormatStampSection(stamp, 64, 256, 0, ctx);
    stampSection_ = stamp;
    EnvReleaseContext(ctx);
    EnvPurgeContextCache(1);
    ASSERT_FALSE(ini_.empty());
    ASSERT_FALSE(stampSection_.empty());
    // A printer installed without the driver's install events has no data folder yet.
    vrax_test::TestMachine::WriteFile(machine_.Map(ini_.c_str()), "");
  }
  void TearDown() override {
    ApiFailEnableStep(0);
    SamplePrinterTest::TearDown();
  }

  static void Close(uint32_t handle) { ApiDisable(ApiUnregisterHandle(handle)); }

  std::u16string Read(const std::u16string& section, const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 300, ini_.c_str());
    return value;
  }
  void Write(const std::u16string& section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, ini_.c_str()));
  }

  int32_t baseline_ = 0;
  std::u16string ini_, section_, stampSection_;
};

TEST_F(ApiEnableTest, DisableFreesTheContext) {
  const uint32_t h = ApiEnable("Sample");
  ASSERT_NE(h, 0u);
  DriverContext* ctx = ApiContextFromHandle(h);
  ASSERT_NE(ctx, nullptr);
  ApiState* state = ApiStateOf(ctx);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->handle, h);
  EXPECT_EQ(state->lastError, 0);
  ASSERT_NE(state->constraints, nullptr);
  // Opened at level 3, yet a later level may reach status 269: every block is there (the
  // sanitizer build catches a shorter array).
  EXPECT_EQ(ApiGetMaxLevel(), 3);
  for (size_t i = 0; i < kApiConstraintPairs; ++i) {
    ASSERT_EQ(state->constraints[i].hidden, 0);
    state->constraints[i] = {1, 1};
  }
  ASSERT_NE(state->savedSettings, nullptr);
  EXPECT_EQ(std::memcmp(state->savedSettings, ctx->settings, state->savedSettingsSize), 0);
  EXPECT_NE(ctx->work->chapters, nullptr);
  EXPECT_EQ(std::u16string(ctx->work->printerName), u"Sample");
  EXPECT_GT(EnvGetLiveContextCount(), baseline_);

  Close(h);
  EXPECT_EQ(ApiContextFromHandle(h), nullptr);
  EXPECT_EQ(EnvGetLiveContextCount(), baseline_);
}

// Every step of Enable that can fail leaves no context and no handle behind; the step after
// the last one is a successful Enable.
TEST_F(ApiEnableTest, FailureAtAnyStepLeavesNothing) {
  int failures = 0;
  for (int step = 1; step < 50; ++step) {
    SCOPED_TRACE(step);
    ApiFailEnableStep(step);
    const uint32_t h = ApiEnable("Sample");
    const bool failed_here = ApiEnableFailurePending() == 0 && h == 0;
    const bool past_the_end = ApiEnableFailurePending() != 0;
    ApiFailEnableStep(0);
    if (past_the_end) {
      ASSERT_NE(h, 0u);
      Close(h);
      break;
    }
    EXPECT_TRUE(failed_here);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(EnvGetLiveContextCount(), baseline_);
    ++failures;
  }
  // The device-mode block, the context, the state and its two blocks, the chapter list, the
  // handle.
  EXPECT_GE(failures, 7);
  EXPECT_EQ(EnvGetLiveContextCount(), baseline_);
}

TEST_F(ApiEnableTest, NoPrinterNoHandle) {
  for (const char* name : {"No such printer", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(ApiEnable(name), 0u) << (name ? name : "null");
    EXPECT_EQ(EnvGetLiveContextCount(), baseline_);
  }
}

// Quality entry 128 is a copy of entry 0 whose name ends in 'y' before the extension; an entry
// 0 without an extension reserves nothing.
TEST_F(ApiEnableTest, QualityEntryReservation) {
  struct Case {
    const char16_t* entry0;  // null: no key
    const char16_t* entry128;
    const char16_t* name128;
  };
  const Case cases[] = {
      {nullptr, u"<none>", u"<none>"},
      {u"NoExtension", u"<none>", u"<none>"},
      {u"C:\\q\\Fine.vsq", u"C:\\q\\Finy.vsq", u"Application Settings"},
      {u"a.b.c", u"a.y.c", u"Application Settings"},
      {u".vsq", u".vsq", u"Application Settings"},
  };
  // Enable reserves the entry from the printer's default quality list.
  const uint32_t h = ApiEnable("Sample");
  ASSERT_NE(h, 0u);
  DriverContext* ctx = ApiContextFromHandle(h);
  const std::u16string entry0 = Read(section_, u"QualityList0");
  ASSERT_NE(entry0, u"<none>");
  std::u16string expected = entry0;
  expected[expected.rfind(u'.') - 1] = u'y';
  EXPECT_EQ(Read(section_, u"QualityList128"), expected);
  EXPECT_EQ(Read(section_, u"QualityList128Name"), u"Application Settings");

  // Its rule, on other first entries.
  for (const Case& c : cases) {
    Write(section_, u"QualityList0", c.entry0);
    Write(section_, u"QualityList128", nullptr);
    Write(section_, u"QualityList128Name", nullptr);
    ApiReserveIniEntries(ctx);
    EXPECT_EQ(Read(section_, u"QualityList128"), c.entry128);
    EXPECT_EQ(Read(section_, u"QualityList128Name"), c.name128);
  }
  Close(h);
}

TEST_F(ApiEnableTest, StampEntryMadeOnceAndThenKept) {
  Write(stampSection_, nullptr, nullptr);
  uint32_t h = ApiEnable("Sample");
  ASSERT_NE(h, 0u);
  Close(h);
  EXPECT_NE(Read(stampSection_, u"vdmWmKind"), u"<none>");

  // One the user or an application changed is left alone.
  Write(stampSection_, u"vdmWmKind", u"3");
  Write(stampSection_, u"wdmWmCharName", u"Kept");
  h = ApiEnable("Sample");
  ASSERT_NE(h, 0u);
  Close(h);
  EXPECT_EQ(Read(stampSection_, u"vdmWmKind"), u"3");
  EXPECT_EQ(Read(stampSection_, u"wdmWmCharName"), u"Kept");
}

}  // namespace
}  // namespace api_test
