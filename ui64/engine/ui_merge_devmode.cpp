// The document-properties merge without a dialog: the caller's device mode merged into the
// printer's settings and the result copied out.
#include "ui64/engine/ui_entry.h"

// Will merge; fails until then.
LONG UiMergeDocumentDevmode(DOCUMENTPROPERTYHEADER*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}
