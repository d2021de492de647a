// The capability lists of colour, quality, duplex, N-up, preset and authentication choices:
// the handlers on the sample printer in-process with small model descriptions put in place of
// its own, and the two-pass protocol as an application meets it through the library. Every
// answer that changes a setting for a moment is checked to leave the settings, the change
// marks and the state word exactly as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "common/store/stg_quality.h"
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"
#include "exclude/api_checks.h"
#include "tests/api/api_fixture.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

constexpr uint32_t kCanary = 0xA5A5A5A5u;
constexpr uint8_t kCanaryByte = 0xA5;

// The handler of a capability id, called as other handlers call it: without the dispatcher.
int32_t Ask(DriverContext* ctx, uint32_t id, void* buffer = nullptr) {
  const ApiItemRecord* row = ApiCapsTableRow(id);
  EXPECT_NE(row, nullptr) << id;
  if (!row || !row->caps) return -2;
  return row->caps(ctx, id, buffer);
}

// A value list taken in two passes, the fill buffer two elements longer than the count pass
// said, those two holding a canary.
struct ValueAnswer {
  int32_t count = 0;
  int32_t filled = 0;
  std::vector<uint32_t> values;
  bool canaryKept = true;
};

ValueAnswer AskValues(DriverContext* ctx, uint32_t id) {
  ValueAnswer answer;
  answer.count = Ask(ctx, id);
  if (answer.count <= 0) return answer;
  std::vector<uint32_t> buffer(static_cast<size_t>(answer.count) + 2, kCanary);
  answer.filled = Ask(ctx, id, buffer.data());
  for (int32_t i = 0; i < answer.filled && i < answer.count; ++i) answer.values.push_back(buffer[i]);
  answer.canaryKept = buffer[answer.count] == kCanary && buffer[answer.count + 1] == kCanary;
  return answer;
}

using Values = std::vector<uint32_t>;

std::vector<const char*> Join(std::vector<const char*> a, const std::vector<const char*>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The sample printer in-process at level 16 with its supported items, its printer name for
// the calls that reopen it, and room for a small model description and test pages in place of
// its own (both put back at the end).
class ListChoicesTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
    if (ctx_->work->printerName[0] == 0) {
      std::memcpy(ctx_->work->printerName, kPrinter, sizeof kPrinter);
    }
    savedImage_ = ctx_->modelImage;
    savedPages_ = ctx_->pageTable;
    // A case starts with no page showing anything: those that need an item shown put up
    // their own page (ShowOnPage).
    ctx_->pageTable = &noPages_;
  }
  void TearDown() override {
    if (ctx_) {
      ctx_->modelImage = savedImage_;
      ctx_->pageTable = savedPages_;
    }
    model_.reset();
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
    ApiModelContext::TearDown();
  }

  // The model description the handlers read from now on.
  void UseModel(const std::vector<const char*>& lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    model_ = std::make_unique<eval_test::ModelContext>(eval_test::WholeText{text});
    ASSERT_NE(model_->ctx.modelImage, nullptr);
    ctx_->modelImage = model_->ctx.modelImage;
  }

  // One page holding a control for each item: the items count as shown (when not hidden).
  void ShowOnPage(std::initializer_list<uint32_t> items) {
    controls_.clear();
    for (uint32_t item : items) {
      const SettingItem* row = ItmFindById(ctx_, item);
      ASSERT_NE(row, nullptr) << item;
      ControlDesc control{};
      control.uiNumber = static_cast<int16_t>(row->uiNumber);
      controls_.push_back(control);
    }
    page_ = {};
    page_.dialogId = kApiPagePrintQuality;
    page_.controls = controls_.data();
    page_.controlCount = static_cast<int16_t>(controls_.size());
    pages_ = {1, &page_};
    ctx_->pageTable = &pages_;
  }

  void Set(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  uint64_t Get(uint32_t item) const { return ItmGetValue(ctx_, item, nullptr); }

  // Everything a handler that changes a setting for a moment must leave as it found it.
  struct Trace {
    std::vector<uint8_t> settings;
    std::vector<uint64_t> marks;
    uint32_t stateWord = 0;
    int32_t changed = 0;
  };
  // What differs from an earlier trace, "" when nothing does.
  std::string ChangedSince(const Trace& before) const {
    const Trace now = TraceNow();
    std::string diff;
    for (size_t i = 0; i < now.settings.size() && i < before.settings.size(); ++i) {
      if (now.settings[i] != before.settings[i]) {
        diff += "settings byte " + std::to_string(i) + "; ";
        break;
      }
    }
    for (size_t i = 0; i < now.marks.size() && i < before.marks.size(); ++i) {
      if (now.marks[i] != before.marks[i]) {
        diff += "marks of item " + std::to_string(ctx_->itemTable->rows[i].id) + "; ";
        break;
      }
    }
    if (now.stateWord != before.stateWord) diff += "state word; ";
    if (now.changed != before.changed) diff += "changed flag; ";
    return diff;
  }
  Trace TraceNow() const {
    Trace t;
    t.settings.assign(ctx_->settings, ctx_->settings + DmGetSettingsSize());
    for (int64_t i = 0; i < ctx_->itemTable->count; ++i) {
      t.marks.push_back(ctx_->itemTable->rows[i].stateBits);
    }
    t.stateWord = ItmGetStateFlags(ctx_);
    t.changed = ctx_->work->settingsChanged;
    return t;
  }

  // The settings ini of the printer, its folder made.
  std::u16string SettingsIni() {
    MakeSettingsFolder();
    return EnvGetSettingsIniPath(ctx_);
  }
  void PutIni(const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value.c_str(), SettingsIni().c_str()));
  }

  bool SharedListsBuilt() { return ApiListRuleValues(ctx_, nullptr, kItmId_dmColor) != -1; }
  // Asked of the context's own pages, which a case replaces by its own.
  bool PageLookupBuilt() {
    PageTable* shown = ctx_->pageTable;
    ctx_->pageTable = savedPages_;
    const bool built = UiFindPage(ctx_, kApiPagePrintQuality) != nullptr;
    ctx_->pageTable = shown;
    return built;
  }

  std::unique_ptr<eval_test::ModelContext> model_;
  ModelImage* savedImage_ = nullptr;
  PageTable* savedPages_ = nullptr;
  std::vector<ControlDesc> controls_;
  PageDesc page_{};
  PageTable pages_{};
  PageTable noPages_{};
};

