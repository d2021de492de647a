// The remote-transfer fixture and the fake service it places: what every transfer test takes
// for granted.
#include "tests/install/xfer_fixture.h"

#include <cstring>
#include <filesystem>

#include "common/store/env_file.h"
#include "vxp/module.h"

namespace install_test {
namespace {

TEST_F(TransferTest, TheServiceIsEnabledOnATerminalServer) {
  EXPECT_EQ(EnvQueryTerminalServer(printer_), 1);
  DWORD flag = 0;
  ASSERT_EQ(EnvReadHklmValue(kZmRegistryKey, kZmRegistryValue, &flag, sizeof flag), 1);
  EXPECT_EQ(flag, 1u);
  EXPECT_TRUE(EnvFileExists(LibraryPath().c_str()));
}

// The driver resolves the entries by these names: a library missing one is refused, so the
// fake must offer all of them, and its variant exactly one fewer.
TEST_F(TransferTest, TheFakeOffersEveryEntryTheDriverResolves) {
  for (const char* name : kZmEntryNames) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetProcAddress(zm_.module(), name), nullptr);
  }
  zm_.Release();
  std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
  ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), kFakeZmNoRegDataFile));
  for (const char* name : kZmEntryNames) {
    SCOPED_TRACE(name);
    const bool missing = std::strcmp(name, "ZMRegFileGetData") == 0;
    EXPECT_EQ(GetProcAddress(zm_.module(), name) == nullptr, missing);
  }
}

}  // namespace
}  // namespace install_test
