// The read scope: inside it the platform looks at each stored file once, yet every write of
// this process (on any thread) is seen at once, and a change another process made is seen once
// the outermost scope ends. Run over the stores a driver reads while it builds a context: an
// ini file that does not exist yet, printer data, the printer record and a registry value; and
// the job count of the printer record, which a scope keeps once worked out; an ini file kept
// parsed because it stood unchanged, a machine value and number, a file's attribute kept in
// the machine's path records, and a file's last-write time as its attributes give it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/spool_fixture.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/profile.h"
#include "vxp/machine.h"
#include "vxp/registry.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/user.h"

namespace {

using spool_test::SpoolTest;

constexpr WCHAR kIni[] = u"C:\\WINDOWS\\scope.ini";
constexpr WCHAR kAgedIni[] = u"C:\\WINDOWS\\aged.ini";
constexpr WCHAR kKey[] = u"SOFTWARE\\VraxScope";
// Its attributes live in the machine's path records.
constexpr WCHAR kRecorded[] = u"C:\\WINDOWS\\recorded.txt";
// Its last-write time is looked up by name.
constexpr WCHAR kTimed[] = u"C:\\WINDOWS\\timed.txt";

std::string Narrow(const WCHAR* s) { return spool_test::Utf16(s); }

std::vector<BYTE> Level2(HANDLE h) {
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) buf.assign(sizeof(PRINTER_INFO_2W), 0);
  return buf;
}

class ReadScopeTest : public SpoolTest {
 protected:
  void TearDown() override {
    while (depth_-- > 0) VxpEndReadScope();
    SpoolTest::TearDown();
  }
  void Begin() {
    VxpBeginReadScope();
    ++depth_;
  }
  void End() {
    VxpEndReadScope();
    --depth_;
  }
  int depth_ = 0;
};

// One store: what a read gives ("none" when nothing is there) and a write of a value.
struct Store {
  const char* name;
  std::function<std::string(HANDLE printer)> read;
  std::function<bool(HANDLE printer, const WCHAR* value)> write;
};

// The values the tests write, as the numbers a machine number holds.
struct MachineNumber {
  const char* text;
  DWORD number;
};
constexpr MachineNumber kMachineNumbers[] = {
    {"first", 4001}, {"second", 4002}, {"threaded", 4003}, {"child", 4004}};
// The same values as the one attribute a file's path record holds.
constexpr MachineNumber kAttributes[] = {{"first", FILE_ATTRIBUTE_HIDDEN},
                                         {"second", FILE_ATTRIBUTE_SYSTEM},
                                         {"threaded", FILE_ATTRIBUTE_ARCHIVE},
                                         {"child", FILE_ATTRIBUTE_READONLY}};

