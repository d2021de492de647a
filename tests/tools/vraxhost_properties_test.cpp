// vraxhost printer properties: the sheet opened with no screen writes its pages as PNGs a
// person can look at; --page picks one, --set changes a control as a user would (what the page
// shows changes with it), --apply presses OK and prints the device mode as printer devmode
// prints it. The host's own test page (--test-page) checks the host; the driver's own pages
// of the sample printer follow at the end.
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_machine.h"
#include "tests/tools/host_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;
namespace fs = std::filesystem;

const char kPrinter[] = "NORVANE Sample";

// A PNG's pixels (with its size in front), or empty when Cairo cannot load it.
std::vector<uint32_t> Pixels(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint32_t> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    out.push_back(static_cast<uint32_t>(w));
    out.push_back(static_cast<uint32_t>(h));
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      out.insert(out.end(), row, row + w);
    }
  }
  cairo_surface_destroy(s);
  return out;
}

// The PNG files of a folder, by name.
std::vector<std::string> PngNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PropertiesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    MachineWithPrinter(kPrinter);
  }
  // Runs the command on the printer with the given options, into DIR `png`, on the host's
  // test page.
  HostRun Properties(const std::string& options, const std::string& png) {
    return DriverPages("--test-page " + options, png);
  }
  // The same on the driver's own pages.
  HostRun DriverPages(const std::string& options, const std::string& png) {
    return Host(M() + "printer properties '" + std::string(kPrinter) + "' " + options +
                " --png '" + dir_ + "/" + png + "'");
  }
  std::string Png(const std::string& png, int page) const {
    return dir_ + "/" + png + "/page-" + std::to_string(page) + ".png";
  }
  // Installs the finisher as a user does: its row of the device sheet's options list clicked,
  // then OK. True when the printer's settings hold it.
  bool InstallFinisher() {
    HostRun r = DriverPages("--page 1 --set 2164=#0 --apply", "options");
    EXPECT_EQ(r.status, 0) << r.out;
    HostRun show = Host(M() + "printer show '" + std::string(kPrinter) + "'");
    std::istringstream in(show.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string name, eq, value;
      if (words >> name >> eq >> value && name == "vdmOutputOption2TypeFinMF" && eq == "=")
        return value == "1";
    }
    return false;
  }
};

TEST_F(PropertiesTest, WritesEveryPageOfTheSheetAsPng) {
  for (const char* options : {"", "--document"}) {
    SCOPED_TRACE(options);
    const std::string png = *options ? "document" : "device";
    HostRun r = Properties(options, png);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("test page controls:"), std::string::npos) << r.out;
    EXPECT_EQ(PngNames(dir_ + "/" + png), (std::vector<std::string>{"page-1.png", "page-2.png"}));
    for (int page : {1, 2}) {
      EXPECT_NE(r.out.find("wrote " + Png(png, page)), std::string::npos) << r.out;
      std::vector<uint32_t> pixels = Pixels(Png(png, page));
      ASSERT_GT(pixels.size(), 2u) << "Cairo cannot load page " << page;
      // A sheet a person can look at: bigger than a button, and not one colour.
      EXPECT_GT(pixels[0], 200u);
      EXPECT_GT(pixels[1], 150u);
      EXPECT_NE(std::count(pixels.begin() + 2, pixels.end(), pixels[2]),
                static_cast<std::ptrdiff_t>(pixels.size() - 2));
    }
    // The pages show different things.
    EXPECT_NE(Pixels(Png(png, 1)), Pixels(Png(png, 2)));
    // Without --apply the sheet is cancelled: no device mode printed.
    EXPECT_EQ(r.out.find(" = "), std::string::npos) << r.out;
  }
}

TEST_F(PropertiesTest, PageNWritesThatPageOnly) {
  HostRun all = Properties("", "all");
  ASSERT_EQ(all.status, 0) << all.out;
  HostRun two = Properties("--page 2", "two");
  ASSERT_EQ(two.status, 0) << two.out;
  EXPECT_EQ(PngNames(dir_ + "/two"), std::vector<std::string>{"page-2.png"});
  EXPECT_EQ(Pixels(Png("two", 2)), Pixels(Png("all", 2)));

  HostRun beyond = Properties("--page 3", "beyond");
  EXPECT_EQ(beyond.status, 1) << beyond.out;
  EXPECT_NE(beyond.out.find("the sheet has 2 pages"), std::string::npos) << beyond.out;
  EXPECT_TRUE(PngNames(dir_ + "/beyond").empty());
}

