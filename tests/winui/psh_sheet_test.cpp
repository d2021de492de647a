// Property sheets driven as a user would: a sheet scripted from the idle hook records what
// its pages are told, in order (PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY, PSN_RESET ...), and
// what PropertySheetW answers; bad records fail cleanly; the page callbacks come in their
// order; a two-page sheet renders as its golden image.
#include <deque>
#include <functional>

#include "tests/winui/win_fixture.h"
#include "tests/winui/win_golden.h"
#include "vxp/prsht.h"

using namespace win_test;

namespace {

using Strings = std::vector<std::string>;

// The tests depend on these ids and captions. "Advanced" is the title a start page is looked up
// by, string 1 becomes a caption, string 2 a tab title, and edit 1001 is the one tab stop of
// dialog 101. Id 999 must stay unused, since a test expects that template not to be found.
const char kModule[] =
    "VXPRES 1\n"
    "STRING 1 \"Printer\"\n"
    "STRING 2 \"Second\"\n"
    "DIALOG 101 0 0 200 110\n"
    "  CAPTION \"General\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"Name:\" 1000 STATIC 0 8 10 40 10\n"
    "  CONTROL \"\" 1001 EDIT WS_TABSTOP | WS_BORDER 50 8 120 14\n"
    "END\n"
    "DIALOG 102 0 0 230 140\n"
    "  STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
    "  CAPTION \"Advanced\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"Collate\" 1002 BUTTON BS_AUTOCHECKBOX | WS_TABSTOP 8 8 100 12\n"
    "END\n"
    "DIALOG 103 0 0 100 50\n"
    "  CAPTION \"Third\"\n"
    "END\n"
    "RCDATA DIALOG 300 C0000000000000000100\n";  // cut short: its one item is missing

// A page's lParam is its index here. PageCallback indexes the array unchecked, so records must be
// made with 0 to 3.
const char* const kNames[] = {"A", "B", "C", "D"};

// What the pages answer and what they saw.
struct Script {
  // PageProc counts an entry down each time it refuses, so 1 means "refuse once, then give way". A
  // page with no entry reads as 0 and does not refuse.
  std::map<std::string, int> refuseKill;    // PSN_KILLACTIVE answered TRUE this many times
  // Taken from the front, one per PSN_APPLY. An empty queue answers 0, which is PSNRET_NOERROR.
  std::map<std::string, std::deque<LRESULT>> applyAnswers;
  std::map<std::string, int> refuseCancel;  // PSN_QUERYCANCEL answered TRUE
  // Unlike the counts above, an answer here is not used up: 0 refuses creation until the entry
  // changes.
  std::map<std::string, UINT> createAnswer; // PSPCB_CREATE (default 1)
  // Filled at WM_INITDIALOG and not cleared when a window goes, so a test can ask IsWindow about a
  // page that was destroyed.
  std::map<std::string, HWND> windows;
  // The raw WM_INITDIALOG lParam, the address of the record the page was given. The tests read
  // through it from a step, while the sheet still runs.
  std::map<std::string, LPARAM> initParam;
  // Steps often capture a test's locals by reference, so those locals must outlive the
  // PropertySheetW call that runs the steps.
  std::deque<std::function<void()>> steps;
  // Null until the first page gets WM_INITDIALOG, and left as it was after the sheet is destroyed.
  HWND sheet = nullptr;
  bool logDestroy = false;
  bool destroyOnApply = false;  // a page that destroys its sheet when told to apply
  // Idle calls made since the steps ran out; RunSteps gives up on the sixth.
  int spare = 0;
};
// The page procedure, the callbacks and the idle hook take no pointer to the running test, so they
// share this one instance. It outlives each test and has to be reset by assignment.
Script& S() {
  static Script s;
  return s;
}

// Reads the index that PageProc stored at WM_INITDIALOG. Before that store DWLP_USER is 0 and a
// page would pass for "A".
std::string NameOf(HWND page) {
  LONG_PTR i = GetWindowLongPtrW(page, DWLP_USER);
  return i >= 0 && i < 4 ? kNames[i] : "?";
}

// The dialog procedure of each test page. It logs what it is told as "name:EVENT", takes the
// scripted answer from S(), and hands it back through DWLP_MSGRESULT; its own return value just
// says whether the message was handled.
INT_PTR PageProc(HWND h, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(l);
    // Has to come before NameOf, which reads this slot.
    SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
    std::string name = NameOf(h);
    S().windows[name] = h;
    S().initParam[name] = l;
    // A modal PropertySheetW does not return until the sheet ends, so this is how the steps learn
    // the sheet's handle.
    S().sheet = GetParent(h);
    Log().push_back(name + ":INIT");
    return TRUE;
  }
  if (m == WM_DESTROY && S().logDestroy) Log().push_back(NameOf(h) + ":DESTROY");
  if (m != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<PSHNOTIFY*>(l);
  std::string name = NameOf(h);
  LRESULT answer = 0;
  switch (n->hdr.code) {
    case PSN_SETACTIVE: Log().push_back(name + ":SETACTIVE"); break;
    case PSN_KILLACTIVE:
      Log().push_back(name + ":KILLACTIVE");
      if (S().refuseKill[name] > 0) {
        --S().refuseKill[name];
        answer = TRUE;
      }
      break;
    case PSN_APPLY: {
      // The logged lParam tells the two buttons apart: the tests expect "APPLY 0" from Apply and
      // "APPLY 1" from OK.
      Log().push_back(name + ":APPLY " + std::to_string(n->lParam));
      if (S().destroyOnApply) {
        // This destroys the page h along with its parent, so the case must return at once: the
        // code after the switch still uses h.
        DestroyWindow(GetParent(h));
        return TRUE;
      }
      // A reference, so that pop_front uses up the script's own answer and the next apply gets the
      // following one.
      auto& q = S().applyAnswers[name];
      if (!q.empty()) {
        answer = q.front();
        q.pop_front();
      }
      break;
    }
    case PSN_QUERYCANCEL:
      Log().push_back(name + ":QUERYCANCEL");
      if (S().refuseCancel[name] > 0) {
        --S().refuseCancel[name];
        answer = TRUE;
      }
      break;
    case PSN_RESET: Log().push_back(name + ":RESET " + std::to_string(n->lParam)); break;
    case PSN_HELP: Log().push_back(name + ":HELP"); break;
    // Other notifications are neither logged nor answered, which keeps the expected logs to the
    // codes above.
    default: return FALSE;
  }
  EXPECT_EQ(n->hdr.hwndFrom, GetParent(h));
  // Written even when the answer is 0; otherwise a TRUE left by an earlier refusal could be read
  // as the answer to this notification.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Logs under a "cb:" prefix, so tests that don't care about callbacks can strip these lines with
// Without. The return value matters for PSPCB_CREATE, where 0 refuses the page.
UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* psp) {
  static const char* kMessages[] = {"ADDREF", "RELEASE", "CREATE"};
  std::string name = kNames[psp->lParam];
  Log().push_back("cb:" + name + ":" + (message < 3 ? kMessages[message] : "?"));
  if (message == PSPCB_CREATE) {
    // find instead of operator[]: a page with no entry must answer 1, while operator[] would
    // insert a 0 and refuse it.
    auto it = S().createAnswer.find(name);
    return it == S().createAnswer.end() ? 1 : it->second;
  }
  return 0;
}

// One step of the script per idle call; a sheet left open is cancelled with every refusal
// dropped, and noted, so no test can hang.
void RunSteps(void*) {
  if (!S().steps.empty()) {
    // The step leaves the queue before it runs, so an idle call nested inside it would go on to
    // the next step and not repeat this one.
    auto step = std::move(S().steps.front());
    S().steps.pop_front();
    step();
    return;
  }
  // The marker makes a test with too few steps fail when it compares or searches its log, even if
  // the forced cancel gives the expected result.
  Log().push_back("idle:exhausted");
  S().refuseKill.clear();
  S().refuseCancel.clear();
  S().applyAnswers.clear();
  // Five idle calls may each post a cancel. On the sixth, spare is 6, and the test fails and ends
  // the dialog directly.
  if (++S().spare > 5) {
    ADD_FAILURE() << "the sheet does not end";
    EndDialog(S().sheet, 0);
  }
  // Posted, not sent, so the hook returns first and the sheet's own message loop handles the
  // cancel.
  if (S().sheet) PostMessageW(S().sheet, WM_COMMAND, IDCANCEL, 0);
}

HWND Sheet() { return S().sheet; }
// Gives null for a name whose page was not created, because operator[] inserts an empty handle.
HWND Page(const std::string& name) { return S().windows[name]; }
HWND Current() {
  return reinterpret_cast<HWND>(SendMessageW(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Clicks the middle of the tab's rectangle: a tab from x 2 to 52 is hit at 27. Going through mouse
// input exercises the tab control's own selection change, which PSM_SETCURSEL would bypass. A
// failed ASSERT leaves just this helper, so the calling step carries on without a click.
void ClickTab(int i) {
  HWND tab = reinterpret_cast<HWND>(SendMessageW(Sheet(), PSM_GETTABCONTROL, 0, 0));
  RECT r{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
  VxpSendMouseClick(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2, VXP_MOUSE_LEFT);
}

void ClickButton(int id) {
  HWND b = GetDlgItem(Sheet(), id);
  ASSERT_NE(b, nullptr) << id;
  RECT r{};
  // A client rectangle starts at 0,0, so half of right and bottom is the button's centre.
  GetClientRect(b, &r);
  VxpSendMouseClick(b, r.right / 2, r.bottom / 2, VXP_MOUSE_LEFT);
}

bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Sheet(), id)) != FALSE; }

// Gives each test a fresh script, a module built from kModule and the idle hook that plays the
// steps. A test that runs several cases has to reset S() and the log itself, since SetUp runs once
// for the whole test.
class PshTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    S() = Script{};
    module_ = Module(u"pages.dll", kModule);
    VxpSetIdleHook(RunSteps, nullptr);
  }
  void TearDown() override {
    // The hook goes before the base class tears down, so no idle call can reach RunSteps while the
    // fixture is being dismantled.
    VxpSetIdleHook(nullptr, nullptr);
    WinTest::TearDown();
  }
  // pfnCallback is filled in regardless but takes effect with PSP_USECALLBACK; a page without that
  // flag leaves no "cb:" lines.
  PROPSHEETPAGEW Record(int index, WORD dialog, DWORD flags = 0) const {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = flags;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(dialog);
    p.pfnDlgProc = PageProc;
    p.lParam = index;
    p.pfnCallback = PageCallback;
    return p;
  }
  // Hides WinTest::Make, which creates plain windows, so a test that needs that one must qualify
  // the name. The record is a local that dies on return; the page handle does not depend on it.
  HPROPSHEETPAGE Make(int index, WORD dialog, DWORD flags = 0) {
    PROPSHEETPAGEW p = Record(index, dialog, flags);
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
    EXPECT_NE(h, nullptr) << GetLastError();
    return h;
  }
  PROPSHEETHEADERW Header(std::vector<HPROPSHEETPAGE>& pages, DWORD flags = 0) const {
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.hInstance = module_;
    h.pszCaption = u"Printer";
    h.nPages = static_cast<UINT>(pages.size());
    // Points into the caller's vector, which must stay alive and must not grow before
    // PropertySheetW is called.
    h.phpage = pages.data();
    return h;
  }
  // A modal sheet of pages A (101), B (102) and C (103) from records, run to its end.
  INT_PTR RunThree(DWORD flags = 0) {
    PROPSHEETPAGEW records[3] = {Record(0, 101), Record(1, 102), Record(2, 103)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of records; without it the same
    // union member is taken as page handles.
    h.dwFlags = flags | PSH_PROPSHEETPAGE;
    h.hInstance = module_;
    h.pszCaption = u"Printer";
    h.nPages = 3;
    h.ppsp = records;
    return PropertySheetW(&h);
  }
  void Steps(std::initializer_list<std::function<void()>> steps) {
    // Appends to the current script, so in a loop this must come after S() = Script{}, which would
    // throw the steps away.
    for (auto& s : steps) S().steps.push_back(s);
  }
  HMODULE module_ = nullptr;
};

Strings Without(Strings log, const std::string& prefix) {
  // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
  // test.
  log.erase(std::remove_if(log.begin(), log.end(),
                           [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }),
            log.end());
  return log;
}

TEST_F(PshTest, ScriptedSheetTellsItsPagesInWindowsOrder) {
  // Each flag starts as the opposite of what is expected, so a step that never ran fails the test.
  bool apply_before = true, apply_changed = false, apply_after = true;
  Steps({[] { ClickTab(1); },
         [&] {
           apply_before = Enabled(IDC_PSHEET_APPLY);
           // Sent, not posted, so the sheet has handled it before the next line looks at the
           // button.
           SendMessageW(Sheet(), PSM_CHANGED, reinterpret_cast<WPARAM>(Page("B")), 0);
           apply_changed = Enabled(IDC_PSHEET_APPLY);
           Log().push_back("--apply");
           ClickButton(IDC_PSHEET_APPLY);
         },
         [&] {
           // Read one step after the click, when the sheet has had its turn to process it.
           apply_after = Enabled(IDC_PSHEET_APPLY);
           Log().push_back("--ok");
           ClickButton(IDOK);
         }});
  EXPECT_EQ(RunThree(), 1);
  // Only the current page B gets PSN_KILLACTIVE, yet both created pages get PSN_APPLY, in page
  // order: A before B although B is showing.
  EXPECT_EQ(Without(Take(), "cb:"),
            (Strings{"A:INIT", "A:SETACTIVE", "A:KILLACTIVE", "B:INIT", "B:SETACTIVE", "--apply",
                     "B:KILLACTIVE", "A:APPLY 0", "B:APPLY 0", "--ok", "B:KILLACTIVE",
                     "A:APPLY 1", "B:APPLY 1"}))
      << "page C was never shown: it is neither made nor told";
  EXPECT_FALSE(apply_before) << "Apply waits for PSM_CHANGED";
  EXPECT_TRUE(apply_changed);
  EXPECT_FALSE(apply_after) << "an apply disables Apply again";
  EXPECT_FALSE(IsWindow(Sheet()));
}

TEST_F(PshTest, PageRefusingKillActiveKeepsTheSheetOnIt) {
  struct Case {
    const char* how;
    std::function<void()> act;
  } cases[] = {{"tab click", [] { ClickTab(1); }}, {"OK", [] { ClickButton(IDOK); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Both cases share one test, so what the first left in the script has to go.
    S() = Script{};
    Log().clear();
    // One refusal is enough: the Cancel that follows sends PSN_QUERYCANCEL and PSN_RESET but no
    // PSN_KILLACTIVE, as the expected log shows.
    S().refuseKill["A"] = 1;
    HWND current = nullptr;
    int tab_sel = -1;
    Steps({c.act, [&] {
             current = Current();
             tab_sel = static_cast<int>(SendMessageW(
                 reinterpret_cast<HWND>(SendMessageW(Sheet(), PSM_GETTABCONTROL, 0, 0)),
                 TCM_GETCURSEL, 0, 0));
             Log().push_back("--cancel");
             ClickButton(IDCANCEL);
           }});
    EXPECT_EQ(RunThree(), 0);
    EXPECT_EQ(current, Page("A"));
    EXPECT_EQ(tab_sel, 0) << "the tab goes back to the page that stayed";
    EXPECT_EQ(Without(Take(), "cb:"), (Strings{"A:INIT", "A:SETACTIVE", "A:KILLACTIVE", "--cancel",
                                               "A:QUERYCANCEL", "A:RESET 0"}));
  }
}

// PSN_QUERYCANCEL goes to the current page alone, here B twice, while PSN_RESET goes to each
// created page in order. C was not created and hears nothing.
TEST_F(PshTest, CancelResetsEveryCreatedPageAndNoOther) {
  bool open_after_refusal = false;
  S().refuseCancel["B"] = 1;
  Steps({[] { ClickTab(1); },
         [] { ClickButton(IDCANCEL); },  // B refuses once
         [&] {
           open_after_refusal = IsWindowVisible(Sheet()) != FALSE;
           VxpSendKey(VK_ESCAPE, 0);  // the keyboard's Cancel
         }});
  EXPECT_EQ(RunThree(), 0);
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(Without(Take(), "cb:"),
            (Strings{"A:INIT", "A:SETACTIVE", "A:KILLACTIVE", "B:INIT", "B:SETACTIVE",
                     "B:QUERYCANCEL", "B:QUERYCANCEL", "A:RESET 0", "B:RESET 0"}));
}

// Closing asks PSN_QUERYCANCEL just as Cancel does, but PSN_RESET then carries 1 where the Cancel
// button gives 0.
TEST_F(PshTest, CloseBoxResetsWithTrue) {
  Steps({[] { PostMessageW(Sheet(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(RunThree(), 0);
  EXPECT_EQ(Without(Take(), "cb:"),
            (Strings{"A:INIT", "A:SETACTIVE", "A:QUERYCANCEL", "A:RESET 1"}));
}

// A is current and B refuses, so the two answers can be told apart: PSNRET_INVALID brings B
// forward, with a PSN_SETACTIVE, and PSNRET_INVALID_NOCHANGEPAGE leaves A showing.
TEST_F(PshTest, InvalidApplyAnswersKeepTheSheetOpen) {
  struct Case {
    LRESULT answer;
    const char* current;  // the page shown after the refused OK
    Strings afterOk;
  } cases[] = {
      {PSNRET_INVALID, "B", {"A:KILLACTIVE", "A:APPLY 1", "B:APPLY 1", "B:SETACTIVE"}},
      {PSNRET_INVALID_NOCHANGEPAGE, "A", {"A:KILLACTIVE", "A:APPLY 1", "B:APPLY 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    S() = Script{};
    Log().clear();
    // A single answer: the first OK uses it up, and the second finds an empty queue, gets 0 and
    // applies.
    S().applyAnswers["B"] = {c.answer};
    HWND current = nullptr;
    bool open = false;
    // Visiting B and coming back creates it; a page that was not created would not be asked to
    // apply and so could not refuse.
    Steps({[] { ClickTab(1); }, [] { ClickTab(0); },
           [] {
             // Drops the lines logged by the tab clicks, so the expected log starts at the first
             // OK.
             Take();
             ClickButton(IDOK);
           },
           [&] {
             current = Current();
             open = IsWindowVisible(Sheet()) != FALSE;
             Log().push_back("--ok");
             ClickButton(IDOK);
           }});
    EXPECT_EQ(RunThree(), 1) << "the second OK applies";
    EXPECT_TRUE(open);
    EXPECT_EQ(current, Page(c.current));
    // The second OK adds the same tail in both cases, except that PSN_KILLACTIVE goes to the page
    // that was left current: "B:KILLACTIVE" in the first case, "A:KILLACTIVE" in the second.
    Strings expect = c.afterOk;
    for (const std::string& e : {std::string("--ok"), std::string(c.current) + ":KILLACTIVE",
                                 std::string("A:APPLY 1"), std::string("B:APPLY 1")})
      expect.push_back(e);
    EXPECT_EQ(Without(Take(), "cb:"), expect);
  }
}

// A completed apply makes the result 1 even if Cancel follows. A restart or reboot request counts
// when the sheet ends with OK and is dropped by Cancel, and a reboot is not downgraded by a later
// restart request.
TEST_F(PshTest, ResultTellsWhetherAnApplyCompletedAndWhatTheSystemNeeds) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
    INT_PTR result;
  } cases[] = {
      {"OK", {[] { ClickButton(IDOK); }}, 1},
      {"Cancel", {[] { ClickButton(IDCANCEL); }}, 0},
      {"Apply then Cancel",
       {[] { SendMessageW(Sheet(), PSM_CHANGED, reinterpret_cast<WPARAM>(Page("A")), 0); },
        [] { ClickButton(IDC_PSHEET_APPLY); }, [] { ClickButton(IDCANCEL); }},
       1},
      {"refused apply then Cancel",
       {[] { S().applyAnswers["A"] = {PSNRET_INVALID_NOCHANGEPAGE}; },
        [] { ClickButton(IDOK); }, [] { ClickButton(IDCANCEL); }},
       0},
      {"restart then OK",
       {[] { SendMessageW(Sheet(), PSM_RESTARTWINDOWS, 0, 0); }, [] { ClickButton(IDOK); }},
       ID_PSRESTARTWINDOWS},
      {"reboot then OK",
       {[] { SendMessageW(Sheet(), PSM_REBOOTSYSTEM, 0, 0); },
        [] { SendMessageW(Sheet(), PSM_RESTARTWINDOWS, 0, 0); }, [] { ClickButton(IDOK); }},
       ID_PSREBOOTSYSTEM},
      {"restart then Cancel",
       {[] { SendMessageW(Sheet(), PSM_RESTARTWINDOWS, 0, 0); }, [] { ClickButton(IDCANCEL); }},
       0},
      {"Enter is OK", {[] { VxpSendKey(VK_RETURN, 0); }}, 1},
      {"PSM_PRESSBUTTON", {[] { SendMessageW(Sheet(), PSM_PRESSBUTTON, PSBTN_OK, 0); }}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S() = Script{};
    Log().clear();
    for (const auto& s : c.steps) S().steps.push_back(s);
    EXPECT_EQ(RunThree(), c.result);
    Strings log = Take();
    // When the steps run out, the hook cancels the sheet, and the resulting 0 would look right for
    // the cases that expect 0. The marker exposes that.
    EXPECT_EQ(std::count(log.begin(), log.end(), "idle:exhausted"), 0);
  }
}

TEST_F(PshTest, BadSizesFailCleanly) {
  PROPSHEETPAGEW small = Record(0, 101);
  // An empty size, one byte less than the first version's record, and 65537, which is refused as
  // too large.
  for (DWORD size : {0u, PROPSHEETPAGEW_V1_SIZE - 1, 0x10001u}) {
    small.dwSize = size;
    // Cleared first, so an error code left by an earlier call can't pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
  }
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  PROPSHEETPAGEW missing = Record(0, 999);
  EXPECT_EQ(CreatePropertySheetPageW(&missing), nullptr) << "no such template";
  PROPSHEETPAGEW cut = Record(0, 300);
  SetLastError(0);
  EXPECT_EQ(CreatePropertySheetPageW(&cut), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "read within its resource";
  EXPECT_TRUE(Take().empty()) << "no callback for a page that was never made";

  // The first version's record: the fields after it read as zero.
  struct {
    PROPSHEETPAGEW p;
    BYTE junk[32];
  } v1{};
  v1.p = Record(0, 101);
  v1.p.dwSize = PROPSHEETPAGEW_V1_SIZE;
  // This field lies beyond the size the record declares, so the page must not see the string.
  v1.p.pszHeaderTitle = u"junk";
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&v1.p);
  ASSERT_NE(page, nullptr);
  std::vector<HPROPSHEETPAGE> pages{page};
  PROPSHEETHEADERW h = Header(pages);
  for (DWORD size : {0u, PROPSHEETHEADERW_V1_SIZE - 1}) {
    h.dwSize = size;
    SetLastError(0);
    EXPECT_EQ(PropertySheetW(&h), -1) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  // The refused calls above did not consume the page, so the same handle can still go into this
  // run.
  h.dwSize = PROPSHEETHEADERW_V1_SIZE;  // the first version runs
  // Starts non-null, so that the null expected below proves the step ran and read the field.
  const WCHAR* header_title = u"x";
  Steps({[&] {
    header_title = reinterpret_cast<PROPSHEETPAGEW*>(S().initParam["A"])->pszHeaderTitle;
    ClickButton(IDOK);
  }});
  EXPECT_EQ(PropertySheetW(&h), 1);
  EXPECT_EQ(header_title, nullptr) << "fields past the record's size read as zero";

  // A record array with one bad size fails whole, and the pages made before it go.
  PROPSHEETPAGEW records[2] = {Record(0, 101), Record(1, 102)};
  // Far below the first version's size, so the second record is refused after the first page has
  // been made.
  records[1].dwSize = 8;
  PROPSHEETHEADERW ha{};
  ha.dwSize = sizeof ha;
  ha.dwFlags = PSH_PROPSHEETPAGE;
  ha.nPages = 2;
  ha.ppsp = records;
  // With the callback on, the log shows page A being created and then released when the call
  // fails.
  records[0].dwFlags = PSP_USECALLBACK;
  Take();
  EXPECT_EQ(PropertySheetW(&ha), -1);
  EXPECT_EQ(Take(), (Strings{"cb:A:ADDREF", "cb:A:RELEASE"}));
  ha.nPages = 0;
  EXPECT_EQ(PropertySheetW(&ha), -1);
  // The array still holds two records, so the count has to be refused before the records are
  // walked.
  ha.nPages = 101;
  EXPECT_EQ(PropertySheetW(&ha), -1);
  // Handles that are no pages.
  int dummy = 0;
  // The address is readable memory, but CreatePropertySheetPageW never returned it, so both calls
  // must turn it down.
  HPROPSHEETPAGE forged[1] = {reinterpret_cast<HPROPSHEETPAGE>(&dummy)};
  PROPSHEETHEADERW hf{};
  hf.dwSize = sizeof hf;
  hf.nPages = 1;
  hf.phpage = forged;
  EXPECT_EQ(PropertySheetW(&hf), -1);
  EXPECT_FALSE(DestroyPropertySheetPage(forged[0]));
}

TEST_F(PshTest, PageCallbacksComeInTheirOrder) {
  UINT refs = 0;
  auto made = [&](int i, WORD dlg) {
    PROPSHEETPAGEW p = Record(i, dlg, PSP_USECALLBACK | PSP_USEREFPARENT);
    // With PSP_USEREFPARENT each page adds one to refs when it is made and takes it off when it is
    // released, so refs counts the live pages.
    p.pcRefParent = &refs;
    return CreatePropertySheetPageW(&p);
  };
  std::vector<HPROPSHEETPAGE> pages{made(0, 101), made(1, 102), made(2, 103)};
  EXPECT_EQ(refs, 3u);
  // Shows that a page's window is destroyed before its PSPCB_RELEASE arrives.
  S().logDestroy = true;
  S().createAnswer["B"] = 0;  // B refuses to be made: the sheet stays on A
  Steps({[] {
           Log().push_back("--tab B");
           ClickTab(1);
         },
         [] { ClickButton(IDOK); }});
  PROPSHEETHEADERW h = Header(pages);
  EXPECT_EQ(PropertySheetW(&h), 1);
  // After B refuses PSPCB_CREATE, A stays current without a second PSN_SETACTIVE. B and C never
  // had windows, yet both are released with the sheet.
  EXPECT_EQ(Take(), (Strings{"cb:A:ADDREF", "cb:B:ADDREF", "cb:C:ADDREF", "cb:A:CREATE", "A:INIT",
                             "A:SETACTIVE", "--tab B", "A:KILLACTIVE", "cb:B:CREATE",
                             "A:KILLACTIVE", "A:APPLY 1", "A:DESTROY", "cb:A:RELEASE",
                             "cb:B:RELEASE", "cb:C:RELEASE"}));
  EXPECT_EQ(refs, 0u) << "every page let its parent count go";

  // A page no sheet took goes with DestroyPropertySheetPage, once.
  HPROPSHEETPAGE alone = made(3, 101);
  EXPECT_EQ(refs, 1u);
  EXPECT_TRUE(DestroyPropertySheetPage(alone));
  // The second call must fail without touching the count: refs is unsigned, and another decrement
  // from 0 would wrap to its largest value.
  EXPECT_FALSE(DestroyPropertySheetPage(alone));
  EXPECT_EQ(refs, 0u);
  EXPECT_EQ(Take(), (Strings{"cb:D:ADDREF", "cb:D:RELEASE"}));

  // No page lets itself be made: the sheet fails.
  std::vector<HPROPSHEETPAGE> refusing{made(0, 101)};
  // The sheet's one page refuses, so there is nothing to show and the call returns -1. It still
  // releases the page, which brings refs back to 0.
  S().createAnswer["A"] = 0;
  PROPSHEETHEADERW hr = Header(refusing);
  EXPECT_EQ(PropertySheetW(&hr), -1);
  EXPECT_EQ(refs, 0u);
}

TEST_F(PshTest, InitDialogGetsTheRecordCopyWithTheCallersExtraBytes) {
  struct Extended {
    PROPSHEETPAGEW p;
    char tail[8];
  } ext{};
  ext.p = Record(0, 101);
  // Declaring the larger size makes the tail part of the record, so it is copied along with the
  // known fields.
  ext.p.dwSize = sizeof ext;
  // Seven letters and the terminator fill the 8 bytes exactly, so the tail can be read back as a
  // string.
  std::memcpy(ext.tail, "tailbit", 8);
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&ext.p);
  ASSERT_NE(page, nullptr);
  std::memcpy(ext.tail, "changed", 8);  // the page holds its own copy
  std::string seen;
  LPARAM param = 0;
  Steps({[&] {
    // p is the first member, so the address of the page's record is also that of the whole
    // Extended copy.
    auto* copy = reinterpret_cast<Extended*>(S().initParam["A"]);
    seen = copy->tail;
    param = copy->p.lParam;
    ClickButton(IDCANCEL);
  }});
  std::vector<HPROPSHEETPAGE> pages{page};
  PROPSHEETHEADERW h = Header(pages);
  EXPECT_EQ(PropertySheetW(&h), 0);
  // Compares addresses without reading through the stored one, because the sheet and its copy are
  // gone by now.
  EXPECT_NE(S().initParam["A"], reinterpret_cast<LPARAM>(&ext.p));
  EXPECT_EQ(seen, "tailbit");
  EXPECT_EQ(param, 0);
}

// A template in memory, without a font: caption "Memory", no controls.
std::vector<WORD> MemoryTemplate() {
  // DLGTEMPLATE is packed to 18 bytes, which is nine WORDs; the variable-length parts follow right
  // behind it.
  std::vector<WORD> t(9, 0);
  // The item count is 0 and the size 150 by 90 dialog units. DS_SETFONT is not set, so no font
  // data may follow the caption.
  DLGTEMPLATE head{WS_POPUP | WS_CAPTION, 0, 0, 0, 0, 150, 90};
  std::memcpy(t.data(), &head, sizeof head);
  // One zero WORD in place of a name means no menu; the next one means the default dialog class.
  t.push_back(0);  // menu
  t.push_back(0);  // class
  for (char16_t c : std::u16string(u"Memory")) t.push_back(c);
  t.push_back(0);
  return t;
}

// The buffer starts zeroed, so a request that fails yields an empty string instead of stray
// characters. cchTextMax includes the terminator.
std::u16string TabText(HWND tab, int i) {
  WCHAR text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(PshTest, PagesFromMemoryTemplatesAndTitlesFromStrings) {
  std::vector<WORD> memory = MemoryTemplate();
  // The template id 0 is a filler: with PSP_DLGINDIRECT the template comes from pResource, which
  // shares a union with pszTemplate and overwrites it on the next line.
  PROPSHEETPAGEW p = Record(1, 0, PSP_DLGINDIRECT);
  p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(memory.data());
  HPROPSHEETPAGE from_memory = CreatePropertySheetPageW(&p);
  ASSERT_NE(from_memory, nullptr) << GetLastError();
  std::fill(memory.begin(), memory.end(), 0);  // the page keeps its own copy
  PROPSHEETPAGEW titled = Record(0, 101, PSP_USETITLE);
  // Resource string 2, "Second", takes the place of the dialog's own caption "General" on the tab.
  // The memory page sets no title, so its tab shows the template's caption.
  titled.pszTitle = MAKEINTRESOURCEW(2);
  std::vector<HPROPSHEETPAGE> pages{CreatePropertySheetPageW(&titled), from_memory};
  // A modeless sheet returns its window at once, so this test sends its messages directly and
  // needs no steps.
  PROPSHEETHEADERW h = Header(pages, PSH_MODELESS);
  auto sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(GetDlgCtrlID(tab), IDC_PSHEET_TAB);
  EXPECT_EQ(TabText(tab, 0), u"Second");
  EXPECT_EQ(TabText(tab, 1), u"Memory");
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
  HWND page = Current();
  EXPECT_EQ(page, Page("B"));
  EXPECT_EQ(GetParent(page), sheet);
  EXPECT_TRUE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD);
  // The memory template asks for a captioned popup, so the sheet must have changed the style to
  // turn it into a child without a caption.
  EXPECT_FALSE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CAPTION);
  EXPECT_FALSE(IsWindowVisible(Page("A"))) << "only the current page shows";
  EXPECT_TRUE(IsWindowVisible(page));
  // The page fills the tab's display area.
  RECT tr{}, pr{};
  GetWindowRect(tab, &tr);
  GetWindowRect(page, &pr);
  EXPECT_GT(pr.top, tr.top);
  EXPECT_LT(pr.bottom, tr.bottom);
  EXPECT_GT(pr.left, tr.left);
  EXPECT_LT(pr.right, tr.right);
  // The sheet's keyboard through PSM_ISDIALOGMESSAGE: Escape cancels a modeless sheet.
  VxpSendKey(VK_ESCAPE, 0);
  MSG m;
  // PSM_ISDIALOGMESSAGE answers nonzero for a message it has consumed. Dispatching such a message
  // as well would handle the key twice.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!SendMessageW(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m))) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  // A modeless sheet that has ended keeps its window but reports no current page. That is the
  // caller's cue to read the result, 0 after a cancel, and destroy the sheet itself.
  EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
  EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), 0);
  EXPECT_EQ(Without(Take(), "cb:"),
            (Strings{"A:INIT", "A:SETACTIVE", "A:KILLACTIVE", "B:INIT", "B:SETACTIVE",
                     "B:QUERYCANCEL", "A:RESET 0", "B:RESET 0"}));
  DestroyWindow(sheet);
}

TEST_F(PshTest, TabKeyMovesFromThePageToTheSheetsControls) {
  HWND focus_start = nullptr, edit = nullptr, after_back = nullptr;
  int after_tab = 0;
  // Each key is sent in one step and the focus read in the next, once the sheet's loop has handled
  // the key. Page A has a single tab stop, so one Tab leaves the page and Shift+Tab comes back to
  // it.
  Steps({[&] {
           focus_start = GetFocus();
           edit = GetDlgItem(Page("A"), 1001);
           VxpSendKey(VK_TAB, 0);
         },
         [&] {
           after_tab = GetDlgCtrlID(GetFocus());
           VxpSendKey(VK_TAB, VXP_KEY_SHIFT);
         },
         [&] {
           after_back = GetFocus();
           ClickButton(IDCANCEL);
         }});
  EXPECT_EQ(RunThree(), 0);
  EXPECT_EQ(focus_start, edit) << "the start page's first tab stop";
  EXPECT_EQ(after_tab, IDC_PSHEET_TAB);
  EXPECT_EQ(after_back, edit);
}

TEST_F(PshTest, HeaderChoosesCaptionStartPageButtonsAndOwner) {
  // Qualified because the fixture's own Make hides this one. The window's "owner:" log lines are
  // filtered out before the checks at the end.
  HWND owner = WinTest::Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 10, 10, 600, 500);
  std::vector<HPROPSHEETPAGE> pages{Make(0, 101), Make(1, 102, PSP_HASHELP)};
  // PSH_USEPSTARTPAGE makes the sheet look for its start page by title, here the caption of dialog
  // 102, instead of by index.
  PROPSHEETHEADERW h = Header(pages, PSH_PROPTITLE | PSH_NOAPPLYNOW | PSH_USEPSTARTPAGE);
  h.hwndParent = owner;
  // String 1 is "Printer", and PSH_PROPTITLE adds the word after it, giving "Printer Properties".
  h.pszCaption = MAKEINTRESOURCEW(1);
  h.pStartPage = u"Advanced";
  // One buffer holds two captions. The first has 18 characters and a terminator, so it ends well
  // before index 32, where the second is written.
  WCHAR caption[64] = {};
  bool owner_enabled = true, apply_visible = true, help_on_b = false, help_on_a = true;
  HWND current = nullptr;
  Steps({[&] {
           GetWindowTextW(Sheet(), caption, 64);
           owner_enabled = IsWindowEnabled(owner) != FALSE;
           apply_visible = IsWindowVisible(GetDlgItem(Sheet(), IDC_PSHEET_APPLY)) != FALSE;
           current = Current();
           help_on_b = Enabled(IDHELP);
           ClickButton(IDHELP);
         },
         [&] { ClickTab(0); },
         [&] {
           help_on_a = Enabled(IDHELP);
           SendMessageW(Sheet(), PSM_SETTITLEW, 0, reinterpret_cast<LPARAM>(u"Plain"));
           GetWindowTextW(Sheet(), caption + 32, 32);
           ClickButton(IDCANCEL);
         }});
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(std::u16string(caption), u"Printer Properties");
  EXPECT_EQ(std::u16string(caption + 32), u"Plain");
  EXPECT_FALSE(owner_enabled) << "the owner is disabled while the sheet runs";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(apply_visible);
  EXPECT_EQ(current, Page("B"));
  EXPECT_TRUE(help_on_b) << "a page with PSP_HASHELP brings the Help button";
  EXPECT_FALSE(help_on_a);
  Strings log = Without(Without(Take(), "cb:"), "owner:");
  EXPECT_EQ(std::count(log.begin(), log.end(), "B:HELP"), 1);
  EXPECT_EQ(log.front(), "B:INIT") << "the start page is the one named";
}

// At PSCB_PRECREATE there is no window yet and lparam points to the sheet's template; at
// PSCB_INITIALIZED the window exists. Other messages are ignored, and lparam is read as a template
// in the first case alone.
int SheetCallback(HWND window, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE) {
    auto* t = reinterpret_cast<DLGTEMPLATE*>(lparam);
    Log().push_back(std::string("sheet:PRECREATE ") + (window ? "window" : "null") +
                    ((t->style & DS_CONTEXTHELP) ? " contexthelp" : ""));
  } else if (message == PSCB_INITIALIZED) {
    Log().push_back(std::string("sheet:INITIALIZED ") + (IsWindow(window) ? "window" : "null"));
  }
  return 0;
}

TEST_F(PshTest, SheetCallbackSeesTheTemplateThenTheMadeSheet) {
  for (DWORD extra : {0u, PSH_NOCONTEXTHELP}) {
    Log().clear();
    std::vector<HPROPSHEETPAGE> pages{Make(0, 101)};
    PROPSHEETHEADERW h = Header(pages, PSH_USECALLBACK | extra);
    h.pfnCallback = SheetCallback;
    Steps({[] { ClickButton(IDCANCEL); }});
    EXPECT_EQ(PropertySheetW(&h), 0);
    // The start page is created and activated before PSCB_INITIALIZED. PSH_NOCONTEXTHELP takes
    // DS_CONTEXTHELP off the template, so the second pass expects the line without that word.
    EXPECT_EQ(Without(Take(), "cb:"),
              (Strings{std::string("sheet:PRECREATE null") + (extra ? "" : " contexthelp"),
                       "A:INIT", "A:SETACTIVE", "sheet:INITIALIZED window", "A:QUERYCANCEL",
                       "A:RESET 0"}));
  }
}

TEST_F(PshTest, ModelessSheetAnswersItsResultAfterItEnds) {
  std::vector<HPROPSHEETPAGE> pages{Make(0, 101), Make(1, 102), Make(2, 103)};
  PROPSHEETHEADERW h = Header(pages, PSH_MODELESS);
  auto sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  EXPECT_EQ(Current(), Page("A"));
  EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), -1) << "still running";
  // Index, handle and id conversions.
  EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(Page("A")), 0), 0);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0), reinterpret_cast<LRESULT>(Page("A")));
  // Asking for a window does not create the page; the answer stays 0 until the page is first
  // shown.
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), 0) << "B is not made yet";
  EXPECT_EQ(SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(pages[2])), 2);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOPAGE, 1, 0), reinterpret_cast<LRESULT>(pages[1]));
  EXPECT_EQ(SendMessageW(sheet, PSM_IDTOINDEX, 0, 103), 2);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOID, 1, 0), 102);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOPAGE, 7, 0), 0);
  // Selection by id and by index.
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSELID, 0, 103));
  EXPECT_EQ(Current(), Page("C"));
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
  EXPECT_EQ(Current(), Page("B"));
  EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 9, 0));
  // Pages come and go.
  HPROPSHEETPAGE d = Make(3, 101, PSP_USECALLBACK);
  // Inserting at 0 shifts A, B and C to 1, 2 and 3. B stays the current page, so the tab selection
  // moves from 1 to 2.
  EXPECT_TRUE(SendMessageW(sheet, PSM_INSERTPAGE, 0, reinterpret_cast<LPARAM>(d)));
  EXPECT_EQ(SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(d)), 0);
  EXPECT_EQ(Current(), Page("B"));
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  Take();
  // The page is named by its handle here, whereas the later removal passes a null handle and goes
  // by index. With D gone the order is A, B, C again, so index 1 is B.
  SendMessageW(sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(d));
  EXPECT_EQ(Take(), (Strings{"cb:D:RELEASE"}));
  SendMessageW(sheet, PSM_REMOVEPAGE, 1, 0);  // B, the current page: C takes its place
  EXPECT_EQ(Current(), Page("C"));
  EXPECT_FALSE(IsWindow(Page("B")));
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
  Take();
  // PageProc returns FALSE for this message, so no page stops the query and the sheet answers 0.
  EXPECT_EQ(SendMessageW(sheet, PSM_QUERYSIBLINGS, 1, 2), 0);
  SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
  WCHAR ok[16] = {};
  GetWindowTextW(GetDlgItem(sheet, IDOK), ok, 16);
  EXPECT_EQ(std::u16string(ok), u"Close");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDCANCEL)));
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  // B was removed, so OK reaches the two created pages that are left: the current page C is asked
  // to give way, then A and C apply.
  EXPECT_EQ(Take(), (Strings{"C:KILLACTIVE", "A:APPLY 1", "C:APPLY 1"}));
  EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0) << "the sheet has ended";
  EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), 1);
  EXPECT_TRUE(DestroyWindow(sheet));
  // Pages handed to a sheet belong to it. Destroying the sheet released them, so the old handle is
  // refused.
  EXPECT_FALSE(DestroyPropertySheetPage(pages[0])) << "the sheet released its pages";
}

