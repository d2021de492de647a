// Downloaded glyphs: the registry of what the printer holds, the glyph routes (a string of
// glyphs downloaded once per page, glyph by glyph for turned text, for this use only for
// end-user characters), the download font select and its cache, and the pool running dry.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gr64/gr_encode.h"
#include "gr64/gr_glyph.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"
#include "tests/render/draw_support.h"
#include "tools/jobdecode/jd_glyph.h"
#include "vxp/errors.h"
#include "vxp/font.h"
#include "vxp/machine.h"

namespace vrax_render_test {
namespace {

uint16_t U16(const Command& c, size_t at) {
  return static_cast<uint16_t>(c.bytes[at] | c.bytes[at + 1] << 8);
}
uint32_t U32(const Command& c, size_t at) {
  return static_cast<uint32_t>(c.bytes[at] | c.bytes[at + 1] << 8 | c.bytes[at + 2] << 16 |
                               static_cast<uint32_t>(c.bytes[at + 3]) << 24);
}
int32_t I32(const Command& c, size_t at) { return static_cast<int32_t>(U32(c, at)); }
int16_t I16(const Command& c, size_t at) { return static_cast<int16_t>(U16(c, at)); }

// Field offsets of the glyph commands.
constexpr size_t kGlyphFlags = 2;
constexpr size_t kLength = 4;
constexpr size_t kBitmapDataOffset = 32;   // 83/87
constexpr size_t kBitmapDataLength = 52;   // 83/87
constexpr size_t kBitmapCode = 60;         // 83/87
constexpr size_t kBitmapCompression = 62;  // 83/87
constexpr size_t kDefineDataLength = 8;    // 84
constexpr size_t kDefineWidth = 12;        // 84
constexpr size_t kDefineHeight = 16;       // 84
constexpr size_t kDefineCode = 24;         // 84
constexpr size_t kDefineCompression = 26;  // 84
constexpr size_t kStringStart = 24;        // 85: x, y
constexpr size_t kStringCount = 32;        // 85
constexpr size_t kStringEntries = 36;      // 85: {dx, dy, code} per glyph

class GlyphTest : public DrawTest {
 protected:
  void TearDown() override {
    for (STROBJ* s : strings_) VxpEngDeleteString(s);
    for (FONTOBJ* f : fonts_) VxpEngDeleteFont(f);
    DrawTest::TearDown();
  }
  // An upright font of the face, px pixels to the em; skips the test when the face's package
  // is missing.
  FONTOBJ* Font(ULONG face, float px) {
    char path[256];
    if (!VxpEngGetFaceFile(face, path, sizeof path)) {
      missing_ = path;
      return nullptr;
    }
    XFORML em{px, 0, 0, -px, 0, 0};
    FONTOBJ* f = VxpEngCreateFont(face, &em, 0);
    EXPECT_NE(f, nullptr);
    if (f) fonts_.push_back(f);
    return f;
  }
  STROBJ* String(FONTOBJ* font, const std::u16string& text, ULONG batch = 0,
                 POINTL origin = {300, 400}) {
    STROBJ* s = VxpEngCreateString(font, text.c_str(), static_cast<ULONG>(text.size()), origin,
                                   nullptr, batch);
    EXPECT_NE(s, nullptr);
    if (s) strings_.push_back(s);
    return s;
  }
  // The font description of the glyph route for an upright call.
  static GrTextFont Downloaded() {
    GrTextFont tf{};
    tf.kind = kGrTextKindDownload;
    tf.codeMode = kGrCodeModeChars;
    return tf;
  }
  // The commands a call left, and its result.
  std::vector<Command> Run(const std::function<int()>& call, int expect = 1) {
    BufferMark mark = MarkBuffer(pdev_->writer);
    EXPECT_EQ(call(), expect);
    return CommandsSince(mark);
  }
  int Glyphs(FONTOBJ* font, STROBJ* string, const GrTextFont& tf) {
    return GrTextByGlyphBitmaps(pdev_, font, string, geometry_, upright_, tf);
  }
  bool RegistryEmpty() const {
    for (const GlyphRegEntry* head : pdev_->glyphRegistry)
      if (head) return false;
    return true;
  }
  // The bitmap the font gives for glyph i of the string.
  static const GLYPHBITS* BitsOf(FONTOBJ* font, STROBJ* string, ULONG i) {
    GLYPHDATA* gd = nullptr;
    HGLYPH hg = string->pgp[i].hg;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1)
      return nullptr;
    return gd->gdf.pgb;
  }

  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
  std::string missing_;
  GrTextGeometry geometry_{48, 48, 45, 11, 8};
  XFORML upright_{48.0f / 2048, 0, 0, 48.0f / 2048, 0, 0};
};

#define REQUIRE_FONT(f)                                                    \
  if (!(f)) {                                                              \
    if (!missing_.empty()) GTEST_SKIP() << "font file missing: " << missing_; \
    FAIL();                                                                \
  }

std::vector<uint16_t> CodesOf(const std::vector<Command>& commands, int opcode, size_t at) {
  std::vector<uint16_t> codes;
  for (const Command& c : commands)
    if (c.opcode == opcode) codes.push_back(U16(c, at));
  return codes;
}

TEST_F(GlyphTest, HashAddsTheKeyIn32BitsAndKeepsTenBits) {
  struct Case {
    uint32_t font_id;
    uint16_t page, code;
    uint32_t bucket;
  };
  const Case cases[] = {{1, 2, 3, 6}, {0xFFFFFFFF, 1, 0, 0}, {1020, 0, 5, 1}, {0, 0x3FF, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GrGlyphHash(pdev_, c.font_id, c.page, c.code), c.bucket) << c.font_id;
}

TEST_F(GlyphTest, RegisteredGlyphIsFoundByItsWholeKeyOnly) {
  ASSERT_NE(GrGlyphRegister(pdev_, 6, 1, 2, 3, kGrCodeModeChars), nullptr);
  EXPECT_EQ(GrGlyphIsRegistered(pdev_, 6, 1, 2, 3, kGrCodeModeChars), 1);
  struct Case {
    const char* changed;
    uint32_t bucket, font_id;
    uint16_t page, code;
    uint8_t mode;
  };
  const Case cases[] = {
      {"font", 6, 9, 2, 3, kGrCodeModeChars},
      {"page", 6, 1, 9, 3, kGrCodeModeChars},
      {"code", 6, 1, 2, 9, kGrCodeModeChars},
      {"code mode", 6, 1, 2, 3, kGrCodeModeGlyphIndices},
      {"bucket", 7, 1, 2, 3, kGrCodeModeChars},
      {"bucket past the table", kGrGlyphBuckets, 1, 2, 3, kGrCodeModeChars},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrGlyphIsRegistered(pdev_, c.bucket, c.font_id, c.page, c.code, c.mode), 0)
        << c.changed;
  EXPECT_EQ(GrGlyphRegister(pdev_, kGrGlyphBuckets, 1, 2, 3, kGrCodeModeChars), nullptr);

  // A second entry of the bucket goes at the end of its chain.
  GlyphRegEntry* second = GrGlyphRegister(pdev_, 6, 5, 0, 1, kGrCodeModeChars);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(pdev_->glyphRegistry[6], nullptr);
  EXPECT_EQ(pdev_->glyphRegistry[6]->fontId, 1u);
  EXPECT_EQ(pdev_->glyphRegistry[6]->next, second);
  EXPECT_EQ(GrGlyphIsRegistered(pdev_, 6, 5, 0, 1, kGrCodeModeChars), 1);

  GrPoolFailAfter(1);
  EXPECT_EQ(GrGlyphRegister(pdev_, 8, 1, 2, 3, kGrCodeModeChars), nullptr);  // pool empty
}

TEST_F(GlyphTest, ClearGivesEveryEntryBackAndStartsANewPageKey) {
  const uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
  for (uint16_t code = 0; code < 5; ++code)
    ASSERT_NE(GrGlyphRegister(pdev_, code % 2, 1, 0, code, kGrCodeModeChars), nullptr);
  EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks + 5);
  pdev_->glyphPageCounter = 65535;
  EXPECT_EQ(GrGlyphRegistryClear(pdev_), 1);
  EXPECT_EQ(pdev_->glyphPageCounter, 0);  // 16 bits wrap
  EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
  EXPECT_TRUE(RegistryEmpty());
}

// "Hello hello": six glyphs defined (H e l o space h, each once), then one string of eleven;
// the same call again sends the string only; after the page's end, everything again.
TEST_F(GlyphTest, GlyphIsDownloadedOncePerPage) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"Hello hello");
  ASSERT_NE(s, nullptr);
  const GrTextFont tf = Downloaded();

  std::vector<Command> first = Run([&] { return Glyphs(font, s, tf); });
  EXPECT_EQ(Opcodes(first), (std::vector<int>{84, 84, 84, 84, 84, 84, 85}));
  EXPECT_EQ(CodesOf(first, 84, kDefineCode), (std::vector<uint16_t>{'H', 'e', 'l', 'o', ' ', 'h'}));
  const Command& string = first.back();
  EXPECT_EQ(U16(string, kStringCount), 11);
  EXPECT_EQ(string.bytes[kGlyphFlags], kGrGlyphFlagChars);
  // The string starts at the first glyph's bitmap corner; each entry moves to the next one's.
  const GLYPHBITS* h = BitsOf(font, s, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(I32(string, kStringStart), s->pgp[0].ptl.x + h->ptlOrigin.x);
  EXPECT_EQ(I32(string, kStringStart + 4), s->pgp[0].ptl.y + h->ptlOrigin.y);
  int32_t x = I32(string, kStringStart), y = I32(string, kStringStart + 4);
  for (ULONG i = 0; i < 11; ++i) {
    const size_t at = kStringEntries + 6 * i;
    x += I16(string, at);
    y += I16(string, at + 2);
    const GLYPHBITS* bits = BitsOf(font, s, i);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(x, s->pgp[i].ptl.x + bits->ptlOrigin.x) << "glyph " << i;
    EXPECT_EQ(y, s->pgp[i].ptl.y + bits->ptlOrigin.y) << "glyph " << i;
    EXPECT_EQ(U16(string, at + 4), u"Hello hello"[i]) << "glyph " << i;
  }

  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })), (std::vector<int>{85}));

  GrGlyphRegistryClear(pdev_);  // what the page's end does
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })),
            (std::vector<int>{84, 84, 84, 84, 84, 84, 85}));
}

