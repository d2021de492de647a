// The page dialog procedure: initialisation, relayout, commit buttons, the sheet's apply and
// the end of sub-dialogs. Pages of the sample printer run under the engine's own procedure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_host_quirks.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "tests/support/subdialog_stand_in.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_dispatch_testing.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/profile.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

// Drives sample printer pages under the engine's own dialog procedure and checks what they leave
// behind. The fixture makes a plain window as the sheet, opens pages over it and lets their posted
// messages run; a test then sends the messages a sheet, a user or a timer would send. Results are
// read from the context's work area, from item values, from the thread's message queue and from
// events noted by a recording module. The hooks are bare function pointers, so their notes lie in
// globals that must be cleared before each measurement. Page descriptors belong to the context and
// outlive their windows, so window handles in them have to be reset whenever a page is destroyed.
std::vector<uint32_t> g_events;

// The module table takes a bare function pointer with no room for a test object, so the codes go
// to a global.
int RecordEvent(DriverContext*, uint32_t code, void*, void*) {
  g_events.push_back(code);
  return 0;
}

// Returns a count and not a yes or no, so a case can demand exactly one event; other codes raised
// meanwhile do not disturb it.
int Raised(uint32_t code) {
  int n = 0;
  for (uint32_t c : g_events) n += c == code;
  return n;
}

// Pages of the sample printer made by the engine's page procedure (modeless), over a plain
// top-level window that stands in for the sheet.
class UiPageProcTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    // A failed ASSERT in the base leaves only the base's SetUp, so without this check the code
    // below would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    // Registers the common control classes; a dialog template that uses one of them cannot be
    // created before that.
    InitCommonControls();
    g_events.clear();
    sheet_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet_, nullptr);
  }
  void TearDown() override {
    // Comes first so that the messages sent while windows are destroyed no longer reach a test's
    // hook. It also covers tests that never take their hook out or stop early at an ASSERT.
    UiTestReplaceBuiltInControlHook(nullptr);
    for (PageDesc* page : pages_) {
      // A page opened several times stands in pages_ several times, and a test may have destroyed
      // its window already. Clearing the handle makes the later passes skip it.
      if (page->window && IsWindow(page->window)) DestroyWindow(page->window);
      page->window = nullptr;
      for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i)
        control->window = nullptr;
    }
    if (sheet_) DestroyWindow(sheet_);
    MSG drop;
    // The queue belongs to the thread, not to the fixture: a message left here would turn up in
    // the next test's PeekMessageW or pump.
    while (PeekMessageW(&drop, nullptr, 0, 0, PM_REMOVE)) {
    }
    UiContextTest::TearDown();
  }

  // Events of the feature modules recorded in g_events from now on.
  void RecordEvents() {
    // Static, so the table is still there after this function returns while the context uses its
    // module.
    static const UcfModule kRecorder[] = {{0, nullptr, nullptr, nullptr, &RecordEvent}};
    // The modules the context started with are ended first, which leaves the recorder as the one
    // module that hears events.
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, kRecorder, 1);
    // Drops whatever the change of modules itself raised, so counts start at zero.
    g_events.clear();
  }

  // The page created and laid out (its relayout message handled).
  PageDesc* Open(uint16_t dialog_id, DLGPROC proc = &UiPageDlgProc) {
    // Fails with EXPECT and returns null, because ASSERT cannot be used in a function that returns
    // a value; callers must check the result before using the page.
    PageDesc* page = UiFindPage(ctx_, dialog_id);
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    // Must be set before the dialog is created: the creation parameter carries the context alone,
    // so this is what tells the procedure which page it is building.
    ctx_->pageId = dialog_id;
    HWND window = CreateDialogParamW(UiGetResourceModule(ctx_), MAKEINTRESOURCEW(dialog_id),
                                     sheet_, proc, reinterpret_cast<LPARAM>(ctx_));
    EXPECT_NE(window, nullptr) << "page " << dialog_id;
    if (!window) return nullptr;
    // Noted before the pump runs, so TearDown finds the page whatever its messages do.
    pages_.push_back(page);
    // The relayout is posted, not sent. Until it is handled the page is still marked as being
    // built, so a test would see an unfinished page. The number caps the messages handled, so an
    // endless stream cannot hang the test.
    VxpPumpMessages(200);
    return page;
  }

  // The folder of the settings ini, which a fresh machine lacks; the ini's path.
  std::u16string MakeSettingsIniFolder() {
    // This is a Windows path. The folder is made at the place the test machine maps it to, while
    // the returned path stays unmapped, as the profile functions expect. A folder that already
    // exists is no error.
    const std::u16string ini = EnvGetSettingsIniPath(ctx_);
    EXPECT_FALSE(ini.empty());
    std::filesystem::create_directories(std::filesystem::path(machine_.Map(ini.c_str())).parent_path());
    return ini;
  }

  HWND sheet_ = nullptr;
  std::vector<PageDesc*> pages_;
};

