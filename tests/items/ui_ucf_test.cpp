// The feature-module framework (set-up, events and built-in functions in table order, the
// first non-zero answer ends a walk, private buffers zeroed and freed) and the UI strings of
// the context's resource module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "tests/support/test_machine.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/module.h"

namespace {

// A context with a work block and nothing else: what the framework needs.
struct TestContext {
  // Only the list pointer in the work block connects a context to its modules, so no item table or
  // settings buffer is needed here.
  TestContext() : work(std::make_unique<WorkBlock>()) { ctx.work = work.get(); }
  // Members are destroyed after this body has run, so the work block is still there for the
  // tear-down. Tests that have already torn down rely on a second call doing nothing.
  ~TestContext() {
    UiTermUcfModules(&ctx);
    UiFreeResourceModules(&ctx);
  }
  DriverContext ctx{};
  std::unique_ptr<WorkBlock> work;
};

// ---- Recording modules ----
struct Call {
  int module;
  uint32_t what;  // event code or built-in function number
  // The pointer exactly as the hook received it, to be compared with the buffer recorded in the
  // module list.
  void* priv;
};
std::vector<Call> g_events;
std::vector<Call> g_funcs;
int g_answer[kUcfModuleCount];           // what each module answers, per call
uint32_t g_answerOnly = 0;               // answer only this code / number (0: every one)

// With g_answerOnly set, a module stays silent for every other code or number, so one module can
// end one walk and let the next one pass.
int Answer(int module, uint32_t what) {
  return g_answerOnly == 0 || g_answerOnly == what ? g_answer[module] : 0;
}

// The hooks are plain function pointers and are not told which module they belong to. The template
// argument makes a separate function for each row, so that the log can name its module.
template <int N>
int RecordEvent(DriverContext*, uint32_t code, void* record, void* priv) {
  g_events.push_back({N, code, priv});
  int a = Answer(N, code);
  // The answer 100 + N shows which module filled the record: module 4 leaves 104. Events raised
  // without a record are still logged and answered.
  if (a && record) static_cast<UcfAnswerRecord*>(record)->answer = 100 + N;
  return a;
}

template <int N>
int RecordFunc(DriverContext*, uint16_t number, void* priv) {
  g_funcs.push_back({N, number, priv});
  return Answer(N, number);
}

template <int N>
constexpr UcfModule Row(uint64_t size) {
  return {size, nullptr, RecordFunc<N>, PgNoControlHandler, RecordEvent<N>};
}

// Private sizes per module; module 9's cannot be allocated.
const uint64_t kSizes[kUcfModuleCount] = {0, 16, 0, 0, 8, 0, 0, 3, 0, uint64_t{1} << 41};
const UcfModule kTable[kUcfModuleCount] = {
    Row<0>(kSizes[0]), Row<1>(kSizes[1]), Row<2>(kSizes[2]), Row<3>(kSizes[3]),
    Row<4>(kSizes[4]), Row<5>(kSizes[5]), Row<6>(kSizes[6]), Row<7>(kSizes[7]),
    Row<8>(kSizes[8]), Row<9>(kSizes[9]),
};

// Keeps the order of the calls, so a comparison with an expected list checks the sequence as well
// as the set of modules reached.
std::vector<int> Modules(const std::vector<Call>& calls, uint32_t what) {
  std::vector<int> out;
  for (const Call& c : calls)
    if (c.what == what) out.push_back(c.module);
  return out;
}

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

class UcfTest : public ::testing::Test {
 protected:
  // The logs and answers are globals that outlive a test, so they are reset here. One test also
  // calls this by hand between its cases.
  void SetUp() override {
    g_events.clear();
    g_funcs.clear();
    memset(g_answer, 0, sizeof g_answer);
    g_answerOnly = 0;
  }
  TestContext tc;
};

TEST_F(UcfTest, SetUpAndTearDownReachEveryModuleInOrder) {
  UiInitUcfModulesFrom(&tc.ctx, kTable, kUcfModuleCount);
  ASSERT_NE(tc.work->ucfModules, nullptr);
  EXPECT_EQ(Modules(g_events, kUcfEvSetUp), kAll);
  UiTermUcfModules(&tc.ctx);
  EXPECT_EQ(Modules(g_events, kUcfEvTearDown), kAll);
  EXPECT_EQ(tc.work->ucfModules, nullptr);
  // Torn down: nothing reaches a module any more.
  g_events.clear();
  EXPECT_EQ(UiRaiseUcfEvent(&tc.ctx, kUcfEvFitPaper, nullptr), 0);
  UiRunUcfBuiltInFunc(&tc.ctx, 312);
  // A second tear-down must raise no further events; the log cleared above has to stay empty.
  UiTermUcfModules(&tc.ctx);
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(g_funcs.empty());
}

TEST_F(UcfTest, PrivateBuffersAreZeroedAndHandedToTheirModule) {
  UiInitUcfModulesFrom(&tc.ctx, kTable, kUcfModuleCount);
  UcfModuleList* list = tc.work->ucfModules;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kUcfModuleCount);
  for (int i = 0; i < kUcfModuleCount; ++i) {
    const UcfModule& m = list->modules[i];
    // Module 9 asks for 1 << 41 bytes and gets no buffer, but it stays in the list and, as the
    // check at the end of the loop shows, still receives its set-up event with a null pointer.
    if (kSizes[i] == 0 || i == 9) {
      EXPECT_EQ(m.privateBuffer, nullptr) << i;
    } else {
      ASSERT_NE(m.privateBuffer, nullptr) << i;
      // The size is exact, with no rounding: module 7 gets 3 bytes.
      EXPECT_EQ(GlobalSize(m.privateBuffer), kSizes[i]) << i;
      const auto* bytes = static_cast<const uint8_t*>(m.privateBuffer);
      for (uint64_t k = 0; k < kSizes[i]; ++k) EXPECT_EQ(bytes[k], 0) << i;
      memset(m.privateBuffer, 0xEE, kSizes[i]);  // the module's to use, to its end
    }
    // Indexing the log by module works because the first ten events recorded are the set-up
    // events, one for each module in table order.
    EXPECT_EQ(g_events[i].priv, m.privateBuffer) << i;
  }
  // The static table is left as it was.
  for (const UcfModule& m : kTable) EXPECT_EQ(m.privateBuffer, nullptr);
}

