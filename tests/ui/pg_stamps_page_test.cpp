// The stamps module on the pages: grey states of the stamp buttons, deleting entries, the
// built-in function that saves the selected entry, the font combos' choice of face and the
// start of the stamp sub-dialogs run from the new and edit buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/pg_stamps.h"
#include "vxp/commctrl.h"
#include "vxp/profile.h"
#include "vxp/file.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// Drives the stamps module by sending window messages and events straight to its handlers, then
// compares three places that must agree: the combo list on the layout page, the stored entries and
// the current settings. A test first stores stamps with MakeStamps, then opens the layout page,
// whose list is filled through the module's own WM_INITDIALOG, and then selects and clicks.
// Message boxes are answered from a script. Modal sub-dialogs are replaced by Runner, which starts
// the real page, notes what it finds and plays the user. Runner reaches the running test through
// current_, so ScriptSubDialog has to come before a click that opens a sub-dialog.
class StampsPageTest : public UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it is checked here
    // before ctx_ is used.
    if (HasFatalFailure()) return;
    // Scripted answers and recorded boxes are reset here so that a test does not see those of an
    // earlier one.
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    // The settings ini's folder, and English stamp sections.
    CreateDirectoryW(u"C:\\_vrax", nullptr);
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    // The runner is put back before current_ is cleared, so Runner is not left installed with no
    // test to work for.
    if (previous_runner_) UiSetSubDialogRunner(previous_runner_);
    current_ = nullptr;
    UiPageTest::TearDown();
  }

  std::u16string ItemText(uint32_t item) {
    WCHAR text[600] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, item), text, 600);
    return text;
  }
  void SetItemText(uint32_t item, const std::u16string& text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, item), text.c_str());
  }
  // Stores count text stamps named "Stamp <i>" as entries 0 .. count - 1.
  void MakeStamps(int count) {
    // Entry i is written at index i, so a second call overwrites the entries already there. After
    // a delete has left 9, MakeStamps(10) rewrites 0 to 8 and adds 9. The final count check fails
    // if the store held more than count entries before.
    for (int i = 0; i < count; ++i) {
      // Kind 1 is the text stamp, whose name is kept in kItmId_wdmWmCharName; the image entries in
      // these tests use kind 2 and kItmId_wdmWmImageName instead.
      ItmSetValue(ctx_, kItmId_vdmWmKind, 1);
      SetItemText(kItmId_wdmWmCharName, u"Stamp " + Num(i));
      ASSERT_NE(StgSaveStamp(ctx_, i), 0) << i;
    }
    ASSERT_EQ(StgGetStampCount(ctx_), count);
  }
  static std::u16string Num(int i) {
    std::string s = std::to_string(i);
    // Decimal digits are ASCII, so widening char by char gives valid UTF-16.
    return std::u16string(s.begin(), s.end());
  }
  // The name stored for entry i (loaded without disturbing the current settings).
  std::u16string EntryName(int i) {
    // Selecting an entry loads it over the current settings, so they are pushed first. The pop
    // with 1 drops what was loaded; Runner uses 0 where changes are to be kept.
    ItmPushSettings(ctx_);
    StgSelectStamp(ctx_, i);
    std::u16string name = ItemText(kItmId_wdmWmCharName);
    ItmPopSettings(ctx_, 1);
    return name;
  }

  // The layout page with its stamp list filled by the module.
  HWND OpenLayout() {
    page_ = OpenPage(kPgPageLayout);
    if (!page_) return nullptr;
    list_ = UiFindControl(ctx_, page_, kPgCtlStampList);
    EXPECT_NE(list_, nullptr);
    if (!list_ || !list_->window) return nullptr;
    // WM_INITDIALOG on the list control makes the module fill the combo. The result 1 means that
    // the message was handled.
    EXPECT_EQ(Handle(list_, WM_INITDIALOG, 0), 1);
    return list_->window;
  }
  int Handle(ControlDesc* control, uint32_t message, WPARAM wparam) {
    // Passing a control sends the message to that control; a null control, as Runner and the
    // margin test pass, stands for the page itself.
    return PgStampControlHandler(ctx_, page_, control, message, wparam, 0, nullptr);
  }
  int Click(uint16_t id) {
    ControlDesc* button = UiFindControl(ctx_, page_, id);
    EXPECT_NE(button, nullptr) << id;
    // WM_COMMAND carries the control id in the low word and the notification code in the high
    // word, which is what MAKEWPARAM builds here.
    return button ? Handle(button, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)) : 0;
  }
  std::vector<std::u16string> ListNames() {
    std::vector<std::u16string> names;
    const LRESULT n = SendMessageW(list_->window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[128] = {};
      SendMessageW(list_->window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text));
      // The module is expected to keep item data equal to the position, also after a delete has
      // shifted later entries down.
      EXPECT_EQ(SendMessageW(list_->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i)
          << "item data is not the position";
      names.push_back(text);
    }
    return names;
  }
  LRESULT Selection() { return SendMessageW(list_->window, CB_GETCURSEL, 0, 0); }
  void Select(LRESULT i) { SendMessageW(list_->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0); }
  std::vector<UINT> BoxTexts() {
    std::vector<VxpMessageBoxRecord> records(8);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 8);
    std::vector<UINT> ids;
    for (DWORD i = 0; i < n && i < 8; ++i) ids.push_back(records[i].type);
    return ids;
  }
  std::u16string LastBoxText() {
    std::vector<VxpMessageBoxRecord> records(8);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 8);
    // The index is held inside the eight-record buffer, and with no box recorded the result is
    // empty. Three boxes give index 2, the latest one.
    return n ? std::u16string(records[(n > 8 ? 8 : n) - 1].text) : u"";
  }
  std::u16string Text(UINT id) {
    WCHAR text[kUiTextBufferChars] = {};
    UiLoadString(ctx_, id, text, kUiTextBufferChars, 0);
    return text;
  }

  // A scripted sub-dialog: opens the page, starts it as the page engine would (the page-level
  // WM_INITDIALOG through the module), records what it saw, then lets the test act as the
  // user and answers.
  struct Seen {
    uint16_t page = 0;
    // The flags are read once before the page starts and once after, so a test can tell that a
    // request was set by the click and then taken by the page's start.
    uint32_t stateBefore = 0;
    uint32_t stateAfter = 0;
    uint64_t kind = 0;
    std::u16string charName, imageName, text, title;
  };
  // On accept, name is what Runner enters as the stamp's name; on cancel it is not used. seen_ is
  // not cleared, so the runs of several scripts in one test add up.
  void ScriptSubDialog(bool accept, std::u16string name) {
    accept_ = accept;
    name_ = std::move(name);
    current_ = this;
    UiSubDialogRunner old = UiSetSubDialogRunner(&Runner);
    // Only the first replaced runner is remembered. A second call in the same test gets Runner
    // itself back as the old one, and saving that would make TearDown reinstall it.
    if (!previous_runner_) previous_runner_ = old;
  }
  static int Runner(DriverContext* ctx, HWND, uint16_t page_id, int mode) {
    StampsPageTest* self = current_;
    EXPECT_EQ(mode, kPgSubDialogModal);
    Seen seen;
    seen.page = page_id;
    // This must be read before the page starts, because starting it consumes the request flag.
    seen.stateBefore = ItmGetStateFlags(ctx);
    // The sub-dialog works on its own level of settings, so that a cancel can throw away whatever
    // its start or the user changed.
    ItmPushSettings(ctx);
    PageDesc* layout = self->page_;
    PageDesc* page = self->OpenPage(page_id);
    if (page) {
      // The null control makes this the page-level start, where the module reads the new or edit
      // request, prepares the texts and sets the title. It returns 0 although it has done its
      // work.
      EXPECT_EQ(PgStampControlHandler(ctx, page, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
      WCHAR title[128] = {};
      GetWindowTextW(page->window, title, 128);
      seen.title = title;
    }
    self->page_ = layout;
    seen.stateAfter = ItmGetStateFlags(ctx);
    seen.kind = ItmGetValue(ctx, kItmId_vdmWmKind, nullptr);
    seen.charName = self->ItemText(kItmId_wdmWmCharName);
    seen.imageName = self->ItemText(kItmId_wdmWmImageName);
    seen.text = self->ItemText(kItmId_wdmWmChar);
    self->seen_.push_back(seen);
    if (self->accept_) {
      // The text page keeps its name in the char name item; the image and overlay pages are given
      // theirs in the image name item.
      self->SetItemText(page_id == kPgPageStampText ? kItmId_wdmWmCharName
                                                    : kItmId_wdmWmImageName,
                        self->name_);
    }
    // The name is entered before this pop, so that an accepted dialog hands it on to the settings
    // below (0), while a cancelled one loses everything since the push (1).
    ItmPopSettings(ctx, self->accept_ ? 0 : 1);
    // The apply state is set along with the return value, as the outcome of the dialog: 1 for
    // accepted, 0 for cancelled.
    ctx->work->sheetApplyState = self->accept_ ? 1 : 0;
    return self->accept_ ? IDOK : IDCANCEL;
  }

  PageDesc* page_ = nullptr;
  ControlDesc* list_ = nullptr;
  std::vector<Seen> seen_;
  bool accept_ = false;
  std::u16string name_;
  UiSubDialogRunner previous_runner_ = nullptr;
  // The runner is a plain function pointer with no user data, so the running test has to be found
  // through a static member.
  static inline StampsPageTest* current_ = nullptr;
};

// ---- Event 3: grey states of the stamp buttons ----

TEST_F(StampsPageTest, GreysNewButtonsAtAFullListAndDeleteOnAFixedEntry) {
  page_ = OpenPage(kPgPageLayout);
  ASSERT_NE(page_, nullptr);
  list_ = UiFindControl(ctx_, page_, kPgCtlStampList);
  ASSERT_NE(list_, nullptr);
  struct Case {
    int entries;
    int selected;
    uint16_t button;
    bool greyed;
  };
  // The new buttons grey at 32 entries but not at 31. Delete greys without a selection (-1) and
  // for positions 0 to 4, which are fixed; 5 is the first entry that can be deleted.
  const Case cases[] = {
      {32, 10, kPgCtlStampNewText, true},     {32, 10, kPgCtlStampNewImage, true},
      {32, 10, kPgCtlStampNewOverlay, true},  {31, 10, kPgCtlStampNewText, false},
      {31, 10, kPgCtlStampNewOverlay, false}, {10, 4, kPgCtlStampDelete, true},
      {10, 0, kPgCtlStampDelete, true},       {10, -1, kPgCtlStampDelete, true},
      {10, 5, kPgCtlStampDelete, false},      {32, 31, kPgCtlStampDelete, false},
  };
  for (const Case& c : cases) {
    SendMessageW(list_->window, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.entries; ++i)
      SendMessageW(list_->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    Select(c.selected);
    ControlDesc* button = UiFindControl(ctx_, page_, c.button);
    ASSERT_NE(button, nullptr);
    // The state is cleared for each case so that a grey bit left by the previous one cannot pass
    // for a result.
    button->state = 0;
    UcfGreyStateRecord record{button, page_, 0};
    // The hook returns 1 for a stamp button whether it greys it or not; record.handled tells the
    // two apart.
    EXPECT_EQ(PgStampEventHook(ctx_, kUcfEvGreyState, &record, nullptr), 1) << c.button;
    EXPECT_EQ(record.handled, c.greyed ? 1u : 0u) << c.button << " at " << c.entries;
    EXPECT_EQ((button->state & kUiStateGreyMask) >> kUiStateGreyShift, c.greyed ? 1 : 0)
        << c.button << " at " << c.entries << " selected " << c.selected;
  }
  // Other controls go on to the other modules; without a stamp list nothing changes.
  UcfGreyStateRecord other{list_, page_, 0};
  EXPECT_EQ(PgStampEventHook(ctx_, kUcfEvGreyState, &other, nullptr), 0);
  ControlDesc* del = UiFindControl(ctx_, page_, kPgCtlStampDelete);
  del->state = 0;
  // The stamp text page has no stamp list to count, so the hook claims the event but leaves
  // handled and the button's state at 0.
  UcfGreyStateRecord no_list{del, UiFindPage(ctx_, kPgPageStampText), 0};
  EXPECT_EQ(PgStampEventHook(ctx_, kUcfEvGreyState, &no_list, nullptr), 1);
  EXPECT_EQ(no_list.handled, 0u);
  EXPECT_EQ(del->state, 0);
}

// ---- The stamp list and delete ----

TEST_F(StampsPageTest, ListsEveryEntryByKindAndKeepsTheSettings) {
  MakeStamps(6);
  // Entry 5 of an unreadable kind.
  ItmSetValue(ctx_, kItmId_vdmWmKind, 7);
  // Kind 7 is not one the list can name, so this entry has to appear as "read error" rather than
  // be dropped, which would shift positions against entry numbers.
  ASSERT_NE(StgSaveStamp(ctx_, 5), 0);
  ItmSetValue(ctx_, kItmId_vdmWmKind, 2);
  SetItemText(kItmId_wdmWmImageName, u"Logo");
  ASSERT_NE(StgSaveStamp(ctx_, 4), 0);
  StgSelectStamp(ctx_, 2);
  ASSERT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), 2u);
  // This name exists in the current settings only. The list must still show the stored "Stamp 2",
  // and filling it must not overwrite the unsaved text.
  SetItemText(kItmId_wdmWmCharName, u"unsaved");
  ASSERT_NE(OpenLayout(), nullptr);
  EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"Stamp 0", u"Stamp 1", u"Stamp 2",
                                                      u"Stamp 3", u"Logo", u"read error"}));
  EXPECT_EQ(Selection(), 2);
  EXPECT_EQ(ItemText(kItmId_wdmWmCharName), u"unsaved");
  // A filled list is not filled again.
  EXPECT_EQ(Handle(list_, WM_INITDIALOG, 0), 1);
  EXPECT_EQ(ListNames().size(), 6u);
}

