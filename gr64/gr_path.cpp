// Path hooks and the path command. A path is written straight into the command buffer, inside a
// worst-case reservation of 40 bytes a curve, and trimmed to what it used. The curve count comes
// from the engine's PATHOBJ, not from the records: every writer is given the end of its space
// and fails rather than pass it, and a path that fails leaves nothing of itself in the buffer
// (the printer would read a half command as the next one).
#include "gr64/gr_path.h"

#include <cstring>

#include "gr64/gr_encode.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_state.h"
#include "gr64/gr_stream.h"
#include "vxp/eng.h"
#include "vxp/errors.h"

namespace {

constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);
constexpr uint64_t kBytesPerCurve = 40;     // a Bezier segment and a subpath's count and start
constexpr uint64_t kCommandSpare = 40;      // the header and one subpath start
constexpr uint64_t kOutlineSpare = 16;      // the estimate word and one subpath start
constexpr uint32_t kEstimateBytes = 4;      // u32 in front of glyph-outline records
constexpr uint32_t kSubpathStartBytes = 12;  // u32 segment count, start point
constexpr uint32_t kLinePointBytes = 12;     // u32 tag 0, point
constexpr uint32_t kBezierBytes = 28;        // u32 tag 1, three points
constexpr uint32_t kTagLine = 0;
constexpr uint32_t kTagBezier = 1;
constexpr ULONG kPatternColor = 0xFFFFFFFF;  // iSolidColor of a brush that is not a colour
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint8_t kOpaque = 2;  // background mode of a pattern of its own colours
// Colour-space codes the path hooks put in the colour record.
constexpr int16_t kColorSpaceFill = 0;
constexpr int16_t kColorSpaceStroke = 1;
constexpr int16_t kColorSpaceBoth = 3;

// Where one enumeration of a path's records stands, and what it counted.
struct PathWalk {
  uint8_t* out;              // next free byte
  uint8_t* limit;            // end of the space
  uint8_t* slot = nullptr;   // segment-count slot of the open subpath
  uint32_t segments = 0;     // of the open subpath
  uint32_t lines = 0;        // line points
  uint32_t beziers = 0;      // Bezier segments
  uint32_t extra = 0;        // subpaths after the first
  bool closed = false;       // a figure was closed
};

// The size estimate the printer plans its work by.
uint32_t Estimate(const PathWalk& w) {
  return 3 * w.lines + 7 * w.beziers + 3 * w.extra + 3 + (w.extra ? 1 : 0);
}

void PutPoint(uint8_t* at, const POINTFIX& p, int32_t dx, int32_t dy) {
  // Unsigned sums: an offset never makes the addition undefined.
  GrPutU32(at, static_cast<uint32_t>(p.x) + static_cast<uint32_t>(dx));
  GrPutU32(at + 4, static_cast<uint32_t>(p.y) + static_cast<uint32_t>(dy));
}

// The start of a subpath when `first`: a zero count slot (filled when the subpath ends) and the
// first point. Advances points and count past it; null when it does not fit.
uint8_t* PutSubpathStart(uint8_t* out, const POINTFIX*& points, ULONG& count, int first,
                         int32_t dx, int32_t dy, uint8_t* limit) {
  if (!first) return out;
  if (count == 0 || limit - out < static_cast<ptrdiff_t>(kSubpathStartBytes)) return nullptr;
  GrPutU32(out, 0);
  PutPoint(out + 4, points[0], dx, dy);
  ++points;
  --count;
  return out + kSubpathStartBytes;
}

// Adds one PATHDATA of the engine's enumeration to the walk; false when the record is malformed
// (points before a subpath began, Beziers not in threes) or would pass the limit.
bool Walk(GrPdev* pdev, PathWalk& w, const PATHDATA& data, BOOL more, int32_t dx, int32_t dy) {
  const int first = (data.flags & PD_BEGINSUBPATH) ? 1 : 0;
  if (first ? w.slot != nullptr : w.slot == nullptr) return false;
  uint8_t* start = w.out;
  const bool bezier = (data.flags & PD_BEZIERS) != 0;
  uint8_t* end = bezier ? GrPutBezierPoints(pdev, w.out, data, first, dx, dy, w.limit)
                        : GrPutLinePoints(pdev, w.out, data, kTagLine, first, dx, dy, w.limit);
  if (!end) return false;
  if (first) w.slot = start;
  const uint32_t points = data.count - static_cast<uint32_t>(first);
  if (bezier) {
    w.beziers += points / 3;
    w.segments += points / 3;
  } else {
    w.lines += points;
    w.segments += points;
  }
  w.out = end;
  if (data.flags & PD_CLOSEFIGURE) w.closed = true;
  if (data.flags & PD_ENDSUBPATH) {
    GrPutU32(w.slot, w.segments);
    w.slot = nullptr;
    w.segments = 0;
    if (more) ++w.extra;
  }
  return true;
}

