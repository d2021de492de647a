// The status verify handlers, called directly on a context whose settings the test prepares:
// which record fields each item compares with which setting, which it leaves alone, the
// switch and version rules, and that a verify handler only reads.
#include "exclude/api_verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_status_records.h"
#include "tests/api/api_set_fixture.h"
#include "tests/model/mdl_eval_fixture.h"

namespace api_test {
namespace {

#define K(field) kItmId_##field

class ApiVerifyTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX); }

  void Set(uint32_t item, int64_t value) { m_.Set(item, static_cast<uint64_t>(value)); }
  void SetText(uint32_t item, const char16_t* text) { m_.SetText(item, text); }
  // The verify handler the status table reaches for id, run on the record; the settings and
  // the record must come out as they went in.
  int32_t Verify(uint32_t id, SetRecord& record) {
    const ApiVerifyHandler verify = ApiVerifyHandlerOf(id, nullptr);
    EXPECT_NE(verify, nullptr) << "no verify handler for " << id;
    if (!verify) return -2;
    const std::vector<uint8_t> settings(m_.ctx.settings, m_.ctx.settings + kDmSettingsSize);
    const std::vector<uint8_t> bytes = record.bytes;
    const int32_t answer = verify(&m_.ctx, id, record.data(), nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(m_.ctx.settings, m_.ctx.settings + kDmSettingsSize), settings)
        << "verify of " << id << " changed a setting";
    EXPECT_EQ(record.bytes, bytes) << "verify of " << id << " wrote into the record";
    return answer;
  }
  static SetRecord Record(uint32_t version = 1, size_t size = 32) {
    return SetRecord(size, version);
  }
  static void I16(SetRecord& record, size_t offset, int16_t value) {
    record.bytes.at(offset) = static_cast<uint8_t>(value & 0xFF);
    record.bytes.at(offset + 1) = static_cast<uint8_t>((value >> 8) & 0xFF);
  }

  eval_test::ModelContext m_;
};

// Every id the status table can set has a verify handler, but for the few that are never
// verified: a missing row would make every set of the id fail.
TEST_F(ApiVerifyTest, EveryItemThatCanBeSetIsVerified) {
  const std::vector<uint32_t> never = {36, 37, 44, 54, 63, 75, 258, 259, 260, 261, 263};
  for (uint32_t id = 1; id <= 269; ++id) {
    if (id > 79 && id < 257) continue;
    const bool verified = ApiVerifyHandlerOf(id, nullptr) != nullptr;
    const bool excluded = std::find(never.begin(), never.end(), id) != never.end();
    EXPECT_EQ(verified, !excluded) << "status " << id;
  }
}

TEST_F(ApiVerifyTest, AlwaysItemsHoldWithoutLooking) {
  for (uint32_t id : {1u, 16u, 17u, 26u, 34u, 59u, 66u}) {
    SetRecord record = Record();
    record.U32(4, 0xDEADBEEF);
    EXPECT_EQ(Verify(id, record), 1) << id;
  }
}