// The same values as a file's last-write time, whole seconds apart.
FILETIME WriteTimeOf(DWORD number) {
  const ULONGLONG ticks = 132223104000000000ull + 10000000ull * number;  // from 2020-01-01
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

const std::vector<Store>& Stores() {
  static const std::vector<Store> stores = {
      {"missing ini file",
       [](HANDLE) {
         WCHAR buf[64] = {};
         GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, kIni);
         return Narrow(buf);
       },
       [](HANDLE, const WCHAR* v) { return WritePrivateProfileStringW(u"S", u"K", v, kIni) != 0; }},
      {"ini file that stood unchanged",
       [](HANDLE) {
         WCHAR buf[64] = {};
         GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, kAgedIni);
         return Narrow(buf);
       },
       [](HANDLE, const WCHAR* v) {
         if (!WritePrivateProfileStringW(u"S", u"K", v, kAgedIni)) return false;
         // As if written long ago: its parse may now be kept under the file's stamp.
         char linux_path[1024];
         if (VxpMapPath(kAgedIni, linux_path, sizeof linux_path) == 0) return false;
         struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
         return utimensat(AT_FDCWD, linux_path, times, 0) == 0;
       }},
      {"machine value",
       [](HANDLE) {
         WCHAR buf[64] = {};
         DWORD size = 64;
         return GetComputerNameW(buf, &size) ? Narrow(buf) : std::string("none");
       },
       [](HANDLE, const WCHAR* v) { return VxpSetMachineValue("ComputerName", Narrow(v).c_str()) != 0; }},
      {"machine number",
       [](HANDLE) {
         OSVERSIONINFOW info{};
         info.dwOSVersionInfoSize = sizeof info;
         if (!GetVersionExW(&info)) return std::string("none");
         for (const MachineNumber& n : kMachineNumbers)
           if (n.number == info.dwBuildNumber) return std::string(n.text);
         return std::string("none");
       },
       [](HANDLE, const WCHAR* v) {
         for (const MachineNumber& n : kMachineNumbers)
           if (Narrow(v) == n.text)
             return VxpSetMachineValue("OSBuildNumber", std::to_string(n.number).c_str()) != 0;
         return false;
       }},
      {"path record",
       [](HANDLE) {
         DWORD attributes = GetFileAttributesW(kRecorded);
         for (const MachineNumber& n : kAttributes)
           if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & n.number) != 0)
             return std::string(n.text);
         return std::string("none");
       },
       [](HANDLE, const WCHAR* v) {
         HANDLE file = CreateFileW(kRecorded, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) return false;
         CloseHandle(file);
         for (const MachineNumber& n : kAttributes)
           if (Narrow(v) == n.text) return SetFileAttributesW(kRecorded, n.number) != 0;
         return false;
       }},
      {"file time",
       [](HANDLE) {
         WIN32_FILE_ATTRIBUTE_DATA data{};
         if (!GetFileAttributesExW(kTimed, GetFileExInfoStandard, &data)) {
           return std::string("none");
         }
         for (const MachineNumber& n : kMachineNumbers) {
           const FILETIME time = WriteTimeOf(n.number);
           if (CompareFileTime(&data.ftLastWriteTime, &time) == 0) return std::string(n.text);
         }
         return std::string("none");
       },
       [](HANDLE, const WCHAR* v) {
         HANDLE file = CreateFileW(kTimed, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) return false;
         bool ok = false;
         for (const MachineNumber& n : kMachineNumbers) {
           const FILETIME time = WriteTimeOf(n.number);
           if (Narrow(v) == n.text) ok = SetFileTime(file, nullptr, nullptr, &time) != 0;
         }
         CloseHandle(file);
         return ok;
       }},
      {"printer data",
       [](HANDLE h) {
         WCHAR buf[64] = {};
         DWORD type = 0, needed = 0;
         if (GetPrinterDataExW(h, u"PrinterDriverData", u"Scope", &type,
                               reinterpret_cast<BYTE*>(buf), sizeof buf - 2,
                               &needed) != ERROR_SUCCESS)
           return std::string("none");
         return Narrow(buf);
       },
       [](HANDLE h, const WCHAR* v) {
         DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(v) + 1) * 2);
         return SetPrinterDataExW(h, u"PrinterDriverData", u"Scope", REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<WCHAR*>(v)),
                                  size) == ERROR_SUCCESS;
       }},
      {"printer record",
       [](HANDLE h) {
         std::vector<BYTE> buf = Level2(h);
         return Narrow(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pComment);
       },
       [](HANDLE h, const WCHAR* v) {
         std::vector<BYTE> buf = Level2(h);
         auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
         info->pComment = const_cast<WCHAR*>(v);
         return SetPrinterW(h, 2, buf.data(), 0) != 0;
       }},
      {"registry value",
       [](HANDLE) {
         HKEY key = nullptr;
         if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
           return std::string("none");
         WCHAR buf[64] = {};
         DWORD type = 0, size = sizeof buf - 2;
         LONG r = RegQueryValueExW(key, u"Scope", nullptr, &type, reinterpret_cast<BYTE*>(buf),
                                   &size);
         RegCloseKey(key);
         return r == ERROR_SUCCESS ? Narrow(buf) : std::string("none");
       },
       [](HANDLE, const WCHAR* v) {
         HKEY key = nullptr;
         if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr) != ERROR_SUCCESS)
           return false;
         DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(v) + 1) * 2);
         LONG r = RegSetValueExW(key, u"Scope", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), size);
         RegCloseKey(key);
         return r == ERROR_SUCCESS;
       }},
  };
  return stores;
}

