// The ini image: whole-file reads, section views, the key cursor (in order, reverse order, a
// miss from the middle), the int reader, the bounded appends, and the section replacement
// with the old file kept whole on failure and its rights kept on success.
#include "common/store/stg_ini_image.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/store/context_fixture.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/security.h"
#include "vxp/sync.h"

namespace {

using vrax_test::MachineTest;
using vrax_test::TestMachine;

constexpr char kFixture[] =
    "[First]\r\nalpha=1\r\nbeta=two\r\ngamma=\r\n"
    "[Second]\r\nbeta=2nd\r\ndelta=4\r\n"
    "[Last]\r\nomega=9\r\n";
constexpr char kFirst[] = "[First]\r\nalpha=1\r\nbeta=two\r\ngamma=\r\n";
constexpr char kSecond[] = "[Second]\r\nbeta=2nd\r\ndelta=4\r\n";
constexpr char kLast[] = "[Last]\r\nomega=9\r\n";
constexpr WCHAR kPath[] = u"C:\\data\\t.ini";

class StgIniImageTest : public MachineTest {
 protected:
  void SetUp() override {
    TestMachine::WriteFile(machine_.Map(kPath), kFixture);
    image_ = StgLoadIniImage(kPath);
    ASSERT_NE(image_, nullptr);
  }
  void TearDown() override { StgFreeIniImage(image_); }
  std::string File(const WCHAR* path = kPath) { return TestMachine::ReadFile(machine_.Map(path)); }
  // The names in the folder of kPath, to see that no temporary is left behind.
  std::set<std::string> Folder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(machine_.Map(u"C:\\data")))
      names.insert(e.path().filename().string());
    return names;
  }
  // The key's value and length read from view at *cursor.
  std::u16string Read(const WCHAR* key, const char* view, uint32_t* cursor, uint32_t chars = 32,
                      uint16_t* length = nullptr) {
    std::vector<WCHAR> out(chars + 1, u'#');
    uint16_t n = StgReadIniImageString(key, u"dflt", out.data(), chars, view, cursor);
    if (length) *length = n;
    EXPECT_EQ(out[chars], u'#') << "wrote past the output";
    return std::u16string(out.data());
  }

  char* image_ = nullptr;
};

TEST_F(StgIniImageTest, LoadsTheWholeFileOnlyForPathsWithADriveLetter) {
  EXPECT_EQ(std::string(image_), kFixture);
  uint32_t size = 99;
  char* whole = StgReadWholeFile(kPath, &size);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(size, sizeof kFixture - 1);
  EXPECT_EQ(whole[size], 0);
  StgFreeIniImage(whole);

  EXPECT_EQ(StgLoadIniImage(u"t.ini"), nullptr);
  EXPECT_EQ(StgLoadIniImage(u"\\\\srv\\x.ini"), nullptr);
  EXPECT_EQ(StgLoadIniImage(nullptr), nullptr);
  EXPECT_EQ(StgFreeIniImage(nullptr), 1);
}

TEST_F(StgIniImageTest, MissingFileIsCreatedEmpty) {
  constexpr WCHAR kNew[] = u"C:\\data\\new.ini";
  char* image = StgLoadIniImage(kNew);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image[0], 0);
  EXPECT_TRUE(std::filesystem::exists(machine_.Map(kNew)));
  EXPECT_EQ(File(kNew), "");
  StgFreeIniImage(image);
}

TEST_F(StgIniImageTest, FindsSectionsByWholeNameWithoutCase) {
  struct Case {
    const WCHAR* name;
    const char* view;  // the text at the view; null: no section
  } cases[] = {
      {u"second", "beta=2nd\r\n"},
      {u"FIRST", "alpha=1\r\n"},
      {u"Last", "omega=9\r\n"},
      {u"Sec", nullptr},      // a prefix is not the name
      {u"Secondx", nullptr},
      {u"alpha", nullptr},    // only lines beginning with '[' are headers
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    const char* view = StgFindIniImageSection(c.name, image_);
    if (!c.view) {
      EXPECT_EQ(view, nullptr) << std::string(c.name, c.name + 1);
      continue;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::strncmp(view, c.view, std::strlen(c.view)), 0);
  }
  EXPECT_EQ(StgFindIniImageSection(nullptr, image_), nullptr);
  EXPECT_EQ(StgFindIniImageSection(u"First", nullptr), nullptr);

  // A header on the last line without a line end: the view is the image's end.
  const char tail[] = "a=1\n[End]";
  const char* view = StgFindIniImageSection(u"end", tail);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, tail + sizeof tail - 1);
  uint32_t cursor = 0;
  EXPECT_EQ(Read(u"a", view, &cursor), u"dflt");
}