// The plain family compares bytes 4-7 with one setting and nothing else.
TEST_F(ApiVerifyTest, PlainItemsCompareByteFourWithTheirSetting) {
  const struct {
    uint32_t id;
    uint32_t item;
  } cases[] = {
      {2, K(dmDefaultSource)},
      {3, K(vdmMediaType)},
      {4, K(vdmOutputTrayID)},
      {5, K(dmColor)},
      {6, K(dmOrientation)},
      {9, K(dmCopies)},
      {10, K(vdmPrnMethod)},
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
  for (const auto& c : cases) {
    Set(c.item, 1);
    SetRecord record = Record();
    record.U32(4, 1).U32(8, 0xA5A5A5A5).U32(28, 0xA5A5A5A5);
    EXPECT_EQ(Verify(c.id, record), 1) << c.id;
    record.U32(4, 0);
    EXPECT_EQ(Verify(c.id, record), -1) << c.id;
  }
}

TEST_F(ApiVerifyTest, SwitchFamilyHoldsForAFunctionAskedOffAndNeedsItOnOtherwise) {
  const struct {
    uint32_t id;
    uint32_t switch_item;
    uint32_t type_item;
  } cases[] = {
      {15, K(vdmFuncSelectDuplex), K(vdmDuplexType)}, {18, K(vdmFuncSelectMargin), K(vdmShiftDir)},
      {20, K(vdmFuncSelectStaple), K(vdmStapleType)}, {21, K(vdmFuncSelectPunch), K(vdmPunchType)},
      {51, K(vdmFuncSelectFold), K(vdmFoldType)},
  };
  for (const auto& c : cases) {
    Set(c.switch_item, 0);
    Set(c.type_item, 3);
    SetRecord record = Record();
    record.U32(4, 5).U32(28, 0);
    // Asked off: holds whatever the type is.
    EXPECT_EQ(Verify(c.id, record), 1) << c.id;
    record.U32(28, 1);
    EXPECT_EQ(Verify(c.id, record), -1) << c.id;
    Set(c.switch_item, 1);
    // The type is not compared: the rules may have chosen another.
    EXPECT_EQ(Verify(c.id, record), 1) << c.id;
  }
}

// Per object the colour value lives in the object's variant; the others are not compared.
TEST_F(ApiVerifyTest, ColorItemsCompareTheAdjustedVariant) {
  const struct {
    uint32_t id;
    uint32_t base;
    uint32_t image;
  } cases[] = {
      {39, K(vdmColorMode), K(wdmColorModeImage)},
      {40, K(vdmBrightness), K(wdmBrightnessImage)},
      {41, K(vdmContrast), K(wdmContrastImage)},
      {42, K(vdmSaturation), K(wdmSaturationImage)},
      {46, K(vdmQualityFuncColorRevision), K(wdmQualityFuncImageColorRevision)},
      {267, K(vdmICMIntent), K(wdmICMIntentImage)},
      {269, K(vdmColorMatchingMode), K(wdmColorMatchingImage)},
  };
  for (const auto& c : cases) {
    Set(K(vdmAdjustMode), 1);
    Set(K(vdmAdjustObject), 2);
    // 0 and 1 only: the colour revision settings are single bits.
    Set(c.base, 0);
    Set(c.image, 1);
    SetRecord record = Record();
    I16(record, 8, 1);
    I16(record, 10, 7);  // the variant fields of the record are not compared
    EXPECT_EQ(Verify(c.id, record), 1) << c.id;
    I16(record, 8, 0);
    EXPECT_EQ(Verify(c.id, record), -1) << c.id;
    Set(K(vdmAdjustMode), 0);
    EXPECT_EQ(Verify(c.id, record), 1) << c.id;
  }
}

// A signed one-byte setting reads back sign-extended and is compared as i16.
TEST_F(ApiVerifyTest, NegativeBrightnessHolds) {
  Set(K(vdmAdjustMode), 0);
  Set(K(vdmBrightness), -10);
  SetRecord record = Record();
  I16(record, 8, -10);
  EXPECT_EQ(Verify(40, record), 1);
  I16(record, 8, 246);  // the same low byte, unsigned
  EXPECT_EQ(Verify(40, record), -1);
}

TEST_F(ApiVerifyTest, ColorBalanceComparesThreeChannels) {
  Set(K(vdmAdjustMode), 1);
  Set(K(vdmAdjustObject), 0);
  Set(K(wdmColorBalanceRText), -3);
  Set(K(wdmColorBalanceGText), 4);
  Set(K(wdmColorBalanceBText), 5);
  SetRecord record = Record();
  I16(record, 8, -3);
  I16(record, 10, 4);
  I16(record, 12, 5);
  EXPECT_EQ(Verify(43, record), 1);
  I16(record, 12, 6);
  EXPECT_EQ(Verify(43, record), -1);
}

TEST_F(ApiVerifyTest, NupLineIsNotComparedForSpecialKinds) {
  Set(K(vdmFuncSelectNup), 1);
  Set(K(vdmNUPLine), 1);
  SetRecord record = Record(2);
  record.U32(4, 0x8001).U32(8, 0).U32(28, 1);
  EXPECT_EQ(Verify(14, record), 1);
  record.U32(4, 2);
  EXPECT_EQ(Verify(14, record), -1);
  record.U32(8, 1);
  EXPECT_EQ(Verify(14, record), 1);
  // Version 1 records carry no line.
  SetRecord v1 = Record(1);
  v1.U32(4, 2).U32(8, 0).U32(28, 1);
  EXPECT_EQ(Verify(14, v1), 1);
}

TEST_F(ApiVerifyTest, PaperRotationByRecordVersion) {
  Set(K(vdmExtOutputPaperRotation), 1);
  Set(K(vdmRotationMode), 1);
  // Version 2, rotation mode 2: the rotation is compared too.
  SetRecord record = Record(2);
  record.U32(4, 0).U32(8, 2);
  Set(K(vdmRotationMode), 2);
  EXPECT_EQ(Verify(28, record), -1);
  record.U32(4, 1);
  EXPECT_EQ(Verify(28, record), 1);
  // Mode 1: only the mode.
  Set(K(vdmRotationMode), 1);
  record.U32(4, 0).U32(8, 1);
  EXPECT_EQ(Verify(28, record), 1);
  record.U32(8, 3);
  EXPECT_EQ(Verify(28, record), -1);
  // Version 1: only the rotation; other versions wrote nothing.
  SetRecord v1 = Record(1);
  v1.U32(4, 0);
  EXPECT_EQ(Verify(28, v1), -1);
  for (uint32_t version : {0u, 4u}) {
    SetRecord other = Record(version);
    other.U32(4, 0).U32(8, 9);
    EXPECT_EQ(Verify(28, other), 1) << version;
  }
}

TEST_F(ApiVerifyTest, CreepMarginsAreComparedWhileTheMarginIsOff) {
  Set(K(vdmFuncSelectMargin), 0);
  Set(K(vdmCreepMarginInside), 472);  // 10.0 mm at 1200 dpi, rounded up to 100 tenths
  Set(K(vdmCreepMarginOutside), 0);
  SetRecord record = Record();
  record.U32(4, ItmDotsToDisplay(kItmUnitMetric, 472, 1200)).U32(8, 0);
  EXPECT_EQ(Verify(71, record), 1);
  record.U32(4, 0);
  EXPECT_EQ(Verify(71, record), -1);
}

TEST_F(ApiVerifyTest, PresetNumberCountsFromOne) {
  Set(K(vdmPresetNo), 2);
  SetRecord record = Record(2, 824);
  record.U32(816, 3);
  EXPECT_EQ(Verify(56, record), 1);
  record.U32(816, 2);
  EXPECT_EQ(Verify(56, record), -1);
}

TEST_F(ApiVerifyTest, DriverInfoComparesTheBinderyFromLevelTwelve) {
  Set(K(vdmBindery), 1);
  SetRecord record = Record(1, 300);
  record.U32(4, 254).U32(24, 0);
  ApiSetLevel(11);
  EXPECT_EQ(Verify(50, record), 1);
  ApiSetLevel(12);
  EXPECT_EQ(Verify(50, record), -1);
  record.U32(24, 1);
  EXPECT_EQ(Verify(50, record), 1);
  // Other selectors are commands or reads.
  record.U32(4, 0).U32(24, 0);
  EXPECT_EQ(Verify(50, record), 1);
}

// The chapter list is prepared by its count; the action decides what must hold.
TEST_F(ApiVerifyTest, ChaptersByAction) {
  const struct {
    uint32_t action;
    uint32_t chapters;
    uint32_t chapter_on;
    uint32_t record_switch;
    int32_t answer;
  } cases[] = {
      {3, 2, 0, 0, -1},                    // delete all, but chapters remain
      {3, 0, 1, 0, -1},                    // none left, but the function is still on
      {3, 0, 0, 0, 1},  {0, 0, 1, 1, -1},  // no chapter: the function must be off
      {0, 0, 0, 1, 1},  {0, 2, 1, 1, 1},   // with chapters the switch is compared
      {0, 2, 1, 0, -1}, {2, 0, 1, 0, -1},
      {2, 2, 0, 0, 1},  {1, 0, 1, 1, -1},  // adding leaves at least one
      {9, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    Set(K(wdmChapterNum), c.chapters);
    Set(K(vdmFuncSelectChapter), c.chapter_on);
    SetRecord record = Record(1, 36);
    record.U32(4, c.record_switch).U32(8, c.action);
    EXPECT_EQ(Verify(67, record), c.answer)
        << "action " << c.action << ", " << c.chapters << " chapters";
  }
}

TEST_F(ApiVerifyTest, ChapterAddComparesTheChapterFields) {
  Set(K(wdmChapterNum), 1);
  Set(K(vdmFuncSelectChapter), 1);
  Set(K(wdmChapterKind), 0);
  SetText(K(wdmChapterPage), u"12");
  Set(K(wdmChapterTray), 2);
  Set(K(wdmChapterPrint), 1);
  SetRecord record = Record(1, 36);
  record.U32(4, 1).U32(8, 1).U32(20, 12).U32(24, 0).U32(28, 2).U32(32, 1);
  EXPECT_EQ(Verify(67, record), 1);
  record.U32(20, 13);
  EXPECT_EQ(Verify(67, record), -1);
  record.U32(20, 12).U32(32, 0);
  EXPECT_EQ(Verify(67, record), -1);
  // Kind 3 compares the tray only.
  Set(K(wdmChapterKind), 3);
  record.U32(24, 3);
  EXPECT_EQ(Verify(67, record), 1);
  record.U32(28, 1);
  EXPECT_EQ(Verify(67, record), -1);
}

TEST_F(ApiVerifyTest, HeaderFooterComparesTheOnesAskedForAndTheFont) {
  Set(K(vdmHFFuncSelectDate), 1);
  Set(K(vdmHFDatePosi), 2);
  Set(K(vdmHFDateForm), 3);
  Set(K(vdmHFFuncSelectPage), 0);
  Set(K(vdmHFFuncSelectString), 0);
  Set(K(vdmHFFontPoint), 10);
  SetText(K(vdmHFFontName), u"Arial");
  SetRecord record = Record(1, 104);
  record.U32(4, VRAXAPI_HF_DATE).U32(44, 2).U32(48, 3).U32(40, 10).Text(8, "Arial");
  EXPECT_EQ(Verify(47, record), 1);
  record.Text(8, "Arian");
  EXPECT_EQ(Verify(47, record), -1);
  record.Text(8, "Arial").U32(48, 4);
  EXPECT_EQ(Verify(47, record), -1);
  // The page number was not asked for but is on.
  record.U32(48, 3);
  Set(K(vdmHFFuncSelectPage), 1);
  EXPECT_EQ(Verify(47, record), -1);
  // Nothing asked for and nothing on: the font is not compared.
  Set(K(vdmHFFuncSelectPage), 0);
  Set(K(vdmHFFuncSelectDate), 0);
  record.U32(4, 0).Text(8, "Other");
  EXPECT_EQ(Verify(47, record), 1);
}

// A caller's text that fills its field without a NUL ends at the field; it never reads on.
TEST_F(ApiVerifyTest, UnterminatedFontNameEndsAtItsField) {
  Set(K(vdmHFFuncSelectDate), 1);
  Set(K(vdmHFDatePosi), 0);
  Set(K(vdmHFDateForm), 0);
  Set(K(vdmHFFontPoint), 0);
  const std::string name(31, 'F');
  SetText(K(vdmHFFontName), std::u16string(name.begin(), name.end()).c_str());
  SetRecord record = Record(1, 104);
  record.U32(4, VRAXAPI_HF_DATE);
  std::memset(&record.bytes[8], 'F', 32);  // 32 characters, no NUL, then the font point
  EXPECT_EQ(Verify(47, record), -1);
  record.bytes[8 + 31] = 0;
  EXPECT_EQ(Verify(47, record), 1);
}

TEST_F(ApiVerifyTest, CopyProtectModes) {
  Set(K(vdmFuncSelectCopyProtect), 0);
  SetRecord record = Record(1, 172);
  record.U32(4, 0);
  EXPECT_EQ(Verify(55, record), 1);
  record.U32(4, 1);
  EXPECT_EQ(Verify(55, record), -1);  // asked on, but off
  // Mode 1: the copy guard alone, without a text.
  Set(K(vdmFuncSelectCopyProtect), 1);
  Set(K(vdmCopyProtectFuncSelectCopyGuard), 1);
  EXPECT_EQ(Verify(55, record), 1);
  SetText(K(vdmCopyProtectChar), u"COPY");
  EXPECT_EQ(Verify(55, record), -1);
  // Mode 2: the printed text with its look.
  Set(K(vdmCopyProtectColor), 1);
  Set(K(vdmCopyProtectDensity), 2);
  Set(K(vdmCopyProtectFuncSelectMaskPattern), 0);
  Set(K(vdmCopyProtectFuncSelectSwitchPattern), 0);
  Set(K(vdmCopyProtectPosi), 5);
  Set(K(vdmCopyProtectFuncSelectWhiteBackground), 0);
  Set(K(vdmCopyProtectFuncSelectOutline), 0);
  Set(K(vdmCopyProtectFontPoint), 48);
  Set(K(vdmCopyProtectFontStyle), 1);
  SetText(K(vdmCopyProtectFontName), u"Gothic");
  record.U32(4, 2).U32(8, 1).U32(12, 2).U32(16, 0).U32(20, 0).U32(136, 5).U32(148, 0);
  record.Text(24, "COPY").Text(89, "Gothic").U32(124, 48).U32(128, 1);
  EXPECT_EQ(Verify(55, record), 1);
  record.U32(136, 6);
  EXPECT_EQ(Verify(55, record), -1);
  record.U32(136, 5).U32(148, 3);  // outline asked, not on
  EXPECT_EQ(Verify(55, record), -1);
  Set(K(vdmCopyProtectFuncSelectOutline), 1);
  EXPECT_EQ(Verify(55, record), 1);
}

TEST_F(ApiVerifyTest, TwoSwitchModes) {
  const struct {
    uint32_t id;
    uint32_t first;
    uint32_t second;
  } items[] = {
      {60, K(vdmPrnFuncAuthenticationMode), K(vdmPrnFuncAuthenticationSecureMode)},
      {62, K(vdmExtOutputIndexRotation), K(vdmExtOutputShiftPrint)},
  };
  const struct {
    uint32_t mode;
    int64_t first;
    int64_t second;
    int32_t answer;
  } cases[] = {
      {0, 0, 0, 1}, {0, 1, 0, -1}, {1, 1, 0, 1}, {1, 1, 1, -1},
      {2, 1, 1, 1}, {2, 0, 1, -1}, {7, 0, 1, 1},
  };
  for (const auto& item : items) {
    for (const auto& c : cases) {
      Set(item.first, c.first);
      Set(item.second, c.second);
      SetRecord record = Record(1, item.id == 60 ? 524 : 32);
      record.U32(4, c.mode);
      EXPECT_EQ(Verify(item.id, record), c.answer) << item.id << " mode " << c.mode;
    }
  }
}

TEST_F(ApiVerifyTest, CoversByType) {
  Set(K(vdmFuncSelectBack), 1);
  SetRecord record = Record();
  record.U32(4, 0);
  EXPECT_EQ(Verify(64, record), -1);
  Set(K(vdmFuncSelectBack), 0);
  EXPECT_EQ(Verify(64, record), 1);
  // Value 2 stands for back cover type 2, and the tray is compared.
  Set(K(vdmBackCoverType), 2);
  Set(K(vdmBackCoverInputTray), 3);
  record.U32(4, 2).U32(8, 3);
  EXPECT_EQ(Verify(64, record), 1);
  record.U32(4, 3);
  EXPECT_EQ(Verify(64, record), -1);
  record.U32(4, 2).U32(8, 4);
  EXPECT_EQ(Verify(64, record), -1);
  // Reverse cover: value v stands for type v.
  Set(K(vdmFuncSelectReverseCover), 1);
  Set(K(vdmReverseCoverType), 1);
  Set(K(vdmReverseCoverInputTray), 2);
  record.U32(4, 1).U32(8, 2);
  EXPECT_EQ(Verify(65, record), 1);
  record.U32(4, 2);
  EXPECT_EQ(Verify(65, record), -1);
}

TEST_F(ApiVerifyTest, SmallComparisons) {
  // 58: the orientation only while the manual tray setting is on.
  Set(K(vdmExtOutput2OrientationManualTray), 0);
  Set(K(vdmOrientationManualTray), 1);
  SetRecord r58 = Record();
  r58.U32(4, 0).U32(8, 2);
  EXPECT_EQ(Verify(58, r58), 1);
  Set(K(vdmExtOutput2OrientationManualTray), 1);
  r58.U32(4, 1);
  EXPECT_EQ(Verify(58, r58), -1);
  r58.U32(8, 1);
  EXPECT_EQ(Verify(58, r58), 1);
  // 68: off holds; on needs the function and the corner.
  Set(K(vdmFunc2SelectEdgeCorner), 0);
  SetRecord r68 = Record();
  r68.U32(4, 2).U32(28, 0);
  EXPECT_EQ(Verify(68, r68), 1);
  r68.U32(28, 1);
  EXPECT_EQ(Verify(68, r68), -1);
  Set(K(vdmFunc2SelectEdgeCorner), 1);
  Set(K(vdmCornerPosi), 2);
  EXPECT_EQ(Verify(68, r68), 1);
  // 70: the first-page marks only with crop marks 1.
  Set(K(vdmFuncSelectCrops), 1);
  Set(K(vdmFuncSelectCropsFirst), 0);
  SetRecord r70 = Record();
  r70.U32(4, 1).U32(8, 1);
  EXPECT_EQ(Verify(70, r70), -1);
  r70.U32(8, 0);
  EXPECT_EQ(Verify(70, r70), 1);
  // 79: 255 leaves folding as it was; anything else needs it on.
  Set(K(vdmFunc2SelectFolding), 0);
  SetRecord r79 = Record();
  r79.U32(4, 255);
  EXPECT_EQ(Verify(79, r79), 1);
  r79.U32(4, 1);
  EXPECT_EQ(Verify(79, r79), -1);
  Set(K(vdmFunc2SelectFolding), 1);
  EXPECT_EQ(Verify(79, r79), 1);
  // 35: the four planes.
  Set(K(vdmPlaneUseCMYKCyan), 1);
  Set(K(vdmPlaneUseCMYKMagenta), 0);
  Set(K(vdmPlaneUseCMYKYellow), 1);
  Set(K(vdmPlaneUseCMYKBlack), 1);
  SetRecord r35 = Record();
  r35.U32(4, 1).U32(8, 0).U32(12, 1).U32(16, 1);
  EXPECT_EQ(Verify(35, r35), 1);
  r35.U32(8, 1);
  EXPECT_EQ(Verify(35, r35), -1);
}

TEST_F(ApiVerifyTest, ScaleComparesWhatTheTypeCarries) {
  Set(K(vdmFuncSelectScale), 1);
  Set(K(vdmScaleType), 1);
  Set(K(vdmScaleH), 150);
  Set(K(vdmScaleV), 80);
  Set(K(vdmScaleCentering), 1);
  SetRecord record = Record(1);
  record.U32(4, 1).U32(8, 150).U32(12, 99).U32(16, 0).U32(28, 1);
  EXPECT_EQ(Verify(11, record), 1);  // V and centering not compared
  record.U32(0, 2);
  EXPECT_EQ(Verify(11, record), -1);  // version 2 compares the centering
  record.U32(16, 1);
  EXPECT_EQ(Verify(11, record), 1);
  Set(K(vdmScaleType), 3);
  record.U32(4, 3);
  EXPECT_EQ(Verify(11, record), -1);
  record.U32(12, 80);
  EXPECT_EQ(Verify(11, record), 1);
  // Type 2 fits the paper: no scale compared.
  Set(K(vdmScaleType), 2);
  record.U32(4, 2).U32(8, 1);
  EXPECT_EQ(Verify(11, record), 1);
}

TEST_F(ApiVerifyTest, CoverAndMarkSheets) {
  Set(K(vdmFuncSelectCover), 1);
  Set(K(vdmCoverType), 2);
  Set(K(vdmCoverInputTray), 3);
  SetRecord record = Record();
  record.U32(4, 2).U32(8, 3).U32(28, 1);
  EXPECT_EQ(Verify(12, record), 1);
  record.U32(8, 4);
  EXPECT_EQ(Verify(12, record), -1);
  Set(K(vdmFuncSelectMark), 1);
  Set(K(vdmMarkPaperType), 2);
  Set(K(vdmMPInputTray), 4);
  EXPECT_EQ(Verify(13, record), 1);
}

TEST_F(ApiVerifyTest, TonerSaveAndMacros) {
  Set(K(vdmFuncSelectTonerSave), 0);
  Set(K(vdmTonerSave), 2);
  SetRecord r264 = Record();
  r264.U32(4, 9).U32(28, 0);
  EXPECT_EQ(Verify(264, r264), 1);
  r264.U32(28, 1).U32(4, 2);
  EXPECT_EQ(Verify(264, r264), -1);
  Set(K(vdmFuncSelectTonerSave), 1);
  EXPECT_EQ(Verify(264, r264), 1);
  r264.U32(4, 3);
  EXPECT_EQ(Verify(264, r264), -1);

  // A user macro: its number and the switch.
  Set(K(vdmUseUserMacro), 1);
  Set(K(vdmUserPrintMacro), 40);
  SetRecord r262 = Record();
  r262.U32(12, 40).U32(28, 1);
  EXPECT_EQ(Verify(262, r262), 1);
  r262.U32(12, 41);
  EXPECT_EQ(Verify(262, r262), -1);
  // No user macro: a balance macro other than 32 needs the user macros off.
  r262.U32(28, 0).U32(8, 33);
  EXPECT_EQ(Verify(262, r262), -1);
  Set(K(vdmUseUserMacro), 0);
  EXPECT_EQ(Verify(262, r262), 1);
}

TEST_F(ApiVerifyTest, PaperSizeOfAUserSize) {
  Set(K(dmPaperSize), 9);
  SetRecord record = Record(2);
  record.U32(4, 9).U32(8, 1).U32(12, 2);
  EXPECT_EQ(Verify(7, record), 1);  // a standard paper compares the paper only
  record.U32(4, 8);
  EXPECT_EQ(Verify(7, record), -1);

  Set(K(dmPaperSize), 256);
  Set(K(vdmFuncSelectFreeShortOver), 1);
  Set(K(vdmPaperFreeSizeWidth), ItmSetDisplayLength(&m_.ctx, 0, 2100));
  Set(K(vdmPaperFreeSizeLength), ItmSetDisplayLength(&m_.ctx, 0, 2970));
  Set(K(vdmPaperFreeSizeOrient), 1);
  record.U32(4, 256).U32(8, 2100).U32(12, 2970).U32(16, 1);
  EXPECT_EQ(Verify(7, record), 1);
  record.U32(16, 0);
  EXPECT_EQ(Verify(7, record), -1);  // version 2 compares the orientation
  record.U32(0, 1);
  EXPECT_EQ(Verify(7, record), 1);
  record.U32(12, 2960);
  EXPECT_EQ(Verify(7, record), -1);
}

// Load sharing: two kinds stand for API value 0 (and for 1). With both offered the set writes
// the first; the verify must accept what the set wrote instead of demanding both at once.
eval_test::ModelContext* LoadShareModel(bool plain_kinds) {
  const std::string hide = plain_kinds ? "NULL" : "Always";
  std::string text = "*Judge 1=Always: QLX_OptionFinMF == 0\r\n";
  text += "*Item 1: { {IDC_LOADSHARE_OFF " + hide + " NULL NULL} {IDC_LOADSHARE_AUTO " + hide +
          " NULL NULL} {IDC_LOADSHARE_FIXED " + hide +
          " NULL NULL} {IDC_LOADSHARE_GROUP NULL NULL NULL} "
          "{IDC_LOADSHARE_GROUP_AUTO NULL NULL NULL} {IDC_LOADSHARE_GROUP_FIXED NULL NULL NULL} }"
          "\r\n";
  text += "*Exclusive: { QLX_RADIOLIST_30 NULL NULL Item1 NULL NULL NULL NULL }\r\n";
  text += "*OpenUI *QLX_RADIOLIST_30: PickOne\r\n";
  for (const char* option : {"OFF", "AUTO", "FIXED", "GROUP", "GROUP_AUTO", "GROUP_FIXED"}) {
    text += std::string("*QLX_RADIOLIST_30 IDC_LOADSHARE_") + option + ": \"" + option + "\"\r\n";
  }
  text += "*CloseUI: *QLX_RADIOLIST_30\r\n";
  text += "*OpenUI *QLX_OptionFinMF: Boolean\r\n*DefaultQLX_OptionFinMF: True\r\n";
  text += "*CloseUI: *QLX_OptionFinMF\r\n";
  return new eval_test::ModelContext(eval_test::WholeText{text});
}

TEST(ApiVerifyLoadShareTest, TheKindTheSetWroteHolds) {
  const std::unique_ptr<eval_test::ModelContext> both(LoadShareModel(true));
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiEvalLoadShareRows(&both->ctx, rows);
  ASSERT_TRUE(rows[0].enabled && rows[1].enabled) << "both kinds of value 0 offered";
  SetRecord record(32, 1);
  record.U32(4, 0);
  both->Set(K(vdmLoadShare), 0);
  EXPECT_EQ(ApiVerifyLoadShare(&both->ctx, 61, record.data(), nullptr, 0), 1);
  both->Set(K(vdmLoadShare), 16);
  EXPECT_EQ(ApiVerifyLoadShare(&both->ctx, 61, record.data(), nullptr, 0), -1);
  // A value no offered row stands for is not compared.
  record.U32(4, 7);
  EXPECT_EQ(ApiVerifyLoadShare(&both->ctx, 61, record.data(), nullptr, 0), 1);

  // Only the group kinds offered: value 0 stands for kind 16.
  const std::unique_ptr<eval_test::ModelContext> group(LoadShareModel(false));
  group->Set(eval_test::ItemOf("QLX_OptionFinMF"), 0);  // the plain kinds' hide rule holds
  ApiEvalLoadShareRows(&group->ctx, rows);
  ASSERT_TRUE(!rows[0].enabled && rows[1].enabled);
  record.U32(4, 0);
  group->Set(K(vdmLoadShare), 16);
  EXPECT_EQ(ApiVerifyLoadShare(&group->ctx, 61, record.data(), nullptr, 0), 1);
  group->Set(K(vdmLoadShare), 0);
  EXPECT_EQ(ApiVerifyLoadShare(&group->ctx, 61, record.data(), nullptr, 0), -1);
}

}  // namespace
}  // namespace api_test
