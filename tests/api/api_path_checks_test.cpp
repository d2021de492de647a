// The name and path checks of the interface: names and paths read in the machine's code page
// (a Shift-JIS trail byte equal to a separator is part of its character), print-option files,
// job files, and the output-path test, which must leave every file it did not make untouched
// and nothing of its own behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdio>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>

#include "exclude/api_checks.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"
#include "vxp/system.h"

namespace {

class ApiNameChecks : public vrax_test::MachineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252")); }
};

// "ソ" in Shift-JIS is 0x83 0x5C: its trail byte is the backslash.
constexpr char kSjisSo[] = "\x83\x5C";
// "表" is 0x95 0x5C, "能" 0x94 0x5C.
constexpr char kSjisHyo[] = "\x95\x5C";

TEST_F(ApiNameChecks, FileNamesRefuseEverySeparatorAndWildcard) {
  struct Case {
    const char* name;
    int32_t valid;
  } cases[] = {
      {"report.vpo", 1}, {"", 1},         {"a b-c_d.e.f", 1}, {"a:b", 0},  {"a/b", 0},
      {"a|b", 0},        {"a\\b", 0},     {"a;b", 0},         {"a,b", 0},  {"a*b", 0},
      {"a?b", 0},        {"a\"b", 0},     {"a<b", 0},         {"a>b", 0},  {"\\", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiIsValidFileName(c.name), c.valid) << "'" << c.name << "'";
  }
  EXPECT_EQ(ApiIsValidFileName(nullptr), 0);
}

TEST_F(ApiNameChecks, ShiftJisTrailByteIsNoBackslashUnder932) {
  const std::string name = std::string("a") + kSjisSo + "b" + kSjisHyo + ".vpo";
  // Under 1252 the second byte is a backslash of its own.
  EXPECT_EQ(ApiIsValidFileName(name.c_str()), 0);
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  EXPECT_EQ(ApiIsValidFileName(name.c_str()), 1);
  // A real backslash after a double-byte character is still one.
  EXPECT_EQ(ApiIsValidFileName((std::string(kSjisSo) + "\\x").c_str()), 0);
  // A lead byte just before the end stands alone; the walk stops at the terminator.
  EXPECT_EQ(ApiIsValidFileName("ab\x83"), 1);
  // Pairs are skipped whole in the single-character search too.
  EXPECT_EQ(ApiHasDbcsFreeChar(name.c_str(), '\\'), 0);
  EXPECT_EQ(ApiHasDbcsFreeChar((name + "\\").c_str(), '\\'), 1);
}

TEST_F(ApiNameChecks, PathsAllowBackslashesAndOnlyTheDriveColon) {
  struct Case {
    const char* path;
    int32_t valid;
  } cases[] = {
      {"C:\\d\\X.VPO", 1}, {"\\\\server\\share\\a.vpo", 1}, {"d\\x", 1}, {"C:", 1},
      {"C:\\a:b", 0},      {"C:\\a|b", 0},                  {"C:/a", 0}, {"C::", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiIsValidAnsiPath(c.path), c.valid) << c.path;
  }
  EXPECT_EQ(ApiIsValidAnsiPath(nullptr), 0);
}

TEST_F(ApiNameChecks, FileNameAndExtensionParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
    int32_t count;
  } cases[] = {
      {"C:\\d\\X.VPO", "X.VPO", "VPO", 3},
      {"C:\\d.e\\x", "x", "C:\\d.e\\x", 0},  // no dot in the file name
      {"C:\\d\\", "", "C:\\d\\", 0},          // empty file name
      {"x.vpo", "x.vpo", "x.vpo", 0},         // no folder: the whole path, count 0
      {"C:\\d\\a.b.tar", "a.b.tar", "tar", 3},
      {"C:\\d\\a.", "a.", "", 0},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    EXPECT_STREQ(ApiGetAnsiFileName(c.path), c.name) << c.path;
    EXPECT_STREQ(ApiGetAnsiExtension(c.path, &count), c.extension) << c.path;
    EXPECT_EQ(count, c.count) << c.path;
  }
  EXPECT_EQ(ApiGetAnsiFileName(nullptr), nullptr);
  EXPECT_EQ(ApiGetAnsiExtension(nullptr, nullptr), nullptr);
}

TEST_F(ApiNameChecks, FileNamePartKeepsShiftJisTrailBytes) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  const std::string name = std::string("x") + kSjisSo + ".vpo";
  const std::string path = std::string("C:\\d\\") + name;
  EXPECT_EQ(std::string(ApiGetAnsiFileName(path.c_str())), name);
  EXPECT_EQ(ApiIsPrintOptionFile(path.c_str()), 1);
}

