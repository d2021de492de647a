// A raster page decoded against the engine: the sample printer set to print as images prints the
// page of text through the host program, which also writes the engine's drawing of each page; the
// job the spooler stored is decoded and drawn as the printer would print it. The bands are the
// engine's own pixels, so the two pages agree exactly (in grey levels when the job is grey).
#include <cairo.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "tests/tools/raster_host.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"

namespace {

using host_test::RasterHostTest;

// The driver's grey level of a colour (0x00RRGGBB).
uint32_t Grey(uint32_t rgb) {
  const uint32_t g =
      (306u * (rgb >> 16 & 0xFF) + 601u * (rgb >> 8 & 0xFF) + 117u * (rgb & 0xFF)) >> 10;
  return g << 16 | g << 8 | g;
}

TEST_F(RasterHostTest, ARasterPageDecodesToTheEnginesOwnPixels) {
  // One page of text keeps the test quick: a raster A4 page is about 50 MB of job.
  {
    std::ofstream text(dir_ + "/text.txt");
    for (int line = 0; line < 40; ++line)
      text << "Line " << line << ": the quick brown fox jumps over the lazy dog 0123456789\n";
  }
  const std::string path = PrintRasterPage(dir_ + "/engine", dir_ + "/text.txt");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> job = vrax_test::TestMachine::ReadBytes(path);
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
      << decoded.error_reason << " at " << decoded.error_offset;
  // Grey bands (8-bit grey, no palette) when the job is monochrome.
  bool grey = false;
  for (const JdRecord& r : decoded.records)
    for (const JdCommand& c : r.commands)
      if (c.opcode == 32) grey = grey || (job[c.file_offset + 2] & 0x10) != 0;

  int pages = 0;
  ASSERT_TRUE(JdRenderPages(job.data(), job.size(), decoded, JdRenderOptions(),
                            [&](JdPageImage& page) {
    ++pages;
    SCOPED_TRACE(testing::Message() << "page " << page.page);
    EXPECT_TRUE(page.notes.empty()) << page.notes[0];
    const std::string png = dir_ + "/engine-" + std::to_string(page.page) + ".png";
    cairo_surface_t* engine = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(engine), CAIRO_STATUS_SUCCESS) << png;
    if (cairo_surface_status(engine) == CAIRO_STATUS_SUCCESS) {
      EXPECT_EQ(cairo_image_surface_get_width(engine), page.width);
      EXPECT_EQ(cairo_image_surface_get_height(engine), page.height);
      const uint8_t* data = cairo_image_surface_get_data(engine);
      const int stride = cairo_image_surface_get_stride(engine);
      uint64_t differing = 0, inked = 0;
      if (cairo_image_surface_get_width(engine) == page.width &&
          cairo_image_surface_get_height(engine) == page.height)
        for (int y = 0; y < page.height; ++y) {
          const auto* row =
              reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
          for (int x = 0; x < page.width; ++x) {
            uint32_t want = row[x] & 0xFFFFFF;
            if (grey) want = Grey(want);
            const uint32_t got = page.argb[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF;
            if (want != 0xFFFFFF) ++inked;
            if (got != want && differing++ == 0)
              ADD_FAILURE() << "first difference at " << x << ", " << y << ": " << std::hex << got
                            << " against the engine's " << want;
          }
        }
      EXPECT_EQ(differing, 0u);
      EXPECT_GT(inked, 10000u) << "the page is nearly empty: the comparison proves little";
      if (differing) {
        // The test's folder goes at its end: the pictures are kept apart.
        const auto keep = host_test::fs::temp_directory_path() / "raster_decode";
        host_test::fs::create_directories(keep);
        const std::string n = std::to_string(page.page);
        JdWritePng(page, (keep / ("printer-" + n + ".png")).string());
        cairo_surface_write_to_png(engine, (keep / ("engine-" + n + ".png")).string().c_str());
        ADD_FAILURE() << "pictures in " << keep.string();
      }
    }
    cairo_surface_destroy(engine);
    return true;
  }));
  EXPECT_EQ(pages, 1);
}

}  // namespace
