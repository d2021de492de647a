// Text output on the vector-font route: the integer hypotenuse and ROP map, the text geometry,
// the font select (kind, names, the last-font cache), device text as strings or character by
// character, glyph outlines, and the hook's answers. Commands are read back through the job
// decoder's checks, so each one is also a well-formed command.
#include "gr64/gr_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gr64/gr_brush.h"
#include "gr64/gr_document.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_trig.h"
#include "tests/render/draw_support.h"
#include "vxp/eng.h"
#include "vxp/font.h"
#include "vxp/machine.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
int16_t I16(const Bytes& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }
int32_t I32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}
// A rectangle as left, top, right, bottom (comparable, printable).
using Box = std::vector<LONG>;
Box BoxOf(const RECTL& r) { return {r.left, r.top, r.right, r.bottom}; }
Box RectAt(const Bytes& b, size_t at) {
  return {I32(b, at), I32(b, at + 4), I32(b, at + 8), I32(b, at + 12)};
}

// ---- Pure routines ----

TEST(TextHypot, IsTheExactCeilingAndNeverOverflows) {
  struct Case {
    int32_t a, b, expected;
  };
  const Case cases[] = {
      {3, 4, 5},
      {1, 1, 2},
      {0, -7, 7},
      {2, 3, 4},              // sqrt(13) = 3.61
      {30000, 40000, 50000},  // the squares' sum passes 2^31
      {46341, 46341, 65537},  // 65536^2 < 2 * 46341^2 <= 65537^2
      {-46341, 46341, 65537},
      {kI32Min, 0, kI32Max},  // |INT32_MIN| does not fit: clamped
      {0, kI32Min, kI32Max},
      {kI32Max, kI32Max, kI32Max},
      {0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrHypot(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST(TextRop, MixMapsToThePrintersRop3) {
  const uint8_t expected[18] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00, 0xCC};
  for (uint8_t rop2 = 0; rop2 < 18; ++rop2)
    EXPECT_EQ(GrMixToRop3(rop2), expected[rop2]) << int(rop2);
  EXPECT_EQ(GrMixToRop3(255), 0xCC);
}

// Matrices already with y down, metrics with exact binary fractions.
TEST(TextGeometry, SizesFollowTheFontTransformAndMetrics) {
  struct Case {
    const char* name;
    XFORML m;
    int16_t ascender, descender;
    GrTextGeometry expected;
  };
  const float k = 3.0f / 256;
  const Case cases[] = {
      {"24 px", {k, 0, 0, k, 0, 0}, 1901, 483, {24, 24, 22, 6, 4}},
      {"48 px", {2 * k, 0, 0, 2 * k, 0, 0}, 1901, 483, {48, 48, 45, 11, 8}},
      // S(-3/256, 2048) = (-240 + 5) / 10 = -23: negative products round toward zero.
      {"24 px turned left", {0, -k, k, 0, 0, 0}, 1901, 483, {23, 24, 22, 6, 4}},
      {"leading below zero is 0", {k, 0, 0, k, 0, 0}, 1000, 0, {24, 24, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    IFIMETRICS ifi{};
    ifi.fwdUnitsPerEm = 2048;
    ifi.fwdWinAscender = c.ascender;
    ifi.fwdWinDescender = c.descender;
    const GrTextGeometry g = GrTextGeometryOf(c.m, ifi);
    EXPECT_EQ(g.width, c.expected.width) << c.name;
    EXPECT_EQ(g.height, c.expected.height) << c.name;
    EXPECT_EQ(g.ascent, c.expected.ascent) << c.name;
    EXPECT_EQ(g.descent, c.expected.descent) << c.name;
    EXPECT_EQ(g.leading, c.expected.leading) << c.name;
  }
}

// A product beyond the int32 range or not finite is clamped before it is converted.
TEST(TextGeometry, ScalingClampsProductsOutOfRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(GrScaleFloat(1e30f, 2048), kI32Max);
  EXPECT_EQ(GrScaleFloat(-1e30f, 2048), -kI32Max);
  EXPECT_EQ(GrScaleFloat(nan, 2048), 0);
  EXPECT_EQ(GrScaleFloat(0.5f, 7), 3);
  EXPECT_EQ(GrScaleRound(inf, 2048), (int64_t{kI32Max} + 5) / 10);
  EXPECT_EQ(GrScaleRound(-inf, 2048), (-int64_t{kI32Max} + 5) / 10);
  EXPECT_EQ(GrScaleRound(nan, 2048), 0);
  EXPECT_EQ(GrScaleRound(1e30f, kI32Max), (int64_t{kI32Max} + 5) / 10);
}

TEST(TextNames, WideLengthCountsUnitsBeforeTheZero) {
  EXPECT_EQ(GrWideLength(nullptr), 0u);
  EXPECT_EQ(GrWideLength(u""), 0u);
  EXPECT_EQ(GrWideLength(u"ab\u3042"), 3u);
}

// The "_" and the id stay inside the 260-byte field: the name is cut at a whole character.
TEST(TextNames, FontIdSuffixStaysInsideTheField) {
  struct Case {
    const char* name;
    std::string before;
    uint32_t id;
    std::string after;
  };
  const std::string wide(256, '\0');
  std::string full_width;  // 128 double-byte characters: 256 bytes
  for (int i = 0; i < 128; ++i) full_width += "\x82\xA0";
  const Case cases[] = {
      {"short name", "EUDC", 0x1A2B, "EUDC_1a2b"},
      {"id 0", "X", 0, "X_0"},
      // 256 + 9 > 259: cut to 250 bytes, 125 whole characters.
      {"double-byte name", full_width, 0x12345678, full_width.substr(0, 250) + "_12345678"},
      // A single-byte name keeps 250 bytes too; a double-byte one ending at 251 loses it whole.
      {"single-byte name", std::string(259, 'a'), 0xFFFFFFFF,
       std::string(250, 'a') + "_ffffffff"},
      {"character across the cut", std::string(249, 'a') + "\x82\xA0" + "b", 0x12345678,
       std::string(249, 'a') + "_12345678"},
  };
  for (const Case& c : cases) {
    char field[kGrFontNameField + 8];
    std::memset(field, '#', sizeof field);
    std::memcpy(field, c.before.c_str(), c.before.size() + 1);
    EXPECT_EQ(GrAppendFontIdSuffix(field, c.id), c.after.size()) << c.name;
    EXPECT_EQ(std::string(field), c.after) << c.name;
    for (size_t i = kGrFontNameField; i < sizeof field; ++i)
      EXPECT_EQ(field[i], '#') << c.name << ": written past the field at " << i;
  }
}

TEST(TextCell, CornerMovesUpAlongTheTextDirection) {
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 0).x, 100);
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 0).y, 178);
  // Turned left: "up" is -x.
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 90).x, 78);
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 90).y, 200);
  // Upside down: "up" is +y.
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 180).x, 100);
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 180).y, 222);
  // 30 degrees: 22 x 8192 >> 14 = 11, 22 x 14189 >> 14 = 19.
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 30).x, 89);
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 30).y, 181);
  // 210 degrees: the negative products shift toward minus infinity (-19.05 gives -20).
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 210).x, 111);
  EXPECT_EQ(GrCellCorner({100, 200}, 22, 210).y, 220);
}

