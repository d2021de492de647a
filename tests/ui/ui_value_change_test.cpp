// Value changes: storing, change actions, Alerts and their answers, the guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_paths.h"
#include "tests/support/subdialog_stand_in.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPresetPage = 1001;
constexpr uint16_t kColorControl = 2013;   // combo of the colour feature
constexpr uint16_t kCopiesControl = 2029;  // numeric edit of the copies feature
constexpr uint16_t kSubPage = 1003;        // the page a rule opens
constexpr uint16_t kColorMono = 40201;     // shown values of dmColor
constexpr uint16_t kColorColor = 40202;
constexpr uint16_t kDuplexOnMessage = 329;   // text 10019
constexpr uint16_t kModuleFuncTransact = 201;  // built-in function a change Transact runs
constexpr uint16_t kModuleFuncControl = 202;   // built-in function of the control

// What the fake feature module saw.
struct Seen {
  std::vector<uint32_t> events;
  std::vector<const void*> changePages;
  std::vector<const FeatureNode*> changeNodes;
  std::vector<uint16_t> builtIns;
  struct Message {
    uint32_t message;
    WPARAM wparam;
    uint16_t controlId;  // 0 for a page-level call
  };
  std::vector<Message> messages;
};
Seen g_seen;

int RecordBuiltIn(DriverContext*, uint16_t number, void*) {
  g_seen.builtIns.push_back(number);
  return 1;
}
int RecordControl(DriverContext*, PageDesc*, ControlDesc* control, uint32_t message,
                  WPARAM wparam, LPARAM, void*) {
  if (message >= WM_USER) {
    g_seen.messages.push_back({message, wparam, control ? control->controlId : uint16_t{0}});
  }
  return 0;
}
int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  g_seen.events.push_back(code);
  if (code == kUcfEvChangeActionsBegin && record) {
    auto* r = static_cast<UcfChangeActionsRecord*>(record);
    g_seen.changePages.push_back(r->page);
    g_seen.changeNodes.push_back(r->feature);
  }
  return 0;
}
const UcfModule kRecorder = {0, nullptr, &RecordBuiltIn, &RecordControl, &RecordEvent};

uint16_t ItemId(const char* symbol) {
  const SymbolEntry* entry = ItmFindSymbolByName(symbol);
  EXPECT_NE(entry, nullptr) << symbol;
  return entry ? entry->itemId : 0;
}

// The model of the tests: an Alert on colour and copies while the finisher is on, with
// AlertActions that mark the answer (OK sets the HDD option, Cancel the punch unit) and a
// change Transact per feature that runs a module's built-in function.
std::vector<std::string> AlertModel(const std::string& icon, const std::string& buttons,
                                    const std::string& message = "QLX_DuplexOnMessage") {
  return {
      "*Judge 1=FinOn: QLX_OptionFinMF == 1",
      "*Action 1: { {QLX_OptionHDD 1} }",
      "*Action 2: { {QLX_OptionPunchUnit 1} }",
      "*Action 3: { {QLX_BuiltInFunc 201} }",
      "*Action 4: { {QLX_OptionPunchUnit2 1} }",
      "*Action 5: { {QLX_BuiltInFunc 201} }",
      "*Transact 1: { {NULL Action1} }",
      "*Transact 2: { {NULL Action2} }",
      "*Transact 3: { {NULL Action3} }",
      "*Transact 4: { {NULL Action4} }",
      "*Transact 5: { {NULL Action5} }",
      "*AlertAction 1=Answer: { {IDOKBUTTON Transact1 NULL NULL} "
      "{IDCANCELBUTTON Transact2 NULL NULL} {IDYESBUTTON Transact4 NULL NULL} }",
      "*Alert 1: { {FinOn " + message + " " + icon + " " + buttons + " AlertAtOnce Answer} }",
      "*Exclusive: { {QLX_IDC_PRESET_CHOICE_COLOR NULL NULL NULL Alert1 Transact3 NULL NULL} "
      "{QLX_IDC_PRESET_EDIT_COPIES NULL NULL NULL Alert1 Transact5 NULL NULL} }",
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"1 1 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_OptionHDD: Boolean",
      "*CloseUI: *QLX_OptionHDD",
      "*OpenUI *QLX_OptionPunchUnit: Boolean",
      "*CloseUI: *QLX_OptionPunchUnit",
      "*OpenUI *QLX_OptionPunchUnit2: Boolean",
      "*CloseUI: *QLX_OptionPunchUnit2",
  };
}

