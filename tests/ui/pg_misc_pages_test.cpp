// The miscellaneous pages: typing and paste filters, password and network-key confirmations,
// the job-merge name, hidden functions and disk limit in printer data, the tray-name edits,
// the version text, the module's events, and the refusals when scratch memory runs out.
// Secrets are compared without being printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_misc.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_misc_pages.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/memory.h"
#include "vxp/profile.h"
#include "vxp/prsht.h"
#include "vxp/registry.h"
#include "vxp/rights.h"
#include "vxp/spool.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// ---- A stand-in for the sub-dialog runner: each run answers from a script, and a
// confirmation dialog is "typed into" and closed with OK through the module's own handler.
struct ScriptedRun {
  uint16_t pageId;  // the page the run is expected for
  // Button id that the runner returns to the caller. IDOK also triggers the typing, while another
  // value such as IDCANCEL leaves the dialog's edit untouched.
  int answer;
  std::u16string typed;  // what the confirmation edit holds when OK is pressed
};
// The runner is installed as a plain function and cannot carry a fixture pointer, so tests and
// runner share their state through one global of this type.
struct RunnerScript {
  DriverContext* ctx = nullptr;
  // Pages that ScriptedRunner can type into. They are borrowed pointers, registered by
  // OpenConfirmPage, and a page that is missing here only gets its scripted answer returned.
  std::vector<PageDesc*> confirmPages;
  // Consumed from the front, one entry for each sub-dialog asked for. A test that expects two
  // dialogs in a row needs two entries.
  std::vector<ScriptedRun> runs;
  // Page ids in the order they were asked for, including requests that found the script empty.
  // Tests that loop over cases clear it themselves.
  std::vector<uint16_t> asked;
  int confirmedFlag = 1;  // sheetApplyState after a run answered 1
};
// MiscPagesTest::SetUp replaces this with a fresh value, so pages and runs of an earlier test do
// not leak into the next one.
RunnerScript g_script;

// Maps a confirmation page to the edit that receives the repeated secret: 4005 belongs to the
// print-type password, 4020 to the authentication password and 4021 to the network key. A new
// confirmation page needs an entry here, since 0 names no edit.
uint16_t ConfirmEdit(uint16_t page) {
  switch (page) {
    case 4005: return 2527;
    case 4020: return 2996;
    case 4021: return 2999;
    default: return 0;
  }
}

// Replaces the modal dialog loop. It logs the page, takes the next scripted run, plays the user's
// typing and OK on a registered page, and returns the scripted button without waiting for input.
int ScriptedRunner(DriverContext* ctx, HWND, uint16_t page_id, int) {
  // Logged before the script is looked at, so a dialog that fails to open still counts as asked.
  // The "not shown" case relies on this: it expects one request although it has no runs.
  g_script.asked.push_back(page_id);
  // An empty script plays a dialog that could not be shown. The result is neither IDOK nor
  // IDCANCEL, so callers are tested on a third outcome.
  if (g_script.runs.empty()) return -1;
  // Taken as a copy, because the erase that follows would leave a reference to the front element
  // dangling.
  ScriptedRun run = g_script.runs.front();
  g_script.runs.erase(g_script.runs.begin());
  EXPECT_EQ(run.pageId, page_id);
  for (PageDesc* page : g_script.confirmPages) {
    if (page->dialogId != page_id || run.answer != IDOK) continue;
    SetWindowTextW(GetDlgItem(page->window, ConfirmEdit(page_id)), run.typed.c_str());
    // The module's own OK branch runs here, so the typed text is captured into the shared work
    // area the same way as in a real dialog, before the runner returns to the page that asked.
    PgMiscPageHandler(ctx, page, nullptr, WM_COMMAND, IDOK, 0);
  }
  // Set after the page handler has run, so the caller finds this value whatever the handler left
  // there. Any answer but IDOK gives 0.
  ctx->work->sheetApplyState = run.answer == IDOK ? g_script.confirmedFlag : 0;
  return run.answer;
}