struct SetCase {
  int page;
  const char* set;
  const char* same_as;  // another --set that must show the same page; null: none
};

// Each control of the test page takes its value as a user's change and shows it; a value given
// by name or by index picks the same item, and a value the control already holds changes
// nothing.
TEST_F(PropertiesTest, SetChangesTheRenderedControl) {
  HostRun base = Properties("", "base");
  ASSERT_EQ(base.status, 0) << base.out;
  const std::vector<uint32_t> before = Pixels(Png("base", 1));
  ASSERT_FALSE(before.empty());
  const SetCase cases[] = {
      {1, "101=Other words", nullptr},
      {1, "102=1", nullptr},
      {1, "103=Thick", "103=#2"},
      {1, "103=recycled", "103=#1"},
      {1, "104=9", nullptr},
      {1, "104=0", nullptr},
      {2, "105=Tray 2", "105=#2"},
      {2, "106=7", nullptr},
      {2, "107=12", nullptr},
  };
  int n = 0;
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.set);
    const std::string png = "set" + std::to_string(n++);
    const std::string page = "--page " + std::to_string(c.page);
    HostRun r = Properties(page + " --set '" + c.set + "'", png);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint32_t> after = Pixels(Png(png, c.page));
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after, Pixels(Png("base", c.page)));
    if (c.same_as) {
      HostRun other = Properties(page + " --set '" + c.same_as + "'", png + "b");
      ASSERT_EQ(other.status, 0) << other.out;
      EXPECT_EQ(Pixels(Png(png + "b", c.page)), after);
    }
  }
  // Without --page a control is set on the page that holds it.
  HostRun any = Properties("--set 105=#1", "any");
  ASSERT_EQ(any.status, 0) << any.out;
  EXPECT_EQ(Pixels(Png("any", 1)), before);
  EXPECT_NE(Pixels(Png("any", 2)), Pixels(Png("base", 2)));
  // Two changes on one page both show, and differ from each one alone.
  HostRun both = Properties("--page 1 --set 102=1 --set 104=9", "both");
  ASSERT_EQ(both.status, 0) << both.out;
  EXPECT_NE(Pixels(Png("both", 1)), Pixels(Png("set1", 1)));
  EXPECT_NE(Pixels(Png("both", 1)), Pixels(Png("set4", 1)));
  // A check box set to the state it has is not clicked.
  HostRun same = Properties("--page 1 --set 102=0", "same");
  ASSERT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(Pixels(Png("same", 1)), before);
}

struct FailCase {
  const char* name;
  std::string options;
  int status;
  const char* says;
};

TEST_F(PropertiesTest, BadRequestsFailWithTheirExitCode) {
  const FailCase cases[] = {
      {"no '='", "--set 101", 2, "CONTROL=VALUE"},
      {"id not a number", "--set abc=1", 2, "CONTROL=VALUE"},
      {"id zero", "--set 0=1", 2, "CONTROL=VALUE"},
      {"page zero", "--page 0", 2, "--page"},
      {"unknown option", "--fly", 2, "unexpected '--fly'"},
      {"no such control", "--set 999=1", 1, "no control 999"},
      {"no such item", "--set 103=Glossy", 1, "no such item"},
      {"index beyond the items", "--set 103=#3", 1, "no such item"},
      {"beyond the trackbar", "--set 104=11", 1, "range"},
      {"trackbar not a number", "--set 104=dark", 1, "range"},
      {"check box takes 0 or 1", "--set 102=2", 1, "0 or 1"},
      {"a label holds no value", "--page 2 --set 201=x", 1, "holds no value"},
      {"control on another page", "--page 1 --set 105=#1", 1, "no control 105"},
      {"no such list item", "--page 2 --set '105=Tray 9'", 1, "no such item"},
      {"beyond the up-down", "--page 2 --set 107=100", 1, "range"},
      {"a bad set is not applied", "--apply --set 104=99", 1, "range"},
  };
  int n = 0;
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun r = Properties(c.options, "f" + std::to_string(n++));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // A refused request ends with Cancel: nothing is printed as applied.
    EXPECT_EQ(r.out.find(" = "), std::string::npos) << r.out;
  }
  HostRun no_png = Host(M() + "printer properties '" + std::string(kPrinter) + "'");
  EXPECT_EQ(no_png.status, 2) << no_png.out;
  EXPECT_NE(no_png.out.find("needs --png DIR"), std::string::npos) << no_png.out;
  HostRun no_name = Host(M() + "printer properties --png '" + dir_ + "/x'");
  EXPECT_EQ(no_name.status, 2) << no_name.out;
  HostRun unknown = Host(M() + "printer properties 'No Such Printer' --png '" + dir_ + "/u'");
  EXPECT_EQ(unknown.status, 1) << unknown.out;
  EXPECT_NE(unknown.out.find("no such printer"), std::string::npos) << unknown.out;
  EXPECT_TRUE(PngNames(dir_ + "/u").empty());
}

