// The user quality list of the print-quality page: built-in functions 310, 311 and 325, the
// check box, the list's selection, saving through the save dialog (scripted), and painting a
// row, which leaves the settings alone and reads the entry's files only after they changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "common/store/stg_quality.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_quality_list.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/profile.h"
#include "vxp/sync.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// Control ids are looked up with UiFindControl on page 1006. The three mode ids also serve as the
// shown values of vdmPrintMacro, so the check-box cases can name a print mode by its radio.
constexpr uint16_t kPageQuality = 1006;
constexpr uint16_t kPageSaveUser = 1033;
constexpr uint16_t kCtlUseUser = 2133;
constexpr uint16_t kCtlList = 2134;
constexpr uint16_t kCtlEdit = 2136;
constexpr uint16_t kCtlModeStandard = 2122;
constexpr uint16_t kCtlModePhoto = 2127;
constexpr uint16_t kCtlModeDraft = 2481;
// Built-in numbers the test gives the print-mode radios, to see whose actions ran.
constexpr int16_t kFuncStandard = 901;
// Neither number is one the list answers itself (310, 311, 325), so an entry in builtIns points to
// a radio's actions.
constexpr int16_t kFuncPhoto = 902;

// What the recording module saw.
struct Seen {
  int listChanged = 0;         // event 36
  // Used as the sign that an entry was read for painting, because the entry is applied inside a
  // transaction.
  int transactions = 0;        // event 26
  // Borrowed pointers, compared by address with a control's feature.
  std::vector<const FeatureNode*> changeActions;
  std::vector<uint16_t> builtIns;
};
// Global because the module callbacks are plain function pointers that carry no fixture. SetUp
// clears it, and tests clear it again just before the step they measure.
Seen g_seen;

// The record is cast only for the change-actions event, whose type is known here; the other codes
// are merely counted.
int RecordEvents(DriverContext*, uint32_t code, void* record, void*) {
  if (code == kUcfEvColorMatchingChanged) ++g_seen.listChanged;
  if (code == kUcfEvTransactionBegun) ++g_seen.transactions;
  if (code == kUcfEvChangeActionsBegin)
    g_seen.changeActions.push_back(static_cast<UcfChangeActionsRecord*>(record)->feature);
  return 0;
}
// Answers 1 whatever the number, as PgQualityListBuiltInFunc does for the numbers it takes.
int RecordBuiltIns(DriverContext*, uint16_t number, void*) {
  g_seen.builtIns.push_back(number);
  return 1;
}

// The save dialog as the test's user answers it.
struct DialogScript {
  bool ok = true;
  // Picture ids count up with the entries: 6139 is saved as entry 2, so 6137 is entry 0 and 6144
  // is entry 7, the last.
  uint64_t picture = 6139;
  const char16_t* name = u"Mine";
  std::vector<uint16_t> pages;  // pages the runner was asked for
};
DialogScript g_dialog;

// Replaces the modal dialog. The push has to come before both item writes so that the pop with 1
// takes back the picture and the name together; with 0 they stay for the caller to read.
int ScriptedDialog(DriverContext* ctx, HWND, uint16_t page_id, int) {
  g_dialog.pages.push_back(page_id);
  // The runner works inside a transaction that a cancel undoes.
  ItmPushSettings(ctx);
  ItmSetShownValue(ctx, kItmId_wdmUserSetType, g_dialog.picture);
  ItmSetItemText(ctx, ItmFindById(ctx, kItmId_wdmUserSetName), g_dialog.name);
  ItmPopSettings(ctx, g_dialog.ok ? 0 : 1);
  ctx->work->sheetApplyState = g_dialog.ok ? 1 : 0;
  return g_dialog.ok ? IDOK : IDCANCEL;
}