// ---- Fixed lists ----

// The folding kinds start with 0 whatever is installed; the unit adds its three kinds. The
// count pass (no buffer) writes nothing, the fill pass no more than the count.
TEST_F(ListChoicesTest, FoldingKindsStartWithNone) {
  const struct {
    uint64_t unit;
    Values expected;
  } cases[] = {{0, {0}}, {1, {0, 1, 2, 3}}};
  for (const auto& c : cases) {
    Set(kItmId_vdmOutputOption3TypeFoldingUnit, c.unit);
    const ValueAnswer answer = AskValues(ctx_, 75);
    EXPECT_EQ(answer.count, static_cast<int32_t>(c.expected.size())) << c.unit;
    EXPECT_EQ(answer.filled, answer.count) << c.unit;
    EXPECT_EQ(answer.values, c.expected) << c.unit;
    EXPECT_TRUE(answer.canaryKept) << c.unit;
  }
}

TEST_F(ListChoicesTest, PresetNumbersCountFromOne) {
  PutIni(u"Count", u"3");
  const ValueAnswer answer = AskValues(ctx_, 85);
  EXPECT_EQ(answer.count, 3);
  EXPECT_EQ(answer.values, (Values{1, 2, 3}));
  EXPECT_TRUE(answer.canaryKept);
  PutIni(u"Count", u"-4");
  EXPECT_EQ(Ask(ctx_, 85), 0);
}

// Preset names come from the settings ini, one 64-byte slot each. A name too long for its slot
// is cut to 63 bytes in a zero-filled slot; a missing name is empty. The number of names is
// item 85's answer as an application gets it, so below level 11 there are none.
TEST_F(ListChoicesTest, PresetNamesAreCutToTheirSlot) {
  const std::string long_name(70, 'L');
  PutIni(u"Count", u"3");
  PutIni(u"PresetList0Name", u"Office");
  PutIni(u"PresetList1Name", Widen(long_name));
  ASSERT_EQ(Ask(ctx_, 86), 3);
  std::vector<char> slots(3 * kApiNameSlot + 8, static_cast<char>(kCanaryByte));
  ASSERT_EQ(Ask(ctx_, 86, slots.data()), 3);
  EXPECT_STREQ(slots.data(), "Office");
  const char* cut = slots.data() + kApiNameSlot;
  EXPECT_EQ(std::string(cut, 63), long_name.substr(0, 63));
  EXPECT_EQ(cut[63], 0) << "the slot is ended inside itself";
  EXPECT_STREQ(slots.data() + 2 * kApiNameSlot, "");
  for (size_t i = 3 * kApiNameSlot; i < slots.size(); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(slots[i]), kCanaryByte) << i;
  }

  ApiSetLevels(10, VRAXAPI_LEVEL_MAX);
  EXPECT_EQ(Ask(ctx_, 86), 0);
  EXPECT_EQ(Ask(ctx_, 86, slots.data()), 0);
}

// ---- Colour modes with the adjustment mode off ----

