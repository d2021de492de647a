// The control-message chain and the feature-module framework around it: the built-in hook at
// the head, the modules' handlers in table order with null slots skipped, the first non-zero
// answer ending every walk, nothing reaching a module before set-up, after a failed set-up or
// after tear-down, and the private buffers kept per context and given back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/common/ui_ucf_testing.h"
#include "ui64/engine/ui_dispatch_testing.h"
#include "ui64/engine/ui_engine.h"
#include "vxp/memory.h"

namespace {

// A context with a work block and nothing else: what the framework needs.
struct BareContext {
  BareContext() : work(std::make_unique<WorkBlock>()) { ctx.work = work.get(); }
  ~BareContext() { UiTermUcfModules(&ctx); }
  DriverContext ctx{};
  std::unique_ptr<WorkBlock> work;
};

enum Kind { kEvent, kFunc, kControl, kBuiltIn };

struct Call {
  Kind kind;
  int module;  // -1: the built-in control hook
  uint32_t what;
  void* priv;
  DriverContext* ctx;
  PageDesc* page;
  ControlDesc* control;
  WPARAM wparam;
  LPARAM lparam;
  uint8_t firstByte;  // of the private buffer when called (0 without one)
};

std::vector<Call> g_calls;
int g_answer[kUcfModuleCount];  // what each module answers, in every slot
int g_builtInAnswer = 0;

uint8_t FirstByte(void* priv) { return priv ? *static_cast<uint8_t*>(priv) : 0; }

template <int N>
int Event(DriverContext* ctx, uint32_t code, void*, void* priv) {
  g_calls.push_back({kEvent, N, code, priv, ctx, nullptr, nullptr, 0, 0, FirstByte(priv)});
  return g_answer[N];
}

template <int N>
int Func(DriverContext* ctx, uint16_t number, void* priv) {
  g_calls.push_back({kFunc, N, number, priv, ctx, nullptr, nullptr, 0, 0, FirstByte(priv)});
  return g_answer[N];
}

template <int N>
int Control(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
            WPARAM wparam, LPARAM lparam, void* priv) {
  g_calls.push_back(
      {kControl, N, message, priv, ctx, page, control, wparam, lparam, FirstByte(priv)});
  return g_answer[N];
}

int BuiltIn(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
            WPARAM wparam, LPARAM lparam) {
  g_calls.push_back({kBuiltIn, -1, message, nullptr, ctx, page, control, wparam, lparam, 0});
  return g_builtInAnswer;
}

// Every module has all three hooks, except: module 3 no event hook, module 5 no control
// handler, module 7 no built-in function hook. Modules 1 and 4 keep private data.
template <int N>
constexpr UcfModule Row(uint64_t size) {
  return {size, nullptr, N == 7 ? nullptr : Func<N>, N == 5 ? nullptr : Control<N>,
          N == 3 ? nullptr : Event<N>};
}
const UcfModule kTable[kUcfModuleCount] = {
    Row<0>(0), Row<1>(16), Row<2>(0), Row<3>(0), Row<4>(8),
    Row<5>(0), Row<6>(0),  Row<7>(0), Row<8>(0), Row<9>(0),
};
constexpr int kTableBlocks = 4;  // list, table copy, two private buffers

std::vector<int> Reached(Kind kind, uint32_t what) {
  std::vector<int> out;
  for (const Call& c : g_calls)
    if (c.kind == kind && c.what == what) out.push_back(c.module);
  return out;
}

size_t CountOf(Kind kind) {
  size_t n = 0;
  for (const Call& c : g_calls) n += c.kind == kind;
  return n;
}

const std::vector<int> kEvents = {0, 1, 2, 4, 5, 6, 7, 8, 9};
const std::vector<int> kFuncs = {0, 1, 2, 3, 4, 5, 6, 8, 9};
const std::vector<int> kControls = {0, 1, 2, 3, 4, 6, 7, 8, 9};

constexpr uint32_t kMsg = 272;  // set the control up
constexpr uint16_t kNumber = 250;

class UcfDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    memset(g_answer, 0, sizeof g_answer);
    g_builtInAnswer = 0;
    UiTestReplaceBuiltInControlHook(BuiltIn);
    baseline_ = UiTestUcfLiveBlocks();
  }
  void TearDown() override {
    UiTestReplaceBuiltInControlHook(nullptr);
    UiTestFailUcfAllocAfter(-1);
  }
  int Dispatch(DriverContext* ctx) {
    return UiDispatchControlMessage(ctx, &page_, &control_, kMsg, 11, 22);
  }
  int64_t Held() const { return UiTestUcfLiveBlocks() - baseline_; }

  PageDesc page_{};
  ControlDesc control_{};
  int64_t baseline_ = 0;
};

