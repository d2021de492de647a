// A changed control's value through the model's rules: stored into its item, then the
// feature's active Alert (a message box whose answer keeps or reverts the value) or its change
// Transacts, built-in functions and page commands; and the change-action guard that keeps a
// rule from reopening its own sub-dialog.
#include "common/base/context.h"
#include "ui64/engine/ui_page_engine.h"

// Placeholders until value changes are built: nothing is stored, shown or run.
int UiStoreControlChange(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t value) {
  return UiApplyControlChange(ctx, page, control, value, 1);
}
int UiApplyControlChange(DriverContext*, PageDesc*, ControlDesc*, uint32_t, int) { return 0; }
int UiRunChangeActions(DriverContext*, PageDesc*, const FeatureNode*, int16_t) { return 0; }
int UiShowAlertMessageBox(DriverContext*, const AlertEntry*, HWND) { return 0; }
int UiShowFeatureAlert(DriverContext*, PageDesc*, const FeatureNode*) { return 0; }
void UiClearChangeActionGuard(DriverContext*, uint32_t, WPARAM, LPARAM, int) {}

void UiShowControlHint(DriverContext* ctx, ControlDesc* control, HWND window, int x, int y) {
  UiShowHint(ctx, control, window, x, y, -1);
}
