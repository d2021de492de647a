// The finishing set handlers: the switch-off shortcuts that hold whatever else the record says,
// the refusals with their codes (15 for a conflict with duplex, the media type or a hidden
// chapter print side; 8 for a font that is not installed), the caller's header-and-footer flag
// word masked in place, the load-share rows of this printer, the chapter switch and list, and
// the binding-margin family's need of a usable margin feature.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_common.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_set_simple.h"
#include "tests/api/api_set_fixture.h"
#include "vraxapi_composite.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

TEST(ApiFinishingSetRows, EachItemHasItsHandler) {
  const struct {
    uint32_t id;
    ApiSetHandler handler;
  } rows[] = {
      {47, ApiSetHeaderFooter},  {51, ApiSetFold},           {58, ApiSetManualTrayOrientation},
      {61, ApiSetLoadShare},     {62, ApiSetIndexRotation},  {64, ApiSetBackCover},
      {65, ApiSetReverseCover},  {66, ApiSetCoverMedia},     {67, ApiSetChapter},
      {68, ApiSetEdgeCorner},    {69, ApiSetMarginOverlap},  {70, ApiSetCrops},
      {71, ApiSetCreepMargins},  {73, ApiSetPageSeparation}, {79, ApiSetFolding},
  };
  for (const auto& row : rows) EXPECT_EQ(ApiSetHandlerOf(row.id, nullptr), row.handler) << row.id;
}

class ApiSetFinishingTest : public ApiSetHandleTest {
 protected:
  int32_t Call(uint32_t id, SetRecord& record) {
    ApiSetHandler set = ApiSetHandlerOf(id, nullptr);
    EXPECT_NE(set, nullptr) << id;
    return set ? set(ctx_, id, record.data(), nullptr, 0) : -2;
  }
  static SetRecord Status(uint32_t value, uint32_t value2 = 0, uint32_t value3 = 0,
                          uint32_t switch_value = 1) {
    SetRecord record;
    record.U32(4, value).U32(8, value2).U32(12, value3).U32(kApiSwitchOffset, switch_value);
    return record;
  }
};

// A request to turn a feature off is done whatever the other fields hold: values the model
// would refuse are neither tested nor written.
TEST_F(ApiSetFinishingTest, SwitchOffHoldsWithRefusedValues) {
  struct Case {
    uint32_t id;
    uint16_t switchItem;
    SetRecord record;
  } cases[] = {
      {51, kItmId_vdmFuncSelectFold, Status(0xEE, 0xEE, 0xEE, 0)},
      {58, kItmId_vdmExtOutput2OrientationManualTray, Status(0, 0xEE)},
      {64, kItmId_vdmFuncSelectBack, Status(0, 0xEE, 0xEE)},
      {65, kItmId_vdmFuncSelectReverseCover, Status(0, 0xEE, 0xEE)},
      {79, kItmId_vdmFunc2SelectFolding, Status(255, 0xEE, 0xEE)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.id);
    Store(c.switchItem, 1);
    EXPECT_EQ(Call(c.id, c.record), 1);
    EXPECT_EQ(Stored(c.switchItem), 0u);
  }
}

// Through the core too (fold itself is offered only where a page shows it; the back cover is
// not).
TEST_F(ApiSetFinishingTest, SwitchOffThroughTheCore) {
  if (!VerifyBuilt(64)) FAIL() << "needs the verify handlers";
  Store(kItmId_vdmFuncSelectBack, 1);
  PresetLastError(0);
  SetRecord off = Status(0, 0xEE, 0xEE);
  EXPECT_NE(SetThroughCore(64, off), -1) << "last error " << LastError();
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectBack), 0u);
}

