// Languages and text conversion: the language table and the lookups over it, the help-file
// languages, and the ANSI/wide conversions of the machine's code page. Owns the constant
// language table. Never writes a converted text past the output it was given, and never
// leaves it unterminated.
#include "common/store/env_lang.h"

#include <algorithm>
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/store/env_identity.h"
#include "common/store/env_paths.h"
#include "vxp/module.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

// In lookup order: the first match wins. Russian (15) is listed after Korean (18), and the
// Chinese rows are the only ones that need their sublanguage.
const LanguageEntry kLanguages[kEnvLanguageCount + 1] = {
    {0, 0x11, 0, u"jp"},  {1, 0x09, 0, u"us"},  {2, 0x05, 0, u"cz"},  {3, 0x06, 0, u"dn"},
    {4, 0x07, 0, u"gm"},  {5, 0x0A, 0, u"sp"},  {6, 0x0C, 0, u"fr"},  {7, 0x10, 0, u"it"},
    {8, 0x0E, 0, u"hn"},  {9, 0x13, 0, u"dt"},  {10, 0x14, 0, u"nw"}, {11, 0x15, 0, u"pl"},
    {12, 0x16, 0, u"pr"}, {13, 0x0B, 0, u"fn"}, {14, 0x1D, 0, u"sw"}, {16, 0x04, 2, u"cs"},
    {17, 0x04, 1, u"ct"}, {18, 0x12, 0, u"kr"}, {15, 0x19, 0, u"ru"},
    {kEnvLanguageNone, kEnvLanguageNone, kEnvLanguageNone, nullptr},
};

constexpr const WCHAR* kDefaultCode = u"us";

const LanguageEntry* RowOfNumber(uint16_t number) {
  for (const LanguageEntry* row = kLanguages; row->code; ++row)
    if (row->number == number) return row;
  return nullptr;
}

const LanguageEntry* RowOfCode(const WCHAR* code) {
  if (!code) return nullptr;
  for (const LanguageEntry* row = kLanguages; row->code; ++row)
    if (lstrcmpiW(row->code, code) == 0) return row;
  return nullptr;
}

// The two characters before the '.' of the file name's extension, as a code; false when the
// name has no '.' or fewer than two characters before it.
bool CodeOfFileName(const WCHAR* fileName, WCHAR (&code)[3]) {
  if (!fileName) return false;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = fileName; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\') dot = nullptr;  // a dot of a folder name is not the extension's
  }
  if (!dot || dot - fileName < 2 || dot[-1] == u'\\' || dot[-2] == u'\\') return false;
  code[0] = dot[-2];
  code[1] = dot[-1];
  code[2] = 0;
  return true;
}

size_t Len(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

}  // namespace

const LanguageEntry* EnvGetLanguageTable() { return kLanguages; }

const WCHAR* EnvGetLanguageCode(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return kDefaultCode;
  uint16_t number = static_cast<uint16_t>(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr));
  const LanguageEntry* row = RowOfNumber(number);
  return row ? row->code : kDefaultCode;
}

const WCHAR* EnvGetContextLanguageCode(DriverContext* ctx) { return EnvGetLanguageCode(ctx); }

uint16_t EnvFindLanguageByCode(const WCHAR* code) {
  const LanguageEntry* row = RowOfCode(code);
  return row ? row->number : kEnvLanguageDefault;
}

const WCHAR* EnvNormalizeLanguageCode(const WCHAR* code) {
  const LanguageEntry* row = RowOfCode(code);
  return row ? row->code : kDefaultCode;
}

uint16_t EnvLanguageOfFileName(const WCHAR* fileName) {
  WCHAR code[3];
  if (!CodeOfFileName(fileName, code)) return kEnvLanguageDefault;
  return EnvFindLanguageByCode(code);
}

const WCHAR* EnvLanguageCodeOfFileName(const WCHAR* fileName) {
  WCHAR code[3];
  if (!CodeOfFileName(fileName, code)) return kDefaultCode;
  return EnvNormalizeLanguageCode(code);
}

// The help-file names are read into the context's scratch text, as every caller of these
// expects the scratch text to be free for it afterwards.
uint16_t EnvGetDriverHelpLanguage(DriverContext* ctx) {
  if (!ctx || !ctx->work) return kEnvLanguageDefault;
  WCHAR* name = ctx->work->scratchText;
  if (!EnvGetHelpFileNamePart(nullptr, name, kWorkScratchChars, ctx)) return kEnvLanguageDefault;
  return EnvLanguageOfFileName(name);
}

const WCHAR* EnvGetDriverHelpLanguageCode(DriverContext* ctx) {
  if (!ctx || !ctx->work) return kDefaultCode;
  WCHAR* name = ctx->work->scratchText;
  if (!EnvGetHelpFileNamePart(nullptr, name, kWorkScratchChars, ctx)) return kDefaultCode;
  return EnvLanguageCodeOfFileName(name);
}