// The path's bounds in whole pixels (the engine's are 28.4).
RECTL PathBounds(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  return RECTL{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
}

void PutHeader(uint8_t* header, bool curves, uint8_t flags, const uint8_t* end,
               const RECTL& bounds, uint32_t estimate) {
  std::memset(header, 0, kGrPathHeaderBytes);
  header[0] = curves ? kGrCmdPathCurves : kGrCmdPathLines;
  header[2] = flags;
  GrPutU32(header + 4, static_cast<uint32_t>(end - header));
  GrPutU32(header + 8, static_cast<uint32_t>(bounds.left));
  GrPutU32(header + 12, static_cast<uint32_t>(bounds.top));
  GrPutU32(header + 16, static_cast<uint32_t>(bounds.right));
  GrPutU32(header + 20, static_cast<uint32_t>(bounds.bottom));
  GrPutU32(header + 24, estimate);
}

// Gives the command's whole reservation back: nothing of a failed path stays in the buffer.
uint8_t* Abandon(GrPdev* pdev, uint8_t* start) {
  GrTrimCommand(&pdev->writer, start);
  return nullptr;
}

// The checks every path hook makes first. Null when the hook answers at once with *answer.
GrPdev* EnterHook(SURFOBJ* surface, BOOL* answer) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) {
    *answer = kDdiError;
  } else if (pdev->skipDrawingSwitch) {
    *answer = TRUE;
    pdev = nullptr;
  } else if (pdev->flags & kGrFlagWriteFailed) {
    *answer = FALSE;
    pdev = nullptr;
  }
  return pdev;
}

// The brush to draw with, sent to the printer; null (with the error set) when it cannot be.
GrBrush* SendBrush(GrPdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* origin) {
  GrBrush* b = GrGetBrush(pdev, surface, brush, origin);
  if (!b || !GrSetBrush(pdev, *b)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return b;
}

// Background mode, ROP and clip for a drawing; false when any of them did not reach the
// printer (drawing with a state it did not get, or unclipped, would print the wrong page).
bool SendModeRopClip(GrPdev* pdev, uint8_t back_mode, const GrPaint& paint, CLIPOBJ* clip) {
  return GrSetBackMode(pdev, back_mode) &&
         GrSetRop(pdev, GrRop2ToRop3(static_cast<uint8_t>(paint.rop2 & 0xFF))) &&
         GrSetClip(pdev, clip) != -1;
}

// The call's colours, red and blue swapped into the printer's order, sent when they changed.
// The third colour counts only with third_on (an outline may well be black, 0).
bool SendColors(GrPdev* pdev, GrPaint& paint, uint32_t fore, uint32_t back, uint32_t third,
                bool third_on, int16_t color_space, uint32_t host_icm) {
  paint.color1 = fore;
  paint.color2 = back;
  paint.color3 = third;
  paint.thirdColor = third_on ? 1 : 0;
  GrSwapPaintColors(&paint);
  paint.colorSpace = color_space;
  paint.hostIcm = host_icm;
  return GrSetColors(pdev, paint) != 0;
}

uint8_t FillKind(FLONG options, uint8_t alternate, uint8_t winding) {
  return (options & FP_WINDINGMODE) ? winding : alternate;
}

}  // namespace

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  return GrStrokePath(surface, path, clip, xform, brush, brush_origin, line, mix);
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options) {
  return GrFillPath(surface, path, clip, brush, brush_origin, mix, options);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options) {
  BOOL answer = FALSE;
  GrPdev* pdev = EnterHook(surface, &answer);
  if (!pdev) return answer;
  if (!path) return FALSE;
  // A pattern on either side: two commands, since the one command strokes with a colour.
  if ((stroke_brush && stroke_brush->iSolidColor == kPatternColor) ||
      (fill_brush && fill_brush->iSolidColor == kPatternColor)) {
    return GrFillThenStroke(surface, path, clip, xform, stroke_brush, line, fill_brush,
                            brush_origin, fill_mix, options)
               ? TRUE
               : FALSE;
  }
  GrPen pen{};
  if (!stroke_brush || !line ||
      !GrBuildPen(pdev, line, stroke_brush->iSolidColor, xform, &pen, nullptr) ||
      !GrSetPen(pdev, pen))
    return FALSE;
  GrBrush* b = SendBrush(pdev, surface, fill_brush, brush_origin);
  if (!b) return kDdiError;
  GrPaint paint{};
  GrSetMix(pdev, fill_mix, &paint, 1);
  const uint8_t back = b->kind == kGrBrushOwnColours ? kOpaque : static_cast<uint8_t>(paint.mode);
  if (!SendModeRopClip(pdev, back, paint, clip)) return FALSE;
  // The outline travels as the third colour of the fill's colour record.
  if (!SendColors(pdev, paint, b->color1, b->color2, pen.color, true, kColorSpaceBoth,
                  b->hostIcm))
    return FALSE;
  // Several closed figures stay one command here: only a plain stroke is split.
  uint8_t kind = FillKind(options, kGrPathBothAlternate, kGrPathBothWinding);
  return GrSendPath(pdev, path, kind) ? TRUE : FALSE;
}

