// What the platform keeps or merges to spare the file system (folder listings that find
// names without case, machine.ini, the descriptor a mapping shares with its file, the records
// of a new name written at once) and the proof that each stays right when this or another
// process changes the files. Every lookup test runs twice: on fresh folders, and on folders
// dated an hour back, whose listings are kept and reused.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

using vrax_test::RunInChild;
using vrax_test::TestMachine;

// Sets a Linux path's times an hour back (its change time stays now).
void Backdate(const std::string& linux_path) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, linux_path.c_str(), times, 0), 0) << linux_path;
}

std::string Failed(DWORD error) { return "!" + std::to_string(error); }

// What a plain read through the platform gives: the bytes, or "!<error>".
std::string Read(const char16_t* win) {
  HANDLE h = CreateFileW(win, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  char buf[256];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  CloseHandle(h);
  return std::string(buf, got);
}

// The entry names of a Linux folder in directory order.
std::vector<std::string> Listed(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

// GetParam(): true when the folders are dated back, so their listings are kept.
class LookupTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr)); }

  std::string Root() const { return machine_.root(); }
  std::string Data() const { return machine_.root() + "/drive/c/Data"; }
  void Put(const std::string& linux_path, const std::string& bytes) const {
    TestMachine::WriteFile(linux_path, bytes);
  }
  // Dates the drive and every folder below Data back, in the kept variant.
  void Settle() const {
    if (!GetParam()) return;
    Backdate(Root() + "/drive/c");
    for (const auto& e : std::filesystem::recursive_directory_iterator(Data()))
      if (e.is_directory() && !e.is_symlink()) Backdate(e.path().string());
    Backdate(Data());
  }

  TestMachine machine_;
};

