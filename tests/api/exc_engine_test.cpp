// The command engine of the settings session: applying lines in base and update mode, the
// slots, the PUNCH/PUNCHHOLE and BINDING/BOOKLET codes, FORCEFEED and the change computation.
#include <cstring>
#include <string>

#include "common/items/itm_store.h"
#include "exclude/exc_engine.h"
#include "exclude/exc_pjl.h"
#include "tests/api/exc_fixture.h"

namespace exc_test {
namespace {

// Rows without a name are skipped and the first match wins. A missing name records a non-fatal
// failure and yields null, so the calling test runs on and must cope with the null pointer.
const PjlVariable* Row(const char* name) {
  const PjlRuleTable* table = MdlGetOptionRuleTable(nullptr);
  for (uint64_t i = 0; i < table->count; ++i)
    if (table->rows[i].name && std::strcmp(table->rows[i].name, name) == 0) return &table->rows[i];
  ADD_FAILURE() << "no row " << name;
  return nullptr;
}

// Reads the item store, not the session's slots. The engine keeps a setting in both places, and
// many tests check the two separately because they may differ on purpose.
uint64_t Stored(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

class ExcEngineTest : public ExcSessionTest {
 protected:
  // Slot ids start at 1 while the arrays start at 0, so id 1 lives at index 0. Neither helper
  // checks its range, so pass only ids from 1 to kExcSlotCount.
  bool Held(uint32_t id) const { return s_.slotSet[id - 1] != 0; }
  int32_t Slot(uint32_t id) const { return s_.slotValue[id - 1]; }
  // Installs a Fin100 finisher with its punch unit, so that US3 and the alternative punch codes
  // are allowed.
  void InstallFin100Punch() {
    ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFin100, 1);
    ItmSetValue(s_.context, kItmId_vdmOutputOptionTypePunch, 1);
  }
  // Runs one line through the engine: update 0 applies it as a base line, 1 as an update line. The
  // result is the engine's group code, or -100 without an engine call when the row is missing.
  int32_t Apply(const char* name, const char* value, int update) {
    const PjlVariable* var = Row(name);
    return var ? ExcApplyValue(&s_, var, name, value, update) : -100;
  }
};

// ---- Applying lines ----

TEST_F(ExcEngineTest, CollateOffRecordsSortSwitchAndTheStoredSortType) {
  ItmSetValue(s_.context, kExcIdSortType, 4);
  ItmSetValue(s_.context, kExcIdFuncSelectSort, 1);
  EXPECT_EQ(Apply("COLLATE", "OFF", 0), kExcGroupNone);
  ASSERT_TRUE(Held(kExcIdFuncSelectSort));
  EXPECT_EQ(Slot(kExcIdFuncSelectSort), 0);
  EXPECT_EQ(Stored(s_.context, kExcIdFuncSelectSort), 0u);
  // OFF has no driver value of its own: the slot keeps what the item holds.
  ASSERT_TRUE(Held(kExcIdSortType));
  // The expected value is read back from the store rather than written as 4, so the check is that
  // slot and item agree, whatever the store made of the 4 set above.
  EXPECT_EQ(Slot(kExcIdSortType), static_cast<int32_t>(Stored(s_.context, kExcIdSortType)));
}

TEST_F(ExcEngineTest, BaseListValueWritesItemLinkedSettingsAndSlots) {
  // One value name sets three items: its own driver value 37 for the layout, and through the
  // linked settings 2 for the kind and 1 for the switch. Each of them must also end up as a held
  // slot.
  EXPECT_EQ(Apply("NUP", "4IN1P2", 0), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmNUPType), 37u);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmNUPPOSTKind), 2u);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectNup), 1u);
  EXPECT_TRUE(Held(kItmId_vdmNUPType) && Held(kItmId_vdmNUPPOSTKind) &&
              Held(kItmId_vdmFuncSelectNup));
  EXPECT_EQ(Slot(kItmId_vdmNUPType), 37);
}

TEST_F(ExcEngineTest, ValueOutsideTheListChangesNothing) {
  // Starting from 0 makes a wrong match visible, since a line taken as ON would store 1.
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 0);
  EXPECT_EQ(Apply("DUPLEX", "MAYBE", 0), kExcGroupNone);
  EXPECT_EQ(Apply("DUPLEX", "on", 0), kExcGroupNone);  // names are case-sensitive
  EXPECT_FALSE(Held(kItmId_vdmFuncSelectDuplex));
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectDuplex), 0u);
}