TEST_F(UcfTest, FirstNonZeroAnswerEndsTheWalk) {
  struct Case {
    int answering;  // -1: nobody
    std::vector<int> reached;
  };
  const Case cases[] = {
      {-1, kAll}, {0, {0}}, {4, {0, 1, 2, 3, 4}}, {9, kAll},
  };
  for (const Case& c : cases) {
    TestContext t;
    UiInitUcfModulesFrom(&t.ctx, kTable, kUcfModuleCount);
    // Called after the list is installed, to drop the set-up events and the previous case's
    // answers. Otherwise two modules could be answering at once.
    SetUp();
    if (c.answering >= 0) g_answer[c.answering] = 1;
    UcfAnswerRecord record{0};
    // The return value is the number of modules in the list, not whether one answered: it is 10
    // even when module 0 ends the walk at once. Whether there was an answer can only be read from
    // the record.
    EXPECT_EQ(UiRaiseUcfEvent(&t.ctx, kUcfEvFitPaper, &record), kUcfModuleCount);
    EXPECT_EQ(Modules(g_events, kUcfEvFitPaper), c.reached) << c.answering;
    EXPECT_EQ(record.answer, c.answering >= 0 ? uint64_t(100 + c.answering) : 0u);
    UiRunUcfBuiltInFunc(&t.ctx, kUcfFuncLockRefresh);
    EXPECT_EQ(Modules(g_funcs, kUcfFuncLockRefresh), c.reached) << c.answering;
  }
}

TEST_F(UcfTest, AnswerToOneCodeDoesNotStopOthers) {
  UiInitUcfModulesFrom(&tc.ctx, kTable, kUcfModuleCount);
  // Set after the modules are installed. Since the answer is tied to one code, module 2 lets the
  // first event below through to module 9 and stops only the second.
  g_answer[2] = 1;
  g_answerOnly = kUcfEvQualityValue;
  UiRaiseUcfEvent(&tc.ctx, kUcfEvChaptersRevalidate, nullptr);
  UiRaiseUcfEvent(&tc.ctx, kUcfEvQualityValue, nullptr);
  EXPECT_EQ(Modules(g_events, kUcfEvChaptersRevalidate), kAll);
  EXPECT_EQ(Modules(g_events, kUcfEvQualityValue), (std::vector<int>{0, 1, 2}));
  UiRunBuiltInFunc(&tc.ctx, 200);
  EXPECT_EQ(Modules(g_funcs, 200), kAll);
  // 1 to 4 are the value-change code's own; they never reach the modules.
  for (uint16_t n = 1; n <= 4; ++n) UiRunBuiltInFunc(&tc.ctx, n);
  UiRunBuiltInFunc(nullptr, 200);
  // All ten entries come from the one call with 200; numbers 1 to 4 and the null context have
  // added none.
  EXPECT_EQ(g_funcs.size(), 10u);
}

