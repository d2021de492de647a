// The capability items that answer one number: the capability tables (ids, refused rows,
// handlers, main fields, levels), the handlers on small models in-process, and the answers
// an application gets through the library's exports on the sample printer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "exclude/api_caps.h"
#include "tests/api/api_fixture.h"
#include "tests/model/mdl_eval_fixture.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/registry.h"

namespace api_test {
namespace {

// ---- The tables ----

constexpr uint32_t kRefused[] = {58, 59, 68};

bool IsRefused(uint32_t id) {
  for (uint32_t r : kRefused) {
    if (r == id) return true;
  }
  return false;
}

std::vector<uint32_t> AllCapsIds() {
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= kApiCapsLowCount; ++id) ids.push_back(id);
  for (uint32_t id = kApiCapsHighFirst; id <= kApiCapsHighLast; ++id) ids.push_back(id);
  ids.push_back(kApiCapsMachineTypeColor);
  return ids;
}

TEST(ApiCapsTablesTest, EveryIdHasItsOwnRowAndOnlyRefusedRowsLackAHandler) {
  for (uint32_t id : AllCapsIds()) {
    const ApiItemRecord* row = ApiCapsTableRow(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(static_cast<uint32_t>(row->id), id);
    EXPECT_EQ(row->version, 1) << id;
    EXPECT_EQ(row->reserved, 0) << id;
    EXPECT_EQ(row->enabled, IsRefused(id) ? 0 : 1) << id;
    EXPECT_EQ(row->caps == nullptr, IsRefused(id)) << id;
    // Capability rows carry no status handlers.
    EXPECT_EQ(row->set, nullptr) << id;
    EXPECT_EQ(row->verify, nullptr) << id;
    EXPECT_EQ(row->get, nullptr) << id;
  }
  for (uint32_t id : {0u, 128u, 200u, 256u, 283u, 512u, 0x30001u, 0x80000001u}) {
    EXPECT_EQ(ApiCapsTableRow(id), nullptr) << id;
  }
}

// Other handlers call these directly, so each row must point at the named function; 1 and 24,
// 50 and 51 share one handler.
TEST(ApiCapsTablesTest, NamedAndSharedHandlers) {
  const struct {
    uint32_t id;
    ApiCapsHandler handler;
  } cases[] = {
      {1, ApiCapsAlwaysOne},           {24, ApiCapsAlwaysOne},
      {50, ApiCapsHardDisk},           {51, ApiCapsHardDisk},
      {13, ApiCapsMaxExtent},          {14, ApiCapsMinExtent},
      {34, ApiCapsHasShiftMargin},     {124, ApiCapsMaxExtentLong},
      {125, ApiCapsMinExtentLong},     {274, ApiCapsTonerSavePlace},
      {2, ApiCapsSourceValues},        {32, ApiCapsWatermarkIds},
      {61, ApiCapsColorModes},         {104, ApiCapsDuplexTypes},
      {266, ApiCapsPrintMacros},       {268, ApiCapsBalanceMacros},
      {275, ApiCapsTonerSaveValues},   {0x30000, ApiCapsMachineTypeColor},
  };
  for (const auto& c : cases) {
    ASSERT_NE(ApiCapsTableRow(c.id), nullptr) << c.id;
    EXPECT_EQ(ApiCapsTableRow(c.id)->caps, c.handler) << c.id;
  }
}

// The dispatcher refuses these ids while their main setting is not shown: a row without the
// right main field would answer for a hidden function.
TEST(ApiCapsTablesTest, MainFieldsOfTheShownTest) {
  const struct {
    uint32_t id;
    uint32_t item;
  } cases[] = {
      {8, kItmId_dmColor},
      {55, kItmId_vdmPlaneUseCMYKCyan},
      {61, kItmId_vdmColorMode},
      {64, kItmId_vdmSaturation},
      {65, kItmId_vdmColorBalanceR},
      {70, kItmId_vdmQualityFuncColorRevision},
      {72, kItmId_vdmExtOutputEMFSpool},
      {75, kItmId_vdmFuncSelectFold},
      {126, kItmId_vdmFunc2SelectFolding},
      {262, kItmId_vdmSaturation},
      {263, kItmId_vdmSaturation},
      {264, kItmId_vdmColorBalanceR},
      {265, kItmId_vdmColorBalanceR},
      {266, kItmId_vdmPrintMacro},
      {267, kItmId_vdmPrintMacro},
      {268, kItmId_vdmBalanceMacro},
      {269, kItmId_vdmBalanceMacro},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApiCapsTableRow(c.id)->mainField, c.item) << c.id;
  }
}

// ---- The level that offers each id ----

// The sample printer in-process, offering level 16, at the level the test asks for.
class ApiCapsLevelTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", u"16", ini.c_str()));
    ASSERT_EQ(ApiCheckApiVersion("Sample"), 16);
  }
  void TearDown() override {
    UseLevel(VRAXAPI_LEVEL_DEFAULT);
    ApiModelContext::TearDown();
  }
  void UseLevel(int32_t level) {
    const VRAXAPI_INIT init{0, level};
    ASSERT_EQ(ApiInit(ctx_, &init), 1);
    ASSERT_EQ(ApiGetLevel(), level);
  }
};

