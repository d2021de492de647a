// The colour and quality set handlers: on small models for the value rules (signed colour
// values, the per-object variants, the colour-mode list, the user macro entries), and on a
// handle of the sample printer for the resolution list, the codes the handlers record and a
// whole set through the SetStatus core.
#include "exclude/api_set_color.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "exclude/api_caps.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"
#include "exclude/api_verify.h"
#include "tests/api/api_set_fixture.h"
#include "tests/model/mdl_eval_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

#define K(field) kItmId_##field

#define NUMERIC(symbol, numbers) \
  "*OpenUI *" symbol ": Numeric", "*NumericValue: 0 \"" numbers "\"", "*CloseUI: *" symbol

SetRecord ColorRecord(int16_t value) {
  SetRecord record(32, 1);
  record.bytes[8] = static_cast<uint8_t>(value & 0xFF);
  record.bytes[9] = static_cast<uint8_t>((value >> 8) & 0xFF);
  return record;
}

int32_t Signed(uint64_t stored) { return static_cast<int32_t>(static_cast<uint32_t>(stored)); }

// Brightness and contrast -50..50, three colour modes, a numeric user macro 0..200 (so that
// the value check lets values below 32 through to the handler's own rule).
class ApiSetColorModelTest : public ::testing::Test {
 protected:
  ApiSetColorModelTest()
      : m_({NUMERIC("QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS", "2 0 -50 50 1 10"),
            NUMERIC("QLX_IDC_USER_QUALITY_EDIT_CONTRAST", "2 0 -50 50 1 10"),
            NUMERIC("QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE", "2 32 0 200 1 10"),
            "*OpenUI *QLX_ColorMode: PickOne", "*QLX_ColorMode IDS_COLORMODE_0: \"0\"",
            "*QLX_ColorMode IDS_COLORMODE_1: \"1\"", "*QLX_ColorMode IDS_COLORMODE_2: \"2\"",
            "*DefaultQLX_ColorMode: IDS_COLORMODE_0", "*CloseUI: *QLX_ColorMode"}) {}

  std::vector<uint8_t> Settings() const {
    return std::vector<uint8_t>(m_.ctx.settings, m_.ctx.settings + kDmSettingsSize);
  }
  int32_t Set(ApiSetHandler handler, uint32_t id, SetRecord& record) {
    return handler(&m_.ctx, id, record.data(), nullptr, 0);
  }

  eval_test::ModelContext m_;
};

TEST_F(ApiSetColorModelTest, MinusTenBrightnessStaysSigned) {
  m_.Set(K(vdmAdjustMode), 0);
  SetRecord record = ColorRecord(-10);
  ASSERT_EQ(Set(ApiSetColorValue, 40, record), 1);
  EXPECT_EQ(Signed(m_.Get(K(vdmBrightness))), -10);
  EXPECT_EQ(ApiVerifyColor(&m_.ctx, 40, record.data(), nullptr, 0), 1);
  // The bounds are the model's, with their signs.
  for (int16_t out : {int16_t{51}, int16_t{-51}, int16_t{246}}) {
    const std::vector<uint8_t> before = Settings();
    SetRecord refused = ColorRecord(out);
    EXPECT_EQ(Set(ApiSetColorValue, 40, refused), -1) << out;
    EXPECT_EQ(Settings(), before) << out;
  }
}

// Per object a value goes to the object's variant and nowhere else; the value check still
// asks the colour setting itself.
TEST_F(ApiSetColorModelTest, AdjustPerObjectWritesOnlyTheVariant) {
  const struct {
    uint32_t adjust_mode;
    uint32_t object;
    uint32_t written;
  } cases[] = {
      {1, 2, K(wdmBrightnessImage)}, {1, 1, K(wdmBrightnessLine)}, {1, 0, K(wdmBrightnessText)},
      {1, 5, K(vdmBrightness)},  // no such object: the setting itself
      {0, 2, K(vdmBrightness)},
  };
  for (const auto& c : cases) {
    m_.Set(K(vdmAdjustMode), c.adjust_mode);
    m_.Set(K(vdmAdjustObject), c.object);
    for (uint32_t item :
         {K(vdmBrightness), K(wdmBrightnessText), K(wdmBrightnessLine), K(wdmBrightnessImage)}) {
      m_.Set(item, 3);
    }
    const std::vector<uint8_t> before = Settings();
    SetRecord record = ColorRecord(-7);
    ASSERT_EQ(Set(ApiSetColorValue, 40, record), 1) << c.object;
    EXPECT_EQ(Signed(m_.Get(c.written)), -7) << c.object;
    EXPECT_EQ(ApiVerifyColor(&m_.ctx, 40, record.data(), nullptr, 0), 1) << c.object;
    // Put the one written field back: nothing else may differ.
    m_.Set(c.written, 3);
    EXPECT_EQ(Settings(), before) << c.object;
    // The variant has no feature of its own; the range is the setting's.
    SetRecord out = ColorRecord(60);
    EXPECT_EQ(Set(ApiSetColorValue, 40, out), -1) << c.object;
  }
}

