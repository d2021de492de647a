// Defaults, reset and merge of the settings: the fresh SettingsBuffer of a new context, from
// the printer's default device mode when it is compatible, else from the model's and the
// build's defaults; the reset of a context's settings; and (dm_merge.h) the merge of a device
// mode handed in by a caller. Never changes the context's own buffer while making a new one.
#pragma once

#include <cstdint>

#include "vxp/types.h"

#include "common/items/dm_merge.h"

struct DriverContext;

// A new SettingsBuffer (DmGetSettingsSize bytes) filled with defaults for the context mode
// 0-3, or null without a context or memory. The caller owns it. Kind 3 never takes the
// printer's default device mode; kind 1 recomputes the derived fields when it does.
uint8_t* DmCreateDefaultSettings(DriverContext* ctx, int kind);

// Resets the context's settings: model defaults, public checks, private fields, state bytes.
void DmResetToDefaults(DriverContext* ctx);
// Private header, then every item its model default (languages, font names, character sets
// after). The interface build leaves the administrator-locked items as they are.
void DmResetToModelDefaults(DriverContext* ctx);
// Test hooks of the reset snapshots (the model-default walk of a new context kept per cached
// model image): off makes every new context walk; forget drops the snapshots kept so far.
void DmUseResetSnapshots(int on);
void DmForgetResetSnapshots();
// Walks the snapshots have served in this process: of every item, of the work items.
int64_t DmResetSnapshotUses();
int64_t DmWorkSnapshotUses();
// The state bytes that describe this machine, user and connection.
void DmSetStateBytes(DriverContext* ctx);
// Keeps each public field the model allows, else writes its default; maintains dmFields.
void DmCheckPublicFields(DriverContext* ctx);
// Writes the default of every public field into the device mode, within its declared dmSize.
void DmSetPublicDefaults(DEVMODEW* devmode, DriverContext* ctx);
// Field reset table, device state and the common-settings block.
void DmResetPrivateFields(DEVMODEW* devmode, DriverContext* ctx);
// Resolution, paper geometry and the connection bytes from the current settings. Modes 1, 3
// and 4 also rewrite the driver code.
void DmSyncDeviceState(DEVMODEW* devmode, DriverContext* ctx, int32_t mode);
// DmSyncDeviceState, then the public duplex and media type from the private settings.
void DmSyncDerivedFields(DEVMODEW* devmode, DriverContext* ctx, int32_t mode);
// Every work item (area 3) from the pseudo-items on takes its model default.
void DmResetWorkFieldsToModelDefaults(DriverContext* ctx);
// wdmDriverVersion := the driver's version text.
void DmSetDriverVersionText(DriverContext* ctx);
// Copies the printer's default device mode over the context's when it is one of ours, of this
// version and complete (220 + 1016 bytes declared).
void DmLoadPrinterDevmodeIfCompatible(DriverContext* ctx);
