// The capability items that answer lists, and the list functions they share: values the
// option rules allow, names found by value in the spooler's lists, labels through value maps,
// the two passes (count, then fill) and the caller's capacity that bounds every fill pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_load.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"
#include "tests/api/api_fixture.h"
#include "vxp/registry.h"

namespace api_test {
namespace {

// ---- Fake listers of the shared functions ----

struct FakeLists {
  std::vector<uint16_t> ids;
  std::vector<std::u16string> names;
  bool idsFail = false;
  bool namesFail = false;
};
FakeLists g_fake;

int32_t FakeIds(DriverContext*, uint16_t* out, uint32_t) {
  if (g_fake.idsFail) return -1;
  if (out) std::memcpy(out, g_fake.ids.data(), g_fake.ids.size() * sizeof(uint16_t));
  return static_cast<int32_t>(g_fake.ids.size());
}

// Writes each name at its stride, cut to the stride (then without a NUL), as a lister may.
int32_t FakeNames(DriverContext*, WCHAR* out, uint32_t stride, uint32_t) {
  if (g_fake.namesFail) return -1;
  if (out) {
    for (size_t i = 0; i < g_fake.names.size(); ++i) {
      const std::u16string& name = g_fake.names[i];
      std::memcpy(out + i * stride, name.data(), std::min<size_t>(name.size(), stride) * 2);
    }
  }
  return static_cast<int32_t>(g_fake.names.size());
}

// The text of an ANSI slot, read no further than the slot.
std::string SlotText(const char* slot, int32_t width) {
  return std::string(slot, strnlen(slot, static_cast<size_t>(width)));
}

// ---- Fixture: the sample printer's model in-process ----

class ApiListsTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    g_fake = FakeLists{};
  }
  void TearDown() override {
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    ApiModelContext::TearDown();
    // Later tests must not find the extended model.
    if (extended_) MdlFreeModelCache();
  }

  std::u16string DriverFile(const char16_t* name) const {
    return vrax_test::SampleDriverDirectory() + u"\\" + name;
  }

  // Inserts feature lines before the model's rules and opens the context again on the new
  // model (the compiled cache file is removed so the text is read).
  void ExtendModel(const std::vector<std::string>& features) {
    const std::string path = machine_.Map(DriverFile(u"QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    std::string lines;
    for (const std::string& line : features) lines += line + "\r\n";
    const size_t at = text.find("\n*Judge ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, lines);
    vrax_test::TestMachine::WriteFile(path, text);
    std::remove(machine_.Map(DriverFile(u"QX19M170.BCS").c_str()).c_str());
    EnvReleaseContext(ctx_);
    EnvPurgeContextCache(1);
    // The process keeps one image per model path, and every test's machine has the same path.
    MdlFreeModelCache();
    extended_ = true;
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagApiHandle);
    ASSERT_NE(ctx_, nullptr);
  }

  void SetFunc1(const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIFunc1", value,
                                           DriverFile(u"QX19D172.ini").c_str()));
  }

  int32_t Ask(uint32_t id, void* buffer = nullptr) {
    const ApiItemRecord* row = ApiCapsTableRow(id);
    EXPECT_NE(row, nullptr) << id;
    if (!row || !row->caps) return -2;
    return row->caps(ctx_, id, buffer);
  }

  // Both passes of a value list into a buffer of exactly the counted size; the fill pass must
  // answer the count.
  std::vector<uint32_t> Values(uint32_t id) {
    const int32_t n = Ask(id);
    EXPECT_GE(n, 0) << id;
    if (n <= 0) return {};
    std::vector<uint32_t> values(static_cast<size_t>(n));
    EXPECT_EQ(Ask(id, values.data()), n) << id;
    return values;
  }

  bool extended_ = false;

  // The same for a name list of slots of width bytes.
  std::vector<std::string> Names(uint32_t id, int32_t width) {
    const int32_t n = Ask(id);
    EXPECT_GE(n, 0) << id;
    if (n <= 0) return {};
    std::vector<char> slots(size_t(n) * size_t(width), 'x');
    EXPECT_EQ(Ask(id, slots.data()), n) << id;
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(SlotText(&slots[size_t(i) * width], width));
    return names;
  }
};

// ---- The control label table ----

