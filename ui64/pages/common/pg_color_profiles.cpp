// The colour matching and adjustment module's hooks. Placeholders until the module is built:
// every hook answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/engine/common/ui_services.h"

// Will run 100-124, 308, 310, 311 and 325 (only 111-124 without windows).
int PgColorProfileBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

// Will keep the profile list in line with the settings.
int PgColorProfileEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

#if defined(VRAX_BUILD_UI)
// Will drive the colour pages' controls.
int PgColorProfileControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM,
                                 void*) {
  return 0;
}
#endif

// Will answer 1291-1293 (profile index below the default, list full, profile file acceptable).
uint32_t PgEvalColorProfileJudgeHook(DriverContext*, uint16_t) { return 0; }

ControlDesc* PgGetCmmFileEdit(DriverContext* ctx) {
  constexpr uint16_t kCmmPage = 4011;
  constexpr uint16_t kCmmFileEdit = 2825;
  PageDesc* page = UiFindPage(ctx, kCmmPage);
  // A null page would search every page.
  return page == nullptr ? nullptr : UiFindControl(ctx, page, kCmmFileEdit);
}
