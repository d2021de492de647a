// Path mapping of the stand-in machine: canonical form, case-insensitive lookup and refusal of
// every path that would leave the machine root.
#include <filesystem>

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

TEST(MachineRoot, MissingRootIsReported) {
  VxpSetMachineRoot("/nonexistent/vrax/machine");
  char buf[256];
  EXPECT_EQ(VxpMapPath(u"C:\\x", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  VxpSetMachineRoot(nullptr);
}

}  // namespace
