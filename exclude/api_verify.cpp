// The status verify handlers: the last step of a status set reads the settings back and
// compares them with the caller's record. A 32-bit field equals a setting when it equals the
// stored value cut to 32 bits (one- and two-byte signed settings sign-extended); a colour field
// is compared as i16 with the stored value cut to 16 bits; a text is compared as a C string
// that never runs past its field, terminated or not. Reads only: no setting, no byte of the
// record and no last error is ever written here.
#include "exclude/api_verify.h"

#include <cstdlib>
#include <cstring>

#include "common/items/itm_ids.h"
#include "common/items/itm_units.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"

namespace {

#define K(field) kItmId_##field

constexpr size_t kValue = offsetof(ApiStatusRecord, value);
constexpr size_t kValue2 = offsetof(ApiStatusRecord, value2);
constexpr size_t kValue3 = offsetof(ApiStatusRecord, value3);
constexpr size_t kValue4 = offsetof(ApiStatusRecord, value4);
constexpr size_t kSwitch = offsetof(ApiStatusRecord, switchValue);
constexpr size_t kColorValue = offsetof(ApiColorRecord, values);

constexpr uint32_t kPaperUser = 256;               // dmPaperSize of a user-defined size
constexpr uint32_t kOutPaperPrintSize = 448;       // vdmOutPaperSize of a custom print size
constexpr uint32_t kNupKindFirstSpecial = 0x8001;  // N-up kinds from here carry no line
constexpr uint32_t kInfoBindery = 254;             // driver-information selector of the bindery
constexpr int32_t kInfoBinderyLevel = 12;
constexpr uint32_t kCopyProtectRepeat = 64;  // position: the pattern repeated over the page
constexpr uint32_t kCopyProtectWhite = 255;  // outline word: white background
constexpr uint32_t kCopyProtectOutline = 3;
constexpr uint32_t kFoldingUnchanged = 255;
constexpr uint32_t kMacroNone = 32;  // balance macro 32: none chosen, the first quality entry
constexpr uint32_t kHfTextFormString = 2;
constexpr uint32_t kCapsPrintMacros = 266;
constexpr uint32_t kCapsBalanceMacros = 268;

// Record layouts of the composite items (offsets of the public records).
constexpr size_t kHfFlags = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, flags);
constexpr size_t kHfFontName = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, fontName);
constexpr size_t kHfFontPoint = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, fontPoint);
constexpr size_t kHfText = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, text);
constexpr size_t kHfOrder = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, order);
using CopyProtect = VRAXAPI_COPY_PROTECT_RECORD;
using Chapter = VRAXAPI_CHAPTER_RECORD;
constexpr size_t kInfoSelector = offsetof(VRAXAPI_DRIVER_INFO_RECORD, selector);
constexpr size_t kInfoValue = offsetof(VRAXAPI_DRIVER_INFO_RECORD, u.v.value);
constexpr size_t kPresetNumber = offsetof(VRAXAPI_PRESET_RECORD, presetNumber);

// The switch setting of a status item, 0 when it has none.
uint16_t SwitchFieldOf(uint32_t id) { return ApiFindSwitchField(id, nullptr); }

