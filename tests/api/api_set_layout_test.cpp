// The set handlers of paper, layout and finishing, called directly on the context of a handle
// opened in-process on the sample printer whose model description offers the features they
// set. What they write, what they refuse, and what a refusal leaves untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "exclude/api_internal.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_set_layout.h"
#include "tests/api/api_set_fixture.h"
#include "tests/support/sample_printer.h"
#include "vxp/types.h"

namespace api_test {
namespace {

#define BOOLEAN(symbol) \
  "*OpenUI *" symbol ": Boolean", "*" symbol " True: \"On\"", "*" symbol " False: \"Off\"", \
      "*Default" symbol ": False", "*CloseUI: *" symbol
#define NUMERIC(symbol, numbers) \
  "*OpenUI *" symbol ": Numeric", "*NumericValue: 0 \"" numbers "\"", "*CloseUI: *" symbol
#define PICKONE(symbol, list, fallback) \
  "*OpenUI *" symbol ": PickOne", "*" symbol ": IDList { " list " }", \
      "*Default" symbol ": " fallback, "*CloseUI: *" symbol

// The features the handlers of this group set, added to the sample model.
const char* const kLayoutFeatures[] = {
    PICKONE("QLX_RADIOLIST_19",
            "{IDC_PAPERFREESIZEORIENT_PORTRAIT \"P\"} {IDC_PAPERFREESIZEORIENT_LANDSCAPE \"L\"}",
            "IDC_PAPERFREESIZEORIENT_PORTRAIT"),
    NUMERIC("QLX_PrintFreeWid", "2 7000 3000 14000 1 10"),
    NUMERIC("QLX_PrintFreeLen", "2 9000 3000 20000 1 10"),
    NUMERIC("QLX_PrintFreeOrient", "2 1 1 2 1 1"),
    BOOLEAN("QLX_IDC_BASIC_CHOICE_FUNCSELECTSCALE"),
    PICKONE("QLX_IDC_BASIC_CHOICE_SCALETYPE",
            "{IDS_SCALETYPE_NONE \"N\"} {IDS_SCALETYPE_SAME \"S\"} {IDS_SCALETYPE_FIT \"F\"} "
            "{IDS_SCALETYPE_FREE \"X\"}",
            "IDS_SCALETYPE_NONE"),
    NUMERIC("QLX_IDC_PRESET_EDIT_SCALEH", "2 100 25 400 1 10"),
    NUMERIC("QLX_IDC_PRESET_EDIT_SCALEV", "2 100 25 400 1 10"),
    BOOLEAN("QLX_IDC_BASIC_CHOICE_SCALECENTERING"),
    BOOLEAN("QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP"),
    PICKONE("QLX_IDC_EDIT_CHOICE_NUP_KIND",
            "{IDS_NUPKIND_OFF \"1\"} {IDS_NUPKIND_2UP \"2\"} {IDS_NUPKIND_4UP \"4\"} "
            "{IDS_NUPKIND_POSTER_4 \"P4\"} {IDS_NUPKIND_POSTER_16 \"P16\"}",
            "IDS_NUPKIND_OFF"),
    NUMERIC("QLX_IDC_EDIT_CHOICE_NUPLINE", "2 0 0 1 1 1"),
    BOOLEAN("QLX_IDC_EDIT_CHOICE_FUNCSELECTMARGIN"),
    NUMERIC("QLX_IDC_EDIT_EDIT_MARGINODD", "2 0 0 2000 1 10"),
    NUMERIC("QLX_IDC_EDIT_EDIT_MARGINEVEN", "2 0 0 2000 1 10"),
    PICKONE("QLX_IDC_MARGIN_CHOICE_SHIFTDIR",
            "{IDS_SHIFTDIR_NONE \"N\"} {IDS_SHIFTDIR_LEFT \"L\"} {IDS_SHIFTDIR_RIGHT \"R\"}",
            "IDS_SHIFTDIR_NONE"),
    NUMERIC("QLX_IDC_EDIT_EDIT_SHIFTMARGINX", "2 0 -2000 2000 1 10"),
    NUMERIC("QLX_IDC_MARGIN_EDIT_SHIFTMARGINY", "2 0 -2000 2000 1 10"),
    BOOLEAN("QLX_IDC_FINISH_CHOICE_FUNCSELECTSORT"),
    PICKONE("QLX_RADIOLIST_9", "{IDC_SORTTYPE_SORT \"S\"} {IDC_SORTTYPE_GROUP \"G\"}",
            "IDC_SORTTYPE_SORT"),
    BOOLEAN("QLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET"),
    NUMERIC("QLX_IDC_FINISH_EDIT_SEPARATIONSHEETCYCLE", "2 1 1 10 1 1"),
    BOOLEAN("QLX_IDC_FINISH_CHOICE_FUNCSELECTSTAPLE"),
    BOOLEAN("QLX_IDC_FINISH_CHOICE_FUNCSELECTPUNCH"),
    NUMERIC("QLX_RotationMode", "2 1 0 2 1 1"),
    BOOLEAN("QLX_IDC_ROTATION_CHOICE_EXTOUTPUTPAPERROTATION"),
    PICKONE("QLX_NupLayout", "{IDS_NUPLAYOUT_1 \"1\"} {IDS_NUPLAYOUT_2 \"2\"}", "IDS_NUPLAYOUT_1"),
    BOOLEAN("QLX_IDC_BASIC_CHOICE_FUNCSELECTCOVER"),
    PICKONE("QLX_RADIOLIST_18",
            "{IDC_COVERTYPE_FRONT \"F\"} {IDC_COVERTYPE_BOTH \"B\"} {IDC_COVERTYPE_BLANK \"X\"}",
            "IDC_COVERTYPE_FRONT"),
    PICKONE("QLX_IDC_COVER_CHOICE_TRAY", "{IDS_BIN_TRAY1 \"1\"} {IDS_BIN_TRAY2 \"2\"}",
            "IDS_BIN_TRAY1"),
    BOOLEAN("QLX_IDC_BASIC_CHOICE_FUNCSELECTMARK"),
    PICKONE("QLX_RADIOLIST_20",
            "{IDC_MARKPAPERTYPE_BLANK \"B\"} {IDC_MARKPAPERTYPE_PRINTED \"P\"}",
            "IDC_MARKPAPERTYPE_BLANK"),
    PICKONE("QLX_IDC_MARK_CHOICE_TRAY", "{IDS_BIN_TRAY1 \"1\"} {IDS_BIN_TRAY2 \"2\"}",
            "IDS_BIN_TRAY1"),
};

// Rules appended to the model: dual stapling turns the staple switch off again, the blank cover
// is greyed while the cover comes from tray 2, printed mark sheets and output paper A3 are
// always greyed.
const char* const kLayoutRules[] = {
    "*Judge 40=DualStapleAsked: QLX_IDC_FINISH_CHOICE_STAPLETYPE == IDB_E_STP_2L_P",
    "*Judge 41=CoverTray2: QLX_IDC_COVER_CHOICE_TRAY == IDS_BIN_TRAY2",
    "*Judge 42=Always: QLX_OptionFinMF >= 0",
    "*Action 40=StapleOff: { QLX_IDC_FINISH_CHOICE_FUNCSELECTSTAPLE 0 }",
    "*Transact 40=OnStapleSwitch: { {DualStapleAsked StapleOff} }",
    "*Item 40=CoverOptions: { {IDC_COVERTYPE_BLANK NULL CoverTray2 NULL} }",
    "*Item 41=MarkOptions: { {IDC_MARKPAPERTYPE_PRINTED NULL Always NULL} }",
    "*Item 42=OutPaperOptions: { {IDS_PAPER_A3 NULL Always NULL} }",
    "*Exclusive: {",
    "  {QLX_IDC_FINISH_CHOICE_FUNCSELECTSTAPLE NULL NULL NULL NULL OnStapleSwitch NULL NULL}",
    "  {QLX_RADIOLIST_18 NULL NULL CoverOptions NULL NULL NULL NULL}",
    "  {QLX_RADIOLIST_20 NULL NULL MarkOptions NULL NULL NULL NULL}",
    "  {QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE NULL NULL OutPaperOptions NULL NULL NULL NULL}",
    "}",
};

// Options added to features the sample model already has: the custom paper size, N-up layouts
// of later kinds, a duplex type of the binding family, the custom print size of the output.
struct OptionInsert {
  const char* after;  // the text of the line the option follows
  const char* line;
};
const OptionInsert kOptionInserts[] = {
    {"*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_TABLOID: \"TABLOID\"",
     "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_CUSTOM: \"CUSTOM\""},
    {"*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_3_P: \"LONGEDGE\"",
     "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_11_P: \"BOOKLET\""},
};
struct TextReplace {
  const char* from;
  const char* to;
};
const TextReplace kReplaces[] = {
    {"{IDB_NUP_3_L \"8\"} }",
     "{IDB_NUP_3_L \"8\"} {IDB_NUP_21_P \"2R\"} {IDB_NUP_82_P \"B16\"} {IDB_NUP_8002_P \"P4\"} }"},
    {"{IDS_PAPER_B5 \"B5\"} {IDS_PAPER_TABLOID \"TABLOID\"} }",
     "{IDS_PAPER_B5 \"B5\"} {IDS_PAPER_TABLOID \"TABLOID\"} {IDS_PAPER_PRINT_CUSTOM \"PRINT\"} }"},
};

constexpr uint32_t kPaperA3 = 8;
constexpr uint32_t kPaperCustom = 256;
constexpr uint32_t kPaperPrintCustom = 448;
constexpr uint32_t kPaperSame = 1024;
constexpr uint32_t kStapleLeftTop = 1;
constexpr uint32_t kStapleDual = 67;
constexpr short kSimplex = 1;  // dmDuplex of one-sided printing

// A handle on the sample printer whose model offers this group's features, its handlers called
// directly on its context at level 16 unless a test sets another.
class LayoutSetTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ExtendModel();
    if (HasFatalFailure()) return;
    // The model text changed under the same path: no image of an earlier test may be reused.
    EnvPurgeContextCache(1);
    MdlFreeModelCache();
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
    model_ = ctx_->modelRecord;
  }
  void TearDown() override {
    if (ctx_) ctx_->modelRecord = model_;
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    EnvPurgeContextCache(1);
    MdlFreeModelCache();
    SamplePrinterTest::TearDown();
  }

