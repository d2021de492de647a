// The driver's pages in the property sheets: the sheets' lifecycle as the sheet host drives it
// (pages added, caption, result, context released), and the set-up, display and store of the
// combo, check box, radio, static and picture controls the pages show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "tests/support/subdialog_stand_in.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/compstui.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// Both counts are checked twice: by adding the pages directly with request 1 or 2, and by sending
// the init reason through the sheet entry points. A page added to either set must change its count
// here.
constexpr size_t kDocumentPages = 8;  // 1001-1006, 1042, 1010
constexpr size_t kDevicePages = 4;    // 1011, 1009, 1008, 1015

// A sheet host that records what the driver hands it.
struct FakeHost {
  // Holds the handles this host has accepted. The host owns them from then on, and its destructor
  // gives them back.
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<LPARAM> results;
  // When set, each added page is answered with 0, the failure answer, and its handle is not kept
  // here.
  bool refuse = false;

  // Static, so that its address can serve as the sheet host's callback. The host handle is the
  // FakeHost's own address, put there by Info or written into the context's sheetHost, and is cast
  // back here.
  static LONG_PTR Call(HANDLE host, UINT function, LPARAM a, LPARAM b) {
    auto* self = reinterpret_cast<FakeHost*>(host);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
      if (self->refuse) return 0;
      self->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(a));
      return a;
    }
    // A result is recorded when the first argument is 0. Other functions, and results with another
    // first argument, leave no trace and are answered with 1 as well.
    if (function == CPSFUNC_SET_RESULT && a == 0) self->results.push_back(b);
    return 1;
  }
  // The accepted pages are not passed on to a real property sheet, which would destroy them
  // itself, so they have to be destroyed one by one here.
  ~FakeHost() {
    for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
  }
};

// The result points at the header and the host without owning them, so both must outlive its use.
// UserData starts at zero, meaning no context; the init call fills it, and the later reasons must
// be sent with that same structure.
PROPSHEETUI_INFO Info(WORD reason, void* header, FakeHost& host) {
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = reason;
  info.lParamInit = reinterpret_cast<LPARAM>(header);
  info.hComPropSheet = reinterpret_cast<HANDLE>(&host);
  info.pfnComPropSheet = &FakeHost::Call;
  return info;
}

class SheetTest : public UiPageTest {};

TEST_F(SheetTest, PagesOfTheRequestAreHandedToTheHost) {
  // Requests 1 and 2 give the whole document and device sets, 0x8000 gives a single page and 0x40
  // gives none. The last case still expects the applied mark to be cleared, so the reset must not
  // depend on a page being added.
  const struct {
    uint16_t request;
    size_t pages;
  } kCases[] = {{1, kDocumentPages}, {2, kDevicePages}, {0x8000, 1}, {0x40, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.request);
    FakeHost host;
    // No sheet entry point runs in this test, so the callback and host that the init reason would
    // supply are put into the context by hand. The applied mark is preset to 1 so that a 0
    // afterwards proves the reset.
    ctx_->work->sheetCallback = reinterpret_cast<void*>(&FakeHost::Call);
    ctx_->work->sheetHost = &host;
    ctx_->work->sheetApplied = 1;
    EXPECT_EQ(UiAddSheetPages(ctx_, c.request), static_cast<int>(c.pages));
    EXPECT_EQ(host.pages.size(), c.pages);
    EXPECT_EQ(ctx_->work->sheetApplied, 0u) << "a new sheet starts unapplied";
  }
}

TEST_F(SheetTest, PagesTheHostRefusesAreNotCountedAndNotLeaked) {
  FakeHost host;
  // The same request gives eight pages with a willing host. Here each one is refused, so the
  // returned count must be 0: it counts accepted pages, not attempted ones.
  host.refuse = true;
  ctx_->work->sheetCallback = reinterpret_cast<void*>(&FakeHost::Call);
  ctx_->work->sheetHost = &host;
  EXPECT_EQ(UiAddSheetPages(ctx_, 1), 0);
  // Without a host nothing is added.
  ctx_->work->sheetCallback = nullptr;
  EXPECT_EQ(UiAddSheetPages(ctx_, 1), 0);
  EXPECT_EQ(UiAddSheetPages(nullptr, 1), 0);
}

