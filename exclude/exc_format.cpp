// Formatting and parsing of session values: from a variable's own list in the option-rule table
// or from the feature node of the model description. Owns nothing. The formatters never write
// beyond the room they are given (they answer the size they need), scale numbers in 64 bits
// with overflow checks, never divide by a zero scale word and never put a byte inside a quoted
// value that could end the quote or the line.
#include <cstdio>
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"
#include "vxp/text.h"

namespace {

// Longest string value we quote (bytes, ANSI); a longer text is refused, never cut.
constexpr int32_t kStringValueBytes = 1024;
// The resolution a margin's model scale is expressed in.
constexpr int64_t kMarginDpi = 1200;

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

// The needed size of s with its NUL; copied only when buffer holds it. An empty or absent text
// is no text (0).
int32_t Deliver(const char* s, int32_t size, char* buffer) {
  if (s == nullptr || *s == '\0') return 0;
  size_t length = std::strlen(s);
  if (length >= static_cast<size_t>(INT32_MAX)) return 0;
  auto needed = static_cast<int32_t>(length + 1);
  if (buffer != nullptr && size >= needed) std::memcpy(buffer, s, length + 1);
  return needed;
}

bool IsOptionKind(uint16_t uiType) {
  MdlOptionKind kind = MdlOptionKindOf(uiType);
  return kind == kMdlKindList || kind == kMdlKindPage || kind == kMdlKindSlot ||
         kind == kMdlKindFontTbl;
}

// Margins are stored in the model's scale at 1200 dpi and written at the output resolution.
bool IsMarginItem(DriverContext* ctx, uint16_t ui_item) {
  const SettingItem* row = ItmFindByUiNumber(ctx, ui_item);
  return row != nullptr && row->textKind == kItmTextMargin;
}

int64_t OutputResolution(DriverContext* ctx) {
  return static_cast<int32_t>(static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmDstResolutionW, nullptr)));
}

// value x num / den in 64 bits; false on overflow or a zero divisor. A non-zero value that
// scales to 0 becomes 1, so a small setting never reads as "off".
bool Scale(int64_t value, int64_t num, int64_t den, int64_t* out) {
  if (value == 0) {
    *out = 0;
    return true;
  }
  int64_t product = 0;
  if (num == 0 || den == 0 || __builtin_mul_overflow(value, num, &product)) return false;
  int64_t result = product / den;
  *out = result == 0 ? 1 : result;
  return true;
}

int32_t FormatModelOption(const ImgFeature& f, uint64_t value, int32_t size, char* buffer) {
  if (!IsOptionKind(f.uiType)) return 0;
  auto wanted = static_cast<uint16_t>(value);
  for (uint64_t at = f.options; at != 0;) {
    ImgOption option = MdlImgRead<ImgOption>(Address<void>(at));
    if (static_cast<uint16_t>(option.optionId) == wanted) {
      return Deliver(Address<char>(option.text), size, buffer);
    }
    at = option.next;
  }
  return 0;
}

int32_t FormatModelBoolean(const ImgFeature& f, uint64_t value, int32_t size, char* buffer) {
  if (MdlOptionKindOf(f.uiType) != kMdlKindBoolean || f.options == 0) return 0;
  ImgBoolean record = MdlImgRead<ImgBoolean>(Address<void>(f.options));
  return Deliver(Address<char>(value != 0 ? record.trueText : record.falseText), size, buffer);
}

int32_t FormatModelNumber(DriverContext* ctx, const ImgFeature& f, uint64_t value, int32_t size,
                          char* buffer) {
  // Without a numeric value record the model gives no scale: the text is "0".
  if (MdlOptionKindOf(f.uiType) != kMdlKindNumeric || f.options == 0) {
    return Deliver("0", size, buffer);
  }
  NumericValueRecord record = MdlImgRead<NumericValueRecord>(Address<void>(f.options));
  int64_t num = record.extra1;  // scale word a
  int64_t den = record.extra2;  // scale word b
  if (record.extra1 != 0 && record.extra2 != 0 && IsMarginItem(ctx, f.uiItem)) {
    num *= OutputResolution(ctx);
    den *= kMarginDpi;
  }
  int64_t scaled = 0;
  if (!Scale(static_cast<int32_t>(static_cast<uint32_t>(value)), num, den, &scaled)) return 0;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(scaled));
  return Deliver(digits, size, buffer);
}