TEST_F(StampsPageTest, DeleteOfAFixedEntryWarnsAndChangesNothing) {
  MakeStamps(10);
  ASSERT_NE(OpenLayout(), nullptr);
  Select(3);
  // The click goes straight to the handler, past any greying, so this proves that the handler
  // itself refuses positions below 5.
  EXPECT_EQ(Click(kPgCtlStampDelete), 1);
  EXPECT_EQ(LastBoxText(), Text(kPgStrStampFixed));
  // Without this check, a string that failed to load would match an empty box text and the
  // comparison above would prove nothing.
  EXPECT_FALSE(Text(kPgStrStampFixed).empty());
  EXPECT_EQ(StgGetStampCount(ctx_), 10);
  EXPECT_EQ(ListNames().size(), 10u);
  EXPECT_EQ(EntryName(3), u"Stamp 3");
}

TEST_F(StampsPageTest, DeleteConfirmedRemovesTheEntryAndSwitchesStampingOff) {
  struct Case {
    uint32_t selectedId;  // vdmWmID before the delete
    uint32_t expectedId;  // kept, or 0 when no longer below the count
  };
  // Deleting one of ten entries leaves 0 to 8. A selected id of 2 is still below 9 and is kept; an
  // id of 9 is not, and falls back to 0.
  for (const Case c : {Case{2, 2}, Case{9, 0}}) {
    MakeStamps(10);
    ItmSetShownValue(ctx_, kItmId_vdmFuncSelectWaterMark, 1);
    ItmSetValue(ctx_, kItmId_vdmWmID, c.selectedId);
    // The page is opened in the first round only. In the second the list is emptied by hand before
    // the refill, because a list that has entries is not filled again.
    if (!page_) {
      ASSERT_NE(OpenLayout(), nullptr);
    }
    SendMessageW(list_->window, CB_RESETCONTENT, 0, 0);
    ASSERT_EQ(Handle(list_, WM_INITDIALOG, 0), 1);
    // The list's position 7 differs from vdmWmID in both cases, which shows that the delete goes
    // by the list selection and not by the stored id.
    Select(7);
    const int ok = IDOK;
    VxpScriptMessageBoxAnswers(&ok, 1);
    VxpClearRecordedMessageBoxes();
    EXPECT_EQ(Click(kPgCtlStampDelete), 1);
    EXPECT_EQ(LastBoxText(), Text(kPgStrStampDelete));
    EXPECT_EQ(StgGetStampCount(ctx_), 9);
    std::vector<std::u16string> names = ListNames();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[6], u"Stamp 6");
    // Entry 8 moves down into the gap, in the list and, as the next check shows, in the store as
    // well.
    EXPECT_EQ(names[7], u"Stamp 8");
    EXPECT_EQ(EntryName(7), u"Stamp 8");
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmFuncSelectWaterMark, nullptr), 0u);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), c.expectedId);
    // After the delete the list selects the entry of vdmWmID, 2 or 0, and does not stay at the
    // deleted position 7.
    EXPECT_EQ(Selection(), static_cast<LRESULT>(c.expectedId));
  }
}

