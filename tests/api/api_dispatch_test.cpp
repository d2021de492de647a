// Dispatch to the item handlers and the last error of a handle: the code a failing handler
// leaves, the code a successful call puts back, the printer reopened around a handler and
// closed after it, and the thread error codes the bidirectional code records.
#include <gtest/gtest.h>

#include <cstring>

#include "common/base/api_state.h"
#include "exclude/api_internal.h"
#include "tests/support/sample_printer.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// What the fake capability handler does, and what it saw.
struct Script {
  int32_t recordCode = 0;  // recorded through ApiSetLastError when not 0
  int32_t answer = 0;
  int calls = 0;
  int32_t codeAtEntry = 0;
  HANDLE printerAtEntry = nullptr;
};
Script g_script;

int32_t FakeCaps(DriverContext* ctx, uint32_t, void*) {
  ++g_script.calls;
  g_script.codeAtEntry = ApiPeekLastError(ctx);
  g_script.printerAtEntry = ctx->printer;
  if (g_script.recordCode) ApiSetContextLastError(ctx, g_script.recordCode);
  return g_script.answer;
}

ApiItemRecord FakeRow(int32_t enabled, ApiCapsHandler caps) {
  ApiItemRecord row{};
  row.id = 2;  // an id with no shown or terminal-server test
  row.enabled = enabled;
  row.version = 1;
  row.caps = caps;
  return row;
}

// A handle opened in-process on the sample printer, at level 16 unless a test says otherwise.
class ApiDispatchTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ApiStateOf(ctx_), nullptr);
    ApiSetLevels(16, 16);
    ApiBuildSupportMasks();
    g_script = Script{};
  }
  void TearDown() override {
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    SamplePrinterTest::TearDown();
  }

  uint32_t handle_ = 0;
  DriverContext* ctx_ = nullptr;
};

TEST_F(ApiDispatchTest, CapsHandlerLastErrorPresetAndRestore) {
  struct Case {
    const char* what;
    int32_t recordCode;
    int32_t answer;
    int32_t lastError;  // the earlier code is 42
  };
  const Case cases[] = {
      {"answer kept, code back", 0, 5, 42},
      {"nothing offered, code back", 0, 0, 42},
      {"failure without a code of its own", 0, -1, 100},
      {"failure with its own code", 9, -1, 9},
      {"success after recording a code: the earlier one back", 9, 3, 42},
  };
  const ApiItemRecord row = FakeRow(1, FakeCaps);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script{};
    g_script.recordCode = c.recordCode;
    g_script.answer = c.answer;
    ApiStateOf(ctx_)->lastError = 42;
    const HANDLE before = ctx_->printer;
    EXPECT_EQ(ApiCallCapsRecord(ctx_, &row, 2, nullptr), c.answer);
    EXPECT_EQ(g_script.calls, 1);
    EXPECT_EQ(g_script.codeAtEntry, 100);
    // The handler ran on a freshly opened printer; afterwards the slots are as they were.
    EXPECT_NE(g_script.printerAtEntry, nullptr);
    EXPECT_NE(g_script.printerAtEntry, before);
    EXPECT_EQ(ctx_->printer, before);
    EXPECT_EQ(ctx_->printer2, before);
    EXPECT_EQ(ApiGetLastErrorCode(ctx_), c.lastError);
  }
}

TEST_F(ApiDispatchTest, BelowLevelNineNothingIsStored) {
  ApiSetLevels(8, 16);
  ApiStateOf(ctx_)->lastError = 42;
  g_script.answer = -1;
  const ApiItemRecord row = FakeRow(1, FakeCaps);
  EXPECT_EQ(ApiCallCapsRecord(ctx_, &row, 2, nullptr), -1);
  EXPECT_EQ(ApiPeekLastError(ctx_), 42);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), -1);
  EXPECT_EQ(ApiSetLastError(handle_, 7), 0);
  ApiSetLevels(9, 16);
  EXPECT_EQ(ApiSetLastError(handle_, 7), 1);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), 7);
  EXPECT_EQ(ApiSetLastError(0, 5), 0);
}

TEST_F(ApiDispatchTest, RecordsThatAnswerNothingCallNoHandler) {
  ApiStateOf(ctx_)->lastError = 42;
  const ApiItemRecord disabled = FakeRow(0, FakeCaps);
  const ApiItemRecord no_handler = FakeRow(1, nullptr);
  EXPECT_EQ(ApiCallCapsRecord(ctx_, nullptr, 2, nullptr), 0);
  EXPECT_EQ(ApiCallCapsRecord(ctx_, &disabled, 2, nullptr), 0);
  EXPECT_EQ(ApiCallCapsRecord(ctx_, &no_handler, 2, nullptr), 0);
  EXPECT_EQ(g_script.calls, 0);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), 42);
}

