// Languages and text conversion: the table of the nineteen user-interface languages with the
// lookups between language numbers (vdmLanguageID), two-letter codes, Windows language ids
// and help-file names; the ANSI/wide conversions of the system code page; the shell-process
// test. Owns the language table, which nothing may write. Never leaves a converted text
// unterminated or longer than the output it was given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// One language of the user interface. The table ends with a row of numbers 0xFFFF and a null
// code; lookups take the first match.
struct LanguageEntry {
  uint16_t number;         // vdmLanguageID
  uint16_t primaryLangId;  // Windows primary language id
  uint16_t subLangId;      // Windows sublanguage id; 0 = any
  const WCHAR* code;       // two letters: ini language sections, resource DLL, help files
};

constexpr uint16_t kEnvLanguageDefault = 1;    // "us"
constexpr uint16_t kEnvLanguageNone = 0xFFFF;  // no row (also the end row's numbers)
constexpr int kEnvLanguageCount = 19;

// The table: kEnvLanguageCount rows and the end row.
const LanguageEntry* EnvGetLanguageTable();

// The code of the row of the context's vdmLanguageID (16-bit compare); "us" when none.
const WCHAR* EnvGetLanguageCode(DriverContext* ctx);
const WCHAR* EnvGetContextLanguageCode(DriverContext* ctx);
// The number of the first row whose code equals code without case; 1 for null or unlisted.
uint16_t EnvFindLanguageByCode(const WCHAR* code);
// The table's own code for code (without case); "us" for null or unlisted.
const WCHAR* EnvNormalizeLanguageCode(const WCHAR* code);
// The language of the two characters before the extension's '.' of a file name; 1 / "us"
// for null, for a name without two characters there and for an unlisted code.
uint16_t EnvLanguageOfFileName(const WCHAR* fileName);
const WCHAR* EnvLanguageCodeOfFileName(const WCHAR* fileName);
// Language of the driver's help file (DRIVER_INFO_3W pHelpFile); 1 / "us" when unreadable.
uint16_t EnvGetDriverHelpLanguage(DriverContext* ctx);
const WCHAR* EnvGetDriverHelpLanguageCode(DriverContext* ctx);
// Language of the printer-data help file name "HelpFileName"; 1 / "us" when unreadable.
uint16_t EnvGetPrinterHelpLanguage(DriverContext* ctx);
const WCHAR* EnvGetPrinterHelpLanguageCode(DriverContext* ctx);
// EnvGetLanguageOfLcid(GetUserDefaultLCID()).
uint16_t EnvGetUserDefaultLanguage();
// EnvFindLanguageByLangId(bits 0-9, bits 10-15 of the LCID's low word).
uint16_t EnvGetLanguageOfLcid(LCID lcid);
// The first row whose primary id matches and, for a non-zero sublanguage, whose sublanguage
// is the same (a row with sublanguage 0 matches only sublanguage 0); 0xFFFF when none.
uint16_t EnvFindLanguageByLangId(uint16_t primaryLangId, uint16_t subLangId);
// The primary id (low 8 bits) of the row numbered by the low 8 bits of number; subLangId (when
// given) gets the row's sublanguage. 0 when no row has the number.
uint16_t EnvGetLangIdOfLanguage(uint32_t number, uint16_t* subLangId);
uint16_t EnvGetPrimaryLangId(uint32_t number);
// 1 when a row has the number (16-bit compare).
int EnvIsLanguageInTable(uint32_t number);

// ANSI (system code page) to wide. length is the number of characters to produce, terminator
// included; length < 1 means the whole source with its terminator. Never writes more than
// capacity characters and always terminates within min(length, capacity); reads no more than
// min(length, capacity) source bytes, so a fixed-size field needs no terminator. Returns output
// (null for a null output or zero capacity; a null source gives an empty text).
WCHAR* EnvAnsiToWide(WCHAR* output, size_t capacity, const char* ansi, int length);
// Wide to ANSI (system code page). length is the number of output bytes to use, terminator
// included; length < 1 means the whole text. The used bytes are zero-filled first; whole
// characters are converted and the output is always terminated within min(length, capacity)
// (a text that does not fit is cut at a character boundary). Returns output.
char* EnvWideToAnsi(char* output, size_t capacity, const WCHAR* wide, int length);

// 1 when the process's main module is explorer.exe in the Windows directory.
int EnvIsExplorerProcess();
