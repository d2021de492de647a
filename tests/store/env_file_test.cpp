// File and ini helpers: file names, the section-name rule and the flush of ini writes, file
// reads and deletes as the driver relies on them, time comparison and the driver-file copies.
#include "common/store/env_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/store/env_paths.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/sync.h"

namespace {

using vrax_test::MachineTest;
using vrax_test::TestMachine;

std::u16string W(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }
std::string A(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// ---- File names ----

TEST(EnvFileNames, Parts) {
  struct Case {
    const WCHAR* path;
    const WCHAR* name;   // EnvGetFileNamePart
    const WCHAR* ext;    // EnvGetFileExtension
    int extLen;
    const WCHAR* base;   // EnvGetBaseNameLength
    int baseLen;
    int valid;           // EnvHasValidExtension
  };
  const Case cases[] = {
      {u"C:\\dir\\user0001.vst", u"user0001.vst", u"vst", 3, u"user0001.vst", 8, 1},
      {u"C:\\d.x\\name", u"name", u"name", 0, u"name", 4, 0},
      {u"file.tar.gz", u"file.tar.gz", u"gz", 2, u"file.tar.gz", 4, 1},
      {u"C:\\dir\\.ini", u".ini", u"ini", 3, u".ini", 0, 0},
      {u"C:\\dir\\a.long", u"a.long", u"long", 4, u"a.long", 1, 0},
      // A folder path: the empty file-name part is its own (empty) extension.
      {u"C:\\dir\\", u"", u"", 0, u"C:\\dir\\", 0, 0},
      {u"", u"", u"", 0, u"", 0, 0},
      {u"a.", u"a.", u"", 0, u"a.", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(A(c.path));
    EXPECT_EQ(W(EnvGetFileNamePart(c.path)), W(c.name));
    int n = -1;
    EXPECT_EQ(W(EnvGetFileExtension(c.path, &n)), W(c.ext));
    EXPECT_EQ(n, c.extLen);
    n = -1;
    EXPECT_EQ(W(EnvGetBaseNameLength(c.path, &n)), W(c.base));
    EXPECT_EQ(n, c.baseLen);
    EXPECT_EQ(EnvHasValidExtension(c.path), c.valid);
  }
  int n = 7;
  EXPECT_EQ(EnvGetFileNamePart(nullptr), nullptr);
  EXPECT_EQ(EnvGetFileExtension(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(EnvGetBaseNameLength(nullptr, nullptr), nullptr);
  EXPECT_EQ(EnvHasValidExtension(nullptr), 0);
}

TEST(EnvFileNames, ReplaceExtension) {
  struct Case {
    const WCHAR* path;
    const WCHAR* ext;
    size_t capacity;
    int ok;
    const WCHAR* result;
  };
  const Case cases[] = {
      {u"C:\\_vrax\\user0001.vst", u"vsd", 261, 1, u"C:\\_vrax\\user0001.vsd"},
      {u"C:\\d.x\\q.a.b", u"vsq", 261, 1, u"C:\\d.x\\q.a.vsq"},
      // Without a '.', the whole file-name part is replaced.
      {u"C:\\_vrax\\name", u"vsq", 261, 1, u"C:\\_vrax\\vsq"},
      {u"name", u"vsr", 261, 1, u"vsr"},
      {u"a.b", u"", 261, 1, u"a."},
      {u"", u"vsq", 261, 0, u""},
      {u"a.b", nullptr, 261, 0, u""},
      {nullptr, u"vsq", 261, 0, u""},
      // Exactly fitting and one character short.
      {u"ab.c", u"xyz", 7, 1, u"ab.xyz"},
      {u"ab.c", u"xyz", 6, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(A(W(c.path)) + " " + A(W(c.ext)));
    WCHAR buf[300];
    for (WCHAR& ch : buf) ch = u'#';
    EXPECT_EQ(EnvReplaceExtension(buf, c.capacity, c.path, c.ext), c.ok);
    EXPECT_EQ(W(buf), W(c.result));
    EXPECT_EQ(buf[c.capacity], u'#');  // nothing past the capacity
  }
  WCHAR buf[261];
  EXPECT_EQ(EnvMakeVsqPath(buf, 261, u"C:\\_vrax\\user0003.vst"), 1);
  EXPECT_EQ(W(buf), u"C:\\_vrax\\user0003.vsq");
  EXPECT_EQ(EnvReplaceExtension(nullptr, 261, u"a.b", u"c"), 0);
}

// ---- Files ----

class EnvFileTest : public MachineTest {
 protected:
  std::string Linux(const WCHAR* path) { return machine_.Map(path); }
  void Put(const WCHAR* path, const std::string& bytes) {
    TestMachine::WriteFile(Linux(path), bytes);
  }
  static void SetWriteTime(const WCHAR* path, DWORD high, DWORD low) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t{low, high};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
  }
};

TEST_F(EnvFileTest, ExistsAndCreateDirectory) {
  Put(u"C:\\data\\a.txt", "x");
  EXPECT_EQ(EnvFileExists(u"C:\\data\\a.txt"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\DATA\\A.TXT"), 1);  // lookup without case
  EXPECT_EQ(EnvFileExists(u"C:\\data\\b.txt"), 0);
  EXPECT_EQ(EnvFileExists(nullptr), 0);

  EXPECT_EQ(EnvCreateDirectory(u"C:\\newdir"), 1);
  EXPECT_EQ(EnvCreateDirectory(u"C:\\newdir"), 1);  // already there
  EXPECT_EQ(EnvCreateDirectory(u"C:\\missing\\child"), 0);
  EXPECT_EQ(EnvCreateDirectory(nullptr), 0);
}

// The count read is the count the file had, not the count asked for.
TEST_F(EnvFileTest, ReadFileReportsBytesActuallyRead) {
  Put(u"C:\\data\\short.bin", "12345");
  HANDLE h = CreateFileW(u"C:\\data\\short.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[100] = {};
  EXPECT_EQ(EnvReadFile(h, buf, 3), 3);
  EXPECT_EQ(EnvReadFile(h, buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "45");
  EXPECT_EQ(EnvReadFile(h, buf, sizeof buf), 0);  // at the end
  EXPECT_EQ(EnvReadFile(h, nullptr, 4), -1);
  EXPECT_EQ(EnvReadFile(h, buf, 0x80000000u), -1);
  CloseHandle(h);
  EXPECT_EQ(EnvReadFile(INVALID_HANDLE_VALUE, buf, 4), -1);

  Put(u"C:\\data\\empty.bin", "");
  h = CreateFileW(u"C:\\data\\empty.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(EnvReadFile(h, buf, 10), 0);
  CloseHandle(h);
}

TEST_F(EnvFileTest, WriteFileReportsBytesWritten) {
  HANDLE h = CreateFileW(u"C:\\data.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(EnvWriteFile(h, "abcdef", 6), 6);
  EXPECT_EQ(EnvWriteFile(h, nullptr, 0), 0);
  EXPECT_EQ(EnvWriteFile(h, nullptr, 3), -1);
  CloseHandle(h);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\data.bin")), "abcdef");
  h = CreateFileW(u"C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(EnvWriteFile(h, "x", 1), -1);  // opened for reading only
  CloseHandle(h);
}

// The answer is the deletion's own: missing and refused files answer 0.
TEST_F(EnvFileTest, DeleteFileReportsTheDeletion) {
  EXPECT_EQ(EnvDeleteFile(u"C:\\nothing.txt"), 0);
  EXPECT_EQ(EnvDeleteFile(nullptr), 0);

  Put(u"C:\\ro.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));  // the platform refuses READONLY ...
  EXPECT_EQ(EnvDeleteFile(u"C:\\ro.txt"), 1);  // ... the helper clears it first
  EXPECT_EQ(EnvFileExists(u"C:\\ro.txt"), 0);

  // A file held open without delete sharing stays, and the helper says so.
  Put(u"C:\\held.txt", "x");
  HANDLE h = CreateFileW(u"C:\\held.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(EnvDeleteFile(u"C:\\held.txt"), 0);
  CloseHandle(h);
  EXPECT_EQ(EnvFileExists(u"C:\\held.txt"), 1);
  EXPECT_EQ(EnvDeleteFile(u"C:\\held.txt"), 1);

  // A folder is not a file.
  ASSERT_EQ(EnvCreateDirectory(u"C:\\adir"), 1);
  EXPECT_EQ(EnvDeleteFile(u"C:\\adir"), 0);
}

TEST_F(EnvFileTest, ClearReadOnly) {
  Put(u"C:\\ro.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(EnvClearReadOnly(u"C:\\ro.txt"), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(EnvClearReadOnly(u"C:\\missing.txt"), 1);
  EXPECT_EQ(EnvClearReadOnly(nullptr), 1);
}

TEST_F(EnvFileTest, CompareFileTimes) {
  Put(u"C:\\a.txt", "a");
  Put(u"C:\\b.txt", "b");
  struct Case {
    DWORD aHigh, aLow, bHigh, bLow;
    int equal, notOlder;
  };
  const Case cases[] = {
      {30000000, 100, 30000000, 100, 1, 1},       // identical times: both modes 1
      {30000000, 100, 30000000, 101, 0, 1},       // second newer by the low half
      {30000000, 100, 30000000, 99, 0, 0},        // second older
      {30000000, 0xFFFFFFF0u, 30000001, 5, 0, 1}, // high half decides (unsigned low)
      {30000001, 5, 30000000, 0xFFFFFFF0u, 0, 0},
  };
  for (const Case& c : cases) {
    SetWriteTime(u"C:\\a.txt", c.aHigh, c.aLow);
    SetWriteTime(u"C:\\b.txt", c.bHigh, c.bLow);
    SCOPED_TRACE(std::to_string(c.aLow) + " " + std::to_string(c.bLow));
    EXPECT_EQ(EnvCompareFileTimes(u"C:\\a.txt", u"C:\\b.txt", kEnvTimeEqual), c.equal);
    EXPECT_EQ(EnvCompareFileTimes(u"C:\\a.txt", u"C:\\b.txt", kEnvTimeNotOlder), c.notOlder);
    EXPECT_EQ(EnvCompareFileTimes(u"C:\\a.txt", u"C:\\b.txt", 2), 0);
  }
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a.txt", u"C:\\none.txt", kEnvTimeNotOlder), 0);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\none.txt", u"C:\\a.txt", kEnvTimeEqual), 0);
  EXPECT_EQ(EnvCompareFileTimes(nullptr, u"C:\\a.txt", kEnvTimeEqual), 0);
}

TEST_F(EnvFileTest, CopyFileIfChanged) {
  Put(u"C:\\src.dat", "new");
  SetWriteTime(u"C:\\src.dat", 30000000, 500);
  // Both paths must be absolute; the same path answers 1 without copying.
  EXPECT_EQ(EnvCopyFileIfChanged(u"dst.dat", u"C:\\src.dat", 2), 0);
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\dst.dat", u"src.dat", 2), 0);
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\SRC.DAT", u"C:\\src.dat", 2), 1);
  EXPECT_EQ(EnvCopyFileIfChanged(nullptr, u"C:\\src.dat", 2), 0);

  // Copy type 1: only a missing target is copied.
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t1.dat", u"C:\\none.dat", 1), 0);
  Put(u"C:\\t1.dat", "old");
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t1.dat", u"C:\\src.dat", 1), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\t1.dat")), "old");
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t1new.dat", u"C:\\src.dat", 1), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\t1new.dat")), "new");

  // Other types: equal times count as up to date (answer 0, nothing copied); otherwise a
  // read-only old target is replaced and the copy gets normal attributes.
  Put(u"C:\\t2.dat", "old");
  SetWriteTime(u"C:\\t2.dat", 30000000, 500);
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t2.dat", u"C:\\src.dat", 2), 0);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\t2.dat")), "old");
  SetWriteTime(u"C:\\t2.dat", 30000000, 400);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\t2.dat", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t2.dat", u"C:\\src.dat", 2), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\t2.dat")), "new");
  EXPECT_EQ(GetFileAttributesW(u"C:\\t2.dat") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t3.dat", u"C:\\none.dat", 2), 0);
  EXPECT_EQ(EnvCopyFileIfChanged(u"C:\\t3.dat", u"C:\\src.dat", 2), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\t3.dat")), "new");
}

TEST_F(EnvFileTest, CopyFileNormalReplacesHiddenTarget) {
  Put(u"C:\\src.dat", "new");
  Put(u"C:\\dst.dat", "old");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\dst.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\src.dat", u"C:\\dst.dat", FALSE), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\dst.dat")), "new");
  EXPECT_EQ(GetFileAttributesW(u"C:\\dst.dat") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            0u);
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\none.dat", u"C:\\dst.dat", FALSE), 0);
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\src.dat", nullptr, FALSE), 0);
  EXPECT_EQ(EnvCopyFileNormal(nullptr, u"C:\\dst.dat", FALSE), 0);
}

// The copy is marked ARCHIVE like any newly written file; fail-if-exists leaves an existing
// target exactly as it was, attributes included.
TEST_F(EnvFileTest, CopyFileNormalArchiveAndFailIfExists) {
  Put(u"C:\\src.dat", "new");
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\src.dat", u"C:\\fresh.dat", TRUE), 1);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\fresh.dat")), "new");
  EXPECT_EQ(GetFileAttributesW(u"C:\\fresh.dat"), FILE_ATTRIBUTE_ARCHIVE);

  Put(u"C:\\kept.dat", "old");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\kept.dat", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\src.dat", u"C:\\kept.dat", TRUE), 0);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\kept.dat")), "old");
  EXPECT_EQ(GetFileAttributesW(u"C:\\kept.dat"), FILE_ATTRIBUTE_READONLY);
}

