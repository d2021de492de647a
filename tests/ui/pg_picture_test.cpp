// The picture composer: colour adjustment, the id ranges of the resource modules, key-colour
// transparency, backgrounds and batches. The pictures are made by the tests (a resource module
// of small bitmaps in each module slot of the context), never the sample's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/model/mdl_query.h"
#include "common/store/env_paths.h"
#include "tests/ui/pg_bitmap_builder.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_picture_testing.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/user.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);        // the target before drawing
constexpr COLORREF kGreen = RGB(0, 255, 0);       // the page background
constexpr COLORREF kGrey100 = RGB(100, 100, 100);
// This colour differs from the other test colours, so a pixel that shows it can only have come
// from the fake theme's drawing.
constexpr COLORREF kThemePane = RGB(10, 120, 30);

// Pictures of the test modules. First module: 6101, 6102, 6205. Second: 7413, 9001.
constexpr uint32_t kKey8 = 6101;     // 8 bits: key 0x3300CC at (0,0) and (3,0), white at (2,0)
constexpr uint32_t kKey4 = 6102;     // 4 bits: bottom-left white; 0x3300CC at (2,0)
constexpr uint32_t kCanvas = 6205;   // 3 x 2, the bitmap table makes it a canvas
constexpr uint32_t kCentredX = 7413; // the bitmap table centres it horizontally
constexpr uint32_t kSecondOnly = 9001;

// The target is much larger than the 4 x 2 pictures, so a picture at (10, 10) leaves a border
// where the tests can see whether the background was filled or the target kept.
constexpr int kTargetWidth = 40;
constexpr int kTargetHeight = 30;

// The fields are width, height, bits per pixel, palette and rows of palette indices, top row
// first. Row 0 is key, red, white, key and row 1 is red throughout, so (1, 0) is red.
pg_test::BmpLayout Key8() {
  return {4, 2, 8, {kPgKeyColor, kRed, kWhite}, {{0, 1, 2, 0}, {1, 1, 1, 1}}};
}
// The top row is red, white, key colour, red. The bottom-left index is 0, which makes white the
// transparent colour of this picture and leaves kPgKeyColor as an ordinary one.
pg_test::BmpLayout Key4() {
  return {4, 2, 4, {kWhite, kRed, kPgKeyColor}, {{1, 0, 2, 1}, {0, 1, 1, 1}}};
}
pg_test::BmpLayout Canvas() { return {3, 2, 8, {kGrey100, kRed}, {{0, 1, 0}, {0, 0, 0}}}; }

