// The Judge compiler and what every rule block shares: the token scanner of rule values, block
// headers (number and name), block references by number or by name, and the compilation of a
// Judge's condition into postfix code. Owns the opcode table, the one description of the Judge
// instruction format that the compiler, the check and the dump all read. Never emits code the
// check refuses into a Judge block, never recurses deeper than the nesting limit, and never
// writes a token past its room.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/model/mdl_parse.h"

// ---- Instruction format: {u16 kind, u16 value}, 4 bytes ----
enum JudgeKind : uint16_t {
  kJudgePushItem = 1,   // push the current value of the setting item `value`
  kJudgePushConst = 2,  // push the constant `value`
  kJudgeOperator = 3,   // apply the operator `value`
  kJudgeGroupEnd = 4,   // end of a parenthesised group; only while compiling
};

enum JudgeOperatorCode : uint16_t {
  kJudgeOpEqual = 1,
  kJudgeOpNotEqual = 2,
  kJudgeOpAnd = 3,
  kJudgeOpOr = 4,
  kJudgeOpNot = 5,
  kJudgeOpGreater = 6,
  kJudgeOpLess = 7,
  kJudgeOpGreaterEqual = 8,
  kJudgeOpLessEqual = 9,
  kJudgeOpEnd = 10,
};

// What an instruction's value holds.
enum JudgeOperandKind : uint8_t {
  kJudgeOperandOperator = 0,  // an operator code; the row names one operator
  kJudgeOperandItem = 1,      // a setting item id
  kJudgeOperandConstant = 2,  // a 16-bit constant (an option id or a number)
  kJudgeOperandNone = 3,      // nothing
};

// One row of the opcode table. Kinds whose value is an operand have one row for every value;
// the operator kind has one row per operator code.
struct JudgeOpcode {
  uint16_t kind;
  uint16_t value;      // the operator code of an operator row, else 0
  const char* name;    // the name the dump writes
  const char* token;   // the operator's spelling in a condition; null when none
  uint8_t operand;     // JudgeOperandKind
  uint8_t size;        // bytes of the instruction
  int8_t pops;         // values the check takes ("!" is counted as two)
  int8_t pushes;       // values the check leaves
  uint8_t finished;    // 1: may stand in a finished program
};

constexpr uint32_t kJudgeInstrSize = 4;
static_assert(sizeof(JudgeCode) == kJudgeInstrSize);

extern const JudgeOpcode g_MdlJudgeOpcodes[];
extern const int32_t g_MdlJudgeOpcodeCount;

// The row describing the instruction, or null for a kind or operator code the table lacks.
const JudgeOpcode* MdlFindJudgeOpcode(uint16_t kind, uint16_t value);
// The operator code of an operator token ("==" 1 ... "<=" 9), 0 for any other text.
int32_t MdlLookupJudgeOperator(const char* token);

// ---- Limits ----
// Values a Judge may keep pending at once: the evaluator's stack has room for 256 and a Judge
// may be evaluated inside another evaluation, so 128 pending values fail the check.
constexpr int32_t kMdlJudgeMaxPending = 127;
// Parentheses nested deeper than this drop the Judge, so the compiler's recursion is bounded
// whatever the file holds. The same number as the pending-value limit: a group deeper than
// that can only be redundant parentheses.
constexpr int32_t kMdlJudgeMaxNesting = 127;
// Code that could never be laid out: links into the image hold offsets below 2^27.
constexpr uint64_t kMdlJudgeMaxCodeBytes = uint64_t{1} << 27;

// ---- Token scanner of rule values ----
enum MdlRuleTokenClass : int32_t {
  kMdlTokenOther = 0,     // any other single byte, or the empty token at the end of the text
  kMdlTokenName = 1,      // a run of keyword-class bytes
  kMdlTokenNumber = 2,    // a run of digits not followed by a keyword-class byte
  kMdlTokenOperator = 3,  // a run of = ! & | > <
  kMdlTokenBrace = 4,     // one of ( ) { }
};

// A token has room for 143 characters. A longer run is consumed whole and kept cut to its
// first 143 characters; the readers drop a statement holding one, since a cut number or name
// would stand for another ("0...07" cut to its zeros is 0).
constexpr int32_t kMdlRuleTokenChars = 143;
struct MdlRuleToken {
  char text[kMdlRuleTokenChars + 1];
  uint32_t length;  // bytes of the whole run: above kMdlRuleTokenChars the text was cut
};

// The bytes a Judge operator is made of.
inline bool MdlIsJudgeOperatorByte(uint8_t byte) {
  return byte == '=' || byte == '!' || byte == '&' || byte == '|' || byte == '>' || byte == '<';
}