  void ExtendModel() {
    const std::u16string dir = vrax_test::SampleDriverDirectory();
    const std::string path = machine_.Map((dir + u"\\QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    for (const OptionInsert& insert : kOptionInserts) {
      const size_t at = text.find(insert.after);
      ASSERT_NE(at, std::string::npos) << insert.after;
      const size_t end = text.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      text.insert(end + 1, std::string(insert.line) + "\r\n");
    }
    for (const TextReplace& r : kReplaces) {
      const size_t at = text.find(r.from);
      ASSERT_NE(at, std::string::npos) << r.from;
      text.replace(at, std::string(r.from).size(), r.to);
    }
    std::string features;
    for (const char* line : kLayoutFeatures) features += std::string(line) + "\r\n";
    const size_t rules = text.find("\n*Judge ");
    ASSERT_NE(rules, std::string::npos);
    text.insert(rules + 1, features);
    for (const char* line : kLayoutRules) text += std::string(line) + "\r\n";
    vrax_test::TestMachine::WriteFile(path, text);
    std::remove(machine_.Map((dir + u"\\QX19M170.BCS").c_str()).c_str());
  }

  int32_t Set(uint32_t id, SetRecord& record) {
    const ApiSetHandler handler = ApiSetHandlerOf(id, nullptr);
    EXPECT_NE(handler, nullptr) << id;
    return handler ? handler(ctx_, id, record.data(), nullptr, 0) : -2;
  }
  uint64_t Stored(uint32_t item) const { return ItmGetValue(ctx_, item, nullptr); }
  void Store(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  DEVMODEW* Devmode() const { return DmGetDevmode(ctx_); }
  std::vector<uint8_t> DevmodeBytes() const {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetDevmodeSize());
  }
  // 1200-dpi dots of a length in tenths of a millimetre.
  static int64_t Dots(uint32_t tenths) {
    return ItmDisplayToDots(kItmUnitMetric, tenths, kItmBaseResolution);
  }
  // Custom-size extents in 1200-dpi dots, for the sizes the public fields cannot hold.
  void UseExtents(int32_t width_max, int32_t length_max) {
    big_ = *model_;
    big_.customWidthMax = width_max;
    big_.customLengthMax = length_max;
    ctx_->modelRecord = &big_;
  }

  uint32_t handle_ = 0;
  DriverContext* ctx_ = nullptr;
  ModelRecord* model_ = nullptr;
  ModelRecord big_{};
};

// ---- The rows ----

TEST(ApiSetLayoutRowsTest, EveryItemOfTheGroupHasItsHandler) {
  for (uint32_t id : {7u, 8u, 11u, 12u, 13u, 14u, 15u, 18u, 19u, 20u, 21u, 28u})
    EXPECT_NE(ApiSetHandlerOf(id, nullptr), nullptr) << id;
}

// ---- Item 7: paper size ----

TEST_F(LayoutSetTest, CustomSizeIsKeptPortraitAndTheCallerSeesTheExchange) {
  SetRecord r;
  r.U32(4, kPaperCustom).U32(8, 2970).U32(12, 2100);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(r.ReadU32(8), 2100u);
  EXPECT_EQ(r.ReadU32(12), 2970u);
  EXPECT_EQ(Stored(kItmId_dmPaperSize), kPaperCustom);
  EXPECT_EQ(Devmode()->dmPaperWidth, 2100);
  EXPECT_EQ(Devmode()->dmPaperLength, 2970);
  EXPECT_EQ(Devmode()->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPaperFreeSizeWidth)), Dots(2100));
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPaperFreeSizeLength)), Dots(2970));
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectFreeShortOver), 0u);
}