TEST_F(ExcEngineTest, ValueEntryPrefersTheFirstWhoseConditionHolds) {
  // FINISHERPROOF is 39 on the MF finisher and 44 (a later entry) on the Fin100.
  const PjlVariable* outbin = Row("OUTBIN");
  ASSERT_NE(outbin, nullptr);
  struct Case {
    uint64_t fin_mf, fin100, driver;
  };
  // With both finishers the earlier entry, 39, wins. With neither, no condition picks an entry,
  // yet the lookup still returns 39 instead of null, so a known name gives an entry in all four
  // combinations.
  for (const Case& c : {Case{1, 0, 39}, Case{0, 1, 44}, Case{1, 1, 39}, Case{0, 0, 39}}) {
    SCOPED_TRACE(testing::Message() << c.fin_mf << c.fin100);
    ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFinMF, c.fin_mf);
    ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFin100, c.fin100);
    const PjlValueEntry* e = ExcFindValueEntry(s_.context, outbin, "OUTBIN", "FINISHERPROOF");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->driverValue, c.driver);
  }
  // Null is the answer for a name the list lacks and for a null value. FORCEFEED gives null even
  // for its own value name SEF, so callers have to handle a row that yields no entry.
  EXPECT_EQ(ExcFindValueEntry(s_.context, outbin, "OUTBIN", "MIDDLE"), nullptr);
  EXPECT_EQ(ExcFindValueEntry(s_.context, outbin, "OUTBIN", nullptr), nullptr);
  EXPECT_EQ(ExcFindValueEntry(s_.context, Row("FORCEFEED"), "FORCEFEED", "SEF"), nullptr);
}

TEST_F(ExcEngineTest, ModelValueIsParsedByTheFeatureAndRefusedOutsideItsLimits) {
  if (!ExcFindFeatureNode(s_.context, kItmId_dmCopies, 0)) FAIL() << "needs feature nodes";
  ItmSetValue(s_.context, kItmId_dmCopies, 1);
  EXPECT_EQ(Apply("COPIES", "3", 0), kExcGroupNone);
  ASSERT_TRUE(Held(kItmId_dmCopies));
  EXPECT_EQ(Slot(kItmId_dmCopies), 3);
  EXPECT_EQ(Stored(s_.context, kItmId_dmCopies), 3u);
  // Beyond the feature's limits, or no number at all: nothing is written, the slot stays.
  for (const char* bad : {"999999999", "99999999999999999999", "-1", "x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Apply("COPIES", bad, 1), kExcGroupNone);
    EXPECT_EQ(Stored(s_.context, kItmId_dmCopies), 3u);
    EXPECT_EQ(Slot(kItmId_dmCopies), 3);
  }
}

TEST_F(ExcEngineTest, ForceFeedIsNeverApplied) {
  EXPECT_EQ(Apply("FORCEFEED", "LEF", 0), kExcGroupNone);
  EXPECT_EQ(Apply("FORCEFEED", "LEF", 1), kExcGroupNone);
  // The whole array is scanned rather than one slot, because FORCEFEED has no slot of its own and
  // a stray write could land on another setting's.
  for (int32_t i = 0; i < kExcSlotCount; ++i) EXPECT_EQ(s_.slotSet[i], 0) << i;
}

// ---- Slots ----

TEST_F(ExcEngineTest, IdsWithoutASlotAreNeverRecorded) {
  // The ids sit at the edges: 0 is below the first slot, 725 is one past the last, 0x10000 would
  // become 0 if cut to 16 bits, and 0xFFFFFFFF would be -1 if read as signed.
  for (uint32_t id : {0u, 725u, 0x10000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ExcRecordSlot(&s_, id, 5), -1);
    EXPECT_EQ(ExcSlotDiffers(&s_, id, 5), 0);
    ExcSetSlot(&s_, id, 5, 0);
    ExcSetSlot(&s_, id, 5, 1);
  }
  EXPECT_EQ(ExcRecordSlot(&s_, 724, 2), 0);
  EXPECT_EQ(ExcRecordSlot(&s_, 1, 2), 0);
  // Each held slot has the flag 1, so the sum counts them. It must be 2, for ids 724 and 1 only;
  // ExcSetSlot's result is not looked at here, so this sum is what shows that its calls recorded
  // nothing.
  int32_t held = 0;
  for (int32_t i = 0; i < kExcSlotCount; ++i) held += s_.slotSet[i];
  EXPECT_EQ(held, 2);
}

TEST_F(ExcEngineTest, LinkedSettingsOutsideTheSlotsAreSkipped) {
  // A row whose linked settings name ids without a slot: the item and the slot in range are
  // written, the others never touch the arrays.
  static const RuleCondition linked[3] = {{&linked[1], 0, 0, 1},
                                          {&linked[2], 0, 9000, 1},
                                          {nullptr, 0, kItmId_vdmFuncSelectDuplex, 1}};
  static const PjlValueEntry values[] = {{0, 1, "ON", nullptr, linked, nullptr, 0}};
  static const PjlValueList list = {1, values};
  // The row is copied so that the shared rule table stays unchanged; only the copy points to the
  // local value list. The valid link comes last in the chain, which proves that the walk goes on
  // past ids 0 and 9000 instead of stopping there.
  PjlVariable var = *Row("DUPLEX");
  var.values = &list;
  EXPECT_EQ(ExcApplyValue(&s_, &var, "DUPLEX", "ON", 0), kExcGroupNone);
  EXPECT_TRUE(Held(kItmId_vdmFuncSelectDuplex));
  int32_t held = 0;
  for (int32_t i = 0; i < kExcSlotCount; ++i) held += s_.slotSet[i];
  // One slot, not two, because the row's own item and the last linked setting are the same id.
  EXPECT_EQ(held, 1);
}

TEST_F(ExcEngineTest, UpdateWithTheHeldValueChangesNothing) {
  HoldSlot(kItmId_vdmFuncSelectDuplex, 1);
  // The item says otherwise: an update that only repeats the slot must not write it.
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 0);
  EXPECT_EQ(Apply("DUPLEX", "ON", 1), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectDuplex), 0u);
  EXPECT_EQ(Slot(kItmId_vdmFuncSelectDuplex), 1);
  // Another value is written, and the refresh reads the slots back from the items.
  HoldSlot(kItmId_dmCopies, 77);
  ItmSetValue(s_.context, kItmId_dmCopies, 2);
  EXPECT_EQ(Apply("DUPLEX", "OFF", 1), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectDuplex), 0u);
  EXPECT_EQ(Slot(kItmId_vdmFuncSelectDuplex), 0);
  // The 77 is gone because the refresh after a write covers the other held slots too, not just
  // DUPLEX. That is how side effects of a write on other items reach the session.
  EXPECT_EQ(Slot(kItmId_dmCopies), 2);
}