TEST_F(ApiNameChecks, PrintOptionFiles) {
  struct Case {
    const char* path;
    int32_t accepted;
  } cases[] = {
      {"C:\\d\\X.VPO", 1},  {"C:\\d\\x.vpo", 1},  {"\\\\s\\sh\\x.Vpo", 1}, {"d\\x.vpo", 1},
      {"x.vpo", 0},         {"C:x.vpo", 0},       {"C:\\d\\x.vp", 0},      {"C:\\d\\x.vpox", 0},
      {"C:\\d\\x.vpo.txt", 0}, {"C:\\d\\vpo", 0}, {"C:\\d\\a|b.vpo", 0},   {"C:\\d\\", 0},
      {"C:\\d:e\\x.vpo", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiIsPrintOptionFile(c.path), c.accepted) << c.path;
  }
  EXPECT_EQ(ApiIsPrintOptionFile(nullptr), 0);
}

TEST(ApiValueChecksPure, DuplexValuesAndAbsolutePaths) {
  for (int32_t v = -1; v <= 5; ++v) EXPECT_EQ(ApiIsDuplexValue(v), v >= 1 && v <= 3) << v;
  struct Case {
    const char16_t* path;
    int32_t absolute;
  } cases[] = {
      {u"C:\\x", 1}, {u"z:\\", 1},  {u"\\\\srv\\s", 1}, {u"C:x", 0}, {u"\\x", 0},
      {u"1:\\x", 0}, {u"x\\y", 0}, {u"", 0},            {u"C:", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExcIsAbsolutePath(c.path), c.absolute);
  EXPECT_EQ(ExcIsAbsolutePath(nullptr), 0);
}

// ---- Files on the machine ----

class ApiFileChecks : public vrax_test::MachineTest {
 protected:
  // The Linux path of a Windows path.
  std::string L(const char16_t* path) const { return machine_.Map(path); }
  static bool Exists(const std::string& linux_path) {
    struct stat st {};
    return ::stat(linux_path.c_str(), &st) == 0;
  }
  static std::set<std::string> Entries(const std::string& linux_folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(linux_folder.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(dir);
    }
    return names;
  }
};

TEST_F(ApiFileChecks, OutputPathInMissingFolderLeavesNothingBehind) {
  vrax_test::TestMachine::WriteFile(L(u"C:\\jobs\\keep.txt"), "kept");
  const auto before = Entries(L(u"C:\\jobs"));
  char full[kApiFullPathBytes];
  std::memset(full, 'x', sizeof full);
  EXPECT_EQ(ApiCheckOutputPath("C:\\jobs\\new\\out.prn", full), 1);
  EXPECT_STREQ(full, "C:\\jobs\\new\\out.prn");
  EXPECT_FALSE(Exists(L(u"C:\\jobs\\new"))) << "the folder made for the test is left behind";
  EXPECT_EQ(Entries(L(u"C:\\jobs")), before);
}

TEST_F(ApiFileChecks, OutputPathInExistingFolderLeavesNothingBehind) {
  vrax_test::TestMachine::WriteFile(L(u"C:\\jobs\\keep.txt"), "kept");
  const auto before = Entries(L(u"C:\\jobs"));
  EXPECT_EQ(ApiCheckOutputPath("C:\\jobs\\out.prn", nullptr), 1);
  EXPECT_EQ(Entries(L(u"C:\\jobs")), before);
  EXPECT_FALSE(Exists(L(u"C:\\jobs\\out.prn")));
}

TEST_F(ApiFileChecks, ExistingFileSurvivesByteForByte) {
  const std::string bytes("job data\0\x01\xFF that must stay", 24);
  vrax_test::TestMachine::WriteFile(L(u"C:\\jobs\\out.prn"), bytes);
  struct stat before {};
  ASSERT_EQ(::stat(L(u"C:\\jobs\\out.prn").c_str(), &before), 0);
  char full[kApiFullPathBytes] = {};
  EXPECT_EQ(ApiCheckOutputPath("c:\\jobs\\out.prn", full), 1);
  EXPECT_EQ(vrax_test::TestMachine::ReadFile(L(u"C:\\jobs\\out.prn")), bytes);
  struct stat after {};
  ASSERT_EQ(::stat(L(u"C:\\jobs\\out.prn").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Entries(L(u"C:\\jobs")), std::set<std::string>{"out.prn"});
}

// The probe's name: "~vx", the process id and a serial that starts from the clock, in hex.
std::u16string ProbeName(uint32_t serial) {
  char name[40];
  std::snprintf(name, sizeof name, "~vx%08X%08X.tmp", static_cast<unsigned>(GetCurrentProcessId()),
                static_cast<unsigned>(serial));
  return std::u16string(name, name + std::strlen(name));
}

TEST_F(ApiFileChecks, FilesAtTheProbeNamesAreNeverTouched) {
  struct TickReset {
    ~TickReset() { VxpClearTickOverride(); }
  } reset;
  VxpSetTickCount(0x5000, 0);
  const std::string precious("someone else's file\r\n\0\xFE", 24);
  // The first name is taken: the probe moves on to the next and removes only its own file.
  const std::u16string first = u"C:\\jobs\\" + ProbeName(0x5000);
  vrax_test::TestMachine::WriteFile(L(first.c_str()), precious);
  EXPECT_EQ(ApiCheckOutputPath("C:\\jobs\\out.prn", nullptr), 1);
  EXPECT_EQ(vrax_test::TestMachine::ReadFile(L(first.c_str())), precious);
  EXPECT_EQ(Entries(L(u"C:\\jobs")).size(), 1u);
  // Every name taken: the answer is no, and every file stays as it was.
  std::set<std::string> names;
  for (uint32_t serial = 0x5000; serial < 0x5010; ++serial) {
    const std::u16string path = u"C:\\jobs\\" + ProbeName(serial);
    vrax_test::TestMachine::WriteFile(L(path.c_str()), precious);
    const std::u16string name = ProbeName(serial);
    names.insert(std::string(name.begin(), name.end()));
  }
  EXPECT_EQ(ApiCheckOutputPath("C:\\jobs\\out.prn", nullptr), 0);
  EXPECT_EQ(Entries(L(u"C:\\jobs")), names);
  for (uint32_t serial = 0x5000; serial < 0x5010; ++serial) {
    const std::u16string path = u"C:\\jobs\\" + ProbeName(serial);
    EXPECT_EQ(vrax_test::TestMachine::ReadFile(L(path.c_str())), precious);
  }
}

TEST_F(ApiFileChecks, FolderThatWasThereStays) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\jobs", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\jobs\\empty", nullptr));
  EXPECT_EQ(ApiCheckOutputPath("C:\\jobs\\empty\\out.prn", nullptr), 1);
  EXPECT_TRUE(Exists(L(u"C:\\jobs\\empty")));
  EXPECT_TRUE(Entries(L(u"C:\\jobs\\empty")).empty());
}

