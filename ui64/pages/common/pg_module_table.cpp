// The static table of the ten feature modules, in dispatch order, the hooks of a module that
// has nothing to say, and the modules' Judge hooks (a placeholder answering 0 until the modules
// are built). Owns the rows and their private sizes; the framework copies them
// per context. Never holds per-context state: the table is constant.
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

int PgNoBuiltInFunc(DriverContext*, uint16_t, void*) { return 0; }

int PgNoControlHandler(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM, void*) {
  return 0;
}

int PgNoEvent(DriverContext*, uint32_t, void*, void*) { return 0; }

namespace {

// Each module's own hooks replace the neutral ones as the module is built. Only the chapters
// module keeps private data: the chapter array saved while a settings transaction is open.
const UcfModule kModules[kUcfModuleCount] = {
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // presets
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // stamps and copy protect
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // colour matching
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // custom paper size
    {8, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // chapters and covers
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // installable options
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // font substitution
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // settings summary
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // settings lock
    {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler, PgNoEvent},  // miscellaneous pages
};

}  // namespace

const UcfModule* PgGetUcfModuleTable(int* count) {
  if (count) *count = kUcfModuleCount;
  return kModules;
}

// Will ask the colour-matching module (1291-1306) or the miscellaneous module (1403-1418).
uint32_t PgEvalUcfJudgeHook(DriverContext*, uint16_t) { return 0; }
