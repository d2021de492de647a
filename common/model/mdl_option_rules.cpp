// The option-rule table and its queries. Every list is a static array whose `next` pointers
// lead to the following element of the same array, so the table needs no initialisation and no
// allocation; rows share a list by pointer.
#include "common/model/mdl_option_rules.h"

#include "common/base/context.h"
#include "common/items/cap_paper_limits.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_snapshot.h"
#include "common/items/itm_store.h"
#include "common/store/env_memory.h"
#include "common/store/stg_admin_locks.h"

namespace {

// ---- Installed-option items the conditions read ----
constexpr uint32_t kFinMF = kItmId_vdmOutputOption2TypeFinMF;
// The condition lists read these ids in two ways: a value's condition tests the stored item
// itself, while a row's condition first passes through MapId and tests the matching support item.
constexpr uint32_t kFin100 = kItmId_vdmOutputOption2TypeFin100;
constexpr uint32_t kFinBF = kItmId_vdmOutputOptionTypeFinBF;
constexpr uint32_t kPunch = kItmId_vdmOutputOptionTypePunch;
constexpr uint32_t kPunch2 = kItmId_vdmOutputOptionTypePunch2;
constexpr uint32_t kLct1 = kItmId_vdmSourceOptionTypeLCT1;
constexpr uint32_t kSource31 = kItmId_vdmSourceOptionType31;
// These two are function switches, not installed options. kNupOn is also a target of the N-up
// linked settings, so the same id is read by one list and written by another.
constexpr uint32_t kDuplexOn = kItmId_vdmFuncSelectDuplex;
constexpr uint32_t kNupOn = kItmId_vdmFuncSelectNup;

// ---- Conditions ----
// C1: FinBF = 0 and (Fin100 = 1 or FinMF = 1).
constexpr RuleCondition kIfC1[3] = {{&kIfC1[1], kRuleCondEndGroup, kFinBF, 0},
                                    {&kIfC1[2], 0, kFin100, 1},
                                    {nullptr, 0, kFinMF, 1}};
// C2: Punch2 = 1 or Punch = 1.
constexpr RuleCondition kIfC2[2] = {{&kIfC2[1], 0, kPunch2, 1}, {nullptr, 0, kPunch, 1}};
// C3: Fin100 = 1 and Punch = 1.
constexpr RuleCondition kIfC3[2] = {{&kIfC3[1], kRuleCondAndNext, kFin100, 1},
                                    {nullptr, 0, kPunch, 1}};
// Neither entry has a flag, so each is a term of its own and one match is enough. The list serves
// twice: read directly for the SHIFT value of COLLATE, and through the id map as the row condition
// of STAPLE.
constexpr RuleCondition kIfFin100OrMF[2] = {{&kIfFin100OrMF[1], 0, kFin100, 1},
                                            {nullptr, 0, kFinMF, 1}};
constexpr RuleCondition kIfFinBFOrMF[2] = {{&kIfFinBFOrMF[1], 0, kFinBF, 1},
                                           {nullptr, 0, kFinMF, 1}};
constexpr RuleCondition kIfFinMF[1] = {{nullptr, 0, kFinMF, 1}};
constexpr RuleCondition kIfFin100[1] = {{nullptr, 0, kFin100, 1}};
constexpr RuleCondition kIfFinBF[1] = {{nullptr, 0, kFinBF, 1}};
// AndNext joins both entries into one term. With FinBF = 1 and Fin100 = 1 the first comparison
// makes the term 0 and the second cannot raise it again, so the list fails; kIfFinBF then covers
// that case for OUTBIN.
constexpr RuleCondition kIfNoFinBFAndFin100[2] = {
    {&kIfNoFinBFAndFin100[1], kRuleCondAndNext, kFinBF, 0}, {nullptr, 0, kFin100, 1}};
constexpr RuleCondition kIfLct1[1] = {{nullptr, 0, kLct1, 1}};
constexpr RuleCondition kIfSource31[1] = {{nullptr, 0, kSource31, 1}};
constexpr RuleCondition kIfDuplexOn[1] = {{nullptr, 0, kDuplexOn, 1}};
// The opposite of kIfDuplexOn on the same item. Every BINDING value asks for 1 and every
// SIMPLEXBINDING value for 0, so for one state of the switch at most one of the two rows has
// values to offer.
constexpr RuleCondition kIfDuplexOff[1] = {{nullptr, 0, kDuplexOn, 0}};
constexpr RuleCondition kIfNupOn[1] = {{nullptr, 0, kNupOn, 1}};


// ---- Linked settings ----
constexpr RuleCondition kSetSort1[1] = {{nullptr, 0, kItmId_vdmFuncSelectSort, 1}};
// A linked setting has the shape of a condition but is an assignment: TryValue stores the value
// into the item and ignores the flags. The lists ending in 0 belong to the OFF values and clear
// the switch that the other values of their row set.
constexpr RuleCondition kSetSort0[1] = {{nullptr, 0, kItmId_vdmFuncSelectSort, 0}};
constexpr RuleCondition kSetStaple1[1] = {{nullptr, 0, kItmId_vdmFuncSelectStaple, 1}};
constexpr RuleCondition kSetStaple0[1] = {{nullptr, 0, kItmId_vdmFuncSelectStaple, 0}};
constexpr RuleCondition kSetPunch1[1] = {{nullptr, 0, kItmId_vdmFuncSelectPunch, 1}};
constexpr RuleCondition kSetPunch0[1] = {{nullptr, 0, kItmId_vdmFuncSelectPunch, 0}};
constexpr RuleCondition kSetScale1[1] = {{nullptr, 0, kItmId_vdmFuncSelectScale, 1}};
constexpr RuleCondition kSetScale0[1] = {{nullptr, 0, kItmId_vdmFuncSelectScale, 0}};
constexpr RuleCondition kSetLogCodeUse[1] = {{nullptr, 0, kItmId_vdmLogCodeUse, 1}};
// The N-up kind comes first: the N-up lock reads the first linked setting.
constexpr RuleCondition kSetNupKind1[2] = {{&kSetNupKind1[1], 0, kItmId_vdmNUPPOSTKind, 1},
                                           {nullptr, 0, kNupOn, 1}};
// Kinds 1 to 4 go with the 2IN1, 4IN1, 9IN1 and 16IN1 names in kNup. The order of the two entries
// matters in each of these lists, because MdlCheckNupLockRule looks at the first one alone.
constexpr RuleCondition kSetNupKind2[2] = {{&kSetNupKind2[1], 0, kItmId_vdmNUPPOSTKind, 2},
                                           {nullptr, 0, kNupOn, 1}};
constexpr RuleCondition kSetNupKind3[2] = {{&kSetNupKind3[1], 0, kItmId_vdmNUPPOSTKind, 3},
                                           {nullptr, 0, kNupOn, 1}};
constexpr RuleCondition kSetNupKind4[2] = {{&kSetNupKind4[1], 0, kItmId_vdmNUPPOSTKind, 4},
                                           {nullptr, 0, kNupOn, 1}};
// Its first setting is the switch, not a kind. That does no harm to the N-up lock check, which
// refuses driver value 0 before it reads any linked setting.
constexpr RuleCondition kSetNup0[1] = {{nullptr, 0, kNupOn, 0}};
// Choosing a resolution also chooses its balance macro (17 here, 18 for 1200) and turns the user
// macro off. Source and destination resolution rows share these lists.
constexpr RuleCondition kSetMacro600[2] = {{&kSetMacro600[1], 0, kItmId_vdmBalanceMacro, 17},
                                           {nullptr, 0, kItmId_vdmUseUserMacro, 0}};
constexpr RuleCondition kSetMacro1200[2] = {{&kSetMacro1200[1], 0, kItmId_vdmBalanceMacro, 18},
                                            {nullptr, 0, kItmId_vdmUseUserMacro, 0}};

// ---- Value lists ----
constexpr PjlValueEntry V(uint64_t flags, uint64_t value, const char* name,
                          const RuleCondition* linked = nullptr,
                          const RuleCondition* condition = nullptr) {
  // The linked settings come before the condition in the arguments, so a value with only a
  // condition passes nullptr first. A null condition counts as met, since MatchList gives 1 for an
  // empty list.
  return PjlValueEntry{flags, value, name, nullptr, linked, condition, 0};
}
// Marks the value that means "nothing chosen". MdlHasAllowedValue leaves such values out, and
// TryValue applies their linked settings without storing the driver value itself.
constexpr uint64_t kOff = kPjlValueOff;
// The queries below do not read this flag: a value that has it is tested and listed by its driver
// value like the others, even when an earlier entry has the same name.
constexpr uint64_t kAlt = kPjlValueAlt;
constexpr uint64_t kAltNoOption = kPjlValueAlt | kPjlValueNoOption;

template <size_t N>
constexpr PjlValueList L(const PjlValueEntry (&entries)[N]) {
  // The count is taken from the array's own bound, so adding an entry cannot leave a stale length.
  // The list only points at the array, which therefore has to be static.
  return PjlValueList{N, entries};
}

constexpr PjlValueEntry kCollate[] = {
    V(0, 1, "SORT", kSetSort1),
    V(0, 6, "ROTATEALL", kSetSort1),
    V(0, 4, "SHIFT", kSetSort1, kIfFin100OrMF),
    V(kOff, 0, "OFF", kSetSort0),
};
// One printer name can stand for several driver values, picked by the finisher. With Fin100 = 1,
// FinBF = 0 and FinMF = 0 the allowed values are 44, 45 and 0; with FinBF = 1 as well, 45 gives
// way to 35. MANUAL has no condition and stays in both cases.
constexpr PjlValueEntry kOutBin[] = {
    V(0, 39, "FINISHERPROOF", nullptr, kIfFinMF),
    V(0, 40, "FINISHERSHIFT", nullptr, kIfFinMF),
    V(0, 41, "FINISHERBOOKLET", nullptr, kIfFinMF),
    V(kAlt, 44, "FINISHERPROOF", nullptr, kIfFin100),
    V(kAlt, 45, "FINISHERSHIFT", nullptr, kIfNoFinBFAndFin100),
    V(kAlt, 35, "FINISHERSHIFT", nullptr, kIfFinBF),
    V(kAlt, 0, "MANUAL"),
};
// The numbers do not follow the tray names: TRAY2 is 3 and TRAY3 is 2, as Windows numbers the
// middle and lower bins. Values from 256 lie in the range Windows leaves to drivers, and here each
// of them depends on an installed source.
constexpr PjlValueEntry kTray[] = {
    V(0, 7, "ALL"),
    V(0, 1, "TRAY1"),
    V(0, 3, "TRAY2"),
    V(0, 2, "TRAY3"),
    V(0, 256, "TRAY4", nullptr, kIfLct1),
    V(0, 261, "TRAY5", nullptr, kIfLct1),
    V(0, 262, "TRAY6", nullptr, kIfLct1),
    V(0, 263, "TRAY7", nullptr, kIfSource31),
};
// This OFF has no off flag, so it counts as an allowed value even when off values are filtered
// out.
constexpr PjlValueEntry kDuplex[] = {V(0, 1, "ON"), V(0, 0, "OFF")};
// Everything but BOOKLET and OFF needs FinBF = 0. With FinBF = 1 and FinMF = 0 only 68 and 0
// remain; with FinBF = 0 and FinMF = 1 all nine values pass. The row's own condition is checked
// before any of these.
constexpr PjlValueEntry kStaple[] = {
    V(0, 34, "LEFTTOPSLANT", kSetStaple1, kIfC1),
    V(0, 33, "RIGHTTOPSLANT", kSetStaple1, kIfC1),
    V(0, 65, "TOP2", kSetStaple1, kIfC1),
    V(0, 67, "LEFT2", kSetStaple1, kIfC1),
    V(0, 66, "RIGHT2", kSetStaple1, kIfC1),
    V(0, 68, "BOOKLET", kSetStaple1, kIfFinBFOrMF),
    V(0, 50, "LEFTTOP", kSetStaple1, kIfC1),
    V(0, 49, "RIGHTTOP", kSetStaple1, kIfC1),
    V(kOff, 0, "OFF", kSetStaple0),
};
// The two sets of names are not exclusive. Punch = 1 already meets C2, so with Fin100 = 1 both
// sets pass and the query lists 1, 2, 3, 17, 18, 19 and 0. With Punch2 = 1 alone only 1, 2, 3 and
// 0 are listed.
constexpr PjlValueEntry kPunchList[] = {
    V(0, 1, "TOP", kSetPunch1, kIfC2),
    V(0, 2, "RIGHT", kSetPunch1, kIfC2),
    V(0, 3, "LEFT", kSetPunch1, kIfC2),
    V(kAltNoOption, 17, "TOP", kSetPunch1, kIfC3),
    V(kAltNoOption, 18, "RIGHT", kSetPunch1, kIfC3),
    V(kAltNoOption, 19, "LEFT", kSetPunch1, kIfC3),
    V(kOff, 0, "OFF", kSetPunch0),
};
// Shared by the seven tray paper rows, so a change here reaches all of them. Apart from NONE the
// driver values are Windows paper size codes, for example 8 for A3 and 9 for A4, with 256 as the
// first driver-defined size.
constexpr PjlValueEntry kTrayPaper[] = {
    V(0, 0, "NONE"),     V(0, 8, "A3"),      V(0, 9, "A4"),          V(0, 11, "A5"),
    V(0, 70, "A6"),      V(0, 43, "JPOST"),  V(0, 12, "JISB4"),      V(0, 13, "JISB5"),
    V(0, 88, "JISB6"),   V(0, 1, "LETTER"),  V(0, 5, "LEGAL"),       V(0, 6, "HALFLETTER"),
    V(0, 3, "LEDGER"),   V(0, 82, "JPOSTD"), V(0, 256, "CUSTOM"),
};
// Counts from 0, while kPageLayout uses the Windows orientation values that count from 1. Driver
// value 1 is LANDSCAPE here and PORTRAIT there, so the two lists cannot replace each other.
constexpr PjlValueEntry kTrayOrient[] = {V(0, 0, "PORTRAIT"), V(0, 1, "LANDSCAPE")};
// Serves the seven tray media rows and the MEDIATYPE row. A media type lock is also looked up in
// this list, and a locked value that has no entry here is not answered by the lock.
constexpr PjlValueEntry kTrayMedia[] = {
    V(0, 300, "PLAINORRECYCLED"), V(0, 1, "PLAIN"),        V(0, 260, "RECYCLED"),
    V(0, 258, "SPECIAL"),         V(0, 264, "USERCOLOR1"), V(0, 279, "USERCOLOR2"),
    V(0, 265, "LETTERHEAD"),      V(0, 280, "YELLOW"),     V(0, 281, "GREEN"),
    V(0, 282, "BLUE"),            V(0, 283, "PURPLE"),     V(0, 284, "IVORY"),
    V(0, 285, "ORANGE"),          V(0, 286, "PINK"),       V(0, 287, "RED"),
    V(0, 288, "GRAY"),            V(0, 2, "TRANSPARENCY"), V(0, 257, "THICK"),
    V(0, 272, "TABSTOCK"),        V(0, 263, "TRANSLUCENT"),
};
// The tray paper list without NONE, kept as a list of its own.
constexpr PjlValueEntry kPageSize[] = {
    V(0, 8, "A3"),      V(0, 9, "A4"),     V(0, 11, "A5"),         V(0, 70, "A6"),
    V(0, 43, "JPOST"),  V(0, 12, "JISB4"), V(0, 13, "JISB5"),      V(0, 88, "JISB6"),
    V(0, 1, "LETTER"),  V(0, 5, "LEGAL"),  V(0, 6, "HALFLETTER"),  V(0, 3, "LEDGER"),
    V(0, 82, "JPOSTD"), V(0, 256, "CUSTOM"),
};
constexpr PjlValueEntry kPageLayout[] = {V(0, 1, "PORTRAIT"), V(0, 2, "LANDSCAPE")};
// The custom sizes 384-392 only: 393 has no PAPER value.
constexpr PjlValueEntry kPaper[] = {
    V(0, 1024, "SAME"),    V(0, 8, "A3"),         V(0, 9, "A4"),         V(0, 11, "A5"),
    V(0, 12, "JISB4"),     V(0, 13, "JISB5"),     V(0, 1, "LETTER"),     V(0, 5, "LEGAL"),
    V(0, 6, "HALFLETTER"), V(0, 3, "LEDGER"),     V(0, 82, "JPOSTD"),    V(0, 256, "CUSTOM"),
    V(kAlt, 384, "CUSTOM"), V(kAlt, 385, "CUSTOM"), V(kAlt, 386, "CUSTOM"),
    V(kAlt, 387, "CUSTOM"), V(kAlt, 388, "CUSTOM"), V(kAlt, 389, "CUSTOM"),
    V(kAlt, 390, "CUSTOM"), V(kAlt, 391, "CUSTOM"), V(kAlt, 392, "CUSTOM"),
};
constexpr PjlValueEntry kScaleType[] = {
    V(0, 2, "PAPERDEFSCALE", kSetScale1),
    V(0, 1, "PAPERSCALE", kSetScale1),
    V(kOff, 0, "OFF", kSetScale0),
};
// Three names cover nine driver values: LEFT is 3, 19 or 22. All depend on the duplex switch, so
// with duplex off the row has no allowed value at all.
constexpr PjlValueEntry kBinding[] = {
    V(0, 3, "LEFT", nullptr, kIfDuplexOn),     V(0, 2, "RIGHT", nullptr, kIfDuplexOn),
    V(0, 1, "TOP", nullptr, kIfDuplexOn),      V(kAlt, 19, "LEFT", nullptr, kIfDuplexOn),
    V(kAlt, 18, "RIGHT", nullptr, kIfDuplexOn), V(kAlt, 17, "TOP", nullptr, kIfDuplexOn),
    V(kAlt, 22, "LEFT", nullptr, kIfDuplexOn), V(kAlt, 21, "RIGHT", nullptr, kIfDuplexOn),
    V(kAlt, 20, "TOP", nullptr, kIfDuplexOn),
};
// No value has a condition, so what narrows this list is the N-up lock, through the kind in each
// value's linked settings. A new layout needs the linked list of its kind, or the lock will judge
// it by the wrong one.
constexpr PjlValueEntry kNup[] = {
    V(0, 1, "2IN1P1", kSetNupKind1),   V(0, 2, "2IN1P2", kSetNupKind1),
    V(kAlt, 3, "2IN1P1", kSetNupKind1),
    V(0, 33, "4IN1P1", kSetNupKind2),  V(0, 37, "4IN1P2", kSetNupKind2),
    V(0, 34, "4IN1P3", kSetNupKind2),  V(0, 38, "4IN1P4", kSetNupKind2),
    V(0, 65, "9IN1P1", kSetNupKind3),  V(0, 69, "9IN1P2", kSetNupKind3),
    V(0, 66, "9IN1P3", kSetNupKind3),  V(0, 70, "9IN1P4", kSetNupKind3),
    V(0, 97, "16IN1P1", kSetNupKind4), V(0, 101, "16IN1P2", kSetNupKind4),
    V(0, 98, "16IN1P3", kSetNupKind4), V(0, 102, "16IN1P4", kSetNupKind4),
    V(kOff, 0, "OFF", kSetNup0),
};
// This OFF is an ordinary value (no off flag): it only draws no frame.
constexpr PjlValueEntry kNupLine[] = {V(0, 1, "CHAINSTITCH", nullptr, kIfNupOn),
                                      V(0, 0, "OFF", nullptr, kIfNupOn)};
constexpr PjlValueEntry kDstResolutionH[] = {V(0, 600, "600", kSetMacro600),
                                             V(0, 1200, "1200", kSetMacro1200)};
constexpr PjlValueEntry kDstResolutionW[] = {V(0, 600, "600", kSetMacro600),
                                             V(0, 1200, "1200", kSetMacro1200)};
// With a single entry, a colour lock that holds anything but 1 finds no match, and the query goes
// on to the ordinary test, which allows 1.
constexpr PjlValueEntry kColorSelect[] = {V(0, 1, "MONO")};
constexpr PjlValueEntry kSimplexBinding[] = {
    V(0, 3, "LEFT", nullptr, kIfDuplexOff), V(0, 2, "RIGHT", nullptr, kIfDuplexOff),
    V(0, 1, "TOP", nullptr, kIfDuplexOff),  V(0, 4, "BOTTOM", nullptr, kIfDuplexOff),
};
// JP2 and US3 can both be allowed: Fin100 = 1 and Punch = 1 meet C2 and C3 together. Punch2 = 1
// without Punch leaves JP2 only.
constexpr PjlValueEntry kPunchHole[] = {V(0, 1, "JP2", nullptr, kIfC2),
                                        V(0, 3, "US3", nullptr, kIfC3)};
// This OFF counts as an allowed value (no off flag).
constexpr PjlValueEntry kBooklet[] = {V(0, 2, "BOOKLETF", nullptr, kIfDuplexOn),
                                      V(0, 1, "BOOKLETC", nullptr, kIfDuplexOn),
                                      V(0, 0, "OFF")};

// Rows point to these wrappers rather than to the arrays, which lets several rows share one list
// together with its count.
constexpr PjlValueList kListCollate = L(kCollate);
constexpr PjlValueList kListOutBin = L(kOutBin);
constexpr PjlValueList kListTray = L(kTray);
constexpr PjlValueList kListDuplex = L(kDuplex);
constexpr PjlValueList kListStaple = L(kStaple);
constexpr PjlValueList kListPunch = L(kPunchList);
constexpr PjlValueList kListTrayPaper = L(kTrayPaper);
constexpr PjlValueList kListTrayOrient = L(kTrayOrient);
constexpr PjlValueList kListTrayMedia = L(kTrayMedia);
constexpr PjlValueList kListPageSize = L(kPageSize);
constexpr PjlValueList kListPageLayout = L(kPageLayout);
constexpr PjlValueList kListPaper = L(kPaper);
constexpr PjlValueList kListScaleType = L(kScaleType);
constexpr PjlValueList kListScale = {0, nullptr};  // numeric: the value is the item's own
constexpr PjlValueList kListBinding = L(kBinding);
constexpr PjlValueList kListNup = L(kNup);
constexpr PjlValueList kListNupLine = L(kNupLine);
constexpr PjlValueList kListDstResolutionH = L(kDstResolutionH);
constexpr PjlValueList kListDstResolutionW = L(kDstResolutionW);
constexpr PjlValueList kListColorSelect = L(kColorSelect);
constexpr PjlValueList kListSimplexBinding = L(kSimplexBinding);
constexpr PjlValueList kListPunchHole = L(kPunchHole);
constexpr PjlValueList kListBooklet = L(kBooklet);

// ---- Rows ----
constexpr uint64_t kCmd = kPjlKindCommand;
// Rows with both bits are found by a lookup for either kind. The printer-option bit is also what
// makes MdlFindRuleEntry test the row condition.
constexpr uint64_t kCmdOption = kPjlKindCommand | kPjlKindPrinterOption;
// Without the command bit, rows of this kind are not found by MdlListAllowedValuesEx: asking it
// for a tray paper item gives a count of 0, not the paper list.
constexpr uint64_t kValue = kPjlKindPrinterValue;
// In the table this flag goes with a value list, and kItemValue with a null or empty one.
// FORCEFEED has neither flag.
constexpr uint64_t kOwn = kPjlRowOwnList;
constexpr uint64_t kItemValue = kPjlRowItemValue;

constexpr PjlVariable R(uint32_t item, uint64_t flags, uint64_t kind, uint64_t type,
                        const char* name, const PjlValueList* values,
                        const RuleCondition* row_condition = nullptr,
                        const RuleCondition* linked = nullptr) {
  // The fields are filled by position, and their order differs from the arguments: linked settings
  // come before the values and the row condition last. A new field in PjlVariable has to be
  // matched here.
  return PjlVariable{item, 0, flags, kind, type, name, linked, values, row_condition};
}

// MdlFindRuleEntry stops at the first row whose id matches, so an item can have one row only; a
// second one would not be reached. Rows with id 0 are skipped by that search.
constexpr PjlVariable kRows[] = {
    R(kItmId_vdmSortType, kOwn, kCmdOption, kPjlTypeList, "COLLATE", &kListCollate),
    R(kItmId_vdmOutputTrayID, kOwn, kCmdOption, kPjlTypeList, "OUTBIN", &kListOutBin),
    R(kItmId_dmDefaultSource, kOwn, kCmdOption, kPjlTypeList, "TRAY", &kListTray),
    R(kItmId_vdmFuncSelectDuplex, kOwn, kCmdOption, kPjlTypeList, "DUPLEX", &kListDuplex),
    // As a row condition the installed-option types are read through the id-range map: the
    // model's finisher support items decide whether the row exists at all.
    R(kItmId_vdmStapleType, kOwn, kCmdOption, kPjlTypeList, "STAPLE", &kListStaple,
      kIfFin100OrMF),
    R(kItmId_vdmPunchType, kOwn | kPjlRowGroup | kPjlRowPunch, kCmdOption, kPjlTypeList,
      "PUNCH", &kListPunch),
    R(kItmId_vdmPrinterMemory, kItemValue, kValue, kPjlTypeList, "MEMORYSIZE", nullptr),
    R(kItmId_vdmLogCode, kItemValue, kValue, kPjlTypeString, "USERCODE", nullptr, nullptr,
      kSetLogCodeUse),
    R(kItmId_vdmTray1Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER1", &kListTrayPaper),
    R(kItmId_vdmTray2Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER2", &kListTrayPaper),
    R(kItmId_vdmTray3Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER3", &kListTrayPaper),
    R(kItmId_vdmTray4Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER4", &kListTrayPaper),
    R(kItmId_vdmTray5Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER5", &kListTrayPaper),
    R(kItmId_vdmTray6Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER6", &kListTrayPaper),
    R(kItmId_vdmTray7Paper, kOwn, kValue, kPjlTypeList, "TRAYPAPER7", &kListTrayPaper),
    R(kItmId_vdmTrayOrient0, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT1", &kListTrayOrient),
    R(kItmId_vdmTrayOrient1, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT2", &kListTrayOrient),
    R(kItmId_vdmTrayOrient2, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT3", &kListTrayOrient),
    R(kItmId_vdmTrayOrient3, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT4", &kListTrayOrient),
    R(kItmId_vdmTrayOrient4, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT5", &kListTrayOrient),
    R(kItmId_vdmTrayOrient5, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT6", &kListTrayOrient),
    R(kItmId_vdmTrayOrient6, kOwn, kValue, kPjlTypeList, "TRAYPAPERORIENT7", &kListTrayOrient),
    R(kItmId_vdmTray1Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA1", &kListTrayMedia),
    R(kItmId_vdmTray2Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA2", &kListTrayMedia),
    R(kItmId_vdmTray3Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA3", &kListTrayMedia),
    R(kItmId_vdmTray4Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA4", &kListTrayMedia),
    R(kItmId_vdmTray5Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA5", &kListTrayMedia),
    R(kItmId_vdmTray6Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA6", &kListTrayMedia),
    R(kItmId_vdmTray7Media, kOwn, kValue, kPjlTypeList, "TRAYPAPERMEDIA7", &kListTrayMedia),
    R(kItmId_dmPaperSize, kOwn, kCmd, kPjlTypeList, "APLPAGESIZE", &kListPageSize),
    R(kItmId_dmOrientation, kOwn, kCmd, kPjlTypeList, "APLPAGELAYOUT", &kListPageLayout),
    R(kItmId_vdmOutPaperSize, kOwn, kCmdOption, kPjlTypeList, "PAPER", &kListPaper),
    R(kItmId_dmCopies, kItemValue, kCmd, kPjlTypeNumeric, "COPIES", nullptr),
    R(kItmId_vdmScaleType, kOwn, kCmd, kPjlTypeList, "SCALETYPE", &kListScaleType),
    R(kItmId_vdmScaleV, kItemValue, kCmd, kPjlTypeNumeric, "PAPERSCALEH", &kListScale),
    R(kItmId_vdmScaleH, kItemValue, kCmd, kPjlTypeNumeric, "PAPERSCALEW", &kListScale),
    R(kItmId_vdmDuplexType, kOwn | kPjlRowGroup | kPjlRowBinding, kCmd, kPjlTypeList, "BINDING",
      &kListBinding),
    R(kItmId_vdmMarginOdd, kItemValue, kCmd, kPjlTypeNumeric, "MARGINODD", nullptr),
    R(kItmId_vdmMarginEven, kItemValue, kCmd, kPjlTypeNumeric, "MARGINEVEN", nullptr),
    R(kItmId_vdmNUPType, kOwn, kCmd, kPjlTypeList, "NUP", &kListNup),
    R(kItmId_vdmNUPLine, kOwn, kCmd, kPjlTypeList, "NUPENCLOSURE", &kListNupLine),
    R(kItmId_vdmMediaType, kOwn, kCmd, kPjlTypeList, "MEDIATYPE", &kListTrayMedia),
    R(kItmId_vdmDstResolutionH, kOwn, kCmd, kPjlTypeList, "DSTRESOLUTIONH", &kListDstResolutionH),
    R(kItmId_vdmDstResolutionW, kOwn, kCmd, kPjlTypeList, "DSTRESOLUTIONW", &kListDstResolutionW),
    R(kItmId_dmYResolution, kOwn, kCmd, kPjlTypeList, "SRCRESOLUTIONH", &kListDstResolutionH),
    R(kItmId_dmPrintQuality, kOwn, kCmd, kPjlTypeList, "SRCRESOLUTIONW", &kListDstResolutionH),
    R(kItmId_dmColor, kOwn, kCmd, kPjlTypeList, "COLORSELECT", &kListColorSelect),
    R(kItmId_vdmShiftDir, kOwn, kCmd, kPjlTypeList, "SIMPLEXBINDING", &kListSimplexBinding),
    R(0, kPjlRowGroup | kPjlRowForceFeed, kCmd, kPjlTypeList, "FORCEFEED", nullptr),
    R(kMdlRulePseudoPunchHole, kOwn | kPjlRowGroup | kPjlRowPunchHole, kCmdOption, kPjlTypeList,
      "PUNCHHOLE", &kListPunchHole),
    R(kMdlRulePseudoBooklet, kOwn | kPjlRowGroup | kPjlRowBooklet, kCmd, kPjlTypeList, "BOOKLET",
      &kListBooklet),
};
// Stops the build when a row is added or dropped without this number being changed too.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 51);

constexpr PjlRuleTable kTable = {sizeof(kRows) / sizeof(kRows[0]), kRows};

// Each pair maps a run of kRuleIdBlockSpan ids onto an equally long run, keeping the offset: the
// id 5 past the first becomes the target plus 5. The zero pair ends the scan in MapId and must
// stay last.
constexpr RuleIdBlock kIdBlocks[] = {
    {kItmId_vdmSourceOptionTypeDuplex, kItmId_vdmInOptionSupportDuplex},
    {kItmId_vdmOutputOptionTypeSimple, kItmId_vdmOutOptionSupportSimple},
    {kItmId_vdmOutputOption2TypeFin3000NA2, kItmId_vdmOutOption2SupportFin3000NA2},
    {kItmId_vdmOutputOption3TypeFoldingUnit, kItmId_vdmOutOption3SupportFoldingUnit},
    {kItmId_vdmOutputOption4Type0, kItmId_vdmOutOption4Support0},
    {0, 0},
};

// Each entry names the locked item, the item that switches the lock on and the item that holds the
// locked value. If the tray lock is on and holds 256, the tray query answers 256 alone. The entry
// with item id 0 is passed over by that query. No row is keyed by the N-up kind, so its lock takes
// effect through MdlCheckNupLockRule.
constexpr RuleOverride kOverrides[] = {
    {kItmId_dmDefaultSource, kItmId_vdmLock000InfoBitTray, kItmId_wdmLock001Info, 0},
    {kItmId_vdmMediaType, kItmId_vdmLock000InfoBitMedia, kItmId_wdmLock002Info, 0},
    {kItmId_vdmNUPPOSTKind, kItmId_vdmLock000InfoBitNupKind, kItmId_wdmLock003Info, 0},
    {0, kItmId_vdmLock000InfoBitNupKindAll, kItmId_wdmLock004Info, 0},
    {kItmId_vdmFuncSelectDuplex, kItmId_vdmLock000InfoBitDuplex, kItmId_wdmLock005Info, 0},
    {kItmId_vdmLockPrnMethod, kItmId_vdmLock000InfoBitPrintType, kItmId_wdmLock006Info, 0},
    {kItmId_vdmLockDstResolutionBoth, kItmId_vdmLock000InfoBitResolution, kItmId_wdmLock007Info,
     0},
    {kItmId_dmColor, kItmId_vdmLock001InfoBitColor, kItmId_wdmLock008Info, 0},
};
constexpr int32_t kOverrideCount = sizeof(kOverrides) / sizeof(kOverrides[0]);
static_assert(kOverrideCount == 8);

// Brings stored values to unsigned 32 bits for comparison with table values, so a stored -1
// compares as 0xFFFFFFFF.
uint32_t Stored32(DriverContext* ctx, uint32_t item_id) {
  return static_cast<uint32_t>(ItmGetValue(ctx, item_id, nullptr));
}

// The id the mapped matcher reads for `id`; false for an id in no block.
bool MapId(uint32_t id, uint32_t* mapped) {
  // The upper bound is exclusive, so an id exactly kRuleIdBlockSpan past the first belongs to no
  // pair here unless another one covers it. On false the output is left as it was.
  for (const RuleIdBlock* b = kIdBlocks; b->first != 0; ++b) {
    if (id >= b->first && id < b->first + kRuleIdBlockSpan) {
      *mapped = b->target + (id - b->first);
      return true;
    }
  }
  return false;
}

// One pass over the list; see kRuleCondAndNext. A trailing AndNext entry closes its term at the
// end of the list, and an entry with both flags continues its term (AndNext wins).
int MatchList(DriverContext* ctx, const RuleCondition* first, bool mapped) {
  // The list is an AND of groups, each group an OR of terms, each term an AND of entries; the
  // starting values are the neutral ones for each level, so an empty list gives 1. For C1 with
  // FinBF = 0, Fin100 = 0 and FinMF = 1, the first entry closes its group with 1, the next two
  // give 0 or 1, and the result is 1.
  int result = 1, group = 0, term = 1;
  bool in_group = false, in_term = false;
  for (const RuleCondition* e = first; e; e = e->next) {
    uint32_t id = e->itemId;
    // A skipped entry neither fails nor closes anything: if it carried the end of a group, the
    // following entries join that group. A list whose ids are all unmapped gives 1.
    if (mapped && !MapId(e->itemId, &id)) continue;  // skipped with its flags
    term &= Stored32(ctx, id) == e->value ? 1 : 0;
    in_term = in_group = true;
    if (e->flags & kRuleCondAndNext) continue;
    group |= term;
    term = 1;
    in_term = false;
    if (e->flags & kRuleCondEndGroup) {
      result &= group;
      group = 0;
      in_group = false;
    }
  }
  // The open term has to go into its group before the group goes into the result. The second test
  // is needed because a list that ends with a closed group leaves group at 0, and folding that in
  // would turn every such result into 0.
  if (in_term) group |= term;
  if (in_group) result &= group;
  return result;
}

int CountList(const RuleCondition* first) {
  int n = 0;
  for (const RuleCondition* e = first; e; e = e->next) ++n;
  return n;
}

// Trial mode: apply the value and its linked settings, re-derive, and allow the value when every
// item still holds what was stored. The whole settings are put back afterwards.
int TryValue(DriverContext* ctx, const PjlVariable* row, const PjlValueEntry* value) {
  // An off value is tried through its linked settings only. The same holds for rows whose id is 0
  // or above kItmId_vdmBidiFunc, for which no item is stored.
  const bool store_item = !(value->flags & kPjlValueOff) && row->itemId != 0 &&
                          row->itemId <= kItmId_vdmBidiFunc;
  // Counted before anything is stored, because the arrays below have fixed room and apply does not
  // check it. A value with too many settings is refused without touching the settings.
  const int wanted = (store_item ? 1 : 0) + CountList(row->linked) + CountList(value->linked);
  if (wanted > kMdlTrialMaxItems) return 0;

  DmSettingsSnapshot snapshot;
  // Without a snapshot the settings could not be put back, so the value is refused before the
  // first store.
  if (!snapshot.Take(ctx)) return 0;
  uint32_t items[kMdlTrialMaxItems];
  uint32_t values[kMdlTrialMaxItems];
  int n = 0;
  // Records each store next to making it, so the check afterwards covers exactly what was set. If
  // an item is set twice with different values, both records are compared and the value is
  // refused.
  auto apply = [&](uint32_t item, uint32_t v) {
    ItmSetValue(ctx, item, v);
    items[n] = item;
    values[n] = v;
    ++n;
  };
  if (store_item) apply(static_cast<uint32_t>(row->itemId), static_cast<uint32_t>(value->driverValue));
  for (const RuleCondition* e = row->linked; e; e = e->next) apply(e->itemId, e->value);
  for (const RuleCondition* e = value->linked; e; e = e->next) apply(e->itemId, e->value);
  // Must run between the stores and the comparison: a value is refused when this step, or a later
  // store, changes one of the items just set.
  MdlResyncDerivedItems(ctx);
  int allowed = 1;
  for (int i = n - 1; i >= 0 && allowed; --i) {
    if (Stored32(ctx, items[i]) != values[i]) allowed = 0;
  }
  // The answer is already held in a local, since after this call the items have their earlier
  // values again.
  snapshot.Restore();
  return allowed;
}

}  // namespace

// The context is ignored: every caller gets the same static table, which is never freed.
const PjlRuleTable* MdlGetOptionRuleTable(DriverContext*) { return &kTable; }
const RuleOverride* MdlGetRuleOverrideTable() { return kOverrides; }
// The override table has no closing entry, so a caller has to stop at this count. The id blocks
// are the other way round and end with a zero entry.
int32_t MdlGetRuleOverrideCount() { return kOverrideCount; }
const RuleIdBlock* MdlGetRuleIdBlocks() { return kIdBlocks; }

int MdlMatchConditionList(DriverContext* ctx, const RuleCondition* first) {
  return MatchList(ctx, first, false);
}

// Used for row conditions. An id outside the blocks is left out of the decision instead of failing
// it.
int MdlMatchMappedConditionList(DriverContext* ctx, const RuleCondition* first) {
  return MatchList(ctx, first, true);
}

// Gives the row for an item, or null when there is none, when it is not of the asked kind, or when
// a printer-option row fails its condition. The last case hides a whole row: with both support
// items behind kIfFin100OrMF unequal to 1, the staple item has no row and so no values.
const PjlVariable* MdlFindRuleEntry(DriverContext* ctx, uint32_t item_id, uint64_t kind) {
  for (const PjlVariable& row : kRows) {
    // FORCEFEED has no item; without this skip a lookup of id 0 would find it.
    if (row.itemId == 0) continue;
    // Ids are compared as 16-bit numbers, as every item id is.
    if (static_cast<uint16_t>(row.itemId) != static_cast<uint16_t>(item_id)) continue;
    // A wrong kind ends the search instead of going on to later rows.
    if (!(row.kindMask & kind)) return nullptr;
    if ((row.kindMask & kPjlKindPrinterOption) && row.rowCondition &&
        !MdlMatchMappedConditionList(ctx, row.rowCondition)) {
      return nullptr;
    }
    return &row;
  }
  return nullptr;
}

// The lock's veto, where 1 means no objection, also for null arguments and for rows other than
// N-up. If the lock holds kind 2, driver value 33 passes because its linked kind is 2, while
// driver value 1 with kind 1 is refused.
int MdlCheckNupLockRule(DriverContext* ctx, const PjlVariable* row, const PjlValueEntry* value) {
  if (!row || !value) return 1;
  if (!PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) || !StgIsAnyLockBitSet(ctx) ||
      row->itemId != kItmId_vdmNUPType || !StgGetVdmLock000InfoBitNupKind(ctx)) {
    return 1;
  }
  if (value->driverValue == 0) return 0;  // N-up cannot be turned off under the lock
  // This bit lets every kind through, but it is read after the test for 0, so turning N-up off
  // stays refused.
  if (StgGetVdmLock000InfoBitNupKindAll(ctx)) return 1;
  if (!value->linked) return 1;
  // The first linked setting of an N-up value is its kind.
  return value->linked->value == Stored32(ctx, kItmId_wdmLock003Info) ? 1 : 0;
}

int MdlTestRuleValue(DriverContext* ctx, const PjlVariable* row, const PjlValueEntry* value) {
  if (!ctx || !row || !value) return 0;
  // A trial row is decided by what the settings do with the value, and its condition is not read.
  // Other rows only compare stored items and change nothing. Either way the N-up lock has the last
  // word.
  const int allowed = (row->flags & kPjlRowTrial) ? TryValue(ctx, row, value)
                                                  : MdlMatchConditionList(ctx, value->condition);
  return allowed ? MdlCheckNupLockRule(ctx, row, value) : 0;
}

// Lists the allowed driver values in table order. The count is the full number found even when the
// buffer is missing or too small, so a caller can ask once for the count and again with room for
// it. An item without a command row or without a list gives success with a count of 0.
int MdlListAllowedValuesEx(DriverContext* ctx, uint32_t item_id, int32_t capacity,
                           int32_t* values, int32_t* out_count, int flag_filter) {
  int32_t ignored = 0;
  if (!out_count) out_count = &ignored;
  *out_count = 0;
  if (!ctx) return kMdlListOk;
  const PjlVariable* row = MdlFindRuleEntry(ctx, item_id, kPjlKindCommand);
  if (!row || !row->values || row->values->count == 0) return kMdlListOk;
  const PjlValueList& list = *row->values;

  // Room for the case that every entry is allowed, at 4 bytes each. The values are gathered here
  // first because their number is known only at the end; there is no return before the block is
  // freed.
  auto* found = static_cast<int32_t*>(EnvAllocZeroed(static_cast<int32_t>(list.count * 4)));
  if (!found) return kMdlListNoMemory;
  int32_t n = 0;

  // A lock answers with the locked value alone, without its condition or the N-up lock.
  if (PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0)) {
    for (const RuleOverride& o : kOverrides) {
      if (o.itemId == 0 || o.itemId != item_id || ItmGetValue(ctx, o.enablingItem, nullptr) == 0) {
        continue;
      }
      const uint32_t locked = Stored32(ctx, o.sourceItem);
      for (uint64_t i = 0; i < list.count; ++i) {
        // The locked value counts only if the row's list has it. If not, n stays 0 and, unless a
        // later override matches, the ordinary test below answers as though there were no lock.
        if (list.entries[i].driverValue == locked) {
          found[n++] = static_cast<int32_t>(locked);
          break;
        }
      }
      if (n > 0) break;
    }
  }
  if (n == 0) {
    for (uint64_t i = 0; i < list.count; ++i) {
      const PjlValueEntry& v = list.entries[i];
      // With the filter on, values flagged off are dropped before they are tested, which also
      // spares a trial for them.
      if (flag_filter && (v.flags & kPjlValueOff)) continue;
      if (MdlTestRuleValue(ctx, row, &v)) found[n++] = static_cast<int32_t>(v.driverValue);
    }
  }

  int result = kMdlListOk;
  *out_count = n;
  if (n > 0) {
    // All or nothing: a buffer with room for 2 when 3 values are allowed gets none of them, only
    // the count 3 and the too-small result.
    if (values && capacity >= n) {
      for (int32_t i = 0; i < n; ++i) values[i] = found[i];
    } else {
      result = kMdlListTooSmall;
    }
  }
  EnvFreeMemory(found);
  return result;
}

int MdlListAllowedValues(DriverContext* ctx, uint32_t item_id, int32_t capacity,
                         int32_t* values, int32_t* out_count) {
  return MdlListAllowedValuesEx(ctx, item_id, capacity, values, out_count, 0);
}

// Tells whether there is a real choice besides off. COLLATE gives 1 through SORT, which has no
// condition; BINDING gives 0 while duplex is off. The too-small result of the inner call is
// expected and ignored, since the count is set all the same; if its allocation fails the count
// stays 0.
int MdlHasAllowedValue(DriverContext* ctx, uint32_t item_id) {
  int32_t n = 0;
  MdlListAllowedValuesEx(ctx, item_id, 0, nullptr, &n, 1);
  return n > 0 ? 1 : 0;
}

// Brings the dependent settings back in line after items were changed, as TryValue does between
// storing and checking. It changes the context's live settings, so a caller that only wants to
// test must restore them. The return value is 0 in every case, also without settings to work on.
int MdlResyncDerivedItems(DriverContext* ctx) {
  DEVMODEW* dm = ctx ? DmGetDevmode(ctx) : nullptr;
  if (!dm) return 0;
  // 0 means that no resolution is forced. A forced one has to be in place before the resolution is
  // derived from the quality below.
  const uint16_t forced = CapGetForcedResolution(ctx, 0);
  if (forced != 0) DmSetPrintQuality(ctx, forced);
  // Set whether or not a resolution was forced: the quality is always derived afresh.
  dm->dmFields |= DM_PRINTQUALITY;
  DmSyncResolutionFromQuality(dm, ctx);
  DmSetSrcPaperGeometry(static_cast<int16_t>(ItmGetValue(ctx, kItmId_dmPaperSize, nullptr)),
                        kItmId_dmPaperSize, ctx, dm);
  DmSetDstPaperGeometry(static_cast<int16_t>(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr)),
                        kItmId_vdmOutPaperSize, ctx, dm);
  // Runs last, so that the item change handling sees the resolution and both paper geometries
  // already updated.
  DmRunAllItemChangeTransacts(ctx);
  return 0;
}
