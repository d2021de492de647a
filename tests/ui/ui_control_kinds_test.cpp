// The control framework: the kind table and its dispatch (the control-message chain first,
// then the kind's handler), subclassing at set-up, the combo selection by item data and the
// click that cycles a picture's option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_dispatch_testing.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"

namespace {

using eval_test::ModelContext;
using ui_test::UiPageTest;

TEST(UiControlKindsTest, UnknownKindHasNoRow) {
  for (uint16_t kind : {0, 7, 25, 103, 106, 9999}) {
    EXPECT_EQ(UiFindControlKind(kind), nullptr) << kind;
  }
}

TEST(UiControlKindsTest, KindDataOnlyForItsTag) {
  static const uint16_t kData[] = {kUiKindDataRepeatGroup, 1, 2};
  ControlDesc control{};
  control.kindData = kData;
  EXPECT_EQ(UiGetKindExtra(&control, kUiKindDataRepeatGroup), kData);
  EXPECT_EQ(UiGetKindExtra(&control, kUiKindDataTabs), nullptr);
}

// Which handlers each kind has: clicks only for pictures, check boxes and radios; the button
// kinds alone paint through their own window procedure.
TEST(UiControlKindsTest, EveryKindHasItsHandlers) {
  struct Row {
    uint16_t kind;
    const char* handlers;  // c click, u set-up, s show, t store, m message, b button procedure
  };
  const Row rows[] = {
      {1, "s"},     {2, "cs"},    {3, "cs"},    {4, "s"},     {5, "s"},     {6, "s"},
      {21, "ustmb"}, {24, "ustmb"}, {22, "cst"},  {41, "cst"},  {42, "ust"},  {43, "ust"},
      {44, "s"},    {45, "s"},    {46, "s"},    {47, "utm"},  {48, "ustm"}, {49, "utm"},
      {50, "utm"},  {61, "ust"},  {62, "ust"},  {63, "ustm"}, {23, "usm"},  {64, "s"},
      {65, "s"},    {81, "usm"},  {82, "usm"},  {83, "s"},    {84, "usm"},  {85, "usm"},
      {101, "s"},   {102, "s"},   {104, "um"},  {105, "um"},
  };
  int count = 0;
  const ControlKindDesc* table = UiGetControlKindTable(&count);
  ASSERT_EQ(count, kUiControlKindCount);
  for (int i = 0; i < count; ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(table[i].kind, row.kind) << "row " << i;
    const ControlKindDesc* kind = UiFindControlKind(row.kind);
    ASSERT_EQ(kind, &table[i]) << row.kind;
    const std::string h = row.handlers;
    EXPECT_EQ(kind->click != nullptr, h.find('c') != std::string::npos) << row.kind;
    EXPECT_EQ(kind->setup != nullptr, h.find('u') != std::string::npos) << row.kind;
    EXPECT_EQ(kind->show != nullptr, h.find('s') != std::string::npos) << row.kind;
    EXPECT_EQ(kind->store != nullptr, h.find('t') != std::string::npos) << row.kind;
    EXPECT_EQ(kind->message != nullptr, h.find('m') != std::string::npos) << row.kind;
    EXPECT_EQ(kind->windowProc,
              h.find('b') != std::string::npos ? &UiButtonWndProc : &UiControlWndProc)
        << row.kind;
  }
  EXPECT_EQ(UiFindControlKind(kUiKindPicture)->click, &UiCycleOptionValue);
}

TEST(UiControlKindsTest, EveryControlOfThePageTableHasAKind) {
  for (int64_t p = 0; p < g_UiStaticPageTable.count; ++p) {
    const PageDesc& page = g_UiStaticPageTable.rows[p];
    for (int c = 0; c < page.controlCount; ++c) {
      EXPECT_NE(UiFindControlKind(page.controls[c].kind), nullptr)
          << "page " << page.dialogId << " control " << page.controls[c].controlId;
    }
  }
}

// ---- Dispatch through the control-message chain ----

// What the chain saw, and what it answers.
struct ChainLog {
  std::vector<uint32_t> messages;
  std::vector<WPARAM> wparams;
  int answer = 0;
};
ChainLog* g_log = nullptr;

int RecordingHook(DriverContext*, PageDesc*, ControlDesc*, uint32_t message, WPARAM wparam,
                  LPARAM) {
  g_log->messages.push_back(message);
  g_log->wparams.push_back(wparam);
  return g_log->answer;
}

class UiDispatchTest : public UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    // Only the test's hook answers: the feature modules are taken out of the chain.
    UiTermUcfModules(ctx_);
    g_log = &log_;
    UiTestReplaceBuiltInControlHook(&RecordingHook);
    page_ = OpenPage(1001);
    ASSERT_NE(page_, nullptr);
    DrainPaint();
  }
  void TearDown() override {
    // Give subclassed windows their own procedure back before they are destroyed.
    for (int i = 0; ControlDesc* control = UiGetPageControl(page_, i); ++i) {
      if (control->savedWndProc && control->window) {
        SetWindowLongPtrW(control->window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(control->savedWndProc));
      }
      control->savedWndProc = nullptr;
    }
    UiTestReplaceBuiltInControlHook(nullptr);
    g_log = nullptr;
    UiPageTest::TearDown();
  }
  ControlDesc* Control(uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, page_, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // The number of WM_PAINT messages posted to the page window since the last call.
  int DrainPaint() {
    int count = 0;
    MSG msg{};
    while (PeekMessageW(&msg, page_ ? page_->window : nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      if (msg.hwnd == page_->window) ++count;
    }
    return count;
  }

  ChainLog log_;
  PageDesc* page_ = nullptr;
};

TEST_F(UiDispatchTest, RightClickOnThePresetIconListIsDropped) {
  log_.answer = 1;
  ControlDesc* icons = Control(kUiCtlPresetIconList);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(UiOnControlMessage(ctx_, page_, icons, WM_RBUTTONDOWN, 0, 0), 0);
  EXPECT_TRUE(log_.messages.empty());
  // Other messages of the icon list, and a right click elsewhere, reach the handlers.
  EXPECT_EQ(UiOnControlMessage(ctx_, page_, icons, WM_LBUTTONDOWN, 0, 0), 1);
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(UiOnControlMessage(ctx_, page_, source, WM_RBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(log_.messages, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_RBUTTONDOWN}));
}

TEST_F(UiDispatchTest, OnlyHideStateOneBlocksMessages) {
  log_.answer = 1;
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  struct Case {
    uint16_t state;
    bool reaches;
  };
  const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {0x5, false}, {0xC, true}};
  for (const Case& c : cases) {
    log_.messages.clear();
    source->state = c.state;
    EXPECT_EQ(UiOnControlMessage(ctx_, page_, source, WM_MOUSEMOVE, 0, 0), c.reaches ? 1 : 0)
        << "state " << c.state;
    EXPECT_EQ(log_.messages.size(), c.reaches ? 1u : 0u) << "state " << c.state;
  }
  source->state = 0;
}

