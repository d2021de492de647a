// Printer command encoders: each reserves its bytes in the command buffer, zeroes them and fills
// them. Every length is computed in 64 bits and checked against the field that carries it and
// the largest reservation: a command that cannot be described gives null, never a cut length.
// Pointers returned die at the next reservation (it may flush the buffer).
#pragma once

#include <cstdint>

#include "vxp/gdi.h"

struct GrJobWriter;
struct GrPdev;
struct GrBrush;
struct GrPaint;
struct GrTextFont;

// Opcodes: byte 0 of every command. Every command is a multiple of 4 bytes and starts 4-aligned.
constexpr uint8_t kGrCmdRect = 16;                  // rectangle (fill, clip)
constexpr uint8_t kGrCmdPathCurves = 17;            // path with at least one Bezier
constexpr uint8_t kGrCmdPathLines = 18;             // path of lines only
constexpr uint8_t kGrCmdImage = 32;                 // image
constexpr uint8_t kGrCmdColors = 48;                // foreground, background, third colour
constexpr uint8_t kGrCmdRop = 49;                   // raster operation
constexpr uint8_t kGrCmdBackMode = 50;              // background mode
constexpr uint8_t kGrCmdLineWidth = 51;             // line width and dash mask
constexpr uint8_t kGrCmdLineStyleOffset = 52;       // dash start offset
constexpr uint8_t kGrCmdLineCap = 53;               // end cap
constexpr uint8_t kGrCmdLineJoin = 54;              // join and miter limit
constexpr uint8_t kGrCmdClipReset = 55;             // clip to the whole page
constexpr uint8_t kGrCmdBrush = 64;                 // brush
constexpr uint8_t kGrCmdFontSelect = 80;            // device font select
constexpr uint8_t kGrCmdChar = 81;                  // one character
constexpr uint8_t kGrCmdString = 82;                // string of codes
constexpr uint8_t kGrCmdGlyphRegistered = 83;       // glyph kept for the page
constexpr uint8_t kGrCmdGlyphDefine = 84;           // glyph definition
constexpr uint8_t kGrCmdGlyphString = 85;           // string of glyphs sent before
constexpr uint8_t kGrCmdDownloadFontSelect = 86;    // download font select
constexpr uint8_t kGrCmdGlyphOnce = 87;             // glyph for this use only
constexpr uint8_t kGrCmdBeginPage = 96;
constexpr uint8_t kGrCmdEndPage = 97;

constexpr uint32_t kGrBeginPageBytes = 16;
constexpr uint32_t kGrEndPageBytes = 4;

// Rectangle kinds (byte 2 of command 16). Kinds 5 and 6 carry one rectangle (24 bytes).
constexpr uint8_t kGrRectFill = 1;  // fill with the current brush, colours and ROP
constexpr uint8_t kGrRectClip = 5;  // clip to the rectangle
constexpr uint8_t kGrRectKind6 = 6; // one rectangle as well; not sent by this driver
constexpr uint32_t kGrRectBytes = 40;
constexpr uint32_t kGrRectOneBytes = 24;

// Colour record flags (byte 2 of command 48).
constexpr uint8_t kGrColorsBase = 0x01;
constexpr uint8_t kGrColorsOpaque = 0x08;      // background colour follows
constexpr uint8_t kGrColorsThird = 0x10;       // third colour follows
constexpr uint8_t kGrColorsSpace2 = 0x40;      // colour-space code 2
constexpr uint8_t kGrColorsHostIcm = 0x80;     // colours already matched by the host

// Brush record flags (byte 1 of command 64).
constexpr uint8_t kGrBrushPattern = 0x80;
constexpr uint8_t kGrBrush24Bit = 0x01;
constexpr uint8_t kGrBrushHostIcm = 0x40;

// Image format word: low 4 bits the depth code, 0x10 grey rows made by the encoder. Byte 2 of
// the command gets 0x20 when no palette follows, byte 3 gets 0x04 in raster mode.
constexpr uint32_t kGrImageDepthMask = 0x0F;
constexpr uint32_t kGrImageDepth1 = 0;  // 2-entry palette
constexpr uint32_t kGrImageDepth4 = 1;  // 16 entries
constexpr uint32_t kGrImageDepth8 = 2;  // 256 entries; any other depth code is 24 bits
constexpr uint32_t kGrImageGrey = 0x10;
constexpr uint8_t kGrImageNoPalette = 0x20;
constexpr uint8_t kGrImageRaster = 0x04;
constexpr uint32_t kGrImageHeaderBytes = 56;

// Font flags (commands 80 and 86).
constexpr uint16_t kGrFontItalic = 0x0001;
constexpr uint16_t kGrFontBold = 0x0002;
constexpr uint16_t kGrFontKind1 = 0x0004;
constexpr uint16_t kGrFontKind2 = 0x0008;
constexpr uint16_t kGrFontKind3 = 0x0010;  // also set for glyph-index code mode
constexpr uint16_t kGrFontBoldAgain = 0x0020;
constexpr uint16_t kGrFontSpare = 0x0040;
constexpr uint16_t kGrFontVertical = 0x0080;
constexpr uint16_t kGrFontKind4 = 0x0200;
constexpr uint16_t kGrFontNotDevice = 0x2000;  // font kind other than 2