class PgPictureTest : public ui_test::UiContextTest {
 protected:
  // A fatal assertion in the base SetUp returns from that function alone, so the failure has to be
  // tested here before ctx_ and machine_ are used.
  void SetUp() override {
    UiContextTest::SetUp();
    if (HasFatalFailure()) return;
    // The ids must lie in the ranges that PgFindBitmapModule assigns to each slot: 6101, 6102 and
    // 6205 belong to the first module, 7413 and 9001 to the second. A picture stored in the wrong
    // module would not be found.
    first_ = pg_test::WritePictureModule(
        machine_, u"C:\\pictest1", u"PICONE.DLL",
        {{kKey8, pg_test::BuildBmp(Key8())},
         {kKey4, pg_test::BuildBmp(Key4())},
         {kCanvas, pg_test::BuildBmp(Canvas())}});
    second_ = pg_test::WritePictureModule(
        machine_, u"C:\\pictest2", u"PICTWO.DLL",
        {{kCentredX, pg_test::BuildBmp(Key8())}, {kSecondOnly, pg_test::BuildBmp(Key8())}});
    ASSERT_TRUE(first_ && second_);
    // The context frees what its slots hold.
    UiFreeResourceModules(ctx_);
    // From here the context owns both modules. A test that frees one itself must clear its slot
    // first, or the module would be released twice.
    ctx_->resModule1 = first_;
    ctx_->resModule2 = second_;
    // The six colour words start neutral so that drawn pixels can be compared with exact palette
    // colours. The word at index 6 is a separate one-shot flag, which
    // AdjustedDrawingIsOneShotAndKeepsTheKeyTransparent sets.
    for (int i = 0; i < 6; ++i) ctx_->work->pictureAdjust[i] = kPgAdjustNeutral;
    ctx_->work->pictureBackground = kGreen;

    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    target_ = CreateCompatibleDC(display);
    // The bitmap is made from the display DC, not from target_: a new memory DC holds a 1 x 1
    // monochrome bitmap, and a bitmap compatible with that would lose the colours.
    bitmap_ = CreateCompatibleBitmap(display, kTargetWidth, kTargetHeight);
    DeleteDC(display);
    ASSERT_TRUE(target_ && bitmap_);
    old_ = SelectObject(target_, bitmap_);
    FillTarget(kBlue);
  }
  // GoogleTest calls this even when SetUp failed half way, hence the null checks. The theme and
  // version replacements are undone here because they live outside the fixture and would otherwise
  // reach the next test.
  void TearDown() override {
    PgTestReplaceThemeApi(nullptr);
    PgTestReplaceComctlVersion(-1);
    // The paint DC in the context is the test's own target_, so the pointer is dropped before that
    // DC is deleted.
    if (ctx_) ctx_->work->picturePaintDc = nullptr;
    if (target_) {
      // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
      // first.
      SelectObject(target_, old_);
      DeleteDC(target_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    if (window_) DestroyWindow(window_);
    UiContextTest::TearDown();
  }

  void FillTarget(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, kTargetWidth, kTargetHeight};
    FillRect(target_, &all, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
  }
  // GetPixel gives CLR_INVALID outside the bitmap, which equals none of the test colours, so a
  // wrong coordinate fails the comparison instead of passing by chance.
  COLORREF At(int x, int y) { return GetPixel(target_, x, y); }
  // The picture's top-left pixel goes to (10, 10).
  void Draw(uint32_t id, uint32_t flags, PageDesc* page = nullptr, ControlDesc* control = nullptr,
            int no_theme = 1) {
    // The work area is the whole target, which is why a draw with flags 0 also paints the
    // background at (0, 0), far from the picture. The default no_theme of 1 keeps the theme out of
    // tests that do not ask for it.
    RECT all{0, 0, kTargetWidth, kTargetHeight};
    PgDrawBitmapElement(ctx_, page, control, target_, &all, 10, 10, id, flags, no_theme);
  }

  HMODULE first_ = nullptr;
  HMODULE second_ = nullptr;
  HDC target_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
  HWND window_ = nullptr;
};

// ---- Colour adjustment ----

struct AdjustCase {
  const char* name;
  int32_t words[6];    // brightness, contrast, saturation, red, green, blue
  COLORREF in;
  // A nonzero value asks for a grey result, but it has no effect while the six words are neutral.
  int grey;
  COLORREF out;
};

// The grey case gives (200 * 30 + 100 * 59 + 50 * 11) / 100 = 124 after truncation. The balance
// cases fit an offset of word minus 50 per channel: red 60 turns 100 into 110, and green 0 turns
// 20 into -30, clamped to 0. Contrast 0 pulls the ends towards the middle, 255 to 205 and 0 to 50.
TEST_F(PgPictureTest, AdjustColorFollowsTheSixWords) {
  const AdjustCase cases[] = {
      {"neutral", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 0, RGB(12, 200, 99)},
      {"neutral words ignore grey", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 1,
       RGB(12, 200, 99)},
      // 30:59:11 luma; the balance words do not reach a grey picture.
      {"grey by luma", {50, 50, 50, 80, 20, 90}, RGB(200, 100, 50), 1, RGB(124, 124, 124)},
      {"colour balance", {50, 50, 50, 60, 40, 55}, kGrey100, 0, RGB(110, 90, 105)},
      {"balance clamps", {50, 50, 50, 100, 0, 50}, RGB(250, 20, 0), 0, RGB(255, 0, 0)},
      {"brightness 100: luma 100 to 158", {100, 50, 50, 50, 50, 50}, kGrey100, 0,
       RGB(158, 158, 158)},
      {"brightness 100 above 128", {100, 50, 50, 50, 50, 50}, RGB(200, 200, 200), 0,
       RGB(232, 232, 232)},
      {"brightness 0", {0, 50, 50, 50, 50, 50}, kGrey100, 0, RGB(41, 41, 41)},
      {"contrast 100 clamps both ends", {50, 100, 50, 50, 50, 50}, RGB(255, 0, 200), 0,
       RGB(255, 0, 228)},
      {"contrast 0", {50, 0, 50, 50, 50, 50}, RGB(255, 0, 0), 0, RGB(205, 50, 50)},
      // Chroma divisions truncate toward zero (a negative cb of -47.6 gives -47).
      {"saturation 100", {50, 50, 100, 50, 50, 50}, RGB(200, 100, 100), 0, RGB(241, 82, 83)},
  };
  for (const AdjustCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 6; ++i) ctx_->work->pictureAdjust[i] = c.words[i];
    EXPECT_EQ(PgAdjustColor(ctx_, c.in, c.grey), c.out);
  }
}

// Six zero words count as not yet set, and the first call writes the neutral value back into the
// context. A single zero among set words is an ordinary setting, as the brightness 0 case above
// shows.
TEST_F(PgPictureTest, NewContextWordsBecomeNeutralBeforeFirstUse) {
  for (int i = 0; i < 6; ++i) ctx_->work->pictureAdjust[i] = 0;
  EXPECT_EQ(PgAdjustColor(ctx_, RGB(12, 200, 99), 0), RGB(12, 200, 99));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ctx_->work->pictureAdjust[i], kPgAdjustNeutral);
}