TEST_F(StampsPageTest, DeleteCancelledKeepsEverything) {
  MakeStamps(10);
  ItmSetShownValue(ctx_, kItmId_vdmFuncSelectWaterMark, 1);
  ASSERT_NE(OpenLayout(), nullptr);
  Select(7);
  const int cancel = IDCANCEL;
  VxpScriptMessageBoxAnswers(&cancel, 1);
  EXPECT_EQ(Click(kPgCtlStampDelete), 1);
  EXPECT_EQ(StgGetStampCount(ctx_), 10);
  EXPECT_EQ(ListNames().size(), 10u);
  EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmFuncSelectWaterMark, nullptr), 1u);
}

// ---- Built-in function 327 ----

TEST_F(StampsPageTest, BuiltInFunctionSavesTheSelectedEntryOnlyWhileStampingIsOn) {
  MakeStamps(4);
  const std::u16string ini = EnvGetSettingsIniPath(ctx_);
  struct Case {
    uint32_t on;
    uint32_t id;
    bool written;
  };
  // Id 4 equals the count of four stamps, so it names no entry: nothing may be written, nor a
  // fifth entry appended. Id 2 is written only with stamping on.
  for (const Case c : {Case{0, 2, false}, Case{1, 2, true}, Case{1, 4, false}}) {
    // The stamps are stored afresh because the second case renames entry 2, which the third
    // expects to find as "Stamp 2" again.
    MakeStamps(4);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectWaterMark, c.on);
    ItmSetValue(ctx_, kItmId_vdmWmID, c.id);
    SetItemText(kItmId_wdmWmCharName, u"Changed");
    // The result says that function 327 belongs to this module, not that something was saved; it
    // is 1 in the cases that write nothing too, and even for a null context.
    EXPECT_EQ(PgStampBuiltInFunc(ctx_, 327, nullptr), 1);
    EXPECT_EQ(StgGetStampCount(ctx_), 4) << "on " << c.on << " id " << c.id;
    EXPECT_EQ(EntryName(2), c.written ? u"Changed" : u"Stamp 2") << "on " << c.on;
  }
  EXPECT_EQ(PgStampBuiltInFunc(ctx_, 326, nullptr), 0);
  EXPECT_EQ(PgStampBuiltInFunc(nullptr, 327, nullptr), 1);
}