TEST_F(ExcEngineTest, UpdateRunsTheChangeTransactsOnlyWhenTheValueChanges) {
  // The sample model sorts stapled sets: a change of the staple type sets the sort type.
  if (!ExcFindFeatureNode(s_.context, kItmId_vdmStapleType, 0))
    FAIL() << "needs feature nodes";
  ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFinMF, 1);  // the staple finisher
  ItmSetValue(s_.context, kItmId_vdmStapleType, 50);
  ExcSetSlot(&s_, kItmId_vdmStapleType, 50, 0);
  ItmSetValue(s_.context, kExcIdSortType, 0);
  // The starting value is read back instead of assumed to be 0, so the later comparisons hold
  // whatever the store keeps for it.
  const uint64_t unsorted = Stored(s_.context, kExcIdSortType);
  // LEFTTOP codes to 50, which the slot already holds, so the update stops before any transact.
  // RIGHTTOP codes to 49, a real change, and the sort type moves with it.
  EXPECT_EQ(Apply("STAPLE", "LEFTTOP", 1), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kExcIdSortType), unsorted);
  EXPECT_EQ(Apply("STAPLE", "RIGHTTOP", 1), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmStapleType), 49u);
  EXPECT_NE(Stored(s_.context, kExcIdSortType), unsorted);
  // Base lines never run them.
  ItmSetValue(s_.context, kExcIdSortType, 0);
  // 34 differs from the 49 stored before, so a changed value alone is not enough: the transacts
  // also need update mode, the last argument being 1.
  ExcSetSlot(&s_, kItmId_vdmStapleType, 34, 0);
  EXPECT_EQ(Stored(s_.context, kExcIdSortType), unsorted);
}

TEST_F(ExcEngineTest, BaseModeWritesWithoutComparing) {
  HoldSlot(kItmId_vdmFuncSelectDuplex, 1);
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 0);
  // Slot and value are both 1 while the item is 0. An update would see no difference and leave the
  // item alone; base mode skips that comparison and brings the item to 1.
  ExcSetSlot(&s_, kItmId_vdmFuncSelectDuplex, 1, 0);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectDuplex), 1u);
}

TEST_F(ExcEngineTest, RefreshReadsOnlySetSlots) {
  ItmSetValue(s_.context, kItmId_dmCopies, 4);
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 1);
  // The held slot starts at 0 against an item of 4, so reading 4 afterwards proves the refresh.
  // The duplex item is 1 but its slot is not held, and a refresh must not turn it into a held
  // setting.
  HoldSlot(kItmId_dmCopies, 0);
  EXPECT_EQ(ExcRefreshSlots(&s_, 1), 0);
  EXPECT_EQ(Slot(kItmId_dmCopies), 4);
  EXPECT_FALSE(Held(kItmId_vdmFuncSelectDuplex));
  EXPECT_EQ(Slot(kItmId_vdmFuncSelectDuplex), 0);
  ExcSession empty{};
  EXPECT_EQ(ExcRefreshSlots(&empty, 1), -1);
  EXPECT_EQ(ExcRefreshSlots(nullptr, 1), -1);
}