// Base of the tests here: it installs the scripted runner, clears recorded message boxes and
// allocation failures, and offers short ways to send messages and read results.
class MiscPagesTest : public UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the check stops this one
    // from working on a half-built fixture. Derived fixtures repeat it for the same reason.
    if (HasFatalFailure()) return;
    // Has to come before the confirmation pages are opened, because OpenConfirmPage adds to the
    // list that this line empties.
    g_script = RunnerScript{};
    g_script.ctx = ctx_;
    saved_runner_ = UiSetSubDialogRunner(ScriptedRunner);
    VxpClearRecordedMessageBoxes();
    // Zero arms no failure, so a count left behind by an earlier test cannot hit this one.
    PgMiscTestFailScratchAllocs(0);
  }
  void TearDown() override {
    // The runner is process-wide, so the previous one goes back before the base fixture is torn
    // down.
    UiSetSubDialogRunner(saved_runner_);
    PgMiscTestFailScratchAllocs(0);
    // The clipboard outlives a single test. Emptying it keeps pasted text from reaching a later
    // one.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    UiPageTest::TearDown();
  }

  // Opens the page and also registers it with the runner, which is what lets a scripted OK type
  // into it. A page that fails to open is returned as null and not registered.
  PageDesc* OpenConfirmPage(uint16_t id) {
    PageDesc* page = OpenPage(id);
    if (page) g_script.confirmPages.push_back(page);
    return page;
  }
  ControlDesc* Control(PageDesc* page, uint16_t id) {
    // A missing control is recorded as a failure but the test goes on, so callers that dereference
    // the result assert on it first.
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }
  // Calls the page handler directly, without the window procedure, so the handler's own return
  // value can be checked. An id of 0 passes a null control, as for messages that concern the
  // dialog as a whole.
  int Send(PageDesc* page, uint16_t id, uint32_t message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return PgMiscPageHandler(ctx_, page, id ? Control(page, id) : nullptr, message, wparam,
                             lparam);
  }
  int PressOk(PageDesc* page) { return Send(page, 0, WM_COMMAND, IDOK); }

  static void PutClipboard(const std::string& ansi) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Clipboard memory has to be movable global memory, and CF_TEXT ends at a zero byte, hence the
    // one extra byte.
    HANDLE block = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    std::memcpy(GlobalLock(block), ansi.c_str(), ansi.size() + 1);
    GlobalUnlock(block);
    // A successful call hands the block to the system, which is why it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  static void EmptyTheClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }

  void SetText(PageDesc* page, uint16_t id, const std::u16string& text) {
    // Changes the window text only. Tests that need the bound item to change as well send
    // EN_CHANGE or call SetItemText.
    SetWindowTextW(GetDlgItem(page->window, id), text.c_str());
  }
  std::u16string EditText(PageDesc* page, uint16_t id) {
    WCHAR text[300] = {};
    GetWindowTextW(GetDlgItem(page->window, id), text, 300);
    return text;
  }
  std::u16string ItemText(uint32_t item_id) {
    WCHAR text[300] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, item_id), text, 300);
    return text;
  }
  void SetItemText(uint32_t item_id, const std::u16string& text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, item_id), text.c_str());
  }
  bool Focused(PageDesc* page, uint16_t id) { return GetFocus() == GetDlgItem(page->window, id); }

  // Returns the recorded message texts in order, at most 16. Calling VxpClearRecordedMessageBoxes
  // first limits them to one step of a test.
  std::vector<std::u16string> BoxTexts() {
    std::vector<VxpMessageBoxRecord> records(16);
    const DWORD n = VxpGetRecordedMessageBoxes(records.data(), 16);
    std::vector<std::u16string> texts;
    // The reported count is checked against the array size too, so a count above 16 cannot run
    // past the records.
    for (DWORD i = 0; i < n && i < 16; ++i) texts.emplace_back(records[i].text);
    return texts;
  }
  // Loads the expected text from the same string resources that the driver uses, so the tests
  // compare message ids and not wording.
  std::u16string String(UINT id) {
    WCHAR text[kUiTextBufferChars] = {};
    UiLoadString(ctx_, id, text, kUiTextBufferChars, 1);
    return text;
  }

  // A DWORD of printer data; -1 when the value is missing.
  int64_t PrinterDword(const WCHAR* name) {
    DWORD type = 0, data = 0, needed = 0;
    const DWORD error = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type,
                                        reinterpret_cast<LPBYTE>(&data), sizeof data, &needed);
    // The wider return type keeps the -1 apart from every stored DWORD: a stored 0xFFFFFFFF comes
    // back as 4294967295.
    if (error != ERROR_SUCCESS) return -1;
    EXPECT_EQ(type, REG_DWORD);
    return data;
  }
  // 1 when some printer-data value holds the text, as UTF-16 or as ANSI bytes.
  bool PrinterDataHolds(const std::u16string& secret) {
    // Narrows character by character, which matches the ANSI form only for ASCII secrets such as
    // the one used below.
    const std::string ansi(secret.begin(), secret.end());
    const auto* wide = reinterpret_cast<const char*>(secret.data());
    // Built with an explicit length, because the UTF-16 bytes of ASCII text contain zeros that
    // would otherwise end the string early.
    const std::string wide_bytes(wide, secret.size() * sizeof(WCHAR));
    // The number of values is not known beforehand, so the index grows until the enumeration call
    // fails.
    for (DWORD index = 0;; ++index) {
      WCHAR name[512] = {};
      BYTE data[8192] = {};
      DWORD name_bytes = 0, type = 0, data_bytes = 0;
      if (EnumPrinterDataW(printer_, index, name, sizeof name, &name_bytes, &type, data,
                           sizeof data, &data_bytes) != ERROR_SUCCESS)
        return false;
      const std::string bytes(reinterpret_cast<const char*>(data), data_bytes);
      if (bytes.find(ansi) != std::string::npos || bytes.find(wide_bytes) != std::string::npos)
        return true;
    }
  }

  UiSubDialogRunner saved_runner_ = nullptr;
};

// ---- Typing ----
TEST_F(MiscPagesTest, TypedCharactersAreFilteredPerEdit) {
  struct Case {
    uint16_t page, control;
    WCHAR ch;
    // The handler's answer: 1 means the character is swallowed before the edit sees it, 0 lets it
    // through.
    int dropped;
  };
  // The rules differ by edit. Key edit 2988 takes printable ASCII, so 31, 127 and 0xE9 are dropped
  // while space, tilde and backspace (8) pass. Name edit 3003 also drops the quote and the colon,
  // yet password edit 3006 on the same page accepts a colon.
  const Case cases[] = {
      {1019, 2423, u'"', 1},  {1019, 2423, u'a', 0},  {1019, 2532, u'"', 1},
      {1019, 2243, u'"', 1},  {1019, 3107, u'"', 1},  {1019, 2241, u'"', 0},
      {1019, 2245, u'"', 0},  {4019, 2988, 31, 1},    {4019, 2988, 127, 1},
      {4019, 2988, 0xE9, 1},  {4019, 2988, 8, 0},     {4019, 2988, u' ', 0},
      {4019, 2988, u'~', 0},  {4021, 2999, 10, 1},    {4021, 2999, u'k', 0},
      {4020, 2996, 9, 1},     {4020, 2996, u'"', 0},  {4022, 3003, u'"', 1},
      {4022, 3003, u':', 1},  {4022, 3003, u'u', 0},  {4022, 3003, 8, 0},
      {4022, 3006, u':', 0},  {4022, 3006, 0x7F, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control << " char " << int(c.ch));
    // Looks the page up without opening it, since filtering a character needs no window.
    PageDesc* page = UiFindPage(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Send(page, c.control, WM_CHAR, c.ch), c.dropped);
  }
}

