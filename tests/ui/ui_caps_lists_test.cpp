// The device-capability lists every build answers from a context: papers, paper sizes and
// names, bins and bin names, resolutions (pairs and codes, the fallback, the capability
// block's bounded copy), media in the trays, extents and paper limits, and the resolution
// lookup. In-process: the sample printer's context, or a context over a small model text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/store/stg_free_size.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/ui/ui_caps_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/pages/common/pg_services.h"

namespace {

using eval_test::ModelContext;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Fills name buffers before a call, so a unit that still holds 0xFFFF afterwards was not written.
// It differs from zero, so a slot whose tail was left as it was also fails the zero check in
// Slots.
constexpr WCHAR kUnwritten = 0xFFFF;

// The texts of count slots of stride units; each slot must be zero from its text to its end.
std::vector<std::u16string> Slots(const std::vector<WCHAR>& buffer, int count, uint32_t stride) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    const WCHAR* slot = buffer.data() + static_cast<size_t>(i) * stride;
    // The text runs to the first zero unit, so a filled slot must hold its own terminator. The
    // loop below then demands zeros up to the stride, which catches a name that was terminated but
    // whose slot was not cleared behind it.
    std::u16string text(slot);
    for (size_t k = text.size(); k < stride; ++k) {
      EXPECT_EQ(slot[k], 0) << "slot " << i << " unit " << k;
    }
    texts.push_back(text);
  }
  return texts;
}

// Reads the first 2 * count values, so the buffer must hold at least that many. Passing a count
// above the number of pairs a call reported shows the filler as a pair such as {-7, -7}.
Pairs AsPairs(const std::vector<int32_t>& values, int count) {
  Pairs pairs;
  for (int i = 0; i < count; ++i) pairs.emplace_back(values[2 * i], values[2 * i + 1]);
  return pairs;
}

// The sample printer and a context of it.
class SampleListsTest : public ui_test::UiContextTest {};

TEST_F(SampleListsTest, PapersSizesAndNamesInModelOrder) {
  // A null buffer asks for the count alone; callers size their buffer from it, so it has to equal
  // the count of the filling call.
  ASSERT_EQ(UiCapsPapers(ctx_, nullptr, kItmId_dmPaperSize), 7);
  // One entry more than the seven papers: the eighth must keep 0xEEEE, which shows that the call
  // stops at its own count.
  std::vector<uint16_t> papers(8, 0xEEEE);
  EXPECT_EQ(UiCapsPapers(ctx_, papers.data(), kItmId_dmPaperSize), 7);
  // These are the Windows DMPAPER codes in the order of the names checked below: 9 is A4, 1
  // Letter, 8 A3, 5 Legal, 13 B5, 11 A5 and 3 Tabloid. Sizes and names must keep this order too,
  // because a caller matches the three lists by index.
  EXPECT_EQ(papers, (std::vector<uint16_t>{9, 1, 8, 5, 13, 11, 3, 0xEEEE}));

  std::vector<int32_t> sizes(16, -7);
  EXPECT_EQ(UiCapsPaperSizes(ctx_, nullptr, kItmId_dmPaperSize), 7);
  EXPECT_EQ(UiCapsPaperSizes(ctx_, sizes.data(), kItmId_dmPaperSize), 7);
  // Width then length in tenths of a millimetre: A4 is 210.0 by 297.0 mm, so {2100, 2970}.
  EXPECT_EQ(AsPairs(sizes, 7), (Pairs{{2100, 2970}, {2159, 2794}, {2970, 4200}, {2159, 3556},
                                      {1820, 2570}, {1480, 2100}, {2794, 4318}}));
  // Seven pairs fill indexes 0 to 13, so 14 is the first value the call must leave alone.
  EXPECT_EQ(sizes[14], -7);

  std::vector<WCHAR> names(8 * kUiPaperNameChars, kUnwritten);
  EXPECT_EQ(UiCapsPaperNames(ctx_, nullptr, kUiPaperNameChars, kItmId_dmPaperSize), 7);
  EXPECT_EQ(UiCapsPaperNames(ctx_, names.data(), kUiPaperNameChars, kItmId_dmPaperSize), 7);
  EXPECT_EQ(Slots(names, 7, kUiPaperNameChars),
            (std::vector<std::u16string>{u"A4", u"Letter", u"A3", u"Legal", u"B5", u"A5",
                                         u"Tabloid"}));
  EXPECT_EQ(names[7 * kUiPaperNameChars], kUnwritten);  // nothing past the count

  // Only the paper item has a page feature; another item is not listed.
  EXPECT_EQ(UiCapsPapers(ctx_, nullptr, kItmId_dmDefaultSource), -1);
  EXPECT_EQ(UiCapsPaperSizes(ctx_, nullptr, kItmId_dmDefaultSource), -1);
}

