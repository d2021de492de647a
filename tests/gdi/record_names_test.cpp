// Records code written for Windows reads by their Windows field names: the halves of the large
// integers at top level and in `u`, the text metrics directly in NEWTEXTMETRICW, COLOR's
// reserved fields, and the glyph rows of GLYPHBITS after its one declared byte.
#include <gtest/gtest.h>

#include <cstddef>

#include "vxp/font.h"
#include "vxp/gdi_user.h"
#include "vxp/icm.h"
#include "vxp/types.h"

namespace {

TEST(RecordNames, LargeIntegerHalvesByBothNames) {
  LARGE_INTEGER l{};
  l.QuadPart = -0x123456789LL;
  EXPECT_EQ(l.LowPart, l.u.LowPart);
  EXPECT_EQ(l.HighPart, l.u.HighPart);
  EXPECT_EQ(l.HighPart, -2);
  l.LowPart = 7;
  l.HighPart = 1;
  EXPECT_EQ(l.QuadPart, 0x100000007LL);
  ULARGE_INTEGER u{};
  u.HighPart = 0xFFFFFFFFu;
  u.LowPart = 1;
  EXPECT_EQ(u.QuadPart, 0xFFFFFFFF00000001ull);
  EXPECT_EQ(u.u.HighPart, 0xFFFFFFFFu);
}

TEST(RecordNames, TextMetricsDirectlyInNewTextMetrics) {
  // The text metrics begin the record at the offsets TEXTMETRICW has.
  EXPECT_EQ(offsetof(NEWTEXTMETRICW, tmHeight), offsetof(TEXTMETRICW, tmHeight));
  EXPECT_EQ(offsetof(NEWTEXTMETRICW, tmAveCharWidth), offsetof(TEXTMETRICW, tmAveCharWidth));
  EXPECT_EQ(offsetof(NEWTEXTMETRICW, tmBreakChar), offsetof(TEXTMETRICW, tmBreakChar));
  EXPECT_EQ(offsetof(NEWTEXTMETRICW, tmPitchAndFamily), offsetof(TEXTMETRICW, tmPitchAndFamily));
  EXPECT_EQ(offsetof(NEWTEXTMETRICW, ntmFlags), sizeof(TEXTMETRICW));
  NEWTEXTMETRICEXW e{};
  e.ntmTm.tmHeight = 42;
  e.ntmTm.ntmSizeEM = 2048;
  EXPECT_EQ(reinterpret_cast<const TEXTMETRICW*>(&e.ntmTm)->tmHeight, 42);
}

TEST(RecordNames, ColourReservedFieldsAtTopLevel) {
  COLOR c{};
  c.reserved1 = 0xA1B2C3D4u;
  c.reserved2 = &c;
  EXPECT_EQ(offsetof(COLOR, reserved1), 0u);
  EXPECT_EQ(offsetof(COLOR, reserved2), 8u);
  EXPECT_EQ(c.named.dwIndex, 0xA1B2C3D4u);
  // The members' own record types, as code declares a colour before putting it in.
  const RGBCOLOR rgb{100, 50, 2};
  c.rgb = rgb;
  EXPECT_EQ(c.gen3ch.ch2, 50);
  CMYKCOLOR cmyk{};
  cmyk.black = 65535;
  c.cmyk = cmyk;
  EXPECT_EQ(c.hifi.channel[6], 0xFF);
}

TEST(RecordNames, GlyphBitsDeclaresOneRowByte) {
  GLYPHBITS gb{};
  EXPECT_EQ(sizeof gb.aj, 1u);
  EXPECT_EQ(offsetof(GLYPHBITS, aj), 16u);
  EXPECT_EQ(sizeof(GLYPHBITS), 20u);
}

}  // namespace
