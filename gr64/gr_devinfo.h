// The device description the engine gets at enable time: the PDEV's values read from the
// settings, GDIINFO and DEVINFO, and the character-set table.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"
#include "vxp/types.h"

struct GrPdev;

int GrReadDeviceValues(GrPdev* pdev);                         // 1
void GrReadPageGeometry(GrPdev* pdev);                        // the paper values
void GrFillGdiInfo(GrPdev* pdev, ULONG size, ULONG* gdiinfo);  // copies min(size, record) bytes
int GrFillDevInfo(GrPdev* pdev, ULONG size, DEVINFO* devinfo, ULONG halftone_pattern_size);
ULONG GrHalftonePatternSize(ULONG x_res, ULONG y_res, int one_smaller);
int GrMapCodePageCharset(UINT value, UINT out_pair[2], int direction);  // 1 found, 0 not
UINT GrGetAnsiCodePage();