// ---- Through the text hook ----

// Engine fonts and strings made by a test, deleted at its end.
class TextTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    surface_.dhpdev = pdev_;
    pdev_->printableDots[0] = 4763;
    pdev_->printableDots[1] = 6818;
    pdev_->textBitmapSwitch = 0;
    pdev_->printMethod = 0;
    pdev_->apiUseFlag = 0;
    pdev_->eudcSwitch = 0;
    pdev_->osVersion.dwMajorVersion = 10;
    GrResetCommandBuffer(&pdev_->writer);
    black_ = eng_.Solid(0x000000, 0x000000);
    white_ = eng_.Solid(0xFFFFFF, 0xFFFFFF);
  }
  void TearDown() override {
    for (STROBJ* s : strings_) VxpEngDeleteString(s);
    for (FONTOBJ* f : fonts_) VxpEngDeleteFont(f);
    DrawTest::TearDown();
  }
  FONTOBJ* Font(ULONG face, XFORML em) {
    FONTOBJ* f = VxpEngCreateFont(face, &em, 0);
    EXPECT_NE(f, nullptr) << "font face " << face << " missing, error " << GetLastError();
    if (f) fonts_.push_back(f);
    return f;
  }
  FONTOBJ* Sans(float px = 24) { return Font(VXP_FACE_SANS, {px, 0, 0, -px, 0, 0}); }
  STROBJ* String(FONTOBJ* font, const std::u16string& text, POINTL origin,
                 const std::vector<LONG>& advances = {}, ULONG batch = 0) {
    STROBJ* s = VxpEngCreateString(font, text.data(), static_cast<ULONG>(text.size()), origin,
                                   advances.empty() ? nullptr : advances.data(), batch);
    EXPECT_NE(s, nullptr);
    if (s) strings_.push_back(s);
    return s;
  }
  BOOL Text(STROBJ* s, FONTOBJ* f, RECTL* opaque = nullptr, RECTL* extra = nullptr) {
    return DrvTextOut(&surface_, s, f, nullptr, extra, opaque, black_, opaque ? white_ : nullptr,
                      nullptr, kCopyPen);
  }
  std::vector<Bytes> Only(uint8_t opcode) const {
    std::vector<Bytes> out;
    for (Bytes& c : Commands())
      if (c[0] == opcode) out.push_back(std::move(c));
    return out;
  }
  std::vector<int> Ops() const {
    std::vector<int> ops;
    for (const Bytes& c : Commands()) ops.push_back(c[0]);
    return ops;
  }
  // The selection of a call without sending anything else: kind, names, code mode.
  GrTextFont Select(STROBJ* s, FONTOBJ* f) {
    XFORML m{};
    EXPECT_EQ(GrFontXform(f, &m), 1);
    const IFIMETRICS& ifi = *FONTOBJ_pifi(f);
    GrTextFont tf{};
    EXPECT_EQ(GrSelectVectorFont(pdev_, s, f, nullptr, ifi, m, GrTextGeometryOf(m, ifi), &tf), 1);
    return tf;
  }

  SURFOBJ surface_{};
  BRUSHOBJ* black_ = nullptr;
  BRUSHOBJ* white_ = nullptr;
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
};