TEST_F(ExcEngineTest, SettableNowNeedsTheSlotAndEveryLinkedSlot) {
  const PjlVariable* duplex = Row("DUPLEX");
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(ExcIsSettableNow(&s_, duplex), 0);
  // Being held is decided by the flag, not the value, so a slot held with 0 counts.
  HoldSlot(kItmId_vdmFuncSelectDuplex, 0);
  EXPECT_EQ(ExcIsSettableNow(&s_, duplex), 1);

  static const RuleCondition linked[2] = {{&linked[1], 0, kItmId_vdmFuncSelectNup, 1},
                                          {nullptr, 0, kItmId_vdmNUPPOSTKind, 1}};
  PjlVariable var = *duplex;
  var.linked = linked;
  // The links are filled one at a time: first both are missing, then only the second. The row
  // becomes settable once the whole chain is held, so a check that stopped at the first link would
  // fail here.
  EXPECT_EQ(ExcIsSettableNow(&s_, &var), 0);
  HoldSlot(kItmId_vdmFuncSelectNup, 1);
  EXPECT_EQ(ExcIsSettableNow(&s_, &var), 0);
  HoldSlot(kItmId_vdmNUPPOSTKind, 1);
  EXPECT_EQ(ExcIsSettableNow(&s_, &var), 1);

  // FORCEFEED has no slot and is always settable; other rows without a slot never are.
  EXPECT_EQ(ExcIsSettableNow(&s_, Row("FORCEFEED")), 1);
  var.itemId = 9000;
  var.linked = nullptr;
  EXPECT_EQ(ExcIsSettableNow(&s_, &var), 0);
  EXPECT_EQ(ExcIsSettableNow(&s_, nullptr), 0);
}

TEST_F(ExcEngineTest, RequiredVariablesAreThePageSizeLayoutPaperAndTray) {
  const uint32_t ids[] = {kItmId_dmPaperSize, kItmId_dmOrientation, kItmId_vdmOutPaperSize,
                          kItmId_dmDefaultSource};
  for (uint32_t missing : ids) {
    SCOPED_TRACE(missing);
    // Only the flags are cleared; the values of the previous round stay behind and must not count.
    // Each round leaves out one of the four ids, then holds it with 0, which is enough because the
    // check goes by the flags.
    std::memset(s_.slotSet, 0, kExcSlotCount);
    for (uint32_t id : ids)
      if (id != missing) HoldSlot(id, 1);
    EXPECT_EQ(ExcCheckRequiredVariables(&s_), -1);
    HoldSlot(missing, 0);
    EXPECT_EQ(ExcCheckRequiredVariables(&s_), 0);
  }
  ExcSession empty{};
  EXPECT_EQ(ExcCheckRequiredVariables(&empty), -1);
}

// ---- PUNCH and PUNCHHOLE ----

TEST_F(ExcEngineTest, PunchCodeForHole) {
  struct Case {
    bool hole_set;
    int32_t hole, code, out;
  };
  // A code is a base of 1 to 3 plus an offset for the hole kind: nothing for kinds 1 and 2, 16 for
  // 3, 32 for 4 and 48 for 5. So 18 (2 + 16) under kind 4 becomes 2 + 32 = 34. Kind 6 turns both 1
  // and 2 into 66, and 66 counts as base 3 on the way back, giving 19 under kind 3. Code 0, an
  // unknown kind such as 9 and an unset slot leave the code alone.
  const Case cases[] = {
      {false, 3, 2, 2},  {true, 3, 0, 0},   {true, 1, 2, 2},   {true, 2, 3, 3},
      {true, 3, 1, 17},  {true, 3, 2, 18},  {true, 3, 3, 19},  {true, 4, 18, 34},
      {true, 5, 19, 51}, {true, 6, 1, 66},  {true, 6, 2, 66},  {true, 3, 66, 19},
      {true, 9, 2, 2},   {true, 1, 50, 2},  {true, 4, 35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hole_set << " " << c.hole << " " << c.code);
    s_.slotSet[kExcSlotPunchHole - 1] = c.hole_set;
    s_.slotValue[kExcSlotPunchHole - 1] = c.hole;
    EXPECT_EQ(ExcPunchCodeForHole(&s_, c.code), c.out);
  }
}

TEST_F(ExcEngineTest, PunchHoleForCode) {
  struct Case {
    int32_t current, code, out;
  };
  // The inverse is not unique, since kinds 1 and 2 share the codes 1 to 3. The current kind then
  // decides: 0 gives 1, while 2 and 3 give 2. Codes 17 to 19 mean kind 3, 34 means 4, 51 means 5
  // and 66 means 6. Codes outside these ranges, here 0, 65 and 99, keep the current kind.
  const Case cases[] = {
      {0, 1, 1},  {0, 2, 1},  {0, 3, 1},  {2, 2, 2},  {3, 1, 2},  {1, 17, 3},
      {1, 18, 3}, {1, 19, 3}, {1, 34, 4}, {1, 51, 5}, {1, 66, 6}, {4, 0, 4},
      {5, 99, 5}, {6, 65, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.code);
    HoldSlot(kExcSlotPunchHole, c.current);
    EXPECT_EQ(ExcPunchHoleForCode(&s_, c.code), c.out);
  }
}

