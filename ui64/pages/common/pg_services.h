// What the common library calls in the feature pages and feature modules: the static module
// table, the Judge hooks of the modules, custom-size limits, the preset list, the chapter
// store and the item rules of the device-settings reader. Declarations only; every build links
// them. The module table and the Judge-hook dispatch live in pg_module_table.cpp (the modules'
// own hooks are declared in pg_module_hooks.h), the rest in the files of their modules
// (pg_custom_size.cpp, pg_presets.cpp, pg_misc.cpp, pg_chapter_store.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vxp/gdi.h"
#include "vxp/types.h"
#include "ui64/engine/common/ui_services.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;
struct UcfModule;
struct ApiState;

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
// Puts a module's hooks that live in the user-interface library's page files into the table
// (null keeps the row's hook). Called while that library loads, before any context exists;
// 0 for a module outside the table.
int PgSetModuleWindowHooks(int module, UcfBuiltInHook built_in, UcfControlHook control,
                           UcfEventHook event);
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
// Limits of a custom size for the tray and orientation, in 1200-dpi dots rounded inward to
// whole display steps: dimension 1 the length, 0 the width. 1 when found, else 0 and the
// outputs untouched.
int PgGetFreeSizeLimits(DriverContext* ctx, int32_t tray, int32_t orientation, int32_t* maximum,
                        int32_t* minimum, int dimension);
// Appends an entry to the printer's preset list and drops the preset snapshots: 1 added, 0
// refused (the list holds its 16 entries already, or no context) with nothing written.
int PgAddPresetEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name,
                     const WCHAR* comment);
// Empties the printer's preset list ("Count" 0) and drops the preset snapshots.
void PgClearPresetList(DriverContext* ctx);
// The index of the preset named name (exact): preferred when it matches, else the first
// match; -1 when none.
int32_t PgFindPresetByName(DriverContext* ctx, const WCHAR* name, int32_t preferred);
// Field 1 the name, 2 the comment, any other the path of the preset shown by a list item (the
// item's text is the entry's key), into text (capacity characters); empty when the item or
// the value is missing.
void PgReadPresetEntryValue(DriverContext* ctx, ControlDesc* list, int32_t index, int32_t field,
                            WCHAR* text, int32_t capacity);
// The later of the first two presets of equal name; -1 when all names differ.
int32_t PgFindDuplicatePresetName(DriverContext* ctx, HWND dialog);
// Posted to the edit-presets dialog with the index of a duplicate name (WM_APP + 4).
constexpr UINT kPgMsgDuplicatePreset = 32772;
// The later of the first two presets of equal name, posted to dialog as a duplicate; -1 none.
int32_t PgReportDuplicatePresetName(DriverContext* ctx, HWND dialog);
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
// The context's entry of that index (the array is made on first use); null for an index
// outside 0 .. wdmChapterNum - 1, beyond the array, or without an array or memory.
const ChapterEntry* PgGetChapterEntry(DriverContext* ctx, int32_t index);
// ---- Module routines the built-in functions and events run (every build) ----

// Built-in functions of the chapters module: 303-307 copy one media type to the others.
constexpr uint16_t kPgFuncCoverMediaFirst = 303;
constexpr uint16_t kPgFuncCoverMediaLast = 307;
// Built-in functions of the lock module: the lock items' own reset actions.
constexpr uint16_t kPgFuncLockItemFirst = 10000;
constexpr uint16_t kPgFuncLockItemLast = 11976;
// Built-in function of the miscellaneous module: copies into the separation cycle.
constexpr uint16_t kPgFuncCopiesToCycle = 901;
// Built-in functions of the colour-matching module's profile list without windows.
constexpr uint16_t kPgFuncProfileListFirst = 111;
constexpr uint16_t kPgFuncProfileListLast = 124;