// The items whose record carries one value at byte 4.
struct PlainRow {
  uint32_t id;
  uint16_t field;
};
constexpr PlainRow kPlainRows[] = {
    {2, K(dmDefaultSource)},
    {3, K(vdmMediaType)},
    {4, K(vdmOutputTrayID)},
    {5, K(dmColor)},
    {6, K(dmOrientation)},
    {9, K(dmCopies)},
    {10, K(vdmPrnMethod)},  // the identity fields of a job type are never read back
    {22, K(vdmExtOutputDirection)},
    {23, K(vdmExtOutputOrderly)},
    {24, K(vdmExtOutputWhitePaper)},
    {25, K(vdmEmulation)},
    {27, K(vdmExtPrintArea)},
    {29, K(vdmActionMarge)},
    {30, K(vdmActionProof)},
    {31, K(vdmActionSecurity)},
    {32, K(vdmActionStored)},
    {33, K(vdmActionOverlay)},
    {38, K(vdmAdjustMode)},
    {45, K(vdmExtOutput2A4Fit)},
    {48, K(vdmExtOutputEMFSpool)},
    {49, K(vdmImagePrint)},
    {52, K(vdmFunc2SelectJobComplete)},
    {53, K(vdmFunc2SelectJobErr)},
    {57, K(vdmPreviewPrint)},
    {69, K(vdmFuncSelectMarginOverlap)},
    {72, K(vdmExtOutput2PaperFace)},
    {73, K(vdmFunc2SelectPageSeparation)},
    {74, K(vdmExtOutput2NearStandard)},
    {76, K(vdmActionPause)},
    {77, K(vdmActionSave)},
    {78, K(vdmActionPrintAndSave)},
    {257, K(vdmAdjustObject)},
    {265, K(vdmColorMatching)},
    {266, K(vdmICMType)},
    {268, K(vdmExtOutputprinterSide)},
};

// The colour items: the setting each i16 of the record stands for (item 43 three of them).
struct ColorRow {
  uint32_t id;
  uint16_t fields[3];
};
constexpr ColorRow kColorRows[] = {
    {39, {K(vdmColorMode)}},
    {40, {K(vdmBrightness)}},
    {41, {K(vdmContrast)}},
    {42, {K(vdmSaturation)}},
    {43, {K(vdmColorBalanceR), K(vdmColorBalanceG), K(vdmColorBalanceB)}},
    {46, {K(vdmQualityFuncColorRevision)}},
    {267, {K(vdmICMIntent)}},
    {269, {K(vdmColorMatchingMode)}},
};

int32_t Answer(bool holds) { return holds ? 1 : -1; }

uint32_t Field(const void* record, size_t offset) { return ApiRecordU32(record, offset); }

uint32_t Stored(DriverContext* ctx, uint16_t item) { return ApiGetStored(ctx, item); }

bool On(DriverContext* ctx, uint16_t item) { return Stored(ctx, item) != 0; }

// The record's field at offset equals the setting.
bool Same(DriverContext* ctx, const void* record, size_t offset, uint16_t item) {
  return Field(record, offset) == Stored(ctx, item);
}

uint32_t Version(const void* record) { return Field(record, 0); }

// The caller's text of `size` bytes at offset equals the setting's text. The caller's text ends
// at its NUL or at the end of its field; a setting longer than the field never matches.
bool SameText(DriverContext* ctx, const void* record, size_t offset, size_t size, uint16_t item) {
  char stored[1024];
  ApiReadItemAnsi(ctx, item, stored, sizeof stored);
  const auto* caller = static_cast<const uint8_t*>(record) + offset;
  for (size_t i = 0; i < size; ++i) {
    if (caller[i] != static_cast<uint8_t>(stored[i])) return false;
    if (caller[i] == 0) return true;
  }
  return stored[size] == '\0';
}

bool HasText(DriverContext* ctx, uint16_t item) {
  char probe[4];
  return ApiReadItemAnsi(ctx, item, probe, sizeof probe) > 0;
}

// The decimal value of a setting's text (0 when it holds no number).
uint32_t TextNumber(DriverContext* ctx, uint16_t item) {
  char text[64];
  ApiReadItemAnsi(ctx, item, text, sizeof text);
  return static_cast<uint32_t>(std::strtol(text, nullptr, 10));
}

// The switch test the switch family starts with: Fail without a switch setting or when the
// function was asked on but is off; Holds when it was asked off (nothing else is compared);
// Continue otherwise.
enum class SwitchTest { kFail, kHolds, kContinue };

SwitchTest TestSwitch(DriverContext* ctx, uint32_t id, const void* record) {
  const uint16_t field = SwitchFieldOf(id);
  if (field == 0) return SwitchTest::kFail;
  if (Field(record, kSwitch) == 0) return SwitchTest::kHolds;
  return On(ctx, field) ? SwitchTest::kContinue : SwitchTest::kFail;
}

