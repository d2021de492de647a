// The sheets as a user meets them: a document sheet opened and confirmed at once hands back the
// device mode it was given, an edit on Quick Setup survives OK, the pages of a sheet carry no
// buttons of their own that could end them, and the dialogs that set up their controls after
// their start-up built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

using ui_test::UiContextTest;

constexpr size_t kDevmodeRoom = 4096;
constexpr size_t kDmOffLocaleId = 581;  // vdmLocaleID
// The device mode's own values of orientation and duplex.
constexpr uint64_t kPortrait = 1;
constexpr uint64_t kLandscape = 2;
constexpr uint64_t kDuplexShort = 3;
// The N-up item's stored codes.
constexpr uint64_t kTwoUp = 6217;
constexpr uint64_t kFourUp = 6218;

// Runs the script once on the first sheet the thread shows, then presses OK (or Cancel when
// the script says so); a sheet that stays open is cancelled.
struct SheetScript {
  std::function<bool(HWND sheet)> script;  // false: cancel
  int shown = 0;
  int idle_after = 0;

  SheetScript() { VxpSetIdleHook(&Idle, this); }
  ~SheetScript() { VxpSetIdleHook(nullptr, nullptr); }

  static void Idle(void* self_pointer) {
    auto* self = static_cast<SheetScript*>(self_pointer);
    HWND sheet = GetActiveWindow();
    if (!sheet || !SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) return;
    if (self->shown++ > 0) {
      // Still open after OK: a page refused it.
      if (++self->idle_after > 3) SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      return;
    }
    const bool ok = !self->script || self->script(sheet);
    SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
  }
};

std::vector<uint8_t> Bytes(const DEVMODEW* dm) {
  const auto* first = reinterpret_cast<const uint8_t*>(dm);
  return std::vector<uint8_t>(first, first + dm->dmSize + dm->dmDriverExtra);
}

// Bytes the sheet fills from its own state whatever it was given: the public media type from
// the driver's media item, and the display locale of the user interface.
bool FilledBySheet(size_t offset) {
  return (offset >= offsetof(DEVMODEW, dmMediaType) &&
          offset < offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD)) ||
         offset == kDmOffLocaleId;
}

// The first byte where two device modes differ (the sheet's own bytes aside), or -1.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !FilledBySheet(i)) return static_cast<long>(i);
  return -1;
}

// The sheets run on a printer installed as vraxhost installs it (the driver set it up: its
// presets are listed), so a preset applied behind the user's back would show.
class SheetConfirmTest : public UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    vrax_test::SamplePrinterOptions options;
    options.driverSetsUp = true;
    ASSERT_TRUE(vrax_test::InstallSamplePrinter(kInstalled, options));
    installed_ = Open(kInstalled);
    ASSERT_NE(installed_, nullptr);
  }

  // The document sheet (prompt) or the merge without a dialog over in; the device mode handed
  // back, empty when the call did not answer IDOK.
  std::vector<uint8_t> Document(std::vector<uint8_t> in, bool prompt) {
    std::u16string name = kInstalled;
    std::vector<uint8_t> out(kDevmodeRoom, 0);
    const DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER | (prompt ? DM_IN_PROMPT : 0);
    const LONG answer =
        UiDocumentProperties(nullptr, installed_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                             reinterpret_cast<DEVMODEW*>(in.data()), mode);
    if (answer != IDOK) return {};
    return Bytes(reinterpret_cast<DEVMODEW*>(out.data()));
  }
  // A value of the device mode, read through a context that takes it in.
  uint64_t ValueIn(std::vector<uint8_t> dm, uint32_t item) {
    DmResetToDefaults(ctx_);
    EXPECT_EQ(DmMergeDevmode(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), kDmMergeFlagsConvertWork),
              1);
    return ItmGetValue(ctx_, item, nullptr);
  }

  static constexpr char16_t kInstalled[] = u"Installed";
  HANDLE installed_ = nullptr;
};

struct Setting {
  uint32_t item;
  uint64_t value;
};

// Opened and confirmed at once, the document sheet changes nothing of the device mode it was
// given: no preset is applied behind the user's back.
TEST_F(SheetConfirmTest, DocumentSheetConfirmedAtOnceReturnsItsDeviceMode) {
  const struct {
    const char* name;
    std::vector<Setting> settings;
  } kCases[] = {
      {"portrait", {{kItmId_dmOrientation, kPortrait}}},
      {"landscape", {{kItmId_dmOrientation, kLandscape}}},
      {"duplex", {{kItmId_dmDuplex, kDuplexShort}}},
      {"landscape duplex",
       {{kItmId_dmOrientation, kLandscape}, {kItmId_dmDuplex, kDuplexShort}}},
      {"2-up", {{kItmId_vdmNUPType, kTwoUp}}},
      {"landscape 4-up", {{kItmId_dmOrientation, kLandscape}, {kItmId_vdmNUPType, kFourUp}}},
      {"copies", {{kItmId_dmCopies, 3}}},
      {"scale", {{kItmId_dmScale, 50}}},
      {"all of them",
       {{kItmId_dmOrientation, kLandscape},
        {kItmId_dmDuplex, kDuplexShort},
        {kItmId_vdmNUPType, kTwoUp},
        {kItmId_dmCopies, 5},
        {kItmId_dmScale, 75}}},
  };
  const SettingItem* locale = ItmFindById(ctx_, kItmId_vdmLocaleID);
  ASSERT_NE(locale, nullptr);
  ASSERT_EQ(locale->offset, kDmOffLocaleId);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DmResetToDefaults(ctx_);
    for (const Setting& s : c.settings) ItmSetValue(ctx_, s.item, s.value);
    const std::vector<uint8_t> given = Document(Bytes(DmGetDevmode(ctx_)), false);
    ASSERT_FALSE(given.empty());
    // The merge keeps the public fields asked for, so the sheet has something to lose (the
    // private N-up and scale rows go through whatever the merge made of them).
    for (const Setting& s : c.settings) {
      if (s.item == kItmId_dmOrientation || s.item == kItmId_dmDuplex ||
          s.item == kItmId_dmCopies) {
        EXPECT_EQ(ValueIn(given, s.item), s.value) << s.item;
      }
    }
    SheetScript ok;
    const std::vector<uint8_t> confirmed = Document(given, true);
    EXPECT_EQ(ok.shown, 1);
    ASSERT_FALSE(confirmed.empty()) << "the sheet did not end with OK";
    EXPECT_EQ(FirstDifference(confirmed, given), -1);
  }
}