// Opens page 1006 on a model built from text, with recording callbacks and a scripted save dialog
// in place of the real ones. Four saved entries are ready, none is selected and brightness is 0.
// Three numberings run side by side: list row and entry index i, stored vdmUserPrintMacro 32 + i,
// and shown value or item data 135 + i. Row 2 is therefore 34 stored and 137 shown.
class QualityListTest : public ui_test::UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A failed ASSERT returns only from the function it stands in, so SetUp has to ask before it
    // uses what the base class should have prepared.
    if (HasFatalFailure()) return;
    g_seen = Seen{};
    g_dialog = DialogScript{};
    // The modules already loaded are ended first, which leaves the recorder as the one module in
    // the table passed below.
    UiTermUcfModules(ctx_);
    // Static, so the table outlives SetUp and stays valid while the tests run.
    static const UcfModule kModules[] = {
        {0, nullptr, &RecordBuiltIns, nullptr, &RecordEvents}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
    previousRunner_ = UiSetSubDialogRunner(&ScriptedDialog);
    CreateDirectoryW(u"C:\\_vrax", nullptr);
    // Swaps in the model and binds the features before the page is opened and initialised.
    UseQualityModel();
    if (HasFatalFailure()) return;
    page_ = OpenPage(kPageQuality);
    ASSERT_NE(page_, nullptr);
    UiInitPage(ctx_, page_);
    list_ = UiFindControl(ctx_, page_, kCtlList);
    check_ = UiFindControl(ctx_, page_, kCtlUseUser);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(check_, nullptr);
    ASSERT_NE(list_->window, nullptr);
    FillList();
    ControlDesc* standard = UiFindControl(ctx_, page_, kCtlModeStandard);
    ControlDesc* photo = UiFindControl(ctx_, page_, kCtlModePhoto);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(photo, nullptr);
    standard->builtInFunc = kFuncStandard;
    photo->builtInFunc = kFuncPhoto;
    MakeEntries();
    // Cleared a second time, so events raised while the page was opened and the entries were saved
    // do not count in a test.
    g_seen = Seen{};
  }
  void TearDown() override {
    UiSetSubDialogRunner(previousRunner_);
    // The order matters: the context gets its own image back and the controls drop their features
    // before the image is freed, because those features point into it. The check on image_ skips
    // this when SetUp stopped before the swap.
    if (ctx_ && image_) {
      ctx_->modelImage = original_;
      BindFeatures();
    }
    MdlFreeImage(image_);
    image_ = nullptr;
    if (ctx_) UiTermUcfModules(ctx_);
    UiPageTest::TearDown();
  }

  // The sample model has no print-quality features: the user list with its eight entries, the
  // check box and the print-mode radios.
  void UseQualityModel() {
    // One option per list row, IDS_USERQUALITY1 to IDS_USERQUALITY8 for rows 0 to 7.
    std::string text = "*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE: PickOne\r\n";
    for (int i = 1; i <= 8; ++i) {
      text += "*QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE IDS_USERQUALITY" + std::to_string(i) +
              ": \"U" + std::to_string(i) + "\"\r\n";
    }
    text += "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE\r\n";
    text += "*OpenUI *QLX_RADIOLIST_3: PickOne\r\n";
    for (const char* mode : {"STANDARD", "FINE", "DRAFT", "PHOTO", "GRAPHICS"})
      text += std::string("*QLX_RADIOLIST_3 IDC_PRINTMACRO_") + mode + ": \"" + mode + "\"\r\n";
    text += "*CloseUI: *QLX_RADIOLIST_3\r\n";
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    // The fixture owns the relocated image and frees it in TearDown.
    image_ = MdlRelocateImage(MdlBuildImage(state));
    ASSERT_NE(image_, nullptr);
    // Reached only with a valid new image, so after a failure above the context still has its own
    // model and TearDown has nothing to put back.
    original_ = ctx_->modelImage;
    ctx_->modelImage = image_;
    BindFeatures();
  }
  // Works in both directions. While the test's image is in the context, controls are bound to its
  // features; once the original is back, each control's feature is set to null, so none keeps a
  // pointer into the image about to be freed.
  void BindFeatures() {
    for (int64_t p = 0; p < ctx_->pageTable->count; ++p) {
      // The condition declares c and ends the loop at the first index for which the page has no
      // control.
      for (int i = 0; ControlDesc* c = UiGetPageControl(&ctx_->pageTable->rows[p], i); ++i) {
        c->feature = ctx_->modelImage && ctx_->modelImage != original_ && c->uiNumber > 0
                         ? MdlFindFeatureByItem(static_cast<uint16_t>(c->uiNumber), ctx_)
                         : nullptr;
      }
    }
  }
  // The eight rows, item data 135-142, as the list's set-up gives them.
  void FillList() {
    HWND w = list_->window;
    // The page's own set-up may have filled the list already; eight rows are taken as they are,
    // any other count is rebuilt.
    if (SendMessageW(w, LB_GETCOUNT, 0, 0) == 8) return;
    SendMessageW(w, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 8; ++i) {
      const auto row = SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
      // Uses the index LB_ADDSTRING returned, so the data goes to the row just added even if the
      // list placed it elsewhere.
      SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(row), 135 + i);
    }
    // -1 clears the selection, so a test that needs a row has to select it.
    SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }

  // Builds a single digit, so i has to stay within 0 to 9. EntryPath(2) is C:\_vrax\q2.vst.
  static std::u16string EntryPath(int i) {
    return u"C:\\_vrax\\q" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".vst";
  }
  // Differs per entry and is never the 0 the tests reset to, so the brightness tells which entry
  // was applied: 13 means entry 3.
  static int8_t Brightness(int entry) { return static_cast<int8_t>(10 + entry); }
  // Four entries whose files hold brightness 10 + i, named "Entry i".
  void MakeEntries() {
    // Clearing first makes the function repeatable: the same four entries come back at indexes 0
    // to 3, even after a test has overwritten one.
    StgClearQualityList(ctx_);
    for (int i = 0; i < 4; ++i) {
      const std::u16string name = u"Entry " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      StgAppendQualityListEntry(ctx_, EntryPath(i).c_str(), name.c_str());
      // Saving an entry writes the current settings, so brightness and stored value have to be set
      // before the save below.
      SetBrightness(Brightness(i));
      ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, 32u + static_cast<uint64_t>(i));
      ASSERT_NE(StgSaveQualityEntry(ctx_, i), 0) << i;
    }
    // Leaves a brightness that no entry holds, so a test notices when one is applied.
    SetBrightness(0);
  }

  // The item is read as an unsigned number; narrowing to int8_t brings the sign back, so 251 reads
  // as -5.
  int8_t CurrentBrightness() {
    return static_cast<int8_t>(ItmGetValue(ctx_, kItmId_vdmBrightness, nullptr));
  }
  void SetBrightness(int8_t value) {
    // Goes through uint8_t so that a negative value is not sign-extended to 64 bits: -5 is stored
    // as 251.
    ItmSetValue(ctx_, kItmId_vdmBrightness, static_cast<uint8_t>(value));
  }
  std::u16string Ini(const char16_t* key) {
    WCHAR text[300] = {};
    // The default text tells a missing key from one that is present but empty.
    EnvIniGetString(EnvGetPrinterSectionName(ctx_), key, u"<none>", text, 300,
                    EnvGetSettingsIniPath(ctx_));
    return text;
  }
  // Maps the driver's path to the test machine's file and reads that directly, without the
  // driver's own file code.
  std::string FileBytes(const char16_t* path) {
    return vrax_test::TestMachine::ReadFile(machine_.Map(path));
  }
  std::u16string UserSetName() {
    WCHAR text[300] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmUserSetName), text, 300);
    return text;
  }
  std::vector<uint8_t> Settings() {
    // A copy of the whole settings block, so two snapshots compare byte for byte and show a change
    // in any item.
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
  // Gives -1 (LB_ERR) when no row is selected.
  int Selected() { return static_cast<int>(SendMessageW(list_->window, LB_GETCURSEL, 0, 0)); }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so selecting a row does not run the handler. A test sends
  // that itself through Command.
  void Select(int row) { SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  // The shown value is 135 + row, not the stored 32 + row that the built-in function tests set.
  uint64_t ListShown() { return ItmGetShownValue(ctx_, kItmId_vdmUserPrintMacro, nullptr); }

  // Calls the handler directly with the message the control would send its parent, and returns the
  // handler's answer: 1 when taken, 0 when not.
  int Command(ControlDesc* control, uint16_t code = 0) {
    return PgQualityListHandler(ctx_, page_, control, WM_COMMAND,
                                MAKEWPARAM(control->controlId, code),
                                reinterpret_cast<LPARAM>(control->window));
  }
  void SetCheck(bool on) {
    // BM_SETCHECK changes the box without a click notification. The box has to be set before
    // Command, as in a real click, where it has already toggled when the parent hears of it.
    SendMessageW(check_->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  // Paints row into a memory DC the size of a row; corner: the colour of its top right pixel.
  int Paint(int row, UINT state = 0, COLORREF* corner = nullptr) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the row's colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 32);
    auto old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kCtlList;
    item.itemID = static_cast<UINT>(row);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = list_->window;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, 32};
    // Repeats the numbering of FillList; the handler gets the entry from this record.
    item.itemData = static_cast<ULONG_PTR>(135 + row);
    const int handled = PgQualityListHandler(ctx_, page_, list_, WM_DRAWITEM, kCtlList,
                                             reinterpret_cast<LPARAM>(&item));
    // The row is 200 pixels wide, so x = 199 is its last column. The pixel has to be read while
    // the bitmap is still selected.
    if (corner) *corner = GetPixel(dc, 199, 0);
    // GDI does not delete a bitmap that is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return handled;
  }
  std::u16string RowName(int row) {
    WCHAR name[300] = {};
    PgGetQualityRowName(ctx_, static_cast<uint64_t>(135 + row), name, 300);
    return name;
  }

  // Owned by the fixture.
  ModelImage* image_ = nullptr;
  // Borrowed from the context; TearDown hands it back and does not free it.
  ModelImage* original_ = nullptr;
  PageDesc* page_ = nullptr;
  ControlDesc* list_ = nullptr;
  ControlDesc* check_ = nullptr;
  UiSubDialogRunner previousRunner_ = nullptr;
};

// ---- Built-in functions ----

TEST_F(QualityListTest, BuiltIn310SelectsTheStoredEntryAndAppliesItWhenInUse) {
  // Stored values 32 to 39 stand for rows 0 to 7, so 31 and 40 lie just outside either end, while
  // 39 checks the last row that counts.
  struct Case {
    const char* what;
    uint64_t stored;
    uint64_t useUser;
    int selected;       // row afterwards (row 0 selected before)
    int8_t brightness;  // afterwards (0 before)
  } const cases[] = {
      {"40 is no entry: nothing", 40, 1, 0, 0},
      {"31 is no entry: nothing", 31, 1, 0, 0},
      {"34 in use: row 2 and its settings", 34, 1, 2, Brightness(2)},
      {"34 not in use: row 2 only", 34, 0, 2, 0},
      {"39 in use: the last row", 39, 1, 7, 10 + 7},
  };
  // Entry 7 exists for the last case.
  StgAppendQualityListEntry(ctx_, u"C:\\_vrax\\q4.vst", u"E4");
  StgAppendQualityListEntry(ctx_, u"C:\\_vrax\\q5.vst", u"E5");
  StgAppendQualityListEntry(ctx_, u"C:\\_vrax\\q6.vst", u"E6");
  StgAppendQualityListEntry(ctx_, u"C:\\_vrax\\q7.vst", u"E7");
  // Entry 7 gets brightness 17 to fit the 10 + i pattern. Entries 4 to 6 are appended only so that
  // this one lands at index 7.
  SetBrightness(17);
  ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, 39);
  ASSERT_NE(StgSaveQualityEntry(ctx_, 7), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Row and brightness go back to 0, so the result of the previous case cannot pass for this
    // one's.
    Select(0);
    SetBrightness(0);
    ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, c.stored);
    ItmSetValue(ctx_, kItmId_vdmUseUserMacro, c.useUser);
    EXPECT_EQ(PgQualityListBuiltInFunc(ctx_, 310), 1);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(CurrentBrightness(), c.brightness);
  }
}