TEST_F(StgIniImageTest, CursorFollowsKeysReadInOrder) {
  const char* first = StgFindIniImageSection(u"First", image_);
  ASSERT_NE(first, nullptr);
  const uint32_t second_line = static_cast<uint32_t>(std::strlen(kFirst) - std::strlen("[First]\r\n"));
  struct Step {
    const WCHAR* key;
    const char16_t* value;
    uint16_t length;
    uint32_t cursor;
  } steps[] = {
      {u"alpha", u"1", 1, 9},
      {u"BETA", u"two", 3, 19},
      {u"gamma", u"", 0, second_line},  // "key=": an empty value, the cursor moves on
  };
  uint32_t cursor = 0;
  for (const Step& s : steps) {
    uint16_t length = 0;
    EXPECT_EQ(Read(s.key, first, &cursor, 32, &length), s.value);
    EXPECT_EQ(length, s.length);
    EXPECT_EQ(cursor, s.cursor);
  }
}

TEST_F(StgIniImageTest, KeysInReverseOrderAreFoundOnTheSecondPass) {
  const char* first = StgFindIniImageSection(u"First", image_);
  uint32_t cursor = 0;
  EXPECT_EQ(Read(u"gamma", first, &cursor), u"");
  EXPECT_EQ(Read(u"beta", first, &cursor), u"two");
  EXPECT_EQ(Read(u"alpha", first, &cursor), u"1");
  EXPECT_EQ(cursor, 9u);
}

TEST_F(StgIniImageTest, MissesGiveTheDefaultAndSetTheCursorByWhereTheSearchStopped) {
  const char* first = StgFindIniImageSection(u"First", image_);
  const char* second = StgFindIniImageSection(u"Second", image_);
  struct Case {
    const char* view;
    const WCHAR* key;
    uint32_t cursor_in;
    uint32_t cursor_out;
  } cases[] = {
      {first, u"delta", 0, 0},   // only in another section
      {first, u"zzz", 9, 9},     // from the middle: came back to the start, cursor kept
      {second, u"omega", 10, 10},
      {first, u"alph", 0, 0},    // a prefix of a key is not the key
      {first, u"alpha=1", 0, 0},
      {first, u"alpha", 1000, 9},  // a cursor beyond the section starts over
  };
  for (const Case& c : cases) {
    uint32_t cursor = c.cursor_in;
    std::u16string v = Read(c.key, c.view, &cursor);
    if (c.cursor_in == 1000) {
      EXPECT_EQ(v, u"1");
    } else {
      EXPECT_EQ(v, u"dflt");
    }
    EXPECT_EQ(cursor, c.cursor_out) << std::string(c.key, c.key + 3);
  }

  // A null view gives the default and resets the cursor; a null cursor gives the default.
  uint32_t cursor = 9;
  EXPECT_EQ(Read(u"alpha", nullptr, &cursor), u"dflt");
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(Read(u"alpha", first, nullptr), u"dflt");
}

TEST_F(StgIniImageTest, LongValuesAreCutToTheOutput) {
  const char* first = StgFindIniImageSection(u"First", image_);
  uint32_t cursor = 0;
  uint16_t length = 0;
  EXPECT_EQ(Read(u"beta", first, &cursor, 3, &length), u"tw");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(cursor, 19u);
  // The default is cut the same way.
  cursor = 0;
  EXPECT_EQ(Read(u"none", first, &cursor, 3, &length), u"df");
  EXPECT_EQ(length, 2);
  // No output: the cursor still moves, nothing is written.
  cursor = 0;
  EXPECT_EQ(StgReadIniImageString(u"beta", u"d", nullptr, 0, first, &cursor), 0);
  EXPECT_EQ(cursor, 19u);
}

TEST_F(StgIniImageTest, LineEndsOfEitherKindEndValues) {
  const char text[] = "[S]\nk1=v1\r\nk2=v2\nk3=v3";
  const char* view = StgFindIniImageSection(u"S", text);
  ASSERT_NE(view, nullptr);
  uint32_t cursor = 0;
  EXPECT_EQ(Read(u"k3", view, &cursor), u"v3");
  EXPECT_EQ(cursor, std::strlen(view));  // the last line: the cursor is at the NUL
  EXPECT_EQ(Read(u"k1", view, &cursor), u"v1");
  EXPECT_EQ(Read(u"k2", view, &cursor), u"v2");
}

