// The sub-dialog runner: the settings transaction around a modal page, a nested sheet and a
// settings-file dialog (commit on OK, everything back on cancel, the modules told), the sheet
// marked changed, the nested sheet's pages, the failures that show nothing, and the file
// commands carried out on the chosen file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_subdialog_testing.h"
#include "vxp/commctrl.h"
#include "vxp/commdlg.h"
#include "vxp/file.h"
#include "vxp/profile.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPresetPage = 1001;
constexpr uint16_t kBasicPage = 1002;
constexpr uint16_t kColorControl = 2013;
constexpr uint16_t kColorColor = 40202;   // shown value of dmColor
constexpr uint16_t kStatusPage = 1020;
constexpr uint16_t kVersionPage = 1025;
constexpr uint16_t kHeaderTextPage = 1039;
constexpr uint16_t kUserQualityPage = 1021;
constexpr uint16_t kUserBalancePage = 1038;
constexpr uint16_t kUserOthersPage = 1029;
constexpr uint16_t kSettingsFilePage = 4002;

// What the recording feature module heard.
std::vector<uint32_t> g_events;
std::vector<PageDesc*> g_endPages;   // the page of events 34 and 35

int NoBuiltIn(DriverContext*, uint16_t, void*) { return 0; }
int NoControl(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM, void*) {
  return 0;
}
int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  g_events.push_back(code);
  if ((code == kUcfEvSubDialogCancelled || code == kUcfEvSubDialogConfirmed) && record)
    g_endPages.push_back(static_cast<UcfPageRecord*>(record)->page);
  return 0;
}
const UcfModule kRecorder = {0, nullptr, &NoBuiltIn, &NoControl, &RecordEvent};

bool Heard(uint32_t code) {
  for (uint32_t e : g_events)
    if (e == code) return true;
  return false;
}

uint16_t ItemId(const char* symbol) {
  const SymbolEntry* entry = ItmFindSymbolByName(symbol);
  EXPECT_NE(entry, nullptr) << symbol;
  return entry ? entry->itemId : 0;
}

// The model of the tests: an Alert on colour while the finisher is on whose OK sets the HDD
// option, a change Transact on colour that sets the punch unit, and the balance page hidden
// while the second punch unit is on.
const char* const kModel[] = {
    "*Judge 1=FinOn: QLX_OptionFinMF == 1",
    "*Judge 2=NoBalance: QLX_OptionPunchUnit2 == 1",
    "*Action 1: { {QLX_OptionHDD 1} }",
    "*Action 2: { {QLX_OptionPunchUnit 1} }",
    "*Transact 1: { {NULL Action1} }",
    "*Transact 2: { {NULL Action2} }",
    "*AlertAction 1=Answer: { {IDOKBUTTON Transact1 NULL NULL} }",
    "*Alert 1: { {FinOn QLX_DuplexOnMessage MB_ICONQUESTION MB_OKCANCEL AlertAtOnce Answer} }",
    "*Exclusive: { {QLX_IDC_PRESET_CHOICE_COLOR NULL NULL NULL Alert1 Transact2 NULL NULL} "
    "{QLX_IDD_DIALOG_USER_BALANCE NoBalance NULL NULL NULL NULL NULL NULL} }",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
    "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
    "*OpenUI *QLX_IDD_DIALOG_USER_BALANCE: Boolean",
    "*CloseUI: *QLX_IDD_DIALOG_USER_BALANCE",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*CloseUI: *QLX_OptionFinMF",
    "*OpenUI *QLX_OptionHDD: Boolean",
    "*CloseUI: *QLX_OptionHDD",
    "*OpenUI *QLX_OptionPunchUnit: Boolean",
    "*CloseUI: *QLX_OptionPunchUnit",
    "*OpenUI *QLX_OptionPunchUnit2: Boolean",
    "*CloseUI: *QLX_OptionPunchUnit2",
};

// Plays the user: called once for each dialog or sheet that becomes active. A dialog the step
// leaves open is cancelled after a while, and the test fails.
class User {
 public:
  explicit User(std::function<void(HWND)> step) : step_(std::move(step)) {
    VxpSetIdleHook(&Idle, this);
  }
  ~User() { VxpSetIdleHook(nullptr, nullptr); }
  int shown = 0;
  bool stuck = false;