// Stores the value of a cover or insert media-type item (404-407, 409) into the other four;
// any other item changes nothing.
void PgCopyMediaTypeToCovers(DriverContext* ctx, uint16_t item_id);
// Copies the current tray, media type, N-up kind, print method, resolution lock and colour
// into the lock items wdmLock001Info-003Info and 006Info-008Info (stored values).
void PgCopyValuesToLockItems(DriverContext* ctx);
// Resets the setting paired with a lock item's built-in function to the printer's default;
// 1 when the number has a pair, else 0.
int PgResetItemForAction(DriverContext* ctx, uint16_t number);
// Apply the administrator's locks to every preset entry / the resolution lock to every
// quality entry. 1 done; 0 when a scratch buffer could not be had or a write into an entry
// file failed (each noted in the driver log).
int PgApplyPresetLocks(DriverContext* ctx);
int PgApplyQualityLocks(DriverContext* ctx);
// vdmSeparationSheetCycle := dmCopies when dmCopies (signed 16-bit) is above 0.
void PgCopyCopiesToSeparationCycle(DriverContext* ctx);

// The colour-matching page's profile-file edit control (control 2825 of page 4011); null when
// the context's page table has none.
ControlDesc* PgGetCmmFileEdit(DriverContext* ctx);

// ---- Bitmap files (pg_bitmap_file.cpp) ----
// Opens the file for reading and keeps it open only when its info header size (byte 14) is 40:
// 1 with the handle in *file (the caller closes it), else 0 and *file null.
int PgOpenBitmapFile(const WCHAR* path, HANDLE* file);
// Reads count bytes of the file into the movable memory block in reads of at most 16384;
// 1 when all were read, 0 otherwise (a block smaller than count is never written past).
int PgReadFileToMemory(HANDLE file, HGLOBAL memory, DWORD count);
// The bitmap of a bitmap file as a device-dependent bitmap with its width and height; null
// (and 0 x 0) for a file that does not open as a bitmap or whose header does not hold.
HBITMAP PgLoadDibFile(const WCHAR* path, int32_t* width, int32_t* height);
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
// ---- The chapter store's keys (pg_chapter_store.cpp) ----

// Fields of a chapter's ini keys ("wdmChapterPage%d" ..., numbered from 1 in the key).
constexpr int32_t kPgChapterFieldPage = 1;
constexpr int32_t kPgChapterFieldTray = 2;
constexpr int32_t kPgChapterFieldKind = 3;
constexpr int32_t kPgChapterFieldPrint = 4;
constexpr int32_t kPgChapterFieldRange = 5;
// Characters of a range text, terminator included.
constexpr int32_t kPgChapterRangeChars = 16;
// Chapter kinds (wdmChapterKind); kind 3 entries are page ranges.
constexpr int32_t kPgChapterKindRange = 3;
// Pages a chapter may start at.
constexpr int32_t kPgChapterPageMax = 30000;

// The key of field for chapter index into buffer (capacity in characters); buffer, empty when
// the key does not fit or the field is unknown.
WCHAR* PgFormatChapterKey(WCHAR* buffer, size_t capacity, int32_t index, int32_t field);
// One integer key of chapter index in the printer's section of ini_path (null: the settings
// ini); 0 when missing.
int32_t PgReadChapterInt(DriverContext* ctx, int32_t index, int32_t field, const WCHAR* ini_path);
// The range text of chapter index into buffer (at most capacity characters with the
// terminator, and never more than a range text holds); empty when missing.
void PgReadChapterText(DriverContext* ctx, int32_t index, const WCHAR* ini_path, WCHAR* buffer,
                       size_t capacity);
// One integer key / the range-text key of chapter index, written as "%d" / as given and
// flushed; 1 when written.
int PgWriteChapterInt(DriverContext* ctx, int32_t index, int32_t field, int32_t value,
                      const WCHAR* ini_path);
int PgWriteChapterText(DriverContext* ctx, int32_t index, const WCHAR* text,
                       const WCHAR* ini_path);

// ---- The chapter store (pg_chapter_store.cpp) ----

// The chapters page, its page-list edit and its chapter list box.
constexpr uint16_t kPgPageChapters = 1044;
constexpr uint16_t kPgCtlChapterPageList = 2776;
constexpr uint16_t kPgCtlChapterList = 2800;

// Distinct trays wdmChapterUseTray1-8 can name.
constexpr int32_t kPgChapterUseTrays = 8;

