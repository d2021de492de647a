// The status set handlers of job type, watermark, identity and security. Each has the SET signature of the
// status tables: 1 done, -1 refused (the last error says why).
#pragma once

#include "exclude/api_set_rows.h"

// The handlers of this group by status id. Placeholder until they are built: no row.
inline constexpr ApiSetHandlerRow kApiJobSetHandlers[] = {
    {0, nullptr},
};
