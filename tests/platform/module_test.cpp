// The module loader (ELF modules with DllMain, resource modules, data-file loads, search,
// reference counts, exit-time detach) and the resource calls over our resource format.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/system.h"

namespace {

namespace fs = std::filesystem;
using vrax_test::MachineTest;
using vrax_test::RunInChild;
using CountsFn = void (*)(int*, int*);
using NameFn = const WCHAR* (*)();
using AnswerFn = int (*)();

// Log() reads this folder unless told otherwise, so a module whose calls a test checks without
// naming a folder has to be installed here, as kFakePath and REFUSE.DLL are.
const char16_t kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3";
const char16_t kFakePath[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\FAKEMOD.DLL";

// Tests name files by Windows paths and machine_.Map turns those into paths of the host, so the
// helpers put files just where the loader under test looks for them. ResourceTest builds on this
// fixture and adds a loaded resource module.
class ModuleTest : public MachineTest {
 protected:
  // Copies a fake module of the build into the machine under a Windows name.
  void Install(const char* fake, const std::u16string& win_path) {
    // An empty result means the path could not be mapped. The assertion leaves only this helper,
    // not the calling test, which then goes on and fails at its load.
    std::string to = machine_.Map(win_path.c_str());
    ASSERT_FALSE(to.empty());
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake + ".so", to,
                  fs::copy_options::overwrite_existing);
  }
  void Write(const std::u16string& win_path, const std::string& bytes) {
    vrax_test::TestMachine::WriteFile(machine_.Map(win_path.c_str()), bytes);
  }
  // The DllMain calls the fakes of a folder logged, one per line.
  std::vector<std::string> Log(const std::u16string& folder = kDriverDir) {
    // A log that was never written leaves the stream closed and the loop without a pass, so the
    // result is an empty list. DataFileLoadsCarryResourcesOnly relies on that to show that no
    // DllMain ran.
    std::ifstream in(machine_.Map(folder.c_str()) + "/fake_module.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::u16string FileName(HMODULE m) {
    WCHAR buf[MAX_PATH];
    // The call returns the buffer size when it had to cut the name and 0 when it failed. Both come
    // back as an empty string, so a cut name cannot pass for a full one in a comparison.
    DWORD n = GetModuleFileNameW(m, buf, MAX_PATH);
    return std::u16string(buf, n < MAX_PATH ? n : 0);
  }
};

using Lines = std::vector<std::string>;

// Makes names printable in failure messages: a character outside ASCII becomes '?', and a null
// pointer gives an empty string.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

// ---- ELF modules ----

TEST_F(ModuleTest, DllMainRunsOnceAndReferencesAreCounted) {
  Install("fake_module", kFakePath);
  HMODULE a = LoadLibraryW(kFakePath);
  ASSERT_NE(a, nullptr) << GetLastError();
  // The second spelling differs in case and slashes, and the loader has to reduce both to one
  // file. The single attach line shows that this load only added a reference, which makes two.
  HMODULE b = LoadLibraryW(u"c:/windows/SYSTEM32/spool/drivers/x64/3/fakemod.dll");
  EXPECT_EQ(a, b);  // same file, another spelling
  EXPECT_EQ(Log(), (Lines{"attach FAKEMOD.DLL"}));
  auto counts = reinterpret_cast<CountsFn>(GetProcAddress(a, "FakeModuleCounts"));
  ASSERT_NE(counts, nullptr);
  int attach = 0, detach = 0;
  counts(&attach, &detach);
  EXPECT_EQ(attach, 1);
  EXPECT_EQ(detach, 0);
  // Listed before its DllMain ran: it could ask for its own name.
  auto name = reinterpret_cast<NameFn>(GetProcAddress(a, "FakeModuleName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name()), kFakePath);
  EXPECT_EQ(FileName(a), kFakePath);

  // a and b are the same handle, so it does not matter which is freed first. This call takes the
  // count from 2 to 1 and must log nothing; the next one reaches 0 and runs the detach.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleW(u"fakemod"), a);  // one reference left
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(Log(), (Lines{"attach FAKEMOD.DLL", "detach FAKEMOD.DLL"}));

  // The handle is stale now.
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"FAKEMOD.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The calls disagree about a stale handle: FreeLibrary reports ERROR_INVALID_HANDLE, while
  // GetProcAddress and GetModuleFileNameW report ERROR_MOD_NOT_FOUND. Callers can tell these
  // apart, so both codes have to stay as they are.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(a, "FakeModuleCounts"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  WCHAR buf[8];
  EXPECT_EQ(GetModuleFileNameW(a, buf, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // Loaded again: a fresh attach and a new handle value.
  HMODULE c = LoadLibraryW(kFakePath);
  ASSERT_NE(c, nullptr);
  // If the value were reused, a stale copy of the old handle would quietly work on the new module.
  // The log now holds attach, detach and attach.
  EXPECT_NE(c, a);
  EXPECT_EQ(Log().size(), 3u);
  FreeLibrary(c);
}

TEST_F(ModuleTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
  Install("fake_module", kFakePath);
  HMODULE m = LoadLibraryW(kFakePath);
  ASSERT_NE(m, nullptr);
  auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(m, "FakeModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  struct Case {
    HMODULE module;
    const char* name;
    DWORD error;
  };
  // Export names are looked up in the one module only, not in what it links against or in the
  // host. The pointer value 1 is an ordinal in the Windows convention, so it must be turned down
  // without being read as a string. An unknown handle gives ERROR_MOD_NOT_FOUND, but a null one
  // stands for the host and gives ERROR_PROC_NOT_FOUND.
  const Case cases[] = {
      {m, "NoSuchExport", ERROR_PROC_NOT_FOUND},
      {m, "GetModuleFileNameW", ERROR_PROC_NOT_FOUND},  // the platform's, a dependency
      {m, reinterpret_cast<const char*>(static_cast<uintptr_t>(1)), ERROR_PROC_NOT_FOUND},
      {m, nullptr, ERROR_PROC_NOT_FOUND},
      {reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x12345678)), "FakeModuleAnswer",
       ERROR_MOD_NOT_FOUND},
      {nullptr, "FakeModuleAnswer", ERROR_PROC_NOT_FOUND},  // not the host's
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  FreeLibrary(m);
}

// A DllMain that refuses its attach must leave nothing behind: the caller gets
// ERROR_DLL_INIT_FAILED, and the module can no longer be found by name.
TEST_F(ModuleTest, RefusedAttachUnloadsAndFails) {
  std::u16string path = std::u16string(kDriverDir) + u"\\REFUSE.DLL";
  Install("fake_failing_module", path);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // As documented, DLL_PROCESS_DETACH follows the refusal.
  EXPECT_EQ(Log(), (Lines{"attach REFUSE.DLL", "detach REFUSE.DLL"}));
  EXPECT_EQ(GetModuleHandleW(u"REFUSE.DLL"), nullptr);
}

TEST_F(ModuleTest, LoadFailures) {
  Write(u"C:\\bad\\JUNK.DLL", "MZ\x90\x00 this is no module");
  Write(u"C:\\bad\\EMPTY.DLL", "");
  // The literal is split after \x7f because E is a hex digit and would otherwise become part of
  // the escape. The 7 bytes start like an ELF header and 64 filler bytes follow, so the file
  // passes a look at its first bytes and must fail later, in the real load.
  Write(u"C:\\bad\\FAKEELF.DLL", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(64, 'x'));
  Write(u"C:\\bad\\NOTRES.DLL", "VXPRESS 1\nSTRING 1 \"x\"\n");
  Write(u"C:\\bad\\BROKEN.DLL", "VXPRES 1\nSTRING 1 x\n");
  fs::create_directories(machine_.Map(u"C:\\bad\\FOLDER.DLL"));
  struct Case {
    const char16_t* name;
    DWORD error;
  };
  // The error tells how far a load got. Content that is neither a loadable ELF file nor headed as
  // a resource file gives ERROR_BAD_EXE_FORMAT, and "VXPRESS 1" counts as such although it begins
  // like the header. BROKEN.DLL has the right header and a faulty entry, so it gives
  // ERROR_BAD_FORMAT. Path faults are reported as such and not as a missing module.
  const Case cases[] = {
      {u"C:\\bad\\MISSING.DLL", ERROR_MOD_NOT_FOUND},
      {u"C:\\nowhere\\X.DLL", ERROR_MOD_NOT_FOUND},
      {u"NOSUCHMODULE", ERROR_MOD_NOT_FOUND},
      {u"C:\\bad\\JUNK.DLL", ERROR_BAD_EXE_FORMAT},
      {u"C:\\bad\\EMPTY.DLL", ERROR_BAD_EXE_FORMAT},
      {u"C:\\bad\\FAKEELF.DLL", ERROR_BAD_EXE_FORMAT},
      {u"C:\\bad\\NOTRES.DLL", ERROR_BAD_EXE_FORMAT},
      {u"C:\\bad\\BROKEN.DLL", ERROR_BAD_FORMAT},
      {u"C:\\bad\\FOLDER.DLL", ERROR_ACCESS_DENIED},
      {u"C:\\..\\..\\..\\etc\\passwd", ERROR_BAD_PATHNAME},
      {u"C:\\bad\\a|b.dll", ERROR_INVALID_NAME},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.name);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Nothing is installed at kFakePath in this test, so ERROR_INVALID_PARAMETER in place of
  // ERROR_MOD_NOT_FOUND shows that the flags, and below the reserved handle, are checked before
  // the file is looked for.
  EXPECT_EQ(LoadLibraryExW(kFakePath, nullptr, DONT_RESOLVE_DLL_REFERENCES), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadLibraryExW(kFakePath, reinterpret_cast<HANDLE>(1), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A plain TEST without the fixture, since MachineTest would supply the very machine that has to be
// absent. A bare name and a full path must both give ERROR_NOT_READY, not a claim that the module
// is missing.
TEST(ModuleNoMachine, LoadNeedsAMachine) {
  VxpSetMachineRoot("/nonexistent/vrax/machine");
  for (const char16_t* name : {u"X.DLL", u"C:\\X.DLL"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  }
  VxpSetMachineRoot(nullptr);
}

TEST_F(ModuleTest, BareNamesAreSearched) {
  Install("fake_module", u"C:\\WINDOWS\\system32\\SYSMOD.DLL");
  Install("fake_module", u"C:\\Tools\\TOOLMOD.DLL");
  Install("fake_module", u"C:\\Other\\OTHERMOD.DLL");
  // The system folder by default, ".DLL" added to a name without extension.
  HMODULE sys = LoadLibraryW(u"sysmod");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(FileName(sys), u"C:\\WINDOWS\\system32\\SYSMOD.DLL");
  // A trailing dot means "no extension".
  EXPECT_EQ(LoadLibraryW(u"sysmod."), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // PATH of the platform's environment.
  EXPECT_EQ(LoadLibraryW(u"TOOLMOD.DLL"), nullptr);
  WCHAR saved[1024];
  DWORD n = GetEnvironmentVariableW(u"PATH", saved, 1024);
  ASSERT_GT(n, 0u);
  // A result below the buffer size means the whole value was copied. A cut value would be written
  // back as the PATH at the end of the search and spoil it for later code.
  ASSERT_LT(n, 1024u);
  // The entries make the search pass over a folder that does not exist, drop the blanks around an
  // entry and take off its quotes. The match lies in the second entry, so stopping at the first
  // one would fail.
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Nowhere; \"C:\\Tools\" ;C:\\WINDOWS"));
  HMODULE tool = LoadLibraryW(u"toolmod.dll");
  // PATH is put back before the result is asserted, because a failing ASSERT leaves the test at
  // once and would keep the changed value in place.
  SetEnvironmentVariableW(u"PATH", saved);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(FileName(tool), u"C:\\Tools\\TOOLMOD.DLL");
  // A module already loaded answers to its bare name, wherever it came from.
  HMODULE other = LoadLibraryW(u"C:\\Other\\OTHERMOD.DLL");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(LoadLibraryW(u"OtherMod"), other);
  EXPECT_EQ(LoadLibraryA("othermod.dll"), other);
  // OTHERMOD was loaded three times, by full path, by bare wide name and by bare narrow name, and
  // each load added a reference. It therefore takes three frees before the lookup below fails.
  for (HMODULE m : {sys, tool, other, other, other}) EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleHandleW(u"othermod"), nullptr);
}

TEST_F(ModuleTest, GetModuleHandleFindsLoadedModulesAndTheHost) {
  HMODULE host = GetModuleHandleW(nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(FileName(host), u"C:\\WINDOWS\\system32\\vraxhost.exe");
  EXPECT_EQ(FileName(nullptr), u"C:\\WINDOWS\\system32\\vraxhost.exe");
  EXPECT_EQ(GetModuleHandleW(u"VRAXHOST.EXE"), host);
  EXPECT_TRUE(FreeLibrary(host));  // the host never goes away
  Install("fake_module", kFakePath);
  HMODULE m = LoadLibraryW(kFakePath);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fakemod"), m);
  EXPECT_EQ(GetModuleHandleW(u"FakeMod.Dll"), m);
  EXPECT_EQ(GetModuleHandleW(kFakePath), m);
  // A lookup with a folder must match the whole path, although the same file name without one
  // finds the module. A wrong extension is no match either; ".DLL" is supplied only where the name
  // has none.
  EXPECT_EQ(GetModuleHandleW(u"C:\\elsewhere\\FAKEMOD.DLL"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fakemod.exe"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // GetModuleHandleW counts no reference: one FreeLibrary unloads.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleHandleW(u"fakemod"), nullptr);
}

TEST_F(ModuleTest, GetModuleFileNameTruncatesAsDocumented) {
  Install("fake_module", kFakePath);
  HMODULE m = LoadLibraryW(kFakePath);
  ASSERT_NE(m, nullptr);
  const std::u16string full = kFakePath;
  const DWORD len = static_cast<DWORD>(full.size());
  struct Case {
    DWORD size;
    DWORD result;
    DWORD copied;  // characters before the terminator
    bool short_buffer;
  };
  // The path has 51 characters. A buffer of 52 holds it with its terminator and the call returns
  // 51. A buffer of 51 takes 50 characters and the terminator, and the call returns the buffer
  // size, 51 again. The two results are equal, so only the last error tells a cut name from a full
  // one.
  const Case cases[] = {
      {len + 5, len, len, false},
      {len + 1, len, len, false},
      {len, len, len - 1, true},
      {5, 5, 4, true},
      {1, 1, 0, true},
  };
  for (const auto& c : cases) {
    // Four cells beyond the stated size keep their '#' unless the call writes past the end.
    std::vector<WCHAR> buf(c.size + 4, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(m, buf.data(), c.size), c.result);
    EXPECT_EQ(GetLastError(), c.short_buffer ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u);
    EXPECT_EQ(std::u16string(buf.data()), full.substr(0, c.copied));
    for (size_t i = c.size; i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#') << "past the end";
  }
  SetLastError(0);
  // A size of 0 is treated as a buffer that is too short, even with a null pointer. A null pointer
  // with a size above 0 is a wrong argument.
  EXPECT_EQ(GetModuleFileNameW(m, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetModuleFileNameW(m, nullptr, 10), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FreeLibrary(m);
}

TEST_F(ModuleTest, ModulesStillLoadedAtExitDetachInReverseOrder) {
  const std::u16string dir = u"C:\\exit";
  for (const char16_t* n : {u"\\A.DLL", u"\\B.DLL", u"\\C.DLL"}) Install("fake_module", dir + n);
  // A child process is needed because exit-time detach happens only when a process ends. The child
  // writes its log into the folders of the same machine, so the parent can read it afterwards. The
  // codes 1 and 2 tell which step failed.
  int status = RunInChild([&] {
    if (!LoadLibraryW((dir + u"\\A.DLL").c_str()) || !LoadLibraryW((dir + u"\\B.DLL").c_str()))
      return 1;
    HMODULE c = LoadLibraryW((dir + u"\\C.DLL").c_str());
    // C is freed before the exit, so its detach line comes first and lacks the "exit" mark that A
    // and B get. It must not be detached a second time by the exit handlers.
    if (!c || !FreeLibrary(c)) return 2;
    std::exit(0);  // runs the exit handlers, unlike the _exit of RunInChild
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Log(dir), (Lines{"attach A.DLL", "attach B.DLL", "attach C.DLL", "detach C.DLL",
                             "detach B.DLL exit", "detach A.DLL exit"}));
}

TEST_F(ModuleTest, ConcurrentLoadsAndFreesStayBalanced) {
  Install("fake_module", kFakePath);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads make 100 load and free pairs. How many of them really attach depends on
      // timing, since a load that finds the module held by another thread only adds a reference.
      // The test therefore asks for at least one attach and an equal number of detaches, not for a
      // fixed count.
      for (int i = 0; i < 25; ++i) {
        HMODULE m = LoadLibraryW(kFakePath);
        if (!m || !GetProcAddress(m, "FakeModuleAnswer") || !FreeLibrary(m)) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  Lines log = Log();
  auto attach = std::count(log.begin(), log.end(), "attach FAKEMOD.DLL");
  EXPECT_GE(attach, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "detach FAKEMOD.DLL"), attach);
  EXPECT_EQ(GetModuleHandleW(u"fakemod"), nullptr);
}

// ---- Resources ----

// Strings, escapes, comments, a byte-order mark and CRLF line ends.
const char kResources[] =
    "\xEF\xBB\xBFVXPRES 1\r\n"
    "# strings of the test\r\n"
    "\r\n"
    "STRING 1 \"Hello\"\r\n"
    "string 2 \"tab\\there \\\"q\\\" back\\\\slash\\nnl\"\r\n"
    "  ; an indented comment\r\n"
    "STRING 17 \"caf\\xe9 \xC3\xA9 \\u65E5\"\r\n"
    "STRING 0x20 \"hex id\"\t\r\n"
    "STRING 3 \"\"\r\n"
    "STRING 65535 \"last\"\r\n"
    "RCDATA RCDATA 5 0A0B\t0C\r\n"  // tokens apart by a tab
    "RCDATA MyType Logo \"sub\\\\Data.bin\"\r\n"
    "RCDATA 300 0x10 FF\r\n"
    "RCDATA DIALOG 101 00\n";  // the last line with LF only

const char16_t kResPath[] = u"C:\\res\\STRINGS.DLL";

class ResourceTest : public ModuleTest {
 protected:
  // The data file must exist before the load: kResources names it relative to its own folder, and
  // a full load reads it at once and fails if it is missing. The differing case of "sub" and "SUB"
  // is deliberate input for the path lookup.
  void SetUp() override {
    Write(kResPath, kResources);
    Write(u"C:\\res\\SUB\\DATA.BIN", std::string("\x01\x02\x03\x04", 4));
    module_ = LoadLibraryW(kResPath);
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override { FreeLibrary(module_); }
  // Stays null if the load in SetUp fails; the test body is then skipped but TearDown still runs.
  // A test that frees this module must load another into the field, which TearDown then releases.
  HMODULE module_ = nullptr;
};

TEST_F(ResourceTest, LoadStringW) {
  const std::u16string two = u"tab\there \"q\" back\\slash\nnl";
  struct Case {
    UINT id;
    int buffer_max;
    const char16_t* text;  // what the buffer holds afterwards
    DWORD error;           // 0: success, the result is the text's length
  };
  // buffer_max counts the terminator. "Hello" needs 6; with 5 the buffer gets "Hell" and the
  // result is 4, with the last error still 0, so a cut text is no failure. A missing string also
  // leaves a terminated empty buffer, so callers can print it without looking at the result.
  const Case cases[] = {
      {1, 100, u"Hello", 0},
      {2, 100, two.c_str(), 0},
      {17, 100, u"caf\u00e9 \u00e9 \u65e5", 0},
      {32, 100, u"hex id", 0},
      {65535, 100, u"last", 0},
      {1, 6, u"Hello", 0},  // exactly fits
      {1, 5, u"Hell", 0},   // cut, terminated
      {1, 2, u"H", 0},
      {1, 1, u"", 0},
      {3, 10, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // empty is missing
      {4, 10, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // empty slot of a block
      {1000, 10, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
      {70000, 10, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    std::vector<WCHAR> buf(c.buffer_max + 2, u'#');
    SetLastError(0);
    int n = LoadStringW(module_, c.id, buf.data(), c.buffer_max);
    EXPECT_EQ(std::u16string(buf.data()), c.text) << c.id << "/" << c.buffer_max;
    EXPECT_EQ(n, c.error ? 0 : static_cast<int>(std::u16string(c.text).size()));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(buf[c.buffer_max], u'#') << "past the end";
  }
}

// A module loaded again after its file or a data file it names changed has the new
// resources, whether the change came at once or long after the file was last written.
TEST_F(ResourceTest, LoadedAgainAfterAChangeItHasTheNewResources) {
  const std::string res = machine_.Map(kResPath);
  const std::string data = machine_.Map(u"C:\\res\\SUB\\DATA.BIN");
  // Sets both the access and the modification time back. With that, the test covers files whose
  // times are old at the load as well as files written a moment ago.
  auto age = [](const std::string& path) {  // as if written an hour ago
    struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  auto text = [](HMODULE m) {
    WCHAR buf[16] = {};
    LoadStringW(m, 1, buf, 16);
    return std::u16string(buf);
  };
  // The file spells these names "MyType" and "Logo", so the lookup also depends on names matching
  // without regard to case. A missing resource gives an empty string, which differs from the four
  // bytes expected.
  auto bytes = [](HMODULE m) {
    HRSRC r = FindResourceW(m, u"LOGO", u"MYTYPE");
    if (!r) return std::string();
    return std::string(static_cast<const char*>(LockResource(LoadResource(m, r))),
                       SizeofResource(m, r));
  };
  for (bool aged : {false, true}) {
    SCOPED_TRACE(aged ? "files written long before" : "files just written");
    std::string resources = kResources;
    const size_t at = resources.find("Hello");
    Write(kResPath, resources);
    Write(u"C:\\res\\SUB\\DATA.BIN", std::string("\x01\x02\x03\x04", 4));
    if (aged) age(res), age(data);
    // The module has to be unloaded before each load. While a reference is left, LoadLibraryW
    // hands back the module in memory and its old resources.
    FreeLibrary(module_);
    module_ = LoadLibraryW(kResPath);
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(text(module_), u"Hello");
    FreeLibrary(module_);
    // With the length unchanged, the file size cannot give the change away. A loader that keeps
    // parsed files between loads has to notice it by other means.
    resources.replace(at, 5, "Howdy");  // the same size
    Write(kResPath, resources);
    module_ = LoadLibraryW(kResPath);
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(text(module_), u"Howdy");
    if (aged) age(res);
    FreeLibrary(module_);
    // Here only the data file changes while the resource file keeps its contents. A check of the
    // resource file alone would miss this, so the files it names have to count as well.
    Write(u"C:\\res\\SUB\\DATA.BIN", std::string("\x05\x06\x07\x08", 4));
    module_ = LoadLibraryW(kResPath);
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(bytes(module_), std::string("\x05\x06\x07\x08", 4));
  }
}

TEST_F(ResourceTest, LoadStringWWithoutBufferGivesAPointer) {
  const WCHAR* text = nullptr;
  // With a size of 0 the buffer argument is taken as the address of a pointer, hence the cast. The
  // call stores there where the module's own text lies and returns its length. The characters that
  // follow belong to the rest of the string block, so the count must be used.
  int n = LoadStringW(module_, 1, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(n, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, n), u"Hello");  // counted, not terminated
  text = nullptr;
  EXPECT_EQ(LoadStringW(module_, 4, reinterpret_cast<LPWSTR>(&text), 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceTest, LoadStringFromModulesWithoutStrings) {
  WCHAR buf[8] = u"xxxxxxx";
  struct Case {
    HINSTANCE module;
    DWORD error;
  };
  // A null handle and the host's own handle mean the same module, which exists but has no
  // resources. A handle that belongs to no module gives ERROR_INVALID_HANDLE here, unlike the
  // ERROR_MOD_NOT_FOUND of GetProcAddress.
  const Case cases[] = {
      {nullptr, ERROR_RESOURCE_DATA_NOT_FOUND},  // the host has no resources
      {GetModuleHandleW(nullptr), ERROR_RESOURCE_DATA_NOT_FOUND},
      {reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x12340000)), ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadStringW(c.module, 1, buf, 8), 0);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(buf[0], 0);
  }
  EXPECT_EQ(LoadStringW(module_, 1, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadStringW(module_, 1, buf, -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ResourceTest, LoadStringAThroughTheAnsiCodePage) {
  struct Case {
    const char* code_page;
    UINT id;
    int buffer_max;
    std::string text;
  };
  Write(u"C:\\res\\JA.DLL", "VXPRES 1\nSTRING 1 \"a\\u3042\\u3044\"\n");
  HMODULE ja = LoadLibraryW(u"C:\\res\\JA.DLL");
  ASSERT_NE(ja, nullptr);
  // Sizes and results count bytes, not characters. In code page 932 the text is 1 + 2 + 2 = 5
  // bytes. A buffer of 5 leaves 4 beside the terminator: "a" and the first pair take 3, the second
  // pair does not fit in the 1 left, and the result is 3. A buffer of 3 leaves 2, which holds "a"
  // alone.
  const Case cases[] = {
      {"1252", 1, 100, "Hello"},
      {"1252", 17, 100, "caf\xE9 \xE9 ?"},  // no 1252 form for U+65E5
      {"1252", 17, 4, "caf"},
      {"932", 1, 100, "a\x82\xA0\x82\xA2"},
      {"932", 1, 5, "a\x82\xA0"},  // never half a double-byte character
      {"932", 1, 3, "a"},
      {"932", 1, 1, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.code_page));
    // The Japanese module goes with the cases whose code page starts with 9, the fixture's module
    // with the others.
    HMODULE m = c.code_page[0] == '9' ? ja : module_;
    std::vector<char> buf(c.buffer_max + 2, '#');
    EXPECT_EQ(LoadStringA(m, c.id, buf.data(), c.buffer_max), static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(buf.data()), c.text);
    EXPECT_EQ(buf[c.buffer_max], '#');
  }
  char buf[4] = "xx";
  EXPECT_EQ(LoadStringA(module_, 9, buf, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(buf[0], 0);
  FreeLibrary(ja);
}

TEST_F(ResourceTest, FindLoadAndSizeResources) {
  const std::string two = "tab\there \"q\" back\\slash\nnl";
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    std::string bytes;  // when found
    DWORD error;
  };
  // In a resource file the word RCDATA in the type position means the numbered type, but in a call
  // the string "RCDATA" is an ordinary name and matches nothing. "#5" in a call equals the number
  // 5. The error tells whether the type is absent altogether or only the name within it.
  const Case cases[] = {
      {RT_RCDATA, MAKEINTRESOURCEW(5), "\x0A\x0B\x0C", 0},
      {RT_RCDATA, u"#5", "\x0A\x0B\x0C", 0},
      {u"mytype", u"LOGO", std::string("\x01\x02\x03\x04", 4), 0},
      {u"#300", MAKEINTRESOURCEW(16), "\xFF", 0},
      {RT_DIALOG, MAKEINTRESOURCEW(101), std::string(1, '\0'), 0},
      {u"RCDATA", MAKEINTRESOURCEW(5), "", ERROR_RESOURCE_TYPE_NOT_FOUND},  // a named type
      {RT_BITMAP, MAKEINTRESOURCEW(1), "", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {RT_RCDATA, MAKEINTRESOURCEW(6), "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"MyType", u"Nope", "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"MyType", u"#x", "", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HRSRC r = FindResourceW(module_, c.name, c.type);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.error) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    // This call takes the type before the name, the other way round from FindResourceW. The
    // language given has no influence: the same handle must come back.
    EXPECT_EQ(FindResourceExW(module_, c.type, c.name, 0x0409), r);
    HGLOBAL g = LoadResource(module_, r);
    ASSERT_NE(g, nullptr);
    DWORD size = SizeofResource(module_, r);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(g)), size), c.bytes);
    // FreeResource returns FALSE for success, so this is not a check for failure.
    EXPECT_FALSE(FreeResource(g));
  }
  // The string table as RT_STRING block 1 (ids 0-15): 16 counted strings.
  HRSRC block = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_STRING);
  ASSERT_NE(block, nullptr);
  // Each of the 16 strings has a 2-byte length, 32 bytes in all, and each character takes 2 more.
  // The texts have 5 and 26 characters, so the block is 32 + 62 = 94 bytes. Id 3 is declared empty
  // and adds nothing beyond its length.
  EXPECT_EQ(SizeofResource(module_, block), 32u + 2u * (5u + two.size()));
  const WORD* words = static_cast<const WORD*>(LockResource(LoadResource(module_, block)));
  EXPECT_EQ(words[0], 0);  // id 0 absent
  // The absent id 0 takes up just its zero length word, so the length of id 1 follows directly at
  // index 1.
  EXPECT_EQ(words[1], 5);  // id 1: "Hello"
}

TEST_F(ResourceTest, ForeignOrForgedResourceHandlesAreRefused) {
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(5), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  // The other module has an entry of the same type and id, so a check by number alone would accept
  // the foreign handle. A handle has to be tied to the module it was found in.
  Write(u"C:\\res\\OTHER.DLL", "VXPRES 1\nRCDATA 10 5 00\n");
  HMODULE other = LoadLibraryW(u"C:\\res\\OTHER.DLL");
  ASSERT_NE(other, nullptr);
  // One byte beyond a real handle: being close to a valid entry is not enough, the value must be
  // exactly one that was handed out.
  HRSRC forged = reinterpret_cast<HRSRC>(reinterpret_cast<uintptr_t>(r) + 1);
  struct Case {
    HMODULE module;
    HRSRC resource;
  };
  const Case cases[] = {{other, r}, {module_, forged}, {module_, nullptr}, {nullptr, r}};
  for (const auto& c : cases) {
    EXPECT_EQ(LoadResource(c.module, c.resource), nullptr);
    EXPECT_EQ(SizeofResource(c.module, c.resource), 0u);
  }
  EXPECT_EQ(LockResource(nullptr), nullptr);
  FreeLibrary(other);
}

TEST_F(ModuleTest, ElfModuleResourcesComeFromItsSidecar) {
  Install("fake_module", kFakePath);
  // The sidecar's name is the full module name with ".res" added, extension included:
  // FAKEMOD.DLL.res.
  Write(std::u16string(kFakePath) + u".res", "VXPRES 1\nSTRING 7 \"from the sidecar\"\n");
  HMODULE m = LoadLibraryW(kFakePath);
  ASSERT_NE(m, nullptr);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(m, 7, buf, 32), 16);
  EXPECT_EQ(std::u16string(buf), u"from the sidecar");
  FreeLibrary(m);
  // A broken sidecar fails the load before any code runs.
  Write(std::u16string(kFakePath) + u".res", "VXPRES 1\nSTRING 7 broken\n");
  // The first load has already logged its attach and detach, so the test compares with this count
  // and does not expect an empty log.
  size_t before = Log().size();
  EXPECT_EQ(LoadLibraryW(kFakePath), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
  EXPECT_EQ(Log().size(), before);
}

TEST_F(ModuleTest, DataFileLoadsCarryResourcesOnly) {
  Install("fake_module", kFakePath);
  Write(std::u16string(kFakePath) + u".res", "VXPRES 1\nSTRING 7 \"data\"\n");
  HMODULE data = LoadLibraryExW(kFakePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(Log().empty());  // no DllMain
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(data, 7, buf, 8), 4);
  // A data-file load runs no code and has no exports. It also stays out of the lookups by name and
  // reports no file name, so code that asks for a loaded module does not get one it cannot call.
  EXPECT_EQ(GetProcAddress(data, "FakeModuleAnswer"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"FAKEMOD.DLL"), nullptr);
  EXPECT_EQ(GetModuleFileNameW(data, buf, 8), 0u);
  // An image is a module of its own; a later data-file load takes the image.
  HMODULE image = LoadLibraryW(kFakePath);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image, data);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(LoadLibraryExW(kFakePath, nullptr, LOAD_LIBRARY_AS_DATAFILE), image);
  EXPECT_EQ(LoadLibraryExW(kFakePath, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE), image);
  // The image was returned three times, once by its own load and twice by the later data-file
  // loads, and holds three references. The data handle holds one of its own. The log then has one
  // attach and one detach.
  for (HMODULE m : {image, image, image, data}) EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_FALSE(FreeLibrary(data));
}

// A module with every kind of entry: what a data-file load reads later must be what a full
// load reads at once.
const char kBlocks[] =
    "VXPRES 1\n"
    "STRING 1 \"before\"\n"
    "DIALOG 7 0 0 100 50\n"
    "  CAPTION \"Page\"\n"
    "  FONT 8 \"MS Shell Dlg\"\n"
    "  CONTROL \"OK\" 1 BUTTON BS_PUSHBUTTON 5 5 40 14\n"
    "END\n"
    "MENU 9\n"
    "  POPUP \"File\"\n"
    "    MENUITEM \"Open\" 100\n"
    "    POPUP \"Recent\"\n"
    "      MENUITEM SEPARATOR\n"
    "    END\n"
    "  END\n"
    "END\n"
    "STRING 40 \"after\"\n"
    "RCDATA 10 5 0A0B0C\n"
    "RCDATA MyType Logo \"sub\\\\Data.bin\"\n";

// The error is read right after FindResourceW, before the later calls can change it. A missing
// resource gives an empty string, while a found one without readable bytes gives "no data", so
// that the two cannot be confused in a comparison.
std::string ResourceBytes(HMODULE m, LPCWSTR type, LPCWSTR name, DWORD& error) {
  SetLastError(0);
  HRSRC r = FindResourceW(m, name, type);
  error = GetLastError();
  if (!r) return "";
  const DWORD size = SizeofResource(m, r);
  const void* data = LockResource(LoadResource(m, r));
  return data ? std::string(static_cast<const char*>(data), size) : "no data";
}

TEST_F(ModuleTest, DataFileLoadsReadWhatAFullLoadReads) {
  Write(u"C:\\res\\sub\\data.bin", "1234");
  Write(u"C:\\res\\blocks.dll", kBlocks);
  // The data-file load has to come first. Once the image is loaded, a data-file load returns the
  // image itself, and the test would compare a module with itself.
  HMODULE data = LoadLibraryExW(u"C:\\res\\blocks.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  HMODULE image = LoadLibraryW(u"C:\\res\\blocks.dll");
  ASSERT_NE(image, nullptr) << GetLastError();
  ASSERT_NE(image, data);
  // Only 1 and 40 exist. For the others both modules must return 0 and leave the same empty
  // buffer.
  for (UINT id : {0u, 1u, 2u, 40u, 41u}) {
    WCHAR a[32] = {}, b[32] = {};
    EXPECT_EQ(LoadStringW(data, id, a, 32), LoadStringW(image, id, b, 32)) << id;
    EXPECT_EQ(std::u16string(a), std::u16string(b)) << id;
  }
  // Strings are found in blocks of 16, numbered id / 16 + 1, so id 1 lies in block 1 and id 40 in
  // block 3. The last three pairs do not exist and compare the error codes of the two ways of
  // loading.
  const std::pair<LPCWSTR, LPCWSTR> asked[] = {
      {RT_STRING, MAKEINTRESOURCEW(1)}, {RT_STRING, MAKEINTRESOURCEW(3)},
      {RT_DIALOG, MAKEINTRESOURCEW(7)}, {RT_MENU, MAKEINTRESOURCEW(9)},
      {RT_RCDATA, MAKEINTRESOURCEW(5)}, {u"MYTYPE", u"logo"},
      {RT_RCDATA, MAKEINTRESOURCEW(6)}, {RT_BITMAP, MAKEINTRESOURCEW(1)},
      {RT_STRING, MAKEINTRESOURCEW(9)}};
  for (const auto& [type, name] : asked) {
    DWORD from_data = 0, from_image = 0;
    EXPECT_EQ(ResourceBytes(data, type, name, from_data),
              ResourceBytes(image, type, name, from_image));
    EXPECT_EQ(from_data, from_image);
  }
  // A string block found before the rest was read stays good after it.
  HRSRC block = FindResourceW(data, MAKEINTRESOURCEW(3), RT_STRING);
  ASSERT_NE(block, nullptr);
  // Asking for the dialog makes the module read everything apart from its strings. The block
  // handle from before must survive that, and its size must still be 32 + 2 * 5 = 42 bytes for
  // "after".
  EXPECT_NE(FindResourceW(data, MAKEINTRESOURCEW(7), RT_DIALOG), nullptr);
  EXPECT_EQ(SizeofResource(data, block), 32u + 2u * 5u);
  // The rest of one module is no resource of another.
  HRSRC dialog = FindResourceW(data, MAKEINTRESOURCEW(7), RT_DIALOG);
  EXPECT_EQ(LoadResource(image, dialog), nullptr);
  EXPECT_TRUE(FreeLibrary(image));
  EXPECT_TRUE(FreeLibrary(data));
}

// One resource file and what a data-file load makes of it. The last field counts only where the
// load succeeds.
struct DataFileCase {
  std::string text;
  bool loads;            // as a data file
  DWORD rest_error;      // then, asking for the RCDATA entry
};

TEST_F(ModuleTest, DataFileLoadsReadTheStringsAtOnceAndTheRestWhenAskedFor) {
  const std::string h = "VXPRES 1\nSTRING 1 \"one\"\n";
  // The load itself checks the header, the strings, the keywords at the top level and that each
  // block is closed. What stands inside a dialog or an RCDATA line waits until something other
  // than a string is asked for. That rest succeeds or fails as a whole: an unknown line in the
  // dialog also makes the intact RCDATA entry fail.
  const DataFileCase cases[] = {
      {h + "RCDATA 10 5 01\n", true, 0},
      {h + "RCDATA 10 5 ZZ\n", true, ERROR_BAD_FORMAT},
      {h + "RCDATA 10 5 01\nRCDATA 10 5 02\n", true, ERROR_BAD_FORMAT},
      {h + "RCDATA 10 5 \"missing.bin\"\n", true, ERROR_BAD_FORMAT},
      {h + "DIALOG 7 0 0 10 10\n  BOGUS\nEND\nRCDATA 10 5 01\n", true, ERROR_BAD_FORMAT},
      {h + "STRING 2 \"a\\qb\"\n", false, 0},
      {h + "STRING 1 \"twice\"\n", false, 0},
      {h + "BOGUS 1\n", false, 0},
      {h + "DIALOG 7 0 0 10 10\nSTRING 2 \"inside\"\nEND\n", false, 0},
      {h + "DIALOG 7 0 0 10 10\n", false, 0},
      {h + "MENU 9\n POPUP \"a\"\n END\n", false, 0},
      {h + "MENU 9\n POPUP \"a\"\n END\nEND\nRCDATA 10 5 01\n", true, 0},
      {h + "STRING 2 \"\xC0\xAF\"\n", false, 0},
      {h + "RCDATA 10 5 01 \xC0\xAF\n", true, ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    Write(u"C:\\res\\lazy.dll", c.text);
    SetLastError(0);
    HMODULE m = LoadLibraryExW(u"C:\\res\\lazy.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_EQ(m != nullptr, c.loads) << c.text;
    if (!m) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT)) << c.text;
      continue;
    }
    WCHAR buf[8] = {};
    EXPECT_EQ(LoadStringW(m, 1, buf, 8), 3) << c.text;
    DWORD error = 0;
    const std::string bytes = ResourceBytes(m, RT_RCDATA, MAKEINTRESOURCEW(5), error);
    EXPECT_EQ(error, c.rest_error) << c.text;
    EXPECT_EQ(bytes, c.rest_error ? "" : "\x01") << c.text;
    // Asked again, the same answer: the rest is read once.
    EXPECT_EQ(ResourceBytes(m, RT_RCDATA, MAKEINTRESOURCEW(5), error), bytes);
    // The strings were read at the load, so they must stay usable even after the rest proved
    // faulty.
    EXPECT_EQ(LoadStringW(m, 1, buf, 8), 3) << c.text;
    EXPECT_TRUE(FreeLibrary(m));
  }
}

TEST_F(ModuleTest, DataFileLoadReadsItsRestFromTheVersionItsStringsCameFrom) {
  Write(u"C:\\res\\v.dll", "VXPRES 1\nSTRING 1 \"one\"\nRCDATA 10 5 01\n");
  HMODULE m = LoadLibraryExW(u"C:\\res\\v.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  // The file changes between the load and the first request for its rest. The handle must go on
  // giving 01: strings of one version beside data of another would be a mix that no file ever
  // held.
  Write(u"C:\\res\\v.dll", "VXPRES 1\nSTRING 1 \"two\"\nRCDATA 10 5 02\n");
  DWORD error = 0;
  EXPECT_EQ(ResourceBytes(m, RT_RCDATA, MAKEINTRESOURCEW(5), error), "\x01");
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(ModuleTest, DataFileLoadReadsItsRestOnceAcrossThreads) {
  Write(u"C:\\res\\t.dll", kBlocks);
  Write(u"C:\\res\\sub\\data.bin", "1234");
  HMODULE m = LoadLibraryExW(u"C:\\res\\t.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  std::vector<HRSRC> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Eight threads may be the first to ask for the rest. If two of them each read it, their
      // handles could differ, so the test wants one and the same value from all. Each thread
      // writes only its own slot and the vector does not grow, so no lock is needed.
      seen[i] = FindResourceW(m, MAKEINTRESOURCEW(7), RT_DIALOG);
      if (seen[i] && LoadResource(m, seen[i])) ++found;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 8);
  for (HRSRC r : seen) EXPECT_EQ(r, seen[0]);
  EXPECT_TRUE(FreeLibrary(m));
}

// ---- Malformed resource files ----

struct BadFile {
  std::string text;
  DWORD error;
  DWORD line;
};

TEST_F(ModuleTest, MalformedResourceFilesFailWithTheLine) {
  const std::string h = "VXPRES 1\n";
  // This file exists, so the cases with "..", a drive or a leading backslash are refused for the
  // form of their path and not because the file is missing.
  Write(u"C:\\res\\ok.bin", "x");
  const BadFile cases[] = {
      {"VXPRES 2\n", ERROR_BAD_FORMAT, 1},
      {"VXPRES 1 extra\n", ERROR_BAD_FORMAT, 1},
      {"VXPRES\n", ERROR_BAD_FORMAT, 1},
      {h + "BOGUS 1 \"x\"\n", ERROR_BAD_FORMAT, 2},
      {h + "\nSTRING 1 \"a\\qb\"\n", ERROR_BAD_FORMAT, 3},
      {h + "STRING 1 \"unterminated\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"a\" trailing\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"\\x4\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"\\u12G4\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"ends with a backslash\\", ERROR_BAD_FORMAT, 2},
      {h + "STRING 70000 \"x\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING -1 \"x\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 99999999999999999999999999 \"x\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING \"no id\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"a\"\nSTRING 1 \"b\"\n", ERROR_BAD_FORMAT, 3},
      {h + "STRING 1 \"\xff\xfe\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"\xC0\xAF\"\n", ERROR_BAD_FORMAT, 2},  // overlong '/'
      {h + std::string("STRING 1 \"a\0b\"\n", 16), ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"" + std::string(70000, 'x') + "\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 5 \"abc", ERROR_BAD_FORMAT, 2},  // truncated
      {h + "\x01\x02\x03 binary\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 0A0\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 ZZ\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 0 00\n", ERROR_BAD_FORMAT, 2},
      // Faults past a long run of plain ASCII, which the reader steps over in words.
      {h + "STRING 1 \"" + std::string(21, 'a') + std::string("\0", 1) + "b\"\n", ERROR_BAD_FORMAT, 2},
      {h + "STRING 1 \"" + std::string(21, 'a') + "\xC0\xAF\"\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 " + std::string(64, '0') + "0G\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 " + std::string(64, '0') + "\t0\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 1bad 1 00\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA " + std::string(300, 'N') + " 1 00\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA STRING 1 00\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 00\nRCDATA RCDATA 1 01\n", ERROR_BAD_FORMAT, 3},
      {h + "RCDATA 10 1 \"..\\\\res\\\\ok.bin\"\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 \"C:\\\\res\\\\ok.bin\"\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 \"\\\\res\\\\ok.bin\"\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 \"missing.bin\"\n", ERROR_BAD_FORMAT, 2},
      {h + "RCDATA 10 1 \"ok.bin\" 00\n", ERROR_BAD_FORMAT, 2},
      {"VXPRESS 1\n", ERROR_BAD_EXE_FORMAT, 0},
      {"vxpres 1\n", ERROR_BAD_EXE_FORMAT, 0},
  };
  for (const auto& c : cases) {
    Write(u"C:\\res\\bad.res", c.text);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\res\\bad.res"), nullptr) << c.text.substr(0, 40);
    EXPECT_EQ(GetLastError(), c.error) << c.text.substr(0, 40);
    // Starts at a value that no case expects, so a check that leaves the line unset fails, even
    // where 0 is wanted.
    DWORD line = 99;
    EXPECT_EQ(VxpCheckResourceFile(u"C:\\res\\bad.res", &line), c.error);
    EXPECT_EQ(line, c.line) << c.text.substr(0, 40);
  }
  // The data file itself is fine where the path is.
  Write(u"C:\\res\\good.res", h + "RCDATA 10 1 \"ok.bin\"\n");
  // The line is optional: a caller that wants only the error passes null.
  EXPECT_EQ(VxpCheckResourceFile(u"C:\\res\\good.res", nullptr), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(VxpCheckResourceFile(u"C:\\res\\none.res", nullptr),
            static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, FifoInPlaceOfAResourceOrDataFileIsRefusedWithoutWaiting) {
  Write(u"C:\\res\\uses.res", "VXPRES 1\nRCDATA 10 1 \"pipe.bin\"\n");
  std::string folder = machine_.Map(u"C:\\res");
  // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
  // does here. The loader must therefore find out that it is no regular file without getting stuck
  // on it.
  ASSERT_EQ(::mkfifo((folder + "/pipe.bin").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((folder + "/pipe.res").c_str(), 0644), 0);
  // Run in a child so that the alarm ends only that process and not the whole test program. The
  // codes 1 to 4 tell which step went wrong.
  EXPECT_EQ(RunInChild([] {
              alarm(10);  // a reader that blocks is killed: the test fails, never hangs
              // The data file is refused as a missing one would be: the line fails.
              DWORD line = 0;
              if (VxpCheckResourceFile(u"C:\\res\\uses.res", &line) != ERROR_BAD_FORMAT ||
                  line != 2)
                return 1;
              if (LoadLibraryW(u"C:\\res\\uses.res") != nullptr) return 2;
              // The resource file itself: no module there.
              if (VxpCheckResourceFile(u"C:\\res\\pipe.res", nullptr) != ERROR_MOD_NOT_FOUND)
                return 3;
              return LoadLibraryW(u"C:\\res\\pipe.res") == nullptr ? 0 : 4;
            }),
            0);
}

TEST_F(ModuleTest, TruncatedAndRandomResourceFilesNeverCrash) {
  const std::string good = kResources;
  // Without this file, no prefix that holds the whole line naming it could load, and the lookups
  // below would see fewer modules.
  Write(u"C:\\res\\sub\\data.bin", "1234");
  std::vector<std::string> inputs;
  // Cuts the good file at every third length from 0 on, which ends inputs inside the byte-order
  // mark, escapes, numbers and line ends.
  for (size_t n = 0; n <= good.size(); n += 3) inputs.push_back(good.substr(0, n));
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  const std::string alphabet = "STRINGRCDAT 0123456789xXu\"\\#;\t\r\n\xC3\xA9\xff";
  for (int i = 0; i < 120; ++i) {
    // Every third input lacks the header and tests how a file is recognised; the others get past
    // it and reach the entries. Odd passes draw from characters the format uses, to get deeper
    // into the reader, and even passes take raw bytes.
    std::string s = i % 3 ? "VXPRES 1\n" : "";
    size_t len = rng() % 120;
    for (size_t k = 0; k < len; ++k)
      s.push_back(i % 2 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng()));
    inputs.push_back(s);
  }
  for (const std::string& s : inputs) {
    Write(u"C:\\res\\fuzz.res", s);
    HMODULE m = LoadLibraryW(u"C:\\res\\fuzz.res");
    // Either outcome is accepted. A module that loads must stand two lookups, whose results do not
    // matter, and then unload; a refused one must give one of the two format errors and not, say,
    // a missing file.
    if (m) {
      WCHAR buf[16];
      LoadStringW(m, 1, buf, 16);
      FindResourceW(m, MAKEINTRESOURCEW(5), RT_RCDATA);
      EXPECT_TRUE(FreeLibrary(m));
    } else {
      DWORD e = GetLastError();
      EXPECT_TRUE(e == ERROR_BAD_FORMAT || e == ERROR_BAD_EXE_FORMAT) << e;
    }
  }
}

}  // namespace