TEST_F(PshTest, PageDestroyingItsModelessSheetMidApplyEndsItCleanly) {
  std::vector<HPROPSHEETPAGE> pages{Make(0, 101, PSP_USECALLBACK), Make(1, 102)};
  PROPSHEETHEADERW h = Header(pages, PSH_MODELESS);
  auto sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  // Shows B so that both pages are created; otherwise B's absence from the apply would prove
  // nothing.
  SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
  Take();
  S().destroyOnApply = true;
  // A is told to apply first and destroys the sheet from inside this call, so the sheet must
  // notice that its window is gone before it goes on to B.
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_EQ(Take(), (Strings{"B:KILLACTIVE", "A:APPLY 1", "cb:A:RELEASE"}))
      << "B is not told after its sheet went";
  // B has no callback to log its release, so the refused handle is the evidence that the sheet let
  // it go.
  EXPECT_FALSE(DestroyPropertySheetPage(pages[1]));
}

TEST_F(PshTest, TwoPageSheetRendersAsItsGoldenImage) {
  std::string png;
  HWND tab_page = nullptr;
  // The picture has to be taken from a step, because the modal sheet's window exists only while
  // PropertySheetW runs.
  Steps({[&] {
    std::u16string path = u"C:\\psh_two_pages.png";
    EXPECT_TRUE(VxpRenderWindow(Sheet(), path.c_str())) << GetLastError();
    png = machine_.Map(path.c_str());
    tab_page = Current();
    ClickButton(IDCANCEL);
  }});
  std::vector<HPROPSHEETPAGE> pages{Make(0, 101), Make(1, 102)};
  PROPSHEETHEADERW h = Header(pages, PSH_PROPTITLE);
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(tab_page, Page("A"));
  // Still empty if the step never ran, which is reported here before the image comparison.
  EXPECT_FALSE(png.empty());
  CheckGoldenPng(png, "psh_two_pages");
}

}  // namespace