// --apply presses OK and prints the resulting device mode line by line as printer devmode
// prints it; the host's test page changes nothing of the driver's, so it is the printer's.
TEST_F(PropertiesTest, ApplyPrintsTheDeviceModeAsPrinterDevmodeDoes) {
  HostRun devmode = Host(M() + "printer devmode '" + std::string(kPrinter) + "'");
  ASSERT_EQ(devmode.status, 0) << devmode.out;
  std::vector<std::string> lines;
  std::istringstream in(devmode.out);
  for (std::string line; std::getline(in, line);)
    if (line.find(" = ") != std::string::npos) lines.push_back(line);
  ASSERT_GT(lines.size(), 3u) << devmode.out;
  for (const char* options : {"--apply --set 102=1", "--document --apply --set 104=2"}) {
    SCOPED_TRACE(options);
    HostRun r = Properties(options, "apply");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("wrote " + Png("apply", 2)), std::string::npos) << r.out;
    for (const std::string& line : lines)
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  }
}

// ---- The driver's pages ----

constexpr int kDocumentPages = 8;
constexpr int kFinishingPage = 4;  // 1004, the fourth page of the document sheet

// The value printed for a device-mode field, or "" when the run printed none.
std::string Field(const std::string& out, const std::string& name) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
  }
  return "";
}

// The message boxes a run listed, in order.
std::vector<std::string> Boxes(const std::string& out) {
  std::vector<std::string> boxes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("message box ", 0) == 0) boxes.push_back(line);
  return boxes;
}

TEST_F(PropertiesTest, DocumentSheetRendersTheDriversPages) {
  HostRun r = DriverPages("--document", "doc");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("test page"), std::string::npos) << r.out;
  std::vector<std::string> want;
  for (int n = 1; n <= kDocumentPages; ++n) want.push_back("page-" + std::to_string(n) + ".png");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(PngNames(dir_ + "/doc"), want);
  for (int n = 2; n <= kDocumentPages; ++n)
    EXPECT_NE(Pixels(Png("doc", n)), Pixels(Png("doc", 1))) << "page " << n;
  EXPECT_TRUE(Boxes(r.out).empty()) << r.out;
}

constexpr int kLayoutPage = 3;  // 1003, with the stamp on/off box 2088 and the preview 2039
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The sample's default stamp: grey text at half density, laid over the page (ANDed), so it
// is this grey where the thumbnail's page is white.
constexpr uint32_t kStampGrey = 0xFF808080;

// Turning the stamp on draws it over the page thumbnail of the layout page's preview: the
// pixels it turns from white to the stamp's grey all lie on one portrait thumbnail (50 x 69),
// and the preview already showed that page (not a blank box) with the stamp off.
TEST_F(PropertiesTest, LayoutPreviewDrawsTheStampOverThePageThumbnail) {
  const std::string page = "--document --page " + std::to_string(kLayoutPage);
  HostRun off = DriverPages(page, "off");
  ASSERT_EQ(off.status, 0) << off.out;
  HostRun on = DriverPages(page + " --set 2088=1", "on");
  ASSERT_EQ(on.status, 0) << on.out;
  const std::vector<uint32_t> before = Pixels(Png("off", kLayoutPage));
  const std::vector<uint32_t> after = Pixels(Png("on", kLayoutPage));
  ASSERT_GT(before.size(), 2u);
  ASSERT_EQ(before.size(), after.size());
  ASSERT_EQ(before[0], after[0]);
  const int width = static_cast<int>(before[0]);
  auto at = [width](const std::vector<uint32_t>& p, int x, int y) {
    return p[2 + static_cast<size_t>(y) * width + x];
  };
  int stamped = 0, left = width, right = -1, top = 1 << 30, bottom = -1;
  for (size_t i = 2; i < before.size(); ++i) {
    if (before[i] != kWhite || after[i] != kStampGrey) continue;
    const int x = static_cast<int>((i - 2) % width), y = static_cast<int>((i - 2) / width);
    ++stamped;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  ASSERT_GE(stamped, 20) << "no stamp drawn in the preview";
  EXPECT_LE(right - left + 1, 50);
  EXPECT_LE(bottom - top + 1, 69);
  // The thumbnail under the stamp: the page's own lines, not a uniformly white box.
  int page_ink = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) page_ink += at(before, x, y) != kWhite;
  EXPECT_GT(page_ink, 0) << "the preview shows no page thumbnail";
}

