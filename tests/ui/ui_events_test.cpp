// The spooler's document and printer events and the driver upgrade, through the library's
// exports: the answers by event, the job strings handed to the renderer (their rows, their
// cut, their refill, the help module they come from), the install work of the printer events
// and the caller's rights given back on every path.
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/base/esc_text.h"
#include "common/store/env_file.h"
#include "gr64/gr_escape.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_entry.h"
#include "vxp/machine.h"
#include "vxp/profile.h"

namespace ui_test {
namespace {

// The renderer answers the job strings under its own name for the same escape and keeps one
// row fewer than is sent (the terminator row is its own).
static_assert(kUiEscJobStrings == static_cast<int>(kGrEscOverrideTexts));
static_assert(kUiJobStringRows == kGrOverrideRows + 1);

constexpr char16_t kHelpFileValue[] = u"HelpFileName";
constexpr char16_t kBatchIni[] = u"C:\\WINDOWS\\system32\\VRAX.ini";

// One row of a recorded job-string escape.
EscTextEntry RowOf(const RecordedEscape& e, int row) {
  EscTextEntry entry{};
  const size_t at = static_cast<size_t>(row) * sizeof(EscTextEntry);
  if (e.bytes.size() >= at + sizeof entry) std::memcpy(&entry, e.bytes.data() + at, sizeof entry);
  return entry;
}

// The row's text up to its terminator (all of it when it has none).
std::u16string TextOf(const EscTextEntry& entry) {
  size_t n = 0;
  while (n < kEscTextChars && entry.text[n] != 0) ++n;
  return std::u16string(entry.text, n);
}

// True when every text unit from `from` to the end of the row is 0.
bool ZeroFrom(const EscTextEntry& entry, size_t from) {
  for (size_t i = from; i < kEscTextChars; ++i)
    if (entry.text[i] != 0) return false;
  return true;
}

class EventsTest : public UiLibraryTest {
 protected:
  void TearDown() override {
    VxpSetImpersonationRefused(FALSE);
    VxpSetRevertRefused(FALSE);
    jc_.Release();
    UiLibraryTest::TearDown();
  }

  int DocumentEvent(HDC dc, int code) {
    return documentEvent_(printer_, dc, code, 0, nullptr, 0, nullptr);
  }
  BOOL PrinterEvent(std::u16string name, int event) {
    return printerEvent_(name.data(), event, 0, 0);
  }

  // Sets "HelpFileName" to value (REG_SZ).
  void SetHelpFileName(std::u16string value) {
    std::u16string name = kHelpFileValue;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // Sets or deletes printer data "BatchInstallDone" (4 bytes, 1): a batch install was done.
  void SetBatchInstallDone(bool done) {
    std::u16string name = u"BatchInstallDone";
    if (!done) {
      DeletePrinterDataW(printer_, name.data());
      return;
    }
    uint32_t one = 1;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&one), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Writes or removes the printer's section of the batch-install file.
  void SetBatchSettings(bool present) {
    if (present) {
      ASSERT_TRUE(WritePrivateProfileStringW(u"Sample", u"SetOwnerID", u"batch", kBatchIni));
    } else {
      WritePrivateProfileStringW(u"Sample", nullptr, nullptr, kBatchIni);
    }
  }

  // True when the printer has the printer-data value; its text into *text when asked.
  bool HasData(const char16_t* value, std::u16string* text = nullptr) {
    std::u16string name = value;
    DWORD type = 0, needed = 0;
    std::vector<uint8_t> bytes(1024);
    if (GetPrinterDataW(printer_, name.data(), &type, bytes.data(),
                        static_cast<DWORD>(bytes.size()), &needed) != ERROR_SUCCESS)
      return false;
    if (text) {
      text->assign(reinterpret_cast<const char16_t*>(bytes.data()), needed / sizeof(char16_t));
      while (!text->empty() && text->back() == 0) text->pop_back();
    }
    return true;
  }
  void DeleteData(const char16_t* value) {
    std::u16string name = value;
    DeletePrinterDataW(printer_, name.data());
  }

  // Writes a resource module with the three job strings as text to a Windows path.
  void WriteStrings(const std::u16string& windows_path, const std::string& text) {
    vrax_test::TestMachine::WriteFile(machine_.Map(windows_path.c_str()),
                                      "VXPRES 1\nSTRING 15000 \"" + text + "\"\nSTRING 15001 \"" +
                                          text + "\"\nSTRING 15002 \"" + text + "\"\n");
  }

  // The job-information fake as the driver loads it, its log emptied.
  bool InstallJobInfoFake() {
    return jc_.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                       "NRVJC64.so");
  }

