// Global and local memory. GlobalAlloc memory is fixed: the handle is the address.
#pragma once

#include "vxp/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

VXP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
VXP_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
// Null-safe; returns null on success, the handle on failure.
VXP_API HGLOBAL GlobalFree(HGLOBAL mem);
VXP_API LPVOID GlobalLock(HGLOBAL mem);
VXP_API BOOL GlobalUnlock(HGLOBAL mem);
VXP_API SIZE_T GlobalSize(HGLOBAL mem);
VXP_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
VXP_API HLOCAL LocalFree(HLOCAL mem);

// Allocation-failure injection for the driver's failure paths, on the calling thread only: of
// its next GlobalAlloc and LocalAlloc calls the first `skip` succeed and the following `count`
// fail with ERROR_NOT_ENOUGH_MEMORY. count 0 stops the injection.
VXP_API void VxpInjectGlobalAllocFailure(ULONG skip, ULONG count);