// OK on the driver's own sheet hands the device mode back: the applied page marks the sheet
// applied, so its end does not read as a cancel.
TEST_F(PropertiesTest, OkOnTheDriversSheetHandsTheDeviceModeBack) {
  for (const char* options : {"--document --apply", "--document --page 4 --apply"}) {
    SCOPED_TRACE(options);
    HostRun r = DriverPages(options, "ok");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("did not end with OK"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" = "), std::string::npos) << r.out;
  }
}

// A staple type other than none, with the finisher installed: its Transact sorts the sets and
// names the finishing page, which is the page the choice is made on, so the sheet stays as it
// is (no dialog over it, no box); the page then shows collate greyed by its Judge.
TEST_F(PropertiesTest, StapleChoiceShowsTheFinishingPagesChanges) {
  ASSERT_TRUE(InstallFinisher());
  const std::string page = "--document --page " + std::to_string(kFinishingPage);
  HostRun base = DriverPages(page, "base");
  ASSERT_EQ(base.status, 0) << base.out;
  HostRun staple = DriverPages(page + " --set 2100=#1 --apply", "staple");
  ASSERT_EQ(staple.status, 0) << staple.out;
  EXPECT_NE(Pixels(Png("staple", kFinishingPage)), Pixels(Png("base", kFinishingPage)));
  EXPECT_TRUE(Boxes(staple.out).empty()) << staple.out;
  EXPECT_EQ(staple.out.find("sub-dialog"), std::string::npos) << staple.out;
  EXPECT_EQ(Field(staple.out, "vdmStapleType"), "1") << staple.out;
  EXPECT_EQ(Field(staple.out, "vdmSortType"), "1") << staple.out;
  // Collate cannot be changed while stapling.
  HostRun collate = DriverPages(page + " --set 2100=#1 --set 2106=0", "collate");
  EXPECT_EQ(collate.status, 1) << collate.out;
  EXPECT_NE(collate.out.find("--set 2106=0: the control is disabled"), std::string::npos)
      << collate.out;
}

// The sheet's buttons along the bottom: the click the page later refused still enabled Apply
// (the item had changed when the page told the sheet), so the page is compared above them.
constexpr uint32_t kButtonStripRows = 45;
std::vector<uint32_t> AboveTheButtons(std::vector<uint32_t> pixels) {
  if (pixels.size() < 2 || pixels[1] <= kButtonStripRows) return pixels;
  pixels[1] -= kButtonStripRows;
  pixels.resize(2 + static_cast<size_t>(pixels[0]) * pixels[1]);
  return pixels;
}

// The finishing page's preset name edit: a refused change puts the focus there.
constexpr int kFinishingPresetName = 2390;

// The heights of the bands of rows in which two renders of one size differ, top down.
std::vector<uint32_t> DifferingBands(const std::vector<uint32_t>& a,
                                     const std::vector<uint32_t>& b) {
  std::vector<uint32_t> bands;
  if (a.size() < 2 || a.size() != b.size() || a[0] != b[0] || a[0] == 0) return bands;
  const uint32_t width = a[0];
  const auto rows = static_cast<uint32_t>((a.size() - 2) / width);
  bool in_band = false;
  for (uint32_t y = 0; y < rows; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(2 + size_t(y) * width);
    const bool differs = !std::equal(a.begin() + row, a.begin() + row + width, b.begin() + row);
    if (differs && !in_band) bands.push_back(0);
    if (differs) ++bands.back();
    in_band = differs;
  }
  return bands;
}