// A copy whose attributes cannot be set is not reported as done: the attribute records are
// made unwritable by putting a folder where their lock file goes.
TEST_F(EnvFileTest, CopyFileNormalFailsWhenAttributesCannotBeSet) {
  Put(u"C:\\src.dat", "new");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\src.dat", FILE_ATTRIBUTE_NORMAL));
  const std::string lock = machine_.root() + "/meta/paths.lck";
  std::remove(lock.c_str());
  ASSERT_EQ(mkdir(lock.c_str(), 0755), 0);
  EXPECT_EQ(EnvCopyFileNormal(u"C:\\src.dat", u"C:\\dst.dat", FALSE), 0);
  EXPECT_EQ(TestMachine::ReadFile(Linux(u"C:\\dst.dat")), "new");  // the bytes did go over
  rmdir(lock.c_str());
}

// Deleting by pattern touches the matching files of the named folder only.
TEST_F(EnvFileTest, DeleteFilesByPattern) {
  Put(u"C:\\work\\a.tmp", "a");
  Put(u"C:\\work\\B.TMP", "b");
  Put(u"C:\\work\\keep.dat", "k");
  Put(u"C:\\work\\sub\\c.tmp", "c");
  Put(u"C:\\other\\d.tmp", "d");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work\\dir.tmp", nullptr));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\a.tmp", FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(EnvDeleteFilesByPattern(u"C:\\work\\*.tmp"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\work\\a.tmp"), 0);  // read-only is no protection
  EXPECT_EQ(EnvFileExists(u"C:\\work\\B.TMP"), 0);
  EXPECT_EQ(EnvFileExists(u"C:\\work\\keep.dat"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\work\\sub\\c.tmp"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\other\\d.tmp"), 1);
  EXPECT_NE(GetFileAttributesW(u"C:\\work\\dir.tmp"), INVALID_FILE_ATTRIBUTES);
  // Nothing left to match.
  EXPECT_EQ(EnvDeleteFilesByPattern(u"C:\\work\\*.tmp"), 0);

  // Patterns that would leave the folder they name, or name none, are refused.
  const WCHAR* refused[] = {
      u"C:\\work\\..\\other\\*.tmp", u"C:\\work\\.\\sub\\*.tmp", u"C:\\*\\*.tmp",
      u"C:\\work\\sub/../../other\\*.tmp", u"C:\\work\\../other/*.tmp", u"*.tmp",
      u"", nullptr,
  };
  for (const WCHAR* pattern : refused) {
    SCOPED_TRACE(A(W(pattern)));
    EXPECT_EQ(EnvDeleteFilesByPattern(pattern), 0);
  }
  EXPECT_EQ(EnvFileExists(u"C:\\other\\d.tmp"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\work\\sub\\c.tmp"), 1);
  EXPECT_EQ(EnvDeleteFilesByPattern(u"C:\\work\\sub\\c.*"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\work\\sub\\c.tmp"), 0);
}

// ---- Driver-file copies, out of the sample printer's driver folder ----

class EnvDriverCopyTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    dir_ = vrax_test::SampleDriverDirectory();
    PutWin(dir_ + u"\\QXCOPY.DLL", "driver");
    SetTime(dir_ + u"\\QXCOPY.DLL", 30000000, 500);
  }
  void PutWin(const std::u16string& path, const std::string& bytes) {
    TestMachine::WriteFile(machine_.Map(path.c_str()), bytes);
  }
  std::string Read(const std::u16string& path) {
    return TestMachine::ReadFile(machine_.Map(path.c_str()));
  }
  static void SetTime(const std::u16string& path, DWORD high, DWORD low) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t{low, high};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
  }
  std::u16string SystemPath(const WCHAR* name) {
    WCHAR buf[261] = {};
    EnvMakeSystemDirPath(buf, 260, name);
    return buf;
  }
  std::u16string dir_;
};

TEST_F(EnvDriverCopyTest, ToSystemDirByCopyType) {
  env_test::TestContext ctx(printer_);
  std::u16string target = SystemPath(u"QXCOPY.DLL");
  ASSERT_FALSE(target.empty());

  // Missing target: copied by either type.
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 2, ctx.get()), 1);
  EXPECT_EQ(Read(target), "driver");

  // Copy type 1 with an existing target: 1, left alone.
  PutWin(target, "mine");
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 1, ctx.get()), 1);
  EXPECT_EQ(Read(target), "mine");

  // Copy type 2 with a target not older than the source: nothing copied, answer 0.
  SetTime(target, 30000000, 900);
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 2, ctx.get()), 0);
  EXPECT_EQ(Read(target), "mine");
  SetTime(target, 30000000, 500);
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 2, ctx.get()), 0);

  // An older target is replaced.
  SetTime(target, 30000000, 100);
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 2, ctx.get()), 1);
  EXPECT_EQ(Read(target), "driver");

  // A source name other than the target name; a missing source answers 0 for both types.
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXOTHER.DLL", u"QXCOPY.DLL", 1, ctx.get()), 1);
  EXPECT_EQ(Read(SystemPath(u"QXOTHER.DLL")), "driver");
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXNONE.DLL", nullptr, 1, ctx.get()), 0);
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXNONE.DLL", nullptr, 2, ctx.get()), 0);
  EXPECT_EQ(EnvCopyDriverFileToSystemDir(u"QXCOPY.DLL", nullptr, 2, nullptr), 0);
}

