// The system allocator and the model list of the build's model record.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/base/context.h"
#include "common/store/env_memory.h"
#include "common/store/env_model_list.h"

namespace {

TEST(EnvMemory, BlocksReadAsZeroAndFreeingNullIsHarmless) {
  for (int32_t bytes : {1, 7, 4096, 10072}) {
    auto* block = static_cast<uint8_t*>(EnvAllocZeroed(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    for (int32_t k = 0; k < bytes; ++k) ASSERT_EQ(block[k], 0) << bytes << " at " << k;
    block[bytes - 1] = 1;  // the whole size is usable (the sanitizer checks the end)
    EnvFreeMemory(block);
  }
  EnvFreeMemory(nullptr);
}

TEST(EnvMemory, NoBlockForZeroOrNegativeSizes) {
  EXPECT_EQ(EnvAllocZeroed(0), nullptr);
  EXPECT_EQ(EnvAllocZeroed(-1), nullptr);
  EXPECT_EQ(EnvAllocZeroed(INT32_MIN), nullptr);
}

// A copy holds exactly the source's bytes, whatever the allocator left in the block before.
TEST(EnvMemory, CopiedBlocksHoldTheSourceBytes) {
  for (int32_t bytes : {1, 7, 4096, 10072}) {
    std::vector<uint8_t> from(static_cast<size_t>(bytes));
    for (size_t k = 0; k < from.size(); ++k) from[k] = static_cast<uint8_t>(k * 7 + 1);
    auto* block = static_cast<uint8_t*>(EnvAllocCopy(from.data(), bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(std::vector<uint8_t>(block, block + bytes), from) << bytes;
    EnvFreeMemory(block);
  }
  const uint8_t one = 1;
  EXPECT_EQ(EnvAllocCopy(&one, 0), nullptr);
  EXPECT_EQ(EnvAllocCopy(&one, -1), nullptr);
  EXPECT_EQ(EnvAllocCopy(nullptr, 1), nullptr);
}

TEST(EnvModelList, TheTwoModelsOfThisBuild) {
  ASSERT_EQ(EnvGetModelListCount(nullptr), 2);
  const char16_t* names[] = {u"NORVANE VX-C4500 VRAX", u"NORVANE VX-C3500 VRAX"};
  for (int32_t k = 0; k < 2; ++k) {
    const ModelNameEntry* row = EnvGetModelListEntry(nullptr, k);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::u16string(row->name), names[k]);
    EXPECT_EQ(row->modelFlags, 0u);
    EXPECT_EQ(EnvFindModelListEntry(nullptr, names[k]), row);
  }
  EXPECT_EQ(EnvGetModelListEntry(nullptr, 2), nullptr);
  EXPECT_EQ(EnvGetModelListEntry(nullptr, -1), nullptr);
}

TEST(EnvModelList, OtherNamesAreNotInTheList) {
  // Exact, case-sensitive: a driver name that differs only in case gets model flags 0.
  for (const char16_t* name : {u"norvane vx-c4500 vrax", u"NORVANE VX-C4500", u"", u"JP"}) {
    EXPECT_EQ(EnvFindModelListEntry(nullptr, name), nullptr);
  }
  EXPECT_EQ(EnvFindModelListEntry(nullptr, nullptr), nullptr);
}

TEST(EnvModelList, AContextReadsItsOwnRecordCopy) {
  const ModelNameEntry rows[] = {{nullptr, {0, 0, 0}, 0}, {u"OTHER", {1, 2, 3}, 0x40}};
  ModelRecord record = g_EnvModelRecord;
  record.models = {2, rows};
  DriverContext ctx{};
  ctx.modelRecord = &record;
  EXPECT_EQ(EnvGetModelListCount(&ctx), 2);
  EXPECT_EQ(EnvFindModelListEntry(&ctx, u"OTHER"), &rows[1]);  // a row without a name is skipped
  EXPECT_EQ(EnvFindModelListEntry(&ctx, u"NORVANE VX-C4500 VRAX"), nullptr);
}

}  // namespace