// Above 32,760 tenths of a millimetre the public 16-bit fields would hold a cut-off size: they
// are 0 and name the paper instead, and the size lives in the driver-private fields; a later
// size that fits gives the public fields back.
TEST_F(LayoutSetTest, CustomSizeOverThePublicLimitLeavesThePublicFieldsEmpty) {
  UseExtents(300000, 300000);
  SetRecord r;
  r.U32(4, kPaperCustom).U32(8, 40000).U32(12, 50000);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectFreeShortOver), 1u);
  EXPECT_EQ(Devmode()->dmPaperWidth, 0);
  EXPECT_EQ(Devmode()->dmPaperLength, 0);
  EXPECT_EQ(Devmode()->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE), DM_PAPERSIZE);
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPaperFreeSizeWidth)), Dots(40000));
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPaperFreeSizeLength)), Dots(50000));

  // Only the length over the limit is enough.
  r.U32(8, 2100).U32(12, 32761);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectFreeShortOver), 1u);
  EXPECT_EQ(Devmode()->dmPaperLength, 0);

  r.U32(8, 2100).U32(12, 32760);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectFreeShortOver), 0u);
  EXPECT_EQ(Devmode()->dmPaperWidth, 2100);
  EXPECT_EQ(Devmode()->dmPaperLength, 32760);
  EXPECT_EQ(Devmode()->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
}

