// The property-sheet entry points: size queries that show nothing, the caller's right to change
// the printer learnt without writing, the caption's icon module, the check of a context's device
// mode at a sheet's start, the per-user first-run data, and the network key a device sheet
// forgets when it is not to be kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_identity.h"
#include "common/store/env_paths.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/compstui.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/registry.h"
#include "vxp/prsht.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace {

using ui_test::UiContextTest;
using ui_test::UiLibraryTest;

// A sheet host that takes the pages and records the results reported to it.
struct FakeHost {
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<LPARAM> results;

  static LONG_PTR Call(HANDLE host, UINT function, LPARAM a, LPARAM b) {
    auto* self = reinterpret_cast<FakeHost*>(host);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
      self->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(a));
      return a;
    }
    if (function == CPSFUNC_SET_RESULT && a == 0) self->results.push_back(b);
    return 1;
  }
  ~FakeHost() {
    for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
  }
};

PROPSHEETUI_INFO Info(WORD reason, void* header, FakeHost& host) {
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Reason = reason;
  info.lParamInit = reinterpret_cast<LPARAM>(header);
  info.hComPropSheet = reinterpret_cast<HANDLE>(&host);
  info.pfnComPropSheet = &FakeHost::Call;
  return info;
}

std::u16string ItemText(DriverContext* ctx, uint32_t id) {
  WCHAR text[128] = {};
  ItmGetItemText(ctx, ItmFindById(ctx, id), text, 128);
  return text;
}

// ---- What the running sheet shows ----

// Counts the sheets the thread shows, notes the no-permission byte of the sheet's context and
// cancels each sheet.
struct SheetWatch {
  int shown = 0;
  uint64_t noPermission = 99;

  SheetWatch() { VxpSetIdleHook(&Idle, this); }
  ~SheetWatch() { VxpSetIdleHook(nullptr, nullptr); }

  static void Idle(void* self_pointer) {
    auto* self = static_cast<SheetWatch*>(self_pointer);
    HWND sheet = GetActiveWindow();
    if (!sheet) return;
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (!page) return;
    ++self->shown;
    auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
    if (ctx) self->noPermission = ItmGetValue(ctx, kItmId_vdmNoPermission, nullptr);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
};

class SheetEntryTest : public UiContextTest {
 protected:
  bool HasPrinterData(HANDLE printer, const char16_t* value) {
    std::u16string name = value;
    DWORD type = 0, needed = 0;
    BYTE data[16] = {};
    return GetPrinterDataW(printer, name.data(), &type, data, sizeof data, &needed) ==
           ERROR_SUCCESS;
  }
};

// A caller that only asks for the size gets 1236 and no sheet.
TEST_F(SheetEntryTest, SizeQueriesShowNoSheet) {
  std::u16string name = kPrinter;
  std::vector<uint8_t> buffer(1236, 0);
  auto* out = reinterpret_cast<DEVMODEW*>(buffer.data());
  SheetWatch watch;
  const struct {
    const char* what;
    LONG answer;
  } kCases[] = {
      {"fMode 0", UiDocumentProperties(nullptr, printer_, name.data(), out, nullptr, 0)},
      {"fMode 0 with a prompt's input",
       UiDocumentProperties(nullptr, printer_, name.data(), out, out, 0)},
      {"no output", UiDocumentProperties(nullptr, printer_, name.data(), nullptr, nullptr,
                                         DM_PROMPT | DM_OUT_BUFFER)},
      {"advanced without output",
       UiAdvancedDocumentProperties(nullptr, printer_, name.data(), nullptr, nullptr)},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.answer, 1236) << c.what;
  EXPECT_EQ(watch.shown, 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(1236, 0)) << "the output is not touched";
}

// The device sheet of PrinterProperties learns whether the caller may change the printer from
// the spooler; no printer data is written to find out.
TEST_F(SheetEntryTest, PrinterPropertiesLearnsTheWriteRightWithoutWriting) {
  const struct {
    const char* administrator;
    ACCESS_MASK access;
    uint64_t noPermission;
  } kCases[] = {
      {"1", PRINTER_ALL_ACCESS, 0},
      {"0", PRINTER_ACCESS_USE, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.administrator);
    ASSERT_TRUE(VxpSetMachineValue("Administrator", c.administrator));
    HANDLE printer = Open(kPrinter, c.access);
    ASSERT_NE(printer, nullptr);
    SheetWatch watch;
    EXPECT_EQ(UiPrinterProperties(nullptr, printer), FALSE) << "cancelled";
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.noPermission, c.noPermission);
    EXPECT_FALSE(HasPrinterData(printer_, u"Permission"));
  }
  VxpSetMachineValue("Administrator", "1");
}

