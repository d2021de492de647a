// The settings files: which items a settings-file pass carries, and the answer of the last
// file operation kept in the context's work block.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct SettingItem;

// 1 for an extension item kept in extension files (10001-10434 except the items that stay
// with the printer: 10001-10011, 10354, 10355), else 0 (also for a null row).
int StgIsExtensionFileItem(const SettingItem* row);
// 1 for an item of the custom media list (1494-1542) while the context stores that list as a
// whole, else 0 (also for a null row or context).
int StgIsCustomMediaDataItem(const DriverContext* ctx, const SettingItem* row);
// 1 when the context stores the custom media list as a whole: the custom media feature is
// built in, build feature 12 is on and the model carries flag 1.
int StgIsCustomMediaEnabled(const DriverContext* ctx);

// The answer of the last settings-file operation. Nothing / 0 without a work block.
void StgSetFileResult(DriverContext* ctx, int32_t value);
int32_t StgGetFileResult(const DriverContext* ctx);

// Load class of a quality file (class 0x10) that reloads only the entry's area-3 items.
constexpr uint32_t kStgLoadQualityWorkItems = 0x1010;

// Loads the settings file at path into the context with the load class; 1 when loaded.
int StgLoadSettingsFile(HANDLE printer, const WCHAR* path, uint32_t load_class,
                        DriverContext* ctx);
// Saves the context's settings into the settings file at path with the save class; 1 when saved.
int StgSaveSettingsFile(HANDLE printer, const WCHAR* path, uint32_t save_class,
                        DriverContext* ctx);