// The header borrows the name's buffer and the output device mode, so both must live until the
// destroy reason has been handled. The name is taken by non-const reference because the header
// field is a writable pointer; out may be null.
DOCUMENTPROPERTYHEADER DocHeader(HANDLE printer, std::u16string& name, DEVMODEW* out,
                                 DWORD mode) {
  DOCUMENTPROPERTYHEADER h{};
  h.cbSize = sizeof h;
  h.hPrinter = printer;
  h.pszPrinterName = name.data();
  h.pdmOut = out;
  h.fMode = mode;
  return h;
}

// Init adds the pages and keeps the context; the caption, icon and result answers; destroy
// releases the context and reports OK only when the user applied.
TEST_F(SheetTest, DocumentSheetFromInitToDestroy) {
  std::u16string name = kPrinter;
  // The cancelled round comes first, then the applied one. Each builds its own context, host and
  // output buffer, so nothing written in one round can satisfy the checks of the other.
  for (bool applied : {false, true}) {
    SCOPED_TRACE(applied);
    // Released contexts may wait in the reuse cache: it is emptied before each count.
    EnvPurgeContextCache(1);
    const int live = EnvGetLiveContextCount();
    // The buffer starts as zeros, which the device mode check at the end does not accept as the
    // driver's own. A match after destroy therefore shows that the driver wrote the settings.
    std::vector<uint8_t> out(1236, 0);
    auto* dm_out = reinterpret_cast<DEVMODEW*>(out.data());
    DOCUMENTPROPERTYHEADER header = DocHeader(printer_, name, dm_out, DM_PROMPT | DM_COPY);
    FakeHost host;
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, &header, host);
    ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(host.pages.size(), kDocumentPages);
    // The context travels between the calls in UserData. From here on the same info is reused and
    // only its Reason changes; a fresh one would lose the context.
    auto* ctx = reinterpret_cast<DriverContext*>(info.UserData);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->sheetKind, 1);
    EXPECT_EQ(ctx->work->callerDevmodeOut, dm_out);

    PROPSHEETUI_INFO_HEADER caption{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(UiDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&caption)), 1);
    EXPECT_EQ(caption.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    // The pointers are compared, not the text: the caption refers to the caller's own name buffer
    // from the header.
    EXPECT_EQ(caption.pTitle, name.data());
    EXPECT_EQ(caption.IconID, 64082u);
    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    EXPECT_EQ(UiDocumentPropertySheets(&info, 0), -1);
    SETRESULT_INFO child{};
    child.cbSize = sizeof child;
    // 7 differs from both CPSUI_OK and CPSUI_CANCEL. It shows that the child's result is passed
    // on, and because it stays in info.Result, the check after destroy also proves that destroy
    // overwrites it.
    child.Result = 7;
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(UiDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&child)), 1);
    EXPECT_EQ(info.Result, 7u);

    // Stands in for the user's OK, since no page of this sheet is really shown. It must be set
    // before the destroy reason, which reads it and then releases the context; ctx must not be
    // used after that.
    ctx->work->sheetApplied = applied ? 1 : 0;
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(UiDocumentPropertySheets(&info, 1), 1);
    EXPECT_EQ(info.Result, applied ? CPSUI_OK : CPSUI_CANCEL);
    // Cancelling is reported through info.Result alone: the host receives a result call when the
    // sheet was applied and none otherwise.
    EXPECT_EQ(host.results, applied ? std::vector<LPARAM>{CPSUI_OK} : std::vector<LPARAM>{});
    // DM_COPY: the applied settings reach the caller's device mode, and only then.
    EXPECT_EQ(DmIsSameModelSizeAndVersion(dm_out), applied ? 1 : 0);
    // A released context may be parked for reuse and would still count as live, so the cache is
    // emptied again before comparing with the starting count.
    EnvPurgeContextCache(1);
    EXPECT_EQ(EnvGetLiveContextCount(), live) << "the sheet's context is released";
  }
}

