// The command engine of the settings session: applies parsed lines to the session's context,
// lets the model's rules react, derives FORCEFEED, PUNCHHOLE and BOOKLET and works out which
// variables of the base changed; tries values on a snapshot for the selectable-only listings.
#pragma once

#include <cstdint>

#include "common/model/mdl_option_rules.h"

struct DriverContext;
struct ExcSession;
struct ExcText;

// Group results of ExcApplyValue.
constexpr int32_t kExcGroupNone = 0;
constexpr int32_t kExcGroupPunchHole = 2;
constexpr int32_t kExcGroupPunch = 3;

// ---- Applying lines (exc_engine.cpp) ----
int32_t ExcApplyValue(ExcSession* session, const PjlVariable* var, const char* name,
                      const char* value_text, int update);
void ExcSetSlot(ExcSession* session, uint32_t id, int32_t value, int update);
int32_t ExcRecordSlot(ExcSession* session, uint32_t id, int32_t value);  // 0, -1 bad id
int32_t ExcSlotDiffers(ExcSession* session, uint32_t id, int32_t value);
int32_t ExcRefreshSlots(ExcSession* session, int with_punch_hole);
int32_t ExcIsSettableNow(ExcSession* session, const PjlVariable* var);
int32_t ExcCheckRequiredVariables(ExcSession* session);  // 0 all set, -1 otherwise
const PjlValueEntry* ExcFindValueEntry(DriverContext* ctx, const PjlVariable* var,
                                       const char* name, const char* value_text);
void ExcRunItemTransacts(DriverContext* ctx, uint32_t item_id);

// ---- Groups (exc_groups.cpp) ----
int32_t ExcPunchCodeForHole(ExcSession* session, int32_t code);
int32_t ExcPunchHoleForCode(ExcSession* session, int32_t code);
int32_t ExcApplyPunchHole(ExcSession* session, const PjlVariable* var, const PjlValueEntry* entry,
                          int update);
void ExcRebasePunchType(ExcSession* session);
void ExcDerivePunchHole(ExcSession* session);
int32_t ExcBindingCodeForBooklet(ExcSession* session, int32_t code);
int32_t ExcApplyBooklet(ExcSession* session, const PjlValueEntry* entry, int update);
void ExcDeriveBooklet(ExcSession* session);
// 1 when FORCEFEED value i (0 SEF, 1 LEF, 2 ALL) holds now.
int32_t ExcForceFeedRuleHolds(DriverContext* ctx, int32_t i);
// The derived FORCEFEED value index (first that holds).
int32_t ExcDeriveForceFeed(DriverContext* ctx);
const PjlValueEntry* ExcFindFirstAllowedValue(DriverContext* ctx, const PjlVariable* var);

// ---- Changes (exc_changes.cpp) ----
// 0 no change list, 1 change list ready, -1 out of memory.
int32_t ExcComputeChanges(ExcSession* session, const char* update, int32_t group_result);

// ---- Trials and listings (exc_trials.cpp) ----

// The value rule test: 1 when the entry may be chosen now. A trial row (kPjlRowTrial) applies
// the value and its linked settings (at most kMdlTrialMaxItems pairs, else 0) and checks that
// the rules kept them, then restores the settings; any other row refuses kPjlValueNoOption
// entries and alternative entries without a condition, and lets the condition list decide.
int32_t ExcTestValueRules(DriverContext* ctx, const PjlVariable* var, const PjlValueEntry* entry);
// Tries `value` (the entry's driver value; value_text its PJL name, null = the entry's) on the
// session: 1 when applying it would change no other line of the base configuration. Needs a
// base text and a passing value rule test. Settings and slots are always restored.
int32_t ExcTryValue(ExcSession* session, const PjlVariable* var, const PjlValueEntry* entry,
                    uint64_t value, const char* value_text);
// The value the rules leave for a numeric variable: own and model variables try it on the
// settings (restored afterwards); others are clamped to their range record, if any.
int64_t ExcClampNumber(DriverContext* ctx, const PjlVariable* var, int64_t value);
// The value listings of ExcGetCommandValue, appended to `out` (initialised by the caller): each
// value with its NUL, one more NUL after a non-empty list; out->length counts every byte.
// `name` picks the entries of a nameless row. 0, or -1 when out of memory.
int ExcListListValues(ExcSession* session, const PjlVariable* var, const char* name,
                      int selectable_only, ExcText* out);
int ExcListTwoStateValues(ExcSession* session, const PjlVariable* var, const char* name,
                          int selectable_only, ExcText* out);
int ExcListNumericValues(ExcSession* session, const PjlVariable* var, int selectable_only,
                         ExcText* out);
// The printer-held value: 1 when the needed size exceeds size, else 0 (copied).
int32_t ExcFormatPrinterValue(DriverContext* ctx, const PjlVariable* var, int32_t size,
                              char* buffer, int32_t* size_out);

// A numeric variable's range record: its limits, the scale of its own values and the condition
// under which its values can be chosen now. The shared rule table keeps an empty value list
// in its numeric rows, so the session holds these records itself (ExcFindRangeRecord).
struct ExcRangeRecord {
  int32_t maximum;
  int32_t minimum;
  int32_t reserved0;
  int32_t divisor;
  int32_t multiplier;
  int32_t reserved1;
  const RuleCondition* condition;
};
// The range record of a numeric variable; null when it has none (or is not numeric).
const ExcRangeRecord* ExcFindRangeRecord(const PjlVariable* var);
// At most the maximum, then at least the minimum (so a minimum above the maximum wins).
int64_t ExcClampToRange(const ExcRangeRecord* range, int64_t value);
