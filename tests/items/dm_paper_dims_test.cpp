// Paper dimensions and printable areas on the sample model with some page values taken out: the
// page values at 600 and 1200 dpi (portrait-only, 1200-only and colour-conditioned entries), the
// custom-size records, the output paper, and the size match with its tolerance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/store/stg_free_size.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/model/mdl_image_test_util.h"
#include "vxp/types.h"

namespace {

using eval_test::ModelContext;
using eval_test::WholeText;
using mdl_image_test::GappedSampleText;

// No real dimension is negative, so this value tells an output that was left alone from one that
// was set to 0.
constexpr int32_t kUntouched = -7;

// B5 with portrait entries only, A5 with 1200 dpi entries only.
struct Sample : ModelContext {
  // Passes the sample text as the whole model text, so the gaps described above are what the
  // lookups meet.
  Sample() : ModelContext(WholeText{GappedSampleText()}) {}
};

// The option numbers here are 30000 plus the Windows paper id, so 30009 is A4. Areas are edges
// measured from the page corner: at 600 dpi A4 is 4961 wide with a margin of 99, which puts the
// right edge at 4862. Landscape exchanges right with bottom and width with length. A paper or
// resolution the model lacks answers 0 with cleared outputs.
TEST(PaperDims, PrintableAreaFollowsResolutionOrientationAndCondition) {
  const struct {
    uint16_t option;
    uint64_t resolution, orientation, color;
    int32_t result;
    RECT area;
    int32_t width, length;
  } kCases[] = {
      {30009, 600, 1, 0, 1, {99, 99, 4862, 6917}, 4961, 7016},
      {30009, 600, 2, 0, 1, {99, 99, 6917, 4862}, 7016, 4961},
      {30009, 1200, 1, 0, 1, {198, 198, 9723, 13833}, 9921, 14031},
      {30009, 1200, 2, 0, 1, {198, 198, 13833, 9723}, 14031, 9921},
      {30013, 600, 1, 0, 1, {99, 99, 4200, 5972}, 4299, 6071},
      // B5 has portrait entries only: landscape turns them.
      {30013, 600, 2, 0, 1, {99, 99, 5972, 4200}, 6071, 4299},
      {30013, 1200, 2, 0, 1, {198, 198, 11944, 8400}, 12142, 8598},
      // A5 has 1200 dpi entries only.
      {30011, 600, 1, 0, 0, {}, 0, 0},
      {30011, 1200, 1, 0, 1, {198, 198, 6794, 9723}, 6992, 9921},
      // Tabloid's first 600 dpi entry holds in monochrome only.
      {30003, 600, 1, 1, 1, {50, 50, 6550, 10150}, 6600, 10200},
      {30003, 600, 1, 2, 1, {100, 100, 6500, 10100}, 6600, 10200},
      {30003, 600, 2, 1, 1, {50, 50, 10150, 6550}, 10200, 6600},
      {30003, 600, 2, 2, 1, {100, 100, 10100, 6500}, 10200, 6600},
      {30003, 1200, 2, 0, 1, {200, 200, 20200, 13000}, 20400, 13200},
      {30070, 600, 1, 0, 0, {}, 0, 0},  // A6: not a paper of the model
      {30009, 300, 1, 0, 0, {}, 0, 0},
  };
  Sample m;
  ASSERT_NE(m.ctx.modelImage, nullptr);
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.option << " at " << k.resolution << " orientation "
                                    << k.orientation << " colour " << k.color);
    // One model serves all cases, so each pass sets the three items the lookup depends on and
    // nothing carries over from the row before.
    m.Set(kItmId_vdmDstResolutionW, k.resolution);
    m.Set(kItmId_dmOrientation, k.orientation);
    m.Set(kItmId_dmColor, k.color);
    RECT area{-1, -1, -1, -1};  // a failed lookup must not leave these
    int32_t size[2] = {-1, -1};
    EXPECT_EQ(CapGetPrintableArea(&m.ctx, &area, size, k.option), k.result);
    EXPECT_EQ(area.left, k.area.left);
    EXPECT_EQ(area.top, k.area.top);
    EXPECT_EQ(area.right, k.area.right);
    EXPECT_EQ(area.bottom, k.area.bottom);
    EXPECT_EQ(size[0], k.width);
    EXPECT_EQ(size[1], k.length);
  }
}