TEST_F(LayoutSetTest, PaperRefusalsLeaveTheRecordAsTheCallerWroteIt) {
  struct Case {
    const char* what;
    int32_t level;
    uint32_t version, paper, width, length, orient;
  };
  const Case cases[] = {
      {"width 0", 16, 1, kPaperCustom, 0, 2970, 0},
      {"length 0", 16, 1, kPaperCustom, 2970, 0, 0},
      {"wider than the model allows", 16, 1, kPaperCustom, 4000, 2000, 0},
      {"shorter than the model allows", 16, 1, kPaperCustom, 2000, 100, 0},
      {"negative as a signed number", 16, 1, kPaperCustom, 0xFFFFF000u, 2970, 0},
      // Below level 16 the extents are 16-bit: a value whose low 16 bits fit is still refused.
      {"high bits over a fitting low half", 12, 1, kPaperCustom, 0x10000u + 2100, 2970, 0},
      {"a paper the model does not offer", 16, 1, 70, 0, 0, 0},
      {"version 2 below its level", 11, 2, kPaperCustom, 2970, 2100, 1},
      {"an orientation the model does not offer", 16, 2, kPaperCustom, 2970, 2100, 3},
      {"a version the item does not know", 16, 3, kPaperCustom, 2970, 2100, 1},
  };
  for (const Case& c : cases) {
    ApiSetLevels(c.level, VRAXAPI_LEVEL_MAX);
    SetRecord r(32, c.version);
    r.U32(4, c.paper).U32(8, c.width).U32(12, c.length).U32(16, c.orient);
    const SetRecord before = r;
    EXPECT_EQ(Set(7, r), -1) << c.what;
    EXPECT_EQ(r.bytes, before.bytes) << c.what;
  }
}

TEST_F(LayoutSetTest, AStandardPaperNamesThePaperInsteadOfASize) {
  Devmode()->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  SetRecord r;
  r.U32(4, kPaperA3);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(Stored(kItmId_dmPaperSize), kPaperA3);
  EXPECT_EQ(Devmode()->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE), DM_PAPERSIZE);
}

TEST_F(LayoutSetTest, VersionTwoAlsoWritesTheCustomOrientation) {
  SetRecord r(32, 2);
  r.U32(4, kPaperCustom).U32(8, 2000).U32(12, 2500).U32(16, 2);
  ASSERT_EQ(Set(7, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmPaperFreeSizeOrient), 2u);
  SetRecord v1;
  v1.U32(4, kPaperCustom).U32(8, 2000).U32(12, 2500).U32(16, 1);
  ASSERT_EQ(Set(7, v1), 1);
  EXPECT_EQ(Stored(kItmId_vdmPaperFreeSizeOrient), 2u) << "version 1 has no orientation";
}

