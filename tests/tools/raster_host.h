// The host program's machine with the sample printer set to print as images: the raster tests
// print its test page and read the job the spooler stored.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"

namespace host_test {

class RasterHostTest : public HostTest {
 protected:
  // Adds printer P set to print as images and prints its two-page test page, or the text file
  // `text` (one page) when not empty (with --out `out` when not empty). The path of the stored
  // job, or empty with the test failed.
  std::string PrintRasterPage(const std::string& out, const std::string& text = {}) {
    if (!SetUpPrinter()) return {};
    const auto print = Host(M() + "printer print P" + (text.empty() ? "" : " '" + text + "'") +
                            (out.empty() ? "" : " --out '" + out + "'"));
    EXPECT_EQ(print.status, 0) << print.out;
    const char* printed = text.empty() ? "2 page(s) printed in raster mode"
                                       : "1 page(s) printed in raster mode";
    EXPECT_NE(print.out.find(printed), std::string::npos) << print.out;
    std::vector<std::string> jobs;
    for (const auto& e : fs::directory_iterator(root_ + "/spooler/local/jobs"))
      if (e.path().extension() == ".spl") jobs.push_back(e.path().string());
    EXPECT_EQ(jobs.size(), 1u);
    return print.status == 0 && jobs.size() == 1 ? jobs[0] : std::string();
  }

 private:
  bool SetUpPrinter() {
    if (Host("machine init '" + root_ + "'").status != 0 ||
        Host(M() + "printer add P").status != 0) {
      ADD_FAILURE() << "no machine or printer";
      return false;
    }
    const std::string settings = dir_ + "/p.ini";
    if (Host(M() + "printer export P '" + settings + "'").status != 0) {
      ADD_FAILURE() << "settings not exported";
      return false;
    }
    std::string text;
    {
      std::ifstream in(settings, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string off = "vdmImagePrint=0";
    const size_t at = text.find(off);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << off << " in the settings";
      return false;
    }
    text.replace(at, off.size(), "vdmImagePrint=1");
    std::ofstream(settings, std::ios::binary) << text;
    const bool imported = Host(M() + "printer import P '" + settings + "'").status == 0;
    EXPECT_TRUE(imported);
    return imported;
  }
};

}  // namespace host_test