TEST_F(UiDispatchTest, HandledMessageRepaintsThePageExceptDrawing) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  struct Case {
    uint32_t message;
    int answer;
    int paints;
  };
  const Case cases[] = {
      {WM_MOUSEMOVE, 1, 1},         {WM_MOUSEMOVE, 0, 0},         {WM_DRAWITEM, 1, 0},
      {WM_CTLCOLORLISTBOX, 1, 0},   {WM_CTLCOLORSCROLLBAR, 1, 0}, {WM_CTLCOLORSTATIC, 1, 1},
  };
  for (const Case& c : cases) {
    log_.answer = c.answer;
    EXPECT_EQ(UiOnControlMessage(ctx_, page_, source, c.message, 0, 0), c.answer) << c.message;
    EXPECT_EQ(DrainPaint(), c.paints) << c.message;
  }
}

TEST_F(UiDispatchTest, CommandOfAnotherControlIsLeftAlone) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  const WPARAM other = MAKEWPARAM(kUiCtlPresetIconList, CBN_SELCHANGE);
  EXPECT_EQ(UiOnControlCommand(ctx_, page_, source, other, 0), 0);
  EXPECT_EQ(DrainPaint(), 0);
  // A control handler may take it all the same.
  log_.answer = 7;
  EXPECT_EQ(UiOnControlCommand(ctx_, page_, source, other, 0), 7);
  EXPECT_EQ(DrainPaint(), 1);
  EXPECT_EQ(log_.messages, (std::vector<uint32_t>{WM_COMMAND, WM_COMMAND}));
  EXPECT_EQ(log_.wparams.back(), other);
}

