// Path hooks: stroking and filling of paths as printer commands, and the pens they send.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrPdev;

// A pen in the printer's terms (built by GrBuildPen, sent by GrSetPen).
struct GrPen {
  uint16_t spare;  // always 0
  uint16_t dashUnit;  // 1..255 pixels per mask bit
  uint16_t join;  // 0 round, 1 bevel, 2 miter (printer codes)
  uint16_t cap;  // 0 round, 1 butt, 2 square (printer codes, not ENDCAP_*)
  uint16_t width;  // pixels, >= 1
  uint16_t styleOffset;  // 0..31
  uint32_t miterLimit;  // x 256
  uint32_t dashMask;  // first dash in the highest bits; 0xFFFFFFFF solid
  uint32_t color;  // iSolidColor
};

// The last line attributes sent: cleared (valid = 0) at every page start.
struct GrPenState {
  uint16_t valid;
  uint16_t width;
  uint32_t dashMask;
  uint32_t dashUnit;
  uint8_t cap;
  uint8_t join;
  uint8_t styleOffset;
  uint32_t miterLimit;
};

// Path command kinds (bits 0-2 of byte 2 of commands 17/18), and its other flags.
constexpr uint8_t kGrPathStroke = 0;
constexpr uint8_t kGrPathFillAlternate = 1;
constexpr uint8_t kGrPathFillWinding = 2;
constexpr uint8_t kGrPathBothAlternate = 3;
constexpr uint8_t kGrPathBothWinding = 4;
constexpr uint8_t kGrPathClip = 5;
constexpr uint8_t kGrPathClosed = 0x08;
constexpr uint8_t kGrPathSubpaths = 0x10;
constexpr uint32_t kGrPathHeaderBytes = 28;

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                   BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brush_origin, MIX mix, FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                          POINTL* brush_origin, MIX fill_mix, FLONG options);

BOOL GrStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                  BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix);
BOOL GrFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                POINTL* brush_origin, MIX mix, FLONG options);
// Fill, then stroke with the same mix: 1 when both succeed.
int GrFillThenStroke(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                     BRUSHOBJ* stroke_brush, LINEATTRS* line, BRUSHOBJ* fill_brush,
                     POINTL* brush_origin, MIX fill_mix, FLONG options);

// Pens (gr_pen.cpp). GrBuildPen: 1, or 0 when the printer cannot draw the pen (*geometric, when
// given, says whether the pen was geometric). GrSetPen: 1, or 0 when a command failed.
int GrBuildPen(GrPdev* pdev, const LINEATTRS* line, uint32_t color, XFORMOBJ* xform, GrPen* out,
               int* geometric);
int GrSetPen(GrPdev* pdev, const GrPen& pen);

// Path commands. Each writer is given the end of its space (`limit`) and fails rather than pass
// it. GrSendPath: the command, or null with nothing left in the buffer.
uint8_t* GrSendPath(GrPdev* pdev, PATHOBJ* path, uint8_t kind);
// One command per subpath; the last one, or null.
uint8_t* GrSendSubpaths(GrPdev* pdev, PATHOBJ* path, uint8_t kind);
// Command-buffer space of 40 x curves + 40 bytes; *size gets the byte count.
uint8_t* GrReservePath(GrPdev* pdev, ULONG curves, uint32_t* size);
uint8_t* GrPathFirstSubpath(uint8_t* header);  // after the 28-byte header
// Segment records of one PATHDATA; the end of what was written, or null past `limit`.
uint8_t* GrPutLinePoints(GrPdev* pdev, uint8_t* out, const PATHDATA& data, int kind0, int first,
                         int32_t dx, int32_t dy, uint8_t* limit);
uint8_t* GrPutBezierPoints(GrPdev* pdev, uint8_t* out, const PATHDATA& data, int first,
                           int32_t dx, int32_t dy, uint8_t* limit);
// The path's subpaths, shifted by (dx, dy), into `buffer` after a u32 size estimate: the byte
// length (a multiple of 4), or 0.
uint32_t GrPathRecords(GrPdev* pdev, PATHOBJ* path, int* closed, uint8_t* buffer, int32_t dx,
                       int32_t dy, uint32_t buffer_size);
// Pool block of 40 x curves + 16 bytes for GrPathRecords; *size gets the byte count.
uint8_t* GrAllocPathBuffer(GrPdev* pdev, ULONG curves, uint32_t* size);