// The engine's transform has y up; the printer's rules need it y down, or every upright string
// would count as mirrored and its height come out one pixel short.
TEST_F(TextTest, FontTransformIsTakenWithYDown) {
  FONTOBJ* upright = Sans();
  FONTOBJ* mirrored = Font(VXP_FACE_SANS, {-24, 0, 0, -24, 0, 0});
  ASSERT_TRUE(upright && mirrored);
  const IFIMETRICS& ifi = *FONTOBJ_pifi(upright);
  ASSERT_EQ(ifi.fwdUnitsPerEm, 2048);  // DejaVu Sans; the sizes below depend on it
  ASSERT_EQ(ifi.fwdWinAscender, 1901);
  XFORML m{};
  ASSERT_EQ(GrFontXform(upright, &m), 1);
  EXPECT_GT(m.eM22, 0.0f);
  const GrTextGeometry g = GrTextGeometryOf(m, ifi);
  EXPECT_EQ(g.width, 24);
  EXPECT_EQ(g.height, 24);
  EXPECT_EQ(g.ascent, 22);
  EXPECT_FALSE(GrIsMirrored(m));
  ASSERT_EQ(GrFontXform(mirrored, &m), 1);
  EXPECT_TRUE(GrIsMirrored(m));
  EXPECT_EQ(GrFontXform(nullptr, &m), 0);
}

TEST(TextMirror, OnlyOppositeNonZeroSignsMirror) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    XFORML m;
    bool mirrored;
  };
  const Case cases[] = {
      {{0.01f, 0, 0, 0.01f, 0, 0}, false},
      {{-0.01f, 0, 0, 0.01f, 0, 0}, true},
      {{0.01f, 0, 0, -0.01f, 0, 0}, true},
      {{0, 0.01f, -0.01f, 0, 0, 0}, false},       // turned: eM11 and eM22 zero
      {{0.0001f, 0, 0, -0.01f, 0, 0}, false},     // trunc(0.5) = 0
      {{1e9f, 0, 0, -1e9f, 0, 0}, true},          // far beyond 16 bits: the signs still count
      {{inf, 0, 0, -0.01f, 0, 0}, false},         // not finite: taken as 0
  };
  for (const Case& c : cases) EXPECT_EQ(GrIsMirrored(c.m), c.mirrored) << c.m.eM11;
}

// Kind and names of the font select: embedding bits, OS version, the EUDC rules and the end-user
// characters' id suffix.
TEST_F(TextTest, FontKindFollowsEmbeddingNamesAndEudcRules) {
  VxpSetMachineValue("ANSICodePage", "932");
  struct Case {
    const char* name;
    const char16_t* family;  // null: the font's own
    const char16_t* face;
    USHORT fs_type;
    DWORD os;
    uint32_t eudc;
    std::u16string text;
    FLONG extra_accel;
    uint8_t kind;
    uint8_t code_mode;
    bool suffix;  // "_" + iUniq in hex on both names
    const char* face_sent;  // null: not checked
  };
  const Case cases[] = {
      {"installable", nullptr, nullptr, 0, 10, 0, u"ab", 0, 2, 2, false, "DejaVu Sans"},
      {"read-only embedding", nullptr, nullptr, 0x0004, 10, 0, u"ab", 0, 4, 2, false,
       "DejaVu Sans"},
      {"editable embedding", nullptr, nullptr, 0x0008, 10, 0, u"ab", 0, 2, 2, false, nullptr},
      {"editable embedding, old OS", nullptr, nullptr, 0x0008, 5, 0, u"ab", 0, 4, 2, false,
       nullptr},
      {"EUDC without the switch undoes 4", u"EUDC", u"X", 0x0004, 10, 0, u"ab", 0, 2, 2, false,
       "X"},
      {"EUDC with the switch", u"EUDC", u"X", 0, 10, 1, u"ab", 0, 4, 2, true, nullptr},
      {"DFG face", u"A", u"\uFF24\uFF26\uFF27\u660E\u671D", 0, 10, 0, u"ab", 0, 4, 2, false,
       "\x82\x63\x82\x65\x82\x66\x96\xBE\x92\xA9"},
      {"gaiji with the switch", u"A", u"MS \u5916\u5B57", 0, 10, 1, u"ab", 0, 4, 2, false,
       nullptr},
      {"gaiji without the switch", u"A", u"MS \u5916\u5B57", 0, 10, 0, u"ab", 0, 2, 2, false,
       nullptr},
      {"private use with the switch", nullptr, nullptr, 0, 10, 1, u"a\uE001", 0, 4, 2, true,
       nullptr},
      {"private use without the switch", nullptr, nullptr, 0, 10, 0, u"a\uE001", 0, 2, 2, false,
       "DejaVu Sans"},
      {"glyph indices", nullptr, nullptr, 0, 10, 0, u"ab", SO_GLYPHINDEX_TEXTOUT, 4, 3, false,
       nullptr},
  };
  for (const Case& c : cases) {
    FONTOBJ* f = Sans();
    ASSERT_NE(f, nullptr);
    if (c.family || c.face || c.fs_type) {
      ASSERT_TRUE(VxpEngSetFontInfo(f, c.family, c.face, c.fs_type)) << c.name;
    }
    STROBJ* s = String(f, c.text, {100, 200});
    ASSERT_NE(s, nullptr);
    s->flAccel |= c.extra_accel;
    pdev_->osVersion.dwMajorVersion = c.os;
    pdev_->eudcSwitch = c.eudc;
    pdev_->lastFont.valid = 0;
    const GrTextFont tf = Select(s, f);
    EXPECT_EQ(tf.kind, c.kind) << c.name;
    EXPECT_EQ(tf.codeMode, c.code_mode) << c.name;
    char id[16];
    std::snprintf(id, sizeof id, "_%x", f->iUniq);
    const std::string face(tf.faceName), family(tf.familyName);
    EXPECT_EQ(face.size() > 2 && face.ends_with(id), c.suffix) << c.name << ": " << face;
    EXPECT_EQ(family.ends_with(id), c.suffix) << c.name << ": " << family;
    if (c.face_sent) {
      EXPECT_EQ(face, c.face_sent) << c.name;
    }
  }
}