 private:
  static void Idle(void* self_pointer) {
    auto* self = static_cast<User*>(self_pointer);
    HWND active = GetActiveWindow();
    if (!active) return;
    if (active != self->last_) {
      self->last_ = active;
      self->idle_ = 0;
      ++self->shown;
      self->step_(active);
      return;
    }
    if (++self->idle_ == 50) {
      self->stuck = true;
      if (SendMessageW(active, PSM_GETCURRENTPAGEHWND, 0, 0))
        SendMessageW(active, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      else
        EndDialog(active, IDCANCEL);
    }
  }

  std::function<void(HWND)> step_;
  HWND last_ = nullptr;
  int idle_ = 0;
};

void Press(HWND dialog, int command) { SendMessageW(dialog, WM_COMMAND, command, 0); }

// The sample printer's context with its pages set up as a sheet leaves them, the recording
// module in place of the real ones and the tests' model.
class SubDialogTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    g_events.clear();
    g_endPages.clear();
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, &kRecorder, 1);
    InitCommonControls();
    UiInitPage(ctx_, nullptr);
    ASSERT_NE(UiGetResourceModule(ctx_), nullptr);

    std::string text;
    for (const char* line : kModel) text += std::string(line) + "\r\n";
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    image_ = MdlRelocateImage(MdlBuildImage(state));
    ASSERT_NE(image_, nullptr);
    original_ = ctx_->modelImage;
    ctx_->modelImage = image_;
    preset_ = UiFindPage(ctx_, kPresetPage);
    ASSERT_NE(preset_, nullptr);
    for (int i = 0; ControlDesc* c = UiGetPageControl(preset_, i); ++i)
      c->feature = c->uiNumber > 0 ? MdlFindFeatureByItem(c->uiNumber, ctx_) : nullptr;
    color_ = UiFindControl(ctx_, preset_, kColorControl);
    ASSERT_NE(color_, nullptr);
    ASSERT_NE(color_->feature, nullptr);
    finisher_ = ItemId("QLX_OptionFinMF");
    hdd_ = ItemId("QLX_OptionHDD");
    punch_ = ItemId("QLX_OptionPunchUnit");
    punch2_ = ItemId("QLX_OptionPunchUnit2");
  }
  void TearDown() override {
    UiTestFailSubDialogAllocAfter(-1);
    VxpScriptMessageBoxAnswers(nullptr, 0);
    if (ctx_) {
      for (int i = 0; preset_ && UiGetPageControl(preset_, i); ++i)
        UiGetPageControl(preset_, i)->feature = nullptr;
      if (original_) ctx_->modelImage = original_;
    }
    if (host_) DestroyWindow(host_);
    MdlFreeImage(image_);
    UiContextTest::TearDown();
  }

  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }

  // A page of the sheet the sub-dialog is opened from: a window of its own inside a stand-in
  // sheet that counts PSM_CHANGED.
  HWND OpenOwnerPage(uint16_t page_id) {
    static int changed_count = 0;
    static HWND page_window = nullptr;
    struct Sheet {
      // Only the mark for the owner page counts: the dialog's own controls may mark their
      // own window changed.
      static LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == PSM_CHANGED && reinterpret_cast<HWND>(wp) == page_window) ++changed_count;
        return DefWindowProcW(w, m, wp, lp);
      }
      static INT_PTR Page(HWND w, UINT m, WPARAM, LPARAM lp) {
        if (m == WM_INITDIALOG) SetWindowLongPtrW(w, DWLP_USER, lp);
        return m == WM_INITDIALOG ? TRUE : FALSE;
      }
    };
    changed_ = &changed_count;
    changed_count = 0;
    WNDCLASSW cls{};
    cls.lpfnWndProc = &Sheet::Proc;
    cls.lpszClassName = u"SubDialogTestSheet";
    RegisterClassW(&cls);
    host_ = CreateWindowExW(0, u"SubDialogTestSheet", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                            600, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(host_, nullptr);
    HWND window = CreateDialogParamW(UiGetResourceModule(ctx_), MAKEINTRESOURCEW(page_id), host_,
                                     &Sheet::Page, reinterpret_cast<LPARAM>(ctx_));
    EXPECT_NE(window, nullptr);
    page_window = window;
    UiFindPage(ctx_, page_id)->window = window;
    ctx_->pageId = page_id;
    return window;
  }

  // The dialog ids of the pages of a sheet, visiting each, and the start page's id.
  std::vector<uint16_t> SheetPages(HWND sheet, uint16_t* start) {
    auto current = [&] {
      auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      PageDesc* desc = UiFindPageByHwnd(ctx_, page);
      return desc ? desc->dialogId : uint16_t{0};
    };
    *start = current();
    std::vector<uint16_t> ids;
    auto tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int count = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      ids.push_back(current());
    }
    return ids;
  }

  ModelImage* image_ = nullptr;
  ModelImage* original_ = nullptr;
  PageDesc* preset_ = nullptr;
  ControlDesc* color_ = nullptr;
  uint16_t finisher_ = 0, hdd_ = 0, punch_ = 0, punch2_ = 0;
  HWND host_ = nullptr;
  int* changed_ = nullptr;
};

