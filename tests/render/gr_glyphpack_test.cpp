// Glyph bitmap packing: the printer's packed form of worked bitmaps, the cases that must go
// unpacked, the 16-bit length limit, a round trip through the decoder's unpacker, and the
// capacity never being passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "gr64/gr_glyphpack.h"
#include "tools/jobdecode/jd_glyph.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// 01 02 01 02 ...: never a run, never a zero, so one literal of the whole length.
Bytes Alternating(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(1 + (i & 1));
  return b;
}

TEST(GlyphPackTest, WorkedBitmapsPackToThePrintersForm) {
  struct Case {
    const char* name;
    Bytes in;
    size_t capacity;  // 0: the input's length
    int32_t result;
    Bytes packed;
  };
  const Bytes first = {0, 0, 0x41, 0x41, 0x41, 0x41, 0x41, 0, 0x42, 0x43, 0, 0};
  const Case cases[] = {
      {"zeros, run, zero, literal, trailing zeros", first, 0, 5, {0x93, 0x41, 0x09, 0x42, 0x43}},
      {"run with a length extension", Repeat(7, 300), 0, 4, {0x87, 0xFF, 0x24, 0x07}},
      {"literal cut before three and a zero", {0x41, 0x42, 0x42, 0x42, 0}, 0, 4,
       {0x00, 0x41, 0x81, 0x42}},
      {"literal cut before a run of four", {0x41, 0x42, 0x42, 0x42, 0x42, 0x43}, 0, 6,
       {0x00, 0x41, 0x82, 0x42, 0x00, 0x43}},
      {"zero count with an extension", Join({Repeat(0, 20), {1}}), 0, 3, {0x78, 0x05, 0x01}},
      // Longer than its input: the room is given so the form can be seen.
      {"literal with a length extension", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 11, 11,
       {0x07, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"all zero gives nothing", Repeat(0, 16), 0, 0, {}},
      {"shortest run", {5, 5, 5}, 0, 2, {0x81, 0x05}},
      {"three at the end stay in the literal", {0x41, 0x42, 0x42, 0x42}, 5, 5,
       {0x03, 0x41, 0x42, 0x42, 0x42}},
      {"zero extension of 255 then 0", Join({Repeat(0, 270), {1}}), 0, 4,
       {0x78, 0xFF, 0x00, 0x01}},
      {"length extension of 255 then 0", Repeat(9, 264), 0, 4, {0x87, 0xFF, 0x00, 0x09}},
      {"literal data one byte over the capacity", first, 4, -1, {}},
      {"literal data ending at the capacity", first, 5, 5, {0x93, 0x41, 0x09, 0x42, 0x43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t capacity = c.capacity ? c.capacity : c.in.size();
    Bytes out(capacity + 16, 0xAA);
    const int32_t r = GrPackGlyph(c.in.data(), c.in.size(), out.data(), capacity);
    ASSERT_EQ(r, c.result);
    if (r > 0) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + r), c.packed);
    }
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << "byte " << i;
  }
}

// The glyph goes unpacked (0 from the bits' packer) when packing gives nothing to send or would
// not be shorter than the bits.
TEST(GlyphPackTest, BitsThatDoNotShrinkAreSentUnpacked) {
  struct Case {
    const char* name;
    Bytes bits;
    uint32_t rows, row_bytes;
    int32_t pack_result;  // GrPackGlyph into a capacity of the bits' length
  };
  Bytes counting(16);
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i + 1);
  const Case cases[] = {
      {"all-zero 3 x 2 bitmap", Repeat(0, 6), 2, 3, 0},
      // Head, one length extension (16 - 1 - 7 = 8), 16 data bytes: 18 > 16.
      {"incompressible 16 bytes", counting, 4, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.bits.size());
    EXPECT_EQ(GrPackGlyph(c.bits.data(), c.bits.size(), out.data(), out.size()), c.pack_result);
    EXPECT_EQ(GrPackGlyphBits(c.bits.data(), out.data(), out.size(), c.rows, c.row_bytes), 0);
  }
  // A bitmap that does shrink is packed by the bits' packer as by the plain one.
  const Bytes bits = Join({Repeat(0, 12), Repeat(0x3C, 12)});
  Bytes out(bits.size());
  ASSERT_EQ(GrPackGlyphBits(bits.data(), out.data(), out.size(), 6, 4), 3);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0xE7, 0x03, 0x3C}));
}

