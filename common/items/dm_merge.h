// The merge of a device mode handed in by a caller into the context's settings: the road of
// every UI entry point, the device-capabilities query, the print query and the settings-file
// loader. Turns whatever it was handed into a complete, valid settings state for this model.
#pragma once

#include <cstdint>

#include "vxp/types.h"

#include "common/items/dm_validate.h"  // kDmMergeReloadDefaults, kDmMergeClampScale

struct DriverContext;

// ---- Merge flags (work->mergeFlags holds the latest merge's word) ----
// The low bits are the caller's mode bits.
constexpr uint32_t kDmMergePrompt = 0x4;            // DM_IN_PROMPT: a dialog follows
constexpr uint32_t kDmMergeInBuffer = 0x8;          // DM_IN_BUFFER: enables the merge
constexpr uint32_t kDmMergeKeepPrnMethod = 0x10000; // the locked print method is not restored
constexpr uint32_t kDmMergeImageForm = 0x20000;     // image-form job handling
constexpr uint32_t kDmMergeMaskBit21 = 0x200000;
constexpr uint32_t kDmMergeNotifyBits = 0x400000;   // carry the job-complete/error bits over
constexpr uint32_t kDmMergeDevcaps = 0x1000000;     // device-capabilities query
constexpr uint32_t kDmMergeDocSheet = 0x2000000;    // document sheets: enables the merge
constexpr uint32_t kDmMergeDeviceSheet = 0x4000000; // device sheet, conversion work, reload
constexpr uint32_t kDmMergePrintQuery = 0x8000000;
constexpr uint32_t kDmMergeFileLoad = 0x10000000;   // settings-file load
constexpr uint32_t kDmMergeNoWindow = 0x20000000;   // recorded only

// Masks: which callers reach a step.
constexpr uint32_t kDmMaskKobal = 0x1023000C;
constexpr uint32_t kDmMaskLocksAndItems = 0x0C220004;  // locked values, stored items
constexpr uint32_t kDmMaskUiControl = 0x10220004;
constexpr uint32_t kDmMaskAllTransacts = 0x1D220004;   // change rules of every item

// The flags of the callers.
constexpr uint32_t kDmMergeFlagsDeviceSheet = 0x0400000A;
constexpr uint32_t kDmMergeFlagsConvertWork = 0x04000008;
constexpr uint32_t kDmMergeFlagsPrintQuery = 0x08000008;
constexpr uint32_t kDmMergeFlagsDevcaps = 0x01000008;
constexpr uint32_t kDmMergeFlagsFileLoad = 0x10000008;
constexpr uint32_t kDmMergeFlagsDefaultReload = 0x0408000C;

// Merges the incoming device mode (null: none, the settings are revalidated) into the
// context's settings. 1 when done or nothing was asked (neither 0x8 nor 0x02000000), 0 when
// memory ran out. Never writes the incoming device mode and reads it only within its declared
// sizes. A device mode of another model or version keeps only its public part.
int DmMergeDevmode(DriverContext* ctx, DEVMODEW* incoming, uint32_t flags);

// The public fields the incoming device mode asks for, each checked against the model. The
// current device mode is the context's; writes go through the store.
void DmMergePublicFields(DEVMODEW* current, const DEVMODEW* incoming, DriverContext* ctx);
// dmPrintQuality from the incoming one, matched to the model's resolution item.
void DmMergePublicPrintQuality(DEVMODEW* current, const DEVMODEW* incoming, DriverContext* ctx);
// The private settings that follow the public ones (duplex binding, media, geometry, state).
void DmApplyPublicToPrivate(DEVMODEW* current, const DEVMODEW* incoming, DriverContext* ctx);

// ---- Public-field helpers the defaults share (all through the store) ----
int16_t DmGetPublicI16(const DriverContext* ctx, uint32_t id);
uint32_t DmGetPublicFields(const DriverContext* ctx);
// dmFields := (dmFields & ~clear) | set.
void DmSetPublicFieldBits(DriverContext* ctx, uint32_t set, uint32_t clear);
// At most CCHFORMNAME - 1 characters, up to the source's NUL; fills the rest of the 32 with 0.
void DmCopyFormName(WCHAR* to, const WCHAR* from);
void DmGetPublicFormName(DriverContext* ctx, WCHAR* name);  // name holds CCHFORMNAME
void DmSetPublicFormName(DriverContext* ctx, const WCHAR* name);
// Minimum and maximum of the model's numeric feature of the item; false when it has none.
bool DmGetNumericRange(uint32_t id, const DriverContext* ctx, int32_t* low, int32_t* high);
// vdmPresentUIMode, vdmBidiSupport and vdmServerClientMode from the settings and the spooler.
void DmSyncConnectionState(DriverContext* ctx);
