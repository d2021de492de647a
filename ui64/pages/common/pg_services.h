// What the common library calls in the feature pages and feature modules: the static module
// table, the Judge hooks of the modules, custom-size limits, the preset list, the chapter
// store and the item rules of the device-settings reader. Declarations only; every build links
// them. The module table and the Judge-hook dispatch live in pg_module_table.cpp (the modules'
// own hooks are declared in pg_module_hooks.h), the rest in the files of their modules
// (pg_custom_size.cpp, pg_presets.cpp, pg_misc.cpp, pg_chapter_store.cpp), as placeholders
// until the modules are built.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;
struct UcfModule;

// Feature modules, in table (dispatch) order.
enum PgModule : int {
  kPgModulePresets = 0,
  kPgModuleStamps = 1,
  kPgModuleColorMatching = 2,
  kPgModuleCustomSize = 3,
  kPgModuleChapters = 4,
  kPgModuleOptions = 5,
  kPgModuleFontSubst = 6,
  kPgModuleSummary = 7,
  kPgModuleLock = 8,
  kPgModuleMisc = 9,
};

// Judge-hook pseudo-items: id = 1259 + 16 x module + slot.
constexpr uint16_t kPgJudgeHookFirst = 1259;
constexpr uint16_t kPgJudgeHookLast = 1418;

// The static module table of this build; writes its row count (10) into count when given.
const UcfModule* PgGetUcfModuleTable(int* count);
// The two answers every module without a hook of that kind gives: 0.
int PgNoBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
int PgNoControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgNoEvent(DriverContext* ctx, uint32_t code, void* record, void* priv);

// The value of a feature-module Judge hook pseudo-item (1259-1418); 0 for ids no module
// defines.
uint32_t PgEvalUcfJudgeHook(DriverContext* ctx, uint16_t item_id);
// Limits of a custom-size edit control in 1200-dpi dots: 1 and the maximum and minimum when the
// page's limit table has them, else 0 and the outputs untouched.
int PgGetFreeSizeEditLimits(DriverContext* ctx, const ControlDesc* control, int32_t* maximum,
                            int32_t* minimum);
// Appends an entry to the printer's preset list and drops the preset snapshots.
void PgAddPresetEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                      const WCHAR* comment);
// Empties the printer's preset list ("Count" 0) and drops the preset snapshots.
void PgClearPresetList(DriverContext* ctx);
// 1 for the text items whose stored empty text must clear them (524 and 1112), else 0.
int PgIsBlankableTextItem(uint16_t item_id);
// Loads the chapter array from the ini file (null: the settings ini); returns wdmChapterNum.
int PgLoadChapters(DriverContext* ctx, const WCHAR* ini_path);
// Writes the chapter array into the ini file (null: the settings ini).
void PgSaveChapters(DriverContext* ctx, const WCHAR* ini_path);

// One chapter, cover or slip sheet of the chapter store.
struct ChapterEntry {
  uint16_t page;          // 1-30000; 0 ends the list
  uint16_t tray;          // stored value of wdmChapterTray
  uint8_t kind;           // 0-3
  uint8_t print;          // 0-2
  WCHAR rangeText[16];    // "a-b" page range
};
static_assert(sizeof(ChapterEntry) == 38);
// The context's entry of that index; null for an index outside 0 .. wdmChapterNum - 1 or
// while the context has no chapter array.
const ChapterEntry* PgGetChapterEntry(DriverContext* ctx, int32_t index);
// The colour-matching page's profile-file edit control (control 2825 of page 4011); null when
// the context's page table has none.
ControlDesc* PgGetCmmFileEdit(DriverContext* ctx);

// ---- Bitmap files (pg_bitmap_file.cpp) ----
// Opens the file for reading and keeps it open only when its info header size (byte 14) is 40:
// 1 with the handle in *file (the caller closes it), else 0 and *file null.
int PgOpenBitmapFile(const WCHAR* path, HANDLE* file);
// ---- Custom paper size limits (pg_size_limits.cpp) ----

// One row of a size-limit table: the lengths of custom paper a tray takes, in 1/1200 inch.
struct FreeSizeLimitEntry {
  int16_t osKind;       // 1 Windows 9x, 2 NT family, 3 both
  int16_t tray;         // stored tray value; 0 ends the table
  int16_t orientation;  // the limit kind: 1 portrait, 2 landscape
  int16_t reserved;
  // Metric maximum and minimum length, maximum and minimum width, then the inch columns.
  int32_t lengths[8];
};
static_assert(sizeof(FreeSizeLimitEntry) == 40);
// The default table (ends with a row whose tray is 0).
const FreeSizeLimitEntry* PgGetFreeSizeLimitTable();
// The current model's own table; null when it has none (no model has one in this driver).
const FreeSizeLimitEntry* PgGetModelSizeLimitTable(DriverContext* ctx);
