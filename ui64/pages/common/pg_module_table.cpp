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

// Every build has the same ten rows; a hook that only drives windows lives in the
// user-interface library's own page files, which put it in (PgSetModuleWindowHooks) as the
// library loads, before any context copies the table. Only the chapters module keeps private
// data: the chapter array saved while a settings transaction is open.
UcfModule g_modules[kUcfModuleCount] = {
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},           // presets
    {0, nullptr, PgStampBuiltInFunc, PgNoControlHandler, PgNoEvent},        // stamps, copy protect
    {0, nullptr, PgColorProfileBuiltInFunc, PgNoControlHandler,
     PgColorProfileEventHook},                                              // colour matching
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgFreeSizeEventHook}, // custom paper size
    {8, nullptr, PgChapterBuiltInFunc, PgNoControlHandler,
     PgChapterEventHook},                                                   // chapters and covers
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},           // installable options
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgFontSubstEventHook},  // font substitution
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},           // settings summary
    {0, nullptr, PgLockBuiltInFunc, PgNoControlHandler, PgLockEventHook},   // settings lock
    {0, nullptr, PgMiscBuiltInFunc, PgNoControlHandler, PgMiscEventHook},   // miscellaneous pages
};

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