// The context's chapter array: made zero-filled on first use and grown (keeping its entries)
// whenever wdmChapterMax was raised, so it holds wdmChapterMax + 1 entries, the last one
// always empty. *max (may be null) receives the entries that may be used: wdmChapterMax, or
// fewer when a raised limit could not be grown into. Null without a WorkBlock, with
// wdmChapterMax 0 or without memory.
ChapterEntry* PgGetChapterArray(DriverContext* ctx, int32_t* max);
// wdmChapterNum; 0 when negative.
int32_t PgGetChapterCount(DriverContext* ctx);
// A copy of the first count entries of an array; null without memory or for count <= 0.
std::unique_ptr<ChapterEntry[]> PgCopyChapterEntries(const ChapterEntry* from, int32_t count);
// The item wdmChapterUseTray1-8 of slot 0-7; 0 for any other slot.
uint32_t PgGetChapterUseTrayItem(int32_t slot);
// The interface's state of a context it opened; null for any other context.
ApiState* PgGetApiState(const DriverContext* ctx);
// The tray index (PgGetTrayIndex) of a stored wdmChapterTray value.
int32_t PgGetChapterTrayIndex(DriverContext* ctx, uint16_t tray);
// Writes the trays of the kind-0 chapters, each tray index once in chapter order, into
// wdmChapterUseTray1-8 and their number into wdmChapterTrayNum; never more than eight.
void PgCollectChapterTrays(DriverContext* ctx);
// 1 for the chapter items (wdmChapterNum .. wdmChapterUseTray8), else 0.
int PgIsChapterItem(uint32_t item_id);
// Runs each chapter's tray and print through the rules of wdmChapterTray and
// wdmChapterPrint, keeping what they make of them (a changed tray also in its
// wdmChapterUseTray slot); both items keep their own values.
void PgRevalidateChapterTrays(DriverContext* ctx);
// The chapter settings and array from the store, once per context: the load's result, 1 when
// already loaded.
uint64_t PgLoadChapterSettingsOnce(DriverContext* ctx);

// ---- Installable options and trays (pg_options.cpp) ----

// One {setting item, value} pair of an option row's lists; a pair whose item is 0 ends a list.
// In a required list the value is the option id of the row required.
struct PgItemValue {
  uint32_t item;
  uint32_t value;
};

// One row of the installable-options table; the table ends with a row whose option id is 0.
// Values are shown values. The row is on when its first item (and its second, when it has
// one) holds its on value.
struct PgOptionRow {
  uint32_t optionId;              // string id of the check-list row, the row's key
  uint32_t firstItem;
  uint32_t firstValue;
  uint32_t secondItem;            // 0: none
  uint32_t secondValue;
  const PgItemValue* greyWhen;    // null: never greyed; else greyed while item == value
  const PgItemValue* required;    // null: none; at least one of these rows must be on
  const PgItemValue* whenOn;      // settings made when the row is switched on
  const PgItemValue* whenOff;     // settings made when it is switched off
  uint32_t rebuildTrays;          // 1: the tray list is built again after a switch
  uint32_t repaintList;           // 1: the option list is repainted after a switch
};

// Flags of a switch: what the page must do afterwards.
constexpr uint32_t kPgOptionRebuildTrays = 1;
constexpr uint32_t kPgOptionRepaintList = 2;

// The static installable-options table (11 rows and the ending row); the same for every model.
const PgOptionRow* PgGetOptionTable();
// The model number of the context's model record; 0 without one.
uint32_t PgModelNumber(DriverContext* ctx);
// The row of the option id in the table for the model number; null when none (or for id 0).
const PgOptionRow* PgFindOptionRow(uint32_t option_id, uint32_t model_number);
// 1 when the row is on in the context's settings, else 0 (also for a null row).
int PgIsOptionRowOn(DriverContext* ctx, const PgOptionRow* row);
// 1 while the row's grey condition holds, else 0.
int PgIsOptionRowGreyed(DriverContext* ctx, const PgOptionRow* row);
// Switches every row that needs one of its required rows on while none is: the first
// required row, or the second when the first is the switched row or not in the table. Only
// the rows' own items are set (not their on lists). The switched-on rows' flags
// (kPgOptionRebuildTrays, kPgOptionRepaintList), 0 when nothing was switched.
uint32_t PgEnforceOptionRows(DriverContext* ctx, const PgOptionRow* switched);
// Switches the row (on when it is off, off when it is on) with its on or off list, then
// enforces the requirements. The row's own flags with those of the enforcement; 0 for a null
// row or while the row is greyed (nothing switched).
uint32_t PgSwitchOptionRow(DriverContext* ctx, const PgOptionRow* row);

