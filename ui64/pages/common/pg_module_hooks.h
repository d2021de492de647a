// The hooks each feature module puts into the module table, and the modules' Judge hooks.
// Declarations only; every hook lives in its module's file (pg_stamps.cpp,
// pg_color_profiles.cpp, pg_custom_size.cpp, pg_chapters.cpp, pg_options.cpp,
// pg_font_subst.cpp, pg_lock.cpp, pg_misc.cpp) and is the same in every build. Hooks that
// drive windows live in the user-interface library itself (ui64/pages/pg_pages.h and the page
// files) and enter the table through PgSetModuleWindowHooks; a window hook that replaces one of
// these passes the numbers and codes it does not own on to it.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// Built-in functions (number range each answers in the UI build, in brackets).
int PgStampBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);         // 327
int PgColorProfileBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);  // 111-124
int PgChapterBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);       // 300-307
int PgLockBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);  // 312, 10000-11976
int PgMiscBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);          // 901

// Event hooks every build carries.
int PgColorProfileEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgFreeSizeEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgChapterEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgFontSubstEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgLockEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgMiscEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);


// Judge hooks: the colour-matching module answers 1291-1306, the miscellaneous module
// 1403-1418; 0 for every id the module does not define.
uint32_t PgEvalColorProfileJudgeHook(DriverContext* ctx, uint16_t item_id);
uint32_t PgEvalMiscJudgeHook(DriverContext* ctx, uint16_t item_id);
// 1 when dmCopies is below vdmSeparationSheetCycle (both signed 16-bit), else 0.
int PgIsCopiesBelowCycle(DriverContext* ctx);
