// Character rules: which typed characters an edit control accepts, the character-set code
// stored beside a text, the authentication texts' fill state and the decimal comma of the
// display language. Owns the typed-character rule table and the character-set code table.
// Never keeps a copy of an authentication text: a text read to test it is wiped at once.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;

// Kinds of typed-character rule.
enum ItmTextCharKind : int {
  kItmCharsName = 1,   // names and texts that end up in job headers: no '"' (nor ':')
  kItmCharsPlain = 2,  // any printable character
};
constexpr WCHAR kItmCharBackspace = 8;

// Bits of ItmGetAuthTextMask and ItmSetAuthCharSets.
constexpr uint32_t kItmAuthUserName = 1;
constexpr uint32_t kItmAuthPassword = 2;
constexpr uint32_t kItmAuthNetworkKey = 4;

// Character-set codes as the printer knows them (0: none of these).
enum ItmCharSetCode : uint32_t {
  kItmCharSetNone = 0,
  kItmCharSetShiftJis = 1,
  kItmCharSetAnsi = 2,
  kItmCharSetEastEurope = 3,
  kItmCharSetGreek = 4,
  kItmCharSetRussian = 5,
  kItmCharSetTurkish = 6,
  kItmCharSetBaltic = 7,
  kItmCharSetGb2312 = 8,
  kItmCharSetBig5 = 9,
  kItmCharSetHebrew = 10,
  kItmCharSetArabic = 11,
  kItmCharSetThai = 12,
  kItmCharSetKorean = 13,
};

// Whether a typed character is accepted by an edit control of the kind. The build switch of
// wide characters (build feature 2) decides the printable range and the ':' rule.
int ItmIsTextCharAllowed(WCHAR character, int kind);
// The same rule with the switch given, for code that must answer for another build.
int ItmCheckTextChar(WCHAR character, int kind, int wide_chars);

// The bits of `which` (1 user name, 2 password, 4 network key) whose authentication text is
// filled; 0 while authentication is off. The network key counts only in secure mode.
uint32_t ItmGetAuthTextMask(DriverContext* ctx, uint32_t which);
// Stores the ANSI character-set code beside the user name (1) and the password (2).
void ItmSetAuthCharSets(DriverContext* ctx, uint32_t which);
// Stores the character-set code of the ANSI code page in the item.
void ItmSetCharSetCode(DriverContext* ctx, uint32_t item_id);
// The character-set code of the machine's ANSI code page; 0 when it has none.
uint32_t ItmGetAnsiCharSetCode();

// 1 when the display language (vdmLanguageID 2-15) writes decimal commas, else 0.
int ItmUsesDecimalComma(const DriverContext* ctx);
