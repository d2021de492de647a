// vraxhost print: the test page or a file printed as an application prints, with the device
// mode a print dialog hands over; the job left in the spooler's store and on the printer's port,
// copied with -o and decoded to PNG with --png. Bad input gets a message and an exit code.
#include <cairo.h>

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/test_machine.h"
#include "tests/tools/host_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using host_test::fs::exists;
using host_test::Host;
using host_test::HostTest;

std::vector<uint8_t> ReadAll(const std::string& path) {
  return vrax_test::TestMachine::ReadBytes(path);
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

// The duplex, N-up, staple and punch types read their landscape pictures while the page is
// landscape: the choice asked for reaches the job header in both orientations. Staple and
// punch need the finisher, installed as a user installs it (its row on the installable-options
// list; the finisher brings its punch unit).
TEST_F(PrintCommandTest, TwoBlockChoicesHoldInBothOrientations) {
  const auto installed =
      Host(M() + "printer properties P --page 1 --set 2164=#0 --apply --png '" + dir_ + "/opt'");
  ASSERT_EQ(installed.status, 0) << installed.out;
  const struct {
    const char* options;
    const char* header;  // a line of the job's PJL header
  } kCases[] = {
      {"-O dmDuplex=2", "@PJL SET BINDING=LONGEDGE\r\n"},
      {"-O dmDuplex=3", "@PJL SET BINDING=SHORTEDGE\r\n"},
      {"-O vdmFuncSelectNup=1 -O vdmNUPPOSTKind=1 -O vdmNUPType=1", "@PJL SET NUP=2\r\n"},
      // The type kept while pages per sheet is off prints one up.
      {"-O vdmNUPPOSTKind=1 -O vdmNUPType=1", "@PJL SET NUP=1\r\n"},
      {"-O vdmFuncSelectStaple=1 -O vdmStapleType=1", "@PJL SET STAPLE=LEFTTOP\r\n"},
      {"-O vdmFuncSelectStaple=1 -O vdmStapleType=67", "@PJL SET STAPLE=LEFTDUAL\r\n"},
      {"-O vdmFuncSelectPunch=1 -O vdmPunchType=3", "@PJL SET PUNCH=LEFT2\r\n"},
      {"-O vdmFuncSelectPunch=1 -O vdmPunchType=19", "@PJL SET PUNCH=LEFT3\r\n"},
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

// The colour-matching mode names the colour-matching files in the job header: the general
// file and the image file by mode and media, and the file of each object (text, lines, images)
// by mode; modes 0 and 131 name none for the general files.
TEST_F(PrintCommandTest, TheColourMatchingModeNamesItsFilesInTheJobHeader) {
  const char* kKeys[] = {"COLORMATCHFILE", "IMAGEMATCHFILE", "TEXTPROFILE", "LINEPROFILE",
                         "IMAGEPROFILE"};
  const struct {
    const char* options;
    const char* files[5];  // by key; null: no line
  } kCases[] = {
      {"", {"151", "152", "151", "151", "151"}},
      {"-O vdmColorMatchingMode=2", {"152", "152", "152", "152", "152"}},
      {"-O vdmColorMatchingMode=6 -O vdmMediaType=2", {"154", "154", "153", "153", "153"}},
      {"-O vdmColorMatchingMode=128 -O vdmMediaType=2", {"153", "154", "153", "151", "152"}},
      {"-O vdmColorMatchingMode=130", {"151", "152", "153", "151", "152"}},
      {"-O vdmColorMatchingMode=131", {nullptr, nullptr, nullptr, nullptr, "152"}},
      {"-O vdmColorMatchingMode=0", {nullptr, nullptr, nullptr, nullptr, nullptr}},
  };
  const std::string job = dir_ + "/job.vrx";
  const std::string directory = "C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\";
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.options);
    const auto r = Host(M() + "print P --test-page " + k.options + " -o '" + job + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> bytes = ReadAll(job);
    JdResult decoded;
    ASSERT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
    std::map<std::string, std::vector<std::string>> header, elsewhere;
    for (const JdRecord& record : decoded.records) {
      if (record.type != kJdRecJobHeader && record.type != kJdRecPageHeader &&
          record.type != kJdRecPageTrailer)
        continue;
      auto& into = record.type == kJdRecJobHeader ? header : elsewhere;
      for (const JdTextLine& line :
           JdSplitTextLines(bytes.data() + record.offset + kJdRecordHeaderSize, record.length))
        if (line.pjl && line.command == "SET") into[line.key].push_back(line.value);
    }
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(kKeys[i]);
      EXPECT_EQ(elsewhere.count(kKeys[i]), 0u);
      if (k.files[i] == nullptr) {
        EXPECT_EQ(header.count(kKeys[i]), 0u);
        continue;
      }
      const std::vector<std::string> want = {"\"" + directory + "QX99C" + k.files[i] + ".vcm\""};
      EXPECT_EQ(header[kKeys[i]], want);
    }
  }
}

// Prints running at once on one machine share the document name; each must report and copy
// the job its own driver wrote, never another's or one not yet written.
TEST_F(PrintCommandTest, ConcurrentPrintsEachReportAndCopyTheirOwnJob) {
  constexpr int kPrints = 20;
  std::vector<FILE*> runs;
  for (int i = 0; i < kPrints; ++i) {
    const std::string cmd = std::string(VRAX_HOST_EXE) + " " + M() + "print P --test-page -o '" +
                            dir_ + "/job" + std::to_string(i) + ".vrx' 2>&1";
    runs.push_back(popen(cmd.c_str(), "r"));
    ASSERT_NE(runs.back(), nullptr);
  }
  std::set<unsigned long> ids;
  for (int i = 0; i < kPrints; ++i) {
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, runs[i])) > 0) out.append(buf, n);
    const int st = pclose(runs[i]);
    SCOPED_TRACE(out);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    unsigned long id = 0;
    long long size = 0;
    const size_t at = out.find("job ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + at, "job %lu, %lld bytes", &id, &size), 2);
    EXPECT_TRUE(ids.insert(id).second) << "job " << id << " reported twice";
    const size_t stored_at = out.find("stored as ");
    ASSERT_NE(stored_at, std::string::npos);
    const std::string stored = out.substr(stored_at + 10, out.find('\n', stored_at) - stored_at - 10);
    EXPECT_NE(stored.find("/" + std::to_string(id) + ".spl"), std::string::npos) << stored;

    const std::vector<uint8_t> copy = ReadAll(dir_ + "/job" + std::to_string(i) + ".vrx");
    EXPECT_EQ(static_cast<long long>(copy.size()), size);
    EXPECT_EQ(copy, ReadAll(stored));
    JdResult decoded;
    EXPECT_TRUE(JdDecode(copy.data(), copy.size(), &decoded))
        << decoded.error_reason << " at " << decoded.error_offset;
    EXPECT_EQ(decoded.pages, 2);
  }
}

