// The spooler's calls into a printer's user-interface library (DocumentPropertiesW,
// DeviceCapabilitiesW, its own printer events, the driver's default and converted device modes
// and the print-time check of a job), against a fake library that logs each call; the sample
// driver installed through the spooler; and the impersonation pair with its refusal switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/fake_script.h"
#include "tests/platform/spool_fixture.h"
#include "tests/support/build_paths.h"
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
    Clear();  // each test sees the calls it made
  }

  // A fake of the build, placed in the driver folder under a Windows name.
  void Place(const char* fake, const char16_t* name) {
    std::string to = machine_.Map((std::u16string(kVersionDir) + u"\\" + name).c_str());
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake + ".so", to,
                  fs::copy_options::overwrite_existing);
  }

  // The printer's record of level 2 written back with the attributes given (as well as those
  // it had).
  bool SetAttributes(const char16_t* name, DWORD attributes) {
    HANDLE h = Open(name, PRINTER_ALL_ACCESS);
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(h, 2, info.data(), needed, &needed)) return false;
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= attributes;
    return SetPrinterW(h, 2, info.data(), 0) != 0;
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

  // The device mode a printer record of level 2, 8 or 9 carries, whole; empty when it has none.
  static std::vector<BYTE> LevelDevmode(HANDLE h, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(h, level, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(h, level, info.data(), needed, &needed)) return {{0xEE}};
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
  // The copies of that device mode, 0 without one (-1 when the record cannot be read).
  static int LevelCopies(HANDLE h, DWORD level) {
    std::vector<BYTE> dm = LevelDevmode(h, level);
    if (dm.size() == 1) return -1;
    return dm.empty() ? 0 : reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies;
  }
  // SetPrinterW of a device-mode level (8 or 9) with a device mode of that many copies (null
  // for 0).
  BOOL SetCopies(HANDLE h, DWORD level, short copies, DWORD command = 0) {
    DEVMODEW dm = dm_;
    dm.dmCopies = copies;
    PRINTER_INFO_9W info{copies ? &dm : nullptr};
    return SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), command);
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