// Sends a sheet notification and waits for it. A dialog procedure leaves its answer to WM_NOTIFY
// in DWLP_MSGRESULT, so the tests read it there and ignore this return value.
LRESULT Notify(HWND page, UINT code) {
  NMHDR header{};
  header.code = code;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

// ---- Relayout ----

struct LayoutCase {
  const char* name;
  RECT child;     // client coordinates of the page
  // Right and bottom are edges, not sizes, in both rectangles.
  RECT expected;
};

// Each axis is scaled on its own by available / needed. For "too wide" the x factor is 197 / 394 =
// 1/2, so 10..394 becomes 5..197 while y stays 10..50. For "too tall" y halves from 194 to 97 and
// x stays. A child that ends exactly at 197 x 97 still fits and is not touched.
TEST_F(UiPageProcTest, RelayoutScalesOnlyPagesThatDoNotFit) {
  // A 200 x 100 client area leaves 197 x 97; the child decides whether anything moves.
  const LayoutCase cases[] = {
      {"fits", {10, 10, 100, 50}, {10, 10, 100, 50}},
      {"fills the margin exactly", {0, 0, 197, 97}, {0, 0, 197, 97}},
      {"too wide", {10, 10, 394, 50}, {5, 10, 197, 50}},
      {"too tall", {20, 0, 60, 194}, {20, 0, 60, 97}},
      {"both", {0, 0, 394, 194}, {0, 0, 197, 97}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A child window without a border, so its client area is the full 200 x 100 that the cases
    // count on.
    HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100,
                                sheet_, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    HWND child = CreateWindowExW(0, u"STATIC", u"x", WS_CHILD, c.child.left, c.child.top,
                                 c.child.right - c.child.left, c.child.bottom - c.child.top,
                                 page, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Puts the page in the state it has while being built, disabled and with pageBuilding set; the
    // relayout has to undo both.
    EnableWindow(page, FALSE);
    ctx_->work->pageBuilding = 1;
    UiLayoutPageControls(ctx_, page);
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, its
    // corners, to compare with the page's client coordinates.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    // Not a control of any page table: shown by the relayout itself.
    EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_EQ(ctx_->work->pageBuilding, 0);
    // Takes the child with it.
    DestroyWindow(page);
  }
}

TEST_F(UiPageProcTest, PageIsBuiltBoundAndLaidOut) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->window, nullptr);
  EXPECT_EQ(ctx_->work->firstPageId, 1002);
  EXPECT_EQ(ctx_->work->pageBuilding, 0) << "the relayout message was not handled";
  EXPECT_TRUE(IsWindowEnabled(page->window));
  int windows = 0;
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    // Counts windows instead of demanding one per row; the test only needs some controls to be
    // bound. The alias id, in contrast, must be set on every row.
    windows += control->window != nullptr;
    EXPECT_NE(control->aliasId, 0);
  }
  EXPECT_GT(windows, 0);
  // Every page of the context is bound at once: items always, features where the model has
  // one.
  int rows = 0, bound = 0;
  // Walks the whole page table although one page is open, since binding is done for the context
  // and not per page.
  for (int64_t p = 0; p < ctx_->pageTable->count; ++p) {
    for (int i = 0; ControlDesc* control = UiGetPageControl(&ctx_->pageTable->rows[p], i); ++i) {
      rows += control->row != nullptr;
      bound += control->feature != nullptr;
    }
  }
  EXPECT_GT(rows, 0);
  EXPECT_GT(bound, 0);
  // The once-per-context part ran once: one settings transaction, whatever pages follow.
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 1);
  // A second page must neither open another settings transaction nor take over as the first page,
  // which stays 1002.
  ASSERT_NE(Open(1001), nullptr);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 1);
  EXPECT_EQ(ctx_->work->firstPageId, 1002);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmUIStart, nullptr), 1u);
  EXPECT_NE(ctx_->work->brushes[0], nullptr);
  EXPECT_NE(ctx_->work->brushes[1], nullptr);
  // Pictures without a theme show the face colour under transparent pixels, never black.
  EXPECT_EQ(ctx_->work->pictureBackground, GetSysColor(COLOR_BTNFACE));
}

// ---- Painting ----

int g_paintAnswer = 0;
int AnswerPaint(DriverContext*, PageDesc*, ControlDesc* control, uint32_t message, WPARAM,
                LPARAM) {
  // Answers only the call made for the page as a whole, where control is null; calls for single
  // controls and other messages get 0.
  return control == nullptr && message == WM_PAINT ? g_paintAnswer : 0;
}