TEST_F(EnvDriverCopyTest, ToGivenTarget) {
  env_test::TestContext ctx(printer_);
  // An absolute target takes the source under its own file name.
  EXPECT_EQ(EnvCopyDriverFile(u"C:\\QXCOPY.DLL", nullptr, 1, ctx.get()), 1);
  EXPECT_EQ(Read(u"C:\\QXCOPY.DLL"), "driver");
  // Equal times (mode 0) count as up to date.
  SetTime(u"C:\\QXCOPY.DLL", 30000000, 500);
  EXPECT_EQ(EnvCopyDriverFile(u"C:\\QXCOPY.DLL", nullptr, 2, ctx.get()), 0);
  // Mode 1 (not older) also for a newer target; an older one is replaced.
  PutWin(u"C:\\QXCOPY.DLL", "mine");
  SetTime(u"C:\\QXCOPY.DLL", 30000000, 700);
  EXPECT_EQ(EnvCopyDriverFileEx(u"C:\\QXCOPY.DLL", nullptr, 2, ctx.get(), kEnvTimeNotOlder), 0);
  EXPECT_EQ(EnvCopyDriverFile(u"C:\\QXCOPY.DLL", nullptr, 2, ctx.get()), 1);
  EXPECT_EQ(Read(u"C:\\QXCOPY.DLL"), "driver");
  // A relative target goes to the system directory.
  EXPECT_EQ(EnvCopyDriverFileTo(u"QXREL.DLL", u"QXCOPY.DLL", 1, ctx.get(), kEnvTimeEqual), 1);
  EXPECT_EQ(Read(SystemPath(u"QXREL.DLL")), "driver");
  // The source itself as target.
  EXPECT_EQ(EnvCopyDriverFile((dir_ + u"\\QXCOPY.DLL").c_str(), nullptr, 2, ctx.get()), 1);
}