// The answer of a switch test that ended the comparison, or 0 to go on.
int32_t SwitchAnswer(SwitchTest test) {
  switch (test) {
    case SwitchTest::kFail:
      return -1;
    case SwitchTest::kHolds:
      return 1;
    case SwitchTest::kContinue:
      return 0;
  }
  return -1;
}

bool CapsPresent(int32_t answer) { return answer != 0 && answer != -1; }

// Items 64 and 65: the cover type each value stands for, then the tray and the outside print.
int32_t VerifyCover(DriverContext* ctx, const void* record, uint16_t switch_field,
                    uint16_t type_field, uint16_t tray_field, const uint32_t* types,
                    uint32_t type_count) {
  const uint32_t value = Field(record, kValue);
  if (value == 0) return Answer(!On(ctx, switch_field));
  if (value >= 1 && value <= type_count && Stored(ctx, type_field) != types[value - 1]) return -1;
  if (!Same(ctx, record, kValue2, tray_field)) return -1;
  if (ApiIsItemUsable(ctx, K(vdmExtOutput2ReverseCoverOutside), 0,
                      kApiUsableHide | kApiUsableGrey) &&
      !Same(ctx, record, kValue3, K(vdmExtOutput2ReverseCoverOutside))) {
    return -1;
  }
  return 1;
}

}  // namespace

int32_t ApiVerifyAlways(DriverContext*, uint32_t, void*, uint8_t*, int32_t) { return 1; }

int32_t ApiVerifyPlain(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  for (const PlainRow& row : kPlainRows) {
    if (row.id == id) return Answer(Same(ctx, record, kValue, row.field));
  }
  return -1;
}

int32_t ApiVerifySwitch(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const int32_t answer = SwitchAnswer(TestSwitch(ctx, id, record));
  return answer != 0 ? answer : 1;
}

int32_t ApiVerifyColor(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  for (const ColorRow& row : kColorRows) {
    if (row.id != id) continue;
    for (size_t i = 0; i < 3 && row.fields[i] != 0; ++i) {
      const uint16_t field = ApiMapAdjustField(ctx, row.fields[i]);
      const auto stored = static_cast<int16_t>(Stored(ctx, field));
      if (ApiRecordI16(record, kColorValue + 2 * i) != stored) return -1;
    }
    return 1;
  }
  return -1;
}

int32_t ApiVerifyPaperSize(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (!Same(ctx, record, kValue, K(dmPaperSize))) return -1;
  if (Field(record, kValue) != kPaperUser) return 1;
  const auto width = static_cast<uint32_t>(
      ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(Field(record, kValue2))));
  const auto length = static_cast<uint32_t>(
      ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(Field(record, kValue3))));
  if (!On(ctx, K(vdmFuncSelectFreeShortOver)) && (!Same(ctx, record, kValue2, K(dmPaperWidth)) ||
                                                  !Same(ctx, record, kValue3, K(dmPaperLength)))) {
    return -1;
  }
  if (width != Stored(ctx, K(vdmPaperFreeSizeWidth)) ||
      length != Stored(ctx, K(vdmPaperFreeSizeLength))) {
    return -1;
  }
  if (Version(record) >= 2 && !Same(ctx, record, kValue4, K(vdmPaperFreeSizeOrient))) return -1;
  return 1;
}

int32_t ApiVerifyOutPaperSize(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (!Same(ctx, record, kValue, K(vdmOutPaperSize))) return -1;
  const uint32_t version = Version(record);
  if (Field(record, kValue) != kOutPaperPrintSize || version < 2) return 1;
  const auto width = static_cast<uint32_t>(ItmGetDisplayLength(ctx, K(vdmPrintFreeSizeWidth), 0));
  const auto length = static_cast<uint32_t>(ItmGetDisplayLength(ctx, K(vdmPrintFreeSizeLength), 0));
  if (Field(record, kValue2) != width || Field(record, kValue3) != length) return -1;
  if (version >= 3 && !Same(ctx, record, kValue4, K(vdmPrintFreeSizeOrient))) return -1;
  return 1;
}