TEST_F(ApiCapsLevelTest, EachIdFirstExistsAtItsLevel) {
  const struct {
    uint32_t first, last;
    int32_t level;
  } ranges[] = {
      {1, 55, 1},     {56, 56, 2},    {57, 57, 4},    {58, 69, 6},    {70, 70, 7},
      {71, 71, 8},    {72, 83, 10},   {84, 86, 11},   {87, 92, 12},   {93, 100, 13},
      {101, 117, 14}, {118, 123, 15}, {124, 127, 16}, {257, 275, 6},  {276, 282, 10},
  };
  for (int32_t level = 0; level <= VRAXAPI_LEVEL_MAX; ++level) {
    UseLevel(level);
    for (const auto& r : ranges) {
      for (uint32_t id = r.first; id <= r.last; ++id) {
        const ApiItemRecord* row = ApiFindCapsItem(id);
        EXPECT_EQ(row != nullptr, level >= r.level) << "id " << id << " at level " << level;
        if (row) {
          EXPECT_EQ(static_cast<uint32_t>(row->id), id);
        }
      }
    }
    // The keyed item exists at every level; ids between the tables at none.
    EXPECT_NE(ApiFindCapsItem(kApiCapsMachineTypeColor), nullptr) << level;
    for (uint32_t id : {0u, 128u, 256u, 283u}) EXPECT_EQ(ApiFindCapsItem(id), nullptr) << id;
  }
}

// ---- Handlers on small models ----

// A context over a model text of a few features, not bound to a printer.
std::unique_ptr<eval_test::ModelContext> Model(std::initializer_list<const char*> lines) {
  return std::make_unique<eval_test::ModelContext>(lines);
}

int32_t Ask(eval_test::ModelContext& m, uint32_t id, void* buffer = nullptr) {
  const ApiItemRecord* row = ApiCapsTableRow(id);
  EXPECT_NE(row, nullptr) << id;
  if (!row || !row->caps) return -2;
  return row->caps(&m.ctx, id, buffer);
}

#define NUMERIC(symbol, numbers) \
  "*OpenUI *" symbol ": Numeric", "*NumericValue: 0 \"" numbers "\"", "*CloseUI: *" symbol

// The adjustment limits are 16-bit fields widened without their sign: -50 reads 65486, and
// 65535 stands for a limit that cannot be read.
TEST(ApiCapsHandlersTest, QualityLimitsAreSixteenBitFields) {
  auto m = Model({NUMERIC("QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS", "2 0 -50 50 1 10"),
                  NUMERIC("QLX_IDC_USER_QUALITY_EDIT_CONTRAST", "2 0 -100 70000 1 10")});
  EXPECT_EQ(Ask(*m, 259), 65486);
  EXPECT_EQ(Ask(*m, 258), 50);
  EXPECT_EQ(Ask(*m, 261), 65436);
  EXPECT_EQ(Ask(*m, 260), 70000 & 0xFFFF);
  // No feature at all (saturation, colour balance), and a brightness of another type.
  for (uint32_t id : {262u, 263u, 264u, 265u}) EXPECT_EQ(Ask(*m, id), 65535) << id;
  auto other = Model({"*OpenUI *QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS: Boolean",
                      "*DefaultQLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS: True",
                      "*CloseUI: *QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS"});
  EXPECT_EQ(Ask(*other, 258), 65535);
  EXPECT_EQ(Ask(*other, 259), 65535);
}