TEST_F(ApiSetFinishingTest, RefusalsAndTheirCodes) {
  constexpr int32_t kLeft = 42;  // a refusal without a code of its own leaves the earlier one
  Store(kItmId_vdmFuncSelectDuplex, 0);
  Store(kItmId_vdmMediaType, 0);
  struct Case {
    const char* what;
    uint32_t id;
    SetRecord record;
    int32_t code;
  } cases[] = {
      {"index rotation off index paper", 62, Status(1), kApiErrConflict},
      {"index rotation value 3", 62, Status(3), kLeft},
      {"back cover on both sides without duplex", 64, Status(3, 1), kApiErrConflict},
      {"back cover mode 4", 64, Status(4, 1), kLeft},
      {"back cover tray the model lacks", 64, Status(1, 0xEE), kLeft},
      {"reverse cover mode 3", 65, Status(3, 1), kLeft},
      {"fold type the model lacks", 51, Status(0xEE), kLeft},
      {"load share the printer does not offer", 61, Status(1), kLeft},
      {"cover media the model lacks", 66, Status(1), kLeft},
      {"folding without its feature", 79, Status(1), kLeft},
      {"edge and corner without a margin feature", 68, Status(1, 0, 0, 0), kLeft},
      {"margin overlap without a margin feature", 69, Status(1), kLeft},
      {"crops without a margin feature", 70, Status(0), kLeft},
      {"creep margins without a margin feature", 71, Status(10, 10), kLeft},
      {"page separation without its feature bit", 73, Status(1), kLeft},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetLastError(kLeft);
    const std::vector<uint8_t> before = Devmode();
    EXPECT_EQ(Call(c.id, c.record), -1);
    EXPECT_EQ(LastError(), c.code);
    EXPECT_TRUE(Devmode() == before);
  }
}

TEST_F(ApiSetFinishingTest, IndexRotationOnIndexPaper) {
  Store(kItmId_vdmMediaType, 272);
  struct Case {
    uint32_t value, rotation, shift;
  } cases[] = {{2, 1, 1}, {0, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Store(kItmId_vdmExtOutputShiftPrint, 1);
    SetRecord record = Status(c.value);
    EXPECT_EQ(Call(62, record), 1);
    EXPECT_EQ(Stored(kItmId_vdmExtOutputIndexRotation), c.rotation);
    EXPECT_EQ(Stored(kItmId_vdmExtOutputShiftPrint), c.shift);
  }
}

TEST_F(ApiSetFinishingTest, HeaderFooterMasksTheCallersFlagWord) {
  ReopenWithModel([] {
    std::vector<std::string> lines = BooleanFeature("QLX_IDC_MARGIN_CHOICE_HFDATEPOSI", false);
    for (const std::string& l : BooleanFeature("QLX_IDC_MARGIN_CHOICE_HFDATEFORM", false))
      lines.push_back(l);
    return lines;
  }());
  SetRecord record(sizeof(VRAXAPI_HEADER_FOOTER_RECORD), 2);
  // Bit 3 is no flag: 0x08 reads as nothing asked, and the caller's word is masked in place.
  record.U32(4, 0x08).Text(8, "Courier");
  Store(kItmId_vdmFuncSelectMargin, 0);
  Store(kItmId_vdmHFFuncSelectDate, 1);
  EXPECT_EQ(Call(47, record), 1);
  EXPECT_EQ(record.ReadU32(4), 0u);
  EXPECT_EQ(Stored(kItmId_vdmHFFuncSelectDate), 0u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectMargin), 0u);  // nothing printed: the margin stays off

  // A date asked for: the font must be named and installed (the test machine has no device
  // fonts); the word still comes back masked.
  record.U32(4, 0x0F).U32(44, 1).U32(48, 1).Text(8, "");
  PresetLastError(0);
  EXPECT_EQ(Call(47, record), -1);
  EXPECT_EQ(record.ReadU32(4), 0x07u);
  EXPECT_EQ(LastError(), 0);
  record.U32(4, 0x01).Text(8, "Courier");
  EXPECT_EQ(Call(47, record), -1);
  EXPECT_EQ(LastError(), kApiErrFontMissing);
  // A date position the model refuses is refused before the font is looked at.
  record.U32(44, 0xEE);
  PresetLastError(0);
  EXPECT_EQ(Call(47, record), -1);
  EXPECT_EQ(LastError(), 0);
}