// Windows keeps generating WM_PAINT as long as a window has an update region, so a path that
// returns without validating would repaint forever. Both paths are tried: the page painting itself
// and a hook that claims the message.
TEST_F(UiPageProcTest, PaintAlwaysValidatesSoItCannotLoop) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  UiTestReplaceBuiltInControlHook(&AnswerPaint);
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer ? "a module claims the paint" : "the page paints");
    g_paintAnswer = answer;
    // A change mark the refresh leaves behind must not bring WM_PAINT back.
    ItmSetValue(ctx_, kItmId_dmCopies, 3);
    InvalidateRect(page->window, nullptr, FALSE);
    // Called directly: the dialog manager's own default would validate behind its back.
    EXPECT_EQ(UiPageDlgProc(page->window, WM_PAINT, 0, 0), 0);
    // GetUpdateRect returns FALSE once nothing is left to repaint.
    EXPECT_FALSE(GetUpdateRect(page->window, nullptr, FALSE));
    InvalidateRect(page->window, nullptr, FALSE);
    // The pump stops at 1000 messages, so a smaller count means the queue ran empty; a paint loop
    // would use up the whole allowance.
    EXPECT_LT(VxpPumpMessages(1000), 1000u);
  }
}

// ---- The end of a sub-dialog ----

TEST_F(UiPageProcTest, OkWaitsForAQueuedAlert) {
  PageDesc* page = Open(1041);
  ASSERT_NE(page, nullptr);
  HWND window = page->window;
  // Neither ending writes 7 (OK stores 1, Cancel 0), so an unchanged 7 shows that the command had
  // no effect.
  ctx_->work->sheetApplyState = 7;
  // Posted, so it is still waiting in the queue when the OK below is sent and handled at once.
  PostMessageW(window, kUiMsgShowAlert, 0, 0);
  SendMessageW(window, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(page->window, window) << "the dialog ended before its Alert";
  EXPECT_EQ(ctx_->work->sheetApplyState, 7);
  MSG alert;
  // Takes the alert out without dispatching it, so no box appears; with the queue free of it, the
  // same OK now ends the dialog.
  ASSERT_TRUE(PeekMessageW(&alert, nullptr, kUiMsgShowAlert, kUiMsgShowAlert, PM_REMOVE));
  SendMessageW(window, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(page->window, nullptr);
  EXPECT_EQ(ctx_->work->sheetApplyState, 1);
}

// IDYES and IDCLOSE count as OK, IDNO as Cancel. Ending also clears the window handles of the page
// and its controls.
TEST_F(UiPageProcTest, EndingCommandsSetTheOkFlag) {
  struct Case {
    WORD command;
    int ok;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}, {IDYES, 1}, {IDNO, 0}, {IDCLOSE, 1}};
  RecordEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Page 1032 has no end rules of its own: the modules hear of the command.
    PageDesc* page = Open(1032);
    ASSERT_NE(page, nullptr);
    HWND window = page->window;
    // A value no ending stores, so both 0 and 1 are seen to be written.
    ctx_->work->sheetApplyState = 5;
    g_events.clear();
    SendMessageW(window, WM_COMMAND, c.command, 0);
    EXPECT_EQ(ctx_->work->sheetApplyState, c.ok);
    EXPECT_EQ(Raised(kUcfEvSubDialogCommand), 1);
    EXPECT_EQ(page->window, nullptr);
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i)
      EXPECT_EQ(control->window, nullptr);
    // The saved handle is needed here: page->window is already null, so TearDown could not find
    // this window.
    DestroyWindow(window);
  }
}

// ---- The sheet's apply ----

TEST_F(UiPageProcTest, OnlyTheFirstPageDoesTheSheetWideApply) {
  RecordEvents();
  // The order of these two calls matters: the page opened first becomes firstPageId, and that page
  // alone does the sheet-wide part.
  PageDesc* first = Open(1002);
  PageDesc* second = Open(1001);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  struct Case {
    PageDesc* page;
    int sheetWide;
  } cases[] = {{second, 0}, {first, 1}};
  // The second page applies first, which shows that being first depends on the opening order and
  // not on which page hears PSN_APPLY first. The state is reset per case, so each page has to set
  // it by itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page->dialogId);
    g_events.clear();
    ctx_->work->sheetApplyState = 0;
    ctx_->work->sheetApplied = 0;
    ItmSetValue(ctx_, kItmId_dmCopies, 2);
    Notify(c.page->window, PSN_APPLY);
    EXPECT_EQ(GetWindowLongPtrW(c.page->window, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(ctx_->work->sheetApplyState, 1);
    // Every accepted page marks the sheet applied: its end hands back the result.
    EXPECT_EQ(ctx_->work->sheetApplied, 1u);
    EXPECT_EQ(ctx_->work->sheetApplying, 0);
    EXPECT_EQ(Raised(kUcfEvFirstPageApplies), c.sheetWide);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmUIStart, nullptr), 1u);
  }
}

