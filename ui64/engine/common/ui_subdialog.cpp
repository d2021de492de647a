// The entry of every sub-dialog. Code of every build calls it (setup code opens the options
// page through it), but only the user-interface library can show a dialog: that library puts
// its runner into the slot as it loads. Without a runner nothing is shown and the caller reads
// a cancel, never a confirmation left over from an earlier dialog.
#include <atomic>

#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"

namespace {

std::atomic<UiSubDialogRunner> g_runner{nullptr};

}  // namespace

UiSubDialogRunner UiSetSubDialogRunner(UiSubDialogRunner runner) {
  return g_runner.exchange(runner);
}

int UiRunSubDialog(DriverContext* ctx, HWND owner, uint16_t page_id, int mode) {
  if (UiSubDialogRunner runner = g_runner.load()) return runner(ctx, owner, page_id, mode);
  if (ctx && ctx->work) ctx->work->sheetApplyState = 0;
  return -1;
}