// ---- Pasting ----
TEST_F(MiscPagesTest, PastesAreCheckedAgainstTheEditsRules) {
  struct Case {
    // Code page in force for the case. It decides whether bytes such as 0x82 0xA0 are two
    // characters or one double-byte character.
    const char* codePage;
    uint16_t page, control;
    std::string clipboard;
    int refused;
  };
  // The pairs of long texts pin how far each check reads. In 2423 a quote as byte 16 is refused
  // and as byte 17 ignored; in 2243 byte 65 is still checked and byte 66 is not. For 2532 a quote
  // as byte 17 is refused, so its range is longer than that of 2423.
  const Case cases[] = {
      {"1252", 1019, 2241, "abc123", 0},
      {"1252", 1019, 2241, "ab-1", 1},
      {"1252", 1019, 2241, "abcdefgh-", 0},  // only the first 8 bytes are looked at
      {"1252", 1019, 2241, "abc\xE9", 1},
      {"932", 1019, 2241, "\x82\xA0", 1},    // any DBCS text
      {"1252", 1010, 2241, "ab-1", 1},
      {"1252", 1010, 2241, "User01", 0},
      {"1252", 1019, 2423, "ab\"c", 1},
      {"1252", 1019, 2423, std::string(15, 'a') + "\"", 1},
      {"1252", 1019, 2423, std::string(16, 'a') + "\"", 0},
      {"1252", 1019, 2532, std::string(16, 'a') + "\"", 1},
      {"1252", 1019, 2243, std::string(64, 'a') + "\"", 1},
      {"1252", 1019, 2243, std::string(65, 'a') + "\"", 0},
      {"932", 1019, 2423, "\x82\xA0x", 0},
      {"932", 1019, 2423, "\x82\xA0\"", 1},
      {"1252", 1019, 2245, "pw", 1},         // password edits take no paste at all
      {"1252", 1019, 3108, "pw", 1},
      {"1252", 4022, 3003, "name 1", 0},
      {"1252", 4022, 3003, "name:1", 1},
      {"932", 4022, 3003, "\x93\xFA", 1},
      {"1252", 4022, 3006, "pw", 1},
      {"1252", 4019, 2988, "key", 1},
      {"1252", 4029, 3110, "12", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.page << "/" << c.control << " \""
                                    << c.clipboard << "\"");
    // Set anew for each row, because the rows switch between 1252 and 932 and the setting stays
    // until it is changed.
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    PutClipboard(c.clipboard);
    PageDesc* page = UiFindPage(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Send(page, c.control, WM_PASTE), c.refused);
  }
  EmptyTheClipboard();
  EXPECT_EQ(Send(UiFindPage(ctx_, 1019), 2241, WM_PASTE), 0) << "nothing to paste";
  // Covers the whole table: a paste refused for its content is dropped silently, unlike one
  // refused for lack of memory.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(MiscPagesTest, APasteWithoutScratchMemoryIsRefusedAndSaysSo) {
  PutClipboard("User01");
  // Arms exactly one failure, so the first paste meets it and the second one, with the same
  // clipboard, succeeds.
  PgMiscTestFailScratchAllocs(1);
  // The text itself is valid for this edit, so the refusal can only come from the failed
  // allocation.
  EXPECT_EQ(Send(UiFindPage(ctx_, 1019), 2241, WM_PASTE), 1);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"Not enough storage"), std::u16string::npos);
  EXPECT_EQ(Send(UiFindPage(ctx_, 1019), 2241, WM_PASTE), 0) << "memory is back";
}

// ---- Print type: password confirmation ----
class PrintTypeTest : public MiscPagesTest {
 protected:
  // Opens the print-type page and its confirmation dialog for each test, in that order, after the
  // base SetUp has emptied the runner's page list.
  void SetUp() override {
    MiscPagesTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = OpenPage(1019);
    ASSERT_NE(OpenConfirmPage(4005), nullptr);
    ASSERT_NE(page_, nullptr);
  }
  // The password edit of print type 1 edited: the state bit is set as the engine would.
  void EditPassword(const std::u16string& text) {
    // Print type 1 makes 2245 the edit that OK reads. With another type the text set below would
    // be ignored.
    ItmSetValue(ctx_, kItmId_vdmPrnMethod, 1);
    SetText(page_, 2245, text);
    ItmAddStateFlags(ctx_, kPgStatePasswordEdited);
  }
  PageDesc* page_ = nullptr;
};