// The outputs start as 5 to show that they are cleared even when there is no model to look in.
TEST(PaperDims, PrintableAreaWithoutModelIsClearedAndFails) {
  ModelContext m;
  RECT area{5, 5, 5, 5};
  int32_t size[2] = {5, 5};
  EXPECT_EQ(CapGetPrintableArea(&m.ctx, &area, size, 30009), 0);
  // The OR is 0 just when each of the six values is 0.
  EXPECT_EQ(area.left | area.top | area.right | area.bottom | size[0] | size[1], 0);
  // A missing context is answered with 0 as well, before any model could be asked.
  EXPECT_EQ(CapGetPrintableArea(nullptr, &area, size, 30009), 0);
}

// Item 0 looks up the document paper and the output paper item its own value, so with document
// paper 9 and output paper 8 the second form gives the A3 size, 2970 by 4200. Width comes first,
// and landscape exchanges the two. Unlike the printable area, a failed lookup here leaves the
// outputs alone.
TEST(PaperDims, ModelPaperDimensionsByItem) {
  const struct {
    uint16_t item;
    uint64_t paper, outPaper, orientation;
    int32_t result, width, length;
  } kCases[] = {
      {0, 9, 1024, 1, 1, 2100, 2970},
      {0, 9, 1024, 2, 1, 2970, 2100},
      {0, 13, 1024, 1, 1, 1820, 2570},
      {0, 70, 1024, 1, 0, kUntouched, kUntouched},
      {kItmId_vdmOutPaperSize, 9, 8, 1, 1, 2970, 4200},
      {kItmId_vdmOutPaperSize, 9, 1024, 1, 0, kUntouched, kUntouched},
  };
  Sample m;
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.item << " paper " << k.paper << " out " << k.outPaper);
    m.Set(kItmId_dmPaperSize, k.paper);
    m.Set(kItmId_vdmOutPaperSize, k.outPaper);
    m.Set(kItmId_dmOrientation, k.orientation);
    int32_t dims[2] = {kUntouched, kUntouched};
    EXPECT_EQ(CapGetPaperDimensions(&m.ctx, dims, k.item), k.result);
    EXPECT_EQ(dims[0], k.width);
    EXPECT_EQ(dims[1], k.length);
  }
}

TEST(PaperDims, OutputPaperRestoresTheDocumentPaperOnEveryPath) {
  const struct {
    uint64_t outPaper, paper, orientation;
    int32_t result, width, length;
  } kCases[] = {
      {8, 9, 1, 1, 2970, 4200},
      {1024, 5, 1, 1, 2159, 3556},
      {1026, 9, 1, 0, kUntouched, kUntouched},  // a fit code names no paper option
      {390, 9, 2, 1, 2100, 2970},               // a stored size: never turned
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.outPaper);
    // A fresh model for each case keeps an earlier case from hiding a document paper that was not
    // put back.
    Sample m;
    m.ctx.work->freeSizes[6].width = 9921;
    m.ctx.work->freeSizes[6].length = 14031;
    m.Set(kItmId_vdmOutPaperSize, k.outPaper);
    m.Set(kItmId_dmPaperSize, k.paper);
    m.Set(kItmId_dmOrientation, k.orientation);
    int32_t dims[2] = {kUntouched, kUntouched};
    EXPECT_EQ(DmGetOutputPaperDimensions(&m.ctx, dims), k.result);
    EXPECT_EQ(dims[0], k.width);
    EXPECT_EQ(dims[1], k.length);
    // The document paper must read the same after the call, on the failing row as well, since
    // other code relies on it as the user's choice.
    EXPECT_EQ(m.Get(kItmId_dmPaperSize), k.paper);
  }
  // Without a paper feature the lookup fails for a different reason, and the document paper must
  // still be 9 and the outputs untouched.
  ModelContext bare;  // no paper feature at all
  bare.Set(kItmId_vdmOutPaperSize, 8);
  bare.Set(kItmId_dmPaperSize, 9);
  int32_t dims[2] = {kUntouched, kUntouched};
  EXPECT_EQ(DmGetOutputPaperDimensions(&bare.ctx, dims), 0);
  EXPECT_EQ(bare.Get(kItmId_dmPaperSize), 9u);
  EXPECT_EQ(dims[0], kUntouched);
}