TEST_F(SampleListsTest, BinsAndTheirNames) {
  std::vector<uint16_t> bins(5, 0xEEEE);
  EXPECT_EQ(UiCapsBins(ctx_, nullptr, kItmId_dmDefaultSource), 4);
  EXPECT_EQ(UiCapsBins(ctx_, bins.data(), kItmId_dmDefaultSource), 4);
  // 7 is the Windows code for automatic selection, and 282 lies in the range from 256 up that
  // Windows leaves to drivers. The fifth entry is a guard, as in the paper test.
  EXPECT_EQ(bins, (std::vector<uint16_t>{7, 1, 3, 282, 0xEEEE}));

  // Room for five slots while four names are expected, so the first unit of the fifth slot can
  // show an overrun.
  std::vector<WCHAR> names(5 * kUiBinNameChars, kUnwritten);
  EXPECT_EQ(UiCapsBinNames(ctx_, names.data(), kUiBinNameChars, kItmId_dmDefaultSource), 4);
  EXPECT_EQ(Slots(names, 4, kUiBinNameChars),
            (std::vector<std::u16string>{u"Auto Select", u"Tray 1", u"Tray 2", u"Bypass Tray"}));
  EXPECT_EQ(names[4 * kUiBinNameChars], kUnwritten);
}

TEST_F(SampleListsTest, NamesLongerThanTheirSlotAreCut) {
  // A context made afterwards loads the module anew.
  EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
  // Forty letters are more than a slot holds. The file has to be rewritten between the release
  // above and the creation below, because the new context reads its strings from it.
  ui_test::SetUiStrings(machine_, {{31007, std::string(40, 'b')}});
  ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx_, nullptr);
  std::vector<WCHAR> names(4 * kUiBinNameChars, kUnwritten);
  EXPECT_EQ(UiCapsBinNames(ctx_, names.data(), kUiBinNameChars, kItmId_dmDefaultSource), 4);
  const auto texts = Slots(names, 4, kUiBinNameChars);
  // The cut name keeps one unit less than the slot, as the last unit is the terminating zero.
  EXPECT_EQ(texts[0], std::u16string(kUiBinNameChars - 1, u'b'));
  // The neighbouring name is intact, so the long text did not run into the next slot.
  EXPECT_EQ(texts[1], u"Tray 1");
}

TEST_F(SampleListsTest, ResolutionsAsPairsAndAsCodes) {
  std::vector<int32_t> out(6, -7);
  EXPECT_EQ(UiListResolutions(ctx_, nullptr, 0), 2);
  EXPECT_EQ(UiListResolutions(ctx_, out.data(), 0), 2);
  // Three pairs are read although two are reported; the third must still be filler.
  EXPECT_EQ(AsPairs(out, 3), (Pairs{{600, 600}, {1200, 1200}, {-7, -7}}));
  // The buffer is filled again so that values left by the pair call cannot pass for output of the
  // code call.
  out.assign(6, -7);
  EXPECT_EQ(UiListResolutions(ctx_, out.data(), 1), 2);
  // With 1 as the last argument the list holds one code for an entry instead of two numbers: 3 for
  // 600 dpi and 4 for 1200 dpi. Two entries therefore take two values here, but four in the pair
  // form.
  EXPECT_EQ(out, (std::vector<int32_t>{3, 4, -7, -7, -7, -7}));
}

