// A stand-in for the sub-dialog runner, for tests of code that opens a sub-dialog but is not
// about the dialog: a box "dialog <page> <mode>" over the owner, captioned with the printer
// name, with OK and Cancel (scripted through VxpScriptMessageBoxAnswers); OK confirms. While
// alive it replaces the runner of the test program's common library.
#pragma once

#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace vrax_test {

class SubDialogStandIn {
 public:
  SubDialogStandIn() : previous_(UiSetSubDialogRunner(&Run)) {}
  ~SubDialogStandIn() { UiSetSubDialogRunner(previous_); }
  SubDialogStandIn(const SubDialogStandIn&) = delete;
  SubDialogStandIn& operator=(const SubDialogStandIn&) = delete;

 private:
  static int Run(DriverContext* ctx, HWND owner, uint16_t page_id, int mode) {
    WCHAR text[48];
    if (VxpFormatW(text, 48, u"dialog %u %d", static_cast<unsigned>(page_id), mode) < 0)
      text[0] = 0;
    const WCHAR* caption = ctx ? EnvGetPrinterName(ctx) : nullptr;
    const int answer = MessageBoxW(owner, text, caption ? caption : u"", MB_OKCANCEL);
    if (ctx && ctx->work) ctx->work->sheetApplyState = answer == IDOK ? 1 : 0;
    return answer == IDOK ? IDOK : IDCANCEL;
  }

  UiSubDialogRunner previous_;
};

}  // namespace vrax_test