INSTANTIATE_TEST_SUITE_P(Folders, LookupTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Kept" : "Fresh"; });

struct Lookup {
  const char16_t* path;
  std::string expect;     // bytes read, or Failed(error)
  const char* linux_tail;  // what VxpMapPath gives below the root (null: not checked)
};

TEST_P(LookupTest, NamesAreFoundInAnyCase) {
  Put(Data() + "/Report.TXT", "report");
  Put(Data() + "/Sub/Deep.bin", "deep");
  Settle();
  const Lookup cases[] = {
      {u"C:\\Data\\Report.TXT", "report", "/drive/c/Data/Report.TXT"},
      {u"c:\\data\\report.txt", "report", "/drive/c/Data/Report.TXT"},
      {u"C:\\DATA\\REPORT.TXT", "report", "/drive/c/Data/Report.TXT"},
      {u"c:/data/sub/DEEP.BIN", "deep", "/drive/c/Data/Sub/Deep.bin"},
      {u"C:\\Data\\Report.TX", Failed(ERROR_FILE_NOT_FOUND), "/drive/c/Data/Report.TX"},
      {u"C:\\data\\Nosuch\\Report.TXT", Failed(ERROR_PATH_NOT_FOUND),
       "/drive/c/Data/Nosuch/Report.TXT"},
      {u"C:\\Datum\\report.txt", Failed(ERROR_PATH_NOT_FOUND), "/drive/c/Datum/report.txt"},
      // A file is no folder to look in.
      {u"C:\\Data\\report.txt\\x", Failed(ERROR_PATH_NOT_FOUND), nullptr},
  };
  for (int round = 0; round < 2; ++round) {  // the second round meets what the first kept
    for (const auto& c : cases) {
      SCOPED_TRACE(machine_.root() + " " + std::to_string(&c - cases));
      EXPECT_EQ(Read(c.path), c.expect);
      if (c.linux_tail) {
        EXPECT_EQ(machine_.Map(c.path), Root() + c.linux_tail);
      }
    }
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"c:\\DATA\\sub\\deep.bin", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\SUB"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Linux may hold one name in two cases; the first of them in directory order wins, whatever
// the case asked for, exact or not.
TEST_P(LookupTest, NameHeldInTwoCasesGivesTheFirstListed) {
  Put(Data() + "/dup.txt", "lower");
  Put(Data() + "/DUP.TXT", "upper");
  if (TestMachine::ReadFile(Data() + "/dup.txt") != "lower")
    GTEST_SKIP() << "the file system ignores case";
  Settle();
  std::string first, second;
  for (const auto& n : Listed(Data())) {
    if (n != "dup.txt" && n != "DUP.TXT") continue;
    (first.empty() ? first : second) = n;
  }
  ASSERT_FALSE(second.empty());
  auto bytes_of = [](const std::string& n) { return n == "dup.txt" ? "lower" : "upper"; };
  const char16_t* spellings[] = {u"C:\\Data\\dup.txt", u"C:\\Data\\DUP.TXT", u"c:\\data\\Dup.Txt"};
  for (int round = 0; round < 2; ++round) {
    for (const char16_t* s : spellings) {
      EXPECT_EQ(Read(s), bytes_of(first));
      EXPECT_EQ(machine_.Map(s), Data() + "/" + first);
    }
  }
  // Once another process removes the first, every spelling finds the other.
  std::string gone = Data() + "/" + first;
  ASSERT_EQ(RunInChild([&] { return unlink(gone.c_str()) == 0 ? 0 : 1; }), 0);
  Settle();
  for (const char16_t* s : spellings) EXPECT_EQ(Read(s), bytes_of(second));
}

TEST_P(LookupTest, ChangesByAnotherProcessAreSeenAtTheNextOpen) {
  Put(Data() + "/Thing", "file");
  Settle();
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), Failed(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Read(u"C:\\Data\\thing"), "file");

  // Created in another case by the platform in a child.
  ASSERT_EQ(RunInChild([] {
              HANDLE h = CreateFileW(u"C:\\DATA\\LATE.txt", GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
              DWORD put = 0;
              bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, "late", 4, &put, nullptr);
              CloseHandle(h);
              return ok ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), "late");
  EXPECT_EQ(machine_.Map(u"C:\\Data\\late.txt"), Data() + "/LATE.txt");
  Settle();
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), "late");

  // Deleted by the platform in a child.
  ASSERT_EQ(RunInChild([] { return DeleteFileW(u"c:\\data\\late.TXT") ? 0 : 1; }), 0);
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), Failed(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\late.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Settle();

  // A file replaced by a folder of the name in another case, then by a file again.
  std::string thing = Data() + "/Thing", folder = Data() + "/THING";
  ASSERT_EQ(RunInChild([&] {
              return unlink(thing.c_str()) == 0 && mkdir(folder.c_str(), 0755) == 0 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Read(u"C:\\Data\\thing"), Failed(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\thing"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  Settle();
  EXPECT_EQ(Read(u"C:\\Data\\thing"), Failed(ERROR_ACCESS_DENIED));
  ASSERT_EQ(RunInChild([&] {
              if (rmdir(folder.c_str()) != 0) return 1;
              TestMachine::WriteFile(Data() + "/thing", "again");
              return 0;
            }),
            0);
  EXPECT_EQ(Read(u"C:\\Data\\THING"), "again");

  // Renamed by a child under this process's eyes.
  std::string from = Data() + "/thing", to = Data() + "/Moved";
  Settle();
  ASSERT_EQ(RunInChild([&] { return rename(from.c_str(), to.c_str()) == 0 ? 0 : 1; }), 0);
  EXPECT_EQ(Read(u"C:\\Data\\thing"), Failed(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Read(u"C:\\Data\\moved"), "again");
}

// Links and other kinds of entries are looked at, not taken from the listing.
TEST_P(LookupTest, LinksAndPipesAreLookedAt) {
  Put(Data() + "/target.txt", "target");
  ASSERT_EQ(mkdir((Data() + "/Dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink((Data() + "/target.txt").c_str(), (Data() + "/Link").c_str()), 0);
  ASSERT_EQ(symlink((Data() + "/Dir").c_str(), (Data() + "/DirLink").c_str()), 0);
  ASSERT_EQ(mkfifo((Data() + "/Pipe").c_str(), 0644), 0);
  Settle();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Read(u"C:\\Data\\link"), "target");
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\LINK"),
              static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(Read(u"C:\\Data\\dirlink"), Failed(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\dirlink"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // A pipe is refused without waiting for a writer.
    EXPECT_EQ(Read(u"C:\\Data\\pipe"), Failed(ERROR_ACCESS_DENIED));
  }
  // The link's target moves: the link's folder is unchanged, the open follows.
  ASSERT_EQ(rename((Data() + "/target.txt").c_str(), (Data() + "/Dir/t.txt").c_str()), 0);
  EXPECT_EQ(Read(u"C:\\Data\\link"), Failed(ERROR_FILE_NOT_FOUND));
}

// A change that puts the folder's mtime back as it was still shows in its change time.
TEST(LookupKept, ChangeThatRestoresTheFolderMtimeIsSeen) {
  TestMachine machine;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  std::string data = machine.root() + "/drive/c/Data";
  Backdate(machine.root() + "/drive/c");
  Backdate(data);
  struct stat before {};
  ASSERT_EQ(stat(data.c_str(), &before), 0);
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), Failed(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), Failed(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(RunInChild([&] {
              TestMachine::WriteFile(data + "/LATE.TXT", "late");
              struct timespec times[2] = {before.st_atim, before.st_mtim};
              return utimensat(AT_FDCWD, data.c_str(), times, 0);
            }),
            0);
  struct stat after {};
  ASSERT_EQ(stat(data.c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Read(u"C:\\Data\\late.txt"), "late");
}

// More folders than the listings kept at once: lookups stay right as the cache starts over.
TEST(LookupKept, ManyFoldersOutgrowTheKeptListings) {
  TestMachine machine;
  std::string c = machine.root() + "/drive/c";
  constexpr int kFolders = 700;
  for (int i = 0; i < kFolders; ++i) {
    std::string dir = c + "/F" + std::to_string(i);
    TestMachine::WriteFile(dir + "/X.txt", std::to_string(i));
    Backdate(dir);
  }
  Backdate(c);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kFolders; i += (pass == 0 ? 1 : 97)) {
      std::string ascii = "C:\\f" + std::to_string(i) + "\\x.TXT";
      std::u16string path(ascii.begin(), ascii.end());
      ASSERT_EQ(Read(path.c_str()), std::to_string(i)) << i;
    }
  }
}

// Without a machine every path is refused the same way, whether or not it has components.
TEST(LookupRoot, NoMachineGivesNotReadyForEveryPath) {
  char file_template[] = "/tmp/vrax-notafolder.XXXXXX";
  int fd = mkstemp(file_template);
  ASSERT_GE(fd, 0);
  close(fd);
  const char* roots[] = {"/nonexistent/vrax/machine", file_template};
  const char16_t* paths[] = {u"C:\\", u"C:\\x", u"C:\\a\\b\\c.txt", u"\\\\srv\\share\\x"};
  for (const char* root : roots) {
    VxpSetMachineRoot(root);
    for (const char16_t* p : paths) {
      char buf[512];
      SetLastError(0);
      EXPECT_EQ(VxpMapPath(p, buf, sizeof buf), 0u);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
      EXPECT_EQ(GetFileAttributesW(p), INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
      EXPECT_EQ(Read(p), Failed(ERROR_NOT_READY));
    }
    // No machine.ini to read: the defaults answer.
    EXPECT_EQ(GetACP(), 1252u);
  }
  VxpSetMachineRoot(nullptr);
  unlink(file_template);
}

// machine.ini rewritten by another process to the same size and mtime is read again.
TEST(MachineIni, RewriteWithTheSameSizeAndTimeIsSeen) {
  TestMachine machine;
  std::string ini = machine.root() + "/" VXP_MACHINE_INI;
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));
  EXPECT_EQ(GetACP(), 1252u);
  struct stat before {};
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  ASSERT_EQ(RunInChild([&] {
              if (!VxpSetMachineValue("ANSICodePage", "1250")) return 1;
              struct timespec times[2] = {before.st_atim, before.st_mtim};
              return utimensat(AT_FDCWD, ini.c_str(), times, 0);
            }),
            0);
  struct stat after {};
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(GetACP(), 1250u);
}

// A new file or folder starts with its own records only: what a vanished predecessor of the
// name (removed behind the platform's back) left for it and below it is gone.
TEST(Records, NewNameDropsWhatAVanishedPredecessorLeft) {
  TestMachine machine;
  std::string data = machine.root() + "/drive/c/Data";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\X", nullptr));
  HANDLE h = CreateFileW(u"C:\\Data\\X\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\X", FILE_ATTRIBUTE_SYSTEM));
  FILETIME old_birth{1, 1};
  h = CreateFileW(u"C:\\Data\\X\\f.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_TRUE(SetFileTime(h, &old_birth, nullptr, nullptr));
  CloseHandle(h);
  std::filesystem::remove_all(data + "/X");

  // A folder takes the name, with a file made behind the platform's back: nothing of the
  // first folder or of its file shows.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\x", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\X"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  TestMachine::WriteFile(data + "/x/f.txt", "new");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\X\\F.TXT"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Data\\X\\f.txt", GetFileExInfoStandard, &facts));
  EXPECT_NE(facts.ftCreationTime.dwLowDateTime, 1u);

  // Then a file: ARCHIVE and READONLY as created, not the folder's SYSTEM.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\X", FILE_ATTRIBUTE_SYSTEM));
  std::filesystem::remove_all(data + "/x");
  h = CreateFileW(u"C:\\data\\X", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY,
                  nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\X"),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
}

// A mapping keeps its file open after the file's handle is closed, and views made then
// still see the file.
TEST(MappingFile, ViewsAfterTheFileHandleIsClosed) {
  TestMachine machine;
  TestMachine::WriteFile(machine.root() + "/drive/c/m.bin", "0123456789");
  HANDLE f = CreateFileW(u"C:\\M.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  HANDLE m2 = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_FALSE(GetFileSizeEx(f, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  for (HANDLE mapping : {m, m2}) {
    const char* v = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v, 10), "0123456789");
    EXPECT_TRUE(CloseHandle(mapping));  // the view holds on to it
    EXPECT_EQ(v[9], '9');
    EXPECT_TRUE(UnmapViewOfFile(v));
  }
}

}  // namespace
