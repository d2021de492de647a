// The status item tables of the interface (ids 1-79 and 257-269), their lookup, and the build
// masks of the ids this library offers. A row names the setting item its id stands for (the
// main field), the setting items a set may change beside it (the related fields, watched by
// the dependent-change step) and the highest record version its handlers know. Rows whose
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
#define FULL(id, version, main, ...)                                      \
  {id,                                                                    \
   1,                                                                     \
   version,                                                               \
   main,                                                                  \
   0,                                                                     \
   nullptr,                                                               \
   ApiSetHandlerOf(id, ApiSetPending),                                    \
   ApiVerifyHandlerOf(id, ApiVerifyPending),                              \
   ApiGetHandlerOf(id, ApiGetPending),                                    \
   {__VA_ARGS__}}
// Read only: a GET handler and nothing else.
#define GET_ONLY(id, main, ...)                                                             \
  {id, 1, 1, main, 0, nullptr, nullptr, nullptr, ApiGetHandlerOf(id, ApiGetPending), \
   {__VA_ARGS__}}
// An id that exists but has no handler: every set and get of it fails in the cores.
#define NO_HANDLER(id, main) {id, 1, 1, main, 0, nullptr, nullptr, nullptr, nullptr, {}}
#define DISABLED(id) {id, 0, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, {}}

