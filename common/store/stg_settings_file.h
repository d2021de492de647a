// Settings files: a saved set of settings loaded into a context by load class.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Load class of a quality file (class 0x10) that reloads only the entry's area-3 items.
constexpr uint32_t kStgLoadQualityWorkItems = 0x1010;

// Loads the settings file at path into the context with the load class; 1 when loaded.
int StgLoadSettingsFile(HANDLE printer, const WCHAR* path, uint32_t load_class,
                        DriverContext* ctx);