TEST_F(UiDispatchTest, ShowOffersPaintFirst) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  log_.answer = 1;
  EXPECT_EQ(UiShowControlValue(ctx_, page_, source), 0);
  EXPECT_EQ(log_.messages, (std::vector<uint32_t>{WM_PAINT}));
}

TEST_F(UiDispatchTest, SetupSubclassesOnceUnlessAHandlerTakesIt) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->window, nullptr);
  const LONG_PTR original = GetWindowLongPtrW(source->window, GWLP_WNDPROC);
  source->savedWndProc = nullptr;

  log_.answer = 1;  // a handler that set the control up itself
  EXPECT_EQ(UiSetupControl(ctx_, page_, source), 0);
  EXPECT_EQ(GetWindowLongPtrW(source->window, GWLP_WNDPROC), original);
  EXPECT_EQ(source->savedWndProc, nullptr);
  EXPECT_EQ(log_.messages, (std::vector<uint32_t>{WM_INITDIALOG}));

  log_.answer = 0;
  log_.messages.clear();
  UiSetupControl(ctx_, page_, source);
  // The chain is offered the set-up first; once subclassed, the combo's own messages (its
  // fill) pass through the chain as well.
  ASSERT_FALSE(log_.messages.empty());
  EXPECT_EQ(log_.messages.front(), WM_INITDIALOG);
  EXPECT_EQ(GetWindowLongPtrW(source->window, GWLP_WNDPROC),
            reinterpret_cast<LONG_PTR>(&UiControlWndProc));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(source->savedWndProc), original);
  EXPECT_EQ(GetWindowLongPtrW(source->window, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(source));
  // A rebuild sets the control up again; it must not subclass itself.
  log_.messages.clear();
  UiSetupControl(ctx_, page_, source);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(source->savedWndProc), original);
  ASSERT_FALSE(log_.messages.empty());
  EXPECT_EQ(log_.messages.front(), WM_INITDIALOG);
  EXPECT_EQ(std::count(log_.messages.begin(), log_.messages.end(), WM_INITDIALOG), 1);
}

TEST_F(UiDispatchTest, UnknownKindIsLeftUntouched) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  const LONG_PTR original = GetWindowLongPtrW(source->window, GWLP_WNDPROC);
  const uint16_t kind = source->kind;
  source->kind = 7;
  source->savedWndProc = nullptr;
  EXPECT_EQ(UiSetupControl(ctx_, page_, source), 0);
  EXPECT_EQ(GetWindowLongPtrW(source->window, GWLP_WNDPROC), original);
  EXPECT_EQ(UiShowControlValue(ctx_, page_, source), 0);
  EXPECT_EQ(UiStoreControlValue(ctx_, page_, source, 0, 0), 0);
  EXPECT_EQ(UiForwardKindMessage(ctx_, page_, source, WM_MOUSEMOVE, 0, 0), 0);
  source->kind = kind;
}

