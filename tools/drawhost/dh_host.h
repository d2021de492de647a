// The drawing host: plays the graphics engine (and the application) for a printer driver. It
// loads the renderer an installed printer names, enables driver, PDEV and surface, and draws a
// document through the driver's hooks in the engine's order: in vector mode page by page on the
// driver's device surface, in banded raster mode band by band on the driver's banding bitmap.
// A call the surface does not hook, or that the driver answers FALSE, is drawn by the engine
// itself. Shared by vraxhost and the tests; never leaves a driver object or module behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vxp/eng.h"
#include "vxp/errors.h"
#include "vxp/font.h"

// ---- Documents: what the application draws, in page pixels ----
enum DhOpKind { DH_TEXT, DH_STROKE, DH_FILL, DH_STROKE_FILL, DH_BLIT, DH_STRETCH };
enum DhBrushKind { DH_BRUSH_SOLID, DH_BRUSH_HATCH, DH_BRUSH_PATTERN };

struct DhBrush {
  DhBrushKind kind = DH_BRUSH_SOLID;
  ULONG rgb = 0;    // 0x00BBGGRR; a hatch's line colour
  ULONG hatch = 0;  // HS_*
  int image = -1;   // the pattern's image (DhDocument::images)
};

// One figure of a path: a start point and segments; a Bezier takes three points.
struct DhFigure {
  POINTFIX start{};
  std::vector<POINTFIX> points;
  std::vector<bool> bezier;  // per segment: true for three points of a curve, false for a line
  bool closed = false;
};

struct DhImage {
  ULONG format = BMF_24BPP;  // BMF_1BPP, BMF_8BPP or BMF_24BPP
  LONG cx = 0, cy = 0;
  std::vector<BYTE> bits;      // top-down rows, each rounded up to 4 bytes
  std::vector<ULONG> palette;  // 0x00BBGGRR colours of an indexed format
};

struct DhOp {
  DhOpKind kind = DH_FILL;
  std::vector<RECTL> clip_rects;    // none: no clip by rectangles
  std::vector<DhFigure> clip_path;  // none: no clip by a region
  // Paths
  std::vector<DhFigure> path;
  DhBrush brush;  // fill (or the text's colour)
  DhBrush stroke;
  FLONG fill_mode = FP_ALTERNATEMODE;
  LONG line_width = 0;  // 0: a cosmetic one-pixel line; else geometric
  ULONG end_cap = ENDCAP_ROUND;
  ULONG join = JOIN_ROUND;
  std::vector<float> dashes;  // styled line: on, off, ... in pixels
  // Text
  ULONG face = VXP_FACE_SANS;
  double em = 0;     // pixels
  double angle = 0;  // degrees, counter-clockwise
  POINTL origin{};   // baseline start
  std::u16string text;
  // Blits
  int image = -1;
  int mask = -1;  // a 1-bit image: draw where it is 1
  RECTL target{};
  RECTL source{};  // DH_STRETCH: the source rectangle
  // DH_STRETCH: the raster operation (a ROP4) the image goes down with, `brush` its pattern;
  // 0 for a plain copy.
  ROP4 rop = 0;
  // DH_TEXT: a device font the application chose by name. The engine looks for it among the
  // device's fonts; a face the device does not hold is drawn in `face`, as GDI substitutes.
  std::u16string device_face;
};

struct DhPageGeometry {
  LONG cx = 0, cy = 0;  // printable pixels
  ULONG dpi = 0;
};

struct DhPage {
  std::vector<DhOp> ops;
  // The application's ResetDC before this page: the orientation (DMORIENT_*) and paper size
  // (DMPAPER_*) it asks for; 0 keeps the page before's. Ignored on the first page.
  short orientation = 0;
  short paper = 0;
  // Lays the page out once its size is known (after a reset); null: `ops` as they are.
  DWORD (*layout)(const DhPageGeometry& page, DhPage& out) = nullptr;
};

struct DhDocument {
  std::u16string name;
  std::vector<DhImage> images;
  std::vector<DhPage> pages;
};

// The largest text file the host prints (ERROR_FILE_TOO_LARGE beyond it).
constexpr size_t kMaxTextBytes = size_t(16) << 20;

// Documents the host can draw; ERROR_SUCCESS or a Windows error code.
DWORD DhBuildTestPage(const DhPageGeometry& page, DhDocument& doc);
// One page of path calls only (strokes cosmetic, wide, dashed and clipped; fills even-odd and
// winding; stroke-and-fill; rectangle and region clips), solid brushes, every pen one a vector
// driver can draw itself: for comparing a driver's page with the engine's rendering of it.
DWORD DhBuildPathPage(const DhPageGeometry& page, DhDocument& doc);
// Three pages with ResetDC between them: portrait on the printer's paper, landscape, then
// portrait on another paper; each page frames its printable area and names its size, and the
// pages draw a stretched blit with a raster operation and a device font chosen by name.
DWORD DhBuildResetDocument(const DhPageGeometry& page, DhDocument& doc);
// A plain text file (UTF-8), paginated in a fixed-pitch line grid of a sans face.
DWORD DhBuildTextDocument(const std::string& linux_path, const DhPageGeometry& page,
                          DhDocument& doc);
