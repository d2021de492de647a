// The stamp (watermark) and copy-protect previews, drawn over the page thumbnail that the
// picture composer has just put into its batch DC. Each call makes and frees its own DCs,
// bitmaps, fonts, pens and brushes; it leaves nothing behind but the pixels of the thumbnail.
// The thumbnail stands for the paper with its short side 50 pixels long.
#include "ui64/pages/pg_stamp_preview.h"

#include <algorithm>
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/pages/pg_picture_internal.h"
#include "vxp/font.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

// Sine times 100, rounded, with one entry for each whole degree: index 30 holds 50. The table has
// no bounds check of its own, so an angle has to go through PgNormalizeAngle before it is used as
// an index.
const int16_t kPgSine100[kPgAngleSteps] = {
       0,    2,    3,    5,    7,    9,   10,   12,   14,   16,   17,   19,   21,   22,   24,
      26,   28,   29,   31,   33,   34,   36,   37,   39,   41,   42,   44,   45,   47,   48,
      50,   52,   53,   54,   56,   57,   59,   60,   62,   63,   64,   66,   67,   68,   69,
      71,   72,   73,   74,   75,   77,   78,   79,   80,   81,   82,   83,   84,   85,   86,
      87,   87,   88,   89,   90,   91,   91,   92,   93,   93,   94,   95,   95,   96,   96,
      97,   97,   97,   98,   98,   98,   99,   99,   99,   99,  100,  100,  100,  100,  100,
     100,  100,  100,  100,  100,  100,   99,   99,   99,   99,   98,   98,   98,   97,   97,
      97,   96,   96,   95,   95,   94,   93,   93,   92,   91,   91,   90,   89,   88,   87,
      87,   86,   85,   84,   83,   82,   81,   80,   79,   78,   77,   75,   74,   73,   72,
      71,   69,   68,   67,   66,   64,   63,   62,   60,   59,   57,   56,   54,   53,   52,
      50,   48,   47,   45,   44,   42,   41,   39,   37,   36,   34,   33,   31,   29,   28,
      26,   24,   22,   21,   19,   17,   16,   14,   12,   10,    9,    7,    5,    3,    2,
       0,   -2,   -3,   -5,   -7,   -9,  -10,  -12,  -14,  -16,  -17,  -19,  -21,  -22,  -24,
     -26,  -28,  -29,  -31,  -33,  -34,  -36,  -37,  -39,  -41,  -42,  -44,  -45,  -47,  -48,
     -50,  -52,  -53,  -54,  -56,  -57,  -59,  -60,  -62,  -63,  -64,  -66,  -67,  -68,  -69,
     -71,  -72,  -73,  -74,  -75,  -77,  -78,  -79,  -80,  -81,  -82,  -83,  -84,  -85,  -86,
     -87,  -87,  -88,  -89,  -90,  -91,  -91,  -92,  -93,  -93,  -94,  -95,  -95,  -96,  -96,
     -97,  -97,  -97,  -98,  -98,  -98,  -99,  -99,  -99,  -99, -100, -100, -100, -100, -100,
    -100, -100, -100, -100, -100, -100,  -99,  -99,  -99,  -99,  -98,  -98,  -98,  -97,  -97,
     -97,  -96,  -96,  -95,  -95,  -94,  -93,  -93,  -92,  -91,  -91,  -90,  -89,  -88,  -87,
     -87,  -86,  -85,  -84,  -83,  -82,  -81,  -80,  -79,  -78,  -77,  -75,  -74,  -73,  -72,
     -71,  -69,  -68,  -67,  -66,  -64,  -63,  -62,  -60,  -59,  -57,  -56,  -54,  -53,  -52,
     -50,  -48,  -47,  -45,  -44,  -42,  -41,  -39,  -37,  -36,  -34,  -33,  -31,  -29,  -28,
     -26,  -24,  -22,  -21,  -19,  -17,  -16,  -14,  -12,  -10,   -9,   -7,   -5,   -3,   -2,
};
// The same curve a quarter turn ahead: entry a equals the sine entry (a + 90) % 360, so a change
// to one table has to be carried into the other or turned boxes lose their shape.
const int16_t kPgCosine100[kPgAngleSteps] = {
     100,  100,  100,  100,  100,  100,   99,   99,   99,   99,   98,   98,   98,   97,   97,
      97,   96,   96,   95,   95,   94,   93,   93,   92,   91,   91,   90,   89,   88,   87,
      87,   86,   85,   84,   83,   82,   81,   80,   79,   78,   77,   75,   74,   73,   72,
      71,   69,   68,   67,   66,   64,   63,   62,   60,   59,   57,   56,   54,   53,   52,
      50,   48,   47,   45,   44,   42,   41,   39,   37,   36,   34,   33,   31,   29,   28,
      26,   24,   22,   21,   19,   17,   16,   14,   12,   10,    9,    7,    5,    3,    2,
       0,   -2,   -3,   -5,   -7,   -9,  -10,  -12,  -14,  -16,  -17,  -19,  -21,  -22,  -24,
     -26,  -28,  -29,  -31,  -33,  -34,  -36,  -37,  -39,  -41,  -42,  -44,  -45,  -47,  -48,
     -50,  -52,  -53,  -54,  -56,  -57,  -59,  -60,  -62,  -63,  -64,  -66,  -67,  -68,  -69,
     -71,  -72,  -73,  -74,  -75,  -77,  -78,  -79,  -80,  -81,  -82,  -83,  -84,  -85,  -86,
     -87,  -87,  -88,  -89,  -90,  -91,  -91,  -92,  -93,  -93,  -94,  -95,  -95,  -96,  -96,
     -97,  -97,  -97,  -98,  -98,  -98,  -99,  -99,  -99,  -99, -100, -100, -100, -100, -100,
    -100, -100, -100, -100, -100, -100,  -99,  -99,  -99,  -99,  -98,  -98,  -98,  -97,  -97,
     -97,  -96,  -96,  -95,  -95,  -94,  -93,  -93,  -92,  -91,  -91,  -90,  -89,  -88,  -87,
     -87,  -86,  -85,  -84,  -83,  -82,  -81,  -80,  -79,  -78,  -77,  -75,  -74,  -73,  -72,
     -71,  -69,  -68,  -67,  -66,  -64,  -63,  -62,  -60,  -59,  -57,  -56,  -54,  -53,  -52,
     -50,  -48,  -47,  -45,  -44,  -42,  -41,  -39,  -37,  -36,  -34,  -33,  -31,  -29,  -28,
     -26,  -24,  -22,  -21,  -19,  -17,  -16,  -14,  -12,  -10,   -9,   -7,   -5,   -3,   -2,
       0,    2,    3,    5,    7,    9,   10,   12,   14,   16,   17,   19,   21,   22,   24,
      26,   28,   29,   31,   33,   34,   36,   37,   39,   41,   42,   44,   45,   47,   48,
      50,   52,   53,   54,   56,   57,   59,   60,   62,   63,   64,   66,   67,   68,   69,
      71,   72,   73,   74,   75,   77,   78,   79,   80,   81,   82,   83,   84,   85,   86,
      87,   87,   88,   89,   90,   91,   91,   92,   93,   93,   94,   95,   95,   96,   96,
      97,   97,   97,   98,   98,   98,   99,   99,   99,   99,  100,  100,  100,  100,  100,
};