// Lengths are held in 1/1200 inch and answered in tenths of a millimetre, rounded so the
// answer reaches the length; each item looks up only its own feature.
TEST(ApiCapsHandlersTest, LengthLimitsInTenthsOfAMillimetre) {
  auto m = Model({NUMERIC("QLX_IDC_EDIT_EDIT_MARGINODD", "0 0 0 1000 1 10"),
                  NUMERIC("QLX_IDC_EDIT_EDIT_MARGINEVEN", "0 0 1 1200 1 10"),
                  NUMERIC("QLX_IDC_MARGIN_EDIT_SHIFTMARGINY", "0 0 -601 600 1 10")});
  const struct {
    uint32_t id;
    int32_t expected;
  } cases[] = {
      {26, 212},   // 1000 dots: 211 tenths reach only 996
      {27, 0},     {28, 254},  // 1200 dots are exactly an inch
      {29, 1},     // one dot still needs a tenth
      {37, 127},   {38, -128},  // left of the origin keeps its sign
      {35, -1},    {36, -1},    // no horizontal shift feature
      {113, -1},   {114, -1},   {115, -1}, {116, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(*m, c.id), c.expected) << c.id;
  // The image shift is offered on the vertical feature alone.
  EXPECT_EQ(Ask(*m, 34), 1);
  auto x_only = Model({NUMERIC("QLX_IDC_EDIT_EDIT_SHIFTMARGINX", "0 0 0 600 1 10")});
  EXPECT_EQ(Ask(*x_only, 34), 0);
  EXPECT_EQ(Ask(*x_only, 35), 127);
  EXPECT_EQ(Ask(*x_only, 37), -1);
}

TEST(ApiCapsHandlersTest, LimitReadersWriteOnlyWhatIsAsked) {
  auto m = Model({NUMERIC("QLX_IDC_EDIT_EDIT_MARGINODD", "0 0 10 1000 1 10")});
  int32_t min_odd = 7, max_odd = 7, min_even = 7, max_even = 7;
  EXPECT_EQ(ExcGetMarginLimits(&m->ctx, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ExcGetMarginLimits(&m->ctx, &min_odd, &max_odd, nullptr, nullptr), 1);
  EXPECT_EQ(min_odd, 10);
  EXPECT_EQ(max_odd, 1000);
  // The even feature is missing: asked for, it fails the call; not asked for, it is not needed.
  EXPECT_EQ(ExcGetMarginLimits(&m->ctx, &min_odd, &max_odd, &min_even, &max_even), 0);
  EXPECT_EQ(ExcGetMarginLimits(&m->ctx, nullptr, nullptr, &min_even, nullptr), 0);
  EXPECT_EQ(min_even, 7);
  EXPECT_EQ(max_even, 7);
  EXPECT_EQ(ExcGetMarginLimits(&m->ctx, nullptr, &max_odd, nullptr, nullptr), 1);
  EXPECT_EQ(max_odd, 1000);
}

// Scale limits are pairs {H, V}: written only when a buffer is given, answered as V << 16 | H,
// and -1 with nothing written when either feature is missing.
TEST(ApiCapsHandlersTest, ScaleLimitPairs) {
  auto m = Model({NUMERIC("QLX_IDC_PRESET_EDIT_SCALEH", "0 100 25 400 1 10"),
                  NUMERIC("QLX_IDC_PRESET_EDIT_SCALEV", "0 100 50 200 1 10")});
  EXPECT_EQ(Ask(*m, 20), (200 << 16) | 400);
  EXPECT_EQ(Ask(*m, 21), (50 << 16) | 25);
  // An application's buffer need not be aligned.
  uint8_t buffer[9];
  memset(buffer, 0xA5, sizeof buffer);
  EXPECT_EQ(Ask(*m, 20, buffer + 1), (200 << 16) | 400);
  int16_t pair[2];
  memcpy(pair, buffer + 1, sizeof pair);
  EXPECT_EQ(pair[0], 400);
  EXPECT_EQ(pair[1], 200);
  EXPECT_EQ(buffer[0], 0xA5);
  for (size_t i = 5; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xA5) << i;

  auto h_only = Model({NUMERIC("QLX_IDC_PRESET_EDIT_SCALEH", "0 100 25 400 1 10")});
  memset(buffer, 0xA5, sizeof buffer);
  EXPECT_EQ(Ask(*h_only, 20, buffer), -1);
  EXPECT_EQ(Ask(*h_only, 21, buffer), -1);
  for (uint8_t b : buffer) EXPECT_EQ(b, 0xA5);
}

TEST(ApiCapsHandlersTest, CopiesLimitFromTheModelElseTheBuildLimit) {
  auto m = Model({NUMERIC("QLX_IDC_PRESET_EDIT_COPIES", "3 1 1 500 1 10")});
  EXPECT_EQ(Ask(*m, 17), 500);
  EXPECT_EQ(ApiGetMaxCopies(&m->ctx), 500u);
  auto none = Model({});
  EXPECT_EQ(Ask(*none, 17), 999);
}

// Scaling is offered when an available scale type is a scaling one (1-3); -1 when the model
// has no scale-type choice to ask.
TEST(ApiCapsHandlersTest, ScalingFromTheAvailableScaleTypes) {
  auto none_only = Model({"*OpenUI *QLX_IDC_BASIC_CHOICE_SCALETYPE: PickOne",
                          "*QLX_IDC_BASIC_CHOICE_SCALETYPE IDS_SCALETYPE_NONE: \"NONE\"",
                          "*DefaultQLX_IDC_BASIC_CHOICE_SCALETYPE: IDS_SCALETYPE_NONE",
                          "*CloseUI: *QLX_IDC_BASIC_CHOICE_SCALETYPE"});
  EXPECT_EQ(Ask(*none_only, 19), 0);
  auto fit = Model({"*OpenUI *QLX_IDC_BASIC_CHOICE_SCALETYPE: PickOne",
                    "*QLX_IDC_BASIC_CHOICE_SCALETYPE IDS_SCALETYPE_NONE: \"NONE\"",
                    "*QLX_IDC_BASIC_CHOICE_SCALETYPE IDS_SCALETYPE_FIT: \"FIT\"",
                    "*DefaultQLX_IDC_BASIC_CHOICE_SCALETYPE: IDS_SCALETYPE_NONE",
                    "*CloseUI: *QLX_IDC_BASIC_CHOICE_SCALETYPE"});
  EXPECT_EQ(Ask(*fit, 19), 1);
  auto missing = Model({NUMERIC("QLX_IDC_PRESET_EDIT_SCALEH", "0 100 25 400 1 10")});
  EXPECT_EQ(Ask(*missing, 19), -1);
}

// Colour printing needs a colour machine; an administrator's colour lock then leaves it only
// when the locked choice is colour.
TEST(ApiCapsHandlersTest, ColourPrintingFollowsMachineAndLock) {
  const struct {
    uint64_t colorMachine, lockBit, lockedChoice;
    int32_t expected;
  } cases[] = {
      {1, 0, 0, 1}, {1, 1, 2, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 0},
  };
  for (const auto& c : cases) {
    auto m = Model({});
    m->Set(kItmId_vdmMachineTypeColor, c.colorMachine);
    m->Set(kItmId_vdmLock001InfoBitColor, c.lockBit);
    m->Set(kItmId_wdmLock008Info, c.lockedChoice);
    EXPECT_EQ(Ask(*m, 8), c.expected)
        << c.colorMachine << " " << c.lockBit << " " << c.lockedChoice;
    EXPECT_EQ(Ask(*m, kApiCapsMachineTypeColor), static_cast<int32_t>(c.colorMachine));
  }
}

// The duplex lock offers duplex even without the unit; otherwise the unit decides.
TEST(ApiCapsHandlersTest, DuplexFromLockOrUnit) {
  const struct {
    uint64_t lockBit, unit;
    int32_t expected;
  } cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}};
  for (const auto& c : cases) {
    auto m = Model({});
    m->Set(kItmId_vdmLock000InfoBitDuplex, c.lockBit);
    m->Set(kItmId_vdmSourceOptionTypeDuplex, c.unit);
    EXPECT_EQ(Ask(*m, 25), c.expected) << c.lockBit << " " << c.unit;
  }
}

