// Character rules. The typed-character rules and the character-set codes are tables; the
// functions only walk them. Authentication texts are read only to see whether they are empty,
// into a local buffer that is wiped before the function returns.
#include "common/items/itm_chars.h"

#include <string.h>

#include "common/items/cap_switches.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "vxp/text.h"

namespace {

// A typed-character rule: the characters refused in every build and those refused only
// without wide characters (their job-header quoting cannot carry them).
struct CharRule {
  int kind;
  const char16_t* refused;
  const char16_t* refusedNarrow;
};

constexpr CharRule kCharRules[] = {
    {kItmCharsName, u"\"", u":"},
    {kItmCharsPlain, u"", u""},
};

bool Contains(const char16_t* set, WCHAR c) {
  for (; *set; ++set) {
    if (*set == c) return true;
  }
  return false;
}

struct CharSetCode {
  UINT charset;
  uint32_t code;
};

constexpr CharSetCode kCharSetCodes[] = {
    {SHIFTJIS_CHARSET, kItmCharSetShiftJis},  {ANSI_CHARSET, kItmCharSetAnsi},
    {EASTEUROPE_CHARSET, kItmCharSetEastEurope}, {GREEK_CHARSET, kItmCharSetGreek},
    {RUSSIAN_CHARSET, kItmCharSetRussian},    {TURKISH_CHARSET, kItmCharSetTurkish},
    {BALTIC_CHARSET, kItmCharSetBaltic},      {GB2312_CHARSET, kItmCharSetGb2312},
    {CHINESEBIG5_CHARSET, kItmCharSetBig5},   {HEBREW_CHARSET, kItmCharSetHebrew},
    {ARABIC_CHARSET, kItmCharSetArabic},      {THAI_CHARSET, kItmCharSetThai},
    {JOHAB_CHARSET, kItmCharSetKorean},       {HANGUL_CHARSET, kItmCharSetKorean},
};

// The longest authentication text item is 193 bytes; a text is only tested for emptiness, so
// a buffer shorter than an item would still answer right.
constexpr int kAuthTextChars = 256;

// 1 when the item's text is not empty.
bool HasText(DriverContext* ctx, uint32_t item_id) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!row) return false;
  int capacity = static_cast<int>(ItmDescSize(row->descriptor));
  if (capacity > kAuthTextChars) capacity = kAuthTextChars;
  WCHAR text[kAuthTextChars] = {};
  bool filled = ItmGetItemText(ctx, row, text, capacity) != nullptr && text[0] != 0;
  explicit_bzero(text, sizeof(text));
  return filled;
}

}  // namespace

int ItmCheckTextChar(WCHAR character, int kind, int wide_chars) {
  const auto c = static_cast<uint16_t>(character);
  for (const CharRule& rule : kCharRules) {
    if (rule.kind != kind) continue;
    const bool printable = c >= 0x20 && c < (wide_chars ? 0x100 : 0x7F);
    if (!printable && c != kItmCharBackspace) return 0;
    if (Contains(rule.refused, c)) return 0;
    if (!wide_chars && Contains(rule.refusedNarrow, c)) return 0;
    return 1;
  }
  return 0;
}

int ItmIsTextCharAllowed(WCHAR character, int kind) {
  return ItmCheckTextChar(character, kind, CapHasBuildFeature(kCapFeatureWideChars));
}

uint32_t ItmGetAuthTextMask(DriverContext* ctx, uint32_t which) {
  if (!ctx || ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, nullptr) == 0) return 0;
  uint32_t mask = 0;
  if ((which & kItmAuthUserName) && HasText(ctx, kItmId_wdmAuthenticationUserName)) {
    mask |= kItmAuthUserName;
  }
  if ((which & kItmAuthPassword) && HasText(ctx, kItmId_wdmAuthenticationPassword)) {
    mask |= kItmAuthPassword;
  }
  if ((which & kItmAuthNetworkKey) &&
      ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, nullptr) != 0 &&
      HasText(ctx, kItmId_wdmAuthenticationNetworkKey)) {
    mask |= kItmAuthNetworkKey;
  }
  return mask;
}

void ItmSetAuthCharSets(DriverContext* ctx, uint32_t which) {
  if (which & kItmAuthUserName) ItmSetCharSetCode(ctx, kItmId_vdmAuthUserNameCharSet);
  if (which & kItmAuthPassword) ItmSetCharSetCode(ctx, kItmId_vdmAuthPasswordCharSet);
}

void ItmSetCharSetCode(DriverContext* ctx, uint32_t item_id) {
  if (!ctx) return;
  ItmSetValue(ctx, item_id, ItmGetAnsiCharSetCode());
}

uint32_t ItmGetAnsiCharSetCode() {
  CHARSETINFO info = {};
  // The code page travels in the pointer argument, as the platform defines for this source.
  auto* src = reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP()));
  if (!TranslateCharsetInfo(src, &info, TCI_SRCCODEPAGE)) return kItmCharSetNone;
  for (const CharSetCode& row : kCharSetCodes) {
    if (row.charset == info.ciCharset) return row.code;
  }
  return kItmCharSetNone;
}

int ItmUsesDecimalComma(const DriverContext* ctx) {
  if (!ctx) return 0;
  const uint64_t language = ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr);
  return language >= 2 && language <= 15 ? 1 : 0;
}
