// Property-sheet pages run as modal sub-dialogs. Until the pages exist, the run is a box that
// names the page and the mode ("dialog <page> <mode>") with OK and Cancel: OK stands for the
// user confirming the page.
#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"
#include "vxp/user.h"

int UiRunSubDialog(DriverContext* ctx, HWND owner, uint16_t page_id, int mode) {
  WCHAR text[48];
  if (VxpFormatW(text, 48, u"dialog %u %d", static_cast<unsigned>(page_id), mode) < 0) text[0] = 0;
  const WCHAR* caption = ctx ? EnvGetPrinterName(ctx) : nullptr;
  const int answer = MessageBoxW(owner, text, caption ? caption : u"", MB_OKCANCEL);
  if (ctx && ctx->work) ctx->work->sheetApplyState = answer == IDOK ? 1 : 0;
  return answer == IDOK ? IDOK : IDCANCEL;
}