int32_t ApiVerifyScale(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (const int32_t answer = SwitchAnswer(TestSwitch(ctx, id, record))) return answer;
  if (!Same(ctx, record, kValue, K(vdmScaleType))) return -1;
  const uint32_t type = Field(record, kValue);
  // Types 1 and 3 carry a scale (3 one per direction); 0 and 2 are derived from the paper.
  if (type != 1 && type != 3) return 1;
  if (!Same(ctx, record, kValue2, K(vdmScaleH))) return -1;
  if (type == 3 && !Same(ctx, record, kValue3, K(vdmScaleV))) return -1;
  if (Version(record) >= 2 && !Same(ctx, record, kValue4, K(vdmScaleCentering))) return -1;
  return 1;
}

int32_t ApiVerifyCoverSheet(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (const int32_t answer = SwitchAnswer(TestSwitch(ctx, id, record))) return answer;
  const bool cover = id == 12;
  return Answer(Same(ctx, record, kValue, cover ? K(vdmCoverType) : K(vdmMarkPaperType)) &&
                Same(ctx, record, kValue2, cover ? K(vdmCoverInputTray) : K(vdmMPInputTray)));
}

int32_t ApiVerifyNup(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (const int32_t answer = SwitchAnswer(TestSwitch(ctx, id, record))) return answer;
  // The rules may turn the kind asked for into another: only the line is compared.
  if (Version(record) >= 2 && Field(record, kValue) < kNupKindFirstSpecial &&
      !Same(ctx, record, kValue2, K(vdmNUPLine))) {
    return -1;
  }
  return 1;
}

int32_t ApiVerifySort(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (const int32_t answer = SwitchAnswer(TestSwitch(ctx, id, record))) return answer;
  if (Version(record) >= 2 && ApiCapsAnswers(ctx, kApiCapsSeparationCycle) &&
      !Same(ctx, record, kValue2, K(vdmExtOutput2SeparationSheet))) {
    return -1;
  }
  return 1;
}

int32_t ApiVerifyPaperRotation(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t version = Version(record);
  if (version == 1) return Answer(Same(ctx, record, kValue, K(vdmExtOutputPaperRotation)));
  if (version != 2 && version != 3) return 1;  // the set wrote nothing
  constexpr uint32_t kRotationModeRotate = 2;
  if (Field(record, kValue2) == kRotationModeRotate) {
    return Answer(Same(ctx, record, kValue, K(vdmExtOutputPaperRotation)) &&
                  Same(ctx, record, kValue2, K(vdmRotationMode)));
  }
  if (!Same(ctx, record, kValue2, K(vdmRotationMode))) return -1;
  if (version == 3) {
    const uint32_t flags = kApiUsableHide | kApiUsableGrey;
    if (ApiIsItemUsable(ctx, K(vdmNupLayout), 0, flags) &&
        !Same(ctx, record, kValue3, K(vdmNupLayout))) {
      return -1;
    }
    if (ApiIsItemUsable(ctx, K(vdmBookLayout), 0, flags) &&
        !Same(ctx, record, kValue4, K(vdmBookLayout))) {
      return -1;
    }
  }
  return 1;
}

int32_t ApiVerifyTonerPlanes(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  return Answer(Same(ctx, record, kValue, K(vdmPlaneUseCMYKCyan)) &&
                Same(ctx, record, kValue2, K(vdmPlaneUseCMYKMagenta)) &&
                Same(ctx, record, kValue3, K(vdmPlaneUseCMYKYellow)) &&
                Same(ctx, record, kValue4, K(vdmPlaneUseCMYKBlack)));
}