TEST_F(UiDispatchTest, SelectComboByItemData) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  HWND combo = source->window;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const uint32_t data[] = {10, 20, 30, 20};
  for (uint32_t d : data) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"tray"));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(d));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // The first item with the data is selected (its store follows).
  UiSelectComboByData(ctx_, page_, kUiCtlSourceTrayCombo, 20);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // No item with the data: the item count, selection unchanged.
  EXPECT_EQ(UiSelectComboByData(ctx_, page_, kUiCtlSourceTrayCombo, 25), 4);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // No such control on the page.
  EXPECT_EQ(UiSelectComboByData(ctx_, page_, 9999, 20), 0);
}

TEST_F(UiDispatchTest, SelectComboByDataStoresTheSelection) {
  ControlDesc* source = Control(kUiCtlSourceTrayCombo);
  ASSERT_NE(source, nullptr);
  // As in a sheet: the page engine binds the controls to their features before any set-up,
  // and only the page on show takes a selection.
  UiInitPage(ctx_, page_);
  ASSERT_NE(source->feature, nullptr);
  ctx_->pageId = page_->dialogId;
  UiSetupControl(ctx_, page_, source);  // fills the combo from the tray options
  const LRESULT count = SendMessageW(source->window, CB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  const auto last = static_cast<uint32_t>(
      SendMessageW(source->window, CB_GETITEMDATA, static_cast<WPARAM>(count - 1), 0));
  EXPECT_NE(UiSelectComboByData(ctx_, page_, kUiCtlSourceTrayCombo, last), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, source), last);
}

// ---- The click on a picture ----

// Staple type with four options; 1_B is hidden while the finisher is off.
const char* const kStapleModel[] = {
    "*Judge 1=FinisherOff: QLX_OptionFinMF == 0",
    "*Item 1: { {IDB_E_STP_1_B_P FinisherOff NULL NULL} {IDB_E_STP_OFF_P NULL NULL NULL} }",
    "*Exclusive: { QLX_IDC_FINISH_CHOICE_STAPLETYPE NULL NULL Item1 NULL NULL NULL NULL }",
    "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_B_P: \"RIGHTTOP\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_2L_P: \"LEFT\"",
    "*DefaultQLX_IDC_FINISH_CHOICE_STAPLETYPE: IDB_E_STP_OFF_P",
    "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*DefaultQLX_OptionFinMF: True",
    "*CloseUI: *QLX_OptionFinMF",
};
// Every option but 1_A hidden while the finisher is off.
const char* const kLoneModel[] = {
    "*Judge 1=FinisherOff: QLX_OptionFinMF == 0",
    "*Item 1: { {IDB_E_STP_OFF_P FinisherOff NULL NULL} {IDB_E_STP_2L_P FinisherOff NULL NULL} "
    "{IDB_E_STP_1_B_P FinisherOff NULL NULL} }",
    "*Exclusive: { QLX_IDC_FINISH_CHOICE_STAPLETYPE NULL NULL Item1 NULL NULL NULL NULL }",
    "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_2L_P: \"LEFT\"",
    "*DefaultQLX_IDC_FINISH_CHOICE_STAPLETYPE: IDB_E_STP_OFF_P",
    "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*DefaultQLX_OptionFinMF: True",
    "*CloseUI: *QLX_OptionFinMF",
};

std::unique_ptr<ModelContext> LoadModel(const char* const* lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += std::string(lines[i]) + "\r\n";
  return std::make_unique<ModelContext>(eval_test::WholeText{text});
}

