// The capability tables of the interface: one 64-byte record per capability id (low ids 1-127,
// high ids 257-282, and the keyed table offered at every level), each naming its CAPS handler
// and the setting item it stands for. The level in use decides which ids exist; the tables
// themselves are constant. Never hands out a row of an id the level does not reach.
#include "exclude/api_caps.h"

namespace {

// Builds a row that has a handler. main_field arrives as 32 bits and is cut to 16 by the cast, so
// an item id above 65535 would be stored truncated without a compile error. Rows that stand for no
// single setting item pass 0.
constexpr ApiItemRecord Caps(int32_t id, ApiCapsHandler handler, uint32_t main_field) {
  return {id, 1, 1, static_cast<uint16_t>(main_field), 0, handler, nullptr, nullptr, nullptr, {}};
}

// A one-item flag: its setting item is the row's main field.
constexpr ApiItemRecord Flag(int32_t id) {
  // The item comes from the feature-flag table, so that table and this row cannot name different
  // items. The lookup result is dereferenced unchecked, but the rows are constexpr: an id for
  // which it returns null stops the build instead of crashing at run time. Add the feature flag
  // before adding a Flag row.
  return Caps(id, ApiCapsFeatureFlag, ApiFindFeatureFlag(static_cast<uint32_t>(id))->item);
}

// Refused ids: they keep their place in the table but have no handler.
constexpr ApiItemRecord Disabled(int32_t id) {
  // Lookups still return a non-null row for such an id, so a caller has to test the handler before
  // calling it. The second value is 0 here where Caps puts 1.
  return {id, 0, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, {}};
}

// The position of a row is part of its meaning: id 1 sits at index 0 and id 127 at index 126. A
// retired id therefore becomes a Disabled row, as 58, 59 and 68 are, and is not deleted. Some
// neighbours, such as 26 and 27, share both handler and item, so the id is all that tells them
// apart.
constexpr ApiItemRecord kCapsLow[kApiCapsLowCount] = {
    Caps(1, ApiCapsAlwaysOne, 0),
    Caps(2, ApiCapsSourceValues, kItmId_dmDefaultSource),
    Caps(3, ApiCapsListSourceNames, kItmId_dmDefaultSource),
    Caps(4, ApiCapsListMediaTypes, kItmId_vdmMediaType),
    Caps(5, ApiCapsListMediaTypeNames, kItmId_vdmMediaType),
    Caps(6, ApiCapsListOutputTrays, kItmId_vdmOutputTrayID),
    Caps(7, ApiCapsListOutputTrayNames, kItmId_vdmOutputTrayID),
    Caps(8, ApiCapsColorPrinting, kItmId_dmColor),
    Caps(9, ApiCapsLandscape, 0),
    Caps(10, ApiCapsListPaperSizes, kItmId_dmPaperSize),
    Caps(11, ApiCapsListPaperNames, kItmId_dmPaperSize),
    Caps(12, ApiCapsListPaperDimensions, kItmId_dmPaperSize),
    Caps(13, ApiCapsMaxExtent, 0),
    Caps(14, ApiCapsMinExtent, 0),
    Caps(15, ApiCapsListOutPaperSizes, kItmId_vdmOutPaperSize),
    Caps(16, ApiCapsListOutPaperNames, kItmId_vdmOutPaperSize),
    Caps(17, ApiCapsMaxCopies, kItmId_dmCopies),
    Caps(18, ApiCapsListPrintMethods, kItmId_vdmPrnMethod),
    Caps(19, ApiCapsScaling, kItmId_vdmScaleType),
    Caps(20, ApiCapsMaxScale, kItmId_vdmScaleH),
    Caps(21, ApiCapsMinScale, kItmId_vdmScaleH),
    Caps(22, ApiCapsCoverSheets, kItmId_vdmFuncSelectCover),
    Caps(23, ApiCapsMarkSheets, kItmId_vdmFuncSelectMark),
    Caps(24, ApiCapsAlwaysOne, 0),
    Caps(25, ApiCapsDuplex, kItmId_dmDuplex),
    Caps(26, ApiCapsLengthLimit, kItmId_vdmMarginOdd),
    Caps(27, ApiCapsLengthLimit, kItmId_vdmMarginOdd),
    Caps(28, ApiCapsLengthLimit, kItmId_vdmMarginEven),
    Caps(29, ApiCapsLengthLimit, kItmId_vdmMarginEven),
    Caps(30, ApiCapsListWatermarkKinds, kItmId_vdmWmKind),
    Flag(31),
    Caps(32, ApiCapsWatermarkIds, kItmId_vdmWmID),
    Caps(33, ApiCapsListWatermarkNames, kItmId_vdmWmID),
    Caps(34, ApiCapsHasShiftMargin, kItmId_vdmShiftMarginY),
    Caps(35, ApiCapsLengthLimit, kItmId_vdmShiftMarginX),
    Caps(36, ApiCapsLengthLimit, kItmId_vdmShiftMarginX),
    Caps(37, ApiCapsLengthLimit, kItmId_vdmShiftMarginY),
    Caps(38, ApiCapsLengthLimit, kItmId_vdmShiftMarginY),
    Caps(39, ApiCapsListSortTypes, kItmId_vdmSortType),
    Caps(40, ApiCapsListStapleTypes, kItmId_vdmStapleType),
    Caps(41, ApiCapsListPunchTypes, kItmId_vdmPunchType),
    Flag(42),
    Flag(43),
    Flag(44),
    Caps(45, ApiCapsListEmulations, kItmId_vdmEmulation),
    Flag(46),
    Caps(47, ApiCapsListPrintAreas, kItmId_vdmExtPrintArea),
    Flag(48),
    Caps(49, ApiCapsBinderyInstalled, 0),
    Caps(50, ApiCapsHardDisk, kItmId_vdmOutputOptionTypeHDD),
    Caps(51, ApiCapsHardDisk, kItmId_vdmOutputOptionTypeHDD),
    Flag(52),
    Flag(53),
    Caps(54, ApiCapsListResolutions, 0),
    Flag(55),
    Caps(56, ApiCapsListMarkPaperTypes, kItmId_vdmMarkPaperType),
    Caps(57, ApiCapsFunc1Bit2, 0),
    Disabled(58),
    Disabled(59),
    Flag(60),
    Caps(61, ApiCapsColorModes, kItmId_vdmColorMode),
    Flag(62),
    Flag(63),
    Flag(64),
    Flag(65),
    Caps(66, ApiCapsListStapleTypesOffered, kItmId_vdmStapleType),
    Caps(67, ApiCapsListPunchTypesOffered, kItmId_vdmPunchType),
    Disabled(68),
    Flag(69),
    Flag(70),
    Flag(71),
    Flag(72),
    Flag(73),
    Caps(74, ApiCapsLevelFlag, 0),
    Caps(75, ApiCapsListFoldingKinds, kItmId_vdmFuncSelectFold),
    Caps(76, ApiCapsSeparationCycle, kItmId_vdmSeparationSheetCycle),
    Caps(77, ApiCapsListTwoPlaneStamps, 0),
    Flag(78),
    Flag(79),
    Flag(80),
    Flag(81),
    Caps(82, ApiCapsAuthentication, kItmId_vdmPrnFuncAuthenticationMode),
    Caps(83, ApiCapsTextLength, kItmId_vdmJOBPassword),
    Flag(84),
    Caps(85, ApiCapsListPresetNumbers, 0),
    Caps(86, ApiCapsListPresetNames, 0),
    Flag(87),
    Flag(88),
    Caps(89, ApiCapsAuthenticationMode, kItmId_vdmPrnFuncAuthenticationMode),
    Caps(90, ApiCapsTextLength, kItmId_wdmAuthenticationUserName),
    Caps(91, ApiCapsTextLength, kItmId_wdmAuthenticationPassword),
    Caps(92, ApiCapsListAuthenticationModes, kItmId_vdmPrnFuncAuthenticationMode),
    Caps(93, ApiCapsListLoadShare, kItmId_vdmLoadShare),
    Flag(94),
    Caps(95, ApiCapsLevelFlag, 0),
    Flag(96),
    Flag(97),
    Caps(98, ApiCapsInsertMediaTypes, kItmId_vdmCoverMediaType),
    Flag(99),
    Caps(100, ApiCapsChapterMax, kItmId_wdmChapterMax),
    Flag(101),
    Flag(102),
    Caps(103, ApiCapsListDuplexTypesAllowed, kItmId_vdmDuplexType),
    Caps(104, ApiCapsDuplexTypes, kItmId_vdmDuplexType),
    Caps(105, ApiCapsListNupTypes, kItmId_vdmNUPType),
    Caps(106, ApiCapsListNupTypesAll, kItmId_vdmNUPType),
    Caps(107, ApiCapsListColorSettings, kItmId_dmColor),
    Flag(108),
    Caps(109, ApiCapsListCornerPositions, kItmId_vdmCornerPosi),
    Caps(110, ApiCapsMarginOverlap, kItmId_vdmFuncSelectMarginOverlap),
    Flag(111),
    Flag(112),
    Caps(113, ApiCapsLengthLimit, kItmId_vdmCreepMarginInside),
    Caps(114, ApiCapsLengthLimit, kItmId_vdmCreepMarginInside),
    Caps(115, ApiCapsLengthLimit, kItmId_vdmCreepMarginOutside),
    Caps(116, ApiCapsLengthLimit, kItmId_vdmCreepMarginOutside),
    Flag(117),
    Caps(118, ApiCapsFunc1Bit200, 0),
    Flag(119),
    Flag(120),
    Flag(121),
    Flag(122),
    Flag(123),
    Caps(124, ApiCapsMaxExtentLong, 0),
    Caps(125, ApiCapsMinExtentLong, 0),
    Caps(126, ApiCapsFolding, kItmId_vdmFunc2SelectFolding),
    Caps(127, ApiCapsListMediaTypeNamesWide, kItmId_vdmMediaType),
};

// Same layout with a base of 257: id 257 is index 0 and id 282 is index 25. Id 273 differs from a
// Disabled row in that it has a handler to call.
constexpr ApiItemRecord kCapsHigh[kApiCapsHighCount] = {
    Flag(257),
    Caps(258, ApiCapsQualityLimit, kItmId_vdmBrightness),
    Caps(259, ApiCapsQualityLimit, kItmId_vdmBrightness),
    Caps(260, ApiCapsQualityLimit, kItmId_vdmContrast),
    Caps(261, ApiCapsQualityLimit, kItmId_vdmContrast),
    Caps(262, ApiCapsQualityLimit, kItmId_vdmSaturation),
    Caps(263, ApiCapsQualityLimit, kItmId_vdmSaturation),
    Caps(264, ApiCapsQualityLimit, kItmId_vdmColorBalanceR),
    Caps(265, ApiCapsQualityLimit, kItmId_vdmColorBalanceR),
    Caps(266, ApiCapsPrintMacros, kItmId_vdmPrintMacro),
    Caps(267, ApiCapsListPrintMacroNames, kItmId_vdmPrintMacro),
    Caps(268, ApiCapsBalanceMacros, kItmId_vdmBalanceMacro),
    Caps(269, ApiCapsListBalanceMacroNames, kItmId_vdmBalanceMacro),
    Flag(270),
    Caps(271, ApiCapsListUserPrintMacros, kItmId_vdmUserPrintMacro),
    Caps(272, ApiCapsListUserPrintMacroNames, kItmId_vdmUserPrintMacro),
    Caps(273, ApiCapsNotOffered, 0),
    Caps(274, ApiCapsTonerSavePlace, kItmId_vdmFuncSelectTonerSave),
    Caps(275, ApiCapsTonerSaveValues, kItmId_vdmTonerSave),
    Caps(276, ApiCapsColorMatching, kItmId_vdmColorMatching),
    Caps(277, ApiCapsListIcmMethods, kItmId_vdmICMType),
    Caps(278, ApiCapsListIcmIntents, kItmId_vdmICMIntent),
    Caps(279, ApiCapsListIcmIntentNames, kItmId_vdmICMIntent),
    Flag(280),
    Caps(281, ApiCapsListColorMatchingModes, kItmId_vdmColorMatchingMode),
    Caps(282, ApiCapsListColorMatchingNames, kItmId_vdmColorMatchingMode),
};

// Searched by id, so rows may stand in any order and the order check below does not cover them.
// Keep their ids outside 1-127 and 257-282: inside those ranges a row would be hidden by the
// indexed tables, or be found at a level that withholds the id.
constexpr ApiItemRecord kCapsKeyed[] = {
    Caps(kApiCapsMachineTypeColor, ApiCapsMachineTypeColor, kItmId_vdmMachineTypeColor),
};

// Row n of a table holds id first + n: the lookup indexes by id.
template <size_t N>
constexpr bool IdsInOrder(const ApiItemRecord (&rows)[N], int32_t first) {
  for (size_t n = 0; n < N; ++n) {
    // For the low table, index 57 must hold id 58. Rows left out at the end are zero-filled, so
    // their id 0 fails here too.
    if (rows[n].id != first + static_cast<int32_t>(n)) return false;
  }
  return true;
}
// Without this check, a row dropped from the middle would shift the later ones, and a lookup would
// silently return the neighbour's handler.
static_assert(IdsInOrder(kCapsLow, 1));
static_assert(IdsInOrder(kCapsHigh, static_cast<int32_t>(kApiCapsHighFirst)));

// Linear search with no regard to the level; null when no row has the id.
const ApiItemRecord* FindKeyed(uint32_t id) {
  for (const ApiItemRecord& row : kCapsKeyed) {
    if (static_cast<uint32_t>(row.id) == id) return &row;
  }
  return nullptr;
}

}  // namespace

