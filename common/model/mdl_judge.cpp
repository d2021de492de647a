// The Judge compiler and the pieces every rule block shares: the opcode table, the token
// scanner, block numbers, names and references, the "Judge" statement. Owns the block-name
// lists of a parse state (their entries and name copies). Never keeps a Judge whose code fails
// the check, never recurses past kMdlJudgeMaxNesting, never grows code past
// kMdlJudgeMaxCodeBytes, and never writes a token past its room.
#include "common/model/mdl_judge.h"

#include <cstring>
#include <iterator>
#include <string>

#include "common/items/itm_table.h"
#include "common/model/mdl_parse_index.h"

// ---- The opcode table: the single description of the instruction format ----

constexpr JudgeOpcode g_MdlJudgeOpcodes[] = {
    // kind, value, dump name, token, operand, size, check pops, check pushes, finished
    {kJudgePushItem, 0, "item", nullptr, kJudgeOperandItem, kJudgeInstrSize, 0, 1, 1},
    {kJudgePushConst, 0, "const", nullptr, kJudgeOperandConstant, kJudgeInstrSize, 0, 1, 1},
    {kJudgeOperator, kJudgeOpEqual, "eq", "==", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpNotEqual, "ne", "!=", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpAnd, "and", "&&", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpOr, "or", "||", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    // The evaluator takes one value for "!", but the check has always counted two: a program
    // is only accepted where two values precede it.
    {kJudgeOperator, kJudgeOpNot, "not", "!", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpGreater, "gt", ">", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpLess, "lt", "<", kJudgeOperandOperator, kJudgeInstrSize, 2, 1, 1},
    {kJudgeOperator, kJudgeOpGreaterEqual, "ge", ">=", kJudgeOperandOperator, kJudgeInstrSize, 2,
     1, 1},
    {kJudgeOperator, kJudgeOpLessEqual, "le", "<=", kJudgeOperandOperator, kJudgeInstrSize, 2, 1,
     1},
    // The end takes the one remaining value as the result.
    {kJudgeOperator, kJudgeOpEnd, "end", nullptr, kJudgeOperandOperator, kJudgeInstrSize, 1, 0, 1},
    {kJudgeGroupEnd, 0, "group", nullptr, kJudgeOperandNone, kJudgeInstrSize, 0, 0, 0},
};
const int32_t g_MdlJudgeOpcodeCount =
    static_cast<int32_t>(sizeof(g_MdlJudgeOpcodes) / sizeof(g_MdlJudgeOpcodes[0]));

// The row MdlFindJudgeOpcode answers for every kind and value, worked out from the table at
// compile time: the first row of the kind whose operand is not an operator, or whose operator
// code is the value. Column kOpcodeValues stands for every value past the operator codes.
namespace {

constexpr int32_t kOpcodeKinds = 8;
constexpr int32_t kOpcodeValues = 16;

struct OpcodeIndex {
  int8_t row[kOpcodeKinds][kOpcodeValues + 1];  // -1: no row
};

constexpr bool OpcodeTableFitsTheIndex() {
  for (const JudgeOpcode& row : g_MdlJudgeOpcodes) {
    if (row.kind >= kOpcodeKinds) return false;
    if (row.operand == kJudgeOperandOperator && row.value >= kOpcodeValues) return false;
  }
  return sizeof(g_MdlJudgeOpcodes) / sizeof(g_MdlJudgeOpcodes[0]) < 128;
}
static_assert(OpcodeTableFitsTheIndex());

constexpr OpcodeIndex BuildOpcodeIndex() {
  OpcodeIndex index{};
  constexpr int32_t count =
      static_cast<int32_t>(sizeof(g_MdlJudgeOpcodes) / sizeof(g_MdlJudgeOpcodes[0]));
  for (int32_t kind = 0; kind < kOpcodeKinds; ++kind) {
    for (int32_t value = 0; value <= kOpcodeValues; ++value) {
      index.row[kind][value] = -1;
      for (int32_t i = 0; i < count; ++i) {
        const JudgeOpcode& row = g_MdlJudgeOpcodes[i];
        if (row.kind != kind) continue;
        if (row.operand != kJudgeOperandOperator || (value < kOpcodeValues && row.value == value)) {
          index.row[kind][value] = static_cast<int8_t>(i);
          break;
        }
      }
    }
  }
  return index;
}

constexpr OpcodeIndex kOpcodeIndex = BuildOpcodeIndex();

}  // namespace

const JudgeOpcode* MdlFindJudgeOpcode(uint16_t kind, uint16_t value) {
  if (kind >= kOpcodeKinds) return nullptr;
  int32_t row = kOpcodeIndex.row[kind][value < kOpcodeValues ? value : kOpcodeValues];
  return row < 0 ? nullptr : &g_MdlJudgeOpcodes[row];
}

int32_t MdlLookupJudgeOperator(const char* token) {
  if (token == nullptr) return 0;
  for (int32_t i = 0; i < g_MdlJudgeOpcodeCount; ++i) {
    const JudgeOpcode& row = g_MdlJudgeOpcodes[i];
    if (row.token == nullptr) continue;
    // strcmp by hand: operators are one or two bytes, less than the call costs.
    size_t k = 0;
    while (row.token[k] != 0 && row.token[k] == token[k]) ++k;
    if (row.token[k] == token[k]) return row.value;
  }
  return 0;
}

uint64_t MdlGrowCapacity(uint64_t needed, uint64_t capacity, uint64_t step) {
  if (capacity >= needed) return capacity;
  if (step == 0) return needed;
  uint64_t steps = (needed - capacity + step - 1) / step;
  return capacity + steps * step;
}

// ---- Token scanner ----

int32_t MdlIsNumberToken(const char* text) {
  if (text == nullptr || !MdlHasClass(static_cast<uint8_t>(text[0]), kMdlClassDigit)) return 0;
  size_t i = 0;
  while (MdlHasClass(static_cast<uint8_t>(text[i]), kMdlClassDigit)) ++i;
  uint8_t after = static_cast<uint8_t>(text[i]);
  return (after == 0 || !MdlHasClass(after, kMdlClassKeyword)) ? 1 : 0;
}

int32_t MdlScanRuleToken(MdlTextBuffer* value, MdlRuleToken* token) {
  if (token == nullptr) return kMdlTokenOther;
  token->text[0] = 0;
  token->length = 0;
  if (value == nullptr || value->text == nullptr) return kMdlTokenOther;
  char* text = value->text;
  MdlRuleSpan span = MdlFindRuleToken(value);
  for (uint32_t i = value->cursor; i < span.start; ++i) text[i] = ' ';
  value->cursor = span.start;
  if (span.start == span.end) return kMdlTokenOther;
  // The copy is taken before the blanks are written.
  const uint32_t run = span.end - span.start;
  const uint32_t kept = run < static_cast<uint32_t>(kMdlRuleTokenChars) ? run : kMdlRuleTokenChars;
  token->length = run;
  std::memcpy(token->text, text + span.start, kept);
  token->text[kept] = 0;
  std::memset(text + span.start, ' ', run);
  value->cursor = span.end;
  return span.tokenClass;
}

// ---- Block numbers, names and references ----

int32_t MdlParseBlockNumber(const char* text) {
  if (text == nullptr) return 0;
  uint32_t number = 0;  // unsigned: long digit runs wrap instead of overflowing
  bool negative = false;
  for (const char* p = text; *p != 0 && *p != '=' && !MdlIsBlank(static_cast<uint8_t>(*p)); ++p) {
    if (*p == '-') {
      negative = true;
    } else if (*p >= '0' && *p <= '9') {
      number = number * 10u + static_cast<uint32_t>(*p - '0');
    }
  }
  return static_cast<int32_t>(negative ? 0u - number : number);
}

const char* MdlFindBlockName(const char* text) {
  if (text == nullptr) return nullptr;
  const char* equals = std::strchr(text, '=');
  return equals == nullptr ? nullptr : equals + 1;
}

// Prefixes in the order they are tried: "AlertAction" before "Alert"; rows of one first byte
// side by side.
struct BlockRefPrefix {
  const char* prefix;
  uint32_t kindValue;
  int32_t blockKind;  // -1: no block ("NULL")
  size_t length;      // of the prefix
};
static constexpr BlockRefPrefix kRefPrefixes[] = {
    {"Judge", kMdlRefJudge, kMdlBlockJudge, 5},
    {"Item", kMdlRefItem, kMdlBlockItem, 4},
    {"Action", kMdlRefAction, kMdlBlockAction, 6},
    {"AlertAction", kMdlRefAlertAction, kMdlBlockAlertAction, 11},
    {"Alert", kMdlRefAlert, kMdlBlockAlert, 5},
    {"Transact", kMdlRefTransact, kMdlBlockTransact, 8},
    {"NULL", 0, -1, 4},
};

constexpr bool PrefixLengthsMatch() {
  for (const BlockRefPrefix& row : kRefPrefixes) {
    if (std::char_traits<char>::length(row.prefix) != row.length) return false;
  }
  return true;
}
static_assert(PrefixLengthsMatch());

// The rows to try for a token's first byte: [first, end) of the table, by the rule that rows
// of one first byte follow one another (checked below). Most tokens are names that begin like
// no prefix, and the references begin like one or three.
struct PrefixRows {
  int8_t first[256];
  int8_t end[256];
};
constexpr int8_t kPrefixRowCount = static_cast<int8_t>(std::size(kRefPrefixes));
constexpr PrefixRows MakePrefixRows() {
  PrefixRows rows{};
  for (int8_t i = kPrefixRowCount - 1; i >= 0; --i) {
    auto byte = static_cast<uint8_t>(kRefPrefixes[i].prefix[0]);
    if (rows.end[byte] == 0) rows.end[byte] = static_cast<int8_t>(i + 1);
    rows.first[byte] = i;
  }
  return rows;
}
constexpr PrefixRows kPrefixRows = MakePrefixRows();
constexpr bool PrefixRowsAreRuns() {
  for (int8_t i = 0; i < kPrefixRowCount; ++i) {
    auto byte = static_cast<uint8_t>(kRefPrefixes[i].prefix[0]);
    if (i < kPrefixRows.first[byte] || i >= kPrefixRows.end[byte]) return false;
    for (int8_t j = kPrefixRows.first[byte]; j < kPrefixRows.end[byte]; ++j) {
      if (kRefPrefixes[j].prefix[0] != kRefPrefixes[i].prefix[0]) return false;
    }
  }
  return true;
}
static_assert(PrefixRowsAreRuns());

static const BlockRefPrefix* FindRefPrefix(const char* token) {
  auto byte = static_cast<uint8_t>(token[0]);
  for (int8_t r = kPrefixRows.first[byte]; r < kPrefixRows.end[byte]; ++r) {
    const BlockRefPrefix& row = kRefPrefixes[r];
    // strncmp(token, prefix, length) == 0 by hand: the prefix holds no zero byte, so a
    // shorter token stops the loop at its terminator.
    size_t i = 1;
    while (i < row.length && token[i] == row.prefix[i]) ++i;
    if (i == row.length) return &row;
  }
  return nullptr;
}

uint32_t MdlParseBlockRef(const char* token) {
  if (token == nullptr) return 0;
  const BlockRefPrefix* row = FindRefPrefix(token);
  uint32_t kind = row == nullptr ? kMdlRefName : row->kindValue;
  return kind | static_cast<uint32_t>(MdlParseBlockNumber(token));
}

int32_t MdlBlockRefKind(const char* token, bool* isName) {
  if (isName != nullptr) *isName = false;
  if (token == nullptr) return -1;
  const BlockRefPrefix* row = FindRefPrefix(token);
  if (row == nullptr) {
    if (isName != nullptr) *isName = true;
    return -1;
  }
  return row->blockKind;
}

// MdlLookupBlockName of the `length` bytes at name, which a terminator ends.
static int32_t LookupBlockNameBytes(const ModelParseState* state, const char* name,
                                    size_t length, int32_t kind) {
  if (state == nullptr || name == nullptr || kind < 0 || kind >= kMdlBlockKindCount) return 0;
  int32_t number = 0;
  if (MdlIndexLookupBlockName(state, name, length, kind, &number)) return number;
  for (const BlockNameEntry* entry = state->blockNames[kind]; entry != nullptr;
       entry = entry->next) {
    if (std::strcmp(entry->name, name) == 0) return entry->number;
  }
  return 0;
}

uint64_t MdlResolveBlockRefBytes(const ModelParseState* state, const char* token, size_t length,
                                 int32_t kind) {
  if (token == nullptr || length == 0) return 0;
  bool isName = false;
  int32_t refKind = MdlBlockRefKind(token, &isName);
  if (isName) {
    return static_cast<uint16_t>(LookupBlockNameBytes(state, token, length, kind));
  }
  if (refKind != kind) return 0;  // "NULL" or a block of another kind
  return MdlParseBlockRef(token);
}

uint64_t MdlResolveBlockRef(const ModelParseState* state, const char* token, int32_t kind) {
  if (token == nullptr) return 0;
  return MdlResolveBlockRefBytes(state, token, std::strlen(token), kind);
}

void MdlRegisterBlockName(ModelParseState* state, const char* name, int32_t number,
                          int32_t kind) {
  if (state == nullptr || name == nullptr || name[0] == 0) return;
  if (kind < 0 || kind >= kMdlBlockKindCount) return;
  // The entry and its copy of the name in one block: the name right behind the record.
  size_t length = std::strlen(name);
  auto* entry = static_cast<BlockNameEntry*>(MdlAllocZeroed(sizeof(BlockNameEntry) + length + 1));
  if (entry == nullptr) return;  // the name stays unknown; the block itself is kept
  entry->name = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->name, name, length + 1);
  entry->number = static_cast<uint16_t>(number);
  // A length past 32 bits is left 0: the index measures such a name itself.
  entry->length = length <= UINT32_MAX ? static_cast<uint32_t>(length) : 0;
  MdlIndexAppendBlockName(state, kind, entry);
}

