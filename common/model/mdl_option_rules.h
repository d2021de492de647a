// The static option-rule table: which values of the finisher, paper and output items the
// current settings allow, shared with the settings sessions of the interface library. One row
// per PJL variable ties a setting item to its PJL name and its value list; each value carries
// the condition under which it is allowed and the settings that go with it. An administrator
// lock narrows an item to its locked value through the override table. The tables are
// constant; only a trial test changes settings, and it restores them before returning.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"

struct DriverContext;

// ---- Records (the settings session reads the same layout: keep it) ----

// An entry of a condition list or of a linked-settings list; null `next` ends the list.
struct RuleCondition {
  const RuleCondition* next;
  uint32_t flags;    // condition lists only: kRuleCondAndNext, kRuleCondEndGroup
  uint32_t itemId;
  uint32_t value;    // compared with the item's stored value cut to 32 bits
};
static_assert(sizeof(RuleCondition) == 24);

// Condition lists: an entry with kRuleCondAndNext is ANDed with the entry after it into one
// term; consecutive terms are ORed into a group; kRuleCondEndGroup (without AndNext) ends a
// group, and so does the list's end; the groups are ANDed. An empty list holds.
constexpr uint32_t kRuleCondEndGroup = 0x1;
constexpr uint32_t kRuleCondAndNext = 0x2;

// One value of a row.
struct PjlValueEntry {
  uint64_t flags;                  // kPjlValue*
  uint64_t driverValue;            // the item's stored value for this choice
  const char* pjlName;
  const char* optionName;          // none in this table
  const RuleCondition* linked;     // settings that go with the value
  const RuleCondition* condition;  // a plain condition list
  uint64_t reserved;
};
static_assert(sizeof(PjlValueEntry) == 56);

constexpr uint64_t kPjlValueOff = 0x1;        // the row's off value
constexpr uint64_t kPjlValueAlt = 0x10;       // read by the settings session only
constexpr uint64_t kPjlValueNoOption = 0x100; // read by the settings session only

struct PjlValueList {
  uint64_t count;
  const PjlValueEntry* entries;
};
static_assert(sizeof(PjlValueList) == 16);

// One row: a PJL variable.
struct PjlVariable {
  uint64_t itemId;                    // 0 = no item
  uint64_t reserved;
  uint64_t flags;                     // kPjlRow*
  uint64_t kindMask;                  // kPjlKind*
  uint64_t valueType;                 // kPjlType*
  const char* name;
  const RuleCondition* linked;        // set with the row's item in a trial
  const PjlValueList* values;         // null = none; count 0 = empty
  const RuleCondition* rowCondition;  // a mapped condition list
};
static_assert(sizeof(PjlVariable) == 72);

constexpr uint64_t kPjlRowOwnList = 0x1;     // the row has its own value list
constexpr uint64_t kPjlRowItemValue = 0x2;   // the value is the item's own (no list or empty)
constexpr uint64_t kPjlRowTrial = 0x8;       // values are tested by applying them
// Group marks, read by the settings session only.
constexpr uint64_t kPjlRowGroup = 0x10000;
constexpr uint64_t kPjlRowForceFeed = 0x100;
constexpr uint64_t kPjlRowPunch = 0x200;
constexpr uint64_t kPjlRowPunchHole = 0x400;
constexpr uint64_t kPjlRowBinding = 0x800;
constexpr uint64_t kPjlRowBooklet = 0x1000;

constexpr uint64_t kPjlKindCommand = 0x1;        // the allowed-value queries read these rows
constexpr uint64_t kPjlKindPrinterOption = 0x2;  // gated by the row condition
constexpr uint64_t kPjlKindPrinterValue = 0x4;

constexpr uint64_t kPjlTypeList = 1;
constexpr uint64_t kPjlTypeTwoState = 4;  // no row of the table has it; the session reads it
constexpr uint64_t kPjlTypeNumeric = 8;
constexpr uint64_t kPjlTypeString = 16;

struct PjlRuleTable {
  uint64_t count;
  const PjlVariable* rows;
};
static_assert(sizeof(PjlRuleTable) == 16);

// The id-range map of the mapped conditions: an id in [first, first + 31] stands for
// target + (id - first). A zero row ends the map.
struct RuleIdBlock {
  uint16_t first;
  uint16_t target;
};
static_assert(sizeof(RuleIdBlock) == 4);
constexpr uint32_t kRuleIdBlockSpan = 32;

// While the enabling item is non-zero, the item allows only the value in the source item.
struct RuleOverride {
  uint16_t itemId;
  uint16_t enablingItem;
  uint16_t sourceItem;
  uint16_t zero;
};
static_assert(sizeof(RuleOverride) == 8);

// The pseudo-items of the punch-hole and booklet rows.
constexpr uint32_t kMdlRulePseudoPunchHole = kItmId_CapBit723;
constexpr uint32_t kMdlRulePseudoBooklet = kItmId_CapBit724;

// A trial remembers at most this many items; a row and value that set more are not allowed.
constexpr int kMdlTrialMaxItems = 20;

// ---- Queries ----

// Results of MdlListAllowedValues(Ex).
constexpr int kMdlListOk = 0;         // count and values given (also 0 values)
constexpr int kMdlListTooSmall = 1;   // the count is given; no values copied
constexpr int kMdlListNoMemory = -1;

// The table (51 rows); the context is not used.
const PjlRuleTable* MdlGetOptionRuleTable(DriverContext* ctx);
const RuleOverride* MdlGetRuleOverrideTable();
int32_t MdlGetRuleOverrideCount();
const RuleIdBlock* MdlGetRuleIdBlocks();

// The first row of the item when its kind mask shares a bit with `kind` and, for a printer
// option with a row condition, that condition holds now; else null. Rows without an item never
// match.
const PjlVariable* MdlFindRuleEntry(DriverContext* ctx, uint32_t item_id, uint64_t kind);

// The values of the item the rules allow now, in list order (a locked item: only its locked
// value). The count always goes to out_count; the values only when values is given and
// capacity holds them all. With flag_filter non-zero the off value is left out.
int MdlListAllowedValuesEx(DriverContext* ctx, uint32_t item_id, int32_t capacity,
                           int32_t* values, int32_t* out_count, int flag_filter);
// The same without the filter.
int MdlListAllowedValues(DriverContext* ctx, uint32_t item_id, int32_t capacity,
                         int32_t* values, int32_t* out_count);
// 1 when at least one value other than the off value is allowed now.
int MdlHasAllowedValue(DriverContext* ctx, uint32_t item_id);
// 1 when the value of the row is allowed now; 0 otherwise or for a null argument.
int MdlTestRuleValue(DriverContext* ctx, const PjlVariable* row, const PjlValueEntry* value);
// 1 when the condition list holds (null = empty = holds).
int MdlMatchConditionList(DriverContext* ctx, const RuleCondition* first);
// The same with each id mapped through the id-range map; an entry in no block is skipped with
// its flags.
int MdlMatchMappedConditionList(DriverContext* ctx, const RuleCondition* first);
// The N-up lock: while the N-up kind lock is on, N-up off is refused and, unless every kind is
// allowed, only values of the locked kind pass. 1 when the rule does not apply.
int MdlCheckNupLockRule(DriverContext* ctx, const PjlVariable* row, const PjlValueEntry* value);
// Re-derives the items that depend on a trial change (resolution, paper geometry, change
// Transacts); returns 0.
int MdlResyncDerivedItems(DriverContext* ctx);