TEST_F(UcfDispatchTest, BuiltInHookComesFirstThenModulesInOrder) {
  struct Case {
    int builtIn;
    int answering;  // module answering, -1: none
    int answer;
    int expected;
    std::vector<int> reached;
  };
  const Case cases[] = {
      {0, -1, 0, 0, kControls},
      {7, 0, 5, 7, {}},            // the built-in hook's answer is final
      {-1, -1, 0, -1, {}},         // any non-zero answer, negative too
      {0, 0, 3, 3, {0}},
      {0, 6, -2, -2, {0, 1, 2, 3, 4, 6}},
      {0, 5, 9, 0, kControls},     // module 5 has no handler: its answer is never asked
      {0, 9, 1, 1, kControls},
  };
  for (const Case& c : cases) {
    BareContext t;
    UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
    g_calls.clear();
    memset(g_answer, 0, sizeof g_answer);
    g_builtInAnswer = c.builtIn;
    if (c.answering >= 0) g_answer[c.answering] = c.answer;
    EXPECT_EQ(Dispatch(&t.ctx), c.expected) << c.builtIn << "/" << c.answering;
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0].kind, kBuiltIn) << "the built-in hook is asked first";
    EXPECT_EQ(Reached(kControl, kMsg), c.reached) << c.builtIn << "/" << c.answering;
  }
}

TEST_F(UcfDispatchTest, HandlersGetTheCallersArgumentsAndTheirOwnBuffer) {
  BareContext t;
  UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
  const UcfModuleList* list = t.work->ucfModules;
  ASSERT_NE(list, nullptr);
  g_calls.clear();
  EXPECT_EQ(Dispatch(&t.ctx), 0);
  ASSERT_EQ(g_calls.size(), 1 + kControls.size());
  for (const Call& c : g_calls) {
    EXPECT_EQ(c.ctx, &t.ctx);
    EXPECT_EQ(c.page, &page_);
    EXPECT_EQ(c.control, &control_);
    EXPECT_EQ(c.wparam, WPARAM{11});
    EXPECT_EQ(c.lparam, LPARAM{22});
    if (c.kind == kControl) {
      EXPECT_EQ(c.priv, list->modules[c.module].privateBuffer);
    }
  }
  // A page message has no control.
  g_calls.clear();
  EXPECT_EQ(UiDispatchControlMessage(&t.ctx, &page_, nullptr, 15, 0, 0), 0);
  for (const Call& c : g_calls) EXPECT_EQ(c.control, nullptr);
}

