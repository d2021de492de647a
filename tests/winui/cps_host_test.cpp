// The common property-sheet host as a caller meets it: loaded from the machine's system
// folder, it calls the sheet callbacks through their reasons (INIT, the header, DESTROY with
// children first, SET_RESULT up the parents), runs one sheet of every group's pages, answers
// by how the sheet ended, and refuses bad handles given to pfnComPropSheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/winui/cps_fixture.h"
#include "tests/winui/win_fixture.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"

namespace {

using Lines = std::vector<std::string>;
using cps_test::LoadedHost;
using cps_test::SheetScript;

// Every page procedure, page callback and sheet callback writes here, so one list holds the order
// of events across all groups. Tests compare it line by line. SetUp empties it, and a test that
// runs several sheets must clear it between them.
Lines g_log;
void Log(const std::string& s) { g_log.push_back(s); }

// Stored in UserData at INIT. Later reasons log "ud=1" only when the host hands the same value
// back to the same callback.
constexpr ULONG_PTR kUserData = 0x5150;

struct Plan;
// What a page's lParam points to. It leads from a page back to its plan, so one dialog procedure
// and one page callback can serve the pages of all plans.
struct PageTag {
  Plan* plan;
  int number;
};

// What one test callback does; handed to it as its lParam. The callbacks fill in the
// handles they got.
struct Plan {
  std::string name;
  HMODULE module = nullptr;          // the pages' templates
  int pages = 1;
  // Returned from INIT. Anything below 1 refuses: the tests use -1 for the top callback and 0 for
  // a child.
  LONG init_answer = 1;
  Plan* child = nullptr;             // added at INIT (CPSFUNC_ADD_PFNPROPSHEETUIW)
  LONG set_result_answer = 1;
  LONG_PTR bump = 0;                 // added to SETRESULT_INFO::Result for the parents
  LONG_PTR destroy_result = -1;      // >= 0: CPSFUNC_SET_RESULT(0, it) at DESTROY
  int start_page = -1;               // CPSFUNC_SET_HSTARTPAGE at INIT
  const char16_t* rename_first = nullptr;  // CPSFUNC_SET_PSUIPAGE_TITLEW at INIT
  std::function<void(PROPSHEETUI_INFO*)> at_init;  // more calls at INIT

  // INIT takes one entry per page, so pages must not exceed 2.
  PageTag tags[2] = {{this, 1}, {this, 2}};
  HANDLE group = nullptr;
  // Stays 0 when the child refuses INIT.
  LONG_PTR child_handle = 0;
  // Filled in page order, so index 0 is the page logged as "page1".
  std::vector<LONG_PTR> page_handles;
  // What CPSFUNC_SET_RESULT answered at DESTROY: the number of callbacks that heard the result. It
  // is 1 for a lone group and 2 when a child's result also reaches its parent.
  LONG_PTR destroy_called = 0;
  PROPSHEETUI_INFO_HEADER header{};  // as the host handed it
};

// Finds its tag in the page record that WM_INITDIALOG brings, and keeps it in DWLP_USER for later
// messages, whose lParam means something else.
INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  auto* tag = reinterpret_cast<PageTag*>(GetWindowLongPtrW(page, DWLP_USER));
  if (message == WM_INITDIALOG) {
    tag = reinterpret_cast<PageTag*>(reinterpret_cast<PROPSHEETPAGEW*>(lparam)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(tag));
  }
  // A dialog gets some messages before WM_INITDIALOG. No tag is stored by then, so they must be
  // left to the default handling.
  if (!tag) return FALSE;
  std::string name = tag->plan->name + ".page" + std::to_string(tag->number);
  if (message == WM_INITDIALOG) {
    Log(name + " INITDIALOG");
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<PSHNOTIFY*>(lparam);
  switch (n->hdr.code) {
    case PSN_SETACTIVE: Log(name + " SETACTIVE"); break;
    case PSN_KILLACTIVE: Log(name + " KILLACTIVE"); break;
    // lParam of PSN_APPLY is nonzero when the sheet is closing with OK and zero for the Apply
    // button.
    case PSN_APPLY: Log(name + " APPLY ok=" + std::to_string(n->lParam ? 1 : 0)); break;
    case PSN_RESET: Log(name + " RESET"); break;
    default: return FALSE;
  }
  // A dialog procedure answers a notification through DWLP_MSGRESULT, and the host reads it only
  // if TRUE is returned. Zero accepts activation, lets the page lose it, and reports the apply as
  // successful.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  return TRUE;
}

// Reads the tag from the page record and not from a window, so the release of a page that was
// never shown is logged too.
UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_RELEASE) {
    auto* tag = reinterpret_cast<PageTag*>(page->lParam);
    Log(tag->plan->name + ".page" + std::to_string(tag->number) + " RELEASE");
  }
  // For PSPCB_CREATE a nonzero answer lets the page be created; 0 would keep it out of the sheet.
  // The answer to PSPCB_RELEASE is ignored.
  return 1;
}

