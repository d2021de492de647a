// Trials and listings of the settings session: the value rule test, trying a value on a
// snapshot, numeric clamping, the value listings and the printer-held values.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "exclude/exc_engine.h"
#include "exclude/exc_pjl.h"
#include "tests/api/exc_fixture.h"

namespace exc_test {
namespace {

// The mapped matcher reads an installed-option type through the model's support item.
constexpr uint32_t SupportOf(uint32_t type_id, uint32_t first_type, uint32_t first_support) {
  return first_support + (type_id - first_type);
}
constexpr uint32_t kSupportLct1 = SupportOf(kItmId_vdmSourceOptionTypeLCT1,
                                            kItmId_vdmSourceOptionTypeDuplex,
                                            kItmId_vdmInOptionSupportDuplex);
constexpr uint32_t kSupportType31 = SupportOf(kItmId_vdmSourceOptionType31,
                                              kItmId_vdmSourceOptionTypeDuplex,
                                              kItmId_vdmInOptionSupportDuplex);

const PjlVariable* Row(const char* name) {
  const PjlRuleTable* t = MdlGetOptionRuleTable(nullptr);
  for (uint64_t i = 0; i < t->count; ++i) {
    if (std::strcmp(t->rows[i].name, name) == 0) return &t->rows[i];
  }
  ADD_FAILURE() << "no row " << name;
  return nullptr;
}

const PjlValueEntry* Entry(const PjlVariable* var, const char* value, uint64_t driver_value) {
  for (uint64_t i = 0; i < var->values->count; ++i) {
    const PjlValueEntry& e = var->values->entries[i];
    if (std::strcmp(e.pjlName, value) == 0 && e.driverValue == driver_value) return &e;
  }
  ADD_FAILURE() << "no entry " << value << " " << driver_value;
  return nullptr;
}

// A listing as its strings, checking the NUL layout on the way: each value ends in a NUL and
// a non-empty list in one more.
std::vector<std::string> Values(const ExcText& t) {
  std::vector<std::string> out;
  if (t.length == 0) return out;
  EXPECT_GE(t.length, 2);
  EXPECT_EQ(t.text[t.length - 1], '\0');
  EXPECT_EQ(t.text[t.length - 2], '\0');
  int32_t i = 0;
  while (i < t.length - 1) {
    std::string v(t.text + i);
    EXPECT_FALSE(v.empty()) << "empty value at " << i;
    if (v.empty()) break;
    i += static_cast<int32_t>(v.size()) + 1;
    out.push_back(v);
  }
  EXPECT_EQ(i, t.length - 1);
  return out;
}

using Strings = std::vector<std::string>;

class ExcTrialsTest : public ExcSessionTest {
 protected:
  DriverContext* ctx() { return s_.context; }
  void Set(uint32_t id, uint64_t value) { ItmSetValue(ctx(), id, value); }