// Through the SetStatus core: the whole transaction, with the dependent-change step's copy of
// the custom size into the public fields, keeps the one rule of sizes over the public limit.
TEST_F(LayoutSetTest, CustomSizeThroughSetStatusKeepsThePublicRule) {
  uint8_t changes[kApiMaskBytes] = {};
  SetRecord r;
  r.U32(4, kPaperCustom).U32(8, 2970).U32(12, 2100);
  ASSERT_EQ(ApiSetStatus(ctx_, 7, r.data(), changes, 0), 0);  // done, the record as asked
  EXPECT_EQ(r.ReadU32(8), 2100u);
  EXPECT_EQ(r.ReadU32(12), 2970u);
  EXPECT_EQ(Devmode()->dmPaperWidth, 2100);
  EXPECT_EQ(Devmode()->dmPaperLength, 2970);

  UseExtents(300000, 300000);
  r.U32(8, 40000).U32(12, 50000);
  ASSERT_EQ(ApiSetStatus(ctx_, 7, r.data(), changes, 0), 0);  // done, the record as asked
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectFreeShortOver), 1u);
  EXPECT_EQ(Devmode()->dmPaperWidth, 0);
  EXPECT_EQ(Devmode()->dmPaperLength, 0);
  EXPECT_EQ(Devmode()->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE), DM_PAPERSIZE);
}

// A refusal through the core: the code the caller reads and a device mode left as it was.
TEST_F(LayoutSetTest, NupOfALaterLevelIsRefusedThroughSetStatus) {
  ApiSetLevels(14, VRAXAPI_LEVEL_MAX);
  uint8_t changes[kApiMaskBytes] = {};
  SetRecord r;
  r.U32(4, 130).U32(28, 1);
  const std::vector<uint8_t> before = DevmodeBytes();
  EXPECT_EQ(ApiSetStatus(ctx_, 14, r.data(), changes, 0), -1);
  EXPECT_EQ(ApiGetLastErrorCode(ctx_), 7);
  EXPECT_EQ(DevmodeBytes(), before);
}

// ---- Item 8: output paper size ----

TEST_F(LayoutSetTest, OutputPaperJudgesGreyedChoicesExceptSameAsDocument) {
  struct Case {
    uint32_t version, size;
    int32_t expected;
  };
  const Case cases[] = {
      {1, kPaperSame, 1},         // never judged
      {1, 9, 1},                  // A4
      {1, kPaperA3, -1},          // offered but greyed
      {1, kPaperPrintCustom, -1}, // the first version has no print size
      {0, kPaperPrintCustom, -1}, // nor has version 0, which stands for it
      {2, kPaperPrintCustom, 1},
  };
  for (const Case& c : cases) {
    SetRecord r(32, c.version);
    r.U32(4, c.size).U32(8, 1500).U32(12, 1900);
    EXPECT_EQ(Set(8, r), c.expected) << c.version << " " << c.size;
    if (c.expected == 1) {
      EXPECT_EQ(Stored(kItmId_vdmOutPaperSize), c.size);
    }
  }
}

TEST_F(LayoutSetTest, OutputPrintSizeIsStoredInDotsWithItsOrientationFromVersionThree) {
  SetRecord r(32, 3);
  r.U32(4, kPaperPrintCustom).U32(8, 1500).U32(12, 1900).U32(16, 2);
  ASSERT_EQ(Set(8, r), 1);
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPrintFreeSizeWidth)), Dots(1500));
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmPrintFreeSizeLength)), Dots(1900));
  EXPECT_EQ(Stored(kItmId_vdmPrintFreeSizeOrient), 2u);
  // A print size outside the model's range is refused whatever the version.
  r.U32(8, 100);
  EXPECT_EQ(Set(8, r), -1);
}

// ---- Item 11: scale ----

