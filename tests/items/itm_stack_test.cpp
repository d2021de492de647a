// The settings stack: cancel brings the settings back byte for byte without change marks,
// keep leaves the changes, nesting deeper than three levels loses nothing, a pop without a
// push changes nothing; the state flag word; item-table snapshots; and the font-list buffers,
// each freed exactly once on every path (the sanitizer build reports a double free or a
// leak).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"
#include "tests/items/itm_test_context.h"

namespace {

using vrax_test::TestContext;

using Bytes = std::vector<uint8_t>;

class ItmStack : public ::testing::Test {
 protected:
  DriverContext* ctx() { return ctx_.get(); }
  WorkBlock* work() { return ctx_.work(); }
  Bytes Settings() { return Bytes(ctx_.settings(), ctx_.settings() + kDmSettingsSize); }
  int MarkedRows() {
    int marked = 0;
    for (int64_t k = 0; k < ctx_->itemTable->count; ++k) {
      if (ctx_->itemTable->rows[k].stateBits & kItmStateChangedMask) ++marked;
    }
    return marked;
  }
  // Changes three items of the three areas, with a refresh request on the way.
  void ChangeThree(uint64_t v) {
    ItmFindById(ctx(), 12)->notifyFlags = 0x20000;
    ItmSetValue(ctx(), 12, v);                   // dmCopies, area 1
    ItmSetValue(ctx(), 10289, v * 1000);         // vdmTotalCounter, area 2
    ItmSetItemText(ctx(), ItmFindById(ctx(), 926), u"changed");  // area 3
  }