// Page 1001 of the sample printer over a model of the test's own, with a recording feature
// module in place of the real ones; a sub-dialog is the stand-in's box.
class ValueChangeTest : public ui_test::UiPageTest {
 protected:
  vrax_test::SubDialogStandIn subDialogs_;
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    g_seen = Seen{};
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, &kRecorder, 1);
    g_seen = Seen{};
    originalImage_ = ctx_->modelImage;
    page_ = OpenPage(kPresetPage);
    ASSERT_NE(page_, nullptr);
    color_ = UiFindControl(ctx_, page_, kColorControl);
    copies_ = UiFindControl(ctx_, page_, kCopiesControl);
    ASSERT_NE(color_, nullptr);
    ASSERT_NE(copies_, nullptr);
    hdd_ = ItemId("QLX_OptionHDD");
    punch_ = ItemId("QLX_OptionPunchUnit");
    punch2_ = ItemId("QLX_OptionPunchUnit2");
    finisher_ = ItemId("QLX_OptionFinMF");
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    if (ctx_) {
      for (int i = 0; page_ && UiGetPageControl(page_, i); ++i) {
        UiGetPageControl(page_, i)->feature = nullptr;
      }
      ctx_->modelImage = originalImage_;
      ctx_->work->changeGuard = 0;
      ctx_->work->changeGuardNode = nullptr;
    }
    MdlFreeImage(image_);
    image_ = nullptr;
    UiPageTest::TearDown();
  }

  // Builds the model and binds the page's controls to its features.
  void UseModel(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    ModelImage* image = MdlRelocateImage(MdlBuildImage(state));
    ASSERT_NE(image, nullptr);
    ctx_->modelImage = image;
    MdlFreeImage(image_);
    image_ = image;
    for (int i = 0; ControlDesc* control = UiGetPageControl(page_, i); ++i) {
      control->feature =
          control->uiNumber > 0 ? MdlFindFeatureByItem(control->uiNumber, ctx_) : nullptr;
    }
    ASSERT_NE(color_->feature, nullptr);
    ASSERT_NE(copies_->feature, nullptr);
  }

  void Answer(std::initializer_list<int> answers) {
    std::vector<int> list(answers);
    VxpScriptMessageBoxAnswers(list.data(), static_cast<DWORD>(list.size()));
  }
  std::vector<VxpMessageBoxRecord> Boxes() {
    std::vector<VxpMessageBoxRecord> records(16);
    DWORD n = VxpGetRecordedMessageBoxes(records.data(), 16);
    records.resize(n < 16 ? n : 16);
    return records;
  }
  static std::u16string Text(const WCHAR* text) { return std::u16string(text); }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  int Count(uint32_t event) {
    int n = 0;
    for (uint32_t e : g_seen.events) n += e == event;
    return n;
  }
  int CountBuiltIn(uint16_t number) {
    int n = 0;
    for (uint16_t b : g_seen.builtIns) n += b == number;
    return n;
  }
  // Turns the first Action of the feature's change Transact into a command opening page.
  void MakeChangeCommand(const FeatureNode* node, uint16_t page) {
    const ImgExclusive record =
        MdlImgRead<ImgExclusive>(At(MdlImgRead<ImgFeature>(node).exclusive));
    const ImgTransact transact = MdlImgRead<ImgTransact>(At(record.changeTransacts));
    MakeCommandAt(transact.actions, page);
  }
  // The same for the Transact of the Alert's AlertAction for answer.
  void MakeAlertCommand(const FeatureNode* node, uint16_t answer, uint16_t page) {
    const ImgExclusive record =
        MdlImgRead<ImgExclusive>(At(MdlImgRead<ImgFeature>(node).exclusive));
    const ImgAlert alert = MdlImgRead<ImgAlert>(At(record.alertList));
    for (uint64_t at = alert.alertActions; at != 0;) {
      const ImgAlertAction action = MdlImgRead<ImgAlertAction>(At(at));
      if (action.answer == answer) {
        MakeCommandAt(MdlImgRead<ImgTransact>(At(action.transacts)).actions, page);
        return;
      }
      at = action.next;
    }
    FAIL() << "no AlertAction for " << answer;
  }

  PageDesc* page_ = nullptr;
  ControlDesc* color_ = nullptr;
  ControlDesc* copies_ = nullptr;
  uint16_t hdd_ = 0, punch_ = 0, punch2_ = 0, finisher_ = 0;

 private:
  static void* At(uint64_t link) { return reinterpret_cast<void*>(static_cast<uintptr_t>(link)); }
  static void MakeCommandAt(uint64_t action_at, uint16_t page) {
    ASSERT_NE(action_at, 0u);
    ImgAction action = MdlImgRead<ImgAction>(At(action_at));
    action.isCommand = 1;
    action.targetId = page;
    MdlImgWrite(At(action_at), action);
  }

  ModelImage* originalImage_ = nullptr;
  ModelImage* image_ = nullptr;
};