// A line far longer than the page: what lies off the page is not sent (it once put the whole
// megabyte line into the job, 36 bytes a character).
TEST_F(PrintCommandTest, TextOffThePageIsNotSent) {
  std::ofstream(dir_ + "/long.txt") << std::string(1000000, 'x') << "\n";
  const std::string job = dir_ + "/job.vrx";
  const auto r = Host(M() + "print P '" + dir_ + "/long.txt' -o '" + job + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<uint8_t> bytes = ReadAll(job);
  EXPECT_LT(bytes.size(), 200000u);
  JdResult decoded;
  EXPECT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
  EXPECT_EQ(decoded.pages, 1);
}

TEST_F(PrintCommandTest, RasterPrintsAsImages) {
  std::ofstream(dir_ + "/note.txt") << "one line\n";
  const auto r = Host(M() + "print P '" + dir_ + "/note.txt' --raster");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 page(s) printed in raster mode"), std::string::npos) << r.out;
}

// The share of a patch's pixels that take ink, in the darkness of their grey: a solid colour
// gives its own darkness, a halftone of it about the same share of black pixels.
double InkCoverage(const std::string& png, int cx, int cy, int half) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  double ink = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    double sum = 0;
    int n = 0;
    for (int y = std::max(cy - half, 0); y < std::min(cy + half, h); ++y)
      for (int x = std::max(cx - half, 0); x < std::min(cx + half, w); ++x) {
        uint32_t p;
        std::memcpy(&p, data + size_t(y) * stride + size_t(x) * 4, 4);
        const double grey = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) /
                            100.0;
        sum += 1 - grey / 255;
        ++n;
      }
    if (n) ink = sum / n;
  }
  cairo_surface_destroy(s);
  return ink;
}