// The one sheet callback behind every plan, child or root. It finds its plan through lParamInit,
// because lparam changes meaning with the reason: the plan again at INIT, then the header, the
// result record, or whether the sheet ended with OK.
LONG Callback(PROPSHEETUI_INFO* info, LPARAM lparam) {
  auto* p = reinterpret_cast<Plan*>(info->lParamInit);
  const std::string ud = info->UserData == kUserData ? " ud=1" : " ud=0";
  auto com = [info](UINT f, LPARAM a, LPARAM b) {
    return info->pfnComPropSheet(info->hComPropSheet, f, a, b);
  };
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      EXPECT_EQ(lparam, info->lParamInit);
      EXPECT_EQ(info->cbSize, sizeof(PROPSHEETUI_INFO));
      EXPECT_EQ(info->Version, PROPSHEETUI_INFO_VERSION);
      Log(p->name + " INIT");
      p->group = info->hComPropSheet;
      // Set before any page or child is added. A child may send a result during its own INIT, and
      // this callback then hears SET_RESULT while still inside INIT, already expecting its
      // UserData.
      info->UserData = kUserData;
      for (int i = 0; i < p->pages; ++i) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        // Without this flag the host would ignore pfnCallback and no RELEASE line would be logged.
        page.dwFlags = PSP_USECALLBACK;
        page.hInstance = p->module;
        page.pszTemplate = MAKEINTRESOURCEW(1);
        page.pfnDlgProc = &PageProc;
        page.pfnCallback = &PageCallback;
        page.lParam = reinterpret_cast<LPARAM>(&p->tags[i]);
        p->page_handles.push_back(com(CPSFUNC_ADD_PROPSHEETPAGEW,
                                      reinterpret_cast<LPARAM>(&page), 0));
        EXPECT_NE(p->page_handles.back(), 0);
      }
      // The child's INIT runs inside this call, so "child INIT" is logged before the call returns,
      // and child_handle is still 0 during it.
      if (p->child)
        p->child_handle = com(CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(&Callback),
                              reinterpret_cast<LPARAM>(p->child));
      // Must follow the page loop, as start_page indexes the handles collected there.
      if (p->start_page >= 0) {
        EXPECT_EQ(com(CPSFUNC_SET_HSTARTPAGE, p->page_handles[p->start_page], 0), 1);
      }
      if (p->rename_first) {
        EXPECT_EQ(com(CPSFUNC_SET_PSUIPAGE_TITLEW, p->page_handles[0],
                      reinterpret_cast<LPARAM>(p->rename_first)),
                  1);
      }
      // Runs last, so a test's extra calls can use the page and child handles gathered above.
      if (p->at_init) p->at_init(info);
      return p->init_answer;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      // Copied before the title is filled in, so tests see the header exactly as it arrived.
      p->header = *h;
      Log(p->name + " HEADER" + ud);
      h->pTitle = const_cast<LPWSTR>(u"Test Sheet");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<SETRESULT_INFO*>(lparam);
      EXPECT_EQ(r->cbSize, sizeof(SETRESULT_INFO));
      // Names the target from this plan's point of view. A handle that is neither its group, one
      // of its pages nor its direct child stays "other", as a child's page does for the root.
      std::string from = r->hSetResult == p->group ? "group" : "other";
      for (LONG_PTR h : p->page_handles)
        if (reinterpret_cast<HANDLE>(h) == r->hSetResult) from = "page";
      if (p->child_handle && reinterpret_cast<HANDLE>(p->child_handle) == r->hSetResult)
        from = "child";
      Log(p->name + " SET_RESULT result=" + std::to_string(r->Result) + " from=" + from + ud);
      // Keeps the result for this group before the bump is added, so the bump is seen only by the
      // parents. With Result 5 and bump 10, the child stores 5 and the root is handed 15. What the
      // top group stores becomes the caller's result word.
      info->Result = static_cast<ULONG_PTR>(r->Result);
      r->Result += p->bump;
      return p->set_result_answer;
    }
    case PROPSHEETUI_REASON_DESTROY:
      Log(p->name + " DESTROY ok=" + std::to_string(lparam ? 1 : 0) + ud);
      // Target 0 means the calling group itself. The call comes back into this function with
      // SET_RESULT before it returns, so that line follows the DESTROY line in the log.
      if (p->destroy_result >= 0) p->destroy_called = com(CPSFUNC_SET_RESULT, 0, p->destroy_result);
      return 1;
    // An unexpected reason leaves a line in the log, which makes the exact comparisons fail.
    default: Log(p->name + " reason " + std::to_string(info->Reason)); return 1;
  }
}