TEST_F(StgIniImageTest, IntReaderFallsBackOnEmptyOrMissing) {
  const char* first = StgFindIniImageSection(u"First", image_);
  const char* second = StgFindIniImageSection(u"Second", image_);
  struct Case {
    const char* view;
    const WCHAR* key;
    int32_t expected;
  } cases[] = {
      {second, u"delta", 4}, {second, u"zeta", 7}, {first, u"gamma", 7},
      {first, u"alpha", 1},  {first, u"beta", 0},  // not a number: the conversion's 0
      {nullptr, u"delta", 7},
  };
  for (const Case& c : cases) {
    uint32_t cursor = 0;
    EXPECT_EQ(StgReadIniImageInt(c.key, 7, c.view, &cursor), c.expected);
  }
  const char big[] = "[N]\r\nn=-2147483648\r\nm=12345678901234\r\n";
  const char* view = StgFindIniImageSection(u"N", big);
  uint32_t cursor = 0;
  EXPECT_EQ(StgReadIniImageInt(u"n", 7, view, &cursor), -214748364);  // 10 characters read
  EXPECT_EQ(StgReadIniImageInt(u"m", 7, view, &cursor), 1234567890);
}

TEST_F(StgIniImageTest, AppendsStayWithinTheBlock) {
  char block[64];
  std::memset(block, '#', sizeof block);
  uint32_t pos = 0;
  EXPECT_EQ(StgAppendIniImageSection(&pos, u"New", block, sizeof block), 1);
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"a", u"1", block, sizeof block), 1);
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"b", u"", block, sizeof block), 1);
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"c", nullptr, block, sizeof block), 1);
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"", u"x", block, sizeof block), 1);  // nothing
  EXPECT_EQ(StgAppendIniImageSection(&pos, u"", block, sizeof block), 1);    // nothing
  EXPECT_EQ(std::string(block), "[New]\r\na=1\r\nb=\r\nc=\r\n");
  EXPECT_EQ(pos, 20u);

  // Each append needs its text and a NUL behind it.
  struct Case {
    uint32_t capacity;
    const WCHAR* section;  // else key "key" = "value"
    int expected;
  } cases[] = {
      {8, u"LongName", 0},  {11, u"LongName", 0}, {12, u"LongName", 0}, {13, u"LongName", 1},
      {11, nullptr, 0},     {12, nullptr, 1},
  };
  for (const Case& c : cases) {
    char small[16];
    std::memset(small, '#', sizeof small);
    uint32_t at = 0;
    int r = c.section ? StgAppendIniImageSection(&at, c.section, small, c.capacity)
                      : StgAppendIniImageKey(&at, u"key", u"value", small, c.capacity);
    EXPECT_EQ(r, c.expected) << c.capacity;
    for (uint32_t i = c.capacity; i < sizeof small; ++i) EXPECT_EQ(small[i], '#');
    if (!r) {
      EXPECT_EQ(at, 0u);
      EXPECT_EQ(small[0], '#');
    } else {
      EXPECT_EQ(at, c.capacity - 1);
      EXPECT_EQ(small[at], 0);
    }
  }
  // From a later position too.
  pos = 60;
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"k", u"", block, sizeof block), 0);
  EXPECT_EQ(pos, 60u);
  EXPECT_EQ(StgAppendIniImageKey(nullptr, u"k", u"", block, sizeof block), 0);
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"k", u"", nullptr, 64), 0);
  EXPECT_EQ(StgAppendIniImageSection(&pos, nullptr, block, sizeof block), 0);
  // A value too long for the writer is refused, not cut.
  std::u16string huge(1024, u'v');
  std::vector<char> wide(4096);
  pos = 0;
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"k", huge.c_str(), wide.data(), 4096), 0);
  EXPECT_EQ(pos, 0u);
  huge.pop_back();
  EXPECT_EQ(StgAppendIniImageKey(&pos, u"k", huge.c_str(), wide.data(), 4096), 1);
  EXPECT_EQ(pos, 1023u + 4);
}

TEST_F(StgIniImageTest, SectionNamesWithBracketsAreSanitised) {
  char block[32] = {};
  uint32_t pos = 0;
  const WCHAR name[] = u"A[1]";
  EXPECT_EQ(StgAppendIniImageSection(&pos, name, block, sizeof block), 1);
  EXPECT_EQ(std::string(block), "[A,1,]\r\n");
  EXPECT_EQ(std::u16string(name), u"A[1]");  // the caller's name is left alone
  const char image[] = "[A,1,]\r\nk=v\r\n";
  const char* view = StgFindIniImageSection(u"A[1]", image);
  EXPECT_EQ(view, image + 8);

  constexpr WCHAR kBrackets[] = u"C:\\data\\b.ini";
  TestMachine::WriteFile(machine_.Map(kBrackets), "[A,1,]\r\nold=1\r\n[B]\r\n");
  const char text[] = "[A,1,]\r\nnew=2\r\n";
  EXPECT_EQ(StgReplaceIniFileSection(nullptr, kBrackets, u"A[1]", text, sizeof text - 1), 1);
  EXPECT_EQ(File(kBrackets), "[A,1,]\r\nnew=2\r\n[B]\r\n");
}