// One row of the tray index map: the tray index a paper-source id selects, and the string id
// of the tray's label. The map ends with a row whose paper-source id is 0.
struct PgTrayRow {
  int32_t trayIndex;
  uint16_t paperSource;
  uint16_t labelId;
};
// Per-tray settings exist for tray indexes below this (vdmTrayField0 .. vdmTrayField31 ...).
constexpr int32_t kPgTrayItemCount = 32;

// The tray index (0-31, and the two remote trays 286 and 299) of a paper-source id; 0 for an
// id the map does not know.
int32_t PgGetTrayIndex(uint32_t paper_source);
// The first map row of the paper-source id; the ending row (id 0, tray index 0) when none.
const PgTrayRow* PgFindTrayRow(uint32_t paper_source);
// The item id of per-tray setting first_item (vdmTrayField0, vdmTrayOrient0, vdmTray1Paper,
// vdmTray1Media, vdmTrayLock0) for the tray index; 0 for an index outside 0-31.
uint32_t PgTrayItem(uint32_t first_item, int32_t tray_index);

// ---- Colour profiles (pg_color_profiles.cpp) ----

// "CmmCount" of the language section of the settings ini, 0 when missing.
int32_t PgGetColorProfileCount(DriverContext* ctx);
// Loads the name and file of user colour profile index into the profile edits' items.
void PgLoadColorProfileEntry(DriverContext* ctx, int32_t index);
// The colour-matching page's profile-name edit (control 2823 of page 4011); null when none.
ControlDesc* PgGetCmmNameEdit(DriverContext* ctx);

// ---- The page-list text and the chapter editors (pg_chapters.cpp; pg_list_action.cpp) ----

// Characters of a page-list text with its terminator, and the values one parse yields at most.
constexpr int32_t kPgChapterListChars = 513;
constexpr int32_t kPgChapterListValues = 512;
// Strings the chapter editors show.
constexpr uint16_t kPgStrChapterConfirmDelete = 10064;
constexpr uint16_t kPgStrChapterConfirmClear = 12001;
constexpr uint16_t kPgStrChapterBadCharacters = 12049;
constexpr uint16_t kPgStrChapterBadPages = 10073;
constexpr uint16_t kPgStrChapterTooMany = 10065;
constexpr uint16_t kPgStrChapterTooManyTrays = 10066;
constexpr uint16_t kPgStrChapterPrintConflict = 10068;
constexpr uint16_t kPgStrChapterRangeOverlap = 12045;
constexpr uint16_t kPgStrChapterRangeOnCover = 12046;

// The pages one page-list text names: values ascending after PgSortChapterPages, ended by 0
// (the last slot always stays 0), with the range text of each ("%d" or "%d-%d").
struct PgChapterPageList {
  uint32_t values[kPgChapterListValues + 1];
  WCHAR texts[kPgChapterListValues + 1][kPgChapterRangeChars];
};
// The last page of a range text: the number after its '-'; a text without one is a single
// page, so its own number; start for a null or empty text. Reads at most the text's field.
int32_t PgChapterRangeEnd(const WCHAR* text, int32_t start);
// 1 when every character is a digit, ',' or '-' (an empty text too), else 0.
int PgCheckChapterPageChars(const WCHAR* text);
// Parses a page-list text (its first 512 characters): ranges "a-b" (kind 3: one value per
// range, else every page of it), then single pages separated by ','. Returns the number of
// values, or -1 with *message the string of the fault (bad number or range, too many for max;
// the list then empty).
int32_t PgParseChapterPageList(const WCHAR* text, int32_t kind, int32_t max,
                               PgChapterPageList* list, uint16_t* message);
// Sorts the first count values ascending, each range text with its value, and zeroes the rest.
void PgSortChapterPages(PgChapterPageList* list, int32_t count);