// A space is a 1 x 1 blank bitmap: nothing to pack, so its single byte goes as it is; a glyph
// with ink goes packed when that is shorter (an "l": one stem, the same row many times).
TEST_F(GlyphTest, BlankGlyphGoesUnpackedAndInkedOnePacked) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u" l");
  ASSERT_NE(s, nullptr);
  std::vector<Command> sent = Run([&] { return Glyphs(font, s, Downloaded()); });
  ASSERT_EQ(Opcodes(sent), (std::vector<int>{84, 84, 85}));
  const Command& space = sent[0];
  EXPECT_EQ(U16(space, kDefineCode), ' ');
  EXPECT_EQ(space.bytes[kDefineCompression], kGrGlyphCompressionNone);
  EXPECT_EQ(U32(space, kDefineDataLength), 1u);
  EXPECT_EQ(U32(space, kLength), 32u);  // 28 bytes of fields, the byte padded to 4

  const Command& l = sent[1];
  const GLYPHBITS* bits = BitsOf(font, s, 1);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(U32(l, kDefineWidth), static_cast<uint32_t>(bits->sizlBitmap.cx));
  EXPECT_EQ(U32(l, kDefineHeight), static_cast<uint32_t>(bits->sizlBitmap.cy));
  EXPECT_EQ(l.bytes[kDefineCompression], kGrGlyphCompressionPacked);
  const uint32_t raw = (bits->sizlBitmap.cx + 7) / 8 * bits->sizlBitmap.cy;
  const uint32_t packed = U32(l, kDefineDataLength);
  EXPECT_GT(packed, 0u);
  EXPECT_LT(packed, raw);
  std::vector<uint8_t> back(raw);
  ASSERT_LE(28 + packed, l.bytes.size());
  EXPECT_EQ(JdUnpackGlyph(l.bytes.data() + 28, packed, back.data(), back.size()), packed);
  EXPECT_EQ(back, std::vector<uint8_t>(bits->aj, bits->aj + raw));
}

