// The allowed-value lists and the value sets, written as the ranges they are and expanded
// into plain arrays at compile time, so the table the system reads is the flat {id, count,
// values} form while this file stays checkable against the ranges. Never written at run time.
#include "common/items/dm_values.h"

#include <array>
#include <cstddef>

namespace {

struct ValueRange {
  int32_t first;
  int32_t last;
};

constexpr ValueRange One(int32_t v) { return {v, v}; }
constexpr ValueRange Span(int32_t first, int32_t last) { return {first, last}; }

template <size_t R>
constexpr size_t CountValues(const ValueRange (&ranges)[R]) {
  size_t n = 0;
  for (const ValueRange& r : ranges) n += static_cast<size_t>(r.last - r.first + 1);
  return n;
}

template <size_t N, size_t R>
constexpr std::array<int32_t, N> ExpandRanges(const ValueRange (&ranges)[R]) {
  std::array<int32_t, N> out{};
  size_t k = 0;
  for (const ValueRange& r : ranges) {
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
VALUE_LIST(kSourceBins, Span(256, 272), Span(281, 299));
VALUE_LIST(kResolutionsDpi, One(150), One(200), One(300), One(400), One(600), One(1200), One(2400));
VALUE_LIST(kPublicMediaTypes,
           Span(257, 276), Span(279, 302), One(385), One(386), Span(513, 520), Span(1025, 1040));
VALUE_LIST(kOffOn, One(0), One(1));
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
VALUE_LIST(kNupTypes,
           Span(0, 3), One(17), One(18), Span(33, 40), One(49), Span(65, 72), One(81),
           Span(97, 104), One(113), One(129), One(130), Span(161, 164), Span(32769, 32772));
VALUE_LIST(kDuplexTypes, Span(0, 3), Span(17, 22));
VALUE_LIST(kZeroToFour, Span(0, 4));
VALUE_LIST(kZeroToSix, Span(0, 6));
VALUE_LIST(kDateForms, Span(0, 5), Span(16, 21));
VALUE_LIST(kPagePositions, Span(0, 16));
VALUE_LIST(kZeroToTwo, Span(0, 2));
VALUE_LIST(kStampKinds, Span(0, 3), One(128));
VALUE_LIST(kPunchTypes, Span(0, 3), Span(17, 19), Span(33, 35), Span(49, 51), Span(65, 69));
VALUE_LIST(kStapleTypes,
           Span(0, 2), One(17), One(18), One(33), One(34), One(49), One(50), Span(65, 68));
VALUE_LIST(kInputTrays, Span(1, 11), One(14), One(15), Span(256, 272), Span(281, 299));
VALUE_LIST(kColorMatchingModes, Span(0, 8), One(16), Span(32, 37), Span(128, 132), Span(200, 215));
VALUE_LIST(kColorModes, Span(0, 4), One(16), Span(128, 132), One(255));
VALUE_LIST(kDitherTypes, Span(257, 263), One(384), One(385), Span(512, 516));
VALUE_LIST(kResolutionIds, Span(1, 7), Span(17, 20), Span(33, 37));
VALUE_LIST(kLanguageIds, Span(0, 18));
VALUE_LIST(kZeroToFive, Span(0, 5));
VALUE_LIST(kPrintMacros, Span(0, 3), One(17), One(20), One(64));
VALUE_LIST(kBalanceMacros, Span(16, 20), One(32));
VALUE_LIST(kUserPrintMacros, Span(32, 39), One(160));
VALUE_LIST(kTrueTypeModes, Span(1, 6));
VALUE_LIST(kEmulations, Span(0, 14), Span(32, 47), One(255));
VALUE_LIST(kZeroToTen, Span(0, 10));
VALUE_LIST(kLoadShareModes, Span(0, 2), Span(16, 18));
VALUE_LIST(kOrientations, One(1), One(2));
VALUE_LIST(kZeroToSeven, Span(0, 7));
VALUE_LIST(kStampPositions,
           Span(0, 2), One(4), One(8), One(16), One(32), Span(64, 66), One(68), One(72), One(80),
           One(96));
VALUE_LIST(kTonerSaveDensities, One(1), One(2), Span(129, 131), One(256));
VALUE_LIST(kOneToFour, Span(1, 4));
VALUE_LIST(kOneToThree, Span(1, 3));
VALUE_LIST(kCornerPositions, Span(1, 20));
VALUE_LIST(kZeroToEight, Span(0, 8));
VALUE_LIST(kTrayPapers,
           Span(0, 118), Span(267, 271), Span(384, 393), One(449), Span(512, 515), Span(517, 562),
           One(1024));
VALUE_LIST(kTrayMedia,
           Span(0, 3), Span(257, 276), Span(279, 302), One(385), One(386), Span(513, 520),
           Span(1025, 1040));
VALUE_LIST(kStampOpacities, Span(0, 2), One(4));
VALUE_LIST(kObjectColorModes, Span(0, 4), One(16), Span(128, 131), One(255));
VALUE_LIST(kObjectDitherTypes, Span(257, 263), One(384), One(385), Span(512, 515));
VALUE_LIST(kBuiltInFuncs,
           Span(1, 4), Span(100, 124), Span(200, 205), One(250), Span(300, 327), One(900),
           One(901), Span(10000, 11976));

struct ListRow {
  int16_t itemId;
  const int32_t* values;
  size_t count;
  template <size_t N>
  constexpr ListRow(int16_t id, const std::array<int32_t, N>& list)
      : itemId(id), values(list.data()), count(N) {}
};

// Rows in the driver's order (not sorted by id: the area-3 work items follow the area-2
// extension fields).
constexpr ListRow kRows[] = {
    {8, kDocPaperSizes},            // dmPaperSize
    {13, kSourceBins},              // dmDefaultSource
    {14, kResolutionsDpi},          // dmPrintQuality
    {17, kResolutionsDpi},          // dmYResolution
    {29, kPublicMediaTypes},        // dmMediaType
    {36, kOffOn},                   // vdmUIModeChange
    {38, kResolutionsDpi},          // vdmDstResolutionW
    {39, kResolutionsDpi},          // vdmDstResolutionH
    {46, kOutPaperSizes},           // vdmOutPaperSize
    {53, kOutputTrays},             // vdmOutputTrayID
    {54, kMediaTypes},              // vdmMediaType
    {87, kZeroToThree},             // vdmScaleType
    {88, kZeroToNine},              // vdmScaleCentering
    {91, kNupPostKinds},            // vdmNUPPOSTKind
    {92, kNupTypes},                // vdmNUPType
    {94, kDuplexTypes},             // vdmDuplexType
    {95, kZeroToFour},              // vdmShiftDir
    {108, kZeroToSix},              // vdmHFDatePosi
    {109, kDateForms},              // vdmHFDateForm
    {110, kPagePositions},          // vdmHFPagePosi
    {111, kZeroToFour},             // vdmHFPageForm
    {112, kZeroToSix},              // vdmHFStrPosi
    {113, kZeroToTwo},              // vdmHFStrForm
    {117, kStampKinds},             // vdmWmKind
    {119, kZeroToSix},              // vdmSortType
    {120, kPunchTypes},             // vdmPunchType
    {121, kStapleTypes},            // vdmStapleType
    {122, kZeroToTwo},              // vdmMarkPaperType
    {123, kInputTrays},             // vdmMPInputTray
    {124, kZeroToThree},            // vdmCoverType
    {125, kInputTrays},             // vdmCoverInputTray
    {126, kZeroToThree},            // vdmBackCoverType
    {127, kInputTrays},             // vdmBackCoverInputTray
    {128, kOffOn},                  // vdmAdjustMode
    {129, kZeroToTwo},              // vdmAdjustObject
    {131, kZeroToTwo},              // vdmICMType
    {132, kZeroToThree},            // vdmICMIntent
    {133, kColorMatchingModes},     // vdmColorMatchingMode
    {134, kColorModes},             // vdmColorMode
    {137, kDitherTypes},            // vdmDitherType
    {152, kResolutionIds},          // vdmDstResolutionBoth
    {169, kLanguageIds},            // vdmLanguageID
    {170, kLanguageIds},            // vdmDspLanguageID
    {171, kOffOn},                  // vdmDspUnit
    {173, kZeroToFive},             // vdmExtPrintArea
    {175, kZeroToTwo},              // vdmColorProcess
    {176, kOffOn},                  // vdmUseUserMacro
    {177, kPrintMacros},            // vdmPrintMacro
    {178, kBalanceMacros},          // vdmBalanceMacro
    {179, kUserPrintMacros},        // vdmUserPrintMacro
    {180, kTrueTypeModes},          // vdmTTFont
    {181, kZeroToFour},             // vdmResBorder
    {182, kZeroToThree},            // vdmSmoothing
    {200, kZeroToTwo},              // vdmTonerSave
    {201, kEmulations},             // vdmEmulation
    {209, kZeroToTen},              // vdmPrnMethod
    {227, kLoadShareModes},         // vdmLoadShare
    {229, kOffOn},                  // vdmAddressType
    {232, kZeroToFour},             // vdmTelLine
    {242, kOffOn},                  // vdmDriverType
    {243, kOffOn},                  // vdmAPIUseFlag
    {342, kInputTrays},             // vdmPaperFreeSizeTray
    {343, kOrientations},           // vdmPaperFreeSizeOrient
    {346, kInputTrays},             // vdmPrintFreeSizeTray
    {347, kOrientations},           // vdmPrintFreeSizeOrient
    {398, kZeroToFour},             // vdmPassMode
    {403, kOffOn},                  // vdmOrientationManualTray
    {404, kMediaTypes},             // vdmCoverMediaType
    {405, kMediaTypes},             // vdmBackCoverMediaType
    {406, kMediaTypes},             // vdmMPInputMediaType
    {407, kMediaTypes},             // vdmChapterMediaType
    {408, kInputTrays},             // vdmReverseCoverInputTray
    {409, kMediaTypes},             // vdmReverseCoverMediaType
    {410, kOrientations},           // vdmReverseCoverType
    {444, kResolutionIds},          // vdmHiddenDstResolutionBoth
    {511, kZeroToThree},            // vdmFoldType
    {512, kZeroToSeven},            // vdmCopyProtectColor
    {522, kZeroToTen},              // vdmCopyProtectTileMask
    {523, kStampPositions},         // vdmCopyProtectPosi
    {526, kZeroToThree},            // vdmCopyProtectFontStyle
    {600, kOffOn},                  // vdmDitherEDType
    {602, kOrientations},           // vdmRotationMode
    {603, kTonerSaveDensities},     // vdmTonerSaveDensityType
    {611, kOneToFour},              // vdmPaperFitType
    {612, kOneToThree},             // vdmSpoolType
    {679, kOneToThree},             // vdmNupLayout
    {680, kOrientations},           // vdmBookLayout
    {685, kOneToFour},              // vdmIntPrint
    {687, kOneToFour},              // vdmGroupMediaType
    {688, kOneToThree},             // vdmPrintMode
    {689, kZeroToTen},              // vdmLockPrnMethod
    {690, kCornerPositions},        // vdmCornerPosi
    {693, kZeroToEight},            // vdmFoldingType
    {694, kZeroToEight},            // vdmFoldingLongFanType
    {695, kOffOn},                  // vdmFoldingCustomType
    {696, kZeroToThree},            // vdmFoldingProgramType
    {10175, kTrayPapers},           // vdmTray1Paper
    {10176, kTrayPapers},           // vdmTray2Paper
    {10177, kTrayPapers},           // vdmTray3Paper
    {10178, kTrayPapers},           // vdmTray4Paper
    {10179, kTrayPapers},           // vdmTray5Paper
    {10180, kTrayPapers},           // vdmTray6Paper
    {10181, kTrayPapers},           // vdmTray7Paper
    {10182, kTrayPapers},           // vdmTray8Paper
    {10183, kTrayPapers},           // vdmTray9Paper
    {10184, kTrayPapers},           // vdmTray10Paper
    {10185, kTrayPapers},           // vdmTray11Paper
    {10186, kTrayPapers},           // vdmTray12Paper
    {10187, kTrayPapers},           // vdmTray13Paper
    {10188, kTrayPapers},           // vdmTray14Paper
    {10189, kTrayPapers},           // vdmTray15Paper
    {10190, kTrayPapers},           // vdmTray16Paper
    {10191, kTrayPapers},           // vdmTray17Paper
    {10192, kTrayPapers},           // vdmTray18Paper
    {10193, kTrayPapers},           // vdmTray19Paper
    {10194, kTrayPapers},           // vdmTray20Paper
    {10195, kTrayPapers},           // vdmTray21Paper
    {10196, kTrayPapers},           // vdmTray22Paper
    {10197, kTrayPapers},           // vdmTray23Paper
    {10198, kTrayPapers},           // vdmTray24Paper
    {10199, kTrayPapers},           // vdmTray25PaperDUP
    {10200, kTrayPapers},           // vdmTray26PaperLCT1
    {10201, kTrayPapers},           // vdmTray27PaperLCT2
    {10202, kTrayPapers},           // vdmTray28PaperManual
    {10203, kTrayPapers},           // vdmTray29PaperMulti
    {10204, kTrayPapers},           // vdmTray30PaperExt1
    {10205, kTrayPapers},           // vdmTray31PaperExt2
    {10206, kTrayPapers},           // vdmTray32PaperExt3
    {10207, kTrayMedia},            // vdmTray1Media
    {10208, kTrayMedia},            // vdmTray2Media
    {10209, kTrayMedia},            // vdmTray3Media
    {10210, kTrayMedia},            // vdmTray4Media
    {10211, kTrayMedia},            // vdmTray5Media
    {10212, kTrayMedia},            // vdmTray6Media
    {10213, kTrayMedia},            // vdmTray7Media
    {10214, kTrayMedia},            // vdmTray8Media
    {10215, kTrayMedia},            // vdmTray9Media
    {10216, kTrayMedia},            // vdmTray10Media
    {10217, kTrayMedia},            // vdmTray11Media
    {10218, kTrayMedia},            // vdmTray12Media
    {10219, kTrayMedia},            // vdmTray13Media
    {10220, kTrayMedia},            // vdmTray14Media
    {10221, kTrayMedia},            // vdmTray15Media
    {10222, kTrayMedia},            // vdmTray16Media
    {10223, kTrayMedia},            // vdmTray17Media
    {10224, kTrayMedia},            // vdmTray18Media
    {10225, kTrayMedia},            // vdmTray19Media
    {10226, kTrayMedia},            // vdmTray20Media
    {10227, kTrayMedia},            // vdmTray21Media
    {10228, kTrayMedia},            // vdmTray22Media
    {10229, kTrayMedia},            // vdmTray23Media
    {10230, kTrayMedia},            // vdmTray24Media
    {10231, kTrayMedia},            // vdmTray25MediaDUP
    {10232, kTrayMedia},            // vdmTray26MediaLCT1
    {10233, kTrayMedia},            // vdmTray27MediaLCT2
    {10234, kTrayMedia},            // vdmTray28MediaManual
    {10235, kTrayMedia},            // vdmTray29MediaMulti
    {10236, kTrayMedia},            // vdmTray30MediaExt1
    {10237, kTrayMedia},            // vdmTray31MediaExt2
    {10238, kTrayMedia},            // vdmTray32MediaExt3
    {10276, kInputTrays},           // vdmCoverDefTray
    {10277, kInputTrays},           // vdmMPDefTray
    {10278, kInputTrays},           // vdmChapterDefTray1
    {10279, kInputTrays},           // vdmChapterDefTray2
    {10280, kInputTrays},           // vdmChapterDefTray3
    {10288, kInputTrays},           // vdmReverseCoverDefTray
    {10434, kResolutionIds},        // vdmLockDstResolutionBoth
    {918, kInputTrays},             // wdmFreeSizeTray
    {919, kOrientations},           // wdmFreeSizeOrient
    {923, kInputTrays},             // wdmSrcFreeSizeTray
    {924, kOrientations},           // wdmSrcFreeSizeOrient
    {935, kStampOpacities},         // wdmWmOpaque
    {936, kOffOn},                  // wdmWmUnit
    {938, kZeroToFour},             // wdmWmEffect
    {939, kStampPositions},         // wdmWmPosi
    {941, kOffOn},                  // wdmWmPage
    {947, kZeroToSeven},            // wdmWmColor
    {951, kZeroToThree},            // wdmWmFontStyle
    {954, kNupTypes},               // wdmNUPType
    {955, kDuplexTypes},            // wdmDuplexType
    {956, kPunchTypes},             // wdmPunchType
    {957, kStapleTypes},            // wdmStapleType
    {958, kZeroToThree},            // wdmICMIntentText
    {959, kZeroToThree},            // wdmICMIntentLine
    {960, kZeroToThree},            // wdmICMIntentImage
    {961, kColorMatchingModes},     // wdmColorMatchingText
    {962, kColorMatchingModes},     // wdmColorMatchingLine
    {963, kColorMatchingModes},     // wdmColorMatchingImage
    {964, kObjectColorModes},       // wdmColorModeText
    {965, kObjectColorModes},       // wdmColorModeLine
    {966, kObjectColorModes},       // wdmColorModeImage
    {967, kObjectDitherTypes},      // wdmDitherTypeText
    {968, kObjectDitherTypes},      // wdmDitherTypeLine
    {969, kObjectDitherTypes},      // wdmDitherTypeImage
    {997, kInputTrays},             // wdmChapterUseTray1
    {998, kInputTrays},             // wdmChapterUseTray2
    {999, kInputTrays},             // wdmChapterUseTray3
    {1002, kZeroToThree},           // wdmChapterKind
    {1003, kInputTrays},            // wdmChapterTray
    {1004, kZeroToTwo},             // wdmChapterPrint
    {1005, kInputTrays},            // wdmChapterUseTray4
    {1006, kInputTrays},            // wdmChapterUseTray5
    {1007, kInputTrays},            // wdmChapterUseTray6
    {1008, kInputTrays},            // wdmChapterUseTray7
    {1009, kInputTrays},            // wdmChapterUseTray8
    {1018, kBuiltInFuncs},          // wdmBuiltInFunc
    {1023, kZeroToTen},             // wdmWmTextPattern
    {1024, kZeroToTen},             // wdmWmTilePattern
    {1025, kZeroToSeven},           // wdmWmTileColor
    {1030, kZeroToTen},             // wdmWmTileMask
    {1031, kZeroToThree},           // wdmWmTileRotate
    {1032, kZeroToSeven},           // wdmWmSecretPattern
    {1097, kZeroToThree},           // wdmFoldType
    {1110, kZeroToTen},             // wdmCopyProtectTileMask
    {1117, kOffOn},                 // wdmDspUnit
    {1120, kInputTrays},            // wdmFreeSize1Tray
    {1121, kOrientations},          // wdmFreeSize1Orient
    {1124, kInputTrays},            // wdmFreeSize2Tray
    {1125, kOrientations},          // wdmFreeSize2Orient
    {1128, kInputTrays},            // wdmFreeSize3Tray
    {1129, kOrientations},          // wdmFreeSize3Orient
    {1132, kInputTrays},            // wdmFreeSize4Tray
    {1133, kOrientations},          // wdmFreeSize4Orient
    {1136, kInputTrays},            // wdmFreeSize5Tray
    {1137, kOrientations},          // wdmFreeSize5Orient
    {1140, kInputTrays},            // wdmFreeSize6Tray
    {1141, kOrientations},          // wdmFreeSize6Orient
    {1144, kInputTrays},            // wdmFreeSize7Tray
    {1145, kOrientations},          // wdmFreeSize7Orient
    {1148, kInputTrays},            // wdmFreeSize8Tray
    {1149, kOrientations},          // wdmFreeSize8Orient
    {1152, kInputTrays},            // wdmFreeSize9Tray
    {1153, kOrientations},          // wdmFreeSize9Orient
    {1156, kInputTrays},            // wdmFreeSize10Tray
    {1157, kOrientations},          // wdmFreeSize10Orient
    {1158, kTonerSaveDensities},    // wdmTonerSaveDensityType
    {1162, kOrientations},          // wdmImageFormOrient
    {1163, kOrientations},          // wdmPaperFreeSizeOrient2
    {1164, kOrientations},          // wdmPaperFreeSizeOrient3
    {1165, kOrientations},          // wdmPrintFreeSizeOrient2
    {1166, kOrientations},          // wdmPrintFreeSizeOrient3
    {1167, kOrientations},          // wdmFreeSizeOrient2
    {1168, kOrientations},          // wdmFreeSizeOrient3
    {1495, kMediaTypes},            // wdmCustomMedia1Quot
    {1496, kMediaTypes},            // wdmCustomMedia2Quot
    {1497, kMediaTypes},            // wdmCustomMedia3Quot
    {1498, kMediaTypes},            // wdmCustomMedia4Quot
    {1499, kMediaTypes},            // wdmCustomMedia5Quot
    {1500, kMediaTypes},            // wdmCustomMedia6Quot
    {1501, kMediaTypes},            // wdmCustomMedia7Quot
    {1502, kMediaTypes},            // wdmCustomMedia8Quot
    {1503, kMediaTypes},            // wdmCustomMedia9Quot
    {1504, kMediaTypes},            // wdmCustomMedia10Quot
    {1505, kMediaTypes},            // wdmCustomMedia11Quot
    {1506, kMediaTypes},            // wdmCustomMedia12Quot
    {1507, kMediaTypes},            // wdmCustomMedia13Quot
    {1508, kMediaTypes},            // wdmCustomMedia14Quot
    {1509, kMediaTypes},            // wdmCustomMedia15Quot
    {1510, kMediaTypes},            // wdmCustomMedia16Quot
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kDmValueListCount);

constexpr size_t TotalValues() {
  size_t n = 0;
  for (const ListRow& r : kRows) n += r.count;
  return n;
}
static_assert(TotalValues() == kDmValueListValues);

// The flat table with its end row, built once from kRows.
struct FlatTable {
  DmValueList rows[kDmValueListCount + 1];
};

constexpr FlatTable MakeFlatTable() {
  FlatTable t{};
  for (int32_t i = 0; i < kDmValueListCount; ++i) {
    t.rows[i] = {kRows[i].itemId, static_cast<int32_t>(kRows[i].count), kRows[i].values};
  }
  t.rows[kDmValueListCount] = {0, 0, nullptr};
  return t;
}
constexpr FlatTable kValueLists = MakeFlatTable();

// ---- Value sets ----
VALUE_LIST(kSet0, One(1), One(17), One(20));
VALUE_LIST(kSet1, One(2), One(3), One(18), One(19), One(21), One(22));
VALUE_LIST(kSet2, Span(10004, 10009));
VALUE_LIST(kSet3, Span(1, 5));
VALUE_LIST(kSet4, Span(1, 5));
VALUE_LIST(kSet5, Span(10001, 10011), One(10354), One(10355));
VALUE_LIST(kSet6, Span(10014, 10045));
VALUE_LIST(kSet7, Span(10046, 10109), Span(10290, 10353));
VALUE_LIST(kSet8, Span(10111, 10174));
VALUE_LIST(kSet9, One(18), One(19));
VALUE_LIST(kSet10, One(21), One(22));
VALUE_LIST(kSet11, One(17));
VALUE_LIST(kSet12, One(20));

#define SET_ROW(list) {-1, static_cast<int32_t>(list.size()), list.data()}
constexpr DmValueList kValueSets[kDmValueSetRows] = {
    SET_ROW(kSet0), SET_ROW(kSet1), SET_ROW(kSet2),  SET_ROW(kSet3),  SET_ROW(kSet4),
    SET_ROW(kSet5), SET_ROW(kSet6), SET_ROW(kSet7),  SET_ROW(kSet8),  SET_ROW(kSet9),
    SET_ROW(kSet10), SET_ROW(kSet11), SET_ROW(kSet12), {0, 0, nullptr},
};
#undef SET_ROW
#undef VALUE_LIST

}  // namespace

const DmValueList* DmGetValueListTable() { return kValueLists.rows; }

const DmValueList* DmGetValueSetTable(int32_t* out_rows) {
  if (out_rows) *out_rows = kDmValueSetRows;
  return kValueSets;
}

const DmValueList* DmFindValueList(uint32_t item_id) {
  // Ids are compared as the 16-bit numbers the rows hold; 0 is the end mark, never a row.
  const auto id = static_cast<int16_t>(item_id);
  if (id == 0 || item_id > 0xFFFF) return nullptr;
  for (const DmValueList* row = kValueLists.rows; row->itemId != 0; ++row) {
    if (row->itemId == id) return row;
  }
  return nullptr;
}

const DmValueList* DmGetValueSet(int32_t n) {
  if (n < 0 || n >= kDmValueSetCount) return nullptr;
  return &kValueSets[n];
}

int DmIsInValueList(const DmValueList* row, int32_t value) {
  if (!row || !row->values) return 0;
  for (int32_t i = 0; i < row->count; ++i) {
    if (row->values[i] == value) return 1;
  }
  return 0;
}

int DmIsValidValue(uint32_t item_id, int32_t value) {
  return DmIsInValueList(DmFindValueList(item_id), value);
}

int DmIsInValueSet(int32_t n, int32_t value) { return DmIsInValueList(DmGetValueSet(n), value); }