// What the chapter editors show and where they select. The builds without windows show
// nothing, confirm everything and keep the selection in the WorkBlock (the interface's list
// index is the selected row); the user-interface library puts its message boxes and list box
// in as it loads.
struct PgChapterUi {
  // A warning box of the string over page (the printer's name as caption); the focus then goes
  // to the page-list edit.
  void (*warn)(DriverContext* ctx, PageDesc* page, uint16_t string_id);
  // An OK/Cancel question; 1 for OK.
  int (*confirm)(DriverContext* ctx, PageDesc* page, uint16_t string_id);
  // The selected row of the chapter list, -1 for none.
  int32_t (*selected)(DriverContext* ctx, PageDesc* page);
  void (*select)(DriverContext* ctx, PageDesc* page, int32_t row);
  void (*repaint)(DriverContext* ctx, PageDesc* page);
};
// Puts ui in for every later editor call; null brings the window-less one back.
void PgSetChapterUi(const PgChapterUi* ui);
const PgChapterUi* PgGetChapterUi();


// Merges the zero-ended page list (at most 512 pages; range_texts holds one range text per
// page for kind 3) into the chapter array with the kind, tray and print of wdmChapterKind,
// wdmChapterTray and wdmChapterPrint. 0 merged (wdmChapterNum updated), 1 refused (the array
// as it was). page is the chapters page; unused is not read.
int PgMergeChapters(DriverContext* ctx, PageDesc* page, const uint32_t* pages, void* unused,
                    const WCHAR (*range_texts)[kPgChapterRangeChars]);
// Every refusal shows its string (PgChapterUi::warn); a merge selects its last chapter.
// Deletes the selected chapter (without windows: the ApiState's list index) and selects the
// same row, or the one before when the last was deleted; 0 done, 1 without the chapters page,
// its list control, the entry or memory.
int PgDeleteChapter(DriverContext* ctx);
// Empties the chapter list, keeping the old count for a cancel, and selects row 0; 0.
int PgClearChapters(DriverContext* ctx);
// Removes chapter index, moving the later ones up and zeroing the freed tail; the old count
// is kept for a cancel. 0 done, 1 for an index outside the list, no array or no memory.
int PgRemoveChapterAt(DriverContext* ctx, int32_t index);
// 1 when the two arrays differ in page, kind, tray or print of one of the first wdmChapterNum
// entries (range texts are not compared), or when either is missing; 0 the same.
int PgCompareChapterArrays(DriverContext* ctx, const ChapterEntry* a, const ChapterEntry* b);

// ---- The list actions of the programming interface (pg_list_action.cpp) ----

enum PgListActionCode : int32_t {
  kPgListProfileCount = 0,    // PgListCountArgs
  kPgListProfileName = 1,     // PgListProfileNameArgs
  kPgListAddChapter = 2,      // PgListChapterBlock {first page, 0, last page, result}
  kPgListDeleteChapter = 3,   // PgListChapterBlock {chapter index, result}
  kPgListClearChapters = 4,   // PgListChapterBlock {result}
  kPgListReadChapter = 5,     // PgListChapterReadArgs
  kPgListCompareChapters = 6, // PgListCompareArgs
};

struct PgListCountArgs {
  int32_t count;
};
struct PgListProfileNameArgs {
  int32_t index;
  uint32_t capacity;  // characters of text, terminator included
  WCHAR* text;
};
// The 16-byte block the chapter status item hands over; the words by action as listed above.
struct PgListChapterBlock {
  uint32_t word[4];
};
static_assert(sizeof(PgListChapterBlock) == 16);
struct PgListChapterReadArgs {
  int32_t index;
  int32_t page;
  int32_t kind;
  int32_t tray;
  int32_t print;
  int32_t lastPage;   // kind 3: the end of the range; 0 for other kinds
};
struct PgListCompareArgs {
  const ChapterEntry* a;
  const ChapterEntry* b;
  int32_t result;
};

// The range text of a chapter from first to last page into text (kPgChapterRangeChars): "%d"
// of first when last is 0 or equals first, else "%d-%d".
void PgFormatChapterRange(WCHAR* text, uint32_t first, uint32_t last);

// Runs one list action on args (the record of that action). 1 when the action is known and
// args given (action 1: when the text was copied), 0 otherwise and nothing is touched.
int PgListAction(DriverContext* ctx, int32_t action, void* args);