  std::string DevmodeBytes() {
    const auto* dm = reinterpret_cast<const char*>(DmGetDevmode(ctx()));
    return dm ? std::string(dm, DmGetDevmodeSize()) : std::string();
  }
  std::string SlotBytes() {
    return std::string(reinterpret_cast<const char*>(s_.slotSet), kExcSlotCount) +
           std::string(reinterpret_cast<const char*>(s_.slotValue), kExcSlotCount * 4);
  }
  Strings List(const char* name, int selectable) {
    ScopedText t;
    const PjlVariable* var = Row(name);
    EXPECT_EQ(ExcListListValues(&s_, var, name, selectable, &t.t), 0);
    return Values(t.t);
  }
  // A base that holds the four required variables and DUPLEX.
  void HoldBase() {
    SetBase("@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
            "@PJL SET PAPER = A4 \r\n@PJL SET TRAY = ALL \r\n@PJL SET DUPLEX = OFF \r\n");
    const uint32_t held[][2] = {{8, 9}, {7, 1}, {46, 9}, {13, 7}, {58, 0}};
    for (const auto& h : held) {
      HoldSlot(h[0], static_cast<int32_t>(h[1]));
      Set(h[0], h[1]);
    }
  }
};

// ---- Listings without the selectable-only flag ----

TEST_F(ExcTrialsTest, ListsOwnValuesSkippingAlternativesAndUninstalledOptions) {
  Set(kSupportLct1, 0);
  Set(kSupportType31, 0);
  Set(kItmId_vdmOutOption2SupportFin100, 0);
  Set(kItmId_vdmOutOption2SupportFinMF, 0);
  Set(kItmId_vdmFuncSelectDuplex, 0);
  struct Case {
    const char* name;
    Strings values;
  };
  const Case cases[] = {
      {"TRAY", {"ALL", "TRAY1", "TRAY2", "TRAY3"}},
      {"DUPLEX", {"ON", "OFF"}},
      {"COLLATE", {"SORT", "ROTATEALL", "OFF"}},
      // The nine alternative CUSTOM sizes are not listed again.
      {"PAPER", {"SAME", "A3", "A4", "A5", "JISB4", "JISB5", "LETTER", "LEGAL", "HALFLETTER",
                 "LEDGER", "JPOSTD", "CUSTOM"}},
      // A command-only variable lists its values whatever their conditions (duplex is off).
      {"BINDING", {"LEFT", "RIGHT", "TOP"}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.name, 0), c.values) << c.name;
}

TEST_F(ExcTrialsTest, InstalledOptionsAddTheirValues) {
  Set(kSupportLct1, 1);
  Set(kSupportType31, 1);
  Set(kItmId_vdmOutOption2SupportFinMF, 1);
  EXPECT_EQ(List("TRAY", 0),
            (Strings{"ALL", "TRAY1", "TRAY2", "TRAY3", "TRAY4", "TRAY5", "TRAY6", "TRAY7"}));
  EXPECT_EQ(List("COLLATE", 0), (Strings{"SORT", "ROTATEALL", "SHIFT", "OFF"}));
  // The installed types themselves are not what the listing reads.
  Set(kItmId_vdmOutOption2SupportFinMF, 0);
  Set(kItmId_vdmOutputOption2TypeFinMF, 1);
  EXPECT_EQ(List("COLLATE", 0), (Strings{"SORT", "ROTATEALL", "OFF"}));
}

TEST_F(ExcTrialsTest, ListingAppendsAfterWhatTheTextHolds) {
  ScopedText t;
  ASSERT_EQ(ExcTextAppend(&t.t, "x"), 0);
  ASSERT_EQ(ExcListListValues(&s_, Row("DUPLEX"), "DUPLEX", 0, &t.t), 0);
  EXPECT_EQ(t.str(), std::string("xON\0OFF\0\0", 9));
}

TEST_F(ExcTrialsTest, NullArgumentsListNothing) {
  ScopedText t;
  EXPECT_EQ(ExcListListValues(nullptr, Row("TRAY"), "TRAY", 0, &t.t), 0);
  EXPECT_EQ(ExcListListValues(&s_, nullptr, "TRAY", 0, &t.t), 0);
  EXPECT_EQ(ExcListTwoStateValues(&s_, nullptr, "TRAY", 0, &t.t), 0);
  EXPECT_EQ(ExcListNumericValues(&s_, nullptr, 0, &t.t), 0);
  EXPECT_EQ(t.t.length, 0);
  EXPECT_EQ(ExcListListValues(&s_, Row("TRAY"), "TRAY", 0, nullptr), -1);
}

TEST_F(ExcTrialsTest, ModelVariablesListTheFeaturesNames) {
  // The table has no command variable of either kind: rows of the session's own.
  PjlVariable list = *Row("MEMORYSIZE");
  list.kindMask = kPjlKindCommand;
  PjlVariable two_state{kItmId_vdmOutputOption2TypeFinMF, 0, kPjlRowItemValue, kPjlKindCommand,
                        4, "FINMF", nullptr, nullptr, nullptr};
  if (!ExcFindFeatureNode(ctx(), kItmId_vdmPrinterMemory, 0)) {
    FAIL() << "needs the sample's memory feature";
  }
  ScopedText t;
  ASSERT_EQ(ExcListListValues(&s_, &list, "MEMORYSIZE", 0, &t.t), 0);
  EXPECT_EQ(Values(t.t), (Strings{"64", "128", "256", "512"}));
  ScopedText b;
  ASSERT_EQ(ExcListTwoStateValues(&s_, &two_state, "FINMF", 0, &b.t), 0);
  EXPECT_EQ(Values(b.t), (Strings{"Not Installed", "Installed"}));
  // A model value has no entry to try: none is selectable, even with a base.
  HoldBase();
  ScopedText none;
  ASSERT_EQ(ExcListListValues(&s_, &list, "MEMORYSIZE", 1, &none.t), 0);
  ASSERT_EQ(ExcListTwoStateValues(&s_, &two_state, "FINMF", 1, &none.t), 0);
  EXPECT_EQ(none.t.length, 0);
}

// ---- Selectable-only listings ----

TEST_F(ExcTrialsTest, SelectableOnlyWithoutBaseIsEmpty) {
  // A two-state variable of the session's own, as the table has none.
  PjlVariable two_state = *Row("DUPLEX");
  two_state.valueType = 4;
  for (const char* name : {"TRAY", "DUPLEX", "COLLATE", "FORCEFEED"}) {
    EXPECT_TRUE(List(name, 1).empty()) << name;
  }
  ScopedText t;
  EXPECT_EQ(ExcListTwoStateValues(&s_, &two_state, "DUPLEX", 1, &t.t), 0);
  EXPECT_EQ(t.t.length, 0);
  // Without the flag the same variable lists its names in order.
  EXPECT_EQ(ExcListTwoStateValues(&s_, &two_state, "DUPLEX", 0, &t.t), 0);
  EXPECT_EQ(Values(t.t), (Strings{"ON", "OFF"}));
}

TEST_F(ExcTrialsTest, SelectableOnlyKeepsValuesThatChangeNothingElse) {
  HoldBase();
  ScopedText probe;
  if (ExcEmitAllLines(&probe.t, &s_) != 0 || ExcRecordSlot(&s_, 58, 0) != 0) {
    FAIL() << "needs the configuration lines and the slots of the engine";
  }
  Set(kItmId_vdmFuncSelectDuplex, 0);
  const std::string dm = DevmodeBytes();
  const std::string slots = SlotBytes();
  // Turning duplex on or off changes no other line of this base.
  EXPECT_EQ(List("DUPLEX", 1), (Strings{"ON", "OFF"}));
  EXPECT_EQ(DevmodeBytes(), dm);
  EXPECT_EQ(SlotBytes(), slots);
}

TEST_F(ExcTrialsTest, SelectableOnlyDropsValuesWhoseRulesMoveAnotherLine) {
  // The sample's rule: transparencies are printed as a single copy.
  SetBase("@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
          "@PJL SET PAPER = A4 \r\n@PJL SET TRAY = ALL \r\n@PJL SET COPIES = 5 \r\n"
          "@PJL SET MEDIATYPE = PLAIN \r\n");
  const uint32_t held[][2] = {{8, 9}, {7, 1}, {46, 9}, {13, 7}, {12, 5}, {54, 1}};
  for (const auto& h : held) {
    HoldSlot(h[0], static_cast<int32_t>(h[1]));
    Set(h[0], h[1]);
  }
  ScopedText probe;
  if (ExcEmitAllLines(&probe.t, &s_) != 0 || probe.str().find("COPIES = 5") == std::string::npos) {
    FAIL() << "needs the configuration lines and the sample's COPIES command";
  }
  const Strings all = List("MEDIATYPE", 0);
  const Strings selectable = List("MEDIATYPE", 1);
  EXPECT_EQ(all.size(), 20u);
  EXPECT_NE(std::find(all.begin(), all.end(), "TRANSPARENCY"), all.end());
  EXPECT_EQ(std::find(selectable.begin(), selectable.end(), "TRANSPARENCY"), selectable.end());
  EXPECT_NE(std::find(selectable.begin(), selectable.end(), "PLAIN"), selectable.end());
  EXPECT_NE(std::find(selectable.begin(), selectable.end(), "THICK"), selectable.end());
  // The trials left the copies as they were.
  EXPECT_EQ(ItmGetValue(ctx(), kItmId_dmCopies, nullptr), 5u);
  EXPECT_EQ(s_.slotValue[kItmId_dmCopies - 1], 5);
}

TEST_F(ExcTrialsTest, ForceFeedListsItsThreeValuesAndTheHoldingOnesWithABase) {
  EXPECT_EQ(List("FORCEFEED", 0), (Strings{"SEF", "LEF", "ALL"}));
  HoldBase();
  // SEF or LEF when its feed-edge rule holds, ALL when neither does: never none.
  const Strings selectable = List("FORCEFEED", 1);
  ASSERT_FALSE(selectable.empty());
  EXPECT_EQ(selectable.size() == 1 && selectable[0] == "ALL",
            !ExcForceFeedRuleHolds(ctx(), 0) && !ExcForceFeedRuleHolds(ctx(), 1));
}

// ---- Trying a value ----

TEST_F(ExcTrialsTest, TryValueRestoresSettingsAndSlotsOnEveryPath) {
  HoldBase();
  HoldSlot(kExcIdPunchType, 2);
  HoldSlot(kExcIdDuplexType, 3);
  Set(kExcIdPunchType, 2);
  // US3 needs the Fin100 finisher and the punch unit.
  Set(kItmId_vdmOutputOption2TypeFin100, 1);
  Set(kItmId_vdmOutputOptionTypePunch, 1);
  const std::string dm = DevmodeBytes();
  const std::string slots = SlotBytes();
  ASSERT_FALSE(dm.empty());

  struct Case {
    const char* row;
    const char* value;
    uint64_t driver;
  };
  const Case cases[] = {
      {"DUPLEX", "ON", 1},        // writes the item and its slot
      {"COLLATE", "OFF", 0},      // an off entry: only its linked setting
      {"NUP", "4IN1P1", 33},      // two linked settings
      {"BOOKLET", "OFF", 0},      // rewrites vdmDuplexType from the BINDING slot
      {"PUNCHHOLE", "US3", 3},    // rewrites vdmPunchType and runs its Transacts
      {"DSTRESOLUTIONW", "1200", 1200},
  };
  for (const Case& c : cases) {
    const PjlVariable* var = Row(c.row);
    const PjlValueEntry* e = Entry(var, c.value, c.driver);
    ExcTryValue(&s_, var, e, e->driverValue, e->pjlName);
    EXPECT_EQ(DevmodeBytes(), dm) << c.row << " " << c.value;
    EXPECT_EQ(SlotBytes(), slots) << c.row << " " << c.value;
  }
}

TEST_F(ExcTrialsTest, TryValueFailsWithoutBaseEntryOrPassingRule) {
  const PjlVariable* duplex = Row("DUPLEX");
  const PjlValueEntry* on = Entry(duplex, "ON", 1);
  EXPECT_EQ(ExcTryValue(&s_, duplex, on, 1, "ON"), 0);  // no base
  HoldBase();
  EXPECT_EQ(ExcTryValue(&s_, duplex, nullptr, 1, "ON"), 0);
  EXPECT_EQ(ExcTryValue(nullptr, duplex, on, 1, "ON"), 0);
  // BINDING's values need duplex on.
  Set(kItmId_vdmFuncSelectDuplex, 0);
  const PjlVariable* binding = Row("BINDING");
  EXPECT_EQ(ExcTryValue(&s_, binding, Entry(binding, "LEFT", 3), 3, "LEFT"), 0);
  // A session without a context tries nothing.
  DriverContext* kept = s_.context;
  s_.context = nullptr;
  EXPECT_EQ(ExcTryValue(&s_, duplex, on, 1, "ON"), 0);
  s_.context = kept;
}

// ---- The value rule test ----

TEST_F(ExcTrialsTest, RuleTestOfOrdinaryRows) {
  const PjlVariable* punch = Row("PUNCH");
  const PjlVariable* paper = Row("PAPER");
  const PjlVariable* binding = Row("BINDING");
  const PjlVariable* tray = Row("TRAY");
  Set(kItmId_vdmFuncSelectDuplex, 1);
  struct Case {
    const PjlVariable* var;
    const PjlValueEntry* entry;
    int32_t expected;
  };
  const Case cases[] = {
      {tray, Entry(tray, "ALL", 7), 1},                // no condition
      {punch, Entry(punch, "TOP", 17), 0},             // never a printer option
      {paper, Entry(paper, "CUSTOM", 384), 0},         // alternative without a condition
      {binding, Entry(binding, "LEFT", 19), 1},        // alternative whose condition holds
      {binding, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExcTestValueRules(ctx(), c.var, c.entry), c.expected)
        << c.var->name << " " << (c.entry ? c.entry->driverValue : 0);
  }
  Set(kItmId_vdmFuncSelectDuplex, 0);
  EXPECT_EQ(ExcTestValueRules(ctx(), binding, Entry(binding, "LEFT", 3)), 0);
  EXPECT_EQ(ExcTestValueRules(nullptr, tray, Entry(tray, "ALL", 7)), 0);
}

// A trial row of the session's own: the table has none.
class ExcTrialRowTest : public ExcTrialsTest {
 protected:
  // `count` linked settings, each vdmFuncSelectDuplex := 1.
  void Link(int count) {
    nodes_.assign(static_cast<size_t>(count), RuleCondition{});
    for (int i = 0; i < count; ++i) {
      nodes_[i] = {i + 1 < count ? &nodes_[i + 1] : nullptr, 0, kItmId_vdmFuncSelectDuplex, 1};
    }
    entry_.linked = count ? nodes_.data() : nullptr;
  }
  PjlVariable row_{kItmId_dmCopies, 0, kPjlRowTrial, kPjlKindCommand, kPjlTypeNumeric, "T",
                   nullptr, nullptr, nullptr};
  PjlValueEntry entry_{0, 3, "3", nullptr, nullptr, nullptr, 0};
  std::vector<RuleCondition> nodes_;
};

TEST_F(ExcTrialRowTest, TrialKeepsAtMostTwentyPairsAndRestores) {
  Set(kItmId_vdmFuncSelectDuplex, 0);
  Set(kItmId_dmCopies, 1);
  const std::string dm = DevmodeBytes();
  // The item and 19 linked settings: 20 pairs.
  Link(kMdlTrialMaxItems - 1);
  EXPECT_EQ(ExcTestValueRules(ctx(), &row_, &entry_), 1);
  EXPECT_EQ(DevmodeBytes(), dm);
  // One more pair is refused before anything is written.
  Link(kMdlTrialMaxItems);
  EXPECT_EQ(ExcTestValueRules(ctx(), &row_, &entry_), 0);
  EXPECT_EQ(DevmodeBytes(), dm);
  // An off entry stores no item value, so 20 linked settings fit.
  entry_.flags = kPjlValueOff;
  EXPECT_EQ(ExcTestValueRules(ctx(), &row_, &entry_), 1);
  EXPECT_EQ(DevmodeBytes(), dm);
}

TEST_F(ExcTrialRowTest, TrialFailsWhenTheItemCannotKeepTheValue) {
  // dmCopies is a 16-bit field: 70000 does not survive the write.
  entry_.driverValue = 70000;
  const std::string dm = DevmodeBytes();
  EXPECT_EQ(ExcTestValueRules(ctx(), &row_, &entry_), 0);
  EXPECT_EQ(DevmodeBytes(), dm);
  entry_.driverValue = 7;
  EXPECT_EQ(ExcTestValueRules(ctx(), &row_, &entry_), 1);
}

// ---- Numbers ----

TEST(ExcClampToRangeTest, AtMostTheMaximumThenAtLeastTheMinimum) {
  const ExcRangeRecord range{400, 25, 0, 1, 1, 0, nullptr};
  const ExcRangeRecord inverted{10, 20, 0, 1, 1, 0, nullptr};
  struct Case {
    const ExcRangeRecord* range;
    int64_t in;
    int64_t out;
  };
  const Case cases[] = {
      {&range, 100, 100},      {&range, 25, 25},        {&range, 400, 400},
      {&range, 401, 400},      {&range, 24, 25},        {&range, INT64_MAX, 400},
      {&range, INT64_MIN, 25}, {&inverted, 15, 20},     {&inverted, 5, 20},
      {nullptr, 999999999, 999999999},
  };
  for (const Case& c : cases) EXPECT_EQ(ExcClampToRange(c.range, c.in), c.out) << c.in;
}

TEST_F(ExcTrialsTest, RangeRecordsOfTheScaleRows) {
  const ExcRangeRecord* h = ExcFindRangeRecord(Row("PAPERSCALEH"));
  const ExcRangeRecord* w = ExcFindRangeRecord(Row("PAPERSCALEW"));
  ASSERT_TRUE(h && w);
  EXPECT_EQ(ExcFindRangeRecord(Row("COPIES")), nullptr);
  EXPECT_EQ(ExcFindRangeRecord(Row("TRAY")), nullptr);
  Set(kItmId_vdmScaleType, 1);
  EXPECT_EQ(MdlMatchConditionList(ctx(), h->condition), 1);
  Set(kItmId_vdmScaleType, 2);
  EXPECT_EQ(MdlMatchConditionList(ctx(), w->condition), 0);
}

TEST_F(ExcTrialsTest, ClampNumberTriesOnTheSettingsAndRestoresThem) {
  const PjlVariable* copies = Row("COPIES");
  Set(kItmId_dmCopies, 2);
  const std::string dm = DevmodeBytes();
  EXPECT_EQ(ExcClampNumber(ctx(), copies, 5), 5);
  EXPECT_EQ(ExcClampNumber(ctx(), copies, 999), 999);
  EXPECT_EQ(DevmodeBytes(), dm);
  EXPECT_EQ(ItmGetValue(ctx(), kItmId_dmCopies, nullptr), 2u);
  // A variable that is neither own nor model and has no range record: unchanged.
  PjlVariable plain = *copies;
  plain.flags = 0;
  EXPECT_EQ(ExcClampNumber(ctx(), &plain, 123456789), 123456789);
  EXPECT_EQ(ExcClampNumber(nullptr, copies, 77), 77);
}

TEST_F(ExcTrialsTest, NumericListingGivesMinimumMaximumAndTheSixthNumber) {
  if (!ExcFindFeatureNode(ctx(), kItmId_dmCopies, 0)) {
    FAIL() << "needs the feature node lookup and the model number formatting";
  }
  // COPIES: NumericValue "3 1 1 999 1 10 1 1".
  ScopedText t;
  ASSERT_EQ(ExcListNumericValues(&s_, Row("COPIES"), 0, &t.t), 0);
  EXPECT_EQ(Values(t.t), (Strings{"1", "999", "10"}));
  ScopedText selectable;
  ASSERT_EQ(ExcListNumericValues(&s_, Row("COPIES"), 1, &selectable.t), 0);
  EXPECT_EQ(Values(selectable.t), (Strings{"1", "999", "10"}));
  // The scale: "3 100 25 400 1 10 1 1", selectable while the scale type is PAPERSCALE.
  Set(kItmId_vdmScaleType, 1);
  const std::string dm = DevmodeBytes();
  for (int selectable_only : {0, 1}) {
    ScopedText scale;
    ASSERT_EQ(ExcListNumericValues(&s_, Row("PAPERSCALEH"), selectable_only, &scale.t), 0);
    EXPECT_EQ(Values(scale.t), (Strings{"25", "400", "10"})) << selectable_only;
  }
  EXPECT_EQ(DevmodeBytes(), dm);
}

TEST_F(ExcTrialsTest, SelectableScaleListingNeedsThePaperScaleType) {
  Set(kItmId_vdmScaleType, 2);
  ScopedText t;
  ASSERT_EQ(ExcListNumericValues(&s_, Row("PAPERSCALEH"), 1, &t.t), 0);
  EXPECT_EQ(t.t.length, 0);
  ASSERT_EQ(ExcListNumericValues(&s_, Row("PAPERSCALEW"), 1, &t.t), 0);
  EXPECT_EQ(t.t.length, 0);
}

TEST_F(ExcTrialsTest, StringAndOwnNumericVariablesListNothing) {
  PjlVariable own_numeric = *Row("COPIES");
  own_numeric.flags = kPjlRowOwnList;
  ScopedText t;
  EXPECT_EQ(ExcListNumericValues(&s_, &own_numeric, 0, &t.t), 0);
  EXPECT_EQ(t.t.length, 0);
}

// ---- Printer values ----

TEST_F(ExcTrialsTest, PrinterValueOfTrayPaperComesFromTheStoredItem) {
  const PjlVariable* var = Row("TRAYPAPER1");
  char probe[8] = {};
  if (ExcFormatOwnValue(var, 9, sizeof(probe), probe, nullptr) == 0) {
    FAIL() << "needs the own-value formatting";
  }
  Set(kItmId_vdmTray1Paper, 9);
  char buffer[16];
  std::memset(buffer, 'x', sizeof(buffer));
  int32_t size = -5;
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_STREQ(buffer, "A4");
  // Too small: the size is told and nothing is written.
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, 2, buffer, &size), 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, 0, nullptr, &size), 1);
  EXPECT_EQ(size, 3);
  // A stored value without a PJL name: no value.
  Set(kItmId_vdmTray1Paper, 77);
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcTrialsTest, PrinterValueOfUserCodeNeedsItsLinkedSetting) {
  const PjlVariable* var = Row("USERCODE");
  Set(kItmId_vdmLogCodeUse, 0);
  char buffer[32];
  std::memset(buffer, 'x', sizeof(buffer));
  int32_t size = -5;
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(ExcFormatPrinterValue(nullptr, var, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
  // With the user code in use the printer holds it, in double quotes.
  Set(kItmId_vdmLogCodeUse, 1);
  SettingItem* row = nullptr;
  ItmGetValue(ctx(), kItmId_vdmLogCode, &row);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(ItmSetItemText(ctx(), row, u"1234"), nullptr);
  if (!ExcFindFeatureNode(ctx(), kItmId_vdmLogCode, 0)) {
    FAIL() << "needs the sample's user-code feature";
  }
  EXPECT_EQ(ExcFormatPrinterValue(ctx(), var, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 7);
  EXPECT_STREQ(buffer, "\"1234\"");
}

}  // namespace
}  // namespace exc_test
