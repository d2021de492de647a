// The user quality list of the print-quality page, beyond the hooks pg_pages.h declares.
// User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// The text the list shows for the row whose item data is shown (135-142): the name stored with
// the entry whose key is that resource string. Read again only when the settings ini or the
// entry's file changed since the last read of this context (or this context saved the entry);
// the settings are left as they were. Empty without a key.
void PgGetQualityRowName(DriverContext* ctx, uint64_t shown, WCHAR* name, int capacity);