TEST_F(ExcEngineTest, BindingCodeForBookletAndBack) {
  struct Case {
    int32_t booklet, code, out;
  };
  // The base is again 1 to 3. Booklet 0 adds nothing, 1 adds 16 and 2 adds 19, so 18 (2 + 16)
  // under booklet 2 becomes 2 + 19 = 21. A code that already fits, such as 20 under 2, stays, and
  // an unknown booklet value of 7 changes nothing.
  const Case cases[] = {
      {0, 3, 3},   {0, 2, 2},   {0, 19, 3},  {1, 3, 19},  {1, 2, 18},  {1, 1, 17},
      {2, 3, 22},  {2, 18, 21}, {2, 20, 20}, {7, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.booklet << " " << c.code);
    HoldSlot(kExcSlotBooklet, c.booklet);
    EXPECT_EQ(ExcBindingCodeForBooklet(&s_, c.code), c.out);
  }
  s_.slotSet[kExcSlotBooklet - 1] = 0;
  EXPECT_EQ(ExcBindingCodeForBooklet(&s_, 3), 3);

  // Derivation: the binding code's base names the booklet value.
  const Case derive[] = {{9, 3, 0}, {9, 1, 0}, {9, 19, 1}, {9, 17, 1}, {9, 22, 2}, {9, 20, 2},
                         {9, 4, 9}};
  // Each round starts from 9, which no derivation produces, so an untouched slot can be told from
  // one derived as 0. Code 4 belongs to no range and leaves the 9.
  for (const Case& c : derive) {
    SCOPED_TRACE(testing::Message() << "derive " << c.code);
    HoldSlot(kExcSlotBooklet, c.booklet);
    HoldSlot(kExcIdDuplexType, c.code);
    ExcDeriveBooklet(&s_);
    EXPECT_EQ(Slot(kExcSlotBooklet), c.out);
  }
}

TEST_F(ExcEngineTest, DerivationsNeedBothSlots) {
  HoldSlot(kExcIdDuplexType, 19);
  // The value is written straight into the array so that the flag stays clear. Code 19 would
  // derive booklet 1, but the unheld slot must keep its 7 and must not become held.
  s_.slotValue[kExcSlotBooklet - 1] = 7;
  ExcDeriveBooklet(&s_);
  EXPECT_FALSE(Held(kExcSlotBooklet));
  EXPECT_EQ(s_.slotValue[kExcSlotBooklet - 1], 7);
  HoldSlot(kExcIdPunchType, 18);
  s_.slotValue[kExcSlotPunchHole - 1] = 7;
  ExcDerivePunchHole(&s_);
  EXPECT_FALSE(Held(kExcSlotPunchHole));
  HoldSlot(kExcSlotPunchHole, 1);
  ExcDerivePunchHole(&s_);
  // With both slots held, code 18 lies in the range 17 to 19 and gives kind 3.
  EXPECT_EQ(Slot(kExcSlotPunchHole), 3);
}

TEST_F(ExcEngineTest, PunchHoleUs3WithPunchRightRewritesPunchTo18) {
  InstallFin100Punch();
  EXPECT_EQ(Apply("PUNCH", "RIGHT", 0), kExcGroupPunch);
  EXPECT_EQ(Apply("PUNCHHOLE", "JP2", 0), kExcGroupPunchHole);
  ASSERT_TRUE(Held(kExcIdPunchType));
  EXPECT_EQ(Slot(kExcIdPunchType), 2);
  EXPECT_EQ(Slot(kExcSlotPunchHole), 1);

  // PUNCH is already held as 2 (RIGHT), so the new hole kind recodes it: 2 + 16 = 18, in slot and
  // item alike. LEFT, base 3, then becomes 3 + 16 = 19.
  EXPECT_EQ(Apply("PUNCHHOLE", "US3", 1), kExcGroupPunchHole);
  EXPECT_EQ(Slot(kExcSlotPunchHole), 3);
  EXPECT_EQ(Slot(kExcIdPunchType), 18);
  EXPECT_EQ(Stored(s_.context, kExcIdPunchType), 18u);
  // A PUNCH update now lands on the US3 codes.
  EXPECT_EQ(Apply("PUNCH", "LEFT", 1), kExcGroupPunch);
  EXPECT_EQ(Stored(s_.context, kExcIdPunchType), 19u);
}

TEST_F(ExcEngineTest, PunchHoleNotAllowedTakesTheFirstAllowedValue) {
  // Only the plain punch unit: US3 fails its condition, JP2 is the first that holds.
  ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFin100, 0);
  ItmSetValue(s_.context, kItmId_vdmOutputOptionTypePunch, 1);
  EXPECT_EQ(Apply("PUNCH", "RIGHT", 0), kExcGroupPunch);
  EXPECT_EQ(Apply("PUNCHHOLE", "US3", 0), kExcGroupPunchHole);
  // The slot records the replacement 1 instead of the requested 3, and the punch code follows the
  // replacement too: it stays 2 and does not become 18.
  EXPECT_EQ(Slot(kExcSlotPunchHole), 1);
  EXPECT_EQ(Slot(kExcIdPunchType), 2);
}