TEST_F(EnvDriverCopyTest, DataFolderVsrPath) {
  env_test::TestContext ctx(printer_);
  WCHAR shared[261] = {};
  ASSERT_GT(EnvGetDataFolder(shared, 260, ctx.get()), 0u);
  struct Case {
    const WCHAR* file;
    const WCHAR* name;
  };
  const Case cases[] = {
      {u"C:\\elsewhere\\user0001.vst", u"\\user0001.vsr"},
      {u"preset.a.vst", u"\\preset.a.vsr"},
      {u"C:\\x\\noext", u"\\vsr"},  // no '.': the whole name gives way, as for any path
  };
  for (const Case& c : cases) {
    WCHAR buf[261] = {};
    EXPECT_EQ(EnvBuildDataFolderVsrPath(buf, c.file, 261, ctx.get()), 1);
    EXPECT_EQ(W(buf), std::u16string(shared) + c.name);
    EXPECT_EQ(EnvMakeDataFolderVsrPath(buf, c.file, 261, ctx.get()), 1);
    EXPECT_EQ(W(buf), std::u16string(shared) + c.name);
  }
  WCHAR small[8] = {};
  EXPECT_EQ(EnvBuildDataFolderVsrPath(small, u"user0001.vst", 8, ctx.get()), 0);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(EnvBuildDataFolderVsrPath(small, nullptr, 8, ctx.get()), 0);
  EXPECT_EQ(EnvBuildDataFolderVsrPath(small, u"a.vst", 8, nullptr), 0);
}

