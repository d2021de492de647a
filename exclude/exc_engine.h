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
int32_t ExcTestValueRules(DriverContext* ctx, const PjlVariable* var, const PjlValueEntry* entry);
int32_t ExcTryValue(ExcSession* session, const PjlVariable* var, const PjlValueEntry* entry,
                    uint64_t value, const char* value_text);
int64_t ExcClampNumber(DriverContext* ctx, const PjlVariable* var, int64_t value);
int ExcListListValues(ExcSession* session, const PjlVariable* var, const char* name,
                      int selectable_only, ExcText* out);
int ExcListTwoStateValues(ExcSession* session, const PjlVariable* var, const char* name,
                          int selectable_only, ExcText* out);
int ExcListNumericValues(ExcSession* session, const PjlVariable* var, int selectable_only,
                         ExcText* out);
// The printer-held value: 1 when the needed size exceeds size, else 0 (copied).
int32_t ExcFormatPrinterValue(DriverContext* ctx, const PjlVariable* var, int32_t size,
                              char* buffer, int32_t* size_out);