// Where the next token of the value lies: blanks and line ends from the cursor are passed
// over, the token is [start, end) of the text, of the class MdlScanRuleToken gives it. At the
// end of the text start == end. Neither the text nor the cursor changes.
struct MdlRuleSpan {
  int32_t tokenClass;
  uint32_t start;
  uint32_t end;
};
// Always inlined, so the span stays in registers: returned from a call it went through the
// stack as two 4-byte stores read back as one 8-byte load, which waits for both at every token.
[[gnu::always_inline]] inline MdlRuleSpan MdlFindRuleToken(const MdlTextBuffer* value) {
  const char* text = value->text;
  uint32_t pos = value->cursor;
  while (text[pos] != 0 && MdlIsSpace(static_cast<uint8_t>(text[pos]))) ++pos;
  uint8_t first = static_cast<uint8_t>(text[pos]);
  if (first == 0) return {kMdlTokenOther, pos, pos};
  int32_t tokenClass;
  uint32_t end = pos;
  if (MdlHasClass(first, kMdlClassKeyword)) {
    // Digits are keyword-class bytes, so one scan tells a number (MdlIsNumberToken: a digit run
    // no other keyword-class byte follows) from a name, which runs on from where the digits end.
    while (MdlHasClass(static_cast<uint8_t>(text[end]), kMdlClassDigit)) ++end;
    if (end != pos && !MdlHasClass(static_cast<uint8_t>(text[end]), kMdlClassKeyword)) {
      tokenClass = kMdlTokenNumber;
    } else {
      tokenClass = kMdlTokenName;
      // The text's bytes before its length are read by the run; its terminator ends it
      // (a buffer whose length says less is read on byte by byte).
      uint32_t held = value->length <= value->capacity ? value->length : 0;
      if (end < held) end += MdlKeywordRunLength(text + end, held - end);
      while (MdlHasClass(static_cast<uint8_t>(text[end]), kMdlClassKeyword)) ++end;
    }
  } else if (first == '(' || first == ')' || first == '{' || first == '}') {
    tokenClass = kMdlTokenBrace;
    end = pos + 1;
  } else if (MdlIsJudgeOperatorByte(first)) {
    tokenClass = kMdlTokenOperator;
    while (MdlIsJudgeOperatorByte(static_cast<uint8_t>(text[end]))) ++end;
  } else {
    tokenClass = kMdlTokenOther;
    end = pos + 1;
  }
  return {tokenClass, pos, end};
}
// Reads the next token of the value from its cursor, overwriting the consumed bytes by blanks.
// Returns its class; at the end of the text the token is empty, class 0, cursor unchanged.
int32_t MdlScanRuleToken(MdlTextBuffer* value, MdlRuleToken* token);
// 1 when the text starts with a digit and its digits end the text or are followed by a byte
// that is not of the keyword class, else 0.
int32_t MdlIsNumberToken(const char* text);

// ---- Block references ----
// Reference kind values of MdlParseBlockRef.
constexpr uint32_t kMdlRefJudge = 0x10000;
constexpr uint32_t kMdlRefItem = 0x20000;
constexpr uint32_t kMdlRefAction = 0x30000;
constexpr uint32_t kMdlRefTransact = 0x40000;
constexpr uint32_t kMdlRefAlert = 0x50000;
constexpr uint32_t kMdlRefAlertAction = 0x60000;
constexpr uint32_t kMdlRefName = 0x70000;
constexpr uint32_t kMdlRefKindMask = 0x70000;

// The block kind (MdlBlockKind) a reference token's prefix names; -1 for "NULL" and for a
// token without a prefix (a name). `isName` tells the two apart.
int32_t MdlBlockRefKind(const char* token, bool* isName);
// What a use site expecting a block of the kind stores for the token: the whole reference
// value for a reference of that kind, the number registered for a name in that kind's list
// (0 when none yet), 0 for "NULL" and for a reference of another kind.
uint64_t MdlResolveBlockRef(const ModelParseState* state, const char* token, int32_t kind);
// The same for a token of `length` bytes that a terminator ends (a reader that knows where its
// token ends saves measuring it).
uint64_t MdlResolveBlockRefBytes(const ModelParseState* state, const char* token, size_t length,
                                 int32_t kind);

// ---- Judges ----
// The first Judge block whose number equals the number (compared as 16 bits, as the image
// builder compares them), or null.
RuleBlock* MdlFindJudgeByNumber(const ModelParseState* state, int32_t number);
// The Judge block of the number the Judge name list registers for the name, or null.
RuleBlock* MdlFindJudgeByName(const ModelParseState* state, const char* name);

// Compiles the value from its start into a new program ending with the end instruction
// (MdlFree it); its byte size goes to *codeSize when given. Null when the condition does not
// compile (an unknown name, a token longer than its room, a group never closed or nested too
// deep, a stray `)`, an operator without its right operand at the end, code too large) or
// memory runs out; *failure (when given) then says why (MdlDropReason). The program is not
// checked.
JudgeCode* MdlCompileJudge(const ModelParseState* state, MdlTextBuffer* value,
                           uint32_t* codeSize, int32_t* failure = nullptr);
// 1 when the program's stack use is sound: never 128 pending values, every operator with two
// values below it, exactly one value at the end instruction, only instructions of a finished
// program. 0 otherwise, for null, and when no end instruction lies within codeSize bytes.
int32_t MdlCheckJudgeCode(const JudgeCode* code, uint32_t codeSize);

// The capacity increased by whole steps until it holds `needed`; the capacity itself when it
// already does. A step of 0 gives `needed`.
uint64_t MdlGrowCapacity(uint64_t needed, uint64_t capacity, uint64_t step);