TEST_F(QualityListTest, OtherNumbersAreNotTheList) {
  // 309, 312, 324 and 326 border the numbers the list does take.
  for (uint16_t number : {0, 1, 100, 309, 312, 324, 326}) {
    EXPECT_EQ(PgQualityListBuiltInFunc(ctx_, number), 0) << number;
  }
  EXPECT_EQ(PgQualityListBuiltInFunc(nullptr, 310), 1) << "no context: answered, nothing done";
}

TEST_F(QualityListTest, BuiltIn311LoadsTheDisplayNameOnlyForAnEntryInUse) {
  // The companion of entry 2's file carries the display name per language.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\_vrax\\q2.vsq"),
                                    "[us]\r\nqualityname=Photo fine\r\n");
  // "Photo fine" differs from the entry's list name "Entry 2", so the first case shows that the
  // name came from the companion file.
  struct Case {
    const char* what;
    uint64_t useUser;
    uint64_t stored;
    const char16_t* name;
  } const cases[] = {
      {"entry 2 in use", 1, 34, u"Photo fine"},
      {"not in use", 0, 34, u"before"},
      {"no entry selected", 1, 40, u"before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker goes back for each case; without it the name loaded by the first case would still
    // be there in the next two.
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmUserSetName), u"before");
    ItmSetValue(ctx_, kItmId_vdmUseUserMacro, c.useUser);
    ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, c.stored);
    EXPECT_EQ(PgQualityListBuiltInFunc(ctx_, 311), 1);
    EXPECT_EQ(UserSetName(), c.name);
  }
}

