// Radio buttons, check boxes, push buttons (set-up, joined captions, commands, painting and the
// stepping groups of the colour-balance buttons) and static texts bound to an option list.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_control_proc_fixture.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageLayout = 1003;
constexpr uint16_t kPageBalance = 1038;
constexpr uint16_t kPortrait = 2026;
constexpr uint16_t kLandscape = 2027;
constexpr uint16_t kNupLineBox = 2084;
constexpr uint16_t kBalanceDown = 2502;
constexpr uint16_t kBalanceUp = 2503;
constexpr uint16_t kBars[] = {2273, 2275, 2277};
// Strings the feature modules fill in (decorated by event 16): the test's option labels.
constexpr uint16_t kLabelA = 565;
constexpr uint16_t kLabelB = 566;

// Texts the test module gives the labels; an id without an entry is left as loaded.
std::map<int64_t, std::u16string> g_labels;

int RecordAndLabel(DriverContext* ctx, uint32_t code, void* record, void* priv) {
  if (code == kUcfEvDecorate && record) {
    auto* r = static_cast<UcfDecorateRecord*>(record);
    auto it = g_labels.find(r->stringId);
    if (it == g_labels.end()) return 0;
    VxpWcsCopy(r->buffer, static_cast<size_t>(r->capacity), it->second.c_str());
    return 1;
  }
  return ui_test::RecordEvent(ctx, code, record, priv);
}

class KindChoicesTest : public ui_test::UiControlProcTest {
 protected:
  void SetUp() override {
    UiControlProcTest::SetUp();
    if (HasFatalFailure()) return;
    g_labels.clear();
    UiTermUcfModules(ctx_);
    static const UcfModule kModules[] = {{0, nullptr, nullptr, nullptr, &RecordAndLabel}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
    ui_test::g_seenEvents.clear();
  }
  void TearDown() override {
    g_labels.clear();
    UiControlProcTest::TearDown();
  }

  ControlDesc* Bound(PageDesc* page, uint16_t id, uint32_t item_id) {
    ControlDesc* control = Control(page, id);
    if (control) control->feature = MdlGetFeatureNode(item_id, ctx_);
    EXPECT_TRUE(control && control->feature) << id;
    return control;
  }
  static WPARAM Command(uint16_t id, uint16_t code) {
    return static_cast<WPARAM>(id) | (static_cast<WPARAM>(code) << 16);
  }
  // Change actions that ran since the last call (each begins with event kUcfEvChangeActionsBegin).
  static int ChangeActionRuns() {
    int n = 0;
    for (const auto& e : ui_test::g_seenEvents) n += e.code == kUcfEvChangeActionsBegin ? 1 : 0;
    ui_test::g_seenEvents.clear();
    return n;
  }
  std::u16string Text(HWND window) {
    WCHAR text[kUiKindTextChars] = {};
    GetWindowTextW(window, text, kUiKindTextChars);
    return text;
  }
  std::u16string Loaded(uint32_t id) {
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx_, id, text, kUiKindTextChars, 1);
    return text;
  }

  // A PickOne feature whose options are the given ids, with no rules (nothing hidden).
  const FeatureNode* OptionFeature(std::vector<uint16_t> ids) {
    options_.assign(ids.size(), ImgOption{});
    for (size_t i = 0; i < ids.size(); ++i) {
      options_[i].optionId = ids[i];
      options_[i].next =
          i + 1 < ids.size() ? reinterpret_cast<uintptr_t>(&options_[i + 1]) : 0;
    }
    node_ = FeatureNode{};
    node_.uiType = kMdlUiPickOne;
    node_.options = options_.empty() ? nullptr : options_.data();
    return &node_;
  }

 private:
  std::vector<ImgOption> options_;
  FeatureNode node_{};
};

// ---- Radio buttons ----