// An input device mode shorter than the public fields it must hold is refused before the
// driver sees it, and the caller's output stays as it was.
TEST_F(SpoolUiTest, DocumentPropertiesRefusesAShortInput) {
  HANDLE h = Open(kFake);
  for (WORD size : {WORD(0), WORD(10)}) {
    DEVMODEW in = dm_, out{};
    in.dmSize = size;
    out.dmCopies = 99;
    SetLastError(0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
              -1)
        << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << size;
    EXPECT_EQ(out.dmCopies, 99) << size;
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

TEST_F(SpoolUiTest, EachStepOfTheSpoolerReachesTheDriver) {
  // Each step of the spooler with the log lines its driver gets.
  struct Step {
    const char* what;
    std::function<bool()> run;
    Lines log;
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
      // Each printer of the driver (not Bare, of another) is upgraded, then its stored default
      // converted into the driver's sizes.
      {"replace the driver", [&] { return InstallDriver(kFakeDriver, u"FAKEUI.DLL") != 0; },
       {"upgrade 1 Added " + dir, "convert Added 4 size=0 out=0", "convert Added 1 size=228 out=1",
        "upgrade 1 Fake " + dir, "convert Fake 4 size=0 out=0", "convert Fake 1 size=228 out=1"}},
      {"delete a printer",
       [&] {
         HANDLE h = Open(u"Added", PRINTER_ALL_ACCESS);
         return h && DeletePrinter(h);
       },
       {"printer-event Added 4 open=1"}},  // told while the printer is still there
      // A record of level 2 that changes the attributes tells the driver the old and new ones;
      // the same record again, or the user's own device mode, is nothing the driver hears of.
      {"share the printer", [&] { return SetAttributes(kFake, PRINTER_ATTRIBUTE_SHARED); },
       {"printer-event Fake 7 open=1 attributes=41>49"}},
      {"share it again", [&] { return SetAttributes(kFake, PRINTER_ATTRIBUTE_SHARED); }, {}},
      {"hide it", [&] { return SetAttributes(kFake, PRINTER_ATTRIBUTE_HIDDEN); },
       {"printer-event Fake 7 open=1 attributes=49>69"}},
      {"keep an own default", [&] { return SetCopies(Open(kFake), 9, 4) != 0; }, {}},
  };
  for (const Step& s : steps) {
    Clear();
    ASSERT_TRUE(s.run()) << s.what << ": " << GetLastError();
    EXPECT_EQ(Log(), s.log) << s.what;
  }
  // The converted default replaced the stored one; the other driver's printer kept its own.
  std::vector<BYTE> fake = LevelDevmode(Open(kFake), 8), bare = DefaultDevmode(kBare);
  ASSERT_EQ(fake.size(), sizeof(DEVMODEW) + 8);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(fake.data())->dmCopies, 103);
  EXPECT_EQ(fake.back(), 0xC7);
  ASSERT_EQ(bare.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(bare.data())->dmCopies, 3);
}

// A driver new to the machine hears of it with its installed record; a replaced one does not
// (its printers are upgraded instead).
TEST_F(SpoolUiTest, ADriverAddedHearsOfItOnce) {
  const std::string config = "C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\FAKEUI.DLL";
  ASSERT_TRUE(InstallDriver(u"Second Fake", u"FAKEUI.DLL")) << GetLastError();
  EXPECT_EQ(Log(), Lines{"driver-event 1 3 Second Fake " + config});
  Clear();
  ASSERT_TRUE(InstallDriver(u"Second Fake", u"FAKEUI.DLL")) << GetLastError();
  EXPECT_TRUE(Log().empty()) << Log().front();
}

// A conversion the driver refuses (the fake refuses 13 copies) leaves that printer's stored
// default as it was; the driver's other printers are converted all the same.
TEST_F(SpoolUiTest, ARefusedConversionKeepsTheStoredDefault) {
  DEVMODEW odd = dm_;
  odd.dmCopies = 13;
  ASSERT_TRUE(AddLocal(u"Kept", &odd, kFakeDriver)) << GetLastError();
  std::vector<BYTE> before = DefaultDevmode(u"Kept");
  ASSERT_EQ(before.size(), sizeof(DEVMODEW));
  ASSERT_TRUE(InstallDriver(kFakeDriver, u"FAKEUI.DLL")) << GetLastError();
  EXPECT_EQ(DefaultDevmode(u"Kept"), before);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(DefaultDevmode(kFake).data())->dmCopies, 103);
}

// ---- Global and per-user default device modes (levels 8 and 9) ----