TEST_F(LayoutSetTest, ScaleWritesTheValuesItsTypeUses) {
  struct Case {
    uint32_t version, type, h, v, centering;
    int32_t expected;
    uint64_t h_after, v_after;
  };
  const Case cases[] = {
      {1, 3, 150, 200, 0, 1, 150, 200},
      {1, 1, 120, 999, 0, 1, 120, 120},  // one scale for both: the vertical one is not read
      {1, 2, 9999, 9999, 0, 1, 0, 0},    // fit: the scales are the paper's, not the record's
      {1, 3, 150, 999, 0, -1, 0, 0},
      {1, 1, 10, 100, 0, -1, 0, 0},
      {2, 3, 150, 200, 1, 1, 150, 200},
      {1, 5, 100, 100, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Store(kItmId_vdmFuncSelectScale, 0);
    SetRecord r(32, c.version);
    r.U32(4, c.type).U32(8, c.h).U32(12, c.v).U32(16, c.centering).U32(28, 1);
    ASSERT_EQ(Set(11, r), c.expected) << c.type << " " << c.h << " " << c.v;
    if (c.expected != 1) continue;
    EXPECT_EQ(Stored(kItmId_vdmScaleType), c.type);
    EXPECT_EQ(Stored(kItmId_vdmFuncSelectScale), 1u);
    if (c.type != 2) {
      EXPECT_EQ(Stored(kItmId_vdmScaleH), c.h_after);
      EXPECT_EQ(Stored(kItmId_vdmScaleV), c.v_after);
    }
    if (c.version == 2) {
      EXPECT_EQ(Stored(kItmId_vdmScaleCentering), 1u);
    }
  }
}

// The switch shortcut of every item that has one: off is written whatever the other fields hold.
TEST_F(LayoutSetTest, SwitchOffIsWrittenWhateverTheOtherFieldsHold) {
  struct Case {
    uint32_t id, switch_item;
  };
  const Case cases[] = {
      {11, kItmId_vdmFuncSelectScale},  {12, kItmId_vdmFuncSelectCover},
      {13, kItmId_vdmFuncSelectMark},   {14, kItmId_vdmFuncSelectNup},
      {15, kItmId_vdmFuncSelectDuplex}, {19, kItmId_vdmFuncSelectSort},
      {20, kItmId_vdmFuncSelectStaple}, {21, kItmId_vdmFuncSelectPunch},
  };
  for (const Case& c : cases) {
    Store(c.switch_item, 1);
    SetRecord r;
    r.U32(4, 0xDEAD).U32(8, 0xBEEF).U32(12, 0xFFFFFFFFu).U32(16, 77).U32(28, 0);
    EXPECT_EQ(Set(c.id, r), 1) << c.id;
    EXPECT_EQ(Stored(c.switch_item), 0u) << c.id;
  }
}

// ---- Items 12 and 13: cover and mark sheets ----

// The blank cover is greyed while the cover tray is tray 2: the rules judge the type with the
// tray the caller asks for, not the one in place, and a refusal leaves the tray as it was.
TEST_F(LayoutSetTest, CoverTypeIsJudgedWithTheRequestedTray) {
  constexpr uint32_t kTray1 = 1, kTray2 = 3, kBlank = 3;
  Store(kItmId_vdmCoverInputTray, kTray2);
  SetRecord r;
  r.U32(4, kBlank).U32(8, kTray1).U32(28, 1);
  ASSERT_EQ(Set(12, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmCoverType), kBlank);
  EXPECT_EQ(Stored(kItmId_vdmCoverInputTray), kTray1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectCover), 1u);

  Store(kItmId_vdmCoverType, 1);
  const std::vector<uint8_t> before = DevmodeBytes();
  r.U32(8, kTray2);
  EXPECT_EQ(Set(12, r), -1);
  EXPECT_EQ(DevmodeBytes(), before);
}

TEST_F(LayoutSetTest, MarkSheetRefusesAGreyedType) {
  SetRecord r;
  r.U32(4, 2).U32(8, 3).U32(28, 1);  // printed sheets: greyed by the rules
  EXPECT_EQ(Set(13, r), -1);
  r.U32(4, 1);
  ASSERT_EQ(Set(13, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmMarkPaperType), 1u);
  EXPECT_EQ(Stored(kItmId_vdmMPInputTray), 3u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectMark), 1u);
}

// ---- Item 14: N-up ----

TEST_F(LayoutSetTest, NupKindsOfLaterLevelsAreRefusedBelowThem) {
  SetRecord r;
  r.U32(4, 130).U32(28, 1);
  ApiSetLevels(14, VRAXAPI_LEVEL_MAX);
  const std::vector<uint8_t> before = DevmodeBytes();
  EXPECT_EQ(Set(14, r), -1);
  EXPECT_EQ(DevmodeBytes(), before);
  ApiSetLevels(15, VRAXAPI_LEVEL_MAX);
  ASSERT_EQ(Set(14, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmNUPType), 130u);
  EXPECT_EQ(Stored(kItmId_vdmNUPPOSTKind), 11u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectNup), 1u);
}

TEST_F(LayoutSetTest, NupSeparatorLineOnlyForPageLayouts) {
  // A refused line leaves the device mode as it was, the kind written for the type included.
  Store(kItmId_vdmFuncSelectNup, 0);
  Store(kItmId_vdmNUPPOSTKind, 1);
  SetRecord page(32, 2);
  page.U32(4, 33).U32(8, 7).U32(28, 1);
  const std::vector<uint8_t> before = DevmodeBytes();
  EXPECT_EQ(Set(14, page), -1);
  EXPECT_EQ(DevmodeBytes(), before);

  // A poster has no separator line: an unusable value is neither tested nor written.
  Store(kItmId_vdmNUPLine, 0);
  SetRecord poster(32, 2);
  poster.U32(4, 32770).U32(8, 7).U32(28, 1);
  ASSERT_EQ(Set(14, poster), 1);
  EXPECT_EQ(Stored(kItmId_vdmNUPPOSTKind), 9u);
  EXPECT_EQ(Stored(kItmId_vdmNUPLine), 0u);

  page.U32(8, 1);
  ASSERT_EQ(Set(14, page), 1);
  EXPECT_EQ(Stored(kItmId_vdmNUPType), 33u);
  EXPECT_EQ(Stored(kItmId_vdmNUPPOSTKind), 2u);
  EXPECT_EQ(Stored(kItmId_vdmNUPLine), 1u);
}

