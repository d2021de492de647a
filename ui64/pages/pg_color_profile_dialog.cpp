// The hook of the file dialog that picks a colour profile (the reference button of the profile
// dialogs): the dialog closes only on a file that passes the profile header check; the chosen
// path goes to the WorkBlock scratch text for the sub-dialog runner.
#include <cstddef>

#include "common/base/context.h"
#include "common/store/env_host_quirks.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/pg_file_dialog_hook.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/commdlg.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr int kCtlFileName = 1152;
constexpr int kCtlFileType = 1136;

bool HasWildcard(const WCHAR* s) {
  for (; *s; ++s)
    if (*s == u'*' || *s == u'?') return true;
  return false;
}

UINT_PTR OnOk(DriverContext* ctx, HWND dialog) {
  UiClearChangeActionGuard(ctx, 0, 0, 0, 1);
  WCHAR* scratch = ctx->work->scratchText;
  scratch[0] = 0;
  GetDlgItemTextW(dialog, kCtlFileName, scratch, kWorkScratchChars);
  if (HasWildcard(scratch)) return 0;  // the dialog filters its list by the pattern
  if (scratch[0] == 0 || scratch[1] != u':') {
    // The folder list is a list box: the dialog's current folder read from it as the
    // settings-file dialogs read it; no extension is added to a profile's name.
    WCHAR name[kWorkScratchChars];
    WCHAR folder[kWorkScratchChars];
    VxpWcsCopy(name, kWorkScratchChars, scratch);
    if (PgGetDialogFolder(dialog, folder, kWorkScratchChars, 0) < 0 ||
        PgCompleteFileName(folder, name, nullptr, scratch, kWorkScratchChars) < 0)
      scratch[0] = 0;
  }
  if (!PgIsValidColorProfile(scratch)) {
    EnvWarningBox(ctx, dialog, kPgStrProfileRejected);
    return 1;
  }
  ctx->work->sheetApplyState = 1;
  return 0;
}

}  // namespace

UINT_PTR PgColorProfileFileDlgHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lparam);
    auto* ctx = ofn ? reinterpret_cast<DriverContext*>(ofn->lCustData) : nullptr;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    if (EnvIsVistaOrLater()) {
      const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
      SetWindowLongPtrW(dialog, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
    }
    if (ctx) EnvRestoreChildWndProcs(ctx, dialog);
    return 1;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!ctx || !ctx->work) return 0;
  switch (LOWORD(wparam)) {
    case IDOK:
      return OnOk(ctx, dialog);
    case IDCANCEL:
      UiClearChangeActionGuard(ctx, 0, 0, 0, 1);
      ctx->work->sheetApplyState = 0;
      return 0;
    case kCtlFileType: {
      if (HIWORD(wparam) != CBN_SELCHANGE) return 0;
      PageDesc* page = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
      SetDlgItemTextW(dialog, kCtlFileName, PgGetFileFilter(page, dialog));
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      return 0;
    }
    default:
      return 0;
  }
}
