// The one-item readers and writers. Holds neutral bodies until the item store is built: a
// placeholder reads nothing and reports it. Never touches printer data or files.
#include "common/store/stg_item_io.h"

// Will read the value named by the item's field name into its storage.
int StgReadItemFromPrinterDataByName(HANDLE, DriverContext*, SettingItem*) { return 0; }