// Colour mode 2 is hidden while the colour adjustment mode is 1 (adjusting one object; the
// model sees the mode's shown value, the radio control of mode 1).
const std::vector<const char*> kColourModeRules = {
    "*Judge 1=Adjusting: QLX_RADIOLIST_13 == 2634",
    "*Item 1=ColorModeOptions: { {IDS_COLORMODE_2 Adjusting NULL NULL} }",
    "*Exclusive: { QLX_ColorMode NULL NULL ColorModeOptions NULL NULL NULL NULL }",
};

TEST_F(ListChoicesTest, ColourModesAreTakenWithTheAdjustmentOffAndPutBack) {
  UseModel(Join(kColourModeRules, {
            "*OpenUI *QLX_ColorMode: PickOne", "*QLX_ColorMode IDS_COLORMODE_0: \"AUTO\"",
            "*QLX_ColorMode IDS_COLORMODE_1: \"MONO\"", "*QLX_ColorMode IDS_COLORMODE_2: \"FULL\"",
            "*DefaultQLX_ColorMode: IDS_COLORMODE_0", "*CloseUI: *QLX_ColorMode"}));
  Set(kItmId_vdmAdjustMode, 1);
  ASSERT_EQ(ItmListAvailableOptions(ctx_, nullptr, kItmId_vdmColorMode), 2)
      << "the rule that the handler steps around";
  const Trace before = TraceNow();
  const ValueAnswer answer = AskValues(ctx_, 61);
  EXPECT_EQ(answer.count, 3);
  EXPECT_EQ(answer.values, (Values{0, 1, 2}));
  EXPECT_TRUE(answer.canaryKept);
  EXPECT_EQ(Get(kItmId_vdmAdjustMode), 1u);
  EXPECT_EQ(ChangedSince(before), "") << "settings, marks or state word changed";
}

TEST_F(ListChoicesTest, EmptyColourModeListLeavesTheAdjustmentAtOne) {
  UseModel({"*Judge 1=Always: QLX_ColorMode >= 0",
            "*Item 1=AllHidden: { {IDS_COLORMODE_0 Always NULL NULL} }",
            "*Exclusive: { QLX_ColorMode NULL NULL AllHidden NULL NULL NULL NULL }",
            "*OpenUI *QLX_ColorMode: PickOne", "*QLX_ColorMode IDS_COLORMODE_0: \"AUTO\"",
            "*CloseUI: *QLX_ColorMode"});
  Set(kItmId_vdmAdjustMode, 1);
  const Trace before = TraceNow();
  EXPECT_EQ(Ask(ctx_, 61), 0);
  EXPECT_EQ(Get(kItmId_vdmAdjustMode), 1u);
  // No model option at all for the colour-matching modes: nothing offered, nothing left behind.
  EXPECT_EQ(Ask(ctx_, 281), 0);
  EXPECT_EQ(Ask(ctx_, 282), 0);
  std::vector<char> slots(4 * kApiNameSlot, static_cast<char>(kCanaryByte));
  EXPECT_EQ(Ask(ctx_, 282, slots.data()), 0);
  EXPECT_EQ(ChangedSince(before), "");
}

// ---- Duplex and N-up ----

const std::vector<const char*> kDuplexTypeFeature = {
    "*OpenUI *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: PickOne",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_1_P: \"LONGEDGE\"",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_2_P: \"SHORTEDGE\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_DUPLEXTYPE: IDB_E_DUP_1_P",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE",
};

