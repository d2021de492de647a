// The capability items that answer lists, and the list functions they share: values the
// option rules allow, names found by value in the spooler's lists, labels through value maps,
// the two passes (count, then fill) and the caller's capacity that bounds every fill pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_zcom.h"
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
    std::string lines;
    for (const std::string& line : features) lines += line + "\r\n";
    EditModel("\n*Judge ", "\n" + lines + "*Judge ");
  }

  // Replaces the first `from` of the model text with `to` and opens the context again.
  void EditModel(const std::string& from, const std::string& to) {
    const std::string path = machine_.Map(DriverFile(u"QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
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

// Mode 0 names each available value by the label of the control its map entry gives; mode 1
// takes the shown value as the string id (these controls are no strings: empty names). Any
// other mode fails. The sample's print-quality radios offer seven macros.
TEST_F(ApiListsTest, OptionLabelsThroughTheValueMap) {
  const int32_t n = ApiListOptionLabels(ctx_, nullptr, kItmId_vdmPrintMacro, 64, 0);
  ASSERT_EQ(n, 7);
  std::vector<ItmOptionValue> values(7);
  ASSERT_EQ(ItmListAvailableOptionsN(ctx_, values.data(), 7, kItmId_vdmPrintMacro), 7);
  std::vector<char> slots(size_t(n) * 64, 'x');
  EXPECT_EQ(ApiListOptionLabels(ctx_, slots.data(), kItmId_vdmPrintMacro, 64, 0), n);
  // Each value is named by the label of the control its map entry gives (1 -> 2126 "Photo").
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {0, "Standard"}, {1, "Photo"},    {17, "Text"}, {2, "Presentation"},
      {3, "Graphics"}, {20, "Custom"}, {64, "CAD"}};
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(values[size_t(i)], expected[size_t(i)].first) << i;
    EXPECT_EQ(SlotText(&slots[size_t(i) * 64], 64), expected[size_t(i)].second) << i;
  }
  std::fill(slots.begin(), slots.end(), 'x');
  EXPECT_EQ(ApiListOptionLabels(ctx_, slots.data(), kItmId_vdmPrintMacro, 64, 1), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(slots[size_t(i) * 64], '\0') << i;
  EXPECT_EQ(ApiListOptionLabels(ctx_, nullptr, kItmId_vdmPrintMacro, 64, 2), -1);
  EXPECT_EQ(ApiListOptionLabels(ctx_, slots.data(), kItmId_vdmPrintMacro, 64, 2), -1);
}

// A value whose map entry names a control without a label keeps the caller's bytes.
TEST_F(ApiListsTest, OptionLabelsLeaveUnlabelledSlotsAlone) {
  const int32_t n = ApiListOptionLabels(ctx_, nullptr, kItmId_vdmStapleType, 64, 0);
  ASSERT_GT(n, 0);
  std::vector<char> slots(size_t(n) * 64, 'x');
  EXPECT_EQ(ApiListOptionLabels(ctx_, slots.data(), kItmId_vdmStapleType, 64, 0), n);
  for (char c : slots) EXPECT_EQ(c, 'x');
  // No such feature: the option list's -1 is passed on.
  EXPECT_EQ(ApiListOptionLabels(ctx_, nullptr, kItmId_vdmBalanceMacro, 64, 0), -1);
}

// ---- Value lists of the sample printer ----

// The output trays: a leading 0 (the printer's choice), then the trays the rules allow; a
// single tray is no choice and is not offered.
TEST_F(ApiListsTest, OutputTraysLeadWithZeroAndOfferNoSingleTray) {
  const struct {
    const char* what;
    uint32_t option;  // an installed finisher, 0 for none
    std::vector<uint32_t> expected;
  } cases[] = {
      {"no finisher: the manual tray alone", 0, {0}},
      {"a finisher with one tray", kItmId_vdmOutputOptionTypeFinBF, {0}},
      {"a finisher with two trays", kItmId_vdmOutputOption2TypeFin100, {0, 44, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t option : {kItmId_vdmOutputOptionTypeFinBF, kItmId_vdmOutputOption2TypeFin100})
      ItmSetValue(ctx_, option, option == c.option ? 1 : 0);
    EXPECT_EQ(Values(6), c.expected);
  }
}

TEST_F(ApiListsTest, PapersTheirNamesAndSizesPairUp) {
  const std::vector<uint32_t> papers = Values(10);
  const std::vector<std::string> names = Names(11, kApiNameSlot);
  ASSERT_FALSE(papers.empty());
  ASSERT_EQ(names.size(), papers.size());
  const int32_t n = Ask(12);
  ASSERT_EQ(n, static_cast<int32_t>(papers.size()));
  std::vector<int32_t> sizes(size_t(n) * 2);
  EXPECT_EQ(Ask(12, sizes.data()), n);
  for (size_t i = 0; i < papers.size(); ++i) {
    EXPECT_FALSE(names[i].empty()) << papers[i];
    EXPECT_GT(sizes[2 * i], 0) << papers[i];
    if (papers[i] == 9) {  // A4
      EXPECT_EQ(names[i], "A4");
      EXPECT_EQ(sizes[2 * i], 2100);
      EXPECT_EQ(sizes[2 * i + 1], 2970);
    }
  }
}

// An application's buffer need not be aligned; nothing is written before or after it.
TEST_F(ApiListsTest, ValueListsIntoAnUnalignedBuffer) {
  const std::vector<uint32_t> sources = Values(kApiCapsPaperSources);
  std::vector<uint8_t> bytes(sources.size() * 4 + 2, 0xA5);
  EXPECT_EQ(Ask(kApiCapsPaperSources, bytes.data() + 1), static_cast<int32_t>(sources.size()));
  EXPECT_EQ(std::memcmp(bytes.data() + 1, sources.data(), sources.size() * 4), 0);
  EXPECT_EQ(bytes.front(), 0xA5);
  EXPECT_EQ(bytes.back(), 0xA5);
}

// Emulations fail when the model offers no choice (the sample has none); print areas and
// print methods are the sample's two each, the methods after refreshing the two companion
// bytes, which keep their new values.
TEST_F(ApiListsTest, OptionListsWithoutAChoice) {
  EXPECT_EQ(Ask(45), -1);
  EXPECT_EQ(Values(47).size(), 2u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\NORVANE\\Toolnest\\Preview", &key),
            ERROR_SUCCESS);
  const DWORD version = 3;
  RegSetValueExW(key, u"VERSION", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                 sizeof version);
  RegCloseKey(key);
  DmSetVdmJBInstalled(ctx_, 1);
  DmSetVdmPLInstalled(ctx_, 0);
  EXPECT_EQ(Ask(18), 2);  // normal and locked
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmJBInstalled, nullptr), 0u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmPLInstalled, nullptr), 1u);
}

