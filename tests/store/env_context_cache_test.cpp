// The context reuse cache with the platform's fake clock: reuse within 500 ms, expiry after
// it (across the wrap of the tick count too), eviction of the least recently parked context,
// the device-capabilities table kept apart, the mode word and call-mode rules, the handle a
// reused context works on, the purge, and detach and lock failures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_locks.h"
#include "common/store/env_process.h"
#include "tests/store/context_fixture.h"
#include "tests/support/test_machine.h"
#include "vxp/sync.h"
#include "vxp/system.h"

namespace {

using env_test::ContextTest;


// Fake contexts for the table functions, which only move pointers.
DriverContext* Fake(int k) { return reinterpret_cast<DriverContext*>(uintptr_t{0x1000} * k); }

TEST(ContextCacheTable, StoreTakesFreeSlotsThenEvictsTheLeastRecentlyParked) {
  struct Case {
    uint32_t times[2];  // park times of Fake(1) and Fake(2)
    uint32_t now;       // park time of Fake(3)
    int evicted;        // which fake comes back
  } cases[] = {
      {{100, 200}, 300, 1},
      {{200, 100}, 300, 2},
      {{100, 100}, 300, 1},                 // equal ages: the first slot
      {{0xFFFFFFF0u, 0x5}, 0x10, 1},        // parked before the wrap is the older
      {{0x5, 0xFFFFFFF0u}, 0x10, 2},
  };
  for (const Case& c : cases) {
    DriverContext* table[2] = {};
    uint32_t times[2] = {};
    EXPECT_EQ(EnvStoreCachedContext(Fake(1), table, times, 2, c.times[0]), nullptr);
    EXPECT_EQ(EnvStoreCachedContext(Fake(2), table, times, 2, c.times[1]), nullptr);
    EXPECT_EQ(EnvStoreCachedContext(Fake(3), table, times, 2, c.now), Fake(c.evicted))
        << c.times[0] << " " << c.times[1];
    int slot = c.evicted - 1;
    EXPECT_EQ(table[slot], Fake(3));
    EXPECT_EQ(times[slot], c.now);
  }
}

TEST(ContextCacheTable, CollectMovesWhatIsOlderThan500ms) {
  struct Case {
    uint32_t park;
    uint32_t now;
    int all;
    int moved;
  } cases[] = {
      {1000, 1500, 0, 0},  {1000, 1501, 0, 1}, {1000, 1000, 1, 1},
      {0xFFFFFFF0u, 0xFFFFFFFFu, 0, 0},  // 15 ms, park time + 500 wrapped past now
      {0xFFFFFFF0u, 0x100, 0, 0},  // 272 ms across the wrap: still fresh
      {0xFFFFFFF0u, 0x205, 0, 1},  // 533 ms across the wrap
      {0xFFFFFE0Cu, 0, 0, 0},      // exactly 500 ms
  };
  for (const Case& c : cases) {
    DriverContext* table[2] = {Fake(1), nullptr};
    uint32_t times[2] = {c.park, 0};
    DriverContext* out[2] = {};
    EXPECT_EQ(EnvCollectExpiredContexts(table, times, out, 2, c.all, c.now), c.moved)
        << c.park << " " << c.now;
    EXPECT_EQ(table[0] == nullptr, c.moved == 1);
    EXPECT_EQ(out[0], c.moved ? Fake(1) : nullptr);
  }
}

class ContextCacheTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    At(1000);
  }
  static void At(uint32_t tick) { VxpSetTickCount(tick, 0); }
  DriverContext* Create(uint32_t flags = kEnvFlagUi, uint16_t mode = 0, HANDLE h = nullptr) {
    HANDLE printer = h ? h : printer_;
    return EnvCreateContextWithFlags(printer, printer, mode, flags);
  }
  // A context with a mark of its own in its settings and WorkBlock.
  DriverContext* Marked(int32_t mark, uint32_t flags = kEnvFlagUi) {
    DriverContext* ctx = Create(flags);
    if (ctx) {
      ctx->work->fileResult = mark;
      ItmSetValue(ctx, kItmId_dmOrientation, 2);
    }
    return ctx;
  }
};

TEST_F(ContextCacheTest, ReleasedContextComesBackUnchangedWithin500ms) {
  DriverContext* ctx = Marked(7);
  ASSERT_NE(ctx, nullptr);
  EnvReleaseContext(ctx);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 1);
  At(1500);
  DriverContext* again = Create();
  EXPECT_EQ(again, ctx);
  EXPECT_EQ(again->work->fileResult, 7);
  EXPECT_EQ(ItmGetValue(again, kItmId_dmOrientation, nullptr), 2u);
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  EXPECT_EQ(Live(), 1);
  EnvReleaseContextWithType(again, kEnvReleaseDestroy);
}