// The text-bitmap route re-selects fonts on a page (each line alternates face and size) and
// sends a font's glyphs once a page: the decoder keeps them under the font as the printer
// does, so no glyph is referred to before it was sent and the preview draws every line.
TEST_F(PrintCommandTest, TheTextBitmapRouteReselectsFontsAndThePreviewDrawsEveryLine) {
  const std::string job = dir_ + "/job.vrx", png = dir_ + "/preview";
  const auto r = Host(M() + "print P --test-page -O vdmHiddenFunc26=1 -o '" + job + "' --png '" +
                      png + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("not drawn"), std::string::npos) << r.out;
  const std::vector<uint8_t> bytes = ReadAll(job);
  JdResult decoded;
  ASSERT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
  for (const JdNote& n : decoded.notes) ADD_FAILURE() << "decoder note: " << n.text;
  // The job does re-select: more font selects than distinct fonts on page 1, and glyphs go
  // as definitions and strings.
  std::map<std::string, int> selects;
  int defines = 0, strings = 0, pages = 0;
  for (const JdRecord& rec : decoded.records)
    for (const JdCommand& c : rec.commands) {
      if (c.opcode == kJdOpBeginPage) ++pages;
      if (pages != 1) continue;
      if (c.opcode == kJdOpFontSelect || c.opcode == kJdOpDownloadFont) {
        std::string key = c.face;
        for (int i = 0; i < c.field_count; ++i) key += "," + std::to_string(c.fields[i].value);
        ++selects[key];
      }
      defines += c.opcode == kJdOpGlyphDefine;
      strings += c.opcode == kJdOpGlyphString;
    }
  int total = 0;
  for (const auto& [key, n] : selects) total += n;
  EXPECT_GT(total, int(selects.size())) << "no font is selected again";
  EXPECT_GT(defines, 0);
  EXPECT_GE(strings, 61);
}