// The store follows the button: out of step with the item it stores the button's id (change
// actions run), even when the item already holds that id; in step it does nothing.
TEST_F(KindChoicesTest, RadioStoresItsIdWheneverTheButtonDisagreesWithTheItem) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* portrait = Bound(page, kPortrait, kItmId_dmOrientation);
  ASSERT_NE(portrait, nullptr);
  const struct {
    UINT check;
    uint16_t holds;
    int handled;
    uint16_t after;
  } kCases[] = {
      {BST_UNCHECKED, kPortrait, 1, kPortrait},  // unchecked but holding its id: re-stored
      {BST_CHECKED, kLandscape, 1, kPortrait},
      {BST_CHECKED, kPortrait, 0, kPortrait},
      {BST_UNCHECKED, kLandscape, 0, kLandscape},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.check << " " << c.holds);
    ItmSetControlShownValue(ctx_, portrait, c.holds);
    CheckDlgButton(page->window, kPortrait, c.check);
    ChangeActionRuns();
    EXPECT_EQ(UiRadioStore(ctx_, page, portrait, Command(kPortrait, BN_CLICKED), 0), c.handled);
    EXPECT_EQ(ItmGetControlShownValue(ctx_, portrait), c.after);
    EXPECT_EQ(ChangeActionRuns(), c.handled) << "a store runs the change actions once";
  }
  // The click action always stores the id.
  ItmSetControlShownValue(ctx_, portrait, kLandscape);
  EXPECT_EQ(UiRadioApply(ctx_, page, portrait, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, portrait), kPortrait);
}

// ---- Check boxes ----

// Only the two states a box shows are stepped by the store; a value like 2 (the N-up line
// item is a byte) is left for the rules. The click stores the negation: 2 becomes 0.
TEST_F(KindChoicesTest, CheckBoxStoreLeavesOtherValuesAndTheClickStoresTheNegation) {
  PageDesc* page = OpenPage(kPageLayout);
  ASSERT_NE(page, nullptr);
  ControlDesc* box = Control(page, kNupLineBox);
  ASSERT_NE(box, nullptr);
  const struct {
    uint64_t holds;
    UINT check;
    int handled;
    uint64_t after;
  } kCases[] = {
      {2, BST_CHECKED, 0, 2}, {2, BST_UNCHECKED, 0, 2}, {0, BST_CHECKED, 1, 1},
      {1, BST_UNCHECKED, 1, 0}, {1, BST_CHECKED, 0, 1}, {0, BST_UNCHECKED, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.holds << " " << c.check);
    ItmSetControlShownValue(ctx_, box, c.holds);
    ASSERT_EQ(ItmGetControlShownValue(ctx_, box), c.holds);
    CheckDlgButton(page->window, kNupLineBox, c.check);
    EXPECT_EQ(UiCheckBoxStore(ctx_, page, box, Command(kNupLineBox, BN_CLICKED), 0), c.handled);
    EXPECT_EQ(ItmGetControlShownValue(ctx_, box), c.after);
  }
  const struct {
    uint64_t holds;
    uint64_t after;
  } kClicks[] = {{2, 0}, {0, 1}, {1, 0}};
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.holds);
    ItmSetControlShownValue(ctx_, box, c.holds);
    EXPECT_EQ(UiCheckBoxToggle(ctx_, page, box, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(ItmGetControlShownValue(ctx_, box), c.after);
  }
}

// ---- Colour-balance buttons ----

TEST_F(KindChoicesTest, ColourBalanceButtonsStepTheirThreeBarsByOne) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  for (uint16_t id : {kBalanceDown, kBalanceUp}) {
    SCOPED_TRACE(id);
    ControlDesc* button = Control(page, id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(UiIsRepeatButton(button));
    const auto* group = reinterpret_cast<const UiRepeatGroup*>(
        UiGetKindExtra(button, kUiKindDataRepeatGroup));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(group->entries[i].controlId, kBars[i]);
      EXPECT_EQ(group->entries[i].step, id == kBalanceUp ? 1 : -1);
    }
  }
}