// The ANSI text of a string value: the item's own text when value is the item's storage (wide
// items converted), else the NUL-terminated text at value that the parser handed out. False
// when there is none or it does not fit.
bool StringValueText(DriverContext* ctx, const ImgFeature& f, uint64_t value, char* out) {
  out[0] = '\0';
  if (value == 0) return false;
  SettingItem* row = ItmFindById(ctx, f.itemId);
  if (row != nullptr && ItmGetItemAddress(ctx, row) == Address<uint8_t>(value)) {
    WCHAR wide[kStringValueBytes] = {};
    if (ItmGetItemText(ctx, row, wide, kStringValueBytes) == nullptr) return false;
    if (wide[0] == 0) return true;
    return WideCharToMultiByte(CP_ACP, 0, wide, -1, out, kStringValueBytes, nullptr, nullptr) > 0;
  }
  const char* text = Address<char>(value);
  size_t length = strnlen(text, kStringValueBytes);
  if (length >= static_cast<size_t>(kStringValueBytes)) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

int32_t FormatModelString(DriverContext* ctx, const ImgFeature& f, uint64_t value, int32_t size,
                          char* buffer) {
  char text[kStringValueBytes];
  if (!StringValueText(ctx, f, value, text) || text[0] == '\0' || !ExcIsQuotableText(text)) {
    return 0;
  }
  char quoted[kStringValueBytes + 2];
  std::snprintf(quoted, sizeof quoted, "\"%s\"", text);
  return Deliver(quoted, size, buffer);
}

// 1 when the linked settings agree with the session's set slots (ids without a slot agree).
bool SlotsAgree(const ExcSession* session, const RuleCondition* linked) {
  if (session == nullptr || session->slotSet == nullptr || session->slotValue == nullptr) {
    return true;
  }
  for (const RuleCondition* c = linked; c != nullptr; c = c->next) {
    if (c->itemId == 0 || c->itemId > static_cast<uint32_t>(session->slotCount)) continue;
    uint32_t slot = c->itemId - 1;
    if (session->slotSet[slot] && static_cast<uint32_t>(session->slotValue[slot]) != c->value) {
      return false;
    }
  }
  return true;
}

// The entry an own list or two-state value is written as: the first whose driver value equals
// value, or an off entry, whose linked settings agree with the session. Null when the
// variable's own linked settings disagree or nothing matches.
const PjlValueEntry* FindOwnValueEntry(const PjlVariable* var, uint64_t value,
                                       const ExcSession* session) {
  if (var == nullptr || var->values == nullptr || var->values->entries == nullptr) return nullptr;
  if (!SlotsAgree(session, var->linked)) return nullptr;
  for (uint64_t i = 0; i < var->values->count; ++i) {
    const PjlValueEntry& e = var->values->entries[i];
    bool same = static_cast<uint32_t>(e.driverValue) == static_cast<uint32_t>(value);
    if ((same || (e.flags & kPjlValueOff) != 0) && SlotsAgree(session, e.linked)) return &e;
  }
  return nullptr;
}

int32_t FormatOwnNumber(const PjlVariable* var, uint64_t value, int32_t size, char* buffer,
                        const ExcSession* session) {
  if (!SlotsAgree(session, var->linked)) return 0;
  // The table's numeric rows carry no range record in this layout: the value is written as is.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
  return Deliver(digits, size, buffer);
}

// Formats into the free room of text, growing it once when the formatter asks for more; the
// bytes appended without the NUL the formatter wrote.
template <typename Format>
int32_t AppendFormatted(ExcText* text, Format format) {
  if (text == nullptr) return 0;
  int32_t room = text->text != nullptr ? text->capacity - text->length : 0;
  int32_t needed = format(room, text->text != nullptr ? text->text + text->length : nullptr);
  if (needed <= 0) return 0;
  if (needed > room) {
    if (ExcTextReserve(text, needed) != 0) return 0;
    room = text->capacity - text->length;
    needed = format(room, text->text + text->length);
    if (needed <= 0 || needed > room) return 0;
  }
  text->length += needed;
  if (text->text[text->length - 1] == '\0') --text->length;
  return needed - 1;
}

}  // namespace

