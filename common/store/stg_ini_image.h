// The ini image: the settings-file fast path over whole ini files held in memory, and the
// section-name sanitiser every ini access of the driver applies. For now only the sanitiser
// is here; the image reader and writer join it with the settings files. Never writes beyond
// the name it is given.
#pragma once

#include "vxp/types.h"

// Replaces every '[' and ']' of name by ',' in place, so a printer name holding brackets
// still names one section; returns name (null for null).
WCHAR* StgSanitizeSectionName(WCHAR* name);