TEST_F(ReadScopeTest, OwnWriteIsSeenAtOnce) {
  for (const Store& s : Stores()) {
    SCOPED_TRACE(s.name);
    Begin();
    std::string before = s.read(office_);
    ASSERT_TRUE(s.write(office_, u"first"));
    EXPECT_EQ(s.read(office_), "first");
    ASSERT_TRUE(s.write(office_, u"second"));
    EXPECT_EQ(s.read(office_), "second");
    End();
    EXPECT_NE(before, "second");
  }
}

TEST_F(ReadScopeTest, WriteOnAnotherThreadIsSeenAtOnce) {
  for (const Store& s : Stores()) {
    SCOPED_TRACE(s.name);
    Begin();
    EXPECT_NE(s.read(office_), "threaded");
    bool wrote = false;
    std::thread([&] { wrote = s.write(office_, u"threaded"); }).join();
    ASSERT_TRUE(wrote);
    EXPECT_EQ(s.read(office_), "threaded");
    End();
  }
}

TEST_F(ReadScopeTest, AnotherProcessChangeIsSeenWhenTheOutermostScopeEnds) {
  for (const Store& s : Stores()) {
    SCOPED_TRACE(s.name);
    Begin();
    Begin();
    EXPECT_NE(s.read(office_), "child");
    End();  // the inner end keeps what the outer scope remembers
    HANDLE h = office_;
    ASSERT_EQ(vrax_test::RunInChild([&] { return s.write(h, u"child") ? 0 : 1; }), 0);
    s.read(office_);  // inside the scope either state may come back
    End();
    EXPECT_EQ(s.read(office_), "child");
    Begin();  // a later scope keeps nothing of an earlier one
    EXPECT_EQ(s.read(office_), "child");
    End();
  }
}

// A machine value kept inside a scope belongs to its machine: after a switch of the machine
// root, even inside the scope, the other machine's value (and its tick) is read, and back.
TEST_F(ReadScopeTest, MachineSwitchInsideAScopeReadsTheOtherMachine) {
  char here[4096] = {};
  ASSERT_GT(VxpGetMachineRoot(here, sizeof here), 0u);
  ASSERT_TRUE(VxpSetMachineValue("ComputerName", "HERE"));
  ASSERT_TRUE(VxpSetMachineValue("TickCount", "5000"));
  auto other = std::make_unique<vrax_test::TestMachine>();  // chosen for the process
  ASSERT_TRUE(VxpSetMachineValue("ComputerName", "OTHER"));
  ASSERT_TRUE(VxpSetMachineValue("TickCount", "9000"));
  auto name = [] {
    WCHAR buf[64] = {};
    DWORD size = 64;
    return GetComputerNameW(buf, &size) ? Narrow(buf) : std::string("none");
  };
  VxpSetMachineRoot(here);
  Begin();
  EXPECT_EQ(name(), "HERE");
  EXPECT_EQ(GetTickCount(), 5000u);
  VxpSetMachineRoot(other->root().c_str());
  EXPECT_EQ(name(), "OTHER");
  EXPECT_EQ(GetTickCount(), 9000u);
  VxpSetMachineRoot(here);
  EXPECT_EQ(name(), "HERE");
  EXPECT_EQ(GetTickCount(), 5000u);
  End();
  other.reset();  // its end leaves no machine chosen
  VxpSetMachineRoot(here);
}