int ExcIsQuotableText(const char* text) {
  if (text == nullptr) return 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x20 || *p == 0x7F || *p == '"') return 0;
  }
  return 1;
}

const FeatureNode* ExcFindFeatureNode(DriverContext* ctx, uint32_t item_id, uint32_t base_id) {
  if (ctx == nullptr || ctx->modelImage == nullptr || item_id == 0) return nullptr;
  auto wanted = static_cast<uint16_t>(item_id);
  auto base = static_cast<uint16_t>(base_id);
  const FeatureNode* first = nullptr;
  const FeatureNode* last_base = nullptr;
  for (const FeatureNode* node = ctx->modelImage->header.features; node != nullptr;) {
    ImgFeature f = MdlImgRead<ImgFeature>(node);
    if (f.itemId == wanted) {
      if (first == nullptr) first = node;
      if (f.baseId == base) {
        if (f.command != 0) return node;
        last_base = node;
      }
    }
    node = Address<FeatureNode>(f.next);
  }
  return last_base != nullptr ? last_base : first;
}

int32_t ExcFormatModelValue(DriverContext* ctx, const FeatureNode* node, uint64_t value,
                            uint64_t value_type, int32_t size, char* buffer) {
  if (node == nullptr) return 0;
  ImgFeature f = MdlImgRead<ImgFeature>(node);
  switch (value_type) {
    case kPjlTypeList: return FormatModelOption(f, value, size, buffer);
    case kPjlTypeTwoState: return FormatModelBoolean(f, value, size, buffer);
    case kPjlTypeNumeric: return FormatModelNumber(ctx, f, value, size, buffer);
    case kPjlTypeString: return FormatModelString(ctx, f, value, size, buffer);
    default: return 0;
  }
}

int32_t ExcFormatOwnValue(const PjlVariable* var, uint64_t value, int32_t size, char* buffer,
                          ExcSession* session) {
  if (var == nullptr) return 0;
  switch (var->valueType) {
    case kPjlTypeList:
    case kPjlTypeTwoState: {
      const PjlValueEntry* entry = FindOwnValueEntry(var, value, session);
      return entry != nullptr ? Deliver(entry->pjlName, size, buffer) : 0;
    }
    case kPjlTypeNumeric: return FormatOwnNumber(var, value, size, buffer, session);
    default: return 0;
  }
}

