// GET handlers of the status items that read their settings straight into the 32-byte status
// record: the table of plain items (up to four values and a switch, behind an optional gate),
// and the items whose values are derived (stamp number, margins, modes, folding, macros).
// Writes only the fields each item lists, only with a record, never past byte 31.
#include <iterator>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "exclude/api_caps.h"
#include "exclude/api_status_records.h"

namespace {

// Position i here is where fields[i] of a plain row lands, so this array and PlainRow::fields must
// keep the same length and order: ApiGetPlainItem loops over this one and indexes the other with
// the same i.
constexpr size_t kValueOffsets[4] = {offsetof(ApiStatusRecord, value),
                                     offsetof(ApiStatusRecord, value2),
                                     offsetof(ApiStatusRecord, value3),
                                     offsetof(ApiStatusRecord, value4)};
constexpr size_t kSwitchOffset = offsetof(ApiStatusRecord, switchValue);

// One plain item: the settings at bytes 4, 8, 12 and 16 (0 = not written), the setting at
// byte 28, and what must hold before anything is answered: a capability that answers, or a
// bit of the driver ini's feature word.
struct PlainRow {
  // Matched exactly by FindPlainRow, which takes the first hit, so an id must stay unique in the
  // table.
  uint16_t id;
  // Slots left out of an initializer are zero, and a zero slot leaves the caller's bytes at that
  // offset as they were rather than clearing them.
  uint16_t fields[4];
  uint16_t switchField;
  // Zero means no gate. When a row sets both this and func1Gate, both have to hold.
  uint16_t capsGate;
  uint32_t func1Gate;
};

// Row 12, for example, puts the cover type at byte 4, the cover tray at byte 8 and the cover
// switch at byte 28, and leaves bytes 12 to 19 alone. Row 52 does so only while capability 80
// answers, and row 73 only with bit 0x200 of the feature word. Items that need a conversion, a
// version test or a choice between settings have a handler of their own below.
constexpr PlainRow kPlainRows[] = {
    {2, {kItmId_dmDefaultSource}, 0, 0, 0},
    {3, {kItmId_vdmMediaType}, 0, 0, 0},
    {4, {kItmId_vdmOutputTrayID}, 0, 0, 0},
    {5, {kItmId_dmColor}, 0, 0, 0},
    {6, {kItmId_dmOrientation}, 0, 0, 0},
    {9, {kItmId_dmCopies}, 0, 0, 0},
    {12, {kItmId_vdmCoverType, kItmId_vdmCoverInputTray}, kItmId_vdmFuncSelectCover, 0, 0},
    {13, {kItmId_vdmMarkPaperType, kItmId_vdmMPInputTray}, kItmId_vdmFuncSelectMark, 0, 0},
    {20, {kItmId_vdmStapleType}, kItmId_vdmFuncSelectStaple, 0, 0},
    {21, {kItmId_vdmPunchType}, kItmId_vdmFuncSelectPunch, 0, 0},
    {22, {kItmId_vdmExtOutputDirection}, 0, 0, 0},
    {23, {kItmId_vdmExtOutputOrderly}, 0, 0, 0},
    {24, {kItmId_vdmExtOutputWhitePaper}, 0, 0, 0},
    {25, {kItmId_vdmEmulation}, 0, 0, 0},
    {27, {kItmId_vdmExtPrintArea}, 0, 0, 0},
    {29, {kItmId_vdmActionMarge}, 0, 0, 0},
    {30, {kItmId_vdmActionProof}, 0, 0, 0},
    {31, {kItmId_vdmActionSecurity}, 0, 0, 0},
    {32, {kItmId_vdmActionStored}, 0, 0, 0},
    {33, {kItmId_vdmActionOverlay}, 0, 0, 0},
    {35,
     {kItmId_vdmPlaneUseCMYKCyan, kItmId_vdmPlaneUseCMYKMagenta, kItmId_vdmPlaneUseCMYKYellow,
      kItmId_vdmPlaneUseCMYKBlack},
     0, 0, 0},
    {38, {kItmId_vdmAdjustMode}, 0, 0, 0},
    {45, {kItmId_vdmExtOutput2A4Fit}, 0, 0, 0},
    {48, {kItmId_vdmExtOutputEMFSpool}, 0, 0, 0},
    {49, {kItmId_vdmImagePrint}, 0, 0, 0},
    {51, {kItmId_vdmFoldType}, kItmId_vdmFuncSelectFold, 0, 0},
    {52, {kItmId_vdmFunc2SelectJobComplete}, 0, 80, 0},
    {53, {kItmId_vdmFunc2SelectJobErr}, 0, 81, 0},
    {58, {kItmId_vdmExtOutput2OrientationManualTray, kItmId_vdmOrientationManualTray}, 0, 0, 0},
    {66, {kItmId_vdmMPInputMediaType}, 0, 0, 0},
    {68, {kItmId_vdmCornerPosi}, kItmId_vdmFunc2SelectEdgeCorner, 0, 0},
    {69, {kItmId_vdmFuncSelectMarginOverlap}, 0, 0, 0},
    {70, {kItmId_vdmFuncSelectCrops, kItmId_vdmFuncSelectCropsFirst}, 0, 0, 0},
    {72, {kItmId_vdmExtOutput2PaperFace}, 0, 0, 0},
    {73, {kItmId_vdmFunc2SelectPageSeparation}, 0, 0, 0x200},
    {74, {kItmId_vdmExtOutput2NearStandard}, 0, 0, 0},
    {75, {kItmId_vdmPrnFuncReduceFont}, 0, 0, 0},
    {76, {kItmId_vdmActionPause}, 0, 0, 0},
    {77, {kItmId_vdmActionSave}, 0, 0, 0},
    {78, {kItmId_vdmActionPrintAndSave}, 0, 0, 0},
    {257, {kItmId_vdmAdjustObject}, 0, 0, 0},
    {264, {kItmId_vdmTonerSave}, kItmId_vdmFuncSelectTonerSave, 0, 0},
    {265, {kItmId_vdmColorMatching}, 0, 276, 0},
    {266, {kItmId_vdmICMType}, 0, 277, 0},
    {268, {kItmId_vdmExtOutputprinterSide}, 0, 280, 0},
};

// The pointer returned leads into the constant table, so the caller frees nothing; null means the
// id has no plain row.
const PlainRow* FindPlainRow(uint32_t id) {
  for (const PlainRow& row : kPlainRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// Copies the stored number unconverted. Callers have already returned on a null record and skip
// item 0.
void PutStored(DriverContext* ctx, void* record, size_t offset, uint16_t item) {
  ApiPutRecordU32(record, offset, ApiGetStored(ctx, item));
}

// The two margins in tenths of a millimetre while the margin function is on, else 0 and 0.
void PutMargins(DriverContext* ctx, void* record, uint16_t first, uint16_t second,
                size_t first_offset, size_t second_offset) {
  // The switch is read once for both margins. With it off, zeros are written over the caller's
  // fields, so a margin still stored behind a switched-off function is not reported.
  const bool on = ApiGetStored(ctx, kItmId_vdmFuncSelectMargin) != 0;
  for (int i = 0; i < 2; ++i) {
    const uint16_t item = i == 0 ? first : second;
    // The cast to signed comes before the conversion so that a negative margin keeps its sign; the
    // record then carries its 32-bit pattern, -1 tenth being 0xFFFFFFFF.
    const int32_t tenths =
        on ? ApiDotsToTenthsMm(static_cast<int32_t>(ApiGetStored(ctx, item))) : 0;
    ApiPutRecordU32(record, i == 0 ? first_offset : second_offset, static_cast<uint32_t>(tenths));
  }
}

// 0 when the feature is off; else 2 when its second setting is on, else 1.
uint32_t TriState(DriverContext* ctx, uint16_t feature, uint16_t second) {
  // The first setting decides alone when it is off: a second setting left on behind it still gives
  // 0, not 2.
  if (ApiGetStored(ctx, feature) == 0) return 0;
  return ApiGetStored(ctx, second) != 0 ? 2u : 1u;
}

}  // namespace

// Serves every id of kPlainRows, so a new plain item needs only a row. The version is not looked
// at: these items have one record size.
int32_t ApiGetPlainItem(DriverContext* ctx, uint32_t id, void* record, int32_t) {
  const PlainRow* row = FindPlainRow(id);
  if (!row) return -1;
  // The gate comes before the size answer: a closed gate refuses a size query as well.
  if (row->capsGate && !ApiCapsAnswers(ctx, row->capsGate)) return -1;
  if (row->func1Gate && !ApiHasFunc1Bits(ctx, row->func1Gate)) return -1;
  // A null record is a size query: the caller gets the byte count and nothing is read or written.
  if (!record) return kApiStatusRecordSize;
  for (size_t i = 0; i < std::size(kValueOffsets); ++i) {
    if (row->fields[i]) PutStored(ctx, record, kValueOffsets[i], row->fields[i]);
  }
  if (row->switchField) PutStored(ctx, record, kSwitchOffset, row->switchField);
  return kApiStatusRecordSize;
}

// Unlike the plain items, the size depends on the version the caller states. A refused version
// gives -1 and a null record gives the size, both through the same return.
int32_t ApiGetNupItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size == -1 || !record) return size;
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmNUPType);
  // Below version 2 the line setting is left out and the caller's value2 stays untouched; type and
  // switch are written for every accepted version.
  if (ApiEffectiveVersion(version) >= 2) {
    PutStored(ctx, record, offsetof(ApiStatusRecord, value2), kItmId_vdmNUPLine);
  }
  PutStored(ctx, record, kSwitchOffset, kItmId_vdmFuncSelectNup);
  return size;
}