BOOL GrStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                  BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  BOOL answer = FALSE;
  GrPdev* pdev = EnterHook(surface, &answer);
  if (!pdev) return answer;
  // A pattern pen, or none: the engine breaks the path into calls the printer can take.
  if (!path || !line || !brush || brush->iSolidColor == kPatternColor) return FALSE;
  GrPen pen{};
  int geometric = 0;
  if (!GrBuildPen(pdev, line, brush->iSolidColor, xform, &pen, &geometric) ||
      !GrSetPen(pdev, pen))
    return FALSE;
  GrBrush* b = SendBrush(pdev, surface, brush, brush_origin);
  if (!b) return kDdiError;
  GrPaint paint{};
  GrSetMix(pdev, mix, &paint, 0);
  if (!SendModeRopClip(pdev, static_cast<uint8_t>(paint.mode), paint, clip)) return FALSE;
  if (!SendColors(pdev, paint, pen.color, kWhite, 0, false, kColorSpaceStroke, b->hostIcm))
    return FALSE;
  return GrSendPath(pdev, path, kGrPathStroke) ? TRUE : FALSE;
}

BOOL GrFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                POINTL* brush_origin, MIX mix, FLONG options) {
  BOOL answer = FALSE;
  GrPdev* pdev = EnterHook(surface, &answer);
  if (!pdev) return answer;
  if (!path) return FALSE;
  GrBrush* b = SendBrush(pdev, surface, brush, brush_origin);
  if (!b) return kDdiError;
  // A fill sends its colours before the background mode and ROP (a stroke after them).
  GrPaint paint{};
  GrSetMix(pdev, mix, &paint, 0);
  if (!SendColors(pdev, paint, b->color1, b->color2, 0, false, kColorSpaceFill, b->hostIcm))
    return FALSE;
  const uint8_t back = b->kind == kGrBrushOwnColours ? kOpaque : static_cast<uint8_t>(paint.mode);
  if (!SendModeRopClip(pdev, back, paint, clip)) return FALSE;
  uint8_t kind = FillKind(options, kGrPathFillAlternate, kGrPathFillWinding);
  return GrSendPath(pdev, path, kind) ? TRUE : FALSE;
}

int GrFillThenStroke(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                     BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                     POINTL* brush_origin, MIX fill_mix, FLONG options) {
  // The outline takes the fill's mix: the engine gives no other for it. DDI_ERROR from either
  // half is a failure too.
  return GrFillPath(surface, path, clip, fill_brush, brush_origin, fill_mix, options) == TRUE &&
                 GrStrokePath(surface, path, clip, xform, stroke_brush, brush_origin, line,
                              fill_mix) == TRUE
             ? 1
             : 0;
}

uint8_t* GrReservePath(GrPdev* pdev, ULONG curves, uint32_t* size) {
  const uint64_t bytes = kBytesPerCurve * curves + kCommandSpare;
  if (!pdev || bytes > kGrMaxReservation) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  uint8_t* p = GrReserveCommand(&pdev->writer, static_cast<uint32_t>(bytes));
  if (p && size) *size = static_cast<uint32_t>(bytes);
  return p;
}

uint8_t* GrPathFirstSubpath(uint8_t* header) { return header + kGrPathHeaderBytes; }

uint8_t* GrPutLinePoints(GrPdev*, uint8_t* out, const PATHDATA& data, int kind0, int first,
                         int32_t dx, int32_t dy, uint8_t* limit) {
  if (!out || !limit || out > limit || (data.count && !data.pptfx)) return nullptr;
  const POINTFIX* points = data.pptfx;
  ULONG count = data.count;
  out = PutSubpathStart(out, points, count, first, dx, dy, limit);
  if (!out || count > static_cast<uint64_t>(limit - out) / kLinePointBytes) return nullptr;
  for (ULONG i = 0; i < count; ++i, out += kLinePointBytes) {
    GrPutU32(out, static_cast<uint32_t>(kind0));
    PutPoint(out + 4, points[i], dx, dy);
  }
  return out;
}