TEST(ApiControlLabelTableTest, FiftySevenRowsWithUniqueControls) {
  int32_t rows = 0;
  std::vector<uint16_t> seen;
  for (const ApiControlLabel* row = ApiControlLabelTable; row->control != 0; ++row, ++rows) {
    EXPECT_NE(row->stringId, 0) << row->control;
    // The search stops at the first row of a control: a second row would never be read.
    for (uint16_t control : seen) EXPECT_NE(control, row->control);
    seen.push_back(row->control);
  }
  EXPECT_EQ(rows, 57);
  EXPECT_EQ(ApiControlLabelTable[57].stringId, 0);
}

TEST(ApiControlLabelTableTest, LabelsOfTheQualityRadios) {
  const struct {
    uint16_t control;
    uint16_t stringId;
  } cases[] = {
      {2122, 60401}, {2126, 60402}, {2127, 60403}, {2128, 60404},  // print macros 0-3
      {2131, 60407}, {2132, 60405},                                // balance macros 17, 18
      {2284, 261},   {3228, 13652}, {2672, 92},                    // first, last, shared text
      {0, 0},        {2123, 0},     {0xFFFF, 0},                   // none: no label
  };
  for (const auto& c : cases) EXPECT_EQ(ApiFindControlLabel(c.control), c.stringId) << c.control;
}

// ---- Names of rule values ----

// The sample's rules allow paper source 2 (tray 3), which its bin list does not hold: that
// value is named "unknown", the others by the bin at the same position as their id.
TEST_F(ApiListsTest, PaperSourceTheBinsLackIsNamedUnknown) {
  const std::vector<uint32_t> sources = Values(kApiCapsPaperSources);
  ASSERT_EQ(sources, (std::vector<uint32_t>{7, 1, 3, 2}));
  EXPECT_EQ(Names(3, kApiNameSlotShort),
            (std::vector<std::string>{"Auto Select", "Tray 1", "Tray 2", "Unknown"}));
}

TEST_F(ApiListsTest, RuleValueNamesFoundByValueNotByPosition) {
  g_fake.ids = {3, 7, 1};
  g_fake.names = {u"Lower", u"Auto", u"Upper"};
  char slots[4][64];
  std::memset(slots, 'x', sizeof slots);
  EXPECT_EQ(ApiListRuleValueNames(ctx_, &slots[0][0], kItmId_dmDefaultSource, 64, FakeIds,
                                  FakeNames),
            4);
  EXPECT_STREQ(slots[0], "Auto");
  EXPECT_STREQ(slots[1], "Upper");
  EXPECT_STREQ(slots[2], "Lower");
  EXPECT_STREQ(slots[3], "Unknown");
}