// The capability block lists into an array of its own size: never more pairs than it has.
TEST_F(SampleListsTest, CapabilityBlockGetsNoMoreThanItsArray) {
  int32_t pairs[6] = {-7, -7, -7, -7, -7, -7};
  // The last argument is the room in pairs, not in values. The answer is still the full count of 2
  // while only one pair is written, so a caller must not take the result as the number of pairs it
  // received.
  EXPECT_EQ(UiCapsResolutions(ctx_, pairs, 1), 2);
  EXPECT_EQ(pairs[0], 600);
  EXPECT_EQ(pairs[1], 600);
  EXPECT_EQ(pairs[2], -7);
  EXPECT_EQ(pairs[3], -7);
  // With no room the count is answered all the same, with or without a buffer.
  EXPECT_EQ(UiCapsResolutions(ctx_, pairs, 0), 2);
  EXPECT_EQ(UiCapsResolutions(ctx_, nullptr, 0), 2);

  // The block's resolution byte: bit 1 for 600 dpi, bit 2 for 1200 dpi.
  ASSERT_EQ(DmWriteZcomCaps(ctx_), 1);
  // Bits are counted from 0, so 600 dpi gives 0x02 and 1200 dpi gives 0x04, together 0x06.
  // Comparing the whole byte also requires the other bits to be clear.
  EXPECT_EQ(ctx_->settings[317 + 10], 0x06);
}

// One loading of the trays and the names expected from it, in list order. Trays beyond the given
// ones count as empty.
struct TrayCase {
  const char* what;
  std::vector<std::pair<uint16_t, uint16_t>> trays;  // field, paper of trays 0, 1, ...
  std::vector<std::u16string> names;
};

TEST_F(SampleListsTest, MediaReadyListsEachLoadedPaperOnce) {
  // A tray is listed only if both its field and its paper are non-zero. In the second case {0, 9}
  // lacks the field and {1, 0} the paper, so only {1, 8}, A3, remains. A repeated paper keeps the
  // place of its first tray: 1, 9, 1 gives Letter, then A4.
  const TrayCase cases[] = {
      {"one paper in two trays", {{1, 9}, {1, 9}, {1, 1}}, {u"A4", u"Letter"}},
      {"a tray without a field or a paper", {{0, 9}, {1, 0}, {1, 8}}, {u"A3"}},
      {"order of first sight", {{1, 1}, {1, 9}, {1, 1}}, {u"Letter", u"A4"}},
      {"nothing loaded", {}, {}},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one context, so all 32 trays are cleared first. Otherwise the last case,
    // which sets no tray, would still list the Letter and A4 of the case before it.
    for (uint32_t j = 0; j < 32; ++j) {
      ItmSetValue(ctx_, kItmId_vdmTrayField0 + j, 0);
      ItmSetValue(ctx_, kItmId_vdmTray1Paper + j, 0);
    }
    for (size_t j = 0; j < c.trays.size(); ++j) {
      // Both items are runs of consecutive ids, so tray j is found at the base id plus j. The
      // paper run starts at kItmId_vdmTray1Paper for tray index 0.
      ItmSetValue(ctx_, kItmId_vdmTrayField0 + static_cast<uint32_t>(j), c.trays[j].first);
      ItmSetValue(ctx_, kItmId_vdmTray1Paper + static_cast<uint32_t>(j), c.trays[j].second);
    }
    const auto n = static_cast<LONG>(c.names.size());
    EXPECT_EQ(UiCapsMediaReady(ctx_, nullptr), n);
    // Four slots exceed the two names a case can give, so the unit just after the last name
    // exists. With nothing loaded, that unit is the very first one of the buffer.
    std::vector<WCHAR> names(4 * kUiMediaNameChars, kUnwritten);
    EXPECT_EQ(UiCapsMediaReady(ctx_, names.data()), n);
    EXPECT_EQ(Slots(names, static_cast<int>(n), kUiMediaNameChars), c.names);
    EXPECT_EQ(names[static_cast<size_t>(n) * kUiMediaNameChars], kUnwritten);
  }
}

// A stored custom size is listed under the name its user gave it.
TEST_F(SampleListsTest, MediaReadyNamesACustomSizeByItsRecord) {
  // The table is loaded before the name is written; in the other order the load could replace the
  // name.
  StgLoadFreeSizeTable(ctx_);
  std::strcpy(ctx_->work->freeSizes[0].defaultName, "Poster");
  ItmSetValue(ctx_, kItmId_vdmTrayField0, 1);
  // Paper 384 belongs to record 0, the one named above.
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 384);
  std::vector<WCHAR> names(kUiMediaNameChars, kUnwritten);
  EXPECT_EQ(UiCapsMediaReady(ctx_, names.data()), 1);
  EXPECT_EQ(Slots(names, 1, kUiMediaNameChars), std::vector<std::u16string>{u"Poster"});
}