// The related fields of the items whose records are composite (1, 10, 16, 26, 47, 50, 55, 56,
// 59, 60, 63, 67) are left empty until those records are built: nothing is watched for them.
constexpr ApiItemRecord kStatusLow[] = {
    FULL(1, 1, 0),  // a settings file
    FULL(2, 1, K(dmDefaultSource), K(dmDefaultSource)),
    FULL(3, 1, K(vdmMediaType), K(vdmMediaType)),
    FULL(4, 1, K(vdmOutputTrayID), K(vdmOutputTrayID)),
    FULL(5, 1, K(dmColor), K(dmColor)),
    FULL(6, 1, K(dmOrientation), K(dmOrientation)),
    FULL(7, 2, K(dmPaperSize), K(dmPaperSize), K(dmPaperWidth), K(dmPaperLength)),
    FULL(8, 3, K(vdmOutPaperSize), K(vdmOutPaperSize)),
    FULL(9, 1, K(dmCopies), K(dmCopies)),
    FULL(10, 3, K(vdmPrnMethod)),
    FULL(11, 2, K(vdmFuncSelectScale), K(vdmScaleType), K(vdmScaleH), K(vdmScaleV),
         K(vdmScaleCentering), K(vdmFuncSelectScale)),
    FULL(12, 1, K(vdmFuncSelectCover), K(vdmCoverType), K(vdmCoverInputTray),
         K(vdmFuncSelectCover)),
    FULL(13, 1, K(vdmFuncSelectMark), K(vdmMarkPaperType), K(vdmMPInputTray),
         K(vdmFuncSelectMark)),
    FULL(14, 2, K(vdmFuncSelectNup), K(vdmNUPType), K(vdmNUPLine), K(vdmFuncSelectNup)),
    FULL(15, 1, K(vdmFuncSelectDuplex), K(vdmDuplexType), K(vdmMarginOdd), K(vdmMarginEven),
         K(vdmFuncSelectDuplex)),
    FULL(16, 3, K(vdmWmKind)),
    FULL(17, 1, K(vdmFuncSelectWaterMark), K(vdmWmID), K(vdmFuncSelectWaterMark)),
    FULL(18, 1, K(vdmFuncSelectMargin), K(vdmShiftDir), K(vdmShiftMarginX), K(vdmShiftMarginY),
         K(vdmFuncSelectMargin)),
    // The separation-sheet fields belong to version 2 (level 10); the change step skips
    // them below that level.
    FULL(19, 2, K(vdmFuncSelectSort), K(vdmSortType), K(vdmExtOutput2SeparationSheet),
         K(vdmSeparationSheetCycle), K(vdmFuncSelectSort)),
    FULL(20, 1, K(vdmFuncSelectStaple), K(vdmStapleType), K(vdmFuncSelectStaple)),
    FULL(21, 1, K(vdmFuncSelectPunch), K(vdmPunchType), K(vdmFuncSelectPunch)),
    FULL(22, 1, K(vdmExtOutputDirection), K(vdmExtOutputDirection)),
    FULL(23, 1, K(vdmExtOutputOrderly), K(vdmExtOutputOrderly)),
    FULL(24, 1, K(vdmExtOutputWhitePaper), K(vdmExtOutputWhitePaper)),
    FULL(25, 1, K(vdmEmulation), K(vdmEmulation)),
    FULL(26, 1, K(vdmUserID)),
    FULL(27, 1, K(vdmExtPrintArea), K(vdmExtPrintArea)),
    FULL(28, 3, K(vdmExtOutputPaperRotation), K(vdmExtOutputPaperRotation), K(vdmRotationMode),
         K(vdmNupLayout), K(vdmBookLayout)),
    FULL(29, 1, K(vdmActionMarge), K(vdmActionMarge)),
    FULL(30, 1, K(vdmActionProof), K(vdmActionProof)),
    FULL(31, 1, K(vdmActionSecurity), K(vdmActionSecurity)),
    FULL(32, 1, K(vdmActionStored), K(vdmActionStored)),
    FULL(33, 1, K(vdmActionOverlay), K(vdmActionOverlay)),
    FULL(34, 1, K(vdmDstResolutionW), K(vdmDstResolutionW), K(vdmDstResolutionBoth)),
    FULL(35, 1, K(vdmPlaneUseCMYKCyan), K(vdmPlaneUseCMYKCyan), K(vdmPlaneUseCMYKMagenta),
         K(vdmPlaneUseCMYKYellow), K(vdmPlaneUseCMYKBlack)),
    NO_HANDLER(36, 0),
    DISABLED(37),
    FULL(38, 1, K(vdmAdjustMode), K(vdmAdjustMode)),
    // The colour items: the change step also watches each field's text, line and image
    // variants.
    FULL(39, 1, K(vdmColorMode), K(vdmColorMode)),
    FULL(40, 1, K(vdmBrightness), K(vdmBrightness)),
    FULL(41, 1, K(vdmContrast), K(vdmContrast)),
    FULL(42, 1, K(vdmSaturation), K(vdmSaturation)),
    FULL(43, 1, K(vdmColorBalanceR), K(vdmColorBalanceR), K(vdmColorBalanceG),
         K(vdmColorBalanceB)),
    DISABLED(44),
    FULL(45, 1, K(vdmExtOutput2A4Fit), K(vdmExtOutput2A4Fit)),
    FULL(46, 1, K(vdmQualityFuncColorRevision), K(vdmQualityFuncColorRevision)),
    FULL(47, 2, K(vdmHFFuncSelectDate)),
    FULL(48, 1, K(vdmExtOutputEMFSpool), K(vdmExtOutputEMFSpool)),
    FULL(49, 1, K(vdmImagePrint), K(vdmImagePrint)),
    FULL(50, 1, 0),  // a command item: driver information
    FULL(51, 1, K(vdmFuncSelectFold), K(vdmFoldType), K(vdmFuncSelectFold)),
    FULL(52, 1, K(vdmFunc2SelectJobComplete), K(vdmFunc2SelectJobComplete)),
    FULL(53, 1, K(vdmFunc2SelectJobErr), K(vdmFunc2SelectJobErr)),
    GET_ONLY(54, K(vdmPrnFuncAuthenticationMode), K(vdmPrnFuncAuthenticationMode),
             K(vdmPrnFuncAuthenticationSecureMode)),
    FULL(55, 1, K(vdmFuncSelectCopyProtect)),
    FULL(56, 2, K(vdmPresetNo)),
    FULL(57, 1, K(vdmPreviewPrint), K(vdmPreviewPrint)),
    FULL(58, 1, K(vdmExtOutput2OrientationManualTray), K(vdmExtOutput2OrientationManualTray),
         K(vdmOrientationManualTray)),
    FULL(59, 1, K(vdmPrnFuncAuthenticationMode)),
    FULL(60, 1, K(vdmPrnFuncAuthenticationMode)),
    FULL(61, 1, K(vdmLoadShare), K(vdmLoadShare)),
    FULL(62, 1, K(vdmExtOutputIndexRotation), K(vdmExtOutputIndexRotation),
         K(vdmExtOutputShiftPrint)),
    GET_ONLY(63, 0),  // trays
    FULL(64, 1, K(vdmFuncSelectBack), K(vdmFuncSelectBack), K(vdmBackCoverType),
         K(vdmBackCoverInputTray), K(vdmExtOutput2ReverseCoverOutside)),
    FULL(65, 1, K(vdmFuncSelectReverseCover), K(vdmFuncSelectReverseCover),
         K(vdmReverseCoverType), K(vdmReverseCoverInputTray), K(vdmExtOutput2ReverseCoverOutside)),
    FULL(66, 1, 0, K(vdmMPInputMediaType)),  // cover media types
    FULL(67, 2, K(vdmFuncSelectChapter)),
    FULL(68, 1, K(vdmFunc2SelectEdgeCorner), K(vdmCornerPosi), K(vdmFunc2SelectEdgeCorner)),
    FULL(69, 1, K(vdmFuncSelectMarginOverlap), K(vdmFuncSelectMarginOverlap)),
    FULL(70, 1, K(vdmFuncSelectCrops), K(vdmFuncSelectCrops), K(vdmFuncSelectCropsFirst)),
    FULL(71, 1, K(vdmCreepMarginInside), K(vdmCreepMarginInside), K(vdmCreepMarginOutside)),
    FULL(72, 1, K(vdmExtOutput2PaperFace), K(vdmExtOutput2PaperFace)),
    FULL(73, 1, K(vdmFunc2SelectPageSeparation), K(vdmFunc2SelectPageSeparation)),
    FULL(74, 1, K(vdmExtOutput2NearStandard), K(vdmExtOutput2NearStandard)),
    GET_ONLY(75, K(vdmPrnFuncReduceFont), K(vdmPrnFuncReduceFont)),
    FULL(76, 1, K(vdmActionPause), K(vdmActionPause)),
    FULL(77, 1, K(vdmActionSave), K(vdmActionSave)),
    FULL(78, 1, K(vdmActionPrintAndSave), K(vdmActionPrintAndSave)),
    FULL(79, 1, K(vdmFunc2SelectFolding), K(vdmFoldingType), K(vdmFunc2SelectFolding),
         K(vdmFoldingLongFanType), K(vdmFoldingCustomType), K(vdmFoldingProgramType),
         K(vdmFunc2SelectFoldingPunch), K(vdmFunc2SelectFoldingCorner)),
};

