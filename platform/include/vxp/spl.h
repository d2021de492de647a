// The spool library: the rendering DLL hands each job's bytes to it instead of to the spooler.
// It sits in the printer's driver directory under the file name below and is resolved by name.
#pragma once

#include "vxp/types.h"

#define VXP_SPOOL_LIBRARY_FILE u"QX19C124.DLL"

using PFN_DrvSplStartDoc = HANDLE (*)(HANDLE printer, DWORD job_id);
using PFN_DrvSplStartDocEx = HANDLE (*)(HANDLE printer, DWORD job_id);
using PFN_DrvSplStartPage = BOOL (*)(HANDLE spool);
using PFN_DrvSplWritePrinter = BOOL (*)(HANDLE spool, LPVOID bytes, DWORD count, LPDWORD written);
using PFN_DrvSplEndPage = BOOL (*)(HANDLE spool);
using PFN_DrvSplEndDoc = BOOL (*)(HANDLE spool);
using PFN_DrvSplClose = BOOL (*)(HANDLE spool);
