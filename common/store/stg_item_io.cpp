// The one-item readers and writers. Neutral bodies until the item store lands: nothing is
// read or written.
#include "common/store/stg_item_io.h"

int StgReadItemFromPrinterData(HANDLE, DriverContext*, SettingItem*, uint32_t, int) { return 0; }
int StgWriteItemToPrinterData(HANDLE, DriverContext*, SettingItem*) { return 0; }
int StgReadItemFromIni(DriverContext*, SettingItem*, const WCHAR*, const char*, uint32_t*) {
  return 0;
}
int StgWriteItemToIni(HANDLE, DriverContext*, SettingItem*, const WCHAR*, char*, uint32_t*,
                      uint32_t) {
  return 0;
}
int StgWriteItemToStore(HANDLE, DriverContext*, SettingItem*, const WCHAR*) { return 0; }
int StgReadItemFromPrinterDataByName(HANDLE, DriverContext*, SettingItem*) { return 0; }
int StgWriteItemToPrinterDataByName(HANDLE, DriverContext*, SettingItem*) { return 0; }