// ---- Ini files ----

class EnvIniTest : public MachineTest {
 protected:
  static constexpr const WCHAR* kIni = u"C:\\_vrax\\QX19D170.ini";
  void SetUp() override { ASSERT_EQ(EnvCreateDirectory(u"C:\\_vrax"), 1); }
  std::string File() { return TestMachine::ReadFile(machine_.Map(kIni)); }
  void PutFile(const std::string& text) { TestMachine::WriteFile(machine_.Map(kIni), text); }
  std::u16string Get(const WCHAR* section, const WCHAR* key) {
    WCHAR buf[300] = {};
    EnvIniGetString(section, key, u"(default)", buf, 300, kIni);
    return buf;
  }
};

// A printer name with brackets names the section with commas in their place.
TEST_F(EnvIniTest, BracketsInSectionNamesBecomeCommas) {
  PutFile("[Printer ,A,]\r\nKey=value\r\nNum=42\r\n[Printer [A]]\r\nKey=wrong\r\n");
  EXPECT_EQ(Get(u"Printer [A]", u"Key"), u"value");
  EXPECT_EQ(EnvIniGetInt(u"Printer [A]", u"Num", 7, kIni), 42u);
  EXPECT_EQ(EnvIniGetInt(u"Printer [A]", u"None", 7, kIni), 7u);
  EXPECT_EQ(Get(u"Printer ,A,", u"Key"), u"value");

  EXPECT_TRUE(EnvIniWriteString(u"Office ]2[", u"Paper", u"A4", kIni));
  EXPECT_NE(File().find("[Office ,2,]\r\nPaper=A4\r\n"), std::string::npos) << File();
  EXPECT_EQ(Get(u"Office ,2,", u"Paper"), u"A4");

  // The caller's name is left as it was.
  WCHAR name[] = u"Q[1]";
  EXPECT_TRUE(EnvIniWriteString(name, u"K", u"v", kIni));
  EXPECT_EQ(W(name), u"Q[1]");
  EXPECT_EQ(Get(u"Q,1,", u"K"), u"v");
}

