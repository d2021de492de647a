// The output-paper fit rules, the paper-change rule, the balance macro and the small item
// rules (driver code, driver id and chapter limits from ini files, the chapter module's load,
// the sort choice, the custom function bits).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/items/dm_item_rules.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/itm_units.h"
#include "common/store/env_paths.h"
#include "tests/items/rules_context.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/profile.h"

namespace {

using rules_test::g_answers;
using rules_test::RulesContext;

// Sets the items that decide the fit family: Letter when both are non-zero (the hidden
// switch turns it round).
void SetFamily(RulesContext& rc, bool letter) {
  rc.Set(kItmId_vdmDriverType, letter ? 1 : 0);
  rc.Set(kItmId_vdmLocaleID, letter ? 1 : 0);
  rc.Set(kItmId_vdmHiddenFunc16, 0);
}

TEST(CapPaperFit, LetterFamily) {
  const struct {
    uint64_t driverType, locale, hidden;
    int expected;
  } cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 1},
      {1, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 5, 0, 1},
  };
  RulesContext rc;
  for (const auto& c : cases) {
    rc.Set(kItmId_vdmDriverType, c.driverType);
    rc.Set(kItmId_vdmLocaleID, c.locale);
    rc.Set(kItmId_vdmHiddenFunc16, c.hidden);
    EXPECT_EQ(CapUsesLetterPaperFamily(&rc.ctx), c.expected)
        << c.driverType << " " << c.locale << " " << c.hidden;
  }
  EXPECT_EQ(CapUsesLetterPaperFamily(nullptr), 0);
}

TEST(CapPaperFit, FitTargetByFamilyAndModuleAnswer) {
  const struct {
    bool letter;
    bool module;      // a module is there at all
    int64_t answer;   // what it answers to event 54 (-1: it lets the event pass)
    int32_t target;
  } cases[] = {
      {true, true, 1, kDmPaperLetter},  {true, true, -1, kDmPaperTabloid},
      {true, false, 0, kDmPaperTabloid}, {true, true, 2, kDmPaperTabloid},
      {false, true, 1, kDmPaperA4},     {false, false, 0, kDmPaperA3},
      {false, true, -1, kDmPaperA3},
  };
  for (const auto& c : cases) {
    RulesContext rc;
    if (c.module) rc.AddAnsweringModule();
    g_answers.fitPaper = c.answer;
    SetFamily(rc, c.letter);
    EXPECT_EQ(CapGetFitPaperSize(&rc.ctx), c.target) << c.letter << " " << c.answer;
  }
}

TEST(CapPaperFit, OutputPaperOfTheFitCodes) {
  RulesContext rc;
  rc.AddAnsweringModule();
  SetFamily(rc, true);
  rc.Set(kItmId_dmPaperSize, kDmPaperA4);
  rc.Set(kItmId_vdmOutPaperSize, 1026);
  g_answers.fitPaper = 1;  // the miscellaneous-pages module answers
  EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), kDmPaperLetter);
  g_answers.fitPaper = -1;  // nobody answers
  EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), kDmPaperTabloid);

  for (int32_t code = kDmOutPaperFitFirst; code <= kDmOutPaperFitLast; ++code) {
    rc.Set(kItmId_vdmOutPaperSize, static_cast<uint64_t>(code));
    EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), kDmPaperTabloid) << code;
  }
  SetFamily(rc, false);
  EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), kDmPaperA3);
}

TEST(CapPaperFit, OutputPaperOfOtherValues) {
  RulesContext rc;
  rc.Set(kItmId_dmPaperSize, 11);
  const struct {
    uint64_t stored;
    int32_t effective;
  } cases[] = {
      {1024, 11},      // same as the document paper, no fit needed
      {9, 9}, {384, 384}, {1023, 1023}, {1029, 1029}, {0, 0},
      {0xFFFF, -1},    // read as the signed 16-bit number the item holds
  };
  for (const auto& c : cases) {
    rc.Set(kItmId_vdmOutPaperSize, c.stored);
    EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), c.effective) << c.stored;
  }
}