  TestContext ctx_;
};

// ---- Transactions ----

TEST_F(ItmStack, CancelRestoresEveryByteAndForgetsTheChanges) {
  ItmSetValue(ctx(), 12, 2);
  ItmClearStateFlags(ctx(), ~0u);
  for (int64_t k = 0; k < ctx_->itemTable->count; ++k) ctx_->itemTable->rows[k].stateBits &= ~3u;
  work()->settingsChanged = 0;
  work()->stateFlags = 0x00400805;
  Bytes before = Settings();
  ASSERT_EQ(ItmPushSettings(ctx()), 1);
  ChangeThree(7);
  EXPECT_NE(Settings(), before);
  EXPECT_EQ(MarkedRows(), 3);
  EXPECT_EQ(work()->settingsChanged, 1);
  EXPECT_EQ(work()->stateFlags, 0x00420805u);
  ASSERT_EQ(ItmPopSettings(ctx(), 1), 1);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(MarkedRows(), 0);
  EXPECT_EQ(work()->settingsChanged, 0);
  EXPECT_EQ(work()->stateFlags, 0x00400805u);
  EXPECT_EQ(ItmGetSettingsDepth(ctx()), 0);
}

TEST_F(ItmStack, KeepLeavesTheChangesAndTheirMarks) {
  ASSERT_EQ(ItmPushSettings(ctx()), 1);
  ChangeThree(7);
  Bytes changed = Settings();
  ASSERT_EQ(ItmPopSettings(ctx(), 0), 1);
  EXPECT_EQ(Settings(), changed);
  EXPECT_EQ(MarkedRows(), 3);
  EXPECT_EQ(work()->settingsChanged, 1);
  EXPECT_EQ(ItmGetValue(ctx(), 12, nullptr), 7u);
}

TEST_F(ItmStack, NestedCancelsBringBackTheOuterSettings) {
  Bytes outer = Settings();
  ItmPushSettings(ctx());
  ChangeThree(3);
  Bytes middle = Settings();
  ItmPushSettings(ctx());
  ChangeThree(4);
  ItmPopSettings(ctx(), 1);
  EXPECT_EQ(Settings(), middle);
  ItmPopSettings(ctx(), 1);
  EXPECT_EQ(Settings(), outer);
}

TEST_F(ItmStack, InnerKeepThenOuterCancelRestoresTheOuter) {
  Bytes outer = Settings();
  ItmPushSettings(ctx());
  ItmPushSettings(ctx());
  ChangeThree(5);
  ItmPopSettings(ctx(), 0);
  EXPECT_EQ(ItmGetValue(ctx(), 12, nullptr), 5u);
  ItmPopSettings(ctx(), 1);
  EXPECT_EQ(Settings(), outer);
}

TEST_F(ItmStack, PopWithoutPushChangesNothing) {
  for (int restore : {1, 0}) {
    SCOPED_TRACE(restore);
    ItmSetValue(ctx(), 12, 9);
    Bytes before = Settings();
    work()->stateFlags = 0x30000;
    EXPECT_EQ(ItmPopSettings(ctx(), restore), 0);
    EXPECT_EQ(Settings(), before);  // the private header above all
    EXPECT_TRUE(DmCheckAreaHeader(ctx_.settings()));
    EXPECT_EQ(work()->stateFlags, 0x30000u);
    EXPECT_EQ(work()->settingsChanged, 1);
    EXPECT_EQ(ItmGetSettingsDepth(ctx()), 0);
  }
  // A pop too many after a balanced pair is refused the same way.
  ItmPushSettings(ctx());
  ItmPopSettings(ctx(), 0);
  Bytes before = Settings();
  EXPECT_EQ(ItmPopSettings(ctx(), 1), 0);
  EXPECT_EQ(Settings(), before);
}

TEST_F(ItmStack, DeepNestingKeepsEveryLevel) {
  // Push 6 levels, each over different settings; cancel them one by one.
  const int kDepth = 6;
  std::vector<Bytes> levels;
  std::vector<uint32_t> words;
  for (int d = 0; d < kDepth; ++d) {
    ItmSetValue(ctx(), 12, 100 + d);
    ItmSetValue(ctx(), 10289, 1000 + d);
    ItmAddStateFlags(ctx(), 0x10000u << d | static_cast<uint32_t>(d + 1));
    levels.push_back(Settings());
    words.push_back(work()->stateFlags);
    ASSERT_EQ(ItmPushSettings(ctx()), 1) << d;
    EXPECT_EQ(ItmGetSettingsDepth(ctx()), d + 1);
  }
  ChangeThree(77);
  for (int d = kDepth - 1; d >= 0; --d) {
    ASSERT_EQ(ItmPopSettings(ctx(), 1), 1) << d;
    EXPECT_EQ(Settings(), levels[d]) << d;
    EXPECT_EQ(work()->stateFlags, words[d]) << d;
  }
  EXPECT_EQ(ItmPopSettings(ctx(), 1), 0);
}

TEST_F(ItmStack, PushesBeyondTheLimitAreRefusedAndTheirPopsDoNothing) {
  for (int d = 0; d < kItmStackMaxDepth; ++d) {
    ItmSetValue(ctx(), 12, static_cast<uint64_t>(d));
    ASSERT_EQ(ItmPushSettings(ctx()), 1) << d;
  }
  ItmSetValue(ctx(), 12, 500);
  EXPECT_EQ(ItmPushSettings(ctx()), 0);
  EXPECT_EQ(ItmPushSettings(ctx()), 0);
  EXPECT_EQ(ItmGetSettingsDepth(ctx()), kItmStackMaxDepth + 2);
  ItmSetValue(ctx(), 12, 600);
  EXPECT_EQ(ItmPopSettings(ctx(), 1), 0);
  EXPECT_EQ(ItmPopSettings(ctx(), 1), 0);
  EXPECT_EQ(ItmGetValue(ctx(), 12, nullptr), 600u);
  // The levels that were pushed are all still there.
  for (int d = kItmStackMaxDepth - 1; d >= 0; --d) {
    ASSERT_EQ(ItmPopSettings(ctx(), 1), 1);
    EXPECT_EQ(ItmGetValue(ctx(), 12, nullptr), static_cast<uint64_t>(d));
  }
}

TEST_F(ItmStack, ContextWithoutSettingsOrStackRefusesPushes) {
  uint8_t* settings = ctx_->settings;
  ctx_->settings = nullptr;
  EXPECT_EQ(ItmPushSettings(ctx()), 0);
  EXPECT_EQ(ItmPopSettings(ctx(), 1), 0);
  ctx_->settings = settings;
  EXPECT_EQ(ItmPushSettings(nullptr), 0);
  EXPECT_EQ(ItmPopSettings(nullptr, 1), 0);
  EXPECT_EQ(ItmGetSettingsDepth(ctx()), 0);
}

// ---- The state flag word ----

TEST(ItmStateFlags, AddReplacesTheNumberAndOrsTheRequests) {
  struct Case {
    uint32_t word;
    uint32_t bits;
    uint32_t result;
  };
  const Case cases[] = {
      {0x00400805, 0x20000A2D, 0x20400A2D},
      {0x00400805, 0, 0},
      {0x00400805, 0x00010000, 0x00410805},  // no number: the old one stays
      {0, 0x0000FFFF, 0x0000FFFF},
  };
  for (const Case& c : cases) {
    TestContext ctx;
    ctx.work()->stateFlags = c.word;
    EXPECT_EQ(ItmAddStateFlags(ctx.get(), c.bits), c.result);
    EXPECT_EQ(ItmGetStateFlags(ctx.get()), c.result);
  }
  EXPECT_EQ(ItmAddStateFlags(nullptr, 5), 0u);
  EXPECT_EQ(ItmGetStateFlags(nullptr), 0u);
}

TEST_F(ItmStack, ClearServedRequestsAlsoInTheSavedWords) {
  // Five levels, so two saved words live beyond the three of the work block.
  for (int d = 0; d < 5; ++d) {
    work()->stateFlags = 0x30400000;
    ItmPushSettings(ctx());
  }
  ItmClearStateFlags(ctx(), 0x400000);
  EXPECT_EQ(work()->stateFlags, 0x30000000u);
  ItmClearStateFlags(ctx(), 0x10000000);
  EXPECT_EQ(work()->stateFlags, 0x20000000u);
  for (int d = 0; d < 5; ++d) {
    ItmPopSettings(ctx(), 1);
    // The ordinary request comes back with the cancel, the served one does not.
    EXPECT_EQ(work()->stateFlags, 0x20400000u) << d;
  }
}

// ---- Item table snapshots ----

TEST_F(ItmStack, SnapshotRestoresTheRows) {
  SettingItemTable* snapshot = ItmSnapshotItemTable(ctx());
  ASSERT_NE(snapshot, nullptr);
  ASSERT_NE(snapshot->rows, nullptr);
  EXPECT_EQ(snapshot->count, ctx_->itemTable->count);
  EXPECT_NE(snapshot->rows, ctx_->itemTable->rows);
  const size_t bytes = static_cast<size_t>(ctx_->itemTable->count) * sizeof(SettingItem);
  Bytes before(reinterpret_cast<uint8_t*>(ctx_->itemTable->rows),
               reinterpret_cast<uint8_t*>(ctx_->itemTable->rows) + bytes);
  ChangeThree(8);
  ctx_->itemTable->rows[0].notifyFlags = 0x80000000;
  ItmRestoreItemTable(ctx(), snapshot);
  EXPECT_EQ(memcmp(before.data(), ctx_->itemTable->rows, bytes), 0);
  EXPECT_EQ(ItmGetValue(ctx(), 12, nullptr), 8u);  // settings are not part of it
}

TEST_F(ItmStack, RestoreOfNullOrEmptySnapshots) {
  ItmRestoreItemTable(ctx(), nullptr);
  auto* empty = static_cast<SettingItemTable*>(EnvAllocZeroed(sizeof(SettingItemTable)));
  empty->count = 5;
  const SettingItem first = ctx_->itemTable->rows[0];
  ItmRestoreItemTable(ctx(), empty);  // only freed (the sanitizer sees it go)
  EXPECT_EQ(memcmp(&first, &ctx_->itemTable->rows[0], sizeof first), 0);
  EXPECT_EQ(ItmSnapshotItemTable(nullptr), nullptr);
}

// ---- Font-list buffers ----

class ItmFontBuffers : public ItmStack {
 protected:
  // A list block as the font loaders make them.
  static void* NewList(uint8_t fill) {
    void* block = EnvAllocZeroed(128 * 3);
    memset(block, fill, 128 * 3);
    return block;
  }
  uint32_t TableHandle() {
    return static_cast<uint32_t>(ItmGetValue(ctx(), kItmId_vdmFontTable, nullptr));
  }
  // What installing a substitution table does: keep the table of the settings on the first
  // replacement, free one installed before, refer to the new one.
  uint32_t Install(uint8_t fill) {
    uint32_t current = TableHandle();
    if (!ItmKeepReplacedFontTable(ctx(), current, 3)) ItmFreeFontBuffer(ctx(), current);
    uint32_t handle = ItmAttachFontBuffer(ctx(), NewList(fill));
    ItmSetValue(ctx(), kItmId_vdmFontTableNum, 3);
    ItmSetValue(ctx(), kItmId_vdmFontTable, handle);
    return handle;
  }
  void SetUpOriginal() {
    original_ = ItmAttachFontBuffer(ctx(), NewList(0x11));
    ASSERT_NE(original_, 0u);
    ItmSetValue(ctx(), kItmId_vdmFontTableNum, 3);
    ItmSetValue(ctx(), kItmId_vdmFontTable, original_);
  }
  uint32_t original_ = 0;
};

TEST_F(ItmFontBuffers, HandlesAreUniqueAndResolveUntilFreed) {
  void* a = NewList(1);
  void* b = NewList(2);
  uint32_t ha = ItmAttachFontBuffer(ctx(), a);
  uint32_t hb = ItmAttachFontBuffer(ctx(), b);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), ha), a);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), hb), b);
  // The item holds the handle; the full 64-bit address comes back through it.
  ItmSetValue(ctx(), kItmId_vdmDeviceFont, hb);
  EXPECT_EQ(ItmGetFontBufferOfItem(ctx(), kItmId_vdmDeviceFont), b);
  EXPECT_EQ(ItmGetFontBufferOfItem(ctx(), 12), nullptr);
  ItmFreeFontBuffer(ctx(), ha);
  ItmFreeFontBuffer(ctx(), ha);  // a second free finds nothing
  EXPECT_EQ(ItmGetFontBuffer(ctx(), ha), nullptr);
  uint32_t hc = ItmAttachFontBuffer(ctx(), NewList(3));
  EXPECT_NE(hc, ha);  // never reissued
  EXPECT_EQ(ItmGetFontBuffer(ctx(), ha), nullptr);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), 0), nullptr);
  EXPECT_EQ(ItmAttachFontBuffer(ctx(), nullptr), 0u);
  void* detached = ItmDetachFontBuffer(ctx(), hc);
  EXPECT_NE(detached, nullptr);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), hc), nullptr);
  EnvFreeMemory(detached);  // the caller's now; the table will not free it again
}