  std::u16string DriverFile(const char16_t* name) const {
    return vrax_test::SampleDriverDirectory() + u"\\" + name;
  }

  plugin_test::FakeLibrary jc_;
};

// ---- Document events ----

TEST_F(EventsTest, DocumentEventAnswersByLowWord) {
  struct Case {
    int code;
    int answer;
    size_t escapes;  // job-string escapes sent
  };
  const Case cases[] = {
      {0, 0, 0},       {1, 1, 0},       {2, 1, 0},        {3, 0, 0},       {4, 0, 0},
      {5, 1, 1},       {0x10005, 1, 1}, {6, 1, 0},        {0x7FFF0006, 1, 0}, {7, 0, 0},
      {8, 0, 0},       {9, 0, 0},       {10, 0, 0},       {11, 0, 0},      {12, 0, 0},
      {13, 1, 0},      {14, 0, 0},      {15, 0, 0},       {0x10000, 0, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    RecordingDC dc;
    ASSERT_NE(dc.get(), nullptr);
    EXPECT_EQ(DocumentEvent(dc.get(), c.code), c.answer) << std::hex << c.code;
    EXPECT_EQ(dc.escapes().size(), c.escapes) << std::hex << c.code;
  }
}

TEST_F(EventsTest, StartOfDocumentWithoutHelpModuleSendsEmptyTexts) {
  ASSERT_FALSE(HasData(kHelpFileValue));
  RecordingDC dc;
  ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
  const auto escapes = dc.escapes();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0].escape, 122u);
  EXPECT_EQ(escapes[0].size, 2104u);
  ASSERT_EQ(escapes[0].bytes.size(), 2104u);
  // The renderer's rows, in its order: keys and string ids, then the terminator row.
  const uint16_t keys[] = {731, 733, 735, 0};
  const uint16_t ids[] = {15000, 15001, 15002, 0};
  for (int row = 0; row < 4; ++row) {
    const EscTextEntry entry = RowOf(escapes[0], row);
    EXPECT_EQ(entry.key, keys[row]) << row;
    EXPECT_EQ(entry.stringId, ids[row]) << row;
    EXPECT_TRUE(ZeroFrom(entry, 0)) << row;
  }
}

TEST_F(EventsTest, NullDeviceContextStillAnswersStartOfDocument) {
  WriteHelpModule(machine_, printer_, "QX19H1us", {{15000, "Job A"}});
  EXPECT_EQ(DocumentEvent(nullptr, DOCUMENTEVENT_STARTDOC), 1);
}

TEST_F(EventsTest, JobStringsAreCutAtTheRowWidth) {
  WriteHelpModule(machine_, printer_, "QX19H1us",
                  {{15000, "Job A"}, {15001, std::string(300, 'x')}, {15002, "User C"}});
  RecordingDC dc;
  ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
  const auto escapes = dc.escapes();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(TextOf(RowOf(escapes[0], 0)), u"Job A");
  const EscTextEntry cut = RowOf(escapes[0], 1);
  EXPECT_EQ(TextOf(cut), std::u16string(260, u'x'));
  EXPECT_EQ(cut.text[260], 0);
  EXPECT_EQ(TextOf(RowOf(escapes[0], 2)), u"User C");
  const EscTextEntry end = RowOf(escapes[0], 3);
  EXPECT_EQ(end.key, 0);
  EXPECT_EQ(end.stringId, 0);
  EXPECT_TRUE(ZeroFrom(end, 0));
}

TEST_F(EventsTest, JobStringsAreRefilledWholeEachDocument) {
  WriteHelpModule(machine_, printer_, "QX19H1us",
                  {{15000, "Job A"}, {15001, std::string(200, 'x')}, {15002, "User C"}});
  RecordingDC dc;
  ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
  // Shorter, and one string gone: nothing of the first document's texts may stay behind.
  WriteHelpModule(machine_, printer_, "QX19H1us", {{15000, "Job A"}, {15001, "D"}});
  ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
  const auto escapes = dc.escapes();
  ASSERT_EQ(escapes.size(), 2u);
  EXPECT_EQ(TextOf(RowOf(escapes[0], 1)), std::u16string(200, u'x'));
  const EscTextEntry second = RowOf(escapes[1], 1);
  EXPECT_EQ(TextOf(second), u"D");
  EXPECT_TRUE(ZeroFrom(second, 1));
  EXPECT_TRUE(ZeroFrom(RowOf(escapes[1], 2), 0));
}

TEST_F(EventsTest, HelpModuleNamesAreTakenFromTheDriverFolder) {
  // The extension after the last dot becomes "dll"; a name without a dot is replaced whole.
  struct Case {
    const char16_t* value;
    const char16_t* module;  // in the driver folder
  };
  const Case cases[] = {
      {u"QX19H1us.hlp", u"QX19H1us.dll"},
      {u"Job.Strings.hlp", u"Job.Strings.dll"},
      {u"NoDot", u"dll.dll"},  // "dll", to which the loader adds its default extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
    WriteStrings(DriverFile(c.module), "found");
    SetHelpFileName(c.value);
    RecordingDC dc;
    ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
    const auto escapes = dc.escapes();
    ASSERT_EQ(escapes.size(), 1u);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(TextOf(RowOf(escapes[0], row)), u"found");
    std::filesystem::remove(machine_.Map(DriverFile(c.module).c_str()));
  }
}

TEST_F(EventsTest, HelpModuleNamesOutsideTheDriverFolderAreRefused) {
  const std::u16string dir = vrax_test::SampleDriverDirectory();
  const std::u16string parent = dir.substr(0, dir.rfind(u'\\'));
  struct Case {
    std::u16string value;
    std::u16string planted;  // a module where the name would lead (empty: nowhere to plant)
  };
  const Case cases[] = {
      {u"..\\QX19H1us.hlp", parent + u"\\QX19H1us.dll"},
      {u"sub\\QX19H1us.hlp", dir + u"\\sub\\QX19H1us.dll"},
      {u"sub/QX19H1us.hlp", dir + u"\\sub\\QX19H1us.dll"},
      {u"C:\\WINDOWS\\QX19H1us.hlp", u"C:\\WINDOWS\\QX19H1us.dll"},
      {u"C:QX19H1us.hlp", u""},
      {u"..", dir + u"\\.dll"},
      {u".", dir + u"\\.dll"},
      {u"a..hlp", dir + u"\\a..dll"},
      {u"", dir + u"\\dll"},
      {std::u16string(250, u'a') + u".hlp", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
    if (!c.planted.empty()) WriteStrings(c.planted, "planted");
    SetHelpFileName(c.value);
    RecordingDC dc;
    ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
    const auto escapes = dc.escapes();
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(escapes[0].size, 2104u);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(ZeroFrom(RowOf(escapes[0], row), 0)) << row;
    if (!c.planted.empty()) std::filesystem::remove(machine_.Map(c.planted.c_str()));
  }
}

TEST_F(EventsTest, HelpModuleIsLoadedAsDataOnly) {
  // A code module under the help module's name, with strings beside it: its strings are
  // read, its code never runs.
  const std::string to = machine_.Map(DriverFile(u"QX19H2us.dll").c_str());
  std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_module.so", to);
  WriteStrings(DriverFile(u"QX19H2us.dll.res"), "data only");
  SetHelpFileName(u"QX19H2us.hlp");
  RecordingDC dc;
  ASSERT_EQ(DocumentEvent(dc.get(), DOCUMENTEVENT_STARTDOC), 1);
  const auto escapes = dc.escapes();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(TextOf(RowOf(escapes[0], 0)), u"data only");
  const std::string log = machine_.Map(DriverFile(u"fake_module.log").c_str());
  EXPECT_FALSE(std::filesystem::exists(log)) << vrax_test::TestMachine::ReadFile(log);
}

// In-process (the test program's own table), the work function without the install check
// around it: two printers with texts of their own send at once, so a table another document
// refilled meanwhile shows as a row of the other printer's text, or an emptied one.
TEST_F(EventsTest, ConcurrentDocumentsSendWholeTables) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Other"));
  HANDLE other = Open(u"Other");
  ASSERT_NE(other, nullptr);
  WriteHelpModule(machine_, printer_, "QX19H1us",
                  {{15000, std::string(200, 'a')}, {15001, "b"}, {15002, std::string(260, 'c')}});
  WriteHelpModule(machine_, other, "QX19H3us",
                  {{15000, "A"}, {15001, std::string(260, 'B')}, {15002, std::string(200, 'C')}});
  const std::u16string want[2][3] = {
      {std::u16string(200, u'a'), u"b", std::u16string(260, u'c')},
      {u"A", std::u16string(260, u'B'), std::u16string(200, u'C')}};
  constexpr int kDocuments = 200;
  RecordingDC dcs[2];
  auto run = [&](HANDLE printer, HDC dc) {
    for (int i = 0; i < kDocuments; ++i) UiSendJobStrings(printer, dc);
  };
  std::thread first(run, printer_, dcs[0].get()), second(run, other, dcs[1].get());
  first.join();
  second.join();
  for (int p = 0; p < 2; ++p) {
    const auto escapes = dcs[p].escapes();
    ASSERT_EQ(escapes.size(), static_cast<size_t>(kDocuments));
    int torn = 0;
    for (const RecordedEscape& e : escapes)
      for (int row = 0; row < 3; ++row) {
        const EscTextEntry entry = RowOf(e, row);
        if (TextOf(entry) != want[p][row] || !ZeroFrom(entry, want[p][row].size())) ++torn;
      }
    EXPECT_EQ(torn, 0) << "printer " << p;
  }
}

// ---- The upgrade ----

TEST_F(EventsTest, UpgradeRewritesTheDriverFilesAndRefusesBadCalls) {
  enum Setup { kPlain, kNoInfo, kRefusedData };
  struct Case {
    const char* what;
    DWORD level;
    Setup setup;
    std::u16string printer;
    BOOL answer;
    DWORD error;  // 0: not looked at
  };
  const Case cases[] = {
      {"level 2", 2, kPlain, u"Sample", FALSE, ERROR_INVALID_PARAMETER},
      {"level 0", 0, kPlain, u"Sample", FALSE, ERROR_INVALID_PARAMETER},
      {"no information", 1, kNoInfo, u"", FALSE, ERROR_INVALID_PARAMETER},
      {"unknown printer", 1, kPlain, u"NoSuch", FALSE, ERROR_INVALID_PARAMETER},
      {"the printer", 1, kPlain, u"Sample", TRUE, 0},
      {"printer data refused", 1, kRefusedData, u"Sample", FALSE, 0},
  };
  const char16_t* written[] = {u"SPLUserModePrinterDriver", u"DriverIniFileName"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char16_t* value : written) DeleteData(value);
    if (c.setup == kRefusedData) {
      ASSERT_TRUE(VxpSetPrinterDataRefused(u"Sample", TRUE));
    }
    std::u16string name = c.printer;
    std::u16string old_dir = vrax_test::SampleDriverDirectory();
    DRIVER_UPGRADE_INFO_1W info{name.data(), old_dir.data()};
    SetLastError(0);
    const BOOL answer =
        upgradePrinter_(c.level, c.setup == kNoInfo ? nullptr : reinterpret_cast<LPBYTE>(&info));
    const DWORD error = GetLastError();
    if (c.setup == kRefusedData) VxpSetPrinterDataRefused(u"Sample", FALSE);
    EXPECT_EQ(answer, c.answer);
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
    for (const char16_t* value : written) EXPECT_EQ(HasData(value), c.answer == TRUE);
  }
}