// A face of 128 full-width characters (256 bytes) keeps whole characters before the suffix.
TEST_F(TextTest, EudcSuffixOfALongFaceStaysInsideTheField) {
  VxpSetMachineValue("ANSICodePage", "932");
  FONTOBJ* f = Sans();
  ASSERT_NE(f, nullptr);
  const std::u16string face(128, u'\u3042');
  ASSERT_TRUE(VxpEngSetFontInfo(f, nullptr, face.c_str(), 0));
  f->iUniq = 0x12345678;
  STROBJ* s = String(f, u"\uE001", {100, 200});
  pdev_->eudcSwitch = 1;
  const GrTextFont tf = Select(s, f);
  EXPECT_EQ(tf.kind, kGrTextKindOutline);
  std::string expected;
  for (int i = 0; i < 125; ++i) expected += "\x82\xA0";
  expected += "_12345678";
  EXPECT_EQ(std::string(tf.faceName), expected);
  EXPECT_EQ(tf.faceName[259], '\0');
}

// One font select per font and page; a marked end-user call is sent every time and the plain
// name after it again.
TEST_F(TextTest, FontSelectIsSentOnlyWhenTheFontChanges) {
  BindFake(pdev_->writer);
  FONTOBJ* a = Sans();
  FONTOBJ* b = Sans(30);
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->iUniq, b->iUniq);
  STROBJ* sa = String(a, u"ab", {100, 200});
  STROBJ* sb = String(b, u"ab", {100, 300});
  STROBJ* eudc = String(a, u"a\uE001", {100, 400});
  auto selects = [&] { return Only(kGrCmdFontSelect).size(); };

  ASSERT_TRUE(DrvStartPage(&surface_));
  GrResetCommandBuffer(&pdev_->writer);
  ASSERT_EQ(Text(sa, a), TRUE);
  ASSERT_EQ(Text(sa, a), TRUE);
  EXPECT_EQ(selects(), 1u) << "same font twice on one page";
  ASSERT_EQ(Text(sb, b), TRUE);
  ASSERT_EQ(Text(sa, a), TRUE);
  EXPECT_EQ(selects(), 3u) << "the cache holds one font";
  // The first select of a page is sent even when it is the last of the page before.
  ASSERT_TRUE(DrvSendPage(&surface_));
  ASSERT_TRUE(DrvStartPage(&surface_));
  GrResetCommandBuffer(&pdev_->writer);
  ASSERT_EQ(Text(sa, a), TRUE);
  EXPECT_EQ(selects(), 1u) << "new page";

  pdev_->eudcSwitch = 1;
  ASSERT_EQ(Text(eudc, a), TRUE);
  ASSERT_EQ(Text(eudc, a), TRUE);
  ASSERT_EQ(Text(sa, a), TRUE);
  EXPECT_EQ(selects(), 4u) << "marked calls each send, and the plain font after them";
}

// A font select that could not be written is not remembered: the next call sends it.
TEST_F(TextTest, FailedFontSelectIsSentAgainNextTime) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"ab", {100, 200});
  ASSERT_EQ(Text(s, f), TRUE);  // state commands sent, so that only the select remains
  pdev_->lastFont.valid = 0;
  StarveBuffer(pdev_->writer, 8);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Text(s, f), FALSE);
  EXPECT_EQ(pdev_->lastFont.valid, 0u);
  GrPoolFailAfter(0);
  GrResetCommandBuffer(&pdev_->writer);
  ASSERT_EQ(Text(s, f), TRUE);
  EXPECT_EQ(Only(kGrCmdFontSelect).size(), 1u);
}

// "Hello" in DejaVu Sans: one string with an advance per code, the last 0, placed at the first
// glyph's point moved up by the ascent (22 at 24 px).
TEST_F(TextTest, UprightTextGoesAsOneStringWithItsAdvances) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"Hello", {100, 200});
  ASSERT_TRUE(f && s && s->pgp);
  ASSERT_EQ(Text(s, f), TRUE);
  const std::vector<Bytes> selects = Only(kGrCmdFontSelect);
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_EQ(U16(selects[0], 4), 0x0008);  // device font
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(selects[0].data() + 24)), "DejaVu Sans");
  EXPECT_EQ(I16(selects[0], 10), 24);  // width
  EXPECT_EQ(I16(selects[0], 12), 24);  // height
  const std::vector<Bytes> strings = Only(kGrCmdString);
  ASSERT_EQ(strings.size(), 1u);
  const Bytes& c = strings[0];
  EXPECT_EQ(c[2], kGrStringPerCode);
  EXPECT_EQ(RectAt(c, 8), BoxOf(s->rclBkGround));
  EXPECT_EQ(I32(c, 24), 100);
  EXPECT_EQ(I32(c, 28), 200 - 22);
  ASSERT_EQ(U16(c, 32), 5);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(I16(c, 36 + 2 * k), s->pgp[k + 1].ptl.x - s->pgp[k].ptl.x) << k;
  EXPECT_EQ(I16(c, 44), 0);
  const std::u16string text = u"Hello";
  for (int k = 0; k < 5; ++k) EXPECT_EQ(U16(c, 46 + 2 * k), text[k]) << k;
  EXPECT_TRUE(Only(kGrCmdChar).empty());
}