// Level 8 is the printer's default for everyone, level 9 the user's own; level 2 shows the
// user's own when there is one. Any user may keep an own default, only an administrator sets
// the global one, and setting it (at level 8 or with a device mode at level 2) drops the
// caller's own. None of it calls the driver while its installation stays the same.
TEST_F(SpoolUiTest, EachUserMayKeepAnOwnDefaultBesideTheGlobalOne) {
  HANDLE admin = Open(kFake, PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(LevelCopies(admin, 8), 3);
  EXPECT_EQ(LevelCopies(admin, 9), 0) << "no own default yet";
  EXPECT_EQ(LevelCopies(admin, 2), 3);

  VxpSetMachineValue("Administrator", "0");
  HANDLE user = Open(kFake);
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(SetCopies(user, 9, 5)) << GetLastError();
  EXPECT_FALSE(SetCopies(user, 8, 6));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(LevelCopies(user, 9), 5);
  EXPECT_EQ(LevelCopies(user, 2), 5);
  EXPECT_EQ(LevelCopies(user, 8), 3);

  // Another user has none; the first one's stays.
  VxpSetMachineValue("UserName", "other");
  EXPECT_EQ(LevelCopies(user, 9), 0);
  EXPECT_EQ(LevelCopies(user, 2), 3);
  VxpSetMachineValue("UserName", "user");
  EXPECT_EQ(LevelCopies(user, 9), 5);

  // Removed with a null device mode; kept again, then given way to a new global default.
  ASSERT_TRUE(SetCopies(user, 9, 0)) << GetLastError();
  EXPECT_EQ(LevelCopies(user, 9), 0);
  EXPECT_EQ(LevelCopies(user, 2), 3);
  ASSERT_TRUE(SetCopies(user, 9, 5)) << GetLastError();
  VxpSetMachineValue("Administrator", "1");
  ASSERT_TRUE(SetCopies(admin, 8, 6)) << GetLastError();
  EXPECT_EQ(LevelCopies(admin, 8), 6);
  EXPECT_EQ(LevelCopies(admin, 9), 0);
  EXPECT_EQ(LevelCopies(admin, 2), 6);
  ASSERT_TRUE(SetCopies(admin, 9, 5)) << GetLastError();
  ASSERT_TRUE(SetAttributes(kFake, 0));  // level 2 with the device mode it read (the own one)
  EXPECT_EQ(LevelCopies(admin, 8), 5);
  EXPECT_EQ(LevelCopies(admin, 9), 0);

  // Renamed, the printer keeps the user's own default; deleted, it takes it along.
  ASSERT_TRUE(SetCopies(admin, 9, 7)) << GetLastError();
  {
    DWORD needed = 0;
    GetPrinterW(admin, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(needed && GetPrinterW(admin, 2, info.data(), needed, &needed));
    auto* rec = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    rec->pPrinterName = const_cast<LPWSTR>(u"Renamed");
    rec->pDevMode = nullptr;
    ASSERT_TRUE(SetPrinterW(admin, 2, info.data(), 0)) << GetLastError();
  }
  EXPECT_EQ(LevelCopies(admin, 9), 7);
  EXPECT_TRUE(Log().empty()) << Log().front();
  ASSERT_TRUE(DeletePrinter(admin)) << GetLastError();
  EXPECT_TRUE(fs::is_empty(Root() + "/spooler/users/USER"));
}

TEST_F(SpoolUiTest, DefaultDevmodeLevelsRefuseBadRecords) {
  HANDLE admin = Open(kFake, PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  ASSERT_TRUE(SetCopies(admin, 9, 5)) << GetLastError();
  DEVMODEW short_dm = dm_;
  short_dm.dmSize = 10;
  PRINTER_INFO_9W short_info{&short_dm};
  struct Case {
    const char* what;
    DWORD level;
    LPBYTE info;
    DWORD command;
    DWORD error;
  };
  PRINTER_INFO_8W none{nullptr};
  for (const Case& c : {
           Case{"no record, 9", 9, nullptr, 0, ERROR_INVALID_PARAMETER},
           Case{"no record, 8", 8, nullptr, 0, ERROR_INVALID_PARAMETER},
           Case{"short device mode, 9", 9, reinterpret_cast<LPBYTE>(&short_info), 0,
                ERROR_INVALID_PARAMETER},
           Case{"short device mode, 8", 8, reinterpret_cast<LPBYTE>(&short_info), 0,
                ERROR_INVALID_PARAMETER},
           Case{"no device mode, 8", 8, reinterpret_cast<LPBYTE>(&none), 0,
                ERROR_INVALID_PARAMETER},
           Case{"a command, 9", 9, reinterpret_cast<LPBYTE>(&none), PRINTER_CONTROL_PAUSE,
                ERROR_INVALID_PRINTER_COMMAND},
           Case{"level 10", 10, reinterpret_cast<LPBYTE>(&none), 0, ERROR_INVALID_LEVEL},
       }) {
    SetLastError(0);
    EXPECT_FALSE(SetPrinterW(admin, c.level, c.info, c.command)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(LevelCopies(admin, 9), 5);
  EXPECT_EQ(LevelCopies(admin, 8), 3);
  // A short buffer gets the size and nothing written.
  DWORD needed = 0;
  std::vector<BYTE> small(sizeof(PRINTER_INFO_9W) + 8, 0xAB);
  EXPECT_FALSE(GetPrinterW(admin, 9, small.data(), DWORD(small.size()), &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GE(needed, sizeof(PRINTER_INFO_9W) + sizeof(DEVMODEW));
  EXPECT_EQ(small.front(), 0xAB);
}

// A user's own default written for an earlier installation of the driver is converted by the
// driver when first read after the driver was replaced, and kept so; one the driver refuses
// to convert (the fake refuses 13 copies) is handed out as it was. Either way the driver is
// asked once.
TEST_F(SpoolUiTest, AnOwnDefaultOfAReplacedDriverIsConvertedWhenRead) {
  struct Case {
    short copies;
    short read;
    BYTE last;  // the private part's last byte
  };
  for (Case c : {Case{5, 105, 0xC7}, Case{13, 13, 0}}) {
    SCOPED_TRACE(c.copies);
    HANDLE user = Open(kFake);
    ASSERT_TRUE(SetCopies(user, 9, c.copies)) << GetLastError();
    ASSERT_TRUE(InstallDriver(kFakeDriver, u"FAKEUI.DLL")) << GetLastError();
    Clear();
    std::vector<BYTE> own = LevelDevmode(user, 9);
    EXPECT_EQ(Log(), (Lines{"convert Fake 4 size=0 out=0", "convert Fake 1 size=228 out=1"}));
    ASSERT_GE(own.size(), sizeof(DEVMODEW));
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(own.data())->dmCopies, c.read);
    EXPECT_EQ(own.size() == sizeof(DEVMODEW) ? 0 : own.back(), c.last);
    Clear();
    EXPECT_EQ(LevelDevmode(user, 9), own);
    EXPECT_EQ(LevelDevmode(user, 2), own);
    EXPECT_TRUE(Log().empty()) << Log().front();
  }
}

// ---- The print-time check ----

TEST_F(SpoolUiTest, AJobTheDriverRefusesIsKeptBlockedWithItsReason) {
  struct Case {
    short copies;
    bool taken;
  };
  for (Case c : {Case{3, true}, Case{13, false}}) {
    SCOPED_TRACE(c.copies);
    DEVMODEW dm = dm_;
    dm.dmCopies = c.copies;
    PRINTER_DEFAULTSW def{nullptr, &dm, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kFake), &h, &def)) << GetLastError();
    handles_.push_back(h);
    Clear();
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
    SetLastError(0);
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_EQ(Log(), Lines{"query copies=" + std::to_string(c.copies)});
    if (c.taken) {
      ASSERT_NE(id, 0u) << GetLastError();
      EXPECT_TRUE(EndDocPrinter(h));
      continue;
    }
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    // No document is open on the handle; the refused job waits in the queue with the reason.
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
    DWORD needed = 0;
    GetJobW(h, 2, 1, nullptr, 0, &needed);  // the second job of this machine
    std::vector<BYTE> job(needed);
    ASSERT_TRUE(needed && GetJobW(h, 2, 1, job.data(), needed, &needed)) << GetLastError();
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
    EXPECT_EQ(info->Status, DWORD(JOB_STATUS_BLOCKED_DEVQ));
    ASSERT_NE(info->pStatus, nullptr);
    EXPECT_EQ(std::u16string(info->pStatus), u"thirteen copies refused");
  }
}

// A driver without the check prints every job.
TEST_F(SpoolUiTest, ADriverWithoutTheCheckTakesEveryJob) {
  HANDLE h = Open(kBare, PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  EXPECT_NE(id, 0u) << GetLastError();
  EXPECT_TRUE(EndDocPrinter(h));
}

// The install library adds the printer with no device mode: the spooler raises the initialise
// event (3, not another), then stores the driver's default device mode as the printer's.
TEST_F(SpoolUiTest, TheInstallerLetsTheSpoolerStoreTheDriversDefault) {
  vrax_install::Request req;
  req.printer = u"Hooked";
  req.driver = kFakeDriver;
  req.files = {{std::string(VRAX_FAKES_DIR) + "/fake_driver_ui.so", u"FAKEUI.DLL", ""},
               {"", u"FAKEGR.DLL", "x"},
               {"", u"FAKE.VMD", "x"}};
  req.graphicsFile = u"FAKEGR.DLL";
  req.uiFile = u"FAKEUI.DLL";
  req.dataFile = u"FAKE.VMD";
  std::string what;
  ASSERT_EQ(vrax_install::InstallPrinter(req, what), DWORD(ERROR_SUCCESS)) << what;
  Lines log = Log();
  // The driver record was replaced first (its printer Fake upgraded); the new printer last.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Lines(log.end() - 3, log.end()),
            (Lines{"printer-event Hooked 3 open=1", "convert Hooked 4 size=0 out=0",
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

  // The printer's stored default device mode (level 2, or 9 for the user's own), whole; empty
  // when it has none.
  static std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level = 2) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
  // The private part's version word (private byte 137).
  static constexpr size_t kVersionAt = sizeof(DEVMODEW) + 137;
  static uint32_t ReadVersion(const std::vector<BYTE>& dm) {
    uint32_t v = 0;
    if (dm.size() >= kVersionAt + sizeof v) std::memcpy(&v, dm.data() + kVersionAt, sizeof v);
    return v;
  }

  HMODULE jc_ = nullptr;
};

// Installed as vraxhost installs it: the spooler has the driver set the printer up.
const vrax_test::SamplePrinterOptions kSetUpByDriver{.driverSetsUp = true};

// The sample driver sets up a printer the spooler adds, upgrades it when its driver is
// replaced and tells its job-information plug-in when it is deleted.
TEST_F(SampleEventsTest, TheDriverHearsTheSpooler) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"With", kSetUpByDriver));
  HANDLE h = vrax_test::OpenSamplePrinter(u"With");
  ASSERT_NE(h, nullptr);
  std::u16string text;
  EXPECT_TRUE(Data(h, u"VRAXPrinterName", &text));
  EXPECT_EQ(text, u"With");

  std::u16string identity = u"SPLUserModePrinterDriver";
  DeletePrinterDataW(h, identity.data());
  ASSERT_TRUE(ReplaceDriver(h)) << GetLastError();
  EXPECT_TRUE(Data(h, u"SPLUserModePrinterDriver")) << "the upgrade rewrites it";

  InstallJobInfoFake();
  ASSERT_TRUE(DeletePrinter(h)) << GetLastError();
  ClosePrinter(h);
  EXPECT_NE(JobInfoLog().find("delete 256;delete 257;delete 258;"), std::string::npos)
      << JobInfoLog();
}

// On a fresh machine the spooler loads the driver's own library from the driver folder to set
// the printer up, and stores the default the driver gives: the UI build's whole device mode
// with its common-settings mark, the same settings an application gets for the printer.
TEST_F(SampleEventsTest, AddingThePrinterStoresTheDriversOwnDefault) {
  const std::u16string ui = vrax_test::SampleDriverDirectory() + u"\\VRAXUI.DLL";
  const DWORD loads = VxpModuleImageLoads(ui.c_str());
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Fresh", kSetUpByDriver));
  EXPECT_GT(VxpModuleImageLoads(ui.c_str()), loads);
  HANDLE h = vrax_test::OpenSamplePrinter(u"Fresh");
  ASSERT_NE(h, nullptr);
  std::u16string text;
  EXPECT_TRUE(Data(h, u"VRAXPrinterName", &text));
  EXPECT_EQ(text, u"Fresh");
  std::vector<BYTE> stored = StoredDevmode(h);
  ASSERT_EQ(stored.size(), 1236u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()) + 276, 8),
            std::string("ZCOMMON", 8));
  EXPECT_EQ(stored[284], 5);

  const LONG size = DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(size, 1236);
  std::vector<BYTE> asked(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<DEVMODEW*>(asked.data()),
                                nullptr, DM_OUT_BUFFER),
            IDOK);
  // Two parts belong to the hand-out, not to the settings: the capability block the driver
  // fills for the application (bytes 317-348) and the caller's source byte (1219).
  auto per_call = [](size_t i) { return (i >= 317 && i <= 348) || i == 1219; };
  std::string differ;
  for (size_t i = 0; i < asked.size(); ++i)
    if (asked[i] != stored[i] && !per_call(i))
      differ += " " + std::to_string(i) + ":" + std::to_string(stored[i]) + "/" +
                std::to_string(asked[i]);
  EXPECT_TRUE(differ.empty()) << "bytes (stored/asked) that differ:" << differ;
  ClosePrinter(h);
}