// Level-dependent lookup: the low range, then the high range, then the keyed rows. The result
// points into constant tables, so it stays valid and must not be freed.
const ApiItemRecord* ApiFindCapsItem(uint32_t id) {
  // Id 0 would pass the low test below, and id - 1 would wrap round to a huge index.
  if (id == 0) return nullptr;
  // Starting from 0 leaves both ranges empty if the call does not set them.
  uint32_t low = 0, high = 0;
  ApiGetLevelCounts(kApiKindCaps, ApiGetLevel(), &low, &high);
  // low is the level's limit and the constant is the array's, so a level that reports more than
  // 127 still cannot index past the end. With low at 100, id 100 gives index 99, while id 101
  // falls through to the keyed search.
  if (id <= low && id <= kApiCapsLowCount) return &kCapsLow[id - 1];
  // A high count below 257 means that no high id exists at the level.
  if (id >= kApiCapsHighFirst && id <= high && id <= kApiCapsHighLast) {
    // high is compared as the last id offered, not as a number of rows: with high at 270, id 270
    // gives index 13 and id 271 is passed on.
    return &kCapsHigh[id - kApiCapsHighFirst];
  }
  // Reached also by low and high ids beyond the level, which get null unless a keyed row carries
  // the id.
  return FindKeyed(id);
}

// Ignores the level in use, so a row returned here does not mean that the id is offered now;
// ApiFindCapsItem answers that.
const ApiItemRecord* ApiCapsTableRow(uint32_t id) {
  if (id >= 1 && id <= kApiCapsLowCount) return &kCapsLow[id - 1];
  if (id >= kApiCapsHighFirst && id <= kApiCapsHighLast) return &kCapsHigh[id - kApiCapsHighFirst];
  // Id 0, the gap 128-256 and ids past the high table end here.
  return FindKeyed(id);
}