TEST_F(ApiSetColorModelTest, ColorModeOfferedWrittenToTheObject) {
  m_.Set(K(vdmAdjustMode), 1);
  m_.Set(K(vdmAdjustObject), 1);
  SetRecord record = ColorRecord(2);
  ASSERT_EQ(Set(ApiSetColorMode, 39, record), 1);
  EXPECT_EQ(m_.Get(K(wdmColorModeLine)), 2u);
  SetRecord not_offered = ColorRecord(3);
  EXPECT_EQ(Set(ApiSetColorMode, 39, not_offered), -1);
}

TEST_F(ApiSetColorModelTest, TonerPlanesAllOffAreRefused) {
  SetRecord record(32, 1);
  const std::vector<uint8_t> before = Settings();
  EXPECT_EQ(Set(ApiSetTonerPlanes, 35, record), -1);
  EXPECT_EQ(Settings(), before);
}

// A user macro v names quality entry v - 32; below 32 there is no entry to load. The macro
// choice is shown (a page holds its control), so only the handler's own rule refuses.
TEST_F(ApiSetColorModelTest, UserMacroBelowThirtyTwoIsRefused) {
  ControlDesc control{};
  control.uiNumber = static_cast<int16_t>(eval_test::UiOf("QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE"));
  PageDesc page{};
  page.dialogId = 1006;
  page.controls = &control;
  page.controlCount = 1;
  PageTable table{1, &page};
  m_.ctx.pageTable = &table;
  ASSERT_EQ(ApiIsItemShown(&m_.ctx, K(vdmUserPrintMacro)), 1);
  m_.Set(K(vdmUseUserMacro), 0);
  m_.Set(K(vdmUserPrintMacro), 160);
  for (uint32_t user : {0u, 20u, 31u}) {
    ASSERT_EQ(ApiIsValueAccepted(&m_.ctx, K(vdmUserPrintMacro), user), 1) << user;
    SetRecord record(32, 1);
    record.U32(12, user).U32(28, 1);
    const std::vector<uint8_t> before = Settings();
    EXPECT_EQ(Set(ApiSetMacros, 262, record), -1) << user;
    EXPECT_EQ(Settings(), before) << user;
  }
  // From 32 on a macro names an entry (this context has no stored qualities to load).
  SetRecord record(32, 1);
  record.U32(12, 40).U32(28, 1);
  EXPECT_EQ(Set(ApiSetMacros, 262, record), 1);
  EXPECT_EQ(m_.Get(K(vdmUserPrintMacro)), 40u);
  EXPECT_EQ(m_.Get(K(vdmUseUserMacro)), 1u);
  m_.ctx.pageTable = nullptr;
}

// The colour-matching items need the switch in the state each asks for; here no capability
// answers either, so every one is refused without a write.
TEST_F(ApiSetColorModelTest, MatchingItemsWithoutTheirCapabilityAreRefused) {
  for (uint32_t on : {0u, 1u}) {
    m_.Set(K(vdmColorMatching), on);
    const std::vector<uint8_t> before = Settings();
    SetRecord type(32, 1);
    EXPECT_EQ(Set(ApiSetIcmType, 266, type), -1);
    SetRecord value = ColorRecord(1);
    EXPECT_EQ(Set(ApiSetColorValue, 267, value), -1);
    EXPECT_EQ(Set(ApiSetColorValue, 269, value), -1);
    EXPECT_EQ(Settings(), before);
  }
}

// ---- On a handle of the sample printer ----

class ApiSetColorHandleTest : public ApiSetHandleTest {};

// The sample printer lists 600 and 1200 dpi: the value names a row of the resolution table.
TEST_F(ApiSetColorHandleTest, ResolutionListByRowOfTheTable) {
  ASSERT_EQ(ApiGetResolutionKind(ctx_), 0);
  const struct {
    uint32_t row;
    int32_t answer;
    uint32_t dpi;        // the resolution afterwards (0: unchanged)
    int32_t last_error;  // 7: nothing of its own recorded
  } cases[] = {
      {4, 1, 1200, 7},       {3, 1, 600, 7}, {7, -1, 0, 100},  // no such row
      {0, -1, 0, 100},       {2, -1, 0, 7},  // 400 dpi: a row, but the model does not offer it
      {0x10004, 1, 1200, 7},                 // only the low 16 bits name the row
  };
  for (const auto& c : cases) {
    PresetLastError(7);
    const uint64_t before = Stored(K(vdmDstResolutionW));
    SetRecord record;
    record.U32(4, c.row);
    EXPECT_EQ(ApiSetResolution(ctx_, 34, record.data(), nullptr, 0), c.answer) << c.row;
    EXPECT_EQ(Stored(K(vdmDstResolutionW)), c.dpi ? c.dpi : before) << c.row;
    EXPECT_EQ(LastError(), c.last_error) << c.row;
  }
}

