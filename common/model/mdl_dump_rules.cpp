// Stable text dump of the rules of a parse state: every Judge block as its code, one
// instruction a line, and the Item, Action, Transact, AlertAction and Alert blocks and the
// Exclusive records, one entry a line. Driven by the opcode table and the form table, so a
// field or an opcode added there shows here. Only reads the state; writes no address.
#include <cstring>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_rules.h"

void MdlDumpJudges(const ModelParseState* state, std::string* out) {
  if (state == nullptr || out == nullptr) return;
  for (const RuleBlock* block = state->judges; block != nullptr; block = block->next) {
    MdlDumpPrintf(out, "Judge %d size=%u\n", block->number, block->codeSize);
    uint32_t count = block->code == nullptr ? 0 : block->codeSize / kJudgeInstrSize;
    for (uint32_t i = 0; i < count; ++i) {
      const JudgeCode& instr = block->code[i];
      const JudgeOpcode* op = MdlFindJudgeOpcode(instr.kind, instr.value);
      if (op == nullptr) {
        MdlDumpPrintf(out, "  %u ? %u %u\n", i, instr.kind, instr.value);
      } else if (op->operand == kJudgeOperandItem || op->operand == kJudgeOperandConstant) {
        MdlDumpPrintf(out, "  %u %s %u\n", i, op->name, instr.value);
      } else if (op->token != nullptr) {
        MdlDumpPrintf(out, "  %u %s %s\n", i, op->name, op->token);
      } else {
        MdlDumpPrintf(out, "  %u %s\n", i, op->name);
      }
    }
  }
}

static bool IsReference(uint8_t rule) {
  return rule == kMdlFieldJudgeRef || rule == kMdlFieldItemRef || rule == kMdlFieldActionRef ||
         rule == kMdlFieldTransactRef || rule == kMdlFieldAlertActionRef ||
         rule == kMdlFieldAlertRef;
}

static uint64_t ReadField(const void* entry, const MdlRuleFieldSlot& slot) {
  const auto* at = static_cast<const unsigned char*>(entry) + slot.offset;
  if (slot.width == 2) {
    uint16_t narrow;
    std::memcpy(&narrow, at, sizeof(narrow));
    return narrow;
  }
  if (slot.width == 4) {
    int32_t word;  // the Action value is signed
    std::memcpy(&word, at, sizeof(word));
    return static_cast<uint64_t>(static_cast<int64_t>(word));
  }
  uint64_t wide;
  std::memcpy(&wide, at, sizeof(wide));
  return wide;
}

// One entry: its fields in the order written. References in hex (kind bits and number), the
// Action target with its command flag, everything else in decimal.
static void DumpEntry(const void* entry, const MdlRuleForm& form, const char* title,
                      std::string* out) {
  out->append(title);
  for (int32_t i = 0; i < form.fieldCount; ++i) {
    const MdlRuleFieldSlot& slot = form.fields[i];
    uint64_t value = ReadField(entry, slot);
    if (IsReference(slot.rule)) {
      MdlDumpPrintf(out, " %s=0x%llx", slot.name, static_cast<unsigned long long>(value));
    } else if (slot.rule == kMdlFieldTarget) {
      const auto* action = static_cast<const ActionEntry*>(entry);
      MdlDumpPrintf(out, " %s=%u command=%u", slot.name, action->targetId, action->isCommand);
    } else if (slot.width == 4) {
      MdlDumpPrintf(out, " %s=%lld", slot.name, static_cast<long long>(value));
    } else {
      MdlDumpPrintf(out, " %s=%llu", slot.name, static_cast<unsigned long long>(value));
    }
  }
  MdlDumpPrintf(out, "\n");
}

static const void* FirstEntry(const RuleBlock* block, int32_t kind) {
  switch (kind) {
    case kMdlBlockItem: return block->itemEntries;
    case kMdlBlockAction: return block->actionEntries;
    case kMdlBlockTransact: return block->transactEntries;
    case kMdlBlockAlertAction: return block->alertActionEntries;
    case kMdlBlockAlert: return block->alertEntries;
    default: return nullptr;
  }
}

static const void* NextEntry(const void* entry) {
  const void* next;
  std::memcpy(&next, entry, sizeof(next));
  return next;
}

void MdlDumpRuleBlocks(const ModelParseState* state, std::string* out) {
  if (state == nullptr || out == nullptr) return;
  // MdlRuleList hands out the list heads of a writable state; the dump only reads them.
  auto* lists = const_cast<ModelParseState*>(state);
  for (int32_t kind = kMdlBlockItem; kind <= kMdlBlockAlert; ++kind) {
    const MdlRuleForm* form = MdlGetRuleForm(kind);
    for (const RuleBlock* block = *MdlRuleList(lists, kind); block != nullptr;
         block = block->next) {
      MdlDumpPrintf(out, "%s %d\n", form->keyword, block->number);
      for (const void* entry = FirstEntry(block, kind); entry != nullptr;
           entry = NextEntry(entry)) {
        DumpEntry(entry, *form, "  entry", out);
      }
    }
  }
  const MdlRuleForm* form = MdlGetRuleForm(kMdlFormExclusive);
  for (const ExclusiveRecord* record = state->exclusives; record != nullptr;
       record = record->next) {
    DumpEntry(record, *form, "Exclusive", out);
  }
}
