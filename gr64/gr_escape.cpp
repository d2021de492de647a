// Escapes. Will answer the driver's escapes; until then none is supported.
#include "gr64/gr_escape.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

ULONG DrvEscape(SURFOBJ* surface, ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (GrCheckedSurfacePdev(surface)) SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}
