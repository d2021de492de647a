// The presets module on the property pages: the list's 16-entry limit, finding a preset by
// name, reading an entry through a list item, the save-preset page's name proposal and OK
// checks, the preset combos, the default button, the icon list's menu and double click, the
// focus after a refused change and a change deferred to the preset page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/prsht.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageSavePreset = 1032;
constexpr uint16_t kCtlIconList = 2001;
constexpr uint16_t kCtlEditPresets = 2002;
constexpr uint16_t kCtlChange = 2003;
constexpr uint16_t kCtlDefault = 2034;
constexpr uint16_t kCtlBasicCombo = 2036;
constexpr uint16_t kCtlSaveName = 2452;

// Feature-change events the recording module saw: the feature whose actions began.
std::vector<const FeatureNode*> g_changeActions;
int RecordChangeActions(DriverContext*, uint32_t code, void* record, void*) {
  if (code == kUcfEvChangeActionsBegin)
    g_changeActions.push_back(static_cast<UcfChangeActionsRecord*>(record)->feature);
  return 0;
}

// PSM_CHANGED the sheet window received, with the page it named.
std::vector<WPARAM> g_changed;
WNDPROC g_sheetProc = nullptr;
LRESULT RecordSheet(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == PSM_CHANGED) g_changed.push_back(wparam);
  return CallWindowProcW(g_sheetProc, window, message, wparam, lparam);
}

struct Entry {
  const char16_t* name;
  bool readOnly = false;
};

class PresetPagesTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    g_changeActions.clear();
    g_changed.clear();
    UiTermUcfModules(ctx_);
    static const UcfModule kModules[] = {{0, nullptr, nullptr, nullptr, &RecordChangeActions}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
    VxpClearRecordedMessageBoxes();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    // The settings ini and the preset files live in the data folder, which the sample
    // install leaves to the first writer.
    CreateDirectoryW(u"C:\\_vrax", nullptr);
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpScriptMenuCommands(nullptr, 0);
    if (ctx_ && image_) {
      // No control may keep a feature of the image freed below.
      ctx_->modelImage = original_;
      BindFeatures();
    }
    MdlFreeImage(image_);
    image_ = nullptr;
    if (ctx_) UiTermUcfModules(ctx_);
    UiPageTest::TearDown();
  }

  // A model whose preset choice lists the 16 entries (the sample model has none), bound to
  // every control of its UI item, as page initialisation binds them.
  void UsePresetModel() {
    std::string text = "*OpenUI *QLX_IDC_BASIC_CHOICE_PRESETNAME: PickOne\r\n";
    for (int i = 0; i < 16; ++i) {
      text += "*QLX_IDC_BASIC_CHOICE_PRESETNAME IDS_PRESET_ENTRY" + std::to_string(i) + ": \"E" +
              std::to_string(i) + "\"\r\n";
    }
    text += "*CloseUI: *QLX_IDC_BASIC_CHOICE_PRESETNAME\r\n";
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    image_ = MdlRelocateImage(MdlBuildImage(state));
    ASSERT_NE(image_, nullptr);
    original_ = ctx_->modelImage;
    ctx_->modelImage = image_;
    BindFeatures();
  }
  // Every control of the context to its feature in the model in force (none without one).
  void BindFeatures() {
    for (int64_t p = 0; p < ctx_->pageTable->count; ++p) {
      for (int i = 0; ControlDesc* c = UiGetPageControl(&ctx_->pageTable->rows[p], i); ++i) {
        c->feature = ctx_->modelImage && ctx_->modelImage != original_ && c->uiNumber > 0
                         ? MdlFindFeatureByItem(static_cast<uint16_t>(c->uiNumber), ctx_)
                         : nullptr;
      }
    }
  }

  static std::u16string EntryPath(int i) {
    return u"C:\\_vrax\\preset" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".vst";
  }
  // A list of real preset files (the current settings saved into each), named as given.
  void MakeList(const std::vector<Entry>& entries) {
    PgClearPresetList(ctx_);
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::u16string path = EntryPath(static_cast<int>(i));
      ASSERT_EQ(PgAddPresetEntry(ctx_, path.c_str(), entries[i].name, u"note"), 1);
      ASSERT_NE(StgSavePresetEntry(ctx_, static_cast<int32_t>(i)), 0) << i;
      if (entries[i].readOnly)
        EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Readonly", u"1", path.c_str());
    }
    VxpClearRecordedMessageBoxes();
  }

  std::u16string Ini(const char16_t* key) {
    WCHAR text[kStgPresetTextChars] = {};
    EnvIniGetString(EnvGetPrinterSectionName(ctx_), key, u"<none>", text, kStgPresetTextChars,
                    EnvGetSettingsIniPath(ctx_));
    return text;
  }
  std::u16string String(UINT id) {
    WCHAR text[kStgPresetTextChars] = {};
    UiLoadString(ctx_, id, text, kStgPresetTextChars, 0);
    return text;
  }
  std::u16string ItemText(uint32_t id) {
    WCHAR text[kStgPresetTextChars] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, kStgPresetTextChars);
    return text;
  }
  void SetName(const char16_t* name) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), name);
  }
  // vdmPresetNo as the pages know it: 119 + entry index, 118 for no preset.
  uint32_t PresetNo() {
    return static_cast<uint32_t>(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr));
  }
  void SetPresetNo(uint32_t value) { ItmSetShownValue(ctx_, kItmId_vdmPresetNo, value); }

  // The texts of the message boxes shown since the last clear.
  std::vector<std::u16string> Boxes() {
    std::vector<VxpMessageBoxRecord> records(8);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 8);
    std::vector<std::u16string> texts;
    for (DWORD i = 0; i < n && i < 8; ++i) texts.emplace_back(records[i].text);
    return texts;
  }

  // Pages open and bound the way the first page initialisation binds them.
  PageDesc* Open(uint16_t id) {
    PageDesc* page = OpenPage(id);
    if (page) UiInitPage(ctx_, page);
    return page;
  }
  ControlDesc* Control(PageDesc* page, uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  int Send(PageDesc* page, ControlDesc* control, UINT message, WPARAM wparam = 0,
           LPARAM lparam = 0) {
    return PgPresetControlHandler(ctx_, page, control, message, wparam, lparam, nullptr);
  }
  int Command(PageDesc* page, ControlDesc* control, uint16_t id, uint16_t code = 0) {
    return Send(page, control, WM_COMMAND, MAKEWPARAM(id, code), 0);
  }
  // The commands posted to the window, taken from its queue.
  static std::vector<WPARAM> PostedCommands(HWND window) {
    std::vector<WPARAM> commands;
    MSG msg{};
    while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      commands.push_back(msg.wParam);
    return commands;
  }
  ModelImage* image_ = nullptr;
  ModelImage* original_ = nullptr;

  static void SetGrey(ControlDesc* control, int grey) {
    control->state = static_cast<uint16_t>((control->state & ~kUiStateGreyMask) |
                                           (grey << kUiStateGreyShift));
  }
};

// ---- The list ----

// The 17th entry is refused with nothing written; the 16 before it are all taken.
TEST_F(PresetPagesTest, AddPresetEntryRefusesTheSeventeenthEntry) {
  PgClearPresetList(ctx_);
  for (int i = 0; i < kStgPresetEntries; ++i)
    EXPECT_EQ(PgAddPresetEntry(ctx_, u"C:\\_vrax\\x.vst", u"X", u""), 1) << i;
  EXPECT_EQ(PgAddPresetEntry(ctx_, u"C:\\_vrax\\late.vst", u"Late", u"c"), 0);
  EXPECT_EQ(StgGetPresetCount(ctx_), 16);
  EXPECT_EQ(Ini(u"PresetList16"), u"<none>");
  EXPECT_EQ(Ini(u"PresetList16Name"), u"<none>");
  EXPECT_EQ(PgAddPresetEntry(nullptr, u"C:\\_vrax\\x.vst", u"X", u""), 0);
  // After a clear the list takes entries again, over the old keys.
  PgClearPresetList(ctx_);
  EXPECT_EQ(PgAddPresetEntry(ctx_, u"C:\\_vrax\\y.vst", u"Y", u""), 1);
  EXPECT_EQ(Ini(u"PresetList0Name"), u"Y");
  EXPECT_EQ(StgGetPresetCount(ctx_), 1);
}