TEST_F(PrintTypeTest, APasswordMustBeConfirmedBeforeTheDialogCloses) {
  struct Case {
    const char* name;
    std::u16string password;
    std::vector<ScriptedRun> runs;
    int staysOpen;
    bool mismatchShown;
  };
  // The comparison is exact, so "PW12" does not confirm "pw12". An empty password needs no
  // confirmation, which is why the last row has no runs and still closes.
  const Case cases[] = {
      {"match", u"pw12", {{4005, IDOK, u"pw12"}}, 0, false},
      {"mismatch", u"pw12", {{4005, IDOK, u"pw13"}}, 1, true},
      {"case differs", u"pw12", {{4005, IDOK, u"PW12"}}, 1, true},
      {"cancelled", u"pw12", {{4005, IDCANCEL, u""}}, 1, false},
      {"not shown", u"pw12", {}, 1, false},
      {"empty password", u"", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VxpClearRecordedMessageBoxes();
    g_script.asked.clear();
    g_script.runs = c.runs;
    // Sets both text and state bit again for every row, because a refused row clears the edit and
    // an accepted one clears the bit.
    EditPassword(c.password);
    EXPECT_EQ(PressOk(page_), c.staysOpen);
    // The dialog is requested once and not repeated after a mismatch; the user has to press OK
    // again.
    EXPECT_EQ(g_script.asked.size(), c.password.empty() ? 0u : 1u);
    const auto boxes = BoxTexts();
    EXPECT_EQ(boxes.size(), c.mismatchShown ? 1u : 0u);
    if (c.mismatchShown && !boxes.empty()) {
      EXPECT_EQ(boxes[0], String(10034));
    }
    if (c.staysOpen) {
      EXPECT_TRUE(EditText(page_, 2245).empty()) << "the password is cleared";
      EXPECT_TRUE(Focused(page_, 2245));
      // The bit stays set after a failed confirmation, so the next OK asks again and cannot slip
      // past the check.
      EXPECT_TRUE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
    } else {
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both passwords on failure.
      EXPECT_TRUE(EditText(page_, 2245) == c.password) << "the password is kept";
      EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
    }
    // The captured text lives in the shared work area, so it has to be wiped on each outcome,
    // including a cancelled or unopened dialog.
    EXPECT_EQ(ctx_->work->miscPageText[0], 0) << "the confirmation is not kept";
  }
}

// The confirmation edit's bound item is shorter than a password: a typed password of the
// full eight characters survives a store and a repaint of the dialog and is what OK captures.
TEST_F(PrintTypeTest, TheConfirmationEditHoldsAWholePassword) {
  PageDesc* confirm = g_script.confirmPages.front();
  ControlDesc* edit = Control(confirm, 2527);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->window, nullptr);
  // Applies the control's set-up, which gives the edit its limit of eight characters, the value
  // read back on the next line.
  UiSetupControl(ctx_, confirm, edit);
  EXPECT_EQ(SendMessageW(edit->window, EM_GETLIMITTEXT, 0, 0), 8);
  SetFocus(edit->window);
  // Sent as WM_CHAR because the limit applies to typed input; setting the window text directly
  // would bypass it. Nine characters are sent and the last one, x, has to be dropped.
  for (char16_t ch : std::u16string(u"pw345678x")) SendMessageW(edit->window, WM_CHAR, ch, 0);
  EXPECT_TRUE(EditText(confirm, 2527) == u"pw345678") << "the ninth character is refused";
  // Plays the edit's own change notice through the dialog window: control id in the low word,
  // notification code in the high word. This triggers the store whose effect on the text is being
  // tested.
  SendMessageW(confirm->window, WM_COMMAND, MAKEWPARAM(2527, EN_CHANGE),
               reinterpret_cast<LPARAM>(edit->window));
  // Refresh and redraw would copy a shortened bound item back into the edit, so the text is read
  // again only after both.
  UiRefreshPage(ctx_, confirm, 1);
  UiShowControlValue(ctx_, confirm, edit);
  EXPECT_TRUE(EditText(confirm, 2527) == u"pw345678") << "store and repaint keep all eight";
  PgMiscPageHandler(ctx_, confirm, nullptr, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(std::u16string(ctx_->work->miscPageText) == u"pw345678");
}

TEST_F(PrintTypeTest, ThePasswordOfTheCurrentPrintTypeIsConfirmed) {
  struct Case {
    uint32_t type;
    uint16_t edit;
  };
  // Each print type has its own password edit, and OK has to read the one that belongs to the
  // current type.
  for (const Case& c : {Case{1, 2245}, Case{3, 2533}, Case{9, 3060}, Case{4, 3108}}) {
    SCOPED_TRACE(c.type);
    ItmSetValue(ctx_, kItmId_vdmPrnMethod, c.type);
    // The other three edits are emptied so that reading the wrong one shows: it would yield an
    // empty password, no confirmation and an answer of 0 instead of 1.
    for (uint16_t edit : {2245, 2533, 3060, 3108}) SetText(page_, edit, u"");
    SetText(page_, c.edit, u"abc");
    ItmAddStateFlags(ctx_, kPgStatePasswordEdited);
    // Differs from "abc" in the last character, so the edit's clearing proves that this very edit
    // was compared and reset.
    g_script.runs = {{4005, IDOK, u"abd"}};
    EXPECT_EQ(PressOk(page_), 1);
    EXPECT_TRUE(EditText(page_, c.edit).empty());
  }
}

TEST_F(PrintTypeTest, WithoutScratchMemoryTheConfirmationIsNotSkipped) {
  EditPassword(u"pw12");
  // One failure is enough: the dialog has to stay open without showing the confirmation, and a
  // message explains it. Treating the failure as a match would let an unconfirmed password
  // through.
  PgMiscTestFailScratchAllocs(1);
  EXPECT_EQ(PressOk(page_), 1);
  EXPECT_TRUE(g_script.asked.empty());
  EXPECT_TRUE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
  ASSERT_EQ(BoxTexts().size(), 1u);
}

TEST_F(PrintTypeTest, EditingAPasswordMarksItForConfirmationAndCancelForgetsIt) {
  ItmClearStateFlags(ctx_, kPgStatePasswordEdited);
  ItmSetValue(ctx_, kItmId_vdmPrnMethod, 3);
  ControlDesc* stored = Control(page_, 2533);
  ASSERT_NE(stored, nullptr);
  stored->row = ItmFindById(ctx_, kItmId_vdmStoredPassword);  // bound as page set-up does
  SetText(page_, 2533, u"secret");
  // Sent straight to the handler, which answers 1 because it stores the text itself. Setting the
  // window text alone would not exercise that branch.
  EXPECT_EQ(Send(page_, 2533, WM_COMMAND, MAKEWPARAM(2533, EN_CHANGE)), 1);
  EXPECT_TRUE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
  EXPECT_TRUE(ItemText(kItmId_vdmStoredPassword) == u"secret") << "the edit is stored";
  // A greyed edit stores but asks for no confirmation.
  ItmClearStateFlags(ctx_, kPgStatePasswordEdited);
  // Only the grey bits are added, and the lines below take them out again, so the other state bits
  // of the control survive.
  stored->state = static_cast<uint16_t>(stored->state | (1u << kUiStateGreyShift));
  SetText(page_, 2533, u"other");
  // Uses EN_UPDATE where the first half used EN_CHANGE, so both notices are shown to store the
  // text.
  EXPECT_EQ(Send(page_, 2533, WM_COMMAND, MAKEWPARAM(2533, EN_UPDATE)), 1);
  EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
  stored->state = static_cast<uint16_t>(stored->state & ~kUiStateGreyMask);
  ItmAddStateFlags(ctx_, kPgStatePasswordEdited);
  // Cancel answers 0, letting the dialog close, and drops the mark so that a later visit does not
  // ask to confirm an abandoned edit.
  EXPECT_EQ(Send(page_, 0, WM_COMMAND, IDCANCEL), 0);
  EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStatePasswordEdited);
}