TEST_F(ApiListsTest, ResolutionsAreIds) {
  EXPECT_EQ(Values(54), (std::vector<uint32_t>{3, 4}));
}

// ---- Watermarks ----

constexpr const char* kStampFeature[] = {
    "*OpenUI *QLX_IDC_EDIT_CHOICE_STAMP: Boolean",
    "*DefaultQLX_IDC_EDIT_CHOICE_STAMP: True",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_STAMP",
};

class ApiWatermarkListsTest : public ApiListsTest {
 protected:
  void SetUp() override {
    ApiListsTest::SetUp();
    if (HasFatalFailure()) return;
    ExtendModel(std::vector<std::string>(std::begin(kStampFeature), std::end(kStampFeature)));
    MakeSettingsFolder();
  }
  // Stores the current stamp settings with a kind and a name as stamp index.
  void SaveStamp(DriverContext* ctx, int32_t index, uint32_t kind, const char16_t* name) {
    ItmSetValue(ctx, kItmId_vdmWmKind, kind);
    const uint32_t name_item = kind == 2 || kind == 3 ? kItmId_wdmWmImageName
                                                      : kItmId_wdmWmCharName;
    ItmSetItemText(ctx, ItmFindById(ctx, name_item), name);
    ASSERT_NE(StgSaveStamp(ctx, index), 0);
  }
};