TEST_F(ItmFontBuffers, ManyBuffersGrowTheTable) {
  std::vector<uint32_t> handles;
  for (int k = 0; k < 40; ++k) handles.push_back(ItmAttachFontBuffer(ctx(), NewList(k & 0xFF)));
  for (int k = 0; k < 40; k += 2) ItmFreeFontBuffer(ctx(), handles[k]);
  for (int k = 1; k < 40; k += 2) {
    auto* block = static_cast<uint8_t*>(ItmGetFontBuffer(ctx(), handles[k]));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], k);
  }
}

TEST_F(ItmFontBuffers, CancelFreesTheNewListAndBringsBackTheKeptOne) {
  SetUpOriginal();
  ItmPushSettings(ctx());
  uint32_t first = Install(0x22);
  uint32_t second = Install(0x33);  // frees the first
  EXPECT_EQ(ItmGetReplacedFontTable(ctx()), original_);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), first), nullptr);
  ItmPopSettings(ctx(), 1);
  EXPECT_EQ(TableHandle(), original_);
  ASSERT_NE(ItmGetFontBuffer(ctx(), original_), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(ItmGetFontBuffer(ctx(), original_))[0], 0x11);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), second), nullptr);
  EXPECT_EQ(ItmGetReplacedFontTable(ctx()), 0u);
  EXPECT_EQ(work()->fontSubstList, nullptr);
}