// Type, margins and switch are reported independently: the margins depend on the margin function,
// not on duplex, so they can be non-zero while the duplex switch is 0.
int32_t ApiGetDuplexItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmDuplexType);
  PutMargins(ctx, record, kItmId_vdmMarginOdd, kItmId_vdmMarginEven,
             offsetof(ApiStatusRecord, value2), offsetof(ApiStatusRecord, value3));
  PutStored(ctx, record, kSwitchOffset, kItmId_vdmFuncSelectDuplex);
  return kApiStatusRecordSize;
}

int32_t ApiGetStampIdItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  // Applications count stamps from 1; "no stamp" keeps its own number.
  const uint32_t stamp = ApiGetStored(ctx, kItmId_vdmWmID);
  // Stored stamp 0 is reported as 1 and stored 4 as 5. The "no stamp" number is excepted because
  // adding 1 would make it a number the caller could not recognise.
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                  stamp == VRAXAPI_STAMP_NONE ? stamp : stamp + 1);
  PutStored(ctx, record, kSwitchOffset, kItmId_vdmFuncSelectWaterMark);
  return kApiStatusRecordSize;
}

// Uses the same margin switch as the duplex item, so switching the margin function off zeroes both
// shift distances while the direction is still reported. Byte 28 is not written.
int32_t ApiGetShiftItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmShiftDir);
  PutMargins(ctx, record, kItmId_vdmShiftMarginX, kItmId_vdmShiftMarginY,
             offsetof(ApiStatusRecord, value2), offsetof(ApiStatusRecord, value3));
  return kApiStatusRecordSize;
}