int PgNormalizeAngle(int64_t angle) {
  // The remainder keeps the sign of the dividend, so -30 stays -30 here and the next step lifts it
  // to 330.
  int64_t a = angle % kPgAngleSteps;
  if (a < 0) a += kPgAngleSteps;
  return static_cast<int>(a);
}

// Turns about (0, 0); with y growing downward a positive angle looks clockwise on screen. (10, 0)
// at 30 degrees uses cosine 87 and sine 50 and gives (8, 5). The products are formed in 64 bits,
// so large coordinates do not overflow before the division.
POINT PgRotatePoint(POINT point, int angle) {
  const int a = PgNormalizeAngle(angle);
  const int64_t c = kPgCosine100[a];
  const int64_t s = kPgSine100[a];
  // Integer division truncates toward zero, as the preview's rule asks.
  return POINT{static_cast<LONG>((point.x * c - point.y * s) / 100),
               static_cast<LONG>((point.x * s + point.y * c) / 100)};
}

namespace {

// Text turns counter-clockwise on screen, where y grows downward: the points turn the other way.
int BoxAngle(int64_t angle) { return PgNormalizeAngle(-static_cast<int64_t>(PgNormalizeAngle(angle))); }

// The box (tw, th) with its corner at p0 and the text origin at p0 + offset, turned about the
// origin and moved so that its smallest x and y are 0; the size is its largest x and y.
PgPreviewBox TurnAndShift(int32_t tw, int32_t th, POINT offset, int a) {
  // The corners run round the outline (upper left, lower left, lower right, upper right), so that
  // joining neighbours draws the frame. The fifth point is the text origin; it makes the same turn
  // and shift but has no part in the size.
  const POINT pts[5] = {{0, 0}, {0, th}, {tw, th}, {tw, 0}, offset};
  PgPreviewBox box{};
  POINT turned[5];
  LONG min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (int i = 0; i < 5; ++i) {
    turned[i] = PgRotatePoint(pts[i], a);
    if (i < 4) {
      min_x = i ? std::min(min_x, turned[i].x) : turned[i].x;
      min_y = i ? std::min(min_y, turned[i].y) : turned[i].y;
    }
  }
  // The shift needs a second pass because the smallest x and y are known only after all four
  // corners have turned. A 20 by 10 box with text at 90 degrees gets a = 270: its corners span x 0
  // to 10 and y -20 to 0, so 20 is added to y and the result is 10 wide and 20 high.
  for (int i = 0; i < 5; ++i) {
    turned[i].x -= min_x;
    turned[i].y -= min_y;
    if (i < 4) {
      max_x = std::max(max_x, turned[i].x);
      max_y = std::max(max_y, turned[i].y);
    }
  }
  for (int i = 0; i < 4; ++i) box.corner[i] = turned[i];
  box.origin = turned[4];
  box.width = max_x;
  box.height = max_y;
  return box;
}

}  // namespace

// The margins are 1 pixel left and right and 5 above and below, which is why the text starts at
// (1, 5) inside the box. They are added for every effect, so text without a frame takes the same
// room as framed text.
PgPreviewBox PgStampBox(int32_t text_width, int32_t text_height, int32_t effect, int64_t angle) {
  // Room for the outline and the frame around the text.
  const int32_t tw = text_width + 2;
  const int32_t th = text_height + 10;
  const int a = BoxAngle(angle);
  const POINT origin_offset{1, 5};
  if (effect != 2) return TurnAndShift(tw, th, origin_offset, a);
  // The circle: a square with the box in its middle, turned about the square's centre.
  const int32_t side = std::max(tw, th) + 12;
  // For text of 40 by 10, tw is 42, th is 20 and the side is 54; the centre is then (27, 27) and
  // the box starts at (6, 17).
  const POINT centre{side / 2, side / 2};
  const POINT p0{side / 2 - tw / 2, side / 2 - th / 2};
  const POINT pts[5] = {p0, {p0.x, p0.y + th}, {p0.x + tw, p0.y + th}, {p0.x + tw, p0.y},
                        {p0.x + origin_offset.x, p0.y + origin_offset.y}};
  PgPreviewBox box{};
  for (int i = 0; i < 5; ++i) {
    // PgRotatePoint turns about (0, 0), so each point is made relative to the centre first and
    // moved back afterwards.
    POINT p = PgRotatePoint(POINT{pts[i].x - centre.x, pts[i].y - centre.y}, a);
    p.x += centre.x;
    p.y += centre.y;
    if (i < 4) {
      box.corner[i] = p;
    } else {
      box.origin = p;
    }
  }
  // The size is that of the square and not of the turned corners, so placing and tiling a circled
  // stamp do not depend on its angle.
  box.width = side;
  box.height = side;
  return box;
}