uint8_t* GrPutBezierPoints(GrPdev*, uint8_t* out, const PATHDATA& data, int first, int32_t dx,
                           int32_t dy, uint8_t* limit) {
  if (!out || !limit || out > limit || (data.count && !data.pptfx)) return nullptr;
  const POINTFIX* points = data.pptfx;
  ULONG count = data.count;
  out = PutSubpathStart(out, points, count, first, dx, dy, limit);
  if (!out || count % 3 != 0) return nullptr;
  if (count / 3 > static_cast<uint64_t>(limit - out) / kBezierBytes) return nullptr;
  for (ULONG i = 0; i < count; i += 3, out += kBezierBytes) {
    GrPutU32(out, kTagBezier);
    for (int k = 0; k < 3; ++k) PutPoint(out + 4 + 8 * k, points[i + k], dx, dy);
  }
  return out;
}

uint8_t* GrSendPath(GrPdev* pdev, PATHOBJ* path, uint8_t kind) {
  if (!pdev || !path) return nullptr;
  uint32_t size = 0;
  uint8_t* start = GrReservePath(pdev, path->cCurves, &size);
  if (!start) return nullptr;
  PathWalk w{GrPathFirstSubpath(start), start + size};
  PATHDATA data{};
  BOOL more = FALSE;
  PATHOBJ_vEnumStart(path);
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (!Walk(pdev, w, data, more, 0, 0)) return Abandon(pdev, start);
  } while (more);
  if (w.slot) return Abandon(pdev, start);  // the last subpath never ended
  // A stroke of closed figures goes one figure a command, so each is closed on its own.
  if (kind == kGrPathStroke && w.closed && w.extra > 0) {
    GrTrimCommand(&pdev->writer, start);
    return GrSendSubpaths(pdev, path, kind);
  }
  uint8_t flags = static_cast<uint8_t>(kind | (w.closed ? kGrPathClosed : 0) |
                                       (w.extra ? kGrPathSubpaths : 0));
  PutHeader(start, w.beziers > 0, flags, w.out, PathBounds(path), Estimate(w));
  GrTrimCommand(&pdev->writer, w.out);
  return start;
}

uint8_t* GrSendSubpaths(GrPdev* pdev, PATHOBJ* path, uint8_t kind) {
  if (!pdev || !path) return nullptr;
  const RECTL bounds = PathBounds(path);
  uint8_t* start = nullptr;  // the open subpath's command
  uint8_t* last = nullptr;
  bool curves = false;
  PathWalk w{nullptr, nullptr};
  PATHDATA data{};
  BOOL more = FALSE;
  PATHOBJ_vEnumStart(path);
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (!start && (data.flags & PD_BEGINSUBPATH)) {
      uint32_t size = 0;
      start = GrReservePath(pdev, path->cCurves, &size);
      if (!start) return nullptr;
      w = PathWalk{GrPathFirstSubpath(start), start + size};
    }
    if (!start) return nullptr;
    // One subpath a command: no extra subpaths counted.
    if (!Walk(pdev, w, data, FALSE, 0, 0)) return Abandon(pdev, start);
    if (!w.slot) {
      // Once a subpath had a curve, the later commands keep the curve opcode.
      curves = curves || w.beziers > 0;
      PutHeader(start, curves, static_cast<uint8_t>(kind | (w.closed ? kGrPathClosed : 0)),
                w.out, bounds, Estimate(w));
      GrTrimCommand(&pdev->writer, w.out);
      last = start;
      start = nullptr;
    }
  } while (more);
  if (start) return Abandon(pdev, start);
  return last;
}

uint32_t GrPathRecords(GrPdev* pdev, PATHOBJ* path, int* closed, uint8_t* buffer, int32_t dx,
                       int32_t dy, uint32_t buffer_size) {
  if (!path || !buffer || buffer_size < kEstimateBytes) return 0;
  PathWalk w{buffer + kEstimateBytes, buffer + buffer_size};
  PATHDATA data{};
  BOOL more = FALSE;
  PATHOBJ_vEnumStart(path);
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || !Walk(pdev, w, data, more, dx, dy)) return 0;
  } while (more);
  if (w.slot) return 0;
  GrPutU32(buffer, Estimate(w));
  if (closed) *closed = w.closed ? 1 : 0;
  // Every piece is a multiple of 4 bytes: the length needs no padding.
  return static_cast<uint32_t>(w.out - buffer);
}

uint8_t* GrAllocPathBuffer(GrPdev* pdev, ULONG curves, uint32_t* size) {
  const uint64_t bytes = kBytesPerCurve * curves + kOutlineSpare;
  if (!pdev || bytes > kGrMaxReservation) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* p = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, static_cast<size_t>(bytes)));
  if (p && size) *size = static_cast<uint32_t>(bytes);
  return p;
}