// Output paper 448 uses record 11, which is filled from the print size items before it is read.
// Its 12000 dots become 12000 * 254 / 1200 = 2540 tenths of a millimetre, and 18000 become 3810.
// The record is checked too, because the refresh is a lasting effect of the call.
TEST(PaperDims, OutputPrintSizeRefreshesItsRecord) {
  Sample m;
  m.Set(kItmId_vdmOutPaperSize, 448);
  m.Set(kItmId_vdmPrintFreeSizeWidth, 12000);
  m.Set(kItmId_vdmPrintFreeSizeLength, 18000);
  int32_t dims[2] = {};
  EXPECT_EQ(DmGetOutputPaperDimensions(&m.ctx, dims), 1);
  EXPECT_EQ(dims[0], 2540);
  EXPECT_EQ(dims[1], 3810);
  EXPECT_EQ(m.ctx.work->freeSizes[11].width, 12000);
  EXPECT_EQ(m.ctx.work->freeSizes[11].length, 18000);
}

#if defined(VRAX_BUILD_UI)
// A constant and not a second #if in the tests, so both sets of expectations are compiled in each
// build.
constexpr bool kUiBuild = true;
#else
constexpr bool kUiBuild = false;  // custom sizes stay in the public fields, never turned
#endif

// Three sources are kept apart by their sizes: the public fields give 1000 by 1500, record 1 gives
// 4800 * 254 / 1200 = 1016 by 1524, and the typed size items give 24000 * 254 / 1200 = 5080 by
// 7620. In the UI build the paper size bit leads to the record, the short-over selection to the
// typed size, and neither of them to the public fields.
TEST(PaperDims, CurrentCustomPaperBySource) {
  const struct {
    uint64_t paper, fields, shortOver, orientation;
    int32_t width, length;        // UI build
    int32_t plainW, plainL;       // renderer and interface builds
  } kCases[] = {
      {256, 0, 0, 1, 1000, 1500, 1000, 1500},
      {256, 0, 0, 2, 1500, 1000, 1000, 1500},
      {385, DM_PAPERSIZE, 0, 1, 1016, 1524, 1000, 1500},
      {385, DM_PAPERSIZE, 0, 2, 1524, 1016, 1000, 1500},
      {256, DM_PAPERSIZE, 1, 1, 5080, 7620, 1000, 1500},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.paper << " fields " << k.fields << " orientation "
                                    << k.orientation);
    // Made anew for each case because the call may refresh record 10, which would otherwise show
    // up in the next case.
    Sample m;
    m.ctx.work->freeSizes[1].width = 4800;
    m.ctx.work->freeSizes[1].length = 7200;
    m.Set(kItmId_dmPaperSize, k.paper);
    m.Set(kItmId_dmFields, k.fields);
    m.Set(kItmId_vdmFuncSelectFreeShortOver, k.shortOver);
    m.Set(kItmId_dmOrientation, k.orientation);
    m.Set(kItmId_dmPaperWidth, 1000);
    m.Set(kItmId_dmPaperLength, 1500);
    m.Set(kItmId_vdmPaperFreeSizeWidth, 24000);
    m.Set(kItmId_vdmPaperFreeSizeLength, 36000);
    int32_t dims[2] = {};
    EXPECT_EQ(DmGetCurrentPaperDimensions(&m.ctx, dims), 1);
    EXPECT_EQ(dims[0], kUiBuild ? k.width : k.plainW);
    EXPECT_EQ(dims[1], kUiBuild ? k.length : k.plainL);
    // This constant condition also keeps the other builds from expecting a refresh they do not
    // make.
    if (kUiBuild && k.shortOver == 1) {
      EXPECT_EQ(m.ctx.work->freeSizes[10].width, 24000);  // the typed size's record refreshed
    }
  }
}