TEST_F(PgPictureTest, DisplayPaletteOnlyWhereTheDisplayNeedsOne) {
  // The stand-in display has true colour: nothing is selected.
  EXPECT_EQ(PgUseDisplayPalette(nullptr, 0, 0), 0u);
  EXPECT_EQ(PgUseDisplayPalette(target_, -1, 0), 0u);

  // Forcing 1 makes the composer act as if the display needed a palette; -1 ends the forcing. With
  // a null DC the function merely answers whether a palette is needed.
  PgTestForcePaletteDisplay(1);
  EXPECT_EQ(PgUseDisplayPalette(nullptr, 0, 0), 1u);
  // An index from 0 to 255 stores a colour in the palette and returns 0, so the stored value has
  // to be read back through PgTestGetPaletteEntry.
  EXPECT_EQ(PgUseDisplayPalette(target_, 7, RGB(1, 2, 3)), 0u);
  COLORREF kept = 0;
  ASSERT_EQ(PgTestGetPaletteEntry(7, &kept), 1);
  EXPECT_EQ(kept, RGB(1, 2, 3));
  EXPECT_EQ(PgUseDisplayPalette(target_, 256, RGB(9, 9, 9)), 0u);   // no such entry
  // Index -1 selects a palette into the DC and returns the one selected before, which the caller
  // must put back.
  const uintptr_t previous = PgUseDisplayPalette(target_, -1, 0);
  EXPECT_NE(previous, 0u);
  // SelectPalette returns the palette it replaces. Restoring the previous one therefore yields the
  // made palette, now out of the DC and free to be deleted.
  HPALETTE made = SelectPalette(target_, reinterpret_cast<HPALETTE>(previous), FALSE);
  EXPECT_NE(made, nullptr);
  DeleteObject(made);
  PgTestForcePaletteDisplay(-1);
  EXPECT_EQ(PgUseDisplayPalette(nullptr, 0, 0), 0u);
}

// Each thread writes a grey whose three channels are equal, so an entry mixed from two writes
// shows up as unequal channels, for instance (1, 3, 3). Which thread writes last does not matter.
TEST_F(PgPictureTest, PaletteEntriesWrittenFromManyThreadsStayWhole) {
  PgTestForcePaletteDisplay(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 2000; ++i) PgUseDisplayPalette(target_, 10, RGB(t, t, t));
    });
  }
  // The threads are joined before the entry is read; destroying a joinable std::thread would also
  // end the process.
  for (std::thread& thread : threads) thread.join();
  COLORREF kept = 0;
  ASSERT_EQ(PgTestGetPaletteEntry(10, &kept), 1);
  EXPECT_TRUE(GetRValue(kept) == GetGValue(kept) && GetGValue(kept) == GetBValue(kept));
  PgTestForcePaletteDisplay(-1);
}

// ---- Where a bitmap id is found ----