TEST_F(StgIniImageTest, ReplacementPutsTheNewSectionFirstAndDropsTheOld) {
  struct Case {
    const WCHAR* name;
    const char* text;
    std::string rest;
  } cases[] = {
      {u"First", "[First]\r\nx=1\r\n", std::string(kSecond) + kLast},
      {u"last", "[Last]\r\ny=2\r\n", std::string(kFirst) + kSecond},
      {u"Second", "[Second]\r\n", std::string(kFirst) + kLast},
      {u"Zed", "[Zed]\r\nz=3\r\n", kFixture},
  };
  for (const Case& c : cases) {
    TestMachine::WriteFile(machine_.Map(kPath), kFixture);
    ASSERT_EQ(StgReplaceIniFileSection(nullptr, kPath, c.name, c.text,
                                       static_cast<uint32_t>(std::strlen(c.text))),
              1);
    EXPECT_EQ(File(), c.text + c.rest);
    EXPECT_EQ(Folder(), std::set<std::string>{"t.ini"});
  }
  constexpr WCHAR kNew[] = u"C:\\data\\fresh.ini";
  const char text[] = "[S]\r\nk=v\r\n";
  ASSERT_EQ(StgReplaceIniFileSection(nullptr, kNew, u"S", text, sizeof text - 1), 1);
  EXPECT_EQ(File(kNew), text);
  // An empty section text removes the section.
  ASSERT_EQ(StgReplaceIniFileSection(nullptr, kNew, u"S", nullptr, 0), 1);
  EXPECT_EQ(File(kNew), "");
}

TEST_F(StgIniImageTest, FailedWriteLeavesTheOldFileWhole) {
  // Three pieces: the new section, what came before the old one, what came after it.
  for (int n = 1; n <= 3; ++n) {
    StgFailIniWriteAt(n);
    const char text[] = "[Second]\r\nx=1\r\n";
    EXPECT_EQ(StgReplaceIniFileSection(nullptr, kPath, u"Second", text, sizeof text - 1), 0)
        << n;
    EXPECT_EQ(File(), kFixture);
    EXPECT_EQ(Folder(), std::set<std::string>{"t.ini"});
  }
  StgFailIniWriteAt(0);
  // A read-only file cannot be replaced: the rename is refused, the temporary removed.
  ASSERT_TRUE(SetFileAttributesW(kPath, FILE_ATTRIBUTE_READONLY));
  const char text[] = "[First]\r\n";
  EXPECT_EQ(StgReplaceIniFileSection(nullptr, kPath, u"First", text, sizeof text - 1), 0);
  EXPECT_EQ(File(), kFixture);
  EXPECT_EQ(Folder(), std::set<std::string>{"t.ini"});
  ASSERT_TRUE(SetFileAttributesW(kPath, FILE_ATTRIBUTE_NORMAL));
}

// The descriptor of path as self-relative bytes (owner and DACL).
std::vector<uint8_t> Descriptor(const WCHAR* path) {
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(path, kParts, nullptr, 0, &needed);
  std::vector<uint8_t> sd(needed);
  if (!needed || !GetFileSecurityW(path, kParts, sd.data(), needed, &needed)) sd.clear();
  return sd;
}