// A name longer than the usual work buffer is used whole: cutting it could address a section
// of another printer that shares the first 260 characters.
TEST_F(EnvIniTest, LongSectionNamesAreNotCut) {
  std::u16string base(270, u'p');
  std::u16string one = base + u"[1]", two = base + u"[2]";
  EXPECT_TRUE(EnvIniWriteString(one.c_str(), u"K", u"one", kIni));
  EXPECT_TRUE(EnvIniWriteString(two.c_str(), u"K", u"two", kIni));
  EXPECT_EQ(Get(one.c_str(), u"K"), u"one");
  EXPECT_EQ(Get(two.c_str(), u"K"), u"two");
  EXPECT_NE(File().find("[" + std::string(270, 'p') + ",2,]"), std::string::npos);
}

TEST_F(EnvIniTest, NullValueDeletesKeyNullKeyDeletesSection) {
  EXPECT_TRUE(EnvIniWriteString(u"S[1]", u"A", u"1", kIni));
  EXPECT_TRUE(EnvIniWriteString(u"S[1]", u"B", u"2", kIni));
  EXPECT_TRUE(EnvIniWriteString(u"T", u"C", u"3", kIni));
  EXPECT_TRUE(EnvIniWriteString(u"S[1]", u"A", nullptr, kIni));
  EXPECT_EQ(Get(u"S[1]", u"A"), u"(default)");
  EXPECT_EQ(Get(u"S[1]", u"B"), u"2");
  EXPECT_TRUE(EnvIniWriteString(u"S[1]", nullptr, nullptr, kIni));
  EXPECT_EQ(Get(u"S[1]", u"B"), u"(default)");
  EXPECT_EQ(Get(u"T", u"C"), u"3");
  EXPECT_EQ(File().find("S,1,"), std::string::npos);
}