uint16_t EnvGetPrinterHelpLanguage(DriverContext* ctx) {
  if (!ctx || !ctx->work) return kEnvLanguageDefault;
  WCHAR* name = ctx->work->scratchText;
  if (!EnvReadHelpFileName(name, sizeof ctx->work->scratchText, ctx)) return kEnvLanguageDefault;
  return EnvLanguageOfFileName(name);
}

const WCHAR* EnvGetPrinterHelpLanguageCode(DriverContext* ctx) {
  if (!ctx || !ctx->work) return kDefaultCode;
  WCHAR* name = ctx->work->scratchText;
  if (!EnvReadHelpFileName(name, sizeof ctx->work->scratchText, ctx)) return kDefaultCode;
  return EnvLanguageCodeOfFileName(name);
}

uint16_t EnvGetUserDefaultLanguage() { return EnvGetLanguageOfLcid(GetUserDefaultLCID()); }

uint16_t EnvGetLanguageOfLcid(LCID lcid) {
  uint16_t langId = static_cast<uint16_t>(lcid & 0xFFFF);
  return EnvFindLanguageByLangId(langId & 0x3FF, langId >> 10);
}

uint16_t EnvFindLanguageByLangId(uint16_t primaryLangId, uint16_t subLangId) {
  for (const LanguageEntry* row = kLanguages; row->code; ++row) {
    if (row->primaryLangId != primaryLangId) continue;
    // A given sublanguage must be named by the row; so German (Germany), sublanguage 1,
    // finds no row while German with sublanguage 0 does.
    if (subLangId != 0 && (row->subLangId == 0 || row->subLangId != subLangId)) continue;
    return row->number;
  }
  return kEnvLanguageNone;
}

uint16_t EnvGetLangIdOfLanguage(uint32_t number, uint16_t* subLangId) {
  if (subLangId) *subLangId = 0;
  const LanguageEntry* row = RowOfNumber(static_cast<uint16_t>(number & 0xFF));
  if (!row) return 0;
  if (subLangId) *subLangId = row->subLangId;
  return row->primaryLangId & 0xFF;
}

uint16_t EnvGetPrimaryLangId(uint32_t number) { return EnvGetLangIdOfLanguage(number, nullptr); }

int EnvIsLanguageInTable(uint32_t number) {
  return RowOfNumber(static_cast<uint16_t>(number)) ? 1 : 0;
}

WCHAR* EnvAnsiToWide(WCHAR* output, size_t capacity, const char* ansi, int length) {
  if (!output || capacity == 0) return output;
  output[0] = 0;
  if (!ansi) return output;
  // One ANSI byte never gives more than one wide character, so no more source bytes than the
  // output can hold are ever needed: the scan stops there, and a source without a terminator
  // (a fixed-size field) is not read past its size.
  size_t bound = length < 1 ? capacity : std::min(capacity, static_cast<size_t>(length));
  size_t source_bytes = strnlen(ansi, bound);
  if (source_bytes < bound) ++source_bytes;  // the terminator is converted too
  size_t chars = length < 1 ? source_bytes : static_cast<size_t>(length);
  if (chars > capacity) chars = capacity;
  if (chars > 0x7FFFFFFFu / 2) chars = 0x7FFFFFFFu / 2;
  ULONG written = 0;
  RtlMultiByteToUnicodeN(output, static_cast<ULONG>(chars * 2), &written, ansi,
                         static_cast<ULONG>(source_bytes));
  size_t end = written / 2;
  output[end < chars ? end : chars - 1] = 0;
  output[chars - 1] = 0;
  return output;
}

// The text converts into at most the used bytes less one, so a DBCS text that needs more
// bytes than it has characters is cut at a character boundary and still terminated.
char* EnvWideToAnsi(char* output, size_t capacity, const WCHAR* wide, int length) {
  if (!output || capacity == 0) return output;
  size_t bytes = length < 1 ? capacity : static_cast<size_t>(length);
  if (bytes > capacity) bytes = capacity;
  if (bytes > 0x7FFFFFFFu) bytes = 0x7FFFFFFFu;
  for (size_t i = 0; i < bytes; ++i) output[i] = 0;
  if (!wide || bytes < 2) return output;
  size_t chars = Len(wide);
  if (chars == 0) return output;  // an empty text (a string the module lacks) is the fill alone
  if (chars > 0x7FFFFFFFu / 2) chars = 0x7FFFFFFFu / 2;
  ULONG written = 0;
  RtlUnicodeToMultiByteN(output, static_cast<ULONG>(bytes - 1), &written, wide,
                         static_cast<ULONG>(chars * 2));
  return output;
}

int EnvIsExplorerProcess() {
  WCHAR module[kWorkPathChars] = {};
  WCHAR explorer[kWorkPathChars] = {};
  DWORD n = GetModuleFileNameW(nullptr, module, kWorkPathChars - 1);
  if (n == 0 || n >= kWorkPathChars - 1) return 0;
  EnvMakeWindowsDirPath(explorer, kWorkPathChars, u"explorer.exe");
  if (!explorer[0]) return 0;
  return lstrcmpiW(module, explorer) == 0 ? 1 : 0;
}
