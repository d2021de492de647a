// The drawing host against the recording fake driver: the calls a document produces in vector
// and in banded raster mode (compared with golden logs; VRAX_UPDATE_GOLDEN=1 rewrites them),
// the engine's fallback when a hook answers FALSE, the failures of loading and enabling with
// the disable calls that must still come, and the text-file and image documents.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <jpeglib.h>  // after <cstddef> and <cstdio>: it needs size_t and FILE

#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/drawhost/dh_host.h"
#include "tools/install/vrax_install.h"
#include "vxp/icm.h"
#include "vxp/module.h"

namespace {

constexpr char16_t kPrinter[] = u"Drawing";

using EnvVar = vrax_test::ScopedEnv;

// A document built from a file by one of the host's builders.
struct FileDocument {
  std::string path;
  DWORD (*make)(const std::string& path, const DhPageGeometry& page, DhDocument& doc);
  static DWORD Build(const DhPageGeometry& page, void* self, DhDocument& doc) {
    auto* d = static_cast<FileDocument*>(self);
    return d->make(d->path, page, doc);
  }
};

class DrawHostTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    log_ = machine_.root() + "/fake_drv.log";
    Install(std::string(VRAX_FAKES_DIR) + "/fake_render_driver.so");
  }

  // Installs the printer with the given Linux file as its renderer.
  void Install(const std::string& driver_file) {
    vrax_install::Request req;
    req.printer = kPrinter;
    req.driver = u"Drawing host test driver";
    req.files =
        vrax_install::BuildFiles(VRAX_GR_LIB, VRAX_UI_LIB, VRAX_EXC_LIB, VRAX_SOURCE_DIR "/data",
                                 VRAX_SOURCE_DIR "/data/QX19M170.VMD", VRAX_SPL_LIB);
    req.files.push_back({driver_file, u"QXFAKEGR.DLL", ""});
    req.graphicsFile = u"QXFAKEGR.DLL";
    req.replace = true;
    std::string what;
    ASSERT_EQ(vrax_test::InstallBarePrinter(req, what), DWORD(ERROR_SUCCESS)) << what;
  }

  std::string DriverFile() {
    return machine_.Map((vrax_install::DriverDirectory() + u"\\QXFAKEGR.DLL").c_str());
  }

  static DWORD TestPage(const DhPageGeometry& page, void*, DhDocument& doc) {
    return DhBuildTestPage(page, doc);
  }
  static DWORD ResetDocument(const DhPageGeometry& page, void*, DhDocument& doc) {
    return DhBuildResetDocument(page, doc);
  }

  DhStatus Print(bool raster, const char* fail, DhResult& result, DhBuildFunc build = &TestPage,
                 void* context = nullptr, const std::string& png_prefix = "",
                 const std::vector<BYTE>& devmode = {}) {
    EnvVar log("VRAX_FAKE_DRV_LOG", log_.c_str());
    EnvVar mode("VRAX_FAKE_DRV_RASTER", raster ? "1" : nullptr);
    EnvVar failing("VRAX_FAKE_DRV_FAIL", fail);
    DhOptions options;
    options.png_prefix = png_prefix;
    options.devmode = devmode;
    return DhPrint(kPrinter, build, context, options, result);
  }

  // The printer's default device mode, as the spooler gives it; empty when it has none.
  static std::vector<BYTE> DefaultDevmode() {
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    std::vector<BYTE> devmode;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return devmode;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed >= sizeof(PRINTER_INFO_2W) &&
        GetPrinterW(printer, 2, info.data(), needed, &needed))
      if (const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode)
        devmode.assign(reinterpret_cast<const BYTE*>(dm),
                       reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    ClosePrinter(printer);
    return devmode;
  }

  // The fake's log lines of the entries whose names start with `prefix`.
  std::string LoggedCalls(const std::string& prefix) const {
    std::string out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out += line + "\n";
    return out;
  }

  std::string Log() const { return vrax_test::TestMachine::ReadFile(log_); }

  // The log's lines naming an entry, in order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }

  void CheckGoldenLog(const char* name) {
    std::string path = std::string(VRAX_SOURCE_DIR) + "/tests/gdi/golden/" + name;
    const char* update = std::getenv("VRAX_UPDATE_GOLDEN");
    if (update && *update == '1') {
      vrax_test::TestMachine::WriteFile(path, Log());
      return;
    }
    std::string golden = vrax_test::TestMachine::ReadFile(path);
    ASSERT_FALSE(golden.empty()) << "missing golden log " << path;
    EXPECT_EQ(Log(), golden) << name;
  }

  std::string log_;
};