TEST_F(ApiSetFinishingTest, HeaderFooterLevelAndGreyedMargin) {
  SetRecord record(sizeof(VRAXAPI_HEADER_FOOTER_RECORD), 1);
  ApiSetLevels(7, 16);
  EXPECT_EQ(Call(47, record), -1);  // the record starts at level 8
  ApiSetLevels(8, 16);
  EXPECT_EQ(Call(47, record), 1);
  SetRecord unknown(sizeof(VRAXAPI_HEADER_FOOTER_RECORD), 3);
  ApiSetLevels(16, 16);
  EXPECT_EQ(Call(47, unknown), -1);

  // The binding-margin switch greyed (no finisher) refuses header and footer.
  std::vector<std::string> tail = {
      "*Exclusive: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTMARGIN NULL NoFinisher NULL NULL NULL NULL "
      "NULL} }"};
  ReopenWithModel(BooleanFeature("QLX_IDC_EDIT_CHOICE_FUNCSELECTMARGIN", false), tail);
  EXPECT_EQ(Call(47, record), -1);
  // The margin family refuses as well, even a request to turn edge and corner off.
  SetRecord off = Status(0, 0, 0, 0);
  EXPECT_EQ(Call(68, off), -1);
}

TEST_F(ApiSetFinishingTest, MarginFamilyWithAUsableMarginFeature) {
  ReopenWithModel(BooleanFeature("QLX_IDC_EDIT_CHOICE_FUNCSELECTMARGIN", false));
  Store(kItmId_vdmFunc2SelectEdgeCorner, 1);
  SetRecord off = Status(0xEE, 0, 0, 0);
  EXPECT_EQ(Call(68, off), 1);
  EXPECT_EQ(Stored(kItmId_vdmFunc2SelectEdgeCorner), 0u);
}

TEST_F(ApiSetFinishingTest, LoadShareRowsOfThisPrinter) {
  // Off and automatic offered; the group kinds and fixed sharing have no Item entry (hidden).
  ReopenWithModel({"*OpenUI *QLX_RADIOLIST_30: PickOne",
                   "*QLX_RADIOLIST_30 IDC_LOADSHARE_OFF: \"OFF\"",
                   "*QLX_RADIOLIST_30 IDC_LOADSHARE_AUTO: \"AUTO\"",
                   "*QLX_RADIOLIST_30 IDC_LOADSHARE_FIXED: \"FIXED\"",
                   "*DefaultQLX_RADIOLIST_30: IDC_LOADSHARE_OFF", "*CloseUI: *QLX_RADIOLIST_30"},
                  {"*Item 9=LoadShareOptions: { {IDC_LOADSHARE_OFF NULL NULL NULL} "
                   "{IDC_LOADSHARE_AUTO NULL NULL NULL} }",
                   "*Exclusive: { {QLX_RADIOLIST_30 NULL NULL LoadShareOptions NULL NULL NULL "
                   "NULL} }"});
  struct Case {
    uint32_t value;
    int32_t result;
    uint32_t stored;  // the kind of the first enabled row of that value
  } cases[] = {{1, 1, 1}, {0, 1, 0}, {2, -1, 0}, {3, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetRecord record = Status(c.value);
    EXPECT_EQ(Call(61, record), c.result);
    EXPECT_EQ(Stored(kItmId_vdmLoadShare), c.stored);
  }
}

// The covers' tentative writes are undone before the final ones: what is left is exactly the
// switch, the type of the mode and the tray; the outside value is written only where usable.
TEST_F(ApiSetFinishingTest, CoversWriteSwitchTypeAndTray) {
  std::vector<std::string> features = {
      "*OpenUI *QLX_IDC_BACKCOVER_CHOICE_TRAY: PickOne",
      "*QLX_IDC_BACKCOVER_CHOICE_TRAY IDS_BIN_TRAY1: \"TRAY1\"",
      "*QLX_IDC_BACKCOVER_CHOICE_TRAY IDS_BIN_TRAY2: \"TRAY2\"",
      "*DefaultQLX_IDC_BACKCOVER_CHOICE_TRAY: IDS_BIN_TRAY1",
      "*CloseUI: *QLX_IDC_BACKCOVER_CHOICE_TRAY",
      "*OpenUI *QLX_IDC_REVERSECOVER_CHOICE_TRAY: PickOne",
      "*QLX_IDC_REVERSECOVER_CHOICE_TRAY IDS_BIN_TRAY1: \"TRAY1\"",
      "*QLX_IDC_REVERSECOVER_CHOICE_TRAY IDS_BIN_TRAY2: \"TRAY2\"",
      "*DefaultQLX_IDC_REVERSECOVER_CHOICE_TRAY: IDS_BIN_TRAY1",
      "*CloseUI: *QLX_IDC_REVERSECOVER_CHOICE_TRAY"};
  ReopenWithModel(features);
  constexpr uint32_t kTray2 = 3;  // stored value of the second tray
  Store(kItmId_vdmFuncSelectBack, 0);
  Store(kItmId_vdmBackCoverType, 3);
  Store(kItmId_vdmExtOutput2ReverseCoverOutside, 0);
  SetRecord back = Status(2, kTray2, 1);
  EXPECT_EQ(Call(64, back), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectBack), 1u);
  EXPECT_EQ(Stored(kItmId_vdmBackCoverType), 2u);
  EXPECT_EQ(Stored(kItmId_vdmBackCoverInputTray), kTray2);
  EXPECT_EQ(Stored(kItmId_vdmExtOutput2ReverseCoverOutside), 0u);  // no such feature here

  Store(kItmId_vdmFuncSelectReverseCover, 0);
  SetRecord reverse = Status(2, kTray2, 1);
  EXPECT_EQ(Call(65, reverse), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectReverseCover), 1u);
  EXPECT_EQ(Stored(kItmId_vdmReverseCoverType), 2u);
  EXPECT_EQ(Stored(kItmId_vdmReverseCoverInputTray), kTray2);
  EXPECT_EQ(Stored(kItmId_vdmExtOutput2ReverseCoverOutside), 0u);
}