// Kind 128 needs level 3 and bit 0 of "VRAXAPIFunc1". Kind 3 needs the overlay button of the
// edit page, which this build's page tables do not hold: it is never offered.
TEST_F(ApiWatermarkListsTest, WatermarkKindsByLevelAndFunc1) {
  const struct {
    int32_t level;
    const char16_t* func1;
    std::vector<uint32_t> expected;
  } cases[] = {
      {16, u"1", {1, 2, 128}}, {3, u"3", {1, 2, 128}}, {16, u"0", {1, 2}},
      {16, u"2", {1, 2}},      {2, u"1", {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    ApiSetLevels(c.level, VRAXAPI_LEVEL_MAX);
    SetFunc1(c.func1);
    EXPECT_EQ(Values(30), c.expected);
  }
}

TEST_F(ApiListsTest, WatermarkListsNeedTheWatermarkFunction) {
  SetFunc1(u"1");
  for (uint32_t id : {30u, 32u, 33u}) {
    uint32_t buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(Ask(id), 0) << id;
    EXPECT_EQ(Ask(id, buffer), 0) << id;
    EXPECT_EQ(buffer[0], 9u) << id;
  }
}

TEST_F(ApiWatermarkListsTest, NoStampStoredGivesTheApplicationStampAlone) {
  EXPECT_EQ(Values(32), (std::vector<uint32_t>{256}));
  EXPECT_EQ(Names(33, kApiNameSlot), (std::vector<std::string>{""}));
}

// Each stamp is named by the text of its kind; the walk leaves the settings as they were.
TEST_F(ApiWatermarkListsTest, StampsNumberedAndNamedByKind) {
  SaveStamp(ctx_, 0, 1, u"Confidential");
  SaveStamp(ctx_, 1, 2, u"Logo");
  SaveStamp(ctx_, 2, 5, u"Odd kind");
  ItmSetValue(ctx_, kItmId_vdmWmID, 1);
  ItmSetValue(ctx_, kItmId_vdmWmKind, 2);
  EXPECT_EQ(Values(32), (std::vector<uint32_t>{256, 1, 2, 3}));
  EXPECT_EQ(Names(33, kApiNameSlot),
            (std::vector<std::string>{"", "Confidential", "Logo", ""}));
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmKind, nullptr), 2u);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
}

// A stamp walk that cannot open its settings transaction could not put the selected stamp
// back: it fails instead of walking.
TEST_F(ApiWatermarkListsTest, StampWalkWithoutATransactionFails) {
  SaveStamp(ctx_, 0, 1, u"Confidential");
  ItmSetValue(ctx_, kItmId_vdmWmID, 7);
  int32_t pushed = 0;
  while (ItmPushSettings(ctx_) == 1) ++pushed;
  ++pushed;  // the refused push counts too
  uint32_t ids[2] = {};
  char names[2][64] = {};
  EXPECT_EQ(Ask(32, ids), -1);
  EXPECT_EQ(Ask(33, names), -1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), 7u);
  for (int32_t i = 0; i < pushed; ++i) ItmPopSettings(ctx_, 0);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
}

// ---- Media type names ----

