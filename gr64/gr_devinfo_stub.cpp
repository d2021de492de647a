// Stand-in bodies until the device description lands; deleted then.
#include "gr64/gr_devinfo.h"
#include "gr64/gr_pdev.h"

// Answers with fixed values, reading no settings and leaving the callers' buffers untouched.
int GrReadDeviceValues(GrPdev* pdev) {
  // DrvStartPage passes this one value as both the x and y resolution of the begin-page command.
  pdev->resolution = 600;
  pdev->writer.pdev = pdev;
  return 1;
}
void GrReadPageGeometry(GrPdev*) {}
void GrFillGdiInfo(GrPdev*, ULONG, ULONG*) {}
int GrFillDevInfo(GrPdev*, ULONG, DEVINFO*, ULONG) { return 1; }
ULONG GrHalftonePatternSize(ULONG, ULONG, int) { return 7; }
int GrMapCodePageCharset(UINT, UINT*, int) { return 0; }
UINT GrGetAnsiCodePage() { return 1252; }