// A pixel of a page image, as 0x00RRGGBB.
uint32_t PagePixel(const std::string& png_path, int x, int y) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(png_path.c_str());
  uint32_t v = 0xDEADBEEF;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS)
    std::memcpy(
        &v, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + 4 * x, 4);
  cairo_surface_destroy(png);
  return v & 0xFFFFFF;
}

TEST_F(DrawHostTest, VectorTestPageCallsMatchGoldenLog) {
  DhResult r;
  ASSERT_EQ(Print(false, nullptr, r, &TestPage, nullptr, machine_.root() + "/v"), DH_OK) << r.what;
  EXPECT_FALSE(r.raster);
  EXPECT_EQ(r.pages, 2u);
  // Beside the driver's calls the engine rendered the pages itself.
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(PagePixel(r.images[1], 640, 150), 0x00A000u);  // inside the arc
  CheckGoldenLog("host_vector.log");
  // The fake refuses the dashed line and the rotated text: the engine hands their pixels back
  // as a brush blitted through a mask, and the stretched image as a copy of stretched bits.
  std::string log = Log();
  EXPECT_NE(log.find("DrvStrokePath"), std::string::npos);
  EXPECT_NE(log.find("styles=2 mix=0D0D -> FALSE\nDrvBitBlt"), std::string::npos);
  EXPECT_NE(log.find("rop4=AAF0 -> TRUE"), std::string::npos);
  EXPECT_NE(log.find("-> FALSE\nDrvCopyBits"), std::string::npos);
  EXPECT_NE(log.find("DrvRealizeBrush pattern=8x8/1 hatch=5"), std::string::npos);
}

TEST_F(DrawHostTest, RasterTestPageCallsMatchGoldenLogAndPagesAreDrawn) {
  DhResult r;
  std::string prefix = machine_.root() + "/page";
  ASSERT_EQ(Print(true, nullptr, r, &TestPage, nullptr, prefix), DH_OK) << r.what;
  EXPECT_TRUE(r.raster);
  EXPECT_EQ(r.pages, 2u);
  ASSERT_EQ(r.images.size(), 2u);
  CheckGoldenLog("host_raster.log");
  // No path hook in raster mode and no DrvSendPage: the last band ends the page.
  std::string log = Log();
  EXPECT_EQ(log.find("DrvFillPath"), std::string::npos);
  EXPECT_EQ(log.find("DrvSendPage"), std::string::npos);
  // The engine drew the arc (green) and the star-clipped fill (purple) on the bands.
  EXPECT_EQ(PagePixel(r.images[1], 640, 150), 0x00A000u);   // inside the arc
  EXPECT_EQ(PagePixel(r.images[1], 590, 1340), 0xA000A0u);  // the star's top arm
  // Its centre is outside under alternate filling; the rectangle outside the star stays white.
  EXPECT_EQ(PagePixel(r.images[1], 590, 1460), 0xFFFFFFu);
  EXPECT_EQ(PagePixel(r.images[1], 100, 1280), 0xFFFFFFu);
  // The wide line clipped to two rectangles, with its gap.
  EXPECT_EQ(PagePixel(r.images[1], 300, 544), 0x004080u);
  EXPECT_EQ(PagePixel(r.images[1], 600, 550), 0xFFFFFFu);
  EXPECT_EQ(PagePixel(r.images[1], 900, 556), 0x004080u);
  // The rotated line the fake refused was drawn by the engine on the two bands it crosses.
  cairo_surface_t* png = cairo_image_surface_create_from_png(r.images[0].c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  int dark_above = 0, dark_below = 0;  // ink above and below the band edge at 1536
  for (int y = 1294; y < 1694; ++y)
    for (int x = 1152; x < 1187; ++x) {
      uint32_t v;
      std::memcpy(&v, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) +
                          4 * x, 4);
      if ((v & 0xFF) < 0x40) ++(y < 1536 ? dark_above : dark_below);
    }
  cairo_surface_destroy(png);
  EXPECT_GT(dark_above, 200);
  EXPECT_GT(dark_below, 100);
}

