// The renderer's exports as the engine sees them: enabling the driver, the hook table, the
// driver query, and a PDEV made through the loaded library.
#include <cstring>
#include <set>
#include <vector>

#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_locks.h"
#include "gr64/gr_entry.h"
#include "tests/render/render_fixture.h"

namespace vrax_render_test {
namespace {

// Only the address of this row matters: a pdrvfn that still equals it after a call shows that the
// call left the field alone.
constexpr DRVFN kUntouchedRow{0xABCD, nullptr};

// The row with version 0x2FFFF and size 15 is wrong on both counts and expects
// ERROR_BAD_DRIVER_LEVEL, which is what pins the version check ahead of the size check. The
// neighbouring rows fix the limits: 0x30000 passes where 0x2FFFF fails, and 16 bytes pass where 15
// fail.
TEST_F(RenderDllTest, EnableDriverChecksTheEngineVersionBeforeTheSize) {
  struct Case {
    ULONG version;
    ULONG size;
    bool withData;
    BOOL result;
    DWORD error;
  };
  const Case cases[] = {
      {0x30101, 16, true, TRUE, 0},
      {0x30000, 16, true, TRUE, 0},
      {0x2FFFF, 16, true, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x30000, 15, true, FALSE, ERROR_INVALID_PARAMETER},
      {0x2FFFF, 15, true, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x30101, 16, false, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " size " << std::dec << c.size
                                    << (c.withData ? "" : " no data"));
    DRVENABLEDATA data{0x1111, 0x2222, const_cast<DRVFN*>(&kUntouchedRow)};
    // Cleared for each case so that an error left by an earlier row can't satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(enableDriver_(c.version, c.size, c.withData ? &data : nullptr), c.result);
    if (c.result) {
      // The driver reports its own version, not the caller's: the row that asks with 0x30000 still
      // gets 0x30101 back.
      EXPECT_EQ(data.iDriverVersion, 0x30101u);
      EXPECT_EQ(data.c, 30u);
      EXPECT_NE(data.pdrvfn, &kUntouchedRow);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(data.iDriverVersion, 0x1111u);
      EXPECT_EQ(data.c, 0x2222u);
      EXPECT_EQ(data.pdrvfn, &kUntouchedRow);
    }
  }
}

TEST_F(RenderDllTest, HookTableListsEveryHookOnceInTheDriversOrder) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(enableDriver_(0x30101, sizeof data, &data));
  const std::vector<ULONG> expected = {0,  2,  1,  7,  3,  4,  33, 32, 35, 34,
                                       57, 58, 18, 20, 14, 15, 16, 12, 24, 37,
                                       13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
  // An assertion rather than an expectation, because the loop below trusts data.c as its bound
  // when it reads rows.
  ASSERT_EQ(data.c, expected.size());
  std::vector<ULONG> indexes;
  // A set drops duplicates, so a function used by two rows would leave 29 entries against the 30
  // expected.
  std::set<PFN> hooks;
  for (ULONG i = 0; i < data.c; ++i) {
    indexes.push_back(data.pdrvfn[i].iFunc);
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << "row " << i;
    hooks.insert(data.pdrvfn[i].pfn);
  }
  EXPECT_EQ(indexes, expected);
  EXPECT_EQ(hooks.size(), expected.size()) << "two rows share a hook";
  disableDriver_();
}

TEST_F(RenderDllTest, QueryDriverInfoReportsAUserModeDriver) {
  struct Case {
    DWORD mode;
    DWORD size;
    bool withBuffer;
    bool withNeeded;
    BOOL result;
    DWORD needed;  // after the call (0x77 untouched)
    DWORD error;
  };
  // The needed size is written even when the buffer is too small or null, so a caller can ask for
  // the size first and get 4. A wrong mode is rejected before that write, which leaves 0x77 in
  // place.
  const Case cases[] = {
      {1, 4, true, true, TRUE, 4, 0},
      {1, 3, true, true, FALSE, 4, ERROR_INSUFFICIENT_BUFFER},
      {1, 4, false, true, FALSE, 4, ERROR_INSUFFICIENT_BUFFER},
      {2, 4, true, true, FALSE, 0x77, ERROR_INVALID_PARAMETER},
      {1, 4, true, false, FALSE, 0x77, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size);
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    DWORD needed = 0x77;
    SetLastError(0);
    EXPECT_EQ(queryDriverInfo_(c.mode, c.withBuffer ? buffer : nullptr, c.size,
                               c.withNeeded ? &needed : nullptr),
              c.result);
    EXPECT_EQ(needed, c.needed);
    if (c.result) {
      // The answer is a four-byte little-endian 1. Comparing bytes also proves that the whole 0xEE
      // fill was replaced, not just the first byte.
      const uint8_t one[4] = {1, 0, 0, 0};
      EXPECT_EQ(std::memcmp(buffer, one, 4), 0);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
      const uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
      EXPECT_EQ(std::memcmp(buffer, untouched, 4), 0);
    }
  }
}

TEST_F(RenderDllTest, PdevForANullDeviceModeThroughTheLibrary) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(enableDriver_(0x30101, sizeof data, &data));
  auto enable = reinterpret_cast<PFN_DrvEnablePDEV>(Hook(data, INDEX_DrvEnablePDEV));
  auto complete = reinterpret_cast<PFN_DrvCompletePDEV>(Hook(data, INDEX_DrvCompletePDEV));
  auto disable = reinterpret_cast<PFN_DrvDisablePDEV>(Hook(data, INDEX_DrvDisablePDEV));
  ASSERT_TRUE(enable && complete && disable);