// Turned text goes glyph by glyph: a glyph with its bits the first time on the page, then by
// reference (no data) under the same font select.
TEST_F(GlyphTest, TurnedTextSendsEachGlyphThenRefersToIt) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lolo");
  ASSERT_NE(s, nullptr);
  GrTextFont tf = Downloaded();
  tf.angle = 30;
  std::vector<Command> sent = Run([&] { return Glyphs(font, s, tf); });
  ASSERT_EQ(Opcodes(sent), (std::vector<int>{83, 83, 83, 83}));
  EXPECT_EQ(CodesOf(sent, 83, kBitmapCode), (std::vector<uint16_t>{'l', 'o', 'l', 'o'}));
  for (size_t i = 0; i < 4; ++i) {
    const bool reference = i >= 2;
    EXPECT_EQ(sent[i].bytes[kGlyphFlags],
              reference ? kGrGlyphFlagChars | kGrGlyphFlagReference : kGrGlyphFlagChars)
        << i;
    EXPECT_EQ(U32(sent[i], kBitmapDataOffset), reference ? 0u : 64u) << i;
    EXPECT_EQ(U32(sent[i], kLength) == 64, reference) << i;
  }
  // Vertical text too.
  tf.angle = 0;
  tf.vertical = 1;
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })),
            (std::vector<int>{83, 83, 83, 83}));
}