TEST_F(QualityListTest, BuiltIn325SavesTheSettingsIntoTheEntryInUse) {
  struct Case {
    const char* what;
    uint64_t useUser;
    uint64_t stored;
    bool saves;
  } const cases[] = {
      {"entry 1 in use", 1, 33, true},
      {"not in use", 0, 33, false},
      {"40 is no entry", 1, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case overwrites entry 1, so the entries are rebuilt before the file's bytes are
    // noted.
    MakeEntries();
    const std::string before = FileBytes(EntryPath(1).c_str());
    ItmSetValue(ctx_, kItmId_vdmUseUserMacro, c.useUser);
    ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, c.stored);
    SetBrightness(-5);
    EXPECT_EQ(PgQualityListBuiltInFunc(ctx_, 325), 1);
    // Zeroed so that the value checked next has to come from the file: -5 if 325 saved it, 11 if
    // the entry is untouched.
    SetBrightness(0);
    StgApplyQuality(ctx_, 1);
    EXPECT_EQ(CurrentBrightness(), c.saves ? -5 : Brightness(1));
    if (!c.saves) {
      // The bytes also show changes in items other than the brightness.
      EXPECT_EQ(FileBytes(EntryPath(1).c_str()), before);
    }
  }
}

// ---- The check box ----

TEST_F(QualityListTest, CheckBoxActsOnlyOnARealChange) {
  // The handler compares the box with the stored vdmUseUserMacro and acts only when they differ.
  // Turning it on applies the selected row's entry, here row 1 with brightness 11; turning it off
  // runs the print mode's actions. With no row selected only the value is stored.
  struct Case {
    const char* what;
    bool checked;        // the box after the click
    uint64_t value;      // vdmUseUserMacro before
    int row;             // selected row, -1 none
    uint16_t mode;       // print mode shown (radio id)
    uint64_t valueAfter;
    int8_t brightness;   // 0 before
    std::vector<uint16_t> builtIns;
    int events;
  } const cases[] = {
      {"checked, already 1: nothing", true, 1, 1, kCtlModeStandard, 1, 0, {}, 0},
      {"unchecked, already 0: nothing", false, 0, 1, kCtlModePhoto, 0, 0, {}, 0},
      {"checked: the row's entry", true, 0, 1, kCtlModeStandard, 1, Brightness(1), {}, 1},
      {"unchecked in photo mode: photo's actions", false, 1, 1, kCtlModePhoto, 0, 0,
       {static_cast<uint16_t>(kFuncPhoto)}, 1},
      {"unchecked in draft mode: the first radio's actions", false, 1, 1, kCtlModeDraft, 0, 0,
       {static_cast<uint16_t>(kFuncStandard)}, 1},
      {"checked without a row: stored only", true, 0, -1, kCtlModeStandard, 1, 0, {}, 0},
      {"unchecked without a row: stored only", false, 1, -1, kCtlModePhoto, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItmSetValue(ctx_, kItmId_vdmUseUserMacro, c.value);
    ItmSetShownValue(ctx_, kItmId_vdmPrintMacro, c.mode);
    // A mode the model did not offer would leave another radio in force and make the case
    // meaningless.
    ASSERT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPrintMacro, nullptr), c.mode);
    SetBrightness(0);
    Select(c.row);
    SetCheck(c.checked);
    g_seen = Seen{};
    // Taken after the case's own changes and just before the click, so a difference is the
    // handler's doing.
    const std::vector<uint8_t> before = Settings();
    EXPECT_EQ(Command(check_), 1);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmUseUserMacro, nullptr), c.valueAfter);
    EXPECT_EQ(CurrentBrightness(), c.brightness);
    EXPECT_EQ(g_seen.builtIns, c.builtIns);
    EXPECT_EQ(g_seen.listChanged, c.events);
    // Where the stored value should stay, the whole settings block has to stay too, not just the
    // items checked above.
    if (c.valueAfter == c.value) {
      EXPECT_EQ(Settings(), before) << "settings changed";
    }
  }
}