TEST_F(ExcEngineTest, PunchHoleWithoutPunchOnlyRecordsItsSlot) {
  InstallFin100Punch();
  // No punch code exists yet, so there is nothing to recode and the kind just waits in its slot.
  // The later LEFT still ends at 3 + 16 = 19, so the two lines may come in either order.
  EXPECT_EQ(Apply("PUNCHHOLE", "US3", 0), kExcGroupPunchHole);
  EXPECT_EQ(Slot(kExcSlotPunchHole), 3);
  EXPECT_FALSE(Held(kExcIdPunchType));
  // A later PUNCH line is coded for the held hole kind.
  EXPECT_EQ(Apply("PUNCH", "LEFT", 0), kExcGroupPunch);
  EXPECT_EQ(Slot(kExcIdPunchType), 19);
}

TEST_F(ExcEngineTest, RebasePunchTypeFollowsTheHeldHoleKind) {
  HoldSlot(kExcSlotPunchHole, 3);
  ItmSetValue(s_.context, kExcIdFuncSelectPunch, 1);
  ItmSetValue(s_.context, kExcIdPunchType, 2);  // a JP2 code while US3 is held
  ExcRebasePunchType(&s_);
  EXPECT_EQ(Stored(s_.context, kExcIdPunchType), 18u);
  // Recoding also clears the punch switch. That makes the switch a marker for the second call,
  // where it stays 1 because the code 18 already fits and the routine writes nothing.
  EXPECT_EQ(Stored(s_.context, kExcIdFuncSelectPunch), 0u);
  // Already of the held kind: untouched.
  ItmSetValue(s_.context, kExcIdFuncSelectPunch, 1);
  ExcRebasePunchType(&s_);
  EXPECT_EQ(Stored(s_.context, kExcIdPunchType), 18u);
  EXPECT_EQ(Stored(s_.context, kExcIdFuncSelectPunch), 1u);
}

// ---- BINDING and BOOKLET ----

TEST_F(ExcEngineTest, BookletRewritesBindingWhenBindingIsHeld) {
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 1);
  EXPECT_EQ(Apply("BINDING", "LEFT", 0), kExcGroupNone);
  EXPECT_EQ(Slot(kExcIdDuplexType), 3);
  EXPECT_EQ(Apply("BOOKLET", "BOOKLETF", 0), kExcGroupNone);
  EXPECT_EQ(Slot(kExcSlotBooklet), 2);
  // LEFT is base 3 and booklet 2 adds 19, hence 22. RIGHT is base 2 and therefore lands on 21
  // further down.
  EXPECT_EQ(Slot(kExcIdDuplexType), 22);
  EXPECT_EQ(Stored(s_.context, kExcIdDuplexType), 22u);
  // BINDING afterwards keeps the booklet's code base.
  EXPECT_EQ(Apply("BINDING", "RIGHT", 1), kExcGroupNone);
  EXPECT_EQ(Stored(s_.context, kExcIdDuplexType), 21u);
  EXPECT_EQ(Slot(kExcSlotBooklet), 2);
}

// ---- FORCEFEED ----

TEST_F(ExcEngineTest, ForceFeedRulesAreExclusiveAndOneAlwaysHolds) {
  // The indices 0, 1 and 2 stand for SEF, LEF and ALL. ALL holds exactly when neither of the
  // others does, so a derivation that tries the rules in order finds one.
  const int32_t sef = ExcForceFeedRuleHolds(s_.context, 0);
  const int32_t lef = ExcForceFeedRuleHolds(s_.context, 1);
  const int32_t all = ExcForceFeedRuleHolds(s_.context, 2);
  EXPECT_EQ(all, !sef && !lef);
  const int32_t derived = ExcDeriveForceFeed(s_.context);
  EXPECT_EQ(ExcForceFeedRuleHolds(s_.context, derived), 1);
  for (int32_t i = 0; i < derived; ++i) EXPECT_EQ(ExcForceFeedRuleHolds(s_.context, i), 0);
  // An index past the last rule and a null context both count as "does not hold" rather than as an
  // error.
  EXPECT_EQ(ExcForceFeedRuleHolds(s_.context, 3), 0);
  EXPECT_EQ(ExcForceFeedRuleHolds(nullptr, 2), 0);
}

// ---- Computing the changes ----