// A whole set through the core: the handler, the dependent changes and the verify.
TEST_F(ApiSetColorHandleTest, ResolutionThroughTheSetCore) {
  SetRecord record;
  record.U32(4, 4);
  EXPECT_EQ(ApiSetStatusItem(ctx_, 34, record.data(), nullptr, 0), 0);
  EXPECT_EQ(Stored(K(vdmDstResolutionW)), 1200u);
  SetRecord read;
  EXPECT_EQ(ApiGetStatusItem(ctx_, 34, read.data(), 1), 32);
  EXPECT_EQ(read.ReadU32(4), 4u);
}

// The sample printer shows no toner-save choice on any page: nothing to set.
TEST_F(ApiSetColorHandleTest, TonerSaveWithoutItsChoiceIsRefused) {
  ASSERT_EQ(ApiCapsTonerSavePlace(ctx_, kApiCapsTonerSavePlace, nullptr), 0);
  const std::vector<uint8_t> before = Devmode();
  SetRecord record;
  record.U32(4, 1).U32(28, 0);  // even switching off
  EXPECT_EQ(ApiSetTonerSave(ctx_, 264, record.data(), nullptr, 0), -1);
  EXPECT_EQ(Devmode(), before);
}

// ---- On the sample printer with colour features added to its model ----

// The handle is opened on the sample printer after colour features are added to its model:
// brightness -50..50, user macros (a switch and numbers 0-200),
// colour modes 0 and 1.
// The cached model and contexts are dropped before and after, so no other test sees them.
class ApiSetColorPrinterTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string model = vrax_test::SampleDriverDirectory() + u"\\QX19M170.VMD";
    const std::string path = machine_.Map(model.c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    const size_t at = text.find("\n*Judge ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1,
                "*OpenUI *QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS: Numeric\r\n"
                "*NumericValue: 0 \"2 0 -50 50 1 10\"\r\n"
                "*CloseUI: *QLX_IDC_USER_QUALITY_EDIT_BRIGHTNESS\r\n"
                "*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_USER: Boolean\r\n"
                "*DefaultQLX_IDC_PRINTQUALITY_CHOICE_USER: False\r\n"
                "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_USER\r\n"
                "*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE: Numeric\r\n"
                "*NumericValue: 0 \"2 32 0 200 1 10\"\r\n"
                "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE\r\n"
                "*OpenUI *QLX_ColorMode: PickOne\r\n"
                "*QLX_ColorMode IDS_COLORMODE_0: \"0\"\r\n"
                "*QLX_ColorMode IDS_COLORMODE_1: \"1\"\r\n"
                "*DefaultQLX_ColorMode: IDS_COLORMODE_0\r\n"
                "*CloseUI: *QLX_ColorMode\r\n");
    vrax_test::TestMachine::WriteFile(path, text);
    const std::u16string bcs = vrax_test::SampleDriverDirectory() + u"\\QX19M170.BCS";
    std::remove(machine_.Map(bcs.c_str()).c_str());
    EnvPurgeContextCache(1);
    MdlFreeModelCache();
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
  }
  void TearDown() override {
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    EnvPurgeContextCache(1);
    MdlFreeModelCache();
    SamplePrinterTest::TearDown();
  }

  uint64_t Stored(uint32_t item) const { return ItmGetValue(ctx_, item, nullptr); }
  void Store(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  // "VRAXAPIFunc1" of the driver ini: bit 1 lets the colour-mode list offer 255.
  void SetFunc1(const char16_t* value) {
    const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIFunc1", value, ini.c_str()));
  }
  int32_t LastError() const { return ApiStateOf(ctx_)->lastError; }

  uint32_t handle_ = 0;
  DriverContext* ctx_ = nullptr;
};