// A scope that reads more files than the platform keeps answers for still reads each one
// right, and the scopes after it see what another process changed in every one of them: what
// a scope kept is never served to a later one, however many files came between.
TEST_F(ReadScopeTest, ManyFilesInOneScopeEachReadRightAndSeenFreshLater) {
  constexpr int kFiles = 80;  // beyond what a thread keeps per scope
  auto path = [](int i) { return u"C:\\WINDOWS\\many" + std::u16string(1, u'A' + i / 26) +
                                 std::u16string(1, u'a' + i % 26) + u".ini"; };
  auto value = [](const char* tag, int i) { return std::string(tag) + std::to_string(i); };
  auto read = [&](int i) {
    WCHAR buf[64] = {};
    GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, path(i).c_str());
    return Narrow(buf);
  };
  auto write_all = [&](const char* tag) {
    for (int i = 0; i < kFiles; ++i) {
      std::string v = value(tag, i);
      std::u16string w(v.begin(), v.end());
      if (!WritePrivateProfileStringW(u"S", u"K", w.c_str(), path(i).c_str())) return false;
    }
    return true;
  };
  ASSERT_TRUE(write_all("here"));
  for (int round = 0; round < 2; ++round) {
    Begin();
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < kFiles; ++i) ASSERT_EQ(read(i), value("here", i)) << i;
    End();
  }
  ASSERT_EQ(vrax_test::RunInChild([&] { return write_all("child") ? 0 : 1; }), 0);
  Begin();
  for (int i = kFiles - 1; i >= 0; --i) EXPECT_EQ(read(i), value("child", i)) << i;
  End();
}

// Handles come and go inside a scope, and a new one may take the place of a closed one: each
// reads its own printer's data, never what a scope kept for another printer's handle.
TEST_F(ReadScopeTest, PrinterDataFollowsEachHandlesOwnPrinter) {
  auto set = [](HANDLE h, const std::u16string& v) {
    return SetPrinterDataExW(h, u"PrinterDriverData", u"Scope", REG_SZ,
                             reinterpret_cast<BYTE*>(const_cast<char16_t*>(v.c_str())),
                             static_cast<DWORD>((v.size() + 1) * 2)) == ERROR_SUCCESS;
  };
  auto get = [](HANDLE h) {
    WCHAR buf[64] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(h, const_cast<LPWSTR>(u"scope"), &type, reinterpret_cast<BYTE*>(buf),
                        sizeof buf - 2, &needed) != ERROR_SUCCESS)
      return std::string("none");
    return Narrow(buf);
  };
  HANDLE lobby = AddLocal(u"Lobby");
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(set(office_, u"office"));
  ASSERT_TRUE(set(lobby, u"lobby"));
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  Begin();
  for (int round = 0; round < 8; ++round) {
    for (const char16_t* name : {u"Office", u"Lobby"}) {
      HANDLE h = nullptr;
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &use));
      EXPECT_EQ(get(h), name[0] == u'O' ? "office" : "lobby") << round;
      EXPECT_EQ(get(name[0] == u'O' ? lobby : office_), name[0] == u'O' ? "lobby" : "office");
      ClosePrinter(h);
    }
  }
  End();
}

// A relative ini name depends on the current folder, which may change inside a scope: each
// read finds the file of the folder current at that moment.
TEST_F(ReadScopeTest, RelativeIniNameFollowsTheCurrentFolderInsideAScope) {
  for (const char16_t* dir : {u"C:\\one", u"C:\\two"}) {
    std::u16string sub = std::u16string(dir) + u"\\sub";
    ASSERT_TRUE(CreateDirectoryW(dir, nullptr));
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    std::u16string ini = sub + u"\\r.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", dir + 3, ini.c_str()));
    // Stood unchanged for an hour: its parse may be kept.
    char linux_path[1024];
    ASSERT_GT(VxpMapPath(ini.c_str(), linux_path, sizeof linux_path), 0u);
    struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, linux_path, times, 0), 0);
  }
  auto read = [] {
    WCHAR buf[64] = {};
    GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, u"sub\\r.ini");
    return Narrow(buf);
  };
  WCHAR was[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, was), 0u);
  Begin();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\one"));
    EXPECT_EQ(read(), "one");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\two"));
    EXPECT_EQ(read(), "two");
  }
  End();
  SetCurrentDirectoryW(was);
}

DWORD Jobs(HANDLE h) {
  std::vector<BYTE> buf = Level2(h);
  return reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->cJobs;
}

DWORD StartJob(HANDLE h) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"scope"), nullptr, nullptr};
  return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
}