// Whatever changes while the dialog is open, by hand, through an Alert's answer or a change
// Transact (here of the colour control of page 1001), stays on OK and is all put back on Cancel; the modules hear the outcome with the
// page the dialog ended on, and the page ids are as they were.
TEST_F(SubDialogTest, ConfirmKeepsAndCancelRestoresEveryChange) {
  const struct {
    int button;
    bool kept;
  } kCases[] = {{IDOK, true}, {IDCANCEL, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.button);
    ItmSetValue(ctx_, finisher_, 1);
    ItmSetValue(ctx_, hdd_, 0);
    ItmSetValue(ctx_, punch_, 0);
    ItmSetValue(ctx_, kItmId_dmCopies, 1);
    const uint64_t color = ItmGetControlShownValue(ctx_, color_);
    ctx_->pageId = kBasicPage;
    ctx_->work->firstPageId = 0;
    const int32_t depth = ItmGetSettingsDepth(ctx_);
    g_events.clear();
    g_endPages.clear();
    int modal = -1;
    uint16_t first_page = 0;
    PageDesc* dialog_page = UiFindPage(ctx_, kHeaderTextPage);
    User user([&](HWND dialog) {
      modal = static_cast<int>(dialog_page->modal);
      first_page = ctx_->work->firstPageId;
      const int answers[] = {IDOK};   // the Alert
      VxpScriptMessageBoxAnswers(answers, 1);
      UiStoreControlChange(ctx_, preset_, color_, kColorColor);
      UiRunChangeActions(ctx_, preset_, color_->feature, 0);
      ItmSetValue(ctx_, kItmId_dmCopies, 7);
      EXPECT_EQ(Get(hdd_), 1u) << "the Alert's answer ran";
      EXPECT_EQ(Get(punch_), 1u) << "the change Transact ran";
      Press(dialog, c.button);
    });

    const int result = UiRunSubDialog(ctx_, nullptr, kHeaderTextPage, 4);

    EXPECT_FALSE(user.stuck);
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(result, c.button);
    EXPECT_EQ(ctx_->work->sheetApplyState, c.kept ? 1 : 0);
    EXPECT_EQ(modal, 1);
    EXPECT_EQ(dialog_page->modal, 0u);
    EXPECT_EQ(first_page, kHeaderTextPage);
    EXPECT_EQ(ctx_->work->firstPageId, 0) << "the dialog's first page is forgotten";
    EXPECT_EQ(ctx_->pageId, kBasicPage);
    EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
    EXPECT_EQ(Get(hdd_), c.kept ? 1u : 0u);
    EXPECT_EQ(Get(punch_), c.kept ? 1u : 0u);
    EXPECT_EQ(Get(kItmId_dmCopies), c.kept ? 7u : 1u);
    if (!c.kept) {
      EXPECT_EQ(ItmGetControlShownValue(ctx_, color_), color);
    }
    EXPECT_TRUE(Heard(kUcfEvTransactionBegun));
    EXPECT_EQ(Heard(kUcfEvSubDialogConfirmed), c.kept);
    EXPECT_EQ(Heard(kUcfEvSubDialogCancelled), !c.kept);
    EXPECT_EQ(Heard(kUcfEvTransactionCancelled), !c.kept);
    EXPECT_EQ(g_endPages, std::vector<PageDesc*>{dialog_page});
  }
}