int32_t ApiGetSortItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size == -1 || !record) return size;
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmSortType);
  if (ApiEffectiveVersion(version) >= 2) {
    // Asked only from version 2 on, and once for both fields. Without the capability both are
    // written as 0, so separation settings still stored are not shown as active.
    const bool separation = ApiCapsAnswers(ctx, 76) != 0;
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value2),
                    separation ? ApiGetStored(ctx, kItmId_vdmExtOutput2SeparationSheet) : 0);
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value3),
                    separation ? ApiGetStored(ctx, kItmId_vdmSeparationSheetCycle) : 0);
  }
  PutStored(ctx, record, kSwitchOffset, kItmId_vdmFuncSelectSort);
  return size;
}

// The capability is tested before the size answer, as for the plain items, so a size query also
// gets -1 when authentication is not offered.
int32_t ApiGetAuthModeItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!ApiCapsAnswers(ctx, 82)) return -1;
  if (!record) return kApiStatusRecordSize;
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                  TriState(ctx, kItmId_vdmPrnFuncAuthenticationMode,
                           kItmId_vdmPrnFuncAuthenticationSecureMode));
  return kApiStatusRecordSize;
}

int32_t ApiGetPreviewItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!ApiCapsAnswers(ctx, 87)) return -1;
  if (!record) return kApiStatusRecordSize;
  // Another program may have changed it in the settings ini since the handle opened.
  SettingItem* row = ItmFindById(ctx, kItmId_vdmPreviewPrint);
  // Has to run before the value is read below, or the answer would be the one held since the last
  // load. A size query returns earlier and does not touch the ini.
  if (row) StgReadItemFromIni(ctx, row, EnvGetSettingsIniPath(ctx), nullptr, nullptr);
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmPreviewPrint);
  return kApiStatusRecordSize;
}

int32_t ApiGetIndexRotationItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  // Gives 0 with rotation off, 1 with rotation alone and 2 with rotation and shift printing both
  // on.
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value),
                  TriState(ctx, kItmId_vdmExtOutputIndexRotation, kItmId_vdmExtOutputShiftPrint));
  return kApiStatusRecordSize;
}