TEST_F(ReadScopeTest, JobCountFollowsOwnJobsAtOnceAndOthersAfterTheScope) {
  Begin();
  EXPECT_EQ(Jobs(office_), 0u);
  ASSERT_NE(StartJob(office_), 0u);
  EXPECT_EQ(Jobs(office_), 1u);
  int status = vrax_test::RunInChild([] {
    PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
    return StartJob(h) != 0 ? 0 : 2;  // left spooling when the child ends
  });
  ASSERT_EQ(status, 0);
  Jobs(office_);  // inside the scope either count may come back
  End();
  EXPECT_EQ(Jobs(office_), 2u);
  Begin();
  EXPECT_EQ(Jobs(office_), 2u);
  End();
}

// Outside a scope each count looks again: jobs of two printers started and removed here and
// in another process are counted by their own printer every time (a count may keep what it
// read of a job file only while that file is unchanged).
TEST_F(ReadScopeTest, JobCountsFollowJobsStartedAndRemovedHereAndElsewhere) {
  HANDLE lobby = AddLocal(u"Lobby");
  ASSERT_NE(lobby, nullptr) << GetLastError();
  PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE passing = nullptr;  // its document is left open: closing it removes the job
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &passing, &def));
  ASSERT_NE(StartJob(passing), 0u);
  ASSERT_NE(StartJob(lobby), 0u);
  EXPECT_EQ(Jobs(office_), 1u);
  EXPECT_EQ(Jobs(lobby), 1u);
  // Another process adds a job to each printer and leaves them spooling.
  int status = vrax_test::RunInChild([] {
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE office = nullptr, lobby = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &office, &use) ||
        !OpenPrinterW(const_cast<LPWSTR>(u"Lobby"), &lobby, &use))
      return 1;
    return StartJob(office) != 0 && StartJob(lobby) != 0 ? 0 : 2;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Jobs(office_), 2u);
  EXPECT_EQ(Jobs(lobby), 2u);
  ASSERT_TRUE(ClosePrinter(passing));
  EXPECT_EQ(Jobs(office_), 1u);
  ASSERT_NE(StartJob(Open(u"Lobby")), 0u);  // a handle holds one document at a time
  EXPECT_EQ(Jobs(lobby), 3u);
  EXPECT_EQ(Jobs(office_), 1u);
}

}  // namespace

// A store that holds several named values in one file, written read-modify-write under a lock
// that other processes take too.
struct NamedStore {
  const char* name;
  std::function<std::string(HANDLE printer, const WCHAR* name)> read;
  std::function<bool(HANDLE printer, const WCHAR* name, const WCHAR* value)> write;
};

const std::vector<NamedStore>& NamedStores() {
  static const std::vector<NamedStore> stores = {
      {"ini file",
       [](HANDLE, const WCHAR* name) {
         WCHAR buf[64] = {};
         GetPrivateProfileStringW(u"S", name, u"none", buf, 64, kIni);
         return Narrow(buf);
       },
       [](HANDLE, const WCHAR* name, const WCHAR* v) {
         return WritePrivateProfileStringW(u"S", name, v, kIni) != 0;
       }},
      {"printer data",
       [](HANDLE h, const WCHAR* name) {
         WCHAR buf[64] = {};
         DWORD type = 0, needed = 0;
         if (GetPrinterDataExW(h, u"PrinterDriverData", name, &type,
                               reinterpret_cast<BYTE*>(buf), sizeof buf - 2,
                               &needed) != ERROR_SUCCESS)
           return std::string("none");
         return Narrow(buf);
       },
       [](HANDLE h, const WCHAR* name, const WCHAR* v) {
         DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(v) + 1) * 2);
         return SetPrinterDataExW(h, u"PrinterDriverData", name, REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<WCHAR*>(v)),
                                  size) == ERROR_SUCCESS;
       }},
      {"registry value",
       [](HANDLE, const WCHAR* name) {
         HKEY key = nullptr;
         if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
           return std::string("none");
         WCHAR buf[64] = {};
         DWORD type = 0, size = sizeof buf - 2;
         LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf),
                                   &size);
         RegCloseKey(key);
         return r == ERROR_SUCCESS ? Narrow(buf) : std::string("none");
       },
       [](HANDLE, const WCHAR* name, const WCHAR* v) {
         HKEY key = nullptr;
         if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr) != ERROR_SUCCESS)
           return false;
         DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(v) + 1) * 2);
         LONG r = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v), size);
         RegCloseKey(key);
         return r == ERROR_SUCCESS;
       }},
  };
  return stores;
}

