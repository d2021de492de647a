// Lookups over the resolution table of the common library: by code, by x resolution and by
// both resolutions, in table order. Owns no data. Never reads past the end row, and a code 0 (the end mark) is
// never found.
#include "common/items/cap_resolution.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// The row of the code, or null; code 0 is the end mark.
const ResolutionEntry* FindRow(uint16_t code) {
  const ResolutionEntry* row = CapGetResolutionTable();
  if (!row || code == 0) return nullptr;
  for (; row->code != 0; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

// The code of the first row from row on (up to the end row) with that x resolution, or 0.
uint16_t FirstCodeByX(const ResolutionEntry* row, uint16_t x_dpi) {
  for (; row && row->code != 0; ++row) {
    if (row->xDpi == x_dpi) return row->code;
  }
  return 0;
}

}  // namespace

const ResolutionEntry* UiFindResolutionEntry(uint16_t code) { return FindRow(code); }

uint16_t UiFindResolutionIdByX(uint16_t x_dpi) {
  return FirstCodeByX(CapGetResolutionTable(), x_dpi);
}

uint16_t UiFindNextResolutionIdByX(uint16_t x_dpi, uint16_t code) {
  const ResolutionEntry* row = FindRow(code);
  return row ? FirstCodeByX(row + 1, x_dpi) : 0;
}

uint16_t UiFindResolutionId(uint16_t x_dpi, uint16_t y_dpi) {
  if (x_dpi == 0 || y_dpi == 0) return 0;
  for (const ResolutionEntry* row = CapGetResolutionTable(); row && row->code != 0; ++row) {
    if (row->xDpi == x_dpi && row->yDpi == y_dpi) return row->code;
  }
  return 0;
}
