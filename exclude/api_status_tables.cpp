// The status item tables of the interface (ids 1-79 and 257-269), their lookup, the related
// fields of each id, and the build masks of the ids this library offers. A row names the
// setting item its id stands for (the main field) and the highest record version its handlers
// know; the related fields (the setting items its SET handler writes, which the dependent-change
// step watches) are a table of their own beside the rows. Rows whose
// handlers are not built yet point to the pending handlers, which fail. The lookup never reads
// past a table, whatever the level's counts say.
#include <iterator>

#include "common/items/itm_ids.h"
#include "exclude/api_internal.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_status_records.h"

namespace {

#define K(field) kItmId_##field
// SET, VERIFY and GET (the GET handler from the status records' list where it is built).
#define FULL(id, version, main)              \
  {id,                                        \
   1,                                         \
   version,                                   \
   main,                                      \
   0,                                         \
   nullptr,                                   \
   ApiSetHandlerOf(id, ApiSetPending),        \
   ApiVerifyHandlerOf(id, ApiVerifyPending),  \
   ApiGetHandlerOf(id, ApiGetPending),        \
   {}}
// Read only: a GET handler and nothing else.
#define GET_ONLY(id, main) \
  {id, 1, 1, main, 0, nullptr, nullptr, nullptr, ApiGetHandlerOf(id, ApiGetPending), {}}
// An id that exists but has no handler: every set and get of it fails in the cores.
#define NO_HANDLER(id, main) {id, 1, 1, main, 0, nullptr, nullptr, nullptr, nullptr, {}}
#define DISABLED(id) {id, 0, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, {}}

// The related fields live in kRelatedFields below, not in the rows: several items write more
// than a row's eight.
constexpr ApiItemRecord kStatusLow[] = {
    FULL(1, 1, 0),  // a settings file
    FULL(2, 1, K(dmDefaultSource)),
    FULL(3, 1, K(vdmMediaType)),
    FULL(4, 1, K(vdmOutputTrayID)),
    FULL(5, 1, K(dmColor)),
    FULL(6, 1, K(dmOrientation)),
    FULL(7, 2, K(dmPaperSize)),
    FULL(8, 3, K(vdmOutPaperSize)),
    FULL(9, 1, K(dmCopies)),
    FULL(10, 3, K(vdmPrnMethod)),
    FULL(11, 2, K(vdmFuncSelectScale)),
    FULL(12, 1, K(vdmFuncSelectCover)),
    FULL(13, 1, K(vdmFuncSelectMark)),
    FULL(14, 2, K(vdmFuncSelectNup)),
    FULL(15, 1, K(vdmFuncSelectDuplex)),
    FULL(16, 3, K(vdmWmKind)),
    FULL(17, 1, K(vdmFuncSelectWaterMark)),
    FULL(18, 1, K(vdmFuncSelectMargin)),
    FULL(19, 2, K(vdmFuncSelectSort)),
    FULL(20, 1, K(vdmFuncSelectStaple)),
    FULL(21, 1, K(vdmFuncSelectPunch)),
    FULL(22, 1, K(vdmExtOutputDirection)),
    FULL(23, 1, K(vdmExtOutputOrderly)),
    FULL(24, 1, K(vdmExtOutputWhitePaper)),
    FULL(25, 1, K(vdmEmulation)),
    FULL(26, 1, K(vdmUserID)),
    FULL(27, 1, K(vdmExtPrintArea)),
    FULL(28, 3, K(vdmExtOutputPaperRotation)),
    FULL(29, 1, K(vdmActionMarge)),
    FULL(30, 1, K(vdmActionProof)),
    FULL(31, 1, K(vdmActionSecurity)),
    FULL(32, 1, K(vdmActionStored)),
    FULL(33, 1, K(vdmActionOverlay)),
    FULL(34, 1, K(vdmDstResolutionW)),
    FULL(35, 1, K(vdmPlaneUseCMYKCyan)),
    NO_HANDLER(36, 0),
    DISABLED(37),
    FULL(38, 1, K(vdmAdjustMode)),
    FULL(39, 1, K(vdmColorMode)),
    FULL(40, 1, K(vdmBrightness)),
    FULL(41, 1, K(vdmContrast)),
    FULL(42, 1, K(vdmSaturation)),
    FULL(43, 1, K(vdmColorBalanceR)),
    DISABLED(44),
    FULL(45, 1, K(vdmExtOutput2A4Fit)),
    FULL(46, 1, K(vdmQualityFuncColorRevision)),
    FULL(47, 2, K(vdmHFFuncSelectDate)),
    FULL(48, 1, K(vdmExtOutputEMFSpool)),
    FULL(49, 1, K(vdmImagePrint)),
    FULL(50, 1, 0),  // a command item: driver information
    FULL(51, 1, K(vdmFuncSelectFold)),
    FULL(52, 1, K(vdmFunc2SelectJobComplete)),
    FULL(53, 1, K(vdmFunc2SelectJobErr)),
    GET_ONLY(54, K(vdmPrnFuncAuthenticationMode)),
    FULL(55, 1, K(vdmFuncSelectCopyProtect)),
    FULL(56, 2, K(vdmPresetNo)),
    FULL(57, 1, K(vdmPreviewPrint)),
    FULL(58, 1, K(vdmExtOutput2OrientationManualTray)),
    FULL(59, 1, K(vdmPrnFuncAuthenticationMode)),
    FULL(60, 1, K(vdmPrnFuncAuthenticationMode)),
    FULL(61, 1, K(vdmLoadShare)),
    FULL(62, 1, K(vdmExtOutputIndexRotation)),
    GET_ONLY(63, 0),  // trays
    FULL(64, 1, K(vdmFuncSelectBack)),
    FULL(65, 1, K(vdmFuncSelectReverseCover)),
    FULL(66, 1, 0),  // cover media types
    FULL(67, 2, K(vdmFuncSelectChapter)),
    FULL(68, 1, K(vdmFunc2SelectEdgeCorner)),
    FULL(69, 1, K(vdmFuncSelectMarginOverlap)),
    FULL(70, 1, K(vdmFuncSelectCrops)),
    FULL(71, 1, K(vdmCreepMarginInside)),
    FULL(72, 1, K(vdmExtOutput2PaperFace)),
    FULL(73, 1, K(vdmFunc2SelectPageSeparation)),
    FULL(74, 1, K(vdmExtOutput2NearStandard)),
    GET_ONLY(75, K(vdmPrnFuncReduceFont)),
    FULL(76, 1, K(vdmActionPause)),
    FULL(77, 1, K(vdmActionSave)),
    FULL(78, 1, K(vdmActionPrintAndSave)),
    FULL(79, 1, K(vdmFunc2SelectFolding)),
};

constexpr ApiItemRecord kStatusHigh[] = {
    FULL(257, 1, K(vdmAdjustObject)),
    // The user-macro items exist only as ids; 262 sets and reads them together.
    NO_HANDLER(258, K(vdmUseUserMacro)),
    NO_HANDLER(259, K(vdmPrintMacro)),
    NO_HANDLER(260, K(vdmBalanceMacro)),
    NO_HANDLER(261, K(vdmUserPrintMacro)),
    FULL(262, 1, 0),
    FULL(263, 1, K(vdmQualityFuncEcoColor)),
    FULL(264, 1, K(vdmFuncSelectTonerSave)),
    FULL(265, 1, K(vdmColorMatching)),
    FULL(266, 1, K(vdmICMType)),
    FULL(267, 1, K(vdmICMIntent)),
    FULL(268, 1, K(vdmExtOutputprinterSide)),
    FULL(269, 1, K(vdmColorMatchingMode)),
};


// The setting items each status id's SET handler may write, in the order the dependent-change
// step examines them. A field a handler writes and its id does not list would let another
// set change what the caller reads without a mark (the related-fields test holds them to
// it). Ids that load whole settings (1 a settings file, 56 a preset) list only what they
// name themselves; 16 writes the stamp store, not the settings.
// A paper change recomputes the fit-to-paper scale as well.
constexpr uint16_t k7[] = {K(dmPaperSize),           K(dmPaperWidth),
                           K(dmPaperLength),         K(vdmFuncSelectFreeShortOver),
                           K(vdmPaperFreeSizeWidth), K(vdmPaperFreeSizeLength),
                           K(vdmPaperFreeSizeOrient), K(vdmScaleH),
                           K(vdmScaleV)};
constexpr uint16_t k8[] = {K(vdmOutPaperSize),        K(vdmPrintFreeSizeWidth),
                           K(vdmPrintFreeSizeLength), K(vdmPrintFreeSizeOrient),
                           K(vdmScaleH),              K(vdmScaleV)};
constexpr uint16_t k10[] = {K(vdmPrnMethod),     K(vdmUserID),         K(vdmJOBPassword),
                            K(vdmStoredPassword), K(vdmOwnerName),     K(vdmDocumentName),
                            K(vdmMergeFileName), K(wdmOvlPath),        K(vdmSharedPrnData)};
constexpr uint16_t k11[] = {K(vdmScaleType), K(vdmScaleH), K(vdmScaleV), K(vdmScaleCentering),
                            K(vdmFuncSelectScale)};
constexpr uint16_t k12[] = {K(vdmCoverType), K(vdmCoverInputTray), K(vdmFuncSelectCover)};
constexpr uint16_t k13[] = {K(vdmMarkPaperType), K(vdmMPInputTray), K(vdmFuncSelectMark)};
constexpr uint16_t k14[] = {K(vdmNUPType), K(vdmNUPLine), K(vdmFuncSelectNup),
                            K(vdmNUPPOSTKind)};
constexpr uint16_t k15[] = {K(vdmDuplexType),       K(vdmMarginOdd), K(vdmMarginEven),
                            K(vdmFuncSelectDuplex), K(dmDuplex),     K(vdmFuncSelectMargin)};
constexpr uint16_t k17[] = {K(vdmWmID), K(vdmFuncSelectWaterMark)};
constexpr uint16_t k18[] = {K(vdmShiftDir), K(vdmShiftMarginX), K(vdmShiftMarginY),
                            K(vdmFuncSelectMargin)};
// The separation-sheet fields belong to version 2 (level 10); the change step skips them
// below that level.
constexpr uint16_t k19[] = {K(vdmSortType), K(vdmExtOutput2SeparationSheet),
                            K(vdmSeparationSheetCycle), K(vdmFuncSelectSort)};
constexpr uint16_t k20[] = {K(vdmStapleType), K(vdmFuncSelectStaple)};
constexpr uint16_t k21[] = {K(vdmPunchType), K(vdmFuncSelectPunch)};
constexpr uint16_t k26[] = {K(vdmUserID)};
constexpr uint16_t k28[] = {K(vdmExtOutputPaperRotation), K(vdmRotationMode), K(vdmNupLayout),
                            K(vdmBookLayout)};
constexpr uint16_t k34[] = {K(vdmDstResolutionW), K(vdmDstResolutionBoth)};
constexpr uint16_t k35[] = {K(vdmPlaneUseCMYKCyan), K(vdmPlaneUseCMYKMagenta),
                            K(vdmPlaneUseCMYKYellow), K(vdmPlaneUseCMYKBlack)};
// The colour items: the change step also watches each field's text, line and image variants.
constexpr uint16_t k43[] = {K(vdmColorBalanceR), K(vdmColorBalanceG), K(vdmColorBalanceB)};
constexpr uint16_t k47[] = {K(vdmHFFuncSelectDate),   K(vdmHFFuncSelectPage),
                            K(vdmHFFuncSelectString), K(vdmHFDatePosi),
                            K(vdmHFDateForm),         K(vdmHFPagePosi),
                            K(vdmHFPageForm),         K(vdmHFStrPosi),
                            K(vdmHFStrForm),          K(vdmHFString),
                            K(vdmHFFontName),         K(vdmHFFontPoint),
                            K(vdmHFFuncSelectOrder),  K(vdmFuncSelectMargin)};
constexpr uint16_t k50[] = {K(vdmUserCode), K(vdmBindery), K(vdmTagTrace)};
constexpr uint16_t k51[] = {K(vdmFoldType), K(vdmFuncSelectFold)};
constexpr uint16_t k55[] = {K(vdmFuncSelectCopyProtect),
                            K(vdmCopyProtectFuncSelectCopyGuard),
                            K(vdmCopyProtectChar),
                            K(vdmCopyProtectColor),
                            K(vdmCopyProtectDensity),
                            K(vdmCopyProtectFuncSelectMaskPattern),
                            K(vdmCopyProtectTileMask),
                            K(vdmCopyProtectFuncSelectSwitchPattern),
                            K(vdmCopyProtectFuncSelectWhiteBackground),
                            K(vdmCopyProtectFuncSelectOutline),
                            K(vdmCopyProtectFuncSelectRepeat),
                            K(vdmCopyProtectFuncSelectReverse),
                            K(vdmCopyProtectLinePitch),
                            K(vdmCopyProtectPosi),
                            K(vdmCopyProtectAngle),
                            K(vdmCopyProtectFontName),
                            K(vdmCopyProtectFontPoint),
                            K(vdmCopyProtectFontStyle)};
constexpr uint16_t k56[] = {K(vdmPresetNo)};
constexpr uint16_t k58[] = {K(vdmExtOutput2OrientationManualTray), K(vdmOrientationManualTray)};
constexpr uint16_t k59[] = {K(wdmAuthenticationUserName), K(wdmAuthenticationPassword)};
constexpr uint16_t k60[] = {K(vdmPrnFuncAuthenticationMode),
                            K(vdmPrnFuncAuthenticationSecureMode),
                            K(wdmAuthenticationNetworkKey)};
constexpr uint16_t k62[] = {K(vdmExtOutputIndexRotation), K(vdmExtOutputShiftPrint)};
constexpr uint16_t k64[] = {K(vdmFuncSelectBack), K(vdmBackCoverType), K(vdmBackCoverInputTray),
                            K(vdmExtOutput2ReverseCoverOutside)};
constexpr uint16_t k65[] = {K(vdmFuncSelectReverseCover), K(vdmReverseCoverType),
                            K(vdmReverseCoverInputTray), K(vdmExtOutput2ReverseCoverOutside)};
constexpr uint16_t k66[] = {K(vdmCoverMediaType), K(vdmBackCoverMediaType),
                            K(vdmMPInputMediaType), K(vdmChapterMediaType),
                            K(vdmReverseCoverMediaType)};
constexpr uint16_t k67[] = {K(vdmFuncSelectChapter), K(wdmChapterKind), K(wdmChapterPage),
                            K(wdmChapterTray), K(wdmChapterPrint)};
constexpr uint16_t k68[] = {K(vdmCornerPosi), K(vdmFunc2SelectEdgeCorner),
                            K(vdmFuncSelectMargin)};
constexpr uint16_t k69[] = {K(vdmFuncSelectMarginOverlap), K(vdmFuncSelectMargin)};
constexpr uint16_t k70[] = {K(vdmFuncSelectCrops), K(vdmFuncSelectCropsFirst),
                            K(vdmFuncSelectMargin)};
constexpr uint16_t k71[] = {K(vdmCreepMarginInside), K(vdmCreepMarginOutside),
                            K(vdmFuncSelectMargin)};
constexpr uint16_t k79[] = {K(vdmFoldingType),         K(vdmFunc2SelectFolding),
                            K(vdmFoldingLongFanType),  K(vdmFoldingCustomType),
                            K(vdmFoldingProgramType),  K(vdmFunc2SelectFoldingPunch),
                            K(vdmFunc2SelectFoldingCorner)};
constexpr uint16_t k262[] = {K(vdmPrintMacro), K(vdmBalanceMacro), K(vdmUserPrintMacro),
                             K(vdmUseUserMacro)};
constexpr uint16_t k264[] = {K(vdmTonerSave), K(vdmFuncSelectTonerSave)};

// One field: the item the id stands for.
#define ONE(id, field) {id, Fields1<K(field)>::value, 1}
template <uint16_t F>
struct Fields1 {
  static constexpr uint16_t value[1] = {F};
};

struct RelatedRow {
  uint32_t id;
  const uint16_t* fields;
  uint32_t count;
};
template <size_t N>
constexpr RelatedRow Rel(uint32_t id, const uint16_t (&fields)[N]) {
  return {id, fields, static_cast<uint32_t>(N)};
}

constexpr RelatedRow kRelatedFields[] = {
    ONE(2, dmDefaultSource),
    ONE(3, vdmMediaType),
    ONE(4, vdmOutputTrayID),
    ONE(5, dmColor),
    ONE(6, dmOrientation),
    Rel(7, k7),
    Rel(8, k8),
    ONE(9, dmCopies),
    Rel(10, k10),
    Rel(11, k11),
    Rel(12, k12),
    Rel(13, k13),
    Rel(14, k14),
    Rel(15, k15),
    Rel(17, k17),
    Rel(18, k18),
    Rel(19, k19),
    Rel(20, k20),
    Rel(21, k21),
    ONE(22, vdmExtOutputDirection),
    ONE(23, vdmExtOutputOrderly),
    ONE(24, vdmExtOutputWhitePaper),
    ONE(25, vdmEmulation),
    Rel(26, k26),
    ONE(27, vdmExtPrintArea),
    Rel(28, k28),
    ONE(29, vdmActionMarge),
    ONE(30, vdmActionProof),
    ONE(31, vdmActionSecurity),
    ONE(32, vdmActionStored),
    ONE(33, vdmActionOverlay),
    Rel(34, k34),
    Rel(35, k35),
    ONE(38, vdmAdjustMode),
    ONE(39, vdmColorMode),
    ONE(40, vdmBrightness),
    ONE(41, vdmContrast),
    ONE(42, vdmSaturation),
    Rel(43, k43),
    ONE(45, vdmExtOutput2A4Fit),
    ONE(46, vdmQualityFuncColorRevision),
    Rel(47, k47),
    ONE(48, vdmExtOutputEMFSpool),
    ONE(49, vdmImagePrint),
    Rel(50, k50),
    Rel(51, k51),
    ONE(52, vdmFunc2SelectJobComplete),
    ONE(53, vdmFunc2SelectJobErr),
    Rel(55, k55),
    Rel(56, k56),
    ONE(57, vdmPreviewPrint),
    Rel(58, k58),
    Rel(59, k59),
    Rel(60, k60),
    ONE(61, vdmLoadShare),
    Rel(62, k62),
    Rel(64, k64),
    Rel(65, k65),
    Rel(66, k66),
    Rel(67, k67),
    Rel(68, k68),
    Rel(69, k69),
    Rel(70, k70),
    Rel(71, k71),
    ONE(72, vdmExtOutput2PaperFace),
    ONE(73, vdmFunc2SelectPageSeparation),
    ONE(74, vdmExtOutput2NearStandard),
    ONE(76, vdmActionPause),
    ONE(77, vdmActionSave),
    ONE(78, vdmActionPrintAndSave),
    Rel(79, k79),
    ONE(257, vdmAdjustObject),
    Rel(262, k262),
    ONE(263, vdmQualityFuncEcoColor),
    Rel(264, k264),
    ONE(265, vdmColorMatching),
    ONE(266, vdmICMType),
    ONE(267, vdmICMIntent),
    ONE(268, vdmExtOutputprinterSide),
    ONE(269, vdmColorMatchingMode),
};
#undef ONE
#undef K
#undef FULL
#undef GET_ONLY
#undef NO_HANDLER
#undef DISABLED

constexpr uint32_t kStatusLowRows = std::size(kStatusLow);
constexpr uint32_t kStatusHighFirst = 257;
constexpr uint32_t kStatusHighRows = std::size(kStatusHigh);
static_assert(kStatusLowRows == 79 && kStatusHighRows == 13);

// Each row sits at its id's index: the lookup relies on it.
template <size_t N>
constexpr bool RowsInOrder(const ApiItemRecord (&rows)[N], uint32_t first) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].id != static_cast<int32_t>(first + i)) return false;
  return true;
}
static_assert(RowsInOrder(kStatusLow, 1) && RowsInOrder(kStatusHigh, kStatusHighFirst));