// End-user characters are drawn each time: the glyphs go for this use only, never registered.
TEST_F(GlyphTest, EndUserCharactersAreSentForThisUseOnly) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lolo");
  ASSERT_NE(s, nullptr);
  for (int which = 0; which < 2; ++which) {
    GrTextFont tf = Downloaded();
    std::strcpy(which ? tf.faceName : tf.familyName, "EUDC");
    for (int call = 0; call < 2; ++call) {
      std::vector<Command> sent = Run([&] { return Glyphs(font, s, tf); });
      EXPECT_EQ(Opcodes(sent), (std::vector<int>{87, 87, 87, 87})) << which << call;
      for (const Command& c : sent) EXPECT_EQ(U32(c, kBitmapDataOffset), 64u);
    }
  }
  EXPECT_TRUE(RegistryEmpty());
  // Only the whole name counts.
  GrTextFont tf = Downloaded();
  std::strcpy(tf.faceName, "EUDC2");
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })), (std::vector<int>{84, 84, 85}));
}

// Glyph indices and characters are different glyphs under one code.
TEST_F(GlyphTest, CodeModeIsPartOfTheGlyphsKey) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lo");
  ASSERT_NE(s, nullptr);
  GrTextFont tf = Downloaded();
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })), (std::vector<int>{84, 84, 85}));
  tf.codeMode = kGrCodeModeGlyphIndices;
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })), (std::vector<int>{84, 84, 85}));
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, tf); })), (std::vector<int>{85}));
}

// A glyph buffer the pool cannot give: the registry is dropped (a new page key) and the buffer
// asked for once more; the call goes on.
TEST_F(GlyphTest, EmptyPoolDropsTheRegistryAndRetriesOnce) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lolo");
  ASSERT_NE(s, nullptr);
  GrTextFont tf = Downloaded();
  tf.angle = 90;
  const uint16_t page = pdev_->glyphPageCounter;
  GrPoolFailAfter(1);
  std::vector<Command> sent = Run([&] { return Glyphs(font, s, tf); });
  EXPECT_EQ(pdev_->glyphPageCounter, static_cast<uint16_t>(page + 1));
  ASSERT_EQ(Opcodes(sent), (std::vector<int>{83, 83, 83, 83}));
  // The glyphs sent after the drop are kept under the new key.
  EXPECT_EQ(U32(sent[0], kBitmapDataOffset), 64u);
  EXPECT_EQ(U32(sent[2], kBitmapDataOffset), 0u);
  EXPECT_EQ(U32(sent[3], kBitmapDataOffset), 0u);
}

