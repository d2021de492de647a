// The whole print path on the sample printer: the test page printed through the drawing host
// (application, spooler and engine) with a device mode set the way a print dialog sets it, in
// vector and raster mode, at 600 and 1200 dpi, portrait and landscape, simplex and duplex with
// two pages a sheet. Each job the spooler stored must decode with no malformed byte, and its
// first page drawn the way the printer would print it must match the engine's own picture of
// the same page. 1200 dpi jobs hold the first page only and are compared reduced by two: each
// pixel the darkest of its 2x2 block, in both pictures alike, so a hairline survives and an edge
// moves by a pixel at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "tests/render/page_compare.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/drawhost/dh_host.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "vxp/module.h"
#include "vxp/spool.h"

namespace {

namespace fs = std::filesystem;
using vrax_render_test::Compare;
using vrax_render_test::Comparison;
using vrax_render_test::Picture;

// The page is text: the forgiveness of the text pages.
using vrax_render_test::kTextEdgeShare;
using vrax_render_test::kTextReach;

struct Case {
  bool raster;
  int dpi;
  bool landscape;
  bool duplex_nup2;
};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return std::string(c.raster ? "Raster" : "Vector") + std::to_string(c.dpi) +
         (c.landscape ? "Landscape" : "Portrait") + (c.duplex_nup2 ? "DuplexNup2" : "Simplex");
}

// Writes a device-mode item into a whole device mode by its place in the item table.
void SetItem(std::vector<BYTE>& dm, uint32_t id, uint32_t value) {
  const SettingItem* row = ItmFindById(ItmGetTemplateContext(), id);
  ASSERT_NE(row, nullptr) << id;
  const uint32_t type = ItmDescType(row->descriptor), size = ItmDescSize(row->descriptor);
  const bool bit = type >= kItmTypeBit0 && type <= kItmTypeBit31;
  const size_t width = bit ? 4 : size;
  ASSERT_LE(row->offset + width, dm.size()) << id;
  if (bit) {
    uint32_t word;
    std::memcpy(&word, dm.data() + row->offset, 4);
    const uint32_t mask = 1u << (type - kItmTypeBit0);
    word = value ? word | mask : word & ~mask;
    std::memcpy(dm.data() + row->offset, &word, 4);
  } else {
    for (size_t i = 0; i < width; ++i) dm[row->offset + i] = static_cast<BYTE>(value >> (8 * i));
  }
}

// Keeps the darker of each channel of two pixels (0x00RRGGBB).
uint32_t Darkest(uint32_t a, uint32_t b) {
  return std::min(a & 0xFF0000, b & 0xFF0000) | std::min(a & 0xFF00, b & 0xFF00) |
         std::min(a & 0xFF, b & 0xFF);
}

// A page picture reduced by `factor` from its pixels read by `at(x, y)` (0x00RRGGBB): each pixel
// the darkest of its block, channel by channel. Never holds the whole page a second time.
// A 1200 dpi page is over a hundred million pixels: no division per pixel.
template <typename At>
Picture Reduced(int w, int h, int factor, At at) {
  Picture r{w / factor, h / factor, {}};
  r.px.assign(static_cast<size_t>(r.w) * r.h, 0xFFFFFF);
  for (int y = 0; y < r.h * factor; ++y) {
    uint32_t* row = r.px.data() + static_cast<size_t>(y / factor) * r.w;
    for (int rx = 0, x = 0; rx < r.w; ++rx)
      for (int k = 0; k < factor; ++k, ++x) row[rx] = Darkest(row[rx], at(x, y));
  }
  return r;
}

// The engine's page picture of any surface format: 24-bit rows read as they are, indexed pixels
// through the colour the engine gives each index (asked once an index).
Picture FromAnySurface(SURFOBJ* so, HPALETTE palette, int factor) {
  const ULONG format = so->iBitmapFormat;
  const int bits = format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : 0;
  std::vector<int64_t> colours(256, -1);
  return Reduced(so->sizlBitmap.cx, so->sizlBitmap.cy, factor, [&](int x, int y) -> uint32_t {
    const auto* row =
        static_cast<const uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    ULONG bgr;  // 0x00BBGGRR
    if (format == BMF_24BPP) {
      bgr = ULONG(row[3 * x]) << 16 | ULONG(row[3 * x + 1]) << 8 | row[3 * x + 2];
    } else if (bits) {
      const unsigned index = bits == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (colours[index] < 0) colours[index] = VxpEngGetPixelRgb(so, palette, x, y);
      bgr = ULONG(colours[index]);
    } else {
      bgr = VxpEngGetPixelRgb(so, palette, x, y);
    }
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
  });
}

// The test page, cut to `*pages` pages when that is not null.
DWORD BuildTestPage(const DhPageGeometry& page, void* pages, DhDocument& doc) {
  const DWORD e = DhBuildTestPage(page, doc);
  if (e == ERROR_SUCCESS && pages)
    doc.pages.resize(std::min(doc.pages.size(), *static_cast<size_t*>(pages)));
  return e;
}