// No margins are added here, so the text origin is the box's own first corner and ends up equal to
// corner[0] after the turn.
PgPreviewBox PgCopyProtectBox(int32_t text_width, int32_t text_height, int64_t angle) {
  return TurnAndShift(text_width, text_height, POINT{0, 0}, BoxAngle(angle));
}

// Returns the upper left corner for a box of bw by bh inside w by h. Code 0 is the centre, and a
// code without a case of its own, such as 6, falls back to the upper left. A box larger than the
// area gets negative coordinates: w = 48 and bw = 60 centre at x = -6.
POINT PgPlaceByPosition(uint32_t code, int32_t w, int32_t h, int32_t bw, int32_t bh) {
  switch (code) {
    case 0: return POINT{w / 2 - bw / 2, h / 2 - bh / 2};
    case 2: return POINT{w / 2 - bw / 2, 0};
    case 4: return POINT{w - bw, 0};
    case 8: return POINT{0, h - bh};
    case 16: return POINT{w / 2 - bw / 2, h - bh};
    case 32: return POINT{w - bw, h - bh};
    default: return POINT{0, 0};
  }
}

// The level is the paleness of the ink: 0 is the full colour and 255 is white for each code. A
// code lifts its own channels to 255 and leaves the others at the level, so code 1 at level 127
// gives (255, 127, 127). Codes without a case give a grey.
COLORREF PgPreviewColor(uint32_t code, int32_t level) {
  const int32_t l = std::clamp(level, 0, 255);
  int32_t r = l, g = l, b = l;
  switch (code) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

int32_t PgPreviewFontHeight(int32_t points, int32_t short_side_dots, int32_t resolution,
                            int32_t escapement) {
  // The short side in whole inches; below one inch or without a resolution it counts as one.
  int32_t inches = resolution > 0 ? short_side_dots / resolution : 0;
  // Also keeps the division below from dividing by zero when the short side has fewer dots than
  // one inch.
  if (inches < 1) inches = 1;
  // Points become pixels on a thumbnail whose short side is 50: 36 points on a side of 4960 dots
  // at 600 dots an inch give 8 whole inches, 25 / 8, and so a height of 3.
  int32_t height = MulDiv(points, 50, 72) / inches;
  // Turned text gets a floor of 3 pixels and level text one of 2, which also keeps 0 out of
  // lfHeight, where GDI would take it as a request for its default height.
  if (escapement != 0) {
    if (height <= 2) height = 3;
  } else if (height <= 1) {
    height = 2;
  }
  return height;
}

namespace {

constexpr uint16_t kCtlCopyProtectPrinted = 2931;  // the page as printed
constexpr uint16_t kCtlCopyProtectCopied = 2943;   // the page as copied
// Both raster operations combine only the destination with the selected brush, so PatBlt can run
// them without a source DC.
constexpr DWORD kRopDestAndPattern = 0x00A000C9u;
constexpr DWORD kRopDestOrPattern = 0x00FA0089u;
constexpr int kCopyProtectLevels = 5;
constexpr int kLinePitchUnit = 70;
// A stamp image is taken as 100 pixels an inch; its picture never grows past 16-bit
// coordinates, so that place and size arithmetic cannot overflow.
constexpr int64_t kImageDpi = 100;
constexpr int64_t kMaxPictureSide = 0x7FFF;
constexpr int kTextChars = 80;        // the stamp and pattern texts are 33 and 65 ANSI bytes
constexpr int kImagePathChars = 530;  // the image path item holds 521 ANSI bytes

// Slots of the stamp preview description.
enum StampSlot {
  // These are indexes into the array that UiGetKindExtra returns for the stamp control; each entry
  // is the id of the setting item to read. The order must match that array, and index 0 is not
  // used by the preview.
  kSlotText = 1, kSlotFont, kSlotStyle, kSlotEffect, kSlotColor, kSlotDensity, kSlotAngle,
  kSlotPoints, kSlotImage, kSlotScale, kSlotPosition, kSlotTile, kSlotOpaque,
};

// Reads the low 32 bits as a signed number, so a stored 0xFFFFFFFF becomes -1. An id of 0 or a
// missing item reads as 0, which lets the callers use an empty slot without checking it.
int64_t Value(const DriverContext* ctx, uint32_t item_id) {
  if (item_id == 0) return 0;
  SettingItem* row = nullptr;
  const uint64_t value = ItmGetValue(ctx, item_id, &row);
  return row ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))) : 0;
}

void Text(const DriverContext* ctx, uint32_t item_id, WCHAR* buffer, int capacity) {
  buffer[0] = 0;
  const SettingItem* row = item_id ? ItmFindById(ctx, item_id) : nullptr;
  // Clears the buffer again after a failed read, so whatever the read may have left there is not
  // drawn.
  if (!row || !ItmGetItemText(ctx, row, buffer, capacity)) buffer[0] = 0;
}