// While the commit flag is set, an apply is refused and turned into a posted commit command. Which
// command depends on the sheet: with a child whose id is kUiCmdCommitOverwrite it is that one,
// otherwise kUiCmdCommitNew.
TEST_F(UiPageProcTest, ApplyGoesToTheCommitButtonsWhileTheyExist) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  struct Case {
    bool overwriteButton;
    WPARAM command;
  } cases[] = {{false, kUiCmdCommitNew}, {true, kUiCmdCommitOverwrite}};
  RecordEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overwriteButton);
    HWND button = nullptr;
    if (c.overwriteButton) {
      // For a child window the menu parameter is the control id, which is what the engine looks
      // for; the button needs no text, place or visibility.
      button = CreateWindowExW(0, u"BUTTON", u"b", WS_CHILD, 0, 0, 10, 10, sheet_,
                               reinterpret_cast<HMENU>(kUiCmdCommitOverwrite), nullptr, nullptr);
      ASSERT_NE(button, nullptr);
    }
    ItmAddStateFlags(ctx_, kUiStateCommitButtons);
    g_events.clear();
    ctx_->work->sheetApplied = 0;
    Notify(page->window, PSN_APPLY);
    // This answer keeps the sheet open on the same page, leaving the posted command to do the
    // work.
    EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
    EXPECT_EQ(ctx_->work->sheetApplied, 0u) << "a refused apply marked the sheet applied";
    EXPECT_EQ(Raised(kUcfEvFirstPageApplies), 0) << "the sheet-wide apply ran";
    EXPECT_EQ(ctx_->work->sheetApplying, 0);
    MSG posted;
    // Taking the command out also keeps the commit from running, so the next case starts from the
    // same settings.
    ASSERT_TRUE(PeekMessageW(&posted, page->window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(posted.wParam, c.command);
    if (button) DestroyWindow(button);
  }
}

// ---- The commit buttons beside the sheet's OK ----

TEST_F(UiPageProcTest, PropertyPageAddsTheCommitButtons) {
  struct Case {
    uint32_t bits;
    int okId;        // the id the sheet's OK ends with
    bool newButton;  // a second button 11111 made left of it
  } cases[] = {
      {kUiStateAddNewButton, kUiCmdCommitNew, false},
      {kUiStateAddOverwriteButton, kUiCmdCommitOverwrite, false},
      {kUiStateAddNewButton | kUiStateAddOverwriteButton, kUiCmdCommitOverwrite, true},
  };
  // The preset-editing sheet opens over pages already initialised.
  UiInitPage(ctx_, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // A new sheet for each case, because the page changes the id and the size of the OK button.
    HWND sheet = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                                 nullptr, nullptr, nullptr, nullptr);
    // OK spans 300..375. Widened to 75 * 4/3 = 100 with its right edge fixed, it spans 275..375.
    // Cancel starts at 385, so the pitch is 385 - 275 = 110 and an added button starts at 275 -
    // 110 = 165, leaving a gap of 10 before OK.
    HWND ok = CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 300,
                              340, 75, 23, sheet, reinterpret_cast<HMENU>(IDOK), nullptr,
                              nullptr);
    HWND cancel = CreateWindowExW(0, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE, 385, 340, 75,
                                  23, sheet, reinterpret_cast<HMENU>(IDCANCEL), nullptr, nullptr);
    ASSERT_TRUE(sheet && ok && cancel);
    ItmAddStateFlags(ctx_, 0);
    ItmAddStateFlags(ctx_, c.bits);
    // A real sheet passes its page procedure a PROPSHEETPAGEW, with the context in that
    // structure's lParam. Open passes the context directly, so it cannot be used for this entry.
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof(psp);
    psp.pszTemplate = MAKEINTRESOURCEW(1002);
    psp.lParam = reinterpret_cast<LPARAM>(ctx_);
    HWND page = CreateDialogParamW(UiGetResourceModule(ctx_), MAKEINTRESOURCEW(1002), sheet,
                                   &UiPropPageProc, reinterpret_cast<LPARAM>(&psp));
    ASSERT_NE(page, nullptr);
    pages_.push_back(UiFindPage(ctx_, 1002));
    // Open sets pageId itself before it creates a page; here that is left to the procedure.
    EXPECT_EQ(ctx_->pageId, 1002u);
    EXPECT_EQ(GetDlgCtrlID(ok), c.okId);
    RECT r{};
    GetWindowRect(ok, &r);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.right, 375) << "the right edge moved";
    EXPECT_EQ(r.right - r.left, 100) << "not widened to 4/3";
    HWND added = c.newButton ? GetDlgItem(sheet, kUiCmdCommitNew) : nullptr;
    EXPECT_EQ(added != nullptr, c.newButton);
    if (added) {
      RECT a{};
      GetWindowRect(added, &a);
      MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&a), 2);
      // One pitch (OK's left to Cancel's left) further left, OK's size.
      EXPECT_EQ(a.left, 275 - (385 - 275));
      EXPECT_EQ(a.top, 340);
      EXPECT_EQ(a.right - a.left, 100);
      // A dialog has one default button, and that stays OK.
      EXPECT_EQ(GetWindowLongPtrW(added, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
    }
    // The two add bits are requests that are used up; the lasting kUiStateCommitButtons takes
    // their place and redirects later applies.
    const uint32_t state = ItmGetStateFlags(ctx_);
    EXPECT_EQ(state & (kUiStateAddNewButton | kUiStateAddOverwriteButton), 0u);
    EXPECT_NE(state & kUiStateCommitButtons, 0u);
    DestroyWindow(page);
    PageDesc* record = UiFindPage(ctx_, 1002);
    // The descriptor is used again by the next case and seen by TearDown, so no handle of the
    // destroyed page may stay in it.
    record->window = nullptr;
    for (int i = 0; ControlDesc* control = UiGetPageControl(record, i); ++i)
      control->window = nullptr;
    DestroyWindow(sheet);
  }
}