// The string's downloads cannot finish: what was defined is forgotten and every glyph goes
// with its bits for this use only.
TEST_F(GlyphTest, FailedDownloadSendsEveryGlyphForThisUse) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lolo");
  ASSERT_NE(s, nullptr);
  const uint16_t page = pdev_->glyphPageCounter;
  GrPoolFailAfter(3);  // the second glyph's buffer (after the first's buffer and entry)
  std::vector<Command> sent = Run([&] { return Glyphs(font, s, Downloaded()); });
  EXPECT_EQ(Opcodes(sent), (std::vector<int>{84, 87, 87, 87, 87}));
  EXPECT_EQ(pdev_->glyphPageCounter, static_cast<uint16_t>(page + 1));
  EXPECT_TRUE(RegistryEmpty());
}

TEST_F(GlyphTest, FailuresOfTheStringAndItsCommands) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"lo");
  ASSERT_NE(s, nullptr);
  const GrTextFont tf = Downloaded();
  ASSERT_EQ(Glyphs(font, s, tf), 1);  // both glyphs on the printer: only the entries are asked

  GrPoolFailAfter(1);
  SetLastError(0);
  EXPECT_EQ(Glyphs(font, s, tf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  // No room for a command: the call fails, whichever command it is (the string's entries are
  // the one block asked for before its command).
  GrTextFont turned = tf;
  turned.angle = 180;
  struct Case {
    const char* name;
    GrTextFont tf;
    int fail_after;
  };
  const Case cases[] = {{"glyph string", tf, 2}, {"glyph by reference", turned, 1}};
  for (const Case& c : cases) {
    StarveBuffer(pdev_->writer, 4);
    GrPoolFailAfter(c.fail_after);
    EXPECT_EQ(Glyphs(font, s, c.tf), 0) << c.name;
    GrPoolFailAfter(0);
  }
}

// Batches of a fixed-advance string each start at their own first glyph: a glyph is placed from
// its batch's first point by its index within the batch. Placed by its index in the whole
// string, the third and fourth glyph would land 48 pixels too far, the fifth 96.
TEST_F(GlyphTest, GlyphStringPlacesEveryBatchFromItsOwnStart) {
  FONTOBJ* font = Font(VXP_FACE_MINCHO, 24);
  REQUIRE_FONT(font);
  const std::u16string text = u"日本語日本";
  STROBJ* batched = String(font, text, 2);
  STROBJ* whole = String(font, text, 0);
  ASSERT_TRUE(batched && whole);
  ASSERT_EQ(batched->pgp, nullptr);
  ASSERT_TRUE(batched->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  ASSERT_EQ(batched->ulCharInc, 24u);
  std::vector<Command> sent = Run([&] { return Glyphs(font, batched, Downloaded()); });
  ASSERT_EQ(Opcodes(sent), (std::vector<int>{84, 84, 84, 85}));
  const Command& string = sent.back();
  int32_t x = I32(string, kStringStart), y = I32(string, kStringStart + 4);
  for (ULONG i = 0; i < text.size(); ++i) {
    x += I16(string, kStringEntries + 6 * i);
    y += I16(string, kStringEntries + 6 * i + 2);
    const GLYPHBITS* bits = BitsOf(font, whole, i);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(x, whole->pgp[i].ptl.x + bits->ptlOrigin.x) << "glyph " << i;
    EXPECT_EQ(y, whole->pgp[i].ptl.y + bits->ptlOrigin.y) << "glyph " << i;
  }
}

// The engine's enumeration is never followed past the string's glyph count.
TEST_F(GlyphTest, GlyphsPastTheStringsCountAreNotSent) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, u"abcd", 3);
  ASSERT_NE(s, nullptr);
  s->cGlyphs = 2;
  std::vector<Command> sent = Run([&] { return Glyphs(font, s, Downloaded()); });
  EXPECT_EQ(Opcodes(sent), (std::vector<int>{84, 84, 85}));
  EXPECT_EQ(U16(sent.back(), kStringCount), 2);
  GrTextFont turned = Downloaded();
  turned.angle = 270;
  EXPECT_EQ(Opcodes(Run([&] { return Glyphs(font, s, turned); })),
            (std::vector<int>{83, 83}));
  s->cGlyphs = 4;
}