// ---- The list ----

TEST_F(QualityListTest, ChoosingARowAppliesItsEntryAndStoresIt) {
  // Row 3 should give brightness 13 and the shown value 135 + 3 = 138.
  Select(3);
  EXPECT_EQ(Command(list_, LBN_SELCHANGE), 1);
  EXPECT_EQ(CurrentBrightness(), Brightness(3));
  EXPECT_EQ(ListShown(), 138u);
  EXPECT_EQ(g_seen.listChanged, 1);
  // Counted by feature, since other features' change actions may be recorded as well.
  int list_actions = 0;
  for (const FeatureNode* f : g_seen.changeActions) list_actions += f == list_->feature;
  EXPECT_EQ(list_actions, 1) << "the list's change actions run once";
}

TEST_F(QualityListTest, ListCommandsWithoutARowOrOfAnotherKindDoNothing) {
  Select(-1);
  // A selection change with no row is taken (1) but applies nothing, while a double click is not
  // taken at all (0).
  EXPECT_EQ(Command(list_, LBN_SELCHANGE), 1);
  EXPECT_EQ(Command(list_, LBN_DBLCLK), 0);
  // With a row selected, the refusals below come from the control id and the page, not from a
  // missing selection.
  Select(2);
  // A command that names another control is not the list's.
  EXPECT_EQ(PgQualityListHandler(ctx_, page_, list_, WM_COMMAND,
                                 MAKEWPARAM(kCtlUseUser, LBN_SELCHANGE), 0),
            0);
  // Row 2's entry would have left 12 here.
  EXPECT_EQ(CurrentBrightness(), 0);
  EXPECT_EQ(g_seen.listChanged, 0);
  // Another page is not the list's.
  PageDesc* other = UiFindPage(ctx_, 1001);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(PgQualityListHandler(ctx_, other, list_, WM_COMMAND,
                                 MAKEWPARAM(kCtlList, LBN_SELCHANGE), 0),
            0);
}