class UiCycleTest : public ::testing::Test {
 protected:
  void Use(const char* const* lines, size_t count) {
    m_ = LoadModel(lines, count);
    control_.uiNumber = static_cast<int16_t>(eval_test::UiOf("QLX_IDC_FINISH_CHOICE_STAPLETYPE"));
    control_.feature = m_->Node("QLX_IDC_FINISH_CHOICE_STAPLETYPE");
    control_.row = ItmFindById(&m_->ctx, eval_test::ItemOf("QLX_IDC_FINISH_CHOICE_STAPLETYPE"));
    ASSERT_NE(control_.feature, nullptr);
    ASSERT_NE(control_.row, nullptr);
    // Portrait paper, so the staple pictures in force are the portrait ones the models list.
    m_->Set(kItmId_dmOrientation, 1);
  }
  void SetFinisher(uint64_t on) { m_->Set(eval_test::ItemOf("QLX_OptionFinMF"), on); }
  void SetShown(const char* option) {
    ItmSetControlShownValue(&m_->ctx, &control_, eval_test::OptionOf(option));
    ASSERT_EQ(Shown(), eval_test::OptionOf(option)) << option;
  }
  uint64_t Shown() { return ItmGetControlShownValue(&m_->ctx, &control_); }
  int Click() { return UiCycleOptionValue(&m_->ctx, nullptr, &control_, WM_LBUTTONUP, 0, 0); }

  std::unique_ptr<ModelContext> m_;
  ControlDesc control_{};
};

TEST_F(UiCycleTest, StepsToTheNextVisibleOptionAndWraps) {
  Use(kStapleModel, std::size(kStapleModel));
  struct Case {
    uint64_t finisher;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {0, "IDB_E_STP_OFF_P", "IDB_E_STP_1_A_P"},
      {0, "IDB_E_STP_1_A_P", "IDB_E_STP_2L_P"},   // 1_B hidden
      {0, "IDB_E_STP_2L_P", "IDB_E_STP_OFF_P"},   // wraps to the first
      {0, "IDB_E_STP_1_B_P", "IDB_E_STP_2L_P"},   // from a hidden current value
      {1, "IDB_E_STP_1_A_P", "IDB_E_STP_1_B_P"},
  };
  for (const Case& c : cases) {
    SetFinisher(c.finisher);
    SetShown(c.from);
    EXPECT_EQ(Click(), 1) << c.from;
    EXPECT_EQ(Shown(), eval_test::OptionOf(c.to)) << c.from;
  }
}

TEST_F(UiCycleTest, LoneVisibleOptionSelectsItself) {
  Use(kLoneModel, std::size(kLoneModel));
  SetFinisher(0);
  SetShown("IDB_E_STP_1_A_P");
  EXPECT_EQ(Click(), 1);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_1_A_P"));
  SetShown("IDB_E_STP_2L_P");
  EXPECT_EQ(Click(), 1);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_1_A_P"));
}

TEST_F(UiCycleTest, ValueOutsideTheListOrNoFeatureChangesNothing) {
  Use(kLoneModel, std::size(kLoneModel));
  SetShown("IDB_E_STP_1_B_P");  // not an option of this model
  EXPECT_EQ(Click(), 0);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_1_B_P"));
  control_.feature = nullptr;
  SetShown("IDB_E_STP_1_A_P");
  EXPECT_EQ(Click(), 0);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_1_A_P"));
}

TEST_F(UiCycleTest, NoVisibleOptionChangesNothing) {
  Use(kLoneModel, std::size(kLoneModel));
  SetShown("IDB_E_STP_OFF_P");
  SetFinisher(0);
  // Hide 1_A too by giving it id 0 in the image: an option id 0 never counts.
  const void* option = reinterpret_cast<const void*>(static_cast<uintptr_t>(
      MdlImgRead<ImgFeature>(control_.feature).options));
  option = MdlGetNextOption(control_.feature, option);
  ASSERT_EQ(MdlGetOptionId(control_.feature, option, nullptr),
            eval_test::OptionOf("IDB_E_STP_1_A_P"));
  const uint64_t zero = 0;
  std::memcpy(const_cast<char*>(static_cast<const char*>(option)) + offsetof(ImgOption, optionId),
              &zero, sizeof(zero));
  EXPECT_EQ(Click(), 0);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_OFF_P"));
  SetFinisher(1);  // the others show again; the id-0 option is still passed over
  EXPECT_EQ(Click(), 1);
  EXPECT_EQ(Shown(), eval_test::OptionOf("IDB_E_STP_2L_P"));
}

}  // namespace