// Media types are named through the model's options (value -> option -> its UI string of the
// sample printer's resource module); a type the rules allow without an option is "unknown".
// Item 127 is the same list in wider slots.
TEST_F(ApiListsTest, MediaTypesNamedThroughTheModelsOptions) {
  const auto check = [this](const std::vector<std::pair<uint32_t, std::string>>& known) {
    const std::vector<uint32_t> types = Values(4);
    ASSERT_FALSE(types.empty());
    for (int32_t width : {kApiNameSlot, kApiNameSlotLong}) {
      const std::vector<std::string> names = Names(width == kApiNameSlot ? 5 : 127, width);
      ASSERT_EQ(names.size(), types.size());
      for (size_t i = 0; i < types.size(); ++i) {
        std::string text = "Unknown";
        for (const auto& k : known) {
          if (k.first == types[i]) text = k.second;
        }
        EXPECT_EQ(names[i], text) << types[i];
      }
    }
    EXPECT_NE(std::find(types.begin(), types.end(), 2u), types.end());  // transparency
  };
  check({{257, "Plain"}, {258, "Recycled"}, {260, "Thick 2"}, {265, "Labels"},
         {2, "Transparency"}});
  // Without its transparency option the type the rules still allow is unknown.
  EditModel(" {IDS_MEDIATYPE_TRANSPARENCY \"TRANSPARENCY\"}", "");
  check({{257, "Plain"}, {258, "Recycled"}, {260, "Thick 2"}, {265, "Labels"}});
}

// ---- Mark paper types ----

// The mark sheet switch under the symbols of both pages that show it: the cover-and-mark
// page's control governs the item.
constexpr const char* kMarkSheets[] = {
    "*OpenUI *QLX_IDC_BASIC_CHOICE_FUNCSELECTMARK: Boolean",
    "*DefaultQLX_IDC_BASIC_CHOICE_FUNCSELECTMARK: True",
    "*CloseUI: *QLX_IDC_BASIC_CHOICE_FUNCSELECTMARK",
    "*OpenUI *QLX_IDC_BASIC_CHOICE_FUNCSELECTMARK2: Boolean",
    "*DefaultQLX_IDC_BASIC_CHOICE_FUNCSELECTMARK2: True",
    "*CloseUI: *QLX_IDC_BASIC_CHOICE_FUNCSELECTMARK2",
};

