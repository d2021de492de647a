// Colour adjustment of palette pictures (brightness, contrast, saturation and colour balance)
// and the palette kept for displays of 256 colours. The display test and the palette are
// process-wide: they are touched only under g_paletteLock.
#include <cstddef>
#include <mutex>

#include "common/base/context.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_pictures.h"

namespace {

constexpr COLORREF kPaletteProbe = 0xFF3333;
constexpr WORD kPaletteVersion = 0x300;
constexpr int kPaletteEntries = 256;

// LOGPALETTE with its 256 entries in one block.
struct KeptPalette {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[kPaletteEntries];
};
static_assert(offsetof(KeptPalette, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));

std::mutex g_paletteLock;
int g_paletteDisplay = -1;   // -1 not yet tested, 0 true colour, 1 the display needs a palette
KeptPalette g_palette;

// Inside a feature picture the words are set on purpose (even to 0); outside it they are
// neutral, and the zeroed words of a new context mean "not yet set".
thread_local int t_featureDepth = 0;

int TestDisplayLocked() {
  if (g_paletteDisplay < 0) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    g_paletteDisplay = 0;
    if (display) {
      g_paletteDisplay = GetNearestColor(display, kPaletteProbe) != kPaletteProbe ? 1 : 0;
      DeleteDC(display);
    }
    g_palette.palVersion = kPaletteVersion;
    g_palette.palNumEntries = kPaletteEntries;
  }
  return g_paletteDisplay;
}

}  // namespace

void PgEnsureAdjustWords(DriverContext* ctx) {
  if (!ctx || !ctx->work || t_featureDepth > 0) return;
  int32_t* words = ctx->work->pictureAdjust;
  for (int i = 0; i < kPgAdjustWordCount; ++i)
    if (words[i] != 0) return;
  for (int i = 0; i < kPgAdjustWordCount; ++i) words[i] = kPgAdjustNeutral;
}

PgFeatureDrawScope::PgFeatureDrawScope() { ++t_featureDepth; }
PgFeatureDrawScope::~PgFeatureDrawScope() { --t_featureDepth; }

COLORREF PgAdjustColor(DriverContext* ctx, COLORREF color, int grey) {
  if (!ctx || !ctx->work) return color;
  PgEnsureAdjustWords(ctx);
  const int32_t* w = ctx->work->pictureAdjust;
  bool neutral = true;
  for (int i = 0; i < kPgAdjustWordCount; ++i) neutral = neutral && w[i] == kPgAdjustNeutral;
  if (neutral) return color;

  // int64 keeps out-of-range words from overflowing; the rules truncate toward zero.
  int64_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int64_t y = (30 * r + 59 * g + 11 * b) / 100;
  const int64_t bright = w[0], contrast = w[1], saturation = w[2];
  if (bright != kPgAdjustNeutral || saturation != kPgAdjustNeutral) {
    int64_t cr = r - y, cb = b - y;
    if (bright != kPgAdjustNeutral) {
      const int64_t k = (3 * bright - 150) / 2;
      y = (y > 128 ? (128 - k) * y + 255 * k : y * (k + 128)) / 128;
    }
    if (saturation != kPgAdjustNeutral) {
      const int64_t k = (3 * saturation - 150) / 2;
      auto stretch = [k](int64_t c) {
        return (c <= 128 ? c * (k + 128) : (128 - k) * c + 255 * k) / 128;
      };
      cr = stretch(cr);
      cb = stretch(cb);
    }
    b = y + cb;
    g = y - (30 * cr) / 59 - (11 * cb) / 59;
    r = y + cr;
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
  }
  if (grey) {
    r = g = b = y;
  } else {
    r += w[3] - kPgAdjustNeutral;
    g += w[4] - kPgAdjustNeutral;
    b += w[5] - kPgAdjustNeutral;
  }
  if (contrast != kPgAdjustNeutral) {
    const int64_t c = contrast + 50, m = 2 * c + 56;
    r = m * r / 256 - c + 100;
    g = m * g / 256 - c + 100;
    b = m * b / 256 - c + 100;
  }
  auto channel = [](int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return RGB(channel(r), channel(g), channel(b));
}

uintptr_t PgUseDisplayPalette(HDC dc, int index, COLORREF color) {
  std::lock_guard<std::mutex> hold(g_paletteLock);
  const int needs = TestDisplayLocked();
  if (!dc) return static_cast<uintptr_t>(needs);
  if (!needs) return 0;
  if (index == -1) {
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&g_palette));
    if (!palette) return 0;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    return reinterpret_cast<uintptr_t>(previous);
  }
  if (index >= 0 && index < kPaletteEntries) {
    g_palette.palPalEntry[index] = PALETTEENTRY{GetRValue(color), GetGValue(color),
                                                GetBValue(color), 0};
  }
  return 0;
}

int PgTestGetPaletteEntry(int index, COLORREF* color) {
  std::lock_guard<std::mutex> hold(g_paletteLock);
  if (index < 0 || index >= kPaletteEntries || !color) return 0;
  const PALETTEENTRY& e = g_palette.palPalEntry[index];
  *color = RGB(e.peRed, e.peGreen, e.peBlue);
  return 1;
}

void PgTestForcePaletteDisplay(int needs) {
  std::lock_guard<std::mutex> hold(g_paletteLock);
  g_paletteDisplay = needs;
  g_palette.palVersion = kPaletteVersion;
  g_palette.palNumEntries = kPaletteEntries;
}