TEST_F(SheetTest, DeviceSheetFromInitToDestroy) {
  for (bool applied : {false, true}) {
    SCOPED_TRACE(applied);
    // Released contexts may wait in the reuse cache: it is emptied before each count.
    EnvPurgeContextCache(1);
    const int live = EnvGetLiveContextCount();
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer_;
    // The flag has to reach the settings: after init the vdmNoPermission item must read 1.
    header.Flags = DPS_NOPERMISSION;
    FakeHost host;
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, &header, host);
    ASSERT_EQ(UiDevicePropertySheets(&info, 0), 1);
    EXPECT_EQ(host.pages.size(), kDevicePages);
    auto* ctx = reinterpret_cast<DriverContext*>(info.UserData);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->sheetKind, 2);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmNoPermission, nullptr), 1u);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmPropertyType, nullptr), 1u);

    // PrinterProperties names no printer: the caption is the printer's own name.
    PROPSHEETUI_INFO_HEADER caption{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(UiDevicePropertySheets(&info, reinterpret_cast<LPARAM>(&caption)), 1);
    // Fatal on failure, because the next check builds a string from this pointer and would read
    // through null.
    ASSERT_NE(caption.pTitle, nullptr);
    EXPECT_EQ(std::u16string(caption.pTitle), std::u16string(kPrinter));
    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    EXPECT_EQ(UiDevicePropertySheets(&info, 0), -1);

    ctx->work->sheetApplied = applied ? 1 : 0;
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(UiDevicePropertySheets(&info, 1), 1);
    EXPECT_EQ(info.Result, applied ? CPSUI_OK : CPSUI_CANCEL);
    EXPECT_EQ(host.results, applied ? std::vector<LPARAM>{CPSUI_OK} : std::vector<LPARAM>{});
    EnvPurgeContextCache(1);
    EXPECT_EQ(EnvGetLiveContextCount(), live);
  }
}

TEST_F(SheetTest, FailuresBeforeThePagesReleaseEverything) {
  std::u16string name = kPrinter;
  EnvPurgeContextCache(1);
  const int live = EnvGetLiveContextCount();
  DOCUMENTPROPERTYHEADER doc = DocHeader(printer_, name, nullptr, DM_PROMPT);
  DEVICEPROPERTYHEADER dev{};
  dev.cbSize = sizeof dev;
  dev.hPrinter = printer_;
  FakeHost host;
  // A context that cannot be built.
  EnvFailContextStep(1);
  PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, &doc, host);
  EXPECT_EQ(UiDocumentPropertySheets(&info, 0), -1);
  // Armed again so that the device entry meets the same failed step as the document entry. The 0
  // that follows ends the forced failure, so that later contexts can be built normally.
  EnvFailContextStep(1);
  info = Info(PROPSHEETUI_REASON_INIT, &dev, host);
  EXPECT_EQ(UiDevicePropertySheets(&info, 0), -1);
  EnvFailContextStep(0);
  EnvPurgeContextCache(1);
  EXPECT_EQ(EnvGetLiveContextCount(), live);
  EXPECT_TRUE(host.pages.empty());
  // A later reason without the init's context.
  info = Info(PROPSHEETUI_REASON_GET_INFO_HEADER, &doc, host);
  EXPECT_EQ(UiDocumentPropertySheets(&info, 0), -1);
  // A fresh info has no context in UserData, so destroy finds nothing to release and must answer
  // -1 instead of reporting a result.
  info = Info(PROPSHEETUI_REASON_DESTROY, &dev, host);
  EXPECT_EQ(UiDevicePropertySheets(&info, 0), -1);
}

// ---- Control kinds ----

class KindTest : public UiPageTest {
 protected:
  // The page's control bound as page initialisation binds it.
  ControlDesc* Bound(PageDesc* page, uint16_t id, uint32_t item_id) {
    // Returns the context's own control, so the binding lasts for the rest of the test. A missing
    // control is a non-fatal failure here, because a fatal assertion needs a function returning
    // void; callers must therefore assert on the returned pointer themselves.
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << id;
    if (control) control->feature = MdlGetFeatureNode(item_id, ctx_);
    return control;
  }
  std::vector<uint32_t> OptionIds(const ControlDesc* control) {
    std::vector<uint32_t> ids;
    // The ids come in the order the options are offered, so an index into this list is also the
    // expected position of the item in a filled combo or list.
    UiKindForEachOption(ctx_, control, [&](uint32_t id) { ids.push_back(id); });
    return ids;
  }
  // An option's id doubles as the id of its text, so the same lookup gives the expected label of
  // an option and the text of a message.
  std::u16string Label(uint32_t id) {
    WCHAR text[kUiKindTextChars];
    UiLoadString(ctx_, id, text, kUiKindTextChars, 1);
    return text;
  }
  // Packs the words as WM_COMMAND does: the control id low, the notification code high. For 2007
  // (0x07D7) and CBN_SELCHANGE (1) the result is 0x107D7. The code is widened before the shift.
  static WPARAM Command(uint16_t id, uint16_t code) {
    return static_cast<WPARAM>(id) | (static_cast<WPARAM>(code) << 16);
  }
};

