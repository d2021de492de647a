// Custom paper sizes. Holds a neutral body until the stored sizes are built here; touches no
// file and no setting.
#include "common/store/stg_free_size.h"

// Will clear items 915-919 and load the size's section of the settings ini into them.
int StgLoadFreeSize(DriverContext*, int32_t) { return 0; }