// ---- Lists over a model text ----

// Resolution item 38 numeric, item 152 listing codes 3 (600), 17 (600) and 4 (1200).
const std::initializer_list<const char*> kCodeModel = {
    "*OpenUI *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW: Numeric",
    "*NumericValue: 600 \"600 1200 600 1200 1 10\"",
    "*CloseUI: *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW",
    "*OpenUI *QLX_DstResolutionBoth: PickOne",
    "*QLX_DstResolutionBoth IDS_DSTRESOLUTIONBOTH_3: \"600\"",
    "*QLX_DstResolutionBoth IDS_DSTRESOLUTIONBOTH_17: \"600S\"",
    "*QLX_DstResolutionBoth IDS_DSTRESOLUTIONBOTH_4: \"1200\"",
    "*CloseUI: *QLX_DstResolutionBoth",
};

TEST(ResolutionList, CodesOfOneResolutionGiveOnePair) {
  ModelContext m(kCodeModel);
  // Item 38 is numeric and so has no options to list; the entries expected below come from the
  // codes of item 152.
  m.Set(kItmId_vdmDstResolutionW, 600);
  std::vector<int32_t> out(8, -7);
  // Codes 3 and 17 both mean 600 dpi, so the pair form reports 600 once and three codes shrink to
  // two pairs. The code form below keeps all three, so the two forms can answer different counts
  // for the same model.
  EXPECT_EQ(UiListResolutions(&m.ctx, out.data(), 0), 2);
  EXPECT_EQ(AsPairs(out, 2), (Pairs{{600, 600}, {1200, 1200}}));
  out.assign(8, -7);
  EXPECT_EQ(UiListResolutions(&m.ctx, out.data(), 1), 3);
  EXPECT_EQ(out, (std::vector<int32_t>{3, 17, 4, -7, -7, -7, -7, -7}));
}

// A model given as lines, which the test joins with line ends. A value38 of 0 means that item 38
// is left unset.
struct FallbackCase {
  const char* what;
  std::vector<const char*> model;
  uint64_t value38;
};

// Whatever the model lacks, the list holds the model's default resolution.
TEST(ResolutionList, FallsBackToTheDefaultResolution) {
  // The fallback replaces the list as a whole. In the last case the 1200 option is valid, yet the
  // option without a name row makes the answer 600 alone. In the third case the item's current
  // value, 1200, is not listed either.
  const FallbackCase cases[] = {
      {"no resolution feature", {}, 0},
      {"numeric item 38 without a value",
       {"*OpenUI *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW: Numeric",
        "*NumericValue: 600 \"600 1200 600 1200 1 10\"",
        "*CloseUI: *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW"},
       0},
      {"numeric item 38 and no item 152",
       {"*OpenUI *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW: Numeric",
        "*NumericValue: 600 \"600 1200 600 1200 1 10\"",
        "*CloseUI: *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW"},
       1200},
      {"an option of item 38 without a name row",
       {"*OpenUI *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW: PickOne",
        "*QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW IDS_DSTRESOLUTIONW_1200: \"1200\"",
        "*QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW IDS_BIN_TRAY1: \"odd\"",
        "*CloseUI: *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW"},
       0},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (const char* line : c.model) text += std::string(line) + "\r\n";
    ModelContext m(eval_test::WholeText{text});
    if (c.value38) m.Set(kItmId_vdmDstResolutionW, c.value38);
    std::vector<int32_t> out(4, -7);
    EXPECT_EQ(UiListResolutions(&m.ctx, out.data(), 0), 1);
    // Exactly one pair is written; the second pair keeps its filler.
    EXPECT_EQ(out, (std::vector<int32_t>{600, 600, -7, -7}));
    out.assign(4, -7);
    EXPECT_EQ(UiListResolutions(&m.ctx, out.data(), 1), 1);
    EXPECT_EQ(out, (std::vector<int32_t>{3, -7, -7, -7}));  // one code, not a pair
  }
  // A null context is accepted and gives the same single 600 dpi entry.
  std::vector<int32_t> out(4, -7);
  EXPECT_EQ(UiListResolutions(nullptr, out.data(), 0), 1);
  EXPECT_EQ(out[0], 600);
}