// Confirming a settings dialog marks the sheet of the page it was opened from changed; the
// status and version dialogs change nothing and mark nothing.
TEST_F(SubDialogTest, OnlySettingsDialogsMarkTheSheetChanged) {
  const struct {
    uint16_t page;
    int changed;
  } kCases[] = {{kStatusPage, 0}, {kVersionPage, 0}, {kHeaderTextPage, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    HWND owner = OpenOwnerPage(kBasicPage);
    User user([](HWND dialog) { Press(dialog, IDOK); });
    UiRunSubDialog(ctx_, owner, c.page, 4);
    EXPECT_FALSE(user.stuck);
    EXPECT_EQ(ctx_->work->sheetApplyState, 1);
    EXPECT_EQ(*changed_, c.changed);
    EXPECT_EQ(ctx_->pageId, kBasicPage);
    UiFindPage(ctx_, kBasicPage)->window = nullptr;
    DestroyWindow(host_);
    host_ = nullptr;
  }
}

// Nothing is shown for a page the table does not hold, nor without the UI resource module;
// an OK flag left by an earlier dialog does not make either a confirmation.
TEST_F(SubDialogTest, WhatCannotBeShownIsACancel) {
  User user([](HWND dialog) { Press(dialog, IDCANCEL); });
  const int32_t depth = ItmGetSettingsDepth(ctx_);
  ItmSetValue(ctx_, kItmId_dmCopies, 3);
  ctx_->pageId = kBasicPage;
  ctx_->work->sheetApplyState = 1;
  EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, 999, 4), 0);
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
  EXPECT_TRUE(Heard(kUcfEvTransactionBegun));
  EXPECT_TRUE(Heard(kUcfEvTransactionCancelled));
  EXPECT_FALSE(Heard(kUcfEvSubDialogConfirmed));
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
  EXPECT_EQ(ctx_->pageId, kBasicPage);
  EXPECT_EQ(Get(kItmId_dmCopies), 3u);

  // The resource module gone from the driver folder.
  const std::u16string module = EnvGetResourceDllPath(ctx_);
  UiFreeResourceModules(ctx_);
  ASSERT_TRUE(DeleteFileW(module.c_str()));
  g_events.clear();
  ctx_->work->sheetApplyState = 1;
  EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, kHeaderTextPage, 4), -1);
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
  EXPECT_TRUE(g_events.empty()) << "no transaction begun";
  EXPECT_EQ(user.shown, 0);

  // A build without the runner.
  const UiSubDialogRunner runner = UiSetSubDialogRunner(nullptr);
  ctx_->work->sheetApplyState = 1;
  EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, kHeaderTextPage, 4), -1);
  UiSetSubDialogRunner(runner);
  EXPECT_EQ(ctx_->work->sheetApplyState, 0);
  EXPECT_EQ(user.shown, 0);
}