std::vector<std::string> MarkModel(std::initializer_list<const char*> more) {
  std::vector<std::string> lines(std::begin(kMarkSheets), std::end(kMarkSheets));
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST_F(ApiListsTest, MarkPaperTypesOnlyWithMarkSheets) {
  // The sample has no mark sheet function: nothing is offered, nothing written.
  uint32_t buffer[2] = {9, 9};
  EXPECT_EQ(Ask(56), 0);
  EXPECT_EQ(Ask(56, buffer), 0);
  EXPECT_EQ(buffer[0], 9u);
}

// Without a mark paper type to choose the list is plain paper and the closing 0.
TEST_F(ApiListsTest, MarkPaperTypeNotShownGivesOneAndZero) {
  ExtendModel(MarkModel({}));
  ASSERT_EQ(Ask(kApiCapsMarkSheets), 1);
  EXPECT_EQ(Values(56), (std::vector<uint32_t>{1, 0}));
}

TEST_F(ApiListsTest, MarkPaperTypesShownEndInZero) {
  ExtendModel(MarkModel({"*OpenUI *QLX_RADIOLIST_20: PickOne",
                         "*QLX_RADIOLIST_20 IDC_MARKPAPERTYPE_BLANK: \"BLANK\"",
                         "*QLX_RADIOLIST_20 IDC_MARKPAPERTYPE_PRINTED: \"PRINTED\"",
                         "*DefaultQLX_RADIOLIST_20: IDC_MARKPAPERTYPE_BLANK",
                         "*CloseUI: *QLX_RADIOLIST_20"}));
  EXPECT_EQ(Values(56), (std::vector<uint32_t>{1, 2, 0}));
}

// Shown, but no option can be listed: the count pass still answers 2, the fill pass fails.
TEST_F(ApiListsTest, MarkPaperTypeShownWithoutAnOptionFailsItsFillPass) {
  ExtendModel(MarkModel({"*OpenUI *QLX_RADIOLIST_20: PickOne",
                         "*QLX_RADIOLIST_20 IDC_BALANCEMACRO_SPEED: \"OTHER\"",
                         "*DefaultQLX_RADIOLIST_20: IDC_BALANCEMACRO_SPEED",
                         "*CloseUI: *QLX_RADIOLIST_20"}));
  EXPECT_EQ(Ask(56), 2);
  uint32_t buffer[2] = {9, 9};
  EXPECT_EQ(Ask(56, buffer), -1);
}

// ---- The caller's capacity ----

// A handle opened in-process: its calls go through the dispatcher, which remembers each count
// pass. Buffers are heap blocks of exactly the counted size followed by guard bytes.
class ApiListCapacityTest : public ApiWatermarkListsTest {
 protected:
  static constexpr size_t kGuard = 32;

  void SetUp() override {
    ApiWatermarkListsTest::SetUp();
    if (HasFatalFailure()) return;
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    hctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ApiStateOf(hctx_), nullptr);
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
  }
  void TearDown() override {
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    ApiListsTest::TearDown();
  }

  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    bool GuardIntact() const {
      for (size_t i = size; i < size + kGuard; ++i) {
        if (bytes[i] != 0xA5) return false;
      }
      return true;
    }
  };
  static Block NewBlock(size_t size) {
    Block block{std::make_unique<uint8_t[]>(size + kGuard), size};
    std::memset(block.bytes.get(), 0xA5, size + kGuard);
    return block;
  }
  uint32_t U32(const Block& block, size_t i) const {
    uint32_t v;
    std::memcpy(&v, block.bytes.get() + i * 4, 4);
    return v;
  }

  // Appends a stamp to the handle's list.
  void AddStamp(const char16_t* name) { SaveStamp(hctx_, StgGetStampCount(hctx_), 1, name); }

  uint32_t handle_ = 0;
  DriverContext* hctx_ = nullptr;
};

// The count pass answers n; a stamp is added; the fill pass into the n-element buffer writes
// n and answers n. The next count pass sizes the next fill pass.
TEST_F(ApiListCapacityTest, FillPassKeepsToTheCountPass) {
  AddStamp(u"First");
  const int32_t n = ApiGetCaps(hctx_, 32, nullptr);
  ASSERT_GE(n, 2);
  const int32_t names = ApiGetCaps(hctx_, 33, nullptr);
  ASSERT_EQ(names, n);
  AddStamp(u"Second");
  AddStamp(u"Third");

  Block ids = NewBlock(size_t(n) * 4);
  EXPECT_EQ(ApiGetCaps(hctx_, 32, ids.bytes.get()), n);
  EXPECT_EQ(U32(ids, 0), 256u);
  for (int32_t i = 1; i < n; ++i) EXPECT_EQ(U32(ids, size_t(i)), uint32_t(i));
  EXPECT_TRUE(ids.GuardIntact());
  Block slots = NewBlock(size_t(names) * kApiNameSlot);
  EXPECT_EQ(ApiGetCaps(hctx_, 33, slots.bytes.get()), names);
  EXPECT_EQ(SlotText(reinterpret_cast<char*>(slots.bytes.get()) + (n - 1) * kApiNameSlot,
                     kApiNameSlot),
            "First");
  EXPECT_TRUE(slots.GuardIntact());

  // A new count pass tells the new size.
  ASSERT_EQ(ApiGetCaps(hctx_, 32, nullptr), n + 2);
  Block all = NewBlock(size_t(n + 2) * 4);
  EXPECT_EQ(ApiGetCaps(hctx_, 32, all.bytes.get()), n + 2);
  EXPECT_EQ(U32(all, size_t(n + 1)), uint32_t(n + 1));
  EXPECT_TRUE(all.GuardIntact());
}