TEST_F(UcfDispatchTest, NullSlotsAreSkippedAndLaterModulesStillAnswer) {
  BareContext t;
  UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
  EXPECT_EQ(Reached(kEvent, kUcfEvSetUp), kEvents);
  g_calls.clear();
  UiRaiseUcfEvent(&t.ctx, kUcfEvFitPaper, nullptr);
  UiRunUcfBuiltInFunc(&t.ctx, kNumber);
  EXPECT_EQ(Reached(kEvent, kUcfEvFitPaper), kEvents);
  EXPECT_EQ(Reached(kFunc, kNumber), kFuncs);
  // The module after a null slot answers: the walk ends there.
  g_calls.clear();
  g_answer[4] = 1;
  g_answer[8] = 1;
  UiRaiseUcfEvent(&t.ctx, kUcfEvFitPaper, nullptr);
  UiRunUcfBuiltInFunc(&t.ctx, kNumber);
  EXPECT_EQ(Dispatch(&t.ctx), 1);
  EXPECT_EQ(Reached(kEvent, kUcfEvFitPaper), (std::vector<int>{0, 1, 2, 4}));
  EXPECT_EQ(Reached(kFunc, kNumber), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Reached(kControl, kMsg), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(UcfDispatchTest, NoModuleIsCalledBeforeSetUpOrAfterTearDown) {
  BareContext t;
  DriverContext no_work{};
  const auto NothingReachesAModule = [&](DriverContext* ctx, const char* when) {
    g_calls.clear();
    g_builtInAnswer = 0;
    EXPECT_EQ(UiRaiseUcfEvent(ctx, kUcfEvFitPaper, nullptr), 0) << when;
    UiRunUcfBuiltInFunc(ctx, kNumber);
    EXPECT_EQ(Dispatch(ctx), 0) << when;
    g_builtInAnswer = 6;
    EXPECT_EQ(Dispatch(ctx), 6) << when << ": the built-in hook's answer stands";
    EXPECT_EQ(CountOf(kBuiltIn), 2u) << when;
    EXPECT_EQ(g_calls.size(), 2u) << when << ": a module was called";
  };
  NothingReachesAModule(&t.ctx, "before set-up");
  NothingReachesAModule(nullptr, "no context");
  NothingReachesAModule(&no_work, "no work block");
  UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
  g_calls.clear();
  UiTermUcfModules(&t.ctx);
  EXPECT_EQ(Reached(kEvent, kUcfEvTearDown), kEvents);
  EXPECT_EQ(Held(), 0);
  NothingReachesAModule(&t.ctx, "after tear-down");
  g_calls.clear();
  UiTermUcfModules(&t.ctx);  // a second tear-down finds nothing to do
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(UcfDispatchTest, FailedAllocationsLeaveNoModuleAndNothingHeld) {
  struct Case {
    int allocsGranted;
    bool listMade;
    bool buffer1;  // module 1's private buffer
    bool buffer4;
  };
  const Case cases[] = {
      {0, false, false, false},  // the list itself
      {1, false, false, false},  // the table copy
      {2, true, false, false},   // both private buffers
      {3, true, true, false},    // the second private buffer
      {4, true, true, true},
  };
  for (const Case& c : cases) {
    BareContext t;
    g_calls.clear();
    UiTestFailUcfAllocAfter(c.allocsGranted);
    UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
    UiTestFailUcfAllocAfter(-1);
    const UcfModuleList* list = t.work->ucfModules;
    ASSERT_EQ(list != nullptr, c.listMade) << c.allocsGranted;
    if (!list) {
      EXPECT_EQ(Held(), 0) << c.allocsGranted << ": a half-made list was kept";
      UiRaiseUcfEvent(&t.ctx, kUcfEvFitPaper, nullptr);
      UiRunUcfBuiltInFunc(&t.ctx, kNumber);
      Dispatch(&t.ctx);
      EXPECT_EQ(CountOf(kEvent) + CountOf(kFunc) + CountOf(kControl), 0u) << c.allocsGranted;
      continue;
    }
    // A module without its buffer is still called, with a null buffer.
    EXPECT_EQ(list->modules[1].privateBuffer != nullptr, c.buffer1) << c.allocsGranted;
    EXPECT_EQ(list->modules[4].privateBuffer != nullptr, c.buffer4) << c.allocsGranted;
    EXPECT_EQ(Reached(kEvent, kUcfEvSetUp), kEvents) << c.allocsGranted;
    UiTermUcfModules(&t.ctx);
    EXPECT_EQ(Held(), 0) << c.allocsGranted;
  }
}

TEST_F(UcfDispatchTest, PrivateBuffersArePerContextAndFreedAfterEventTwo) {
  BareContext a, b;
  UiInitUcfModulesFrom(&a.ctx, kTable, kUcfModuleCount);
  UiInitUcfModulesFrom(&b.ctx, kTable, kUcfModuleCount);
  EXPECT_EQ(Held(), 2 * kTableBlocks);
  UcfModule* ma = a.work->ucfModules->modules;
  UcfModule* mb = b.work->ucfModules->modules;
  for (int i : {1, 4}) {
    ASSERT_NE(ma[i].privateBuffer, nullptr);
    ASSERT_NE(mb[i].privateBuffer, nullptr);
    EXPECT_NE(ma[i].privateBuffer, mb[i].privateBuffer) << i;
  }
  memset(ma[4].privateBuffer, 0xA4, 8);
  memset(mb[4].privateBuffer, 0xB4, 8);
  EXPECT_EQ(*static_cast<uint8_t*>(ma[4].privateBuffer), 0xA4) << "another context wrote it";

  // Event 2 still reaches the module with its own buffer and what it kept there.
  g_calls.clear();
  UiTermUcfModules(&a.ctx);
  std::vector<uint8_t> seen;
  for (const Call& c : g_calls)
    if (c.kind == kEvent && c.what == kUcfEvTearDown && c.module == 4) seen.push_back(c.firstByte);
  EXPECT_EQ(seen, std::vector<uint8_t>{0xA4});
  EXPECT_EQ(Held(), kTableBlocks) << "the first context's blocks are still held";
  EXPECT_EQ(*static_cast<uint8_t*>(mb[4].privateBuffer), 0xB4);
  UiTermUcfModules(&b.ctx);
  EXPECT_EQ(Held(), 0);
}

// The build's own table in a context the library made.
class UcfContextTest : public ui_test::UiContextTest {};

TEST_F(UcfContextTest, ContextHoldsTheModulesUntilReleased) {
  const UcfModuleList* list = ctx_->work->ucfModules;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kUcfModuleCount);
  const int64_t before = UiTestUcfLiveBlocks();
  DriverContext* other = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->work->ucfModules, nullptr);
  EXPECT_NE(other->work->ucfModules, list);
  // List, table copy and the chapters module's 8 bytes.
  EXPECT_EQ(UiTestUcfLiveBlocks() - before, 3);
  // Destroyed, not parked for reuse: everything goes.
  EnvReleaseContextWithType(other, kEnvReleaseDestroy);
  EXPECT_EQ(UiTestUcfLiveBlocks(), before);
}

TEST_F(UcfContextTest, NumberNoModuleAnswersChangesNothing) {
  ASSERT_NE(ctx_->settings, nullptr);
  const uint32_t size = DmGetSettingsSize();
  const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + size);
  // 0 and 5 are nobody's; 10500 belongs to the lock module only while the default-data lock is
  // on, which it is not in a fresh printer.
  for (uint16_t number : {0, 5, 99, 999, 10500, 65535}) {
    UiRunUcfBuiltInFunc(ctx_, number);
    EXPECT_EQ(std::vector<uint8_t>(ctx_->settings, ctx_->settings + size), before) << number;
  }
}

}  // namespace
