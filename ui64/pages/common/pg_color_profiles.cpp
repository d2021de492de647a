// The colour matching and adjustment module's hooks that every build carries. Placeholders
// until the module is built.
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/engine/common/ui_services.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"

// Every build: the profile list's functions 111-124 (add, delete, save and load an entry),
// which take no page. Their work is a placeholder until the profile list is built: they are
// answered here, so no later module sees them, and change nothing. The user interface's hook
// (pg_pages.h) runs the page functions and passes these on.
int PgColorProfileBuiltInFunc(DriverContext*, uint16_t number, void*) {
  return number >= kPgFuncProfileListFirst && number <= kPgFuncProfileListLast ? 1 : 0;
}

// Will keep the profile list in line with the settings.
int PgColorProfileEventHook(DriverContext*, uint32_t, void*, void*) { return 0; }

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
