// The PJL vocabulary of the settings session: the line syntax "@PJL SET name = value \r\n",
// the lookup of the 51 variables of the option-rule table and the static data that ties them
// together (required variables, slot map, FORCEFEED, punch and booklet code pairs).
#pragma once

#include <cstdint>

#include "common/model/mdl_option_rules.h"

struct DriverContext;
struct ExcSession;

// Name and value buffers hold this many characters and a NUL; a longer token is refused.
constexpr int32_t kExcTokenChars = 271;
constexpr int32_t kExcTokenBuffer = kExcTokenChars + 1;

// ---- Line syntax (exc_pjl_syntax.cpp) ----

// Parses one line: bytes consumed (leading blanks included), 0 at the end of the text, -1 on a
// syntax error or a token longer than kExcTokenChars. name and value need kExcTokenBuffer
// bytes each. A null text is the end of the text.
int32_t ExcParseSetLine(const char* text, char* name, char* value);
// Copies the run of bytes up to NUL, blank, CR or LF: its length, or -1 (nothing copied but
// an empty string) when it is longer than kExcTokenChars.
int32_t ExcCopyToken(const char* text, char* out);
// Parses the lines of text until one names `name` and leaves its value in value (empty when
// no line names it; a malformed line ends the search). The offset of that line (where its
// leading blanks start), or -1 when no line names it.
int32_t ExcFindLineValue(const char* text, const char* name, char* value);
// Decimal text to a number, overflow-checked: optional sign ('+' or '-'), then at least one
// digit and nothing else, within int32. 1 and the value, or 0 (value untouched).
int ExcParseDecimal(const char* text, int32_t* value);

// ---- Variables (exc_pjl_vars.cpp) ----

// The first row named `name` (or, nameless, with an entry of that name); null unless its kind
// mask shares a bit with kind_mask and, for a printer option with a row condition, that
// condition holds under the mapped matcher on the session's context.
const PjlVariable* ExcFindVariable(ExcSession* session, const char* name, uint64_t kind_mask);
// The same by setting item id (723 PUNCHHOLE, 724 BOOKLET; 0 is FORCEFEED).
const PjlVariable* ExcFindVariableById(DriverContext* ctx, uint32_t id, uint64_t kind_mask);
// The slot a set slot is spoken for by (61 -> 119); 0 when unmapped.
uint32_t ExcMapSlotId(uint32_t id);

// ---- Static data ----

// The variables a base must set: APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY.
inline constexpr uint32_t kExcRequiredIds[] = {8, 7, 46, 13};

struct ExcForceFeedRecord {
  const char* values[3];  // SEF, LEF, ALL: the rule index is the position
  const char* name;
  uint32_t slotIds[2];    // vdmFuncSelectStaple, vdmFuncSelectPunch
};
inline constexpr ExcForceFeedRecord kExcForceFeed = {{"SEF", "LEF", "ALL"}, "FORCEFEED", {63, 62}};

// {PJL value of PUNCHHOLE or BOOKLET, code base of vdmPunchType or vdmDuplexType}.
struct ExcCodePair {
  int32_t value;
  int32_t codeBase;
};
inline constexpr ExcCodePair kExcPunchPairs[] = {{1, 1}, {2, 1}, {3, 17}, {4, 33}, {5, 49}, {6, 66}};
inline constexpr ExcCodePair kExcBookletPairs[] = {{0, 1}, {1, 17}, {2, 20}};

// Item ids the engine names.
constexpr uint32_t kExcIdFuncSelectSort = 61;
constexpr uint32_t kExcIdFuncSelectPunch = 62;
constexpr uint32_t kExcIdFuncSelectStaple = 63;
constexpr uint32_t kExcIdSortType = 119;
constexpr uint32_t kExcIdPunchType = 120;
constexpr uint32_t kExcIdDuplexType = 94;
