// Offer rules of shipped presets. Reads the preset file's rule sections only; writes nothing but
// the list entry it adds.
#include "common/store/stg_preset_rules.h"

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/text.h"

namespace {

constexpr DWORD kExpressionChars = 260;
constexpr size_t kExpressionBytes = 522;
constexpr size_t kOptionNameBytes = 128;
constexpr int kDigits = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A term holds when its option's hide Judge holds: the model states the conditions as hide
// Judges of the condition-option feature. An unknown name is 0, also negated.
int TermValue(const char* name, int negated, const FeatureNode* node, DriverContext* ctx) {
  const OptionNameEntry* option = name[0] ? ItmFindOptionByName(name) : nullptr;
  if (!option) return 0;
  const int hidden = MdlIsOptionHidden(node, option->optionId & 0xFFFF, ctx) == 1 ? 1 : 0;
  return negated ? 1 - hidden : hidden;
}

}  // namespace

int32_t StgTokenizeCondition(const char* text, char* name, size_t name_capacity, int* negated,
                             int* and_joiner) {
  if (name && name_capacity) name[0] = 0;
  if (negated) *negated = 0;
  if (and_joiner) *and_joiner = 0;
  if (!text || !name || name_capacity == 0) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (*p == 0) return 0;
  if (*p == '!') {
    if (negated) *negated = 1;
    ++p;
  }
  size_t n = 0;
  bool cut = false;
  for (; *p && !IsBlank(*p) && *p != '|' && *p != '&'; ++p) {
    if (n + 1 < name_capacity) name[n++] = *p;
    else cut = true;
  }
  // A cut name could match another option: it names none.
  name[cut ? 0 : n] = 0;
  while (IsBlank(*p)) ++p;
  if (*p == '|' || *p == '&') {
    if (and_joiner) *and_joiner = *p == '&';
    ++p;
  }
  return static_cast<int32_t>(p - text);
}

int StgEvalConditionExpression(const char* text, const FeatureNode* node, DriverContext* ctx) {
  if (!text) return 1;
  int result = 1;
  bool previous_and = true;
  char name[kOptionNameBytes];
  for (const char* p = text;;) {
    int negated = 0, and_joiner = 0;
    const int32_t used = StgTokenizeCondition(p, name, sizeof name, &negated, &and_joiner);
    if (used <= 0) break;
    p += used;
    // Strictly left to right with a short cut: after a true value joined by '|' the next term
    // is skipped, whatever follows it.
    if (!(result == 1 && !previous_and)) {
      result = TermValue(name, negated, node, ctx);
      if (result == 0 && and_joiner) return 0;
    }
    previous_and = and_joiner != 0;
  }
  return result;
}

int StgEvalPresetCondition(const WCHAR* path, DriverContext* ctx) {
  if (!ctx || !path) return 1;
  const SymbolEntry* symbol = ItmFindSymbolByName("QLX_ConditionOption");
  const FeatureNode* node = symbol ? MdlQueryFeatureByItem(symbol->value, ctx) : nullptr;
  if (!node) return 1;
  int result = 1;
  for (int group = 0; group < kDigits && result == 1; ++group) {
    for (int alt = 0; alt < kDigits; ++alt) {
      WCHAR key[32], value[kExpressionChars] = {};
      VxpFormatW(key, 32, u"ConditionOption%d_%d", group, alt);
      EnvIniGetString(u"condition", key, u"", value, kExpressionChars, path);
      // The group ends at its first missing alternative, with the result it has.
      if (value[0] == 0) break;
      char text[kExpressionBytes];
      EnvWideToAnsi(text, sizeof text, value, 0);
      result = StgEvalConditionExpression(text, node, ctx);
      if (result == 1) break;
    }
  }
  return result;
}

int StgIsPresetEnabledForDriver(const WCHAR* path, DriverContext* ctx) {
  if (!ctx || !path) return 1;
  const WCHAR* driver = EnvGetDriverName(ctx);
  if (!driver || driver[0] == 0) return 1;
  return EnvIniGetInt(u"disable", driver, 0, path) != 0 ? 0 : 1;
}

int StgIsPresetWithoutStamp(const WCHAR* path, DriverContext* ctx) {
  if (!ctx) return 0;
  if (ItmGetShownValue(ctx, kItmId_vdmFunc2SelectTintBlockUI, nullptr) == 0) return 1;
  if (!path) return 0;
  int length = 0;
  const WCHAR* ext = EnvGetFileExtension(path, &length);
  const WCHAR* section = nullptr;
  // File names are case-insensitive on the platform: so is the extension here.
  if (ext && length == 3 && VxpWcsCmpNoCase(ext, u"vsr") == 0)
    section = EnvGetPrinterSectionName(ctx);
  else if (ext && length == 3 && VxpWcsCmpNoCase(ext, u"vsd") == 0)
    section = EnvGetLanguageSectionName(ctx);
  const WCHAR* key = ItmGetName(ctx, kItmId_vdmFuncSelectWaterMark);
  if (!section || !key) return 0;
  return EnvIniGetInt(section, key, 0, path) == 0 ? 1 : 0;
}

int StgCheckListFileStub(const WCHAR*, DriverContext*) { return 1; }

int StgAddPresetEntryIfAllowed(const WCHAR* path, const WCHAR* name, const WCHAR* comment,
                               uint32_t flags, DriverContext* ctx) {
  if (!ctx) return 1;
  if ((flags & kStgOfferCheckRules) &&
      !(StgIsPresetEnabledForDriver(path, ctx) && StgEvalPresetCondition(path, ctx) &&
        StgIsPresetWithoutStamp(path, ctx)))
    return 1;
  // A full list refuses the entry; the caller's answer stays the same either way.
  (void)PgAddPresetEntry(ctx, path, name && name[0] ? name : u"NoName", comment);
  return 1;
}
