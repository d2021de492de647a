#include "gr64/gr_encode.h"

#include <cstring>

#include "gr64/gr_stream.h"

uint8_t* GrEncodeBeginPage(GrJobWriter* w, int32_t width, int32_t length, uint16_t res_x,
                           uint16_t res_y) {
  uint8_t* p = GrReserveCommand(w, kGrBeginPageBytes);
  if (!p) return nullptr;
  std::memset(p, 0, kGrBeginPageBytes);
  p[0] = kGrCmdBeginPage;
  GrPutU32(p + 4, static_cast<uint32_t>(width));
  GrPutU32(p + 8, static_cast<uint32_t>(length));
  GrPutU16(p + 12, res_x);
  GrPutU16(p + 14, res_y);
  return p;
}

uint8_t* GrEncodeEndPage(GrJobWriter* w) {
  uint8_t* p = GrReserveCommand(w, kGrEndPageBytes);
  if (!p) return nullptr;
  std::memset(p, 0, kGrEndPageBytes);
  p[0] = kGrCmdEndPage;
  return p;
}

uint8_t GrRop2ToRop3(uint8_t) { return 0; }
uint8_t* GrEncodeRect(GrJobWriter*, const RECTL&, const RECTL&, uint8_t) { return nullptr; }
uint8_t* GrEncodeClipRect(GrJobWriter*, const RECTL&) { return nullptr; }
uint8_t* GrEncodeImageRows(GrPdev*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           uint32_t, uint32_t, uint32_t, const uint8_t*, const uint8_t*, bool,
                           int32_t) {
  return nullptr;
}
uint8_t* GrEncodeImage(GrPdev*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                       uint32_t, uint32_t, const uint8_t*, const uint8_t*, bool, int32_t) {
  return nullptr;
}
uint8_t* GrEncodeColors(GrJobWriter*, const GrPaint&) { return nullptr; }
uint8_t* GrEncodeRop(GrJobWriter*, uint8_t) { return nullptr; }
uint8_t* GrEncodeBackMode(GrJobWriter*, uint8_t) { return nullptr; }
uint8_t* GrEncodeLineWidth(GrJobWriter*, uint16_t, uint32_t, uint8_t) { return nullptr; }
uint8_t* GrEncodeLineStyleOffset(GrJobWriter*, uint8_t) { return nullptr; }
uint8_t* GrEncodeLineCap(GrJobWriter*, uint8_t) { return nullptr; }
uint8_t* GrEncodeLineJoin(GrJobWriter*, uint8_t, uint32_t) { return nullptr; }
uint8_t* GrEncodeClipReset(GrJobWriter*) { return nullptr; }
uint8_t* GrEncodeBrush(GrJobWriter*, const GrBrush&) { return nullptr; }
int GrEncodeBrushOrigin(GrJobWriter*, const GrBrush&) { return 1; }
uint8_t* GrEncodeFontSelect(GrJobWriter*, const GrTextFont&) { return nullptr; }
uint8_t* GrEncodeDownloadFontSelect(GrJobWriter*, const GrTextFont&) { return nullptr; }
uint8_t* GrEncodeChar(GrJobWriter*, const RECTL&, int32_t, int32_t, uint16_t) { return nullptr; }
uint8_t* GrEncodeCharPath(GrJobWriter*, const RECTL&, int32_t, int32_t, uint16_t, const uint8_t*,
                          uint32_t) {
  return nullptr;
}
uint8_t* GrEncodeString(GrJobWriter*, const RECTL&, int32_t, int32_t, const uint16_t*,
                        const int16_t*, uint16_t, uint16_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyph(GrJobWriter*, bool, const RECTL&, uint8_t, uint16_t, int32_t, int32_t,
                       int32_t, int32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, int32_t,
                       uint8_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyphDefine(GrJobWriter*, uint8_t, uint16_t, uint32_t, uint32_t, const uint8_t*,
                             uint32_t, uint32_t, uint8_t) {
  return nullptr;
}
uint8_t* GrEncodeGlyphString(GrJobWriter*, const RECTL&, uint8_t, int32_t, int32_t,
                             const GrGlyphStringEntry*, uint16_t) {
  return nullptr;
}