// The user-quality pages open together as one sheet captioned with string 5001, starting at
// the page asked for; a page its feature hides is left out (and a hidden start page gives the
// first one). Mode 0x10 gathers the preset-editing pages under the printer's name.
TEST_F(SubDialogTest, NestedSheetShowsItsPagesFromTheOneAsked) {
  WCHAR caption[128] = {};
  ASSERT_GT(UiLoadString(ctx_, 5001, caption, 128, 0), 0) << "caption string 5001";
  const struct {
    uint16_t page;
    int mode;
    bool balanceHidden;
    std::vector<uint16_t> pages;
    uint16_t start;
    std::u16string caption;
  } kCases[] = {
      {kUserBalancePage, 4, false, {kUserQualityPage, kUserBalancePage, kUserOthersPage},
       kUserBalancePage, caption},
      {kUserOthersPage, 4, true, {kUserQualityPage, kUserOthersPage}, kUserOthersPage, caption},
      {kUserBalancePage, 4, true, {kUserQualityPage, kUserOthersPage}, kUserQualityPage, caption},
      {1003, 0x10, false, {1002, 1003, 1004, 1042, 1005}, 1003, u"Sample"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    ItmSetValue(ctx_, punch2_, c.balanceHidden ? 1 : 0);
    std::vector<uint16_t> pages;
    uint16_t start = 0;
    std::u16string title;
    User user([&](HWND sheet) {
      WCHAR text[128] = {};
      GetWindowTextW(sheet, text, 128);
      title = text;
      pages = SheetPages(sheet, &start);
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    g_events.clear();
    UiRunSubDialog(ctx_, nullptr, c.page, c.mode);
    EXPECT_FALSE(user.stuck);
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(pages, c.pages);
    EXPECT_NE(title.find(c.caption), std::u16string::npos) << std::string(title.begin(), title.end());
    EXPECT_TRUE(Heard(kUcfEvSubDialogCancelled));
  }
}

// A block the runner cannot allocate (the file dialog's, the nested sheet's page array) shows
// nothing and cancels the transaction, whatever the OK flag held.
TEST_F(SubDialogTest, AllocationFailureCancels) {
  for (uint16_t page : {kSettingsFilePage, kUserQualityPage}) {
    SCOPED_TRACE(page);
    User user([](HWND dialog) { Press(dialog, IDCANCEL); });
    const int32_t depth = ItmGetSettingsDepth(ctx_);
    g_events.clear();
    ctx_->work->sheetApplyState = 1;
    UiTestFailSubDialogAllocAfter(0);
    EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, page, 4), -1);
    UiTestFailSubDialogAllocAfter(-1);
    EXPECT_EQ(user.shown, 0);
    EXPECT_EQ(ctx_->work->sheetApplyState, 0);
    EXPECT_TRUE(Heard(kUcfEvTransactionCancelled));
    EXPECT_TRUE(Heard(kUcfEvSubDialogCancelled));
    EXPECT_FALSE(Heard(kUcfEvSubDialogConfirmed));
    EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
  }
}

// ---- The file commands ----

class FileCommandTest : public SubDialogTest {
 protected:
  void SetUp() override {
    SubDialogTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    page_ = UiFindPage(ctx_, kSettingsFilePage);
    ASSERT_NE(page_, nullptr);
    // The custom sizes and a stamp in the printer's settings, as an install leaves them: a
    // bundle copies them.
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
    ASSERT_TRUE(EnvCreateContextDataFolder(ctx_));
    const std::u16string shipped = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
    const WCHAR* settings = EnvGetSettingsIniPath(ctx_);
    std::vector<WCHAR> buffer(32767);
    for (int i = 0; i <= 10; ++i) {
      const std::string n = std::to_string(i);
      const std::u16string section =
          i < 10 ? u"FreeSize" + std::u16string(n.begin(), n.end()) + u"us" : u"Stamp0us";
      ASSERT_GT(GetPrivateProfileSectionW(section.c_str(), buffer.data(), 32767, shipped.c_str()),
                0u);
      ASSERT_TRUE(WritePrivateProfileSectionW(section.c_str(), buffer.data(), settings));
    }
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"1", settings));
  }
  bool Exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // The bundle a saved file's list names.
  std::u16string BundleOf(const WCHAR* list) {
    WCHAR bundle[261] = {};
    GetPrivateProfileStringW(u"ScenarioInstallData", u"DefaultVst", u"", bundle, 261, list);
    return bundle;
  }
  int Run(int32_t code, const WCHAR* path) {
    return UiCarryOutFileCommand(ctx_, page_, code, path, nullptr);
  }
  PageDesc* page_ = nullptr;
};

// Save writes the settings file, its bundle and the export text and leaves nothing marked
// changed; load brings the saved settings back.
TEST_F(FileCommandTest, SaveAndLoadRoundTrip) {
  ItmSetValue(ctx_, kItmId_dmCopies, 5);
  ASSERT_EQ(Run(kUiFileCommandSave, u"C:\\work\\Office.vst"), 1);
  EXPECT_TRUE(Exists(u"C:\\work\\Office.vst"));
  const std::u16string bundle = BundleOf(u"C:\\work\\Office.lst");
  ASSERT_FALSE(bundle.empty());
  EXPECT_TRUE(Exists(bundle));
  WCHAR export_text[261] = {};
  ASSERT_TRUE(EnvMakeDataFolderPath(export_text, 261, kStgExportFileName, ctx_));
  EXPECT_TRUE(Exists(export_text));
  EXPECT_EQ(UiAnyItemChanged(ctx_), 0);

  ItmSetValue(ctx_, kItmId_dmCopies, 9);
  Run(kUiFileCommandLoad, u"C:\\work\\Office.vst");
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileOk);
  EXPECT_EQ(Get(kItmId_dmCopies), 5u);
}