TEST_F(PgPictureTest, RangeTableNamesTheModuleOfEachId) {
  // The ids sit on both sides of range borders: 6228 is in the first module and 6229 in the
  // second, 6238 in the second and 6239 back in the first. The lookup goes by number alone, so
  // 6001 names the first module although that module has no such picture.
  struct Case {
    uint32_t id;
    int module;   // 0 first, 1 second, -1 none
  } cases[] = {{0, -1},    {6000, -1}, {6001, 0},  {6228, 0},  {6229, 1},  {6238, 1},
               {6239, 0},  {6400, 0},  {6401, 1},  {7954, 1},  {7955, 0},  {7973, 1},
               {7983, 0},  {8000, 1},  {8100, 1},  {8101, 0},  {8170, 1},  {8184, 0},
               {8212, 0},  {8213, 1},  {10000, 1}, {10001, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HMODULE want = c.module == 0 ? first_ : (c.module == 1 ? second_ : nullptr);
    EXPECT_EQ(PgFindBitmapModule(ctx_, c.id), want);
  }
}

TEST_F(PgPictureTest, SecondModuleAbsentLeavesOnlyTheFirstModulesRanges) {
  // No second module in the slot and none on disk to load.
  ctx_->resModule2 = nullptr;
  // The slot was cleared before this call because the context frees what it holds. second_ is
  // stale from here on, and TearDown does not touch it.
  FreeLibrary(second_);
  const WCHAR* second_path = EnvGetSecondResourceDllPath(ctx_);
  ASSERT_NE(second_path, nullptr);
  // Deleting the file on the host through the mapped path keeps a lookup from loading the second
  // module again.
  std::remove(machine_.Map(second_path).c_str());

  EXPECT_EQ(PgFindBitmapModule(ctx_, 6229), nullptr);
  EXPECT_EQ(PgFindBitmapModule(ctx_, 8050), nullptr);
  EXPECT_EQ(PgFindBitmapModule(ctx_, 9500), nullptr);
  EXPECT_EQ(PgFindBitmapModule(ctx_, 6100), first_);
  EXPECT_EQ(PgFindBitmapModule(ctx_, 8150), first_);
  EXPECT_EQ(PgLoadBitmapById(ctx_, kSecondOnly), nullptr);
  // The size starts at 1 so that the zero checked below proves the failing call wrote it.
  DWORD size = 1;
  EXPECT_EQ(PgLoadBitmapResource(ctx_, kSecondOnly, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // Nothing drawn, quietly.
  Draw(kSecondOnly, 0);
  // The picture 9001 uses the Key8 layout, so this pixel would be red if anything had been drawn.
  EXPECT_EQ(At(11, 10), kBlue);
  EXPECT_EQ(ctx_->resModule2, nullptr);
}

TEST_F(PgPictureTest, ResourceLookupsReadTheRightModule) {
  // The loaded bitmap is a GDI object that the caller deletes. PgLoadBitmapResource below returns
  // a pointer to the resource bytes instead, and nothing is released for it.
  HBITMAP bitmap = PgLoadBitmapById(ctx_, kCentredX);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  DeleteObject(bitmap);
  DWORD size = 0;
  const BYTE* dib = PgLoadBitmapResource(ctx_, kCanvas, &size);
  ASSERT_NE(dib, nullptr);
  // A bitmap resource holds the file without its 14-byte BITMAPFILEHEADER, hence the difference.
  EXPECT_EQ(size, pg_test::BuildBmp(Canvas()).size() - 14);
  EXPECT_EQ(PgLoadBitmapById(ctx_, 6103), nullptr);    // in range, not in the module
  // Integer resource ids have 16 bits, so 70000 is beyond the largest one, 65535.
  EXPECT_EQ(PgLoadBitmapById(ctx_, 70000), nullptr);   // no resource id at all
  EXPECT_EQ(PgLoadAltBitmapByName(ctx_, u"NOSUCH"), nullptr);
}

// ---- Transparency and backgrounds ----

struct PixelCase {
  const char* name;
  uint32_t id;
  uint32_t flags;
  int x, y;          // in the target; the picture's top-left pixel is at (10, 10)
  COLORREF want;
};

// Subtracting 10 from both coordinates gives the picture pixel, so (12, 10) is (2, 0), white in
// Key8. With the centred anchor the 4 x 2 picture starts at (8, 9), which puts its red pixel (1,
// 1) at (9, 10). The AND case is black because red and blue share no bits.
TEST_F(PgPictureTest, KeyColourShowsTheBackgroundOrTheTarget) {
  const PixelCase cases[] = {
      {"8-bit key shows the background", kKey8, 0, 10, 10, kGreen},
      {"8-bit picture pixel", kKey8, 0, 11, 10, kRed},
      {"8-bit white is not transparent", kKey8, 0, 12, 10, kWhite},
      {"work area outside the picture is background", kKey8, 0, 0, 0, kGreen},
      {"over the target: key shows the target", kKey8, kPgDrawOverTarget, 10, 10, kBlue},
      {"over the target: outside keeps the target", kKey8, kPgDrawOverTarget, 0, 0, kBlue},
      {"over the target: picture pixel", kKey8, kPgDrawOverTarget, 11, 10, kRed},
      {"4-bit key is the bottom-left pixel", kKey4, 0, 10, 11, kGreen},
      {"4-bit white elsewhere is transparent too", kKey4, 0, 11, 10, kGreen},
      {"4-bit 0x3300CC is an ordinary colour", kKey4, 0, 12, 10, kPgKeyColor},
      {"4-bit picture pixel", kKey4, 0, 10, 10, kRed},
      {"opaque copy keeps the key colour", kKey8, kPgDrawOpaque, 10, 10, kPgKeyColor},
      {"opaque copy leaves the rest", kKey8, kPgDrawOpaque, 0, 0, kBlue},
      {"AND over a copy of the target", kKey8, kPgDrawAnd, 11, 10, RGB(0, 0, 0)},
      {"centred anchor", kKey8, kPgDrawCentred, 9, 10, kRed},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The opaque and over-target cases leave pixels outside the picture alone, so each case needs
    // a fresh blue target.
    FillTarget(kBlue);
    Draw(c.id, c.flags);
    EXPECT_EQ(At(c.x, c.y), c.want);
  }
}

// PgPlacePicture has no DC parameter; here it draws through work->picturePaintDc. Its result tells
// whether there was a DC, not whether a picture was drawn.
TEST_F(PgPictureTest, PlacePictureWithoutDcDrawsNothing) {
  RECT rect{0, 0, 10, 10};
  EXPECT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, kKey8, 0, 1), 0);
  ctx_->work->picturePaintDc = target_;
  // An id outside every range: a DC, so 1, but nothing is drawn.
  EXPECT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, 5000, 0, 1), 1);
  EXPECT_EQ(At(5, 5), kBlue);
}