// An edit the user makes on Quick Setup is what OK hands back: the page applies no preset
// after it.
TEST_F(SheetConfirmTest, QuickSetupEditSurvivesOk) {
  DmResetToDefaults(ctx_);
  const std::vector<uint8_t> given = Document(Bytes(DmGetDevmode(ctx_)), false);
  ASSERT_FALSE(given.empty());
  ASSERT_NE(ValueIn(given, kItmId_vdmScaleH), 150u);
  SheetScript typed;
  typed.script = [](HWND sheet) {
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND edit = GetDlgItem(page, 2020);  // the scale edit
    if (!edit || !IsWindowEnabled(page)) return false;
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"150"));
    VxpPumpMessages(1000);
    return true;
  };
  const std::vector<uint8_t> confirmed = Document(given, true);
  ASSERT_FALSE(confirmed.empty()) << "the sheet did not end with OK";
  EXPECT_EQ(ValueIn(confirmed, kItmId_vdmScaleH), 150u);
}

// Inside a sheet a page shows no OK, Cancel or Help of its own, and an end command that
// reaches it anyway leaves it whole: the page keeps its window and its controls theirs.
TEST_F(SheetConfirmTest, PagesInsideASheetCannotEndThemselves) {
  struct Seen {
    uint16_t page;
    bool own_buttons;
    bool kept;
  };
  std::vector<Seen> seen;
  SheetScript walk;
  walk.script = [&](HWND sheet) {
    auto tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const auto count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      VxpPumpMessages(1000);
      auto window = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER));
      PageDesc* page = ctx ? UiFindPageByHwnd(ctx, window) : nullptr;
      if (!page) continue;
      Seen s{page->dialogId, false, true};
      for (int id : {IDOK, IDCANCEL, IDHELP}) {
        HWND button = GetDlgItem(window, id);
        s.own_buttons = s.own_buttons || (button && IsWindowVisible(button));
      }
      for (int id : {IDOK, IDCANCEL, IDYES, IDNO, IDCLOSE}) {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        VxpPumpMessages(1000);
      }
      int with_window = 0;
      for (int k = 0; ControlDesc* control = UiGetPageControl(page, k); ++k)
        with_window += control->window != nullptr;
      s.kept = IsWindow(window) && IsWindowVisible(window) && page->window == window &&
               with_window > 0;
      seen.push_back(s);
    }
    return false;
  };
  EXPECT_EQ(UiPrinterProperties(nullptr, installed_), FALSE) << "cancelled";
  ASSERT_EQ(seen.size(), 4u);
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.own_buttons) << "page " << s.page;
    EXPECT_TRUE(s.kept) << "page " << s.page;
  }
}

// Dialogs whose start-up runs built-in functions still set up every control: the user-quality
// dialog in each adjust mode and object, and the density dialog.
TEST_F(SheetConfirmTest, StartUpBuiltInsLeaveTheControlsSetUp) {
  InitCommonControls();
  HWND owner = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const struct {
    uint16_t page;
    uint64_t mode, object;
  } kCases[] = {{1021, 0, 0}, {1021, 1, 0}, {1021, 1, 1}, {1021, 1, 2}, {4024, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.page << " mode " << c.mode << " object " << c.object);
    ItmSetValue(ctx_, kItmId_vdmAdjustMode, c.mode);
    ItmSetValue(ctx_, kItmId_vdmAdjustObject, c.object);
    PageDesc* page = UiFindPage(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    ctx_->pageId = c.page;
    HWND window = CreateDialogParamW(UiGetResourceModule(ctx_), MAKEINTRESOURCEW(c.page), owner,
                                     &UiPageDlgProc, reinterpret_cast<LPARAM>(ctx_));
    ASSERT_NE(window, nullptr);
    VxpPumpMessages(200);
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
      EXPECT_NE(control->window, nullptr) << "control " << control->controlId;
      EXPECT_EQ(control->window, GetDlgItem(window, control->controlId));
    }
    EXPECT_TRUE(IsWindowEnabled(window)) << "the page was never laid out";
    page->window = nullptr;
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i)
      control->window = nullptr;
    DestroyWindow(window);
  }
  DestroyWindow(owner);
}

}  // namespace