TEST_F(LayoutSetTest, NupLockRefusesSingleUp) {
  Store(kItmId_vdmLock000InfoBitNupKind, 1);
  SetRecord r;
  r.U32(4, 0).U32(28, 0);
  EXPECT_EQ(Set(14, r), -1);
  Store(kItmId_vdmLock000InfoBitNupKind, 0);
  EXPECT_EQ(Set(14, r), 1);
}

// ---- Item 15: duplex ----

TEST_F(LayoutSetTest, BindingDuplexTurnsTheMarginOnAndStoresDots) {
  SetRecord r;
  r.U32(4, 2).U32(8, 100).U32(12, 50).U32(28, 1);
  ASSERT_EQ(Set(15, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmDuplexType), 2u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectDuplex), 1u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectMargin), 1u);
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmMarginOdd)), Dots(100));
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmMarginEven)), Dots(50));
  EXPECT_NE(Devmode()->dmDuplex, kSimplex);

  // Off brings the public duplex field along.
  r.U32(28, 0);
  ASSERT_EQ(Set(15, r), 1);
  EXPECT_EQ(Devmode()->dmDuplex, kSimplex);
}

TEST_F(LayoutSetTest, DuplexRefusesMarginsOutsideTheModelsRange) {
  SetRecord r;
  r.U32(4, 1).U32(8, 100).U32(12, 5000).U32(28, 1);
  const std::vector<uint8_t> before = DevmodeBytes();
  EXPECT_EQ(Set(15, r), -1);
  EXPECT_EQ(DevmodeBytes(), before);
}

// Under the administrator's duplex lock only the listed types pass, turning duplex off
// included: the lock is tested before the switch shortcut.
TEST_F(LayoutSetTest, DuplexLockAllowsOnlyTheListedTypes) {
  Store(kItmId_vdmLock000InfoBitDuplex, 1);
  SetRecord off;
  off.U32(4, 0).U32(28, 0);
  EXPECT_EQ(Set(15, off), -1);
  SetRecord unlisted;
  unlisted.U32(4, 9).U32(28, 1);
  EXPECT_EQ(Set(15, unlisted), -1);
}

// ---- Item 18: binding margin ----

TEST_F(LayoutSetTest, BindingMarginIsAlwaysLeftOn) {
  Store(kItmId_vdmFuncSelectMargin, 0);
  SetRecord r;
  r.U32(4, 1).U32(8, 100).U32(12, static_cast<uint32_t>(-50)).U32(28, 0);
  ASSERT_EQ(Set(18, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectMargin), 1u);
  EXPECT_EQ(Stored(kItmId_vdmShiftDir), 1u);
  EXPECT_EQ(static_cast<int64_t>(Stored(kItmId_vdmShiftMarginX)), Dots(100));
  // A negative shift keeps its sign.
  EXPECT_EQ(static_cast<int32_t>(Stored(kItmId_vdmShiftMarginY)), -Dots(50));

  r.U32(8, 5000);
  EXPECT_EQ(Set(18, r), -1);
}

// ---- Item 19: sort ----

TEST_F(LayoutSetTest, SortWritesItsTypeOnlyWhenTurnedOn) {
  Store(kItmId_vdmSortType, 1);
  SetRecord r;
  r.U32(4, 2).U32(28, 1);
  ASSERT_EQ(Set(19, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmSortType), 2u);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectSort), 1u);
  r.U32(4, 77);
  EXPECT_EQ(Set(19, r), -1);
}

// The separation sheet belongs to the second record version; its cycle counts only with the
// sheet on.
TEST_F(LayoutSetTest, SortSeparationSheetFromVersionTwo) {
  struct Case {
    uint32_t version, sheet, cycle;
    int32_t expected;
    uint64_t sheet_after, cycle_after;
  };
  const Case cases[] = {
      {1, 1, 1000, 1, 0, 1},  // version 1 reads neither
      {2, 1, 5, 1, 1, 5},
      {2, 0, 1000, 1, 0, 1},  // no sheet: the cycle is not read
      {2, 1, 1000, -1, 0, 1},  // the sample's cycle runs 1-999
      {2, 7, 5, -1, 0, 1},
  };
  for (const Case& c : cases) {
    Store(kItmId_vdmExtOutput2SeparationSheet, 0);
    Store(kItmId_vdmSeparationSheetCycle, 1);
    SetRecord r(32, c.version);
    r.U32(4, 1).U32(8, c.sheet).U32(12, c.cycle).U32(28, 1);
    EXPECT_EQ(Set(19, r), c.expected) << c.version << " " << c.sheet << " " << c.cycle;
    if (c.expected != 1) continue;
    EXPECT_EQ(Stored(kItmId_vdmExtOutput2SeparationSheet), c.sheet_after);
    EXPECT_EQ(Stored(kItmId_vdmSeparationSheetCycle), c.cycle_after);
  }
}

