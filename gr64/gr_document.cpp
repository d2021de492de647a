// Document and page hooks. Will bind the spool library at the start of a document and write
// the job's header, page and trailer records; until then no document can start.
#include "gr64/gr_document.h"

#include "gr64/gr_pdev.h"
#include "vxp/errors.h"

namespace {

BOOL NotYet(SURFOBJ* surface) {
  if (GrCheckedSurfacePdev(surface)) SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR, DWORD) { return NotYet(surface); }
BOOL DrvStartPage(SURFOBJ* surface) { return NotYet(surface); }
BOOL DrvSendPage(SURFOBJ* surface) { return NotYet(surface); }

BOOL DrvEndDoc(SURFOBJ* surface, FLONG) {
  // Ending touches nothing yet: no document was started.
  return GrCheckedSurfacePdev(surface) ? TRUE : FALSE;
}
