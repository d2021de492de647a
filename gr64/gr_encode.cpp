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
