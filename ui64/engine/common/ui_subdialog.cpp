// Property-sheet pages run as modal sub-dialogs. Placeholder until the sub-dialog is built:
// every run is cancelled.
#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/user.h"

int UiRunSubDialog(DriverContext* ctx, HWND, uint16_t, int) {
  if (ctx && ctx->work) ctx->work->sheetApplyState = 0;
  return IDCANCEL;
}
