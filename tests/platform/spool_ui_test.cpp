// The spooler's calls into a printer's user-interface library (DocumentPropertiesW,
// DeviceCapabilitiesW, and its own printer events on machines with DriverEvents=1), against a
// fake library that logs each call; and the impersonation pair with its refusal switches.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/fake_script.h"
#include "tests/platform/spool_fixture.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/install/vrax_install.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/spool.h"
#include "vxp/user.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using spool_test::kVersionDir;
constexpr char16_t kFakeDriver[] = u"Fake UI Driver";
constexpr char16_t kBareDriver[] = u"Bare UI Driver";  // its library exports nothing we call
constexpr char16_t kFake[] = u"Fake";
constexpr char16_t kBare[] = u"Bare";

// The spooler's machine with two more drivers: one whose user-interface library is the fake,
// one whose library exports nothing the spooler calls; a printer of each.
class SpoolUiTest : public spool_test::SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    if (HasFatalFailure()) return;
    Place("fake_driver_ui", u"FAKEUI.DLL");
    Place("fake_module", u"BAREUI.DLL");
    ASSERT_TRUE(InstallDriver(kFakeDriver, u"FAKEUI.DLL")) << GetLastError();
    ASSERT_TRUE(InstallDriver(kBareDriver, u"BAREUI.DLL")) << GetLastError();
    ASSERT_TRUE(AddLocal(kFake, &dm_, kFakeDriver)) << GetLastError();
    ASSERT_TRUE(AddLocal(kBare, &dm_, kBareDriver)) << GetLastError();
  }

  // A fake of the build, placed in the driver folder under a Windows name.
  void Place(const char* fake, const char16_t* name) {
    std::string to = machine_.Map((std::u16string(kVersionDir) + u"\\" + name).c_str());
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake + ".so", to,
                  fs::copy_options::overwrite_existing);
  }

  // The fake's calls so far; Clear() starts a new log.
  Lines Log() const {
    std::ifstream in(machine_.Map(kVersionDir) + "/fake_driver_ui.log");
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void Clear() const { fs::remove(machine_.Map(kVersionDir) + "/fake_driver_ui.log"); }
  // The printer's stored default device mode, whole; empty when it has none.
  std::vector<BYTE> DefaultDevmode(const char16_t* name) {
    HANDLE h = Open(name);
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(h, 2, info.data(), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }

  DEVMODEW dm_ = [] {
    DEVMODEW d{};
    d.dmSize = sizeof d;
    d.dmSpecVersion = 0x401;
    d.dmFields = DM_COPIES;
    d.dmCopies = 3;
    return d;
  }();
};

// ---- DocumentPropertiesW ----

TEST_F(SpoolUiTest, DocumentPropertiesHandsTheDriverAHeaderWithoutASheet) {
  HANDLE h = Open(kFake);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), 1236);
  DEVMODEW out{};
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(u"Other"), &out, nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(out.dmCopies, 7);  // written by the driver into the caller's output
  EXPECT_EQ(Log(), (Lines{"sheets info=0 cb=48 mode=0 name=Fake printer=1 in=0 out=0",
                          "sheets info=0 cb=48 mode=2 name=Other printer=1 in=0 out=1"}));
}

// Any answer above 0 is IDOK; 0 and below are the driver's own.
TEST_F(SpoolUiTest, DocumentPropertiesAnswers) {
  HANDLE h = Open(kFake);
  struct Case {
    short copies;  // the fake answers copies - 10
    LONG expected;
  };
  for (Case c : {Case{15, IDOK}, Case{11, IDOK}, Case{10, 0}, Case{7, -3}}) {
    DEVMODEW in = dm_, out{};
    in.dmCopies = c.copies;
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
              c.expected)
        << c.copies;
  }
}

TEST_F(SpoolUiTest, DocumentPropertiesRefusals) {
  HANDLE bare = Open(kBare);
  DEVMODEW out{};
  struct Case {
    HANDLE printer;
    DWORD mode;
    DWORD error;
  };
  for (Case c : {Case{bare, DM_IN_PROMPT | DM_OUT_BUFFER, ERROR_PROC_NOT_FOUND},
                 Case{bare, DM_OUT_BUFFER, ERROR_PROC_NOT_FOUND},
                 Case{bare, 0, ERROR_PROC_NOT_FOUND},
                 Case{nullptr, DM_OUT_BUFFER, ERROR_INVALID_HANDLE},
                 Case{reinterpret_cast<HANDLE>(0x7777), 0, ERROR_INVALID_HANDLE}}) {
    SetLastError(0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, c.printer, nullptr, &out, nullptr, c.mode), -1);
    EXPECT_EQ(GetLastError(), c.error) << c.mode;
  }
  EXPECT_TRUE(Log().empty());
}