// A device font chosen by name is looked up where GDI's font mapper looks: a device that asks
// to be queried gives its count, each face's metrics, the chosen face's glyph set and the
// realised font's extents, once for each PDEV (the reset document makes three); a device that
// reports no fonts is never asked, and the text goes in the engine's face.
TEST_F(DrawHostTest, ADeviceFontByNameIsQueriedFromTheDeviceThatHoldsIt) {
  const std::vector<std::string> held = {
      "DrvQueryFont 0 → 1 fonts", "DrvQueryFont 1 → \"\u660E\u671D\"",
      "DrvQueryFontTree 1 glyph set → given", "DrvQueryFontData 1 max extents → 124",
      "device font \"\u660E\u671D\" → face 1"};
  const std::string fake_held =
      "DrvQueryFont face=0 -> 1\nDrvQueryFont face=1 -> metrics\n"
      "DrvQueryFontTree face=1 mode=3 -> given\nDrvQueryFontData face=1 device=1 mode=3 -> 124\n";
  for (const char* fonts : {"1", "0"}) {
    SCOPED_TRACE(std::string("VRAX_FAKE_DRV_FONTS=") + fonts);
    std::filesystem::remove(log_);
    EnvVar device_fonts("VRAX_FAKE_DRV_FONTS", fonts);
    DhResult r;
    ASSERT_EQ(Print(false, nullptr, r, &ResetDocument), DH_OK) << r.what;
    EXPECT_EQ(r.pages, 3u);
    std::vector<std::string> queries;
    for (const std::string& call : r.calls)
      if (call.rfind("DrvQuery", 0) == 0 || call.rfind("device font", 0) == 0)
        queries.push_back(call);
    std::vector<std::string> expected;
    std::string fake;
    for (int pdev = 0; pdev < 3; ++pdev) {
      if (*fonts == '1') {
        expected.insert(expected.end(), held.begin(), held.end());
        fake += fake_held;
      } else {
        expected.push_back("device font \"\u660E\u671D\" → not held, drawn in the engine's face");
      }
    }
    EXPECT_EQ(queries, expected);
    EXPECT_EQ(LoggedCalls("DrvQuery"), fake);
  }
}

// Device colour management goes where GDI turns it on: a device mode asking the driver or the
// device to match colours, on a driver that says it can (GCAPS_ICM). The engine gives the
// driver sRGB and the device's profile (the first its driver installs) as the device context
// is made, deletes the transform and makes it again at each ResetDC (the reset document makes
// two), and deletes it as the context goes. Any other mode or driver gets no call; a driver
// that makes no transform is printed for all the same, and nothing is deleted.
TEST_F(DrawHostTest, DeviceColourManagementFollowsTheModeAndTheDriver) {
  const FLONG paths = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_GEOMETRICWIDE;
  const std::string create =
      "DrvIcmCreateColorTransform space=sRGB source=0 dest=icc target=0 -> transform\n";
  const std::string refused =
      "DrvIcmCreateColorTransform space=sRGB source=0 dest=icc target=0 -> null\n";
  const std::string remove = "DrvIcmDeleteColorTransform transform=ours -> TRUE\n";
  const std::string on = create + remove + create + remove + create + remove;
  struct Case {
    const char* name;
    DWORD method;
    FLONG caps;
    const char* fail;
    std::string calls;
  } cases[] = {
      {"the driver matches", DMICMMETHOD_DRIVER, paths | GCAPS_ICM, nullptr, on},
      {"the device matches", DMICMMETHOD_DEVICE, paths | GCAPS_ICM, nullptr, on},
      {"the system matches", DMICMMETHOD_SYSTEM, paths | GCAPS_ICM, nullptr, ""},
      {"nobody matches", DMICMMETHOD_NONE, paths | GCAPS_ICM, nullptr, ""},
      {"the driver cannot", DMICMMETHOD_DRIVER, paths, nullptr, ""},
      {"no transform made", DMICMMETHOD_DRIVER, paths | GCAPS_ICM, "DrvIcmCreateColorTransform",
       refused + refused + refused},
  };
  const std::vector<BYTE> base = DefaultDevmode();
  ASSERT_GE(base.size(), sizeof(DEVMODEW));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log_);
    std::vector<BYTE> devmode = base;
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmICMMethod = c.method;
    dm->dmFields |= DM_ICMMETHOD;
    char caps[16];
    std::snprintf(caps, sizeof caps, "%X", unsigned(c.caps));
    EnvVar device_caps("VRAX_FAKE_DRV_CAPS", caps);
    DhResult r;
    ASSERT_EQ(Print(false, c.fail, r, &ResetDocument, nullptr, "", devmode), DH_OK) << r.what;
    EXPECT_EQ(r.pages, 3u);
    EXPECT_EQ(LoggedCalls("DrvIcm"), c.calls);
  }
}

