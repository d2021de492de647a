// The printer command encoders: the bytes of every record, the lengths that the record's own
// field cannot carry, and every record read back by the job decoder's checks (written from the
// format, not from the encoders), so the two sides check each other.
#include "gr64/gr_encode.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the left side by value and appends to it, so an expected record can be written as a chain
// of fields in stream order.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }
// Little-endian two's complement: -2 becomes FE FF FF FF. The unsigned copy keeps the shifts well
// defined for negative values.
Bytes I32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
Bytes Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return I32(l) + I32(t) + I32(r) + I32(b); }

// The decoder's verdict on one whole command: empty when it reads it as a command of its size.
std::string DecoderComplaint(const Bytes& record) {
  JdStream s;
  s.Reset(record.data());
  s.Append(0, record.size());
  // The length is derived from the record's header alone, and the body is checked only when it
  // equals the real size. A record that declares too few or too many bytes is thus reported before
  // its contents.
  JdCheck length = JdCommandLength(s, 0);
  if (length.verdict != kJdOk) return "length: " + length.reason;
  if (length.length != record.size())
    return "length " + std::to_string(length.length) + " of " + std::to_string(record.size());
  JdCheck body = JdCommandBody(s, 0, record.size());
  return body.verdict == kJdOk ? "" : "at " + std::to_string(body.at) + ": " + body.reason;
}

// A brush with `n` pattern bytes after it, as a realised brush is laid out.
struct BrushBlock {
  // The words of uint64_t give the brush its alignment, and the division rounds up: 44 bytes need
  // 44 / 8 + 1 = 6 words. The vector zeroes them, so unset pattern bytes are 0.
  explicit BrushBlock(size_t n) : storage((offsetof(GrBrush, bits) + n) / 8 + 1) {
    brush = new (storage.data()) GrBrush{};
  }
  std::vector<uint64_t> storage;
  // Points into storage and owns nothing, so a copied block would still refer to the storage of
  // the first one.
  GrBrush* brush;
};

GrPaint Paint(int16_t mode, int16_t third, uint32_t c1, uint32_t c2, uint32_t c3, int16_t space = 0,
              uint32_t icm = 0) {
  GrPaint p{};
  // ROP2 code 13 is R2_COPYPEN.
  p.rop2 = 13;
  p.mode = mode;
  p.thirdColor = third;
  p.color1 = c1;
  p.color2 = c2;
  p.color3 = c3;
  p.colorSpace = space;
  p.hostIcm = icm;
  return p;
}

// Fixture for the encoders: each test gets a device whose writer starts with an empty command
// buffer. Encoders reserve their record in that buffer and return its start, so the tests can
// compare the bytes without any spool library.
class EncoderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    w_ = &pdev_->writer;
    GrResetCommandBuffer(w_);
  }
  // The bytes reserved from `p` to the end of the last reservation.
  Bytes Reserved(const uint8_t* p) const {
    // Valid only while the record at p is the last one reserved and lies in the writer's last
    // chunk; anything reserved later would be included.
    return Bytes(p, static_cast<const uint8_t*>(w_->last->cursor));
  }
  GrPdev* pdev_ = nullptr;
  GrJobWriter* w_ = nullptr;
};