class CpsHostTest : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    g_log.clear();
    ASSERT_NE(host_.entry(), nullptr) << "the machine has no sheet host";
    // Dialog 1 is the template that INIT names for each page, so both pages of a two-page plan
    // look alike. They are told apart by their tags.
    module_ = Module(u"pages.dll",
                     "VXPRES 1\n"
                     "DIALOG 1 0 0 200 100\n"
                     "  STYLE WS_CHILD\n"
                     "  CONTROL \"Changed\" 100 \"Button\" BS_AUTOCHECKBOX | WS_TABSTOP 10 10 100 12\n"
                     "END\n");
  }
  // module_ is still null if SetUp stopped at the missing host.
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    WinTest::TearDown();
  }
  Plan MakePlan(const char* name, int pages = 1) {
    Plan p;
    p.name = name;
    p.module = module_;
    p.pages = pages;
    return p;
  }
  // Returns only when the sheet has closed or was never opened. The plan's address travels as
  // lParamInit, so the plan, and any child it points to, must live until then.
  LONG Run(Plan& root, DWORD* result, HWND owner = nullptr) {
    return host_.entry()(owner, &Callback, reinterpret_cast<LPARAM>(&root), result);
  }

  // Loaded as the fixture is constructed, before SetUp, and freed after TearDown, so the host's
  // code stays mapped for the whole test body.
  LoadedHost host_;
  HMODULE module_ = nullptr;
};