TEST_F(ValueChangeTest, WithoutPageNothingHappens) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 1);
  ItmSetControlShownValue(ctx_, color_, kColorMono);
  EXPECT_EQ(UiApplyControlChange(ctx_, nullptr, color_, kColorColor, 1), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), kColorMono);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(UiApplyControlChange(nullptr, page_, color_, kColorColor, 1), 0);
}

// No active Alert: the value is stored, the change Transacts and the control's built-in
// function run once each, announced by event 47 with the page and the feature.
TEST_F(ValueChangeTest, ChangeWithoutAlertRunsTheChangeActionsOnce) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 0);
  ItmSetControlShownValue(ctx_, color_, kColorMono);
  color_->builtInFunc = kModuleFuncControl;
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 0);
  color_->builtInFunc = 0;
  EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), kColorColor);
  EXPECT_EQ(CountBuiltIn(kModuleFuncTransact), 1);
  EXPECT_EQ(CountBuiltIn(kModuleFuncControl), 1);
  ASSERT_EQ(g_seen.changeNodes.size(), 1u);
  EXPECT_EQ(g_seen.changeNodes[0], color_->feature);
  EXPECT_EQ(g_seen.changePages[0], page_);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Count(kUcfEvAlertAnswered), 0);
}

// Store 0: the caller wrote the value (or only asks the rules); nothing is written here, and
// nothing written back on a revert.
TEST_F(ValueChangeTest, WithoutStoreTheValueIsNeitherWrittenNorReverted) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 1);
  ItmSetControlShownValue(ctx_, color_, kColorColor);
  Answer({IDCANCEL});
  EXPECT_EQ(UiApplyControlChange(ctx_, page_, color_, kColorMono, 0), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), kColorColor);
  EXPECT_EQ(Get(punch_), 1u);  // the AlertAction of Cancel ran
}

// The answer to the Alert decides whether the new value stays; the AlertAction of the answer
// runs either way, and a revert is announced (event 42, message 32775 with the message id).
TEST_F(ValueChangeTest, AlertAnswerKeepsOrRevertsTheValue) {
  struct Case {
    const char* name;
    const char* icon;
    const char* buttons;
    int answer;
    int result;         // of UiStoreControlChange
    bool kept;
    uint16_t marker;    // item the AlertAction of the answer set
  } cases[] = {
      {"ok-cancel answered Cancel", "MB_ICONQUESTION", "MB_OKCANCEL", IDCANCEL, 1, false, 0},
      {"ok-cancel answered OK", "MB_ICONQUESTION", "MB_OKCANCEL", IDOK, 0, true, 0},
      {"ok with information", "MB_ICONINFORMATION", "MB_OK", IDOK, 0, true, 0},
      {"ok with warning", "MB_ICONEXCLAMATION", "MB_OK", IDOK, 1, false, 0},
      {"yes-no answered Yes", "MB_ICONQUESTION", "MB_YESNO", IDYES, 1, false, 0},
  };
  cases[0].marker = punch_;
  cases[1].marker = hdd_;
  cases[2].marker = hdd_;
  cases[3].marker = hdd_;
  cases[4].marker = punch2_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseModel(AlertModel(c.icon, c.buttons));
    g_seen = Seen{};
    VxpClearRecordedMessageBoxes();
    for (uint16_t id : {hdd_, punch_, punch2_}) ItmSetValue(ctx_, id, 0);
    ItmSetValue(ctx_, finisher_, 1);
    ItmSetControlShownValue(ctx_, color_, kColorMono);
    Answer({c.answer});

    EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), c.result);

    EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), c.kept ? kColorColor : kColorMono);
    EXPECT_EQ(Get(c.marker), 1u);
    for (uint16_t id : {hdd_, punch_, punch2_}) {
      if (id != c.marker) {
        EXPECT_EQ(Get(id), 0u) << "item " << id;
      }
    }
    // An Alert replaces the change actions.
    EXPECT_EQ(CountBuiltIn(kModuleFuncTransact), 0);
    EXPECT_TRUE(g_seen.changeNodes.empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Count(kUcfEvAlertAnswered), c.kept ? 0 : 1);
    int refused = 0;
    for (const Seen::Message& m : g_seen.messages) {
      if (m.message != kUiMsgChangeRefused) continue;
      ++refused;
      EXPECT_EQ(m.wparam, kDuplexOnMessage);
      EXPECT_EQ(m.controlId, kColorControl);
    }
    EXPECT_EQ(refused, c.kept ? 0 : 1);
  }
}