// ---- Commands ----

std::vector<uint32_t> g_offered;
// Notes each message offered to the hook and returns 0, so the engine goes on handling it.
int RecordOffered(DriverContext*, PageDesc*, ControlDesc*, uint32_t message, WPARAM, LPARAM) {
  g_offered.push_back(message);
  return 0;
}

// A confirmed save adds one preset and selects it. Only the button itself then ends commit mode
// and asks for the sheet's OK; a control that merely carries kUiCtlCommits saves and leaves the
// sheet as it is. A cancelled dialog changes nothing.
TEST_F(UiPageProcTest, SaveAsNewPresetFollowsTheSaveDialog) {
  vrax_test::SubDialogStandIn save_dialog;  // the save-preset dialog is the stand-in's box
  struct Case {
    const char* name;
    int answer;       // the save dialog's box
    bool byFlag;      // a control flagged as the commit button, not the button itself
    bool saved;
    bool pressesOk;   // WM_COMMAND 32771 posted, Apply back to the sheet
  } cases[] = {
      {"confirmed", IDOK, false, true, true},
      {"cancelled", IDCANCEL, false, false, false},
      {"flagged control", IDOK, true, true, false},
  };
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  // Any control will do, since the case itself gives it the commit flag.
  ControlDesc* flagged = UiGetPageControl(page, 0);
  ASSERT_NE(flagged, nullptr);
  MakeSettingsIniFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A saved case leaves its new preset selected and may clear the commit flag, so both are set
    // again here.
    ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetCurrent);
    ItmAddStateFlags(ctx_, kUiStateCommitButtons);
    // Read before the command: starting from 2 presets, a save must give 3 and select
    // kUiPresetCurrent + 3.
    const int32_t count = StgGetPresetCount(ctx_);
    const uint32_t saved_flags = flagged->flags;
    if (c.byFlag) flagged->flags |= kUiCtlCommits;
    VxpScriptMessageBoxAnswers(&c.answer, 1);
    SendMessageW(page->window, WM_COMMAND, c.byFlag ? flagged->controlId : kUiCmdCommitNew, 0);
    // The descriptor is shared by the cases, so the added flag must not stay for the next one.
    flagged->flags = saved_flags;
    // Removes the script, so an answer that was not used cannot reply to a later box.
    VxpScriptMessageBoxAnswers(nullptr, 0);
    EXPECT_EQ(StgGetPresetCount(ctx_), c.saved ? count + 1 : count);
    EXPECT_EQ(ItmGetShownValue(ctx_, kItmId_vdmPresetNo, nullptr),
              c.saved ? static_cast<uint64_t>(count + 1) + kUiPresetCurrent : kUiPresetCurrent);
    MSG posted;
    const bool pressed =
        PeekMessageW(&posted, page->window, WM_COMMAND, WM_COMMAND, PM_REMOVE) &&
        posted.wParam == kUiCmdPressOk;
    EXPECT_EQ(pressed, c.pressesOk);
    EXPECT_EQ((ItmGetStateFlags(ctx_) & kUiStateCommitButtons) == 0, c.pressesOk);
  }
}