// With DM_PROMPT the library's sheet callback is reached through the machine's sheet host,
// with the header as its INIT parameter; a library that adds no page shows no sheet, reports
// nothing and the answer is IDCANCEL.
TEST_F(SpoolUiTest, DocumentPropertiesPromptGoesThroughTheSheetHost) {
  HANDLE h = Open(kFake);
  DEVMODEW out{};
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "sheets info=1 cb=48 mode=6 name=Fake printer=1 in=0 out=1");
}

// ---- DeviceCapabilitiesW ----

TEST_F(SpoolUiTest, DeviceCapabilitiesCallTheDriverWithACopyOfTheDeviceMode) {
  WCHAR out[8] = {};
  DEVMODEW in = dm_;
  EXPECT_EQ(DeviceCapabilitiesW(kFake, u"LPT1:", DC_PAPERNAMES, out, &in), 1603);
  EXPECT_EQ(std::u16string(out), u"FAKE");
  EXPECT_EQ(in.dmCopies, 3) << "the caller's device mode changed";
  EXPECT_EQ(DeviceCapabilitiesW(kFake, nullptr, DC_SIZE, nullptr, nullptr), 800);
  EXPECT_EQ(Log(), (Lines{"caps Fake 16 out=1 copies=3 printer=1",
                          "caps Fake 8 out=0 copies=-1 printer=1"}));
}

// Listing what a printer offers needs no right to change it.
TEST_F(SpoolUiTest, DeviceCapabilitiesForAUserWithoutAdministration) {
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  EXPECT_EQ(DeviceCapabilitiesW(kFake, nullptr, DC_COPIES, nullptr, nullptr), 1800);
}

TEST_F(SpoolUiTest, DeviceCapabilitiesRefusals) {
  DEVMODEW bad{};  // dmSize 0: no device mode at all
  struct Case {
    const char16_t* printer;
    const DEVMODEW* dm;
    DWORD error;
  };
  for (Case c : {Case{u"NoSuch", nullptr, ERROR_INVALID_PRINTER_NAME},
                 Case{kBare, nullptr, ERROR_PROC_NOT_FOUND},
                 Case{nullptr, nullptr, ERROR_INVALID_PARAMETER},
                 Case{kFake, &bad, ERROR_INVALID_PARAMETER}}) {
    SetLastError(0);
    EXPECT_EQ(DeviceCapabilitiesW(c.printer, nullptr, DC_SIZE, nullptr, c.dm), -1);
    EXPECT_EQ(GetLastError(), c.error) << (c.printer ? "printer" : "null");
  }
  EXPECT_TRUE(Log().empty());
}

// ---- The spooler's own events ----

TEST_F(SpoolUiTest, AddingAPrinterInitialisesItThroughItsDriver) {
  ASSERT_TRUE(VxpSetMachineValue("DriverEvents", "1"));
  Clear();
  ASSERT_TRUE(AddLocal(u"Given", &dm_, kFakeDriver));
  ASSERT_TRUE(AddLocal(u"Plain", nullptr, kFakeDriver));
  EXPECT_EQ(Log(), (Lines{"printer-event Given 3 open=1",  // a device mode given: kept
                          "printer-event Plain 3 open=1",
                          "convert Plain 4 size=0 out=0",  // the size, then the device mode
                          "convert Plain 4 size=228 out=1"}));
  std::vector<BYTE> given = DefaultDevmode(u"Given"), plain = DefaultDevmode(u"Plain");
  ASSERT_EQ(given.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(given.data())->dmCopies, 3);
  ASSERT_EQ(plain.size(), sizeof(DEVMODEW) + 8);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(plain.data())->dmCopies, 42);
  EXPECT_EQ(plain.back(), 0xD7);  // the driver's private part is stored with it
}