// The box: the message's resource text, the printer's name as caption, the Alert's buttons
// and icon; the page behind it gets a paint first.
TEST_F(ValueChangeTest, AlertBoxShowsTheMessageOverThePage) {
  UseModel(AlertModel("MB_ICONEXCLAMATION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 1);
  Answer({IDOK});
  MSG drain;
  while (PeekMessageW(&drain, page_->window, 0, 0, PM_REMOVE)) {
  }
  UiStoreControlChange(ctx_, page_, color_, kColorColor);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR expected[1025];
  ASSERT_GT(UiLoadString(ctx_, 10019, expected, 1025, 1), 0);
  EXPECT_EQ(Text(boxes[0].text), Text(expected));
  EXPECT_EQ(Text(boxes[0].caption), Text(EnvGetPrinterName(ctx_)));
  EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[0].owner, page_->window);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, page_->window, WM_PAINT, WM_PAINT, PM_REMOVE));
}

// An icon name the model did not know is stored as 0xFFFF: the box still shows (no icon)
// instead of failing and taking the change back unasked.
TEST_F(ValueChangeTest, AlertWithUnknownIconStillAsks) {
  UseModel(AlertModel("MB_ICONNOSUCHNAME", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 1);
  ItmSetControlShownValue(ctx_, color_, kColorMono);
  Answer({IDOK});
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), kColorColor);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, MB_OKCANCEL);
  EXPECT_EQ(boxes[0].answer, IDOK);
}

TEST_F(ValueChangeTest, AlertWhoseMessageHasNoEntryShowsNothing) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  AlertEntry* fake = nullptr;
  ImgAlert alert{};
  alert.messageId = 9999;  // no message of the table
  alert.buttons = MB_OKCANCEL;
  std::vector<uint8_t> bytes(sizeof(ImgAlert));
  MdlImgWrite(bytes.data(), alert);
  fake = reinterpret_cast<AlertEntry*>(bytes.data());
  EXPECT_EQ(UiShowAlertMessageBox(ctx_, fake, page_->window), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(UiShowAlertMessageBox(ctx_, nullptr, page_->window), 0);
}

// An edit control keeps its focus: the box is posted to the page (32769 with the control id
// and the Alert) and the change counts as answered OK.
TEST_F(ValueChangeTest, EditControlPostsTheAlertAndCountsAsOk) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 1);
  ItmSetValue(ctx_, hdd_, 0);
  ItmSetControlShownValue(ctx_, copies_, 3);
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, copies_, 7), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, copies_), 7u);
  EXPECT_EQ(Get(hdd_), 1u);  // AlertAction of OK
  EXPECT_TRUE(Boxes().empty());
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, page_->window, kUiMsgShowAlert, kUiMsgShowAlert, PM_REMOVE));
  EXPECT_EQ(msg.wParam, kCopiesControl);
  ASSERT_NE(msg.lParam, 0);
  EXPECT_EQ(MdlImgRead<ImgAlert>(reinterpret_cast<const void*>(msg.lParam)).messageId,
            kDuplexOnMessage);
}