// A paper without a record slot must not be read as slot 0 (paper 384): nothing is refreshed,
// loaded or written, and the answer is 0.
TEST(PaperDims, PaperWithoutSlotAnswersNothing) {
  Sample m;
  // Gives the three records the widths 1111, 1121 and 1122, so a refresh from the items, which
  // hold 24000 and 12000, would be seen.
  for (int slot : {0, 10, 11}) m.ctx.work->freeSizes[slot].width = 1111 + slot;
  std::strcpy(m.ctx.work->freeSizes[0].userName, "kept");
  m.Set(kItmId_vdmPaperFreeSizeWidth, 24000);
  m.Set(kItmId_vdmPrintFreeSizeWidth, 12000);
  m.Set(kItmId_dmPaperSize, 9);
  m.Set(kItmId_dmPaperWidth, 1000);
  m.Set(kItmId_dmPaperLength, 1500);
  m.ClearChangeMarks();
  // The call with a fixed id is wrapped in a lambda without captures, which converts to the same
  // plain function pointer type as the other two.
  const struct {
    const char* name;
    int32_t (*call)(DriverContext*, int32_t*);
    uint64_t fields, shortOver;
    int32_t uiResult;
  } kCases[] = {
      {"given id 9",
       [](DriverContext* c, int32_t* d) { return DmGetCustomPaperDimensions(c, d, 9); }, 0, 0,
       0},
      {"current 9 by fields", DmGetCurrentCustomPaperDimensions, DM_PAPERSIZE, 0, 0},
      {"current 9 by short-over", DmGetCurrentCustomPaperDimensions, 0, 1, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    m.Set(kItmId_dmFields, k.fields);
    m.Set(kItmId_vdmFuncSelectFreeShortOver, k.shortOver);
    // Setting the two items above leaves change marks of its own, so the marks are cleared just
    // before the call that is being watched.
    m.ClearChangeMarks();
    int32_t dims[2] = {kUntouched, kUntouched};
    int32_t result = k.call(&m.ctx, dims);
    // True for the lambda row. A given id is answered the same way in each build, while the
    // current paper falls back to the public fields outside the UI build.
    bool given = k.call != DmGetCurrentCustomPaperDimensions;
    if (kUiBuild || given) {
      EXPECT_EQ(result, k.uiResult);
      EXPECT_EQ(dims[0], kUntouched);
      EXPECT_EQ(dims[1], kUntouched);
    } else {
      EXPECT_EQ(result, 1);  // the public fields
      EXPECT_EQ(dims[0], 1000);
    }
    // The loop relies on the free size item ids being numbered without a gap from the name to the
    // orientation.
    for (uint32_t id = kItmId_wdmFreeSizeName; id <= kItmId_wdmFreeSizeOrient; ++id) {
      EXPECT_EQ(m.ChangeState(id), 0u) << id;
    }
    EXPECT_EQ(m.ctx.work->freeSizes[0].width, 1111);
    EXPECT_STREQ(m.ctx.work->freeSizes[0].userName, "kept");
    EXPECT_EQ(m.ctx.work->freeSizes[10].width, 1121);
    EXPECT_EQ(m.ctx.work->freeSizes[11].width, 1122);
  }
  // With a null output the call still reports 1 for a paper that has a slot, so it can be used as
  // a plain question.
  EXPECT_EQ(DmGetCustomPaperDimensions(&m.ctx, nullptr, 390), 1);  // null output allowed
}

// A tolerance of 1 accepts up to 17 tenths of a millimetre more on each side: for A4, 2100 + 17 =
// 2117 and 2970 + 17 = 2987 match, and 2118 does not. A size smaller than the paper fails even by
// one. The answer is the paper id, the same for a turned sheet, and 0 when nothing fits.
TEST(PaperDims, FindPaperBySizeWithTolerance) {
  const struct {
    int16_t width, length;
    int32_t tolerance;
    int32_t paper;
  } kCases[] = {
      {2117, 2987, 1, 9},  // A4 + 17 on both sides
      {2118, 2987, 1, 0},
      {2987, 2117, 1, 9},  // turned
      {2117, 2987, 0, 0},
      {2100, 2970, 0, 9},
      {2159, 2794, 0, 1},  // Letter
      {2794, 4318, 0, 3},  // Tabloid
      {1480, 2100, 0, 0},  // A5: a model paper, but not an allowed output paper
      {2099, 2970, 1, 0},  // the tolerance only adds
  };
  Sample m;
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.length << " t" << k.tolerance);
    EXPECT_EQ(CapFindPaperBySize(&m.ctx, k.width, k.length, k.tolerance), k.paper);
  }
  // With no model there is no paper to compare, so even an exact A4 size gives 0.
  ModelContext bare;
  EXPECT_EQ(CapFindPaperBySize(&bare.ctx, 2100, 2970, 1), 0);
}

