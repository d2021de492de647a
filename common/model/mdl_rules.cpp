// Rule blocks: the Item, Action, Transact, AlertAction and Alert statements and the Exclusive
// statement. Owns the form table and the Alert name tables; the blocks and records it builds
// go to the parse state's lists. Never keeps a part of a dropped statement: a block is linked
// only once its closing brace is read, and the Exclusive records of a dropped statement are
// taken out again.
#include "common/model/mdl_rules.h"

#include <cstddef>
#include <cstring>

#include "common/items/itm_table.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_parse_index.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"

// ---- The form table ----

#define MDL_FIELD(name, rule, Record, member) \
  {name, rule, static_cast<uint8_t>(offsetof(Record, member)), \
   static_cast<uint8_t>(sizeof(Record::member))}

static const MdlRuleForm kRuleForms[] = {
    {"Item", kMdlBlockItem, sizeof(ItemRuleEntry), 4,
     {MDL_FIELD("option", kMdlFieldOptionName, ItemRuleEntry, optionId),
      MDL_FIELD("hide", kMdlFieldJudgeRef, ItemRuleEntry, hideJudge),
      MDL_FIELD("grey", kMdlFieldJudgeRef, ItemRuleEntry, greyJudge),
      MDL_FIELD("lock", kMdlFieldJudgeRef, ItemRuleEntry, lockJudge)}},
    {"Action", kMdlBlockAction, sizeof(ActionEntry), 2,
     {MDL_FIELD("target", kMdlFieldTarget, ActionEntry, targetId),
      MDL_FIELD("value", kMdlFieldActionValue, ActionEntry, value)}},
    {"Transact", kMdlBlockTransact, sizeof(TransactEntry), 2,
     {MDL_FIELD("judge", kMdlFieldJudgeRef, TransactEntry, judge),
      MDL_FIELD("actions", kMdlFieldActionRef, TransactEntry, actionsRef)}},
    {"AlertAction", kMdlBlockAlertAction, sizeof(AlertActionEntry), 4,
     {MDL_FIELD("answer", kMdlFieldAnswer, AlertActionEntry, answer),
      MDL_FIELD("transacts", kMdlFieldTransactRef, AlertActionEntry, transactsRef),
      MDL_FIELD("page", kMdlFieldPage, AlertActionEntry, pageId),
      MDL_FIELD("control", kMdlFieldControl, AlertActionEntry, controlId)}},
    {"Alert", kMdlBlockAlert, sizeof(AlertEntry), 6,
     {MDL_FIELD("judge", kMdlFieldJudgeRef, AlertEntry, judge),
      MDL_FIELD("message", kMdlFieldMessage, AlertEntry, messageId),
      MDL_FIELD("icon", kMdlFieldIcon, AlertEntry, icon),
      MDL_FIELD("buttons", kMdlFieldButtons, AlertEntry, buttons),
      MDL_FIELD("timing", kMdlFieldTiming, AlertEntry, timing),
      MDL_FIELD("alertActions", kMdlFieldAlertActionRef, AlertEntry, alertActionsRef)}},
    {"Exclusive", kMdlFormExclusive, sizeof(ExclusiveRecord), 8,
     {MDL_FIELD("uiItem", kMdlFieldUiItem, ExclusiveRecord, uiItem),
      MDL_FIELD("hide", kMdlFieldJudgeRef, ExclusiveRecord, hideJudge),
      MDL_FIELD("grey", kMdlFieldJudgeRef, ExclusiveRecord, greyJudge),
      MDL_FIELD("itemRules", kMdlFieldItemRef, ExclusiveRecord, itemRules),
      MDL_FIELD("alerts", kMdlFieldAlertRef, ExclusiveRecord, alertList),
      MDL_FIELD("change", kMdlFieldTransactRef, ExclusiveRecord, changeTransacts),
      MDL_FIELD("second", kMdlFieldTransactRef, ExclusiveRecord, secondTransacts),
      MDL_FIELD("lock", kMdlFieldJudgeRef, ExclusiveRecord, lockJudge)}},
};

#undef MDL_FIELD

