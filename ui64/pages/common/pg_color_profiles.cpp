// The colour matching and adjustment module's hooks. Placeholders until the module is built:
// every hook answers 0 and touches nothing.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/engine/common/ui_services.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"

#if defined(VRAX_BUILD_UI)
// Will run 100-124, 308, 310, 311 and 325.
int PgColorProfileBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }
#else
// Without windows only the profile list's functions 111-124 (add, delete, save and load an
// entry), which take no page. Their work is a placeholder until the profile list is built:
// they are answered here, so no later module sees them, and change nothing.
int PgColorProfileBuiltInFunc(DriverContext*, uint16_t number, void*) {
  return number >= kPgFuncProfileListFirst && number <= kPgFuncProfileListLast ? 1 : 0;
}
#endif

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

namespace {

constexpr uint16_t kCmmPage = 4011;

ControlDesc* CmmPageControl(DriverContext* ctx, uint16_t control_id) {
  PageDesc* page = UiFindPage(ctx, kCmmPage);
  // A null page would search every page.
  return page == nullptr ? nullptr : UiFindControl(ctx, page, control_id);
}

}  // namespace

ControlDesc* PgGetCmmFileEdit(DriverContext* ctx) {
  constexpr uint16_t kCmmFileEdit = 2825;
  return CmmPageControl(ctx, kCmmFileEdit);
}

ControlDesc* PgGetCmmNameEdit(DriverContext* ctx) {
  constexpr uint16_t kCmmNameEdit = 2823;
  return CmmPageControl(ctx, kCmmNameEdit);
}

int32_t PgGetColorProfileCount(DriverContext* ctx) {
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetLanguageSectionName(ctx);
  if (!ini || !ini[0] || !section) return 0;
  return static_cast<int32_t>(EnvIniGetInt(section, u"CmmCount", 0, ini));
}

// Placeholder until the colour-profile list is built: no profile is loaded.
void PgLoadColorProfileEntry(DriverContext*, int32_t) {}