// Punching without the punch unit: the Alert is answered and both functions go off; the click
// is not repeated over the refusal, and the page shows what it showed before, with the focus
// in its preset name edit. The page it is compared with got the focus there too; the answer's
// turning staple and punch off leaves no preset chosen, so only the two places that name the
// chosen preset (the preset combo and the name edit) may differ, each one edit's height.
TEST_F(PropertiesTest, PunchAlertIsAnsweredAndRefusesTheChange) {
  const std::string page = "--document --page " + std::to_string(kFinishingPage);
  HostRun base =
      DriverPages(page + " --set " + std::to_string(kFinishingPresetName) + "=", "base");
  ASSERT_EQ(base.status, 0) << base.out;
  HostRun punch = DriverPages(page + " --answer 1 --set 2101=1", "punch");
  EXPECT_EQ(punch.status, 1) << punch.out;
  EXPECT_NE(punch.out.find("--set 2101=1: the page kept its state"), std::string::npos)
      << punch.out;
  const std::vector<std::string> boxes = Boxes(punch.out);
  ASSERT_EQ(boxes.size(), 1u) << punch.out;
  EXPECT_NE(boxes[0].find(": Staple and punch have been turned off. -> 1"), std::string::npos)
      << boxes[0];
  const std::vector<uint32_t> shown = AboveTheButtons(Pixels(Png("punch", kFinishingPage)));
  ASSERT_GT(shown.size(), 2u);
  const std::vector<uint32_t> before = AboveTheButtons(Pixels(Png("base", kFinishingPage)));
  ASSERT_EQ(shown.size(), before.size());
  const std::vector<uint32_t> bands = DifferingBands(shown, before);
  EXPECT_LE(bands.size(), 2u) << "more than the preset's name changed";
  for (uint32_t height : bands) EXPECT_LE(height, 24u) << "more than the preset's name changed";
}

// Changes made on the document sheet's pages as a user makes them reach the device mode the
// sheet hands back; Cancel hands nothing back.
TEST_F(PropertiesTest, DocumentPagesChangeTheResultDeviceMode) {
  HostRun before = Host(M() + "printer devmode '" + std::string(kPrinter) + "'");
  ASSERT_EQ(before.status, 0) << before.out;
  ASSERT_EQ(Field(before.out, "dmPaperSize"), "9") << before.out;  // A4
  struct Case {
    const char* set;
    const char* paper;
  };
  const Case kCases[] = {{"2017=Letter", "1"}, {"2017=A5", "11"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    HostRun r = DriverPages(std::string("--document --page 1 --set ") + c.set + " --apply", "paper");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Field(r.out, "dmPaperSize"), c.paper) << r.out;
    EXPECT_NE(Field(r.out, "dmFields"), "") << r.out;
  }
  HostRun cancelled = DriverPages("--document --page 1 --set 2017=Letter", "cancel");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  EXPECT_EQ(Field(cancelled.out, "dmPaperSize"), "") << cancelled.out;
  // A document's sheet leaves the printer's own settings as they were.
  HostRun after = Host(M() + "printer devmode '" + std::string(kPrinter) + "'");
  EXPECT_EQ(Field(after.out, "dmPaperSize"), "9") << after.out;
}

// The copies spin beside its edit is a scroll bar: --set moves it as a user drags its thumb,
// the page stores the number, and a number outside the spin's range is refused.
TEST_F(PropertiesTest, SpinIsSetAsItsThumbIsDragged) {
  struct Case {
    const char* set;
    int status;
    const char* copies;  // dmCopies printed, "" when nothing is applied
    const char* says;    // in the output, or ""
  };
  const Case kCases[] = {
      {"2030=3", 0, "3", ""},
      {"2030=1", 0, "1", ""},
      {"2030=0", 1, "", "not a number in the scroll bar's range"},
      {"2030=100000", 1, "", "not a number in the scroll bar's range"},
      {"2030=many", 1, "", "not a number in the scroll bar's range"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    HostRun r = DriverPages(std::string("--document --page 1 --set ") + c.set + " --apply", "spin");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(Field(r.out, "dmCopies"), c.copies) << r.out;
    if (*c.says) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
  }
}

// Duplex on asks its Yes/No question: the click is undone before the answer's action runs,
// and a Yes turns duplex on through the answer itself; a No leaves it off.
TEST_F(PropertiesTest, DocumentDuplexAndPaperThroughThePages) {
  HostRun r = DriverPages("--document --answer 6 --set 2017=Letter --set 2086=1 --apply", "both");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Field(r.out, "dmPaperSize"), "1") << r.out;
  // The sample's default binding (the left side, a long edge of a portrait page) reports
  // DMDUP_VERTICAL.
  EXPECT_EQ(Field(r.out, "dmDuplex"), "2") << r.out;
  const std::vector<std::string> asked = Boxes(r.out);
  ASSERT_EQ(asked.size(), 1u) << r.out;
  EXPECT_NE(asked[0].find("-> 6"), std::string::npos) << asked[0];

  // No: the box stays clear, and the page refuses the click.
  HostRun no = DriverPages("--document --answer 7 --set 2086=1", "no");
  EXPECT_EQ(no.status, 1) << no.out;
  EXPECT_NE(no.out.find("--set 2086=1: the page kept its state"), std::string::npos) << no.out;
  const std::vector<std::string> refused = Boxes(no.out);
  ASSERT_EQ(refused.size(), 1u) << no.out;
  EXPECT_NE(refused[0].find("-> 7"), std::string::npos) << refused[0];
}

