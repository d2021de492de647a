// Quality lists: the user's saved print-quality settings files, listed in the printer's section
// of the settings ini as "QualityList<n>" (the file's path) and "QualityList<n>Name".
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// "QualityList<index>" into buffer (capacity in characters); buffer, empty when it does not fit.
WCHAR* StgFormatQualityKey(WCHAR* buffer, size_t capacity, int32_t index);
// Loads the entry's name (key + "Name" of the printer's section) into wdmUserSetName.
void StgLoadQualityListName(DriverContext* ctx, const WCHAR* key);