// A glyph string counts its glyphs in 16 bits: a longer string goes glyph by glyph, each glyph
// still downloaded once. (Four megabytes of commands: the buffer is written out on the way, so
// they are read back from the records written.)
TEST_F(GlyphTest, StringLongerThanItsCountFieldGoesGlyphByGlyph) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 12);
  REQUIRE_FONT(font);
  STROBJ* s = String(font, std::u16string(65536, u'i'), 0, {10, 20});
  ASSERT_NE(s, nullptr);
  BindFake(pdev_->writer);
  ASSERT_EQ(GrFlushCommandBuffer(&pdev_->writer), 1);
  fake_.calls.clear();
  ASSERT_EQ(Glyphs(font, s, Downloaded()), 1);
  ASSERT_EQ(GrFlushCommandBuffer(&pdev_->writer), 1);
  const std::vector<uint8_t> written = fake_.Joined();
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at + kGrRecordHeaderBytes <= written.size();) {
    const size_t length = written[at + 4] | written[at + 5] << 8 | written[at + 6] << 16 |
                          static_cast<size_t>(written[at + 7]) << 24;
    at += kGrRecordHeaderBytes;
    ASSERT_LE(at + length, written.size());
    bytes.insert(bytes.end(), written.begin() + at, written.begin() + at + length);
    at += length;
  }
  std::vector<Command> sent = ReadCommands(bytes);
  ASSERT_EQ(sent.size(), 65536u);
  EXPECT_EQ(sent[0].opcode, 83);
  EXPECT_EQ(U32(sent[0], kBitmapDataOffset), 64u);
  size_t references = 0;
  for (const Command& c : sent)
    references += c.opcode == 83 && c.bytes[kGlyphFlags] & kGrGlyphFlagReference;
  EXPECT_EQ(references, 65535u);
}

// A glyph whose bits would pass 16 MiB is refused before any buffer is asked for.
TEST_F(GlyphTest, HugeOrEmptyGlyphIsNotPrepared) {
  const SIZEL sizes[] = {{40000, 40000}, {0, 10}, {10, -1}};
  for (const SIZEL& size : sizes) {
    GLYPHBITS bits{};
    bits.sizlBitmap = size;
    const uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
    GrGlyphData data{};
    EXPECT_EQ(GrPrepareGlyphData(pdev_, bits, &data, true), 0) << size.cx << " x " << size.cy;
    EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
  }
}

// The download font select goes when the font or the code mode changed, and again after a
// select that could not be sent.
TEST_F(GlyphTest, DownloadFontSelectIsSentWhenTheFontChanges) {
  FONTOBJ* font = Font(VXP_FACE_SANS, 48);
  FONTOBJ* other = Font(VXP_FACE_SANS, 24);
  REQUIRE_FONT(font && other);
  STROBJ* s = String(font, u"lo");
  STROBJ* t = String(other, u"lo");
  ASSERT_TRUE(s && t);
  auto select = [&](FONTOBJ* f, STROBJ* str, int expect = 1) {
    GrTextFont tf{};
    return Opcodes(Run(
        [&] {
          return GrSelectDownloadFont(pdev_, str, f, nullptr, *FONTOBJ_pifi(f), upright_,
                                      geometry_, &tf);
        },
        expect));
  };
  EXPECT_EQ(select(font, s), (std::vector<int>{86}));
  EXPECT_EQ(select(font, s), (std::vector<int>{}));
  EXPECT_EQ(select(other, t), (std::vector<int>{86}));
  t->flAccel |= SO_GLYPHINDEX_TEXTOUT;
  EXPECT_EQ(select(other, t), (std::vector<int>{86}));
  EXPECT_EQ(pdev_->lastFont.codeMode, kGrCodeModeGlyphIndices);

  StarveBuffer(pdev_->writer, 4);
  EXPECT_EQ(select(font, s, 0), (std::vector<int>{}));
  EXPECT_EQ(pdev_->lastFont.valid, 0u);
  GrPoolFailAfter(0);
  EXPECT_EQ(select(font, s), (std::vector<int>{86}));
}