int32_t MdlLookupBlockName(const ModelParseState* state, const char* name, int32_t kind) {
  if (name == nullptr) return 0;
  return LookupBlockNameBytes(state, name, std::strlen(name), kind);
}

void MdlClearBlockNames(ModelParseState* state) {
  if (state == nullptr) return;
  for (BlockNameEntry*& head : state->blockNames) head = nullptr;
  MdlIndexClearBlockNames(state);
}

void MdlFreeBlockNames(ModelParseState* state) {
  if (state == nullptr) return;
  // A file parse's entries all go back with its arena: walking them only reads cold memory.
  if (MdlIndexNamesInArena(state)) {
    for (BlockNameEntry*& head : state->blockNames) head = nullptr;
    MdlIndexClearBlockNames(state);
    return;
  }
  for (BlockNameEntry*& head : state->blockNames) {
    for (BlockNameEntry* entry = head; entry != nullptr;) {
      BlockNameEntry* next = entry->next;
      // A name stored behind its record goes with it; any other is a block of its own.
      if (entry->name != reinterpret_cast<char*>(entry + 1)) MdlFree(entry->name);
      MdlFree(entry);
      entry = next;
    }
    head = nullptr;
  }
  MdlIndexClearBlockNames(state);  // its keys were the names just freed
}

