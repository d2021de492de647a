// Global and local memory: zero-filled blocks with their sizes, and the injected allocation
// failures that the driver's failure paths are tested with.
#include <gtest/gtest.h>

#include <cstring>

#include "vxp/errors.h"
#include "vxp/memory.h"

namespace {

TEST(GlobalMemory, ZeroFilledBlockKnowsItsSize) {
  auto* block = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, InjectedFailuresSkipThenFailThenStop) {
  VxpInjectGlobalAllocFailure(1, 2);
  void* first = GlobalAlloc(GPTR, 16);
  SetLastError(0);
  void* second = GlobalAlloc(GPTR, 16);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  void* third = LocalAlloc(LPTR, 16);
  void* fourth = GlobalAlloc(GPTR, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  GlobalFree(first);
  GlobalFree(fourth);
}

TEST(GlobalMemory, ZeroCountStopsTheInjection) {
  VxpInjectGlobalAllocFailure(0, 3);
  VxpInjectGlobalAllocFailure(0, 0);
  void* block = GlobalAlloc(GPTR, 8);
  EXPECT_NE(block, nullptr);
  GlobalFree(block);
}

}  // namespace