class ExcChangesTest : public ExcEngineTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it has to be checked
  // here before s_ is used. The probe is zero-initialised because the && chain can stop before
  // ExcTextInit while ExcTextFree still runs. When any step fails, ready_ stays false and each
  // test that needs it ends with a plain message.
  void SetUp() override {
    ExcEngineTest::SetUp();
    if (HasFatalFailure()) return;
    char name[kExcTokenBuffer], value[kExcTokenBuffer];
    ExcText probe{};
    ready_ = ExcParseSetLine("@PJL SET A = B \r\n", name, value) > 0 &&
             ExcTextInit(&probe) == 0 && ExcEmitAllLines(&probe, &s_) == 0;
    ExcTextFree(&probe);
  }
  bool ready_ = false;
  // Holds the slot and writes the item, as a base line would.
  void Hold(uint32_t id, int32_t value) {
    // Both places are set because the computation reads held slots back from the items; holding
    // the slot alone would let the item's old value show up as a change.
    HoldSlot(id, value);
    ItmSetValue(s_.context, id, static_cast<uint32_t>(value));
  }
  std::string Base() const { return s_.baseText ? std::string(s_.baseText) : std::string(); }
  std::string Changes() const {
    return s_.changeText ? std::string(s_.changeText) : std::string();
  }
};

TEST_F(ExcChangesTest, BaseIsNormalisedAndRuleChangesAreListed) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  Hold(kItmId_vdmFuncSelectDuplex, 1);
  SetBase("@PJL SET DUPLEX  =  ON\t\r\n@PJL SET NOSUCHNAME = 3 \r\n");
  // The result is 1 when a change list exists, 0 when there is none and -1 on error. Without a
  // change changeText is null, not an empty string.
  EXPECT_EQ(ExcComputeChanges(&s_, nullptr, kExcGroupNone), 0);
  EXPECT_EQ(s_.changeLength, 0);
  EXPECT_EQ(s_.changeText, nullptr);
  EXPECT_EQ(Base(), "@PJL SET DUPLEX = ON \r\n");
  // The length counts the closing NUL: this line has 23 characters, so baseLength is 24. The
  // unknown name is dropped because the text built from the held slots has no such line.
  EXPECT_EQ(s_.baseLength, static_cast<int32_t>(Base().size() + 1));

  // The rules turned duplex off behind the base's back: the change list says so and the base
  // follows.
  ItmSetValue(s_.context, kItmId_vdmFuncSelectDuplex, 0);
  EXPECT_EQ(ExcComputeChanges(&s_, nullptr, kExcGroupNone), 1);
  EXPECT_EQ(Changes(), "@PJL SET DUPLEX = OFF \r\n");
  EXPECT_EQ(s_.changeLength, static_cast<int32_t>(Changes().size() + 1));
  EXPECT_EQ(Base(), "@PJL SET DUPLEX = OFF \r\n");
  // The slot still held 1 before the call, so the computation refreshes the slots from the items
  // before it compares texts.
  EXPECT_EQ(Slot(kItmId_vdmFuncSelectDuplex), 0);
}

TEST_F(ExcChangesTest, AValueTheRulesDidNotKeepIsReported) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  Hold(kItmId_dmCopies, 1);
  ScopedText probe;
  char value[kExcTokenBuffer] = {};
  // COPIES is a model value whose line form comes from the model's command pair, so the form is
  // probed first. The exact strings below only fit the standard form.
  ExcEmitAllLines(&probe.t, &s_);
  ExcFindLineValue(probe.t.text, "COPIES", value);
  if (std::string(value) != "1") FAIL() << "needs COPIES in the standard line form";
  SetBase("@PJL SET COPIES = 1 \r\n");
  // The update asked 5; the item still holds 1 (as when a rule refuses 5).
  const char* update = "@PJL SET COPIES = 5 \r\n";
  // Passing the update applies nothing; it only tells what was asked. The kept 1 equals the base
  // but differs from the requested 5, and that difference is what gets reported.
  EXPECT_EQ(ExcComputeChanges(&s_, update, kExcGroupNone), 1);
  EXPECT_EQ(Changes(), "@PJL SET COPIES = 1 \r\n");
  EXPECT_EQ(Base(), "@PJL SET COPIES = 1 \r\n");
  // Kept: the caller's own request is not reported back, the base takes it.
  ItmSetValue(s_.context, kItmId_dmCopies, 5);
  EXPECT_EQ(ExcComputeChanges(&s_, update, kExcGroupNone), 0);
  EXPECT_EQ(s_.changeLength, 0);
  EXPECT_EQ(Base(), "@PJL SET COPIES = 5 \r\n");
}

TEST_F(ExcChangesTest, CollateOffInABaseIsWrittenBackAsOff) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  ItmSetValue(s_.context, kExcIdSortType, 1);  // a sort type is kept while sorting is off
  ASSERT_EQ(Apply("COLLATE", "OFF", 0), kExcGroupNone);
  SetBase("@PJL SET COLLATE = OFF \r\n");
  // Sort type 1 by itself would name a sorting value; the sort switch at 0 makes the line OFF, so
  // nothing counts as changed.
  EXPECT_EQ(ExcComputeChanges(&s_, nullptr, kExcGroupNone), 0);
  EXPECT_EQ(Base(), "@PJL SET COLLATE = OFF \r\n");
}