// Text in a pattern brush: the brush is realised by the driver and sent before the string, and
// the text's fill kind says pattern, so the printer fills the glyphs with it.
BOOL RealiseForText(BRUSHOBJ* brush, void* context) {
  auto* tile = static_cast<SURFOBJ*>(context);
  return DrvRealizeBrush(brush, tile, tile, nullptr, nullptr, HS_DDI_MAX);
}

TEST_F(TextTest, TextInAPatternBrushSendsTheBrushAndThePatternFill) {
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* tile = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(tile, nullptr);
  for (LONG y = 0; y < 8; ++y) static_cast<uint8_t*>(tile->pvScan0)[y * tile->lDelta] = 0xAA;
  tile->dhpdev = pdev_;
  BRUSHOBJ* pattern = VxpEngCreatePatternBrush(tile, nullptr);
  ASSERT_NE(pattern, nullptr);
  VxpEngSetBrushRealizer(pattern, &RealiseForText, tile);
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"Hi", {100, 200});
  ASSERT_TRUE(f && s);
  EXPECT_EQ(DrvTextOut(&surface_, s, f, nullptr, nullptr, nullptr, pattern, nullptr, nullptr,
                       kCopyPen),
            TRUE)
      << GetLastError();
  const std::vector<int> ops = Ops();
  const auto at = [&](int op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
  ASSERT_EQ(Only(kGrCmdBrush).size(), 1u);
  ASSERT_EQ(Only(kGrCmdString).size(), 1u);
  EXPECT_LT(at(kGrCmdBrush), at(kGrCmdString));
  const std::vector<Bytes> modes = Only(kGrCmdBackMode);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back()[1], 2);  // pattern fill
  VxpEngDeleteBrush(pattern);
  EngUnlockSurface(tile);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

// A fixed-pitch string with default placement: one common advance, at the background's
// top-left; reversed text gets the advance negated.
TEST_F(TextTest, FixedPitchTextGoesWithOneAdvance) {
  FONTOBJ* f = Font(VXP_FACE_MINCHO, {24, 0, 0, -24, 0, 0});
  ASSERT_NE(f, nullptr);
  for (bool reversed : {false, true}) {
    GrResetCommandBuffer(&pdev_->writer);
    STROBJ* s = String(f, u"\u65E5\u672C\u8A9E", {100, 200});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ulCharInc, 24u);
    if (reversed) s->flAccel |= SO_REVERSED;
    ASSERT_EQ(Text(s, f), TRUE);
    const std::vector<Bytes> strings = Only(kGrCmdString);
    ASSERT_EQ(strings.size(), 1u);
    const Bytes& c = strings[0];
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(I32(c, 24), s->rclBkGround.left);
    EXPECT_EQ(I32(c, 28), s->rclBkGround.top);
    EXPECT_EQ(U16(c, 32), 3);
    EXPECT_EQ(I16(c, 36), reversed ? -24 : 24);
    EXPECT_EQ(U16(c, 38), 0x65E5);
  }
}

// Strings the string command cannot carry go one character per command, each cell moved up
// by the ascent: glyphs off one baseline, an advance beyond 16 bits, a turned font.
TEST_F(TextTest, TextTheStringCannotCarryGoesCharacterByCharacter) {
  struct Case {
    const char* name;
    float em11, em12;  // the em's x axis; y follows at a right angle
    int moved_glyph;   // -1 none
    LONG dx, dy;
  };
  const Case cases[] = {
      {"one glyph off the baseline", 24, 0, 2, 0, 1},
      {"an advance beyond 16 bits", 24, 0, 1, 40000, 0},
      {"turned 30 degrees", 24 * 0.8660254f, -24 * 0.5f, -1, 0, 0},
  };
  for (const Case& c : cases) {
    GrResetCommandBuffer(&pdev_->writer);
    FONTOBJ* f = Font(VXP_FACE_SANS, {c.em11, c.em12, c.em12, -c.em11, 0, 0});
    ASSERT_NE(f, nullptr);
    STROBJ* s = String(f, u"Hello", {1000, 2000});
    ASSERT_TRUE(s && s->pgp);
    if (c.moved_glyph >= 0) {
      for (ULONG k = static_cast<ULONG>(c.moved_glyph); k < s->cGlyphs; ++k) {
        s->pgp[k].ptl.x += c.dx;
        s->pgp[k].ptl.y += c.dy;
      }
    }
    ASSERT_EQ(Text(s, f), TRUE) << c.name;
    XFORML m{};
    ASSERT_EQ(GrFontXform(f, &m), 1);
    const GrTextGeometry g = GrTextGeometryOf(m, *FONTOBJ_pifi(f));
    const int16_t angle = GrFontAngle(m);
    EXPECT_EQ(angle, c.em12 != 0 ? 30 : 0) << c.name;
    EXPECT_TRUE(Only(kGrCmdString).empty()) << c.name;
    const std::vector<Bytes> chars = Only(kGrCmdChar);
    ASSERT_EQ(chars.size(), 5u) << c.name;
    for (ULONG k = 0; k < 5; ++k) {
      const POINTL corner = GrCellCorner(s->pgp[k].ptl, g.ascent, angle);
      const Bytes& ch = chars[k];
      EXPECT_EQ(ch[2], 0) << c.name;
      EXPECT_EQ(RectAt(ch, 8), (Box{corner.x, corner.y, corner.x + g.width,
                                   corner.y + g.height}))
          << c.name << " glyph " << k;
      EXPECT_EQ(I32(ch, 24), corner.x) << c.name;
      EXPECT_EQ(I32(ch, 28), corner.y) << c.name;
      EXPECT_EQ(U16(ch, 32), u"Hello"[k]) << c.name;
    }
  }
}