TEST_F(ContextCacheTest, ContextParked501msAgoIsDestroyedAndANewOneBuilt) {
  DriverContext* ctx = Marked(7);
  ASSERT_NE(ctx, nullptr);
  EnvReleaseContext(ctx);
  At(1501);
  DriverContext* fresh = Create();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->work->fileResult, 0);
  EXPECT_EQ(ItmGetValue(fresh, kItmId_dmOrientation, nullptr), 1u) << "the model's default";
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  EXPECT_EQ(Live(), 1);  // the parked one is gone
  EnvReleaseContextWithType(fresh, kEnvReleaseDestroy);
}

TEST_F(ContextCacheTest, ExpiryCountsAcrossTheTickWrap) {
  At(0xFFFFFFF0u);
  DriverContext* ctx = Marked(7);
  ASSERT_NE(ctx, nullptr);
  EnvReleaseContext(ctx);
  At(0xFFFFFFFAu);  // 10 ms later, before the wrap
  DriverContext* again = Create();
  EXPECT_EQ(again, ctx);
  EnvReleaseContext(again);
  At(0x100);  // 262 ms later, after the wrap
  again = Create();
  EXPECT_EQ(again, ctx);
  EnvReleaseContext(again);  // parked again at 0x100
  At(0x100 + 501);
  EXPECT_EQ(EnvPurgeContextCache(0), 1);
  EXPECT_EQ(Live(), 0);
}

TEST_F(ContextCacheTest, ThirdParkEvictsTheEarliestAndDestroysIt) {
  DriverContext* a = Marked(1);
  DriverContext* b = Marked(2);
  DriverContext* c = Marked(3);
  ASSERT_TRUE(a && b && c);
  At(1000);
  EnvReleaseContext(a);
  At(1010);
  EnvReleaseContext(b);
  At(1020);
  EnvReleaseContext(c);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 2);
  EXPECT_EQ(Live(), 2);  // a was destroyed by the releasing call
  int marks = 0;
  for (int k = 0; k < 2; ++k) {
    DriverContext* taken = Create();
    ASSERT_NE(taken, nullptr);
    marks |= 1 << taken->work->fileResult;
    EnvReleaseContextWithType(taken, kEnvReleaseDestroy);
  }
  EXPECT_EQ(marks, (1 << 2) | (1 << 3));
}

TEST_F(ContextCacheTest, BinderyPassThroughIsNeverParked) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx, kItmId_vdmBindery, 1);
  EnvReleaseContext(ctx);
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  EXPECT_EQ(Live(), 0);
}

TEST_F(ContextCacheTest, DeviceCapabilitiesLookOnlyInTheirOwnTable) {
  DriverContext* caps = Marked(1, kEnvFlagDevcaps);
  ASSERT_NE(caps, nullptr);
  EnvReleaseContext(caps);  // type 0: the general table
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 1);
  DriverContext* other = Create(kEnvFlagDevcaps);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->work->fileResult, 0);  // not the parked one
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 1);
  other->work->fileResult = 2;
  EnvReleaseContextWithType(other, kEnvReleaseParkDevcaps);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockDevcaps), 1);
  DriverContext* again = Create(kEnvFlagDevcaps);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->work->fileResult, 2);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockDevcaps), 0);
  // A general request never takes a device-capabilities context either.
  EnvReleaseContextWithType(again, kEnvReleaseParkDevcaps);
  DriverContext* general = Create(kEnvFlagDevcaps | kEnvFlagUi);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(EnvCountCachedContexts(0), 2);
  EnvReleaseContextWithType(general, kEnvReleaseDestroy);
}

TEST_F(ContextCacheTest, ModeWordAndHandleDecideReuse) {
  HANDLE second = Open(kPrinter);
  ASSERT_NE(second, nullptr);
  struct Case {
    uint16_t mode;
    bool otherHandle;
    bool reused;
  } cases[] = {
      {0, false, true},       {0x800, false, true},   {0x300, false, false},
      {0x400, false, false},  {0, true, false},       {0x800, true, false},
      {0x1b00, true, true},   {0x1000, true, false},  // 0x1000 alone is not a reuse mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EnvPurgeContextCache(1);
    DriverContext* parked = Marked(9);
    ASSERT_NE(parked, nullptr);
    EnvReleaseContext(parked);
    HANDLE h = c.otherHandle ? second : printer_;
    DriverContext* ctx = EnvCreateContextWithFlags(h, h, c.mode, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->fileResult == 9, c.reused);
    // Whatever context comes back works on the caller's handles, never a closed one.
    EXPECT_EQ(ctx->printer, h);
    EXPECT_EQ(ctx->printer2, h);
    EXPECT_EQ(EnvCountCachedContexts(0), c.reused ? 0 : 1);
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
}

TEST_F(ContextCacheTest, OtherFlagsOrPrinterNeverMatch) {
  DriverContext* parked = Marked(9);
  ASSERT_NE(parked, nullptr);
  EnvReleaseContext(parked);
  DriverContext* session = Create(kEnvFlagSession);
  ASSERT_NE(session, nullptr);
  EXPECT_NE(session->work->fileResult, 9);
  EnvReleaseContextWithType(session, kEnvReleaseDestroy);
  // A record naming another printer finds nothing, even for the same handle.
  PRINTER_INFO_2W info = {};
  std::u16string name = u"Elsewhere";
  info.pPrinterName = name.data();
  EXPECT_EQ(EnvTakeCachedContext(printer_, 0, kEnvFlagUi, 0, &info), nullptr);
  EXPECT_EQ(EnvCountCachedContexts(0), 1);
}

TEST_F(ContextCacheTest, ParkedPartialContextNeverServesAFullRequest) {
  DriverContext* partial = Create(kEnvFlagUi, 4);
  ASSERT_NE(partial, nullptr);
  EnvReleaseContext(partial);
  ASSERT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 1);
  DriverContext* full = Create();
  ASSERT_NE(full, nullptr);
  EXPECT_NE(full->settings, nullptr);
  EXPECT_NE(full->modelImage, nullptr);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 1);
  // A partial request with the reuse bit may take it.
  DriverContext* again = Create(kEnvFlagUi, 0x804);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->settings, nullptr);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 0);
  EnvReleaseContextWithType(again, kEnvReleaseDestroy);
  EnvReleaseContextWithType(full, kEnvReleaseDestroy);
}