// ---- Print type: job merge ----
TEST_F(MiscPagesTest, JobMergeFoldersExpandTheWindowsFolder) {
  WCHAR windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH + 1);
  const std::u16string win = windows;
  struct Case {
    std::u16string folder, expanded;
  };
  // With a Windows folder of C:\WINDOWS, the first row becomes C:\WINDOWS\Temp\Vmp and the second
  // C:\Merge, because the drive token stands for the first two characters only. Text without a
  // leading token is copied unchanged, and an empty folder counts as success.
  const Case cases[] = {
      {u"<OS>\\Temp\\Vmp", win + u"\\Temp\\Vmp"},
      {u"<OSDRIVE>\\Merge", win.substr(0, 2) + u"\\Merge"},
      {u"D:\\Jobs", u"D:\\Jobs"},
      {u"x<OS>", u"x<OS>"},  // only at the start
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder.begin(), c.folder.end()));
    WCHAR out[MAX_PATH + 1] = {};
    EXPECT_EQ(PgExpandJobMergeFolder(c.folder.c_str(), out, MAX_PATH + 1), 1);
    EXPECT_EQ(std::u16string(out), c.expanded);
  }
  // Filled with a character first, so the check after the failed call proves that a too-small
  // buffer is turned into an empty string and not left with old or partial text.
  WCHAR small[8] = {u'x'};
  EXPECT_EQ(PgExpandJobMergeFolder(u"<OS>\\Temp", small, 8), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(MiscPagesTest, JobMergeNamesAreRefusedForBadCharactersAndExistingFiles) {
  WCHAR windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH + 1);
  const std::u16string folder = std::u16string(windows) + u"\\Temp\\Vmp";
  // CreateDirectoryW makes one level at a time, so Temp comes before Temp\Vmp. A folder left over
  // from an earlier run is accepted.
  ASSERT_TRUE(CreateDirectoryW((std::u16string(windows) + u"\\Temp").c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  HANDLE file = CreateFileW((folder + u"\\taken.vmp").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  struct Case {
    std::u16string name;
    uint16_t message;
  };
  // With no folder or extension set for the printer, names are looked up as .vmp files in the
  // Windows Temp\Vmp folder. So "taken" collides while "taken2" does not, which shows that the
  // whole name is matched. A name of 260 characters is reported like one with bad characters.
  std::vector<Case> cases = {{u"", 0}, {u"report", 0}, {u"taken", 10050}, {u"taken2", 0},
                             {u"a:b", 10051}, {std::u16string(260, u'a'), 10051}};
  // Adds one row for each forbidden character, placed at the end of the name, so a check that
  // looks at the first characters only would fail.
  for (WCHAR bad : std::u16string(u"\\/:;,*?\"<>|")) cases.push_back({std::u16string(u"ab") + bad, 10051});
  for (const Case& c : cases) {
    // Cut to 20 characters to keep the trace of the 260-character name readable.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()).substr(0, 20));
    EXPECT_EQ(PgCheckJobMergeName(ctx_, c.name.c_str()), c.message);
  }
  // The printer's own folder and extension.
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  const WCHAR* section = EnvGetPrinterSectionName(ctx_);
  std::u16string settings_folder = ini;
  // Drops the file name to leave the folder, which has to exist before the profile calls can
  // create the ini file in it.
  settings_folder.resize(settings_folder.rfind(u'\\'));
  CreateDirectoryW(settings_folder.c_str(), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"DrvDefJobMergePath", u"<OSDRIVE>\\Merge", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"DrvDefJobMergeFileExt", u"job", ini));
  const std::u16string merge = std::u16string(windows).substr(0, 2) + u"\\Merge";
  ASSERT_TRUE(CreateDirectoryW(merge.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  file = CreateFileW((merge + u"\\mine.job").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(PgCheckJobMergeName(ctx_, u"mine"), 10050);
  // The same name was refused above. It passes now because the printer's folder and extension
  // replace the defaults and are not searched in addition to them.
  EXPECT_EQ(PgCheckJobMergeName(ctx_, u"taken"), 0);
}

TEST_F(PrintTypeTest, ABadJobMergeNameKeepsTheDialogOpen) {
  // Clears the password mark so that the job-merge name is the only thing that can keep the dialog
  // open.
  ItmClearStateFlags(ctx_, kPgStatePasswordEdited);
  ItmSetValue(ctx_, kItmId_vdmPrnMethod, 5);
  SetText(page_, 2243, u"a:b");
  EXPECT_EQ(PressOk(page_), 1);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], String(10051));
  EXPECT_TRUE(Focused(page_, 2243));
  SetText(page_, 2243, u"fine");
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));  // a code page with a set code
  // Starts from 0 so that the non-zero value after OK can only have been written by accepting the
  // name.
  ItmSetValue(ctx_, kItmId_vdmCharSet, 0);
  EXPECT_EQ(PressOk(page_), 0);
  EXPECT_NE(ItmGetValue(ctx_, kItmId_vdmCharSet, nullptr), 0u) << "the name's character set";
}

// ---- Authentication and network key ----
class AuthTest : public MiscPagesTest {
 protected:
  // Turns on authentication together with its secure mode, the state in which the key and password
  // are asked for again.
  void SetUp() override {
    MiscPagesTest::SetUp();
    if (HasFatalFailure()) return;
    ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationMode, 1);
    ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationSecureMode, 1);
  }
  // Sends the property sheet's apply notice to the page handler. The return value tells whether
  // the notice was handled as a refusal, while the sheet's verdict is left in the window's message
  // result.
  int Apply(PageDesc* page) {
    PSHNOTIFY note{};
    note.hdr.code = PSN_APPLY;
    note.hdr.hwndFrom = GetParent(page->window);
    // A marker that is neither 0 nor the refusal code, so the later checks prove that the handler
    // really wrote its result.
    SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 77);
    return Send(page, 0, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  }
};

TEST_F(AuthTest, AnEditedNetworkKeyIsAskedForAgainAtApply) {
  PageDesc* page = OpenPage(4019);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(OpenConfirmPage(4021), nullptr);
  struct Case {
    const char* name;
    std::vector<ScriptedRun> runs;
    int keptOnPage;
    bool mismatchShown;
  };
  const Case cases[] = {
      {"match", {{4021, IDOK, u"Key-0042"}}, 0, false},
      {"mismatch", {{4021, IDOK, u"Key-0043"}}, 1, true},
      {"cancelled", {{4021, IDCANCEL, u""}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VxpClearRecordedMessageBoxes();
    // The item and the visible edit are filled alike, since a refusal has to clear both. They are
    // set again for every row because a refused row empties them.
    SetItemText(kItmId_wdmAuthenticationNetworkKey, u"Key-0042");
    SetText(page, 2988, u"Key-0042");
    // Gaining focus is enough to mark the key as edited, even if nothing is typed afterwards.
    EXPECT_EQ(Send(page, 2988, WM_SETFOCUS), 0);
    ASSERT_TRUE(ItmGetStateFlags(ctx_) & kPgStateNetworkKeyEdited);
    g_script.runs = c.runs;
    EXPECT_EQ(Apply(page), c.keptOnPage);
    const auto boxes = BoxTexts();
    EXPECT_EQ(boxes.size(), c.mismatchShown ? 1u : 0u);
    if (c.mismatchShown && !boxes.empty()) {
      EXPECT_EQ(boxes[0], String(12014));
    }
    if (c.keptOnPage) {
      // This result makes the sheet cancel the apply and stay on the page.
      EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
      EXPECT_TRUE(ItemText(kItmId_wdmAuthenticationNetworkKey).empty());
      EXPECT_TRUE(EditText(page, 2988).empty());
    } else {
      EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), 0);
      EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStateNetworkKeyEdited);
      EXPECT_TRUE(ItemText(kItmId_wdmAuthenticationNetworkKey) == u"Key-0042");
    }
    // The item that holds the repeated key is emptied whether the keys matched or not, so no
    // second copy remains.
    EXPECT_TRUE(ItemText(kItmId_wdmChkAuthenticationNetworkKey).empty());
  }
  // Without the secure mode nothing is asked and the mark goes.
  ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
  ItmAddStateFlags(ctx_, kPgStateNetworkKeyEdited);
  // The earlier rows left their requests in the log, so it is emptied before checking that nothing
  // new is asked.
  g_script.asked.clear();
  EXPECT_EQ(Apply(page), 0);
  EXPECT_TRUE(g_script.asked.empty());
  EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStateNetworkKeyEdited);
  // A reset forgets the edit.
  ItmAddStateFlags(ctx_, kPgStateNetworkKeyEdited);
  PSHNOTIFY reset{};
  reset.hdr.code = PSN_RESET;
  EXPECT_EQ(Send(page, 0, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset)), 0);
  EXPECT_FALSE(ItmGetStateFlags(ctx_) & kPgStateNetworkKeyEdited);
}