// A mono raster page halftones the colours the colour page fills solid: the engine asks the
// driver's DrvDitherColor and paints the halftone, so a patch of the green pie takes about the
// ink its grey has, not solid black.
TEST_F(PrintCommandTest, MonoRasterHalftonesWhereColourFillsSolid) {
  const std::string colour = dir_ + "/colour", mono = dir_ + "/mono";
  auto r = Host(M() + "print P --test-page --raster --png '" + colour + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  r = Host(M() + "print P --test-page --raster -O dmColor=1 -O vdmColorProcess=1 --png '" + mono +
           "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("engine: DrvDitherColor 0x00A000 → 2"), std::string::npos) << r.out;
  // Inside the pie: 60 layout units from its centre (640, 200) at 150 degrees, at 4 pixels a
  // unit shrunk by the test page's fit to the A4 printable height (6818 / 6880).
  const double unit = 4 * 6818.0 / 6880;
  const int cx = int((640 - 52) * unit), cy = int((200 - 30) * unit), half = int(15 * unit);
  const double solid = InkCoverage(colour + "/page-2.png", cx, cy, half);
  const double halftone = InkCoverage(mono + "/page-2.png", cx, cy, half);
  ASSERT_GT(solid, 0.5) << "not the green of the pie";
  EXPECT_LT(solid, 0.75);
  EXPECT_NEAR(halftone, solid, 0.1);
}

// The box a page's drawing commands cover, in dots.
struct Extent {
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  int strings = 0;  // device text and glyph strings
  void Add(int64_t x, int64_t y) {
    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  }
};

// The page's command streams: the page-data bodies between page end records, and the stream
// each record's commands read from (a command may run on into the next body).
struct Streams {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<size_t> of_record;
  Streams(const std::vector<uint8_t>& job, const JdResult& decoded) {
    bytes.emplace_back();
    for (const JdRecord& rec : decoded.records) {
      if (rec.type == kJdRecPageEnd) bytes.emplace_back();
      if (rec.type == kJdRecPageData)
        bytes.back().insert(bytes.back().end(), job.begin() + int64_t(rec.offset) + 8,
                            job.begin() + int64_t(rec.offset + 8 + rec.length));
      of_record.push_back(bytes.size() - 1);
    }
  }
};

// Checks every drawing command of each page against the printable area its begin page gives:
// rectangles, path bounds, images, glyph bitmaps, glyph strings glyph by glyph (sizes from the
// definitions sent on the page) and device text from its start to its last advance, a cell
// high. Returns what each page covers.
std::vector<Extent> ExpectInside(const std::vector<uint8_t>& job, const JdResult& decoded) {
  const Streams streams(job, decoded);
  std::vector<Extent> pages;
  int64_t width = 0, height = 0;
  std::string font;            // the select in force: its fields
  int64_t cell = 0, angle = 0;  // of the device font in force
  std::map<std::pair<std::string, int64_t>, std::pair<int64_t, int64_t>> glyphs;  // sizes
  for (size_t ri = 0; ri < decoded.records.size(); ++ri)
    for (const JdCommand& c : decoded.records[ri].commands) {
      const std::vector<uint8_t>& s = streams.bytes[streams.of_record[ri]];
      auto u16 = [&](uint64_t p) {
        return int64_t(s[c.stream_offset + p] | s[c.stream_offset + p + 1] << 8);
      };
      auto i16 = [&](uint64_t p) { return int64_t(int16_t(u16(p))); };
      std::map<std::string, int64_t> f;
      for (int i = 0; i < c.field_count; ++i) f[c.fields[i].name] = c.fields[i].value;
      Extent e;
      switch (c.opcode) {
        case kJdOpBeginPage:
          width = f["width"], height = f["length"];
          pages.emplace_back();
          glyphs.clear();
          continue;
        case kJdOpFontSelect:
        case kJdOpDownloadFont:
          font = c.face;
          for (int i = 0; i < c.field_count; ++i) font += "," + std::to_string(c.fields[i].value);
          cell = f["height"], angle = f["angle"];
          continue;
        case kJdOpGlyphDefine:
          glyphs[{font, f["code"]}] = {f["width"], f["height"]};
          continue;
        case kJdOpRect:
        case kJdOpPathCurves:
        case kJdOpPathLines:
          e.Add(f["left"], f["top"]), e.Add(f["right"], f["bottom"]);
          break;
        case kJdOpImage:
          e.Add(f["x"], f["y"]), e.Add(f["x"] + f["width"], f["y"] + f["height"]);
          break;
        case kJdOpGlyph:
        case kJdOpGlyphOnce:
          e.Add(f["left"], f["top"]), e.Add(f["left"] + f["width"], f["top"] + f["height"]);
          break;
        case kJdOpGlyphString: {
          int64_t x = f["x"], y = f["y"];
          for (int64_t i = 0; i < f["count"]; ++i) {
            x += i16(36 + 6 * i), y += i16(38 + 6 * i);
            const auto g = glyphs.find({font, u16(40 + 6 * i)});
            EXPECT_NE(g, glyphs.end()) << "glyph string of a glyph not defined";
            if (g == glyphs.end()) continue;
            e.Add(x, y), e.Add(x + g->second.first, y + g->second.second);
          }
          break;
        }
        case kJdOpString: {
          // The pen runs along the font's angle (counter-clockwise, y down); the cell lies a
          // cell height to the text's down side.
          const bool per_code = s[c.stream_offset + 2] & kJdStringPerCode;
          int64_t run = 0;
          for (int64_t i = 0; i < u16(32); ++i) run += i16(36 + (per_code ? 2 * i : 0));
          const double a = double(angle) * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
          for (int along : {0, 1})
            for (int down : {0, 1})
              e.Add(std::lround(double(f["x"]) + along * run * ca + down * cell * sa),
                    std::lround(double(f["y"]) - along * run * sa + down * cell * ca));
          break;
        }
        case kJdOpChar:
          e.Add(f["x"], f["y"]);
          break;
        default:
          continue;
      }
      EXPECT_TRUE(e.l >= 0 && e.t >= 0 && e.r <= width && e.b <= height)
          << "page " << pages.size() << ": " << JdOpcodeName(c.opcode) << " (" << e.l << ", "
          << e.t << ", " << e.r << ", " << e.b << ") outside " << width << " x " << height;
      if (pages.empty()) continue;
      pages.back().Add(e.l, e.t), pages.back().Add(e.r, e.b);
      pages.back().strings += c.opcode == kJdOpString || c.opcode == kJdOpGlyphString;
    }
  return pages;
}

// The test page is laid out for the page it is given, portrait or landscape, on the device-text
// and the glyph routes: nothing falls outside the printable area (A4 at 600 dpi: 4763 x 6818
// dots), every one of the 61 lines is sent (a line wholly off the page would not be), and each
// page's drawing reaches across most of the page both ways (a layout for a tall page, shrunk
// into a wide one, leaves the right half empty).
TEST_F(PrintCommandTest, TheTestPageFitsItsPageInEitherOrientation) {
  struct Case {
    const char* options;
    int64_t width, height;
  } cases[] = {
      {"-O dmOrientation=1", 4763, 6818},
      {"-O dmOrientation=2", 6818, 4763},
      {"-O dmOrientation=1 -O vdmHiddenFunc26=1", 4763, 6818},
      {"-O dmOrientation=2 -O vdmHiddenFunc26=1", 6818, 4763},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string job = dir_ + "/job.vrx";
    const auto r = Host(M() + "print P --test-page " + c.options + " -o '" + job + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> bytes = ReadAll(job);
    JdResult decoded;
    ASSERT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
    const std::vector<Extent> pages = ExpectInside(bytes, decoded);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_GE(pages[0].strings, 61);
    for (const Extent& e : pages) {
      EXPECT_GT(e.r - e.l, c.width * 3 / 4);
      EXPECT_GT(e.b - e.t, c.height * 3 / 4);
    }
  }
}

// An application's ResetDC between pages: A4 portrait, A4 landscape, then Letter portrait. The engine
// calls DrvResetPDEV in GDI's order, the job goes on as one job with the header again after
// each reset, each page's begin-page command gives its own orientation, and the previews show
// it.
TEST_F(PrintCommandTest, ResetBetweenPagesPrintsEachPageInItsOwnSize) {
  const std::string job = dir_ + "/job.vrx", png = dir_ + "/preview";
  const auto r = Host(M() + "print P --reset-document -o '" + job + "' --png '" + png + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("3 page(s) printed"), std::string::npos) << r.out;
  size_t resets = 0;
  for (size_t at = r.out.find("engine: DrvResetPDEV → 1"); at != std::string::npos;
       at = r.out.find("engine: DrvResetPDEV → 1", at + 1))
    ++resets;
  EXPECT_EQ(resets, 2u) << r.out;
  // The device font chosen by name: this printer reports no device fonts, so it is substituted.
  EXPECT_NE(r.out.find("not held, drawn in the engine's face"), std::string::npos) << r.out;

  const std::vector<uint8_t> bytes = ReadAll(job);
  JdResult decoded;
  ASSERT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
  // After each reset the driver writes the job header again, with the new page's settings.
  int headers = 0;
  for (const JdNote& n : decoded.notes)
    if (n.text == "job header again")
      ++headers;
    else
      ADD_FAILURE() << "decoder note: " << n.text;
  EXPECT_EQ(headers, 2);
  const std::string text(bytes.begin(), bytes.end());
  const size_t landscape = text.find("ORIENTATION=LANDSCAPE"), letter = text.find("PAPER=LETTER");
  EXPECT_NE(landscape, std::string::npos);
  EXPECT_NE(letter, std::string::npos);
  EXPECT_LT(landscape, letter);
  std::vector<std::pair<int64_t, int64_t>> sizes;
  bool merge_copy = false;  // page 1's stretched blit went with its raster operation
  for (const JdRecord& rec : decoded.records)
    for (const JdCommand& c : rec.commands) {
      if (c.opcode == kJdOpBeginPage) sizes.push_back({c.fields[0].value, c.fields[1].value});
      if (c.opcode == kJdOpRop && sizes.size() == 1 && c.fields[0].value == 0xC0) merge_copy = true;
    }
  EXPECT_TRUE(merge_copy);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_LT(sizes[0].first, sizes[0].second) << "page 1 portrait";
  EXPECT_EQ(sizes[1], std::make_pair(sizes[0].second, sizes[0].first)) << "page 2 landscape";
  // Page 3 is portrait on Letter: the driver merges the public paper into its own part of the
  // device mode and sizes the page from it (the printable area of Letter at 600 dpi).
  EXPECT_EQ(sizes[2], std::make_pair(int64_t{4900}, int64_t{6400})) << "page 3 Letter portrait";
  EXPECT_EQ(PngSize(png + "/page-1.png"), std::make_pair(4763, 6818));
  EXPECT_EQ(PngSize(png + "/page-2.png"), std::make_pair(6818, 4763));
  EXPECT_EQ(PngSize(png + "/page-3.png"), std::make_pair(4900, 6400));
}

// Every paper the sample printer offers prints at its own size at both resolutions and in
// both orientations: A5 and B5 landscape among them (the begin page holds the printable area).
TEST_F(PrintCommandTest, EachPaperPrintsAtItsOwnSize) {
  const struct {
    int paper, dpi, orientation;
    int64_t width, length;
  } kCases[] = {
      {11, 600, 1, 3298, 4763},   {11, 600, 2, 4763, 3298},   // A5
      {11, 1200, 1, 6596, 9525},  {11, 1200, 2, 9525, 6596},
      {13, 600, 1, 4101, 5873},   {13, 600, 2, 5873, 4101},   // B5
      {13, 1200, 1, 8202, 11746}, {13, 1200, 2, 11746, 8202},
      {9, 600, 1, 4763, 6818},                                // A4
  };
  const std::string job = dir_ + "/job.vrx";
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "paper " << k.paper << " at " << k.dpi << " orientation "
                                    << k.orientation);
    const auto r = Host(M() + "print P --test-page -O dmPaperSize=" + std::to_string(k.paper) +
                        " -O dmPrintQuality=" + std::to_string(k.dpi) +
                        " -O dmOrientation=" + std::to_string(k.orientation) + " -o '" + job +
                        "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> bytes = ReadAll(job);
    JdResult decoded;
    ASSERT_TRUE(JdDecode(bytes.data(), bytes.size(), &decoded)) << decoded.error_reason;
    int pages = 0;
    for (const JdRecord& rec : decoded.records)
      for (const JdCommand& c : rec.commands)
        if (c.opcode == kJdOpBeginPage) {
          ++pages;
          EXPECT_EQ(c.fields[0].value, k.width);
          EXPECT_EQ(c.fields[1].value, k.length);
        }
    EXPECT_GT(pages, 0);
  }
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
      // A device never ends: read up to the text limit and refused.
      {"print P /dev/zero", 1, "file too large"},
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