// String flag (byte 2 of command 82): one advance per code instead of one common advance.
constexpr uint8_t kGrStringPerCode = 0x80;

// ROP2 (R2_* code, 0..16) to the printer's ROP3; anything else is source copy.
uint8_t GrRop2ToRop3(uint8_t rop2);

// Rectangle command: kind 5 or 6 carries only `rect` (24 bytes), other kinds both (40 bytes).
uint8_t* GrEncodeRect(GrJobWriter* w, const RECTL& rect, const RECTL& second, uint8_t kind);
// Clip rectangle: command 16 kind 5.
uint8_t* GrEncodeClipRect(GrJobWriter* w, const RECTL& rect);

// Image command sent as given: one reservation, palette (when `palette` and the depth has one)
// and `rows` rows of the source, each one `source_stride` further (back when bottom_up).
uint8_t* GrEncodeImageRows(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                           int32_t sx, int32_t sy, uint32_t source_width, uint32_t rows,
                           uint32_t format, const uint8_t* first_row, const uint8_t* palette,
                           bool bottom_up, int32_t source_stride);
// Image command, rows sent in groups of at most 1 MiB (a group may flush the buffer); 24-bit
// data becomes grey for a monochrome job. Null on failure; otherwise a non-null marker that
// callers must not write through (the header may already be flushed).
uint8_t* GrEncodeImage(GrPdev* pdev, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                       int32_t sy, uint32_t source_width, uint32_t rows, uint32_t format,
                       const uint8_t* first_row, const uint8_t* palette, bool bottom_up,
                       int32_t source_stride);

uint8_t* GrEncodeColors(GrJobWriter* w, const GrPaint& paint);
uint8_t* GrEncodeRop(GrJobWriter* w, uint8_t rop3);
uint8_t* GrEncodeBackMode(GrJobWriter* w, uint8_t mode);
uint8_t* GrEncodeLineWidth(GrJobWriter* w, uint16_t width, uint32_t dash_mask, uint8_t dash_unit);
uint8_t* GrEncodeLineStyleOffset(GrJobWriter* w, uint8_t offset);
uint8_t* GrEncodeLineCap(GrJobWriter* w, uint8_t cap);
uint8_t* GrEncodeLineJoin(GrJobWriter* w, uint8_t join, uint32_t miter_limit);
uint8_t* GrEncodeClipReset(GrJobWriter* w);
// Brush command; null for a kind, depth or pattern size the printer has no form for.
uint8_t* GrEncodeBrush(GrJobWriter* w, const GrBrush& brush);
// The printer tiles patterns from the page origin: nothing is sent. Returns 1.
int GrEncodeBrushOrigin(GrJobWriter* w, const GrBrush& brush);

uint8_t* GrEncodeFontSelect(GrJobWriter* w, const GrTextFont& font);
uint8_t* GrEncodeDownloadFontSelect(GrJobWriter* w, const GrTextFont& font);
uint8_t* GrEncodeChar(GrJobWriter* w, const RECTL& cell, int32_t x, int32_t y, uint16_t code);
// One character drawn from outline path records (relative to the cell's corner).
uint8_t* GrEncodeCharPath(GrJobWriter* w, const RECTL& cell, int32_t x, int32_t y, uint16_t code,
                          const uint8_t* path_records, uint32_t path_bytes);
// String: advances (one common, or one per code when advance_count == code_count), then codes.
uint8_t* GrEncodeString(GrJobWriter* w, const RECTL& background, int32_t x, int32_t y,
                        const uint16_t* codes, const int16_t* advances, uint16_t code_count,
                        uint16_t advance_count);
// Glyph bitmap: registered for the page (83) or for this use only (87).
uint8_t* GrEncodeGlyph(GrJobWriter* w, bool registered, const RECTL& bitmap_rect, uint8_t flags,
                       uint16_t code, int32_t cell_x, int32_t cell_y, int32_t left, int32_t top,
                       uint32_t width, uint32_t height, const uint8_t* data,
                       uint32_t padded_length, int32_t data_length, uint8_t compression);
// Glyph definition; null without writing anything when there is no data (not a failure).
uint8_t* GrEncodeGlyphDefine(GrJobWriter* w, uint8_t flags, uint16_t code, uint32_t width,
                             uint32_t height, const uint8_t* data, uint32_t padded_length,
                             uint32_t data_length, uint8_t compression);
struct GrGlyphStringEntry {
  int16_t dx;
  int16_t dy;
  uint16_t code;
};
uint8_t* GrEncodeGlyphString(GrJobWriter* w, const RECTL& background, uint8_t flags,
                             int32_t start_x, int32_t start_y, const GrGlyphStringEntry* entries,
                             uint16_t count);

// Begin page: {96, 0, 0, 0, u32 width, u32 length, u16 res_x, u16 res_y}. The command, or null.
uint8_t* GrEncodeBeginPage(GrJobWriter* w, int32_t width, int32_t length, uint16_t res_x,
                           uint16_t res_y);
// End page: {97, 0, 0, 0}. The command, or null.
uint8_t* GrEncodeEndPage(GrJobWriter* w);