TEST_F(KindTest, ComboIsFilledWithTheOptionsAndShowsTheSetting) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Bound(page, 2007, kItmId_dmDefaultSource);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->feature, nullptr);
  const std::vector<uint32_t> ids = OptionIds(combo);
  ASSERT_EQ(ids.size(), 4u);  // AUTO, TRAY1, TRAY2, BYPASS
  // The setting is written before the fill because the fill also selects it: the third id must end
  // up as selection 2.
  ItmSetControlShownValue(ctx_, combo, ids[2]);
  EXPECT_EQ(UiFillComboFromOptions(ctx_, page, combo), 0);
  HWND w = combo->window;
  ASSERT_EQ(SendMessageW(w, CB_GETCOUNT, 0, 0), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(SendMessageW(w, CB_GETITEMDATA, i, 0)), ids[i]);
    WCHAR text[kUiKindTextChars] = {};
    SendMessageW(w, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), Label(ids[i]));
  }
  EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 2);
  // A value no item carries clears the plain combo's selection; the drawn combo keeps its
  // choice unless the item changed in this transaction.
  ItmSetControlShownValue(ctx_, combo, 9999);
  UiSelectComboValue(ctx_, page, combo);
  EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), -1);
  // Index 1 is chosen by hand while the setting moves to the fourth option. A kept selection then
  // reads 1 and a refreshed one reads 3, so the two outcomes cannot be confused.
  SendMessageW(w, CB_SETCURSEL, 1, 0);
  ItmSetControlShownValue(ctx_, combo, ids[3]);
  ItmFindById(ctx_, kItmId_dmDefaultSource)->stateBits &= ~kItmStateChangedMask;
  UiSelectOwnerDrawCombo(ctx_, page, combo);
  EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 1) << "unchanged item: selection kept";
  // The value is the same as before; the point of writing it again is that the item counts as
  // changed once more after its change bits were cleared, so the drawn combo now follows the
  // setting.
  ItmSetControlShownValue(ctx_, combo, ids[3]);
  UiSelectOwnerDrawCombo(ctx_, page, combo);
  EXPECT_EQ(SendMessageW(w, CB_GETCURSEL, 0, 0), 3);
}

TEST_F(KindTest, ComboWithoutASettingIsLeftAlone) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, page, 2007);
  ASSERT_NE(combo, nullptr);
  SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kept"));
  // A copy of the description that shares the real window, with its link to a setting removed. The
  // context's own control stays as it was, and the single string added above would vanish or gain
  // company if the fill touched the window.
  ControlDesc unbound = *combo;
  unbound.uiNumber = 0;
  unbound.row = nullptr;
  EXPECT_EQ(UiFillComboFromOptions(ctx_, page, &unbound), 0);
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 1);
}

// A greyed option chosen in a combo whose list data refuses greyed options is refused with the
// control's message, and the previous choice comes back.
TEST_F(KindTest, ComboRefusesAGreyedOptionWithTheControlsMessage) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Bound(page, 2007, kItmId_dmDefaultSource);
  ASSERT_NE(combo, nullptr);
  // Tray 2 holds A3 while the output paper is A4: its option is greyed.
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
  ItmSetValue(ctx_, kItmId_dmPaperSize, 9);
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 9);
  ItmSetValue(ctx_, kItmId_vdmTray2Paper, 8);
  const std::vector<uint32_t> ids = OptionIds(combo);
  ASSERT_EQ(ids.size(), 4u);
  // The rest of the test rests on this: unless the paper sizes above really grey the third option,
  // choosing it would be an ordinary change and no message would be due.
  ASSERT_NE(MdlIsOptionGrayed(combo->feature, ids[2], ctx_), 0);
  // Static because the control in the context keeps a pointer to it, which outlives this
  // function's local variables.
  static const uint16_t kRefuseGreyed[] = {kUiKindDataList, 1, 0, 0};
  combo->kindData = kRefuseGreyed;
  combo->markMessageId = 19006;
  ItmSetControlShownValue(ctx_, combo, ids[0]);
  UiFillComboFromOptions(ctx_, page, combo);
  ctx_->pageId = page->dialogId;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called by hand below. The page id is
  // set first because the handler ignores a page that is not the current one.
  SendMessageW(combo->window, CB_SETCURSEL, 2, 0);
  VxpClearRecordedMessageBoxes();
  // The answer is 1 although the choice is refused: the notification was dealt with. Both the
  // window's selection and the stored setting must then be back at the first option.
  EXPECT_EQ(UiOnComboSelChange(ctx_, page, combo, Command(2007, CBN_SELCHANGE), 0), 1);
  VxpMessageBoxRecord box{};
  ASSERT_EQ(VxpGetRecordedMessageBoxes(&box, 1), 1u);
  EXPECT_EQ(std::u16string(box.caption), u"Information");
  EXPECT_EQ(std::u16string(box.text), Label(19006));
  EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(SendMessageW(combo->window, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, combo), ids[0]);
}

