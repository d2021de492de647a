// The one-item readers and writers of the setting store: one item's value between the
// context's settings and printer data, an ini file or an ini image, in the encoding its type
// and size fix. Never writes outside the item's storage.
#pragma once

#include "vxp/types.h"

struct DriverContext;
struct SettingItem;

// Reads the item from printer data under its field name (e.g. "vdmUserCode") instead of its
// key. 1 when read; 0 for a null item, an item without a field name, or a failed read.
int StgReadItemFromPrinterDataByName(HANDLE printer, DriverContext* ctx, SettingItem* row);
