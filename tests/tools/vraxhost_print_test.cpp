// vraxhost print: the test page or a file printed as an application prints, with the device
// mode a print dialog hands over; the job left in the spooler's store and on the printer's port,
// copied with -o and decoded to PNG with --png. Bad input gets a message and an exit code.
#include <cairo.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using host_test::fs::exists;
using host_test::Host;
using host_test::HostTest;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PrintCommandTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_EQ(Host("machine init '" + root_ + "'").status, 0);
    ASSERT_EQ(Host(M() + "printer add P").status, 0);
  }
  // The PNG's width and height, or 0 x 0.
  static std::pair<int, int> PngSize(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::pair<int, int> size{0, 0};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
      size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
  }
};

TEST_F(PrintCommandTest, TheTestPageGoesToTheStoreThePortTheFileAndThePreviews) {
  const std::string job = dir_ + "/job.vrx", png = dir_ + "/preview";
  const auto r = Host(M() + "print P --test-page -o '" + job + "' --png '" + png + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2 page(s) printed in vector mode"), std::string::npos) << r.out;
  // Not a terminal: no progress line.
  EXPECT_EQ(r.out.find("printing:"), std::string::npos) << r.out;

  const std::vector<uint8_t> bytes = ReadAll(job);
  ASSERT_FALSE(bytes.empty());
  JdResult decoded;
  EXPECT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded))
      << decoded.error_reason << " at " << decoded.error_offset;
  // The same bytes in the store and on the port.
  std::vector<std::string> stored;
  for (const auto& e : host_test::fs::directory_iterator(root_ + "/spooler/local/jobs"))
    if (e.path().extension() == ".spl") stored.push_back(e.path().string());
  ASSERT_EQ(stored.size(), 1u) << "the application's own empty job is dropped";
  EXPECT_EQ(ReadAll(stored[0]), bytes);
  EXPECT_EQ(ReadAll(root_ + "/drive/c/WINDOWS/system32/spool/PORTS/LPT1.prn"), bytes);

  // A4 at 600 dpi, portrait: the printable area the driver reports.
  EXPECT_EQ(PngSize(png + "/page-1.png"), std::make_pair(4763, 6818));
  EXPECT_EQ(PngSize(png + "/page-2.png"), std::make_pair(4763, 6818));
  EXPECT_FALSE(exists(png + "/page-3.png"));
}

TEST_F(PrintCommandTest, OverridesReachTheJobAsADialogSetsThem) {
  std::ofstream(dir_ + "/note.txt") << "one line\n";
  const std::string note = " '" + dir_ + "/note.txt'";
  const std::string job = dir_ + "/job.vrx", png = dir_ + "/preview";
  auto r = Host(M() + "print P" + note + " -O dmduplex=2 -O vdmFuncSelectNup=1 -O vdmNUPType=1" +
                " -o '" + job + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 page(s) printed in vector mode"), std::string::npos) << r.out;
  const std::vector<uint8_t> bytes = ReadAll(job);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("DUPLEX=ON"), std::string::npos);
  EXPECT_NE(text.find("NUP=2"), std::string::npos);

  r = Host(M() + "print P" + note + " -O dmOrientation=2 --png '" + png + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(PngSize(png + "/page-1.png"), std::make_pair(6818, 4763));
}

// The duplex and N-up types read their landscape pictures while the page is landscape: the
// choice asked for reaches the job header in both orientations.
TEST_F(PrintCommandTest, DuplexAndNupChoicesHoldInBothOrientations) {
  const struct {
    const char* options;
    const char* header;  // a line of the job's PJL header
  } kCases[] = {
      {"-O dmDuplex=2", "@PJL SET BINDING=LONGEDGE\r\n"},
      {"-O vdmFuncSelectNup=1 -O vdmNUPPOSTKind=1 -O vdmNUPType=1", "@PJL SET NUP=2\r\n"},
  };
  const std::string job = dir_ + "/job.vrx";
  for (const auto& k : kCases) {
    for (const char* orientation : {"1", "2"}) {
      SCOPED_TRACE(std::string(k.options) + " dmOrientation=" + orientation);
      const auto r = Host(M() + "print P --test-page -O dmOrientation=" + orientation + " " +
                          k.options + " -o '" + job + "'");
      ASSERT_EQ(r.status, 0) << r.out;
      const std::vector<uint8_t> bytes = ReadAll(job);
      const std::string text(bytes.begin(), bytes.end());
      EXPECT_NE(text.find(k.header), std::string::npos);
    }
  }
}

TEST_F(PrintCommandTest, RasterPrintsAsImages) {
  std::ofstream(dir_ + "/note.txt") << "one line\n";
  const auto r = Host(M() + "print P '" + dir_ + "/note.txt' --raster");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 page(s) printed in raster mode"), std::string::npos) << r.out;
}

TEST_F(PrintCommandTest, BadInputIsRefusedWithAMessage) {
  std::ofstream(dir_ + "/note.txt") << "one line\n";
  const std::string note = " '" + dir_ + "/note.txt'";
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"print Nobody --test-page", 1, "no such printer"},
      {"print P --test-page -O dmNothing=1", 1, "no device-mode field 'dmNothing'"},
      {"print P --test-page -O dmOrientation=sideways", 1, "'sideways' is not a value"},
      {"print P --test-page -O dmOrientation=99999", 1, "'99999' is not a value"},
      {"print P --test-page -O dmDeviceName=1", 1, "does not hold a number"},
      {"print P --test-page -O dmPaperSize=9999", 1, "does not take dmPaperSize = 9999"},
      {"print P --test-page -O dmDuplex=7", 1, "does not take dmDuplex = 7"},
      {"print P --test-page -O dmOrientation", 2, "-O takes field=value"},
      {"print P '" + dir_ + "/missing.txt'", 1, "cannot read"},
      {"print P '" + dir_ + "'", 1, "cannot read"},
      {"print P --test-page" + note, 2, "usage: vraxhost print"},
      {"print P --test-page -o", 2, "usage: vraxhost print"},
      {"print", 2, "usage: vraxhost print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = Host(M() + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // Nothing was printed by any of them.
  std::error_code none;
  for (const auto& e : host_test::fs::directory_iterator(root_ + "/spooler/local/jobs", none))
    EXPECT_NE(e.path().extension(), ".spl") << e.path();
}

}  // namespace