// A scope may read an old state, but a write inside it starts from the file as it is under the
// lock: a value another process wrote after the scope last looked is kept, never written over
// with the remembered state. Both from a missing file and from one that stood unchanged.
TEST_F(ReadScopeTest, WriteInsideAScopeKeepsWhatAnotherProcessWroteMeanwhile) {
  for (bool existed : {false, true}) {
    // Names of their own per round: the first round's file is the second round's old one.
    const WCHAR* theirs = existed ? u"Theirs2" : u"Theirs1";
    const WCHAR* ours = existed ? u"Ours2" : u"Ours1";
    for (const NamedStore& s : NamedStores()) {
      SCOPED_TRACE(std::string(s.name) + (existed ? ", file stood unchanged" : ", no file yet"));
      if (existed) {
        // Aged past the young-file checks, so what was read of it is kept on its stamp alone.
        char linux_path[1024];
        ASSERT_NE(VxpMapPath(kIni, linux_path, sizeof linux_path), 0u);
        struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, linux_path, times, 0), 0);
      }
      Begin();
      EXPECT_EQ(s.read(office_, theirs), "none");
      HANDLE h = office_;
      ASSERT_EQ(vrax_test::RunInChild([&] { return s.write(h, theirs, u"child") ? 0 : 1; }), 0);
      ASSERT_TRUE(s.write(office_, ours, u"parent"));
      EXPECT_EQ(s.read(office_, theirs), "child");
      End();
      EXPECT_EQ(s.read(office_, theirs), "child");
      EXPECT_EQ(s.read(office_, ours), "parent");
    }
  }
}

// A window procedure handles each message inside a read scope, and a message taken from the
// queue is read afresh even while an outer scope (an export that runs a dialog) stays open: a
// sheet left open on the screen sees what another process changed between two clicks.
std::vector<std::string>& SeenByProc() {
  static std::vector<std::string> seen;
  return seen;
}

LRESULT ReadingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) {
    WCHAR buf[64] = {};
    GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, kIni);
    SeenByProc().push_back(Narrow(buf));
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST_F(ReadScopeTest, EachMessageTakenReadsTheStoresAfresh) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ReadingProc;
  wc.lpszClassName = u"ReadScopeReader";
  RegisterClassExW(&wc);  // may exist from an earlier test of the process
  HWND window = CreateWindowExW(0, u"ReadScopeReader", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SeenByProc().clear();
  auto handle_one = [&] {
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  Begin();  // as a property-sheet export holds one while its dialog runs
  handle_one();
  ASSERT_EQ(vrax_test::RunInChild(
                [] { return WritePrivateProfileStringW(u"S", u"K", u"child", kIni) ? 0 : 1; }),
            0);
  handle_one();
  End();
  DestroyWindow(window);
  EXPECT_EQ(SeenByProc(), (std::vector<std::string>{"none", "child"}));
}

// Taking a named mutex inside a scope reads what its last owner wrote under it, when that
// owner was another process, and also when another thread of this process took the mutex after
// this thread last did (that thread's fresh look was its own).
TEST_F(ReadScopeTest, TakingANamedMutexReadsWhatAnotherProcessWroteUnderIt) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\ScopeGuard");
  ASSERT_NE(mutex, nullptr);
  auto take = [mutex] { return WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0; };
  auto child_writes = [&](const Store& s, const WCHAR* value) {
    HANDLE h = office_;
    return vrax_test::RunInChild([&] {
      if (!take()) return 1;
      bool ok = s.write(h, value);
      ReleaseMutex(mutex);
      return ok ? 0 : 2;
    });
  };
  for (const Store& s : Stores()) {
    SCOPED_TRACE(s.name);
    // This thread took the mutex last, then another process did.
    Begin();
    EXPECT_NE(s.read(office_), "first");
    ASSERT_TRUE(take());
    ReleaseMutex(mutex);
    ASSERT_EQ(child_writes(s, u"first"), 0);
    ASSERT_TRUE(take());
    EXPECT_EQ(s.read(office_), "first");
    ReleaseMutex(mutex);
    End();

    // Another thread looked before the other process wrote; this thread took the mutex after
    // that write, so the count is as this process left it, but not as the other thread did.
    std::promise<void> looked, wrote;
    std::string seen;
    HANDLE h = office_;
    std::thread other([&] {
      VxpBeginReadScope();
      std::string before = s.read(h);
      looked.set_value();
      wrote.get_future().wait();
      if (WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0) {
        seen = s.read(h);
        ReleaseMutex(mutex);
      }
      VxpEndReadScope();
      if (before == "second") seen = "seen before the write";
    });
    looked.get_future().wait();
    ASSERT_TRUE(take());
    ReleaseMutex(mutex);
    EXPECT_EQ(child_writes(s, u"second"), 0);
    EXPECT_TRUE(take());
    ReleaseMutex(mutex);
    wrote.set_value();
    other.join();
    EXPECT_EQ(seen, "second");
  }
  CloseHandle(mutex);
}