TEST_F(UiPageProcTest, OverwriteWithoutANameIsRefused) {
  PageDesc* page = Open(1007);
  ASSERT_NE(page, nullptr);
  SetDlgItemTextW(page->window, 2145, u"");
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetCurrent);
  const int32_t count = StgGetPresetCount(ctx_);
  // Starts the count afresh, so the single box found below must come from this command.
  VxpClearRecordedMessageBoxes();
  g_offered.clear();
  // Installed just around the command, so g_offered holds nothing from opening the page.
  UiTestReplaceBuiltInControlHook(&RecordOffered);
  SendMessageW(page->window, WM_COMMAND, kUiCmdCommitOverwrite, 0);
  UiTestReplaceBuiltInControlHook(nullptr);
  VxpMessageBoxRecord box{};
  // The return value is the number of boxes recorded, not of those copied, so 1 also rules out a
  // second box.
  ASSERT_EQ(VxpGetRecordedMessageBoxes(&box, 1), 1u);
  EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_EQ(std::u16string(box.caption), std::u16string(EnvGetPrinterName(ctx_)));
  EXPECT_EQ(StgGetPresetCount(ctx_), count);
  int refused = 0;
  // The modules hear of the refusal exactly once; other messages offered on the way are ignored.
  for (uint32_t m : g_offered) refused += m == kUiMsgChangeRefused;
  EXPECT_EQ(refused, 1);
  MSG posted;
  EXPECT_FALSE(PeekMessageW(&posted, page->window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
}

TEST_F(UiPageProcTest, PressOkCommandPressesTheSheetsOk) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  SendMessageW(page->window, WM_COMMAND, kUiCmdPressOk, 0);
  EXPECT_EQ(ctx_->work->lastCommand, kUiCmdPressOk);
  MSG posted;
  ASSERT_TRUE(PeekMessageW(&posted, sheet_, PSM_PRESSBUTTON, PSM_PRESSBUTTON, PM_REMOVE));
  EXPECT_EQ(posted.wParam, static_cast<WPARAM>(PSBTN_OK));
}

TEST_F(UiPageProcTest, SheetNotificationsKeepThePageState) {
  PageDesc* first = Open(1002);
  PageDesc* second = Open(1001);
  ASSERT_TRUE(first && second);
  Notify(second->window, PSN_SETACTIVE);
  EXPECT_EQ(ctx_->pageId, 1001u);
  Notify(first->window, PSN_SETACTIVE);
  EXPECT_EQ(ctx_->pageId, 1002u);
  // Set to the accepted state so that the fall to 0 on PSN_RESET, the sheet's Cancel, can be seen.
  ctx_->work->sheetApplyState = 1;
  Notify(first->window, PSN_RESET);
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
}

// Page 1023 takes OK only for a file that opens as a bitmap (an info header of 40 bytes).
TEST_F(UiPageProcTest, StampImageNeedsABitmapFile) {
  // 54 bytes are the 14-byte file header and a 40-byte info header. Byte 14 is the low byte of the
  // info header's size field, so setting it to 12 spoils only that size and keeps the "BM" mark.
  std::string good(54, '\0');
  good[0] = 'B';
  good[1] = 'M';
  good[14] = 40;
  std::string bad = good;
  bad[14] = 12;
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\good.bmp"), good);
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\bad.bmp"), bad);
  struct Case {
    const char16_t* path;
    bool ends;
  } cases[] = {{u"C:\\good.bmp", true}, {u"C:\\bad.bmp", false}, {u"C:\\missing.bmp", false},
               {u"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
    PageDesc* page = Open(1023);
    ASSERT_NE(page, nullptr);
    HWND window = page->window;
    ASSERT_TRUE(SetDlgItemTextW(window, 2341, c.path));
    VxpClearRecordedMessageBoxes();
    // Stands for an earlier success: a refused OK has to bring it down to 0, not just leave it
    // alone.
    ctx_->work->sheetApplyState = 1;
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(page->window == nullptr, c.ends);
    EXPECT_EQ(ctx_->work->sheetApplyState, c.ends ? 1 : 0);
    // Each refusal shows one box, for a missing file and an empty path as well; an accepted file
    // shows none.
    EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), c.ends ? 0u : 1u);
    // After a refusal the page still holds its window; the handle is cleared because the window is
    // destroyed here and not in TearDown.
    page->window = nullptr;
    DestroyWindow(window);
  }
}

// ---- Mouse and hints ----

// A control of the page with a window, visible and of a kind that shows its own rectangle.
ControlDesc* PlainControl(PageDesc* page) {
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (control->window && control->kind != kUiKindCombo && control->kind != kUiKindDrawnCombo &&
        control->kind != 45) {
      RECT r{};
      GetWindowRect(control->window, &r);
      // More than 4 pixels each way, so the centre the tests point at lies well inside the
      // control. Null when no control qualifies, which callers must check.
      if (r.right - r.left > 4 && r.bottom - r.top > 4) return control;
    }
  }
  return nullptr;
}