// Paths the driver did not claim in its capabilities never reach its path hooks: the engine
// draws them and hands the pixels over as a brush through a mask.
TEST_F(DrawHostTest, CapabilitiesKeepPathsFromThePathHooks) {
  struct Case {
    const char* caps;
    int path_calls;  // DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath calls
  };
  const Case cases[] = {
      {"0", 1},         // only the cosmetic outline of the hatched box, split from its fill
      {"0000000D", 4},  // Beziers and both fill modes: the three geometric lines go to the engine
      {"00000006", 5},  // no Beziers: the curve and the arc are drawn by the engine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    std::filesystem::remove(log_);
    EnvVar caps("VRAX_FAKE_DRV_CAPS", c.caps);
    DhResult r;
    ASSERT_EQ(Print(false, nullptr, r), DH_OK) << r.what;
    int paths = 0;
    for (const std::string& e : Entries())
      paths += e == "DrvStrokePath" || e == "DrvFillPath" || e == "DrvStrokeAndFillPath";
    EXPECT_EQ(paths, c.path_calls);
  }
}

struct FailCase {
  const char* name;
  bool raster;
  const char* fail;
  DhStatus status;
  std::vector<std::string> tail;  // the last calls the driver saw
  const char* png_folder = nullptr;  // page images written there (under the machine's root)
};

