// What the chapter editors show in the user interface: warning boxes and questions over the
// chapters page, the focus back on the page-list edit, and the selection of the chapter list
// box. It enters the common editors through PgSetChapterUi as the library loads.
#include "common/base/context.h"
#include "common/store/env_msgbox.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

HWND ControlWindow(DriverContext* ctx, PageDesc* page, uint16_t control_id) {
  ControlDesc* control = page ? UiFindControl(ctx, page, control_id) : nullptr;
  return control ? control->window : nullptr;
}

void Warn(DriverContext* ctx, PageDesc* page, uint16_t string_id) {
  EnvMessageBoxById(ctx, page ? page->window : nullptr, string_id, MB_ICONWARNING, MB_OK);
  if (HWND edit = ControlWindow(ctx, page, kPgCtlChapterPageList)) SetFocus(edit);
}

int Confirm(DriverContext* ctx, PageDesc* page, uint16_t string_id) {
  return EnvMessageBoxById(ctx, page ? page->window : nullptr, string_id, MB_ICONQUESTION,
                           MB_OKCANCEL) == IDOK
             ? 1
             : 0;
}

int32_t Selected(DriverContext* ctx, PageDesc* page) {
  if (HWND list = ControlWindow(ctx, page, kPgCtlChapterList)) {
    return static_cast<int32_t>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  }
  return ctx && ctx->work ? ctx->work->chapterSelection : -1;
}

void Select(DriverContext* ctx, PageDesc* page, int32_t row) {
  if (ctx && ctx->work) ctx->work->chapterSelection = row;
  if (HWND list = ControlWindow(ctx, page, kPgCtlChapterList)) {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
}

void Repaint(DriverContext* ctx, PageDesc* page) {
  if (HWND list = ControlWindow(ctx, page, kPgCtlChapterList)) InvalidateRect(list, nullptr, TRUE);
}

constexpr PgChapterUi kWindows = {Warn, Confirm, Selected, Select, Repaint};

[[maybe_unused]] const int kRegistered = (PgSetChapterUi(&kWindows), 1);

}  // namespace