TEST_F(UcfTest, NothingHappensBeforeSetUp) {
  // The work block exists but its module list is null, and the return value is then 0, where an
  // installed table gives its module count.
  EXPECT_EQ(UiRaiseUcfEvent(&tc.ctx, kUcfEvFitPaper, nullptr), 0);
  UiRunUcfBuiltInFunc(&tc.ctx, 124);
  UiTermUcfModules(&tc.ctx);
  EXPECT_EQ(UiRaiseUcfEvent(nullptr, kUcfEvFitPaper, nullptr), 0);
  UiRunUcfBuiltInFunc(nullptr, 124);
  UiInitUcfModules(nullptr);
  UiTermUcfModules(nullptr);
  DriverContext bare{};  // no work block
  EXPECT_EQ(UiRaiseUcfEvent(&bare, kUcfEvFitPaper, nullptr), 0);
  UiInitUcfModules(&bare);
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(g_funcs.empty());
  // No table: no list.
  UiInitUcfModulesFrom(&tc.ctx, nullptr, 10);
  EXPECT_EQ(tc.work->ucfModules, nullptr);
  UiInitUcfModulesFrom(&tc.ctx, kTable, 0);
  EXPECT_EQ(tc.work->ucfModules, nullptr);
}

TEST_F(UcfTest, BuildTableHasTenNeutralModules) {
  int count = 0;
  const UcfModule* table = PgGetUcfModuleTable(&count);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(count, 10);
  // The count pointer is optional, and repeated calls return the same table.
  EXPECT_EQ(PgGetUcfModuleTable(nullptr), table);
  UiInitUcfModules(&tc.ctx);
  UcfModuleList* list = tc.work->ucfModules;
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(list->modules[i].privateSize, i == kPgModuleChapters ? 8u : 0u) << i;
    EXPECT_EQ(list->modules[i].privateBuffer != nullptr, i == kPgModuleChapters) << i;
  }
  // The fit-paper question reaches the last module, which answers for the smaller paper.
  UcfAnswerRecord record{0};
  EXPECT_EQ(UiRaiseUcfEvent(&tc.ctx, kUcfEvFitPaper, &record), 10);
  EXPECT_EQ(record.answer, 1u);
}

TEST_F(UcfTest, ModuleDataIsForgottenAtSetUpAndFreedAtTearDown) {
  // A copied work block may carry stale pointers: set-up forgets them without freeing.
  uint8_t not_ours[4];
  // This points at stack memory, which the heap does not own, so set-up has to drop the pointer
  // and must not try to free it.
  tc.work->chapters = reinterpret_cast<ChapterEntry*>(not_ours);
  tc.work->chaptersLoaded = 1;
  tc.work->presetSnapshots[3] = not_ours;
  UiInitUcfModulesFrom(&tc.ctx, kTable, kUcfModuleCount);
  EXPECT_EQ(tc.work->chapters, nullptr);
  EXPECT_EQ(tc.work->chaptersLoaded, 0);
  EXPECT_EQ(tc.work->presetSnapshots[3], nullptr);
  // What the modules allocate during the context's life goes at tear-down (leak check).
  tc.work->chapters = static_cast<ChapterEntry*>(GlobalAlloc(GPTR, 64));
  tc.work->chaptersLoaded = 1;
  tc.work->presetSnapshots[0] = static_cast<uint8_t*>(GlobalAlloc(GPTR, 32));
  // Slots 0 and 15 are filled with empty ones between them, so a tear-down that stopped at the
  // first empty slot would leave this one behind.
  tc.work->presetSnapshots[15] = static_cast<uint8_t*>(GlobalAlloc(GPTR, 32));
  UiTermUcfModules(&tc.ctx);
  EXPECT_EQ(tc.work->chapters, nullptr);
  EXPECT_EQ(tc.work->chaptersLoaded, 0);
  for (uint8_t* p : tc.work->presetSnapshots) EXPECT_EQ(p, nullptr);
}

// ---- Strings ----

constexpr char16_t kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\";
constexpr char16_t kResourcePath[] =
    u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\QX19R1us.DLL";

std::string ShippedStrings() {
  return vrax_test::TestMachine::ReadFile(std::string(VRAX_SOURCE_DIR) + "/data/strings_us.res");
}

class UiStringTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    std::u16string dir = kDriverDir;
    // The copy leaves out the terminating null; the zeroed work block supplies it.
    std::copy(dir.begin(), dir.end(), tc.work->driverDirectory);
  }
  // Not part of SetUp, because some tests have to begin with no module on the machine.
  void Install() {
    vrax_test::TestMachine::WriteFile(machine_.Map(kResourcePath), ShippedStrings());
  }
  std::u16string Load(UINT id, int capacity, int* count = nullptr) {
    // One extra '#' sits just past the capacity given to the loader, so a write one character too
    // far is caught. The returned text ends at the first null, which means the loader must
    // terminate what it writes.
    std::vector<WCHAR> buf(capacity + 1, u'#');
    int n = UiLoadString(&tc.ctx, id, buf.data(), capacity, 0);
    if (count) *count = n;
    EXPECT_EQ(buf[capacity], u'#') << "wrote past the capacity";
    return std::u16string(buf.data());
  }
  TestContext tc;
};

TEST_F(UiStringTest, ShippedFileIsAResourceModule) {
  ASSERT_FALSE(ShippedStrings().empty());
  Install();
  DWORD bad_line = 0;
  EXPECT_EQ(VxpCheckResourceFile(kResourcePath, &bad_line), static_cast<DWORD>(ERROR_SUCCESS))
      << "line " << bad_line;
}

TEST_F(UiStringTest, LibraryStringsArePresent) {
  Install();
  std::vector<UINT> ids = {96, 153, 154, 370, 371, 752, 753, 10023, 12041,
                           // the message names' strings
                           235, 239, 10002, 10003, 10004, 10005, 10007, 10008, 10010, 10011,
                           10013, 10016, 10018, 10019, 10021, 10022, 10029, 10030, 10031,
                           10033, 10036, 10037, 10044, 10046, 10047, 10048, 10055, 10057,
                           10058, 10059, 10061, 10062, 10063, 10069, 10070, 10072, 10075,
                           10080, 10081, 10083, 12003, 12004, 12007, 12008, 12009, 12011};
  // Two id ranges join the single ids: 109 to 118 are ten strings, 13708 to 13723 sixteen.
  for (UINT id = 109; id <= 118; ++id) ids.push_back(id);
  for (UINT id = 13708; id <= 13723; ++id) ids.push_back(id);
  for (UINT id : ids) EXPECT_FALSE(Load(id, 1025).empty()) << id;
}

TEST_F(UiStringTest, LoadsWholeAndCutsAtCapacity) {
  Install();
  struct Case {
    UINT id;
    int capacity;
    std::u16string text;
  };
  // The capacity includes the terminating null. "Custom Size 1" has 13 characters, so 14 holds it
  // whole and 13 cuts it to the 12 of "Custom Size ". Capacity 1 leaves room for the null only.
  const Case cases[] = {
      {370, 64, u"On"},
      {109, 260, u"Custom Size 1"},
      {118, 260, u"Custom Size 10"},
      {109, 5, u"Cust"},
      {109, 14, u"Custom Size 1"},
      {109, 13, u"Custom Size "},
      {371, 1, u""},
      {4242, 64, u""},  // no such string
  };
  for (const Case& c : cases) {
    int n = -1;
    EXPECT_EQ(Load(c.id, c.capacity, &n), c.text) << c.id << "/" << c.capacity;
    // The count is the number of characters delivered after cutting, not the length of the stored
    // string.
    EXPECT_EQ(n, static_cast<int>(c.text.size())) << c.id << "/" << c.capacity;
  }
}

TEST_F(UiStringTest, ModuleIsLoadedOnceAndFreed) {
  Install();
  HMODULE first = UiGetResourceModule(&tc.ctx);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(tc.ctx.resModule1, first);
  // The handle is kept in the context, so the second request returns the same module. Freeing
  // clears it.
  EXPECT_EQ(UiGetResourceModule(&tc.ctx), first);
  EXPECT_EQ(Load(371, 16), u"Off");
  UiFreeResourceModules(&tc.ctx);
  EXPECT_EQ(tc.ctx.resModule1, nullptr);
  EXPECT_EQ(tc.ctx.resModule2, nullptr);
  UiFreeResourceModules(&tc.ctx);  // twice is harmless
  EXPECT_EQ(UiGetResourceModule(nullptr), nullptr);
}

