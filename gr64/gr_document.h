// Documents and pages: the spool library's binding, the job's settings at the start of a
// document, the header, page and trailer records around every page.
#pragma once

#include <cstdint>

#include "vxp/gdi.h"
#include "vxp/types.h"

struct DriverContext;
struct GrPdev;

constexpr uint32_t kGrPathCapacity = 260;       // a file path, terminator included
constexpr uint32_t kGrMaxDriverPath = 240;      // longest driver path the library is found from
constexpr int32_t kGrMaxJobNameChars = 16383;   // 2 bytes each still fit the i16 length

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR doc_name /* may be null */, DWORD job_id);
BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);
BOOL DrvStartPage(SURFOBJ* surface);
BOOL DrvSendPage(SURFOBJ* surface);

// The spool library's full path from the printer's driver path; its directory is put on PATH.
int GrPrepareSpoolLibrary(GrPdev* pdev, HANDLE printer, WCHAR path[kGrPathCapacity]);  // 1/0
// The pure part: directory of driver_path (cut at its last backslash) and directory\name.
int GrSpoolLibraryPath(const WCHAR* driver_path, const WCHAR* library_name,
                       WCHAR path[kGrPathCapacity], WCHAR directory[kGrPathCapacity]);  // 1/0
// Appends directory to the process's PATH unless an entry already names it (1/0).
int GrAddToPath(const WCHAR* directory);
// Reloads the stored settings for a job, keeping the job strings set by escape. Always 1.
int GrPrepareJobSettings(DriverContext* ctx, DEVMODEW* devmode_copy, uint32_t merge_flags,
                         HANDLE printer, DWORD job_id);
void GrApplyPrintTimeRules(DriverContext* ctx);
// Forgets the drawing state the printer had on the previous page.
void GrForgetPageState(GrPdev* pdev);