TEST_F(ApiSetFinishingTest, CoverMediaGoesToEveryInsertedSheet) {
  ReopenWithModel(BooleanFeature("QLX_IDC_COVER_CHOICE_COVERMEDIATYPE", false));
  const uint16_t items[] = {kItmId_vdmCoverMediaType, kItmId_vdmBackCoverMediaType,
                            kItmId_vdmMPInputMediaType, kItmId_vdmChapterMediaType,
                            kItmId_vdmReverseCoverMediaType};
  for (uint16_t item : items) Store(item, 0);
  SetRecord record = Status(1);
  EXPECT_EQ(Call(66, record), 1);
  for (uint16_t item : items) EXPECT_EQ(Stored(item), 1u) << item;
}

TEST_F(ApiSetFinishingTest, PageSeparationNeedsItsDriverBit) {
  const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIFunc1", u"512", ini.c_str()));
  ApiReopenedPrinter printer(ctx_);
  ASSERT_TRUE(printer.ok());
  SetRecord on = Status(1);
  EXPECT_EQ(Call(73, on), 1);
  EXPECT_EQ(Stored(kItmId_vdmFunc2SelectPageSeparation), 1u);
  SetRecord two = Status(2);
  EXPECT_EQ(Call(73, two), -1);
  EXPECT_EQ(Stored(kItmId_vdmFunc2SelectPageSeparation), 1u);
}

// ---- Chapters ----

class ApiSetChapterTest : public ApiSetFinishingTest {
 protected:
  static SetRecord Chapter(uint32_t on, uint32_t action, uint32_t version = 1) {
    SetRecord record(sizeof(VRAXAPI_CHAPTER_RECORD), version);
    record.U32(offsetof(VRAXAPI_CHAPTER_RECORD, chapterSwitch), on)
        .U32(offsetof(VRAXAPI_CHAPTER_RECORD, action), action);
    return record;
  }
  uint64_t Count() const { return Stored(kItmId_wdmChapterNum); }
};