class PrintPathTest : public vrax_test::MachineTest, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vrax_test::InstallSamplePrinter(kPrinter));
  }

  // The printer's device mode as the host program merges it (the interface build's defaults,
  // public and private parts) with the case's fields set: public ones with their dmFields bit
  // (the renderer's own merge fits the private settings to them), private ones in place.
  std::vector<BYTE> CaseDevmode(const Case& c) {
    const std::string file = machine_.root() + "/case.devmode";
    const std::string command = std::string(VRAX_HOST_EXE) + " --machine '" + machine_.root() +
                                "' printer devmode Sample --out '" + file + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(file, std::ios::binary);
    std::vector<BYTE> dm{std::istreambuf_iterator<char>(in), {}};
    EXPECT_GT(dm.size(), sizeof(DEVMODEW)) << "no whole device mode";
    if (dm.size() <= sizeof(DEVMODEW)) return {};
    auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
    d->dmFields |= DM_PRINTQUALITY | DM_ORIENTATION | DM_DUPLEX;
    SetItem(dm, kItmId_dmPrintQuality, static_cast<uint32_t>(c.dpi));
    SetItem(dm, kItmId_dmOrientation, c.landscape ? 2 : 1);
    SetItem(dm, kItmId_dmDuplex, c.duplex_nup2 ? 2 : 1);
    SetItem(dm, kItmId_vdmImagePrint, c.raster ? 1 : 0);
    SetItem(dm, kItmId_vdmFuncSelectNup, c.duplex_nup2 ? 1 : 0);
    SetItem(dm, kItmId_vdmNUPType, c.duplex_nup2 ? 1 : 0);
    return dm;
  }

  // The path of the one job in the machine's store (empty when there is not exactly one).
  std::string StoredJob() {
    std::vector<std::string> jobs;
    for (const auto& e : fs::directory_iterator(machine_.root() + "/spooler/local/jobs"))
      if (e.path().extension() == ".spl") jobs.push_back(e.path().string());
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.size() == 1 ? jobs[0] : std::string();
  }

  static constexpr char16_t kPrinter[] = u"Sample";
};

TEST_P(PrintPathTest, TheTestPageDecodesCleanlyAndMatchesTheEngine) {
  const Case c = GetParam();
  const int factor = c.dpi / 600;
  DhOptions options;
  options.devmode = CaseDevmode(c);
  ASSERT_FALSE(options.devmode.empty());
  Picture engine;
  options.page_picture = [&](ULONG page, SURFOBJ* so, HPALETTE palette) {
    if (page == 1) engine = FromAnySurface(so, palette, factor);
    return true;
  };
  // At 1200 dpi the first page alone: the second page's graphics are the 600 dpi cases' part,
  // and a 1200 dpi raster page costs the engine a minute of bands on a loaded machine.
  size_t first_only = 1;
  DhResult result;
  ASSERT_EQ(DhPrint(kPrinter, &BuildTestPage, factor > 1 ? &first_only : nullptr, options, result),
            DH_OK)
      << DhStatusText(result.status) << ": " << result.what << " (error " << result.error << ")";
  EXPECT_EQ(result.raster, c.raster);
  EXPECT_EQ(result.pages, factor > 1 ? 1u : 2u);

  // A 1200 dpi raster job is hundreds of megabytes: read where it lies, never copied.
  const vrax_test::FileView job(StoredJob());
  ASSERT_FALSE(job.empty());
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
      << decoded.error_reason << " at " << decoded.error_offset;
  // The device mode reached the printer: resolution in every page's begin, duplex and N-up in
  // the job header.
  const std::string_view text(reinterpret_cast<const char*>(job.data()), job.size());
  EXPECT_NE(text.find("RESOLUTION=" + std::to_string(c.dpi)), std::string_view::npos);
  if (c.duplex_nup2) {
    EXPECT_NE(text.find("DUPLEX=ON"), std::string_view::npos);
    // The sample model's rules keep N-up only in portrait: in landscape the merge turns every
    // N-up type back to one page a sheet.
    if (!c.landscape) {
      EXPECT_NE(text.find("NUP=2"), std::string_view::npos);
    }
  } else {
    EXPECT_EQ(text.find("DUPLEX=ON"), std::string_view::npos);
  }

  Picture printer;
  int pages = 0;
  ASSERT_TRUE(JdRenderPages(job.data(), job.size(), decoded, JdRenderOptions(),
                            [&](JdPageImage& page) {
                              ++pages;
                              EXPECT_TRUE(page.notes.empty()) << page.notes[0];
                              printer = Reduced(page.width, page.height, factor,
                                                [&](int x, int y) {
                                                  return page.argb[static_cast<size_t>(y) *
                                                                       page.width + x] &
                                                         0xFFFFFF;
                                                });
                              return false;  // the first page only
                            }));
  ASSERT_EQ(pages, 1);
  ASSERT_EQ(printer.w, engine.w);
  ASSERT_EQ(printer.h, engine.h);
  EXPECT_EQ(c.landscape, engine.w > engine.h) << engine.w << " x " << engine.h;
  const Comparison cmp = Compare(engine, printer, kTextReach);
  EXPECT_GE(cmp.inked, 20000u) << "the page is nearly empty: the comparison proves little";
  EXPECT_EQ(cmp.unforgiven, 0u);
  EXPECT_LE(cmp.forgiven, static_cast<uint64_t>(cmp.inked * kTextEdgeShare));
  if (HasFailure()) {
    const fs::path keep = fs::temp_directory_path() / ("print_path_" + CaseName({c, 0}));
    fs::create_directories(keep);
    JdPageImage shown{1, engine.w, engine.h, engine.px, {}};
    JdWritePng(shown, (keep / "engine.png").string());
    shown.argb = printer.px;
    JdWritePng(shown, (keep / "printer.png").string());
    JdWritePng(cmp.diff, (keep / "difference.png").string());
    ADD_FAILURE() << cmp.inked << " inked, " << cmp.differing << " differing, " << cmp.forgiven
                  << " forgiven, " << cmp.unforgiven << " not; pictures in " << keep.string();
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (bool raster : {false, true})
    for (int dpi : {600, 1200})
      for (bool landscape : {false, true})
        for (bool duplex : {false, true}) cases.push_back({raster, dpi, landscape, duplex});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sample, PrintPathTest, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
