// The device settings store: loading and saving the stored setting items of a context (printer
// data and ini values), the packed item groups, the custom media list and the font-list buffers
// of its settings. Never frees a font-list buffer the settings do not refer to.
#pragma once

#include <cstdint>

#include "common/store/stg_item_io.h"
#include "vxp/types.h"

struct DriverContext;
struct SettingItem;
struct XferServiceSession;

// Item classes (the settings area of a row); all classes at once.
constexpr int32_t kStgClassAll = -1;
constexpr int32_t kStgClassDevmode = 1;
constexpr int32_t kStgClassDevice = 2;
constexpr int32_t kStgClassWork = 3;

// Load modes and the mode part of the save flags.
constexpr uint32_t kStgModeNormal = 0;
constexpr uint32_t kStgModeExtensionItems = 0x1;  // save: extension items and the media list
constexpr uint32_t kStgModeFieldNames = 2;        // the mode value 2, not a bit
constexpr uint32_t kStgModeCustomFuncs = 0x4;     // save: only wdmCustomFunc0-31
constexpr uint32_t kStgModeRemote = kStgReadRemote;  // load: printer data from the print server
constexpr uint32_t kStgSaveForce = 0x80000000;    // save: write unchanged items too

// Size of one record of "CustomMediaData".
constexpr uint32_t kStgCustomMediaRecordSize = 268;
constexpr uint32_t kStgCustomMediaNameSize = 260;

// Loads every stored item and the font tables into the context's settings, then the
// bidirectional information file when the printer asks for it. 0 without context or settings.
int StgLoadDeviceSettings(DriverContext* ctx);
// Frees the buffers of vdmDeviceFont, vdmOptionFont and vdmFontTable (in this order) that the
// current settings refer to and sets those items to 0. Nothing without settings.
void StgFreeFontTableBuffers(DriverContext* ctx);

// Scope -1: every class and the font tables; 1: classes 3 then 1; 2: class 2 and the font
// tables; other scopes load nothing. 1 (0 without context or settings).
int StgLoadItemsByScope(HANDLE printer, int32_t scope, DriverContext* ctx);
// StgLoadItemsFromStore without a remote source.
int StgLoadItems(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t mode);
// Reads the stored items of a class (kStgClassAll: every class) into the settings. A missing
// value leaves its item as it was. 1; 0 only without context, settings or item table.
int StgLoadItemsFromStore(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t mode,
                          XferServiceSession* remote_source);
// Writes the stored items of a class; unchanged device items are passed over unless flags hold
// kStgSaveForce. 1 when every attempted write succeeded, 0 when one failed (the walk still
// goes to the end) or without context, settings or item table.
int StgSaveItems(HANDLE printer, DriverContext* ctx, int32_t item_class, uint32_t flags);
// Class 3, then class 1. 1 when both saves succeeded.
int StgSaveDevmodeAndWorkItems(HANDLE printer, DriverContext* ctx);
// Class 2, then the context's font tables. 1 when both succeeded.
int StgSaveDeviceItemsAndFonts(HANDLE printer, DriverContext* ctx);
// Class 2, then the model's font tables. 1 when both succeeded.
int StgSaveDeviceItemsAndModelFonts(HANDLE printer, DriverContext* ctx);

// Reads the word of a packed group (row = its first member) as one value named value_name:
// store 1 or 3 from the settings ini, any other from printer data. Without that value the
// members are read under their own keys and the word is written under the group's name. 1,
// 0 for bad arguments.
int StgLoadPackedItemGroup(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                           uint32_t packed_type, const WCHAR* value_name, uint32_t first_id,
                           uint32_t last_id);
// Writes the word of a packed group as one value named value_name (store as above). The
// writer's answer; 0 for bad arguments.
int StgSavePackedItemGroup(HANDLE printer, DriverContext* ctx, SettingItem* row, int32_t store,
                           uint32_t packed_type, const WCHAR* value_name);

// The value name of the packed group the item belongs to ("vdmAction", and the three lock
// groups while the lock feature is built in); null for any other item.
const WCHAR* StgGetPackedGroupName(const DriverContext* ctx, uint32_t item_id);

// Resets the slots, then reads "CustomMediaDataNum" and "CustomMediaData" into them. 1 only
// when the records were read.
int StgLoadCustomMediaList(HANDLE printer, DriverContext* ctx);
// Writes "CustomMediaDataNum" and "CustomMediaData" from the slots. 0 when a write or the
// allocation fails.
int StgSaveCustomMediaList(HANDLE printer, DriverContext* ctx);
// Every slot used, with quotient 1, no name and character set 0.
void StgResetCustomMediaList(DriverContext* ctx);
