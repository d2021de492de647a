// The registry of glyphs downloaded to the printer, per page key, and the downloaded-glyph
// routes of text output.
#pragma once

#include <cstdint>

#include "vxp/font.h"
#include "vxp/gdi.h"

struct GrPdev;
struct GrTextFont;
struct GrTextGeometry;

// Flags byte of the glyph commands.
constexpr uint8_t kGrGlyphFlagIndices = 4;
constexpr uint8_t kGrGlyphFlagChars = 8;
constexpr uint8_t kGrGlyphFlagReference = 0x40;  // sent before on this page: no data
// Compression byte of the glyph commands.
constexpr uint8_t kGrGlyphCompressionNone = 0;
constexpr uint8_t kGrGlyphCompressionPacked = 2;

// One downloaded glyph: the bucket chain link first.
struct GlyphRegEntry {
  GlyphRegEntry* next;
  uint32_t fontId;
  uint16_t page;
  uint16_t code;
  uint8_t codeMode;
};

// The font description of the downloaded-glyph route; sends the font select when the font
// changed. 1 done or nothing to do, 0 failure.
int GrSelectDownloadFont(GrPdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                         const IFIMETRICS& ifi, const XFORML& m, const GrTextGeometry& g,
                         GrTextFont* out);
int GrTextByGlyphBitmaps(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                         const XFORML& m, const GrTextFont& tf);
int GrTextAsGlyphs(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                   int use_registry, const GrTextFont& tf);
int GrDownloadGlyphs(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextFont& tf);
int GrTextAsGlyphString(GrPdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextGeometry& g,
                        const GrTextFont& tf);

uint32_t GrGlyphHash(const GrPdev* pdev, uint32_t font_id, uint16_t page, uint16_t code);
// Appends an entry to the bucket's chain; null for a bad bucket or an empty pool.
GlyphRegEntry* GrGlyphRegister(GrPdev* pdev, uint32_t bucket, uint32_t font_id, uint16_t page,
                               uint16_t code, uint8_t code_mode);
int GrGlyphIsRegistered(const GrPdev* pdev, uint32_t bucket, uint32_t font_id, uint16_t page,
                        uint16_t code, uint8_t code_mode);
// Forgets every downloaded glyph (the entries go back to the pool) and starts a new page key.
int GrGlyphRegistryClear(GrPdev* pdev);

// One glyph's bits ready to send (a pool buffer): packed when that is shorter, else plain.
struct GrGlyphData {
  uint8_t* buffer;
  uint32_t paddedLength;
  int32_t dataLength;
  uint8_t compression;
};
// 1, or 0 when the glyph is too large or the pool is empty (after one registry clear and
// retry when retry_after_clear is set).
int GrPrepareGlyphData(GrPdev* pdev, const GLYPHBITS& gb, GrGlyphData* out,
                       bool retry_after_clear);