TEST(ApiCapsHandlersTest, InstalledOptionsAndFixedAnswers) {
  auto m = Model({});
  EXPECT_EQ(Ask(*m, 50), 0);
  EXPECT_EQ(Ask(*m, 51), 0);
  m->Set(kItmId_vdmOutputOptionTypeHDD, 1);
  EXPECT_EQ(Ask(*m, 50), 1);
  EXPECT_EQ(Ask(*m, 51), 1);
  EXPECT_EQ(Ask(*m, 1), 1);
  EXPECT_EQ(Ask(*m, 24), 1);
  EXPECT_EQ(Ask(*m, 273), 0);
  // Landscape follows the rotation of the model record.
  EXPECT_EQ(Ask(*m, 9), 1);
  ModelRecord portrait_only = g_EnvModelRecord;
  portrait_only.orientationAngle = 0;
  m->ctx.modelRecord = &portrait_only;
  EXPECT_EQ(Ask(*m, 9), 0);
  m->ctx.modelRecord = nullptr;
}

// Colour matching is refused on systems before NT 5 and on the first Windows 9x release,
// whatever the model offers.
TEST(ApiCapsHandlersTest, ColourMatchingNeedsANewerSystem) {
  auto m = Model({});
  for (uint32_t kind : {kDmOSKindWin95, kDmOSKindNT4}) {
    DmSetVdmOSKind(&m->ctx, kind);
    EXPECT_EQ(Ask(*m, 276), 0) << kind;
  }
}