TEST_F(StgIniImageTest, ReplacementKeepsOwnerDaclAndAttributes) {
  // Owner Users, DACL: Everyone full access, as the shared data folder's files carry.
  PSID everyone = nullptr, users = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"WD", &everyone));
  ASSERT_TRUE(ConvertStringSidToSidW(u"BU", &users));
  alignas(8) uint8_t acl_bytes[128];
  PACL acl = reinterpret_cast<PACL>(acl_bytes);
  ASSERT_TRUE(InitializeAcl(acl, sizeof acl_bytes, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, everyone));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, users, FALSE));
  ASSERT_TRUE(SetFileSecurityW(kPath, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &sd));
  LocalFree(everyone);
  LocalFree(users);
  ASSERT_TRUE(SetFileAttributesW(kPath, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  const std::vector<uint8_t> before = Descriptor(kPath);
  ASSERT_FALSE(before.empty());
  TestMachine::WriteFile(machine_.Map(u"C:\\data\\plain.ini"), "");
  ASSERT_NE(Descriptor(u"C:\\data\\plain.ini"), before);  // a new file would not carry it

  const char text[] = "[First]\r\n";
  ASSERT_EQ(StgReplaceIniFileSection(nullptr, kPath, u"First", text, sizeof text - 1), 1);
  EXPECT_EQ(Descriptor(kPath), before);
  EXPECT_EQ(GetFileAttributesW(kPath), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(File(), std::string(text) + kSecond + kLast);
}

using StgIniImageContextTest = env_test::ContextTest;

TEST_F(StgIniImageContextTest, FailureToCreateTheFileIsTheContextsFileResult) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  ctx->work->fileResult = 0;
  const char text[] = "[S]\r\n";
  EXPECT_EQ(StgReplaceIniFileSection(ctx, u"C:\\nofolder\\x.ini", u"S", text, sizeof text - 1), 0);
  EXPECT_EQ(ctx->work->fileResult, ERROR_DIRECTORY);  // no folder for the temporary
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(u"C:\\nofolder")));
  // A success leaves the result alone.
  ctx->work->fileResult = 0;
  EXPECT_EQ(StgReplaceIniFileSection(ctx, u"C:\\x.ini", u"S", text, sizeof text - 1), 1);
  EXPECT_EQ(ctx->work->fileResult, 0);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

// A settings file that exists but cannot be read is not an empty file: replacing it by the new
// section alone would lose every other section.
TEST_F(StgIniImageContextTest, UnreadableFileFailsTheRewriteAndStaysAsItWas) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  constexpr WCHAR kIni[] = u"C:\\data.ini";
  const std::string file = machine_.Map(kIni);
  const char text[] = "[Stamp0us]\r\nk=v\r\n";

  // Not a plain file: the open is refused for reading.
  ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  ctx->work->fileResult = 0;
  EXPECT_EQ(StgReplaceIniFileSection(ctx, kIni, u"Stamp0us", text, sizeof text - 1), 0);
  EXPECT_EQ(ctx->work->fileResult, ERROR_ACCESS_DENIED);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the old file was replaced";
  ASSERT_EQ(unlink(file.c_str()), 0);

  // Held by another opener that shares nothing.
  TestMachine::WriteFile(file, kFixture);
  HANDLE held = CreateFileW(kIni, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ctx->work->fileResult = 0;
  EXPECT_EQ(StgReplaceIniFileSection(ctx, kIni, u"Stamp0us", text, sizeof text - 1), 0);
  EXPECT_EQ(ctx->work->fileResult, ERROR_SHARING_VIOLATION);
  CloseHandle(held);
  EXPECT_EQ(TestMachine::ReadFile(file), kFixture);

  // Only a missing file counts as empty.
  ASSERT_EQ(unlink(file.c_str()), 0);
  EXPECT_EQ(StgReplaceIniFileSection(ctx, kIni, u"Stamp0us", text, sizeof text - 1), 1);
  EXPECT_EQ(TestMachine::ReadFile(file), text);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

// A write that fails part-way (a full disk, here the process's file size limit) reports its
// own error, never 0, and leaves the old file and no temporary behind.
TEST_F(StgIniImageContextTest, FailedWriteCarriesItsError) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  constexpr WCHAR kIni[] = u"C:\\data.ini";
  const std::string file = machine_.Map(kIni);
  TestMachine::WriteFile(file, kFixture);
  std::string text = "[Big]\r\n";
  while (text.size() < 64 * 1024) text += "key=0123456789abcdef0123456789abcdef\r\n";

  rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 16 * 1024;
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ctx->work->fileResult = 0;
  int result = StgReplaceIniFileSection(ctx, kIni, u"Big", text.data(),
                                        static_cast<uint32_t>(text.size()));
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ctx->work->fileResult, ERROR_DISK_FULL);
  EXPECT_EQ(TestMachine::ReadFile(file), kFixture);

  // A failure the write call gave no error for still carries one.
  StgFailIniWriteAt(1);
  ctx->work->fileResult = 0;
  EXPECT_EQ(StgReplaceIniFileSection(ctx, kIni, u"Big", "[Big]\r\n", 7), 0);
  StgFailIniWriteAt(0);
  EXPECT_NE(ctx->work->fileResult, 0);
  EXPECT_EQ(TestMachine::ReadFile(file), kFixture);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

}  // namespace