// Names compare exactly; the preferred index wins over an earlier entry of the same name.
TEST_F(PresetPagesTest, FindPresetByNamePrefersThePreferredIndex) {
  PgClearPresetList(ctx_);
  for (const char16_t* name : {u"Office", u"Draft", u"Office", u"office"})
    PgAddPresetEntry(ctx_, u"C:\\_vrax\\x.vst", name, u"");
  const struct {
    const char16_t* name;
    int32_t preferred;
    int32_t expected;
  } kCases[] = {
      {u"Office", -1, 0}, {u"Office", 2, 2}, {u"Office", 1, 0}, {u"Office", 3, 0},
      {u"office", 0, 3},  {u"Draft", 2, 1},  {u"Draf", 1, -1},  {u"", 0, -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PgFindPresetByName(ctx_, c.name, c.preferred), c.expected)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " "
        << c.preferred;
  }
  EXPECT_EQ(PgFindPresetByName(ctx_, nullptr, 0), -1);
  // Entries past "Count" are not looked at.
  EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"Count", u"2", EnvGetSettingsIniPath(ctx_));
  EXPECT_EQ(PgFindPresetByName(ctx_, u"office", 3), -1);
}

// A list item's text is its entry's key: field 1 reads the name, 2 the comment, any other the
// path; an item without a key or past the list reads nothing.
TEST_F(PresetPagesTest, ReadPresetEntryValueReadsThroughTheItemsKey) {
  PgClearPresetList(ctx_);
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\zero.vst", u"Zero", u"First");
  PgAddPresetEntry(ctx_, u"C:\\_vrax\\one.vst", u"One", u"Second");
  PageDesc* page = OpenPage(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Control(page, kCtlIconList);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->window, nullptr);
  SendMessageW(list->window, LB_RESETCONTENT, 0, 0);
  for (const char16_t* key : {u"PresetList1", u"", u"PresetList0"})
    SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
  // A sorted list box would reorder the items: find each by its key.
  const auto at = [&](const char16_t* key) {
    return static_cast<int32_t>(
        SendMessageW(list->window, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(key)));
  };
  const struct {
    int32_t index;
    int32_t field;
    const char16_t* expected;
  } kCases[] = {
      {at(u"PresetList1"), 1, u"One"},  {at(u"PresetList1"), 2, u"Second"},
      {at(u"PresetList1"), 0, u"C:\\_vrax\\one.vst"}, {at(u"PresetList1"), 7, u"C:\\_vrax\\one.vst"},
      {at(u"PresetList0"), 1, u"Zero"}, {at(u""), 1, u""}, {9, 1, u""}, {-1, 2, u""},
  };
  for (const auto& c : kCases) {
    WCHAR text[64] = u"stale";
    PgReadPresetEntryValue(ctx_, list, c.index, c.field, text, 64);
    EXPECT_EQ(std::u16string(text), c.expected) << c.index << " field " << c.field;
  }
  // A short buffer gets the start of the value, terminated.
  WCHAR small[4] = u"xyz";
  PgReadPresetEntryValue(ctx_, list, at(u"PresetList1"), 2, small, 4);
  EXPECT_EQ(std::u16string(small), u"Sec");
  // A list without a window reads nothing.
  ControlDesc no_window = *list;
  no_window.window = nullptr;
  WCHAR none[8] = u"stale";
  PgReadPresetEntryValue(ctx_, &no_window, 0, 1, none, 8);
  EXPECT_EQ(std::u16string(none), u"");
}