// A device mode of another model, or of another size, is replaced by the defaults; one of this
// model with an older minor version keeps its values and is raised to the driver's version.
TEST_F(SheetEntryTest, ContextDevmodeResetOrUpgraded) {
  uint32_t current = 0;
  std::memcpy(&current, ctx_->settings + kDmOffPrivVersion, sizeof current);
  ASSERT_GT(current % 100, 0u) << "the sample needs a minor version to go back from";
  const uint64_t machine = ItmGetValue(ctx_, kItmId_vdmMachineID, nullptr);
  enum class Change { kNone, kOlderMinor, kOtherModel, kOtherSize };
  const struct {
    const char* what;
    Change change;
    int result;
    bool kept;
  } kCases[] = {
      {"ours", Change::kNone, 1, true},
      {"older minor", Change::kOlderMinor, 1, true},
      {"another model", Change::kOtherModel, 0, false},
      {"another private size", Change::kOtherSize, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DmResetToDefaults(ctx_);
    DEVMODEW* dm = DmGetDevmode(ctx_);
    const short copies = dm->dmCopies;
    dm->dmCopies = static_cast<short>(copies + 6);
    switch (c.change) {
      case Change::kNone: break;
      case Change::kOlderMinor: {
        const uint32_t older = current - 1;
        std::memcpy(ctx_->settings + kDmOffPrivVersion, &older, sizeof older);
        break;
      }
      case Change::kOtherModel: ItmSetValue(ctx_, kItmId_vdmMachineID, machine + 1); break;
      case Change::kOtherSize: dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra - 4); break;
    }
    EXPECT_EQ(UiCheckContextDevmode(ctx_), c.result);
    dm = DmGetDevmode(ctx_);
    EXPECT_EQ(dm->dmCopies, c.kept ? copies + 6 : copies);
    EXPECT_EQ(DmIsSameModelSizeAndVersion(dm), 1) << "this model's current device mode after";
    EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmMachineID, nullptr), machine);
  }
}

// ---- A sheet driven as the host drives it ----

class SheetLifeTest : public ui_test::UiPageTest {
 protected:
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    UiPageTest::TearDown();
  }

  DriverContext* StartDevice(DEVICEPROPERTYHEADER& header, FakeHost& host,
                             PROPSHEETUI_INFO& info) {
    header = {};
    header.cbSize = sizeof header;
    header.hPrinter = printer_;
    info = Info(PROPSHEETUI_REASON_INIT, &header, host);
    EXPECT_EQ(UiDevicePropertySheets(&info, 0), 1);
    return reinterpret_cast<DriverContext*>(info.UserData);
  }

  // The sheet context's page with its window and its controls' windows, as the page
  // procedure leaves them.
  PageDesc* OpenSheetPage(DriverContext* ctx, uint16_t dialog_id) {
    PageDesc* page = UiFindPage(ctx, dialog_id);
    if (!page) return nullptr;
    InitCommonControls();
    window_ = CreateDialogParamW(UiGetResourceModule(ctx), MAKEINTRESOURCEW(dialog_id), nullptr,
                                 &Plain, 0);
    if (!window_) return nullptr;
    page->window = window_;
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i)
      control->window = GetDlgItem(window_, control->controlId);
    return page;
  }

  std::u16string FirstRunIni() {
    WCHAR path[MAX_PATH] = {};
    EXPECT_NE(EnvMakeDataFolderPath(path, MAX_PATH, u"QX00C170.ini", ctx_), nullptr);
    std::filesystem::create_directories(std::filesystem::path(machine_.Map(path)).parent_path());
    return path;
  }

  HWND window_ = nullptr;

 private:
  static INT_PTR Plain(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
};

// "VraxInstDone" of the printer's section: missing changes nothing, 0 takes the pending install
// values (and marks them taken), 1 takes "DispLang" as the display language.
TEST_F(SheetLifeTest, FirstRunDataOfThePrinter) {
  // The printer's name is known: no rename sets install values pending before the sheet reads.
  ASSERT_TRUE(EnvWriteVraxPrinterName(printer_));
  const std::u16string ini = FirstRunIni();
  const uint64_t before = ItmGetValue(ctx_, kItmId_vdmLanguageID, nullptr);
  const uint64_t other = before == 2 ? 3 : 2;
  const std::u16string lang = std::u16string(1, static_cast<char16_t>(u'0' + other));
  // With 0 the help file's language may win over the pending one: only the taking is seen.
  constexpr uint64_t kAny = ~0ull;
  const struct {
    const char16_t* done;  // null: no key
    uint64_t language;
    int doneAfter;
  } kCases[] = {
      {nullptr, before, -1},
      {u"0", kAny, 1},
      {u"1", other, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.done ? static_cast<char>(c.done[0]) : '-');
    DeleteFileW(ini.c_str());
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"DispLang", lang.c_str(), ini.c_str()));
    if (c.done) {
      ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"VraxInstDone", c.done, ini.c_str()));
    }
    DEVICEPROPERTYHEADER header;
    FakeHost host;
    PROPSHEETUI_INFO info;
    DriverContext* ctx = StartDevice(header, host, info);
    ASSERT_NE(ctx, nullptr);
    if (c.language != kAny) {
      EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr), c.language);
    }
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(kPrinter, u"VraxInstDone", -1, ini.c_str())),
              c.doneAfter);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(UiDevicePropertySheets(&info, 0), 1);
  }
  DeleteFileW(ini.c_str());
}