TEST_F(EnvIniTest, GetStringCountsAndBounds) {
  PutFile("[S]\r\nKey=abcdefgh\r\n");
  WCHAR buf[6];
  for (WCHAR& c : buf) c = u'#';
  EXPECT_EQ(EnvIniGetString(u"S", u"Key", u"", buf, 4, kIni), 3u);  // cut: size - 1
  EXPECT_EQ(W(buf), u"abc");
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(EnvIniGetString(u"S", u"Missing", u"dflt", buf, 6, kIni), 4u);
  EXPECT_EQ(W(buf), u"dflt");
  EXPECT_EQ(EnvIniGetString(u"S", u"Key", u"", nullptr, 6, kIni), 0u);
  buf[0] = u'#';
  EXPECT_EQ(EnvIniGetString(u"S", u"Key", u"", buf, 0, kIni), 0u);
  EXPECT_EQ(buf[0], u'#');
}

// The write is on disk when EnvIniWriteString returns: another process sees it at once, and a
// process that ends right after writing loses nothing.
TEST_F(EnvIniTest, WritesAreFlushedForOtherProcesses) {
  EXPECT_TRUE(EnvIniWriteString(u"Office [1]", u"Parent", u"yes", kIni));
  std::string linux_ini = machine_.Map(kIni);
  int seen = vrax_test::RunInChild([&] {
    WCHAR buf[16] = {};
    GetPrivateProfileStringW(u"Office ,1,", u"Parent", u"", buf, 16, kIni);
    return std::u16string(buf) == u"yes" ? 0 : 1;
  });
  EXPECT_EQ(seen, 0);

  int wrote = vrax_test::RunInChild([&] {
    return EnvIniWriteString(u"Office [1]", u"Child", u"42", kIni) ? 0 : 1;
  });
  EXPECT_EQ(wrote, 0);
  EXPECT_NE(TestMachine::ReadFile(linux_ini).find("Child=42"), std::string::npos);
  EXPECT_EQ(EnvIniGetInt(u"Office [1]", u"Child", 0, kIni), 42u);
}

