// The spooler: drivers, printers, access, the two-call size protocol of every sized query,
// forms, jobs, impersonation, damaged spooler files and files changed behind our back.
#include <unistd.h>

#include <functional>

#include "tests/platform/spool_fixture.h"

namespace spool_test {
namespace {

using vrax_test::RunInChild;
using vrax_test::TestMachine;

// Gives back an owned string, so the comparisons below are of characters and not of pointer
// addresses, and the result stays valid after the query buffer it came from is gone.
std::u16string Str(const WCHAR* s) { return W(s); }

// ---- Drivers ----
TEST_F(SpoolTest, DriverDirectoryAnswersPerEnvironment) {
  struct Case {
    const char16_t* env;
    const char16_t* want;  // null: refused
  };
  // A null environment gives the same folder as the x64 one, and "windows X64" shows that the name
  // is matched without regard to case. A well-formed name of an unsupported system is refused
  // rather than answered with the default folder.
  const Case cases[] = {
      {nullptr, u"C:\\WINDOWS\\system32\\spool\\drivers\\x64"},
      {u"windows X64", u"C:\\WINDOWS\\system32\\spool\\drivers\\x64"},
      {u"Windows NT x86", u"C:\\WINDOWS\\system32\\spool\\drivers\\W32X86"},
      {u"Windows 95", nullptr},
  };
  for (const Case& c : cases) {
    // The answer of this call is the bare string with no record in front of it, so a plain
    // character array serves as the buffer.
    WCHAR buf[MAX_PATH];
    DWORD needed = 0;
    BOOL ok = GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(c.env), 1,
                                         reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed);
    if (!c.want) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));
      // A refused environment has no path to look at, so the checks on the buffer and the size are
      // skipped for that row.
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(Str(buf), c.want);
    // The size is in bytes and includes the terminator. The x64 path has 37 characters, so (37 +
    // 1) * 2 = 76; the W32X86 path has 40, so 82.
    EXPECT_EQ(needed, (std::char_traits<char16_t>::length(c.want) + 1) * 2);
  }
}

TEST_F(SpoolTest, DriverFilesAreFullPathsInTheVersionFolder) {
  // The lambda is the query with everything fixed but the buffer, its size and the place for the
  // size needed. The record's pointers lead into the returned vector, so buf has to live as long
  // as d is used.
  std::vector<BYTE> buf = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return GetPrinterDriverW(office_, nullptr, 3, b, cb, n);
  });
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  // Each file name below is expected as this folder plus a bare name, so the prefix carries its
  // own trailing backslash.
  std::u16string dir = std::u16string(kVersionDir) + u"\\";
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(Str(d->pName), kDriver);
  EXPECT_EQ(Str(d->pEnvironment), VXP_SPOOL_ENVIRONMENT);
  EXPECT_EQ(Str(d->pDriverPath), dir + u"VRAXGR.DLL");
  EXPECT_EQ(Str(d->pDataFile), dir + u"MODEL.VMD");
  EXPECT_EQ(Str(d->pConfigFile), dir + u"VRAXUI.DLL");
  EXPECT_EQ(Str(d->pHelpFile), dir + u"VRAX.HLP");
  EXPECT_EQ(Str(d->pDefaultDataType), u"RAW");
  EXPECT_EQ(d->pMonitorName, nullptr);
  // The dependent files: a multi-string of full paths.
  const WCHAR* dep = d->pDependentFiles;
  // This has to stop the test when null, because the walk below reads through the pointer.
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(Str(dep), dir + u"QX19D172.INI");
  // Steps over one string and its terminator to the start of the next. After the second step dep
  // stands on the empty string that ends the list, which is why a zero character there proves that
  // exactly two files are listed.
  dep += std::char_traits<char16_t>::length(dep) + 1;
  EXPECT_EQ(Str(dep), dir + u"VRAXRES.DLL");
  dep += std::char_traits<char16_t>::length(dep) + 1;
  EXPECT_EQ(*dep, 0);
  // The files really are there now.
  EXPECT_EQ(TestMachine::ReadFile(machine_.Map(d->pDriverPath)), "x");
}

TEST_F(SpoolTest, DriverFromAFullPathIsCopiedIntoTheVersionFolder) {
  // The contents "gr" differ from the "x" that the driver file in the test above holds, so finding
  // "gr" in the version folder shows that this very file was copied.
  PutWindowsFile(u"C:\\src\\OTHERGR.DLL", "gr");
  DRIVER_INFO_2W d{};
  d.cVersion = 3;
  d.pName = const_cast<LPWSTR>(u"Other Driver");
  // The driver path lies outside the spooler's folders, while the data and config files are given
  // as bare names. One record may therefore mix both ways of naming a file.
  d.pDriverPath = const_cast<LPWSTR>(u"C:\\src\\OTHERGR.DLL");
  d.pDataFile = const_cast<LPWSTR>(u"MODEL.VMD");
  d.pConfigFile = const_cast<LPWSTR>(u"VRAXUI.DLL");
  // The level has to match the record type, here 2 for DRIVER_INFO_2W. The structure takes
  // non-const pointers, hence the casts on the literals.
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
  EXPECT_EQ(TestMachine::ReadFile(machine_.Map(u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\"
                                               u"OTHERGR.DLL")),
            "gr");
}