// A PNG or JPEG image (told by its first bytes), stretched to fit the page with its aspect
// kept. ERROR_INVALID_DATA for a file that is neither or is damaged.
DWORD DhBuildImageDocument(const std::string& linux_path, const DhPageGeometry& page,
                           DhDocument& doc);

// ---- The engine objects of a call, as the host builds them (also for tests that play the
// calls to a driver in-process) ----
// The pixel value of an RGB colour (0x00BBGGRR) in a surface format.
ULONG DhDeviceColor(ULONG rgb, ULONG format);
// The engine path of figures moved by `offset` pixels; null when the engine refuses it (a
// figure whose Bezier lacks points).
PATHOBJ* DhMakePath(const std::vector<DhFigure>& figures, POINTL offset = {0, 0});
// Sets the op's clip (rectangles cut to the surface, or a region) into a clip object made by
// EngCreateClip; an op without one leaves it trivial. False when the engine refuses.
bool DhSetClip(const DhOp& op, POINTL offset, const RECTL& surface_rect, CLIPOBJ* clip);
// The pen of a stroke: cosmetic one pixel for width 0 without dashes, else geometric;
// `styles` holds the array line->pstyle points at, so it must outlive the line.
void DhMakeLineAttrs(const DhOp& op, LINEATTRS* line, std::vector<FLOAT_LONG>* styles);

// ---- Printing ----
enum DhStatus {
  DH_OK = 0,
  DH_NO_PRINTER,       // the printer cannot be opened or has no driver record
  DH_NO_DRIVER_FILE,   // LoadLibraryW failed on the driver file
  DH_NO_ENTRY,         // DrvEnableDriver or a needed hook is missing
  DH_ENABLE_FAILED,    // DrvEnableDriver answered FALSE
  DH_PDEV_FAILED,      // DrvEnablePDEV answered null
  DH_SURFACE_FAILED,   // DrvEnableSurface answered null or a surface the host cannot use
  DH_DOCUMENT_FAILED,  // building the document or DrvStartDoc failed
  DH_PAGE_FAILED,      // a page or band call answered FALSE
  DH_DRAW_FAILED,      // a drawing call failed with nothing left to fall back to
  DH_OUTPUT_FAILED,    // a page image could not be written
};

struct DhResult {
  DhStatus status = DH_OK;
  DWORD error = ERROR_SUCCESS;      // the Windows error behind the status
  std::string what;                 // the step that failed, for a message
  bool raster = false;              // the driver chose banded raster mode
  ULONG pages = 0;                  // pages sent
  std::vector<std::string> images;  // page images written
  // With DhOptions::documentEvents: each document event "document event N → R" and each escape
  // that reached the driver through the device context "escape E (N bytes) → R", in order.
  std::vector<std::string> events;
  // The hooks the engine called besides drawing and the page calls, as "DrvResetPDEV → 1",
  // "DrvDitherColor 0x00RRGGBB → 2", "DrvQueryFont 3 → found", in order.
  std::vector<std::string> calls;
  // The geometry of each page sent (a reset changes it).
  std::vector<DhPageGeometry> geometries;
};

using DhBuildFunc = DWORD (*)(const DhPageGeometry& page, void* context, DhDocument& doc);

struct DhOptions {
  DWORD job_id = 1;
  // The device mode the document is printed with (a whole DEVMODEW with its private part);
  // empty: the printer's default, as the spooler gives it.
  std::vector<BYTE> devmode;
  // Each page is also written as <png_prefix>-<n>.png (a Linux path): in raster mode the bands
  // the driver drew, in vector mode the engine's own rendering of the same calls.
  std::string png_prefix;
  // Given the same page picture as png_prefix (page numbers from 1; the palette of an indexed
  // format) instead of or besides the file; answering false fails the print.
  std::function<bool(ULONG page, SURFOBJ* picture, HPALETTE palette)> page_picture;
  // Called after each page sent, with the count of pages sent so far.
  std::function<void(ULONG pages)> progress;
  // Also play the application's device context to the printer's user-interface library, as
  // GDI does: its DrvDocumentEvent at each step of the document, and a device context whose
  // escapes reach the renderer's DrvEscape. Off: the renderer alone, as before.
  bool documentEvents = false;
};

// Prints the document the builder makes (once the page geometry is known) to the printer,
// with the printer's default device mode. The result says how far it got; every object the
// host acquired is released and every disable call made on every path.
DhStatus DhPrint(const char16_t* printer, DhBuildFunc build, void* context,
                 const DhOptions& options, DhResult& result);

// The text of a status, for messages.
const char* DhStatusText(DhStatus status);