TEST_F(SpoolUiTest, EventsReachTheDriverOnlyWhenTheMachineAsksForThem) {
  // Each step of the spooler with the log lines its driver gets, with events on.
  struct Step {
    const char* what;
    std::function<bool()> run;
    Lines on;
  };
  PRINTER_INFO_2W server{};
  server.pPrinterName = const_cast<LPWSTR>(u"Remote");
  server.pPortName = const_cast<LPWSTR>(u"LPT1:");
  server.pDriverName = const_cast<LPWSTR>(kFakeDriver);
  server.pPrintProcessor = const_cast<LPWSTR>(u"WinPrint");
  ASSERT_TRUE(VxpAddServerPrinter(u"SERVER", &server)) << GetLastError();
  const std::string dir = "C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3";
  std::vector<Step> steps = {
      {"add a printer", [&] { return AddLocal(u"Added", &dm_, kFakeDriver) != nullptr; },
       {"printer-event Added 3 open=1"}},
      {"connect", [] { return AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\SERVER\\Remote")) != 0; },
       {"printer-event \\\\SERVER\\Remote 1 open=1"}},
      {"connect again", [] { return AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\server\\remote")) != 0; },
       {}},
      {"disconnect", [] { return DeletePrinterConnectionW(const_cast<LPWSTR>(u"\\\\server\\REMOTE")) != 0; },
       {"printer-event \\\\SERVER\\Remote 2 open=1"}},
      {"replace the driver", [&] { return InstallDriver(kFakeDriver, u"FAKEUI.DLL") != 0; },
       {"upgrade 1 Added " + dir, "upgrade 1 Fake " + dir}},  // not Bare, of another driver
      {"delete a printer",
       [&] {
         HANDLE h = Open(u"Added", PRINTER_ALL_ACCESS);
         return h && DeletePrinter(h);
       },
       {"printer-event Added 4 open=1"}},  // told while the printer is still there
  };
  for (const char* events : {"0", "1"}) {
    ASSERT_TRUE(VxpSetMachineValue("DriverEvents", events));
    for (const Step& s : steps) {
      Clear();
      ASSERT_TRUE(s.run()) << s.what << ": " << GetLastError();
      EXPECT_EQ(Log(), *events == '1' ? s.on : Lines{}) << s.what << ", DriverEvents=" << events;
    }
  }
}

// The install library plays the spooler for a new printer when asked to: the initialise event
// (3, not another), then the driver's default device mode stored as the printer's.
TEST_F(SpoolUiTest, TheInstallerRaisesTheInitialiseEventAndStoresTheDriversDefault) {
  vrax_install::Request req;
  req.printer = u"Hooked";
  req.driver = kFakeDriver;
  req.files = {{VRAX_FAKES_DIR "/fake_driver_ui.so", u"FAKEUI.DLL", ""},
               {"", u"FAKEGR.DLL", "x"},
               {"", u"FAKE.VMD", "x"}};
  req.graphicsFile = u"FAKEGR.DLL";
  req.uiFile = u"FAKEUI.DLL";
  req.dataFile = u"FAKE.VMD";
  req.runHooks = true;
  Clear();
  std::string what;
  bool stored = false;
  ASSERT_EQ(vrax_install::InstallPrinter(req, what, &stored), DWORD(ERROR_SUCCESS)) << what;
  EXPECT_TRUE(stored);
  EXPECT_EQ(Log(), (Lines{"printer-event Hooked 3 open=1", "convert Hooked 4 size=0 out=0",
                          "convert Hooked 4 size=228 out=1"}));
  std::vector<BYTE> dm = DefaultDevmode(u"Hooked");
  ASSERT_EQ(dm.size(), sizeof(DEVMODEW) + 8);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies, 42);
}

// ---- The sample driver's own library ----

class SampleEventsTest : public vrax_test::MachineTest {
 protected:
  void TearDown() override {
    if (jc_) FreeLibrary(jc_);
  }
  // The printer's data value as text; false when it has none.
  static bool Data(HANDLE printer, const char16_t* value, std::u16string* text = nullptr) {
    std::u16string name = value;
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes(1024);
    if (GetPrinterDataW(printer, name.data(), &type, bytes.data(), DWORD(bytes.size()),
                        &needed) != ERROR_SUCCESS)
      return false;
    if (text) {
      text->assign(reinterpret_cast<const char16_t*>(bytes.data()), needed / sizeof(char16_t));
      while (!text->empty() && text->back() == 0) text->pop_back();
    }
    return true;
  }
  // The job-information fake in the driver folder, held loaded so its log outlives the
  // driver's own unloads; its log emptied.
  void InstallJobInfoFake() {
    std::u16string path = vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL";
    fs::copy_file(std::string(VRAX_FAKES_DIR) + "/NRVJC64.so", machine_.Map(path.c_str()),
                  fs::copy_options::overwrite_existing);
    jc_ = LoadLibraryW(path.c_str());
    ASSERT_NE(jc_, nullptr) << GetLastError();
    reinterpret_cast<FakeResetFn>(GetProcAddress(jc_, kFakeResetName))();
  }
  std::string JobInfoLog() const {
    auto log = reinterpret_cast<FakeLogFn>(GetProcAddress(jc_, kFakeLogName));
    std::string text(log(nullptr, 0) + 1, '\0');
    text.resize(log(text.data(), DWORD(text.size())));
    return text;
  }
  // Adds the printer's driver record again, as an installer replacing the driver does.
  static BOOL ReplaceDriver(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 3, record.data(), needed, &needed))
      return FALSE;
    return AddPrinterDriverExW(nullptr, 3, record.data(), APD_COPY_NEW_FILES);
  }

  HMODULE jc_ = nullptr;
};