// On a surface of known size, text wholly off it is not sent: a string whose box misses the
// page sends nothing, and a character goes only while it may still reach the page.
TEST_F(TextTest, TextOffThePageIsNotSent) {
  surface_.sizlBitmap = SIZEL{2000, 3000};
  FONTOBJ* f = Sans();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* name;
    POINTL origin;
    int moved_glyph;  // -1 none; else it and those after it move by dx, dy
    LONG dx, dy;
    std::u16string sent;
  };
  const Case cases[] = {
      {"the whole string right of the page", {5000, 500}, -1, 0, 0, u""},
      {"the whole string above the page", {100, -500}, -1, 0, 0, u""},
      {"characters pushed off by a long advance", {1000, 500}, 1, 40000, 0, u"H"},
      {"characters at the edge may overhang it", {1960, 500}, 2, 0, 1, u"Hello"},
  };
  for (const Case& c : cases) {
    GrResetCommandBuffer(&pdev_->writer);
    STROBJ* s = String(f, u"Hello", c.origin);
    ASSERT_TRUE(s && s->pgp);
    if (c.moved_glyph >= 0) {
      for (ULONG k = static_cast<ULONG>(c.moved_glyph); k < s->cGlyphs; ++k) {
        s->pgp[k].ptl.x += c.dx;
        s->pgp[k].ptl.y += c.dy;
      }
    }
    ASSERT_EQ(Text(s, f), TRUE) << c.name;
    EXPECT_TRUE(Only(kGrCmdString).empty()) << c.name;
    std::u16string sent;
    for (const Bytes& ch : Only(kGrCmdChar)) sent += static_cast<char16_t>(U16(ch, 32));
    EXPECT_EQ(sent, c.sent) << c.name;
  }
}

// A string without its text, or with more codes than the string command's 16-bit count, goes
// character by character; no code is read beyond the text the string has.
TEST_F(TextTest, StringsWithoutTextOrTooManyCodesGoCharacterByCharacter) {
  FONTOBJ* f = Sans();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* name;
    bool drop_text;
    ULONG claimed_glyphs;  // 0: as made
    std::u16string codes;
  };
  const Case cases[] = {
      {"no text", true, 0, std::u16string(3, u'\0')},
      {"more than 65535 codes", false, 70000, u"abc"},
  };
  for (const Case& c : cases) {
    GrResetCommandBuffer(&pdev_->writer);
    STROBJ* s = String(f, u"abc", {100, 200}, {}, 2);
    ASSERT_NE(s, nullptr);
    const LPWSTR text = s->pwszOrg;
    const ULONG count = s->cGlyphs;
    if (c.drop_text) s->pwszOrg = nullptr;
    if (c.claimed_glyphs) s->cGlyphs = c.claimed_glyphs;
    const BOOL answer = Text(s, f);
    s->pwszOrg = text;
    s->cGlyphs = count;
    EXPECT_EQ(answer, TRUE) << c.name;
    EXPECT_TRUE(Only(kGrCmdString).empty()) << c.name;
    std::u16string sent;
    for (const Bytes& ch : Only(kGrCmdChar)) sent += static_cast<char16_t>(U16(ch, 32));
    EXPECT_EQ(sent, c.codes) << c.name;
  }
}

// Positions enumerated in batches read the same as all at once.
TEST_F(TextTest, EnumeratedPositionsGiveTheSameString) {
  FONTOBJ* f = Sans();
  std::vector<Bytes> strings;
  for (ULONG batch : {0u, 2u}) {
    GrResetCommandBuffer(&pdev_->writer);
    pdev_->lastFont.valid = 0;
    STROBJ* s = String(f, u"Hello", {100, 200}, {}, batch);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pgp == nullptr, batch != 0);
    ASSERT_EQ(Text(s, f), TRUE);
    ASSERT_EQ(Only(kGrCmdString).size(), 1u);
    strings.push_back(Only(kGrCmdString)[0]);
  }
  EXPECT_EQ(strings[0], strings[1]);
}

