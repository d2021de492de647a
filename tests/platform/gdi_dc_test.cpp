// Printer device contexts: ExtEscape hands a live context's escape to its hook with the exact
// sizes and bytes, refuses unknown contexts and sizes its buffers do not have, and a deleted
// context is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vxp/errors.h"
#include "vxp/gdi.h"

namespace {

// What the hook saw of its last call; the hook writes "xyz" into an output of 3 bytes or more
// and answers g_answer.
struct Seen {
  int calls = 0;
  SURFOBJ* surface = nullptr;
  ULONG escape = 0;
  std::string in;
  ULONG out_size = 0;
};
Seen g_seen;
ULONG g_answer = 1;

ULONG Record(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  ++g_seen.calls;
  g_seen.surface = surface;
  g_seen.escape = escape;
  g_seen.in.assign(static_cast<const char*>(in), in_size);
  g_seen.out_size = out_size;
  if (out && out_size >= 3) std::memcpy(out, "xyz", 3);
  return g_answer;
}

class PrinterDCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    g_answer = 1;
    dc_ = VxpCreatePrinterDC(&surface_, &Record);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
  }
  SURFOBJ surface_{};
  HDC dc_ = nullptr;
};

TEST_F(PrinterDCTest, EscapeReachesTheHookWithItsSurfaceAndBytes) {
  char out[8] = {};
  g_answer = 7;
  EXPECT_EQ(ExtEscape(dc_, 122, 4, "abcd", sizeof out, out), 7);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.surface, &surface_);
  EXPECT_EQ(g_seen.escape, 122u);
  EXPECT_EQ(g_seen.in, "abcd");
  EXPECT_EQ(g_seen.out_size, sizeof out);
  EXPECT_EQ(std::string(out, 3), "xyz");
  // The hook's answer as an int: a driver's (ULONG)-1 is -1.
  g_answer = 0xFFFFFFFFu;
  EXPECT_EQ(ExtEscape(dc_, 4097, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(g_seen.in, "");
}

// A size below 0, or bytes without a buffer, never reach the driver.
TEST_F(PrinterDCTest, SizesWithoutTheirBuffersAreRefused) {
  char buf[4] = {};
  struct Case {
    int in_size;
    const char* in;
    int out_size;
    char* out;
  };
  for (Case c : {Case{-1, buf, 0, nullptr}, Case{4, nullptr, 0, nullptr},
                 Case{0, nullptr, -1, nullptr}, Case{0, nullptr, 4, nullptr},
                 Case{-5, nullptr, -5, nullptr}}) {
    SetLastError(0);
    EXPECT_EQ(ExtEscape(dc_, 122, c.in_size, c.in, c.out_size, c.out), -1)
        << c.in_size << " " << c.out_size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(PrinterDCTest, UnknownAndDeletedContextsAreRefused) {
  HDC other = VxpCreatePrinterDC(&surface_, &Record);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(DeleteDC(other));
  for (HDC dc : {HDC(nullptr), reinterpret_cast<HDC>(0x12345), other}) {
    SetLastError(0);
    EXPECT_EQ(ExtEscape(dc, 122, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  SetLastError(0);
  EXPECT_FALSE(DeleteDC(other));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(g_seen.calls, 0);
  // The live one still works.
  EXPECT_EQ(ExtEscape(dc_, 122, 0, nullptr, 0, nullptr), 1);
}

TEST(PrinterDC, AContextNeedsAHook) {
  SURFOBJ surface{};
  SetLastError(0);
  EXPECT_EQ(VxpCreatePrinterDC(&surface, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
