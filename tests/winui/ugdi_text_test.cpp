// Text through user-mode GDI: the drawn width is the measured width, clipping and opaque
// rectangles, DrawTextW's placement, measuring and word breaks, rotated text, metrics, and the
// enumeration of the machine's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/winui/ugdi_support.h"

namespace {

using namespace ugdi_test;

// A font of the dialog face, height in pixels (negative: the em), escapement in tenths.
HFONT Font(int height, int escapement = 0, const char16_t* face = u"MS Shell Dlg") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
  return CreateFontIndirectW(&lf);
}

class UgdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font(-16);
    old_ = SelectObject(c_.dc(), font_);
    SetBkMode(c_.dc(), TRANSPARENT);
  }
  void TearDown() override {
    SelectObject(c_.dc(), old_);
    DeleteObject(font_);
  }
  Canvas c_{200, 100};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(UgdiText, DrawnWidthIsTheMeasuredWidth) {
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(c_.dc(), u"Hello world", 11, &size));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c_.dc(), &tm));
  EXPECT_EQ(size.cy, tm.tmHeight);
  EXPECT_GT(size.cx, 11 * 5);
  EXPECT_TRUE(TextOutW(c_.dc(), 10, 20, u"Hello world", 11));
  RECT ink = c_.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 13);
  EXPECT_LE(ink.right, 10 + size.cx + 1);
  EXPECT_GE(ink.right, 10 + size.cx - 3);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + tm.tmHeight);
  // Extents grow with every character and end at the whole width.
  int fit = 0, ext[11];
  SIZE whole;
  EXPECT_TRUE(GetTextExtentExPointW(c_.dc(), u"Hello world", 11, size.cx / 2, &fit, ext, &whole));
  EXPECT_EQ(ext[10], size.cx);
  EXPECT_GT(fit, 2);
  EXPECT_LT(fit, 11);
  EXPECT_LE(ext[fit - 1], size.cx / 2);
  EXPECT_GT(ext[fit], size.cx / 2);
}

TEST_F(UgdiText, AlignmentMovesTheReferencePoint) {
  SIZE size;
  GetTextExtentPoint32W(c_.dc(), u"MMMM", 4, &size);
  SetTextAlign(c_.dc(), TA_RIGHT | TA_BASELINE);
  TextOutW(c_.dc(), 150, 50, u"MMMM", 4);
  RECT ink = c_.Ink();
  EXPECT_LE(ink.right, 151);
  EXPECT_GE(ink.left, 150 - size.cx - 1);
  EXPECT_EQ(ink.bottom, 50);  // M sits on the baseline
  // TA_UPDATECP draws at the current position and moves it on.
  SetTextAlign(c_.dc(), TA_UPDATECP);
  MoveToEx(c_.dc(), 5, 5, nullptr);
  TextOutW(c_.dc(), 99, 99, u"MMMM", 4);
  POINT cp;
  GetCurrentPositionEx(c_.dc(), &cp);
  EXPECT_EQ(cp.x, 5 + size.cx);
}

