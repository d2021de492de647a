// The page engine: the page dialog procedure, page initialisation and relayout
// (ui_page_proc.cpp, ui_page_commit.cpp, ui_page_init.cpp), value changes with their rules and
// Alerts (ui_value_apply.cpp; the window-less part in common/ui_value_change.cpp), the page
// refresh (ui_page_refresh.cpp), the run-time flags (ui_runtime_flags.cpp), the list
// refreshers (ui_list_refresh.cpp) and the tray labels (ui_tray_labels.cpp); the built-in
// control hook is declared in ui_engine.h. User-interface build only.
#pragma once

#include <cstdint>

#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "vxp/types.h"
#include "vxp/user.h"

struct AlertEntry;
struct FeatureNode;

// Bits of the WorkBlock state word the page engine serves.
constexpr uint32_t kUiStateAddNewButton = 0x80000000;       // add commit button 11111
constexpr uint32_t kUiStateAddOverwriteButton = 0x40000000; // add commit button 22222
constexpr uint32_t kUiStateCommitted = 0x10000000;          // settings changed by a commit
constexpr uint32_t kUiStateCommitButtons = 0x00800000;      // Apply goes to the commit buttons
// Caption strings of the two commit buttons.
constexpr UINT kUiStrCommitNew = 372;
constexpr UINT kUiStrCommitOverwrite = 373;
// vdmPresetNo: 118 the current settings, 119 + i preset i.
constexpr uint32_t kUiPresetCurrent = 118;
constexpr uint32_t kUiPresetFirst = 119;

// ---- Page dialog procedure, initialisation and layout ----
// The dialog procedure of every PROPSHEETPAGEW: commit buttons at WM_INITDIALOG, then the page
// procedure with the context as lParam.
INT_PTR UiPropPageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The dialog procedure of every page and modal sub-dialog.
INT_PTR UiPageDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The once-per-context initialisation of the page state (page null: the first page).
void UiInitPage(DriverContext* ctx, PageDesc* page);
// Selects again the stamp the settings name when stamping is on and the stamp is in the list
// (kinds 1-3); a stamp beyond the list switches stamping off.
void UiReselectStamp(DriverContext* ctx);
// Fits the page's children into its client area, shows the page and refreshes it.
void UiLayoutPageControls(DriverContext* ctx, HWND page_window);

// ---- Value changes, rules and Alerts ----
// UiApplyControlChange with store 1.
int UiStoreControlChange(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t value);
// Writes the value (store 1), runs the feature's Alert or change actions. 1 when an Alert
// reverted the change, else 0.
int UiApplyControlChange(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t value, int store);
// The feature's change Transacts and the built-in function; 1 when a page command opened a
// sub-dialog. Never runs again for the node the guard holds.
int UiRunChangeActions(DriverContext* ctx, PageDesc* page, const FeatureNode* node,
                       int16_t built_in_func);
// The Alert's message box over parent; its answer, 0 when the message id has no entry.
int UiShowAlertMessageBox(DriverContext* ctx, const AlertEntry* alert, HWND parent);
// Shows the first active Alert of the feature and runs its AlertAction; the answer, 0 if none.
int UiShowFeatureAlert(DriverContext* ctx, PageDesc* page, const FeatureNode* node);
// Clears the change-action guard when forced or when the message ends a dialog.
void UiClearChangeActionGuard(DriverContext* ctx, uint32_t message, WPARAM wparam, LPARAM lparam,
                              int force);
// Shows the control's hint for no list item; a null control removes the hint shown.
void UiShowControlHint(DriverContext* ctx, ControlDesc* control, HWND window, int x, int y);

