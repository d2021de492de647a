// The decoder's view of every command: the named fields of the listings, and the pages drawn the
// way the printer would print them (hand-built page data, so the decoder is checked against the
// format and not against the encoders).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/job_stream.h"
#include "tests/tools/json_reader.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;
using job_test::Json;
using job_test::JsonReader;

Cmd Rect(uint8_t kind, int32_t l, int32_t t, int32_t r, int32_t b) {
  const size_t length = kind == 5 || kind == 6 ? 24 : 40;
  Cmd c(16, length);
  c.U8(2, kind).U32(4, static_cast<uint32_t>(length));
  for (size_t at = 8; at < length; at += 16)
    c.U32(at, l).U32(at + 4, t).U32(at + 8, r).U32(at + 12, b);
  return c;
}

// A path command of the given subpaths, each a start point and line points (pixel coordinates,
// written in 28.4); flags byte as given.
Cmd LinePath(uint8_t flags, const std::vector<std::vector<std::pair<int, int>>>& subpaths) {
  Bytes body;
  for (const auto& sub : subpaths) {
    size_t at = body.size();
    job_test::Put(body, at, sub.size() - 1, 4);
    job_test::Put(body, at + 4, static_cast<uint32_t>(sub[0].first * 16), 4);
    job_test::Put(body, at + 8, static_cast<uint32_t>(sub[0].second * 16), 4);
    for (size_t i = 1; i < sub.size(); ++i) {
      at = body.size();
      job_test::Put(body, at, 0, 4);
      job_test::Put(body, at + 4, static_cast<uint32_t>(sub[i].first * 16), 4);
      job_test::Put(body, at + 8, static_cast<uint32_t>(sub[i].second * 16), 4);
    }
  }
  Cmd c(18, 28 + body.size());
  c.U8(2, flags).U32(4, static_cast<uint32_t>(28 + body.size()));
  for (size_t i = 0; i < body.size(); ++i) c.U8(28 + i, body[i]);
  return c;
}

Cmd Fixed(uint8_t op, uint8_t byte1) { return Cmd(op, op == 51 || op == 54 ? 8 : 4).U8(1, byte1); }

Cmd Glyph(uint8_t op) {
  Cmd c(op, 72);
  c.U8(2, 0x08).U32(4, 72).U32(24, 11).U32(28, 12).U32(32, 64).U32(36, 13).U32(40, 14);
  c.U32(44, 8).U32(48, 6).U32(52, 6).U16(60, 0x41);
  return c;
}

struct FieldCase {
  Cmd cmd;
  std::vector<std::string> says;  // substrings of the command's listing line
};