// Every entry record begins with its link, so one walker serves all kinds.
static_assert(offsetof(ItemRuleEntry, next) == 0 && offsetof(ActionEntry, next) == 0 &&
              offsetof(TransactEntry, next) == 0 && offsetof(AlertActionEntry, next) == 0 &&
              offsetof(AlertEntry, next) == 0 && offsetof(ExclusiveRecord, next) == 0);

const MdlRuleForm* MdlGetRuleForm(int32_t kind) {
  for (const MdlRuleForm& form : kRuleForms) {
    if (form.kind == kind) return &form;
  }
  return nullptr;
}

// ---- Alert name tables (platform message-box values) ----

static const MdlNameValue kAlertIcons[] = {
    {"MB_ICONEXCLAMATION", 0x30},
    {"MB_ICONINFORMATION", 0x40},
    {"MB_ICONQUESTION", 0x20},
    {"MB_ICONSTOP", 0x10},
    {nullptr, -1},
};
static const MdlNameValue kAlertButtons[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},    {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, -1},
};
static const MdlNameValue kAlertTimings[] = {
    {"AlertAtOnce", kMdlAlertAtOnce},   {"AlertProperty", kMdlAlertProperty},
    {"AlertOkApply", kMdlAlertOkApply}, {"AlertDialog", kMdlAlertDialog},
    {nullptr, -1},
};

int32_t MdlLookupAlertIcon(const char* name) { return MdlLookupNameValue(kAlertIcons, name); }
int32_t MdlLookupAlertButtons(const char* name) {
  return MdlLookupNameValue(kAlertButtons, name);
}
int32_t MdlLookupAlertTiming(const char* name) {
  return MdlLookupNameValue(kAlertTimings, name);
}

// ---- Fields ----

static void StoreField(void* entry, const MdlRuleFieldSlot& slot, uint64_t value) {
  auto* at = static_cast<unsigned char*>(entry) + slot.offset;
  if (slot.width == 2) {
    auto narrow = static_cast<uint16_t>(value);
    std::memcpy(at, &narrow, sizeof(narrow));
  } else if (slot.width == 4) {
    auto word = static_cast<uint32_t>(value);
    std::memcpy(at, &word, sizeof(word));
  } else {
    std::memcpy(at, &value, sizeof(value));
  }
}

static uint64_t ActionValue(const ModelParseState* state, const ActionEntry* entry,
                            const char* token, size_t length) {
  if (MdlIsDigitText(token)) return static_cast<uint32_t>(MdlParseInt(token, nullptr));
  // The model default as declared by the feature blocks read so far.
  if (std::strcmp(token, "Default") == 0) {
    return static_cast<uint32_t>(MdlGetDefaultOptionValue(entry->targetId, state->header));
  }
  if (const OptionNameEntry* option = ItmFindOptionByNameBytes(token, length)) {
    return option->optionId;
  }
  return 0;
}