TEST_F(ApiFileChecks, OutputPathRefusals) {
  vrax_test::TestMachine::WriteFile(L(u"C:\\jobs\\keep.txt"), "kept");
  const char* refused[] = {
      "C:\\nowhere\\deeper\\out.prn",  // only the last folder may be missing
      "C:\\jobs",                       // a folder is no output file
      "C:\\jobs\\",                     // no file name
      "C:\\jobs\\keep.txt\\out.prn",    // a file where the folder should be
      "",
  };
  for (const char* path : refused) {
    char full[kApiFullPathBytes] = "untouched";
    EXPECT_EQ(ApiCheckOutputPath(path, full), 0) << path;
    EXPECT_STREQ(full, "untouched") << path;
  }
  EXPECT_EQ(ApiCheckOutputPath(nullptr, nullptr), 0);
  EXPECT_FALSE(Exists(L(u"C:\\nowhere")));
  EXPECT_EQ(Entries(L(u"C:\\jobs")), std::set<std::string>{"keep.txt"});
}

TEST_F(ApiFileChecks, OutputPathTooLongForTheFullPathIsRefused) {
  // 300 characters cannot be handed back in 260 bytes, nor be a Windows path.
  const std::string path = "C:\\jobs\\" + std::string(300, 'a');
  EXPECT_EQ(ApiCheckOutputPath(path.c_str(), nullptr), 0);
}

TEST_F(ApiFileChecks, JobFilesByKind) {
  // A bitmap header whose info-header size (byte 14) is 40, and one whose is 12.
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40;
  std::string core = bmp;
  core[14] = 12;
  vrax_test::TestMachine::WriteFile(L(u"C:\\img\\logo.bmp"), bmp);
  vrax_test::TestMachine::WriteFile(L(u"C:\\img\\core.bmp"), core);
  vrax_test::TestMachine::WriteFile(L(u"C:\\ovl\\form.VPO"), "overlay");
  vrax_test::TestMachine::WriteFile(L(u"C:\\ovl\\form.txt"), "text");
  struct Case {
    int32_t kind;
    const char* path;
    int32_t accepted;
  } cases[] = {
      {2, "C:\\img\\logo.bmp", 1},  {2, "C:\\img\\core.bmp", 0}, {2, "C:\\img\\none.bmp", 0},
      {2, "img\\logo.bmp", 0},      {3, "C:\\ovl\\form.VPO", 1}, {3, "C:\\ovl\\form.vpo", 1},
      {3, "C:\\ovl\\form.txt", 0},  {3, "C:\\ovl\\gone.vpo", 0}, {3, "ovl\\form.vpo", 0},
      {1, "C:\\ovl\\form.vpo", 0},  {0, "C:\\img\\logo.bmp", 0}, {3, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiCheckJobFile(nullptr, c.kind, c.path), c.accepted)
        << c.kind << " " << (c.path ? c.path : "(null)");
  }
}

TEST_F(ApiFileChecks, JobFilePathBeyondMaxPathIsNotCutToAnotherFile) {
  // 259 characters that name an existing overlay; the caller's path goes on beyond them.
  const std::u16string stem = u"C:\\o\\" + std::u16string(250, u'a') + u".vpo";
  ASSERT_EQ(stem.size(), 259u);
  vrax_test::TestMachine::WriteFile(L(stem.c_str()), "overlay");
  const std::string exact = "C:\\o\\" + std::string(250, 'a') + ".vpo";
  EXPECT_EQ(ApiCheckJobFile(nullptr, 3, exact.c_str()), 1);
  EXPECT_EQ(ApiCheckJobFile(nullptr, 3, (exact + "\\other.vpo").c_str()), 0);
}

}  // namespace