// ---- The edit button and the save dialog ----

TEST_F(QualityListTest, SavingWithPicture6139StoresEntry2AndSelectsIt) {
  Select(0);
  // A value that must not reach the file: the button first applies the selected row's entry, so
  // entry 2 ends up with entry 0's brightness 10, not -9.
  SetBrightness(-9);
  ControlDesc* edit = UiFindControl(ctx_, page_, kCtlEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Command(edit), 1);
  EXPECT_EQ(g_dialog.pages, std::vector<uint16_t>{kPageSaveUser});
  EXPECT_EQ(ListShown(), 137u);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Ini(u"QualityList2Name"), u"Mine");
  // The settings saved are the selected row's entry as the dialog left them.
  SetBrightness(0);
  StgApplyQuality(ctx_, 2);
  EXPECT_EQ(CurrentBrightness(), Brightness(0));
  EXPECT_EQ(UserSetName(), u"Mine");
  EXPECT_EQ(RowName(2), u"Mine");
}

TEST_F(QualityListTest, SaveDialogCancelledOrWithoutRowSavesNothing) {
  ControlDesc* edit = UiFindControl(ctx_, page_, kCtlEdit);
  ASSERT_NE(edit, nullptr);
  // Entry 2 is where picture 6139 would be saved, so its file and name show an unwanted save.
  const std::string file = FileBytes(EntryPath(2).c_str());

  g_dialog.ok = false;
  Select(0);
  EXPECT_EQ(Command(edit), 1);
  EXPECT_EQ(g_dialog.pages.size(), 1u);

  g_dialog.ok = true;
  Select(-1);
  EXPECT_EQ(Command(edit), 1);
  EXPECT_EQ(g_dialog.pages.size(), 1u) << "no row: the dialog does not open";

  g_dialog.picture = 6145;  // beyond the eight pictures
  Select(0);
  // The dialog opens and is answered with OK, but 6145 is one past the picture of entry 7, so
  // nothing may be written.
  EXPECT_EQ(Command(edit), 1);
  EXPECT_EQ(g_dialog.pages.size(), 2u);

  EXPECT_EQ(FileBytes(EntryPath(2).c_str()), file);
  EXPECT_EQ(Ini(u"QualityList2Name"), u"Entry 2");
  EXPECT_EQ(ListShown(), 135u) << "row 0's entry, as the button applied it";
}

TEST_F(QualityListTest, AFailedSaveIsShownAndLeavesTheListAsItWas) {
  ControlDesc* edit = UiFindControl(ctx_, page_, kCtlEdit);
  ASSERT_NE(edit, nullptr);
  const std::u16string path2 = EntryPath(2);
  struct Case {
    const char* what;
    // Plain function pointers, which lambdas convert to only without captures; the path is
    // therefore passed in.
    void (*arm)(const std::u16string& path);
    void (*disarm)(const std::u16string& path);
    const char16_t* shown;  // part of the one box's text
  };
  const Case cases[] = {
      {"the file cannot be written", [](const std::u16string&) { StgFailIniWriteAt(1); },
       [](const std::u16string&) { StgFailIniWriteAt(0); }, u"cannot write"},
      {"a read-only entry file",
       [](const std::u16string& p) { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY); },
       [](const std::u16string& p) { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); },
       u"Access is denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = FileBytes(path2.c_str());
    Select(0);
    // Sets the value a failed save has to leave behind, matching the selected row 0.
    ItmSetShownValue(ctx_, kItmId_vdmUserPrintMacro, 135);
    VxpClearRecordedMessageBoxes();
    c.arm(path2);
    EXPECT_EQ(Command(edit), 1);
    // Undone before the ASSERT below, which would otherwise end the test with the fault still
    // armed or the file still read-only.
    c.disarm(path2);
    // Room for more than the one box expected, so a second box would show in the count.
    std::vector<VxpMessageBoxRecord> boxes(4);
    ASSERT_EQ(VxpGetRecordedMessageBoxes(boxes.data(), 4), 1u);
    EXPECT_NE(std::u16string(boxes[0].text).find(c.shown), std::u16string::npos)
        << "shown: " << testing::PrintToString(std::u16string(boxes[0].text));
    EXPECT_EQ(FileBytes(path2.c_str()), file);
    EXPECT_EQ(Ini(u"QualityList2Name"), u"Entry 2") << "no name for settings not saved";
    EXPECT_EQ(RowName(2), u"Entry 2");
    EXPECT_EQ(ListShown(), 135u) << "the row it had";
    EXPECT_EQ(Selected(), 0);
  }
  // The same save goes through once nothing is in the way.
  VxpClearRecordedMessageBoxes();
  // Uses row 0, still selected from the last case.
  EXPECT_EQ(Command(edit), 1);
  EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), 0u);
  EXPECT_EQ(Ini(u"QualityList2Name"), u"Mine");
  EXPECT_EQ(ListShown(), 137u);
}

