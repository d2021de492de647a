// The static table of the ten feature modules, in dispatch order and in this build's variant,
// the hooks of a module that has nothing to say, and the dispatch of the modules' Judge hooks.
// Owns the rows and their private sizes; the framework copies them per context. Never holds
// per-context state: after the libraries have loaded the table does not change.
#include "common/items/itm_ids.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"

int PgNoBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

int PgNoControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM, void*) {
  return 0;
}

int PgNoEvent(DriverContext*, uint32_t, void*, void*) { return 0; }

namespace {

// The window-less builds (renderer, interface) keep the same ten rows; a hook that only
// drives windows is replaced by the neutral one there.
#if defined(VRAX_BUILD_UI)
#define PG_UI_ONLY(hook, neutral) hook
#else
#define PG_UI_ONLY(hook, neutral) neutral
#endif
#define PG_CONTROL(hook) PG_UI_ONLY(hook, PgNoControlHandler)

// Only the chapters module keeps private data: the chapter array saved while a settings
// transaction is open. Hooks that drive windows and live in the user-interface library's own
// page files are not named here: those files put them in (PgSetModuleWindowHooks) as the
// library loads, before any context copies the table.
UcfModule g_modules[kUcfModuleCount] = {
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // presets
    {0, nullptr, PgStampBuiltInFunc, PG_CONTROL(PgStampControlHandler),
     PG_UI_ONLY(PgStampEventHook, PgNoEvent)},  // stamps and copy protect
    {0, nullptr, PgColorProfileBuiltInFunc, PG_CONTROL(PgColorProfileControlHandler),
     PgColorProfileEventHook},  // colour matching
    {0, nullptr, PG_UI_ONLY(PgFreeSizeBuiltInFunc, PgNoBuiltInFunc),
     PG_CONTROL(PgFreeSizeControlHandler), PgFreeSizeEventHook},  // custom paper size
    {8, nullptr, PgChapterBuiltInFunc, PgNoControlHandler,
     PgChapterEventHook},  // chapters and covers
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler,
     PgNoEvent},  // installable options
    {0, nullptr, PgNoBuiltInFunc, PG_CONTROL(PgFontSubstControlHandler),
     PgFontSubstEventHook},  // font substitution
    {0, nullptr, PgNoBuiltInFunc, PG_CONTROL(PgSummaryControlHandler),
     PgNoEvent},  // settings summary
    {0, nullptr, PgLockBuiltInFunc, PG_CONTROL(PgLockControlHandler),
     PgLockEventHook},  // settings lock
    {0, nullptr, PgMiscBuiltInFunc, PG_CONTROL(PgMiscControlHandler),
     PgMiscEventHook},  // miscellaneous pages
};

#undef PG_CONTROL
#undef PG_UI_ONLY

}  // namespace

const UcfModule* PgGetUcfModuleTable(int* count) {
  if (count) *count = kUcfModuleCount;
  return g_modules;
}

int PgSetModuleWindowHooks(int module, UcfBuiltInHook built_in, UcfControlHook control,
                           UcfEventHook event) {
  if (module < 0 || module >= kUcfModuleCount) return 0;
  UcfModule& row = g_modules[module];
  if (built_in) row.builtInFunc = built_in;
  if (control) row.control = control;
  if (event) row.event = event;
  return 1;
}

// Judge hooks of the modules: slots 0-15 of module 2 (1291-1306) belong to colour matching,
// those of module 9 (1403-1418) to the miscellaneous pages; no other module defines any.
uint32_t PgEvalUcfJudgeHook(DriverContext* ctx, uint16_t item_id) {
  uint32_t result = 0;
  if (item_id >= kItmId_wdmJudgeHookUcf20 && item_id <= kItmId_wdmJudgeHookUcf215)
    result = PgEvalColorProfileJudgeHook(ctx, item_id);
  if (item_id >= kItmId_wdmJudgeHookUcf90 && item_id <= kItmId_wdmJudgeHookUcf915)
    result = PgEvalMiscJudgeHook(ctx, item_id);
  return result;
}