// Without ids, with lists of different lengths or a failing lister there are no names; the
// count pass asks no lister.
TEST_F(ApiListsTest, RuleValueNamesNeedMatchingLists) {
  const struct {
    const char* what;
    std::vector<uint16_t> ids;
    std::vector<std::u16string> names;
    bool idsFail, namesFail;
  } cases[] = {
      {"no bins at all", {}, {}, false, false},
      {"one name short", {7, 1}, {u"Auto"}, false, false},
      {"ids fail", {7}, {u"Auto"}, true, false},
      {"names fail", {7}, {u"Auto"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_fake = FakeLists{c.ids, c.names, c.idsFail, c.namesFail};
    char slots[4][24];
    std::memset(slots, 'x', sizeof slots);
    EXPECT_EQ(ApiListRuleValueNames(ctx_, nullptr, kItmId_dmDefaultSource, 24, FakeIds,
                                    FakeNames),
              4);
    EXPECT_EQ(ApiListRuleValueNames(ctx_, &slots[0][0], kItmId_dmDefaultSource, 24, FakeIds,
                                    FakeNames),
              -1);
  }
  // An item the rules allow nothing for has no names, in either pass.
  g_fake = FakeLists{{7}, {u"Auto"}};
  EXPECT_EQ(ApiListRuleValues(ctx_, nullptr, kItmId_vdmStapleType), 0);
  EXPECT_EQ(ApiListRuleValueNames(ctx_, nullptr, kItmId_vdmStapleType, 24, FakeIds, FakeNames),
            -1);
}

// A name that does not fit its slot with its NUL fails the list; the names before it are in
// place, the slots after it untouched.
TEST_F(ApiListsTest, ConvertNameListStopsAtTheFirstNameThatDoesNotFit) {
  g_fake.names = {std::u16string(23, u'a'), std::u16string(24, u'b'), u"c"};
  char slots[3][24];
  std::memset(slots, 'x', sizeof slots);
  EXPECT_EQ(ApiConvertNameList(ctx_, nullptr, 24, 0, FakeNames), 3);
  EXPECT_EQ(ApiConvertNameList(ctx_, &slots[0][0], 24, 0, FakeNames), -1);
  EXPECT_EQ(std::string(slots[0]), std::string(23, 'a'));
  EXPECT_EQ(slots[1][23], '\0');
  EXPECT_EQ(slots[2][0], 'x');
  g_fake.namesFail = true;
  EXPECT_EQ(ApiConvertNameList(ctx_, nullptr, 24, 0, FakeNames), -1);
}

TEST_F(ApiListsTest, WidenIdListZeroExtends) {
  g_fake.ids = {0xFFFF, 1, 0x8000};
  uint32_t out[3] = {};
  EXPECT_EQ(ApiWidenIdList(ctx_, nullptr, 0, FakeIds), 3);
  EXPECT_EQ(ApiWidenIdList(ctx_, out, 0, FakeIds), 3);
  EXPECT_EQ(out[0], 0xFFFFu);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[2], 0x8000u);
  g_fake.idsFail = true;
  EXPECT_EQ(ApiWidenIdList(ctx_, out, 0, FakeIds), -1);
}

// ---- Labels through value maps ----

constexpr const char* kPrintMacros[] = {
    "*OpenUI *QLX_RADIOLIST_3: PickOne",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_STANDARD: \"STD\"",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_FINE: \"FINE\"",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_DRAFT: \"DRAFT\"",
    "*DefaultQLX_RADIOLIST_3: IDC_PRINTMACRO_STANDARD",
    "*CloseUI: *QLX_RADIOLIST_3",
};

// Mode 0 names each available value by the label of the control its map entry gives; mode 1
// takes the shown value as the string id (these controls are no strings: empty names). Any
// other mode fails.
TEST_F(ApiListsTest, OptionLabelsThroughTheValueMap) {
  ExtendModel(std::vector<std::string>(std::begin(kPrintMacros), std::end(kPrintMacros)));
  char slots[3][64];
  std::memset(slots, 'x', sizeof slots);
  EXPECT_EQ(ApiListOptionLabels(ctx_, nullptr, kItmId_vdmPrintMacro, 64, 0), 3);
  EXPECT_EQ(ApiListOptionLabels(ctx_, &slots[0][0], kItmId_vdmPrintMacro, 64, 0), 3);
  EXPECT_STREQ(slots[0], "Standard");  // 0 -> 2122
  EXPECT_STREQ(slots[1], "Photo");     // 1 -> 2126
  EXPECT_STREQ(slots[2], "Text");      // 17 -> 2481
  std::memset(slots, 'x', sizeof slots);
  EXPECT_EQ(ApiListOptionLabels(ctx_, &slots[0][0], kItmId_vdmPrintMacro, 64, 1), 3);
  for (const auto& slot : slots) EXPECT_EQ(slot[0], '\0');
  EXPECT_EQ(ApiListOptionLabels(ctx_, nullptr, kItmId_vdmPrintMacro, 64, 2), -1);
  EXPECT_EQ(ApiListOptionLabels(ctx_, &slots[0][0], kItmId_vdmPrintMacro, 64, 2), -1);
}

// A value whose map entry names a control without a label keeps the caller's bytes.
TEST_F(ApiListsTest, OptionLabelsLeaveUnlabelledSlotsAlone) {
  const int32_t n = ApiListOptionLabels(ctx_, nullptr, kItmId_vdmStapleType, 64, 0);
  ASSERT_GT(n, 0);
  std::vector<char> slots(size_t(n) * 64, 'x');
  EXPECT_EQ(ApiListOptionLabels(ctx_, slots.data(), kItmId_vdmStapleType, 64, 0), n);
  for (char c : slots) EXPECT_EQ(c, 'x');
  // No such feature: the option list's -1 is passed on.
  EXPECT_EQ(ApiListOptionLabels(ctx_, nullptr, kItmId_vdmPrintMacro, 64, 0), -1);
}

}  // namespace
}  // namespace api_test