// ---- Through the text hook, on the glyph route ----

constexpr size_t kSelectFlags = 4;   // 80/86
constexpr size_t kSelectAngle = 8;   // 80/86
constexpr size_t kSelectWidth = 10;  // 80/86
constexpr size_t kSelectHeight = 12;  // 80/86
constexpr size_t kDownloadFace = 32;  // 86
constexpr size_t kDeviceFace = 24;    // 80
constexpr uint16_t kFlagNotDevice = 0x2000;
constexpr uint16_t kFlagDevice = 0x0008;
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

class GlyphHookTest : public GlyphTest {
 protected:
  void SetUp() override {
    GlyphTest::SetUp();
    if (HasFatalFailure()) return;
    surface_.dhpdev = pdev_;
    pdev_->textBitmapSwitch = 1;
    pdev_->printMethod = 0;
    pdev_->apiUseFlag = 0;
    pdev_->eudcSwitch = 0;
    pdev_->osVersion.dwMajorVersion = 10;
    black_ = eng_.Solid(0x000000, 0x000000);
  }
  FONTOBJ* Font(ULONG face, XFORML em) {
    char path[256];
    if (!VxpEngGetFaceFile(face, path, sizeof path)) {
      missing_ = path;
      return nullptr;
    }
    FONTOBJ* f = VxpEngCreateFont(face, &em, 0);
    EXPECT_NE(f, nullptr);
    if (f) fonts_.push_back(f);
    return f;
  }
  std::vector<Command> Text(STROBJ* s, FONTOBJ* f, BOOL expect = TRUE) {
    return Run([&] {
      return DrvTextOut(&surface_, s, f, nullptr, nullptr, nullptr, black_, nullptr, nullptr,
                        kCopyPen);
    }, expect);
  }
  static std::vector<int> TextOps(const std::vector<Command>& commands) {
    std::vector<int> ops;
    for (const Command& c : commands)
      if (c.opcode >= 80 && c.opcode <= 87) ops.push_back(c.opcode);
    return ops;
  }
  static std::string Face(const Command& c, size_t at) {
    return std::string(reinterpret_cast<const char*>(c.bytes.data() + at));
  }

  SURFOBJ surface_{};
  BRUSHOBJ* black_ = nullptr;
};

// Two calls with one font: one download font select and the glyphs once, then only strings.
TEST_F(GlyphHookTest, UprightTextSelectsTheDownloadFontOnceAndSendsStrings) {
  FONTOBJ* font = Font(VXP_FACE_SANS, {48, 0, 0, -48, 0, 0});
  REQUIRE_FONT(font);
  STROBJ* first = String(font, u"Hello hello", 0, {100, 200});
  STROBJ* second = String(font, u"Hello hello", 0, {100, 300});
  ASSERT_TRUE(first && second);
  std::vector<Command> sent = Text(first, font);
  ASSERT_EQ(TextOps(sent), (std::vector<int>{86, 84, 84, 84, 84, 84, 84, 85}));
  const auto select = std::find_if(sent.begin(), sent.end(),
                                   [](const Command& c) { return c.opcode == 86; });
  ASSERT_NE(select, sent.end());
  EXPECT_EQ(U16(*select, kSelectFlags), kFlagNotDevice);
  EXPECT_EQ(U16(*select, kSelectAngle), 0);
  EXPECT_EQ(U16(*select, kSelectHeight), 48);
  EXPECT_EQ(U16(*select, kSelectWidth), 48);
  EXPECT_EQ(Face(*select, kDownloadFace), "DejaVu Sans");
  EXPECT_EQ(TextOps(Text(second, font)), (std::vector<int>{85}));
}