TEST_F(EncoderTest, EveryFixedRecordHasItsBytesAndTheDecoderReadsIt) {
  static const uint8_t kPattern16[32] = {0xA5, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                         0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                         0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x5A};
  // The sizes are those of the patterns: 16 x 16 at 1 bit is 32 bytes, 32 x 32 at 1 bit is 128,
  // and 64 x 64 at 24 bits is 12288, which is the 0x3000 in the expected record.
  BrushBlock solid(0), solid_icm(0), one_bit(32), own_one_bit(128), own_24(12288);
  solid_icm.brush->hostIcm = 1;
  one_bit.brush->kind = kGrBrushOneColour;
  one_bit.brush->patternSize = 16;
  one_bit.brush->bitsPerPixel = 1;
  std::memcpy(one_bit.brush->bits, kPattern16, 32);
  own_one_bit.brush->kind = kGrBrushOwnColours;
  own_one_bit.brush->patternSize = 32;
  own_one_bit.brush->bitsPerPixel = 1;
  std::memset(own_one_bit.brush->bits, 0x3C, 128);
  own_24.brush->kind = kGrBrushOwnColours;
  own_24.brush->patternSize = 64;
  own_24.brush->bitsPerPixel = 24;
  // Neighbouring bytes differ, so a pattern that arrives shifted by a byte does not compare equal.
  for (size_t i = 0; i < 12288; ++i) own_24.brush->bits[i] = static_cast<uint8_t>(i * 7 + 1);
  Bytes own_24_bits(own_24.brush->bits, own_24.brush->bits + 12288);

  // Four different values show a swapped edge; the second rectangle adds negative and two-byte
  // coordinates.
  const RECTL r{1, 2, 3, 4};
  const RECTL negative{-1, -20, 300, 7000};
  struct Case {
    const char* name;
    std::function<uint8_t*(GrJobWriter*)> encode;
    Bytes expected;
  };
  // The second byte of a colour record is its size: 4 header bytes and 3 per colour, padded to a
  // multiple of four. One colour gives 7, sent as 8, and three give 13, sent as 16. In the third
  // byte mode 2 adds 0x08 and a third colour 0x10. Pattern brushes are padded likewise: 6 + 32 + 2
  // zero bytes = 40.
  const Case cases[] = {
      // Only the low 24 bits of a colour travel, low byte first.
      {"colours: transparent, one colour",
       [](GrJobWriter* w) { return GrEncodeColors(w, Paint(1, 0, 0xAA332211, 0xFFFFFF, 0)); },
       {0x30, 0x08, 0x01, 0x00, 0x11, 0x22, 0x33, 0x00}},
      {"colours: opaque with a third colour",
       [](GrJobWriter* w) { return GrEncodeColors(w, Paint(2, 1, 0x030201, 0x060504, 0x090807)); },
       {0x30, 0x10, 0x19, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0}},
      {"colours: opaque, colour space 2, host matched",
       [](GrJobWriter* w) {
         // The third colour is given as 0x55 but its switch is 0, so it must not appear. Colour
         // space 2 and host matching together raise the flags from 0x09 to 0xC9.
         return GrEncodeColors(w, Paint(2, 0, 0x0A0B0C, 0x0D0E0F, 0x55, 2, 1));
       },
       {0x30, 0x0C, 0xC9, 0x00, 0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x00, 0x00}},
      // The third colour follows the foreground when no background is sent.
      {"colours: transparent with a third colour",
       [](GrJobWriter* w) { return GrEncodeColors(w, Paint(1, 1, 0x030201, 0x060504, 0x090807)); },
       {0x30, 0x0C, 0x11, 0x00, 0x01, 0x02, 0x03, 0x07, 0x08, 0x09, 0x00, 0x00}},
      {"colours: colour space other than 2 is not marked",
       [](GrJobWriter* w) { return GrEncodeColors(w, Paint(1, 0, 0, 0, 0, 3)); },
       {0x30, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"pattern copy is sent as source copy",
       [](GrJobWriter* w) { return GrEncodeRop(w, 0xF0); },
       {0x31, 0xCC, 0x00, 0x00}},
      {"other ROPs as given",
       [](GrJobWriter* w) { return GrEncodeRop(w, 0x0F); },
       {0x31, 0x0F, 0x00, 0x00}},
      {"background mode",
       [](GrJobWriter* w) { return GrEncodeBackMode(w, 2); },
       {0x32, 0x02, 0x00, 0x00}},
      {"line width and dash",
       [](GrJobWriter* w) { return GrEncodeLineWidth(w, 2, 0xFFFFFF00, 3); },
       {0x33, 0x03, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF}},
      {"line width fields little-endian",
       [](GrJobWriter* w) { return GrEncodeLineWidth(w, 0x1234, 0x12345678, 255); },
       {0x33, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}},
      {"dash offset",
       [](GrJobWriter* w) { return GrEncodeLineStyleOffset(w, 5); },
       {0x34, 0x05, 0x00, 0x00}},
      {"end cap", [](GrJobWriter* w) { return GrEncodeLineCap(w, 2); }, {0x35, 0x02, 0x00, 0x00}},
      {"join and miter limit",
       [](GrJobWriter* w) { return GrEncodeLineJoin(w, 2, 2560); },
       {0x36, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00}},
      {"clip reset", [](GrJobWriter* w) { return GrEncodeClipReset(w); }, {0x37, 0x00, 0x00, 0x00}},
      {"clip rectangle", [&](GrJobWriter* w) { return GrEncodeClipRect(w, r); },
       Bytes{0x10, 0x00, 0x05, 0x00, 0x18, 0x00, 0x00, 0x00} + Rect(1, 2, 3, 4)},
      {"fill rectangle, both rectangles",
       [&](GrJobWriter* w) { return GrEncodeRect(w, negative, r, kGrRectFill); },
       Bytes{0x10, 0x00, 0x01, 0x00, 0x28, 0x00, 0x00, 0x00} + Rect(-1, -20, 300, 7000) +
           Rect(1, 2, 3, 4)},
      {"solid brush",
       [&](GrJobWriter* w) { return GrEncodeBrush(w, *solid.brush); },
       {0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"solid brush, host matched",
       [&](GrJobWriter* w) { return GrEncodeBrush(w, *solid_icm.brush); },
       {0x40, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"16 x 16 one-colour pattern",
       [&](GrJobWriter* w) { return GrEncodeBrush(w, *one_bit.brush); },
       Bytes{0x40, 0x80, 0x10, 0x01, 0x20, 0x00} + Bytes(kPattern16, kPattern16 + 32) +
           Bytes{0x00, 0x00}},
      {"32 x 32 pattern of its own colours, 1 bit",
       [&](GrJobWriter* w) { return GrEncodeBrush(w, *own_one_bit.brush); },
       Bytes{0x40, 0x80, 0x20, 0x01, 0x80, 0x00} + Repeat(128, 0x3C) + Bytes{0x00, 0x00}},
      {"64 x 64 pattern, 24 bits", [&](GrJobWriter* w) { return GrEncodeBrush(w, *own_24.brush); },
       Bytes{0x40, 0x81, 0x40, 0x01, 0x00, 0x30} + own_24_bits + Bytes{0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrResetCommandBuffer(w_);
    // The fill comes after the reset and before the encoder. A byte the encoder skipped would then
    // show as 0xEE rather than as a zero that happens to match.
    std::memset(w_->inlineChunk.data, 0xEE, 64);  // the encoder must write every byte
    uint8_t* p = c.encode(w_);
    ASSERT_NE(p, nullptr);
    Bytes got = Reserved(p);
    EXPECT_EQ(got, c.expected);
    // The bytes matched a hand-written expectation; the decoder now has to accept the same bytes,
    // so a mistake shared by encoder and expectation can still be found.
    EXPECT_EQ(DecoderComplaint(got), "");
  }
}

TEST_F(EncoderTest, ABrushThePrinterHasNoFormForIsNotSent) {
  struct Case {
    const char* name;
    uint16_t kind;
    int16_t bits_per_pixel;
    uint16_t size;
  };
  const Case cases[] = {
      {"8-bit pattern", kGrBrushOwnColours, 8, 16},
      {"kind 1", 1, 1, 16},
      {"kind 4", 4, 24, 16},
      // A tile size the printer does not know: its byte count would be read from nothing.
      {"24-pixel tile", kGrBrushOneColour, 1, 24},
      {"no tile size", kGrBrushOneColour, 1, 0},
      {"128-pixel tile", kGrBrushOwnColours, 24, 128},
  };
  // Large enough for the biggest tile in the table, 128 x 128 at 3 bytes, so each case names only
  // pattern bytes that exist.
  BrushBlock block(128 * 128 * 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block.brush->kind = c.kind;
    block.brush->bitsPerPixel = c.bits_per_pixel;
    block.brush->patternSize = c.size;
    // The pending count is taken before each call, so a refused brush must leave it as it was
    // rather than reserve a record and then give up.
    const uint32_t before = w_->pending;
    EXPECT_EQ(GrEncodeBrush(w_, *block.brush), nullptr);
    EXPECT_EQ(w_->pending, before) << "nothing reserved";
  }
  // The call reports success although it adds no record, so a caller need not treat the missing
  // command as a failure.
  EXPECT_EQ(GrEncodeBrushOrigin(w_, *block.brush), 1);
  EXPECT_EQ(w_->pending, 0u) << "the origin is never sent";
}

TEST_F(EncoderTest, Rop2MapsToThePrintersRop3WithBlackAndWhiteAsThePrinterHasThem) {
  // Index: the ROP2 code; 1 (black) gives 0xFF and 16 (white) gives 0x00.
  const uint8_t expected[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  // Between the two ends the codes rise in steps of 0x11 from code 2 on: code 13 gives 12 x 0x11 =
  // 0xCC. Only 1 and 16 break the row, being exchanged.
  for (int code = 0; code <= 16; ++code)
    EXPECT_EQ(GrRop2ToRop3(static_cast<uint8_t>(code)), expected[code]) << "code " << code;
  EXPECT_EQ(GrRop2ToRop3(R2_BLACK), 0xFF);
  EXPECT_EQ(GrRop2ToRop3(R2_COPYPEN), 0xCC);
  // Codes outside 1 to 16, like 0 above, fall back to source copy, so the table is never read
  // beyond its end.
  EXPECT_EQ(GrRop2ToRop3(17), 0xCC);
  EXPECT_EQ(GrRop2ToRop3(255), 0xCC);
}

TEST_F(EncoderTest, AFailedReservationGivesNullAndReservesNothing) {
  BrushBlock solid(0);
  const RECTL r{0, 0, 8, 8};
  GrTextFont font{};
  std::strcpy(font.faceName, "F");
  const uint8_t data[4] = {1, 2, 3, 4};
  const uint16_t codes[2] = {1, 2};
  const int16_t advances[1] = {10};
  const GrGlyphStringEntry entries[1] = {{1, 1, 1}};
  // The arguments are ones the encoders accept, so a null result comes from the refused memory and
  // not from their own checks. The lambdas capture locals by reference and run only within this
  // test.
  const std::function<uint8_t*()> encoders[] = {
      [&] { return GrEncodeColors(w_, Paint(1, 0, 0, 0, 0)); },
      [&] { return GrEncodeRop(w_, 0xCC); },
      [&] { return GrEncodeBackMode(w_, 1); },
      [&] { return GrEncodeLineWidth(w_, 1, ~0u, 1); },
      [&] { return GrEncodeLineStyleOffset(w_, 0); },
      [&] { return GrEncodeLineCap(w_, 0); },
      [&] { return GrEncodeLineJoin(w_, 0, 2560); },
      [&] { return GrEncodeClipReset(w_); },
      [&] { return GrEncodeClipRect(w_, r); },
      [&] { return GrEncodeRect(w_, r, r, kGrRectFill); },
      [&] { return GrEncodeBrush(w_, *solid.brush); },
      [&] { return GrEncodeFontSelect(w_, font); },
      [&] { return GrEncodeDownloadFontSelect(w_, font); },
      [&] { return GrEncodeChar(w_, r, 0, 0, 1); },
      [&] { return GrEncodeCharPath(w_, r, 0, 0, 1, data, 4); },
      [&] { return GrEncodeString(w_, r, 0, 0, codes, advances, 2, 1); },
      [&] { return GrEncodeGlyph(w_, true, r, 8, 1, 0, 0, 0, 0, 1, 1, data, 4, 4, 0); },
      [&] { return GrEncodeGlyphDefine(w_, 8, 1, 1, 1, data, 4, 4, 0); },
      [&] { return GrEncodeGlyphString(w_, r, 8, 0, 0, entries, 1); },
      [&] { return GrEncodeImage(pdev_, 0, 0, 1, 1, 0, 0, 1, 1, 2, data, nullptr, false, 4); },
      [&] { return GrEncodeImageRows(pdev_, 0, 0, 1, 1, 0, 0, 1, 1, 2, data, nullptr, false, 4); },
  };
  // The inline chunk keeps 4 bytes: every command needs a new chunk, which the pool refuses.
  ASSERT_NE(GrReserveCommand(w_, kGrChunkBytes - 4), nullptr);
  // The filler command is already counted, so the comparison below is with this value and not with
  // 0.
  const uint32_t pending = w_->pending;
  for (size_t i = 0; i < std::size(encoders); ++i) {
    // The pool refuses the next allocation; 0 lifts the refusal again, so each encoder meets
    // exactly this failure and nothing after it does.
    GrPoolFailAfter(1);
    EXPECT_EQ(encoders[i](), nullptr) << "encoder " << i;
    GrPoolFailAfter(0);
    EXPECT_EQ(w_->pending, pending) << "encoder " << i;
    // With no second chunk linked in, the writer can go on from the state it had before the failed
    // call.
    EXPECT_EQ(w_->last, w_->first) << "encoder " << i;
  }
}

// Builds a font whose numeric fields differ from each other, so one written to the wrong place
// shows up in the expected bytes.
GrTextFont Font(const char* face, uint8_t kind) {
  GrTextFont f{};
  f.kind = kind;
  f.charSet = 0x80;
  f.pitchAndFamily = 0x31;
  f.weight = 400;
  f.angle = 90;
  f.width = 12;
  f.height = 24;
  f.internalLeading = 3;
  f.defaultChar = 0x8140;
  // strncpy fills the rest of the field with zeros, but a name as long as the field would get no
  // closing zero.
  std::strncpy(f.faceName, face, sizeof f.faceName);
  return f;
}

// Reads a little-endian 16-bit field without a range check; the caller must know that the record
// reaches beyond at + 1.
uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

TEST_F(EncoderTest, FontSelectRecordsCarryTheFontAndItsNameAsWholeUnits) {
  // In order: flags 0x0008 for kind 2, weight 0x0190 = 400, angle 0x5A = 90, width 12 and height
  // 24. Both record forms carry this run of bytes.
  const Bytes fields = {0x08, 0x00, 0x90, 0x01, 0x5A, 0x00, 0x0C, 0x00, 0x18, 0x00};
  // The fifth character and the name's zero form the third 16-bit unit: six bytes, then zero.
  const Bytes select = Bytes{0x50, 0x00, 0x80, 0x31} + fields +
                       Bytes{0x20, 0x00, 0, 0, 0, 0, 0x03, 0x00, 0x40, 0x81} +
                       Bytes{'A', 'B', 'C', 'D', 'E', 0, 0, 0};
  // The download form has eight more zero bytes before the name, so its length is 0x28 = 40
  // against 0x20 = 32.
  const Bytes download = Bytes{0x56, 0x80, 0x31, 0x00} + fields +
                         Bytes{0x28, 0x00, 0, 0, 0, 0, 0x03, 0x00, 0x40, 0x81} + Repeat(8, 0) +
                         Bytes{'A', 'B', 'C', 'D', 'E', 0, 0, 0};
  const GrTextFont font = Font("ABCDE", 2);
  uint8_t* p = GrEncodeFontSelect(w_, font);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Reserved(p), select);
  EXPECT_EQ(DecoderComplaint(Reserved(p)), "");
  p = GrEncodeDownloadFontSelect(w_, font);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Reserved(p), download);
  EXPECT_EQ(DecoderComplaint(Reserved(p)), "");
}

TEST_F(EncoderTest, FontFlagsFollowTheFontKindStyleAndCodeMode) {
  struct Case {
    const char* name;
    std::function<void(GrTextFont&)> set;
    uint16_t flags;
  };
  // Kinds 1, 3, 4 and 5 share 0x2000, which kind 2 does not have. In the combined case the four
  // styles and code mode 3 add 0xB3 to it.
  const Case cases[] = {
      {"device font", [](GrTextFont& f) { f.kind = 2; }, 0x0008},
      {"kind 1", [](GrTextFont& f) { f.kind = 1; }, 0x2004},
      {"kind 3", [](GrTextFont& f) { f.kind = 3; }, 0x2010},
      {"outlines (4)", [](GrTextFont& f) { f.kind = 4; }, 0x2200},
      // Downloaded glyphs (5) have no kind bit of their own.
      {"downloaded glyphs (5)", [](GrTextFont& f) { f.kind = 5; }, 0x2000},
      {"spare switch", [](GrTextFont& f) { f.spareSwitch = 1; }, 0x0048},
      {"spare switch other than 1", [](GrTextFont& f) { f.spareSwitch = 2; }, 0x0008},
      {"every style, glyph indices",
       [](GrTextFont& f) {
         f.kind = 5;
         f.italic = f.bold = f.boldAgain = f.vertical = 1;
         f.codeMode = 3;
       },
       0x20B3},
      {"codes (2) add nothing", [](GrTextFont& f) { f.codeMode = 2; }, 0x0008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrTextFont font = Font("X", 2);
    // The change is applied to a kind 2 font, so a case that leaves the kind alone still shows
    // 0x0008.
    c.set(font);
    for (auto encode : {&GrEncodeFontSelect, &GrEncodeDownloadFontSelect}) {
      uint8_t* p = encode(w_, font);
      ASSERT_NE(p, nullptr);
      // Offset 4 holds the flags in both records, so one check serves both encoders.
      EXPECT_EQ(U16At(Reserved(p), 4), c.flags);
    }
  }
}

TEST_F(EncoderTest, FaceNameLengthsAndANameThatFillsItsWholeField) {
  struct Case {
    std::string face;
    uint16_t select_length;
    uint16_t download_length;
  };
  // The sizes are a 24- or 32-byte header, the name in whole 16-bit units, a zero unit, and
  // padding to four bytes. "ABCDEFGH" needs 8 + 2 = 10, padded to 12, so 24 + 12 = 36. 259
  // characters fill 260 bytes and need 262, padded to 264, which gives 288.
  const Case cases[] = {
      {"", 28, 36},
      {"ABCD", 32, 40},
      {"ABCDE", 32, 40},
      {"ABCDEF", 32, 40},
      {"ABCDEFGH", 36, 44},
      {std::string(258, 'N'), 284, 292},
      {std::string(259, 'N'), 288, 296},
      // No zero unit in the 260-byte field: the name is cut there, and its zero byte still fits.
      {std::string(260, 'N'), 288, 296},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face.size());
    GrTextFont font = Font("", 2);
    // Copied without a closing zero. Font("") has zeroed the field, so shorter names still end in
    // zeros, while 260 characters fill it completely.
    std::memcpy(font.faceName, c.face.data(), c.face.size());
    // The bytes around the name are made nonzero: an encoder that reads on past the field would
    // find more name there and produce a longer record.
    std::memset(font.familyName, 'F', sizeof font.familyName);  // never read as the name
    font.internalLeading = 0x4747;                              // right after the field
    struct Form {
      uint8_t* (*encode)(GrJobWriter*, const GrTextFont&);
      uint16_t length;
      size_t name_at;
    };
    // Pairs each encoder with its expected length and the offset at which the name begins, 24 or
    // 32.
    for (const Form& form : {Form{&GrEncodeFontSelect, c.select_length, 24},
                             Form{&GrEncodeDownloadFontSelect, c.download_length, 32}}) {
      uint8_t* p = form.encode(w_, font);
      ASSERT_NE(p, nullptr);
      const Bytes got = Reserved(p);
      ASSERT_EQ(got.size(), form.length);
      // The length field sits at offset 14 in both forms and must agree with the number of bytes
      // reserved.
      EXPECT_EQ(U16At(got, 14), form.length);
      EXPECT_EQ(Bytes(got.begin() + form.name_at, got.begin() + form.name_at + c.face.size()),
                Bytes(c.face.begin(), c.face.end()));
      // The zero right after the last character must be there even for the name that had none in
      // its field.
      EXPECT_EQ(got[form.name_at + c.face.size()], 0);
      EXPECT_EQ(DecoderComplaint(got), "");
    }
  }
}

TEST_F(EncoderTest, CharacterStringAndGlyphRecords) {
  const RECTL cell{10, 20, 30, 40};
  const Bytes cell_bytes = Rect(10, 20, 30, 40);
  // An outline as the path records give it: size estimate, one subpath of one line.
  const Bytes outline = I32(6) + I32(1) + I32(0) + I32(0) + I32(0) + I32(160) + I32(-16);
  // 0x8140 shows the byte order, 0x0041 a code with an empty high byte and 0xFFFF the largest
  // code.
  const uint16_t codes[3] = {0x8140, 0x0041, 0xFFFF};
  const int16_t advances[3] = {24, -2, 0x1234};
  // Packed, these six bytes are three literal bytes and a run of three.
  const uint8_t glyph_data[8] = {0x02, 0xAA, 0x55, 0x81, 0x81, 0x7E, 0xEE, 0xEE};
  const GrGlyphStringEntry entries[3] = {{1, -1, 0x10}, {-300, 2, 0x11}, {0, 0, 0xFFFF}};
  struct Case {
    const char* name;
    std::function<uint8_t*()> encode;
    Bytes expected;
  };
  // Sizes follow from the fields. A string has 36 fixed bytes, then advances and codes: three
  // codes with one advance give 36 + 2 + 6 = 44 = 0x2C, and with three advances 48 = 0x30. A glyph
  // with bits carries the offset of its data, 64, and without bits 0 there. Glyph string entries
  // take 6 bytes each, so three make 18 and two zero bytes pad the record to 56.
  const Case cases[] = {
      {"one character", [&] { return GrEncodeChar(w_, cell, 7, 8, 0x8140); },
       Bytes{0x51, 0, 0, 0, 0x24, 0, 0, 0} + cell_bytes + I32(7) + I32(8) +
           Bytes{0x40, 0x81, 0, 0}},
      {"one character from its outline",
       [&] {
         // The outline is seven 32-bit values, 28 bytes, so the record is 36 + 28 = 64 = 0x40 and
         // the form byte changes from 0 to 1.
         return GrEncodeCharPath(w_, cell, -7, 8, 0x41, outline.data(),
                                 static_cast<uint32_t>(outline.size()));
       },
       Bytes{0x51, 0, 1, 0, 0x40, 0, 0, 0} + cell_bytes + I32(-7) + I32(8) + Bytes{0x41, 0, 0, 0} +
           outline},
      {"string, one common advance",
       [&] { return GrEncodeString(w_, cell, 5, 6, codes, advances, 3, 1); },
       Bytes{0x52, 0, 0x00, 0, 0x2C, 0, 0, 0} + cell_bytes + I32(5) + I32(6) +
           Bytes{3, 0, 0, 0, 24, 0, 0x40, 0x81, 0x41, 0x00, 0xFF, 0xFF}},
      {"string, one advance per code",
       [&] { return GrEncodeString(w_, cell, 5, 6, codes, advances, 3, 3); },
       Bytes{0x52, 0, 0x80, 0, 0x30, 0, 0, 0} + cell_bytes + I32(5) + I32(6) +
           Bytes{3, 0, 0, 0, 24, 0, 0xFE, 0xFF, 0x34, 0x12, 0x40, 0x81, 0x41, 0x00, 0xFF, 0xFF}},
      // One code, one advance: both forms read alike; marked per code.
      {"string of one code", [&] { return GrEncodeString(w_, cell, 5, 6, codes, advances, 1, 1); },
       Bytes{0x52, 0, 0x80, 0, 0x28, 0, 0, 0} + cell_bytes + I32(5) + I32(6) +
           Bytes{1, 0, 0, 0, 24, 0, 0x40, 0x81}},
      // Six data bytes in an 8-byte padded slot: the caller's last two bytes are not its data.
      {"glyph for this use only",
       [&] {
         // The slot is 8 bytes and the data 6: the record grows by 8, its data length field says
         // 6, and the last two bytes are sent as zero instead of the 0xEE in the source.
         return GrEncodeGlyph(w_, false, cell, 0x08, 0x1234, 3, 4, -1, -2, 9, 3, glyph_data, 8, 6,
                              0);
       },
       Bytes{0x57, 0, 0x08, 0, 0x48, 0, 0, 0} + cell_bytes + I32(3) + I32(4) + I32(64) + I32(-1) +
           I32(-2) + I32(9) + I32(3) + I32(6) + I32(0) + Bytes{0x34, 0x12, 0, 0} +
           Bytes{0x02, 0xAA, 0x55, 0x81, 0x81, 0x7E, 0, 0}},
      {"glyph kept for the page, a reference without bits",
       [&] { return GrEncodeGlyph(w_, true, cell, 0x44, 7, 3, 4, 0, 0, 9, 5, nullptr, 0, 0, 2); },
       Bytes{0x53, 0, 0x44, 0, 0x40, 0, 0, 0} + cell_bytes + I32(3) + I32(4) + I32(0) + I32(0) +
           I32(0) + I32(9) + I32(5) + I32(0) + I32(0) + Bytes{7, 0, 2, 0}},
      {"glyph definition",
       [&] { return GrEncodeGlyphDefine(w_, 0x08, 0x0102, 9, 5, glyph_data, 8, 6, 2); },
       Bytes{0x54, 0, 0x08, 0, 0x24, 0, 0, 0} + I32(6) + I32(9) + I32(5) + I32(0) +
           Bytes{0x02, 0x01, 2, 0} + Bytes{0x02, 0xAA, 0x55, 0x81, 0x81, 0x7E, 0, 0}},
      {"glyph string", [&] { return GrEncodeGlyphString(w_, cell, 0x08, -5, 6, entries, 3); },
       Bytes{0x55, 0, 0x08, 0, 0x38, 0, 0, 0} + cell_bytes + I32(-5) + I32(6) + Bytes{3, 0, 0, 0} +
           Bytes{1, 0, 0xFF, 0xFF, 0x10, 0, 0xD4, 0xFE, 2, 0, 0x11, 0, 0, 0, 0, 0, 0xFF, 0xFF} +
           Bytes{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrResetCommandBuffer(w_);
    // Must cover the longest record of this table, 72 bytes, so that unwritten padding shows as
    // 0xEE.
    std::memset(w_->inlineChunk.data, 0xEE, 128);
    uint8_t* p = c.encode();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Reserved(p), c.expected);
    EXPECT_EQ(DecoderComplaint(Reserved(p)), "");
  }
}

TEST_F(EncoderTest, TextRecordsThatCannotBeDescribedAreNotSent) {
  const RECTL cell{0, 0, 1, 1};
  const uint16_t codes[3] = {1, 2, 3};
  const int16_t advances[3] = {1, 2, 3};
  // Only four bytes exist, so the cases that claim far larger sizes have to be refused before any
  // data is read.
  const uint8_t data[4] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    std::function<uint8_t*()> encode;
  };
  const Case cases[] = {
      // A glyph definition without data makes no record: not a failure of the writer.
      {"definition, padded length 0",
       [&] { return GrEncodeGlyphDefine(w_, 8, 1, 1, 1, data, 0, 4, 0); }},
      {"definition, no data",
       [&] { return GrEncodeGlyphDefine(w_, 8, 1, 1, 1, nullptr, 4, 4, 0); }},
      {"definition, data length 0",
       [&] { return GrEncodeGlyphDefine(w_, 8, 1, 1, 1, data, 4, 0, 0); }},
      // The printer reads one common advance or one per code, nothing between.
      {"string, two advances for three codes",
       [&] { return GrEncodeString(w_, cell, 0, 0, codes, advances, 3, 2); }},
      {"string, no advance", [&] { return GrEncodeString(w_, cell, 0, 0, codes, advances, 3, 0); }},
      {"string, codes missing",
       [&] { return GrEncodeString(w_, cell, 0, 0, nullptr, advances, 3, 1); }},
      {"glyph string, entries missing",
       [&] { return GrEncodeGlyphString(w_, cell, 8, 0, 0, nullptr, 2); }},
      {"outline missing", [&] { return GrEncodeCharPath(w_, cell, 0, 0, 1, nullptr, 28); }},
      {"outline beyond any reservation",
       [&] { return GrEncodeCharPath(w_, cell, 0, 0, 1, data, kGrMaxReservation); }},
      {"glyph beyond any reservation",
       [&] {
         // In 32 bits 0xFFFFFFFC + 64 is 60, so the size has to be checked before it is added to
         // the header; the wrapped sum would look like a short record.
         return GrEncodeGlyph(w_, true, cell, 8, 1, 0, 0, 0, 0, 1, 1, data, 0xFFFFFFFC, 4, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encode(), nullptr);
    // SetUp left the buffer empty and no case may reserve anything, so 0 holds through the whole
    // table.
    EXPECT_EQ(w_->pending, 0u) << "nothing reserved";
  }
}

// The 56-byte image header: bytes 1-3 as sent, the destination, the source.
Bytes ImageHeader(uint8_t b1, uint8_t b2, uint8_t b3, uint32_t length, int32_t dx, int32_t dy,
                  int32_t dw, int32_t dh, int32_t sx, int32_t sy, uint32_t width, uint32_t rows) {
  // The destination is sent twice, as edges and again as origin and size: 5, 6, 16, 2 appears
  // first as 5, 6, 21, 8. The parts add up to 4 + 4 + 16 + 16 + 16 = 56 bytes.
  return Bytes{0x20, b1, b2, b3} + I32(static_cast<int32_t>(length)) +
         Rect(dx, dy, dx + dw, dy + dh) + I32(sx) + I32(sy) + I32(static_cast<int32_t>(width)) +
         I32(static_cast<int32_t>(rows)) + I32(dx) + I32(dy) + I32(dw) + I32(dh);
}

// Adds the device settings that decide whether GrEncodeImage converts 24-bit rows to grey,
// starting from a colour machine with a colour job.
class ImageEncoderTest : public EncoderTest {
 protected:
  void SetUp() override {
    EncoderTest::SetUp();
    Device(1, kGrColorColour);
  }
  // Writes all six settings, with 0 for those not named, so a case states only what differs and
  // nothing remains from an earlier call.
  void Device(uint32_t colour_machine, uint32_t job_colour, int16_t raster = 0, uint32_t method = 0,
              uint32_t api = 0, uint32_t method7 = 0) {
    pdev_->colorMachine = colour_machine;
    pdev_->color = job_colour;
    pdev_->rasterMode = raster;
    pdev_->printMethod = method;
    pdev_->apiUseFlag = api;
    pdev_->method7Flag = method7;
  }
};

TEST_F(ImageEncoderTest, ImageRecordsOfEachDepthAndDevice) {
  const Bytes palette2 = {0, 0, 0, 255, 255, 255};
  // Two rows of 4 bytes. The 16 pixels fill only the first two bytes of a row, but the record
  // carries rows padded to four bytes, so all eight appear.
  const Bytes one_bit = {0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44};
  // Three 8-bit rows of 4 pixels in rows of 8 bytes, stored bottom-up.
  const Bytes eight_bit = {1, 2, 3,    4,    0xEE, 0xEE, 0xEE, 0xEE, 5,  6,
                           7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9,    10,   11, 12};
  const Bytes bgr = {0, 0, 255, 0, 255, 0, 0xEE, 0xEE};  // red, green; B,G,R per pixel
  Bytes palette16;
  for (int i = 0; i < 48; ++i) palette16.push_back(static_cast<uint8_t>(i));
  const Bytes four_bit = {0x12, 0x30, 0, 0};
  // GrEncodeImage, GrEncodeImageRows, or both with the same expected bytes; they differ for 24-bit
  // rows on monochrome devices.
  enum Encoder { kImage, kRows, kBoth };
  struct Case {
    const char* name;
    std::function<void()> device;
    Encoder encoder;
    uint32_t width, rows, format;
    const uint8_t* first_row;
    const uint8_t* palette;
    bool bottom_up;
    int32_t stride;
    Bytes expected;
  };
  // The header's third byte is the format's low byte, plus 0x20 when no palette follows: 2 becomes
  // 0x22 and 4 becomes 0x24. A row converted to grey is marked 0x32 and takes one byte per pixel,
  // so two pixels need 4 padded bytes and the record 60. In 0x00AB1304 the 0xAB goes to byte 1,
  // and 0x13 leaves as 0x17 with raster mode on.
  const Case cases[] = {
      // The rows start right after the 6-byte palette: the header's last two bytes carry the
      // first two data bytes, and the last row ends in two zero bytes.
      {"1 bit with palette", [] {}, kBoth, 16, 2, 0, one_bit.data(), palette2.data(), false, 4,
       ImageHeader(0, 0x00, 0, 72, 5, 6, 16, 2, 0, 0, 16, 2) + palette2 + one_bit + Bytes{0, 0}},
      {"8 bit bottom-up, no palette given", [] {}, kBoth, 4, 3, 2, eight_bit.data() + 16, nullptr,
       true, 8,
       ImageHeader(0, 0x22, 0, 68, 5, 6, 16, 2, 0, 0, 4, 3) +
           Bytes{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}},
      {"4 bit with 16 colours", [] {}, kBoth, 3, 1, 1, four_bit.data(), palette16.data(), false, 4,
       ImageHeader(0, 0x01, 0, 108, 5, 6, 16, 2, 0, 0, 3, 1) + palette16 + four_bit},
      {"24 bit on a colour job", [] {}, kBoth, 2, 1, 4, bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x24, 0, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
      // Grey = (306 R + 601 G + 117 B) >> 10: red 76, green 149.
      {"24 bit on a monochrome machine", [&] { Device(0, kGrColorColour); }, kImage, 2, 1, 4,
       bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x32, 0, 60, 5, 6, 16, 2, 0, 0, 2, 1) + Bytes{0x4C, 0x95, 0, 0}},
      {"24 bit on a monochrome job", [&] { Device(1, kGrColorMono); }, kImage, 2, 1, 4, bgr.data(),
       nullptr, false, 8,
       ImageHeader(0, 0x32, 0, 60, 5, 6, 16, 2, 0, 0, 2, 1) + Bytes{0x4C, 0x95, 0, 0}},
      {"rows as given on a monochrome job", [&] { Device(1, kGrColorMono); }, kRows, 2, 1, 4,
       bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x24, 0, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
      // Only the format word 4 itself is converted; the callers' other bits pass through.
      {"caller's format bits, raster mode", [&] { Device(0, kGrColorMono, 1); }, kImage, 2, 1,
       0x00AB1304, bgr.data(), nullptr, false, 8,
       ImageHeader(0xAB, 0x24, 0x17, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
      {"print method 5 sends rows as given", [&] { Device(0, kGrColorMono, 0, 5); }, kImage, 2, 1,
       4, bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x24, 0, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
      {"API use sends rows as given", [&] { Device(0, kGrColorMono, 0, 0, 1); }, kImage, 2, 1, 4,
       bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x24, 0, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
      {"method 7 sends rows as given", [&] { Device(0, kGrColorMono, 0, 0, 0, 1); }, kImage, 2, 1,
       4, bgr.data(), nullptr, false, 8,
       ImageHeader(0, 0x24, 0, 64, 5, 6, 16, 2, 0, 0, 2, 1) +
           Bytes{0, 0, 255, 0, 255, 0, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    // Back to the colour device first, because a case with an empty device function relies on it.
    Device(1, kGrColorColour);
    c.device();
    for (Encoder e : {kImage, kRows}) {
      // A case meant for one encoder is skipped for the other, whose bytes would differ.
      if (c.encoder != kBoth && c.encoder != e) continue;
      SCOPED_TRACE(std::string(c.name) + (e == kImage ? " (image)" : " (rows)"));
      GrResetCommandBuffer(w_);
      // Covers the header, palette and rows of each record here, the longest being 108 bytes.
      std::memset(w_->inlineChunk.data, 0xEE, 1024);
      auto encode = e == kImage ? &GrEncodeImage : &GrEncodeImageRows;
      uint8_t* p = encode(pdev_, 5, 6, 16, 2, 0, 0, c.width, c.rows, c.format, c.first_row,
                          c.palette, c.bottom_up, c.stride);
      ASSERT_NE(p, nullptr);
      // These small records stay in the inline chunk, so the returned address is the start of the
      // buffer.
      EXPECT_EQ(p, w_->inlineChunk.data) << "the record, while it is still in the buffer";
      EXPECT_EQ(Reserved(p), c.expected);
      EXPECT_EQ(DecoderComplaint(Reserved(p)), "");
    }
  }
}

// 3000 rows of 1000 bytes: groups of 1048 rows, the third of which writes the first two out
// before it is reserved. The header must be whole before that write.
TEST_F(ImageEncoderTest, ALargeImageGoesInGroupsAcrossAnEarlyWriteAndArrivesWhole) {
  // Binds the writer to the recording library, as the early write needs somewhere to go.
  BindFake(*w_);
  constexpr uint32_t kWidth = 1000, kRows = 3000;
  Bytes source(kWidth * kRows);
  // The row number is added because a change of row must show: the byte below another differs from
  // it by 7 x 1000 + 1, which is 89 modulo 256. Exchanged or repeated neighbouring rows are
  // therefore noticed.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / kWidth);
  uint8_t* p = GrEncodeImage(pdev_, 0, 0, kWidth, kRows, 0, 0, kWidth, kRows, 2, source.data(),
                             nullptr, false, kWidth);
  EXPECT_NE(p, nullptr);
  // The last group is still in the buffer when the encoder returns, so it has to be flushed before
  // the stream is complete.
  ASSERT_EQ(GrFlushCommandBuffer(w_), 1);

  // Page-data records: an 8-byte header, then the body.
  const Bytes joined = fake_.Joined();
  Bytes stream;
  std::vector<uint32_t> bodies;
  // Takes the page-data records apart and joins their bodies, because the image command continues
  // across them and the decoder needs it in one piece.
  for (size_t at = 0; at + 8 <= joined.size();) {
    ASSERT_EQ(joined[at], kGrRecPageData);
    const uint32_t n = joined[at + 4] | joined[at + 5] << 8 | joined[at + 6] << 16 |
                       static_cast<uint32_t>(joined[at + 7]) << 24;
    ASSERT_LE(at + 8 + n, joined.size());
    // Records without a body are left out of the list; they add nothing to the stream.
    if (n) bodies.push_back(n);
    stream.insert(stream.end(), joined.begin() + at + 8, joined.begin() + at + 8 + n);
    at += 8 + n;
  }
  // The header is a body of its own. A group of 1048 rows is 1,048,000 bytes, the most whole rows
  // that stay below 1,048,576, and 3000 - 2 x 1048 leaves 904.
  EXPECT_EQ(bodies, (std::vector<uint32_t>{56, 1048 * kWidth, 1048 * kWidth, 904 * kWidth}));
  const Bytes expected =
      ImageHeader(0, 0x22, 0, 56 + kWidth * kRows, 0, 0, kWidth, kRows, 0, 0, kWidth, kRows) +
      source;
  ASSERT_EQ(stream.size(), expected.size());
  // Finds the first differing position by hand, so a failure prints one offset and not two vectors
  // of three million bytes.
  size_t first_difference = 0;
  while (first_difference < expected.size() &&
         stream[first_difference] == expected[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, expected.size()) << "the stream differs from here";
  EXPECT_EQ(DecoderComplaint(stream), "");
}

TEST_F(ImageEncoderTest, AnImageThatCannotBeDescribedOrReservedGivesNull) {
  const uint8_t row[8] = {};
  struct Case {
    const char* name;
    bool rows_encoder;
    uint32_t width, rows, format;
    const uint8_t* first_row;
  };
  // 0x7FFFFFFF pixels of 3 bytes exceed 32 bits, and so do 5,000,000 x 1000 bytes against a limit
  // of 4,294,967,295. The 70,000,000 bytes of the rows case would fit the length field, but that
  // encoder takes its rows in one reservation.
  const Case cases[] = {
      {"no row bytes", false, 0, 1, 2, row},
      {"a row beyond any reservation", false, 0x7FFFFFFF, 1, 4, row},
      {"a row beyond any reservation (rows)", true, 0x7FFFFFFF, 1, 4, row},
      // 5,000,000 rows of 1000 bytes: more than the record's 32-bit length can say.
      {"more than the length field carries", false, 1000, 5000000, 2, row},
      {"more than one reservation (rows)", true, 1000, 70000, 2, row},
      {"no source rows", false, 8, 1, 2, nullptr},
      {"no source rows (rows)", true, 8, 1, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encode = c.rows_encoder ? &GrEncodeImageRows : &GrEncodeImage;
    EXPECT_EQ(
        encode(pdev_, 0, 0, 1, 1, 0, 0, c.width, c.rows, c.format, c.first_row, nullptr, false, 8),
        nullptr);
    // The refusal must come before the header is reserved, or a header without rows would go out
    // with the next flush.
    EXPECT_EQ(w_->pending, 0u) << "nothing reserved";
  }
}

TEST_F(ImageEncoderTest, AFailedGroupReservationFailsTheImage) {
  constexpr uint32_t kWidth = 1000, kRows = 3000;
  Bytes source(kWidth * kRows, 0x11);
  // The header fits the inline chunk; the first group needs a new chunk, which is refused.
  GrPoolFailAfter(1);
  // The null result is all that is checked here: the header was reserved before the refused group,
  // so the pending count need not be 0.
  EXPECT_EQ(GrEncodeImage(pdev_, 0, 0, kWidth, kRows, 0, 0, kWidth, kRows, 2, source.data(),
                          nullptr, false, kWidth),
            nullptr);
  // Lifts the refusal so that the allocations of later tests work again.
  GrPoolFailAfter(0);
}

}  // namespace
}  // namespace vrax_render_test