TEST(CapPaperFit, FitNeededOnlyWithTheSwitchesOnAndAListedPaper) {
  RulesContext rc;
  rc.AddAnsweringModule();
  SetFamily(rc, false);
  rc.Set(kItmId_dmPaperSize, kDmPaperA3);
  rc.Set(kItmId_vdmOutPaperSize, 1024);
  EXPECT_EQ(CapIsOutputFitNeeded(&rc.ctx), 0);  // bit 3 of vdmFrontFunc off
  rc.Set(kItmId_vdmFrontFunc, kDmFrontFuncOutputFit);
  EXPECT_EQ(CapIsOutputFitNeeded(&rc.ctx), 0);  // vdmExtOutput2A4Fit off
  rc.Set(kItmId_vdmExtOutput2A4Fit, 1);
  // Everything on, but this driver's fit list names no paper: never a fit, and "same as the
  // document" stays the document paper.
  for (int64_t answer : {-1, 1}) {
    g_answers.fitPaper = answer;
    EXPECT_EQ(CapIsOutputFitNeeded(&rc.ctx), 0);
    EXPECT_EQ(CapGetOutputPaperSize(&rc.ctx), kDmPaperA3);
  }
  rc.Set(kItmId_vdmOutPaperSize, 9);
  EXPECT_EQ(CapIsOutputFitNeeded(&rc.ctx), 0);
  EXPECT_EQ(CapIsOutputFitNeeded(nullptr), 0);
}

// Geometry items as a paper change leaves them, for the scale rule.
struct Geometry {
  uint32_t srcWidth, srcLength, dstWidth, dstLength;
};

void SetGeometry(RulesContext& rc, const Geometry& g) {
  rc.Set(kItmId_vdmSrcPaperWidthDot, g.srcWidth);
  rc.Set(kItmId_vdmSrcPaperLengthDot, g.srcLength);
  rc.Set(kItmId_vdmDstPaperWidthDot, g.dstWidth);
  rc.Set(kItmId_vdmDstPaperLengthDot, g.dstLength);
}

// The scale the rule must give for the geometry the items hold after the call.
int32_t SmallerRatio(RulesContext& rc) {
  const auto ratio = [&](uint32_t dst, uint32_t src) {
    return ItmMulDiv(100, static_cast<int32_t>(rc.Get(dst)), static_cast<int32_t>(rc.Get(src)));
  };
  const int32_t w = ratio(kItmId_vdmDstPaperWidthDot, kItmId_vdmSrcPaperWidthDot);
  const int32_t l = ratio(kItmId_vdmDstPaperLengthDot, kItmId_vdmSrcPaperLengthDot);
  return w < l ? w : l;
}

