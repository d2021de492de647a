// The drawing host's document events: with DhOptions::documentEvents it plays the application's
// device context to the printer's user-interface library (DrvDocumentEvent at each step of the
// document, in GDI's order) and hands the library's escapes to the renderer's DrvEscape.
// Against the recording fake renderer and the fake user-interface library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/drawhost/dh_host.h"
#include "tools/install/vrax_install.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr char16_t kPrinter[] = u"Events";

using EnvVar = vrax_test::ScopedEnv;

Lines ReadLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DrawHostEventsTest : public vrax_test::MachineTest {
 protected:
  // The printer with the fake renderer and, as its user-interface library, the fake named.
  void Install(const char* ui_fake) {
    vrax_install::Request req;
    req.printer = kPrinter;
    req.driver = u"Drawing host events driver";
    req.files = {{std::string(VRAX_FAKES_DIR) + "/fake_render_driver.so", u"QXFAKEGR.DLL", ""},
                 {std::string(VRAX_FAKES_DIR) + "/" + ui_fake + ".so", u"QXFAKEUI.DLL", ""},
                 {"", u"FAKE.VMD", "x"}};
    req.graphicsFile = u"QXFAKEGR.DLL";
    req.uiFile = u"QXFAKEUI.DLL";
    req.dataFile = u"FAKE.VMD";
    req.replace = true;
    std::string what;
    ASSERT_EQ(vrax_test::InstallBarePrinter(req, what), DWORD(ERROR_SUCCESS)) << what;
  }

  static DWORD TestPage(const DhPageGeometry& page, void*, DhDocument& doc) {
    return DhBuildTestPage(page, doc);
  }

  DhStatus Print(bool events, bool raster, const char* fail, DhResult& result) {
    EnvVar log("VRAX_FAKE_DRV_LOG", RendererLogPath().c_str());
    EnvVar mode("VRAX_FAKE_DRV_RASTER", raster ? "1" : nullptr);
    EnvVar failing("VRAX_FAKE_DRV_FAIL", fail);
    DhOptions options;
    options.documentEvents = events;
    return DhPrint(kPrinter, &TestPage, nullptr, options, result);
  }

  std::string RendererLogPath() const { return machine_.root() + "/fake_drv.log"; }
  // The renderer's calls by entry name, with the escape's arguments.
  Lines RendererCalls() const {
    Lines out;
    for (const std::string& line : ReadLines(RendererLogPath()))
      out.push_back(line.rfind("DrvEscape", 0) == 0 ? line : line.substr(0, line.find(' ')));
    return out;
  }
  Lines UiLog() const {
    return ReadLines(machine_.Map((vrax_install::DriverDirectory() + u"\\fake_driver_ui.log").c_str()));
  }
};

// The test page's two pages in either mode: the create-DC pair around the PDEV and surface,
// the start of the document (where the library sends its escape) and its post event around
// DrvStartDoc, the page pair around each page (its bands in raster mode), the end pair around
// DrvEndDoc, and the delete-DC event before the device context goes.
TEST_F(DrawHostEventsTest, EventsFollowTheDocumentInGdiOrder) {
  Install("fake_driver_ui");
  const Lines events = {"document event 1 → 1",  "document event 2 → 1",
                        "escape 122 (8 bytes) → 1", "document event 5 → 1",
                        "document event 13 → 1", "document event 6 → 1",
                        "document event 7 → 0",  "document event 6 → 1",
                        "document event 7 → 0",  "document event 8 → 0",
                        "document event 12 → 0", "document event 10 → 0"};
  for (bool raster : {false, true}) {
    fs::remove(RendererLogPath());
    fs::remove(machine_.Map((vrax_install::DriverDirectory() + u"\\fake_driver_ui.log").c_str()));
    DhResult r;
    ASSERT_EQ(Print(true, raster, nullptr, r), DH_OK) << r.what;
    EXPECT_EQ(r.pages, 2u);
    EXPECT_EQ(r.events, events) << (raster ? "raster" : "vector");
    // The library had no device context before the surface existed, one after.
    const Lines ui = UiLog();
    ASSERT_GE(ui.size(), 3u);
    EXPECT_EQ(ui[0], "document-event 1 dc=0");
    EXPECT_EQ(ui[1], "document-event 2 dc=1");
    EXPECT_EQ(ui.back(), "document-event 10 dc=1");
    // The escape reached the renderer with its own surface, before its document started.
    const Lines calls = RendererCalls();
    auto at = [&](const std::string& call) {
      return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto escape = at("DrvEscape escape=122 in=8 out=0 pdev=yes -> 1");
    ASSERT_LT(size_t(escape), calls.size()) << "the renderer got no escape";
    EXPECT_LT(at("DrvEnableSurface"), escape);
    EXPECT_LT(escape, at("DrvStartDoc"));
  }
}

TEST_F(DrawHostEventsTest, AFailedPageAbortsTheDocument) {
  Install("fake_driver_ui");
  DhResult r;
  EXPECT_EQ(Print(true, false, "DrvStartPage", r), DH_PAGE_FAILED);
  EXPECT_EQ(r.events, (Lines{"document event 1 → 1", "document event 2 → 1",
                             "escape 122 (8 bytes) → 1", "document event 5 → 1",
                             "document event 13 → 1", "document event 6 → 1",
                             "document event 9 → 0", "document event 10 → 0"}));
}

// Without the option the library is never loaded; a library without the event entry gives
// no events but prints.
TEST_F(DrawHostEventsTest, NoEventsWithoutTheOptionOrTheEntry) {
  Install("fake_driver_ui");
  DhResult r;
  ASSERT_EQ(Print(false, false, nullptr, r), DH_OK) << r.what;
  EXPECT_TRUE(r.events.empty());
  EXPECT_TRUE(UiLog().empty());
  Install("fake_module");
  ASSERT_EQ(Print(true, false, nullptr, r), DH_OK) << r.what;
  EXPECT_EQ(r.events, Lines{"no document events"});
  EXPECT_EQ(r.pages, 2u);
}

// The sample driver's own libraries: its user-interface library answers the events a driver
// handles and sends its job strings at the start of the document, which its renderer takes.
TEST_F(DrawHostEventsTest, SampleDriverTakesItsJobStringsAtTheStartOfTheDocument) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Sample"));
  DhOptions options;
  options.documentEvents = true;
  DhResult r;
  ASSERT_EQ(DhPrint(u"Sample", &TestPage, nullptr, options, r), DH_OK) << r.what;
  EXPECT_EQ(r.events, (Lines{"document event 1 → 1", "document event 2 → 1",
                             "escape 122 (2104 bytes) → 1", "document event 5 → 1",
                             "document event 13 → 1", "document event 6 → 1",
                             "document event 7 → 0", "document event 6 → 1",
                             "document event 7 → 0", "document event 8 → 0",
                             "document event 12 → 0", "document event 10 → 0"}));
}

}  // namespace