// ---- Font combos ----

TEST_F(StampsPageTest, FontComboFallsBackToTheDefaultFaceThenTheFirst) {
  page_ = OpenPage(kPgPageStampText);
  ASSERT_NE(page_, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, page_, kPgCtlStampFont);
  ASSERT_NE(combo, nullptr);
  struct Case {
    std::vector<std::u16string> faces;
    std::u16string stored;
    int32_t position;
    std::u16string after;  // the item's face afterwards
  };
  // "beta" is found at 2 and keeps its stored spelling. "Nowhere" falls back to Arial at 1 or, in
  // a list without Arial, to Alpha at 0. An empty list gives -1 and leaves the item alone.
  const Case cases[] = {
      // Found (the search ignores case): nothing is stored.
      {{u"Alpha", u"Arial", u"Beta"}, u"beta", 2, u"beta"},
      {{u"Alpha", u"Arial", u"Beta"}, u"Nowhere", 1, u"Arial"},
      {{u"Alpha", u"Beta"}, u"Nowhere", 0, u"Alpha"},
      {{u"Alpha", u"Beta"}, u"", 0, u"Alpha"},
      {{}, u"Nowhere", -1, u"Nowhere"},
  };
  for (const Case& c : cases) {
    SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& face : c.faces)
      SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    SetItemText(kItmId_wdmWmFontName, c.stored);
    // No case ends at index 9, so finding the expected position afterwards proves that the index
    // was written.
    ItmSetValue(ctx_, kItmId_wdmWmFont, 9);
    EXPECT_EQ(PgSelectFontFace(ctx_, page_, combo, kItmId_wdmWmFontName), c.position)
        << std::string(c.stored.begin(), c.stored.end());
    EXPECT_EQ(ItemText(kItmId_wdmWmFontName), c.after);
    if (c.position >= 0) {
      EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmWmFont, nullptr), static_cast<uint64_t>(c.position));
    }
  }
}