int32_t ApiVerifyHeaderFooter(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  struct Line {
    uint32_t flag;
    uint16_t on;
    uint16_t position;
    uint16_t form;
  };
  constexpr Line kLines[] = {
      {VRAXAPI_HF_DATE, K(vdmHFFuncSelectDate), K(vdmHFDatePosi), K(vdmHFDateForm)},
      {VRAXAPI_HF_PAGE, K(vdmHFFuncSelectPage), K(vdmHFPagePosi), K(vdmHFPageForm)},
      {VRAXAPI_HF_TEXT, K(vdmHFFuncSelectString), K(vdmHFStrPosi), K(vdmHFStrForm)},
  };
  const uint32_t flags = Field(record, kHfFlags);
  size_t offset = offsetof(VRAXAPI_HEADER_FOOTER_RECORD, datePosition);
  for (const Line& line : kLines) {
    const bool wanted = (flags & line.flag) != 0;
    if (Stored(ctx, line.on) != (wanted ? 1u : 0u)) return -1;
    if (wanted) {
      if (!Same(ctx, record, offset, line.position)) return -1;
      if (!Same(ctx, record, offset + 4, line.form)) return -1;
      if (line.flag == VRAXAPI_HF_TEXT && Field(record, offset + 4) == kHfTextFormString &&
          !SameText(ctx, record, kHfText, sizeof(VRAXAPI_HEADER_FOOTER_RECORD::text),
                    K(vdmHFString))) {
        return -1;
      }
    }
    offset += 8;
  }
  if ((flags & (VRAXAPI_HF_DATE | VRAXAPI_HF_PAGE | VRAXAPI_HF_TEXT)) == 0) return 1;
  if (!SameText(ctx, record, kHfFontName, sizeof(VRAXAPI_HEADER_FOOTER_RECORD::fontName),
                K(vdmHFFontName)) ||
      !Same(ctx, record, kHfFontPoint, K(vdmHFFontPoint))) {
    return -1;
  }
  if (Version(record) >= 2 && ApiCapsAnswers(ctx, kApiCapsHeaderFooterOrder) &&
      !Same(ctx, record, kHfOrder, K(vdmHFFuncSelectOrder))) {
    return -1;
  }
  return 1;
}

int32_t ApiVerifyDriverInfo(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  // Only the bindery selector sets a value; the others are commands or reads.
  if (Field(record, kInfoSelector) != kInfoBindery || ApiGetLevel() < kInfoBinderyLevel) return 1;
  return Answer(Same(ctx, record, kInfoValue, K(vdmBindery)));
}

int32_t ApiVerifyCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint16_t switch_field = SwitchFieldOf(id);
  if (switch_field == 0) return -1;
  const uint32_t mode = Field(record, offsetof(CopyProtect, mode));
  if (mode == 0) return 1;
  if (!On(ctx, switch_field)) return -1;

  const bool text = HasText(ctx, K(vdmCopyProtectChar));
  const bool guard = On(ctx, K(vdmCopyProtectFuncSelectCopyGuard));
  // Mode 1 is the copy guard alone: nothing of the printed pattern applies.
  if (mode == 1) return Answer(guard && !text);
  if (mode == 3 ? !(guard && text) : !text) return -1;

  const uint32_t outline = Field(record, offsetof(CopyProtect, outline));
  if (mode != 3) {
    if (!Same(ctx, record, offsetof(CopyProtect, color), K(vdmCopyProtectColor)) ||
        !Same(ctx, record, offsetof(CopyProtect, density), K(vdmCopyProtectDensity))) {
      return -1;
    }
    const uint32_t tile = Field(record, offsetof(CopyProtect, tileMask));
    if (tile == 0
            ? On(ctx, K(vdmCopyProtectFuncSelectMaskPattern))
            : !Same(ctx, record, offsetof(CopyProtect, tileMask), K(vdmCopyProtectTileMask))) {
      return -1;
    }
    if (!Same(ctx, record, offsetof(CopyProtect, switchPattern),
              K(vdmCopyProtectFuncSelectSwitchPattern))) {
      return -1;
    }
    if (outline == kCopyProtectWhite && !On(ctx, K(vdmCopyProtectFuncSelectWhiteBackground))) {
      return -1;
    }
  }

  const uint32_t position = Field(record, offsetof(CopyProtect, position));
  if (position == kCopyProtectRepeat) {
    const bool reversed = Field(record, offsetof(CopyProtect, reversed)) != 0;
    if (!On(ctx, K(vdmCopyProtectFuncSelectRepeat)) ||
        On(ctx, K(vdmCopyProtectFuncSelectReverse)) != reversed ||
        !Same(ctx, record, offsetof(CopyProtect, linePitch), K(vdmCopyProtectLinePitch))) {
      return -1;
    }
  } else if (!Same(ctx, record, offsetof(CopyProtect, position), K(vdmCopyProtectPosi))) {
    return -1;
  }
  if ((position == kCopyProtectRepeat || position == 0) &&
      !Same(ctx, record, offsetof(CopyProtect, angle), K(vdmCopyProtectAngle))) {
    return -1;
  }

  const bool white = On(ctx, K(vdmCopyProtectFuncSelectWhiteBackground));
  const bool outlined = On(ctx, K(vdmCopyProtectFuncSelectOutline));
  if (outline == kCopyProtectOutline && (white || !outlined)) return -1;
  if (outline == 0 && (white || outlined)) return -1;

  return Answer(SameText(ctx, record, offsetof(CopyProtect, text), sizeof(CopyProtect::text),
                         K(vdmCopyProtectChar)) &&
                SameText(ctx, record, offsetof(CopyProtect, fontName),
                         sizeof(CopyProtect::fontName), K(vdmCopyProtectFontName)) &&
                Same(ctx, record, offsetof(CopyProtect, fontPoint), K(vdmCopyProtectFontPoint)) &&
                Same(ctx, record, offsetof(CopyProtect, fontStyle), K(vdmCopyProtectFontStyle)));
}