// OK on the printer's own sheet stores what its pages changed in the printer, where the
// printer's next use finds it; Cancel stores nothing.
TEST_F(PropertiesTest, PrinterSheetApplyChangesThePrintersSettings) {
  auto memory = [&] {
    HostRun show = Host(M() + "printer show '" + std::string(kPrinter) + "'");
    EXPECT_EQ(show.status, 0) << show.out;
    std::istringstream in(show.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string name, eq, value;
      if (words >> name >> eq >> value && name == "vdmPrinterMemory" && eq == "=") return value;
    }
    return std::string();
  };
  ASSERT_EQ(memory(), "128");
  HostRun cancelled = DriverPages("--page 1 --set 2617=#2", "cancel");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  EXPECT_EQ(memory(), "128");
  HostRun applied = DriverPages("--page 1 --set 2617=#2 --apply", "apply");
  ASSERT_EQ(applied.status, 0) << applied.out;
  EXPECT_EQ(memory(), "256");
  // A later document's sheet starts from the printer's new settings.
  HostRun document = DriverPages("--document --page 1 --apply", "doc");
  ASSERT_EQ(document.status, 0) << document.out;
  EXPECT_EQ(memory(), "256");
}

// A set reaches a page only after it has settled (it is enabled once its start-up is done),
// and what is typed on Quick Setup is what OK hands back: no preset is applied behind it.
TEST_F(PropertiesTest, SetsReachSettledPagesAndSurviveOk) {
  struct Case {
    const char* options;
    const char* field;
    const char* value;
  };
  // A copy count the rules saw leaves no preset chosen (-1), on either page that shows it.
  const Case kCases[] = {
      {"--document --page 1 --set 2020=150 --apply", "vdmScaleH", "150"},
      {"--document --page 2 --set 2059=4 --apply", "dmCopies", "4"},
      {"--document --page 2 --set 2059=4 --apply", "vdmPresetNo", "-1"},
      {"--document --page 1 --set 2029=4 --apply", "vdmPresetNo", "-1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    HostRun r = DriverPages(c.options, "settled");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Field(r.out, c.field), c.value) << r.out;
  }
}

// The "name = value" lines of a run's device mode.
std::vector<std::string> DevmodeLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find(" = ") != std::string::npos) lines.push_back(line);
  return lines;
}

// The print options that hand over the fields in which one device mode differs from another,
// as an application hands over what the sheet gave it (a text field cannot be given this way).
std::string Overrides(const std::string& plain, const std::string& changed) {
  const std::vector<std::string> before = DevmodeLines(plain);
  std::string options;
  for (const std::string& line : DevmodeLines(changed)) {
    if (std::find(before.begin(), before.end(), line) != before.end()) continue;
    const size_t eq = line.find(" = ");
    const std::string value = line.substr(eq + 3);
    if (value.empty() || value[0] == '"') continue;
    options += " -O " + line.substr(0, eq) + "=" + value;
  }
  return options;
}

// The PJL SET lines of a job's header: the values of each key.
std::map<std::string, std::vector<std::string>> JobHeader(const std::string& path) {
  const std::vector<uint8_t> bytes = vrax_test::TestMachine::ReadBytes(path);
  std::map<std::string, std::vector<std::string>> header;
  JdResult decoded;
  EXPECT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
  for (const JdRecord& record : decoded.records) {
    if (record.type != kJdRecJobHeader) continue;
    for (const JdTextLine& line :
         JdSplitTextLines(bytes.data() + record.offset + kJdRecordHeaderSize, record.length))
      if (line.pjl && line.command == "SET") header[line.key].push_back(line.value);
  }
  return header;
}