TEST_F(StampsPageTest, FontComboListsTheTrueTypeFacesAndTakesAChoice) {
  page_ = OpenPage(kPgPageStampText);
  ASSERT_NE(page_, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, page_, kPgCtlStampFont);
  ASSERT_NE(combo, nullptr);
  // Unlike the stamp list, the font combo is emptied and filled again at WM_INITDIALOG, so this
  // entry has to be gone afterwards.
  SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
  SetItemText(kItmId_wdmWmFontName, u"Nowhere");
  EXPECT_EQ(Handle(combo, WM_INITDIALOG, 0), 1);
  const LRESULT n = SendMessageW(combo->window, CB_GETCOUNT, 0, 0);
  // The choice made further down needs a second face to switch to.
  ASSERT_GT(n, 1);
  std::vector<std::u16string> faces;
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR face[64] = {};
    SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(face));
    EXPECT_NE(std::u16string(face), u"stale");
    // Windows lists the vertical-writing variants of fonts with a leading @; they are left out of
    // the combo.
    EXPECT_NE(face[0], u'@');
    EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
    faces.push_back(face);
  }
  // No default face on this machine: the first face was taken and stored.
  EXPECT_EQ(ItemText(kItmId_wdmWmFontName), faces[0]);
  // A choice in the combo becomes the item's face and index.
  SendMessageW(combo->window, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification a user's choice would
  // cause is sent by hand.
  EXPECT_EQ(Handle(combo, WM_COMMAND, MAKEWPARAM(kPgCtlStampFont, CBN_SELCHANGE)), 1);
  EXPECT_EQ(ItemText(kItmId_wdmWmFontName), faces[1]);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmWmFont, nullptr), 1u);
  // Focus, drop-down and edit notifications are no choice: the face stays.
  SendMessageW(combo->window, CB_SETCURSEL, 0, 0);
  // The combo now stands at 0 while the item holds face 1, so a handler that stored the selection
  // on one of these codes would be noticed.
  for (WORD code : {CBN_SETFOCUS, CBN_KILLFOCUS, CBN_DROPDOWN, CBN_CLOSEUP, CBN_EDITCHANGE}) {
    Handle(combo, WM_COMMAND, MAKEWPARAM(kPgCtlStampFont, code));
    EXPECT_EQ(ItemText(kItmId_wdmWmFontName), faces[1]) << "code " << code;
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmWmFont, nullptr), 1u) << "code " << code;
  }
  SendMessageW(combo->window, CB_SETCURSEL, 1, 0);
  // Filled again, the stored face is found where it is.
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Handle(combo, WM_INITDIALOG, 0), 1);
  // The reset cleared the selection, so position 1 can only come from looking up the stored face.
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(StampsPageTest, FontDefaultButtonKeepsTheFaceWhileTheDefaultLockHolds) {
  page_ = OpenPage(kPgPageMargin);
  ASSERT_NE(page_, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, page_, kPgCtlHeaderFont);
  ControlDesc* button = UiFindControl(ctx_, page_, kPgCtlMarginDefault);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(button, nullptr);
  for (const char16_t* face : {u"Alpha", u"Beta", u"Gamma"})
    SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  struct Case {
    uint32_t lock;
    std::u16string face;
    int32_t position;
  };
  // With the lock set the button leaves Gamma at index 2. With it clear the stored face is given
  // up and the selection ends at the first face, Alpha at 0.
  for (const Case& c : {Case{1, u"Gamma", 2}, Case{0, u"Alpha", 0}}) {
    ItmSetValue(ctx_, kItmId_vdmLock000InfoBitDefault, c.lock);
    SetItemText(kItmId_vdmHFFontName, u"Gamma");
    EXPECT_EQ(Handle(button, WM_COMMAND, MAKEWPARAM(kPgCtlMarginDefault, BN_CLICKED)), 1);
    EXPECT_EQ(ItemText(kItmId_vdmHFFontName), c.face) << "lock " << c.lock;
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmHFFont, nullptr), static_cast<uint64_t>(c.position));
  }
  // Another control's command is not the button's.
  EXPECT_EQ(Handle(button, WM_COMMAND, MAKEWPARAM(kPgCtlHeaderFont, BN_CLICKED)), 0);
}