// Each bar moves within its own range: one at its maximum stays there while the others move.
TEST_F(KindChoicesTest, ColourBalanceUpAndDownKeepEachBarInItsRange) {
  PageDesc* page = OpenPage(kPageBalance);
  ASSERT_NE(page, nullptr);
  ControlDesc* up = Control(page, kBalanceUp);
  ControlDesc* down = Control(page, kBalanceDown);
  ASSERT_TRUE(up && down);
  const uint32_t items[] = {kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG,
                            kItmId_vdmColorBalanceB};
  const int32_t minimum[] = {0, 10, 0};
  const int32_t maximum[] = {100, 20, 255};
  const int32_t start[] = {100, 15, 1};
  ControlDesc* bars[3] = {};
  for (int i = 0; i < 3; ++i) {
    bars[i] = Control(page, kBars[i]);
    ASSERT_NE(bars[i], nullptr);
    bars[i]->row = Row(items[i]);
    bars[i]->feature = NumericFeature(minimum[i], maximum[i]);
    ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(bars[i]->row), start[i]);
  }
  const struct {
    ControlDesc* button;
    int32_t want[3];
  } kPresses[] = {
      {up, {100, 16, 2}},  {down, {99, 15, 1}}, {down, {98, 14, 0}},
      {down, {97, 13, 0}}, {up, {98, 14, 1}},
  };
  int n = 0;
  for (const auto& press : kPresses) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(UiMoveControlGroup(ctx_, page, press.button), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(bars[i]), press.want[i]) << kBars[i];
  }
  EXPECT_EQ(ChangeActionRuns(), 0) << "stepping runs no rules";
}

// ---- Push buttons ----

TEST_F(KindChoicesTest, ButtonSetupTakesTheCaptionOfTheTable) {
  const struct {
    uint16_t page;
    uint16_t control;
    const char16_t* text;  // null: the text is left as it was
  } kCases[] = {
      {kPagePreset, 2003, u"Change..."},
      {kPageBalance, kBalanceDown, u"<"},
      {kPageBalance, kBalanceUp, u">"},
      {kPageBasic, 2037, u""},     // a picture button shows no text
      {kPagePreset, 2033, nullptr},  // not in the table
  };
  std::map<uint16_t, PageDesc*> pages;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.control);
    if (!pages.count(c.page)) pages[c.page] = OpenPage(c.page);
    PageDesc* page = pages[c.page];
    ASSERT_NE(page, nullptr);
    ControlDesc* button = Control(page, c.control);
    ASSERT_NE(button, nullptr);
    SetWindowTextW(button->window, u"before");
    EXPECT_EQ(UiButtonSetup(ctx_, page, button), 1);
    EXPECT_EQ(Text(button->window), c.text ? std::u16string(c.text) : u"before");
    EXPECT_EQ(ctx_->work->controlCaptionId, 0) << "the current caption is cleared again";
  }
}

// Every caption the table names is a text of the resource module.
TEST_F(KindChoicesTest, EveryTableCaptionHasItsText) {
  for (uint32_t id = 13187; id <= 13196; ++id) {
    if (id == 13188) continue;  // not a caption
    SCOPED_TRACE(id);
    const std::u16string text = Loaded(id);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(u"13"), std::u16string::npos) << "a name-made text";
  }
}

TEST_F(KindChoicesTest, JoinedCaptionIsTitleBlankSecond) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, 2033);
  ASSERT_NE(button, nullptr);
  static const uint16_t kTexts[] = {kUiKindDataButton, 13187, 13194, 0, 0, 0};
  static const uint16_t kOtherTag[] = {kUiKindDataList, 13187, 13194, 0, 0, 0};
  SetWindowTextW(button->window, u"before");
  button->kindData = kOtherTag;
  EXPECT_EQ(UiCaptionSetupJoined(ctx_, page, button), 1);
  EXPECT_EQ(Text(button->window), u"before") << "no two-line record: left alone";
  button->kindData = kTexts;
  EXPECT_EQ(UiCaptionSetupJoined(ctx_, page, button), 1);
  EXPECT_EQ(Text(button->window), Loaded(13187) + u" " + Loaded(13194));
  button->kindData = nullptr;
}