TEST_F(ApiDispatchTest, PrinterThatDoesNotReopenFailsWith100) {
  ApiStateOf(ctx_)->lastError = 42;
  WCHAR kept[kWorkPathChars];
  std::memcpy(kept, ctx_->work->printerName, sizeof kept);
  std::memset(ctx_->work->printerName, 0, sizeof ctx_->work->printerName);
  std::memcpy(ctx_->work->printerName, u"Gone", sizeof u"Gone");
  const ApiItemRecord row = FakeRow(1, FakeCaps);
  EXPECT_EQ(ApiCallCapsRecord(ctx_, &row, 2, nullptr), -1);
  EXPECT_EQ(g_script.calls, 0);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), 100);
  std::memcpy(ctx_->work->printerName, kept, sizeof kept);
}

TEST_F(ApiDispatchTest, ReopenRefusals) {
  HANDLE h = nullptr;
  EXPECT_EQ(ApiReopenPrinter(nullptr, &h, nullptr), 0);
  EXPECT_EQ(ApiReopenPrinter(ctx_, nullptr, nullptr), 0);
  DriverContext bare{};
  EXPECT_EQ(ApiReopenPrinter(&bare, &h, nullptr), 0);  // no work block
  WCHAR kept[kWorkPathChars];
  std::memcpy(kept, ctx_->work->printerName, sizeof kept);
  ctx_->work->printerName[0] = 0;
  EXPECT_EQ(ApiReopenPrinter(ctx_, &h, nullptr), 0);
  // A name that fills the field without its terminator is not read past.
  for (WCHAR& c : ctx_->work->printerName) c = u'x';
  EXPECT_EQ(ApiReopenPrinter(ctx_, &h, nullptr), 0);
  std::memcpy(ctx_->work->printerName, kept, sizeof kept);
  EXPECT_EQ(h, nullptr);
}

// A handler that calls the interface on its own handle finds its printer handle as it was.
TEST_F(ApiDispatchTest, NestedReopenGivesTheOuterHandleBack) {
  ApiReopenedPrinter outer(ctx_);
  ASSERT_TRUE(outer.ok());
  const HANDLE outer_handle = ctx_->printer;
  {
    ApiReopenedPrinter inner(ctx_);
    ASSERT_TRUE(inner.ok());
    EXPECT_NE(ctx_->printer, outer_handle);
  }
  EXPECT_EQ(ctx_->printer, outer_handle);
  EXPECT_EQ(ctx_->printer2, outer_handle);
  DWORD needed = 0;
  GetPrinterW(outer_handle, 2, nullptr, 0, &needed);
  EXPECT_GT(needed, 0u) << "the outer handle was closed";
}

TEST_F(ApiDispatchTest, UnsupportedStatusIdsFailWithTwo) {
  uint8_t record[32] = {1};
  for (uint32_t id : {0u, 37u, 44u, 80u, 126u, 263u, 270u, 0x30000u}) {
    SCOPED_TRACE(id);
    ApiStateOf(ctx_)->lastError = 0;
    EXPECT_EQ(ApiSetStatus(ctx_, id, record, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastErrorCode(ctx_), 2);
    ApiStateOf(ctx_)->lastError = 0;
    EXPECT_EQ(ApiGetStatus(ctx_, id, record, 1), -1);
    EXPECT_EQ(ApiGetLastErrorCode(ctx_), 2);
  }
  // An unsupported capability is no error.
  ApiStateOf(ctx_)->lastError = 0;
  EXPECT_EQ(ApiGetCaps(ctx_, 58, nullptr), 0);
  EXPECT_EQ(ApiGetCaps(ctx_, 0x40000, nullptr), 0);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), 0);
}

// The bidirectional code records the thread's error code at any level.
TEST_F(ApiDispatchTest, ThreadErrorCodesTranslated) {
  struct Case {
    DWORD thread;
    int32_t api;
  };
  const Case cases[] = {{2, 200},  {14, 201}, {10, 202}, {102, 0}, {56, 201},
                        {18, 200}, {1, 200},  {0, 200},  {999, 200}, {0xFFFFFFFFu, 200}};
  ApiSetLevels(0, 16);
  for (const Case& c : cases) {
    ApiStateOf(ctx_)->lastError = -7;
    ApiRecordLastError(ctx_, c.thread);
    EXPECT_EQ(ApiPeekLastError(ctx_), c.api) << c.thread;
  }
  // Contexts without an ApiState, or none at all: nothing happens.
  DriverContext bare{};
  ApiRecordLastError(&bare, 2);
  ApiRecordLastError(nullptr, 2);
}

}  // namespace