TEST_F(PgPictureTest, TablePlacementCentresAndKeepsTheBackground) {
  // A popup without a border has a client area of the full 40 x 30. The centre of the 4-pixel
  // picture goes to x = 20, so it covers columns 18 to 21 and rows 0 and 1.
  window_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, kTargetWidth, kTargetHeight,
                            nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  ctx_->work->picturePaintDc = target_;
  // White differs from the fixture's green, so the check after the call shows that the caller's
  // background survives the placement.
  ctx_->work->pictureBackground = kWhite;
  // 7413 carries 0x10: its centre goes to the middle of the width, its top stays at 0.
  ASSERT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, window_, nullptr, kCentredX,
                           kPgDrawOverTarget, 1),
            1);
  EXPECT_EQ(At(18, 0), kBlue);   // key
  EXPECT_EQ(At(19, 0), kRed);
  EXPECT_EQ(At(18, 1), kRed);
  EXPECT_EQ(At(21, 1), kRed);
  EXPECT_EQ(At(17, 1), kBlue);
  EXPECT_EQ(At(22, 1), kBlue);
  EXPECT_EQ(ctx_->work->pictureBackground, kWhite);

  // Without a window a picture is centred both ways in the rectangle.
  FillTarget(kBlue);
  // The middle of the rectangle is (10, 10), and half the picture is 2 by 1, so its top-left pixel
  // lands on (8, 9).
  RECT rect{0, 0, 20, 20};
  ASSERT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, kKey8, kPgDrawOverTarget, 1),
            1);
  EXPECT_EQ(At(9, 9), kRed);
  EXPECT_EQ(At(8, 10), kRed);
  EXPECT_EQ(At(8, 9), kBlue);
  EXPECT_EQ(At(7, 10), kBlue);
}

// A canvas picture starts at the rectangle's top-left corner instead of being centred, and its
// size is recorded in the context. The adjustment applies to its palette: brightness 100 turns
// grey 100 into 158, as in the table above.
TEST_F(PgPictureTest, CanvasPictureIsDrawnAtItsOwnSizeWithAdjustedColours) {
  ctx_->work->picturePaintDc = target_;
  RECT rect{0, 0, 20, 20};
  ctx_->work->pictureAdjust[0] = 100;
  ASSERT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, kCanvas, 0, 1), 1);
  EXPECT_EQ(ctx_->work->pictureCanvas, 1);
  EXPECT_EQ(ctx_->work->pictureCanvasWidth, 3);
  EXPECT_EQ(ctx_->work->pictureCanvasHeight, 2);
  EXPECT_EQ(At(0, 0), RGB(158, 158, 158));   // grey 100 under brightness 100
  EXPECT_EQ(At(2, 1), RGB(158, 158, 158));
  EXPECT_EQ(At(3, 0), kBlue);                 // beyond the canvas
  // Placement outside a batch leaves the canvas flag set, so the test clears it itself;
  // PgEndPictureBatch does that for a batch.
  ctx_->work->pictureCanvas = 0;
}

