// The printer behind a handle: the driver defaults ini and its feature bits, and the
// bidirectional state a settings session takes over.
#include <gtest/gtest.h>

#include <string>

#include "common/items/dm_fields.h"
#include "common/store/env_paths.h"
#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

class ApiPrinterTest : public ApiModelContext {
 protected:
  std::u16string DriverIni() const {
    return vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  }
  void SetFunc1(const char16_t* value) {
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIFunc1", value, DriverIni().c_str()));
  }
};

TEST_F(ApiPrinterTest, DriverIniPathAndFolder) {
  WCHAR path[kWorkPathChars] = {};
  const std::u16string dir = vrax_test::SampleDriverDirectory() + u"\\";
  EXPECT_EQ(ApiGetDriverDirectory(printer_, path, kWorkPathChars), dir.size());
  EXPECT_EQ(std::u16string(path), dir);
  EXPECT_EQ(ApiGetDriverIniPath(printer_, path, kWorkPathChars), DriverIni().size());
  EXPECT_EQ(std::u16string(path), DriverIni());

  // Without a printer the bare file name is left, for the profile functions to resolve.
  EXPECT_EQ(ApiGetDriverDirectory(nullptr, path, kWorkPathChars), 0u);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(ApiGetDriverIniPath(nullptr, path, kWorkPathChars), 12u);
  EXPECT_EQ(std::u16string(path), u"QX19D172.ini");

  // A buffer too small gets nothing rather than a cut path.
  WCHAR small[8] = {u'x'};
  EXPECT_EQ(ApiGetDriverDirectory(printer_, small, 8), 0u);
  EXPECT_EQ(small[0], 0);
  small[0] = u'x';
  EXPECT_EQ(ApiGetDriverIniPath(printer_, small, 8), 0u);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(ApiGetDriverIniPath(printer_, nullptr, 8), 0u);
}

TEST_F(ApiPrinterTest, FeatureBitsReadAtEveryTest) {
  struct Case {
    const char16_t* value;  // null: no key
    int32_t bit0, bit1, bit2;
    int32_t mask0x200;
  };
  const Case cases[] = {
      {nullptr, 0, 0, 0, 0}, {u"0", 0, 0, 0, 0},   {u"1", 1, 0, 0, 0},   {u"6", 0, 1, 1, 0},
      {u"512", 0, 0, 0, 1},  {u"519", 1, 1, 1, 1}, {u"-1", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value))
                         : std::string("missing"));
    SetFunc1(c.value);
    EXPECT_EQ(ApiHasFunc1Bit0(ctx_), c.bit0);
    EXPECT_EQ(ApiHasFunc1Bit1(ctx_), c.bit1);
    EXPECT_EQ(ApiHasFunc1Bit2(ctx_), c.bit2);
    EXPECT_EQ(ApiHasFunc1Bits(ctx_, 0x200), c.mask0x200);
    EXPECT_EQ(ApiHasFunc1Bits(ctx_, 0x7), c.bit0 | c.bit1 | c.bit2);
  }
  EXPECT_EQ(ApiHasFunc1Bit0(nullptr), 0);
  EXPECT_EQ(ApiReadPrinterIniInt(printer_, u"VRAXAPI", u"Missing", -3), -3);
  EXPECT_EQ(ApiReadPrinterIniInt(printer_, nullptr, u"VRAXAPIFunc1", -3), -3);
}

// What the information file remembers decides over the printer data flag, unless the settings
// come from a server; with neither set the state is turned off (no query asked).
TEST_F(ApiPrinterTest, BidiStateFromTheRememberedFlag) {
  WCHAR info[kWorkPathChars] = {};
  EnvMakeDataFolderPath(info, kWorkPathChars, u"QX00C171.ini", ctx_);
  ASSERT_NE(info[0], 0);
  vrax_test::TestMachine::WriteFile(machine_.Map(info), "");
  vrax_test::TestMachine::WriteFile(machine_.Map(EnvGetSettingsIniPath(ctx_)), "");
  struct Case {
    const char16_t* infoFlag;  // null: no key
    uint32_t printerData;
    uint32_t serverClient;
    int32_t answer;
    uint32_t biDirect;
  };
  const Case cases[] = {
      {nullptr, 1, 0, 1, 1},  {nullptr, 0, 0, 0, 0}, {u"1", 0, 0, 1, 1},
      {u"0", 1, 0, 0, 0},     {u"0", 1, 1, 1, 1},    {u"1", 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.infoFlag ? "file " : "no file ") << c.printerData
                                      << " server-client " << c.serverClient);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Sample", u"BidiFlag", c.infoFlag, info));
    uint32_t data = c.printerData;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&data), sizeof data),
              0u);
    DmSetVdmServerClientMode(ctx_, c.serverClient);
    DmSetVdmBiDirect(ctx_, 7);
    EXPECT_EQ(ApiRefreshBidiState(ctx_, 0), c.answer);
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), c.biDirect);
  }
  EXPECT_EQ(ApiRefreshBidiState(nullptr, 1), 0);
}

}  // namespace
}  // namespace api_test