int ExcParseModelValue(DriverContext* ctx, const FeatureNode* node, uint64_t value_type,
                       const char* text, uint64_t* value) {
  if (node == nullptr || text == nullptr || value == nullptr) return -1;
  ImgFeature f = MdlImgRead<ImgFeature>(node);
  switch (value_type) {
    case kPjlTypeList: {
      if (!IsOptionKind(f.uiType)) return -1;
      for (uint64_t at = f.options; at != 0;) {
        ImgOption option = MdlImgRead<ImgOption>(Address<void>(at));
        const char* name = Address<char>(option.text);
        if (name != nullptr && std::strcmp(name, text) == 0) {
          *value = static_cast<uint16_t>(option.optionId);
          return 0;
        }
        at = option.next;
      }
      return -1;
    }
    case kPjlTypeTwoState: {
      if (MdlOptionKindOf(f.uiType) != kMdlKindBoolean || f.options == 0) return -1;
      ImgBoolean record = MdlImgRead<ImgBoolean>(Address<void>(f.options));
      const char* on = Address<char>(record.trueText);
      const char* off = Address<char>(record.falseText);
      if (on != nullptr && std::strcmp(on, text) == 0) {
        *value = 1;
      } else if (off != nullptr && std::strcmp(off, text) == 0) {
        *value = 0;
      } else {
        return -1;
      }
      return 0;
    }
    case kPjlTypeNumeric: {
      int32_t number = 0;
      if (!ExcParseDecimal(text, &number)) return -1;
      if (MdlOptionKindOf(f.uiType) != kMdlKindNumeric || f.options == 0) {
        *value = static_cast<uint64_t>(static_cast<int64_t>(number));
        return 0;
      }
      NumericValueRecord record = MdlImgRead<NumericValueRecord>(Address<void>(f.options));
      int64_t num = record.extra2;  // the inverse of formatting: x b / a
      int64_t den = record.extra1;
      if (record.extra1 != 0 && record.extra2 != 0 && IsMarginItem(ctx, f.uiItem)) {
        num *= kMarginDpi;
        den *= OutputResolution(ctx);
      }
      int64_t scaled = 0;
      if (!Scale(number, num, den, &scaled)) return -1;
      if (scaled < record.minimum || scaled > record.maximum) return -1;
      *value = static_cast<uint64_t>(scaled);
      return 0;
    }
    case kPjlTypeString:
      *value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text));
      return 0;
    default: return -1;
  }
}

int ExcParseOwnValue(DriverContext*, const PjlVariable* var, const char* text, uint64_t* value) {
  if (var == nullptr || text == nullptr || value == nullptr) return -1;
  switch (var->valueType) {
    case kPjlTypeList:
    case kPjlTypeTwoState: {
      if (var->values == nullptr || var->values->entries == nullptr) return -1;
      for (uint64_t i = 0; i < var->values->count; ++i) {
        const PjlValueEntry& e = var->values->entries[i];
        if (e.pjlName != nullptr && std::strcmp(e.pjlName, text) == 0) {
          *value = e.driverValue;
          return 0;
        }
      }
      return -1;
    }
    case kPjlTypeNumeric: {
      int32_t number = 0;
      if (!ExcParseDecimal(text, &number)) return -1;
      *value = static_cast<uint64_t>(static_cast<int64_t>(number));
      return 0;
    }
    default: return -1;
  }
}

// ---- Appending ----

int32_t ExcAppendModelValue(ExcText* text, DriverContext* ctx, const FeatureNode* node,
                            uint64_t value, uint64_t value_type) {
  return AppendFormatted(text, [&](int32_t size, char* buffer) {
    return ExcFormatModelValue(ctx, node, value, value_type, size, buffer);
  });
}

int32_t ExcAppendOwnValue(ExcText* text, const PjlVariable* var, uint64_t value,
                          ExcSession* session) {
  return AppendFormatted(text, [&](int32_t size, char* buffer) {
    return ExcFormatOwnValue(var, value, size, buffer, session);
  });
}

int32_t ExcAppendListValue(ExcText* text, const PjlVariable* var, uint64_t value,
                           ExcSession* session, const PjlValueEntry** entry) {
  const PjlValueEntry* found = FindOwnValueEntry(var, value, session);
  int32_t added = found != nullptr ? AppendFormatted(text, [&](int32_t size, char* buffer) {
    return Deliver(found->pjlName, size, buffer);
  }) : 0;
  if (entry != nullptr) *entry = added > 0 ? found : nullptr;
  return added;
}

int32_t ExcAppendVariableName(ExcText* text, const PjlVariable* var, uint64_t value,
                              ExcSession* session) {
  if (var == nullptr) return 0;
  const char* name = var->name;
  if (name == nullptr) {
    // A nameless row is named by the entry its value is written as.
    const PjlValueEntry* entry = FindOwnValueEntry(var, value, session);
    name = entry != nullptr ? entry->optionName : nullptr;
  }
  return AppendFormatted(text, [&](int32_t size, char* buffer) { return Deliver(name, size, buffer); });
}