// The four answers differ in how far the check gets. An item may be unknown or have no place in
// the UI, it may have no feature in this model, or it has one and the value is then allowed or
// refused. Callers should not treat the two middle cases as a refusal.
TEST(PaperDims, OutputPaperValuesAgainstTheModel) {
  const struct {
    uint32_t item;
    uint64_t value;
    int result;
  } kCases[] = {
      {kItmId_vdmOutPaperSize, 9, kDmValueAllowed},
      {kItmId_vdmOutPaperSize, 1024, kDmValueAllowed},
      {kItmId_vdmOutPaperSize, 11, kDmValueRefused},   // A5: no option
      {kItmId_vdmOutPaperSize, 4242, kDmValueRefused}, // no shown value
      {kItmId_dmFields, 0, kDmValueNoItem},            // no UI item number
      {60000, 0, kDmValueNoItem},
      {kItmId_vdmPrintFreeSizeWidth, 0, kDmValueNoFeature},
  };
  Sample m;
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.item << " = " << k.value);
    EXPECT_EQ(DmIsFieldValueValid(k.item, k.value, &m.ctx), k.result);
  }
}

// Rules in force decide: a hidden output paper is refused (and so never matched by size), a
// greyed one stays allowed.
TEST(PaperDims, HiddenOutputPaperIsRefusedGreyedIsAllowed) {
  std::string text = GappedSampleText();
  // The added rules test for monochrome. In an entry the first condition after the option hides it
  // and the second greys it, so monochrome hides Letter and greys A3.
  text +=
      "*Judge 40=IsMono: QLX_IDC_PRESET_CHOICE_COLOR == IDS_COLOR_MONOCHROME\r\n"
      "*Item 40=OutOptions: { {IDS_PAPER_LETTER IsMono NULL NULL} "
      "{IDS_PAPER_A3 NULL IsMono NULL} }\r\n"
      "*Exclusive: { {QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE NULL NULL OutOptions NULL NULL NULL "
      "NULL} }\r\n";
  ModelContext m(WholeText{text});
  // A rule text that could not be built into a model would leave no image, and the checks below
  // would then fail for the wrong reason.
  ASSERT_NE(m.ctx.modelImage, nullptr);
  const struct {
    uint64_t color;
    int letter, a3;
    int32_t found;
  } kCases[] = {
      {1, kDmValueRefused, kDmValueAllowed, 0},  // monochrome: Letter hidden, A3 greyed
      {2, kDmValueAllowed, kDmValueAllowed, 1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.color);
    // The rules are evaluated against the current value, so the same model gives other answers
    // once the colour changes and does not have to be loaded again.
    m.Set(kItmId_dmColor, k.color);
    EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmOutPaperSize, 1, &m.ctx), k.letter);
    EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmOutPaperSize, 8, &m.ctx), k.a3);
    // Follows from the refusal: an exact Letter size finds nothing in monochrome and paper 1 in
    // colour. The greyed A3 is found in both.
    EXPECT_EQ(CapFindPaperBySize(&m.ctx, 2159, 2794, 0), k.found);
    EXPECT_EQ(CapFindPaperBySize(&m.ctx, 2970, 4200, 0), 8);
  }
}

