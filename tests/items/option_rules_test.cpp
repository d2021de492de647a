// The option-rule table through its queries: the condition expression, the id-range map, the
// values each item allows under the installed options, the administrator-lock overrides, the
// N-up lock, the answers for small buffers, the trial mode that must leave every setting as it
// was, and the re-derivation after a trial change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/model/mdl_option_rules.h"
#include "tests/items/rules_context.h"
#include "tests/model/mdl_eval_fixture.h"

namespace {

using rules_test::RulesContext;

// The condition tests use these three as plain 0/1 inputs. The staple and sort tests set the same
// items as installed output types, where kB needs its support item as well before the staple row
// opens.
constexpr uint32_t kA = kItmId_vdmOutputOption2TypeFinMF;
constexpr uint32_t kB = kItmId_vdmOutputOption2TypeFin100;
constexpr uint32_t kC = kItmId_vdmOutputOptionTypeFinBF;

// A condition list chained over a vector (the vector must not grow afterwards).
std::vector<RuleCondition> Chain(std::vector<RuleCondition> entries) {
  // Links point into the vector's own storage. Returning the by-value parameter moves that storage
  // out intact, so the links stay good, but a copy of the result would still link to the
  // original's elements. Writing the bound as i + 1 < size() also keeps an empty list from
  // wrapping below zero.
  for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
  if (!entries.empty()) entries.back().next = nullptr;
  return entries;
}

struct Allowed {
  int result;
  std::vector<int32_t> values;
};

// The buffer always has 32 slots, whatever capacity is passed, and starts as -7 so that unwritten
// slots show up in a comparison. The count starts at -1; if the query leaves it there, the list
// comes back empty.
Allowed List(RulesContext& rc, uint32_t item, int32_t capacity = 32, int filter = 0) {
  std::vector<int32_t> buffer(32, -7);
  int32_t n = -1;
  const int r = MdlListAllowedValuesEx(&rc.ctx, item, capacity, buffer.data(), &n, filter);
  buffer.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return {r, buffer};
}

using Settings = std::vector<std::pair<uint32_t, uint64_t>>;

TEST(OptionRuleConditions, AndNextBindsTighterThanOrAndEndGroupSeparatesAnds) {
  // {A [and-next], B [end], C} = A & B & C;  {A, B [end], C} = (A | B) & C.
  const auto and_list = Chain({{nullptr, kRuleCondAndNext, kA, 1},
                               {nullptr, kRuleCondEndGroup, kB, 1},
                               {nullptr, 0, kC, 1}});
  const auto or_list = Chain({{nullptr, 0, kA, 1},
                              {nullptr, kRuleCondEndGroup, kB, 1},
                              {nullptr, 0, kC, 1}});
  // The rows are the full truth table of three bits. The two lists part only where C is set
  // together with exactly one of A and B: for 1,0,1 the first gives 1 & 0 & 1 = 0, the second (1 |
  // 0) & 1 = 1.
  struct Case { int a, b, c, all_and, or_then_and; };
  const Case cases[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                        {1, 1, 0, 0, 0}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    RulesContext rc;
    rc.Set(kA, c.a);
    rc.Set(kB, c.b);
    rc.Set(kC, c.c);
    SCOPED_TRACE(testing::Message() << c.a << c.b << c.c);
    EXPECT_EQ(MdlMatchConditionList(&rc.ctx, and_list.data()), c.all_and);
    EXPECT_EQ(MdlMatchConditionList(&rc.ctx, or_list.data()), c.or_then_and);
  }
}

TEST(OptionRuleConditions, EdgesOfTheExpressionAndTheComparedWidth) {
  // A flag on the last entry has nothing to join to, so both one-entry lists must give just the
  // value of their own item, neither forced to 0 nor to 1.
  const auto end_only = Chain({{nullptr, kRuleCondEndGroup, kA, 1}});
  const auto trailing_and = Chain({{nullptr, kRuleCondAndNext, kA, 1}});
  const auto orientation = Chain({{nullptr, 0, kItmId_dmOrientation, 0xFFFFFFFFu}});
  const auto nup = Chain({{nullptr, 0, kItmId_vdmNUPType, 0xFFFFu}});
  for (int a : {0, 1}) {
    RulesContext rc;
    rc.Set(kA, a);
    // A null list is an unconditional match, which is how a row or value without conditions can
    // pass.
    EXPECT_EQ(MdlMatchConditionList(&rc.ctx, nullptr), 1);
    EXPECT_EQ(MdlMatchConditionList(&rc.ctx, end_only.data()), a);
    EXPECT_EQ(MdlMatchConditionList(&rc.ctx, trailing_and.data()), a);
  }
  RulesContext rc;
  // The new context's settings are all zero here, so both comparisons start out false and the
  // later matches must come from the values set in between.
  EXPECT_EQ(MdlMatchConditionList(&rc.ctx, orientation.data()), 0);
  EXPECT_EQ(MdlMatchConditionList(&rc.ctx, nup.data()), 0);
  rc.Set(kItmId_dmOrientation, UINT64_MAX);  // a 16-bit -1 reads as 0xFFFFFFFF
  // Unlike the orientation, this item reads back as plain 0xFFFF without sign extension. A
  // condition value therefore has to be written in the form in which its item is read.
  rc.Set(kItmId_vdmNUPType, 0xFFFF);
  EXPECT_EQ(MdlMatchConditionList(&rc.ctx, orientation.data()), 1);
  EXPECT_EQ(MdlMatchConditionList(&rc.ctx, nup.data()), 1);
}

TEST(OptionRuleConditions, MappedListsReadTheSupportItemsAndSkipUnmappedEntries) {
  struct Case {
    const char* what;
    std::vector<RuleCondition> list;
    Settings settings;
    int mapped;
    int plain;  // -1: not asked
  };
  // Dropping an entry can empty a list, and an empty list matches, hence 1 for id 10013 alone. In
  // the last case the default source is 0, not 99; if that entry or its end-group flag were kept,
  // the result would be 0 & 1 = 0, but only the kB entry remains and gives 1.
  const Case cases[] = {
      {"type set, support clear", {{nullptr, 0, kB, 1}}, {{kB, 1}}, 0, 1},
      {"support set, type clear", {{nullptr, 0, kB, 1}}, {{kItmId_vdmOutOption2SupportFin100, 1}},
       1, 0},
      {"last id of the first block", {{nullptr, 0, kItmId_vdmSourceOptionType31, 1}}, {{275, 1}},
       1, -1},
      {"first id of the second block", {{nullptr, 0, kItmId_vdmOutputOptionTypeSimple, 1}},
       {{kItmId_vdmOutOptionSupportSimple, 1}}, 1, -1},
      {"an id in no block", {{nullptr, 0, 10013, 1}}, {}, 1, -1},
      {"an unmapped entry goes with its flags",
       {{nullptr, kRuleCondEndGroup, kItmId_dmDefaultSource, 99}, {nullptr, 0, kB, 1}},
       {{kItmId_vdmOutOption2SupportFin100, 1}}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesContext rc;
    for (const auto& [id, v] : c.settings) rc.Set(id, v);
    // The case is const, so this chains a copy. The links point into the local vector, which has
    // to outlive both match calls below.
    const auto list = Chain(c.list);
    EXPECT_EQ(MdlMatchMappedConditionList(&rc.ctx, list.data()), c.mapped);
    // Asked only where the same list must give opposite answers: the plain match reads the type
    // item itself, the mapped one reads the support item in its place.
    if (c.plain >= 0) {
      EXPECT_EQ(MdlMatchConditionList(&rc.ctx, list.data()), c.plain);
    }
  }
}

TEST(OptionRules, StapleRowIsGatedByTheSupportItemsAndValuesByTheInstalledTypes) {
  constexpr uint32_t k314 = kItmId_vdmOutOption2SupportFin100;
  constexpr uint32_t k312 = kItmId_vdmOutOption2SupportFinMF;
  struct Case {
    Settings settings;
    std::vector<int32_t> values;
    // An off value does not count here: with the support item alone the list is {0}, yet this is
    // 0.
    int has;
  };
  // A closed row and an open row without installed types both return kMdlListOk, but the first
  // lists nothing and the second still lists the off value 0. Adding kC to kB does not add values:
  // it cuts the eight down to {68, 0}.
  const Case cases[] = {
      {{{kB, 1}}, {}, 0},
      {{{k314, 1}}, {0}, 0},
      {{{k314, 1}, {kB, 1}}, {34, 33, 65, 67, 66, 50, 49, 0}, 1},
      {{{k312, 1}, {kA, 1}}, {34, 33, 65, 67, 66, 68, 50, 49, 0}, 1},
      {{{k314, 1}, {kB, 1}, {kC, 1}}, {68, 0}, 1},
  };
  for (const Case& c : cases) {
    RulesContext rc;
    for (const auto& [id, v] : c.settings) rc.Set(id, v);
    SCOPED_TRACE(testing::Message() << "case with " << c.values.size() << " values");
    const Allowed got = List(rc, kItmId_vdmStapleType, 16);
    EXPECT_EQ(got.result, kMdlListOk);
    // Vector equality also fixes the order in which the values are listed, not just which ones are
    // present.
    EXPECT_EQ(got.values, c.values);
    EXPECT_EQ(MdlHasAllowedValue(&rc.ctx, kItmId_vdmStapleType), c.has);
  }
  // The same lookup runs twice on one context, so the single support item set in between is what
  // makes the row visible.
  RulesContext rc;
  EXPECT_EQ(MdlFindRuleEntry(&rc.ctx, kItmId_vdmStapleType, kPjlKindCommand), nullptr);
  rc.Set(k314, 1);
  const PjlVariable* row = MdlFindRuleEntry(&rc.ctx, kItmId_vdmStapleType, kPjlKindCommand);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "STAPLE");
  EXPECT_EQ(MdlFindRuleEntry(&rc.ctx, 0, kPjlKindCommand), nullptr);  // FORCEFEED has no item
}

TEST(OptionRules, LocksNarrowTheirItemToTheLockedValue) {
  const std::vector<int32_t> trays = {7, 1, 3, 2};
  std::vector<int32_t> all_nup = {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 0};
  // Everything but the trailing 0, the off value, which a lock on every N-up kind takes away.
  std::vector<int32_t> nup_on(all_nup.begin(), all_nup.end() - 1);
  struct Case {
    const char* what;
    uint32_t item;
    Settings settings;
    std::vector<int32_t> values;
  };
  // The locks differ when nothing fits. Tray value 5 is not in the tray list, so that lock is
  // ignored and the whole list stays, while N-up kind 5 leaves an empty list. Kind 2 keeps 33, 37,
  // 34 and 38, the values that give 2 when divided by 16; none gives 5. A lock value without its
  // lock bit changes nothing.
  const Case cases[] = {
      {"no lock", kItmId_dmDefaultSource, {}, trays},
      {"large tray", kItmId_dmDefaultSource, {{kItmId_vdmSourceOptionTypeLCT1, 1}},
       {7, 1, 3, 2, 256, 261, 262}},
      {"tray lock", kItmId_dmDefaultSource,
       {{kItmId_vdmLock000InfoBitTray, 1}, {kItmId_wdmLock001Info, 3}}, {3}},
      {"tray lock with the large tray", kItmId_dmDefaultSource,
       {{kItmId_vdmSourceOptionTypeLCT1, 1}, {kItmId_vdmLock000InfoBitTray, 1},
        {kItmId_wdmLock001Info, 3}}, {3}},
      {"locked value not in the list", kItmId_dmDefaultSource,
       {{kItmId_vdmLock000InfoBitTray, 1}, {kItmId_wdmLock001Info, 5}}, trays},
      {"lock off", kItmId_dmDefaultSource, {{kItmId_wdmLock001Info, 3}}, trays},
      {"media lock", kItmId_vdmMediaType,
       {{kItmId_vdmLock000InfoBitMedia, 1}, {kItmId_wdmLock002Info, 258}}, {258}},
      {"no N-up lock", kItmId_vdmNUPType, {}, all_nup},
      {"N-up kind lock", kItmId_vdmNUPType,
       {{kItmId_vdmLock000InfoBitNupKind, 1}, {kItmId_wdmLock003Info, 2}}, {33, 37, 34, 38}},
      {"N-up lock on every kind", kItmId_vdmNUPType,
       {{kItmId_vdmLock000InfoBitNupKind, 1}, {kItmId_vdmLock000InfoBitNupKindAll, 1}}, nup_on},
      {"N-up lock on a kind no value has", kItmId_vdmNUPType,
       {{kItmId_vdmLock000InfoBitNupKind, 1}, {kItmId_wdmLock003Info, 5}}, {}},
      {"another lock bit only", kItmId_vdmNUPType, {{kItmId_vdmLock000InfoBitDefault, 1}},
       all_nup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesContext rc;
    for (const auto& [id, v] : c.settings) rc.Set(id, v);
    const Allowed got = List(rc, c.item);
    EXPECT_EQ(got.result, kMdlListOk);
    EXPECT_EQ(got.values, c.values);
  }
}

TEST(OptionRules, CountsAndBuffers) {
  RulesContext rc;
  int32_t n = -1;
  // Capacity 0 with a null buffer is the way to ask for the size: the answer is "too small", but
  // the count still holds the number needed.
  EXPECT_EQ(MdlListAllowedValues(&rc.ctx, kItmId_vdmSortType, 0, nullptr, &n), kMdlListTooSmall);
  EXPECT_EQ(n, 3);
  int32_t small[3] = {-7, -7, -7};
  // Room for two of three values must not produce a partial list. The slots keep their -7 and the
  // count again reports the full three.
  EXPECT_EQ(MdlListAllowedValues(&rc.ctx, kItmId_vdmSortType, 2, small, &n), kMdlListTooSmall);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(small[0], -7);
  EXPECT_EQ(small[1], -7);
  EXPECT_EQ(List(rc, kItmId_vdmSortType, 3).values, (std::vector<int32_t>{1, 6, 0}));
  // With the filter on, the off value 0 is left out of the list and out of the count, so two
  // values are reported instead of three.
  const Allowed filtered = List(rc, kItmId_vdmSortType, 3, 1);
  EXPECT_EQ(filtered.result, kMdlListOk);
  EXPECT_EQ(filtered.values, (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(MdlHasAllowedValue(&rc.ctx, kItmId_vdmSortType), 1);

  // No row, no list, an empty list, a printer-value row: nothing allowed, no error.
  for (uint32_t item : {kItmId_dmDuplex, kItmId_dmCopies, kItmId_vdmScaleV,
                        kItmId_vdmPrinterMemory}) {
    SCOPED_TRACE(item);
    const Allowed got = List(rc, item);
    EXPECT_EQ(got.result, kMdlListOk);
    EXPECT_TRUE(got.values.empty());
  }
  rc.Set(kB, 1);
  EXPECT_EQ(List(rc, kItmId_vdmSortType, 8).values, (std::vector<int32_t>{1, 6, 4, 0}));
  rc.Set(kItmId_vdmOutputOptionTypePunch, 1);
  EXPECT_EQ(List(rc, kMdlRulePseudoPunchHole).values, (std::vector<int32_t>{1, 3}));
  // Value 3 goes when kB is cleared although the punch type is still set, so the punch type alone
  // does not allow it.
  rc.Set(kB, 0);
  EXPECT_EQ(List(rc, kMdlRulePseudoPunchHole).values, (std::vector<int32_t>{1}));
  // The count still holds 3 from the calls above, so reading 0 afterwards proves that a null
  // context resets it.
  EXPECT_EQ(MdlListAllowedValues(nullptr, kItmId_vdmSortType, 0, nullptr, &n), kMdlListOk);
  EXPECT_EQ(n, 0);
}

TEST(OptionRules, TableShape) {
  const PjlRuleTable* table = MdlGetOptionRuleTable(nullptr);
  // The checks below address rows by position, so a row added or moved before index 14 means their
  // indexes have to change as well.
  ASSERT_EQ(table->count, 51u);
  // TRAYPAPER2-7 share TRAYPAPER1's list.
  for (int r = 9; r <= 14; ++r) EXPECT_EQ(table->rows[r].values, table->rows[8].values);
  // An off value is always the last of its list.
  for (uint64_t r = 0; r < table->count; ++r) {
    const PjlValueList* list = table->rows[r].values;
    if (!list) continue;
    // Stops one short because only the last entry may carry the off flag. Comparing v + 1 with the
    // unsigned count keeps an empty list from wrapping.
    for (uint64_t v = 0; v + 1 < list->count; ++v) {
      EXPECT_FALSE(list->entries[v].flags & kPjlValueOff) << table->rows[r].name;
    }
  }
  EXPECT_EQ(MdlGetRuleOverrideCount(), 8);
}

// ---- Trial mode: a row of the test's own (the table has none) ----

const std::initializer_list<const char*> kDuplexModel = {
    "*Action 1=DuplexOff: { QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 0 }",
    "*Transact 1=TurnDuplexOff: { {NULL DuplexOff} }",
    "*Exclusive: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX NULL NULL NULL NULL TurnDuplexOff NULL "
    "NULL} }",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: Boolean",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX",
};

// Holds copies, not pointers, so a trial that writes to the live context cannot alter the state it
// is compared with.
struct ContextState {
  std::vector<uint8_t> settings;
  uint32_t stateFlags;
  int32_t changed;
  std::vector<uint64_t> marks;
};

ContextState Capture(const DriverContext& ctx) {
  ContextState s{std::vector<uint8_t>(ctx.settings, ctx.settings + kDmSettingsSize),
                 ctx.work->stateFlags, ctx.work->settingsChanged, {}};
  for (int64_t i = 0; i < ctx.itemTable->count; ++i) {
    // Only the changed marks are kept; a difference in other state bits does not fail the
    // comparison.
    s.marks.push_back(ctx.itemTable->rows[i].stateBits & kItmStateChangedMask);
  }
  return s;
}

void ExpectSame(const ContextState& a, const ContextState& b) {
  EXPECT_TRUE(a.settings == b.settings);
  EXPECT_EQ(a.stateFlags, b.stateFlags);
  EXPECT_EQ(a.changed, b.changed);
  EXPECT_TRUE(a.marks == b.marks);
}

// The value list is null because the trial tests hand their value entry straight to
// MdlTestRuleValue together with this row.
PjlVariable TrialRow(uint32_t item) {
  return PjlVariable{item, 0, kPjlRowTrial, kPjlKindCommand, kPjlTypeList, "TRIAL",
                     nullptr, nullptr, nullptr};
}

TEST(OptionRulesTrial, AValueIsAllowedWhenItsSettingsSurviveTheRulesAndEverythingIsRestored) {
  eval_test::ModelContext m(kDuplexModel);
  m.Set(kItmId_vdmSortType, 4);  // a change mark set before the trial must survive it
  // A non-zero pattern, so that a trial which cleared the flags instead of restoring them would be
  // noticed.
  m.ctx.work->stateFlags = 0x1234;
  const ContextState before = Capture(m.ctx);

  const PjlVariable row = TrialRow(kItmId_vdmSortType);
  // The trial stores duplex = 1 as a linked setting, the model's exclusive rule then runs
  // TurnDuplexOff and puts it back to 0. The setting did not survive, so the value is refused.
  const auto duplex_on = Chain({{nullptr, 0, kItmId_vdmFuncSelectDuplex, 1}});
  const PjlValueEntry turned_off = {0, 6, "X", nullptr, duplex_on.data(), nullptr, 0};
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &turned_off), 0);
  ExpectSame(before, Capture(m.ctx));

  const auto other_areas = Chain({{nullptr, 0, kItmId_vdmPrinterMemory, 256},
                                  {nullptr, 0, kItmId_wdmUIStart, 5}});
  // No rule in the model touches these items, so the trial succeeds. Success must roll back as
  // well: the state is compared with the same capture, in which the sort type is 4 and not the 6
  // being tried.
  const PjlValueEntry kept = {0, 6, "X", nullptr, other_areas.data(), nullptr, 0};
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &kept), 1);
  ExpectSame(before, Capture(m.ctx));
}