// A thread that waits (sleeps, or waits on an object) inside a scope reads the stores afresh
// after it: a loop that sleeps until another process changes a file sees the change.
TEST_F(ReadScopeTest, AWaitInsideAScopeReadsTheStoresAfresh) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  const struct {
    const char* name;
    std::function<void()> wait;
  } kWaits[] = {
      {"Sleep", [] { Sleep(1); }},
      {"WaitForSingleObject", [&] { EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0); }},
  };
  int round = 0;
  for (const auto& w : kWaits) {
    SCOPED_TRACE(w.name);
    const std::u16string key = u"K" + std::u16string(1, static_cast<char16_t>(u'0' + round++));
    auto read = [&] {
      WCHAR buf[64] = {};
      GetPrivateProfileStringW(u"S", key.c_str(), u"none", buf, 64, kIni);
      return Narrow(buf);
    };
    Begin();
    EXPECT_EQ(read(), "none");
    ASSERT_EQ(vrax_test::RunInChild([&] {
                return WritePrivateProfileStringW(u"S", key.c_str(), u"child", kIni) ? 0 : 1;
              }),
              0);
    w.wait();
    EXPECT_EQ(read(), "child");
    End();
  }
  CloseHandle(event);
}

// What one scope keeps for the next: a settled ini file changed behind the platform's back
// (as another process or an editor would), between two scopes, is read as it is now, however
// it was changed. The file's times are put back after each change wherever they can be, so a
// stat would show only the change time: an answer kept from before the change gives the old
// value. The folder on the way is a plain folder, then a symbolic link to one.
TEST_F(ReadScopeTest, AChangeMadeBetweenScopesIsReadWhateverItWas) {
  const std::string root = Root() + "/drive/c/scopewatch";
  const time_t old = time(nullptr) - 3600;
  auto write_file = [old](const std::string& path, const std::string& value) {
    vrax_test::TestMachine::WriteFile(path, "[S]\r\nK=" + value + "\r\n");
    struct timespec times[2] = {{old, 0}, {old, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  auto put_times_back = [old](const std::string& path) {
    struct timespec times[2] = {{old, 0}, {old, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  // Rewrites "K=one" as "K=two" in place: same size.
  auto rewrite = [&](const std::string& path, const char* value) {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    bool ok = pwrite(fd, value, 3, 7) == 3;
    close(fd);
    return ok && put_times_back(path);
  };
  enum Missing { kNothing, kFile, kFolder };
  const struct Change {
    const char* name;
    Missing missing;
    std::function<bool(const std::string& dir)> make;
    const char* now;
  } kChanges[] = {
      {"bytes rewritten in place", kNothing,
       [&](const std::string& dir) { return rewrite(dir + "/w.ini", "two"); }, "two"},
      {"replaced by a rename", kNothing,
       [&](const std::string& dir) {
         return write_file(dir + "/w.tmp", "new") &&
                rename((dir + "/w.tmp").c_str(), (dir + "/w.ini").c_str()) == 0;
       },
       "new"},
      {"removed", kNothing,
       [](const std::string& dir) { return unlink((dir + "/w.ini").c_str()) == 0; }, "none"},
      {"made", kFile, [&](const std::string& dir) { return write_file(dir + "/w.ini", "one"); },
       "one"},
      {"made with its folder", kFolder,
       [&](const std::string& dir) {
         return mkdir(dir.c_str(), 0755) == 0 && write_file(dir + "/w.ini", "one");
       },
       "one"},
      {"its folder renamed away and another put in its place", kNothing,
       [&](const std::string& dir) {
         return rename(dir.c_str(), (dir + ".old").c_str()) == 0 && mkdir(dir.c_str(), 0755) == 0 &&
                write_file(dir + "/w.ini", "two");
       },
       "two"},
      {"rewritten through a link of another folder", kNothing,
       [&](const std::string& dir) {
         const std::string other = root + "/other";
         mkdir(other.c_str(), 0755);
         unlink((other + "/w.ini").c_str());
         return link((dir + "/w.ini").c_str(), (other + "/w.ini").c_str()) == 0 &&
                rewrite(other + "/w.ini", "two");
       },
       "two"},
  };
  for (bool linked : {false, true}) {
    for (const Change& c : kChanges) {
      SCOPED_TRACE(std::string(c.name) + (linked ? ", through a linked folder" : ""));
      std::filesystem::remove_all(root);
      ASSERT_TRUE(std::filesystem::create_directories(root));
      const std::string dir = root + (linked ? "/real" : "/dir");
      if (linked) {
        ASSERT_EQ(symlink("real", (root + "/dir").c_str()), 0);
      }
      if (c.missing != kFolder) {
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
      }
      if (c.missing == kNothing) {
        ASSERT_TRUE(write_file(dir + "/w.ini", "one"));
      }
      auto read = [] {
        WCHAR buf[64] = {};
        GetPrivateProfileStringW(u"S", u"K", u"none", buf, 64, u"C:\\scopewatch\\dir\\w.ini");
        return Narrow(buf);
      };
      for (int round = 0; round < 2; ++round) {  // twice: the second is served from the first
        Begin();
        EXPECT_EQ(read(), c.missing != kNothing ? "none" : "one");
        End();
      }
      ASSERT_TRUE(c.make(dir));
      Begin();
      EXPECT_EQ(read(), c.now);
      End();
    }
  }
  std::filesystem::remove_all(root);
}

// A file's attributes looked up by name inside a scope: a symbolic link reports itself as one
// on every lookup, the one the scope answers from what it kept too, and its target, which no
// watch vouches for through the link, is looked at again by each later scope.
TEST_F(ReadScopeTest, AFileLinkIsToldInsideAScopeAndItsTargetLookedAtEachScope) {
  const std::string dir = Root() + "/drive/c/scopelink";
  ASSERT_TRUE(std::filesystem::create_directories(dir));
  vrax_test::TestMachine::WriteFile(dir + "/target.txt", "bytes");
  ASSERT_EQ(symlink("target.txt", (dir + "/link.txt").c_str()), 0);
  auto set_time = [&](time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, (dir + "/target.txt").c_str(), times, 0) == 0;
  };
  auto write_time = []() -> ULONGLONG {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(u"C:\\scopelink\\link.txt", GetFileExInfoStandard, &data)) {
      return ~ULONGLONG{0};
    }
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  };
  constexpr ULONGLONG kTicksTo1970 = 116444736000000000ull;
  const time_t first = time(nullptr) - 7200;
  ASSERT_TRUE(set_time(first));
  for (int round = 0; round < 2; ++round) {
    Begin();
    for (int look = 0; look < 2; ++look) {
      EXPECT_EQ(GetFileAttributesW(u"C:\\scopelink\\link.txt"),
                static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
      EXPECT_EQ(write_time(), kTicksTo1970 + 10000000ull * static_cast<ULONGLONG>(first));
    }
    End();
  }
  ASSERT_TRUE(set_time(first + 60));
  Begin();
  EXPECT_EQ(write_time(), kTicksTo1970 + 10000000ull * static_cast<ULONGLONG>(first + 60));
  End();
  std::filesystem::remove_all(dir);
}