// Stops at the capacity, so a text that fills its buffer without a terminator is not read past its
// end.
int TextLength(const WCHAR* text, int capacity) {
  int n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

using MemoryDc = PgWorkArea;

// Without a brush the bitmap simply keeps what it holds.
void Fill(HDC dc, int width, int height, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// The working bitmap of one preview, the thumbnail's place in the composer's picture and the
// composer's DC. The working bitmap is published in the work block while the preview draws;
// the slot gets back what it held before, so no released handle is left in it.
class Thumbnail {
 public:
  // Remembers the slot before Open can change it, so the destructor restores the right handle even
  // if Open failed. The work block must exist; both previews check that first.
  explicit Thumbnail(WorkBlock* work) : work_(work), saved_(work->pictureHandedBitmap) {}
  ~Thumbnail() {
    // The slot is restored before the bitmap is freed, so there is no moment at which it names a
    // freed bitmap.
    work_->pictureHandedBitmap = saved_;
    memory_.Free();
  }
  Thumbnail(const Thumbnail&) = delete;
  Thumbnail& operator=(const Thumbnail&) = delete;

  // dy_tall / dy_wide: the upward shift of the thumbnail's corner for a portrait and a
  // landscape picture; dx the leftward shift.
  bool Open(int32_t width, int32_t height, const RECT* area, int dx, int dy_tall, int dy_wide) {
    composer_ = static_cast<HDC>(work_->pictureBatchDc);
    if (!composer_ || !area) return false;
    // The preview covers two pixels less than the given size in each direction, and the reduced
    // size is the one used for centring and drawing from here on.
    w_ = width - 2;
    h_ = height - 2;
    if (!memory_.Make(composer_, w_, h_)) return false;
    // Published only after Make has succeeded; the earlier returns leave the slot untouched.
    work_->pictureHandedBitmap = memory_.bitmap;
    const int cx = (area->left + area->right) / 2;
    const int cy = (area->top + area->bottom) / 2;
    // With an area from 10 to 110, a width of 52 and dx = 1, the centre is 60, w_ is 50 and the
    // left edge lands on 34. A square picture counts as landscape, because only w_ < h_ selects
    // dy_tall.
    at_ = POINT{cx - w_ / 2 - dx, cy - h_ / 2 - (w_ < h_ ? dy_tall : dy_wide)};
    return true;
  }
  // Valid only after Open has returned true, as is CopyOut. The copy takes the composer's pixels
  // as they are at this moment.
  void CopyIn() { BitBlt(memory_.dc, 0, 0, w_, h_, composer_, at_.x, at_.y, SRCCOPY); }
  void CopyOut(DWORD rop) { BitBlt(composer_, at_.x, at_.y, w_, h_, memory_.dc, 0, 0, rop); }
  HDC dc() const { return memory_.dc; }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  WorkBlock* work_;
  HANDLE saved_;
  HDC composer_ = nullptr;
  MemoryDc memory_;
  int w_ = 0;
  int h_ = 0;
  POINT at_{};
};

// Where text is drawn: the working DC in the wanted colour, or, when the display cannot show
// that colour, a white scratch bitmap that takes the text in black and is coloured in last.
struct TextTarget {
  HDC dc = nullptr;
  COLORREF ink = 0;
  MemoryDc scratch;

  void Open(HDC working, int w, int h, COLORREF color) {
    dc = working;
    ink = color;
    // The scratch bitmap is made only if the display would replace the colour by another one. If
    // it cannot be made, the text goes straight to the working DC in the nearest colour.
    if (GetNearestColor(working, color) == color || !scratch.Make(working, w, h)) return;
    PatBlt(scratch.dc, 0, 0, w, h, WHITENESS);
    dc = scratch.dc;
    ink = RGB(0, 0, 0);
  }
  // Puts the colour on the text drawn in the scratch bitmap: over the working bitmap's own
  // pixels when opaque, else onto its white.
  void ColorIn(HDC working, int w, int h, COLORREF color, bool opaque) {
    // No scratch DC means the text was already drawn in its colour on the working DC, so nothing
    // is left to do.
    if (!scratch.dc) return;
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old_brush = brush ? SelectObject(scratch.dc, brush) : nullptr;
    if (opaque) {
      // The scratch holds black text on white. The AND blackens the text pixels of the working
      // bitmap and keeps the rest; inverting makes the text white on black; the AND with the brush
      // turns that white into the colour; the final OR puts it into the blackened pixels. The
      // order cannot change, because each step uses the result of the one before.
      BitBlt(working, 0, 0, w, h, scratch.dc, 0, 0, SRCAND);
      PatBlt(scratch.dc, 0, 0, w, h, DSTINVERT);
      PatBlt(scratch.dc, 0, 0, w, h, kRopDestAndPattern);
      BitBlt(working, 0, 0, w, h, scratch.dc, 0, 0, SRCPAINT);
    } else {
      // The OR with the brush colours the black text and leaves white as white; the AND then
      // carries it onto the working bitmap, which the caller has filled with white.
      PatBlt(scratch.dc, 0, 0, w, h, kRopDestOrPattern);
      BitBlt(working, 0, 0, w, h, scratch.dc, 0, 0, SRCAND);
    }
    // The brush has to leave the DC before it is deleted, since GDI does not allow deleting a
    // brush that is still selected.
    if (old_brush) SelectObject(scratch.dc, old_brush);
    if (brush) DeleteObject(brush);
    scratch.Free();
    // Points back to the working DC so that the freed scratch handle is not kept.
    dc = working;
  }
};

// The ink, transparent background and a one-pixel pen of the text target; restored and freed
// on destruction.
class InkScope {
 public:
  // Members are initialised in the order of their declaration, so pen_ must stay declared before
  // old_pen_, which selects it. The pen draws the frame and the circle and strokes outlined text.
  InkScope(HDC dc, COLORREF ink)
      : dc_(dc), old_color_(SetTextColor(dc, ink)), old_mode_(SetBkMode(dc, TRANSPARENT)),
        pen_(CreatePen(PS_SOLID, 1, ink)), old_pen_(pen_ ? SelectObject(dc, pen_) : nullptr) {}
  ~InkScope() {
    SetTextColor(dc_, old_color_);
    SetBkMode(dc_, old_mode_);
    if (old_pen_) SelectObject(dc_, old_pen_);
    if (pen_) DeleteObject(pen_);
  }
  InkScope(const InkScope&) = delete;
  InkScope& operator=(const InkScope&) = delete;

 private:
  HDC dc_;
  COLORREF old_color_;
  int old_mode_;
  HPEN pen_;
  HGDIOBJ old_pen_;
};

// A font selected into a DC for the scope; freed on destruction.
class FontScope {
 public:
  // If the font cannot be created, the DC keeps the font it had and font() returns null.
  FontScope(HDC dc, const LOGFONTW& font)
      : dc_(dc), font_(CreateFontIndirectW(&font)),
        old_(font_ ? SelectObject(dc, font_) : nullptr) {}
  ~FontScope() {
    // Selecting the old font back also releases a font that was swapped in later, so font_ can be
    // deleted whichever one is current.
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
  HFONT font() const { return font_; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

struct FontRequest {
  // Points into the caller's buffer, which has to live until PreviewFont has copied the name.
  const WCHAR* face;  // empty: the dialog font's face
  int64_t style;      // 1 bold, 2 italic, 3 both
  int64_t points;
  int angle;          // 0..359
};

// The dialog font of the control's page, with the preview's face, style, angle and height.
LOGFONTW PreviewFont(const DriverContext* ctx, const ControlDesc* control,
                     const FontRequest& request) {
  LOGFONTW font{};
  // A control without a window, or a page without a font of its own, leaves the structure zeroed,
  // and GDI then chooses by its defaults.
  HWND parent = control->window ? GetParent(control->window) : nullptr;
  HFONT dialog_font =
      parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (!dialog_font || GetObjectW(dialog_font, static_cast<int>(sizeof(font)), &font) !=
                             static_cast<int>(sizeof(font))) {
    font = LOGFONTW{};
  }
  // The dialog font's character set and family would otherwise weigh against the requested face
  // when GDI matches the font.
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = 0;
  if (request.face && request.face[0]) {
    // At most 31 characters are taken, which leaves room for the terminator that also cuts off the
    // rest of a longer dialog face name.
    const int n = TextLength(request.face, LF_FACESIZE - 1);
    std::copy(request.face, request.face + n, font.lfFaceName);
    font.lfFaceName[n] = 0;
  }
  // GDI counts escapement in tenths of a degree: 45 becomes 450.
  font.lfEscapement = request.angle * 10;
  const int64_t width = Value(ctx, kItmId_vdmDstPaperWidthDot);
  const int64_t length = Value(ctx, kItmId_vdmDstPaperLengthDot);
  // The smaller paper dimension is the short side in either orientation. If a dimension or the
  // resolution is missing it reads as 0, and the height is worked out for one inch. The positive
  // result asks GDI for a cell height.
  font.lfHeight = PgPreviewFontHeight(
      static_cast<int32_t>(std::clamp<int64_t>(request.points, 0, 0xFFFF)),
      static_cast<int32_t>(std::min(width, length)),
      static_cast<int32_t>(Value(ctx, kItmId_vdmDstResolutionW)), font.lfEscapement);
  if (request.style == 1 || request.style == 3) font.lfWeight = FW_BOLD;
  if (request.style == 2 || request.style == 3) font.lfItalic = 1;
  return font;
}

// The extent of the text in the selected font, widened to the ink of its characters where
// a first character reaches left of its cell or a last one right of it.
SIZE MeasureText(HDC dc, const WCHAR* text, int count) {
  SIZE size{};
  // A zero size stands for empty text or a failed measurement; the callers then draw nothing.
  if (count <= 0 || !GetTextExtentPoint32W(dc, text, count, &size)) return SIZE{};
  int64_t ink = 0;
  for (int i = 0; i < count; ++i) {
    ABC abc{};
    // This call works for TrueType fonts only; with another font the plain extent is the answer.
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return size;
    int64_t a = abc.abcA, c = abc.abcC;
    // A negative bearing at an outer edge means ink outside the cell, so it is added rather than
    // subtracted. Inner characters keep their sign, because there the overlap saves room. With
    // (-2, 10, 1) and (1, 9, -3) the ink is 13 + 13 = 26, while the plain widths add up to 16. For
    // a single character only the left side is treated this way.
    if (i == 0 && a < 0) a = -a;
    if (count > 1 && i == count - 1 && c < 0) c = -c;
    ink += a + static_cast<int64_t>(abc.abcB) + c;
  }
  if (ink > size.cx) size.cx = static_cast<LONG>(std::min<int64_t>(ink, 0x7FFFFFFF));
  return size;
}

// ---- Stamp ----

struct StampText {
  const WCHAR* text;
  int count;
  int64_t effect;
  PgPreviewBox box;
};

// Takes x and y as the upper left corner of the turned box. The text starts at the box's origin
// point, about which the font's escapement turns it, so the angle of the font and of the box must
// agree.
void DrawStampPicture(HDC dc, const StampText& s, int x, int y) {
  TextOutW(dc, x + s.box.origin.x, y + s.box.origin.y, s.text, s.count);
  if (s.effect == 1) {
    MoveToEx(dc, x + s.box.corner[0].x, y + s.box.corner[0].y, nullptr);
    // The modulo brings the fourth line back to corner 0 and closes the frame.
    for (int i = 1; i <= 4; ++i) {
      const POINT& p = s.box.corner[i % 4];
      LineTo(dc, x + p.x, y + p.y);
    }
  } else if (s.effect == 2) {
    const int right = x + s.box.width;
    const int middle = y + s.box.height / 2;
    // Equal start and end points make Arc draw the whole ellipse, and the box is square for this
    // effect, so the result is a circle.
    Arc(dc, x, y, right, y + s.box.height, right, middle, right, middle);
  }
}

void DrawTextStamp(DriverContext* ctx, const ControlDesc* control, const uint16_t* slots,
                   Thumbnail& thumb, bool opaque) {
  const int w = thumb.w(), h = thumb.h();
  const int64_t density = Value(ctx, slots[kSlotDensity]);
  // Density 100 gives level 0, the full colour, and density 40 gives 153. The clamp only keeps the
  // cast within 32 bits; a density above 100 makes the level negative, and PgPreviewColor brings
  // that to 0.
  const int32_t level =
      MulDiv(255, static_cast<int32_t>(std::clamp<int64_t>(100 - density, -0xFFFF, 0xFFFF)), 100);
  const COLORREF color = PgPreviewColor(static_cast<uint32_t>(Value(ctx, slots[kSlotColor])), level);
  TextTarget target;
  target.Open(thumb.dc(), w, h, color);
  {
    // This block ends before ColorIn runs, because ColorIn may free the very DC on which the ink
    // and font scopes still have to restore their old objects.
    InkScope ink(target.dc, target.ink);
    WCHAR face[LF_FACESIZE];
    Text(ctx, slots[kSlotFont], face, LF_FACESIZE);
    const int angle = PgNormalizeAngle(Value(ctx, slots[kSlotAngle]));
    const FontRequest request{face, Value(ctx, slots[kSlotStyle]), Value(ctx, slots[kSlotPoints]),
                              angle};
    FontScope font(target.dc, PreviewFont(ctx, control, request));
    const int64_t effect = Value(ctx, slots[kSlotEffect]);
    const bool outline = effect == 3;
    // Text drawn between BeginPath and EndPath is collected as glyph outlines instead of being
    // painted. The transparent background set by the ink scope keeps the character cells out of
    // the path.
    if (outline) BeginPath(target.dc);
    WCHAR text[kTextChars];
    Text(ctx, slots[kSlotText], text, kTextChars);
    const int count = TextLength(text, kTextChars);
    const SIZE extent = MeasureText(target.dc, text, count);
    if (extent.cx > 0 && extent.cy > 0) {
      const StampText stamp{text, count, effect,
                            PgStampBox(extent.cx, extent.cy, static_cast<int32_t>(effect), angle)};
      if (Value(ctx, slots[kSlotTile]) == 1) {
        // One pixel separates neighbouring stamps, and the + 1 also keeps the loops advancing if a
        // box side is 0. A box 20 high gives rows at 0, 21, 42 and so on.
        for (int y = 0; y < h; y += stamp.box.height + 1) {
          for (int x = 0; x < w; x += stamp.box.width + 1) DrawStampPicture(target.dc, stamp, x, y);
        }
      } else {
        const POINT at =
            PgPlaceByPosition(static_cast<uint32_t>(Value(ctx, slots[kSlotPosition])), w, h,
                              stamp.box.width, stamp.box.height);
        DrawStampPicture(target.dc, stamp, at.x, at.y);
      }
    }
    if (outline) {
      // Runs for empty text too, since a path bracket that was opened has to be closed; StrokePath
      // needs the closed path and uses the ink pen.
      EndPath(target.dc);
      StrokePath(target.dc);
    }
  }
  target.ColorIn(thumb.dc(), w, h, color, opaque);
}

int32_t ImageSide(int32_t pixels, int64_t scale, int64_t resolution, int64_t short_side) {
  if (pixels <= 0) return 0;
  // Without a known short side there is no thumbnail scale: the image is left out.
  if (short_side <= 0) return 0;
  // Device-mode values are not trusted: bounded, the products below stay far inside int64.
  constexpr int64_t kMaxFactor = 100000;
  scale = std::clamp<int64_t>(scale, 0, kMaxFactor);
  resolution = std::clamp<int64_t>(resolution, 0, kMaxFactor);
  // A 200 pixel side at scale 50 and resolution 600 gives 100 * 6 = 600 dots, and on a short side
  // of 4960 that is 600 * 50 / 4960 = 6 pixels. The resolution is divided as a whole number, so
  // 250 counts as 2.
  int64_t side = (static_cast<int64_t>(pixels) * scale / 100) * (resolution / kImageDpi);
  side = side * 50 / short_side;
  // The lower bound of 1 keeps a tiny image visible and keeps the tiling loops moving, because
  // they step by this value.
  return static_cast<int32_t>(std::clamp<int64_t>(side, 1, kMaxPictureSide));
}

void DrawImageStamp(DriverContext* ctx, const uint16_t* slots, Thumbnail& thumb) {
  WCHAR path[kImagePathChars];
  Text(ctx, slots[kSlotImage], path, kImagePathChars);
  if (!path[0]) return;
  int32_t iw = 0, ih = 0;
  // The bitmap belongs to this function from here on, and each way out below has to reach its
  // DeleteObject.
  HBITMAP image = PgLoadDibFile(path, &iw, &ih);
  if (!image) return;
  HDC image_dc = CreateCompatibleDC(thumb.dc());
  HBITMAP old = image_dc ? SelectObject(image_dc, image) : nullptr;
  const int64_t scale = Value(ctx, slots[kSlotScale]);
  const int64_t resolution = Value(ctx, kItmId_vdmDstResolutionW);
  const int64_t short_side =
      std::min(Value(ctx, kItmId_vdmDstPaperWidthDot), Value(ctx, kItmId_vdmDstPaperLengthDot));
  const int32_t bw = ImageSide(iw, scale, resolution, short_side);
  const int32_t bh = ImageSide(ih, scale, resolution, short_side);
  const int w = thumb.w(), h = thumb.h();
  if (image_dc && bw > 0 && bh > 0) {
    if (Value(ctx, slots[kSlotTile]) == 1) {
      // The image is stretched once into a tile of the final size and then only copied, rather
      // than being stretched again for each place. If the tile cannot be made, no image is drawn.
      MemoryDc tile;
      if (tile.Make(thumb.dc(), bw, bh)) {
        StretchBlt(tile.dc, 0, 0, bw, bh, image_dc, 0, 0, iw, ih, SRCCOPY);
        for (int y = 0; y < h; y += bh) {
          for (int x = 0; x < w; x += bw) BitBlt(thumb.dc(), x, y, bw, bh, tile.dc, 0, 0, SRCCOPY);
        }
      }
    } else {
      const POINT at = PgPlaceByPosition(static_cast<uint32_t>(Value(ctx, slots[kSlotPosition])),
                                         w, h, bw, bh);
      StretchBlt(thumb.dc(), at.x, at.y, bw, bh, image_dc, 0, 0, iw, ih, SRCCOPY);
    }
  }
  // The image has to leave its DC before it can be deleted.
  if (old) SelectObject(image_dc, old);
  if (image_dc) DeleteDC(image_dc);
  DeleteObject(image);
}

// ---- Copy protect ----

struct PatternFonts {
  // Both fonts are only borrowed: DrawPatternText keeps and frees them.
  HFONT normal;
  HFONT reversed;  // null without reverse
  PgPreviewBox box;
  PgPreviewBox reversed_box;
};

// Expects the normal font to be selected and leaves it selected. Odd rows run from the left edge;
// with a reversed font, even rows run from the right edge with the text turned by half a circle.
void DrawPatternRows(HDC dc, const WCHAR* text, int count, const PatternFonts& f, int w, int h,
                     int64_t gap) {
  // A negative gap could bring the step to 0 or below and the loop would not end, hence the
  // minimum of 1. Reversed rows use the same step, taken from the normal box.
  const int step = static_cast<int>(std::max<int64_t>(1, f.box.height + gap));
  int row = 1;
  for (int y = 0; y < h; y += step, ++row) {
    if (f.reversed && row % 2 == 0) {
      SelectObject(dc, f.reversed);
      // Turned by 180 degrees, level text runs left from its origin, which is the lower right
      // corner of its box. With an extent of 30 by 10 the first text starts at (w, y + 10) and
      // fills the row back towards the left.
      for (int x = w; x > 0; x -= f.reversed_box.width + 1) {
        // The x offset is the normal box's, the y offset the reversed one's.
        TextOutW(dc, x - f.box.origin.x, y + f.reversed_box.origin.y, text, count);
      }
      SelectObject(dc, f.normal);
    } else {
      for (int x = 0; x < w; x += f.box.width + 1) {
        TextOutW(dc, x + f.box.origin.x, y + f.box.origin.y, text, count);
      }
    }
  }
}

void DrawPatternText(DriverContext* ctx, const ControlDesc* control, Thumbnail& thumb,
                     COLORREF color) {
  const int w = thumb.w(), h = thumb.h();
  TextTarget target;
  target.Open(thumb.dc(), w, h, color);
  {
    InkScope ink(target.dc, target.ink);
    WCHAR face[LF_FACESIZE];
    Text(ctx, kItmId_vdmCopyProtectFontName, face, LF_FACESIZE);
    const int angle = PgNormalizeAngle(Value(ctx, kItmId_vdmCopyProtectAngle));
    const FontRequest request{face, Value(ctx, kItmId_vdmCopyProtectFontStyle),
                              Value(ctx, kItmId_vdmCopyProtectFontPoint), angle};
    const LOGFONTW normal = PreviewFont(ctx, control, request);
    FontScope font(target.dc, normal);
    const bool outline = Value(ctx, kItmId_vdmCopyProtectFuncSelectOutline) != 0;
    if (outline) BeginPath(target.dc);
    WCHAR text[kTextChars];
    Text(ctx, kItmId_vdmCopyProtectChar, text, kTextChars);
    const int count = TextLength(text, kTextChars);
    const SIZE extent = MeasureText(target.dc, text, count);
    // The font itself is required here, because it is selected again after the reversed one has
    // been used.
    if (extent.cx > 0 && extent.cy > 0 && font.font()) {
      PatternFonts fonts{font.font(), nullptr, PgCopyProtectBox(extent.cx, extent.cy, angle), {}};
      HFONT reversed = nullptr;
      if (Value(ctx, kItmId_vdmCopyProtectFuncSelectReverse) == 1) {
        LOGFONTW turned = normal;
        // Adds half a turn and stays within 0 to 3599 tenths: 450 becomes 2250 and 2700 becomes
        // 900.
        turned.lfEscapement += turned.lfEscapement < 1800 ? 1800 : -1800;
        reversed = CreateFontIndirectW(&turned);
        if (reversed) {
          SelectObject(target.dc, reversed);
          // MeasureText works on the selected font, so the reversed one is selected for this call
          // and the normal one put back at once, as DrawPatternRows expects. If the reversed font
          // could not be created, all rows are drawn the normal way.
          const SIZE back = MeasureText(target.dc, text, count);
          SelectObject(target.dc, font.font());
          fonts.reversed = reversed;
          fonts.reversed_box = PgCopyProtectBox(back.cx, back.cy, turned.lfEscapement / 10);
        }
      }
      if (Value(ctx, kItmId_vdmCopyProtectFuncSelectRepeat) == 1) {
        // The pitch is reduced to whole pixels of extra room between rows: 140 gives 2, and 69
        // gives 0.
        DrawPatternRows(target.dc, text, count, fonts, w, h,
                        Value(ctx, kItmId_vdmCopyProtectLinePitch) / kLinePitchUnit);
      } else {
        // A single text uses only the normal font; the reversed one has no effect without repeat.
        const POINT at =
            PgPlaceByPosition(static_cast<uint32_t>(Value(ctx, kItmId_vdmCopyProtectPosi)), w, h,
                              fonts.box.width, fonts.box.height);
        TextOutW(target.dc, at.x + fonts.box.origin.x, at.y + fonts.box.origin.y, text, count);
      }
      // Possible only because the normal font is the selected one again by now.
      if (reversed) DeleteObject(reversed);
    }
    if (outline) {
      EndPath(target.dc);
      StrokePath(target.dc);
    }
  }
  // Passes opaque because the working bitmap already holds the thumbnail or the fill, which has to
  // stay visible around the letters.
  target.ColorIn(thumb.dc(), w, h, color, true);
}

}  // namespace

// Returns 0 if nothing was changed and 1 once the working bitmap has been copied back. That
// includes a stamp kind without a case below, for which the thumbnail comes back as it was.
int PgDrawStampPreview(DriverContext* ctx, ControlDesc* control, int32_t width, int32_t height,
                       HDC, const RECT* area) {
  if (!ctx || !ctx->work || !control) return 0;
  const uint16_t* slots = UiGetKindExtra(control, kUiKindDataStamp);
  if (!slots) return 0;
  if (Value(ctx, kItmId_vdmFuncSelectWaterMark) == 0) return 0;
  Thumbnail thumb(ctx->work);
  if (!thumb.Open(width, height, area, 1, 2, 3)) return 0;
  // An opaque stamp is drawn on a copy of the thumbnail that then replaces the original. Otherwise
  // it is drawn on white and combined with the thumbnail by AND, so dark page content shows
  // through the stamp. The start of the bitmap and the final copy have to be chosen by the same
  // flag.
  const bool opaque = Value(ctx, slots[kSlotOpaque]) != 0;
  if (opaque) {
    thumb.CopyIn();
  } else {
    PatBlt(thumb.dc(), 0, 0, thumb.w(), thumb.h(), WHITENESS);
  }
  const int64_t kind = Value(ctx, kItmId_vdmWmKind);
  if (kind == 1) {
    DrawTextStamp(ctx, control, slots, thumb, opaque);
  } else if (kind == 2 && slots[kSlotImage]) {
    DrawImageStamp(ctx, slots, thumb);
  }
  // White leaves the thumbnail as it is under an AND.
  thumb.CopyOut(opaque ? SRCCOPY : SRCAND);
  return 1;
}

int PgDrawCopyProtectPreview(DriverContext* ctx, ControlDesc* control, int32_t width,
                             int32_t height, HDC, const RECT* area) {
  if (!ctx || !ctx->work || !control) return 0;
  const uint16_t id = control->controlId;
  // Only these two controls have a copy-protect preview; for others the thumbnail stays untouched.
  if (id != kCtlCopyProtectPrinted && id != kCtlCopyProtectCopied) return 0;
  if (Value(ctx, kItmId_vdmFuncSelectCopyProtect) == 0) return 0;
  Thumbnail thumb(ctx->work);
  if (!thumb.Open(width, height, area, 2, 2, 1)) return 0;
  thumb.CopyIn();
  const bool guard = Value(ctx, kItmId_vdmCopyProtectFuncSelectCopyGuard) != 0;
  // A copy under copy guard shows the pattern at the model's own density.
  const int64_t density = id == kCtlCopyProtectCopied && guard
                              ? MdlGetFeatureDefault(kItmId_vdmCopyProtectDensity, ctx)
                              : Value(ctx, kItmId_vdmCopyProtectDensity);
  // Density counts in fifths: 5 gives level 0, the full colour, and 2 gives 255 * 3 / 5 = 153.
  const int32_t level = MulDiv(
      255, static_cast<int32_t>(std::clamp<int64_t>(kCopyProtectLevels - density, -0xFFFF, 0xFFFF)),
      kCopyProtectLevels);
  const COLORREF color =
      PgPreviewColor(static_cast<uint32_t>(Value(ctx, kItmId_vdmCopyProtectColor)), level);
  // The fill covers the whole thumbnail, so it has to come before the pattern text. Without copy
  // guard the copied page skips it, and the thumbnail stays visible behind the text.
  if (id == kCtlCopyProtectPrinted || guard) Fill(thumb.dc(), thumb.w(), thumb.h(), color);
  if (id == kCtlCopyProtectCopied) DrawPatternText(ctx, control, thumb, color);
  // A plain copy is enough in each case, because the working bitmap started from the thumbnail
  // itself.
  thumb.CopyOut(SRCCOPY);
  return 1;
}