// Mirrored text goes as outlines, one character with path records per glyph inside its cell;
// a blank glyph has no outline and is skipped.
TEST_F(TextTest, MirroredTextGoesAsOutlines) {
  FONTOBJ* f = Font(VXP_FACE_SANS, {-24, 0, 0, -24, 0, 0});
  ASSERT_NE(f, nullptr);
  struct Case {
    std::u16string text;
    size_t chars;
  };
  for (const Case& c : {Case{u"Mirror", 6}, Case{u"a b", 2}}) {
    GrResetCommandBuffer(&pdev_->writer);
    pdev_->lastFont.valid = 0;
    STROBJ* s = String(f, c.text, {1000, 200});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Text(s, f), TRUE);
    const std::vector<Bytes> selects = Only(kGrCmdFontSelect);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(U16(selects[0], 4), 0x2200);
    const std::vector<Bytes> chars = Only(kGrCmdChar);
    ASSERT_EQ(chars.size(), c.chars);
    std::u16string codes;
    for (const Bytes& ch : chars) {
      EXPECT_EQ(ch[2], 1);
      const Box cell = RectAt(ch, 8);
      EXPECT_EQ(I32(ch, 24), cell[0]);
      EXPECT_EQ(I32(ch, 28), cell[1]);
      codes += static_cast<char16_t>(U16(ch, 32));
      // Subpaths after the estimate: count, start point, segments; all 28.4 from the corner.
      const int32_t w16 = (cell[2] - cell[0] + 1) * 16, h16 = (cell[3] - cell[1] + 1) * 16;
      ASSERT_GT(ch.size(), 36u + 4 + 12);
      const int32_t start_x = I32(ch, 44), start_y = I32(ch, 48);
      EXPECT_TRUE(start_x >= 0 && start_x <= w16) << start_x;
      EXPECT_TRUE(start_y >= 0 && start_y <= h16) << start_y;
    }
    std::u16string expected;
    for (char16_t ch : c.text)
      if (ch != u' ') expected += ch;
    EXPECT_EQ(codes, expected);
  }
}

// A fixed-advance string enumerated in batches: each glyph is placed from its own batch's
// first point, so the outlines land where the engine puts the glyphs.
TEST_F(TextTest, OutlinesOfBatchedFixedPitchTextStayInPlace) {
  FONTOBJ* f = Font(VXP_FACE_MINCHO, {24, 0, 0, -24, 0, 0});
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(VxpEngSetFontInfo(f, nullptr, nullptr, FM_READONLY_EMBED));
  std::vector<std::vector<Box>> cells;
  for (ULONG batch : {0u, 2u}) {
    GrResetCommandBuffer(&pdev_->writer);
    pdev_->lastFont.valid = 0;
    STROBJ* s = String(f, u"\u65E5\u672C\u8A9E\u65E5\u672C", {100, 200}, {}, batch);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ulCharInc, 24u);
    ASSERT_EQ(Text(s, f), TRUE);
    std::vector<Box> these;
    for (const Bytes& ch : Only(kGrCmdChar)) these.push_back(RectAt(ch, 8));
    ASSERT_EQ(these.size(), 5u);
    cells.push_back(these);
  }
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(cells[0][k], cells[1][k]) << "glyph " << k;
  EXPECT_EQ(cells[1][3][0] - cells[1][0][0], 3 * 24);
}

// The hook's answers and what each leaves in the buffer.
TEST_F(TextTest, HookAnswers) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"ab", {100, 200});
  ASSERT_TRUE(f && s);
  SURFOBJ bad{};
  GrPdev other{};
  bad.dhpdev = &other;
  RECTL opaque{90, 170, 140, 210};
  RECTL empty_opaque{90, 170, 90, 210};
  struct Case {
    const char* name;
    SURFOBJ* surface;
    STROBJ* string;
    FONTOBJ* font;
    BRUSHOBJ* fore;
    RECTL* opaque;
    uint32_t skip, flags;
    BOOL answer;
    DWORD error;  // 0: not checked
    std::vector<int> sent;
  };
  const std::vector<int> state = {kGrCmdBrush, kGrCmdColors, kGrCmdBackMode, kGrCmdRop};
  std::vector<int> text = state;
  text.insert(text.end(), {kGrCmdFontSelect, kGrCmdString});
  const Case cases[] = {
      {"null surface", nullptr, s, f, black_, nullptr, 0, 0, FALSE, ERROR_INVALID_PARAMETER, {}},
      {"bad PDEV", &bad, s, f, black_, nullptr, 0, 0, FALSE, ERROR_INVALID_PARAMETER, {}},
      {"null string", &surface_, nullptr, f, black_, nullptr, 0, 0, FALSE,
       ERROR_INVALID_PARAMETER, {}},
      {"null font", &surface_, s, nullptr, black_, nullptr, 0, 0, FALSE, ERROR_INVALID_PARAMETER,
       {}},
      {"skip drawing", &surface_, s, f, black_, nullptr, 1, 0, TRUE, 0, {}},
      {"a write failed", &surface_, s, f, black_, nullptr, 0, kGrFlagWriteFailed, FALSE, 0, {}},
      {"no foreground brush after an opaque box", &surface_, s, f, nullptr, &opaque, 0, 0, FALSE,
       0, {kGrCmdColors, kGrCmdBackMode, kGrCmdRop, kGrCmdRect}},
      {"empty opaque box", &surface_, s, f, black_, &empty_opaque, 0, 0, TRUE, 0, text},
      {"text", &surface_, s, f, black_, nullptr, 0, 0, TRUE, 0, text},
  };
  for (const Case& c : cases) {
    GrResetCommandBuffer(&pdev_->writer);
    GrForgetPageState(pdev_);
    pdev_->skipDrawingSwitch = c.skip;
    pdev_->flags = c.flags;
    SetLastError(0);
    const BOOL answer = DrvTextOut(c.surface, c.string, c.font, nullptr, nullptr, c.opaque,
                                   c.fore, c.opaque ? white_ : nullptr, nullptr, kCopyPen);
    EXPECT_EQ(answer, c.answer) << c.name;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(Ops(), c.sent) << c.name;
  }
  pdev_->skipDrawingSwitch = 0;
  pdev_->flags = 0;
}