TEST_F(EnvIniTest, WriteKeepingTheFileTime) {
  PutFile("[S]\r\nA=1\r\n");
  HANDLE h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME old{1234, 30000000};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);

  EXPECT_TRUE(EnvIniWriteStringKeepTime(u"S", u"B", u"2", kIni));
  EXPECT_EQ(Get(u"S", u"B"), u"2");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);

  // A plain write moves the time on.
  EXPECT_TRUE(EnvIniWriteString(u"S", u"C", u"3", kIni));
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);

  // A missing file is made and written.
  EXPECT_TRUE(EnvIniWriteStringKeepTime(u"N", u"K", u"v", u"C:\\_vrax\\new.ini"));
  WCHAR buf[8] = {};
  EXPECT_EQ(EnvIniGetString(u"N", u"K", u"", buf, 8, u"C:\\_vrax\\new.ini"), 1u);
}

TEST(EnvIniText, NextLine) {
  struct Case {
    const char* text;
    size_t advance;  // position
    DWORD count;     // the line with its end: '\n', or the terminating zero
  };
  const Case cases[] = {
      {"a=1\r\nb=2", 5, 5}, {"\nx", 1, 1}, {"last", 4, 5}, {"", 0, 1}, {"\r\n\r\n", 2, 2},
  };
  for (const Case& c : cases) {
    DWORD count = 99;
    const char* next = EnvIniNextLine(c.text, &count);
    EXPECT_EQ(next, c.text + c.advance) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  EXPECT_EQ(EnvIniNextLine(nullptr, nullptr), nullptr);
  // Walking lines stops on the terminating zero, and the counts add up to the text with it.
  const char* text = "[S]\r\nA=1\r\nB=2";
  int lines = 0;
  DWORD total = 0;
  for (const char* p = text; *p; ++lines) {
    DWORD count = 0;
    p = EnvIniNextLine(p, &count);
    total += count;
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(total, std::strlen(text) + 1);
  DWORD second = 0;
  EnvIniNextLine(EnvIniNextLine("ab\ncd", nullptr), &second);
  EXPECT_EQ(second, 3u);
}

TEST(EnvIniText, FindSection) {
  const std::string text = "; c\r\n[First]\r\nA=1\r\n[Printer ,A,]\r\nB=2\r\nC=3\r\n[Last]\r\nD=4";
  struct Case {
    const char* name;
    int found;
    const char* begins;  // the section's text
    const char* ends;    // the text after it (empty: the end)
  };
  const Case cases[] = {
      {"First", 1, "[First]", "[Printer"},
      {"printer ,a,", 1, "[Printer ,A,]", "[Last]"},
      {"LAST", 1, "[Last]", ""},
      {"Fir", 0, "", ""},
      {"Missing", 0, "", ""},
  };
  for (const Case& c : cases) {
    size_t start = 9, length = 9;
    EXPECT_EQ(EnvIniFindSection(text.c_str(), text.size(), c.name, &start, &length), c.found)
        << c.name;
    if (!c.found) {
      EXPECT_EQ(length, 0u);
      continue;
    }
    EXPECT_EQ(text.compare(start, std::strlen(c.begins), c.begins), 0) << c.name;
    EXPECT_EQ(text.substr(start + length).rfind(c.ends, 0), 0u) << c.name;
  }
  size_t s = 0, l = 0;
  EXPECT_EQ(EnvIniFindSection(nullptr, 5, "A", &s, &l), 0);
  EXPECT_EQ(EnvIniFindSection(text.c_str(), 12, "First", &s, &l), 1);  // stops at the size
  EXPECT_EQ(l, 7u);
}

}  // namespace