// Papers: one option (a bin's id) has no name row of the paper item.
const std::initializer_list<const char*> kOddPaperModel = {
    "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage",
    "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"",
    "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_BIN_TRAY1: \"ODD\"",
    "*DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPER_A4",
    "*PageMMValue *QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"2100 2970\"",
    "*PageMMValue *QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_BIN_TRAY1: \"1000 2000\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE",
};

TEST(PaperList, AnOptionWithoutNameRowFailsTheNumbersOnly) {
  ModelContext m(kOddPaperModel);
  // One option without a paper code fails the entire number list, the valid A4 included, and it
  // does so already when only the count is asked for.
  EXPECT_EQ(UiCapsPapers(&m.ctx, nullptr, kItmId_dmPaperSize), -1);
  uint16_t papers[2] = {0xEEEE, 0xEEEE};
  EXPECT_EQ(UiCapsPapers(&m.ctx, papers, kItmId_dmPaperSize), -1);
  // The sizes count it with its own size; the names with its option string.
  std::vector<int32_t> sizes(4, -7);
  EXPECT_EQ(UiCapsPaperSizes(&m.ctx, sizes.data(), kItmId_dmPaperSize), 2);
  EXPECT_EQ(AsPairs(sizes, 2), (Pairs{{2100, 2970}, {1000, 2000}}));
  EXPECT_EQ(UiCapsPaperNames(&m.ctx, nullptr, kUiPaperNameChars, kItmId_dmPaperSize), 2);
}

TEST(PaperList, NoPageFeatureIsNoList) {
  // The item and its A4 option are present, but the feature is declared PickOne instead of
  // PickPage, so it does not count as a page feature. The model has no bin feature at all, and the
  // bin list answers -1 for that just as for a null context.
  ModelContext m({
      "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickOne",
      "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE",
  });
  EXPECT_EQ(UiCapsPapers(&m.ctx, nullptr, kItmId_dmPaperSize), -1);
  EXPECT_EQ(UiCapsPaperSizes(&m.ctx, nullptr, kItmId_dmPaperSize), -1);
  EXPECT_EQ(UiCapsPaperNames(&m.ctx, nullptr, kUiPaperNameChars, kItmId_dmPaperSize), -1);
  EXPECT_EQ(UiCapsBins(&m.ctx, nullptr, kItmId_dmDefaultSource), -1);
  EXPECT_EQ(UiCapsBins(nullptr, nullptr, kItmId_dmDefaultSource), -1);
}

// Custom papers take their size from the custom-size records, rounded up to whole tenths of
// a millimetre: the typed size (256) from its items, a stored size (384) from its record.
TEST(PaperList, CustomPapersTakeTheirRecordedSize) {
  // The model gives both papers the size 1 by 1. Were it used, the pairs below would read {1, 1},
  // so the expected sizes can come only from the items and the record.
  ModelContext m({
      "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage",
      "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_CUSTOM: \"CUSTOM\"",
      "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_FREESIZE1: \"FREE1\"",
      "*PageMMValue *QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_CUSTOM: \"1 1\"",
      "*PageMMValue *QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_FREESIZE1: \"1 1\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE",
  });
  m.ctx.work->stateFlags |= kStgStateFreeSizesLoaded;  // no settings ini to load them from
  FreeSizeEntry& stored = m.ctx.work->freeSizes[0];
  std::strcpy(stored.defaultName, "Poster");
  // Sizes are kept in dots of 1200 to the inch, so tenths of a millimetre are dots * 254 / 1200,
  // rounded up. 6000 dots are 5 inches, exactly 1270; 6001 dots give 1270.2 and thus 1271.
  // Rounding to nearest would give 1270 for both.
  stored.width = 6000;  // 1270.0 mm / 10
  stored.length = 6001; // 1270.2 mm / 10, rounded up
  m.Set(kItmId_vdmPaperFreeSizeWidth, 9921);    // 2099.9 -> 2100
  m.Set(kItmId_vdmPaperFreeSizeLength, 14031);  // 2969.9 -> 2970

  std::vector<uint16_t> papers(2);
  EXPECT_EQ(UiCapsPapers(&m.ctx, papers.data(), kItmId_dmPaperSize), 2);
  EXPECT_EQ(papers, (std::vector<uint16_t>{256, 384}));
  std::vector<int32_t> sizes(4, -7);
  EXPECT_EQ(UiCapsPaperSizes(&m.ctx, sizes.data(), kItmId_dmPaperSize), 2);
  EXPECT_EQ(AsPairs(sizes, 2), (Pairs{{2100, 2970}, {1270, 1271}}));
  std::vector<WCHAR> names(2 * kUiPaperNameChars, kUnwritten);
  EXPECT_EQ(UiCapsPaperNames(&m.ctx, names.data(), kUiPaperNameChars, kItmId_dmPaperSize), 2);
  EXPECT_EQ(Slots(names, 2, kUiPaperNameChars)[1], u"Poster");
}