std::vector<FieldCase> EveryCommand() {
  Cmd download(86, 40);
  download.U8(1, 128).U16(4, 0x2000).U16(14, 40);
  for (int i = 0; i < 5; ++i) download.U8(32 + i, static_cast<uint8_t>('A' + i));
  Cmd grey(32, 60);  // 3 grey pixels in one row, raster mode
  grey.U8(2, 0x32).U8(3, 0x04).U32(4, 60).U32(32, 3).U32(36, 1).U32(40, 7).U32(48, 30);
  return {
      {job_test::BeginPage(100, 100, 600, 600), {"width 100 length 100 res 600x600"}},
      {Rect(1, 10, 20, 30, 40), {"len 40 kind=1 left=10 top=20 right=30 bottom=40"}},
      {Rect(1, 10, 20, 30, 40).U32(24, 11), {"left2=11 top2=20 right2=30 bottom2=40"}},
      {Rect(5, 1, 2, 3, 4), {"len 24 kind=5 left=1 top=2 right=3 bottom=4"}},
      {LinePath(0x1A, {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}, {9, 10}}}),
       {"kind=2 closed=1 subpaths=2", "segments=3 per_subpath=1,2"}},
      {job_test::Path(17, {0, 1}),
       {"kind=1 closed=0 subpaths=1 left=0 top=0 right=300 bottom=400 estimate=64 segments=2"}},
      {job_test::Image1Bit(),
       {"format=0x0 no_palette=0 raster=0 bpp=1 x=0 y=0 width=16 height=2 src_x=0 src_y=0 "
        "src_width=16 rows=2"}},
      {grey, {"format=0x12 no_palette=1 raster=1 bpp=8 x=7 y=0 width=30"}},
      {job_test::Colours(0x19), {"flags=0x19 fg=0x101112 bg=0x131415 third=0x161718"}},
      {job_test::Colours(0x11), {"flags=0x11 fg=0x101112 third=0x131415"}},
      {Fixed(49, 0xCC), {"rop=0xCC"}},
      {Fixed(50, 2), {"mode=2"}},
      {Fixed(51, 3).U16(2, 5).U32(4, 0xFFFFFF00), {"unit=3 width=5 mask=0xFFFFFF00"}},
      {Fixed(52, 7), {"offset=7"}},
      {Fixed(53, 2), {"cap=2"}},
      {Fixed(54, 2).U32(4, 2560), {"join=2 miter=2560"}},
      {job_test::Brush16(), {"flags=0x80 size=16 bytes=32"}},
      {job_test::FontSelect("ABCDE").U8(2, 128).U16(4, 0x2008).U16(12, 100),
       {"charset=128 pitch=0x0 flags=0x2008", "height=100", "face=\"ABCDE\""}},
      {download, {"charset=128", "flags=0x2000", "face=\"ABCDE\""}},
      {Cmd(81, 36).U32(4, 36).U32(24, 5).U32(28, 6).U16(32, 0x8140),
       {"path=0 x=5 y=6 code=0x8140"}},
      {Cmd(82, 48).U8(2, 0x80).U32(4, 48).U32(24, 5).U32(28, 6).U16(32, 3),
       {"x=5 y=6 codes=3 per_code=1"}},
      {Glyph(83),
       {"flags=0x8 x=11 y=12 left=13 top=14 width=8 height=6 code=0x41 compression=0 data=6"}},
      {Cmd(84, 36).U32(4, 36).U32(8, 5).U32(12, 8).U32(16, 9).U16(24, 0x41),
       {"code=0x41 width=8 height=9 compression=0 data=5"}},
      {Cmd(85, 48).U32(4, 48).U32(24, 5).U32(28, 6).U16(32, 2), {"x=5 y=6 count=2"}},
      {Glyph(87), {"glyph once", "code=0x41"}},
      {Cmd(55, 4), {"clip reset\n"}},
      {job_test::EndPage(), {"end page\n"}},
  };
}

std::vector<std::string> CommandLines(const std::string& listing) {
  std::vector<std::string> lines;
  for (size_t at = 0; (at = listing.find("          +", at)) != std::string::npos;) {
    size_t end = listing.find('\n', at);
    lines.push_back(listing.substr(at, end + 1 - at));
    at = end;
  }
  return lines;
}

TEST(JobDecodeFields, EveryCommandListsItsFields) {
  std::vector<FieldCase> cases = EveryCommand();
  std::vector<Cmd> cmds;
  for (const FieldCase& c : cases) cmds.push_back(c.cmd);
  Job j;
  j.OpenPage().Data(cmds).Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r)) << r.error_reason << " at " << r.error_offset;
  std::vector<std::string> lines = CommandLines(JdListText(j.b.data(), j.b.size(), r));
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    for (const std::string& s : cases[i].says)
      EXPECT_NE(lines[i].find(s), std::string::npos) << "wants " << s << "\n" << lines[i];

  // The JSON listing carries the same values, the face as a string and the subpaths as a list.
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  Json doc;
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  const Json& json = doc["records"].items[3]["commands"];
  ASSERT_EQ(json.items.size(), cases.size());
  EXPECT_EQ(json.items[8]["fields"]["fg"].number, 0x101112);
  EXPECT_EQ(json.items[4]["per_subpath"].items.size(), 2u);
  EXPECT_EQ(json.items[4]["per_subpath"].items[1].number, 2);
  EXPECT_EQ(json.items[17]["face"].text, "ABCDE");
  EXPECT_EQ(json.items[6]["fields"]["src_width"].number, 16);
}

// A face name with bytes a terminal cannot show is escaped in the text and in the JSON.
TEST(JobDecodeFields, FaceNameBytesAreEscaped) {
  Job j;
  j.OpenPage().Data({job_test::FontSelect("\x82\x6C\"Q")}).Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r)) << r.error_reason;
  EXPECT_NE(JdListText(j.b.data(), j.b.size(), r).find("face=\"\\x82l\"Q\""), std::string::npos);
  Json doc;
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  EXPECT_EQ(doc["records"].items[3]["commands"].items[0]["face"].text, "\x82l\"Q");
}

}  // namespace