TEST_F(SpoolTest, AddPrinterDriverRefusals) {
  // Each row differs from an acceptable request in one respect, so the expected error can be tied
  // to that cause.
  struct Case {
    const char* what;
    DWORD level;
    const char16_t* driver_path;
    const char16_t* env;
    bool admin;
    DWORD err;
  };
  // The rows separate a file that is not there from a path that climbs above the drive root with
  // "..": the first gives a not-found error, the second is refused as a bad path name.
  const Case cases[] = {
      {"missing file", 3, u"NOPE.DLL", nullptr, true, ERROR_FILE_NOT_FOUND},
      {"missing full path", 3, u"C:\\src\\NOPE.DLL", nullptr, true, ERROR_FILE_NOT_FOUND},
      {"climbs out", 3, u"C:\\..\\..\\VRAXGR.DLL", nullptr, true, ERROR_BAD_PATHNAME},
      {"other environment", 3, u"VRAXGR.DLL", u"Windows NT x86", true, ERROR_INVALID_ENVIRONMENT},
      {"bad level", 4, u"VRAXGR.DLL", nullptr, true, ERROR_INVALID_LEVEL},
      {"not administrator", 3, u"VRAXGR.DLL", nullptr, false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each row, since the value outlives the iteration. The last row leaves it at
    // "0", which is why it is put back to "1" after the loop, before the printer is added.
    VxpSetMachineValue("Administrator", c.admin ? "1" : "0");
    // Starts zeroed in each pass, so the fields not set here, such as the help file and the
    // dependent files, are null and nothing carries over from the row before.
    DRIVER_INFO_3W d{};
    d.cVersion = 3;
    d.pName = const_cast<LPWSTR>(u"Broken Driver");
    d.pEnvironment = const_cast<LPWSTR>(c.env);
    d.pDriverPath = const_cast<LPWSTR>(c.driver_path);
    d.pDataFile = const_cast<LPWSTR>(u"MODEL.VMD");
    d.pConfigFile = const_cast<LPWSTR>(u"VRAXUI.DLL");
    EXPECT_FALSE(AddPrinterDriverW(nullptr, c.level, reinterpret_cast<LPBYTE>(&d)));
    EXPECT_EQ(GetLastError(), c.err);
  }
  // None of them left a driver behind.
  VxpSetMachineValue("Administrator", "1");
  // Whether a driver was registered is tested through its use: a printer naming "Broken Driver"
  // must fail for an unknown driver. This needs administrator rights again, as without them
  // AddPrinterW answers access denied and would prove nothing about the driver.
  PRINTER_INFO_2W info = Info(u"Broken", nullptr, u"Broken Driver");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
}

// ---- Printers ----
TEST_F(SpoolTest, AddPrinterRefusals) {
  struct Case {
    const char* what;
    // An owned string and not a literal pointer, because the row with the long name builds its
    // text at run time.
    std::u16string name;
    const char16_t* driver;
    DWORD err;
  };
  // Names are compared without regard to case, so "OFFICE" collides with the fixture's "Office".
  // The limit is tested from both sides: 221 characters are refused here and 220 are accepted at
  // the end of the test.
  const Case cases[] = {
      {"same name, other case", u"OFFICE", kDriver, ERROR_PRINTER_ALREADY_EXISTS},
      {"unknown driver", u"New", u"No Such Driver", ERROR_UNKNOWN_PRINTER_DRIVER},
      {"empty name", u"", kDriver, ERROR_INVALID_PRINTER_NAME},
      {"backslash", u"a\\b", kDriver, ERROR_INVALID_PRINTER_NAME},
      {"comma", u"a,b", kDriver, ERROR_INVALID_PRINTER_NAME},
      {"too long", std::u16string(221, u'p'), kDriver, ERROR_INVALID_PRINTER_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record borrows the characters of c.name, which is fine because the table outlives the
    // loop.
    PRINTER_INFO_2W info = Info(c.name.c_str(), nullptr, c.driver);
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), c.err);
  }
  // The name and the driver are good this time, so what is left to refuse is first the level and
  // then the missing administrator rights.
  PRINTER_INFO_2W info = Info(u"New");
  EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  VxpSetMachineValue("Administrator", "0");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The longest allowed name works.
  VxpSetMachineValue("Administrator", "1");
  // The name is a temporary that lives until the end of this full statement, and so for the whole
  // call.
  EXPECT_NE(AddLocal(std::u16string(220, u'p').c_str()), nullptr);
}

TEST_F(SpoolTest, Level2CarriesRecordDevmodeAndStringsInsideTheBuffer) {
  std::vector<BYTE> buf =
      Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 2, b, cb, n); });
  // The record sits at the start of the buffer, and the strings and the devmode it points to
  // follow in the same block.
  auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(p->pServerName, nullptr);
  EXPECT_EQ(Str(p->pPrinterName), u"Office");
  EXPECT_EQ(Str(p->pPortName), u"LPT1:");
  EXPECT_EQ(Str(p->pDriverName), kDriver);
  EXPECT_EQ(Str(p->pComment), u"second floor");
  EXPECT_EQ(Str(p->pLocation), u"Room 2");
  EXPECT_EQ(Str(p->pDatatype), u"RAW");
  EXPECT_EQ(p->Attributes, PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL);
  // Stops the test on null, since the comparison that follows reads the whole structure.
  ASSERT_NE(p->pDevMode, nullptr);
  // Compares the devmode byte for byte with the one the fixture holds, so a field dropped or
  // altered on the way through storage shows up even if no check names it.
  EXPECT_EQ(std::memcmp(p->pDevMode, &devmode_, sizeof devmode_), 0);
  // Everything it points to lies after the record, inside the buffer.
  const BYTE* lo = buf.data() + sizeof(PRINTER_INFO_2W);
  const BYTE* hi = buf.data() + buf.size();
  for (const void* q :
       {static_cast<const void*>(p->pPrinterName), static_cast<const void*>(p->pDevMode),
        static_cast<const void*>(p->pDriverName), static_cast<const void*>(p->pParameters)}) {
    EXPECT_GE(static_cast<const BYTE*>(q), lo);
    EXPECT_LT(static_cast<const BYTE*>(q), hi);
  }
  // The loop checks where the devmode starts, not where it ends. Its end may equal hi, as that
  // address is one past the last byte, hence "less than or equal" here and "less than" above.
  EXPECT_LE(reinterpret_cast<const BYTE*>(p->pDevMode) + sizeof devmode_, hi);
}

TEST_F(SpoolTest, OtherLevelsAnswerTheirFields) {
  auto l1 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 1, b, cb, n); });
  auto* p1 = reinterpret_cast<PRINTER_INFO_1W*>(l1.data());
  EXPECT_EQ(Str(p1->pName), u"Office");
  // The level 1 description is made of three parts joined by commas without spaces: the printer
  // name, the driver name and the location.
  EXPECT_EQ(Str(p1->pDescription), std::u16string(u"Office,") + kDriver + u",Room 2");
  auto l4 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 4, b, cb, n); });
  auto* p4 = reinterpret_cast<PRINTER_INFO_4W*>(l4.data());
  EXPECT_EQ(Str(p4->pPrinterName), u"Office");
  EXPECT_EQ(p4->pServerName, nullptr);
  // Tests one bit rather than the whole value, so other attributes may be set alongside it.
  EXPECT_TRUE(p4->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  auto l5 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 5, b, cb, n); });
  EXPECT_EQ(Str(reinterpret_cast<PRINTER_INFO_5W*>(l5.data())->pPortName), u"LPT1:");
  auto l7 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 7, b, cb, n); });
  auto* p7 = reinterpret_cast<PRINTER_INFO_7W*>(l7.data());
  // A printer that has not been published has no object id, and its action field reads as
  // unpublish. The publishing test further down covers the other state.
  EXPECT_EQ(p7->pszObjectGUID, nullptr);
  EXPECT_EQ(p7->dwAction, DSPRINT_UNPUBLISH);
}