TEST_F(KindTest, ComboSelectionIsHandledOnlyOnItsOwnPage) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDesc* combo = Bound(page, 2007, kItmId_dmDefaultSource);
  ASSERT_NE(combo, nullptr);
  UiFillComboFromOptions(ctx_, page, combo);
  SendMessageW(combo->window, CB_SETCURSEL, 1, 0);
  // Each refusal below has one thing wrong: another current page, another notification, then no
  // selection. The last call puts all three right and must be handled, which shows that nothing
  // else caused the zeros.
  ctx_->pageId = 1002;
  EXPECT_EQ(UiOnComboSelChange(ctx_, page, combo, Command(2007, CBN_SELCHANGE), 0), 0);
  ctx_->pageId = page->dialogId;
  EXPECT_EQ(UiOnComboSelChange(ctx_, page, combo, Command(2007, CBN_DROPDOWN), 0), 0);
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(UiOnComboSelChange(ctx_, page, combo, Command(2007, CBN_SELCHANGE), 0), 0);
  SendMessageW(combo->window, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(UiOnComboSelChange(ctx_, page, combo, Command(2007, CBN_SELCHANGE), 0), 1);
}

TEST_F(KindTest, CheckBoxShowsAndStoresOnlyItsTwoStates) {
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  ControlDesc* box = Bound(page, 2099, kItmId_vdmFuncSelectStaple);
  ASSERT_NE(box, nullptr);
  for (uint64_t v : {1u, 0u}) {
    ItmSetControlShownValue(ctx_, box, v);
    UiCheckBoxShow(ctx_, page, box);
    EXPECT_EQ(IsDlgButtonChecked(page->window, 2099), v);
  }
  // A byte item may hold another value (the N-up line box of the layout page).
  PageDesc* layout = OpenPage(1003);
  ASSERT_NE(layout, nullptr);
  ControlDesc* line = Bound(layout, 2084, kItmId_vdmNUPLine);
  ASSERT_NE(line, nullptr);
  // A store is due when the check mark differs from a setting of 0 or 1. Checked against 0 is
  // handled and checked against 1 is not, while a setting of 2 is left alone whichever way the box
  // stands.
  const struct {
    PageDesc* page;
    ControlDesc* control;
    UINT check;
    uint64_t shown;
    int handled;
  } kCases[] = {{page, box, 1, 0, 1},     {page, box, 0, 1, 1},     {page, box, 1, 1, 0},
                {page, box, 0, 0, 0},     {layout, line, 1, 2, 0}, {layout, line, 0, 2, 0},
                {layout, line, 1, 0, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.control->controlId << " " << c.check << " " << c.shown);
    ItmSetControlShownValue(ctx_, c.control, c.shown);
    ASSERT_EQ(ItmGetControlShownValue(ctx_, c.control), c.shown);
    CheckDlgButton(c.page->window, c.control->controlId, c.check);
    EXPECT_EQ(UiCheckBoxStore(ctx_, c.page, c.control, Command(c.control->controlId, BN_CLICKED),
                              0),
              c.handled);
  }
  EXPECT_EQ(UiCheckBoxToggle(ctx_, page, box, WM_LBUTTONUP, 0, 0), 1);
}