TEST_F(UiStringTest, MissingModuleLeavesBufferEmpty) {
  // Nothing installed.
  EXPECT_EQ(Load(370, 64), u"");
  EXPECT_EQ(tc.ctx.resModule1, nullptr);
  // Installed, but the context does not know its driver directory.
  Install();
  tc.work->driverDirectory[0] = 0;
  EXPECT_EQ(Load(370, 64), u"");
  // A directory too long for a path.
  std::fill(tc.work->driverDirectory, tc.work->driverDirectory + kWorkPathChars, u'a');
  EXPECT_EQ(Load(370, 64), u"");
  // No context at all.
  WCHAR buf[8] = u"xxxxxxx";
  // Without a context the buffer is still emptied, so a caller never shows what was in it before.
  EXPECT_EQ(UiLoadString(nullptr, 370, buf, 8, 1), 0);
  EXPECT_EQ(buf[0], 0);
}

// Inside a miss scope a module found missing stays missing for that context only; the
// scope's end (not a nested one's) makes the next load look again.
TEST_F(UiStringTest, MissScopeRemembersAMissingModuleUntilItEnds) {
  TestContext other;
  std::u16string dir = kDriverDir;
  std::copy(dir.begin(), dir.end(), other.work->driverDirectory);
  {
    const UiResourceMissScope scope(&tc.ctx);
    EXPECT_EQ(Load(370, 64), u"");
    // The file appears only after the failed load. From here on an empty result can come only from
    // the remembered miss, not from a missing file.
    Install();
    {
      const UiResourceMissScope inner(&tc.ctx);
    }
    EXPECT_EQ(Load(370, 64), u"") << "looked again inside the scope";
    EXPECT_EQ(tc.ctx.resModule1, nullptr);
    EXPECT_NE(UiGetResourceModule(&other.ctx), nullptr) << "another context is not in the scope";
    UiFreeResourceModules(&other.ctx);
  }
  // The scope has ended, so the same call now finds the file installed inside it.
  EXPECT_EQ(Load(370, 64), u"On");
  EXPECT_NE(tc.ctx.resModule1, nullptr);
  UiFreeResourceModules(&tc.ctx);
}

TEST_F(UiStringTest, BufferArgumentsAreChecked) {
  Install();
  EXPECT_EQ(UiLoadString(&tc.ctx, 370, nullptr, 64, 0), 0);
  WCHAR buf[4] = {u'a', u'b', u'c', 0};
  EXPECT_EQ(UiLoadString(&tc.ctx, 370, buf, 0, 0), 0);
  EXPECT_EQ(UiLoadString(&tc.ctx, 370, buf, -5, 0), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");  // capacity 0 writes nothing
  // "On" and its null fit in the four characters, and the return value 2 leaves the null out.
  EXPECT_EQ(UiLoadString(&tc.ctx, 370, buf, 4, 1), 2);  // decorating leaves "On" alone
  EXPECT_EQ(std::u16string(buf), u"On");
}

TEST(UiDecimalComma, TurnsDotsAfterTheLastParenthesis) {
  // Only an opening parenthesis marks the start. In "a.b (c.d) e.f" the text after the closing one
  // changes too, and without any "(" the whole string does.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"A4 (210.0 x 297.0 mm)", u"A4 (210,0 x 297,0 mm)"},
      {u"1.5", u"1,5"},
      {u"v1.2 (3.4)", u"v1.2 (3,4)"},
      {u"a.b (c.d) e.f", u"a.b (c,d) e,f"},
      {u"(1.5) (2.5)", u"(1.5) (2,5)"},
      {u"no dots", u"no dots"},
      {u"", u""},
      {u"...", u",,,"},
      {u"(", u"("},
  };
  for (const auto& [in, out] : cases) {
    // The change is made in place, so each case works on a copy. Dots are swapped one for one and
    // the length stays the same.
    std::u16string s = in;
    UiSetDecimalComma(s.data());
    EXPECT_EQ(s, out);
  }
  UiSetDecimalComma(nullptr);
}

TEST(PgPlaceholders, BlankableTextItems) {
  EXPECT_EQ(PgIsBlankableTextItem(524), 1);
  EXPECT_EQ(PgIsBlankableTextItem(1112), 1);
  // The direct neighbours of 524 and 1112 show that the two ids match exactly and not as a range;
  // 0 and 65535 are the ends of the 16-bit id.
  for (uint16_t id : {0, 523, 525, 1111, 1113, 65535}) EXPECT_EQ(PgIsBlankableTextItem(id), 0);
}

}  // namespace