// ---- Judge lookups ----

RuleBlock* MdlFindJudgeByNumber(const ModelParseState* state, int32_t number) {
  if (state == nullptr) return nullptr;
  RuleBlock* judge = nullptr;
  if (MdlIndexFindJudge(state, number, &judge)) return judge;
  for (RuleBlock* block = state->judges; block != nullptr; block = block->next) {
    if (static_cast<uint16_t>(block->number) == static_cast<uint16_t>(number)) return block;
  }
  return nullptr;
}

// MdlFindJudgeByName of the `length` bytes at name, which a terminator ends.
static RuleBlock* FindJudgeByNameBytes(const ModelParseState* state, const char* name,
                                       size_t length) {
  int32_t number = LookupBlockNameBytes(state, name, length, kMdlBlockJudge);
  return number == 0 ? nullptr : MdlFindJudgeByNumber(state, number);
}

RuleBlock* MdlFindJudgeByName(const ModelParseState* state, const char* name) {
  if (name == nullptr) return nullptr;
  return FindJudgeByNameBytes(state, name, std::strlen(name));
}

// ---- The compiler ----

namespace {

// Instructions a Judge compiles into before it needs the heap: far more than a condition
// written by hand holds.
constexpr uint32_t kLocalInstrs = 256;

struct JudgeOutput {
  JudgeCode* code;         // `local` until the code outgrows it, then a heap block
  uint64_t count;          // instructions written
  uint64_t capacityBytes;
  uint64_t step;           // growth step in bytes
  JudgeCode local[kLocalInstrs];
};

// How a level of the expression ended.
enum LevelEnd { kLevelExpression, kLevelGroup, kLevelFailed };

struct JudgeCompiler {
  const ModelParseState* state;
  MdlTextBuffer* value;
  int32_t failure;  // MdlDropReason of a failed compilation
  JudgeOutput out;
};

}  // namespace