// The whole life of a sheet ended with OK, in order; the top group's result word comes back.
TEST_F(CpsHostTest, ScriptedSheetRunsInitHeaderPagesApplyAndDestroy) {
  HWND owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, 0, 400, 300);
  Plan root = MakePlan("root");
  root.destroy_result = 1;  // as a printer library reports an applied sheet
  std::u16string caption;
  HWND parent = nullptr;
  // A marker no run produces, so a result word that was written can be told from one left alone.
  DWORD result = 77;
  LONG answer;
  {
    // The script must exist before Run, which blocks in the modal sheet, and its scope ends the
    // idle hook right after. GetParent gives the owner only for popup windows, hence the second
    // lookup through GW_OWNER.
    SheetScript script({[&](HWND sheet) {
                          caption = cps_test::WindowText(sheet);
                          parent = GetParent(sheet) ? GetParent(sheet) : GetWindow(sheet, GW_OWNER);
                        },
                        cps_test::PressOk()});
    answer = Run(root, &result, owner);
    EXPECT_FALSE(script.timed_out());
  }
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_EQ(result, 1u) << "the top group's Result after DESTROY";
  EXPECT_EQ(root.destroy_called, 1) << "SET_RESULT from the top group reaches only itself";
  // The page is released before its group hears DESTROY. The final SET_RESULT comes from the call
  // made inside DESTROY.
  EXPECT_EQ(g_log, (Lines{"root INIT", "root HEADER ud=1", "root.page1 INITDIALOG",
                          "root.page1 SETACTIVE", "root.page1 KILLACTIVE",
                          "root.page1 APPLY ok=1", "root.page1 RELEASE", "root DESTROY ok=1 ud=1",
                          "root SET_RESULT result=1 from=group ud=1"}));
  EXPECT_EQ(root.header.cbSize, sizeof(PROPSHEETUI_INFO_HEADER));
  EXPECT_EQ(root.header.Flags, PSUIHDRF_PROPTITLE) << "the documented default";
  EXPECT_EQ(root.header.hWndParent, owner);
  // PSUIHDRF_PROPTITLE, left set by the callback, adds "Properties" to the title it gave.
  EXPECT_EQ(caption, u"Test Sheet Properties");
  EXPECT_EQ(parent, owner);
}