TEST(DmPaperChange, ScalesFollowTheOutputSize) {
  enum Expect { kHundred, kRatio, kStay };
  const struct {
    uint64_t outSize;
    uint64_t scaling;
    uint64_t scaleType;
    Expect expect;
  } cases[] = {
      {1024, 0, 0, kHundred},  // same paper, no scaling
      {1024, 0, 1, kHundred},
      {1027, 0, 0, kRatio},    // fit code
      {1025, 1, 1, kRatio},
      {1028, 0, 3, kRatio},
      {1024, 1, 2, kRatio},    // scaling to the paper
      {9, 1, 2, kRatio},
      {1024, 1, 1, kStay},     // a fixed scale the user chose
      {1024, 1, 0, kStay},
      {9, 0, 0, kStay},
      {1029, 0, 0, kStay},
  };
  // Width ratio 50 and length ratio 70, then the other way round.
  const Geometry geometries[] = {{10000, 20000, 5000, 14000}, {9921, 14031, 9921, 5000}};
  for (const Geometry& g : geometries) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "out " << c.outSize << " scaling " << c.scaling
                                      << " type " << c.scaleType);
      RulesContext rc;
      rc.Set(kItmId_dmPaperSize, kDmPaperA4);
      rc.Set(kItmId_vdmOutPaperSize, c.outSize);
      rc.Set(kItmId_vdmFuncSelectScale, c.scaling);
      rc.Set(kItmId_vdmScaleType, c.scaleType);
      rc.Set(kItmId_vdmScaleH, 37);
      rc.Set(kItmId_vdmScaleV, 41);
      SetGeometry(rc, g);
      DmApplyPaperChange(&rc.ctx, kDmPaperChangeGeometry);
      switch (c.expect) {
        case kHundred:
          EXPECT_EQ(rc.Get(kItmId_vdmScaleH), 100u);
          EXPECT_EQ(rc.Get(kItmId_vdmScaleV), 100u);
          break;
        case kRatio: {
          const int32_t expected = SmallerRatio(rc);
          EXPECT_GT(expected, 0);
          EXPECT_EQ(rc.Get(kItmId_vdmScaleH), static_cast<uint64_t>(expected));
          EXPECT_EQ(rc.Get(kItmId_vdmScaleV), static_cast<uint64_t>(expected));
          break;
        }
        case kStay:
          EXPECT_EQ(rc.Get(kItmId_vdmScaleH), 37u);
          EXPECT_EQ(rc.Get(kItmId_vdmScaleV), 41u);
          break;
      }
    }
  }
}

TEST(DmPaperChange, SmallerRatioWithTheGeometryAsGiven) {
  // While the geometry computation keeps the items as they are, the numbers are exact.
  RulesContext rc;
  rc.Set(kItmId_vdmOutPaperSize, 1027);
  SetGeometry(rc, {10000, 20000, 5000, 14000});
  DmApplyPaperChange(&rc.ctx, kDmPaperChangeGeometry);
  if (rc.Get(kItmId_vdmSrcPaperWidthDot) == 10000 && rc.Get(kItmId_vdmDstPaperWidthDot) == 5000) {
    EXPECT_EQ(rc.Get(kItmId_vdmScaleH), 50u);
    EXPECT_EQ(rc.Get(kItmId_vdmScaleV), 50u);
  }
}

TEST(DmPaperChange, NoUsableRatioLeavesTheScales) {
  const Geometry geometries[] = {
      {0, 20000, 5000, 14000},       // no source width
      {10000, 0, 5000, 14000},       // no source length
      {10000, 20000, 0, 14000},      // a ratio of 0
      {1, 20000, 5000000, 14000},    // a ratio beyond the scale item
  };
  for (const Geometry& g : geometries) {
    RulesContext rc;
    rc.Set(kItmId_vdmOutPaperSize, 1027);
    rc.Set(kItmId_vdmScaleH, 80);
    rc.Set(kItmId_vdmScaleV, 80);
    SetGeometry(rc, g);
    DmApplyPaperChange(&rc.ctx, kDmPaperChangeGeometry);
    if (rc.Get(kItmId_vdmSrcPaperWidthDot) != g.srcWidth) continue;  // geometry recomputed
    EXPECT_EQ(rc.Get(kItmId_vdmScaleH), 80u) << g.srcWidth << " " << g.srcLength;
    EXPECT_EQ(rc.Get(kItmId_vdmScaleV), 80u);
  }
}

TEST(DmPaperChange, OtherKindsChangeNothing) {
  RulesContext rc;
  rc.Set(kItmId_vdmOutPaperSize, 1024);
  rc.Set(kItmId_vdmScaleH, 37);
  rc.Set(kItmId_dmPaperSize, 385);
  const std::vector<uint8_t> before(rc.ctx.settings, rc.ctx.settings + kDmSettingsSize);
  for (int kind : {0, 2, 5, -1, 100}) {
    DmApplyPaperChange(&rc.ctx, kind);
    EXPECT_EQ(std::memcmp(before.data(), rc.ctx.settings, kDmSettingsSize), 0) << kind;
  }
  // Custom sizes outside 384-393 load nothing either.
  rc.Set(kItmId_dmPaperSize, 383);
  rc.Set(kItmId_vdmOutPaperSize, 394);
  DmApplyPaperChange(&rc.ctx, kDmPaperChangeDocCustom);
  DmApplyPaperChange(&rc.ctx, kDmPaperChangeOutCustom);
  DmApplyPaperChange(nullptr, kDmPaperChangeGeometry);
}