// A button bound to a feature runs the feature's change actions; an unbound one nothing.
TEST_F(KindChoicesTest, ButtonCommandRunsTheFeaturesActions) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, 2033);
  ASSERT_NE(button, nullptr);
  ChangeActionRuns();
  EXPECT_EQ(UiButtonCommand(ctx_, page, button, Command(2033, BN_CLICKED), 0), 1);
  EXPECT_EQ(ChangeActionRuns(), 0);
  button->feature = MdlGetFeatureNode(kItmId_dmOrientation, ctx_);
  ASSERT_NE(button->feature, nullptr);
  const uint64_t before = ItmGetValue(ctx_, kItmId_dmOrientation, nullptr);
  EXPECT_EQ(UiButtonCommand(ctx_, page, button, Command(2033, BN_CLICKED), 0), 1);
  EXPECT_EQ(ChangeActionRuns(), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmOrientation, nullptr), before) << "no value stored";
  button->feature = nullptr;
}

// ---- Button painting ----

class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) SetPixel(dc_, x, y, fill);
    }
    width_ = width;
    height_ = height;
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  int CountOf(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) n += At(x, y) == colour ? 1 : 0;
    }
    return n;
  }
  // The rows holding at least one pixel of the colour.
  std::vector<int> RowsWith(COLORREF colour) const {
    std::vector<int> rows;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (At(x, y) == colour) {
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

constexpr COLORREF kUnpainted = RGB(1, 2, 3);

DRAWITEMSTRUCT DrawItem(const ControlDesc* button, HDC dc, UINT action, int width, int height) {
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_BUTTON;
  d.CtlID = button->controlId;
  d.itemAction = action;
  d.hwndItem = button->window;
  d.hDC = dc;
  d.rcItem = RECT{0, 0, width, height};
  return d;
}

TEST_F(KindChoicesTest, ButtonMeasuresItsClientAreaAndPaintsOnlyWhenAsked) {
  constexpr uint16_t kChange = 2003;
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, kChange);
  ASSERT_NE(button, nullptr);
  RECT client{};
  GetClientRect(button->window, &client);
  MEASUREITEMSTRUCT measure{};
  measure.CtlID = kChange;
  EXPECT_EQ(UiButtonOnMessage(ctx_, page, button, WM_MEASUREITEM, kChange,
                              reinterpret_cast<LPARAM>(&measure)),
            1);
  EXPECT_EQ(measure.itemWidth, static_cast<UINT>(client.right));
  EXPECT_EQ(measure.itemHeight, static_cast<UINT>(client.bottom));

  constexpr int kW = 120, kH = 24;
  {
    Canvas canvas(kW, kH, kUnpainted);
    DRAWITEMSTRUCT d = DrawItem(button, canvas.dc(), 0, kW, kH);
    UiButtonOnMessage(ctx_, page, button, WM_DRAWITEM, kChange, reinterpret_cast<LPARAM>(&d));
    EXPECT_EQ(canvas.CountOf(kUnpainted), kW * kH) << "no drawing action: nothing painted";
  }
  for (UINT action : {ODA_DRAWENTIRE, ODA_SELECT, ODA_FOCUS}) {
    SCOPED_TRACE(action);
    Canvas canvas(kW, kH, kUnpainted);
    DRAWITEMSTRUCT d = DrawItem(button, canvas.dc(), action, kW, kH);
    EXPECT_EQ(UiButtonOnMessage(ctx_, page, button, WM_DRAWITEM, kChange,
                                reinterpret_cast<LPARAM>(&d)),
              1);
    EXPECT_EQ(canvas.CountOf(kUnpainted), 0) << "the whole face is painted";
    EXPECT_EQ(canvas.At(8, kH / 2), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    EXPECT_EQ(ctx_->work->controlCaptionId, 0);
  }
  EXPECT_EQ(UiButtonOnMessage(ctx_, page, button, WM_PAINT, 0, 1), 0);
}

// The two-line face: the separator is a line of its own between the two texts, and a disabled
// button draws its texts embossed (white and grey).
TEST_F(KindChoicesTest, TwoLineButtonDrawsItsSeparatorAndEmbossesWhenDisabled) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, 2033);
  ASSERT_NE(button, nullptr);
  constexpr int kW = 220, kH = 80;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT) & 0xFFFFFF;
  auto draw = [&](const uint16_t* data, Canvas& canvas) {
    button->kindData = data;
    DRAWITEMSTRUCT d = DrawItem(button, canvas.dc(), ODA_DRAWENTIRE, kW, kH);
    UiButtonOnMessage(ctx_, page, button, WM_DRAWITEM, 2033, reinterpret_cast<LPARAM>(&d));
    button->kindData = nullptr;
  };
  static const uint16_t kPlain[] = {kUiKindDataButton, 13187, 13194, 0, 0, 0};
  static const uint16_t kParted[] = {kUiKindDataButton, 13187, 13194, 0, 1, 0};
  Canvas plain(kW, kH, kUnpainted);
  Canvas parted(kW, kH, kUnpainted);
  draw(kPlain, plain);
  draw(kParted, parted);
  // A line of the shadow colour across the text area, beyond the bevel at the edges.
  std::vector<int> extra;
  for (int y : parted.RowsWith(shadow)) {
    if (y < 3 || y > kH - 4) continue;
    int run = 0;
    for (int x = kH; x < kW - 8; ++x) run += parted.At(x, y) == shadow ? 1 : 0;
    if (run == kW - 8 - kH) extra.push_back(y);
  }
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_GT(extra[0], 8) << "below the title";
  EXPECT_NE(plain.At(kW / 2, extra[0]), shadow) << "no line without the flag";

  EnableWindow(button->window, FALSE);
  Canvas disabled(kW, kH, kUnpainted);
  draw(kPlain, disabled);
  EnableWindow(button->window, TRUE);
  EXPECT_GT(disabled.CountOf(grey), 0);
  EXPECT_GT(disabled.CountOf(RGB(255, 255, 255)), plain.CountOf(RGB(255, 255, 255)));
}

