// The feature pages that have windows: the settings-file dialogs (pg_file_dialogs.cpp), the
// presets module's pages (pg_presets_page.cpp, the edit-presets dialog in pg_presets_edit.cpp),
// the chapter and cover pages (pg_chapter_pages.cpp) and the installable options
// (pg_options_page.cpp), and what the stamps, colour-matching, summary and other page files
// offer each other. User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/commdlg.h"
#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;
struct DRAWITEMSTRUCT;
struct UcfGreyStateRecord;

// ---- Settings-file dialogs (pg_file_dialogs.cpp) ----

// Characters of each text buffer the sub-dialog runner gives a file dialog's record (the
// file name, the initial folder, the title and the filter).
constexpr int kPgFileDialogTextChars = 1025;

// 1 when the page is a file dialog (its flags carry a file-page bit); PgIsDialogPage is the
// negation: the page procedure ends those sub-dialogs itself.
int PgIsFilePage(const PageDesc* page);
int PgIsDialogPage(const PageDesc* page);
// The page's file pattern ("*.vst", "*.bmp", "*.vpo", "*.vcm" or "*.*"); dialog is the open
// file dialog whose type combo decides between the profile patterns (null: the first).
const WCHAR* PgGetFileFilter(const PageDesc* page, HWND dialog);
// 1 when the last four characters of a name match the page's file filter ("*.*" matches all).
int PgMatchFileFilter(const PageDesc* page, const WCHAR* last_four);
// The settings-ini key of the page's remembered folder; null for a page without one.
const WCHAR* PgGetFolderKey(const PageDesc* page);
// The remembered folder of the page into folder (capacity characters); its length, 0 when the
// page has no key or nothing is stored.
int32_t PgReadLastFolder(DriverContext* ctx, const PageDesc* page, WCHAR* folder,
                         int32_t capacity);
// Remembers the folder of path under the page's key (nothing for a page without one).
void PgSaveLastFolder(DriverContext* ctx, const PageDesc* page, const WCHAR* path);
// Completes the dialog record the sub-dialog runner filled: flags, title, filter, initial
// file and folder of the page.
void PgPrepareFileDialog(DriverContext* ctx, PageDesc* page, OPENFILENAMEW* ofn);
// Shows the page's open or save dialog; on success the chosen path is also stored where the
// page keeps it (path: the runner's file-name buffer, capacity characters). The common
// dialog's answer.
BOOL PgRunFileDialog(DriverContext* ctx, PageDesc* page, OPENFILENAMEW* ofn, WCHAR* path,
                     int32_t capacity);
// The text of the last successful file dialog of the context.
const WCHAR* PgGetLastFilePath(DriverContext* ctx);
// Offset of the first file name in the last successful dialog's answer (one per process).
void PgSetFileNameOffset(uint16_t offset);
uint16_t PgGetFileNameOffset();
// 1 when the file opens for reading, else 0 (names the ANSI code page cannot hold: 0).
int PgFileExists(const WCHAR* path);
// 1 when a preset or quality entry of the printer refers to the settings file, else 0.
// Leaves every referenced file as it was.
int PgIsSettingsFileInUse(DriverContext* ctx, const WCHAR* path);
// The hook of the settings-file dialogs: checks the chosen name before the dialog may close
// and carries the new, load and delete buttons.
UINT_PTR PgFileDialogHookProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Colour-matching module, its windows (pg_color_profile_dialog.cpp) ----

// The hook of the profile reference dialog (page 4003 while it picks a colour profile).
UINT_PTR PgColorProfileFileDlgHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Presets module (pg_presets_page.cpp, pg_presets_edit.cpp) ----

// The module's control handler and event hook; they enter the module table as the library
// loads.
int PgPresetControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgPresetEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
// The edit-presets dialog's part of the control handler (page 1007).
int PgEditPresetsHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam);
// 1 when the preset name of the edit-presets dialog is empty (after telling the user).
int PgCheckPresetName(DriverContext* ctx, PageDesc* page, ControlDesc* list, int32_t index);
// Proposes a new name on the save-preset page when the current one is taken.
void PgShowPresetOverwriteNote(DriverContext* ctx);
// Exchanges path, name and comment of the entries shown by list items i and j.
void PgSwapPresetListItems(DriverContext* ctx, ControlDesc* list, int32_t i, int32_t j);
// Writes the name and comment of list item i's entry.
void PgWritePresetNameComment(DriverContext* ctx, ControlDesc* list, int32_t i,
                              const WCHAR* name, const WCHAR* comment);
// Empties list item i's entry (the last one) and shortens the list by one.
void PgDeletePresetEntry(DriverContext* ctx, ControlDesc* list, int32_t i);
// Adds the files of an open dialog's answer (one path, or "folder name1 name2 ...") as presets.
void PgImportPresetFiles(DriverContext* ctx, PageDesc* page, ControlDesc* list,
                         const WCHAR* chosen, uint16_t name_offset);