class SheetToJobTest : public PropertiesTest {
 protected:
  // The header of the test page printed with the options.
  std::map<std::string, std::vector<std::string>> Print(const std::string& options) {
    const std::string job = dir_ + "/job.vrx";
    HostRun r = Host(M() + "print '" + std::string(kPrinter) + "' --test-page" + options +
                     " -o '" + job + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    return JobHeader(job);
  }
};

// A setting made on the document sheet as a user makes it reaches the device mode the sheet
// hands back and, handed to a print as an application hands it over, the job's header: each
// header line is the one the setting asks for, where the plain job has another.
TEST_F(SheetToJobTest, EachSettingReachesTheDeviceModeAndTheJobHeader) {
  struct Case {
    const char* setting;
    bool finisher;     // needs the finisher installed
    int page;          // of the document sheet
    const char* sets;  // what the user does on the page
    std::vector<std::pair<const char*, const char*>> fields;  // of the device mode
    std::vector<std::pair<const char*, const char*>> header;  // PJL SET key, value
  };
  const Case kCases[] = {
      {"paper size", false, 1, "--set 2017=A3", {{"dmPaperSize", "8"}}, {{"PAPER", "A3"}}},
      {"paper source", false, 1, "--set '2007=Tray 2'", {{"dmDefaultSource", "3"}},
       {{"MEDIASOURCE", "TRAY2"}}},
      {"media type", false, 1, "--set '2009=Thick 1'", {{"vdmMediaType", "259"}},
       {{"MEDIATYPE", "THICK1"}}},
      {"monochrome", false, 1, "--set '2013=Black and White'", {{"dmColor", "1"}},
       {{"RENDERMODE", "GRAYSCALE"}}},
      {"fine quality", false, 7, "--set 2126=1",
       {{"dmPrintQuality", "1200"}, {"dmYResolution", "1200"}, {"vdmDstResolutionW", "1200"}},
       {{"RESOLUTION", "1200"}}},
      {"duplex", false, 3, "--answer 6 --set 2086=1",
       {{"dmDuplex", "2"}, {"vdmFuncSelectDuplex", "1"}},
       {{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}}},
      {"2 pages per sheet", false, 3, "--set 2082=1 --set 2085=#1",
       {{"vdmFuncSelectNup", "1"}, {"vdmNUPType", "1"}}, {{"NUP", "2"}}},
      {"copies", false, 1, "--set 2029=3", {{"dmCopies", "3"}}, {{"COPIES", "3"}}},
      {"horizontal scale", false, 1, "--set 2020=150", {{"vdmScaleH", "150"}},
       {{"PAPERSCALEW", "150"}, {"PAPERSCALEH", "100"}}},
      {"vertical scale", false, 1, "--set 2415=80", {{"vdmScaleV", "80"}},
       {{"PAPERSCALEW", "100"}, {"PAPERSCALEH", "80"}}},
      {"output tray", true, 1, "--set '2011=Finmf Upper'", {{"vdmOutputTrayID", "22"}},
       {{"OUTBIN", "FINISHERUPPER"}}},
      {"staple", true, 4, "--set 2100=#1", {{"vdmStapleType", "1"}, {"vdmSortType", "1"}},
       {{"STAPLE", "LEFTTOP"}}},
  };
  for (bool finisher : {false, true}) {
    if (finisher) {
      ASSERT_TRUE(InstallFinisher());
    }
    HostRun plain = DriverPages("--document --apply", "plain");
    ASSERT_EQ(plain.status, 0) << plain.out;
    auto plain_header = Print("");
    for (const Case& c : kCases) {
      if (c.finisher != finisher) continue;
      SCOPED_TRACE(c.setting);
      HostRun r = DriverPages("--document --page " + std::to_string(c.page) + " " + c.sets +
                                  " --apply",
                              "set");
      ASSERT_EQ(r.status, 0) << r.out;
      for (const auto& [field, value] : c.fields) EXPECT_EQ(Field(r.out, field), value) << field;
      const std::string overrides = Overrides(plain.out, r.out);
      auto header = Print(overrides);
      for (const auto& [key, value] : c.header) {
        EXPECT_EQ(header[key], std::vector<std::string>{value}) << key << " after" << overrides;
        EXPECT_NE(plain_header[key], std::vector<std::string>{value}) << key;
      }
    }
  }
}

// Pages per sheet turned off again keeps the type the list shows, but the job is printed one
// up: the type goes to the printer only while the function is on.
TEST_F(SheetToJobTest, PagesPerSheetTurnedOffPrintsOneUp) {
  HostRun plain = DriverPages("--document --apply", "plain");
  ASSERT_EQ(plain.status, 0) << plain.out;
  HostRun r = DriverPages("--document --page 3 --set 2082=1 --set 2085=#1 --set 2082=0 --apply",
                          "off");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Field(r.out, "vdmNUPType"), "1") << r.out;
  EXPECT_EQ(Field(r.out, "vdmFuncSelectNup"), "") << r.out;  // 0 is not printed
  auto header = Print(Overrides(plain.out, r.out));
  EXPECT_EQ(header["NUP"], std::vector<std::string>{"1"});
}