TEST_F(DrawHostTest, FailuresEndCleanlyWithTheirStatusAndDisableCalls) {
  const FailCase cases[] = {
      {"enable driver", false, "DrvEnableDriver", DH_ENABLE_FAILED, {"DrvEnableDriver"}},
      {"enable PDEV",
       false,
       "DrvEnablePDEV",
       DH_PDEV_FAILED,
       {"DrvEnablePDEV", "DrvDisableDriver"}},
      {"enable surface",
       false,
       "DrvEnableSurface",
       DH_SURFACE_FAILED,
       {"DrvEnableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"start doc",
       false,
       "DrvStartDoc",
       DH_DOCUMENT_FAILED,
       {"DrvStartDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"send page",
       false,
       "DrvSendPage",
       DH_PAGE_FAILED,
       {"DrvSendPage", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"mask blit mid-page",
       false,
       "DrvBitBlt@3",
       DH_DRAW_FAILED,
       {"DrvBitBlt", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"second page",
       false,
       "DrvStartPage@2",
       DH_PAGE_FAILED,
       {"DrvStartPage", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"band",
       true,
       "DrvNextBand@2",
       DH_PAGE_FAILED,
       {"DrvNextBand", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}},
      {"page image",
       true,
       nullptr,
       DH_OUTPUT_FAILED,
       {"DrvNextBand", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"},
       "/no/such/folder"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log_);
    DhResult r;
    std::string prefix = c.png_folder ? machine_.root() + c.png_folder + "/page" : "";
    EXPECT_EQ(Print(c.raster, c.fail, r, &TestPage, nullptr, prefix), c.status) << r.what;
    std::vector<std::string> entries = Entries();
    ASSERT_GE(entries.size(), c.tail.size());
    std::vector<std::string> tail(entries.end() - c.tail.size(), entries.end());
    EXPECT_EQ(tail, c.tail);
    EXPECT_EQ(GetModuleHandleW(u"QXFAKEGR.DLL"), nullptr);  // the driver was unloaded
    if (c.status >= DH_PAGE_FAILED) {
      EXPECT_NE(Log().find("DrvEndDoc flags=1"), std::string::npos);  // ended as cancelled
    }
  }
}

TEST_F(DrawHostTest, MissingDriverFileOrEntryPoint) {
  std::filesystem::remove(DriverFile());
  DhResult r;
  EXPECT_EQ(Print(false, nullptr, r), DH_NO_DRIVER_FILE);
  EXPECT_EQ(r.error, DWORD(ERROR_MOD_NOT_FOUND));

  Install(std::string(VRAX_FAKES_DIR) + "/fake_module.so");  // a module without DrvEnableDriver
  EXPECT_EQ(Print(false, nullptr, r), DH_NO_ENTRY);
  EXPECT_EQ(r.error, DWORD(ERROR_PROC_NOT_FOUND));

  EXPECT_EQ(DhPrint(u"No such printer", &TestPage, nullptr, DhOptions{}, r), DH_NO_PRINTER);
}

TEST_F(DrawHostTest, TextFileIsPaginated) {
  std::string text;
  for (int i = 1; i <= 130; ++i)
    text += "line " + std::to_string(i) + (i == 5 ? "\f" : "") + "\r\n";
  std::string path = machine_.root() + "/doc.txt";
  vrax_test::TestMachine::WriteFile(path, text);
  FileDocument text_doc{path, &DhBuildTextDocument};
  DhResult r;
  ASSERT_EQ(Print(true, nullptr, r, &FileDocument::Build, &text_doc), DH_OK) << r.what;
  // At 150 dpi a page holds (1754 - 150) / 25 = 64 lines; the form feed on line 5 starts the
  // second page, so 4 + 64 + 62 lines make three pages.
  EXPECT_EQ(r.pages, 3u);

  DhDocument doc;
  EXPECT_EQ(
      DhBuildTextDocument(machine_.root() + "/missing.txt", DhPageGeometry{1240, 1754, 150}, doc),
      DWORD(ERROR_FILE_NOT_FOUND));
}

// A 40 x 20 blue image as PNG (through Cairo) or JPEG (through libjpeg).
void WritePng(const std::string& path) {
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
  cairo_t* cr = cairo_create(img);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(img, path.c_str());
  cairo_surface_destroy(img);
}

void WriteJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = 40;
  info.image_height = 20;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(40 * 3);
  for (size_t x = 0; x < 40; ++x) row[3 * x + 2] = 255;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

TEST_F(DrawHostTest, ImageIsStretchedToThePage) {
  struct Case {
    const char* name;
    void (*write)(const std::string& path);
  };
  for (const Case& c : {Case{"image.png", &WritePng}, Case{"image.jpg", &WriteJpeg}}) {
    SCOPED_TRACE(c.name);
    std::string path = machine_.root() + "/" + c.name;
    c.write(path);
    FileDocument image_doc{path, &DhBuildImageDocument};
    DhResult r;
    std::string prefix = machine_.root() + "/img";
    ASSERT_EQ(Print(true, nullptr, r, &FileDocument::Build, &image_doc, prefix), DH_OK) << r.what;
    ASSERT_EQ(r.images.size(), 1u);
    auto blue = [&](int x, int y) {  // JPEG may be off by a little
      uint32_t v = PagePixel(r.images[0], x, y);
      return (v & 0xFF) > 0xF0 && ((v >> 8) & 0xFF) < 0x10 && (v >> 16) < 0x10;
    };
    // 40 x 20 fits the 1090-pixel width: 1090 x 545 from the 75-pixel margin.
    EXPECT_TRUE(blue(80, 80));
    EXPECT_TRUE(blue(1160, 615));
    EXPECT_FALSE(blue(600, 625));
  }

  DhDocument doc;
  std::string path = machine_.root() + "/bad.jpg";
  vrax_test::TestMachine::WriteFile(path, std::string("\xFF\xD8\xFF\xE0 damaged", 12));
  EXPECT_EQ(DhBuildImageDocument(path, DhPageGeometry{1240, 1754, 150}, doc),
            DWORD(ERROR_INVALID_DATA));
  vrax_test::TestMachine::WriteFile(path, "not an image");
  EXPECT_EQ(DhBuildImageDocument(path, DhPageGeometry{1240, 1754, 150}, doc),
            DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(
      DhBuildImageDocument(machine_.root() + "/none.png", DhPageGeometry{1240, 1754, 150}, doc),
      DWORD(ERROR_FILE_NOT_FOUND));
}

// Sides as a header declares them, in a small file: refused before a row is decoded.
void SetJpegSides(std::string& bytes, uint16_t width, uint16_t height) {
  for (size_t i = 0; i + 9 < bytes.size(); ++i)
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xC0) {  // baseline frame header
      bytes[i + 5] = char(height >> 8), bytes[i + 6] = char(height);
      bytes[i + 7] = char(width >> 8), bytes[i + 8] = char(width);
      return;
    }
  ADD_FAILURE() << "no frame header";
}

TEST_F(DrawHostTest, ImagesLargerThanThePrintableAreaAreRefusedBeforeDecoding) {
  const DhPageGeometry page{1240, 1754, 150};
  DhDocument doc;
  const std::string jpg = machine_.root() + "/big.jpg";
  WriteJpeg(jpg);
  std::string bytes = vrax_test::TestMachine::ReadFile(jpg);
  struct Case {
    const char* name;
    uint16_t cx, cy;
  };
  // 29,999 x 29,999 and 20,000 x 20,000 pass each side's bound but not the area's; a stream
  // that runs out long before its declared 4,000 x 4,000 is damaged.
  for (const Case& c : {Case{"29999 square", 29999, 29999}, Case{"20000 square", 20000, 20000},
                        Case{"cut short", 4000, 4000}}) {
    SCOPED_TRACE(c.name);
    SetJpegSides(bytes, c.cx, c.cy);
    vrax_test::TestMachine::WriteFile(jpg, bytes);
    EXPECT_EQ(DhBuildImageDocument(jpg, page, doc), DWORD(ERROR_INVALID_DATA));
  }

  // An all-zero 20,000 x 20,000 PNG compresses to about a megabyte; its header alone is
  // enough to refuse it (the rest of the file is not even there).
  const std::string png = machine_.root() + "/big.png";
  static const char kHead[] =
      "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x4E\x20\0\0\x4E\x20\x08\x02\0\0\0"
      "\0\0\0\0";
  const std::string head(kHead, sizeof kHead - 1);  // signature, IHDR chunk and its CRC
  vrax_test::TestMachine::WriteFile(png, head);
  EXPECT_EQ(DhBuildImageDocument(png, page, doc), DWORD(ERROR_INVALID_DATA));
}

TEST_F(DrawHostTest, TextLargerThanTheLimitIsRefusedAndADeviceIsNotReadForEver) {
  const DhPageGeometry page{1240, 1754, 150};
  DhDocument doc;
  const std::string path = machine_.root() + "/big.txt";
  std::string text(kMaxTextBytes, 'a');
  text[100] = '\n';
  vrax_test::TestMachine::WriteFile(path, text);
  EXPECT_EQ(DhBuildTextDocument(path, page, doc), DWORD(ERROR_SUCCESS));
  vrax_test::TestMachine::WriteFile(path, text + "b");
  EXPECT_EQ(DhBuildTextDocument(path, page, doc), DWORD(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(DhBuildTextDocument("/dev/zero", page, doc), DWORD(ERROR_FILE_TOO_LARGE));
}

}  // namespace