TEST_F(QualityListTest, ARefusedEntryPathIsShownOnceWithAWriteFault) {
  ControlDesc* edit = UiFindControl(ctx_, page_, kCtlEdit);
  ASSERT_NE(edit, nullptr);
  // Points entry 2, the target of picture 6139, into the Windows directory by writing the settings
  // file directly instead of through the quality list.
  EnvIniWriteString(EnvGetPrinterSectionName(ctx_), u"QualityList2", u"C:\\WINDOWS\\q2.vst",
                    EnvGetSettingsIniPath(ctx_));
  Select(1);
  ItmSetShownValue(ctx_, kItmId_vdmUserPrintMacro, 136);
  VxpClearRecordedMessageBoxes();
  EXPECT_EQ(Command(edit), 1);
  std::vector<VxpMessageBoxRecord> boxes(4);
  ASSERT_EQ(VxpGetRecordedMessageBoxes(boxes.data(), 4), 1u);
  EXPECT_NE(std::u16string(boxes[0].text).find(u"cannot write"), std::u16string::npos);
  EXPECT_EQ(Ini(u"QualityList2Name"), u"Entry 2");
  EXPECT_EQ(ListShown(), 136u);
  EXPECT_EQ(Selected(), 1);
  // No attributes means no file: the refused path was not even created.
  EXPECT_EQ(GetFileAttributesW(u"C:\\WINDOWS\\q2.vst"), INVALID_FILE_ATTRIBUTES);
}

// ---- Painting a row ----

TEST_F(QualityListTest, PaintingLeavesTheSettingsAndReadsOnlyChangedFiles) {
  // No entry has brightness -3 or the name "current", so anything left over from applying entry 1
  // would show in the byte comparison.
  SetBrightness(-3);
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmUserSetName), u"current");
  const std::vector<uint8_t> before = Settings();

  EXPECT_EQ(Paint(1), 1);
  EXPECT_EQ(Settings(), before) << "first paint (entry read)";
  EXPECT_EQ(g_seen.transactions, 1) << "the entry is applied inside a transaction";
  EXPECT_EQ(RowName(1), u"Entry 1");

  // From here on only the repaint counts; drawing the row selected and focused must not cause
  // another read either.
  g_seen = Seen{};
  EXPECT_EQ(Paint(1, ODS_SELECTED | ODS_FOCUS), 1);
  EXPECT_EQ(Settings(), before) << "repaint";
  EXPECT_EQ(g_seen.transactions, 0) << "unchanged files: nothing is read";
  // Depth 0 shows that what painting pushed was popped again.
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 0);
}