// Duplex types lead with 0 (simplex) unless an administrator locked duplex on; nothing without
// duplex. With the lock and no type to offer the answer is 0.
TEST_F(ListChoicesTest, DuplexTypesLeadWithSimplexUnlessLocked) {
  const struct {
    const char* what;
    bool feature;
    uint64_t unit, lock;
    Values expected;
  } cases[] = {
      {"unit installed", true, 1, 0, {0, 1, 2}},
      {"locked on without a unit", true, 0, 1, {1, 2}},
      {"locked on with the unit", true, 1, 1, {1, 2}},
      {"no duplex", true, 0, 0, {}},
      {"locked on, no type available", false, 0, 1, {}},
      {"unit, no type available", false, 1, 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.feature) {
      UseModel(kDuplexTypeFeature);
    } else {
      UseModel({"*OpenUI *QLX_OptionFinMF: Boolean", "*DefaultQLX_OptionFinMF: False",
                "*CloseUI: *QLX_OptionFinMF"});
    }
    Set(kItmId_vdmSourceOptionTypeDuplex, c.unit);
    Set(kItmId_vdmLock000InfoBitDuplex, c.lock);
    const ValueAnswer answer = AskValues(ctx_, 104);
    EXPECT_EQ(answer.count, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(answer.values, c.expected);
    EXPECT_TRUE(answer.canaryKept);
  }
}

// N-up kinds 1 and 2 offer types 0 and 1; the poster kind 9 offers 1 and 2.
const std::vector<const char*> kNupModel = {
    "*Judge 1=Poster: QLX_IDC_EDIT_CHOICE_NUP_KIND == IDS_NUPKIND_POSTER_4",
    "*Judge 2=NotPoster: QLX_IDC_EDIT_CHOICE_NUP_KIND != IDS_NUPKIND_POSTER_4",
    "*Item 1=NupTypes: { {IDB_NUP_0_P Poster NULL NULL} {IDB_NUP_1_P NULL NULL NULL} "
    "{IDB_NUP_2_P NotPoster NULL NULL} }",
    "*Exclusive: { QLX_IDC_EDIT_CHOICE_NUPTYPE NULL NULL NupTypes NULL NULL NULL NULL }",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_NUP_KIND: PickOne",
    "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_OFF: \"OFF\"",
    "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_2UP: \"2UP\"",
    "*QLX_IDC_EDIT_CHOICE_NUP_KIND IDS_NUPKIND_POSTER_4: \"POSTER4\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_NUP_KIND: IDS_NUPKIND_OFF",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_NUP_KIND",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_NUPTYPE: PickOne",
    "*QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_0_P: \"1\"",
    "*QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_1_P: \"2\"",
    "*QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_2_P: \"4\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_NUPTYPE: IDB_NUP_0_P",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_NUPTYPE",
};

TEST_F(ListChoicesTest, NupTypesOfEveryKindLeadWithNoneUnlessLocked) {
  UseModel(kNupModel);
  Set(kItmId_vdmNUPPOSTKind, 2);
  Set(kItmId_vdmNUPType, 1);
  const struct {
    uint64_t lock;
    Values expected;
  } cases[] = {
      {0, {0, 0, 1, 0, 1, 1, 2}},
      {1, {0, 1, 0, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    Set(kItmId_vdmLock000InfoBitNupKind, c.lock);
    const Trace before = TraceNow();
    const ValueAnswer answer = AskValues(ctx_, 106);
    EXPECT_EQ(answer.count, static_cast<int32_t>(c.expected.size())) << c.lock;
    EXPECT_EQ(answer.values, c.expected) << c.lock;
    EXPECT_TRUE(answer.canaryKept) << c.lock;
    EXPECT_EQ(ChangedSince(before), "") << "the kind tried last stayed behind";
    EXPECT_EQ(Get(kItmId_vdmNUPPOSTKind), 2u);
  }
}

// A type both allowed by the rules and available with the poster kind is listed twice.
TEST_F(ListChoicesTest, NupTypesOfThePosterKindFollowTheAllowedOnes) {
  if (!SharedListsBuilt()) FAIL() << "needs the shared list functions (rule lists)";
  UseModel(kNupModel);
  Set(kItmId_vdmNUPPOSTKind, 1);
  const int32_t allowed = ApiListRuleValues(ctx_, nullptr, kItmId_vdmNUPType);
  ASSERT_GE(allowed, 0);
  std::vector<uint32_t> rule(static_cast<size_t>(allowed) + 1);
  ApiListRuleValues(ctx_, rule.data(), kItmId_vdmNUPType);
  rule.resize(static_cast<size_t>(allowed));
  const Trace before = TraceNow();
  const ValueAnswer answer = AskValues(ctx_, 105);
  Values expected = rule;
  expected.push_back(1);
  expected.push_back(2);
  EXPECT_EQ(answer.values, expected);
  ASSERT_EQ(std::count(rule.begin(), rule.end(), 1u), 1) << "the rules allow type 1";
  EXPECT_EQ(std::count(answer.values.begin(), answer.values.end(), 1u), 2);
  EXPECT_TRUE(answer.canaryKept);
  EXPECT_EQ(ChangedSince(before), "");
}

// Trying duplex on for the allowed types leaves no trace.
TEST_F(ListChoicesTest, AllowedDuplexTypesPutDuplexBack) {
  if (!SharedListsBuilt()) FAIL() << "needs the shared list functions (rule lists)";
  Set(kItmId_vdmSourceOptionTypeDuplex, 1);
  Set(kItmId_vdmFuncSelectDuplex, 0);
  const Trace before = TraceNow();
  const ValueAnswer answer = AskValues(ctx_, 103);
  ASSERT_GE(answer.count, 1);
  EXPECT_EQ(answer.values.front(), 0u);
  EXPECT_TRUE(answer.canaryKept);
  EXPECT_EQ(ChangedSince(before), "");
  Set(kItmId_vdmSourceOptionTypeDuplex, 0);
  EXPECT_EQ(Ask(ctx_, 103), 0);
}

// Staple and punch types are offered only while the rules allow the function at all (items 40
// and 41); then they are the model's available types, and a model without them offers none.
TEST_F(ListChoicesTest, FinishingTypesOfferedNeedTheRulesToAllowThem) {
  if (!SharedListsBuilt()) FAIL() << "needs the shared list functions (rule lists)";
  const std::vector<const char*> types = {
      "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
      "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
      "*OpenUI *QLX_IDC_FINISH_CHOICE_PUNCHTYPE: PickOne",
      "*QLX_IDC_FINISH_CHOICE_PUNCHTYPE IDB_E_PUN_OFF_P: \"NONE\"",
      "*QLX_IDC_FINISH_CHOICE_PUNCHTYPE IDB_E_PUN_L_P: \"LEFT2\"",
      "*CloseUI: *QLX_IDC_FINISH_CHOICE_PUNCHTYPE"};
  UseModel(types);
  // The sample printer has no finisher: the rules allow no staple type.
  ASSERT_EQ(Ask(ctx_, 40), 0);
  ASSERT_GT(ItmListAvailableOptions(ctx_, nullptr, kItmId_vdmStapleType), 0);
  EXPECT_EQ(Ask(ctx_, 66), 0);
  // Punching is allowed: the model's punch types.
  ASSERT_NE(Ask(ctx_, 41), 0);
  std::vector<uint32_t> options(4);
  const int32_t n = ItmListAvailableOptionsN(ctx_, options.data(), 4, kItmId_vdmPunchType);
  ASSERT_EQ(n, 2);
  options.resize(2);
  const ValueAnswer punch = AskValues(ctx_, 67);
  EXPECT_EQ(punch.values, options);
  EXPECT_TRUE(punch.canaryKept);
  // A model without punch types offers none: 0, not the list's -1.
  UseModel({"*OpenUI *QLX_OptionFinMF: Boolean", "*DefaultQLX_OptionFinMF: False",
            "*CloseUI: *QLX_OptionFinMF"});
  ASSERT_NE(Ask(ctx_, 41), 0);
  EXPECT_EQ(Ask(ctx_, 67), 0);
}

// Colour settings are listed only on a machine that prints colour.
TEST_F(ListChoicesTest, ColourSettingsNeedColourPrinting) {
  if (!SharedListsBuilt()) FAIL() << "needs the shared list functions (rule lists)";
  Set(kItmId_vdmMachineTypeColor, 0);
  EXPECT_EQ(Ask(ctx_, 107), 0);
  Set(kItmId_vdmMachineTypeColor, 1);
  ASSERT_EQ(Ask(ctx_, kApiCapsColorPrinting), 1);
  const ValueAnswer answer = AskValues(ctx_, 107);
  EXPECT_EQ(answer.count, ApiListRuleValues(ctx_, nullptr, kItmId_dmColor));
  EXPECT_EQ(answer.filled, answer.count);
  EXPECT_TRUE(answer.canaryKept);
}

// ---- Functions that must be usable first ----

// ICM lists exist only while item 276 answers a real value: 0 (an older system) and -1 (the
// printer cannot be reopened) both give 0, although the model offers ICM methods.
TEST_F(ListChoicesTest, IcmListsNeedColourMatching) {
  UseModel({"*OpenUI *QLX_ICMType: PickOne", "*QLX_ICMType IDS_ICMTYPE_0: \"OFF\"",
            "*QLX_ICMType IDS_ICMTYPE_1: \"DRIVER\"", "*CloseUI: *QLX_ICMType",
            "*OpenUI *QLX_ICMIntent: PickOne", "*QLX_ICMIntent IDS_ICMINTENT_0: \"PICTURE\"",
            "*CloseUI: *QLX_ICMIntent"});
  ASSERT_EQ(ItmListAvailableOptions(ctx_, nullptr, kItmId_vdmICMType), 2);
  DmSetVdmOSKind(ctx_, kDmOSKindNT4);
  ASSERT_EQ(ApiGetCaps(ctx_, 276, nullptr), 0);
  for (uint32_t id : {277u, 278u, 279u}) EXPECT_EQ(Ask(ctx_, id), 0) << id;

  ctx_->work->printerName[0] = 0;  // every dispatched call now fails
  ASSERT_EQ(ApiGetCaps(ctx_, 276, nullptr), -1);
  std::vector<char> slots(4 * kApiNameSlot, static_cast<char>(kCanaryByte));
  for (uint32_t id : {277u, 278u, 279u}) {
    EXPECT_EQ(Ask(ctx_, id), 0) << id;
    EXPECT_EQ(Ask(ctx_, id, slots.data()), 0) << id;
  }
  for (char b : slots) EXPECT_EQ(static_cast<uint8_t>(b), kCanaryByte);
}

// Items the rules offer only while a function is usable: none of these functions has a model
// feature here, so none offers anything, and a missing list is "nothing", never -1.
TEST_F(ListChoicesTest, ListsOfUnusableFunctionsAreEmpty) {
  UseModel({"*OpenUI *QLX_OptionFinMF: Boolean", "*DefaultQLX_OptionFinMF: False",
            "*CloseUI: *QLX_OptionFinMF"});
  for (uint32_t id : {92u, 109u, 277u, 278u, 279u, 281u, 282u}) {
    EXPECT_EQ(Ask(ctx_, id), 0) << id;
  }
  // Without a feature the macro lists fail instead.
  EXPECT_EQ(Ask(ctx_, 266), -1);
  EXPECT_EQ(Ask(ctx_, 268), -1);
}

TEST_F(ListChoicesTest, MacroListsAreTheAvailableOptions) {
  UseModel({"*OpenUI *QLX_RADIOLIST_3: PickOne",
            "*QLX_RADIOLIST_3 IDC_PRINTMACRO_STANDARD: \"STANDARD\"",
            "*QLX_RADIOLIST_3 IDC_PRINTMACRO_FINE: \"FINE\"",
            "*QLX_RADIOLIST_3 IDC_PRINTMACRO_DRAFT: \"DRAFT\"", "*CloseUI: *QLX_RADIOLIST_3",
            "*OpenUI *QLX_RADIOLIST_6: PickOne",
            "*QLX_RADIOLIST_6 IDC_BALANCEMACRO_SPEED: \"SPEED\"",
            "*QLX_RADIOLIST_6 IDC_BALANCEMACRO_QUALITY: \"QUALITY\"",
            "*CloseUI: *QLX_RADIOLIST_6"});
  const ValueAnswer print = AskValues(ctx_, 266);
  EXPECT_EQ(print.values, (Values{0, 1, 17}));
  EXPECT_TRUE(print.canaryKept);
  const ValueAnswer balance = AskValues(ctx_, 268);
  EXPECT_EQ(balance.values, (Values{17, 18}));
  EXPECT_TRUE(balance.canaryKept);
}

const std::vector<const char*> kMacroModel = {
    "*OpenUI *QLX_RADIOLIST_3: PickOne",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_STANDARD: \"STANDARD\"",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_FINE: \"FINE\"",
    "*QLX_RADIOLIST_3 IDC_PRINTMACRO_DRAFT: \"DRAFT\"",
    "*CloseUI: *QLX_RADIOLIST_3",
    "*OpenUI *QLX_RADIOLIST_6: PickOne",
    "*QLX_RADIOLIST_6 IDC_BALANCEMACRO_SPEED: \"SPEED\"",
    "*QLX_RADIOLIST_6 IDC_BALANCEMACRO_QUALITY: \"QUALITY\"",
    "*QLX_RADIOLIST_6 IDC_BALANCEMACRO_CUSTOM: \"CUSTOM\"",
    "*CloseUI: *QLX_RADIOLIST_6",
};

// Macro names are the labels of the radio controls their values map to, in the order of the
// macro values; a value mapped to no control (0xFFFF) gets no name and its slot keeps the
// caller's bytes.
TEST_F(ListChoicesTest, MacroNamesAreTheLabelsOfTheirControls) {
  UseModel(kMacroModel);
  const auto names = [&](uint32_t id, int32_t slots_count) {
    std::vector<char> slots(static_cast<size_t>(slots_count) * kApiNameSlot,
                            static_cast<char>(kCanaryByte));
    EXPECT_EQ(Ask(ctx_, id), slots_count) << id;
    EXPECT_EQ(Ask(ctx_, id, slots.data()), slots_count) << id;
    return slots;
  };
  ASSERT_EQ(AskValues(ctx_, 266).values, (Values{0, 1, 17}));
  const std::vector<char> print = names(267, 3);
  EXPECT_STREQ(print.data(), "Standard");
  EXPECT_STREQ(print.data() + kApiNameSlot, "Photo");
  EXPECT_STREQ(print.data() + 2 * kApiNameSlot, "Text");

  // Speed has no control of its own in this map.
  static const ItemValueMap kBalanceMap[] = {{17, kItmNoShownValue}, {18, 2132}, {32, 3197},
                                             {0, 0}, {0, 0}};
  static SettingItemRefs refs{};
  SettingItem* row = ItmFindById(ctx_, kItmId_vdmBalanceMacro);
  ASSERT_NE(row, nullptr);
  SettingItemRefs* const saved = row->refs;
  refs = saved ? *saved : SettingItemRefs{};
  refs.valueMap = kBalanceMap;
  row->refs = &refs;
  ASSERT_EQ(AskValues(ctx_, 268).values, (Values{17, 18, 32}));
  const std::vector<char> balance = names(269, 3);
  row->refs = saved;
  for (int32_t i = 0; i < kApiNameSlot; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(balance[i]), kCanaryByte) << i;
  }
  EXPECT_STREQ(balance.data() + kApiNameSlot, "Custom");
  EXPECT_STREQ(balance.data() + 2 * kApiNameSlot, "Vivid");
}

// The load-share choices are those this handle's printer offers, whatever printer was enabled
// last; a value stands once per enabled row, so it can appear twice.
TEST_F(ListChoicesTest, LoadShareChoicesOfTheHandlesOwnPrinter) {
  UseModel({"*Item 1=Shares: { {IDC_LOADSHARE_OFF NULL NULL NULL} "
            "{IDC_LOADSHARE_AUTO NULL NULL NULL} {IDC_LOADSHARE_GROUP_AUTO NULL NULL NULL} }",
            "*Exclusive: { QLX_RADIOLIST_30 NULL NULL Shares NULL NULL NULL NULL }",
            "*OpenUI *QLX_RADIOLIST_30: PickOne", "*QLX_RADIOLIST_30 IDC_LOADSHARE_OFF: \"OFF\"",
            "*QLX_RADIOLIST_30 IDC_LOADSHARE_AUTO: \"AUTO\"",
            "*QLX_RADIOLIST_30 IDC_LOADSHARE_GROUP_AUTO: \"GAUTO\"",
            "*CloseUI: *QLX_RADIOLIST_30"});
  // Another printer, whose model offers no load share, was enabled after this one.
  eval_test::ModelContext other({"*OpenUI *QLX_OptionFinMF: Boolean",
                                 "*DefaultQLX_OptionFinMF: False", "*CloseUI: *QLX_OptionFinMF"});
  ApiRefreshLoadShareOptions(&other.ctx);
  const ValueAnswer answer = AskValues(ctx_, 93);
  EXPECT_EQ(answer.values, (Values{0, 1, 1}));
  EXPECT_TRUE(answer.canaryKept);
}

// The toner-save values when the choice lives on the user sub-dialog without a control of its
// own there: the current value alone.
TEST_F(ListChoicesTest, TonerSaveOnTheUserSubDialogIsTheCurrentValue) {
  if (!PageLookupBuilt()) FAIL() << "needs the page lookup of the property-sheet engine";
  UseModel({"*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_FUNCSELECTTONERSAVE: Boolean",
            "*DefaultQLX_IDC_PRINTQUALITY_CHOICE_FUNCSELECTTONERSAVE: True",
            "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_FUNCSELECTTONERSAVE",
            "*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_TONERSAVE: PickOne",
            "*QLX_IDC_PRINTQUALITY_CHOICE_TONERSAVE IDS_TONERSAVE_OFF: \"OFF\"",
            "*QLX_IDC_PRINTQUALITY_CHOICE_TONERSAVE IDS_TONERSAVE_ON: \"ON\"",
            "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_TONERSAVE"});
  ShowOnPage({kItmId_vdmFuncSelectTonerSave});
  page_.dialogId = kApiPageUserOthers;
  Set(kItmId_vdmTonerSave, 2);
  const ValueAnswer answer = AskValues(ctx_, 275);
  EXPECT_EQ(answer.values, (Values{2}));
  EXPECT_TRUE(answer.canaryKept);
}

// Without a page holding the toner-save choice nothing is offered.
TEST_F(ListChoicesTest, TonerSaveWithoutItsPageOffersNothing) {
  Set(kItmId_vdmTonerSave, 1);
  EXPECT_EQ(Ask(ctx_, 275), 0);
}

// ---- The fill pass never runs past the count pass ----

TEST_F(ListChoicesTest, EveryValueListFillsNoMoreThanItsCount) {
  UseModel(Join(kNupModel, kDuplexTypeFeature));
  Set(kItmId_vdmSourceOptionTypeDuplex, 1);
  Set(kItmId_vdmOutputOption3TypeFoldingUnit, 1);
  PutIni(u"Count", u"2");
  for (uint32_t id : {61u, 66u, 67u, 75u, 77u, 85u, 92u, 93u, 103u, 104u, 105u, 106u, 107u, 109u,
                      266u, 268u, 271u, 275u, 277u, 278u, 281u}) {
    const ValueAnswer answer = AskValues(ctx_, id);
    if (answer.count <= 0) continue;
    EXPECT_LE(answer.filled, answer.count) << id;
    EXPECT_TRUE(answer.canaryKept) << id;
  }
}

// ---- User print macros of the quality list ----

// The quality list of the printer: entries whose files set the user print macro to 32, 33 and
// 5 (a value that names no entry), entry 128 for the current settings, and a name under the
// key a negative entry would read.
class UserMacroListTest : public ListChoicesTest {
 protected:
  void SetUp() override {
    ListChoicesTest::SetUp();
    if (HasFatalFailure()) return;
    UseModel({"*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE: PickOne",
              "*QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE IDS_USERQUALITY1: \"Q1\"",
              "*QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE IDS_USERQUALITY2: \"Q2\"",
              "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE"});
    std::u16string folder = SettingsIni();
    folder.resize(folder.rfind(u'\\') + 1);
    const struct {
      int32_t entry;
      uint64_t macro;
      const char16_t* name;
    } entries[] = {{0, 32, u"Fine"}, {1, 33, u"Draft"}, {2, 5, u"Odd"}, {128, 160, u"Current"}};
    for (const auto& e : entries) {
      WCHAR key[40];
      const std::u16string path = folder + u"q" + Widen(std::to_string(e.entry)) + u".vst";
      StgFormatQualityKeyEx(key, 40, e.entry, kStgQualityKeyPath);
      PutIni(key, path);
      StgFormatQualityKeyEx(key, 40, e.entry, kStgQualityKeyName);
      PutIni(key, e.name);
      Set(kItmId_vdmUserPrintMacro, e.macro);
      ASSERT_NE(StgSaveQualityEntry(ctx_, e.entry), 0) << e.entry;
    }
    PutIni(kStgQualityCountKey, u"3");
    PutIni(u"QualityList-27Name", u"Negative");
    Set(kItmId_vdmUserPrintMacro, 0);
    Set(kItmId_vdmUseUserMacro, 0);
  }
};

TEST_F(UserMacroListTest, NotShownListsOnlyTheCurrentSettings) {
  const ValueAnswer answer = AskValues(ctx_, 271);
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.values, (Values{160}));
  EXPECT_TRUE(answer.canaryKept);
}

TEST_F(UserMacroListTest, EachEntryListsTheMacroItLeavesAndItsName) {
  ShowOnPage({kItmId_vdmUserPrintMacro});
  ItmClearStateFlags(ctx_, 0xFFFFFFFFu);
  const Trace before = TraceNow();
  const ValueAnswer macros = AskValues(ctx_, 271);
  EXPECT_EQ(macros.count, 4);
  EXPECT_EQ(macros.values, (Values{160, 32, 33, 5}));
  EXPECT_TRUE(macros.canaryKept);
  EXPECT_EQ(ChangedSince(before), "") << "an applied quality entry stayed behind";

  ASSERT_EQ(Ask(ctx_, 272), 4);
  std::vector<char> slots(5 * kApiNameSlot, static_cast<char>(kCanaryByte));
  EXPECT_EQ(Ask(ctx_, 272, slots.data()), 4);
  EXPECT_STREQ(slots.data(), "Current");
  EXPECT_STREQ(slots.data() + kApiNameSlot, "Fine");
  EXPECT_STREQ(slots.data() + 2 * kApiNameSlot, "Draft");
  // Macro 5 names no entry: its slot is not given the name of entry -27.
  for (size_t i = 3 * kApiNameSlot; i < slots.size(); ++i) {
    ASSERT_EQ(static_cast<uint8_t>(slots[i]), kCanaryByte) << i;
  }
  EXPECT_EQ(ChangedSince(before), "");
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
}

// ---- Through the library ----

// An application that makes its fill pass with the buffer of an earlier count pass, after the
// list grew in between: never more than that count is written.
class ListChoicesLibraryTest : public ApiLibraryTest {
 protected:
  std::u16string SettingsIni() {
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagApiHandle);
    EXPECT_NE(ctx, nullptr);
    std::u16string path = ctx ? EnvGetSettingsIniPath(ctx) : u"";
    if (ctx) EnvReleaseContext(ctx);
    EnvPurgeContextCache(1);
    std::u16string folder = path.substr(0, path.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    return path;
  }
};

TEST_F(ListChoicesLibraryTest, FillPassKeepsToTheCountPassOfTheHandle) {
  const std::u16string ini = SettingsIni();
  VRAXAPI_HANDLE h = EnableAtLevel(VRAXAPI_LEVEL_MAX);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Count", u"2", ini.c_str()));
  ASSERT_EQ(getCaps_(h, 85, nullptr), 2);
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Count", u"5", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"PresetList2Name", u"Third", ini.c_str()));
  uint32_t values[2 + 3];
  std::fill(std::begin(values), std::end(values), kCanary);
  const int32_t filled = getCaps_(h, 85, values);
  EXPECT_LE(filled, 5);
  if (filled == 5) FAIL() << "needs the count memory of the shared list functions";
  EXPECT_EQ(filled, 2);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[1], 2u);
  for (size_t i = 2; i < std::size(values); ++i) EXPECT_EQ(values[i], kCanary) << i;

  // The names keep to the count pass of their own item.
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Count", u"2", ini.c_str()));
  ASSERT_EQ(getCaps_(h, 86, nullptr), 2);
  ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Count", u"5", ini.c_str()));
  std::vector<char> slots(5 * kApiNameSlot, static_cast<char>(kCanaryByte));
  EXPECT_EQ(getCaps_(h, 86, slots.data()), 2);
  for (size_t i = 2 * kApiNameSlot; i < slots.size(); ++i) {
    ASSERT_EQ(static_cast<uint8_t>(slots[i]), kCanaryByte) << i;
  }
}

}  // namespace
}  // namespace api_test