// ---- Static texts ----

// A static shows its options' labels with the value where the label marks it; anything else
// in a label, "%s" or a percent sign included, is text. The last visible label with a text
// names the value.
TEST_F(KindChoicesTest, StaticShowsTheLabelWithTheValueOnlyWhereMarked) {
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* label = Control(page, 2008);
  ASSERT_NE(label, nullptr);
  ASSERT_FALSE(Loaded(kLabelA).empty()) << "the decorated strings exist";
  label->row = Row(kItmId_dmCopies);
  ItmSetItemShownValue(ctx_, const_cast<SettingItem*>(label->row), 7);
  const struct {
    const char16_t* a;  // labels of the two options; null: no second option
    const char16_t* b;
    const char16_t* want;
  } kCases[] = {
      {u"%d copies", nullptr, u"7 copies"},
      {u"100%", nullptr, u"100%"},
      {u"%s", nullptr, u"%s"},
      {u"%s of %d", nullptr, u"%s of 7"},
      {u"100% done", nullptr, u"100% done"},
      {u"save 20% ink", nullptr, u"save 20% ink"},
      {u"50%%: %03d", nullptr, u"50%: 007"},
      {u"%n%p%ls", nullptr, u"%n%p%ls"},
      {u"first %d", u"second %d", u"second 7"},  // the last option wins
      {u"first %d", u"", u"first 7"},            // an empty label sets nothing
      {u"", u"", u"before"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(n++);
    g_labels[kLabelA] = c.a;
    if (c.b) g_labels[kLabelB] = c.b;
    label->feature = c.b ? OptionFeature({kLabelA, kLabelB}) : OptionFeature({kLabelA});
    SetWindowTextW(label->window, u"before");
    UiStaticShow(ctx_, page, label);
    EXPECT_EQ(Text(label->window), std::u16string(c.want));
    g_labels.clear();
  }
  label->feature = nullptr;
  label->row = nullptr;
}

}  // namespace
