// What the picture composer's files share among themselves: the feature-picture scope that
// keeps the adjustment words as set, the theme library opened for one picture, the records of
// the picture events, and the palette hooks of the tests. User-interface build only.
#pragma once

#include <cstdint>

#include "ui64/pages/pg_picture_testing.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/types.h"

struct DriverContext;
struct ControlDesc;

constexpr int kPgAdjustWordCount = 6;

// A new context holds the six words at 0; they become neutral (50) before their first use.
// Inside a feature picture they are left as that drawing set them.
void PgEnsureAdjustWords(DriverContext* ctx);
class PgFeatureDrawScope {
 public:
  PgFeatureDrawScope();
  ~PgFeatureDrawScope();
  PgFeatureDrawScope(const PgFeatureDrawScope&) = delete;
  PgFeatureDrawScope& operator=(const PgFeatureDrawScope&) = delete;
};

// The theme library for one picture: the injected entry points, or the library loaded by name
// (module set, freed by PgCloseThemeLibrary). 0 when neither is there.
struct PgThemeLibrary {
  HMODULE module;
  PgThemeApi api;
};
int PgOpenThemeLibrary(PgThemeLibrary* library);
void PgCloseThemeLibrary(PgThemeLibrary* library);

// Event 7: a stamp or copy-protect page picture was drawn; the stamps module draws its
// preview over the page thumbnail of the given size.
struct UcfPictureDrawnRecord {
  ControlDesc* control;
  int32_t width;
  int32_t height;
  HDC dc;                // the caller's DC, or null (the control's window)
  RECT* rect;            // at (0, 0)
  int32_t tableIndex;    // the picture's row in the bitmap table, 0 when absent
};
// Event 29: the pictures of a control whose id is 0 were drawn.
struct UcfFeaturePictureRecord {
  ControlDesc* control;
  RECT* rect;
  uint64_t reserved;
};

// Tests: a display that needs a palette (1), a true-colour one (0), or the real test (-1);
// the kept palette's entry.
void PgTestForcePaletteDisplay(int needs);
int PgTestGetPaletteEntry(int index, COLORREF* color);

// A memory DC holding a new bitmap compatible with like; both null on failure, both released
// on destruction.
struct PgWorkArea {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP previous = nullptr;

  PgWorkArea() = default;
  PgWorkArea(const PgWorkArea&) = delete;
  PgWorkArea& operator=(const PgWorkArea&) = delete;
  ~PgWorkArea() { Free(); }

  bool Make(HDC like, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    dc = CreateCompatibleDC(like);
    bitmap = dc ? CreateCompatibleBitmap(like, width, height) : nullptr;
    if (!bitmap) {
      Free();
      return false;
    }
    previous = static_cast<HBITMAP>(SelectObject(dc, bitmap));
    return true;
  }
  void Free() {
    if (dc && previous) SelectObject(dc, previous);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    dc = nullptr;
    bitmap = nullptr;
    previous = nullptr;
  }
};