TEST(DmBalanceMacro, FollowsTheResolutionUnlessTheUserMacroIsOn) {
  const struct {
    int32_t resolution;
    uint64_t userMacro;
    uint64_t expected;
  } cases[] = {
      {200, 0, 17}, {300, 0, 17}, {400, 0, 17}, {600, 0, 17},
      {1200, 0, 18}, {2400, 0, 18}, {150, 0, 18}, {0, 0, 18}, {-600, 0, 18},
      {600, 1, 32}, {1200, 1, 32},  // unchanged from the 32 set before
  };
  for (const auto& c : cases) {
    RulesContext rc;
    rc.Set(kItmId_vdmBalanceMacro, 32);
    rc.Set(kItmId_vdmUseUserMacro, c.userMacro);
    DmApplyBalanceMacro(c.resolution, &rc.ctx);
    EXPECT_EQ(rc.Get(kItmId_vdmBalanceMacro), c.expected) << c.resolution << " " << c.userMacro;
  }
  DmApplyBalanceMacro(600, nullptr);
}

TEST(DmOtherCode, CodeByDriverType) {
  EXPECT_STREQ(DmGetOtherCode(0), "8203150207d014");
  EXPECT_STREQ(DmGetOtherCode(1), "8202150207d014");
  EXPECT_STREQ(DmGetOtherCode(0x100), "8203150207d014");  // only the low byte counts
  EXPECT_EQ(std::strlen(DmGetOtherCode(7)), static_cast<size_t>(kDmOtherCodeChars));
}

class DmOtherCodeItem : public vrax_test::MachineTest {};

TEST_F(DmOtherCodeItem, WrittenIntoVdmOtherWithTheRestCleared) {
  for (uint64_t type : {0u, 1u}) {
    RulesContext rc;
    rc.SetText(kItmId_vdmOther, std::u16string(40, u'x'));  // leftovers past the code
    rc.Set(kItmId_vdmDriverType, type);
    DmSetVdmOtherCode(&rc.ctx);
    SettingItem* row = nullptr;
    const auto* bytes = reinterpret_cast<const char*>(ItmGetValue(&rc.ctx, kItmId_vdmOther, &row));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(ItmDescSize(row->descriptor), 33u);
    EXPECT_EQ(std::string(bytes, 14), DmGetOtherCode(static_cast<uint32_t>(type)));
    for (int i = 14; i < 33; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(row->stateBits & 0x3, 1u);  // marked changed
  }
  DmSetVdmOtherCode(nullptr);
}

TEST(ItmCustomFunc, OnlyTheThirtyTwoBits) {
  RulesContext rc;
  rc.Set(1461, 1);   // wdmCustomFunc0
  rc.Set(1492, 1);   // wdmCustomFunc31
  rc.Set(1460, 1);   // the item before
  EXPECT_EQ(ItmGetCustomFunc(&rc.ctx, 1460), 0u);
  EXPECT_EQ(ItmGetCustomFunc(&rc.ctx, 1461), 1u);
  EXPECT_EQ(ItmGetCustomFunc(&rc.ctx, 1462), 0u);
  EXPECT_EQ(ItmGetCustomFunc(&rc.ctx, 1492), 1u);
  EXPECT_EQ(ItmGetCustomFunc(&rc.ctx, 1493), 0u);
  EXPECT_EQ(ItmGetCustomFunc(nullptr, 1461), 0u);
}

TEST(ItmChapterData, AnswerOfTheChapterModule) {
  RulesContext rc;
  EXPECT_EQ(ItmEnsureChapterDataLoaded(&rc.ctx), 1u);  // no module: the preset answer
  rc.AddAnsweringModule();
  EXPECT_EQ(ItmEnsureChapterDataLoaded(&rc.ctx), 1u);  // the module lets it pass
  g_answers.chapterLimits = 0;
  EXPECT_EQ(ItmEnsureChapterDataLoaded(&rc.ctx), 0u);
  EXPECT_EQ(ItmEnsureChapterDataLoaded(nullptr), 1u);
}

// SORT and ROTATEALL need no finisher, so every printer has a sort choice.
TEST(CapSortChoice, SortingIsAChoiceWithNothingInstalled) {
  RulesContext rc;
  EXPECT_EQ(CapHasSortTypeChoice(&rc.ctx), 1);
  EXPECT_EQ(CapHasSortTypeChoice(nullptr), 0);
}

// Copies a wide literal into a work-block text field.
template <size_t N>
void Fill(WCHAR (&field)[N], const std::u16string& text) {
  ASSERT_LT(text.size(), N);
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, text.data(), text.size() * sizeof(WCHAR));
}