constexpr ApiItemRecord kStatusHigh[] = {
    FULL(257, 1, K(vdmAdjustObject), K(vdmAdjustObject)),
    // The user-macro items exist only as ids; 262 sets and reads them together.
    NO_HANDLER(258, K(vdmUseUserMacro)),
    NO_HANDLER(259, K(vdmPrintMacro)),
    NO_HANDLER(260, K(vdmBalanceMacro)),
    NO_HANDLER(261, K(vdmUserPrintMacro)),
    FULL(262, 1, 0, K(vdmPrintMacro), K(vdmBalanceMacro), K(vdmUserPrintMacro),
         K(vdmUseUserMacro)),
    FULL(263, 1, K(vdmQualityFuncEcoColor), K(vdmQualityFuncEcoColor)),
    FULL(264, 1, K(vdmFuncSelectTonerSave), K(vdmTonerSave), K(vdmFuncSelectTonerSave)),
    FULL(265, 1, K(vdmColorMatching), K(vdmColorMatching)),
    FULL(266, 1, K(vdmICMType), K(vdmICMType)),
    FULL(267, 1, K(vdmICMIntent), K(vdmICMIntent)),
    FULL(268, 1, K(vdmExtOutputprinterSide), K(vdmExtOutputprinterSide)),
    FULL(269, 1, K(vdmColorMatchingMode), K(vdmColorMatchingMode)),
};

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