// ---- New and edit: the sub-dialogs ----

TEST_F(StampsPageTest, NewTextStampStartsEmptyAndIsAppendedWhenAccepted) {
  MakeStamps(6);
  // An image kind and an old text are left in the settings, so that kind 1 and empty texts in the
  // dialog prove that its start resets them.
  ItmSetValue(ctx_, kItmId_vdmWmKind, 2);
  SetItemText(kItmId_wdmWmChar, u"old text");
  ASSERT_NE(OpenLayout(), nullptr);
  ScriptSubDialog(true, u"Fresh");
  EXPECT_EQ(Click(kPgCtlStampNewText), 1);
  ASSERT_EQ(seen_.size(), 1u);
  const Seen& s = seen_[0];
  EXPECT_EQ(s.page, kPgPageStampText);
  // Besides the request bit, the state flags carry a control number in the kItmStateNumberMask
  // part, here that of the text page's default button.
  EXPECT_EQ(s.stateBefore & (kPgStampNewRequest | kItmStateNumberMask),
            kPgStampNewRequest | kPgCtlStampTextDefault);
  EXPECT_EQ(s.stateAfter & kPgStampNewRequest, 0u) << "request not consumed";
  EXPECT_EQ(s.kind, 1u);
  EXPECT_EQ(s.charName, u"");
  EXPECT_EQ(s.imageName, u"");
  EXPECT_EQ(s.text, u"");
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmWorkFuncValidDefaultStamp, nullptr), 0u);
  // Accepted: the name appended and selected, the entry written.
  std::vector<std::u16string> names = ListNames();
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[6], u"Fresh");
  EXPECT_EQ(Selection(), 6);
  EXPECT_EQ(StgGetStampCount(ctx_), 7);
  EXPECT_EQ(EntryName(6), u"Fresh");
  // The new entry's index is the old count, 6, and it becomes the current stamp as well as the
  // selected one.
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), 6u);
}