TEST_F(PropertiesTest, AnswerTakesAMessageBoxAnswer) {
  for (const char* bad : {"0", "12", "yes"}) {
    SCOPED_TRACE(bad);
    HostRun r = Properties(std::string("--answer ") + bad, "bad");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--answer takes a message-box answer"), std::string::npos) << r.out;
  }
}

}  // namespace

// A pressed button that opens a dialog over the sheet: the host answers it as soon as its loop
// waits (Cancel unless --sub-dialog ok), so the run ends instead of waiting on it. Change
// settings (page 1 control 2003) opens the preset sheet; OK on it goes on to the save dialog.
TEST_F(PropertiesTest, SubDialogsAPageOpensAreAnswered) {
  struct Case {
    const char* options;
    std::vector<std::string> answered;
  };
  const Case kCases[] = {
      {"", {"sub-dialog \"NORVANE Sample\": Cancel"}},
      {"--sub-dialog cancel", {"sub-dialog \"NORVANE Sample\": Cancel"}},
      {"--sub-dialog ok",
       {"sub-dialog \"NORVANE Sample\": OK", "sub-dialog \"Save Preset\": OK"}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    const std::string png = "sub" + std::to_string(n++);
    HostRun r = DriverPages(std::string("--document --page 1 --set 2003=1 ") + c.options, png);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("sub-dialog ", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, c.answered) << r.out;
    EXPECT_EQ(r.out.find("stayed open"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("did not close"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote " + Png(png, 1)), std::string::npos) << r.out;
  }
  // --apply still ends the outer sheet with OK after the dialog was answered.
  HostRun applied = DriverPages("--document --page 1 --set 2003=1 --apply", "subapply");
  ASSERT_EQ(applied.status, 0) << applied.out;
  EXPECT_NE(applied.out.find(" = "), std::string::npos) << applied.out;
}

// What the sub-dialog option and a push button take.
TEST_F(PropertiesTest, SubDialogOptionAndPushButtonRefuseOtherValues) {
  const FailCase cases[] = {
      {"answer neither ok nor cancel", "--sub-dialog yes", 2, "--sub-dialog takes ok or cancel"},
      {"answers are lower case", "--sub-dialog OK", 2, "not 'OK'"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun r = Properties(c.options, "o");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  HostRun pushed = DriverPages("--document --page 1 --set 2003=x", "x");
  EXPECT_EQ(pushed.status, 1) << pushed.out;
  EXPECT_NE(pushed.out.find("a push button holds no value"), std::string::npos) << pushed.out;
  EXPECT_EQ(pushed.out.find("sub-dialog \""), std::string::npos) << pushed.out;
}

// Every "..." button of the document sheet opens its dialog through the sample model's rules:
// pressed one after another as a user would, each dialog is answered and listed by its caption.
TEST_F(PropertiesTest, EveryEllipsisButtonOpensItsDialog) {
  struct Button {
    int id;
    const char* caption;
  };
  const Button kButtons[] = {
      {2002, "Edit Presets"},       {2033, "Print Type Details"},
      {3016, "Colour Mode"},        {2042, "Print Type Details"},
      {2076, "Custom Paper Size"},  {3017, "Scale"},
      {2072, "Front Cover"},        {2074, "Slip Sheets"},
      {3202, "Extensions"},         {2104, "Margins, Header and Footer"},
      {2929, "Copy Protection"},    {2814, "Front Cover"},
      {2725, "Back Cover"},         {2869, "Reverse Cover"},
      {2727, "Chapters"},           {2808, "Slip Sheets"},
      {2113, "Print Type Details"}, {2137, "Print Quality Settings"},
      {3009, "Limitations"},        {2835, "Orientation"},
      {2157, "Unit"},               {2158, "Printer Command"},
      {2161, "About"},
  };
  std::string sets;
  for (const Button& b : kButtons) sets += " --set " + std::to_string(b.id) + "=1";
  HostRun r = DriverPages("--document" + sets, "ellipsis");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> answered;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("sub-dialog ", 0) == 0) answered.push_back(line);
  std::vector<std::string> expected;
  for (const Button& b : kButtons)
    expected.push_back(std::string("sub-dialog \"") + b.caption + "\": Cancel");
  EXPECT_EQ(answered, expected) << r.out;
}