TEST_F(AuthTest, TheNetworkKeyConfirmationFailsClosedWithoutMemory) {
  PageDesc* page = OpenPage(4019);
  ASSERT_NE(page, nullptr);
  SetItemText(kItmId_wdmAuthenticationNetworkKey, u"Key-0042");
  ItmAddStateFlags(ctx_, kPgStateNetworkKeyEdited);
  // The failure hits before the dialog is requested. Apply has to be refused with a message, not
  // accepted with an unconfirmed key.
  PgMiscTestFailScratchAllocs(1);
  EXPECT_EQ(Apply(page), 1);
  EXPECT_EQ(GetWindowLongPtrW(page->window, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
  EXPECT_TRUE(g_script.asked.empty());
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(AuthTest, TheAuthenticationPasswordIsConfirmedAndNeverReachesPrinterData) {
  PageDesc* page = OpenPage(4022);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(OpenConfirmPage(4020), nullptr);
  const std::u16string secret = u"Pass-Word-7781";
  SetItemText(kItmId_wdmAuthenticationUserName, u"someone");
  SetItemText(kItmId_wdmAuthenticationPassword, secret);
  // Differs from the secret in the last digit only, so a comparison that stops early would wrongly
  // accept it.
  g_script.runs = {{4020, IDOK, u"Pass-Word-7782"}};
  EXPECT_EQ(PressOk(page), 1);
  // Comparing the whole list checks the count as well as the text. It holds messages only, so a
  // failure prints no secret.
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{String(12013)});
  EXPECT_TRUE(ItemText(kItmId_wdmAuthenticationPassword).empty());

  // The mismatch emptied the item, so the password has to be entered again before the matching
  // attempt.
  SetItemText(kItmId_wdmAuthenticationPassword, secret);
  g_script.runs = {{4020, IDOK, secret}};
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_TRUE(ItemText(kItmId_wdmAuthenticationPassword) == secret);
  EXPECT_TRUE(ItemText(kItmId_wdmChkAuthenticationPassword).empty());
  // Checked after the accepted attempt, when the item still holds the password, which is when a
  // leak into the printer's stored values would show.
  EXPECT_FALSE(PrinterDataHolds(secret));
}

// ---- Hidden functions and disk limit ----
TEST_F(MiscPagesTest, HiddenFunctionsWriteOrRemoveTheirPrinterData) {
  PageDesc* page = OpenPage(1065);
  ASSERT_NE(page, nullptr);
  // With this function at 0 the page does not go on to ask for the disk limit, so the script can
  // stay empty.
  ItmSetValue(ctx_, kItmId_vdmHidden2Func5, 0);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func3, 1);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func4, 1);
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(PrinterDword(u"VMFSave"), 1);
  EXPECT_EQ(PrinterDword(u"VDFSave"), 1);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func3, 0);
  // VMFSave and VDFSave are handled separately: clearing one deletes its value and leaves the
  // other at 1.
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(PrinterDword(u"VMFSave"), -1) << "VMFSave is removed at 0";
  EXPECT_EQ(PrinterDword(u"VDFSave"), 1);
  EXPECT_EQ(PressOk(page), 0) << "removing what is not there is no failure";

  // The disk limit asked for after them: cancelled keeps the dialog.
  ItmSetValue(ctx_, kItmId_vdmHidden2Func5, 1);
  // Page 4029 is not registered with the runner, so nothing is typed into it and only its answer
  // matters here.
  g_script.runs = {{4029, IDCANCEL, u""}};
  EXPECT_EQ(PressOk(page), 1);
  g_script.runs = {{4029, IDOK, u""}};
  EXPECT_EQ(PressOk(page), 0);

  // A refused write is reported and keeps the dialog open.
  ItmSetValue(ctx_, kItmId_vdmHidden2Func5, 0);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func3, 1);
  // Refuses every write to this printer's data. It is switched off again at the end of the test
  // because the setting belongs to the printer, not to the page.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  VxpClearRecordedMessageBoxes();
  EXPECT_EQ(PressOk(page), 1);
  EXPECT_EQ(BoxTexts().size(), 1u);
  VxpSetPrinterDataRefused(kPrinter, FALSE);
}