// ---- Hidden options and the feature modules ----

uint64_t g_flagAnswer = 0;
// The event AnswerFlag reacts to and, above it, the flag it writes. The handler is reached through
// the module table as a plain function and carries no data of its own, so a case must set both
// before it calls the lists.
uint32_t g_flagEvent = 0;

// Plays a feature module's event handler. It returns 0, not handled, for other events or without a
// record; otherwise it stores the case's flag and returns 1.
int AnswerFlag(DriverContext*, uint32_t code, void* record, void*) {
  if (code != g_flagEvent || !record) return 0;
  static_cast<UcfFlagRecord*>(record)->flag = g_flagAnswer;
  return 1;
}

// Bin TRAY2 and resolution 1200 are hidden while the finisher is off (its default).
const std::initializer_list<const char*> kHiddenModel = {
    "*Judge 1=FinisherOff: QLX_OptionFinMF == 0",
    "*Item 1: { {IDS_BIN_TRAY2 FinisherOff NULL NULL} }",
    "*Item 2: { {IDS_DSTRESOLUTIONW_1200 FinisherOff NULL NULL} }",
    "*Exclusive: { QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE NULL NULL Item1 NULL NULL NULL NULL }",
    "*Exclusive: { QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW NULL NULL Item2 NULL NULL NULL "
    "NULL }",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: PickSlot",
    "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_BIN_AUTO: \"AUTO\"",
    "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_BIN_TRAY1: \"TRAY1\"",
    "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_BIN_TRAY2: \"TRAY2\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE",
    "*OpenUI *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW: PickOne",
    "*QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW IDS_DSTRESOLUTIONW_600: \"600\"",
    "*QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW IDS_DSTRESOLUTIONW_1200: \"1200\"",
    "*CloseUI: *QLX_IDC_USER_QUALITY_CHOICE_DSTRESOLUTIONW",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*DefaultQLX_OptionFinMF: False",
    "*CloseUI: *QLX_OptionFinMF",
};