TEST_F(StampsPageTest, NewStampCancelledOrAtAFullListChangesNothing) {
  MakeStamps(6);
  ASSERT_NE(OpenLayout(), nullptr);
  ScriptSubDialog(false, u"");
  EXPECT_EQ(Click(kPgCtlStampNewOverlay), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].page, kPgPageStampOverlay);
  EXPECT_EQ(seen_[0].kind, 3u);
  EXPECT_EQ(ListNames().size(), 6u);
  EXPECT_EQ(StgGetStampCount(ctx_), 6);
  EXPECT_EQ(ItmGetStateFlags(ctx_) & (kPgStampNewRequest | kPgStampEditRequest), 0u);
  // A full list takes no new entry, greyed button or not.
  for (int i = 6; i < kPgStampMaxEntries; ++i)
    SendMessageW(list_->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"more"));
  // The store still holds only six entries, so it is the length of the combo list that stops this
  // click.
  EXPECT_EQ(Click(kPgCtlStampNewImage), 1);
  EXPECT_EQ(seen_.size(), 1u) << "a sub-dialog ran for a full list";
}

TEST_F(StampsPageTest, EditRetitlesTheKindsDialogAndReplacesTheName) {
  MakeStamps(7);
  ItmSetValue(ctx_, kItmId_vdmWmKind, 2);
  SetItemText(kItmId_wdmWmImageName, u"Picture");
  ASSERT_NE(StgSaveStamp(ctx_, 6), 0);
  ASSERT_NE(OpenLayout(), nullptr);
  Select(6);
  // Cancelled first: nothing changes and no request is left for a later dialog.
  ScriptSubDialog(false, u"");
  EXPECT_EQ(Click(kPgCtlStampEdit), 1);
  EXPECT_EQ(ItmGetStateFlags(ctx_) & (kPgStampNewRequest | kPgStampEditRequest), 0u);
  EXPECT_EQ(ListNames()[6], u"Picture");
  ScriptSubDialog(true, u"Renamed");
  EXPECT_EQ(Click(kPgCtlStampEdit), 1);
  ASSERT_EQ(seen_.size(), 2u);
  // Both runs are checked: the cancelled edit must leave the entry so that the second dialog
  // starts from the same name, "Picture".
  for (const Seen& s : seen_) {
    EXPECT_EQ(s.page, kPgPageStampImage);
    EXPECT_EQ(s.stateAfter & kPgStampEditRequest, 0u);
    EXPECT_EQ(s.title, Text(5006));
    EXPECT_EQ(s.kind, 2u);
    EXPECT_EQ(s.imageName, u"Picture") << "an edit keeps the texts";
  }
  // An edit leaves this item at 1, where a new stamp leaves it at 0.
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmWorkFuncValidDefaultStamp, nullptr), 1u);
  std::vector<std::u16string> names = ListNames();
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[6], u"Renamed");
  EXPECT_EQ(Selection(), 6);
  EXPECT_EQ(StgGetStampCount(ctx_), 7);
  // EntryName reads the char name, but this entry is an image stamp, so its image name is read
  // here with the same push and pop.
  ItmPushSettings(ctx_);
  StgSelectStamp(ctx_, 6);
  EXPECT_EQ(ItemText(kItmId_wdmWmImageName), u"Renamed");
  ItmPopSettings(ctx_, 1);
}