TEST_F(PgPictureTest, AdjustedDrawingIsOneShotAndKeepsTheKeyTransparent) {
  ctx_->work->picturePaintDc = target_;
  ctx_->work->pictureAdjust[0] = 100;
  // This word requests adjusted drawing for one picture, and the call resets it to 0.
  // kPgDrawCanvas makes 6101 a canvas although the bitmap table does not, so its pixels start at
  // (0, 0).
  ctx_->work->pictureAdjust[6] = 1;
  RECT rect{0, 0, 20, 20};
  ASSERT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, kKey8, kPgDrawCanvas, 1), 1);
  EXPECT_EQ(ctx_->work->pictureAdjust[6], 0);
  EXPECT_EQ(ctx_->work->pictureCanvas, 1);
  EXPECT_EQ(At(0, 0), kBlue);     // the key, cut out after the colours were adjusted
  EXPECT_EQ(At(3, 0), kBlue);
  EXPECT_EQ(At(2, 0), kWhite);    // white stays white under any brightness
  EXPECT_NE(At(1, 0), kRed);      // red is adjusted
  EXPECT_NE(At(1, 0), kBlue);
  EXPECT_EQ(At(4, 0), kBlue);     // beyond the picture
  ctx_->work->pictureCanvas = 0;
}

// Between begin and end the pictures gather in pictureBatchDc, and the target changes only when
// the end call gets an area to copy. The key pixel at (10, 10) is still blue afterwards, so the
// batch has to carry the target's old contents along with the pictures.
TEST_F(PgPictureTest, BatchReachesTheScreenOnlyAtItsEnd) {
  ctx_->work->picturePaintDc = target_;
  PgBeginPictureBatch(ctx_);
  RECT all{0, 0, kTargetWidth, kTargetHeight};
  PgDrawBitmapElement(ctx_, nullptr, nullptr, target_, &all, 10, 10, kKey8, kPgDrawOverTarget,
                      1);
  PgDrawBitmapElement(ctx_, nullptr, nullptr, target_, &all, 20, 10, kKey4, kPgDrawOverTarget,
                      1);
  EXPECT_EQ(At(11, 10), kBlue);
  ASSERT_NE(ctx_->work->pictureBatchDc, nullptr);
  PgEndPictureBatch(ctx_, nullptr, nullptr);   // neither window nor rectangle: stays open
  EXPECT_EQ(ctx_->work->pictureBatchOpen, 1);
  PgEndPictureBatch(ctx_, nullptr, &all);
  EXPECT_EQ(At(11, 10), kRed);
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(20, 10), kRed);
  EXPECT_EQ(ctx_->work->pictureBatchOpen, 0);
  EXPECT_EQ(ctx_->work->pictureBatchDc, nullptr);
  EXPECT_EQ(ctx_->work->pictureOldBitmap, nullptr);
}

// The canvas is 3 x 2 and the screen rectangle 30 x 20, so each picture pixel becomes a 10 x 10
// block: (15, 5) falls in (1, 0) and (5, 15) in (0, 1).
TEST_F(PgPictureTest, CanvasBatchIsStretchedToTheRectangle) {
  ctx_->work->picturePaintDc = target_;
  PgBeginPictureBatch(ctx_);
  RECT rect{0, 0, 20, 20};
  ASSERT_EQ(PgPlacePicture(ctx_, nullptr, nullptr, nullptr, &rect, kCanvas, 0, 1), 1);
  EXPECT_EQ(At(1, 0), kBlue);
  RECT screen{0, 0, 30, 20};
  PgEndPictureBatch(ctx_, nullptr, &screen);
  EXPECT_EQ(At(15, 5), kRed);     // (1, 0) of the picture, ten times larger
  EXPECT_EQ(At(5, 15), kGrey100);
  EXPECT_EQ(ctx_->work->pictureCanvas, 0);
}

TEST_F(PgPictureTest, HandedOverBitmapIsTakenOnceAndCentred) {
  ctx_->work->picturePaintDc = target_;
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP handed = CreateCompatibleBitmap(display, 2, 2);
  DeleteDC(display);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(handed));
  PatBlt(dc, 0, 0, 2, 2, WHITENESS);
  // A bitmap can be selected into one DC at a time, so it must leave this one before the composer
  // can select it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ctx_->work->pictureHandedBitmap = handed;
  RECT rect{0, 0, 20, 20};
  // Id 0 names no resource, so the picture comes from pictureHandedBitmap. The anchor of (0, 0)
  // does not place it: the 2 x 2 bitmap is centred in the 20 x 20 rectangle and covers (9, 9) to
  // (10, 10).
  PgDrawBitmapElement(ctx_, nullptr, nullptr, target_, &rect, 0, 0, 0, kPgDrawOpaque, 1);
  EXPECT_EQ(ctx_->work->pictureHandedBitmap, nullptr);
  EXPECT_EQ(At(9, 9), kWhite);
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(8, 9), kBlue);
}

// ---- The theme's tab pane under transparent pixels ----

std::atomic<int> g_themeActive{1};
// The fakes are plain functions called through a PgThemeApi table and have no test object to
// reach, so they take their settings and report their calls through these globals.
std::atomic<int> g_themeCloses{0};
std::atomic<int> g_themePart{0};