TEST_F(ContextCacheTest, MergeContextsCompareTheCallMode) {
  struct Case {
    int32_t parkedCallMode;
    int32_t askedCallMode;
    bool reused;
  } cases[] = {{0, 0, true}, {2, 2, true}, {0, 2, false}, {2, 0, true}, {1, 1, true}};
  for (const Case& c : cases) {
    EnvPurgeContextCache(1);
    DriverContext* parked = Marked(5, kEnvFlagMerge);
    ASSERT_NE(parked, nullptr);
    parked->work->callMode = c.parkedCallMode;
    EnvReleaseContext(parked);
    DriverContext* ctx =
        EnvCreateContextWithCallMode(printer_, printer_, kEnvFlagMerge, c.askedCallMode);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->fileResult == 5, c.reused) << c.parkedCallMode << " " << c.askedCallMode;
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
}

TEST_F(ContextCacheTest, PurgeAllDestroysFourParkedContexts) {
  DriverContext* made[4];
  for (int k = 0; k < 4; ++k) {
    made[k] = Create(k < 2 ? kEnvFlagDevcaps : kEnvFlagUi);
    ASSERT_NE(made[k], nullptr);
  }
  for (int k = 0; k < 4; ++k)
    EnvReleaseContextWithType(made[k], k < 2 ? kEnvReleaseParkDevcaps : kEnvReleasePark);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockDevcaps), 2);
  EXPECT_EQ(EnvCountCachedContexts(kEnvLockGeneral), 2);
  EXPECT_EQ(EnvPurgeContextCache(0), 0);  // nothing has expired yet
  EXPECT_EQ(EnvPurgeContextCache(1), 4);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(EnvPurgeContextCache(1), 0);
}

TEST_F(ContextCacheTest, ProcessDetachDestroysParkedContexts) {
  int status = vrax_test::RunInChild([&] {
    DriverContext* ctx = Create();
    if (!ctx) return 1;
    EnvReleaseContext(ctx);
    if (EnvCountCachedContexts(0) != 1) return 2;
    EnvProcessDetach();
    if (Live() != 0) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(ContextCacheTest, TablesWorkWhenTheLocksCannotBeMade) {
  int status = vrax_test::RunInChild([&] {
    EnvDeleteLocks();
    VxpFailNextCriticalSections(1000);
    EnvInitLocks();
    if (EnvIsCacheLockReady(kEnvLockDevcaps) || EnvIsCacheLockReady(kEnvLockGeneral)) return 1;
    DriverContext* ctx = Marked(4);
    if (!ctx) return 2;
    EnvReleaseContext(ctx);
    DriverContext* again = Create();
    if (again != ctx) return 3;
    EnvReleaseContextWithType(again, kEnvReleaseDestroy);
    VxpFailNextCriticalSections(0);
    return Live() == 0 ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(ContextCacheTest, ThreadsNeverShareATakenContext) {
  // Each thread marks the context it holds and finds its mark unchanged before releasing:
  // a context handed to two threads at once would show another thread's mark.
  std::atomic<int> clashes{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 100; ++k) {
        DriverContext* ctx = Create();
        if (!ctx) {
          ++failures;
          continue;
        }
        ctx->work->fileResult = t;
        std::this_thread::yield();
        if (ctx->work->fileResult != t) ++clashes;
        EnvReleaseContext(ctx);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_LE(EnvCountCachedContexts(0), kEnvCacheSlots);
}

TEST_F(ContextCacheTest, InitEmptiesTheTablesWithoutDestroying) {
  // Attach empties the tables as its first step; here nothing is parked, so nothing leaks.
  EnvInitContextCache();
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  EXPECT_EQ(EnvGetTickCount(), 1000u);
}

}  // namespace