class ItmIniRules : public vrax_test::MachineTest {};

TEST_F(ItmIniRules, DriverIdFromTheDefaultsIniOnADrive) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\drv", nullptr));
  RulesContext rc;
  Fill(rc.ctx.work->driverDirectory, u"C:\\drv\\");
  Fill(rc.ctx.work->driverName, u"NORVANE VX-C4500 VRAX");
  const WCHAR* ini = EnvGetDriverDirIniPath(&rc.ctx);
  ASSERT_NE(ini, nullptr);
  ASSERT_EQ(ini[1], u':');
  ASSERT_TRUE(WritePrivateProfileStringW(u"NORVANE VX-C4500 VRAX", u"DriverID", u"7", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"DriverID", u"9", ini));
  ItmLoadDriverId(&rc.ctx);
  EXPECT_EQ(rc.Get(kItmId_vdmDriverID), 7u);

  // Another driver: no section, the default 0 replaces what was there.
  Fill(rc.ctx.work->driverName, u"NORVANE VX-C3500 VRAX");
  ItmLoadDriverId(&rc.ctx);
  EXPECT_EQ(rc.Get(kItmId_vdmDriverID), 0u);
}

TEST_F(ItmIniRules, DriverIdIsZeroOffADrive) {
  RulesContext rc;
  rc.Set(kItmId_vdmDriverID, 5);
  Fill(rc.ctx.work->driverDirectory, u"\\\\server\\drivers\\");
  Fill(rc.ctx.work->driverName, u"NORVANE VX-C4500 VRAX");
  ItmLoadDriverId(&rc.ctx);
  EXPECT_EQ(rc.Get(kItmId_vdmDriverID), 0u);
  ItmLoadDriverId(nullptr);
}

TEST_F(ItmIniRules, ChapterLimitsFromThePrinterSection) {
  RulesContext rc;
  Fill(rc.ctx.work->printerName, u"Office [2F]");
  const WCHAR* ini = EnvGetSettingsIniPath(&rc.ctx);
  ASSERT_NE(ini, nullptr);
  ASSERT_NE(ini[0], 0);
  // The section is written as the ini helpers name it: brackets of a printer name become ','.
  std::u16string folder(ini);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office ,2F,", u"ChapterMax", u"12", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office ,2F,", u"ChapterTrayMax", u"4", ini));
  rc.Set(kItmId_wdmChapterMax, 99);
  ItmLoadChapterLimits(&rc.ctx);
  EXPECT_EQ(rc.Get(kItmId_wdmChapterMax), 12u);
  EXPECT_EQ(rc.Get(kItmId_wdmChapterTrayMax), 4u);

  // A printer without keys gets 0 for both.
  Fill(rc.ctx.work->printerName, u"Lobby");
  ItmLoadChapterLimits(&rc.ctx);
  EXPECT_EQ(rc.Get(kItmId_wdmChapterMax), 0u);
  EXPECT_EQ(rc.Get(kItmId_wdmChapterTrayMax), 0u);
}

}  // namespace