  HSURF patterns[6];
  // Filled with a non-null value so that the null check after the call proves enable cleared all
  // six slots itself. The 99 in cFonts serves the same purpose.
  for (auto& p : patterns) p = reinterpret_cast<HSURF>(&data);
  GDIINFO gdi{};
  DEVINFO devinfo{};
  devinfo.cFonts = 99;
  // No engine object stands behind this handle; it is just a non-null address to pass to enable
  // and complete.
  auto fake_hdev = reinterpret_cast<HDEV>(&patterns);
  DHPDEV pdev = enable(nullptr, nullptr, 6, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                       sizeof devinfo, &devinfo, fake_hdev, const_cast<LPWSTR>(u"Sample"),
                       printer_);
  ASSERT_NE(pdev, nullptr) << "error " << GetLastError();
  for (HSURF p : patterns) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(devinfo.cFonts, 0u);
  EXPECT_NE(devinfo.hpalDefault, nullptr);
  // The description itself is checked in-process; here only that the library's enable fills it.
  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  // Teardown follows the engine's order: the PDEV is completed, then disabled, and only then is
  // the driver itself disabled.
  complete(pdev, fake_hdev);
  disable(pdev);
  disableDriver_();
}

// A second enable must not re-initialise the locks: that would empty the reuse tables with
// parked contexts in them.
TEST_F(RenderTest, EnablingTheDriverAgainKeepsParkedContexts) {
  DRVENABLEDATA data{};
  ASSERT_TRUE(GrEnableDriver(0x30101, sizeof data, &data));
  DriverContext* ctx = EnvCreateContext(printer_, nullptr, kEnvFlagRenderer);
  ASSERT_NE(ctx, nullptr);
  // Release parks the context for reuse instead of destroying it, as the count of 1 on the next
  // line confirms. Without a parked context the second enable would have nothing to lose and the
  // test would prove nothing.
  EnvReleaseContext(ctx);
  ASSERT_EQ(EnvCountCachedContexts(0), 1);
  HANDLE mutex = EnvGetGlobalMutexHandle();

  ASSERT_TRUE(GrEnableDriver(0x30101, sizeof data, &data));
  EXPECT_EQ(EnvCountCachedContexts(0), 1);
  // An unchanged handle shows that the global mutex was not created anew.
  EXPECT_EQ(EnvGetGlobalMutexHandle(), mutex);
}

}  // namespace
}  // namespace vrax_render_test
