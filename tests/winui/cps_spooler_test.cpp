// The spooler's sheets: DocumentPropertiesW with DM_PROMPT and PrinterProperties run the
// system's sheet host with a printer library's sheet callback as the child of the spooler's
// own, answer by the result the library reported, and fail cleanly without the host or the
// export. The library is the fake of fake_sheet_ui.cpp; the machine gets the host when made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fakes/fake_sheet_ui.h"
#include "tests/platform/spool_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/winui/cps_fixture.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/printui.h"
#include "vxp/spool.h"

namespace {

namespace fs = std::filesystem;
using cps_test::SheetScript;
using spool_test::kVersionDir;

constexpr char16_t kSheetDriver[] = u"Fake Sheet Driver";
constexpr char16_t kBareDriver[] = u"Bare Sheet Driver";
constexpr char16_t kSheets[] = u"Sheets";
constexpr char16_t kBare[] = u"Bare";

class CpsSpoolerTest : public spool_test::SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    if (HasFatalFailure()) return;
    Place("fake_sheet_ui", u"SHEETUI.DLL");
    Place("fake_module", u"BARESHT.DLL");
    ASSERT_TRUE(InstallDriver(kSheetDriver, u"SHEETUI.DLL")) << GetLastError();
    ASSERT_TRUE(InstallDriver(kBareDriver, u"BARESHT.DLL")) << GetLastError();
    ASSERT_NE(AddLocal(kSheets, nullptr, kSheetDriver), nullptr) << GetLastError();
    ASSERT_NE(AddLocal(kBare, nullptr, kBareDriver), nullptr) << GetLastError();
    // The test's own reference to the fake: its log and script outlive the spooler's loads.
    fake_ = LoadLibraryW((std::u16string(kVersionDir) + u"\\SHEETUI.DLL").c_str());
    ASSERT_NE(fake_, nullptr) << GetLastError();
    reset_ = reinterpret_cast<FakeResetFn>(GetProcAddress(fake_, kFakeResetName));
    log_ = reinterpret_cast<FakeLogFn>(GetProcAddress(fake_, kFakeLogName));
    set_ = reinterpret_cast<FakeSheetSetFn>(GetProcAddress(fake_, kFakeSheetSetName));
    ASSERT_TRUE(reset_ && log_ && set_);
    reset_();
  }
  void TearDown() override {
    VxpSetIdleHook(nullptr, nullptr);
    if (fake_) FreeLibrary(fake_);
    SpoolTest::TearDown();
  }

  void Place(const char* fake, const char16_t* name) {
    std::string to = machine_.Map((std::u16string(kVersionDir) + u"\\" + name).c_str());
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake + ".so", to,
                  fs::copy_options::overwrite_existing);
  }
  std::string Log() const {
    char buffer[4096] = {};
    log_(buffer, sizeof buffer);
    return buffer;
  }
  std::string HostPath() const { return machine_.Map(cps_test::SystemFile(u"compstui.dll").c_str()); }

  HMODULE fake_ = nullptr;
  FakeResetFn reset_ = nullptr;
  FakeLogFn log_ = nullptr;
  FakeSheetSetFn set_ = nullptr;
};

// OK on the sheet: the page applies (writing the output device mode), the library reports
// result 1 at DESTROY, which reaches the spooler's callback: IDOK.
TEST_F(CpsSpoolerTest, DocumentPropertiesOkGivesIdokAndTheDriversDevmode) {
  HANDLE h = Open(kSheets);
  FakeSheetScript script{0, 2, 9};
  set_(&script);
  DEVMODEW in{}, out{};
  in.dmSize = sizeof in;
  in.dmSpecVersion = DM_SPECVERSION;
  in.dmFields = DM_COPIES;
  in.dmCopies = 2;
  const DWORD mode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
  LONG answer;
  {
    SheetScript steps({cps_test::ClickOnPage(kFakeSheetCheckId), cps_test::PressOk()});
    answer = DocumentPropertiesW(nullptr, h, nullptr, &out, &in, mode);
    EXPECT_FALSE(steps.timed_out());
  }
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(out.dmCopies, 9) << "the driver's output device mode";
  EXPECT_EQ(Log(),
            "doc INIT cb=48 mode=" + std::to_string(mode) +
                ";doc add page1=1;doc add page2=1;page1 INITDIALOG;page1 SETACTIVE;page1 changed;"
                "page1 KILLACTIVE;page1 APPLY ok=1;doc DESTROY ok=1 ud=1;"
                "doc SET_RESULT result=1 ud=1;doc set-result -> 2");
}