// Every sized query: a null buffer and a buffer one byte short fail with the size needed and
// leave the buffer alone; a buffer of that size succeeds.
TEST_F(SpoolTest, EverySizedQueryKeepsTheTwoCallProtocol) {
  // The GetJobW rows need a job that exists. Its document is ended at once, so no open document is
  // left on the handle, and the job can still be queried afterwards.
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(EndDocPrinter(office_));
  // Receives the number of entries from the enumerating calls. It is there because they demand a
  // place for it; its value is not checked in this test.
  DWORD count = 0;
  struct Case {
    const char* what;
    std::function<BOOL(LPBYTE, DWORD, LPDWORD)> call;
  };
  auto printer = [&](DWORD level) {
    // The level is captured by value because it is a parameter that is gone once the outer lambda
    // returns, while the inner one is called later from the table. Capturing this gives access to
    // office_.
    return
        [=, this](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, level, b, cb, n); };
  };
  auto driver = [&](DWORD level) {
    return [=, this](LPBYTE b, DWORD cb, LPDWORD n) {
      return GetPrinterDriverW(office_, nullptr, level, b, cb, n);
    };
  };
  auto enum_printers = [&](DWORD level) {
    // The count is captured by reference although the rest goes by value: a copy inside the lambda
    // would be const, and the call needs an address it can write to.
    return [=, &count](LPBYTE b, DWORD cb, LPDWORD n) {
      return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, b, cb, n, &count);
    };
  };
  auto get_job = [&](DWORD level) {
    return
        [=, this](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(office_, job, level, b, cb, n); };
  };
  // Driver, printer and job queries are listed once per level, because each level lays out a
  // different record and has its own size computation to get right.
  const Case cases[] = {
      {"GetPrinterW 1", printer(1)},
      {"GetPrinterW 2", printer(2)},
      {"GetPrinterW 4", printer(4)},
      {"GetPrinterW 5", printer(5)},
      {"GetPrinterW 7", printer(7)},
      {"GetPrinterDriverW 1", driver(1)},
      {"GetPrinterDriverW 2", driver(2)},
      {"GetPrinterDriverW 3", driver(3)},
      {"EnumPrintersW 1", enum_printers(1)},
      {"EnumPrintersW 2", enum_printers(2)},
      {"EnumPrintersW 4", enum_printers(4)},
      {"EnumFormsW",
       [&](LPBYTE b, DWORD cb, LPDWORD n) { return EnumFormsW(office_, 1, b, cb, n, &count); }},
      {"GetFormW",
       [&](LPBYTE b, DWORD cb, LPDWORD n) {
         return GetFormW(office_, const_cast<LPWSTR>(u"A4"), 1, b, cb, n);
       }},
      {"GetJobW 1", get_job(1)},
      {"GetJobW 2", get_job(2)},
      {"GetPrinterDriverDirectoryW",
       [](LPBYTE b, DWORD cb, LPDWORD n) {
         return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD needed = 0;
    // Clears the error left by the row before, which ended with the same code in its short-buffer
    // call and could otherwise pass for this one.
    SetLastError(0);
    EXPECT_FALSE(c.call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // Must stop the test on zero: needed - 1 below would wrap around to the largest DWORD and
    // claim a huge buffer where there is none.
    ASSERT_GT(needed, 0u);
    // The fill byte makes writes visible. The vector has the full size needed although the next
    // call is told one byte less, so the last byte is watched too.
    std::vector<BYTE> buf(needed, 0xCD);
    DWORD again = 0;
    EXPECT_FALSE(c.call(buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The short call has to report the same size as the null call, so a caller may retry with
    // whichever answer it got.
    EXPECT_EQ(again, needed);
    // Each byte must still hold the fill value; a record written in part before the shortage was
    // noticed would lower the count.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xCD), static_cast<long>(needed))
        << "a short buffer was written";
    // Exactly the reported size must be enough. A size that was too small by even one byte would
    // fail here.
    EXPECT_TRUE(c.call(buf.data(), needed, &again)) << GetLastError();
  }
}

TEST_F(SpoolTest, BadHandlesAndLevelsAreRefused) {
  HANDLE closed = Open(u"Office");
  ASSERT_TRUE(ClosePrinter(closed));
  // The handle has been closed by hand, so its entry, the last one, is taken off the fixture's
  // list, which should not go on holding a closed handle.
  handles_.pop_back();
  HANDLE server = Open(nullptr, SERVER_ACCESS_ENUMERATE);
  ASSERT_NE(server, nullptr);
  // Large enough for the queries below, so a short buffer cannot be the reason for a failure and
  // the handle or level is what gets refused.
  BYTE buf[4096];
  DWORD n = 0, c = 0;
  // Three kinds of bad handle: null, one that was valid and has been closed, and a made-up value
  // that was not handed out here.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), closed, reinterpret_cast<HANDLE>(0x1234)}) {
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(bad, 2, buf, sizeof buf, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetPrinterDriverW(bad, nullptr, 3, buf, sizeof buf, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(EnumFormsW(bad, 1, buf, sizeof buf, &n, &c));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetJobW(bad, 1, 1, buf, sizeof buf, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The two printer data calls return the error code itself instead of a BOOL, so the result is
    // compared directly and GetLastError is not asked.
    EXPECT_EQ(GetPrinterDataW(bad, const_cast<LPWSTR>(u"x"), nullptr, buf, sizeof buf, &n),
              DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetPrinterDataW(bad, const_cast<LPWSTR>(u"x"), REG_DWORD, buf, 4),
              DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ClosePrinter(bad));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  // A server handle is no printer.
  EXPECT_FALSE(GetPrinterW(server, 2, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  struct Level {
    const char* what;
    // The calls differ in their arguments, so each row binds its own and leaves nothing to pass
    // in. They capture buf, n and c by reference, which outlive the table.
    std::function<BOOL()> call;
  };
  // The handles are good, which leaves the level as the fault. The GetJobW row asks for job 1
  // although this test starts no job: the level has to be judged before the job id, or the error
  // would be the one for an unknown job.
  const Level levels[] = {
      {"GetPrinterW 3", [&] { return GetPrinterW(office_, 3, buf, sizeof buf, &n); }},
      {"GetPrinterW 0", [&] { return GetPrinterW(office_, 0, buf, sizeof buf, &n); }},
      {"GetPrinterDriverW 4",
       [&] { return GetPrinterDriverW(office_, nullptr, 4, buf, sizeof buf, &n); }},
      {"EnumPrintersW 3",
       [&] { return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, buf, sizeof buf, &n, &c); }},
      {"EnumFormsW 2", [&] { return EnumFormsW(office_, 2, buf, sizeof buf, &n, &c); }},
      {"GetJobW 3", [&] { return GetJobW(office_, 1, 3, buf, sizeof buf, &n); }},
      {"SetPrinterW 4", [&] { return SetPrinterW(office_, 4, buf, 0); }},
      {"GetPrinterDriverDirectoryW 2",
       [&] { return GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buf, sizeof buf, &n); }},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.what);
    EXPECT_FALSE(l.call());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  }
}

// ---- Access ----
TEST_F(SpoolTest, OpenPrinterAccessFollowsMachineAdministrator) {
  struct Case {
    const char* admin;
    ACCESS_MASK access;
    bool granted;
  };
  // With administrator rights each listed mask is granted. Without them, use, read and an empty
  // mask still open the printer, while the masks that include administering or changing security
  // are refused at open time, not at the first call that needs them.
  const Case cases[] = {
      {"1", PRINTER_ACCESS_USE, true},  {"1", PRINTER_ACCESS_ADMINISTER, true},
      {"1", PRINTER_ALL_ACCESS, true},  {"1", 0, true},
      {"0", PRINTER_ACCESS_USE, true},  {"0", 0, true},
      {"0", PRINTER_READ, true},        {"0", PRINTER_ACCESS_ADMINISTER, false},
      {"0", PRINTER_ALL_ACCESS, false}, {"0", GENERIC_ALL, false},
      {"0", WRITE_DAC, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "Administrator=" << c.admin << " access=" << std::hex << c.access);
    VxpSetMachineValue("Administrator", c.admin);
    SetLastError(0);
    // The lower-case name also shows that printers are looked up without regard to case.
    HANDLE h = Open(u"office", c.access);
    EXPECT_EQ(h != nullptr, c.granted);
    // The error is looked at for refusals alone, since a successful open promises nothing about
    // the last error.
    if (!c.granted) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
  }
}

TEST_F(SpoolTest, OpenPrinterNames) {
  struct Case {
    const char16_t* name;
    DWORD err;  // 0: opens
  };
  // A server prefix is accepted when it names this computer. Another server, a prefix with no
  // printer after it and a name with a job suffix all give the same error as a printer that does
  // not exist.
  const Case cases[] = {
      {u"OFFICE", 0},
      {u"\\\\VRAXHOST\\Office", 0},  // this computer's own printer
      {u"Nowhere", ERROR_INVALID_PRINTER_NAME},
      {u"\\\\NOSERVER\\Office", ERROR_INVALID_PRINTER_NAME},
      {u"\\\\VRAXHOST\\", ERROR_INVALID_PRINTER_NAME},
      {u"Office,Job 1", ERROR_INVALID_PRINTER_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(Utf16(c.name)));
    SetLastError(0);
    HANDLE h = Open(c.name);
    EXPECT_EQ(h != nullptr, c.err == 0);
    if (c.err) {
      EXPECT_EQ(GetLastError(), c.err);
    }
  }
  HANDLE h = nullptr;
  // The second argument is where the handle goes. Without it there is nowhere to put the result,
  // so even an existing printer name is refused.
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(OpenPrinterW(nullptr, &h, nullptr));  // the server
  EXPECT_TRUE(ClosePrinter(h));
}

// ---- Changing printers ----
TEST_F(SpoolTest, SetPrinterLevel2ChangesAndRenames) {
  // A second handle to the same printer, opened before the change, to show later that handles
  // follow the printer and not the name they were opened with.
  HANDLE other = Open(u"Office", PRINTER_ALL_ACCESS);
  ASSERT_NE(other, nullptr);
  // Level 2 replaces the whole record, so the test reads the current one, changes a few fields and
  // writes it back. The driver, port and other fields then keep their values.
  auto buf =
      Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 2, b, cb, n); });
  auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  p->pPrinterName = const_cast<LPWSTR>(u"Office Renamed");
  p->pComment = const_cast<LPWSTR>(u"new comment");
  // Paper size 1 differs from the 9 of the printer's default devmode, so reading 1 back proves
  // that the new one was stored. The local has to stay alive until SetPrinterW has read it through
  // p.
  TestDevmode dm = MakeDevmode(u"Office", 1);
  p->pDevMode = &dm.dm;
  ASSERT_TRUE(SetPrinterW(office_, 2, buf.data(), 0)) << GetLastError();
  // Both handles follow the rename; the old name is gone.
  for (HANDLE h : {office_, other}) {
    // Queried afresh for each handle; the earlier buffer holds what this test wrote into it and
    // would prove nothing.
    auto now = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
    auto* q = reinterpret_cast<PRINTER_INFO_2W*>(now.data());
    EXPECT_EQ(Str(q->pPrinterName), u"Office Renamed");
    EXPECT_EQ(Str(q->pComment), u"new comment");
    ASSERT_NE(q->pDevMode, nullptr);
    EXPECT_EQ(q->pDevMode->dmPaperSize, 1);
  }
  EXPECT_EQ(Open(u"Office"), nullptr);
  EXPECT_NE(Open(u"office renamed"), nullptr);
  // Renaming onto another printer is refused.
  ASSERT_NE(AddLocal(u"Lab"), nullptr);
  // The upper-case "LAB" still collides with "Lab", so a rename obeys the same case-blind rule as
  // adding a printer.
  p->pPrinterName = const_cast<LPWSTR>(u"LAB");
  p->pDevMode = nullptr;
  EXPECT_FALSE(SetPrinterW(office_, 2, buf.data(), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_ALREADY_EXISTS));
}

TEST_F(SpoolTest, SetPrinterNeedsAdministerAccess) {
  // Rights belong to the handle. The same kinds of call succeed through office_ in the next test,
  // while this handle was opened for use only and is refused at both levels.
  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  PRINTER_INFO_7W seven{nullptr, DSPRINT_UPDATE};
  EXPECT_FALSE(SetPrinterW(user, 7, reinterpret_cast<LPBYTE>(&seven), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetPrinterW(user, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(SpoolTest, SetPrinterLevel7PublishesAndLevel0Controls) {
  struct Step {
    DWORD action;
    bool published;
  };
  // The order of the steps matters, as each starts from the state the last one left. An update
  // keeps that state: it reads as published after the publish and as unpublished after the
  // unpublish.
  for (Step s : {Step{DSPRINT_PUBLISH, true}, Step{DSPRINT_UPDATE, true},
                 Step{DSPRINT_UNPUBLISH, false}, Step{DSPRINT_UPDATE, false}}) {
    PRINTER_INFO_7W seven{nullptr, s.action};
    ASSERT_TRUE(SetPrinterW(office_, 7, reinterpret_cast<LPBYTE>(&seven), 0));
    auto l7 =
        Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 7, b, cb, n); });
    auto* p7 = reinterpret_cast<PRINTER_INFO_7W*>(l7.data());
    EXPECT_EQ(p7->pszObjectGUID != nullptr, s.published);
    // The action read back is the state and not the last request. After publish and then update it
    // still reads DSPRINT_PUBLISH.
    EXPECT_EQ(p7->dwAction, s.published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH);
    auto l4 =
        Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 4, b, cb, n); });
    // The same state must also appear as an attribute bit at level 4, so the two levels cannot
    // disagree about whether the printer is published.
    EXPECT_EQ((reinterpret_cast<PRINTER_INFO_4W*>(l4.data())->Attributes &
               PRINTER_ATTRIBUTE_PUBLISHED) != 0,
              s.published);
  }
  // The value is none of the actions used above. An unknown action is refused instead of being
  // stored or ignored.
  PRINTER_INFO_7W bad{nullptr, 0x40};
  EXPECT_FALSE(SetPrinterW(office_, 7, reinterpret_cast<LPBYTE>(&bad), 0));

  // The status is returned by value, so it remains good after the buffer is released at the end of
  // the lambda.
  auto status = [&] {
    auto b =
        Query([&](LPBYTE x, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 2, x, cb, n); });
    return reinterpret_cast<PRINTER_INFO_2W*>(b.data())->Status;
  };
  // At level 0 the request is in the last argument and the record pointer stays null. Resuming
  // brings the status back to zero, so the pause leaves no trace.
  ASSERT_TRUE(SetPrinterW(office_, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(status(), PRINTER_STATUS_PAUSED);
  ASSERT_TRUE(SetPrinterW(office_, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(status(), 0u);
  DWORD jam = PRINTER_STATUS_PAPER_JAM;
  // Setting a status is the exception at level 0: the record pointer then leads to a plain DWORD
  // with the new status.
  ASSERT_TRUE(SetPrinterW(office_, 0, reinterpret_cast<LPBYTE>(&jam), PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(status(), jam);
  EXPECT_FALSE(SetPrinterW(office_, 0, nullptr, 9));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
}

TEST_F(SpoolTest, EnumPrintersListsLocalPrintersByName) {
  ASSERT_NE(AddLocal(u"Lab"), nullptr);
  DWORD count = 0;
  auto buf = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, b, cb, n, &count);
  });
  ASSERT_EQ(count, 2u);
  auto* p = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  // Lab was added after Office and still comes first, so the order is by name and not by age.
  EXPECT_EQ(Str(p[0].pPrinterName), u"Lab");
  EXPECT_EQ(Str(p[1].pPrinterName), u"Office");
  // No connections yet: an empty list needs no buffer.
  DWORD needed = 1;
  // Both outputs start at 1, so the zeros checked below must have been written by the call.
  count = 1;
  // Success with a null buffer is right here, because zero bytes are needed. A caller that treats
  // the first call as bound to fail would stumble over an empty list.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(SpoolTest, DeletedPrinterIsGoneForEveryHandle) {
  // Opened without asking for administer access, so deleting through it is refused. It remains
  // open to show what a second holder sees once the printer is gone.
  HANDLE user = Open(u"Office");
  ASSERT_NE(user, nullptr);
  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(DeletePrinter(office_));
  BYTE buf[1024];
  DWORD n = 0;
  EXPECT_FALSE(GetPrinterW(user, 2, buf, sizeof buf, &n));
  // The handle is still known, but its printer is not, and the error tells that apart from a bad
  // handle. Opening by name, in contrast, reports the name as unknown.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_DELETED));
  EXPECT_EQ(Open(u"Office"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  // The name is free again.
  EXPECT_NE(AddLocal(u"Office"), nullptr);
}

// ---- Forms ----
TEST_F(SpoolTest, FormsHaveTheStandardSizes) {
  DWORD count = 0;
  auto buf = Query(
      [&](LPBYTE b, DWORD cb, LPDWORD n) { return EnumFormsW(office_, 1, b, cb, n, &count); });
  EXPECT_GE(count, 40u);
  auto* forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
  EXPECT_EQ(Str(forms[0].pName), u"Letter");  // the list is in paper-size order
  // The position is the paper-size number less one: Letter is 1 and sits at index 0, A4 is 9 and
  // sits at index 8. Inserting a form in the middle of the list would break this.
  EXPECT_EQ(Str(forms[8].pName), u"A4");
  struct Case {
    const char16_t* name;
    // In thousandths of a millimetre. A4 is 210 by 297 mm, so 210000 by 297000; Letter is 8.5
    // inches wide, and 8.5 * 25.4 = 215.9 mm, so 215900.
    LONG cx, cy;
  };
  const Case cases[] = {
      {u"Letter", 215900, 279400},       {u"a4", 210000, 297000},
      {u"Legal", 215900, 355600},        {u"A3", 297000, 420000},
      {u"A5", 148000, 210000},           {u"B5 (JIS)", 182000, 257000},
      {u"Envelope #10", 104775, 241300}, {u"Envelope DL", 110000, 220000},
      {u"Executive", 184150, 266700},    {u"A6", 105000, 148000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(Utf16(c.name)));
    // Forms are found by name without regard to case, as the "a4" row shows.
    auto one = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
      return GetFormW(office_, const_cast<LPWSTR>(c.name), 1, b, cb, n);
    });
    auto* f = reinterpret_cast<FORM_INFO_1W*>(one.data());
    EXPECT_EQ(f->Flags, FORM_BUILTIN);
    EXPECT_EQ(f->Size.cx, c.cx);
    EXPECT_EQ(f->Size.cy, c.cy);
    // For these forms the imageable area is the entire sheet: it begins at the left edge, and its
    // right and bottom equal the width and height.
    EXPECT_EQ(f->ImageableArea.left, 0);
    EXPECT_EQ(f->ImageableArea.right, c.cx);
    EXPECT_EQ(f->ImageableArea.bottom, c.cy);
  }
  BYTE b[256];
  DWORD n = 0;
  // The buffer is given and not null, so a missing form is reported as a bad name and cannot be
  // mistaken for the size protocol at work.
  EXPECT_FALSE(GetFormW(office_, const_cast<LPWSTR>(u"No Such Form"), 1, b, sizeof b, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FORM_NAME));
}

// ---- Jobs ----
TEST_F(SpoolTest, JobIsWrittenThroughAndDescribed) {
  // The fields are the document name, the output file and the data type. With no data type given,
  // the job gets the printer's RAW, which is checked below.
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u) << GetLastError();
  DWORD written = 0;
  for (const char* page : {"page one;", "page two;"}) {
    ASSERT_TRUE(StartPagePrinter(office_));
    // Nine is the length of each page text without its terminator, so no zero bytes enter the job
    // data.
    ASSERT_TRUE(WritePrinter(office_, const_cast<char*>(page), 9, &written));
    EXPECT_EQ(written, 9u);
    ASSERT_TRUE(EndPagePrinter(office_));
  }
  ASSERT_TRUE(EndDocPrinter(office_));

  auto l2 =
      Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(office_, job, 2, b, cb, n); });
  auto* j = reinterpret_cast<JOB_INFO_2W*>(l2.data());
  EXPECT_EQ(j->JobId, job);
  EXPECT_EQ(Str(j->pDocument), u"Report");
  EXPECT_EQ(Str(j->pPrinterName), u"Office");
  EXPECT_EQ(Str(j->pDatatype), u"RAW");
  EXPECT_EQ(Str(j->pUserName), u"user");
  EXPECT_EQ(Str(j->pDriverName), kDriver);
  // Two pages were started and two writes of 9 bytes made, hence 2 pages and a size of 18 bytes.
  // Page and document boundaries add nothing to the size.
  EXPECT_EQ(j->TotalPages, 2u);
  EXPECT_EQ(j->Size, 18u);
  // Tests one bit, as the status is a set of flags.
  EXPECT_TRUE(j->Status & JOB_STATUS_PRINTED);
  ASSERT_NE(j->pDevMode, nullptr);  // the printer's default at the time
  EXPECT_EQ(j->pDevMode->dmPaperSize, 9);
  EXPECT_GE(j->Submitted.wYear, 2020);
  auto l1 =
      Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(office_, job, 1, b, cb, n); });
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(l1.data())->TotalPages, 2u);

  char path[4096];
  ASSERT_GT(VxpGetJobDataPath(office_, job, path, sizeof path), 0u);
  // The data are the written bytes joined in order, with no separators or headers between pages.
  EXPECT_EQ(TestMachine::ReadFile(path), "page one;page two;");
}

