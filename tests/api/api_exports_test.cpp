// The library as an application loads it: the twelve exports by name, and the answers that
// need no open printer (handle 0 or a value never given out, a missing printer name).
#include <gtest/gtest.h>

#include <functional>

#include "tests/api/api_fixture.h"

namespace api_test {
namespace {

using ApiExportsTest = ApiLibraryTest;

TEST_F(ApiExportsTest, EveryExportResolvesByName) {
  for (const char* name : kApiExportNames) {
    EXPECT_NE(GetProcAddress(exc_, name), nullptr) << name;
  }
}

// Without an open handle nothing is done and each export gives its documented answer; a value
// the library never gave out is treated as handle 0, never as some other printer.
TEST_F(ApiExportsTest, NoOpenHandleGetsTheAnswerOfHandleZero) {
  VRAXAPI_INIT init{0, VRAXAPI_LEVEL_MAX};
  VRAXAPI_STATUS_HEAD record{1};
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX] = {};
  uint8_t devmode[VRAXAPI_DEVMODE_COPY_SIZE] = {};
  struct Case {
    const char* name;
    std::function<int32_t(VRAXAPI_HANDLE)> call;
    int32_t expected;
  };
  const Case cases[] = {
      {"Init", [&](VRAXAPI_HANDLE h) { return init_(h, &init); }, 0},
      {"GetCaps", [&](VRAXAPI_HANDLE h) { return getCaps_(h, 1, nullptr); }, -1},
      {"GetCaps status list", [&](VRAXAPI_HANDLE h) { return getCaps_(h, 0, changes); }, -1},
      {"SetStatus", [&](VRAXAPI_HANDLE h) { return setStatus_(h, 1, &record, changes, 0); }, -1},
      {"GetStatus", [&](VRAXAPI_HANDLE h) { return getStatus_(h, 1, &record, 1); }, -1},
      {"GetDevmode", [&](VRAXAPI_HANDLE h) { return getDevmode_(h, 0x1, devmode); }, -1},
      {"GetDevmodeEx", [&](VRAXAPI_HANDLE h) { return getDevmodeEx_(h, 0x8, devmode, devmode); },
       -1},
      {"SaveQualityData", [&](VRAXAPI_HANDLE h) { return saveQuality_(h); }, 0},
      {"RestoreQualityData", [&](VRAXAPI_HANDLE h) { return restoreQuality_(h); }, 0},
      {"GetLastError", [&](VRAXAPI_HANDLE h) { return getLastError_(h); }, -1},
      {"Disable", [&](VRAXAPI_HANDLE h) { return disable_(h); }, 1},
  };
  for (VRAXAPI_HANDLE h : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.call(h), c.expected) << c.name << " with handle " << h;
    }
  }
  // Nothing was written through the caller's buffers.
  for (uint8_t b : changes) ASSERT_EQ(b, 0);
  for (uint8_t b : devmode) ASSERT_EQ(b, 0);
}

TEST_F(ApiExportsTest, NoPrinterNameOpensNothing) {
  EXPECT_EQ(enable_(nullptr), 0u);
  EXPECT_EQ(enable_(""), 0u);
  EXPECT_EQ(checkApiVer_(nullptr), 0);
  EXPECT_EQ(checkApiVer_(""), 0);
}

}  // namespace
}  // namespace api_test