// The token is the `length` bytes at token, ended in place.
static void FillField(const ModelParseState* state, void* entry, const MdlRuleFieldSlot& slot,
                      const char* token, size_t length) {
  auto ref = [&](int32_t kind) { return MdlResolveBlockRefBytes(state, token, length, kind); };
  uint64_t value = 0;
  switch (slot.rule) {
    case kMdlFieldJudgeRef: value = ref(kMdlBlockJudge); break;
    case kMdlFieldItemRef: value = ref(kMdlBlockItem); break;
    case kMdlFieldActionRef: value = ref(kMdlBlockAction); break;
    case kMdlFieldTransactRef: value = ref(kMdlBlockTransact); break;
    case kMdlFieldAlertActionRef: value = ref(kMdlBlockAlertAction); break;
    case kMdlFieldAlertRef: value = ref(kMdlBlockAlert); break;
    case kMdlFieldOptionName:
      if (const OptionNameEntry* option = ItmFindOptionByNameBytes(token, length)) {
        value = option->optionId;
      }
      break;
    case kMdlFieldTarget: {
      // A page of the page table makes the entry a command that opens it; else a field.
      auto* action = static_cast<ActionEntry*>(entry);
      action->targetId = 0;
      action->isCommand = 0;
      if (const PageDesc* page = UiFindPageByNameBytes(nullptr, token, length)) {
        action->targetId = page->dialogId;
        action->isCommand = 1;
      } else if (const SymbolEntry* symbol = ItmFindSymbolByNameBytes(token, length)) {
        action->targetId = symbol->itemId;
      }
      return;
    }
    case kMdlFieldActionValue:
      value = ActionValue(state, static_cast<const ActionEntry*>(entry), token, length);
      break;
    case kMdlFieldAnswer:
    case kMdlFieldUiItem:
      if (const SymbolEntry* symbol = ItmFindSymbolByNameBytes(token, length)) {
        value = symbol->value;
      }
      break;
    case kMdlFieldPage:
      if (const PageDesc* page = UiFindPageByNameBytes(nullptr, token, length)) {
        value = page->dialogId;
      }
      break;
    case kMdlFieldControl:
      if (const ControlDesc* control =
              UiFindControlBySymbolName(ItmGetTemplateContext(), nullptr, token)) {
        value = control->controlId;
      }
      break;
    case kMdlFieldMessage:
      if (const MessageNameEntry* message = ItmFindMessageByName(nullptr, token)) {
        value = message->messageId;
      }
      break;
    case kMdlFieldIcon: value = static_cast<uint16_t>(MdlLookupAlertIcon(token)); break;
    case kMdlFieldButtons: value = static_cast<uint16_t>(MdlLookupAlertButtons(token)); break;
    case kMdlFieldTiming: value = static_cast<uint16_t>(MdlLookupAlertTiming(token)); break;
    default: return;  // not a rule of the table
  }
  StoreField(entry, slot, value);
}

// ---- Entry lists ----

static void* EntryNext(void* entry) {
  void* next;
  std::memcpy(&next, entry, sizeof(next));
  return next;
}

static void SetEntryNext(void* entry, void* next) { std::memcpy(entry, &next, sizeof(next)); }

static void FreeEntries(void* first) {
  while (first != nullptr) {
    void* next = EntryNext(first);
    MdlFree(first);
    first = next;
  }
}

// Reads the braced list of entries from the start of the value. Every `{` raises the depth
// and every `}` lowers it; the `}` that brings it back to 0 ends the list. Every other token,
// whatever its class, fills the next field; the first field of an entry creates the entry and
// links it after *last (or at *first). kMdlDropNone when the list was read to its closing
// brace; else why not (the value ended first, a `}` came with no `{` open, a token was longer
// than its room, an entry could not be allocated). The entries created stay linked either
// way; the caller decides what to keep.
static int32_t ReadEntries(const ModelParseState* state, MdlTextBuffer* value,
                           const MdlRuleForm& form, void** first, void** last) {
  value->cursor = 0;
  int32_t depth = 0;
  int32_t field = 0;
  void* entry = nullptr;
  char* text = value->text;
  if (text == nullptr) return kMdlDropNoClosingBrace;
  // The tokens of MdlScanRuleToken, read where they stand: the value is not read again, so
  // neither a copy of each token nor blanks over it are needed. A token is ended in place
  // while its field is filled, and its next byte put back.
  for (;;) {
    MdlRuleSpan token = MdlFindRuleToken(value);
    value->cursor = token.end;
    if (token.start == token.end) return kMdlDropNoClosingBrace;  // the value ended first
    if (token.end - token.start > static_cast<uint32_t>(kMdlRuleTokenChars)) {
      return kMdlDropLongToken;
    }
    char lead = text[token.start];
    if (token.tokenClass == kMdlTokenBrace && lead == '{') {
      ++depth;
      continue;
    }
    if (token.tokenClass == kMdlTokenBrace && lead == '}') {
      if (depth == 0) return kMdlDropUnbalanced;
      if (--depth == 0) return kMdlDropNone;
      continue;
    }
    if (field == 0) {
      entry = MdlAllocZeroed(form.entrySize);
      if (entry == nullptr) return kMdlDropNoMemory;
      if (*last != nullptr) {
        SetEntryNext(*last, entry);
      } else {
        *first = entry;
      }
      *last = entry;
    }
    char after = text[token.end];
    text[token.end] = 0;
    FillField(state, entry, form.fields[field], text + token.start, token.end - token.start);
    text[token.end] = after;
    // Counted round without a division: it stood on every token's path.
    if (++field >= form.fieldCount) field = 0;
  }
}

