// The hooks each feature module puts into the module table, and the modules' Judge hooks.
// Declarations only; every hook lives in its module's file (pg_stamps.cpp,
// pg_color_profiles.cpp, pg_custom_size.cpp, pg_chapters.cpp, pg_options.cpp,
// pg_font_subst.cpp, pg_summary.cpp, pg_lock.cpp, pg_misc.cpp). Hooks that only drive
// windows exist in the UI build alone, so the renderer and interface tables cannot name them.
// The control handlers of the presets, chapters and installable-options modules and the
// presets module's event hook live in the user-interface library itself (ui64/pages/pg_pages.h)
// and enter the table through PgSetModuleWindowHooks.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// Built-in functions (number range each answers in the UI build, in brackets).
int PgStampBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);         // 327
int PgColorProfileBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);  // 100-124...
int PgChapterBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);       // 300-307
int PgLockBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);          // 312...
int PgMiscBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);          // 250, 324, 901

// Event hooks every build carries.
int PgColorProfileEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgFreeSizeEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgChapterEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgFontSubstEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgLockEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgMiscEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);

#if defined(VRAX_BUILD_UI)
// Hooks of the property pages: controls, button greying, previews and the custom-size dialog.
int PgStampControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgStampEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
int PgColorProfileControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                                 uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgFreeSizeBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);  // 200-205
int PgFreeSizeControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgFontSubstControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                              uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgSummaryControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
// Writes the summary of the current settings into the control's window when it changed;
// nothing without a control.
void PgBuildSettingsSummary(DriverContext* ctx, PageDesc* page, ControlDesc* control);
int PgLockControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgMiscControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
#endif

// Judge hooks: the colour-matching module answers 1291-1306, the miscellaneous module
// 1403-1418; 0 for every id the module does not define.
uint32_t PgEvalColorProfileJudgeHook(DriverContext* ctx, uint16_t item_id);
uint32_t PgEvalMiscJudgeHook(DriverContext* ctx, uint16_t item_id);
// 1 when dmCopies is below vdmSeparationSheetCycle (both signed 16-bit), else 0.
int PgIsCopiesBelowCycle(DriverContext* ctx);
