// The watermark command lines of the selected stamp: one table of rows, walked in order, each
// written through the command pair of its item's model feature. Owns the table. Reads the
// stamp's items only; writes nothing but the text.
#include <cstring>

#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "exclude/exc_text.h"

namespace {

constexpr uint32_t kKeyText = 0;      // text stamps
constexpr uint32_t kKeyImage = 1;     // image stamps (any non-zero kind)
constexpr uint32_t kKeyBoth = 16;     // any of the bits 0xF0: every kind
constexpr uint32_t kKeyAnyMask = 0xF0;
constexpr uint32_t kTypeLiteral = 256;

struct ExcWatermarkCommand {
  uint32_t key;
  uint32_t skip;       // rows passed over unless this row's value is on
  uint32_t valueType;  // kPjlType*, kPjlTypeTwoState or kTypeLiteral
  uint32_t item;       // setting item id, or the index of the literal pair
};

constexpr const char* kLiterals[] = {"WMKORDER", "PAPER"};

constexpr ExcWatermarkCommand kRows[] = {
    {kKeyText, 0, kPjlTypeString, kItmId_wdmWmChar},
    {kKeyImage, 0, kPjlTypeString, kItmId_wdmWmImage},
    // Start and end page only while the page range is on.
    {kKeyBoth, 2, kPjlTypeTwoState, kItmId_wdmWmPage},
    {kKeyBoth, 0, kPjlTypeNumeric, kItmId_wdmWmStartPage},
    {kKeyBoth, 0, kPjlTypeNumeric, kItmId_wdmWmEndPage},
    {kKeyBoth, 0, kTypeLiteral, 0},
    {kKeyBoth, 0, kPjlTypeList, kItmId_wdmWmPosi},
    {kKeyBoth, 0, kPjlTypeTwoState, kItmId_wdmWmOpaque},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmDensity},
    {kKeyImage, 0, kPjlTypeNumeric, kItmId_wdmWmFontScale},
    {kKeyText, 0, kPjlTypeList, kItmId_wdmWmEffect},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmAngle},
    {kKeyText, 0, kPjlTypeString, kItmId_wdmWmFontName},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmFontPoint},
    {kKeyText, 0, kPjlTypeList, kItmId_wdmWmFontStyle},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmColorR},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmColorG},
    {kKeyText, 0, kPjlTypeNumeric, kItmId_wdmWmColorB},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 18);

const char* LinkText(uint64_t link) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(link));
}

// Appends s without its last byte (drop_last) or without its first byte, when that byte is a
// double quote: the formatted string value brings its own quotes.
bool AppendTrimmed(ExcText* text, const char* s, bool drop_last) {
  if (s == nullptr || *s == '\0') return true;
  size_t length = std::strlen(s);
  if (drop_last && s[length - 1] == '"') {
    --length;
  } else if (!drop_last && s[0] == '"') {
    ++s;
    --length;
  }
  if (length >= static_cast<size_t>(INT32_MAX)) return false;
  if (ExcTextReserve(text, static_cast<int32_t>(length) + 1) != 0) return false;
  std::memcpy(text->text + text->length, s, length);
  text->length += static_cast<int32_t>(length);
  text->text[text->length] = '\0';
  return true;
}

// Writes the row's line; 1 when a value was written, 0 when the row gave nothing.
int EmitRow(ExcText* text, DriverContext* ctx, const ExcWatermarkCommand& row, uint64_t value) {
  const FeatureNode* node = ExcFindFeatureNode(ctx, row.item, 0);
  if (node == nullptr) return 0;
  ImgFeature f = MdlImgRead<ImgFeature>(node);
  ImgOptionCommand pair{};
  if (f.command != 0) {
    pair = MdlImgRead<ImgOptionCommand>(reinterpret_cast<const void*>(static_cast<uintptr_t>(f.command)));
  }
  int32_t mark = text->length;
  if (!AppendTrimmed(text, LinkText(pair.firstCommand), true) ||
      ExcAppendModelValue(text, ctx, node, value, row.valueType) == 0 ||
      !AppendTrimmed(text, LinkText(pair.secondCommand), false)) {
    text->length = mark;
    if (text->text != nullptr) text->text[mark] = '\0';
    return 0;
  }
  return 1;
}

}  // namespace

int ExcEmitWatermarkLines(ExcText* text, DriverContext* ctx, uint32_t key) {
  if (text == nullptr || ctx == nullptr) return -1;
  int32_t start = text->length;
  constexpr int32_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
  for (int32_t i = 0; i < kRowCount; ++i) {
    const ExcWatermarkCommand& row = kRows[i];
    if (row.key != key && (row.key & kKeyAnyMask) == 0) continue;
    if (row.valueType == kTypeLiteral) {
      // The literal's value counts as 0, but no literal row skips.
      ExcEmitSetLine(text, kLiterals[row.item], kLiterals[row.item + 1]);
      continue;
    }
    uint64_t value = ItmGetShownValue(ctx, row.item, nullptr);
    // A row that wrote nothing skips nothing.
    if (EmitRow(text, ctx, row, value) == 0) continue;
    if (row.skip != 0 && !(row.item == kItmId_wdmWmPage && value != 0)) i += row.skip;
  }
  if (text->length > start) ExcTextAppendChar(text, '\0');
  return 0;
}