// The packed length is sent in 16 bits: a longer result must fail, even with room for it.
TEST(GlyphPackTest, PackedLengthAbove65535Fails) {
  const Bytes long_literal = Alternating(70000);
  Bytes out(200000, 0xAA);
  EXPECT_EQ(GrPackGlyph(long_literal.data(), long_literal.size(), out.data(), out.size()), -1);
  EXPECT_EQ(GrPackGlyphBits(long_literal.data(), out.data(), out.size(), 70000, 1), 0);

  // 60,000 bytes: head, 236 extension bytes (59,992 = 235 x 255 + 67), the data.
  const Bytes fits = Alternating(60000);
  Bytes packed(70000);
  ASSERT_EQ(GrPackGlyph(fits.data(), fits.size(), packed.data(), packed.size()), 60237);
  EXPECT_EQ(packed[0], 0x07);
  EXPECT_EQ(packed[235], 0xFF);
  EXPECT_EQ(packed[236], 67);
  EXPECT_TRUE(std::equal(fits.begin(), fits.end(), packed.begin() + 237));
  Bytes back(fits.size());
  EXPECT_EQ(JdUnpackGlyph(packed.data(), 60237, back.data(), back.size()), 60237);
  EXPECT_EQ(back, fits);
}

// Bitmaps of every kind packed into their own length and unpacked by the decoder: the same
// bitmap from exactly the packed bytes; nothing packed only for a blank bitmap; a failure only
// when the packed form is longer than the bitmap.
TEST(GlyphPackTest, PackedBitmapsUnpackToThemselves) {
  std::mt19937 rng(28);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  int packed_count = 0, failed_count = 0;
  for (int n = 0; n < 2000; ++n) {
    const uint32_t row_bytes = 1 + below(16), rows = 1 + below(64);
    Bytes in(row_bytes * rows, 0);
    switch (n % 4) {
      case 0:  // noise
        for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
        break;
      case 1:  // mostly blank
        for (uint8_t& b : in) b = below(10) == 0 ? static_cast<uint8_t>(rng()) : 0;
        break;
      case 2:  // runs of one byte with blank gaps
        for (size_t at = 0; at < in.size();) {
          const size_t run = std::min<size_t>(1 + below(40), in.size() - at);
          const uint8_t b = below(3) == 0 ? 0 : static_cast<uint8_t>(rng());
          std::fill(in.begin() + at, in.begin() + at + run, b);
          at += run;
        }
        break;
      default:  // one pixel
        in[below(static_cast<uint32_t>(in.size()))] = static_cast<uint8_t>(1u << below(8));
        break;
    }
    SCOPED_TRACE(n);
    const bool blank = std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; });
    Bytes out(in.size());
    const int32_t r = GrPackGlyph(in.data(), in.size(), out.data(), out.size());
    if (r == -1) {
      Bytes roomy(2 * in.size() + 16);
      EXPECT_GT(GrPackGlyph(in.data(), in.size(), roomy.data(), roomy.size()),
                static_cast<int32_t>(in.size()));
      ++failed_count;
      continue;
    }
    ASSERT_EQ(r == 0, blank);
    if (r == 0) continue;
    Bytes back(in.size(), 0xAA);
    ASSERT_EQ(JdUnpackGlyph(out.data(), static_cast<size_t>(r), back.data(), back.size()), r);
    ASSERT_EQ(back, in);
    ++packed_count;
  }
  // Every outcome was reached.
  EXPECT_GT(packed_count, 500);
  EXPECT_GT(failed_count, 100);
}

// Random inputs of every kind, packed into every capacity short of the packed length: always a
// failure, and not one byte written at or past the capacity.
TEST(GlyphPackTest, CapacityIsNeverPassed) {
  std::mt19937 rng(2828);
  for (int n = 0; n < 200; ++n) {
    Bytes in(1 + rng() % 96);
    for (uint8_t& b : in) {
      const uint32_t kind = rng() % 4;
      b = kind == 0 ? 0 : kind == 1 ? 0x55 : static_cast<uint8_t>(rng());
    }
    Bytes full(2 * in.size() + 16);
    const int32_t packed = GrPackGlyph(in.data(), in.size(), full.data(), full.size());
    ASSERT_GE(packed, 0);
    for (int32_t capacity = 0; capacity < packed; ++capacity) {
      Bytes out(capacity + 32, 0xAA);
      ASSERT_EQ(GrPackGlyph(in.data(), in.size(), out.data(), capacity), -1)
          << "input " << n << " capacity " << capacity;
      for (size_t i = capacity; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xAA) << "input " << n << " capacity " << capacity << " byte " << i;
    }
  }
}

TEST(GlyphPackTest, NullBuffersAreRefused) {
  const uint8_t one = 1;
  uint8_t out[4] = {};
  EXPECT_EQ(GrPackGlyph(nullptr, 4, out, sizeof out), -1);
  EXPECT_EQ(GrPackGlyph(&one, 1, nullptr, 4), -1);
  EXPECT_EQ(GrPackGlyph(&one, 1, nullptr, 0), -1);  // no room: the literal cannot be written
  EXPECT_EQ(GrPackGlyph(nullptr, 0, nullptr, 0), 0);  // nothing to pack
}

}  // namespace
}  // namespace vrax_render_test