static bool Reserve(JudgeOutput* out, uint64_t more) {
  uint64_t needed = (out->count + more) * kJudgeInstrSize;
  if (needed > kMdlJudgeMaxCodeBytes) return false;
  if (needed <= out->capacityBytes) return true;
  uint64_t capacity = MdlGrowCapacity(needed, out->capacityBytes, out->step);
  if (capacity > kMdlJudgeMaxCodeBytes) capacity = needed;
  auto* grown = static_cast<JudgeCode*>(MdlAllocZeroed(static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  if (out->count != 0) std::memcpy(grown, out->code, out->count * kJudgeInstrSize);
  if (out->code != out->local) MdlFree(out->code);
  out->code = grown;
  out->capacityBytes = capacity;
  return true;
}

static bool Emit(JudgeOutput* out, uint16_t kind, uint16_t value) {
  if (!Reserve(out, 1)) return false;
  out->code[out->count++] = JudgeCode{kind, value};
  return true;
}

// A Judge named inside another is copied in without its end instruction, so the stored code
// never needs a lookup.
static bool EmitJudgeCopy(JudgeOutput* out, const RuleBlock* judge) {
  uint64_t count = judge->codeSize / kJudgeInstrSize;
  if (judge->code == nullptr || count == 0) return false;
  const JudgeCode& last = judge->code[count - 1];
  if (last.kind != kJudgeOperator || last.value != kJudgeOpEnd) return false;
  if (!Reserve(out, count - 1)) return false;
  std::memcpy(out->code + out->count, judge->code, (count - 1) * kJudgeInstrSize);
  out->count += count - 1;
  return true;
}

// The name is the `length` bytes at name, ended in place.
static bool EmitName(JudgeCompiler* c, const char* name, size_t length) {
  if (const SymbolEntry* symbol = ItmFindSymbolByNameBytes(name, length)) {
    return Emit(&c->out, kJudgePushItem, symbol->itemId);
  }
  if (const OptionNameEntry* option = ItmFindOptionByNameBytes(name, length)) {
    return Emit(&c->out, kJudgePushConst, static_cast<uint16_t>(option->optionId));
  }
  if (const RuleBlock* judge = FindJudgeByNameBytes(c->state, name, length)) {
    return EmitJudgeCopy(&c->out, judge);
  }
  c->failure = kMdlDropJudgeName;
  return false;
}

static uint16_t DecimalLow16(const char* digits) {
  uint32_t number = 0;
  for (const char* p = digits; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10u + static_cast<uint32_t>(*p - '0');
  }
  return static_cast<uint16_t>(number);
}

// Compiles one level: the whole expression (depth 0) or a parenthesised group. Operators act
// in the order written, each on the value built so far and the operand that follows; there is
// no precedence. At most one operator is pending.
static LevelEnd CompileLevel(JudgeCompiler* c, int32_t depth) {
  uint16_t pending = 0;
  char* text = c->value->text;
  for (;;) {
    // The tokens of MdlScanRuleToken, read where they stand (the value is not read again): a
    // name or an operator is ended in place while it is looked up, and its next byte put back.
    MdlRuleSpan token = MdlFindRuleToken(c->value);
    c->value->cursor = token.end;
    if (token.end - token.start > static_cast<uint32_t>(kMdlRuleTokenChars)) {
      c->failure = kMdlDropLongToken;
      return kLevelFailed;
    }
    int32_t tokenClass = token.tokenClass;
    char* word = text + token.start;
    char after = text[token.end];
    bool operand = false;
    if (tokenClass == kMdlTokenName) {
      text[token.end] = 0;
      bool emitted = EmitName(c, word, token.end - token.start);
      text[token.end] = after;
      if (!emitted) return kLevelFailed;
      operand = true;
    } else if (tokenClass == kMdlTokenNumber) {
      // The digits end where the token does.
      if (!Emit(&c->out, kJudgePushConst, DecimalLow16(word))) return kLevelFailed;
      operand = true;
    } else if (tokenClass == kMdlTokenOperator) {
      if (pending != 0 && !Emit(&c->out, kJudgeOperator, pending)) return kLevelFailed;
      text[token.end] = 0;
      pending = static_cast<uint16_t>(MdlLookupJudgeOperator(word));
      text[token.end] = after;
    } else if (tokenClass == kMdlTokenBrace && word[0] == '(') {
      if (depth >= kMdlJudgeMaxNesting) return kLevelFailed;
      if (CompileLevel(c, depth + 1) != kLevelGroup) return kLevelFailed;
      operand = true;
    } else if (tokenClass == kMdlTokenBrace && word[0] == ')') {
      if (pending != 0 && !Emit(&c->out, kJudgeOperator, pending)) return kLevelFailed;
      // A `)` with no group open has nothing to close.
      return depth == 0 ? kLevelFailed : kLevelGroup;
    } else {
      // `{`, `}`, a byte of no class or the end of the text end the expression. Inside a
      // group the `)` never came: the group is left open. An operator still pending has no
      // right operand; dropping it would keep a condition other than the one written
      // ("A == -1" would test A alone), so the expression fails instead.
      if (depth != 0 || pending != 0) return kLevelFailed;
      return Emit(&c->out, kJudgeOperator, kJudgeOpEnd) ? kLevelExpression : kLevelFailed;
    }
    if (operand && pending != 0) {
      if (!Emit(&c->out, kJudgeOperator, pending)) return kLevelFailed;
      pending = 0;
    }
  }
}

JudgeCode* MdlCompileJudge(const ModelParseState* state, MdlTextBuffer* value,
                           uint32_t* codeSize, int32_t* failure) {
  if (codeSize != nullptr) *codeSize = 0;
  if (failure != nullptr) *failure = kMdlDropJudgeForm;
  if (value == nullptr || value->text == nullptr) return nullptr;
  JudgeCompiler c;  // the scratch room is written before it is read: no need to clear it
  c.state = state;
  c.value = value;
  c.failure = kMdlDropJudgeForm;
  c.out.code = c.out.local;
  c.out.count = 0;
  c.out.capacityBytes = sizeof(c.out.local);
  c.out.step = value->capacity != 0 ? value->capacity : kMdlBufferStep;
  value->cursor = 0;
  JudgeCode* code = nullptr;
  if (CompileLevel(&c, 0) == kLevelExpression) {
    if (c.out.code != c.out.local) {
      code = c.out.code;  // already a block of its own
    } else {
      // The program gets a block of its exact size instead of the scratch room.
      code = static_cast<JudgeCode*>(MdlAllocZeroed(c.out.count * kJudgeInstrSize));
      if (code != nullptr) std::memcpy(code, c.out.local, c.out.count * kJudgeInstrSize);
    }
  } else if (c.out.code != c.out.local) {
    MdlFree(c.out.code);
  }
  if (code != nullptr && codeSize != nullptr) {
    *codeSize = static_cast<uint32_t>(c.out.count * kJudgeInstrSize);
  }
  if (failure != nullptr) *failure = code != nullptr ? kMdlDropNone : c.failure;
  return code;
}

int32_t MdlCheckJudgeCode(const JudgeCode* code, uint32_t codeSize) {
  if (code == nullptr) return 0;
  int32_t pendingValues = 0;
  uint32_t count = codeSize / kJudgeInstrSize;
  for (uint32_t i = 0; i < count; ++i) {
    const JudgeOpcode* op = MdlFindJudgeOpcode(code[i].kind, code[i].value);
    if (op == nullptr || !op->finished) return 0;
    if (pendingValues < op->pops) return 0;
    pendingValues += op->pushes - op->pops;
    if (pendingValues > kMdlJudgeMaxPending) return 0;
    if (op->kind == kJudgeOperator && op->value == kJudgeOpEnd) return pendingValues == 0 ? 1 : 0;
  }
  return 0;  // no end instruction
}

// ---- The "Judge" statement ----

int32_t MdlOnJudge(ModelParseState* state, MdlStatement* statement) {
  if (state == nullptr || statement == nullptr) return 0;
  int32_t number = MdlParseBlockNumber(statement->option1.text);
  if (number == 0) return MdlDropStatement(state, kMdlDropBlockNumber);
  auto* block = static_cast<RuleBlock*>(MdlAllocZeroed(sizeof(RuleBlock)));
  if (block == nullptr) return MdlDropStatement(state, kMdlDropNoMemory);
  block->number = number;
  // The name is known from here on, even when the condition below fails: references to it
  // then find no Judge.
  MdlRegisterBlockName(state, MdlFindBlockName(statement->option1.text), number,
                       kMdlBlockJudge);
  uint32_t codeSize = 0;
  int32_t failure = kMdlDropNone;
  JudgeCode* code = MdlCompileJudge(state, &statement->value, &codeSize, &failure);
  if (code == nullptr || MdlCheckJudgeCode(code, codeSize) != 1) {
    MdlFree(code);
    MdlFree(block);
    return MdlDropStatement(state, code == nullptr ? failure : kMdlDropJudgeForm);
  }
  block->code = code;
  block->codeSize = codeSize;
  MdlIndexAppendRuleBlock(state, kMdlBlockJudge, block);
  return 1;
}