// Screen coordinates: right for SetCursorPos as they are, but a mouse message needs them converted
// to the page's client area first.
POINT CentreOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The event needs three things together: Shift, Ctrl and a control flagged kUiCtlNoContextHelp
// under the pointer. Each of the last three cases leaves one out.
TEST_F(UiPageProcTest, ShiftCtrlDoubleClickReachesTheModules) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = PlainControl(page);
  ASSERT_NE(control, nullptr);
  ShowWindow(control->window, SW_SHOW);
  control->state = 0;
  RecordEvents();
  struct Case {
    WPARAM keys;
    bool flagged;
    int raised;
  } cases[] = {{MK_SHIFT | MK_CONTROL, true, 1},
               {MK_SHIFT, true, 0},
               {MK_CONTROL, true, 0},
               {MK_SHIFT | MK_CONTROL, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " " << c.flagged);
    const uint32_t saved = control->flags;
    // The case without the flag relies on the chosen control not having it in the page table.
    if (c.flagged) control->flags |= kUiCtlNoContextHelp;
    POINT at = CentreOf(control->window);
    ScreenToClient(page->window, &at);
    g_events.clear();
    // Sent to the page and not to the control, so the engine has to find the control from the
    // point.
    SendMessageW(page->window, WM_RBUTTONDBLCLK, c.keys, MAKELPARAM(at.x, at.y));
    control->flags = saved;
    EXPECT_EQ(Raised(kUcfEvShiftCtrlDoubleClick), c.raised);
  }
}

TEST_F(UiPageProcTest, PendingHintShowsOnlyWhileTheMouseRestsOnItsControl) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = PlainControl(page);
  ASSERT_NE(control, nullptr);
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    HWND hint = CreateWindowExW(0, u"STATIC", u"A hint text", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hint, nullptr);
    ctx_->work->hintWindow = hint;
    ctx_->work->hintControlWindow = control->window;
    // Sets up by hand what a hover leaves behind: hint window, its control and a running timer,
    // whose id is kept in a pointer field.
    ctx_->work->hintTimer = reinterpret_cast<void*>(kUiHintTimerId);
    SetTimer(page->window, kUiHintTimerId, kUiHintDelayMs, nullptr);
    SetFocus(control->window);
    const POINT centre = CentreOf(control->window);
    // The second case moves the pointer far from the control, as if it had left before the delay
    // was over.
    SetCursorPos(inside ? centre.x : -500, inside ? centre.y : -500);
    // Sent directly, so the test does not wait for the delay.
    SendMessageW(page->window, WM_TIMER, kUiHintTimerId, 0);
    // The timer is spent in both cases; a hint that was not shown is not tried again.
    EXPECT_EQ(ctx_->work->hintTimer, nullptr);
    EXPECT_EQ((GetWindowLongPtrW(hint, GWL_STYLE) & WS_VISIBLE) != 0, inside);
    if (inside) {
      // Created at 1 x 1, so any larger width comes from measuring the text.
      RECT r{};
      GetWindowRect(hint, &r);
      EXPECT_GT(r.right - r.left, 1) << "not sized to its text";
    }
    // The context must not keep the handle of a window about to be destroyed.
    ctx_->work->hintWindow = nullptr;
    ctx_->work->hintControlWindow = nullptr;
    DestroyWindow(hint);
  }
}

// A hint of two lines keeps the height of both when it appears.
TEST_F(UiPageProcTest, HintOfSeveralLinesKeepsItsHeight) {
  PageDesc* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ControlDesc* control = PlainControl(page);
  ASSERT_NE(control, nullptr);
  // The two heights are compared with each other and not with a fixed number, which would depend
  // on the font.
  int heights[2] = {0, 0};
  const char16_t* texts[2] = {u"A hint text", u"A hint text\nand its second line"};
  for (int i = 0; i < 2; ++i) {
    HWND hint = CreateWindowExW(0, u"STATIC", texts[i], WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hint, nullptr);
    ctx_->work->hintWindow = hint;
    ctx_->work->hintControlWindow = control->window;
    ctx_->work->hintTimer = reinterpret_cast<void*>(kUiHintTimerId);
    SetTimer(page->window, kUiHintTimerId, kUiHintDelayMs, nullptr);
    SetFocus(control->window);
    const POINT centre = CentreOf(control->window);
    SetCursorPos(centre.x, centre.y);
    SendMessageW(page->window, WM_TIMER, kUiHintTimerId, 0);
    RECT r{};
    GetWindowRect(hint, &r);
    heights[i] = r.bottom - r.top;
    ctx_->work->hintWindow = nullptr;
    ctx_->work->hintControlWindow = nullptr;
    DestroyWindow(hint);
  }
  EXPECT_GT(heights[1], heights[0]);
}

// ---- Page initialisation ----

TEST_F(UiPageProcTest, PresetTextsFromTheIniAreCutToTheirItems) {
  // Both texts are longer than their items hold: 100 characters are cut to 36, and 600 to 512.
  const std::u16string name(100, u'N');
  const std::u16string comment(600, u'c');
  const std::u16string section = EnvGetPrinterSectionName(ctx_);
  const std::u16string ini = MakeSettingsIniFolder();
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PresetList1Name", name.c_str(),
                                         ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PresetList1Comment", comment.c_str(),
                                         ini.c_str()));
  ItmSetShownValue(ctx_, kItmId_vdmPresetNo, kUiPresetFirst + 1);
  UiInitPage(ctx_, nullptr);
  // Larger than both limits, so the cut seen below is the item's and not the buffer's.
  WCHAR text[1025];
  ASSERT_NE(ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetName), text, 1025), nullptr);
  EXPECT_EQ(std::u16string(text), name.substr(0, 36));
  ASSERT_NE(ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPresetComment), text, 1025),
            nullptr);
  EXPECT_EQ(std::u16string(text), comment.substr(0, 512));
  // Read as the pages first show the settings: nothing counts as changed.
  EXPECT_EQ(ctx_->work->settingsChanged, 0);
}