// The spooler refuses the second flag only, with a code of its own.
DWORD RefuseVdfSave(LPCWSTR, LPCWSTR name) {
  // ERROR_SUCCESS lets a write proceed, so VMFSave can be both changed and restored while VDFSave
  // fails. The name can be null, and a view must not be built from a null pointer.
  return name && std::u16string_view(name) == u"VDFSave" ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

TEST_F(MiscPagesTest, ARefusedVdfSaveTakesTheNewVmfSaveBack) {
  PageDesc* page = OpenPage(1065);
  ASSERT_NE(page, nullptr);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func5, 0);
  struct Case {
    const char* what;
    int64_t vmfBefore;  // -1: absent
    int64_t vdfBefore;
    uint64_t vmfNew, vdfNew;
  };
  // VMFSave goes first, so it has already changed when VDFSave fails and has to be put back. In
  // the third row 7 is deleted and then written again. In the last row 3 becomes 1 and returns to
  // 3, and the refused step is a deletion, which the hook blocks as well.
  const Case cases[] = {
      {"absent VMFSave stays absent", -1, -1, 1, 1},
      {"a kept VMFSave comes back", 7, -1, 1, 1},
      {"a removed VMFSave comes back", 7, 1, 0, 1},
      {"a refused removal of VDFSave", 3, 1, 1, 0},
  };
  auto put = [&](const WCHAR* name, int64_t value) {
    // Absence is set up by deleting, and the result is ignored because the value may not exist
    // yet.
    if (value < 0) {
      DeletePrinterDataW(ctx_->printer, const_cast<LPWSTR>(name));
      return;
    }
    DWORD data = static_cast<DWORD>(value);
    ASSERT_EQ(SetPrinterDataW(ctx_->printer, const_cast<LPWSTR>(name), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&data), sizeof data),
              static_cast<DWORD>(ERROR_SUCCESS));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting values are written before the hook is installed, otherwise the hook would
    // refuse VDFSave here too.
    put(u"VMFSave", c.vmfBefore);
    put(u"VDFSave", c.vdfBefore);
    ItmSetValue(ctx_, kItmId_vdmHidden2Func3, c.vmfNew);
    ItmSetValue(ctx_, kItmId_vdmHidden2Func4, c.vdfNew);
    VxpClearRecordedMessageBoxes();
    VxpSetPrinterDataWriteHook(&RefuseVdfSave);
    const int answer = PressOk(page);
    // Removed right after the press and before any assertion, so a failing check cannot leave the
    // hook active for the next row or test.
    VxpSetPrinterDataWriteHook(nullptr);
    EXPECT_EQ(answer, 1) << "the dialog stays open";
    const std::vector<std::u16string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u) << "one report, none for the taking back";
    // This wording is the system text for ERROR_WRITE_FAULT, so the message reports the spooler's
    // own code and not a general failure.
    EXPECT_NE(boxes[0].find(u"cannot write"), std::u16string::npos);
    EXPECT_EQ(PrinterDword(u"VMFSave"), c.vmfBefore);
    EXPECT_EQ(PrinterDword(u"VDFSave"), c.vdfBefore);
  }
  // Without the refusal both are written.
  ItmSetValue(ctx_, kItmId_vdmHidden2Func3, 1);
  ItmSetValue(ctx_, kItmId_vdmHidden2Func4, 1);
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(PrinterDword(u"VMFSave"), 1);
  EXPECT_EQ(PrinterDword(u"VDFSave"), 1);
}

TEST_F(MiscPagesTest, TheDiskLimitIsWrittenOnlyWhenSet) {
  PageDesc* page = OpenPage(4029);
  ASSERT_NE(page, nullptr);
  // All bits set marks a limit that has not been entered. OK refuses it, writes nothing and puts
  // the focus back into the edit.
  ItmSetValue(ctx_, kItmId_vdmDiskSpace, 0xFFFFFFFF);
  EXPECT_EQ(PressOk(page), 1);
  EXPECT_EQ(PrinterDword(u"DiskLimit"), -1);
  EXPECT_TRUE(Focused(page, 3110));
  ItmSetValue(ctx_, kItmId_vdmDiskSpace, 500);
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(PrinterDword(u"DiskLimit"), 500);
  // Zero is a real limit here: it is written as a value, unlike the hidden functions, where 0
  // removes the entry.
  ItmSetValue(ctx_, kItmId_vdmDiskSpace, 0);
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(PrinterDword(u"DiskLimit"), 0);
}

// ---- Tray names ----
TEST_F(MiscPagesTest, TrayNameEditsNameTheirTrayWhileFocused) {
  PageDesc* page = OpenPage(1015);
  ASSERT_NE(page, nullptr);
  struct Case {
    uint16_t control;
    uint32_t message;
    uint64_t trayNo;
  };
  // Labels and edits alternate, so an edit's tray number is half its distance from 2193 plus one:
  // 2197 gives 3 and 2209 gives 9. Losing the focus resets the number to 0.
  const Case cases[] = {
      {2193, WM_SETFOCUS, 1}, {2197, WM_SETFOCUS, 3}, {2209, WM_SETFOCUS, 9},
      {2209, WM_KILLFOCUS, 0}, {2194, WM_SETFOCUS, 7},  // a label: nothing changes
  };
  ItmSetValue(ctx_, kItmId_wdmPrintPostTrayNo, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // The row before left 0, so 7 is set again to tell "unchanged" from "reset".
    if (c.control == 2194) ItmSetValue(ctx_, kItmId_wdmPrintPostTrayNo, 7);
    EXPECT_EQ(Send(page, c.control, c.message), 0);
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmPrintPostTrayNo, nullptr), c.trayNo);
  }
  SetText(page, 2195, u"Finance");
  // 1 says that the change was stored by the handler. The focus notice for the same edit and a
  // change from label 2196 both answer 0.
  EXPECT_EQ(Send(page, 2195, WM_COMMAND, MAKEWPARAM(2195, EN_CHANGE)), 1);
  EXPECT_EQ(ItemText(kItmId_wdmPrintPostTray2Name), u"Finance");
  EXPECT_EQ(Send(page, 2195, WM_COMMAND, MAKEWPARAM(2195, EN_KILLFOCUS)), 0);
  EXPECT_EQ(Send(page, 2196, WM_COMMAND, MAKEWPARAM(2196, EN_CHANGE)), 0);
}

// ---- Version ----
TEST_F(MiscPagesTest, ADummyVersionIsShownAndTheRealOneComesBack) {
  PageDesc* page = OpenPage(1025);
  ASSERT_NE(page, nullptr);
  SetItemText(kItmId_wdmDriverVersion, u"1.2.3");
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.9.9",
                                         EnvGetDriverDirIniPath(ctx_)));
  // Initialising the page saves the real version in the work area and puts the replacement into
  // the item, which OK then reverses.
  EXPECT_EQ(Send(page, 0, WM_INITDIALOG), 0);
  EXPECT_EQ(ItemText(kItmId_wdmDriverVersion), u"9.9.9");
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(ItemText(kItmId_wdmDriverVersion), u"1.2.3");
  // The saved copy is emptied once restored. If it stayed, a later OK would overwrite the item
  // with an outdated version.
  EXPECT_EQ(ctx_->work->savedDriverVersion[0], 0);
  // Without the key nothing is swapped, and OK keeps what is there.
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", nullptr,
                                         EnvGetDriverDirIniPath(ctx_)));
  EXPECT_EQ(Send(page, 0, WM_INITDIALOG), 0);
  // Changed after initialisation, so OK would visibly undo it if it restored something although
  // nothing had been swapped.
  SetItemText(kItmId_wdmDriverVersion, u"4.5");
  EXPECT_EQ(PressOk(page), 0);
  EXPECT_EQ(ItemText(kItmId_wdmDriverVersion), u"4.5");
}