int32_t ApiGetBackCoverItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  // Back cover types 0, 2 and 3 are told to applications as 1, 2 and 3; another type leaves
  // the caller's value.
  if (ApiGetStored(ctx, kItmId_vdmFuncSelectBack) == 0) {
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), 0);
  } else {
    const uint32_t type = ApiGetStored(ctx, kItmId_vdmBackCoverType);
    // Only type 0 needs changing, since 0 in the record already means that the back cover is off.
    // Stored 0 becomes 1, while 2 and 3 pass through; a stored 1 writes nothing.
    if (type == 0 || type == 2 || type == 3) {
      ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), type == 0 ? 1u : type);
    }
  }
  // Tray and outside setting are written even when the back cover is off, so the caller must go by
  // the first value.
  PutStored(ctx, record, offsetof(ApiStatusRecord, value2), kItmId_vdmBackCoverInputTray);
  PutStored(ctx, record, offsetof(ApiStatusRecord, value3),
            kItmId_vdmExtOutput2ReverseCoverOutside);
  return kApiStatusRecordSize;
}

int32_t ApiGetReverseCoverItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  if (ApiGetStored(ctx, kItmId_vdmFuncSelectReverseCover) == 0) {
    ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), 0);
  } else {
    const uint32_t type = ApiGetStored(ctx, kItmId_vdmReverseCoverType);
    // Types 1 and 2 need no renumbering because neither collides with the 0 that stands for off.
    // Another type leaves the caller's value, as in the back cover item.
    if (type == 1 || type == 2) ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), type);
  }
  PutStored(ctx, record, offsetof(ApiStatusRecord, value2), kItmId_vdmReverseCoverInputTray);
  PutStored(ctx, record, offsetof(ApiStatusRecord, value3),
            kItmId_vdmExtOutput2ReverseCoverOutside);
  return kApiStatusRecordSize;
}

int32_t ApiGetCreepItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  // There is no type to report here, so the margins start at the first value, one field earlier
  // than in the duplex and shift items.
  PutMargins(ctx, record, kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside,
             offsetof(ApiStatusRecord, value), offsetof(ApiStatusRecord, value2));
  return kApiStatusRecordSize;
}

int32_t ApiGetFoldingItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  const uint32_t type = ApiGetStored(ctx, kItmId_vdmFunc2SelectFolding) == 0
                            ? VRAXAPI_FOLDING_OFF
                            : ApiGetStored(ctx, kItmId_vdmFoldingType);
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value), type);
  // Three folding types carry a sub-type of their own.
  uint16_t sub_item = 0;
  // At most one of these tests matches, so type 6 reports the custom sub-type, and type 3 leaves
  // sub_item at 0 and value2 is written as 0.
  if (type == 5) sub_item = kItmId_vdmFoldingLongFanType;
  if (type == 6) sub_item = kItmId_vdmFoldingCustomType;
  if (type == 7) sub_item = kItmId_vdmFoldingProgramType;
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value2),
                  sub_item ? ApiGetStored(ctx, sub_item) : 0);
  // Bit 0 is punching and bit 1 the corner, so both on gives 3. Only a stored 1 counts as on, and
  // neither bit depends on the folding switch.
  uint32_t flags = 0;
  if (ApiGetStored(ctx, kItmId_vdmFunc2SelectFoldingPunch) == 1) flags |= 1;
  if (ApiGetStored(ctx, kItmId_vdmFunc2SelectFoldingCorner) == 1) flags |= 2;
  ApiPutRecordU32(record, offsetof(ApiStatusRecord, value3), flags);
  return kApiStatusRecordSize;
}

int32_t ApiGetMacroItem(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kApiStatusRecordSize;
  PutStored(ctx, record, offsetof(ApiStatusRecord, value), kItmId_vdmPrintMacro);
  PutStored(ctx, record, offsetof(ApiStatusRecord, value2), kItmId_vdmBalanceMacro);
  PutStored(ctx, record, offsetof(ApiStatusRecord, value3), kItmId_vdmUserPrintMacro);
  PutStored(ctx, record, kSwitchOffset, kItmId_vdmUseUserMacro);
  // A printer that offers balance macros but no print macros has user macros only through
  // macro 160: any other user macro is reported as not in use.
  const int32_t print = ApiCapsPrintMacros(ctx, 266, nullptr);
  const int32_t balance = ApiCapsBalanceMacros(ctx, 268, nullptr);
  // Both 0 and -1 count as "not offered". With print 0, balance 2 and user macro 161, the switch
  // is reported as 0; with user macro 160 it keeps its stored value.
  if ((print == 0 || print == -1) && balance != 0 && balance != -1 &&
      ApiGetStored(ctx, kItmId_vdmUserPrintMacro) != 160) {
    // Overwrites the switch stored above, so it must stay after that write. The macro number
    // itself remains in value3, and the setting is not changed.
    ApiPutRecordU32(record, kSwitchOffset, 0);
  }
  return kApiStatusRecordSize;
}