// The print method's own messages are answered through their AlertAction alone: the value
// stays whatever the answer.
TEST_F(ValueChangeTest, PrintMethodMessagesOnlyRunTheirAlertAction) {
  struct Case {
    const char* name;
    uint64_t printMethod;  // shown value
    const char* message;
    int result;
  } cases[] = {
      {"method 56, message 10011", 56, "QLX_StoredIllegalMessage", 0},
      {"other method, message 10011", 13350, "QLX_StoredIllegalMessage", 1},
      {"method 56, other message", 56, "QLX_DuplexOnMessage", 1},
  };
  const uint16_t method = ItemId("QLX_IDC_PRESET_CHOICE_PRNMETHOD");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL", c.message));
    ItmSetShownValue(ctx_, method, c.printMethod);
    ItmSetValue(ctx_, finisher_, 1);
    ItmSetValue(ctx_, punch_, 0);
    ItmSetControlShownValue(ctx_, color_, kColorMono);
    g_seen = Seen{};
    Answer({IDCANCEL});
    EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), c.result);
    EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), c.result ? kColorMono : kColorColor);
    EXPECT_EQ(Get(punch_), 1u);
    EXPECT_EQ(Count(kUcfEvAlertAnswered), c.result);
  }
}

// A change Transact that reaches a page command opens that page as a sub-dialog; while it is
// open, changing the same control does not open it again; the end of a dialog lifts the guard.
TEST_F(ValueChangeTest, PageCommandOpensTheSubDialogOnce) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  MakeChangeCommand(color_->feature, kSubPage);
  ItmSetValue(ctx_, finisher_, 0);
  Answer({IDOK});
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 0);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Text(boxes[0].text), u"dialog 1003 4");
  EXPECT_EQ(boxes[0].owner, page_->window);
  EXPECT_EQ(ctx_->work->changeGuard, 1);
  EXPECT_EQ(ctx_->work->changeGuardNode, color_->feature);

  // From inside the sub-dialog: the same feature's actions do not run again.
  EXPECT_EQ(UiRunChangeActions(ctx_, page_, color_->feature, 0), 0);
  UiStoreControlChange(ctx_, page_, color_, kColorMono);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(g_seen.changeNodes.size(), 1u);

  // Another feature is not held back.
  g_seen = Seen{};
  EXPECT_EQ(UiRunChangeActions(ctx_, page_, copies_->feature, 0), 0);
  EXPECT_EQ(CountBuiltIn(kModuleFuncTransact), 1);

  // The dialog ends: the rule may open its page again.
  UiClearChangeActionGuard(ctx_, WM_COMMAND, IDOK, 0, 0);
  Answer({IDCANCEL});
  EXPECT_EQ(UiRunChangeActions(ctx_, page_, color_->feature, 0), 1);
  EXPECT_EQ(Boxes().size(), 2u);
  // Without a page the command has no page to open over.
  UiClearChangeActionGuard(ctx_, 0, 0, 0, 1);
  EXPECT_EQ(UiRunChangeActions(ctx_, nullptr, color_->feature, 0), 0);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(ctx_->work->changeGuard, 0);
}

TEST_F(ValueChangeTest, GuardIsClearedByTheMessagesThatEndADialog) {
  NMHDR apply{nullptr, 0, PSN_APPLY};
  NMHDR reset{nullptr, 0, PSN_RESET};
  NMHDR active{nullptr, 0, PSN_SETACTIVE};
  struct Case {
    const char* name;
    uint32_t message;
    WPARAM wparam;
    const NMHDR* notify;
    int force;
    bool clears;
  } cases[] = {
      {"IDOK", WM_COMMAND, IDOK, nullptr, 0, true},
      {"IDCANCEL", WM_COMMAND, IDCANCEL, nullptr, 0, true},
      {"IDYES with a notify code", WM_COMMAND, MAKEWPARAM(IDYES, 1), nullptr, 0, true},
      {"IDNO", WM_COMMAND, IDNO, nullptr, 0, true},
      {"IDCLOSE", WM_COMMAND, IDCLOSE, nullptr, 0, true},
      {"IDABORT", WM_COMMAND, IDABORT, nullptr, 0, false},
      {"IDHELP", WM_COMMAND, IDHELP, nullptr, 0, false},
      {"control command", WM_COMMAND, kColorControl, nullptr, 0, false},
      {"PSN_APPLY", WM_NOTIFY, 0, &apply, 0, true},
      {"PSN_RESET", WM_NOTIFY, 0, &reset, 0, true},
      {"PSN_SETACTIVE", WM_NOTIFY, 0, &active, 0, false},
      {"notify without header", WM_NOTIFY, 0, nullptr, 0, false},
      {"paint", WM_PAINT, 0, nullptr, 0, false},
      {"forced", WM_PAINT, 0, nullptr, 1, true},
  };
  const FeatureNode* node = reinterpret_cast<const FeatureNode*>(&cases);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->work->changeGuard = 1;
    ctx_->work->changeGuardNode = node;
    UiClearChangeActionGuard(ctx_, c.message, c.wparam, reinterpret_cast<LPARAM>(c.notify),
                             c.force);
    EXPECT_EQ(ctx_->work->changeGuard, c.clears ? 0 : 1);
    EXPECT_EQ(ctx_->work->changeGuardNode, c.clears ? nullptr : node);
  }
  UiClearChangeActionGuard(nullptr, WM_COMMAND, IDOK, 0, 1);
}