// ---- The module's events and built-ins ----
TEST_F(MiscPagesTest, ColorMatchingItemsComeBackOnlyOnQualitySubDialogs) {
  PageDesc quality{};
  quality.flags = kPgPageColorMatchingSave;
  PageDesc other{};
  ItmSetValue(ctx_, kItmId_vdmColorMatchingMode, 0);
  ItmSetValue(ctx_, kItmId_wdmColorMatchingText, 0);
  ItmSetValue(ctx_, kItmId_wdmColorMatchingLine, 0);
  uint8_t* save = ctx_->work->colorMatchingSave;
  // Byte 0 is a mask of the items that were saved, and the bytes after it hold mode, text and
  // line. With mode and line in the mask, mode returns to 1 and line to 3, while the 2 kept for
  // text is ignored.
  const uint8_t saved[5] = {kPgSaveColorMatchingMode | kPgSaveColorMatchingLine, 1, 2, 3, 4};
  std::memcpy(save, saved, 5);
  UcfPageRecord record{&other};
  // A page without the colour-matching flag gets the same answer of 1, but neither the items nor
  // the saved bytes change.
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvSubDialogCancelled, &record, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr), 0u);
  EXPECT_EQ(save[0], saved[0]);
  record.page = &quality;
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvSubDialogCancelled, &record, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmColorMatchingMode, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmColorMatchingText, nullptr), 0u) << "not in the mask";
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_wdmColorMatchingLine, nullptr), 3u);
  // Filled again so that the confirm event starts from a non-empty save, whatever the cancel did
  // to it.
  std::memcpy(save, saved, 5);
  record.page = &other;
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvSubDialogConfirmed, &record, nullptr), 1);
  EXPECT_EQ(save[0], saved[0]);
  record.page = &quality;
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvSubDialogConfirmed, &record, nullptr), 1);
  // Confirming empties the mask, so a later cancel finds nothing to restore and cannot undo
  // accepted values.
  EXPECT_EQ(save[0], 0);
}

TEST_F(MiscPagesTest, TheModuleAnswersItsWindowLessEvents) {
  UcfAnswerRecord fit{0};
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvFitPaper, &fit, nullptr), 1);
  EXPECT_EQ(fit.answer, 1u);
  // Starts at a non-zero value so that the 0 afterwards proves the hook wrote it.
  UcfFlagRecord resolutions{5};
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvResolutionList, &resolutions, nullptr), 1);
  EXPECT_EQ(resolutions.flag, 0u);
  ControlDesc combo{};
  UcfControlValueRecord changed{&combo, 3};
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvComboChanged, &changed, nullptr), 1);
  EXPECT_EQ(combo.runtimeBits & kUiRuntimeRebuilt, kUiRuntimeRebuilt);
  // An event that the module does not handle answers 0 without touching its record, which is null
  // here.
  EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvDecorate, nullptr, nullptr), 0);

  // Page 1003 hides what the model switches off; other pages keep their controls.
  PageDesc edit{};
  edit.dialogId = 1003;
  PageDesc basic{};
  basic.dialogId = 1002;
  struct Case {
    PageDesc* page;
    uint16_t control;
    uint64_t copyGuard, waterMark;
    uint16_t hide;
  };
  // On page 1003, control 2928 is hidden by the copy-guard switch and 2088 by the watermark
  // switch. 2974 stays visible with only the watermark switch on, and 2928 stays visible on page
  // 1002 even with both on.
  const Case cases[] = {
      {&edit, 2928, 1, 0, 1}, {&edit, 2974, 0, 1, 0}, {&edit, 2088, 0, 1, 1},
      {&edit, 2407, 1, 0, 0}, {&basic, 2928, 1, 1, 0}, {&edit, 2007, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ItmSetValue(ctx_, kItmId_vdmFunc2SelectUICtrlCopyGuard, c.copyGuard);
    ItmSetValue(ctx_, kItmId_vdmFunc2SelectUICtrlWaterMark, c.waterMark);
    ControlDesc control{};
    control.controlId = c.control;
    control.state = 0x8;  // grey bits stay as they are
    UcfPageControlRecord record{c.page, &control};
    EXPECT_EQ(PgMiscEventHook(ctx_, kUcfEvControlRefreshed, &record, nullptr), 1);
    // The hide bit is added to what was there: 0x8 becomes 0x9 when hidden and stays 0x8
    // otherwise.
    EXPECT_EQ(control.state, static_cast<uint16_t>(0x8 | c.hide));
  }
}

TEST_F(MiscPagesTest, TheHiddenFunctionDialogOpensOnlyFromTheRightCaller) {
  PageDesc* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  UcfPageControlRecord record{page, nullptr};
  // Caller 1 alone opens the dialog. It comes last, after two values on either side of it that
  // have to leave the log empty.
  for (uint64_t caller : {0u, 2u, 1u}) {
    SCOPED_TRACE(caller);
    g_script.asked.clear();
    g_script.runs = {{1065, IDOK, u""}};
    ItmSetValue(ctx_, kItmId_vdmCallSrc, caller);
    // The event counts as handled even when the dialog is withheld, so the log and not the return
    // value shows whether it opened.
    EXPECT_EQ(PgMiscPageEventHook(ctx_, kUcfEvShiftCtrlDoubleClick, &record, nullptr), 1);
    EXPECT_EQ(g_script.asked, caller == 1 ? std::vector<uint16_t>{1065} : std::vector<uint16_t>{});
  }
  // Numbers and codes the pages do not own reach the common hooks.
  ItmSetValue(ctx_, kItmId_dmCopies, 4);
  ItmSetValue(ctx_, kItmId_vdmSeparationSheetCycle, 1);
  // The copies count of 4 replaces the cycle of 1, which shows that the page-level function passes
  // a common number on.
  EXPECT_EQ(PgMiscPageBuiltInFunc(ctx_, kPgFuncCopiesToCycle, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmSeparationSheetCycle, nullptr), 4u);
  // A function number that nobody owns answers 0, so passing on to the common hooks does not claim
  // unknown calls.
  EXPECT_EQ(PgMiscPageBuiltInFunc(ctx_, 251, nullptr), 0);
  UcfAnswerRecord fit{0};
  // Gives the same result as calling PgMiscEventHook directly, which shows that the page-level
  // hook forwards events it does not handle itself.
  EXPECT_EQ(PgMiscPageEventHook(ctx_, kUcfEvFitPaper, &fit, nullptr), 1);
  EXPECT_EQ(fit.answer, 1u);
}

}  // namespace