// Delete takes the file and then its bundle; a file that cannot be deleted keeps its bundle.
TEST_F(FileCommandTest, DeleteTakesTheBundleOnlyWithTheFile) {
  ASSERT_EQ(Run(kUiFileCommandSave, u"C:\\work\\Kept.vst"), 1);
  ASSERT_EQ(Run(kUiFileCommandSave, u"C:\\work\\Gone.vst"), 1);
  const std::u16string kept = BundleOf(u"C:\\work\\Kept.lst");
  const std::u16string gone = BundleOf(u"C:\\work\\Gone.lst");
  ASSERT_TRUE(Exists(kept));
  ASSERT_TRUE(Exists(gone));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\Kept.vst", FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(Run(kUiFileCommandDelete, u"C:\\work\\Kept.vst"), 0);
  EXPECT_TRUE(Exists(u"C:\\work\\Kept.vst"));
  EXPECT_TRUE(Exists(kept));
  EXPECT_TRUE(Exists(u"C:\\work\\Kept.lst"));

  EXPECT_EQ(Run(kUiFileCommandDelete, u"C:\\work\\Gone.vst"), 1);
  EXPECT_FALSE(Exists(u"C:\\work\\Gone.vst"));
  EXPECT_FALSE(Exists(gone));
  EXPECT_FALSE(Exists(u"C:\\work\\Gone.lst"));
}

// A failed save tells the user the system's reason on the save page only.
TEST_F(FileCommandTest, FailedSaveShowsTheErrorOnTheSavePageOnly) {
  const struct {
    uint16_t page;
    DWORD boxes;
  } kCases[] = {{kSettingsFilePage, 0}, {kUiPageIdFileSave, 1}};
  ASSERT_TRUE(WritePrivateProfileStringW(u"x", u"y", u"z", u"C:\\work\\Locked.vst"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\Locked.vst", FILE_ATTRIBUTE_READONLY));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    VxpClearRecordedMessageBoxes();
    page_ = UiFindPage(ctx_, c.page);
    ASSERT_NE(page_, nullptr);
    EXPECT_EQ(Run(kUiFileCommandSave, u"C:\\work\\Locked.vst"), 0);
    EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), c.boxes);
  }
}

// The whole way through the dialogs: "save as" with a typed name writes the .vst, a changed
// setting, then the settings-file page's load button brings the saved value back and keeps it.
TEST_F(FileCommandTest, SaveAsAndLoadThroughTheFileDialogs) {
  auto type_and_press = [](const char16_t* name, int button) {
    return [name, button](HWND dialog) {
      SetDlgItemTextW(dialog, edt1, name);
      Press(dialog, button);
    };
  };
  ItmSetValue(ctx_, kItmId_dmCopies, 5);
  const int32_t depth = ItmGetSettingsDepth(ctx_);
  {
    User user(type_and_press(u"C:\\work\\Office", IDOK));
    EXPECT_EQ(UiRunSubDialog(ctx_, nullptr, kUiPageIdFileSave, 4), 1);
    EXPECT_EQ(user.shown, 1);
    EXPECT_FALSE(user.stuck);
  }
  EXPECT_EQ(VxpGetRecordedMessageBoxes(nullptr, 0), 0u);
  ASSERT_TRUE(Exists(u"C:\\work\\Office.vst"));
  EXPECT_TRUE(Exists(BundleOf(u"C:\\work\\Office.lst")));
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);

  ItmSetValue(ctx_, kItmId_dmCopies, 9);
  g_events.clear();
  {
    User user(type_and_press(u"C:\\work\\Office.vst", kUiFileCommandLoad));
    UiRunSubDialog(ctx_, nullptr, kSettingsFilePage, 4);
    EXPECT_EQ(user.shown, 1);
    EXPECT_FALSE(user.stuck);
  }
  EXPECT_EQ(ctx_->work->fileDialogState, kUiFileCommandLoad);
  EXPECT_EQ(ctx_->work->sheetApplyState, 1);
  EXPECT_TRUE(Heard(kUcfEvSubDialogConfirmed));
  EXPECT_EQ(ItmGetSettingsDepth(ctx_), depth);
  EXPECT_EQ(Get(kItmId_dmCopies), 5u);
}

// Codes that are no file command, and a missing path, do nothing.
TEST_F(FileCommandTest, OtherCodesDoNothing) {
  for (int32_t code : {0, 5000, 5004}) EXPECT_EQ(Run(code, u"C:\\work\\Office.vst"), 0) << code;
  EXPECT_EQ(Run(kUiFileCommandSave, u""), 0);
  EXPECT_FALSE(Exists(u"C:\\work\\Office.vst"));
}

}  // namespace
