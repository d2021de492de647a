// The handle table: the only way from an application's 32-bit value back to a context. A
// value the table did not give out, or gave out and took back, must never reach a context.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "exclude/api_internal.h"

namespace {

// Contexts are only addresses to the table; it never reads them.
class ApiHandlesTest : public ::testing::Test {
 protected:
  DriverContext* NewContext() {
    contexts_.push_back(std::make_unique<DriverContext>());
    return contexts_.back().get();
  }
  void TearDown() override {
    for (auto& ctx : contexts_) ApiUnregisterHandle(ApiHandleFromContext(ctx.get()));
  }

  std::vector<std::unique_ptr<DriverContext>> contexts_;
};

TEST_F(ApiHandlesTest, ValuesNotGivenOutOrTakenBackReachNoContext) {
  DriverContext* open = NewContext();
  DriverContext* closed = NewContext();
  const uint32_t h = ApiRegisterHandle(open);
  const uint32_t stale = ApiRegisterHandle(closed);
  ASSERT_NE(h, 0u);
  ASSERT_NE(stale, 0u);
  ASSERT_EQ(ApiUnregisterHandle(stale), closed);

  struct Case {
    const char* what;
    uint32_t value;
  };
  const Case cases[] = {
      {"zero", 0},
      {"stale", stale},
      {"one", 1},
      {"all bits", 0xFFFFFFFFu},
      {"neighbour above", h + 1},
      {"neighbour below", h - 1},
      {"one bit flipped", h ^ 0x100u},
      {"low half of a pointer", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(open))},
  };
  for (const Case& c : cases) {
    if (c.value == h) continue;  // a guess that happens to hit is not a forgery
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ApiContextFromHandle(c.value), nullptr);
    EXPECT_EQ(ApiUnregisterHandle(c.value), nullptr);
  }
  // The refusals took nothing out: the open handle still leads to its context.
  EXPECT_EQ(ApiContextFromHandle(h), open);
  EXPECT_EQ(ApiHandleFromContext(open), h);
  EXPECT_EQ(ApiHandleFromContext(closed), 0u);
}

TEST_F(ApiHandlesTest, TwoContextsGetTwoHandles) {
  DriverContext* a = NewContext();
  DriverContext* b = NewContext();
  const uint32_t ha = ApiRegisterHandle(a);
  const uint32_t hb = ApiRegisterHandle(b);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ApiContextFromHandle(ha), a);
  EXPECT_EQ(ApiContextFromHandle(hb), b);
  // Closing one leaves the other open.
  EXPECT_EQ(ApiUnregisterHandle(ha), a);
  EXPECT_EQ(ApiContextFromHandle(ha), nullptr);
  EXPECT_EQ(ApiContextFromHandle(hb), b);
}

TEST_F(ApiHandlesTest, NullAndAlreadyRegisteredContextsAreRefused) {
  EXPECT_EQ(ApiRegisterHandle(nullptr), 0u);
  EXPECT_EQ(ApiHandleFromContext(nullptr), 0u);
  DriverContext* ctx = NewContext();
  const uint32_t h = ApiRegisterHandle(ctx);
  ASSERT_NE(h, 0u);
  // One handle per context, so the way back from a context is never ambiguous.
  EXPECT_EQ(ApiRegisterHandle(ctx), 0u);
  EXPECT_EQ(ApiHandleFromContext(ctx), h);
}

TEST_F(ApiHandlesTest, AClosedHandleIsNeverGivenOutAgain) {
  // The same context opened and closed over and over, as an application that re-enables one
  // printer would: an old value kept by mistake must not find the newer handle.
  DriverContext* ctx = NewContext();
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t h = ApiRegisterHandle(ctx);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(seen.insert(h).second) << "handle " << h << " given out twice";
    ASSERT_EQ(ApiUnregisterHandle(h), ctx);
  }
  const uint32_t current = ApiRegisterHandle(ctx);
  for (uint32_t old : seen) ASSERT_EQ(ApiContextFromHandle(old), nullptr) << old;
  EXPECT_EQ(ApiContextFromHandle(current), ctx);
}

TEST_F(ApiHandlesTest, TemporaryHandleLastsForItsScope) {
  DriverContext* bare = NewContext();
  uint32_t h = 0;
  {
    ApiTemporaryHandle temp(bare);
    h = temp.get();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ApiContextFromHandle(h), bare);
    EXPECT_EQ(ApiHandleFromContext(bare), h);
  }
  EXPECT_EQ(ApiContextFromHandle(h), nullptr);
  EXPECT_EQ(ApiHandleFromContext(bare), 0u);
}

TEST_F(ApiHandlesTest, TemporaryHandleLeavesAnOpenHandleOpen) {
  DriverContext* ctx = NewContext();
  const uint32_t h = ApiRegisterHandle(ctx);
  ASSERT_NE(h, 0u);
  {
    ApiTemporaryHandle temp(ctx);
    EXPECT_EQ(temp.get(), h);
  }
  EXPECT_EQ(ApiContextFromHandle(h), ctx);
}

TEST_F(ApiHandlesTest, ConcurrentOpensGetDistinctHandles) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 250;
  std::vector<DriverContext*> contexts;
  for (int i = 0; i < kThreads * kPerThread; ++i) contexts.push_back(NewContext());
  std::vector<uint32_t> handles(contexts.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        handles[i] = ApiRegisterHandle(contexts[i]);
        // Readers and closers of other handles run meanwhile.
        if (i % 2) ApiUnregisterHandle(ApiHandleFromContext(contexts[i - 1]));
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), handles.size());
  EXPECT_EQ(distinct.count(0u), 0u);
  for (size_t i = 0; i < contexts.size(); ++i) {
    EXPECT_EQ(ApiContextFromHandle(handles[i]), i % 2 ? contexts[i] : nullptr) << i;
  }
}

}  // namespace