// ---- Printer events ----

TEST_F(EventsTest, PrinterEventAnswers) {
  struct Case {
    std::u16string printer;
    int event;
    BOOL answer;
  };
  const Case cases[] = {
      {u"NoSuch", PRINTER_EVENT_DELETE, TRUE},  // whatever the handler met
      {u"NoSuch", PRINTER_EVENT_DELETE_CONNECTION, TRUE},
      {u"NoSuch", PRINTER_EVENT_ADD_CONNECTION, FALSE},
      {u"NoSuch", PRINTER_EVENT_INITIALIZE, FALSE},
      {u"Sample", 0, TRUE},
      {u"Sample", 99, TRUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterEvent(c.printer, c.event), c.answer)
        << std::string(c.printer.begin(), c.printer.end()) << " " << c.event;
  }
}

TEST_F(EventsTest, InitialiseEventSetsThePrinterUp) {
  enum Setup { kPlain, kBatchDone, kBatchSettings };
  struct Case {
    const char* what;
    Setup setup;
    bool setUp;  // the printer was set up ("VRAXPrinterName" written)
  };
  const Case cases[] = {
      {"a new printer", kPlain, true},
      {"a batch install done", kBatchDone, false},
      {"batch settings for it", kBatchSettings, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteData(u"VRAXPrinterName");
    SetBatchInstallDone(c.setup == kBatchDone);
    SetBatchSettings(c.setup == kBatchSettings);
    EXPECT_EQ(PrinterEvent(u"Sample", PRINTER_EVENT_INITIALIZE), TRUE);
    std::u16string named;
    EXPECT_EQ(HasData(u"VRAXPrinterName", &named), c.setUp);
    if (c.setUp) {
      EXPECT_EQ(named, u"Sample");
    }
  }
}

TEST_F(EventsTest, InitialiseBeforeNt5IgnoresBatchSettings) {
  // Before the first event of this library load: the OS version is kept once asked.
  ASSERT_TRUE(VxpSetMachineValue("OSMajorVersion", "4"));
  SetBatchSettings(true);
  EXPECT_EQ(PrinterEvent(u"Sample", PRINTER_EVENT_INITIALIZE), TRUE);
  std::u16string named;
  EXPECT_TRUE(HasData(u"VRAXPrinterName", &named));
  EXPECT_EQ(named, u"Sample");
}

TEST_F(EventsTest, DeleteConnectionResetsInstallMarks) {
  ASSERT_TRUE(InstallJobInfoFake());
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  const std::u16string ini = EnvGetSettingsIniPath(ctx);
  EnvReleaseContext(ctx);
  ASSERT_FALSE(ini.empty());
  // The data folder of a printer set up (this one was installed without its install events).
  const std::filesystem::path file = machine_.Map(ini.c_str());
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(EnvIniWriteString(u"Sample", u"BatchInstallDone", u"1", ini.c_str()));
  ASSERT_TRUE(EnvIniWriteString(u"Sample", u"DrvInstVersion", u"1.0", ini.c_str()));

  EXPECT_EQ(PrinterEvent(u"Sample", PRINTER_EVENT_DELETE_CONNECTION), TRUE);
  WCHAR text[64] = {};
  EnvIniGetString(u"Sample", u"BatchInstallDone", u"missing", text, 64, ini.c_str());
  EXPECT_EQ(std::u16string(text), u"0");
  EnvIniGetString(u"Sample", u"DrvInstVersion", u"missing", text, 64, ini.c_str());
  EXPECT_EQ(std::u16string(text), u"");
  const std::string log = jc_.Log();
  EXPECT_NE(log.find("delete 2;delete 3;delete 4;delete 5;delete 8;delete 9;delete 10;"),
            std::string::npos)
      << log;
}

TEST_F(EventsTest, DeletePrinterSendsItsRequests) {
  ASSERT_TRUE(InstallJobInfoFake());
  EXPECT_EQ(PrinterEvent(u"Sample", PRINTER_EVENT_DELETE), TRUE);
  const std::string log = jc_.Log();
  EXPECT_NE(log.find("delete 256;delete 257;delete 258;"), std::string::npos) << log;
}

// ---- The caller's rights ----

TEST_F(EventsTest, EventsGiveTheClientBack) {
  enum Setup { kPlain, kBatchDone, kBatchSettings };
  struct Case {
    const char* what;
    std::u16string printer;
    Setup setup;
  };
  const Case cases[] = {
      {"the printer", u"Sample", kPlain},
      {"a batch install done", u"Sample", kBatchDone},
      {"batch settings for it", u"Sample", kBatchSettings},
      {"a printer that does not open", u"NoSuch", kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBatchInstallDone(c.setup == kBatchDone);
    SetBatchSettings(c.setup == kBatchSettings);
    for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION,
                      PRINTER_EVENT_INITIALIZE}) {
      PrinterEvent(c.printer, event);
      EXPECT_FALSE(VxpIsRevertedToPrinterSelf()) << event;
    }
  }
}

TEST_F(EventsTest, FailedImpersonationFailsTheEvent) {
  VxpSetImpersonationRefused(TRUE);
  for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION,
                    PRINTER_EVENT_INITIALIZE}) {
    SetLastError(0);
    EXPECT_EQ(PrinterEvent(u"Sample", event), FALSE) << event;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_IMPERSONATE)) << event;
  }
}

TEST_F(EventsTest, FailedRevertRunsNothing) {
  ASSERT_TRUE(InstallJobInfoFake());
  VxpSetRevertRefused(TRUE);
  for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION,
                    PRINTER_EVENT_INITIALIZE}) {
    EXPECT_EQ(PrinterEvent(u"Sample", event), FALSE) << event;
    EXPECT_FALSE(HasData(u"VRAXPrinterName")) << event;
    EXPECT_EQ(jc_.Log(), "") << event;
  }
  // The same events with the spooler's rights granted reach the printer's plug-in.
  VxpSetRevertRefused(FALSE);
  PrinterEvent(u"Sample", PRINTER_EVENT_ADD_CONNECTION);
  EXPECT_NE(jc_.Log(), "");
}

}  // namespace
}  // namespace ui_test