// A printer whose stored default comes from an older minor version of the driver gets it
// converted by the driver when the driver is replaced.
TEST_F(SampleEventsTest, ReplacingTheDriverConvertsTheStoredDefault) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Old", kSetUpByDriver));
  HANDLE h = vrax_test::OpenSamplePrinter(u"Old");
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> stored = StoredDevmode(h);
  ASSERT_EQ(stored.size(), 1236u);
  const uint32_t version = ReadVersion(stored);
  ASSERT_GT(version % 100, 0u) << "no older minor version to make";
  const uint32_t older = version - 1;
  std::memcpy(stored.data() + kVersionAt, &older, sizeof older);
  ASSERT_EQ(vrax_install::SetDefaultDevmode(h, reinterpret_cast<DEVMODEW*>(stored.data())),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(ReadVersion(StoredDevmode(h)), older);

  ASSERT_TRUE(ReplaceDriver(h)) << GetLastError();
  std::vector<BYTE> converted = StoredDevmode(h);
  ASSERT_EQ(converted.size(), 1236u);
  EXPECT_EQ(ReadVersion(converted), version);
  EXPECT_EQ(converted[284], 5);
  // Still the driver's own: a device mode naming another driver version loses its settings.
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(converted.data())->dmDriverVersion,
            reinterpret_cast<DEVMODEW*>(stored.data())->dmDriverVersion);
  ClosePrinter(h);
}