int32_t ApiVerifyPreset(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  // Applications count presets from 1, the setting from 0.
  return Answer(Field(record, kPresetNumber) - 1u == Stored(ctx, K(vdmPresetNo)));
}

int32_t ApiVerifyManualTray(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (!Same(ctx, record, kValue, K(vdmExtOutput2OrientationManualTray))) return -1;
  if (Field(record, kValue) != 0 && !Same(ctx, record, kValue2, K(vdmOrientationManualTray))) {
    return -1;
  }
  return 1;
}

int32_t ApiVerifyTwoSwitchMode(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  // Mode 0 both off, 1 the first alone, 2 both on.
  const bool auth = id == 60;
  const bool first = On(ctx, auth ? K(vdmPrnFuncAuthenticationMode) : K(vdmExtOutputIndexRotation));
  const bool second =
      On(ctx, auth ? K(vdmPrnFuncAuthenticationSecureMode) : K(vdmExtOutputShiftPrint));
  switch (Field(record, kValue)) {
    case 0:
      return Answer(!first && !second);
    case 1:
      return Answer(first && !second);
    case 2:
      return Answer(first && second);
    default:
      return 1;
  }
}

int32_t ApiVerifyLoadShare(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  // The rows as this handle's printer offers them, the ones the set chose from.
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiEvalLoadShareRows(ctx, rows);
  const auto wanted = static_cast<int32_t>(Field(record, kValue));
  // Two kinds may stand for one value; the set writes the first enabled one, so that is the
  // one that must hold (demanding every such kind would fail whenever both are offered).
  for (const ApiLoadShareRow& row : rows) {
    if (row.enabled && row.apiValue == wanted) {
      return Answer(static_cast<uint32_t>(row.kind) == Stored(ctx, K(vdmLoadShare)));
    }
  }
  return 1;
}

int32_t ApiVerifyBackCover(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  constexpr uint32_t kTypes[] = {0, 2, 3};
  return VerifyCover(ctx, record, K(vdmFuncSelectBack), K(vdmBackCoverType),
                     K(vdmBackCoverInputTray), kTypes, 3);
}

int32_t ApiVerifyReverseCover(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  constexpr uint32_t kTypes[] = {1, 2};
  return VerifyCover(ctx, record, K(vdmFuncSelectReverseCover), K(vdmReverseCoverType),
                     K(vdmReverseCoverInputTray), kTypes, 2);
}