// Items 2 and 3 after more trays were installed: the fill pass writes the counted values, and
// their names are still found in the whole bin list.
TEST_F(ApiListCapacityTest, NameListLooksUpInWholeListsWhileItsOutputIsCut) {
  ItmSetValue(hctx_, kItmId_vdmSourceOptionTypeLCT1, 0);
  const int32_t n = ApiGetCaps(hctx_, 2, nullptr);
  const int32_t names = ApiGetCaps(hctx_, 3, nullptr);
  ASSERT_EQ(n, 4);
  ASSERT_EQ(names, 4);
  ItmSetValue(hctx_, kItmId_vdmSourceOptionTypeLCT1, 1);
  ASSERT_GT(ApiCapsSourceValues(hctx_, 2, nullptr), n);  // the model offers more now

  Block values = NewBlock(size_t(n) * 4);
  EXPECT_EQ(ApiGetCaps(hctx_, 2, values.bytes.get()), n);
  EXPECT_TRUE(values.GuardIntact());
  Block slots = NewBlock(size_t(names) * kApiNameSlotShort);
  EXPECT_EQ(ApiGetCaps(hctx_, 3, slots.bytes.get()), names);
  EXPECT_TRUE(slots.GuardIntact());
  const char* text = reinterpret_cast<const char*>(slots.bytes.get());
  EXPECT_EQ(SlotText(text, kApiNameSlotShort), "Auto Select");
  EXPECT_EQ(SlotText(text + 3 * kApiNameSlotShort, kApiNameSlotShort), "Unknown");
}

// A count pass that offered nothing sized no buffer: the fill pass writes nothing, also when
// the level was raised in between. A handler called directly (not through the dispatcher)
// is not cut, nor is a call without a count pass.
TEST_F(ApiListCapacityTest, NothingCountedNothingWritten) {
  AddStamp(u"First");
  const int32_t n = StgGetStampCount(hctx_) + 1;
  ApiSetLevels(0, VRAXAPI_LEVEL_MAX);
  ApiBuildSupportMasks();
  ASSERT_EQ(ApiGetCaps(hctx_, 32, nullptr), 0);
  ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
  ApiBuildSupportMasks();
  Block none = NewBlock(0);
  EXPECT_EQ(ApiGetCaps(hctx_, 32, none.bytes.get()), 0);
  EXPECT_TRUE(none.GuardIntact());

  Block direct = NewBlock(size_t(n) * 4);
  EXPECT_EQ(ApiCapsWatermarkIds(hctx_, 32, direct.bytes.get()), n);
  EXPECT_EQ(U32(direct, size_t(n - 1)), uint32_t(n - 1));
  // Item 30 had no count pass on this handle: the caller's buffer is taken as counted.
  Block kinds = NewBlock(8);
  EXPECT_EQ(ApiGetCaps(hctx_, 30, kinds.bytes.get()), 2);
  EXPECT_TRUE(kinds.GuardIntact());
}

// The snapshot's build asks items with buffers of its own: its passes are not the caller's.
TEST_F(ApiListCapacityTest, InnerCallsAreNotTheCallersCountPass) {
  const int32_t n = ApiGetCaps(hctx_, 32, nullptr);
  ASSERT_GE(n, 1);
  AddStamp(u"First");
  {
    ApiInnerCapsScope inner(hctx_);
    EXPECT_EQ(ApiQueryCaps(hctx_, 32, nullptr), n + 1);
    Block own = NewBlock(size_t(n + 1) * 4);
    EXPECT_EQ(ApiQueryCaps(hctx_, 32, own.bytes.get()), n + 1);
    EXPECT_TRUE(own.GuardIntact());
  }
  Block ids = NewBlock(size_t(n) * 4);
  EXPECT_EQ(ApiGetCaps(hctx_, 32, ids.bytes.get()), n);
  EXPECT_TRUE(ids.GuardIntact());
}

}  // namespace
}  // namespace api_test