// With DriverEvents=1 the sample driver sets up a printer the spooler adds, upgrades it when
// its driver is replaced and tells its job-information plug-in when it is deleted; with 0 the
// spooler leaves the driver alone.
TEST_F(SampleEventsTest, TheDriverHearsTheSpoolerOnlyWhenTheMachineAsks) {
  for (bool events : {false, true}) {
    SCOPED_TRACE(events ? "DriverEvents=1" : "DriverEvents=0");
    ASSERT_TRUE(VxpSetMachineValue("DriverEvents", events ? "1" : "0"));
    const char16_t* name = events ? u"With" : u"Without";
    ASSERT_TRUE(vrax_test::InstallSamplePrinter(name));  // hooks off: only the spooler's event
    HANDLE h = vrax_test::OpenSamplePrinter(name);
    ASSERT_NE(h, nullptr);
    std::u16string text;
    EXPECT_EQ(Data(h, u"VRAXPrinterName", &text), events);
    if (events) {
      EXPECT_EQ(text, name);
    }

    std::u16string identity = u"SPLUserModePrinterDriver";
    DeletePrinterDataW(h, identity.data());
    ASSERT_TRUE(ReplaceDriver(h)) << GetLastError();
    EXPECT_EQ(Data(h, u"SPLUserModePrinterDriver"), events) << "the upgrade rewrites it";

    InstallJobInfoFake();
    ASSERT_TRUE(DeletePrinter(h)) << GetLastError();
    ClosePrinter(h);
    EXPECT_EQ(JobInfoLog().find("delete 256;delete 257;delete 258;") != std::string::npos, events)
        << JobInfoLog();
    FreeLibrary(jc_);
    jc_ = nullptr;
  }
}

// The install library's hooks: the sample driver initialises the printer and gives it its own
// whole default device mode.
TEST_F(SampleEventsTest, InstallHooksSetThePrinterUpThroughItsDriver) {
  vrax_test::SamplePrinterOptions options;
  options.runInstallHooks = true;
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Hooked", options));
  HANDLE h = vrax_test::OpenSamplePrinter(u"Hooked");
  ASSERT_NE(h, nullptr);
  std::u16string text;
  EXPECT_TRUE(Data(h, u"VRAXPrinterName", &text));
  EXPECT_EQ(text, u"Hooked");
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
  const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 1236);
  ClosePrinter(h);
}

// ---- The impersonation pair ----

class ImpersonationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    VxpSetImpersonationRefused(FALSE);
    VxpSetRevertRefused(FALSE);
    if (VxpIsRevertedToPrinterSelf()) ImpersonatePrinterClient(RevertToPrinterSelf());
  }
};

TEST_F(ImpersonationTest, RevertAndImpersonateTrackTheThread) {
  EXPECT_FALSE(VxpIsRevertedToPrinterSelf());
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(VxpIsRevertedToPrinterSelf());
  BOOL other_thread = TRUE;
  std::thread([&] { other_thread = VxpIsRevertedToPrinterSelf(); }).join();
  EXPECT_FALSE(other_thread) << "the reverted state is the thread's own";
  EXPECT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_FALSE(VxpIsRevertedToPrinterSelf());
  SetLastError(0);
  EXPECT_FALSE(ImpersonatePrinterClient(token)) << "a token is taken back once";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ImpersonationTest, RefusedImpersonationLeavesTheThreadRevertedAndClosesTheToken) {
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  VxpSetImpersonationRefused(TRUE);
  SetLastError(0);
  EXPECT_FALSE(ImpersonatePrinterClient(token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_IMPERSONATE));
  EXPECT_TRUE(VxpIsRevertedToPrinterSelf());
  VxpSetImpersonationRefused(FALSE);
  SetLastError(0);
  EXPECT_FALSE(ImpersonatePrinterClient(token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ImpersonationTest, RefusedRevertGivesNoToken) {
  VxpSetRevertRefused(TRUE);
  SetLastError(0);
  EXPECT_EQ(RevertToPrinterSelf(), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_IMPERSONATE));
  EXPECT_FALSE(VxpIsRevertedToPrinterSelf());
  VxpSetRevertRefused(FALSE);
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(ImpersonatePrinterClient(token));
}

}  // namespace