// A negative brightness through the whole set and back through a read.
TEST_F(ApiSetColorPrinterTest, MinusTenBrightnessThroughTheCores) {
  // With user macros offered the colour items need user macro 160.
  Store(K(vdmUseUserMacro), 1);
  Store(K(vdmUserPrintMacro), 160);
  Store(K(vdmAdjustMode), 0);
  SetRecord record = ColorRecord(-10);
  ASSERT_EQ(ApiSetStatusItem(ctx_, 40, record.data(), nullptr, 0), 0) << LastError();
  EXPECT_EQ(Signed(Stored(K(vdmBrightness))), -10);
  SetRecord read(32, 1);
  ASSERT_EQ(ApiGetStatusItem(ctx_, 40, read.data(), 1), 32);
  EXPECT_EQ(static_cast<int16_t>(read.bytes[8] | read.bytes[9] << 8), -10);
  // Out of the model's range: refused, nothing changed.
  const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + DmGetDevmodeSize());
  SetRecord out = ColorRecord(-60);
  EXPECT_EQ(ApiSetStatusItem(ctx_, 40, out.data(), nullptr, 0), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetDevmodeSize()), before);
}

// User macro 160 keeps the current settings (quality entry 128) and selects 160; another
// macro loads its entry, when the macro choice is shown.
TEST_F(ApiSetColorPrinterTest, UserMacros) {
  Store(K(vdmUseUserMacro), 0);
  SetRecord keep(32, 1);
  keep.U32(12, 160).U32(28, 1);
  ASSERT_EQ(ApiSetMacros(ctx_, 262, keep.data(), nullptr, 0), 1);
  EXPECT_EQ(Stored(K(vdmUseUserMacro)), 1u);
  EXPECT_EQ(Stored(K(vdmUserPrintMacro)), 160u);
  EXPECT_EQ(ApiVerifyMacros(ctx_, 262, keep.data(), nullptr, 0), 1);

  SetRecord entry(32, 1);
  entry.U32(12, 40).U32(28, 1);
  const int32_t answer = ApiSetMacros(ctx_, 262, entry.data(), nullptr, 0);
  if (ApiIsItemShown(ctx_, K(vdmUserPrintMacro))) {
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Stored(K(vdmUserPrintMacro)), 40u);
  } else {
    // The sample printer's pages have no control for the macro choice.
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(Stored(K(vdmUserPrintMacro)), 160u);
  }
  // Below 32 no entry exists, shown or not.
  SetRecord low(32, 1);
  low.U32(12, 31).U32(28, 1);
  EXPECT_EQ(ApiSetMacros(ctx_, 262, low.data(), nullptr, 0), -1);

  // Switching user macros off writes the switch and the print macro (the sample has print
  // macros, no balance macros); a print macro the model does not offer is refused.
  SetRecord wrong(32, 1);
  wrong.U32(4, 5).U32(8, 32).U32(28, 0);
  EXPECT_EQ(ApiSetMacros(ctx_, 262, wrong.data(), nullptr, 0), -1);
  EXPECT_NE(Stored(K(vdmUseUserMacro)), 0u);
  SetRecord off(32, 1);
  off.U32(4, 17).U32(8, 32).U32(28, 0);
  ASSERT_EQ(ApiSetMacros(ctx_, 262, off.data(), nullptr, 0), 1);
  EXPECT_EQ(Stored(K(vdmUseUserMacro)), 0u);
  EXPECT_EQ(Stored(K(vdmPrintMacro)), 17u);
  EXPECT_EQ(ApiVerifyMacros(ctx_, 262, off.data(), nullptr, 0), 1);
}

// The value check lets 255 through whatever the model says: the colour-mode list decides, and
// per object only images may have it.
TEST_F(ApiSetColorPrinterTest, ColorModeAutoNeedsTheListAndTheImageObject) {
  ApiReopenedPrinter printer(ctx_);  // the list reads the driver ini through the printer
  ASSERT_TRUE(printer.ok());
  if (ApiCapsColorModes(ctx_, 61, nullptr) <= 0) {
    FAIL() << "needs the colour-mode list (capability 61)";
  }
  SetRecord record = ColorRecord(255);
  Store(K(vdmAdjustMode), 1);
  Store(K(vdmAdjustObject), 2);
  SetFunc1(u"0");
  EXPECT_EQ(ApiSetColorMode(ctx_, 39, record.data(), nullptr, 0), -1) << "255 not listed";
  SetFunc1(u"2");
  Store(K(vdmAdjustObject), 0);
  EXPECT_EQ(ApiSetColorMode(ctx_, 39, record.data(), nullptr, 0), -1) << "text object";
  EXPECT_EQ(Stored(K(wdmColorModeText)), 0u);
  Store(K(vdmAdjustObject), 2);
  EXPECT_EQ(ApiSetColorMode(ctx_, 39, record.data(), nullptr, 0), 1);
  EXPECT_EQ(Stored(K(wdmColorModeImage)), 255u);
  Store(K(vdmAdjustMode), 0);
  EXPECT_EQ(ApiSetColorMode(ctx_, 39, record.data(), nullptr, 0), 1);
  EXPECT_EQ(Stored(K(vdmColorMode)), 255u);
}

}  // namespace
}  // namespace api_test