TEST_F(UgdiText, ExtTextOutOpaqueAndClipped) {
  SetBkColor(c_.dc(), kBlue);
  RECT r{10, 10, 30, 30};
  EXPECT_TRUE(ExtTextOutW(c_.dc(), 12, 12, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWWWWWW", 8, nullptr));
  EXPECT_EQ(c_.At(10, 10), kBlue);
  EXPECT_EQ(c_.At(29, 29), kBlue);
  RECT ink = c_.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 30);  // the text is cut at the rectangle
  EXPECT_EQ(ink.bottom, 30);
  EXPECT_FALSE(ExtTextOutW(c_.dc(), 0, 0, ETO_OPAQUE, nullptr, u"x", 1, nullptr));
  // Background mode OPAQUE fills the text's cells.
  Canvas c(100, 40);
  SelectObject(c.dc(), font_);
  SetBkColor(c.dc(), kRed);
  TextOutW(c.dc(), 0, 0, u"i", 1);
  EXPECT_EQ(c.At(0, 1), kRed);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(UgdiText, GivenAdvancesPlaceTheCharacters) {
  const INT dx[3] = {30, 30, 30};
  ExtTextOutW(c_.dc(), 10, 10, 0, nullptr, u"lll", 3, dx);
  // Three thin strokes 30 pixels apart.
  int strokes = 0;
  std::string row = c_.Row(20, 0, 200);
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == 'K' && (i == 0 || row[i - 1] != 'K')) ++strokes;
  EXPECT_EQ(strokes, 3);
  EXPECT_GE(row.find('K', 35), 40u);
}

TEST_F(UgdiText, DrawTextCentresASingleLine) {
  RECT r{20, 10, 180, 90};
  SIZE size;
  GetTextExtentPoint32W(c_.dc(), u"Centre", 6, &size);
  int h = DrawTextW(c_.dc(), u"Centre", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_GT(h, 0);
  RECT ink = c_.Ink();
  const int mid_x = (ink.left + ink.right) / 2, mid_y = (ink.top + ink.bottom) / 2;
  EXPECT_NEAR(mid_x, 100, 3);
  EXPECT_NEAR(mid_y, 50, 4);
}

TEST_F(UgdiText, DrawTextCalcRectMeasuresWithoutDrawing) {
  TEXTMETRICW tm;
  GetTextMetricsW(c_.dc(), &tm);
  SIZE size;
  GetTextExtentPoint32W(c_.dc(), u"Two words", 9, &size);
  RECT r{5, 5, 500, 5};
  EXPECT_EQ(DrawTextW(c_.dc(), u"Two words", 9, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.right, 5 + size.cx);
  EXPECT_EQ(r.bottom, 5 + tm.tmHeight);
  EXPECT_EQ(c_.Ink().right, 0);
  // Lines of the text and breaks between words.
  RECT two{0, 0, 500, 0};
  EXPECT_EQ(DrawTextW(c_.dc(), u"one\r\ntwo", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
  // A box a little wider than the widest word: one word a line, the box cut to that word.
  LONG widest = 0;
  for (const char16_t* w : {u"alpha", u"beta", u"gamma", u"delta"}) {
    SIZE s;
    GetTextExtentPoint32W(c_.dc(), w, int(std::char_traits<char16_t>::length(w)), &s);
    widest = std::max(widest, s.cx);
  }
  SIZE word;
  GetTextExtentPoint32W(c_.dc(), u"alpha", 5, &word);
  RECT narrow{0, 0, widest + 4, 0};
  const char16_t* text = u"alpha beta gamma delta";
  EXPECT_EQ(DrawTextW(c_.dc(), text, -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 4 * tm.tmHeight);
  EXPECT_EQ(narrow.right, widest);
  // A word wider than the box keeps its line and widens the measured box.
  RECT tiny{0, 0, 3, 0};
  EXPECT_EQ(DrawTextW(c_.dc(), u"alpha", 5, &tiny, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
  EXPECT_EQ(tiny.right, word.cx);
}

TEST_F(UgdiText, DrawTextWordBreakDrawsInsideTheBox) {
  RECT r{10, 10, 70, 95};
  int h = DrawTextW(c_.dc(), u"alpha beta gamma delta", -1, &r, DT_WORDBREAK);
  TEXTMETRICW tm;
  GetTextMetricsW(c_.dc(), &tm);
  EXPECT_GT(h, tm.tmHeight);
  RECT ink = c_.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 70);
  EXPECT_GT(ink.bottom, 10 + tm.tmHeight);
}

TEST_F(UgdiText, DrawTextPrefixUnderlinesAndAmpersands) {
  RECT a{0, 0, 200, 0}, b{0, 0, 200, 0};
  DrawTextW(c_.dc(), u"&File", -1, &a, DT_CALCRECT);
  DrawTextW(c_.dc(), u"File", -1, &b, DT_CALCRECT);
  EXPECT_EQ(a.right, b.right);  // the marker takes no room
  RECT c{0, 0, 200, 0}, d{0, 0, 200, 0};
  DrawTextW(c_.dc(), u"A&&B", -1, &c, DT_CALCRECT);
  DrawTextW(c_.dc(), u"A&B", -1, &d, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(c.right, d.right);
  // The underline sits under the first character only.
  RECT r{10, 10, 190, 60};
  DrawTextW(c_.dc(), u"&File", -1, &r, 0);
  RECT plain{10, 10, 190, 60};
  Canvas other(200, 100);
  SelectObject(other.dc(), font_);
  SetBkMode(other.dc(), TRANSPARENT);
  DrawTextW(other.dc(), u"File", -1, &plain, DT_HIDEPREFIX);
  EXPECT_GT(c_.Ink().bottom, other.Ink().bottom);
  SelectObject(other.dc(), GetStockObject(SYSTEM_FONT));
}

TEST_F(UgdiText, EscapementNineHundredDrawsUpward) {
  HFONT up = Font(-16, 900);
  SelectObject(c_.dc(), up);
  SIZE size;
  GetTextExtentPoint32W(c_.dc(), u"Upward", 6, &size);  // along the baseline, as upright
  SetTextAlign(c_.dc(), TA_BASELINE);
  TextOutW(c_.dc(), 50, 90, u"Upward", 6);
  RECT ink = c_.Ink();
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);  // taller than wide
  EXPECT_LE(ink.bottom, 91);
  EXPECT_NEAR(ink.top, 90 - size.cx, 4);
  // The glyphs stand left of a rising baseline; only descenders reach right of it.
  TEXTMETRICW tm;
  GetTextMetricsW(c_.dc(), &tm);
  EXPECT_LE(ink.right, 51 + tm.tmDescent);
  EXPECT_LT(ink.left, 50 - tm.tmAscent / 2);
  SelectObject(c_.dc(), font_);
  DeleteObject(up);
}

TEST_F(UgdiText, TextInAPathBecomesOutlines) {
  HFONT big = Font(-40);
  SelectObject(c_.dc(), big);
  SelectObject(c_.dc(), GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(BeginPath(c_.dc()));
  EXPECT_TRUE(TextOutW(c_.dc(), 10, 10, u"O", 1));
  EXPECT_TRUE(EndPath(c_.dc()));
  EXPECT_EQ(c_.Ink().right, 0);  // recorded only
  EXPECT_TRUE(StrokePath(c_.dc()));
  RECT ink = c_.Ink();
  EXPECT_GT(ink.right - ink.left, 15);
  // An outline: the middle of the O stays empty.
  EXPECT_EQ(c_.At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), kWhite);
  SelectObject(c_.dc(), font_);
  DeleteObject(big);
}

TEST_F(UgdiText, MetricsAndCharacterWidthsAgree) {
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c_.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 16);
  EXPECT_GT(tm.tmAveCharWidth, 3);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  ABC abc[3];
  INT widths[3];
  ASSERT_TRUE(GetCharABCWidthsW(c_.dc(), 'A', 'C', abc));
  ASSERT_TRUE(GetCharWidth32W(c_.dc(), 'A', 'C', widths));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(abc[i].abcA + int(abc[i].abcB) + abc[i].abcC, widths[i]) << i;
    EXPECT_GT(abc[i].abcB, 0u);
  }
  SIZE s;
  GetTextExtentPoint32W(c_.dc(), u"A", 1, &s);
  EXPECT_EQ(s.cx, widths[0]);
  EXPECT_FALSE(GetCharABCWidthsW(c_.dc(), 'C', 'A', abc));
  // A positive height is the whole cell; a negative one the em.
  HFONT cell = Font(20);
  SelectObject(c_.dc(), cell);
  GetTextMetricsW(c_.dc(), &tm);
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  SelectObject(c_.dc(), font_);
  DeleteObject(cell);
  WCHAR face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceW(c_.dc(), LF_FACESIZE, face), 0);
  EXPECT_EQ(std::u16string(face), u"MS Shell Dlg");
}

TEST_F(UgdiText, BoldIsWiderThanRegular) {
  SIZE regular, bold;
  GetTextExtentPoint32W(c_.dc(), u"Weight", 6, &regular);
  LOGFONTW lf;
  GetObjectW(font_, sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  HFONT b = CreateFontIndirectW(&lf);
  SelectObject(c_.dc(), b);
  GetTextExtentPoint32W(c_.dc(), u"Weight", 6, &bold);
  EXPECT_GT(bold.cx, regular.cx);
  SelectObject(c_.dc(), font_);
  DeleteObject(b);
}

struct Seen {
  std::vector<std::u16string> faces;
  int stop_after = 1000;
};

int CollectFace(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  EXPECT_EQ(type, TRUETYPE_FONTTYPE);
  EXPECT_GT(tm->tmHeight, 0);
  seen->faces.push_back(lf->lfFaceName);
  return int(seen->faces.size()) < seen->stop_after ? 1 : 0;
}

TEST(UgdiFonts, EnumerationListsTheMachinesFaces) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  Seen all;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&all)), 1);
  ASSERT_FALSE(all.faces.empty());
  EXPECT_NE(std::find(all.faces.begin(), all.faces.end(), u"DejaVu Sans"), all.faces.end());
  // One family by name; a stop from the callback ends it at once.
  Seen one;
  EnumFontFamiliesW(screen, u"dejavu sans", CollectFace, reinterpret_cast<LPARAM>(&one));
  EXPECT_EQ(one.faces, std::vector<std::u16string>{u"DejaVu Sans"});
  Seen stop;
  stop.stop_after = 1;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&stop)), 0);
  EXPECT_EQ(stop.faces.size(), 1u);
  // A face the machine does not have lists nothing.
  Seen none;
  EXPECT_EQ(EnumFontFamiliesW(screen, u"Tahoma", CollectFace, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.faces.empty());
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  Seen ex;
  EnumFontFamiliesExW(screen, &lf, CollectFace, reinterpret_cast<LPARAM>(&ex), 0);
  EXPECT_EQ(ex.faces, all.faces);
  DeleteDC(screen);
}

