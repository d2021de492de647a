// The device description the engine gets at enable time: the PDEV's device values read from the
// settings, the GDIINFO and DEVINFO records built from them, and the character-set table. Never
// writes more of a caller's record than the caller said it holds.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"
#include "vxp/types.h"

struct GrPdev;

// Fills the PDEV's device values from its context's settings (missing items read 0). -> 1
int GrReadDeviceValues(GrPdev* pdev);
// The paper part of the device values: paper code, dimensions, sizes and offset in dots.
void GrReadPageGeometry(GrPdev* pdev);
// Builds GDIINFO and copies its first min(size, sizeof(GDIINFO)) bytes to the caller; also keeps
// the page size in dots for banding. A null buffer receives nothing.
void GrFillGdiInfo(GrPdev* pdev, ULONG size, ULONG* gdiinfo);
// Builds DEVINFO, creates the PDEV's default palette and copies min(size, sizeof(DEVINFO)) bytes
// to the caller. -> 1, or 0 when the palette cannot be made or a null buffer has a size.
int GrFillDevInfo(GrPdev* pdev, ULONG size, DEVINFO* devinfo, ULONG halftone_pattern_size);
// The HT_PATSIZE_* code for a resolution: the smaller of the two decides; one_smaller takes the
// code two steps down.
ULONG GrHalftonePatternSize(ULONG x_res, ULONG y_res, int one_smaller);
// direction 1: character set -> code page; 2: code page -> character set. out_pair receives
// (character set, code page) of the row found. -> 1 found, 0 not (out_pair untouched).
constexpr int kGrCharsetToCodePage = 1;
constexpr int kGrCodePageToCharset = 2;
int GrMapCodePageCharset(UINT value, UINT out_pair[2], int direction);
// The machine's ANSI code page, as the engine reports it.
UINT GrGetAnsiCodePage();

// The printer's colour description (chromaticities and dyes) reported in every GDIINFO.
extern const COLORINFO kGrDeviceColorInfo;