// The handle is an arbitrary non-null marker that the other fakes ignore. A class other than Tab
// gets null, so asking for the wrong class leaves the pane colour missing.
HANDLE FakeOpenTheme(HWND, const WCHAR* class_list) {
  return class_list && std::u16string(class_list) == u"Tab" ? reinterpret_cast<HANDLE>(0x7E)
                                                            : nullptr;
}
LONG FakeCloseTheme(HANDLE) {
  ++g_themeCloses;
  return 0;
}
LONG FakeDrawTheme(HANDLE, HDC dc, int part, int, const RECT* rect, const RECT* clip) {
  g_themePart = part;
  // Painting is limited to the clip rectangle when there is one. If the two rectangles do not
  // meet, IntersectRect empties the area and FillRect paints nothing.
  RECT area = *rect;
  if (clip) IntersectRect(&area, rect, clip);
  HBRUSH brush = CreateSolidBrush(kThemePane);
  FillRect(dc, &area, brush);
  DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
  return 0;
}
BOOL FakeThemeActive() { return g_themeActive.load(); }

TEST_F(PgPictureTest, ThemedPaneOnlyWhenEveryConditionHolds) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HWND page_window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 80, nullptr,
                                     nullptr, nullptr, nullptr);
  // Stored before the assertion so that TearDown destroys the page window even if the control
  // window could not be made. The control is its child and goes with it.
  window_ = page_window;
  HWND control_window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 5, 5, kTargetWidth,
                                        kTargetHeight, page_window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(page_window && control_window);
  PageDesc page{};
  page.window = page_window;
  ControlDesc control{};
  control.window = control_window;
  const PgThemeApi fake{&FakeOpenTheme, &FakeCloseTheme, &FakeDrawTheme, &FakeThemeActive};

  // The first two rows meet the conditions, and each later row breaks one of them. Its key pixel
  // must then show the plain background colour instead of the pane.
  struct Case {
    const char* name;
    bool library;
    int active;
    int comctl;
    uint32_t modal;
    int no_theme;
    COLORREF background;
    COLORREF want;   // at the key pixel
  } cases[] = {
      {"themed", true, 1, 600, 0, 0, face, kThemePane},
      {"newer common controls", true, 1, 601, 0, 0, face, kThemePane},
      {"library absent", false, 1, 600, 0, 0, face, face},
      {"theme inactive", true, 0, 600, 0, 0, face, face},
      {"common controls below 6.00", true, 1, 599, 0, 0, face, face},
      {"page shown as a sub-dialog", true, 1, 600, 1, 0, face, face},
      {"caller asks for no theme", true, 1, 600, 0, 1, face, face},
      {"background not the button face", true, 1, 600, 0, 0, kGreen, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgTestReplaceThemeApi(c.library ? &fake : nullptr);
    PgTestReplaceComctlVersion(c.comctl);
    g_themeActive = c.active;
    // Cleared for each row, so a part number left by an earlier themed row cannot satisfy the
    // check.
    g_themePart = 0;
    page.modal = c.modal;
    ctx_->work->pictureBackground = c.background;
    FillTarget(kBlue);
    Draw(kKey8, 0, &page, &control, c.no_theme);
    EXPECT_EQ(At(10, 10), c.want);
    EXPECT_EQ(At(11, 10), kRed);
    if (c.want == kThemePane) {
      EXPECT_EQ(g_themePart.load(), 9);
    }
  }
  // Every theme opened was closed again.
  g_themeCloses = 0;
  PgTestReplaceThemeApi(&fake);
  PgTestReplaceComctlVersion(600);
  g_themeActive = 1;
  ctx_->work->pictureBackground = face;
  Draw(kKey8, 0, &page, &control, 0);
  EXPECT_EQ(g_themeCloses.load(), 1);
}

// The number is the major version times 100 plus the minor, so 5.81 reads 581 and the themed pane
// needs at least 600. Passing -1 removes the replacement.
TEST_F(PgPictureTest, ComctlVersionIsZeroWithoutTheLibrary) {
  PgTestReplaceComctlVersion(-1);
  EXPECT_EQ(PgGetComctlVersion(), 0);
  PgTestReplaceComctlVersion(581);
  EXPECT_EQ(PgGetComctlVersion(), 581);
}

// ---- The pictures of a feature ----

constexpr int16_t kOrientationUi = 467;
constexpr uint32_t kPortrait = 2026;