TEST_F(ApiSetChapterTest, SwitchWithoutChaptersStaysOff) {
  ASSERT_EQ(Count(), 0u);
  SetRecord on = Chapter(1, 0);
  EXPECT_EQ(Call(67, on), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectChapter), 0u);
  Store(kItmId_vdmFuncSelectChapter, 1);
  SetRecord off = Chapter(0, 0);
  EXPECT_EQ(Call(67, off), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectChapter), 0u);
}

TEST_F(ApiSetChapterTest, DeleteAllTurnsTheSwitchOff) {
  Store(kItmId_vdmFuncSelectChapter, 1);
  SetRecord clear = Chapter(1, 3);
  EXPECT_EQ(Call(67, clear), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectChapter), 0u);
}

TEST_F(ApiSetChapterTest, RefusedRequests) {
  using R = VRAXAPI_CHAPTER_RECORD;
  struct Case {
    const char* what;
    SetRecord record;
    int32_t level;
  } cases[] = {
      {"switch 2", Chapter(2, 0), 16},
      {"action 4", Chapter(1, 4), 16},
      {"delete with no chapters", Chapter(1, 2).U32(offsetof(R, index), 1), 16},
      {"delete chapter 0", Chapter(1, 2).U32(offsetof(R, index), 0), 16},
      {"add at page 0", Chapter(1, 1).U32(offsetof(R, kind), 1), 16},
      {"add past page 30000",
       Chapter(1, 1).U32(offsetof(R, startPage), 30001).U32(offsetof(R, kind), 1), 16},
      {"add of kind 2", Chapter(1, 1).U32(offsetof(R, startPage), 5).U32(offsetof(R, kind), 2), 16},
      {"range chapter below level 15",
       Chapter(1, 1).U32(offsetof(R, startPage), 5).U32(offsetof(R, kind), 3), 14},
      {"record version 2 below level 15", Chapter(1, 0, 2), 14},
      {"record version 1 below level 13", Chapter(1, 0, 1), 12},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiSetLevels(c.level, 16);
    EXPECT_EQ(Call(67, c.record), -1);
  }
  ApiSetLevels(16, 16);
}

TEST_F(ApiSetChapterTest, TraySideTwoNeedsDuplex) {
  using R = VRAXAPI_CHAPTER_RECORD;
  ReopenWithModel(BooleanFeature("QLX_IDC_CHAPTER_CHOICE_TRAY", false));
  Store(kItmId_vdmFuncSelectDuplex, 0);
  SetRecord record = Chapter(1, 1);
  record.U32(offsetof(R, startPage), 3).U32(offsetof(R, kind), 0).U32(offsetof(R, tray), 1)
      .U32(offsetof(R, printSide), 2);
  PresetLastError(0);
  EXPECT_EQ(Call(67, record), -1);
  EXPECT_EQ(LastError(), kApiErrConflict);
  record.U32(offsetof(R, printSide), 3);
  PresetLastError(0);
  EXPECT_EQ(Call(67, record), -1);
  EXPECT_EQ(LastError(), 0);
}

TEST_F(ApiSetChapterTest, AddThenDeleteTheOnlyChapterTurnsTheSwitchOff) {
  using R = VRAXAPI_CHAPTER_RECORD;
  MakeSettingsFolder();
  // The sample model gives no chapter limit; without one no chapter can be added.
  ReopenWithModel({"*OpenUI *QLX_ChapterMax: Numeric", "*NumericValue: 0 \"2 10 1 99 1 10\"",
                   "*CloseUI: *QLX_ChapterMax"});
  SetRecord add = Chapter(1, 1);
  add.U32(offsetof(R, startPage), 5).U32(offsetof(R, kind), 1);
  PresetLastError(0);
  ASSERT_EQ(Call(67, add), 1) << LastError();
  // What the set call's transaction does after a chapter call: area 3 goes to the store, from
  // which the next chapter call reads the list again.
  ExcSaveWdmItems(ctx_);
  SetRecord reread = Chapter(1, 0);
  EXPECT_EQ(Call(67, reread), 1);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectChapter), 1u);
  SetRecord del = Chapter(1, 2);
  del.U32(offsetof(R, index), 1);
  EXPECT_EQ(Call(67, del), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectChapter), 0u);
}

}  // namespace
}  // namespace api_test