static void SetBlockEntries(RuleBlock* block, int32_t kind, void* first) {
  switch (kind) {
    case kMdlBlockItem: block->itemEntries = static_cast<ItemRuleEntry*>(first); break;
    case kMdlBlockAction: block->actionEntries = static_cast<ActionEntry*>(first); break;
    case kMdlBlockTransact: block->transactEntries = static_cast<TransactEntry*>(first); break;
    case kMdlBlockAlertAction:
      block->alertActionEntries = static_cast<AlertActionEntry*>(first);
      break;
    case kMdlBlockAlert: block->alertEntries = static_cast<AlertEntry*>(first); break;
    default: break;
  }
}

// A numbered block: header, name registration, entries; appended to its kind's list when the
// list was read to its closing brace, else freed with its entries.
static int32_t ReadRuleBlock(ModelParseState* state, MdlStatement* statement, int32_t kind) {
  const MdlRuleForm* form = MdlGetRuleForm(kind);
  RuleBlock** list = MdlRuleList(state, kind);
  if (state == nullptr || statement == nullptr || form == nullptr || list == nullptr) return 0;
  int32_t number = MdlParseBlockNumber(statement->option1.text);
  if (number == 0) return MdlDropStatement(state, kMdlDropBlockNumber);
  auto* block = static_cast<RuleBlock*>(MdlAllocZeroed(sizeof(RuleBlock)));
  if (block == nullptr) return MdlDropStatement(state, kMdlDropNoMemory);
  block->number = number;
  // Registered before the body is read, and kept even when the block is dropped.
  MdlRegisterBlockName(state, MdlFindBlockName(statement->option1.text), number, kind);
  void* first = nullptr;
  void* last = nullptr;
  int32_t failure = ReadEntries(state, &statement->value, *form, &first, &last);
  if (failure != kMdlDropNone) {
    FreeEntries(first);
    MdlFree(block);
    return MdlDropStatement(state, failure);
  }
  SetBlockEntries(block, kind, first);
  MdlIndexAppendRuleBlock(state, kind, block);
  return 1;
}

int32_t MdlOnItem(ModelParseState* state, MdlStatement* statement) {
  return ReadRuleBlock(state, statement, kMdlBlockItem);
}

int32_t MdlOnAction(ModelParseState* state, MdlStatement* statement) {
  return ReadRuleBlock(state, statement, kMdlBlockAction);
}

int32_t MdlOnTransact(ModelParseState* state, MdlStatement* statement) {
  return ReadRuleBlock(state, statement, kMdlBlockTransact);
}

int32_t MdlOnAlertAction(ModelParseState* state, MdlStatement* statement) {
  return ReadRuleBlock(state, statement, kMdlBlockAlertAction);
}

int32_t MdlOnAlert(ModelParseState* state, MdlStatement* statement) {
  return ReadRuleBlock(state, statement, kMdlBlockAlert);
}

// Exclusive records of every statement form one list in file order. A dropped statement takes
// out only the records it added; the records of earlier statements stay.
int32_t MdlOnExclusive(ModelParseState* state, MdlStatement* statement) {
  const MdlRuleForm* form = MdlGetRuleForm(kMdlFormExclusive);
  if (state == nullptr || statement == nullptr || form == nullptr) return 0;
  // The last record of earlier statements.
  ExclusiveRecord* before = MdlIndexLastExclusive(state);
  void* first = nullptr;  // the first record of this statement when the list was empty
  void* last = before;
  int32_t failure = ReadEntries(state, &statement->value, *form, &first, &last);
  if (failure != kMdlDropNone) {
    if (before != nullptr) {
      FreeEntries(before->next);
      before->next = nullptr;
    } else {
      FreeEntries(first);
    }
    MdlIndexSetLastExclusive(state, before);
    return MdlDropStatement(state, failure);
  }
  if (before == nullptr) state->exclusives = static_cast<ExclusiveRecord*>(first);
  MdlIndexSetLastExclusive(state, static_cast<ExclusiveRecord*>(last));
  return 1;
}
