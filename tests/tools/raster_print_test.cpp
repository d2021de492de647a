// The renderer in raster mode behind the drawing host: the sample printer set to print as
// images, a page printed by the host program, and the job the spooler stored read band by
// band. The bands are the engine's drawing as the driver shipped it; the job's shape is what the
// printer relies on: every band the same height, none below the page, the raster mark on each.
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/band_sink.h"
#include "tests/tools/raster_host.h"

namespace {

using host_test::RasterHostTest;
using vrax_render_test::BandSink;

// The sample printer's printable A4 page at 600 dpi, and its band height: 596 bytes of a 1-bit
// row, 307200 / 596 rows rounded down to 32 and one step of 32 more.
constexpr int32_t kWidth = 4763;
constexpr int32_t kLength = 6818;
constexpr int32_t kBandRows = 544;

// Feeds a stored job to the sink a piece at a time.
bool FeedFile(const std::string& path, BandSink& sink) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    sink.Feed(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<size_t>(in.gcount()));
  }
  return in.eof();
}

TEST_F(RasterHostTest, ARasterPageGoesOutAsBandsOfOneHeightDownToThePageBottom) {
  // One page of text: an A4 raster page is about 50 MB of job already.
  std::ofstream(dir_ + "/note.txt") << "bands\n";
  const std::string job = PrintRasterPage(dir_ + "/page", dir_ + "/note.txt");
  ASSERT_FALSE(job.empty());
  BandSink sink(56);
  ASSERT_TRUE(FeedFile(job, sink));
  ASSERT_EQ(sink.fault, "");

  const int per_page = (kLength + kBandRows - 1) / kBandRows;  // 13
  int pages = 0, in_page = 0;
  for (const BandSink::Command& c : sink.commands) {
    if (c.opcode == kJdOpBeginPage) {
      if (pages) {
        EXPECT_EQ(in_page, per_page) << "page " << pages;
      }
      ++pages;
      in_page = 0;
    }
    if (c.opcode != BandSink::kImage) continue;
    SCOPED_TRACE(testing::Message() << "page " << pages << " band " << in_page);
    ASSERT_GE(c.head.size(), 56u);
    EXPECT_EQ(c.received, c.length);
    EXPECT_NE(c.head[3] & 0x04, 0) << "the raster mark";
    EXPECT_EQ(c.U32(12), static_cast<uint32_t>(in_page * kBandRows));  // top
    EXPECT_EQ(c.U32(32), static_cast<uint32_t>(kWidth));                  // source width
    EXPECT_EQ(c.U32(36), static_cast<uint32_t>(kBandRows));             // rows
    ++in_page;
  }
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(in_page, per_page) << "page " << pages;
}

}  // namespace