// How the sheet ended decides the answer and DESTROY's lParam.
TEST_F(CpsHostTest, AnswerFollowsHowTheSheetEnded) {
  struct Case {
    const char* name;
    std::vector<SheetScript::Step> steps;
    LONG answer;
    BOOL ok;
  };
  // The restart and reboot messages only mark the sheet and do not close it, so those cases still
  // need the OK step after them.
  auto send = [](UINT m) { return [m](HWND sheet) { SendMessageW(sheet, m, 0, 0); }; };
  const Case kCases[] = {
      {"OK", {cps_test::PressOk()}, CPSUI_OK, TRUE},
      {"Cancel", {cps_test::PressCancel()}, CPSUI_CANCEL, FALSE},
      {"restart asked", {send(PSM_RESTARTWINDOWS), cps_test::PressOk()}, CPSUI_RESTARTWINDOWS,
       TRUE},
      {"reboot asked", {send(PSM_REBOOTSYSTEM), cps_test::PressOk()}, CPSUI_REBOOTSYSTEM, TRUE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    Plan root = MakePlan("root");
    DWORD result = 77;
    LONG answer;
    {
      SheetScript script(c.steps);
      answer = Run(root, &result);
      EXPECT_FALSE(script.timed_out());
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(result, 0u) << "nobody set a result";
    ASSERT_FALSE(g_log.empty());
    // DESTROY is the last line here because destroy_result stays at -1 and no SET_RESULT follows.
    EXPECT_EQ(g_log.back(), std::string("root DESTROY ok=") + (c.ok ? "1" : "0") + " ud=1");
  }
}

// A child's SET_RESULT runs up its parents (children are destroyed first, so at its DESTROY
// the parent still hears it) until a callback answers less than 1; each may change the result
// its parents see.
TEST_F(CpsHostTest, ChildSetResultReachesItsParents) {
  struct Case {
    LONG child_answer;
    LONG_PTR called;
    DWORD result;
    Lines tail;
  };
  // The child reports 5 and adds 10. If it answers 1, the root hears 15 and two callbacks were
  // called. If it answers 0, the walk stops after the child, which still counts as one, and the
  // root's result stays 0.
  const Case kCases[] = {
      {1, 2, 15,
       {"child DESTROY ok=1 ud=1", "child SET_RESULT result=5 from=group ud=1",
        "root SET_RESULT result=15 from=child ud=1", "root DESTROY ok=1 ud=1"}},
      {0, 1, 0,
       {"child DESTROY ok=1 ud=1", "child SET_RESULT result=5 from=group ud=1",
        "root DESTROY ok=1 ud=1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.child_answer);
    g_log.clear();
    Plan child = MakePlan("child");
    child.destroy_result = 5;
    child.bump = 10;
    child.set_result_answer = c.child_answer;
    // The root adds no page of its own; the child's page alone is enough for a sheet to open.
    Plan root = MakePlan("root", 0);
    root.child = &child;
    DWORD result = 77;
    LONG answer;
    {
      SheetScript script({cps_test::PressOk()});
      answer = Run(root, &result);
    }
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_NE(root.child_handle, 0);
    EXPECT_EQ(child.destroy_called, c.called);
    EXPECT_EQ(result, c.result);
    ASSERT_GE(g_log.size(), c.tail.size());
    EXPECT_EQ(Lines(g_log.end() - static_cast<long>(c.tail.size()), g_log.end()), c.tail);
    EXPECT_EQ(g_log[0], "root INIT");
    EXPECT_EQ(g_log[1], "child INIT");
  }
}

// SET_RESULT on a page names the page as hSetResult and starts at the page's group.
TEST_F(CpsHostTest, SetResultOnAPageStartsAtItsGroup) {
  Plan child = MakePlan("child");
  LONG_PTR called = 0;
  // Runs at the end of the child's INIT, when its page handle exists and the root is still waiting
  // inside its own INIT.
  child.at_init = [&](PROPSHEETUI_INFO* info) {
    called = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT,
                                   child.page_handles[0], 3);
  };
  Plan root = MakePlan("root", 0);
  root.child = &child;
  root.init_answer = 1;
  child.pages = 1;
  DWORD result = 0;
  {
    SheetScript script({cps_test::PressCancel()});
    Run(root, &result);
  }
  EXPECT_EQ(called, 2);
  EXPECT_EQ(Lines(g_log.begin(), g_log.begin() + 4),
            (Lines{"root INIT", "child INIT", "child SET_RESULT result=3 from=page ud=1",
                   "root SET_RESULT result=3 from=other ud=1"}));
  // Set during INIT and kept although the sheet was cancelled, since neither callback reports
  // another result at DESTROY.
  EXPECT_EQ(result, 3u);
}

// A callback refusing INIT: its pages are dropped (released, never shown) and it still gets
// DESTROY; the top callback refusing ends the call with an error and leaves the result word.
TEST_F(CpsHostTest, InitFailureDropsThePagesOfThatCallback) {
  {
    Plan root = MakePlan("root");
    root.init_answer = -1;
    DWORD result = 77;
    // No steps, but the hook still guards the test: should a sheet open, it is cancelled on the
    // 21st idle turn.
    SheetScript script({});
    EXPECT_LT(Run(root, &result), 0);
    EXPECT_EQ(script.ran(), 0u) << "no sheet";
    EXPECT_EQ(result, 77u);
    // No HEADER line, as a refusing top callback ends the call before the header is asked for.
    // UserData was set before the refusal, so DESTROY still sees it.
    EXPECT_EQ(g_log, (Lines{"root INIT", "root.page1 RELEASE", "root DESTROY ok=0 ud=1"}));
  }
  g_log.clear();
  {
    Plan child = MakePlan("child");
    child.init_answer = 0;
    Plan root = MakePlan("root");
    root.child = &child;
    LONG_PTR count = -1;
    // Runs after the child has refused, so the count shows whether the child's page is already
    // gone.
    root.at_init = [&](PROPSHEETUI_INFO* info) {
      count = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0);
    };
    DWORD result = 77;
    {
      SheetScript script({cps_test::PressOk()});
      EXPECT_EQ(Run(root, &result), CPSUI_OK);
    }
    EXPECT_EQ(root.child_handle, 0);
    EXPECT_EQ(count, 1) << "only the top callback's page is left";
    EXPECT_EQ(Lines(g_log.begin(), g_log.begin() + 5),
              (Lines{"root INIT", "child INIT", "child.page1 RELEASE", "child DESTROY ok=0 ud=1",
                     "root HEADER ud=1"}));
    for (const std::string& line : g_log)
      EXPECT_EQ(line.find("child.page1 INITDIALOG"), std::string::npos);
  }
}

// Without a page there is no sheet: the answer is CPSUI_CANCEL and DESTROY says not OK.
TEST_F(CpsHostTest, NoPageMeansNoSheet) {
  Plan root = MakePlan("root", 0);
  DWORD result = 77;
  SheetScript script({});
  EXPECT_EQ(Run(root, &result), CPSUI_CANCEL);
  EXPECT_EQ(script.ran(), 0u);
  // The header is asked for even though there is no page to show.
  EXPECT_EQ(g_log, (Lines{"root INIT", "root HEADER ud=1", "root DESTROY ok=0 ud=1"}));
  // Unlike a refused INIT, which leaves the word at 77, an accepted one without pages writes 0.
  EXPECT_EQ(result, 0u);
  EXPECT_LT(host_.entry()(nullptr, nullptr, 0, &result), 0) << "no callback";
}

// The start page, a page's new title, the page count and the page handles.
TEST_F(CpsHostTest, StartPageTitleAndPageList) {
  Plan root = MakePlan("root", 2);
  root.start_page = 1;
  root.rename_first = u"Renamed";
  LONG_PTR count = 0, listed = 0;
  // The third slot is a guard: the call below gives a count of 2, so 0x77 must survive.
  HANDLE list[3] = {nullptr, nullptr, reinterpret_cast<HANDLE>(0x77)};
  root.at_init = [&](PROPSHEETUI_INFO* info) {
    count = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0);
    listed = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_HPSUIPAGES,
                                   reinterpret_cast<LPARAM>(list), 2);
  };
  std::u16string tab_text;
  DWORD result = 0;
  {
    SheetScript script({[&](HWND sheet) {
                          auto tab = reinterpret_cast<HWND>(
                              SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
                          WCHAR text[64] = {};
                          TCITEMW item{};
                          item.mask = TCIF_TEXT;
                          item.pszText = text;
                          item.cchTextMax = 64;
                          // Tab 0 is the renamed first page, although the sheet opens on the
                          // second.
                          SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
                          tab_text = text;
                        },
                        cps_test::PressCancel()});
    EXPECT_EQ(Run(root, &result), CPSUI_CANCEL);
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(list[0], reinterpret_cast<HANDLE>(root.page_handles[0]));
  EXPECT_EQ(list[1], reinterpret_cast<HANDLE>(root.page_handles[1]));
  EXPECT_EQ(list[2], reinterpret_cast<HANDLE>(0x77)) << "written past the count given";
  EXPECT_EQ(g_log[2], "root.page2 INITDIALOG") << "the start page is created first";
  EXPECT_EQ(tab_text, u"Renamed");
}

// Handles given to pfnComPropSheet are checked: a bad, stale or foreign handle answers 0 (-1
// for SET_RESULT), never a crash; codes the host does not offer answer 0.
TEST_F(CpsHostTest, BadHandlesAreRefused) {
  Plan child = MakePlan("child", 0);
  Plan root = MakePlan("root", 2);
  root.child = &child;
  // Kept past the call to try the handles once they are stale. It points into the host library,
  // which host_ keeps loaded.
  PFNCOMPROPSHEET com = nullptr;
  struct Call {
    const char* name;
    HANDLE group;
    UINT function;
    LPARAM p1, p2;
    LONG_PTR expected;
  };
  std::vector<std::string> failures;
  root.at_init = [&](PROPSHEETUI_INFO* info) {
    com = info->pfnComPropSheet;
    HANDLE g = info->hComPropSheet;
    auto page = reinterpret_cast<HANDLE>(root.page_handles[0]);
    auto made_up = reinterpret_cast<HANDLE>(0x1234);
    // Has a valid size, so the ANSI page call is refused for its code and not for a malformed
    // record.
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    // Covers null and made-up handles as well as real ones of the wrong kind, such as a page used
    // as a group. SET_RESULT fails with -1, because its other answers count callbacks. The last
    // entry is a valid call and answers 1.
    const Call kCalls[] = {
        {"null group", nullptr, CPSFUNC_GET_PAGECOUNT, 0, 0, 0},
        {"made-up group", made_up, CPSFUNC_ADD_HPROPSHEETPAGE, 0x999, 0, 0},
        {"made-up group, set result", made_up, CPSFUNC_SET_RESULT, 0, 1, -1},
        {"a page as the group", page, CPSFUNC_GET_PAGECOUNT, 0, 0, 0},
        {"made-up start page", g, CPSFUNC_SET_HSTARTPAGE, 0x999, 0, 0},
        {"a group as the start page", g, CPSFUNC_SET_HSTARTPAGE,
         reinterpret_cast<LPARAM>(g), 0, 0},
        {"made-up result target", g, CPSFUNC_SET_RESULT, 0x999, 1, -1},
        {"deleting itself", g, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(g), 0, 0},
        {"deleting a made-up handle", g, CPSFUNC_DELETE_HCOMPROPSHEET, 0x999, 0, 0},
        {"title without text", g, CPSFUNC_SET_PSUIPAGE_TITLEW, reinterpret_cast<LPARAM>(page), 0,
         0},
        {"title of a made-up page", g, CPSFUNC_SET_PSUIPAGE_TITLEW, 0x999,
         reinterpret_cast<LPARAM>(u"x"), 0},
        {"null page record", g, CPSFUNC_ADD_PROPSHEETPAGEW, 0, 0, 0},
        {"null page handle", g, CPSFUNC_ADD_HPROPSHEETPAGE, 0, 0, 0},
        {"null callback", g, CPSFUNC_ADD_PFNPROPSHEETUIW, 0, 0, 0},
        {"null page list", g, CPSFUNC_GET_HPSUIPAGES, 0, 5, 0},
        {"ANSI page", g, CPSFUNC_ADD_PROPSHEETPAGEA, reinterpret_cast<LPARAM>(&record), 0, 0},
        {"ANSI callback", g, CPSFUNC_ADD_PFNPROPSHEETUIA, reinterpret_cast<LPARAM>(&Callback), 0,
         0},
        {"unknown code", g, 999, 0, 0, 0},
        {"apply of a made-up page", g, CPSFUNC_DO_APPLY_CPSUI, 0x999, 0, 0},
        {"apply of a page", g, CPSFUNC_DO_APPLY_CPSUI, reinterpret_cast<LPARAM>(page), 0, 1},
    };
    for (const Call& c : kCalls) {
      LONG_PTR got = com(c.group, c.function, c.p1, c.p2);
      // Collected by name and compared once at the end, so one run reports every wrong answer.
      if (got != c.expected) failures.push_back(std::string(c.name) + " -> " + std::to_string(got));
    }
    // A deleted child's handle is stale at once.
    auto gone = reinterpret_cast<HANDLE>(root.child_handle);
    EXPECT_NE(gone, nullptr);
    EXPECT_EQ(com(g, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(gone), 0), 1);
    EXPECT_EQ(com(gone, CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
    EXPECT_EQ(com(g, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(gone), 0), 0);
    // A deleted page leaves the count and cannot be the start page.
    EXPECT_EQ(com(g, CPSFUNC_DELETE_HCOMPROPSHEET, root.page_handles[1], 0), 1);
    // Two pages less the deleted one. It also shows that none of the refused calls above added a
    // page.
    EXPECT_EQ(com(g, CPSFUNC_GET_PAGECOUNT, 0, 0), 1);
    EXPECT_EQ(com(g, CPSFUNC_SET_HSTARTPAGE, root.page_handles[1], 0), 0);
  };
  DWORD result = 0;
  {
    SheetScript script({cps_test::PressCancel()});
    EXPECT_EQ(Run(root, &result), CPSUI_CANCEL);
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
  // Searched for in the whole log because the deletion happens during the root's INIT, far from
  // the final lines.
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "child DESTROY ok=0 ud=1"), g_log.end())
      << "a deleted group gets DESTROY";
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "root.page2 RELEASE"), g_log.end());
  // After the call every handle of it is stale.
  ASSERT_NE(com, nullptr);
  // root.group was saved at INIT and names a group that ended with the call.
  EXPECT_EQ(com(root.group, CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
  EXPECT_EQ(com(root.group, CPSFUNC_SET_RESULT, 0, 1), -1);
}

}  // namespace