TEST_F(KindTest, RadioIsCheckedWhenTheSettingIsItsId) {
  PageDesc* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  // Both buttons are bound to one item whose value is the id of the chosen button. Writing 2027
  // through the portrait control therefore checks landscape and clears portrait.
  ControlDesc* portrait = Bound(page, 2026, kItmId_dmOrientation);
  ControlDesc* landscape = Bound(page, 2027, kItmId_dmOrientation);
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(landscape, nullptr);
  for (uint16_t chosen : {2027, 2026}) {
    SCOPED_TRACE(chosen);
    ItmSetControlShownValue(ctx_, portrait, chosen);
    ASSERT_EQ(ItmGetControlShownValue(ctx_, portrait), chosen);
    UiRadioShow(ctx_, page, portrait);
    UiRadioShow(ctx_, page, landscape);
    EXPECT_EQ(IsDlgButtonChecked(page->window, 2026), chosen == 2026 ? 1u : 0u);
    EXPECT_EQ(IsDlgButtonChecked(page->window, 2027), chosen == 2027 ? 1u : 0u);
  }
  // Out of step with the item, checked or not, the button is stored.
  const struct {
    UINT check;
    uint16_t shown;
    int handled;
  } kCases[] = {{1, 2026, 0}, {0, 2027, 0}, {1, 2027, 1}, {0, 2026, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.check << " " << c.shown);
    ItmSetControlShownValue(ctx_, portrait, c.shown);
    CheckDlgButton(page->window, 2026, c.check);
    EXPECT_EQ(UiRadioStore(ctx_, page, portrait, Command(2026, BN_CLICKED), 0), c.handled);
  }
  EXPECT_EQ(UiRadioApply(ctx_, page, landscape, WM_LBUTTONUP, 0, 0), 1);
}

// The stores reach the setting through the value change path.
TEST_F(KindTest, StoresWriteTheSetting) {
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  ControlDesc* box = Bound(page, 2099, kItmId_vdmFuncSelectStaple);
  ASSERT_NE(box, nullptr);
  ItmSetControlShownValue(ctx_, box, 0);
  // CheckDlgButton changes the mark without sending BN_CLICKED, so the store has to be called
  // explicitly with the command a click would send.
  CheckDlgButton(page->window, 2099, BST_CHECKED);
  UiCheckBoxStore(ctx_, page, box, Command(2099, BN_CLICKED), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, box), 1u);
  ItmSetControlShownValue(ctx_, box, 2);
  UiCheckBoxToggle(ctx_, page, box, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, box), 0u) << "any other value toggles to 0";

  PageDesc* first = OpenPage(1001);
  ASSERT_NE(first, nullptr);
  ControlDesc* portrait = Bound(first, 2026, kItmId_dmOrientation);
  ASSERT_NE(portrait, nullptr);
  ItmSetControlShownValue(ctx_, portrait, 2027);
  CheckDlgButton(first->window, 2026, BST_CHECKED);
  UiRadioStore(ctx_, first, portrait, Command(2026, BN_CLICKED), 0);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, portrait), 2026u);
}

// The drawn staple list: one empty item per visible option with its id as the data, the
// setting selected; a new choice is stored once, the same choice again stores nothing.
TEST_F(KindTest, DrawnListHoldsTheVisibleOptionsAndStoresAChoice) {
  vrax_test::SubDialogStandIn sub_dialogs;  // a page a rule opens is the stand-in's box
  ItmSetValue(ctx_, kItmId_vdmOutputOption2TypeFinMF, 1);  // the finisher shows every type
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  ControlDesc* list = Bound(page, 2100, kItmId_vdmStapleType);
  ASSERT_NE(list, nullptr);
  const std::vector<uint32_t> ids = OptionIds(list);
  ASSERT_EQ(ids.size(), 3u);
  ItmSetControlShownValue(ctx_, list, ids[0]);
  EXPECT_EQ(UiListSetup(ctx_, page, list), 0);
  HWND w = list->window;
  ASSERT_EQ(SendMessageW(w, LB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(SendMessageW(w, LB_GETITEMDATA, i, 0)), ids[i]);
    EXPECT_EQ(SendMessageW(w, LB_GETTEXTLEN, i, 0), 0) << "drawn from its data";
  }
  EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 0);
  // A value no item carries clears the selection.
  ItmSetControlShownValue(ctx_, list, 9999);
  UiSelectListValue(ctx_, page, list);
  EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), -1);
  ItmSetControlShownValue(ctx_, list, ids[0]);
  // Choosing a staple type runs its rules: the finishing page is asked for (the stand-in box).
  const int ok = IDOK;
  VxpScriptMessageBoxAnswers(&ok, 1);
  SendMessageW(w, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(UiListStore(ctx_, page, list, Command(2100, LBN_SELCHANGE), 0), 1);
  EXPECT_EQ(ItmGetControlShownValue(ctx_, list), ids[1]);
  // The first store made the setting equal to the selected item's data, so the repeated
  // notification finds no difference and its rules are not run again.
  EXPECT_EQ(UiListStore(ctx_, page, list, Command(2100, LBN_SELCHANGE), 0), 0)
      << "the same choice again";
  EXPECT_EQ(UiListStore(ctx_, page, list, Command(2100, LBN_DBLCLK), 0), 0);
  // Clears the scripted answer so that it cannot reply to a message box of a later test.
  VxpScriptMessageBoxAnswers(nullptr, 0);
}

