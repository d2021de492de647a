// The control-message chain: every message of a page or control goes to the built-in control
// hook first, then to the feature modules' control handlers in table order. Never lets a
// later handler see a message an earlier one answered.
#include "common/base/context.h"
#include "ui64/engine/ui_dispatch_testing.h"
#include "ui64/engine/ui_engine.h"

namespace {

thread_local UiControlHookFn t_builtInHook = nullptr;  // test hook; null: the real one

}  // namespace

void UiTestReplaceBuiltInControlHook(UiControlHookFn hook) { t_builtInHook = hook; }

int UiDispatchControlMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam) {
  const UiControlHookFn head = t_builtInHook ? t_builtInHook : UiBuiltInControlHook;
  const int answer = head(ctx, page, control, message, wparam, lparam);
  if (answer != 0) return answer;
  const UcfModuleList* list = ctx && ctx->work ? ctx->work->ucfModules : nullptr;
  if (!list || !list->modules) return answer;
  for (int i = 0; i < list->count; ++i) {
    const UcfModule& m = list->modules[i];
    if (!m.control) continue;
    const int handled = m.control(ctx, page, control, message, wparam, lparam, m.privateBuffer);
    if (handled != 0) return handled;
  }
  return 0;
}