// The ids the build offers, as inclusive ranges.
struct IdRange {
  uint16_t first;
  uint16_t last;
};
constexpr IdRange kStatusBuildIds[] = {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}};
constexpr IdRange kCapsBuildIds[] = {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}};

struct Mask {
  uint8_t bytes[kApiMaskBytes];
};

template <size_t N>
constexpr Mask MakeMask(const IdRange (&ranges)[N]) {
  Mask m{};
  for (const IdRange& r : ranges)
    for (uint32_t id = r.first; id <= r.last; ++id)
      m.bytes[(id - 1) / 8] |= static_cast<uint8_t>(0x80u >> ((id - 1) % 8));
  return m;
}

constexpr Mask kStatusBuildMask = MakeMask(kStatusBuildIds);
constexpr Mask kCapsBuildMask = MakeMask(kCapsBuildIds);

}  // namespace

const ApiItemRecord* ApiFindStatusItem(uint32_t id) {
  if (id == 0) return nullptr;
  uint32_t low = 0, high = 0;
  ApiGetLevelCounts(kApiKindStatus, ApiGetLevel(), &low, &high);
  if (id <= low) {
    // The low count of the top level runs past the table: those ids have no record.
    return id <= kStatusLowRows ? &kStatusLow[id - 1] : nullptr;
  }
  if (id >= kStatusHighFirst && id <= high &&
      id - kStatusHighFirst < kStatusHighRows)
    return &kStatusHigh[id - kStatusHighFirst];
  return nullptr;
}

const uint8_t* ApiBuildItemMask(int32_t kind) {
  return kind == kApiKindCaps ? kCapsBuildMask.bytes : kStatusBuildMask.bytes;
}

const uint16_t* ApiGetRelatedFields(uint32_t id, uint32_t* count) {
  for (const RelatedRow& row : kRelatedFields) {
    if (row.id != id) continue;
    if (count) *count = row.count;
    return row.fields;
  }
  if (count) *count = 0;
  return nullptr;
}