TEST(HiddenOptions, CountOnlyWhenAModuleAsks) {
  struct Case {
    const char* what;
    uint32_t event;
    uint64_t answer;
    int32_t bins, resolutions;
  };
  // Without a module two bins and one resolution are visible. A set flag adds the hidden entry
  // only to the list whose event was answered: three bins, but still one resolution. The last case
  // returns 1 with a flag of 0 and changes nothing, so it is the flag that counts and not the fact
  // of an answer.
  const Case cases[] = {
      {"no module answers", 0, 0, 2, 1},
      {"the bin list's module asks", kUcfEvBinList, 1, 3, 1},
      {"the resolution list's module asks", kUcfEvResolutionList, 1, 2, 2},
      {"a module answers without asking", kUcfEvBinList, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelContext m(kHiddenModel);
    g_flagEvent = c.event;
    g_flagAnswer = c.answer;
    // One table serves all cases; only the two globals change what its handler answers.
    static const UcfModule kModule = {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, AnswerFlag};
    UiInitUcfModulesFrom(&m.ctx, &kModule, 1);
    std::vector<uint16_t> bins(4, 0xEEEE);
    EXPECT_EQ(UiCapsBins(&m.ctx, bins.data(), kItmId_dmDefaultSource), c.bins);
    // TRAY2 has code 3 and comes third in the model, so it appears at index 2 when asked for;
    // otherwise that entry stays unwritten.
    EXPECT_EQ(bins[2], c.bins == 3 ? 3 : 0xEEEE);
    EXPECT_EQ(UiCapsBinNames(&m.ctx, nullptr, kUiBinNameChars, kItmId_dmDefaultSource), c.bins);
    EXPECT_EQ(UiListResolutions(&m.ctx, nullptr, 0), c.resolutions);
  }
}

// ---- Extents, limits, lookups ----

TEST(Extents, SmallestAndLargestPaperInTenthsOfAMillimetre) {
  DriverContext* tpl = ItmGetTemplateContext();
  int16_t pair[3] = {-7, -7, -7};
  // The result packs the length into the high word and the width into the low word, while the
  // buffer gets the width first. 1397 is 5.5 inches: 6600 dots * 254 / 1200.
  EXPECT_EQ(UiCapsExtent(tpl, pair, DC_MINEXTENT), 1397 << 16 | 1397);
  EXPECT_EQ(pair[0], 1397);
  EXPECT_EQ(pair[1], 1397);
  EXPECT_EQ(pair[2], -7);
  // The largest is held within the custom-size limits, rounded inward: 14412 dots show as
  // 3050.6 mm / 10, above the width limit 3050; 21636 dots show as 4580, which is the length
  // limit itself (4580 reads back as 21636 dots).
  EXPECT_EQ(UiCapsExtent(tpl, pair, DC_MAXEXTENT), 300157930);
  EXPECT_EQ(pair[0], 3050);
  EXPECT_EQ(pair[1], 4580);
  EXPECT_EQ(UiCapsExtent(tpl, nullptr, DC_MAXEXTENT), 4580 << 16 | 3050);
  EXPECT_EQ(UiCapsExtent(nullptr, nullptr, DC_MINEXTENT), 1397 << 16 | 1397);

  int32_t wide[2] = {};
  // The last argument picks the smallest (0) or the largest (1) paper. The numbers match those of
  // UiCapsExtent, written as 32-bit values, and the result reports success instead of a packed
  // size.
  EXPECT_EQ(UiGetLongExtent(tpl, wide, 0), 1);
  EXPECT_EQ(wide[0], 1397);
  EXPECT_EQ(wide[1], 1397);
  EXPECT_EQ(UiGetLongExtent(tpl, wide, 1), 1);
  EXPECT_EQ(wide[0], 3050);
  EXPECT_EQ(wide[1], 4580);

  POINT low{}, high{};
  // These limits are in dots, not tenths of a millimetre, and are available without a context.
  // They are the raw values behind the extents above: 6600 dots show as 1397.
  UiGetPaperLimits(nullptr, &low, &high);
  EXPECT_EQ(low.x, 6600);
  EXPECT_EQ(low.y, 6600);
  EXPECT_EQ(high.x, 14412);
  EXPECT_EQ(high.y, 21636);
  EXPECT_EQ(UiGetMaxLength(tpl), 21636);
  EXPECT_EQ(UiGetMinWidth(tpl), 6600);
}

TEST(ResolutionLookup, CodeOfBothResolutions) {
  struct Case {
    uint16_t x, y, code;
  };
  // Both sides must match one row: 600 and 1200 each have a code as a square resolution, but 600 x
  // 1200 has none. The answer 0 means not found, also when one side is 0.
  const Case cases[] = {
      {600, 600, 3},    // the first of several 600 dpi rows
      {1200, 1200, 4},  {200, 200, 6}, {150, 150, 33}, {300, 300, 1},
      {0, 600, 0},      {600, 0, 0},   {600, 1200, 0}, {123, 123, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFindResolutionId(c.x, c.y), c.code) << c.x << " x " << c.y;
  }
}

TEST(TestBit, BitOfTheLowByteOnly) {
  EXPECT_EQ(UiTestBit(0x01, 0), 1);
  EXPECT_EQ(UiTestBit(0x80, 7), 1);
  EXPECT_EQ(UiTestBit(0x7F, 7), 0);
  // Bit 8 is set in the value but lies outside the low byte, so it reads as 0. A negative bit
  // number also answers 0; shifting by it would be undefined in C++.
  EXPECT_EQ(UiTestBit(0x100, 8), 0);
  EXPECT_EQ(UiTestBit(0xFF, -1), 0);
}

}  // namespace
