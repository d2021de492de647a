// The rule blocks besides Judges: Item, Action, Transact, AlertAction and Alert blocks and the
// Exclusive records that tie them to a feature. Owns the form table (which fields an entry of
// each kind has, in the order written, where each is stored and how its token is resolved;
// the handlers and the dump both walk it) and the Alert name tables. The handlers are declared
// with the parser (model/mdl_parse.h). Nothing here resolves a reference by number: the image
// builder does.
#pragma once

#include <cstdint>

#include "common/model/mdl_parse.h"

// How a field's token becomes the stored value.
enum MdlRuleFieldRule : uint8_t {
  kMdlFieldJudgeRef = 1,        // Judge reference
  kMdlFieldItemRef = 2,         // Item reference
  kMdlFieldActionRef = 3,       // Action reference
  kMdlFieldTransactRef = 4,     // Transact reference
  kMdlFieldAlertActionRef = 5,  // AlertAction reference
  kMdlFieldAlertRef = 6,        // Alert reference
  kMdlFieldOptionName = 7,      // option id of an option name, else 0
  kMdlFieldTarget = 8,          // page symbol (dialog id, command) or field symbol (item id)
  kMdlFieldActionValue = 9,     // digits, "Default" or an option name
  kMdlFieldAnswer = 10,         // UI item number of a symbol (the message-box result)
  kMdlFieldPage = 11,           // dialog id of a page symbol
  kMdlFieldControl = 12,        // control id of the control bound to a symbol's UI item number
  kMdlFieldMessage = 13,        // message id of a message name
  kMdlFieldIcon = 14,           // message-box icon name, 0xFFFF when unknown
  kMdlFieldButtons = 15,        // message-box buttons name, 0xFFFF when unknown
  kMdlFieldTiming = 16,         // Alert timing name, 0xFFFF when unknown
  kMdlFieldUiItem = 17,         // UI item number of a field symbol, else 0
};

// One field of an entry: where it is stored and how wide (2, 4 or 8 bytes).
struct MdlRuleFieldSlot {
  const char* name;  // the dump's name of the field
  uint8_t rule;      // MdlRuleFieldRule
  uint8_t offset;    // byte offset in the entry
  uint8_t width;
};

constexpr int32_t kMdlRuleMaxFields = 8;
// The form of the Exclusive statement, after the five block kinds of MdlBlockKind.
constexpr int32_t kMdlFormExclusive = kMdlBlockKindCount;

struct MdlRuleForm {
  const char* keyword;
  int32_t kind;        // MdlBlockKind, or kMdlFormExclusive
  uint32_t entrySize;  // bytes of one entry record; every entry begins with its `next` link
  int32_t fieldCount;
  MdlRuleFieldSlot fields[kMdlRuleMaxFields];  // in the order written
};

// The form of Item, Action, Transact, AlertAction, Alert blocks or of Exclusive records;
// null for Judges and any other value.
const MdlRuleForm* MdlGetRuleForm(int32_t kind);

// Message-box values of the Alert name tables; -1 for a name the table does not hold.
int32_t MdlLookupAlertIcon(const char* name);
int32_t MdlLookupAlertButtons(const char* name);
int32_t MdlLookupAlertTiming(const char* name);
constexpr uint16_t kMdlAlertUnknown = 0xFFFF;  // how -1 is stored

// Alert timing values.
constexpr uint16_t kMdlAlertAtOnce = 0;
constexpr uint16_t kMdlAlertProperty = 1;
constexpr uint16_t kMdlAlertOkApply = 2;
constexpr uint16_t kMdlAlertDialog = 3;