TEST_F(QualityListTest, RepaintReadsNoFileUntilOneChanges) {
  EXPECT_EQ(RowName(1), u"Entry 1");
  // Another name of the same length written behind the driver's back, the file's time kept:
  // the name shown stays the one read.
  const std::string ini = machine_.Map(EnvGetSettingsIniPath(ctx_));
  std::string text = vrax_test::TestMachine::ReadFile(ini);
  const size_t at = text.find("QualityList1Name=Entry 1");
  ASSERT_NE(at, std::string::npos);
  // The file's time is noted before the rewrite, so it can be put back afterwards.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(EnvGetSettingsIniPath(ctx_), GetFileExInfoStandard, &data));
  // Old and new text are both 24 characters, so the file keeps its size. With the time restored as
  // well, neither sign of a change is left.
  text.replace(at, 24, "QualityList1Name=Other 1");
  vrax_test::TestMachine::WriteFile(ini, text);
  HANDLE file = CreateFileW(EnvGetSettingsIniPath(ctx_), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime));
  CloseHandle(file);
  EXPECT_EQ(RowName(1), u"Entry 1") << "unchanged time and size: the file is not read";

  // Touching the file reads it again.
  FILETIME later = data.ftLastWriteTime;
  // FILETIME counts in units of 100 ns, so 10000000 is one second.
  later.dwLowDateTime += 10000000;
  // The low half is 32 bits and may wrap. It then ends up smaller than it was, and the carry goes
  // into the high half: 0xFFFFFFFF plus 10000000 gives 9999999 and a carry.
  if (later.dwLowDateTime < data.ftLastWriteTime.dwLowDateTime) ++later.dwHighDateTime;
  file = CreateFileW(EnvGetSettingsIniPath(ctx_), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                     nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
  CloseHandle(file);
  EXPECT_EQ(RowName(1), u"Other 1");

  // A save through the list reads the entry again.
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmUserSetName), u"Saved 1");
  // 325 saves only an entry in use, so the macro has to be on, and 33 names entry 1.
  ItmSetValue(ctx_, kItmId_vdmUseUserMacro, 1);
  ItmSetValue(ctx_, kItmId_vdmUserPrintMacro, 33);
  EXPECT_EQ(PgQualityListBuiltInFunc(ctx_, 325), 1);
  EXPECT_EQ(RowName(1), u"Saved 1");
}

TEST_F(QualityListTest, RowBackgroundFollowsSelectionAndGreying) {
  struct Case {
    const char* what;
    // 0x4 sets the lower of the two bits, which is enough to grey the row.
    uint16_t grey;  // control state bits 2-3
    UINT state;
    int color;
  } const cases[] = {
      {"plain", 0, 0, COLOR_WINDOW},
      {"selected", 0, ODS_SELECTED, COLOR_HIGHLIGHT},
      {"greyed wins over selected", 0x4, ODS_SELECTED, COLOR_BTNFACE},
  };
  const uint16_t state = list_->state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears bits 2 and 3 before setting the case's own, and leaves the control's other state bits
    // alone.
    list_->state = static_cast<uint16_t>((state & ~0xCu) | c.grey);
    COLORREF corner = 0;
    EXPECT_EQ(Paint(0, c.state, &corner), 1);
    // The bitmap holds colours in the screen's format, so the system colour is matched to the
    // nearest one the screen can show.
    EXPECT_EQ(corner, GetNearestColor(GetDC(nullptr), GetSysColor(c.color)));
  }
  list_->state = state;
}

TEST_F(QualityListTest, EntryFileTouchedIsReadAgain) {
  // The first paint reads the entry, so the next one would read nothing if the file stayed the
  // same.
  EXPECT_EQ(Paint(2), 1);
  g_seen = Seen{};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(EntryPath(2).c_str(), GetFileExInfoStandard, &data));
  FILETIME later = data.ftLastWriteTime;
  // One step of the high half is 2^32 units of 100 ns, about seven minutes, and needs no carry.
  later.dwHighDateTime += 1;
  HANDLE file = CreateFileW(EntryPath(2).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
  CloseHandle(file);
  const std::vector<uint8_t> before = Settings();
  EXPECT_EQ(Paint(2), 1);
  // One transaction means the entry was read again; the settings still have to come out unchanged.
  EXPECT_EQ(g_seen.transactions, 1);
  EXPECT_EQ(Settings(), before);
}

TEST_F(QualityListTest, RowsWithoutDataOrKeyShowNothing) {
  EXPECT_EQ(RowName(8), u"") << "item data 143 has no key";
  // Filled with x so that a terminator found later must have been written by the call. "Entry 0"
  // needs eight characters with its terminator and has to be cut to three.
  WCHAR name[4] = {u'x', u'x', u'x', u'x'};
  PgGetQualityRowName(ctx_, 135, name, 4);
  EXPECT_EQ(name[3], 0) << "bounded by the capacity";
  // Without a context the buffer is still emptied, so the caller does not show old text.
  PgGetQualityRowName(nullptr, 135, name, 4);
  EXPECT_EQ(name[0], 0);
  // Drawing a row of another control, or without a record, is not the list's.
  EXPECT_EQ(PgQualityListHandler(ctx_, page_, list_, WM_DRAWITEM, kCtlList, 0), 0);
  EXPECT_EQ(PgQualityListHandler(ctx_, page_, check_, WM_DRAWITEM, kCtlUseUser, 0), 0);
}

}  // namespace