int32_t ApiVerifyChapters(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t chapters = Stored(ctx, K(wdmChapterNum));
  const bool chapter_on = On(ctx, K(vdmFuncSelectChapter));
  const auto same = [&](size_t offset, uint16_t item) { return Same(ctx, record, offset, item); };
  switch (Field(record, offsetof(Chapter, action))) {
    case 0:  // switch
      return Answer(chapters == 0
                        ? !chapter_on
                        : same(offsetof(Chapter, chapterSwitch), K(vdmFuncSelectChapter)));
    case 1: {  // add or change a chapter
      if (chapters == 0) return -1;
      if (!same(offsetof(Chapter, chapterSwitch), K(vdmFuncSelectChapter)) ||
          !same(offsetof(Chapter, kind), K(wdmChapterKind)) ||
          TextNumber(ctx, K(wdmChapterPage)) != Field(record, offsetof(Chapter, startPage))) {
        return -1;
      }
      const uint32_t kind = Field(record, offsetof(Chapter, kind));
      if ((kind == 0 || kind == 3) && !same(offsetof(Chapter, tray), K(wdmChapterTray))) {
        return -1;
      }
      if (kind == 0 && !same(offsetof(Chapter, printSide), K(wdmChapterPrint))) return -1;
      return 1;
    }
    case 2:  // delete one
      return Answer(chapters != 0 || !chapter_on);
    case 3:  // delete all: nothing may be left, and the function is off
      return Answer(chapters == 0 && !chapter_on);
    default:
      return 1;
  }
}

int32_t ApiVerifyEdgeCorner(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (Field(record, kSwitch) == 0) return 1;
  return Answer(On(ctx, K(vdmFunc2SelectEdgeCorner)) &&
                Same(ctx, record, kValue, K(vdmCornerPosi)));
}

int32_t ApiVerifyCropMarks(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (!Same(ctx, record, kValue, K(vdmFuncSelectCrops))) return -1;
  if (Field(record, kValue) == 1 && !Same(ctx, record, kValue2, K(vdmFuncSelectCropsFirst))) {
    return -1;
  }
  return 1;
}

int32_t ApiVerifyCreepMargins(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  // Compared whatever the margin switch says: the record must carry the margins held.
  const auto tenths = [&](uint16_t item) {
    return static_cast<uint32_t>(ApiDotsToTenthsMm(static_cast<int32_t>(Stored(ctx, item))));
  };
  return Answer(Field(record, kValue) == tenths(K(vdmCreepMarginInside)) &&
                Field(record, kValue2) == tenths(K(vdmCreepMarginOutside)));
}

int32_t ApiVerifyFolding(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint16_t switch_field = SwitchFieldOf(id);
  if (switch_field == 0) return -1;
  if (Field(record, kValue) == kFoldingUnchanged) return 1;
  return Answer(On(ctx, switch_field));
}

int32_t ApiVerifyMacros(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (Field(record, kSwitch) != 0) {
    return Answer(Same(ctx, record, kValue3, K(vdmUserPrintMacro)) &&
                  Same(ctx, record, kSwitch, K(vdmUseUserMacro)));
  }
  if (CapsPresent(ApiCapsPrintMacros(ctx, kCapsPrintMacros, nullptr)) &&
      !Same(ctx, record, kValue, K(vdmPrintMacro))) {
    return -1;
  }
  if (CapsPresent(ApiCapsBalanceMacros(ctx, kCapsBalanceMacros, nullptr)) &&
      !Same(ctx, record, kValue2, K(vdmBalanceMacro))) {
    return -1;
  }
  if (Field(record, kValue2) != kMacroNone && On(ctx, K(vdmUseUserMacro))) return -1;
  return 1;
}

int32_t ApiVerifyTonerSave(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint16_t switch_field = SwitchFieldOf(id);
  if (switch_field == 0) return -1;
  if (Field(record, kSwitch) == 0) return 1;
  return Answer(Same(ctx, record, kSwitch, switch_field) &&
                Same(ctx, record, kValue, K(vdmTonerSave)));
}
