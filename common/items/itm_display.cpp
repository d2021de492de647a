// The display text of an item's value as the controls show it: list options through the
// display table and their resource strings, Boolean states, numbers (lengths in the user's
// unit) with the feature's unit text, texts (with or without a feature), and the stamp kind
// and stamp names. Owns the display table. Never writes past the caller's capacity and always
// leaves the text terminated; reads the model's records only through byte copies, since a
// relocated image does not keep them aligned.
#include <cstddef>
#include <cstring>

#include "common/items/itm_chars.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"

// Shown value of a list option (a radio or check control) -> the resource string of its label,
// where the option's own id is not a string id. Applied in order; every pair that matches
// replaces the value. Ended by a row whose control is 0.
const ItmControlLabel ItmControlLabelTable[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},
    {2447, 1018},  {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},
    {2857, 1144},  {2122, 60401}, {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},
    {2565, 60405}, {2883, 13014}, {2131, 60407}, {2132, 60405}, {2026, 13479}, {2027, 13480},
    {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468}, {3087, 13469}, {3088, 13470},
    {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471}, {2674, 13473},
    {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376},
    {3217, 13644}, {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649},
    {3224, 13650}, {3226, 13651}, {3228, 13652}, {0, 0},
};
static_assert(sizeof ItmControlLabelTable / sizeof ItmControlLabelTable[0] == 58);

namespace {

// Feature types by the low byte of the type word.
constexpr uint32_t kTypePickOne = 1;
constexpr uint32_t kTypePickMany = 2;
constexpr uint32_t kTypeBoolean = 4;
constexpr uint32_t kTypeNumeric = 8;
constexpr uint32_t kTypeString = 16;

// Item types stored as bytes rather than a number: their value reads as an address.
bool IsStoredBlock(const SettingItem* row) {
  const uint32_t type = ItmDescType(row->descriptor);
  return type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock;
}

// Resource strings of the display.
constexpr UINT kStrBooleanOn = 370;
constexpr UINT kStrBooleanOff = 371;
constexpr UINT kStrNoStamp = 96;

// Stamp name edits by stamp kind: text, image, combined.
constexpr uint16_t kCtlStampText = 2310;
constexpr uint16_t kCtlStampImage = 2339;
constexpr uint16_t kCtlStampCombined = 2584;

uint16_t NodeType(const FeatureNode* node) {
  uint16_t type;
  memcpy(&type, reinterpret_cast<const uint8_t*>(node) + offsetof(FeatureNode, uiType),
         sizeof type);
  return type;
}

// The first number of a Numeric feature's value record: the string id of its unit.
UINT NodeUnitStringId(const FeatureNode* node) {
  const uint8_t* record;
  memcpy(&record, reinterpret_cast<const uint8_t*>(node) + offsetof(FeatureNode, options),
         sizeof record);
  if (!record) return 0;
  uint16_t id;
  memcpy(&id, record + offsetof(NumericValueRecord, unitStringId), sizeof id);
  return id;
}

void FormatNumber(WCHAR* buffer, size_t cap, uint64_t value) {
  VxpFormatW(buffer, cap, u"%d", static_cast<int>(static_cast<int32_t>(value)));
}

void FormatNumeric(DriverContext* ctx, const FeatureNode* node, const SettingItem* row,
                   uint64_t value, WCHAR* buffer, size_t cap) {
  if (row && (row->notifyFlags & kItmNotifyLength)) {
    int32_t length = ItmGetDisplayLength(ctx, 0, static_cast<int32_t>(value));
    if (ItmIsMetricDisplay(ctx)) {
      VxpFormatW(buffer, cap, u"%ld.%01d", static_cast<long>(length / 10),
                 static_cast<int>(length % 10));
    } else {
      VxpFormatW(buffer, cap, u"%ld.%02d", static_cast<long>(length / 100),
                 static_cast<int>(length % 100));
    }
  } else {
    FormatNumber(buffer, cap, value);
  }
  if (ItmUsesDecimalComma(ctx)) UiSetDecimalComma(buffer);
  size_t used = VxpWcsNLen(buffer, cap);
  if (used + 1 < cap) {
    UiLoadString(ctx, NodeUnitStringId(node), buffer + used, static_cast<int>(cap - used), 0);
  }
}

void FormatOther(DriverContext* ctx, const SettingItem* row, uint64_t value, WCHAR* buffer,
                 size_t cap) {
  if (!row) {
    FormatNumber(buffer, cap, value);
    return;
  }
  // A text item's value is the address of its storage, which must never reach the user.
  if (IsStoredBlock(row)) {
    ItmGetItemText(ctx, row, buffer, static_cast<int>(cap));
    return;
  }
  if (row->id == kItmId_vdmWmKind) {
    switch (value) {
      case 1:
        VxpWcsCopy(buffer, cap, u"文字ｽﾀﾝﾌﾟ");
        break;
      case 2:
        VxpWcsCopy(buffer, cap, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ");
        break;
      case 3:
        VxpWcsCopy(buffer, cap, u"合成");
        break;
      default:
        UiLoadString(ctx, kStrNoStamp, buffer, static_cast<int>(cap), 0);
        break;
    }
    return;
  }
  if (row->id == kItmId_vdmWmID) {
    uint16_t control = 0;
    switch (ItmGetShownValue(ctx, kItmId_vdmWmKind, nullptr)) {
      case 1:
        control = kCtlStampText;
        break;
      case 2:
        control = kCtlStampImage;
        break;
      case 3:
        control = kCtlStampCombined;
        break;
      default:
        break;
    }
    if (control) {
      ItmGetTextByControlId(ctx, control, buffer, static_cast<int>(cap));
    } else {
      UiLoadString(ctx, kStrNoStamp, buffer, static_cast<int>(cap), 0);
    }
    return;
  }
  FormatNumber(buffer, cap, value);
}

}  // namespace

uint32_t ItmMapDisplayString(uint32_t shown) {
  for (const ItmControlLabel* pair = ItmControlLabelTable; pair->control != 0; ++pair) {
    if (pair->control == shown) shown = pair->stringId;
  }
  return shown;
}

int ItmFormatValueText(DriverContext* ctx, uint32_t ui_number, WCHAR* buffer, int capacity) {
  if (!buffer || capacity < 1) return 0;
  buffer[0] = 0;
  if (!ctx) return 0;
  size_t cap = static_cast<size_t>(capacity);
  const FeatureNode* node = MdlGetFeatureByItem(ctx, ui_number);
  SettingItem* row = nullptr;
  uint64_t value = ItmGetShownValueByUiNumber(ctx, ui_number, &row);
  switch (node ? NodeType(node) & 0xFF : 0) {
    case kTypePickOne:
    case kTypePickMany: {
      uint32_t id = ItmMapDisplayString(static_cast<uint32_t>(value));
      UiLoadString(ctx, id, buffer, capacity, 1);
      if (buffer[0] == 0) VxpFormatW(buffer, cap, u"%d is not string-ID", static_cast<int>(id));
      break;
    }
    case kTypeBoolean:
      UiLoadString(ctx, value ? kStrBooleanOn : kStrBooleanOff, buffer, capacity, 0);
      break;
    case kTypeNumeric:
      FormatNumeric(ctx, node, row, value, buffer, cap);
      break;
    case kTypeString:
      ItmGetItemText(ctx, row, buffer, capacity);
      break;
    default:
      FormatOther(ctx, row, value, buffer, cap);
      break;
  }
  buffer[cap - 1] = 0;
  return static_cast<int>(VxpWcsNLen(buffer, cap));
}