// Turned text: the angle goes with the font select, the glyphs one by one, kept for the page.
TEST_F(GlyphHookTest, TurnedTextGoesGlyphByGlyph) {
  // Turned 30 degrees counter-clockwise on the page (the engine's em has y up).
  const float c = 48 * 0.8660254f, s = 48 * 0.5f;
  FONTOBJ* font = Font(VXP_FACE_SANS, {c, -s, -s, -c, 0, 0});
  REQUIRE_FONT(font);
  STROBJ* str = String(font, u"lolo", 0, {500, 500});
  ASSERT_NE(str, nullptr);
  std::vector<Command> sent = Text(str, font);
  ASSERT_EQ(TextOps(sent), (std::vector<int>{86, 83, 83, 83, 83}));
  const auto select = std::find_if(sent.begin(), sent.end(),
                                   [](const Command& cmd) { return cmd.opcode == 86; });
  ASSERT_NE(select, sent.end());
  EXPECT_EQ(U16(*select, kSelectAngle), 30);
  size_t references = 0;
  for (const Command& cmd : sent)
    references += cmd.opcode == 83 && cmd.bytes[kGlyphFlags] & kGrGlyphFlagReference;
  EXPECT_EQ(references, 2u);
}

// Mirrored text is drawn each time: glyphs for this use only, nothing kept.
TEST_F(GlyphHookTest, MirroredTextSendsGlyphsForThisUseOnly) {
  FONTOBJ* font = Font(VXP_FACE_SANS, {-48, 0, 0, -48, 0, 0});
  REQUIRE_FONT(font);
  STROBJ* str = String(font, u"Mirror", 0, {900, 400});
  ASSERT_NE(str, nullptr);
  for (int call = 0; call < 2; ++call) {
    std::vector<Command> sent = Text(str, font);
    EXPECT_EQ(TextOps(sent), call == 0 ? (std::vector<int>{86, 87, 87, 87, 87, 87, 87})
                                       : (std::vector<int>{87, 87, 87, 87, 87, 87}));
    for (const Command& cmd : sent) {
      if (cmd.opcode != 87) continue;
      EXPECT_EQ(U32(cmd, kBitmapDataOffset), 64u);
    }
  }
  EXPECT_TRUE(RegistryEmpty());
}

// The printer's own Mincho and Gothic faces (by family or face name) are selected as device
// fonts and their text sent as codes; any other Japanese face goes as glyphs.
TEST_F(GlyphHookTest, ResidentFacesGoAsDeviceText) {
  FONTOBJ* font = Font(VXP_FACE_MINCHO, {24, 0, 0, -24, 0, 0});
  REQUIRE_FONT(font);
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));  // the names convert to Shift-JIS
  struct Case {
    const char* name;
    const char16_t* family;
    const char16_t* face;
    bool device;
    const char* face_sent;  // Shift-JIS
  };
  const Case cases[] = {
      {"Mincho family", u"\u660E\u671D", u"IPAMincho", true, "IPAMincho"},
      {"half-width Gothic face", u"IPAMincho", u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", true,
       "\xBA\xDE\xBC\xAF\xB8"},
      {"vertical Mincho face", u"IPAMincho", u"@\u660E\u671D", true, "@\x96\xBE\x92\xA9"},
      {"vertical Gothic family", u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"IPAMincho", true,
       "IPAMincho"},
      {"Mincho inside a longer name", u"IPA\u660E\u671D", u"IPA\u660E\u671D", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(VxpEngSetFontInfo(font, c.family, c.face, 0));
    STROBJ* str = String(font, u"\u65E5\u672C", 0, {100, 100});
    ASSERT_NE(str, nullptr);
    pdev_->lastFont.valid = 0;
    GrGlyphRegistryClear(pdev_);
    std::vector<Command> sent = Text(str, font);
    std::vector<int> ops = TextOps(sent);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0], c.device ? 80 : 86);
    if (c.device) {
      const auto select = std::find_if(sent.begin(), sent.end(),
                                       [](const Command& cmd) { return cmd.opcode == 80; });
      ASSERT_NE(select, sent.end());
      EXPECT_EQ(U16(*select, kSelectFlags) & kFlagDevice, kFlagDevice);
      EXPECT_EQ(Face(*select, kDeviceFace), c.face_sent);
    }
    for (size_t i = 1; i < ops.size(); ++i)
      EXPECT_EQ(ops[i] == 81 || ops[i] == 82, c.device) << "command " << ops[i];
  }
}

}  // namespace
}  // namespace vrax_render_test
