// The settings lock pages of the user-interface library: the lock dialog (4031), its status
// page (4032) and the lock module's built-in functions that work on the stamps and the
// printer defaults (318-323, 326). Every answer is 0 while the settings lock is not built in.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

constexpr uint16_t kPgPageLock = 4031;
constexpr uint16_t kPgPageLockStatus = 4032;
constexpr uint16_t kPgCtlLockTray = 3142;
constexpr uint16_t kPgCtlLockPrintType = 3144;
constexpr uint16_t kPgCtlLockMedia = 3146;
constexpr uint16_t kPgCtlLockResolution = 3147;
constexpr uint16_t kPgCtlLockNup = 3150;
constexpr uint16_t kPgCtlLockNupAll = 3151;
constexpr uint16_t kPgCtlLockColor = 3154;
constexpr uint16_t kPgCtlLockDefault = 3158;
constexpr uint16_t kPgCtlLockStatusList = 3164;
// "Apply the administrator's locks?" (OK / Cancel) before the lock dialog closes.
constexpr uint16_t kPgStrLockConfirm = 12034;
// Built-in functions of the page: a stamp's locked copy (318-322), the printer defaults
// again (323), the print type as the locked one (326).
constexpr uint16_t kPgFuncStampLockFirst = 318;
constexpr uint16_t kPgFuncStampLockLast = 322;
constexpr uint16_t kPgFuncReloadDefaults = 323;
constexpr uint16_t kPgFuncPrnMethodToLock = 326;
// Merge flags of the reload of the printer defaults.
constexpr uint32_t kPgReloadMergeFlags = 0x0408000C;

int PgLockControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
// The lock dialog's messages: 1 handled, 0 for the page engine.
int PgLockSettingsHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam);
// Built-ins 318-323 and 326 here, every other number to the common hook.
int PgLockPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
int PgLockPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);

// The read-only texts of the locked tray, media, N-up, print type and colour.
void PgShowLockedValues(DriverContext* ctx, PageDesc* page);
// The N-up text: every N-up kind the model shows, one per line, while the lock covers all
// kinds; else the locked kind's string. 1 shown, 0 when its buffer could not be had.
int PgShowNupLockText(DriverContext* ctx, PageDesc* page);
// The applied preset's name and comment into wdmPresetName and wdmPresetComment (both empty
// when no preset 0-15 is applied).
void PgLoadAppliedPresetName(DriverContext* ctx);
// vdmLockPrnMethod := vdmPrnMethod, except for print types 2, 5 and 7.
void PgCopyPrnMethodToLock(DriverContext* ctx);
// The printer's default device mode and stored items again, keeping the bidirectional
// switches, then a merge without a caller's device mode.
void PgReloadPrinterDefaults(DriverContext* ctx);
