// Device-font and font-table copies: turns the model image's narrow font lists ("DeviceFonts",
// "FontCartridge") and the pairs of its FontTbl feature into the fixed-size wide records the
// settings store keeps, compares and persists. Owns the two record layouts, which are a
// storage format (raw printer-data values and settings). Never writes a name past its 32
// characters of room and never reads an image record through a typed pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Room of a font name in characters, terminator included: 31 characters are kept.
constexpr int32_t kMdlFontNameChars = 32;

// One device font. 68 bytes, no padding; persisted as raw bytes.
struct DeviceFontEntry {
  uint32_t fontId;                   //  0 the number the model gives the font
  WCHAR name[kMdlFontNameChars];     //  4 zero-terminated, zero-filled
};
static_assert(sizeof(DeviceFontEntry) == 68);
static_assert(offsetof(DeviceFontEntry, name) == 4);

// One TrueType face and the device font that replaces it. 128 bytes, no padding.
struct FontSubstEntry {
  WCHAR trueTypeFace[kMdlFontNameChars];  //  0 zero-terminated, zero-filled
  WCHAR deviceFont[kMdlFontNameChars];    // 64 zero-terminated, zero-filled
};
static_assert(sizeof(FontSubstEntry) == 128);
static_assert(offsetof(FontSubstEntry, deviceFont) == 64);

// A new zero-filled array (MdlFree it) of the image's "DeviceFonts" list in list order, and
// its count. Null and count 0 when the list is empty or memory runs out; null with the count
// untouched when the context has no image. count may be null.
DeviceFontEntry* MdlCopyDeviceFonts(const DriverContext* ctx, int32_t* count);
// The same for the "FontCartridge" list.
DeviceFontEntry* MdlCopyFontCartridges(const DriverContext* ctx, int32_t* count);
// A new zero-filled array (MdlFree it) of the pairs of the model's font table (the first
// option with pairs of the first feature of type exactly FontTbl), and the number of pairs.
// Null with the count untouched when there is no such table or memory runs out.
FontSubstEntry* MdlCopyFontTable(const DriverContext* ctx, int32_t* count);