// ---- Handlers that ask whether a setting is usable ----

// A "has a feature" flag holds while its feature is hidden; a "usable" flag does not.
TEST(ApiCapsHandlersTest, FeatureFlagsTellPresentFromUsable) {
  const std::initializer_list<const char*> features = {
      "*OpenUI *QLX_OptionFinMF: Boolean", "*DefaultQLX_OptionFinMF: False",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_IDC_OTHERS_CHOICE_EXTOUTPUTDIRECTION: Boolean",
      "*DefaultQLX_IDC_OTHERS_CHOICE_EXTOUTPUTDIRECTION: True",
      "*CloseUI: *QLX_IDC_OTHERS_CHOICE_EXTOUTPUTDIRECTION",
      "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: Boolean", "*DefaultQLX_IDC_EDIT_CHOICE_STAMP: True",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP"};
  auto shown = Model(features);
  EXPECT_EQ(Ask(*shown, 42), 1);
  EXPECT_EQ(Ask(*shown, 31), 1);

  std::vector<const char*> lines(features);
  lines.push_back("*Judge 1=FinisherOff: QLX_OptionFinMF == 0");
  lines.push_back("*Exclusive: { QLX_IDC_OTHERS_CHOICE_EXTOUTPUTDIRECTION FinisherOff NULL NULL "
                  "NULL NULL NULL NULL }");
  lines.push_back("*Exclusive: { QLX_IDC_EDIT_CHOICE_STAMP FinisherOff NULL NULL NULL NULL NULL "
                  "NULL }");
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  eval_test::ModelContext hidden(eval_test::WholeText{text});
  EXPECT_EQ(Ask(hidden, 42), 1);
  EXPECT_EQ(Ask(hidden, 31), 0);
  // Neither answers without the feature.
  auto none = Model({});
  EXPECT_EQ(Ask(*none, 42), 0);
  EXPECT_EQ(Ask(*none, 31), 0);
}

TEST(ApiCapsHandlersTest, SeparationCycleIsASignedSixteenBitMaximum) {
  auto usable = Model({"*OpenUI *QLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET: Boolean",
                       "*DefaultQLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET: True",
                       "*CloseUI: *QLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET",
                       NUMERIC("QLX_IDC_FINISH_EDIT_SEPARATIONSHEETCYCLE", "0 1 1 40000 1 10")});
  EXPECT_EQ(Ask(*usable, 76), static_cast<int16_t>(40000));
  auto no_record = Model({"*OpenUI *QLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET: Boolean",
                          "*DefaultQLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET: True",
                          "*CloseUI: *QLX_IDC_FINISH_CHOICE_EXTOUTPUT2SEPARATIONSHEET"});
  EXPECT_EQ(Ask(*no_record, 76), -1);
  auto no_sheet = Model({NUMERIC("QLX_IDC_FINISH_EDIT_SEPARATIONSHEETCYCLE", "0 1 1 99 1 10")});
  EXPECT_EQ(Ask(*no_sheet, 76), 0);
}

TEST(ApiCapsHandlersTest, TextLengthsFromTheStringFeature) {
  auto m = Model({"*OpenUI *QLX_IDC_PRINTTYPE_EDIT_JOBPASSWORD: String", "*StringValue: 8 ASCII",
                  "*CloseUI: *QLX_IDC_PRINTTYPE_EDIT_JOBPASSWORD"});
  EXPECT_EQ(Ask(*m, 83), 8);
  EXPECT_EQ(ApiGetStringLength(&m->ctx, kItmId_vdmJOBPassword), 8);
  // No feature, or one that is not a String feature.
  EXPECT_EQ(Ask(*m, 90), 0);
  EXPECT_EQ(Ask(*m, 91), 0);
  auto numeric = Model({NUMERIC("QLX_IDC_PRINTTYPE_EDIT_JOBPASSWORD", "0 0 0 8 1 1")});
  EXPECT_EQ(Ask(*numeric, 83), 0);
}

// Any one of the five inserted-sheet media types offers the item, the last one included.
TEST(ApiCapsHandlersTest, InsertedSheetMediaTypesAnyOfFive) {
  for (const char* symbol :
       {"QLX_IDC_COVER_CHOICE_COVERMEDIATYPE", "QLX_IDC_BACKCOVER_CHOICE_BACKCOVERMEDIATYPE",
        "QLX_IDC_MARK_CHOICE_MPINPUTMEDIATYPE", "QLX_IDC_CHAPTER_CHOICE_CHAPTERMEDIATYPE",
        "QLX_IDC_REVERSECOVER_CHOICE_REVERSECOVERMEDIATYPE"}) {
    const std::string open = std::string("*OpenUI *") + symbol + ": Boolean";
    const std::string fallback = std::string("*Default") + symbol + ": True";
    const std::string close = std::string("*CloseUI: *") + symbol;
    eval_test::ModelContext m({open.c_str(), fallback.c_str(), close.c_str()});
    EXPECT_EQ(Ask(m, 98), 1) << symbol;
  }
  auto none = Model({});
  EXPECT_EQ(Ask(*none, 98), 0);
}

TEST(ApiCapsHandlersTest, ChapterMaximumOnlyWhileChaptersAreUsable) {
  auto m = Model({"*OpenUI *QLX_IDC_CVRMARK_CHOICE_CHAPTER: Boolean",
                  "*DefaultQLX_IDC_CVRMARK_CHOICE_CHAPTER: True",
                  "*CloseUI: *QLX_IDC_CVRMARK_CHOICE_CHAPTER"});
  m->Set(kItmId_wdmChapterMax, 30);
  EXPECT_EQ(Ask(*m, 99), 1);
  EXPECT_EQ(Ask(*m, 100), 30);
  auto none = Model({});
  none->Set(kItmId_wdmChapterMax, 30);
  EXPECT_EQ(Ask(*none, 99), 0);
  EXPECT_EQ(Ask(*none, 100), 0);
}

// ---- Through the library ----

// The sample printer with a few more features in its model description and the interface
// level it offers, as an administrator's driver files would give them.
class ApiCapsLibraryTest : public ApiLibraryTest {
 protected:
  std::u16string DriverFile(const char16_t* name) const {
    return vrax_test::SampleDriverDirectory() + u"\\" + name;
  }

  // Inserts feature lines before the model's rules and appends tail lines; the compiled cache
  // file is removed so the library reads the text.
  void ExtendModel(const std::vector<std::string>& features,
                   const std::vector<std::string>& tail = {}) {
    const std::string path = machine_.Map(DriverFile(u"QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    std::string lines;
    for (const std::string& line : features) lines += line + "\r\n";
    // Before the first line that starts a rule (the features end there).
    const size_t at = text.find("\n*Judge ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, lines);
    for (const std::string& line : tail) text += line + "\r\n";
    vrax_test::TestMachine::WriteFile(path, text);
    std::remove(machine_.Map(DriverFile(u"QX19M170.BCS").c_str()).c_str());
  }

  // Takes the text out of the model (it must be there).
  void RemoveFromModel(const std::string& lines) {
    const std::string path = machine_.Map(DriverFile(u"QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    const size_t at = text.find(lines);
    ASSERT_NE(at, std::string::npos) << lines;
    text.erase(at, lines.size());
    vrax_test::TestMachine::WriteFile(path, text);
    std::remove(machine_.Map(DriverFile(u"QX19M170.BCS").c_str()).c_str());
  }

  void SetDriverIni(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", key, value,
                                           DriverFile(u"QX19D172.ini").c_str()));
  }

  // A handle at the level: the printer offers 16, the application asks for level.
  VRAXAPI_HANDLE OpenAt(int32_t level) {
    SetDriverIni(u"VRAXAPIVer", u"16");
    VRAXAPI_HANDLE h = Enable();
    EXPECT_NE(h, 0u);
    UseLevel(h, level);
    return h;
  }
  void UseLevel(VRAXAPI_HANDLE h, int32_t level) {
    const VRAXAPI_INIT init{0, level};
    EXPECT_EQ(init_(h, &init), 1);
  }
};

// The sample's brightness and contrast run -50..50.
TEST_F(ApiCapsLibraryTest, BrightnessMinimumComesBackAsItsSixteenBitField) {
  // The contrast without its feature: no limit known.
  RemoveFromModel("*OpenUI *QLX_IDC_USER_QUALITY_EDIT_CONTRAST: Numeric\r\n"
                  "*NumericValue: 0 \"3 0 -50 50 1 10\"\r\n"
                  "*CloseUI: *QLX_IDC_USER_QUALITY_EDIT_CONTRAST\r\n");
  VRAXAPI_HANDLE h = OpenAt(16);
  EXPECT_EQ(getCaps_(h, 259, nullptr), 65486);
  EXPECT_EQ(getCaps_(h, 258, nullptr), 50);
  EXPECT_EQ(getCaps_(h, 62, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 261, nullptr), 65535);
  EXPECT_EQ(getLastError_(h), 0);
  // Below level 6 the adjustment items do not exist.
  UseLevel(h, 5);
  EXPECT_EQ(getCaps_(h, 259, nullptr), 0);
}

TEST_F(ApiCapsLibraryTest, ItemsOfLevelTenAreNotOfferedAtLevelNine) {
  ExtendModel({"*OpenUI *QLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT: Boolean",
               "*DefaultQLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT: False",
               "*CloseUI: *QLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT",
               "*OpenUI *QLX_IDC_PRINTTYPE_EDIT_JOBPASSWORD: String", "*StringValue: 8 ASCII",
               "*CloseUI: *QLX_IDC_PRINTTYPE_EDIT_JOBPASSWORD"});
  VRAXAPI_HANDLE h = OpenAt(10);
  EXPECT_EQ(getCaps_(h, 73, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 74, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 83, nullptr), 8);
  UseLevel(h, 9);
  for (uint32_t id = 72; id <= 83; ++id) EXPECT_EQ(getCaps_(h, id, nullptr), 0) << id;
  // Items of level 8 and below are still there.
  EXPECT_EQ(getCaps_(h, 1, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 17, nullptr), 999);
}

TEST_F(ApiCapsLibraryTest, KeyedItemIsOfferedAtLevelZero) {
  ExtendModel({"*OpenUI *QLX_MachineColor: Boolean", "*DefaultQLX_MachineColor: True",
               "*CloseUI: *QLX_MachineColor"});
  VRAXAPI_HANDLE h = OpenAt(16);
  const int32_t at16 = getCaps_(h, VRAXAPI_CAPS_KEYED, nullptr);
  UseLevel(h, 0);
  EXPECT_EQ(at16, 1);
  EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_KEYED, nullptr), 1);
  // Nothing else exists at level 0.
  EXPECT_EQ(getCaps_(h, 1, nullptr), 0);
  EXPECT_EQ(getCaps_(h, 24, nullptr), 0);
}

// The sample printer as shipped: what its model offers and what it does not.
TEST_F(ApiCapsLibraryTest, FlagsOfTheSamplePrinter) {
  VRAXAPI_HANDLE h = OpenAt(16);
  const struct {
    uint32_t id;
    int32_t expected;
  } cases[] = {
      {1, 1},    {24, 1},   {9, 1},     {17, 999},  {46, 1},  // user id feature
      // Scale 25-400 % (both directions in one number); margins of 0-500/1200 inch (10.6 mm).
      {20, 0x01900190}, {21, 0x00190019}, {26, 106}, {29, 0},
      // Image shifts of 25 mm each way.
      {34, 1},   {35, 250}, {38, -250},
      {113, -1}, {116, -1}, {31, 0},    {42, 0},    {76, 0},  {83, 0},
      // Brightness -50..50 on the user-quality page; saturation and balance are not shown.
      {62, 1},   {258, 50}, {265, 0},
      {58, 0},   {59, 0},   {68, 0},    {273, 0},   {64, 0},   {72, 0},  {126, 0},
      {74, 1},   {95, 1},   {50, 0},    {51, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(getCaps_(h, c.id, nullptr), c.expected) << c.id;
}

// Pairs are written only into a given buffer, 4 bytes for the 16-bit items and 8 for the
// 32-bit ones; the answer does not depend on the buffer.
TEST_F(ApiCapsLibraryTest, PaperExtentPairsWithAndWithoutBuffer) {
  VRAXAPI_HANDLE h = OpenAt(16);
  for (uint32_t id : {13u, 14u}) {
    const int32_t bare = getCaps_(h, id, nullptr);
    uint8_t buffer[12];
    memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(getCaps_(h, id, buffer), bare) << id;
    uint16_t pair[2];
    memcpy(pair, buffer, sizeof pair);
    EXPECT_EQ(static_cast<uint32_t>(bare), (uint32_t{pair[1]} << 16) | pair[0]) << id;
    EXPECT_GT(pair[0], 0) << id;
    for (size_t i = 4; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xA5) << id << " " << i;

    // The 32-bit items give the same paper.
    const uint32_t long_id = id == 13 ? 124 : 125;
    EXPECT_EQ(getCaps_(h, long_id, nullptr), 1);
    memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(getCaps_(h, long_id, buffer), 1);
    int32_t wide[2];
    memcpy(wide, buffer, sizeof wide);
    EXPECT_EQ(wide[0], pair[0]) << long_id;
    EXPECT_EQ(wide[1], pair[1]) << long_id;
    for (size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xA5) << long_id << " " << i;
  }
  int16_t largest[2], smallest[2];
  getCaps_(h, 13, largest);
  getCaps_(h, 14, smallest);
  EXPECT_GE(largest[0], smallest[0]);
  EXPECT_GE(largest[1], smallest[1]);
}

// In a terminal-server session the items of job storage and the companion programs are
// refused, whatever the printer has.
TEST_F(ApiCapsLibraryTest, TerminalServerSessionRefusesStorageItems) {
  ExtendModel({"*OpenUI *QLX_OptionHDD: Boolean", "*DefaultQLX_OptionHDD: True",
               "*CloseUI: *QLX_OptionHDD"});
  // The job-binding application is installed.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\NORVANE\\Toolnest\\Bindery", &key),
            ERROR_SUCCESS);
  const DWORD count = 1;
  RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                 sizeof count);
  RegCloseKey(key);

  VRAXAPI_HANDLE plain = OpenAt(16);
  EXPECT_EQ(getCaps_(plain, 49, nullptr), 1);
  EXPECT_EQ(getCaps_(plain, 50, nullptr), 1);
  EXPECT_EQ(getCaps_(plain, 51, nullptr), 1);
  disable_(plain);

  ASSERT_TRUE(VxpSetMachineValue("TerminalServer", "1"));
  VRAXAPI_HANDLE session = OpenAt(16);
  for (uint32_t id : {49u, 50u, 51u, 52u, 53u, 121u, 122u, 123u}) {
    EXPECT_EQ(getCaps_(session, id, nullptr), 0) << id;
  }
  // Other items still answer.
  EXPECT_EQ(getCaps_(session, 1, nullptr), 1);
}

// An item whose main setting is hidden answers 0 although its handler would offer it.
// (The shown side needs the page tables of the property-sheet engine.)
const std::vector<std::string> kEmfSpool = {
    "*OpenUI *QLX_IDC_OTHERS_CHOICE_EXTOUTPUTEMFSPOOL: Boolean",
    "*DefaultQLX_IDC_OTHERS_CHOICE_EXTOUTPUTEMFSPOOL: True",
    "*CloseUI: *QLX_IDC_OTHERS_CHOICE_EXTOUTPUTEMFSPOOL"};

TEST_F(ApiCapsLibraryTest, HiddenMainSettingRefusesTheItem) {
  // The finisher is not installed, so both hide Judges hold. The image print flag asks only
  // whether the feature exists and has no main-setting test; the EMF spool flag has one.
  std::vector<std::string> features = kEmfSpool;
  for (const char* line : {"*OpenUI *QLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT: Boolean",
                           "*DefaultQLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT: True",
                           "*CloseUI: *QLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT"}) {
    features.push_back(line);
  }
  ExtendModel(features,
              {"*Exclusive: { {QLX_IDC_OTHERS_CHOICE_EXTOUTPUTEMFSPOOL NoFinisher NULL NULL NULL "
               "NULL NULL NULL} }",
               "*Exclusive: { {QLX_IDC_USER_OTHERS_CHOICE_IMAGEPRINT NoFinisher NULL NULL NULL "
               "NULL NULL NULL} }"});
  VRAXAPI_HANDLE h = OpenAt(16);
  EXPECT_EQ(getCaps_(h, 73, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 72, nullptr), 0);
}

TEST_F(ApiCapsLibraryTest, ExtraFunctionBitsOfTheDriverIni) {
  const struct {
    const char16_t* func1;
    int32_t level;
    int32_t bit2, bit200;
  } cases[] = {
      {u"4", 16, 1, 0}, {u"512", 16, 0, 1}, {u"516", 16, 1, 1}, {u"516", 14, 1, 0},
      {u"0", 16, 0, 0},
  };
  for (const auto& c : cases) {
    SetDriverIni(u"VRAXAPIFunc1", c.func1);
    VRAXAPI_HANDLE h = OpenAt(c.level);
    EXPECT_EQ(getCaps_(h, 57, nullptr), c.bit2) << static_cast<int>(c.func1[0]) << " " << c.level;
    EXPECT_EQ(getCaps_(h, 118, nullptr), c.bit200) << c.level;
    disable_(h);
  }
}

}  // namespace
}  // namespace api_test