TEST_F(ItmFontBuffers, KeepFreesTheReplacedList) {
  SetUpOriginal();
  ItmPushSettings(ctx());
  uint32_t installed = Install(0x22);
  EXPECT_EQ(work()->fontSubstList, ItmGetFontBuffer(ctx(), original_));
  EXPECT_EQ(work()->fontSubstCount, 3);
  ItmPopSettings(ctx(), 0);
  EXPECT_EQ(TableHandle(), installed);
  EXPECT_NE(ItmGetFontBuffer(ctx(), installed), nullptr);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), original_), nullptr);
  EXPECT_EQ(ItmGetReplacedFontTable(ctx()), 0u);
}

TEST_F(ItmFontBuffers, ReleaseFreesEveryListOnce) {
  SetUpOriginal();
  ItmPushSettings(ctx());
  Install(0x22);
  ItmAttachFontBuffer(ctx(), NewList(0x44));  // a saved-copy duplicate, say
  // The context goes away in the middle of the transaction: the fixture's release frees
  // the kept list, the installed one and the duplicate, each once.
}

TEST_F(ItmFontBuffers, InnerKeepLeavesTheKeptListForTheOuterCancel) {
  SetUpOriginal();
  ItmPushSettings(ctx());
  ItmPushSettings(ctx());
  uint32_t installed = Install(0x22);
  ItmPopSettings(ctx(), 0);  // inner keep: the outer transaction may still cancel
  EXPECT_NE(ItmGetFontBuffer(ctx(), original_), nullptr);
  ItmPopSettings(ctx(), 1);  // outer cancel
  EXPECT_EQ(TableHandle(), original_);
  EXPECT_NE(ItmGetFontBuffer(ctx(), original_), nullptr);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), installed), nullptr);
}