// The selection sent to the preset list (a list view in our resources: the full refresh that
// follows shows the value the kind's way).
WNDPROC g_listProc = nullptr;
std::vector<WPARAM> g_listSelections;
LRESULT RecordListSelection(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LB_SETCURSEL) g_listSelections.push_back(wparam);
  return CallWindowProcW(g_listProc, window, message, wparam, lparam);
}

// A rule that selects another preset: the preset is applied and selected in list 2001.
TEST_F(ValueChangeTest, PresetSelectedByTheRulesIsSelectedInThePresetList) {
  std::vector<std::string> model = AlertModel("MB_ICONQUESTION", "MB_OKCANCEL");
  model[3] = "*Action 3: { {QLX_IDC_PRESET_ICONLIST 120} }";  // preset 1
  UseModel(model);
  ControlDesc* list = UiFindControl(ctx_, page_, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->window, nullptr);
  // The list's entries carry their presets as data (the model gives the list no options).
  SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
  for (uint32_t preset : {kUiPresetFirst, kUiPresetFirst + 1}) {
    const LRESULT at = SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"key"));
    SendMessageW(list->window, LB_SETITEMDATA, static_cast<WPARAM>(at), preset);
  }
  g_listSelections.clear();
  g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      list->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordListSelection)));
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetCurrent);
  ItmSetValue(ctx_, finisher_, 0);
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 0);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), kUiPresetFirst + 1);
  EXPECT_EQ(g_listSelections, (std::vector<WPARAM>{1}));

  // A change that leaves the preset alone selects nothing.
  g_listSelections.clear();
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorMono), 0);
  EXPECT_TRUE(g_listSelections.empty());
  SetWindowLongPtrW(list->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
}

// The preset list leaves out hidden presets, so an entry's place is not its preset number:
// the entry selected is the one whose data is the preset the rules chose.
TEST_F(ValueChangeTest, PresetListSelectsTheEntryOfThePresetNotItsNumber) {
  std::vector<std::string> model = AlertModel("MB_ICONQUESTION", "MB_OKCANCEL");
  model[3] = "*Action 3: { {QLX_IDC_PRESET_ICONLIST 121} }";  // preset 2
  UseModel(model);
  ControlDesc* list = UiFindControl(ctx_, page_, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->window, nullptr);
  SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
  for (uint32_t preset : {kUiPresetFirst, kUiPresetFirst + 2}) {  // preset 1 hidden
    const LRESULT at = SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"key"));
    SendMessageW(list->window, LB_SETITEMDATA, static_cast<WPARAM>(at), preset);
  }
  SendMessageW(list->window, LB_SETCURSEL, 0, 0);
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetCurrent);
  ItmSetValue(ctx_, finisher_, 0);
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 0);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), kUiPresetFirst + 2);
  EXPECT_EQ(SendMessageW(list->window, LB_GETCURSEL, 0, 0), 1);
}

// A reverted change whose AlertAction selected another preset reports the refusal on the
// preset list.
TEST_F(ValueChangeTest, RevertThatSelectsAPresetReportsOnThePresetList) {
  std::vector<std::string> model = AlertModel("MB_ICONQUESTION", "MB_OKCANCEL");
  model[2] = "*Action 2: { {QLX_IDC_PRESET_ICONLIST 119} }";  // Cancel: preset 0
  UseModel(model);
  ControlDesc* list = UiFindControl(ctx_, page_, kUiCtlPresetIconList);
  ASSERT_NE(list, nullptr);
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetCurrent);
  ItmSetValue(ctx_, finisher_, 1);
  Answer({IDCANCEL});
  EXPECT_EQ(UiStoreControlChange(ctx_, page_, color_, kColorColor), 1);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr), kUiPresetFirst);
  ASSERT_EQ(g_seen.messages.size(), 1u);
  EXPECT_EQ(g_seen.messages[0].message, kUiMsgChangeRefused);
  EXPECT_EQ(g_seen.messages[0].controlId, kUiCtlPresetIconList);
}