// A user's own default written by an older minor version of the driver is converted by the
// driver when the user first reads it after the driver was replaced.
TEST_F(SampleEventsTest, AnOwnDefaultOfAnOlderMinorVersionIsConvertedWhenRead) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Own", kSetUpByDriver));
  HANDLE h = vrax_test::OpenSamplePrinter(u"Own");
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> own = StoredDevmode(h);
  ASSERT_EQ(own.size(), 1236u);
  const uint32_t version = ReadVersion(own);
  ASSERT_GT(version % 100, 0u) << "no older minor version to make";
  const uint32_t older = version - 1;
  std::memcpy(own.data() + kVersionAt, &older, sizeof older);
  PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(own.data())};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  ASSERT_EQ(ReadVersion(StoredDevmode(h, 9)), older) << "kept as given while the driver stays";

  ASSERT_TRUE(ReplaceDriver(h)) << GetLastError();
  std::vector<BYTE> converted = StoredDevmode(h, 9);
  ASSERT_EQ(converted.size(), 1236u);
  EXPECT_EQ(ReadVersion(converted), version);
  EXPECT_EQ(converted[284], 5);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(converted.data())->dmDriverVersion,
            reinterpret_cast<DEVMODEW*>(own.data())->dmDriverVersion);
  EXPECT_EQ(StoredDevmode(h), converted) << "level 2 shows the user's own";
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