// Papers 384 to 393 are the stored sizes and take slots 0 to 9, so 390 has slot 390 - 384 = 6. The
// typed size 256 has slot 10 and the print size 448 slot 11; both are custom sizes but not stored
// ones. The rows at 383, 394 and 449 sit just outside. A slot of 0 means paper 384 or no slot at
// all.
TEST(PaperDims, CustomPaperIdsAndSlots) {
  const struct {
    int32_t paper;
    int special, freeSize, slot, stored;
  } kCases[] = {
      {0, 0, 0, 0, 0},     {9, 0, 0, 0, 0},     {256, 1, 1, 10, 0},  {383, 0, 0, 0, 0},
      {384, 1, 1, 0, 1},   {390, 1, 1, 6, 1},   {393, 1, 1, 9, 1},   {394, 0, 0, 0, 0},
      {448, 1, 1, 11, 0},  {449, 0, 0, 0, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.paper);
    EXPECT_EQ(DmIsSpecialPaperId(k.paper), k.special);
    EXPECT_EQ(DmIsFreeSizePaper(k.paper, nullptr), k.freeSize);
    EXPECT_EQ(StgGetFreeSizeSlotOfPaperId(k.paper, nullptr), k.slot);
    EXPECT_EQ(StgIsFreeSizePaper(static_cast<uint32_t>(k.paper)), k.stored);
  }
  // 65920 is 65536 + 384, so the low half names the first stored size.
  EXPECT_EQ(StgIsFreeSizePaper(65920), 1);  // the low 16 bits count
  // The second argument limits the search. The map count covers slot 11, the smaller slot count
  // ends before it, and slot 13 lies beyond both, which gives 0.
  EXPECT_EQ(StgGetPaperIdOfFreeSizeSlot(11, kStgFreeSizePaperMapCount, nullptr), 448);
  EXPECT_EQ(StgGetPaperIdOfFreeSizeSlot(11, kStgFreeSizeSlotCount, nullptr), 0);
  EXPECT_EQ(StgGetPaperIdOfFreeSizeSlot(13, kStgFreeSizePaperMapCount, nullptr), 0);
}

// Follows one record through both directions: from the typed size items into slot 10, then from
// the slot into the working free size items. The numbers are all different so that exchanged
// fields would be noticed.
TEST(PaperDims, RecordsMoveBetweenItemsAndSlots) {
  Sample m;
  FreeSizeEntry& typed = m.ctx.work->freeSizes[10];
  std::strcpy(typed.userName, "Poster");
  m.Set(kItmId_vdmPaperFreeSizeWidth, 6000);
  m.Set(kItmId_vdmPaperFreeSizeLength, 9000);
  m.Set(kItmId_vdmPaperFreeSizeTray, 3);
  m.Set(kItmId_vdmPaperFreeSizeOrient, 1);
  StgCaptureCustomPaperRecord(&m.ctx, 256, 10);
  EXPECT_EQ(typed.width, 6000);
  EXPECT_EQ(typed.length, 9000);
  EXPECT_EQ(typed.tray, 3);
  EXPECT_EQ(typed.orient, 1);
  EXPECT_STREQ(typed.userName, "Poster");  // names the user gave are kept
  // The copy is taken before the two calls that must do nothing, one with a stored size and one
  // with a slot past the last record.
  FreeSizeEntry before = m.ctx.work->freeSizes[2];
  StgCaptureCustomPaperRecord(&m.ctx, 386, 2);  // only 256 and 448 are refreshed
  StgCaptureCustomPaperRecord(&m.ctx, 256, 12);  // no such record
  EXPECT_EQ(std::memcmp(&before, &m.ctx.work->freeSizes[2], sizeof before), 0);
  // Unlike the capture, this direction carries the name along as well, which is why Poster is
  // expected in the name item below.
  StgPutFreeSizeToItems(&m.ctx, 10);
  EXPECT_EQ(m.Get(kItmId_wdmFreeSizeWidth), 6000u);
  EXPECT_EQ(m.Get(kItmId_wdmFreeSizeLength), 9000u);
  EXPECT_EQ(m.Get(kItmId_wdmFreeSizeTray), 3u);
  EXPECT_EQ(m.Get(kItmId_wdmFreeSizeOrient), 1u);
  SettingItem* row = ItmFindById(&m.ctx, kItmId_wdmFreeSizeName);
  ASSERT_NE(row, nullptr);
  WCHAR name[40] = {};
  ItmGetItemText(&m.ctx, row, name, 40);
  EXPECT_EQ(std::u16string(name), u"Poster");
  m.ClearChangeMarks();
  // Both indexes lie just outside the valid range, which runs from 0 to the map count less one.
  // They must be ignored, and the cleared change marks show whether the width item was written,
  // even with an equal value.
  StgPutFreeSizeToItems(&m.ctx, -1);
  StgPutFreeSizeToItems(&m.ctx, kStgFreeSizePaperMapCount);
  EXPECT_EQ(m.ChangeState(kItmId_wdmFreeSizeWidth), 0u);
}

}  // namespace