// Seen at the moment the key's edit is emptied: the settings' key is already empty.
std::u16string* g_keyAtSetText = nullptr;
DriverContext* g_watchedContext = nullptr;
WNDPROC g_editProc = nullptr;
LRESULT WatchEdit(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTEXT && g_keyAtSetText && g_watchedContext)
    *g_keyAtSetText = ItemText(g_watchedContext, kItmId_wdmAuthenticationNetworkKey);
  return CallWindowProcW(g_editProc, window, message, wparam, lparam);
}

// OK on the device sheet with a network key that is not to be kept (authentication or its
// secure mode off): the key leaves the settings and its edit; a kept key stays in both.
TEST_F(SheetLifeTest, DeviceSheetEndForgetsANetworkKeyNotKept) {
  const struct {
    const char* what;
    uint64_t authentication;
    uint64_t secure;
    bool kept;
  } kCases[] = {
      {"authentication off", 0, 1, false},
      {"secure mode off", 1, 0, false},
      {"kept", 1, 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DEVICEPROPERTYHEADER header;
    FakeHost host;
    PROPSHEETUI_INFO info;
    DriverContext* ctx = StartDevice(header, host, info);
    ASSERT_NE(ctx, nullptr);
    PageDesc* page = OpenSheetPage(ctx, 4019);
    ASSERT_NE(page, nullptr);
    ControlDesc* edit = UiFindControl(ctx, page, 2988);
    ASSERT_TRUE(edit && edit->window);
    ItmSetValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, c.authentication);
    ItmSetValue(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, c.secure);
    ItmSetItemText(ctx, ItmFindById(ctx, kItmId_wdmAuthenticationNetworkKey), u"k3y");
    SetWindowTextW(edit->window, u"k3y");
    std::u16string key_at_set_text = u"(not set)";
    g_keyAtSetText = &key_at_set_text;
    g_watchedContext = ctx;
    g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        edit->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchEdit)));

    ctx->work->sheetApplied = 1;
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(UiDevicePropertySheets(&info, 0), 1);
    g_keyAtSetText = nullptr;
    g_watchedContext = nullptr;
    EXPECT_EQ(host.results, std::vector<LPARAM>{CPSUI_OK});
    WCHAR shown[32] = {};
    GetWindowTextW(edit->window, shown, 32);
    EXPECT_EQ(std::u16string(shown), c.kept ? u"k3y" : u"");
    EXPECT_EQ(key_at_set_text, c.kept ? u"(not set)" : u"");
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

// Whether a file of the machine holds the text, as ANSI or as UTF-16 bytes.
bool FileHolds(const std::string& linux_path, const std::string& text) {
  std::ifstream in(linux_path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string wide;
  for (char c : text) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
}

// With the device setup saved into the settings files every user reads, the user code's copy
// among the extension items is not written.
TEST_F(SheetLifeTest, DeviceSetupFilesCarryNoUserCode) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\NORVANE\\VraxDrvCustomSetup", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExW(key, u"SaveDeviceSetup", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&on), sizeof on),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::u16string ini = EnvGetDriverDirIniPath(ctx_);
  ASSERT_TRUE(WritePrivateProfileStringW(EnvGetLanguageSectionName(ctx_), u"DefaultVst",
                                         u"QXSHEET.VST", ini.c_str()));
  const std::u16string vst = std::u16string(EnvGetDriverDirectory(ctx_)) + u"\\QXSHEET.VST";
  WCHAR text_path[MAX_PATH] = {};
  ASSERT_NE(EnvMakeDataFolderPath(text_path, MAX_PATH, u"QX00C172.txt", ctx_), nullptr);

  DEVICEPROPERTYHEADER header;
  FakeHost host;
  PROPSHEETUI_INFO info;
  DriverContext* ctx = StartDevice(header, host, info);
  ASSERT_NE(ctx, nullptr);
  ItmSetItemText(ctx, ItmFindById(ctx, kItmId_vdmDllLogCode), u"77665544");
  ctx->work->sheetApplied = 1;
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(UiDevicePropertySheets(&info, 0), 1);
  EXPECT_NE(GetFileAttributesW(vst.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the default settings file is written";
  EXPECT_FALSE(FileHolds(machine_.Map(vst.c_str()), "77665544"));
  EXPECT_FALSE(FileHolds(machine_.Map(text_path), "77665544"));
}

// ---- The library as the spooler loads it ----

class SheetLibraryTest : public UiLibraryTest {};

// The caption's icon is looked up in the library itself: the module handle it was loaded as.
TEST_F(SheetLibraryTest, CaptionIconComesFromTheLibrarysOwnModule) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  FakeHost host;
  PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, &header, host);
  ASSERT_EQ(devicePropertySheets_(&info, 0), 1);
  PROPSHEETUI_INFO_HEADER caption{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(devicePropertySheets_(&info, reinterpret_cast<LPARAM>(&caption)), 1);
  EXPECT_EQ(caption.hInst, ui_);
  EXPECT_EQ(caption.IconID, 64082u);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(devicePropertySheets_(&info, 0), 1);
}

}  // namespace