TEST(OptionRulesTrial, AnOffValueDoesNotStoreTheRowsItem) {
  eval_test::ModelContext m(kDuplexModel);
  const PjlVariable row = TrialRow(kItmId_vdmFuncSelectDuplex);
  const PjlValueEntry on = {0, 1, "ON", nullptr, nullptr, nullptr, 0};
  // Differs from the entry above only in its flag. With the flag the 1 is not stored in the duplex
  // item, so the rules have nothing to undo and the value passes.
  const PjlValueEntry off_flagged = {kPjlValueOff, 1, "ON", nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &on), 0);  // the Transact turns duplex off again
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &off_flagged), 1);
  EXPECT_EQ(m.Get(kItmId_vdmFuncSelectDuplex), 0u);
}

TEST(OptionRulesTrial, TooManyLinkedSettingsAreRefusedBeforeAnythingIsWritten) {
  eval_test::ModelContext m(kDuplexModel);
  const ContextState before = Capture(m.ctx);
  std::vector<RuleCondition> many;
  // 21 different tray items, each set to 1.
  for (uint32_t i = 0; i < 7; ++i) {
    // Relies on seven consecutive ids in each of the three families: 7 x 3 = 21 distinct items,
    // one above the limit of 20.
    for (uint32_t first : {kItmId_vdmTray1Paper, kItmId_vdmTrayOrient0, kItmId_vdmTray1Media}) {
      many.push_back({nullptr, 0, first + i, 1});
    }
  }
  ASSERT_EQ(many.size(), static_cast<size_t>(kMdlTrialMaxItems + 1));
  // Chaining waits until the vector has stopped growing, because a push_back may move the elements
  // and leave the links behind.
  many = Chain(std::move(many));
  const PjlVariable row = TrialRow(kItmId_vdmSortType);
  const PjlValueEntry value = {kPjlValueOff, 0, "X", nullptr, many.data(), nullptr, 0};
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &value), 0);
  ExpectSame(before, Capture(m.ctx));
  // Removing the last element does not move the others, so their links and the data pointer held
  // by the value entry stay valid. Only the new last entry needs its link cleared, as it still
  // points at the removed one.
  many.pop_back();
  many.back().next = nullptr;  // 20 settings fit
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, &row, &value), 1);
  EXPECT_EQ(MdlTestRuleValue(&m.ctx, nullptr, &value), 0);
}

TEST(OptionRules, ResyncDerivesTheResolutionsFromThePrintQuality) {
  RulesContext rc;
  // Cleared first so that the DM_PRINTQUALITY bit checked below cannot be left over from earlier.
  rc.Set(kItmId_dmFields, 0);
  rc.Set(kItmId_dmPrintQuality, 1200);
  EXPECT_EQ(MdlResyncDerivedItems(&rc.ctx), 0);
  EXPECT_EQ(rc.Get(kItmId_dmFields) & DM_PRINTQUALITY, DM_PRINTQUALITY);
  EXPECT_EQ(rc.Get(kItmId_vdmDstResolutionW), 1200u);
  EXPECT_EQ(rc.Get(kItmId_vdmDstResolutionH), 1200u);
  EXPECT_EQ(rc.Get(kItmId_dmYResolution), 1200u);
}

}  // namespace