// Cancel: every created page hears PSN_RESET, DESTROY says not OK, nothing is reported:
// IDCANCEL, and the output is not written.
TEST_F(CpsSpoolerTest, DocumentPropertiesCancelGivesIdcancel) {
  HANDLE h = Open(kSheets);
  FakeSheetScript script{0, 2, 9};
  set_(&script);
  DEVMODEW out{};
  out.dmCopies = 4;
  LONG answer;
  {
    SheetScript steps({cps_test::ClickOnPage(kFakeSheetCheckId), cps_test::PressCancel()});
    answer = DocumentPropertiesW(nullptr, h, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
  }
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(out.dmCopies, 4);
  const std::string log = Log();
  EXPECT_NE(log.find("page1 RESET;doc DESTROY ok=0 ud=1"), std::string::npos) << log;
  EXPECT_EQ(log.find("SET_RESULT"), std::string::npos) << log;
  EXPECT_EQ(log.find("APPLY"), std::string::npos) << log;
}

// The device sheet gets a DEVICEPROPERTYHEADER of 24 bytes; DPS_NOPERMISSION unless the
// handle may administer the printer. TRUE whatever the user chose.
TEST_F(CpsSpoolerTest, PrinterPropertiesTellsTheLibraryWhetherItMayChange) {
  struct Case {
    ACCESS_MASK access;
    const char* init;
  };
  for (Case c : {Case{PRINTER_ALL_ACCESS, "dev INIT cb=24 flags=0"},
                 Case{PRINTER_ACCESS_USE, "dev INIT cb=24 flags=1"}}) {
    SCOPED_TRACE(c.init);
    reset_();
    HANDLE h = Open(kSheets, c.access);
    ASSERT_NE(h, nullptr) << GetLastError();
    BOOL ran;
    {
      SheetScript steps({cps_test::PressCancel()});
      ran = PrinterProperties(nullptr, h);
    }
    EXPECT_TRUE(ran);
    const std::string log = Log();
    EXPECT_EQ(log.rfind(c.init, 0), 0u) << log;
    EXPECT_NE(log.find("dev DESTROY ok=0 ud=1"), std::string::npos) << log;
  }
}

// A library refusing its sheet: the host drops its pages, it still gets DESTROY, and the
// spooler's calls fail.
TEST_F(CpsSpoolerTest, LibraryRefusingInitFailsTheCall) {
  FakeSheetScript script{1, 2, 0};
  set_(&script);
  HANDLE h = Open(kSheets, PRINTER_ALL_ACCESS);
  DEVMODEW out{};
  SheetScript steps({});
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(PrinterProperties(nullptr, h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(steps.ran(), 0u) << "no sheet was shown";
  const std::string log = Log();
  EXPECT_NE(log.find("doc DESTROY ok=0 ud=0"), std::string::npos) << log;
  EXPECT_NE(log.find("dev DESTROY ok=0 ud=0"), std::string::npos) << log;
  EXPECT_EQ(log.find("INITDIALOG"), std::string::npos) << log;
}

// Without the host file, or without the export, nothing runs: -1 / FALSE with the reason.
TEST_F(CpsSpoolerTest, MissingHostOrExportFails) {
  HANDLE sheets = Open(kSheets, PRINTER_ALL_ACCESS), bare = Open(kBare, PRINTER_ALL_ACCESS);
  DEVMODEW out{};
  SetLastError(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, bare, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  EXPECT_FALSE(PrinterProperties(nullptr, bare));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  ASSERT_TRUE(fs::remove(HostPath()));
  // A library of the host's name on the search path is never loaded in its place.
  const std::string planted = machine_.Map(u"C:\\Tools\\compstui.dll");
  fs::create_directories(fs::path(planted).parent_path());
  fs::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_module.so", planted);
  WCHAR saved[1024] = {};
  const DWORD n = GetEnvironmentVariableW(u"PATH", saved, 1024);
  ASSERT_LT(n, 1024u);
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Tools;C:\\WINDOWS"));
  struct Restore {
    const WCHAR* saved;
    bool had;
    ~Restore() { SetEnvironmentVariableW(u"PATH", had ? saved : nullptr); }
  } restore{saved, n > 0};
  SetLastError(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, sheets, nullptr, &out, nullptr,
                                DM_IN_PROMPT | DM_OUT_BUFFER),
            -1);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  SetLastError(0);
  EXPECT_FALSE(PrinterProperties(nullptr, sheets));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Log(), "") << "the library is not called without a host";
  EXPECT_FALSE(fs::exists(machine_.Map(u"C:\\Tools\\fake_module.log")))
      << "the planted library ran";
  // The merge without a dialog needs no host.
  EXPECT_EQ(DocumentPropertiesW(nullptr, sheets, nullptr, &out, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(Log(), "doc merge");
}

// Making the machine places the host from the build; making it again puts back a host that
// differs (a machine made before a rebuild) and leaves an equal one alone.
TEST_F(CpsSpoolerTest, MachineGetsTheHostOfTheBuild) {
  const std::string build =
      vrax_test::TestMachine::ReadFile(std::string(VRAX_BUILD_DIR) + "/platform/compstui.so");
  ASSERT_FALSE(build.empty());
  EXPECT_TRUE(vrax_test::TestMachine::ReadFile(HostPath()) == build);
  vrax_test::TestMachine::WriteFile(HostPath(), "stale");
  ASSERT_TRUE(VxpCreateMachine(Root().c_str()));
  EXPECT_TRUE(vrax_test::TestMachine::ReadFile(HostPath()) == build);
  const auto before = fs::last_write_time(HostPath());
  ASSERT_TRUE(VxpCreateMachine(Root().c_str()));
  EXPECT_EQ(fs::last_write_time(HostPath()), before) << "an equal host is not rewritten";
}

}  // namespace