// ---- The save-preset page (1032) ----

// Its OK checks in order: a name another preset uses (10052), a full list (10049), a read-only
// entry (10024), then the question before overwriting (10032). Each refusal keeps the dialog
// open with the focus in the name edit; a pass names the entry to save.
TEST_F(PresetPagesTest, SavePageOkChecksTheNameInOrder) {
  PageDesc* page = Open(kPageSavePreset);
  ASSERT_NE(page, nullptr);
  HWND name_edit = GetDlgItem(page->window, kCtlSaveName);
  ASSERT_NE(name_edit, nullptr);
  std::vector<Entry> full;
  for (int i = 0; i < 16; ++i) full.push_back({i == 2 ? u"Two" : u"Spare"});
  full[0].name = u"First";
  full[1].name = u"Mine";
  full[3] = {u"Locked", true};
  const std::vector<Entry> small = {{u"First"}, {u"Mine"}, {u"Two"}, {u"Locked", true}};
  constexpr int kNoBox = 0;
  const struct {
    const char* what;
    bool fullList;
    uint32_t presetNo;
    const char16_t* name;
    int answer;          // to 10032
    uint16_t message;    // 0: none
    int kept;            // 1: the dialog stays open
    uint32_t presetAfter;
  } kCases[] = {
      {"another preset's name", false, 120, u"Two", kNoBox, 10052, 1, 120},
      {"taken name before a full list", true, 120, u"Two", kNoBox, 10052, 1, 120},
      {"a new preset into a full list", true, 118, u"Brand new", kNoBox, 10049, 1, 118},
      {"a read-only entry by name", false, 118, u"Locked", kNoBox, 10024, 1, 118},
      {"a read-only entry in a full list", true, 118, u"Locked", kNoBox, 10024, 1, 118},
      {"the current preset read-only", false, 122, u"Brand new", kNoBox, 10024, 1, 122},
      {"overwrite answered No", false, 118, u"Two", IDNO, 10032, 1, 118},
      {"overwrite answered Yes", false, 118, u"Two", IDYES, 10032, 0, 121},
      {"a new preset", false, 118, u"Brand new", kNoBox, 0, 0, 118},
      {"the current preset's own name", true, 120, u"Mine", kNoBox, 0, 0, 120},
      {"the current preset renamed", false, 120, u"Brand new", kNoBox, 0, 0, 120},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MakeList(c.fullList ? full : small);
    SetPresetNo(c.presetNo);
    SetName(c.name);
    if (c.answer != kNoBox) VxpScriptMessageBoxAnswers(&c.answer, 1);
    SetFocus(page->window);
    EXPECT_EQ(Command(page, nullptr, IDOK), c.kept);
    const std::vector<std::u16string> boxes = Boxes();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      ASSERT_FALSE(String(c.message).empty());
      EXPECT_EQ(boxes[0], String(c.message));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    if (c.kept) {
      EXPECT_EQ(GetFocus(), name_edit);
    }
    EXPECT_EQ(PresetNo(), c.presetAfter);
    VxpScriptMessageBoxAnswers(nullptr, 0);
  }
}

// A name already in use is replaced by string 564 followed by it (cut to the item's 36
// characters); a free name stays. A pending new-preset request makes the settings no preset.
TEST_F(PresetPagesTest, SavePageProposesANameOnlyWhenTaken) {
  PageDesc* page = Open(kPageSavePreset);
  ASSERT_NE(page, nullptr);
  const std::u16string prefix = String(564);
  ASSERT_FALSE(prefix.empty());
  const std::u16string long_name(36, u'L');
  MakeList({{u"First"}, {u"Office"}, {long_name.c_str()}});
  const struct {
    std::u16string name;
    std::u16string expected;
  } kCases[] = {
      {u"Office", (prefix + u"Office").substr(0, 36)},
      {u"Home", u"Home"},
      {u"office", u"office"},
      {long_name, (prefix + long_name).substr(0, 36)},
  };
  for (const auto& c : kCases) {
    SetPresetNo(118);
    SetName(c.name.c_str());
    EXPECT_EQ(Send(page, nullptr, WM_INITDIALOG), 0);
    EXPECT_EQ(ItemText(kItmId_wdmPresetName), c.expected);
  }
  SetPresetNo(120);
  ItmAddStateFlags(ctx_, kUiStateCommitted);
  Send(page, nullptr, WM_PAINT);
  EXPECT_EQ(PresetNo(), 118u);
  EXPECT_EQ(ItmGetStateFlags(ctx_) & kUiStateCommitted, 0u);
}