TEST_F(TextTest, OpaqueBoxAndExtraRectanglesAreFilled) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"ab", {100, 200});
  RECTL opaque{90, 170, 140, 210};
  RECTL extra[] = {{90, 202, 140, 204}, {90, 190, 140, 192}, {0, 0, 0, 0}, {1, 1, 5, 5}};
  ASSERT_EQ(Text(s, f, &opaque, extra), TRUE);
  const std::vector<Bytes> commands = Commands();
  std::vector<Box> rects;
  size_t first_rect = 0, string_at = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i][0] == kGrCmdRect) {
      EXPECT_EQ(commands[i][2], kGrRectFill);
      if (rects.empty()) first_rect = i;
      rects.push_back(RectAt(commands[i], 8));
    }
    if (commands[i][0] == kGrCmdString) string_at = i;
  }
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], BoxOf(opaque));
  EXPECT_EQ(rects[1], BoxOf(extra[0]));
  EXPECT_EQ(rects[2], BoxOf(extra[1]));
  EXPECT_LT(first_rect, string_at);
  EXPECT_EQ(commands.back()[0], kGrCmdRect);  // underline and strike-out after the text
}

// The vector-font route is taken when the text-bitmap switch is off, and also with it on when
// the print method is 5 or the API-use flag is set; otherwise the glyph route.
TEST_F(TextTest, RouteFollowsTheSwitchPrintMethodAndApiUse) {
  struct Case {
    uint32_t bitmap_switch, print_method, api_use;
    uint8_t select;
  };
  const Case cases[] = {
      {0, 0, 0, kGrCmdFontSelect},
      {1, 0, 0, kGrCmdDownloadFontSelect},
      {1, kGrPrintMethod5, 0, kGrCmdFontSelect},
      {1, 0, 1, kGrCmdFontSelect},
  };
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"ab", {100, 200});
  ASSERT_TRUE(f && s);
  for (const Case& c : cases) {
    GrResetCommandBuffer(&pdev_->writer);
    pdev_->lastFont.valid = 0;
    pdev_->textBitmapSwitch = c.bitmap_switch;
    pdev_->printMethod = c.print_method;
    pdev_->apiUseFlag = c.api_use;
    ASSERT_EQ(Text(s, f), TRUE);
    const std::vector<int> ops = Ops();
    const bool vector = c.select == kGrCmdFontSelect;
    EXPECT_EQ(std::count(ops.begin(), ops.end(), c.select), 1)
        << c.bitmap_switch << " " << c.print_method << " " << c.api_use;
    EXPECT_EQ(std::count(ops.begin(), ops.end(), kGrCmdString), vector ? 1 : 0);
  }
}

// The clip goes before anything of the text; one that cannot be sent fails the call.
TEST_F(TextTest, ClipGoesFirstAndAnUnsentClipFailsTheCall) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"ab", {100, 200});
  CLIPOBJ* clip = eng_.Clip({{0, 0, 500, 500}});
  ASSERT_TRUE(f && s && clip);
  ASSERT_EQ(DrvTextOut(&surface_, s, f, clip, nullptr, nullptr, black_, nullptr, nullptr,
                       kCopyPen),
            TRUE);
  const std::vector<Bytes> sent = Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0][0], kGrCmdRect);
  EXPECT_EQ(sent[0][2], kGrRectClip);
  GrResetCommandBuffer(&pdev_->writer);
  GrForgetPageState(pdev_);
  StarveBuffer(pdev_->writer, 8);
  if (HasFatalFailure()) return;
  const BufferMark mark = MarkBuffer(pdev_->writer);
  EXPECT_EQ(DrvTextOut(&surface_, s, f, clip, nullptr, nullptr, black_, nullptr, nullptr,
                       kCopyPen),
            FALSE);
  EXPECT_TRUE(CommandsSince(mark).empty());
}

// No pool block for the positions: the call fails with the memory error after the state and
// the font select, and nothing of the string is sent.
TEST_F(TextTest, PositionArrayFailureFailsTheCall) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"Hello", {100, 200});
  ASSERT_EQ(Text(s, f), TRUE);  // state and font on the printer
  GrResetCommandBuffer(&pdev_->writer);
  pdev_->lastFont.valid = 0;
  GrPoolFailAfter(1);
  SetLastError(0);
  EXPECT_EQ(Text(s, f), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(Ops(), std::vector<int>{kGrCmdFontSelect});
}

// Raster mode: the engine draws the text into the band bitmap; nothing goes to the printer.
TEST_F(TextTest, RasterModeDrawsThroughTheEngine) {
  FONTOBJ* f = Sans();
  STROBJ* s = String(f, u"H", {10, 30});
  ASSERT_TRUE(f && s);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{64, 48}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* band = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(band, nullptr);
  std::memset(band->pvBits, 0xFF, band->cjBits);
  band->dhpdev = pdev_;
  pdev_->rasterMode = 1;
  EXPECT_EQ(DrvTextOut(band, s, f, nullptr, nullptr, nullptr, black_, nullptr, nullptr, kCopyPen),
            TRUE);
  pdev_->rasterMode = 0;
  EXPECT_TRUE(Ops().empty());
  int black = 0;
  const RECTL& bk = s->rclBkGround;
  for (LONG y = bk.top; y < bk.bottom; ++y)
    for (LONG x = bk.left; x < bk.right; ++x) {
      const uint8_t* px = static_cast<uint8_t*>(band->pvScan0) + y * band->lDelta + x * 3;
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) ++black;
    }
  EXPECT_GT(black, 10);
  EngUnlockSurface(band);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

}  // namespace
}  // namespace vrax_render_test