// ---- Chapter and cover pages (pg_chapter_pages.cpp) ----

// The chapters module's control handler: the cover pages' tray combos and labels (1030, 1031,
// 1043, 4014), the chapter page and the cover and marks page (1044, 1042). 1 when handled.
int PgChapterControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
// The module's built-in function and event hooks with windows: events 3, 8, 9 and 10 here,
// every built-in number and other code passed on to PgChapterBuiltInFunc / PgChapterEventHook. They and the control handler enter the module
// table as the library loads.
int PgChapterPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
int PgChapterPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);
// Fills a tray combo from its feature's visible options (item data: the option id) and
// selects the item's value; the entry whose stored value is the default-tray item's value
// gets three spaces and the mark string when bidi_bit is set in vdmBidiFunc. 1 always.
int PgFillDefaultTrayCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t default_tray_item, uint64_t bidi_bit, UINT mark);
// Columns of a chapter row: number, page or range, kind, tray, print setting.
constexpr int kPgChapterColumns = 5;
// The text of one column of chapter row index into text (capacity characters); 1 when the
// column shows something, 0 when it is empty (and text is empty).
int PgGetChapterRowText(DriverContext* ctx, int32_t index, int column, WCHAR* text,
                        int capacity);
// Draws one row of a chapter list (ODA_DRAWENTIRE, ODA_SELECT; the focus rectangle for
// ODA_FOCUS or ODS_FOCUS).
void PgDrawChapterItem(DriverContext* ctx, PageDesc* page, ControlDesc* list,
                       const DRAWITEMSTRUCT* item);
// 1 when the tray attributes hold chapter separator media of the kind (1: 0x20, 2: 0x40,
// 3: 0x80, 0: any of them); other kinds 0.
int PgTestChapterMediaFlag(uint64_t media_flags, uint64_t kind);
// The first separator type the attributes hold gets tray as its chapter default tray and its
// bit (4, 8, 16) in the flag byte (when given); attributes of no type change nothing.
void PgSetChapterDefaultTray(uint64_t media_flags, uint64_t tray, uint8_t* flag_byte,
                             DriverContext* ctx);
// The three chapter default trays := the driver tray of printer tray code 3.
void PgResetChapterDefaultTrays(DriverContext* ctx);
// Event 3 for the delete button 2802: greys it (and sets handled) when list 2800 of the
// record's page has no row selected or the selected row holds no chapter. 1 for 2802, else 0.
int PgGreyChapterDeleteButton(DriverContext* ctx, UcfGreyStateRecord* record);

// ---- Installable options (pg_options_page.cpp) ----

// The page and its controls.
constexpr uint16_t kPgPageOptions = 1011;
constexpr uint16_t kPgCtlOptionList = 2164;      // check list of installable options
constexpr uint16_t kPgCtlOptionTrayList = 2166;  // list view of the trays
constexpr uint16_t kPgCtlOptionPaper = 2168;     // the selected tray's paper size
constexpr uint16_t kPgCtlOptionMedia = 2170;     // the selected tray's media type
constexpr uint16_t kPgCtlOptionPortrait = 2173;  // orientation radios
constexpr uint16_t kPgCtlOptionLandscape = 2175;
constexpr uint16_t kPgCtlOptionDefault = 2176;
constexpr uint16_t kPgCtlOptionTrayLock = 2551;

// The installable-options module's control handler: PgOptionListHandler for page 1011, else 0.
// It enters the module table as the library loads.
int PgOptionListControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                               uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
// The options page's controls: 1 when the message was handled, else 0. A WM_COMMAND or
// WM_NOTIFY is looked at only for the control whose id it carries.
int PgOptionListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM wparam, LPARAM lparam);

// ---- Stamp and copy-protect previews (pg_stamp_preview.cpp) ----

// Draw the stamp / copy-protect pattern over the thumbnail of a picture control (width and
// height of the thumbnail, the composer's device context and the picture area in it). Non-zero
// when drawn; 0 when the control has no such preview, the function is off or no device context
// could be made.
int PgDrawStampPreview(DriverContext* ctx, ControlDesc* control, int32_t width, int32_t height,
                       HDC target, const RECT* area);
int PgDrawCopyProtectPreview(DriverContext* ctx, ControlDesc* control, int32_t width,
                             int32_t height, HDC target, const RECT* area);

// ---- User quality list (pg_quality_list.cpp) ----

// The print-quality page's part of the colour-matching control handler (page 1006). 1 when
// handled.
int PgQualityListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam);
// Built-in functions 310, 311 and 325 (run by the colour-matching module's hook); 1 for those
// numbers, 0 for any other.
int PgQualityListBuiltInFunc(DriverContext* ctx, uint16_t number);

// ---- Settings summary (pg_summary.cpp) ----

// Writes the summary of the current settings into the control's window when it changed;
// nothing without a control.
void PgBuildSettingsSummary(DriverContext* ctx, PageDesc* page, ControlDesc* control);