TEST_F(StampsPageTest, EditOfAnUnreadableKindRunsNothing) {
  MakeStamps(6);
  ASSERT_NE(OpenLayout(), nullptr);
  Select(5);
  // Kind 9 is set in the current settings only; stored entry 5 keeps kind 1. That no dialog runs
  // shows that the edit takes the kind from the settings.
  ItmSetValue(ctx_, kItmId_vdmWmKind, 9);
  // Starting from 1 makes the later check for 0 prove that the click clears an old accepted state
  // even when no dialog runs.
  ctx_->work->sheetApplyState = 1;
  ScriptSubDialog(true, u"x");
  EXPECT_EQ(Click(kPgCtlStampEdit), 1);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
  EXPECT_EQ(ListNames()[5], u"Stamp 5");
}

// ---- The margin page ----

TEST_F(StampsPageTest, MarginPageCollapsesItsEdgeControlsAndLiftsTheButtons) {
  page_ = OpenPage(kPgPageMargin);
  ASSERT_NE(page_, nullptr);
  HWND dialog = page_->window;
  RECT anchor{}, before{}, ok_before{};
  // The positions are taken before the page starts, because its start moves the buttons and
  // resizes the dialog.
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 3199), &anchor));
  ASSERT_TRUE(GetWindowRect(dialog, &before));
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, IDOK), &ok_before));
  EXPECT_EQ(PgStampControlHandler(ctx_, page_, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  // A copy is converted to client coordinates for comparing the button tops; the height check
  // below still needs the anchor in screen coordinates.
  RECT client_anchor = anchor;
  PgScreenToClientRect(dialog, &client_anchor);
  for (int id : {3181, 3195, 3198, 3209}) {
    RECT r{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, id), &r)) << id;
    EXPECT_EQ(r.right - r.left, 1) << id;
    EXPECT_EQ(r.bottom - r.top, 1) << id;
  }
  for (int id : {IDOK, IDCANCEL, static_cast<int>(kPgCtlMarginDefault)}) {
    RECT r{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, id), &r)) << id;
    PgScreenToClientRect(dialog, &r);
    EXPECT_EQ(r.top, client_anchor.top) << id;
  }
  RECT after{};
  ASSERT_TRUE(GetWindowRect(dialog, &after));
  // The dialog loses the distance between the anchor's bottom and the old top of OK. With the
  // anchor's bottom at 110 and OK at 300, the height changes by 110 - 300 = -190. Both are screen
  // coordinates, so the dialog's own position cancels out.
  EXPECT_EQ(after.bottom - after.top,
            before.bottom - before.top + (anchor.bottom - ok_before.top));
}

}  // namespace