// The recorder copies what it needs, the rectangle included, because the event record belongs to
// the caller and may be gone once the handler returns.
struct SeenEvent {
  uint32_t code;
  uint64_t picture;
  RECT rect;
  int32_t words0;     // the brightness word while the event was raised
};
std::vector<SeenEvent>* g_seen = nullptr;
// The recorder answers with this value. 0xFFFF leaves the brightness alone, while 10 is added to
// the neutral word.
uint64_t g_pictureAnswer = 0xFFFF;
DriverContext* g_eventCtx = nullptr;

// A null g_seen switches recording off. The brightness word is read on entry, before the answer is
// written, so a placed event shows the state before its own answer takes effect.
int RecordPictureEvent(DriverContext*, uint32_t code, void* record, void*) {
  if (!g_seen) return 0;
  SeenEvent seen{code, 0, {}, g_eventCtx ? g_eventCtx->work->pictureAdjust[0] : 0};
  if (code == kUcfEvPicturePlaced) {
    auto* placed = static_cast<UcfPicturePlacedRecord*>(record);
    seen.picture = placed->pictureId;
    placed->answer = g_pictureAnswer;
  } else if (code == kUcfEvFeaturePictureDrawn) {
    seen.rect = *static_cast<UcfFeaturePictureRecord*>(record)->rect;
  } else {
    return 0;
  }
  g_seen->push_back(seen);
  return 0;
}

TEST_F(PgPictureTest, FeaturePictureDrawsTheShownOptionAndRaisesItsEvents) {
  const UcfModule modules[] = {{0, nullptr, nullptr, nullptr, &RecordPictureEvent}};
  // The modules already set up in the context are ended first, so that the recorder is the only
  // module in the list installed next.
  UiTermUcfModules(ctx_);
  UiInitUcfModulesFrom(ctx_, modules, 1);
  std::vector<SeenEvent> seen;
  g_seen = &seen;
  g_eventCtx = ctx_;
  ControlDesc control{};
  control.uiNumber = kOrientationUi;
  control.feature = MdlGetFeatureByItem(ctx_, static_cast<uint32_t>(kOrientationUi));
  ASSERT_NE(control.feature, nullptr);
  RECT rect{5, 5, 25, 20};

  // A module answering 10 sets the brightness word to 60 for the picture.
  g_pictureAnswer = 10;
  PgDrawFeaturePicture(ctx_, nullptr, &control, target_, &rect);
  // Recording stops before the assertions: a failed ASSERT returns at once, and g_seen would then
  // point to a destroyed local vector.
  g_seen = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, kUcfEvPicturePlaced);
  EXPECT_EQ(seen[0].picture, kPortrait);   // the shown option only
  EXPECT_EQ(seen[1].code, kUcfEvFeaturePictureDrawn);   // control id 0
  // The drawn event still sees the answered brightness, so the words may be set back to neutral
  // only after it has been raised.
  EXPECT_EQ(seen[1].words0, 60);
  // The event reports the rectangle relative to its own corner: (5, 5, 25, 20) becomes (0, 0, 20,
  // 15).
  EXPECT_EQ(seen[1].rect.left, 0);
  EXPECT_EQ(seen[1].rect.right, 20);
  EXPECT_EQ(seen[1].rect.bottom, 15);
  // Everything one-shot is back: neutral words, no paint DC, no batch, the background kept.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ctx_->work->pictureAdjust[i], kPgAdjustNeutral);
  EXPECT_EQ(ctx_->work->pictureAdjust[6], 0);
  EXPECT_EQ(ctx_->work->picturePaintDc, nullptr);
  EXPECT_EQ(ctx_->work->pictureBatchOpen, 0);
  EXPECT_EQ(ctx_->work->pictureBatchDc, nullptr);
  EXPECT_EQ(ctx_->work->pictureBackground, kGreen);

  // A control with an id of its own raises no event 29; without a feature nothing at all.
  seen.clear();
  g_seen = &seen;
  g_pictureAnswer = 0xFFFF;
  control.controlId = 1234;
  PgDrawFeaturePicture(ctx_, nullptr, &control, target_, &rect);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, kUcfEvPicturePlaced);
  // This is the word before the picture's own answer, so it shows that the 60 of the first drawing
  // did not carry over.
  EXPECT_EQ(seen[0].words0, kPgAdjustNeutral);
  seen.clear();
  control.feature = nullptr;
  PgDrawFeaturePicture(ctx_, nullptr, &control, target_, &rect);
  EXPECT_TRUE(seen.empty());
  g_seen = nullptr;
  g_eventCtx = nullptr;
  // The recorder is taken out while the local modules array still exists.
  UiTermUcfModules(ctx_);
}

}  // namespace