// Every face in every character set lists each face once, as Windows does: a page that makes
// one line per face must not show a face twice. A face asked for by name, or one set, still
// lists each set it has.
TEST(UgdiFonts, EveryFaceOnceWithoutAFaceName) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  auto sorted_unique = [](std::vector<std::u16string> faces) {
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
  };
  Seen all;
  EnumFontFamiliesW(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&all));
  ASSERT_FALSE(all.faces.empty());
  EXPECT_EQ(all.faces.size(), sorted_unique(all.faces).size());
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  Seen ex;
  EnumFontFamiliesExW(screen, &lf, CollectFace, reinterpret_cast<LPARAM>(&ex), 0);
  EXPECT_EQ(ex.faces.size(), sorted_unique(ex.faces).size());
  // The Japanese face has a set of its own and the Western one.
  const std::u16string mincho_face = u"IPAMincho";
  ASSERT_NE(std::find(all.faces.begin(), all.faces.end(), mincho_face), all.faces.end());
  Seen mincho;
  std::copy(mincho_face.begin(), mincho_face.end(), lf.lfFaceName);
  EnumFontFamiliesExW(screen, &lf, CollectFace, reinterpret_cast<LPARAM>(&mincho), 0);
  EXPECT_EQ(mincho.faces, std::vector<std::u16string>(2, mincho_face));
  Seen western;
  lf.lfFaceName[0] = 0;
  lf.lfCharSet = ANSI_CHARSET;
  EnumFontFamiliesExW(screen, &lf, CollectFace, reinterpret_cast<LPARAM>(&western), 0);
  EXPECT_NE(std::find(western.faces.begin(), western.faces.end(), mincho_face),
            western.faces.end());
  DeleteDC(screen);
}

}  // namespace