TEST_F(UiPageProcTest, WithoutAModelTheContextPartRunsAgain) {
  // No control gets a feature, so nothing marks the context as initialised.
  ModelImage* model = ctx_->modelImage;
  // Each call of UiInitPage that finds the context unmarked opens a settings transaction, so two
  // calls without a model give depth 2. With the model back, the third call opens one more and
  // marks the context, and the fourth adds none: 3.
  ctx_->modelImage = nullptr;
  UiInitPage(ctx_, nullptr);
  UiInitPage(ctx_, nullptr);
  const int32_t depth = ItmGetSettingsDepth(ctx_);
  // Put back before anything is checked, so the rest of the test and TearDown have the model
  // again.
  ctx_->modelImage = model;
  EXPECT_EQ(depth, 2);
  UiInitPage(ctx_, nullptr);
  UiInitPage(ctx_, nullptr);
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), 3);
  while (ItmGetSettingsDepth(ctx_) > 0) ItmPopSettings(ctx_, 0);
}

TEST_F(UiPageProcTest, MeasureItemAnswersFromTheSizeTable) {
  // The table ends at a row with id 0. The search stops at the first row with a positive width or
  // height.
  const ItemSizeEntry* row = UiGetItemSizeTable();
  while (row->controlId && row->width <= 0 && row->height <= 0) ++row;
  ASSERT_NE(row->controlId, 0) << "no sized row";
  MEASUREITEMSTRUCT measure{};
  measure.CtlID = row->controlId;
  // Values the caller brings: a size in the row that is not positive leaves the matching one as it
  // was, so 1 or 2 must survive.
  measure.itemWidth = 1;
  measure.itemHeight = 2;
  // No window is passed because the answer may not depend on a page: Windows can send
  // WM_MEASUREITEM before WM_INITDIALOG, when no context is attached yet.
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_MEASUREITEM, row->controlId,
                          reinterpret_cast<LPARAM>(&measure)),
            1);
  EXPECT_EQ(measure.itemWidth, row->width > 0 ? static_cast<UINT>(row->width) : 1u);
  EXPECT_EQ(measure.itemHeight, row->height > 0 ? static_cast<UINT>(row->height) : 2u);
  MEASUREITEMSTRUCT unknown{};
  unknown.CtlID = 1;
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_MEASUREITEM, 1, reinterpret_cast<LPARAM>(&unknown)), 0);
}

// Runs without the fixture, so there is no context at all; the procedure has to return 0 before it
// touches page data.
TEST(UiPageProcPlainTest, MessageWithoutPageIsLeftAlone) {
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_TIMER, 0, 0), 0);
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_COMMAND, IDOK, 0), 0);
  NMHDR header{};
  header.code = PSN_APPLY;
  EXPECT_EQ(UiPageDlgProc(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 0);
}

// ---- Host quirks ----

LRESULT HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}
// Forwards like HostProc; what counts is its address, which marks the child as subclassed.
LRESULT Subclassed(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// A host is recognised by a window of its class. The run without one comes first, so no host
// window exists yet when the replaced procedure is expected to stay.
TEST(UiHostQuirksTest, SubclassingUndoneOnlyUnderTheKnownHosts) {
  for (bool host_running : {false, true}) {
    SCOPED_TRACE(host_running);
    HWND host = nullptr;
    if (host_running) {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof(cls);
      cls.lpfnWndProc = &HostProc;
      cls.lpszClassName = u"CorelDRAW 9.0";
      RegisterClassExW(&cls);  // may exist from an earlier run of this process
      host = CreateWindowExW(0, u"CorelDRAW 9.0", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(host, nullptr);
    }
    HWND dialog = CreateWindowExW(0, u"STATIC", u"d", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"BUTTON", u"b", WS_CHILD, 0, 0, 10, 10, dialog, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(dialog && child);
    // Kept both as the expected value and for putting the control's own procedure back at the end.
    const LONG_PTR own = GetWindowLongPtrW(child, GWLP_WNDPROC);
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclassed));
    EnvRestoreChildWndProcs(nullptr, dialog);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_WNDPROC),
              host_running ? own : reinterpret_cast<LONG_PTR>(&Subclassed));
    SetWindowLongPtrW(child, GWLP_WNDPROC, own);  // the class frees its state on destroy
    DestroyWindow(dialog);
    if (host) DestroyWindow(host);
  }
}

}  // namespace