// ---- Preset combos ----

// WM_INITDIALOG fills one item per entry (its name, the option id as data) and selects the
// current preset; a combo bound to nothing is left to the control kind.
TEST_F(PresetPagesTest, ComboInitFillsNamesDataAndSelection) {
  PageDesc* page = Open(kPageBasic);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Control(page, kCtlBasicCombo);
  ASSERT_NE(combo, nullptr);
  UsePresetModel();
  ASSERT_NE(combo->feature, nullptr);
  ASSERT_NE(combo->window, nullptr);
  MakeList({{u"First"}, {u"Office"}, {u"Draft"}});
  SetPresetNo(120);
  EXPECT_EQ(Send(page, combo, WM_INITDIALOG), 1);
  ASSERT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 3);
  const char16_t* kNames[] = {u"First", u"Office", u"Draft"};
  for (int i = 0; i < 3; ++i) {
    WCHAR text[64] = {};
    SendMessageW(combo->window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), kNames[i]);
    EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, i, 0), 119 + i);
  }
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 1);
  // Not a preset: filled, nothing selected.
  SetPresetNo(118);
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Send(page, combo, WM_INITDIALOG), 1);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), CB_ERR);
  // Without a bound item the message is not handled.
  ControlDesc unbound = *combo;
  unbound.row = nullptr;
  EXPECT_EQ(Send(page, &unbound, WM_INITDIALOG), 0);
}

// Choosing the current preset changes nothing and tells the sheet nothing; another preset is
// applied, becomes current and marks the sheet changed.
TEST_F(PresetPagesTest, ComboSelectionAppliesOnlyAnotherPreset) {
  PageDesc* page = Open(kPageBasic);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Control(page, kCtlBasicCombo);
  ASSERT_NE(combo, nullptr);
  UsePresetModel();
  ASSERT_NE(combo->feature, nullptr);
  HWND sheet = GetParent(page->window);
  g_sheetProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordSheet)));
  MakeList({{u"First"}, {u"Office"}, {u"Draft"}});
  SetPresetNo(120);
  SetName(u"Office");
  ASSERT_EQ(Send(page, combo, WM_INITDIALOG), 1);

  SendMessageW(combo->window, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Command(page, combo, kCtlBasicCombo, CBN_SELCHANGE), 1);
  EXPECT_TRUE(g_changed.empty());
  EXPECT_EQ(PresetNo(), 120u);
  EXPECT_EQ(ItemText(kItmId_wdmPresetName), u"Office");

  SendMessageW(combo->window, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(Command(page, combo, kCtlBasicCombo, CBN_SELCHANGE), 1);
  ASSERT_EQ(g_changed.size(), 1u);
  EXPECT_EQ(g_changed[0], reinterpret_cast<WPARAM>(page->window));
  EXPECT_EQ(PresetNo(), 121u);
  EXPECT_EQ(ItemText(kItmId_wdmPresetName), u"Draft");

  // Another control's command is not the combo's.
  g_changed.clear();
  SendMessageW(combo->window, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Command(page, combo, 2037), 0);
  EXPECT_TRUE(g_changed.empty());
  EXPECT_EQ(PresetNo(), 121u);
  SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sheetProc));
}

// ---- Page 1001 ----