TEST_F(KindTest, StaticShowsTheLastVisibleOptionsText) {
  PageDesc* page = OpenPage(1004);
  ASSERT_NE(page, nullptr);
  // Looked up without Bound, so no feature is attached here and the first show has no options to
  // take a text from.
  ControlDesc* label = UiFindControl(ctx_, page, 2474);
  ASSERT_NE(label, nullptr);
  SetWindowTextW(label->window, u"before");
  UiStaticShow(ctx_, page, label);
  WCHAR text[256] = {};
  GetWindowTextW(label->window, text, 256);
  EXPECT_EQ(std::u16string(text), u"before") << "no options: the text stays";
  // Bound to the paper source (four visible options) the last one's label names it.
  label->feature = MdlGetFeatureNode(kItmId_dmDefaultSource, ctx_);
  ASSERT_NE(label->feature, nullptr);
  const std::vector<uint32_t> ids = OptionIds(label);
  ASSERT_EQ(ids.size(), 4u);
  UiStaticShow(ctx_, page, label);
  GetWindowTextW(label->window, text, 256);
  // Without this check two empty strings would compare equal below, and a label that was not
  // loaded would pass.
  EXPECT_NE(std::u16string(text), u"");
  EXPECT_EQ(std::u16string(text), Label(ids.back()));
}

// Options the rules hide are passed over: the staple types other than "none" need the
// finisher.
TEST_F(KindTest, HiddenOptionsAreNotOffered) {
  // A bare control with just its feature set is enough: walking the options needs neither a page
  // nor a window.
  ControlDesc control{};
  control.feature = MdlGetFeatureNode(kItmId_vdmStapleType, ctx_);
  ASSERT_NE(control.feature, nullptr);
  for (uint64_t finisher : {0u, 1u}) {
    SCOPED_TRACE(finisher);
    ItmSetValue(ctx_, kItmId_vdmOutputOption2TypeFinMF, finisher);
    EXPECT_EQ(OptionIds(&control).size(), finisher ? 3u : 1u);
  }
}

TEST_F(KindTest, LabelFormatsTakeTheValueOnlyAsANumber) {
  // One value serves every integer conversion in a format, so 7 appears twice in the %ld and %I64u
  // row. Conversions that would take the number for a pointer (%s, %n, %p) or need a further
  // argument (%*d) are copied out unchanged, as is a lone percent sign at the end.
  const struct {
    const char16_t* format;
    int64_t value;
    const char16_t* want;
  } kCases[] = {
      {u"%d copies", 3, u"3 copies"},
      {u"100%%", 5, u"100%"},
      {u"%05d", 42, u"00042"},
      {u"%x/%X", 255, u"ff/FF"},
      {u"%ld and %I64u", 7, u"7 and 7"},
      {u"%s %d", 9, u"%s 9"},
      {u"%ls %n %p", 1, u"%ls %n %p"},
      {u"%*d", 4, u"%*d"},
      {u"end %", 1, u"end %"},
      {u"", 1, u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value);
    WCHAR out[64];
    UiFormatShownValue(c.format, c.value, out, 64);
    EXPECT_EQ(std::u16string(out), std::u16string(c.want));
  }
  WCHAR small[4];
  // Four characters leave room for three digits and the terminator, so 123456 is cut to 123 and
  // the returned length, 3, leaves the terminator out.
  EXPECT_EQ(UiFormatShownValue(u"%d", 123456, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"123");
}

}  // namespace
