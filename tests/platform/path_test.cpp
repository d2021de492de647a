// Path mapping of the stand-in machine: canonical form, case-insensitive lookup and refusal of
// every path that would leave the machine root.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"

namespace {

using vrax_test::MachineTest;

TEST_F(MachineTest, MapsDrivePathsUnderTheRoot) {
  EXPECT_EQ(machine_.Map(u"C:\\WINDOWS\\system32"), machine_.root() + "/drive/c/WINDOWS/system32");
  // Existing components are found without case; new ones keep the case given.
  EXPECT_EQ(machine_.Map(u"c:/windows/SYSTEM32/New Folder/a.TXT"),
            machine_.root() + "/drive/c/WINDOWS/system32/New Folder/a.TXT");
  EXPECT_EQ(machine_.Map(u"C:\\WINDOWS\\.\\Temp\\..\\system32\\"),
            machine_.root() + "/drive/c/WINDOWS/system32");
  EXPECT_EQ(machine_.Map(u"\\\\Server\\Share\\x"), machine_.root() + "/unc/server/share/x");
}

struct RefusedCase {
  const char16_t* path;
  DWORD error;
};

TEST_F(MachineTest, RefusesPathsThatLeaveTheRoot) {
  std::u16string long_path = u"C:\\" + std::u16string(300, u'a');
  const RefusedCase cases[] = {
      {u"C:\\..\\etc\\passwd", ERROR_BAD_PATHNAME},
      {u"C:\\WINDOWS\\..\\..\\x", ERROR_BAD_PATHNAME},
      {u"/etc/passwd", ERROR_BAD_PATHNAME},
      {u"\\\\server\\share\\..\\..\\x", ERROR_BAD_PATHNAME},
      {u"\\\\?\\C:\\x", ERROR_INVALID_NAME},
      {u"C:\\a|b", ERROR_INVALID_NAME},
      {u"", ERROR_PATH_NOT_FOUND},
      {long_path.c_str(), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    char buf[1024];
    SetLastError(0);
    EXPECT_EQ(VxpMapPath(c.path, buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Making the machine again over an existing root gives it the build's system library when its
// copy differs (a machine made before a rebuild) and leaves an equal copy untouched.
TEST_F(MachineTest, MakingTheMachineAgainRefreshesADifferingSystemLibrary) {
  const std::string lib = machine_.Map(u"C:\\WINDOWS\\system32\\compstui.dll");
  const std::string built = vrax_test::TestMachine::ReadFile(lib);
  ASSERT_FALSE(built.empty()) << "the build has no compstui library to place";
  struct stat before {}, after {};
  ASSERT_EQ(::stat(lib.c_str(), &before), 0);
  ASSERT_TRUE(VxpCreateMachine(machine_.root().c_str()));
  ASSERT_EQ(::stat(lib.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an equal copy was written again";
  vrax_test::TestMachine::WriteFile(lib, built.substr(0, built.size() / 2));
  ASSERT_TRUE(VxpCreateMachine(machine_.root().c_str()));
  EXPECT_EQ(vrax_test::TestMachine::ReadFile(lib), built);
}

TEST(MachineRoot, MissingRootIsReported) {
  VxpSetMachineRoot("/nonexistent/vrax/machine");
  char buf[256];
  EXPECT_EQ(VxpMapPath(u"C:\\x", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  VxpSetMachineRoot(nullptr);
}

}  // namespace