// Used by push buttons and modules: the first active Alert, its AlertAction, and a page
// command of that AlertAction opened as a sub-dialog under the guard.
TEST_F(ValueChangeTest, FeatureAlertShowsRunsItsActionAndOpensItsPage) {
  UseModel(AlertModel("MB_ICONQUESTION", "MB_OKCANCEL"));
  ItmSetValue(ctx_, finisher_, 0);
  EXPECT_EQ(UiShowFeatureAlert(ctx_, page_, color_->feature), 0);  // no Alert holds
  EXPECT_EQ(UiShowFeatureAlert(ctx_, page_, nullptr), 0);
  EXPECT_TRUE(Boxes().empty());

  ItmSetValue(ctx_, finisher_, 1);
  ItmSetValue(ctx_, punch_, 0);
  Answer({IDCANCEL});
  EXPECT_EQ(UiShowFeatureAlert(ctx_, page_, color_->feature), IDCANCEL);
  EXPECT_EQ(Get(punch_), 1u);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(ctx_->work->changeGuard, 0);

  MakeAlertCommand(color_->feature, IDOK, kSubPage);
  Answer({IDOK, IDOK});
  EXPECT_EQ(UiShowFeatureAlert(ctx_, page_, color_->feature), IDOK);
  std::vector<VxpMessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(Text(boxes[2].text), u"dialog 1003 4");
  EXPECT_EQ(ctx_->work->changeGuard, 1);
  EXPECT_EQ(ctx_->work->changeGuardNode, color_->feature);
}

// Built-in functions 1-4 are the engine's own; every other number goes to the modules.
TEST_F(ValueChangeTest, BuiltInFunctionsOfTheEngineStayInTheEngine) {
  ItmClearStateFlags(ctx_, 0x10000000);
  UiRunBuiltInFunc(ctx_, 2);
  EXPECT_NE(ItmGetStateFlags(ctx_) & 0x10000000, 0u);
  for (uint16_t number : {1, 2, 3, 4}) UiRunBuiltInFunc(ctx_, number);
  EXPECT_TRUE(g_seen.builtIns.empty());
  UiRunBuiltInFunc(ctx_, 5);
  UiRunBuiltInFunc(ctx_, 312);
  EXPECT_EQ(g_seen.builtIns, (std::vector<uint16_t>{5, 312}));
  UiRunBuiltInFunc(nullptr, 2);
}

// 3 loads the custom size chosen as document paper, 4 the one chosen as output paper (the
// size items are cleared before the load; this printer has no stored size to load).
TEST_F(ValueChangeTest, CustomSizeFunctionsFollowTheirOwnPaperItem) {
  struct Case {
    uint16_t number;
    int32_t docPaper;
    int32_t outPaper;
    bool loaded;
  } cases[] = {
      {3, 384, 9, true},
      {4, 384, 9, false},
      {4, 9, 385, true},
      {3, 9, 385, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << c.number << " papers " << c.docPaper
                                    << "/" << c.outPaper);
    ItmSetValue(ctx_, kItmId_dmPaperSize, c.docPaper);
    ItmSetValue(ctx_, kItmId_vdmOutPaperSize, c.outPaper);
    ItmSetValue(ctx_, kItmId_wdmFreeSizeWidth, 12345);
    UiRunBuiltInFunc(ctx_, c.number);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmFreeSizeWidth, nullptr) == 12345, !c.loaded);
  }
}

TEST_F(ValueChangeTest, ChangeBitsOfTheItems) {
  UiClearItemChangeBits(ctx_);
  EXPECT_EQ(UiAnyItemChanged(ctx_), 0);
  ItmSetValue(ctx_, kItmId_dmCopies, 4);
  EXPECT_EQ(UiAnyItemChanged(ctx_), 1);
  UiClearItemChangeBits(ctx_);
  EXPECT_EQ(UiAnyItemChanged(ctx_), 0);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmCopies, nullptr), 4u);  // values stay
  EXPECT_EQ(UiAnyItemChanged(nullptr), 0);
  UiClearItemChangeBits(nullptr);
}

}  // namespace