TEST_F(ItmFontBuffers, InnerCancelOfAnInnerReplacement) {
  SetUpOriginal();
  ItmPushSettings(ctx());
  ItmPushSettings(ctx());
  uint32_t installed = Install(0x22);
  ItmPopSettings(ctx(), 1);
  EXPECT_EQ(TableHandle(), original_);
  EXPECT_EQ(ItmGetFontBuffer(ctx(), installed), nullptr);
  ItmPopSettings(ctx(), 0);  // nothing kept any more: the outer keep frees nothing
  EXPECT_NE(ItmGetFontBuffer(ctx(), original_), nullptr);
}

TEST_F(ItmFontBuffers, CancelOfAReplacementMadeBeforeThePush) {
  SetUpOriginal();
  uint32_t installed = Install(0x22);  // outside any transaction
  ItmPushSettings(ctx());
  ItmPopSettings(ctx(), 1);  // the settings restored still use the installed list
  EXPECT_EQ(TableHandle(), installed);
  EXPECT_NE(ItmGetFontBuffer(ctx(), installed), nullptr);
  EXPECT_NE(ItmGetFontBuffer(ctx(), original_), nullptr);
}

TEST_F(ItmFontBuffers, FreeingTheKeptListForgetsIt) {
  SetUpOriginal();
  Install(0x22);
  ItmFreeFontBuffer(ctx(), original_);
  EXPECT_EQ(ItmGetReplacedFontTable(ctx()), 0u);
  EXPECT_EQ(work()->fontSubstList, nullptr);
  ItmFreeAllFontBuffers(ctx());
  ItmFreeAllFontBuffers(ctx());  // twice is harmless
  EXPECT_EQ(work()->fontBuffers, nullptr);
}

}  // namespace