// ---- Sub-dialogs (the runner behind UiRunSubDialog: ui_subdialog_run.cpp) ----
// What a settings-file dialog chose (WorkBlock::fileDialogState): its button's id.
constexpr int32_t kUiFileCommandSave = 5001;
constexpr int32_t kUiFileCommandLoad = 5002;
constexpr int32_t kUiFileCommandDelete = 5003;
// The save page whose failed save shows the system's text of the error.
constexpr uint16_t kUiPageIdFileSave = 4009;
// Carries out the file dialog's command on the chosen path: 5001 saves the settings (with a
// settings bundle) and exports them, 5002 loads them and refreshes the lists that depend on
// them, 5003 deletes the file and then its bundle. The operation's answer (1 done, 0 not);
// 0 for any other code. owner: the window an error box shows over (may be null).
int UiCarryOutFileCommand(DriverContext* ctx, PageDesc* page, int32_t code, const WCHAR* path,
                          HWND owner);

// ---- Page refresh and run-time flags ----
// Brings the page's controls in line with the settings and the rules; full = 1 treats every
// item as changed. Does nothing while a page is being built or inside another refresh.
void UiRefreshPage(DriverContext* ctx, PageDesc* page, int full);
// The notify flags of the items and the flags of the controls, shared settings and picture
// dependency lists; once per context, before the controls are bound.
void UiSetRuntimeFlags(DriverContext* ctx);

// ---- List refreshers ----
// One (page, control) pair of a refresh list; page 0 ends the list.
struct UiRefreshPair {
  uint16_t pageId;
  uint16_t controlId;
};
// Sets up again each listed control whose page has a window and holds it.
void UiRefreshControlList(DriverContext* ctx, const UiRefreshPair* list);
void UiRefreshSourceTrayLists(DriverContext* ctx);
void UiRefreshPaperSizeLists(DriverContext* ctx);
void UiRefreshOutputTrayLists(DriverContext* ctx);
void UiRefreshStampControls(DriverContext* ctx);
// The 16 preset pairs; the first two fall back to the first preset when theirs is gone.
void UiRefreshPresetLists(DriverContext* ctx);
void UiRefreshStampList(DriverContext* ctx);

// ---- Tray labels ----
// One row of the tray label table: a static control and its tray index; id 0 ends it.
struct UiTrayLabel {
  uint16_t controlId;
  uint16_t trayIndex;
};
constexpr int kUiTrayLabelCount = 58;
const UiTrayLabel* UiGetTrayLabelTable();
// Variant 0: name, paper, orientation mark, media; 1: name, paper, mark; 2: name only.
// WM_ERASEBKGND posts a paint and answers 1; WM_PAINT paints and answers 1; else 0.
int UiDrawTrayLabel(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    uint16_t tray_index, int variant);
int UiDrawTrayLabelWithMedia(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, uint16_t tray_index);
int UiDrawTrayLabelWithPaper(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, uint16_t tray_index);
int UiDrawTrayLabelNameOnly(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, uint16_t tray_index);
// The tray label of a control of the table, painted as variant 0; 1 when it painted.
int UiDrawTrayLabelByTable(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message);

// ---- Property sheets and apply (built later where marked) ----
// Adds the pages whose flags meet request (1 document, 2 device) through the sheet host;
// the number added.
int UiAddSheetPages(DriverContext* ctx, uint16_t request);
// The apply work of a page (PSN_APPLY of the first page): the sheet's settings stored, the
// host told the result; the result of UiApplySheetSettings.
int UiApplySheet(DriverContext* ctx);
// Stores the sheet's settings by sheet kind (device: printer data; document: the result device
// mode and the per-user settings); 1.
int UiApplySheetSettings(DriverContext* ctx);
// UiSyncAndStoreDeviceSettings in the device mode's sync mode 3; 1.
int UiSaveDeviceSettings(DriverContext* ctx);
// The user-code store, the derived device-mode fields in sync_mode, the device items and font
// tables to the printer; 1.
int UiSyncAndStoreDeviceSettings(DriverContext* ctx, int sync_mode);
// UiFinishDevmode in sync mode 3; 1.
int UiApplyDocumentDevmode(DriverContext* ctx);
// The derived fields in sync_mode, then UiStoreResultDevmode; 1.
int UiFinishDevmode(DriverContext* ctx, int sync_mode);
// The result device mode copied out as the call mode asks, then the per-user settings saved; 1.
int UiStoreResultDevmode(DriverContext* ctx);
