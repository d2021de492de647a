// The allowed-value lists and the value sets, written as the ranges they are and expanded
// into plain arrays at compile time, so the table the system reads is the flat {id, count,
// values} form while this file stays checkable against the ranges. Never written at run time.
#include "common/items/dm_values.h"

#include <array>
#include <cstddef>

#include "common/items/itm_ids.h"

namespace {

// Answers whether a number is among the fixed values listed for an item, or belongs to one of the
// numbered value sets. Ranges are expanded into constant arrays, ListRow pairs each array with an
// item id, and MakeFlatTable copies those pairs into the table that lookups walk. A query finds
// its row first, by item id in DmFindValueList or by position in DmGetValueSet, and
// DmIsInValueList then scans that row's values. A missing row travels on as null and ends as the
// answer 0. All the data is constant, so the calls need no set-up and no particular order.
struct ValueRange {
  int32_t first;
  // Included in the range, and must not be below first: CountValues would otherwise add a negative
  // length converted to size_t, which wraps.
  int32_t last;
};

constexpr ValueRange One(int32_t v) { return {v, v}; }
constexpr ValueRange Span(int32_t first, int32_t last) { return {first, last}; }

// Gives ExpandRanges its array size, so both must read a range the same way. For One(256),
// Span(267, 271) the sum is 1 + 5 = 6. Overlapping ranges are counted twice, just as they are
// expanded twice.
template <size_t R>
constexpr size_t CountValues(const ValueRange (&ranges)[R]) {
  size_t n = 0;
  // The + 1 is there because both ends belong to the range; One(v) would count as nothing without
  // it.
  for (const ValueRange& r : ranges) n += static_cast<size_t>(r.last - r.first + 1);
  return n;
}

// N has to be the CountValues result for the same ranges. If it were smaller, the write past the
// end would stop the constant evaluation and so the build; if it were larger, the unused tail
// would stay 0 and make 0 look like a listed value.
template <size_t N, size_t R>
constexpr std::array<int32_t, N> ExpandRanges(const ValueRange (&ranges)[R]) {
  std::array<int32_t, N> out{};
  size_t k = 0;
  for (const ValueRange& r : ranges) {
    // k runs on across the ranges, so the output keeps the order in which they are written.
    // Span(0, 2), One(4) becomes 0, 1, 2, 4.
    for (int32_t v = r.first; v <= r.last; ++v) out[k++] = v;
  }
  return out;
}

// VALUE_LIST(name, ranges...) defines the array name with every value of the ranges in order.
#define VALUE_LIST(name, ...)                              \
  constexpr ValueRange name##Ranges[] = {__VA_ARGS__};    \
  constexpr auto name = ExpandRanges<CountValues(name##Ranges)>(name##Ranges)

// ---- Lists shared by the rows below ----
VALUE_LIST(kDocPaperSizes, One(256), Span(267, 271), Span(512, 515), Span(517, 562));
// Both ranges also appear in kInputTrays, which adds the low numbers 1-11, 14 and 15. Those low
// numbers are therefore accepted for the items using that list but not for dmDefaultSource.
VALUE_LIST(kSourceBins, Span(256, 272), Span(281, 299));
VALUE_LIST(kResolutionsDpi, One(150), One(200), One(300), One(400), One(600), One(1200), One(2400));
// Same as kMediaTypes without 1-3: media type 2 is listed for vdmMediaType but not for
// dmMediaType. A new type meant for both has to be added to both lists, and to kTrayMedia for the
// tray items.
VALUE_LIST(kPublicMediaTypes,
           Span(257, 276), Span(279, 302), One(385), One(386), Span(513, 520), Span(1025, 1040));
VALUE_LIST(kOffOn, One(0), One(1));
// Wider than kDocPaperSizes: it adds 1-118, the stored custom sizes 384-393, the print size 448
// and 1024-1028. An output paper can thus be listed here and still be refused for dmPaperSize.
VALUE_LIST(kOutPaperSizes,
           Span(1, 118), One(256), Span(267, 271), Span(384, 393), One(448), Span(512, 515),
           Span(517, 562), Span(1024, 1028));
VALUE_LIST(kOutputTrays, Span(0, 49), One(128), One(129));
VALUE_LIST(kMediaTypes,
           Span(1, 3), Span(257, 276), Span(279, 302), One(385), One(386), Span(513, 520),
           Span(1025, 1040));
VALUE_LIST(kZeroToThree, Span(0, 3));
VALUE_LIST(kZeroToNine, Span(0, 9));
VALUE_LIST(kNupPostKinds, Span(1, 11), Span(16, 20));
// The gaps are deliberate parts of the check: 3 and 17 are listed, 4-16 are not. Widening a span
// to join two groups would let the numbers between them through.
VALUE_LIST(kNupTypes,
           Span(0, 3), One(17), One(18), Span(33, 40), One(49), Span(65, 72), One(81),
           Span(97, 104), One(113), One(129), One(130), Span(161, 164), Span(32769, 32772));
// Apart from 0, each value here is in exactly one of kSet0 and kSet1. A value added here also
// needs a place in one of those sets, or the tests against both duplex classes answer 0 for it.
VALUE_LIST(kDuplexTypes, Span(0, 3), Span(17, 22));
VALUE_LIST(kZeroToFour, Span(0, 4));
VALUE_LIST(kZeroToSix, Span(0, 6));
VALUE_LIST(kDateForms, Span(0, 5), Span(16, 21));
VALUE_LIST(kPagePositions, Span(0, 16));
VALUE_LIST(kZeroToTwo, Span(0, 2));
VALUE_LIST(kStampKinds, Span(0, 3), One(128));
VALUE_LIST(kPunchTypes, Span(0, 3), Span(17, 19), Span(33, 35), Span(49, 51), Span(65, 69));
// Holds every code that the staple tables of the common-settings block use. Removing one here
// would make a value that a request can set count as unlisted.
VALUE_LIST(kStapleTypes,
           Span(0, 2), One(17), One(18), One(33), One(34), One(49), One(50), Span(65, 68));
VALUE_LIST(kInputTrays, Span(1, 11), One(14), One(15), Span(256, 272), Span(281, 299));
VALUE_LIST(kColorMatchingModes, Span(0, 8), One(16), Span(32, 37), Span(128, 132), Span(200, 215));
VALUE_LIST(kColorModes, Span(0, 4), One(16), Span(128, 132), One(255));
VALUE_LIST(kDitherTypes, Span(257, 263), One(384), One(385), Span(512, 516));
// These are codes, not the plain resolutions of kResolutionsDpi: 600 is listed for
// vdmDstResolutionW but not for vdmDstResolutionBoth.
VALUE_LIST(kResolutionIds, Span(1, 7), Span(17, 20), Span(33, 37));
VALUE_LIST(kLanguageIds, Span(0, 18));
VALUE_LIST(kZeroToFive, Span(0, 5));
VALUE_LIST(kPrintMacros, Span(0, 3), One(17), One(20), One(64));
VALUE_LIST(kBalanceMacros, Span(16, 20), One(32));
// 32-39 are the eight user macros, which DmGetUserMacroIndex turns into 0-7. 160 is a listed value
// too but names no macro, so that index is -1 for it.
VALUE_LIST(kUserPrintMacros, Span(32, 39), One(160));
VALUE_LIST(kTrueTypeModes, Span(1, 6));
VALUE_LIST(kEmulations, Span(0, 14), Span(32, 47), One(255));
VALUE_LIST(kZeroToTen, Span(0, 10));
VALUE_LIST(kLoadShareModes, Span(0, 2), Span(16, 18));
// Shared by more than orientations: vdmReverseCoverType, vdmRotationMode and vdmBookLayout use it
// as their two-way choice. A third value added here would be accepted for those items as well.
VALUE_LIST(kOrientations, One(1), One(2));
VALUE_LIST(kZeroToSeven, Span(0, 7));
// Holds 0, the single bits 1 to 32, and 64 alone or with one of those bits. 68 is 64 + 4 and is
// listed; 67 would need two of the lower bits and is not.
VALUE_LIST(kStampPositions,
           Span(0, 2), One(4), One(8), One(16), One(32), Span(64, 66), One(68), One(72), One(80),
           One(96));
VALUE_LIST(kTonerSaveDensities, One(1), One(2), Span(129, 131), One(256));
VALUE_LIST(kOneToFour, Span(1, 4));
VALUE_LIST(kOneToThree, Span(1, 3));
VALUE_LIST(kCornerPositions, Span(1, 20));
VALUE_LIST(kZeroToEight, Span(0, 8));
// Unlike kOutPaperSizes it accepts 0 and 449, leaves out 256 and 448, and takes only 1024 from the
// group 1024-1028.
VALUE_LIST(kTrayPapers,
           Span(0, 118), Span(267, 271), Span(384, 393), One(449), Span(512, 515), Span(517, 562),
           One(1024));
VALUE_LIST(kTrayMedia,
           Span(0, 3), Span(257, 276), Span(279, 302), One(385), One(386), Span(513, 520),
           Span(1025, 1040));
// 3 is left out, so this must not be shortened to a span of 0-4.
VALUE_LIST(kStampOpacities, Span(0, 2), One(4));
// Stops at 131 where kColorModes goes on to 132: mode 132 is listed for vdmColorMode but refused
// for the separate text, line and image items.
VALUE_LIST(kObjectColorModes, Span(0, 4), One(16), Span(128, 131), One(255));
// Ends at 515 where kDitherTypes ends at 516, so 516 is listed for vdmDitherType but not for the
// text, line and image items.
VALUE_LIST(kObjectDitherTypes, Span(257, 263), One(384), One(385), Span(512, 515));
// By far the longest list: the last span alone gives 11976 - 10000 + 1 = 1977 of its 2043 values.
// A miss compares against all of them.
VALUE_LIST(kBuiltInFuncs,
           Span(1, 4), Span(100, 124), Span(200, 205), One(250), Span(300, 327), One(900),
           One(901), Span(10000, 11976));

// Build-time form of a table row. It stores a pointer and not a copy, so the list must have static
// storage; the arrays above do, and the constant kRows could not be built from anything
// shorter-lived.
struct ListRow {
  int16_t itemId;
  const int32_t* values;
  size_t count;
  // N is deduced from the array, so the count cannot drift from the list when values are added or
  // removed.
  template <size_t N>
  constexpr ListRow(int16_t id, const std::array<int32_t, N>& list)
      : itemId(id), values(list.data()), count(N) {}
};

// Rows in the driver's order (not sorted by id: the area-3 work items follow the area-2
// extension fields).
constexpr ListRow kRows[] = {
    {kItmId_dmPaperSize, kDocPaperSizes},
    {kItmId_dmDefaultSource, kSourceBins},
    {kItmId_dmPrintQuality, kResolutionsDpi},
    {kItmId_dmYResolution, kResolutionsDpi},
    {kItmId_dmMediaType, kPublicMediaTypes},
    {kItmId_vdmUIModeChange, kOffOn},
    {kItmId_vdmDstResolutionW, kResolutionsDpi},
    {kItmId_vdmDstResolutionH, kResolutionsDpi},
    {kItmId_vdmOutPaperSize, kOutPaperSizes},
    {kItmId_vdmOutputTrayID, kOutputTrays},
    {kItmId_vdmMediaType, kMediaTypes},
    {kItmId_vdmScaleType, kZeroToThree},
    {kItmId_vdmScaleCentering, kZeroToNine},
    {kItmId_vdmNUPPOSTKind, kNupPostKinds},
    {kItmId_vdmNUPType, kNupTypes},
    {kItmId_vdmDuplexType, kDuplexTypes},
    {kItmId_vdmShiftDir, kZeroToFour},
    {kItmId_vdmHFDatePosi, kZeroToSix},
    {kItmId_vdmHFDateForm, kDateForms},
    {kItmId_vdmHFPagePosi, kPagePositions},
    {kItmId_vdmHFPageForm, kZeroToFour},
    {kItmId_vdmHFStrPosi, kZeroToSix},
    {kItmId_vdmHFStrForm, kZeroToTwo},
    {kItmId_vdmWmKind, kStampKinds},
    {kItmId_vdmSortType, kZeroToSix},
    {kItmId_vdmPunchType, kPunchTypes},
    {kItmId_vdmStapleType, kStapleTypes},
    {kItmId_vdmMarkPaperType, kZeroToTwo},
    {kItmId_vdmMPInputTray, kInputTrays},
    {kItmId_vdmCoverType, kZeroToThree},
    {kItmId_vdmCoverInputTray, kInputTrays},
    {kItmId_vdmBackCoverType, kZeroToThree},
    {kItmId_vdmBackCoverInputTray, kInputTrays},
    {kItmId_vdmAdjustMode, kOffOn},
    {kItmId_vdmAdjustObject, kZeroToTwo},
    {kItmId_vdmICMType, kZeroToTwo},
    {kItmId_vdmICMIntent, kZeroToThree},
    {kItmId_vdmColorMatchingMode, kColorMatchingModes},
    {kItmId_vdmColorMode, kColorModes},
    {kItmId_vdmDitherType, kDitherTypes},
    {kItmId_vdmDstResolutionBoth, kResolutionIds},
    {kItmId_vdmLanguageID, kLanguageIds},
    {kItmId_vdmDspLanguageID, kLanguageIds},
    {kItmId_vdmDspUnit, kOffOn},
    {kItmId_vdmExtPrintArea, kZeroToFive},
    {kItmId_vdmColorProcess, kZeroToTwo},
    {kItmId_vdmUseUserMacro, kOffOn},
    {kItmId_vdmPrintMacro, kPrintMacros},
    {kItmId_vdmBalanceMacro, kBalanceMacros},
    {kItmId_vdmUserPrintMacro, kUserPrintMacros},
    {kItmId_vdmTTFont, kTrueTypeModes},
    {kItmId_vdmResBorder, kZeroToFour},
    {kItmId_vdmSmoothing, kZeroToThree},
    {kItmId_vdmTonerSave, kZeroToTwo},
    {kItmId_vdmEmulation, kEmulations},
    {kItmId_vdmPrnMethod, kZeroToTen},
    {kItmId_vdmLoadShare, kLoadShareModes},
    {kItmId_vdmAddressType, kOffOn},
    {kItmId_vdmTelLine, kZeroToFour},
    {kItmId_vdmDriverType, kOffOn},
    {kItmId_vdmAPIUseFlag, kOffOn},
    {kItmId_vdmPaperFreeSizeTray, kInputTrays},
    {kItmId_vdmPaperFreeSizeOrient, kOrientations},
    {kItmId_vdmPrintFreeSizeTray, kInputTrays},
    {kItmId_vdmPrintFreeSizeOrient, kOrientations},
    {kItmId_vdmPassMode, kZeroToFour},
    {kItmId_vdmOrientationManualTray, kOffOn},
    {kItmId_vdmCoverMediaType, kMediaTypes},
    {kItmId_vdmBackCoverMediaType, kMediaTypes},
    {kItmId_vdmMPInputMediaType, kMediaTypes},
    {kItmId_vdmChapterMediaType, kMediaTypes},
    {kItmId_vdmReverseCoverInputTray, kInputTrays},
    {kItmId_vdmReverseCoverMediaType, kMediaTypes},
    {kItmId_vdmReverseCoverType, kOrientations},
    {kItmId_vdmHiddenDstResolutionBoth, kResolutionIds},
    {kItmId_vdmFoldType, kZeroToThree},
    {kItmId_vdmCopyProtectColor, kZeroToSeven},
    {kItmId_vdmCopyProtectTileMask, kZeroToTen},
    {kItmId_vdmCopyProtectPosi, kStampPositions},
    {kItmId_vdmCopyProtectFontStyle, kZeroToThree},
    {kItmId_vdmDitherEDType, kOffOn},
    {kItmId_vdmRotationMode, kOrientations},
    {kItmId_vdmTonerSaveDensityType, kTonerSaveDensities},
    {kItmId_vdmPaperFitType, kOneToFour},
    {kItmId_vdmSpoolType, kOneToThree},
    {kItmId_vdmNupLayout, kOneToThree},
    {kItmId_vdmBookLayout, kOrientations},
    {kItmId_vdmIntPrint, kOneToFour},
    {kItmId_vdmGroupMediaType, kOneToFour},
    {kItmId_vdmPrintMode, kOneToThree},
    {kItmId_vdmLockPrnMethod, kZeroToTen},
    {kItmId_vdmCornerPosi, kCornerPositions},
    {kItmId_vdmFoldingType, kZeroToEight},
    {kItmId_vdmFoldingLongFanType, kZeroToEight},
    {kItmId_vdmFoldingCustomType, kOffOn},
    {kItmId_vdmFoldingProgramType, kZeroToThree},
    {kItmId_vdmTray1Paper, kTrayPapers},
    {kItmId_vdmTray2Paper, kTrayPapers},
    {kItmId_vdmTray3Paper, kTrayPapers},
    {kItmId_vdmTray4Paper, kTrayPapers},
    {kItmId_vdmTray5Paper, kTrayPapers},
    {kItmId_vdmTray6Paper, kTrayPapers},
    {kItmId_vdmTray7Paper, kTrayPapers},
    {kItmId_vdmTray8Paper, kTrayPapers},
    {kItmId_vdmTray9Paper, kTrayPapers},
    {kItmId_vdmTray10Paper, kTrayPapers},
    {kItmId_vdmTray11Paper, kTrayPapers},
    {kItmId_vdmTray12Paper, kTrayPapers},
    {kItmId_vdmTray13Paper, kTrayPapers},
    {kItmId_vdmTray14Paper, kTrayPapers},
    {kItmId_vdmTray15Paper, kTrayPapers},
    {kItmId_vdmTray16Paper, kTrayPapers},
    {kItmId_vdmTray17Paper, kTrayPapers},
    {kItmId_vdmTray18Paper, kTrayPapers},
    {kItmId_vdmTray19Paper, kTrayPapers},
    {kItmId_vdmTray20Paper, kTrayPapers},
    {kItmId_vdmTray21Paper, kTrayPapers},
    {kItmId_vdmTray22Paper, kTrayPapers},
    {kItmId_vdmTray23Paper, kTrayPapers},
    {kItmId_vdmTray24Paper, kTrayPapers},
    {kItmId_vdmTray25PaperDUP, kTrayPapers},
    {kItmId_vdmTray26PaperLCT1, kTrayPapers},
    {kItmId_vdmTray27PaperLCT2, kTrayPapers},
    {kItmId_vdmTray28PaperManual, kTrayPapers},
    {kItmId_vdmTray29PaperMulti, kTrayPapers},
    {kItmId_vdmTray30PaperExt1, kTrayPapers},
    {kItmId_vdmTray31PaperExt2, kTrayPapers},
    {kItmId_vdmTray32PaperExt3, kTrayPapers},
    {kItmId_vdmTray1Media, kTrayMedia},
    {kItmId_vdmTray2Media, kTrayMedia},
    {kItmId_vdmTray3Media, kTrayMedia},
    {kItmId_vdmTray4Media, kTrayMedia},
    {kItmId_vdmTray5Media, kTrayMedia},
    {kItmId_vdmTray6Media, kTrayMedia},
    {kItmId_vdmTray7Media, kTrayMedia},
    {kItmId_vdmTray8Media, kTrayMedia},
    {kItmId_vdmTray9Media, kTrayMedia},
    {kItmId_vdmTray10Media, kTrayMedia},
    {kItmId_vdmTray11Media, kTrayMedia},
    {kItmId_vdmTray12Media, kTrayMedia},
    {kItmId_vdmTray13Media, kTrayMedia},
    {kItmId_vdmTray14Media, kTrayMedia},
    {kItmId_vdmTray15Media, kTrayMedia},
    {kItmId_vdmTray16Media, kTrayMedia},
    {kItmId_vdmTray17Media, kTrayMedia},
    {kItmId_vdmTray18Media, kTrayMedia},
    {kItmId_vdmTray19Media, kTrayMedia},
    {kItmId_vdmTray20Media, kTrayMedia},
    {kItmId_vdmTray21Media, kTrayMedia},
    {kItmId_vdmTray22Media, kTrayMedia},
    {kItmId_vdmTray23Media, kTrayMedia},
    {kItmId_vdmTray24Media, kTrayMedia},
    {kItmId_vdmTray25MediaDUP, kTrayMedia},
    {kItmId_vdmTray26MediaLCT1, kTrayMedia},
    {kItmId_vdmTray27MediaLCT2, kTrayMedia},
    {kItmId_vdmTray28MediaManual, kTrayMedia},
    {kItmId_vdmTray29MediaMulti, kTrayMedia},
    {kItmId_vdmTray30MediaExt1, kTrayMedia},
    {kItmId_vdmTray31MediaExt2, kTrayMedia},
    {kItmId_vdmTray32MediaExt3, kTrayMedia},
    {kItmId_vdmCoverDefTray, kInputTrays},
    {kItmId_vdmMPDefTray, kInputTrays},
    {kItmId_vdmChapterDefTray1, kInputTrays},
    {kItmId_vdmChapterDefTray2, kInputTrays},
    {kItmId_vdmChapterDefTray3, kInputTrays},
    {kItmId_vdmReverseCoverDefTray, kInputTrays},
    {kItmId_vdmLockDstResolutionBoth, kResolutionIds},
    {kItmId_wdmFreeSizeTray, kInputTrays},
    {kItmId_wdmFreeSizeOrient, kOrientations},
    {kItmId_wdmSrcFreeSizeTray, kInputTrays},
    {kItmId_wdmSrcFreeSizeOrient, kOrientations},
    {kItmId_wdmWmOpaque, kStampOpacities},
    {kItmId_wdmWmUnit, kOffOn},
    {kItmId_wdmWmEffect, kZeroToFour},
    {kItmId_wdmWmPosi, kStampPositions},
    {kItmId_wdmWmPage, kOffOn},
    {kItmId_wdmWmColor, kZeroToSeven},
    {kItmId_wdmWmFontStyle, kZeroToThree},
    {kItmId_wdmNUPType, kNupTypes},
    {kItmId_wdmDuplexType, kDuplexTypes},
    {kItmId_wdmPunchType, kPunchTypes},
    {kItmId_wdmStapleType, kStapleTypes},
    {kItmId_wdmICMIntentText, kZeroToThree},
    {kItmId_wdmICMIntentLine, kZeroToThree},
    {kItmId_wdmICMIntentImage, kZeroToThree},
    {kItmId_wdmColorMatchingText, kColorMatchingModes},
    {kItmId_wdmColorMatchingLine, kColorMatchingModes},
    {kItmId_wdmColorMatchingImage, kColorMatchingModes},
    {kItmId_wdmColorModeText, kObjectColorModes},
    {kItmId_wdmColorModeLine, kObjectColorModes},
    {kItmId_wdmColorModeImage, kObjectColorModes},
    {kItmId_wdmDitherTypeText, kObjectDitherTypes},
    {kItmId_wdmDitherTypeLine, kObjectDitherTypes},
    {kItmId_wdmDitherTypeImage, kObjectDitherTypes},
    {kItmId_wdmChapterUseTray1, kInputTrays},
    {kItmId_wdmChapterUseTray2, kInputTrays},
    {kItmId_wdmChapterUseTray3, kInputTrays},
    {kItmId_wdmChapterKind, kZeroToThree},
    {kItmId_wdmChapterTray, kInputTrays},
    {kItmId_wdmChapterPrint, kZeroToTwo},
    {kItmId_wdmChapterUseTray4, kInputTrays},
    {kItmId_wdmChapterUseTray5, kInputTrays},
    {kItmId_wdmChapterUseTray6, kInputTrays},
    {kItmId_wdmChapterUseTray7, kInputTrays},
    {kItmId_wdmChapterUseTray8, kInputTrays},
    {kItmId_wdmBuiltInFunc, kBuiltInFuncs},
    {kItmId_wdmWmTextPattern, kZeroToTen},
    {kItmId_wdmWmTilePattern, kZeroToTen},
    {kItmId_wdmWmTileColor, kZeroToSeven},
    {kItmId_wdmWmTileMask, kZeroToTen},
    {kItmId_wdmWmTileRotate, kZeroToThree},
    {kItmId_wdmWmSecretPattern, kZeroToSeven},
    {kItmId_wdmFoldType, kZeroToThree},
    {kItmId_wdmCopyProtectTileMask, kZeroToTen},
    {kItmId_wdmDspUnit, kOffOn},
    {kItmId_wdmFreeSize1Tray, kInputTrays},
    {kItmId_wdmFreeSize1Orient, kOrientations},
    {kItmId_wdmFreeSize2Tray, kInputTrays},
    {kItmId_wdmFreeSize2Orient, kOrientations},
    {kItmId_wdmFreeSize3Tray, kInputTrays},
    {kItmId_wdmFreeSize3Orient, kOrientations},
    {kItmId_wdmFreeSize4Tray, kInputTrays},
    {kItmId_wdmFreeSize4Orient, kOrientations},
    {kItmId_wdmFreeSize5Tray, kInputTrays},
    {kItmId_wdmFreeSize5Orient, kOrientations},
    {kItmId_wdmFreeSize6Tray, kInputTrays},
    {kItmId_wdmFreeSize6Orient, kOrientations},
    {kItmId_wdmFreeSize7Tray, kInputTrays},
    {kItmId_wdmFreeSize7Orient, kOrientations},
    {kItmId_wdmFreeSize8Tray, kInputTrays},
    {kItmId_wdmFreeSize8Orient, kOrientations},
    {kItmId_wdmFreeSize9Tray, kInputTrays},
    {kItmId_wdmFreeSize9Orient, kOrientations},
    {kItmId_wdmFreeSize10Tray, kInputTrays},
    {kItmId_wdmFreeSize10Orient, kOrientations},
    {kItmId_wdmTonerSaveDensityType, kTonerSaveDensities},
    {kItmId_wdmImageFormOrient, kOrientations},
    {kItmId_wdmPaperFreeSizeOrient2, kOrientations},
    {kItmId_wdmPaperFreeSizeOrient3, kOrientations},
    {kItmId_wdmPrintFreeSizeOrient2, kOrientations},
    {kItmId_wdmPrintFreeSizeOrient3, kOrientations},
    {kItmId_wdmFreeSizeOrient2, kOrientations},
    {kItmId_wdmFreeSizeOrient3, kOrientations},
    {kItmId_wdmCustomMedia1Quot, kMediaTypes},
    {kItmId_wdmCustomMedia2Quot, kMediaTypes},
    {kItmId_wdmCustomMedia3Quot, kMediaTypes},
    {kItmId_wdmCustomMedia4Quot, kMediaTypes},
    {kItmId_wdmCustomMedia5Quot, kMediaTypes},
    {kItmId_wdmCustomMedia6Quot, kMediaTypes},
    {kItmId_wdmCustomMedia7Quot, kMediaTypes},
    {kItmId_wdmCustomMedia8Quot, kMediaTypes},
    {kItmId_wdmCustomMedia9Quot, kMediaTypes},
    {kItmId_wdmCustomMedia10Quot, kMediaTypes},
    {kItmId_wdmCustomMedia11Quot, kMediaTypes},
    {kItmId_wdmCustomMedia12Quot, kMediaTypes},
    {kItmId_wdmCustomMedia13Quot, kMediaTypes},
    {kItmId_wdmCustomMedia14Quot, kMediaTypes},
    {kItmId_wdmCustomMedia15Quot, kMediaTypes},
    {kItmId_wdmCustomMedia16Quot, kMediaTypes},
};
// Adding or removing a row means changing kDmValueListCount too. The assert does not compare ids:
// each should appear once and none may be 0, because the lookup stops at the first match and at
// the first 0.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kDmValueListCount);

// Counts a shared list once for each row that uses it, not once for each array. kResolutionsDpi
// has 7 values and four rows, so it contributes 28.
constexpr size_t TotalValues() {
  size_t n = 0;
  for (const ListRow& r : kRows) n += r.count;
  return n;
}
// Catches an unintended edit of a range. A deliberate change moves the total by the number of rows
// sharing the list: one more value in kZeroToSeven, used by four rows, raises kDmValueListValues
// by 4.
static_assert(TotalValues() == kDmValueListValues);

// The flat table with its end row, built once from kRows.
struct FlatTable {
  // One element more than the item rows, for the end mark.
  DmValueList rows[kDmValueListCount + 1];
};

// Copies only the id, the count and the pointer; the value arrays stay where they are and are
// shared between rows. Row order is kept as in kRows.
constexpr FlatTable MakeFlatTable() {
  FlatTable t{};
  for (int32_t i = 0; i < kDmValueListCount; ++i) {
    t.rows[i] = {kRows[i].itemId, static_cast<int32_t>(kRows[i].count), kRows[i].values};
  }
  // The search in DmFindValueList has no other bound than this row's id 0, so it must stay last.
  t.rows[kDmValueListCount] = {0, 0, nullptr};
  return t;
}
// Being constexpr, the table is complete before any run-time initialiser runs, so other static
// objects may already query it.
constexpr FlatTable kValueLists = MakeFlatTable();

// ---- Value sets ----
VALUE_LIST(kSet0, One(1), One(17), One(20));
// Together with kSet0 this splits the duplex types 1-3 and 17-22 without overlap. Type 0 is in
// neither set.
VALUE_LIST(kSet1, One(2), One(3), One(18), One(19), One(21), One(22));
// A span over item ids takes in whatever id is numbered between its ends. Inserting or renumbering
// ids in itm_ids.h can therefore change a set's members without any edit here; the same holds for
// the other id spans below.
VALUE_LIST(kSet2, Span(kItmId_vdmFontTableNum, kItmId_vdmOptionFont));
VALUE_LIST(kSet3, Span(kItmId_dmDeviceName, kItmId_dmDriverExtra));
// Same members as kSet3 but a separate set number, so a change meant for both has to be made in
// both places.
VALUE_LIST(kSet4, Span(kItmId_dmDeviceName, kItmId_dmDriverExtra));
VALUE_LIST(kSet5, Span(kItmId_vdmServerLogCode, kItmId_vdmInstOptionFont),
           One(kItmId_vdmPrnFuncAuthenticationMode), One(kItmId_vdmPrnFuncAuthenticationSecureMode));
VALUE_LIST(kSet6, Span(kItmId_vdmSourceOptionTypeDuplex, kItmId_vdmSourceOptionType31));
// Two spans, so an id numbered between the end of the first and the start of the second is not a
// member.
VALUE_LIST(kSet7, Span(kItmId_vdmOutputOptionTypeSimple, kItmId_vdmOutputOption2TypeLCOT),
           Span(kItmId_vdmOutputOption3TypeFoldingUnit, kItmId_vdmOutputOption4Type31));
VALUE_LIST(kSet8, Span(kItmId_vdmTrayField0, kItmId_vdmTrayOrient31));
// This set and kSet10 are parts of kSet1, while kSet11 and kSet12 are parts of kSet0. Types 1, 2
// and 3 are in none of the four, so a miss in all of them does not mean the type is unknown.
VALUE_LIST(kSet9, One(18), One(19));
VALUE_LIST(kSet10, One(21), One(22));
VALUE_LIST(kSet11, One(17));
VALUE_LIST(kSet12, One(20));

// The id -1 shows that the row belongs to no item. It also differs from the 0 that ends the item
// table; the set table is ended by count 0 instead.
#define SET_ROW(list) {-1, static_cast<int32_t>(list.size()), list.data()}
// A row's position is its set number, so rows must not be reordered and a new set belongs just
// before the end row, with both set constants raised. With too few entries the compiler would fill
// the rest with zero rows and give no error.
constexpr DmValueList kValueSets[kDmValueSetRows] = {
    SET_ROW(kSet0), SET_ROW(kSet1), SET_ROW(kSet2),  SET_ROW(kSet3),  SET_ROW(kSet4),
    SET_ROW(kSet5), SET_ROW(kSet6), SET_ROW(kSet7),  SET_ROW(kSet8),  SET_ROW(kSet9),
    SET_ROW(kSet10), SET_ROW(kSet11), SET_ROW(kSet12), {0, 0, nullptr},
};
#undef SET_ROW
#undef VALUE_LIST

}  // namespace

// Points to constant static data: the caller walks to the row with id 0 and must not free it.
const DmValueList* DmGetValueListTable() { return kValueLists.rows; }

const DmValueList* DmGetValueSetTable(int32_t* out_rows) {
  // Reports 14, the end row included. A loop over the real sets must stop at kDmValueSetCount or
  // at the row with count 0.
  if (out_rows) *out_rows = kDmValueSetRows;
  return kValueSets;
}

const DmValueList* DmFindValueList(uint32_t item_id) {
  // Ids are compared as the 16-bit numbers the rows hold; 0 is the end mark, never a row.
  const auto id = static_cast<int16_t>(item_id);
  // The test on the full id matters because the cast keeps only the low 16 bits: 65537 would
  // become 1 and be answered with the row of another item, if there is one.
  if (id == 0 || item_id > 0xFFFF) return nullptr;
  // Walks from the start because the rows are not sorted by id, so a binary search would miss
  // items.
  for (const DmValueList* row = kValueLists.rows; row->itemId != 0; ++row) {
    if (row->itemId == id) return row;
  }
  return nullptr;
}

const DmValueList* DmGetValueSet(int32_t n) {
  // Refuses 13 as well, although the table has a row there: that is the end row and not a set.
  if (n < 0 || n >= kDmValueSetCount) return nullptr;
  return &kValueSets[n];
}

int DmIsInValueList(const DmValueList* row, int32_t value) {
  // The second test covers the end row, whose values pointer is null, so a caller walking a whole
  // table may pass it in.
  if (!row || !row->values) return 0;
  // Compares the full signed 32-bit number, so the caller must pass the stored value already cut
  // to the item's width. Order and repeated values in a list do not affect the answer.
  for (int32_t i = 0; i < row->count; ++i) {
    if (row->values[i] == value) return 1;
  }
  return 0;
}

// An item without a list and a value missing from the list both give 0; a caller that must tell
// them apart has to ask DmFindValueList first. No item list holds a negative number, so -1 is
// refused for every item.
int DmIsValidValue(uint32_t item_id, int32_t value) {
  return DmIsInValueList(DmFindValueList(item_id), value);
}

// A set number outside 0-12 gives a null row and so 0. For the duplex classes, value 20 is in set
// 0 and answers 1 there, while 21 answers 1 only for sets 1 and 10.
int DmIsInValueSet(int32_t n, int32_t value) { return DmIsInValueList(DmGetValueSet(n), value); }