// The default button makes entry 0 current, whatever preset was.
TEST_F(PresetPagesTest, DefaultButtonGoesBackToEntryZero) {
  PageDesc* page = Open(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* button = Control(page, kCtlDefault);
  ASSERT_NE(button, nullptr);
  MakeList({{u"First"}, {u"Office"}, {u"Draft"}});
  for (uint32_t before : {121u, 118u, 119u}) {
    SetPresetNo(before);
    SetName(u"Something else");
    EXPECT_EQ(Command(page, button, kCtlDefault), 1);
    EXPECT_EQ(PresetNo(), 119u) << before;
    EXPECT_EQ(ItemText(kItmId_wdmPresetName), u"First") << before;
  }
  // Another id offered to the button is not its command.
  SetPresetNo(121);
  EXPECT_EQ(Command(page, button, kCtlChange), 0);
  EXPECT_EQ(PresetNo(), 121u);
}

// A right click selects the item under the cursor and shows menu 20001 at the click's screen
// point; its first item is greyed with the edit-presets button, its second with the change
// button; a greyed list shows no menu. The menu's commands and a double click become the
// buttons' commands, never a greyed one's.
TEST_F(PresetPagesTest, IconListMenuFollowsTheButtonsGreyStates) {
  PageDesc* page = Open(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Control(page, kCtlIconList);
  ControlDesc* edit = Control(page, kCtlEditPresets);
  ControlDesc* change = Control(page, kCtlChange);
  ASSERT_TRUE(list && edit && change && list->window);
  PostedCommands(page->window);
  const LPARAM click = MAKELPARAM(5, 7);
  POINT screen{5, 7};
  ClientToScreen(list->window, &screen);
  const struct {
    int listGrey, editGrey, changeGrey;
    bool menuShown;
    bool editEnabled, changeEnabled;
  } kCases[] = {
      {0, 0, 0, true, true, true},   {0, 1, 0, true, false, true},
      {0, 0, 1, true, true, false},  {0, 1, 1, true, false, false},
      {0, 2, 0, true, true, true},   {1, 0, 0, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.listGrey << c.editGrey << c.changeGrey);
    SetGrey(list, c.listGrey);
    SetGrey(edit, c.editGrey);
    SetGrey(change, c.changeGrey);
    // Each choice is scripted in turn; a greyed item cannot be chosen.
    for (UINT choice : {20003u, 20002u}) {
      VxpClearRecordedCalls();
      VxpScriptMenuCommands(&choice, 1);
      EXPECT_EQ(Send(page, list, WM_RBUTTONDOWN, MK_RBUTTON, click), 0);
      WCHAR calls[512] = {};
      const DWORD n = VxpGetRecordedCalls(calls, 512);
      const std::u16string recorded = calls;
      EXPECT_EQ(n, c.menuShown ? 1u : 0u);
      if (c.menuShown) {
        WCHAR expected[96];
        VxpFormatW(expected, 96, u"TrackPopupMenu\t0x%X\t0x%X\t0x%X\t", TPM_LEFTBUTTON,
                   static_cast<UINT>(screen.x), static_cast<UINT>(screen.y));
        EXPECT_EQ(recorded.rfind(expected, 0), 0u) << std::string(recorded.begin(), recorded.end());
      }
      VxpScriptMenuCommands(nullptr, 0);
      const bool enabled = choice == 20003u ? c.editEnabled : c.changeEnabled;
      const std::vector<WPARAM> posted = PostedCommands(page->window);
      EXPECT_EQ(posted, enabled ? std::vector<WPARAM>{choice} : std::vector<WPARAM>{});
    }
  }
  SetGrey(list, 0);
  const struct {
    UINT message;
    WPARAM wparam;
    int changeGrey;
    std::vector<WPARAM> posted;
  } kCommands[] = {
      {WM_COMMAND, 20002, 0, {kCtlChange}},       {WM_COMMAND, 20003, 0, {kCtlEditPresets}},
      {WM_COMMAND, kCtlChange, 0, {}},            {WM_LBUTTONDBLCLK, 0, 0, {kCtlChange}},
      {WM_LBUTTONDBLCLK, 0, 1, {}},               {WM_LBUTTONDBLCLK, 0, 2, {}},
  };
  for (const auto& c : kCommands) {
    SetGrey(change, c.changeGrey);
    EXPECT_EQ(Send(page, list, c.message, c.wparam, 0), 0);
    EXPECT_EQ(PostedCommands(page->window), c.posted) << c.message << " " << c.wparam;
  }
}

// A change another module deferred (bit 0x20000000 with a control id) runs once, at the next
// page-level message of page 1001, which stays unhandled.
TEST_F(PresetPagesTest, DeferredChangeRunsOnceOnThePresetPage) {
  PageDesc* page = Open(kPagePreset);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, UiFindPage(ctx_, kPageBasic), kCtlBasicCombo);
  ASSERT_NE(combo, nullptr);
  UsePresetModel();
  ASSERT_NE(combo->feature, nullptr);
  ItmAddStateFlags(ctx_, 0x20000000u | kCtlBasicCombo);
  g_changeActions.clear();
  EXPECT_EQ(Send(page, nullptr, WM_PAINT), 0);
  ASSERT_EQ(g_changeActions.size(), 1u);
  EXPECT_EQ(g_changeActions[0], combo->feature);
  EXPECT_EQ(ItmGetStateFlags(ctx_) & 0x20000000u, 0u);
  EXPECT_EQ(Send(page, nullptr, WM_PAINT), 0);
  EXPECT_EQ(g_changeActions.size(), 1u);
  // Another page does not run it.
  PageDesc* basic = Open(kPageBasic);
  ASSERT_NE(basic, nullptr);
  ItmAddStateFlags(ctx_, 0x20000000u | kCtlBasicCombo);
  EXPECT_EQ(Send(basic, nullptr, WM_PAINT), 0);
  EXPECT_EQ(g_changeActions.size(), 1u);
}

// ---- Focus after a refused change (message 32775) ----

TEST_F(PresetPagesTest, RefusedChangePutsTheFocusIntoThePresetNameEdit) {
  const struct {
    uint16_t page;
    uint16_t edit;
  } kCases[] = {{1032, 2452}, {1002, 2388}, {1003, 2389}, {1004, 2390},
                {1005, 2391}, {1042, 2733}, {4016, 2924}, {4030, 3113}};
  for (const auto& c : kCases) {
    PageDesc* page = Open(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    HWND edit = GetDlgItem(page->window, c.edit);
    SetFocus(page->window);
    ControlDesc* any = UiGetPageControl(page, 0);
    EXPECT_EQ(Send(page, any, kUiMsgChangeRefused, 10001), 1) << c.page;
    if (edit) {
      EXPECT_EQ(GetFocus(), edit) << c.page;
    }
  }
  PageDesc* preset = Open(kPagePreset);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(Send(preset, Control(preset, kCtlIconList), kUiMsgChangeRefused), 0);
}

// ---- The edit-presets dialog's name check ----

TEST_F(PresetPagesTest, CheckPresetNameRefusesAnEmptyName) {
  PageDesc* page = Open(1007);
  ASSERT_NE(page, nullptr);
  HWND edit = GetDlgItem(page->window, 2145);
  ControlDesc* list = Control(page, 2139);
  ASSERT_NE(list, nullptr);
  SetName(u"Office");
  EXPECT_EQ(PgCheckPresetName(ctx_, page, list, 1), 0);
  EXPECT_TRUE(Boxes().empty());
  SetName(u"");
  SetFocus(page->window);
  EXPECT_EQ(PgCheckPresetName(ctx_, page, list, 1), 1);
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_FALSE(String(10031).empty());
  EXPECT_EQ(boxes[0], String(10031));
  if (edit) {
    EXPECT_EQ(GetFocus(), edit);
  }
}

}  // namespace