TEST_F(ExcChangesTest, CopiesOnTransparenciesAreKeptAtOne) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  // MEDIATYPE goes first because the limit on copies depends on it. The requested 5 ends as 1,
  // which is reported as a value not kept, and the base text stays as it was.
  ASSERT_EQ(Apply("MEDIATYPE", "TRANSPARENCY", 0), kExcGroupNone);
  ASSERT_EQ(Apply("COPIES", "1", 0), kExcGroupNone);
  SetBase("@PJL SET COPIES = 1 \r\n@PJL SET MEDIATYPE = TRANSPARENCY \r\n");
  const char* update = "@PJL SET COPIES = 5 \r\n";
  EXPECT_EQ(Apply("COPIES", "5", 1), kExcGroupNone);
  EXPECT_EQ(ExcComputeChanges(&s_, update, kExcGroupNone), 1);
  EXPECT_EQ(Changes(), "@PJL SET COPIES = 1 \r\n");
  EXPECT_EQ(Stored(s_.context, kItmId_dmCopies), 1u);
  EXPECT_EQ(Base(), "@PJL SET COPIES = 1 \r\n@PJL SET MEDIATYPE = TRANSPARENCY \r\n");
}

TEST_F(ExcChangesTest, ForceFeedUpdateRestoresTheBaseValueAndKeepsTheBase) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  Hold(kItmId_vdmFuncSelectDuplex, 1);
  // FORCEFEED is only handled while the staple or the punch slot is held, so this slot is needed
  // for the first answer. Its flag is cleared at the end to show the opposite case.
  Hold(kExcIdFuncSelectStaple, 1);
  const std::string base = "@PJL SET DUPLEX = ON \r\n@PJL SET FORCEFEED = LEF \r\n";
  SetBase(base);
  // An update that names FORCEFEED gets the base's own value back, LEF, and not the derived one.
  // Nothing is written to the items or the base.
  EXPECT_EQ(ExcComputeChanges(&s_, "@PJL SET FORCEFEED = ALL \r\n", kExcGroupNone), 1);
  EXPECT_EQ(Changes(), "@PJL SET FORCEFEED = LEF \r\n");
  EXPECT_EQ(Base(), base);
  EXPECT_EQ(Stored(s_.context, kItmId_vdmFuncSelectDuplex), 1u);

  // Asking the base's own value: nothing to report.
  EXPECT_EQ(ExcComputeChanges(&s_, "@PJL SET FORCEFEED = LEF \r\n", kExcGroupNone), 0);
  EXPECT_EQ(s_.changeLength, 0);  // the earlier list is gone
  EXPECT_EQ(s_.changeText, nullptr);
  EXPECT_EQ(Base(), base);

  // Without the staple and punch slots FORCEFEED is not derived: nothing comes back either.
  s_.slotSet[kExcIdFuncSelectStaple - 1] = 0;
  EXPECT_EQ(ExcComputeChanges(&s_, "@PJL SET FORCEFEED = ALL \r\n", kExcGroupNone), 0);
  EXPECT_EQ(Base(), base);
}

TEST_F(ExcChangesTest, BaseWithForceFeedGetsTheDerivedValue) {
  if (!ready_) FAIL() << "needs the line syntax and the configuration texts";
  Hold(kExcIdFuncSelectPunch, 1);
  // The order must match the index that ExcDeriveForceFeed returns, 0 for SEF to 2 for ALL.
  const char* names[] = {"SEF", "LEF", "ALL"};
  const std::string derived = names[ExcDeriveForceFeed(s_.context)];
  // The base gets a value that differs from the derived one, so a change is certain whichever rule
  // holds on the sample printer. With no update given, the derived value replaces the base's.
  const std::string other = derived == "ALL" ? "SEF" : "ALL";
  SetBase("@PJL SET FORCEFEED = " + other + " \r\n");
  EXPECT_EQ(ExcComputeChanges(&s_, nullptr, kExcGroupNone), 1);
  EXPECT_EQ(Changes(), "@PJL SET FORCEFEED = " + derived + " \r\n");
  EXPECT_EQ(Base(), "@PJL SET FORCEFEED = " + derived + " \r\n");
}

TEST_F(ExcEngineTest, ChangesOfASessionWithoutContextOrSlotsAreAnError) {
  EXPECT_EQ(ExcComputeChanges(nullptr, nullptr, 0), -1);
  ExcSession empty{};
  EXPECT_EQ(ExcComputeChanges(&empty, nullptr, 0), -1);
  // The context is only borrowed here; the fixture still owns it and releases it through s_. With
  // a context but no slot arrays the call must still return -1.
  empty.context = s_.context;
  EXPECT_EQ(ExcComputeChanges(&empty, nullptr, 0), -1);
}

}  // namespace
}  // namespace exc_test