// ---- Items 20 and 21: staple and punch ----

TEST_F(LayoutSetTest, StapleIsTriedOnBeforeItIsWritten) {
  Store(kItmId_vdmOutputOption2TypeFinMF, 1);
  SetRecord r;
  r.U32(4, kStapleLeftTop).U32(28, 1);
  ASSERT_EQ(Set(20, r), 1);
  EXPECT_EQ(Stored(kItmId_vdmStapleType), kStapleLeftTop);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectStaple), 1u);
}

// Dual stapling makes the rules turn the staple switch off again: the trial refuses it and the
// device mode is left byte for byte as it was.
TEST_F(LayoutSetTest, ARefusedTrialLeavesTheDeviceModeAsItWas) {
  Store(kItmId_vdmOutputOption2TypeFinMF, 1);
  Store(kItmId_vdmFuncSelectStaple, 0);
  SetRecord r;
  r.U32(4, kStapleDual).U32(28, 1);
  const std::vector<uint8_t> before = DevmodeBytes();
  EXPECT_EQ(Set(20, r), -1);
  EXPECT_EQ(DevmodeBytes(), before);
}

TEST_F(LayoutSetTest, AStapleTypeTheModelHidesIsRefused) {
  Store(kItmId_vdmOutputOption2TypeFinMF, 0);  // no finisher: the staple types are hidden
  SetRecord r;
  r.U32(4, kStapleLeftTop).U32(28, 1);
  EXPECT_EQ(Set(20, r), -1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectStaple), 0u);
}

// ---- Item 28: paper rotation ----

TEST_F(LayoutSetTest, PaperRotationWritesByVersionAndMode) {
  struct Case {
    const char* what;
    uint32_t version, rotation, mode, nup_layout, book_layout;
    int32_t expected;
    uint64_t rotation_after, mode_after, nup_after;
  };
  const Case cases[] = {
      {"version 1: the rotation only", 1, 1, 2, 0, 0, 1, 1, 1, 1},
      {"version 2 mode 1: the mode only", 2, 1, 1, 0, 0, 1, 0, 1, 1},
      {"version 2 mode 2: rotation and mode", 2, 1, 2, 0, 0, 1, 1, 2, 1},
      {"version 3 mode 1: the usable layouts", 3, 1, 1, 2, 9, 1, 0, 1, 2},
      {"version 3 mode 0: nothing", 3, 1, 0, 2, 0, 1, 0, 1, 1},
      {"version 0: nothing", 0, 1, 2, 2, 0, 1, 0, 1, 1},
      {"version 3 with a layout the model does not offer", 3, 0, 1, 5, 0, -1, 0, 1, 1},
      {"version 2 with a mode the model does not offer", 2, 0, 3, 0, 0, -1, 0, 1, 1},
      {"version 4", 4, 1, 2, 0, 0, -1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Store(kItmId_vdmExtOutputPaperRotation, 0);
    Store(kItmId_vdmRotationMode, 1);
    Store(kItmId_vdmNupLayout, 1);
    SetRecord r(32, c.version);
    r.U32(4, c.rotation).U32(8, c.mode).U32(12, c.nup_layout).U32(16, c.book_layout);
    EXPECT_EQ(Set(28, r), c.expected) << c.what;
    if (c.expected != 1) continue;
    EXPECT_EQ(Stored(kItmId_vdmExtOutputPaperRotation), c.rotation_after) << c.what;
    EXPECT_EQ(Stored(kItmId_vdmRotationMode), c.mode_after) << c.what;
    EXPECT_EQ(Stored(kItmId_vdmNupLayout), c.nup_after) << c.what;
  }
}

TEST_F(LayoutSetTest, PaperRotationVersionThreeModeZeroChangesNoByte) {
  SetRecord r(32, 3);
  r.U32(4, 1).U32(8, 0).U32(12, 2).U32(16, 2);
  const std::vector<uint8_t> before = DevmodeBytes();
  ASSERT_EQ(Set(28, r), 1);
  EXPECT_EQ(DevmodeBytes(), before);
}

}  // namespace
}  // namespace api_test