TEST_F(SpoolTest, JobCallsOutOfOrderAndAbort) {
  DWORD written = 0;
  char data[] = "abc";
  // No document is open yet, so writing, ending, starting a page and aborting all have to fail,
  // and writing and ending name the missing document as the reason.
  EXPECT_FALSE(WritePrinter(office_, data, 3, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(EndDocPrinter(office_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(StartPagePrinter(office_));
  EXPECT_FALSE(AbortPrinter(office_));

  // A data type is checked when the document starts. The failed start must not leave a document
  // open, or the good start that follows would be refused.
  DOC_INFO_1W bad{const_cast<LPWSTR>(u"x"), nullptr, const_cast<LPWSTR>(u"NO SUCH TYPE")};
  EXPECT_EQ(StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&bad)), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATATYPE));

  DOC_INFO_1W doc{const_cast<LPWSTR>(u"x"), nullptr, const_cast<LPWSTR>(u"NT EMF 1.008")};
  DWORD job = StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  EXPECT_EQ(StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);  // one at a time
  ASSERT_TRUE(WritePrinter(office_, data, 3, &written));
  char path[4096];
  // The path has to be fetched before the abort, because afterwards the job can no longer be
  // looked up.
  ASSERT_GT(VxpGetJobDataPath(office_, job, path, sizeof path), 0u);
  ASSERT_TRUE(AbortPrinter(office_));
  BYTE buf[1024];
  DWORD n = 0;
  // Aborting removes the job altogether: its id is unknown from then on, unlike that of an ended
  // job, which stays readable.
  EXPECT_FALSE(GetJobW(office_, job, 1, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Reading the old path yields nothing, so the three bytes written went away together with the
  // job.
  EXPECT_FALSE(TestMachine::ReadFile(path).size());

  // A job of another printer is not this printer's.
  HANDLE lab = AddLocal(u"Lab");
  ASSERT_NE(lab, nullptr);
  DWORD lab_job = StartDocPrinterW(lab, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(lab_job, 0u);
  // Job ids are not reused between these two printers, so an id cannot pick out the wrong job by
  // accident. Asking office_ for the other printer's job is refused just as an unknown id is.
  EXPECT_NE(lab_job, job);
  EXPECT_FALSE(GetJobW(office_, lab_job, 1, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(GetJobW(lab, lab_job, 1, buf, sizeof buf, &n));
}

TEST_F(SpoolTest, ImpersonationTokenIsTakenBackOnce) {
  // The token is good for a single return. The second use of it fails as an invalid handle, so
  // taking it back also ends it.
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_FALSE(ImpersonatePrinterClient(token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ImpersonatePrinterClient(office_));  // a printer is no token
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  BYTE buf[64];
  DWORD n = 0;
  // A fresh token is needed, as the first one is spent. Its failed use as a printer must not
  // consume it, which the last call shows by still accepting it.
  HANDLE t2 = RevertToPrinterSelf();
  EXPECT_FALSE(GetPrinterW(t2, 2, buf, sizeof buf, &n));  // nor a token a printer
  EXPECT_TRUE(ImpersonatePrinterClient(t2));
}

// ---- Damaged files ----
TEST_F(SpoolTest, DamagedPrinterRecordIsNeitherOpenedNorOverwritten) {
  // The printer's folder carries its name in upper case, and the path is one on the host, under
  // the test machine's root.
  std::string ini = Root() + "/spooler/local/printers/OFFICE/printer.ini";
  // Makes sure the record is where the test expects it. With a wrong path the garbage would land
  // in an unrelated file and damage nothing.
  ASSERT_FALSE(TestMachine::ReadFile(ini).empty());
  const std::string garbage = "\x01\x02 not a record\n=\n";
  TestMachine::WriteFile(ini, garbage);
  // One unreadable record must not stand in the way of adding another printer.
  ASSERT_NE(AddLocal(u"Lab"), nullptr);

  // By name the damaged printer appears not to exist, but the handle opened earlier knows which
  // record it wants, and so it reports the data as invalid. Callers thus see two different errors
  // for one damage.
  EXPECT_EQ(Open(u"Office"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  BYTE buf[256];
  DWORD n = 0;
  EXPECT_FALSE(GetPrinterW(office_, 2, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  DWORD count = 0;
  // The damaged printer is left out of the list, and the call as a whole still succeeds for the
  // others.
  auto list = Query([&](LPBYTE b, DWORD cb, LPDWORD nn) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, b, cb, nn, &count);
  });
  EXPECT_EQ(count, 1u);  // only Lab
  // The name counts as taken even though the record cannot be read. If it were free, adding the
  // printer would overwrite the file, which must keep its bytes as the last check shows.
  EXPECT_EQ(AddLocal(u"Office"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_ALREADY_EXISTS));
  EXPECT_EQ(TestMachine::ReadFile(ini), garbage);
}

TEST_F(SpoolTest, DamagedDevmodeAndDriverRecord) {
  std::string dm = Root() + "/spooler/local/printers/OFFICE/devmode.bin";
  // Cuts the devmode short, so the sizes it states exceed what the file holds. The printer query
  // still succeeds and just reports no devmode, since that is an optional part of the answer.
  TestMachine::WriteFile(dm, TestMachine::ReadFile(dm).substr(0, 100));  // sizes no longer match
  auto buf =
      Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(office_, 2, b, cb, n); });
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode, nullptr);

  // File names are formed from the environment and driver names in upper case, with %20 for a
  // space.
  std::string drv = Root() + "/spooler/drivers/WINDOWS%20X64/NORVANE%20TEST%20DRIVER.ini";
  ASSERT_FALSE(TestMachine::ReadFile(drv).empty());
  // The driver record, unlike the devmode, is what the query is about, so damage to it fails the
  // call with invalid data instead of giving an answer with gaps.
  TestMachine::WriteFile(drv, "Name\\q=\n");
  BYTE b[1024];
  DWORD n = 0;
  EXPECT_FALSE(GetPrinterDriverW(office_, nullptr, 3, b, sizeof b, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

// ---- Other processes ----
// A writer killed part-way leaves its job spooling; the next look at it finds the writer gone
// and marks it in error (kept, never sent). A job whose writer lives stays spooling.
TEST_F(SpoolTest, AJobWhoseWriterDiedIsMarkedInErrorWhenNextRead) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
  // A document of this process that stays open throughout, to show that looking for dead writers
  // leaves the jobs of living ones alone.
  DWORD live = StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(live, 0u);
  ASSERT_TRUE(StartPagePrinter(office_));
  // The child returns its job id, and 0 for any step that failed; as a started job has a nonzero
  // id, the two cannot be confused.
  const int cut = RunInChild([] {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 0;
    DOC_INFO_1W d{const_cast<LPWSTR>(u"Cut"), nullptr, nullptr};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&d));
    DWORD written = 0;
    char page[] = "page one;";
    // One page is finished and a second one started with nothing written. The job therefore counts
    // two pages but holds the 9 bytes of the first.
    if (!job || !StartPagePrinter(h) || !WritePrinter(h, page, 9, &written) ||
        !EndPagePrinter(h) || !StartPagePrinter(h))
      return 0;
    return static_cast<int>(job);  // ends without ending the document, as a killed writer
  });
  ASSERT_GT(cut, 0);
  auto status = [&](DWORD job, std::u16string* text) {
    auto l1 =
        Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(office_, job, 1, b, cb, n); });
    // A failed query gives a value that equals neither of the statuses expected below, so the
    // comparison fails instead of reading an empty buffer.
    if (l1.empty()) return DWORD(0xFFFFFFFF);
    auto* j = reinterpret_cast<JOB_INFO_1W*>(l1.data());
    // Copied out here, because the text lies in l1, which is released when the lambda returns.
    if (text) *text = Str(j->pStatus);
    // A page counts from its start: the living job has one page open, the cut one had a finished
    // page and an open one.
    EXPECT_EQ(j->TotalPages, job == live ? 1u : 2u);
    return j->Status;
  };
  std::u16string text;
  // The first look both detects the dead writer and sets the error, along with a status text that
  // gives the reason.
  EXPECT_EQ(status(DWORD(cut), &text), DWORD(JOB_STATUS_ERROR));
  EXPECT_NE(text.find(u"ended before the document did"), std::u16string::npos);
  EXPECT_EQ(status(live, nullptr), DWORD(JOB_STATUS_SPOOLING));
  // Kept with its bytes for a look; a second look changes nothing.
  char path[4096];
  ASSERT_GT(VxpGetJobDataPath(office_, DWORD(cut), path, sizeof path), 0u);
  EXPECT_EQ(TestMachine::ReadFile(path), "page one;");
  // The mark is stable: a repeated read gives the same status and not a further change.
  EXPECT_EQ(status(DWORD(cut), nullptr), DWORD(JOB_STATUS_ERROR));
  ASSERT_TRUE(EndDocPrinter(office_));

  // A handle closed with its document open takes the job with it.
  HANDLE other = nullptr;
  PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &other, &def));
  DWORD dropped = StartDocPrinterW(other, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(dropped, 0u);
  ASSERT_TRUE(StartPagePrinter(other));
  // Closing in an orderly way drops the unfinished job, whereas a writer that dies leaves its job
  // behind in error. After this the id is unknown to the printer.
  ClosePrinter(other);
  BYTE buf[1024];
  DWORD n = 0;
  EXPECT_FALSE(GetJobW(office_, dropped, 1, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The spool library notes which caller's job its job carries; the caller finds it by that id
// alone, whatever the documents are called.
TEST_F(SpoolTest, AJobIsFoundByTheJobItWasOpenedFor) {
  // Both jobs use this one name, so a search by document name could not tell them apart.
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Same"), nullptr, nullptr};
  EXPECT_EQ(VxpFindJobOfSource(office_, 41), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The source is attached to the document currently open on the handle, so without one there is
  // nothing to note it on.
  EXPECT_FALSE(VxpSetJobSource(office_, 41));  // no open document
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  DWORD jobs[2] = {};
  for (DWORD source : {41u, 42u}) {
    DWORD job = StartDocPrinterW(office_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    // Has to come between the start and the end of the document, while the job is still open on
    // the handle. The note outlives the end, as the searches below run after it.
    ASSERT_TRUE(VxpSetJobSource(office_, source));
    ASSERT_TRUE(EndDocPrinter(office_));
    // Sources 41 and 42 go to indexes 0 and 1.
    jobs[source - 41] = job;
  }
  EXPECT_EQ(VxpFindJobOfSource(office_, 41), jobs[0]);
  EXPECT_EQ(VxpFindJobOfSource(office_, 42), jobs[1]);
  EXPECT_EQ(VxpFindJobOfSource(office_, 43), 0u);
  HANDLE lab = AddLocal(u"Lab");
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(VxpFindJobOfSource(lab, 41), 0u);  // another printer's jobs are not its
}

TEST_F(SpoolTest, PrinterAddedHereIsSeenByAChild) {
  ASSERT_NE(AddLocal(u"Lab"), nullptr);
  // Each failing step returns its own number, so the result tells where the child stopped; 0 means
  // the name read back was right.
  int rc = RunInChild([] {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"lab"), &h, &def)) return 1;
    BYTE buf[2048];
    DWORD n = 0;
    if (!GetPrinterW(h, 4, buf, sizeof buf, &n)) return 2;
    auto* p = reinterpret_cast<PRINTER_INFO_4W*>(buf);
    return std::u16string(p->pPrinterName) == u"Lab" ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
}

// ---- Files changed behind our back ----
std::u16string Level2Comment(HANDLE h) {
  BYTE buf[4096];
  DWORD n = 0;
  // A failure comes back as a text that none of the callers expects, so it shows up in their
  // comparison with no separate check.
  if (!GetPrinterW(h, 2, buf, sizeof buf, &n)) return u"(failed)";
  return Str(reinterpret_cast<PRINTER_INFO_2W*>(buf)->pComment);
}

TEST_F(SpoolTest, RecordRewrittenInPlaceWithItsSizeAndTimesIsSeen) {
  const std::string ini = Root() + "/spooler/local/printers/OFFICE/printer.ini";
  ASSERT_EQ(Level2Comment(office_), u"second floor");  // read once, kept
  // Both comments have 12 characters, so the file keeps its length as well as its times. A reader
  // that judged freshness by size and time alone would go on giving the old text.
  RewriteInPlaceKeepingTimes(ini, "Comment=second floor", "Comment=fourth floor");
  EXPECT_EQ(Level2Comment(office_), u"fourth floor");

  const std::string drv = Root() + "/spooler/drivers/WINDOWS%20X64/NORVANE%20TEST%20DRIVER.ini";
  // Reads the driver's default data type, which is the field rewritten below. A failed query gives
  // "?", which matches neither expected value.
  auto monitor = [&] {
    BYTE b[4096];
    DWORD n = 0;
    if (!GetPrinterDriverW(office_, nullptr, 3, b, sizeof b, &n)) return std::u16string(u"?");
    return Str(reinterpret_cast<DRIVER_INFO_3W*>(b)->pDefaultDataType);
  };
  ASSERT_EQ(monitor(), u"RAW");
  // RAW and EMF are equally long, so the driver record is put to the same test as the printer
  // record: its size and times say nothing about the change.
  RewriteInPlaceKeepingTimes(drv, "DefaultDataType=RAW", "DefaultDataType=EMF");
  EXPECT_EQ(monitor(), u"EMF");
}

TEST_F(SpoolTest, RecordChangedByAnotherProcessIsSeen) {
  ASSERT_EQ(Level2Comment(office_), u"second floor");
  // Two rounds, because the first could succeed through a one-time refresh. The second shows that
  // a record already read again is still checked for later changes.
  for (const char16_t* comment : {u"by the child", u"by the child again"}) {
    int rc = RunInChild([comment] {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
      BYTE buf[4096];
      DWORD n = 0;
      if (!GetPrinterW(h, 2, buf, sizeof buf, &n)) return 2;
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf);
      // The record was just read, so the other fields go back unchanged. The literal it points to
      // stays valid for the whole run.
      info->pComment = const_cast<LPWSTR>(comment);
      return SetPrinterW(h, 2, buf, 0) ? 0 : 3;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Level2Comment(office_), comment);
  }
  // Our own write is seen at once, by every handle.
  BYTE buf[4096];
  DWORD n = 0;
  ASSERT_TRUE(GetPrinterW(office_, 2, buf, sizeof buf, &n));
  reinterpret_cast<PRINTER_INFO_2W*>(buf)->pComment = const_cast<LPWSTR>(u"here");
  ASSERT_TRUE(SetPrinterW(office_, 2, buf, 0)) << GetLastError();
  // A handle opened after the write is used, so the new comment must come from the printer and not
  // from something kept for office_.
  EXPECT_EQ(Level2Comment(Open(u"Office")), u"here");
}

// Runs fn in a child that is killed after a few seconds: a call that blocks fails the test
// instead of hanging it.
int RunWithin(const std::function<int()>& fn) {
  return RunInChild([&fn] {
    // The timer is set inside the child, so its signal ends that process and not the one running
    // the tests. The default action of SIGALRM is to terminate.
    alarm(10);
    return fn();
  });
}

struct FifoCase {
  // Used both to build the path and to label the row in a failure message.
  const char* file;  // under the spooler folder
  // 0 when the calls answer as for a damaged file.
  int (*check)(HANDLE office);
};

TEST_F(SpoolTest, FifoInPlaceOfARecordIsRefusedWithoutWaiting) {
  // The expectations are those for damaged files: a bad printer record hides the printer by name
  // and gives invalid data by handle, a bad devmode is left out of a successful answer, and a bad
  // driver record fails the driver query.
  const FifoCase cases[] = {
      {"local/printers/OFFICE/printer.ini",
       [](HANDLE office) {
         HANDLE h = nullptr;
         PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
         if (OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
         if (GetLastError() != ERROR_INVALID_PRINTER_NAME) return 2;
         BYTE buf[4096];
         DWORD n = 0;
         if (GetPrinterW(office, 2, buf, sizeof buf, &n)) return 3;
         return GetLastError() == ERROR_INVALID_DATA ? 0 : 4;
       }},
      {"local/printers/OFFICE/devmode.bin",
       [](HANDLE office) {
         BYTE buf[4096];
         DWORD n = 0;
         if (!GetPrinterW(office, 2, buf, sizeof buf, &n)) return 1;
         return reinterpret_cast<PRINTER_INFO_2W*>(buf)->pDevMode == nullptr ? 0 : 2;
       }},
      {"drivers/WINDOWS%20X64/NORVANE%20TEST%20DRIVER.ini",
       [](HANDLE office) {
         BYTE buf[4096];
         DWORD n = 0;
         if (GetPrinterDriverW(office, nullptr, 3, buf, sizeof buf, &n)) return 1;
         return GetLastError() == ERROR_INVALID_DATA ? 0 : 2;
       }},
  };
  for (const FifoCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Root() + "/spooler/" + c.file;
    // Saved so that the file can be put back after the case. The later cases need an intact
    // printer record to reach the file they are about.
    const std::string kept = TestMachine::ReadFile(path);
    ASSERT_FALSE(kept.empty());
    // The file has to go first, as mkfifo fails when the path exists.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // Opening a pipe for reading in the ordinary way waits for a writer, and there is none here.
    // The calls must find out that this is no regular file without waiting.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // A local copy lets the lambda capture the handle alone, without the fixture object.
    HANDLE office = office_;
    // An expectation and not an assertion, so that the original file is restored below even when
    // the check fails.
    EXPECT_EQ(RunWithin([&c, office] { return c.check(office); }), 0);
    // The pipe must be removed before writing: opening it for writing would wait for a reader, and
    // the contents would not end up in a regular file.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    TestMachine::WriteFile(path, kept);
  }
}

}  // namespace
}  // namespace spool_test
