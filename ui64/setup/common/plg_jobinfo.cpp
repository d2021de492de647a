// The job-information plug-in bridge: loading the plug-in, its connection and the items read
// and written through it or kept in printer data. Placeholders until the bridge is built: no
// plug-in is loaded, nothing is read or written, and every operation answers 0.
#include "ui64/setup/common/inst_services.h"

#include <vector>

namespace {
// Test hook: the connection calls of this thread, in order, until the bridge has a fake of its
// own to record them.
thread_local std::vector<PlgJcCall> t_log;
}  // namespace

int PlgJcGetTestLog(PlgJcCall* calls, int capacity) {
  const int n = static_cast<int>(t_log.size());
  for (int i = 0; calls && i < n && i < capacity; ++i) calls[i] = t_log[static_cast<size_t>(i)];
  return n;
}

void PlgJcClearTestLog() { t_log.clear(); }

DWORD PlgJcRequest(DriverContext*, uint32_t, uint32_t) { return 0; }

DWORD PlgJcOpen(DriverContext*) {
  t_log.push_back({kPlgJcCallOpen, 0});
  return 0;
}

DWORD PlgJcClose(DriverContext*) {
  t_log.push_back({kPlgJcCallClose, 0});
  return 0;
}

DWORD PlgJcGetItems(DriverContext*, uint32_t mask) {
  t_log.push_back({kPlgJcCallGetItems, mask});
  return 0;
}

DWORD PlgJcSetItems(DriverContext*, uint32_t mask) {
  t_log.push_back({kPlgJcCallSetItems, mask});
  return 0;
}

DWORD PlgJcResetItems(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcReadItemsOnce(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcWriteItemsOnce(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcResetUserCodeFlags(DriverContext*) { return 0; }
DWORD PlgJcSendRequest(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcSetLanguage(DriverContext*) { return 0; }
DWORD PlgJcClearItems(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcReadItemsFromPrinterData(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcWriteItemsToPrinterData(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcSyncPrinterItems(DriverContext*) { return 0; }
void PlgJcForgetConnection(DriverContext*) {}
void PlgJcForgetPrinter(DriverContext*) {}
DWORD PlgJcLoad(DriverContext*) { return 0; }
DWORD PlgJcUnload(DriverContext*) { return 0; }
DWORD PlgJcOpenLink(DriverContext*) { return 0; }
DWORD PlgJcCloseLink(DriverContext*) { return 0; }
DWORD PlgJcGetItem(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcSetItem(DriverContext*, uint32_t, uint32_t) { return 0; }
DWORD PlgJcClearItem(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcReadItemFromPrinterData(DriverContext*, uint32_t) { return 0; }
DWORD PlgJcWriteItemToPrinterData(DriverContext*, uint32_t) { return 0; }
int PlgJcCanOpenLink(DriverContext*) { return 0; }
int PlgJcSendPrinterUserCode(DriverContext*) { return 1; }
uint32_t PlgJcLanguageId(uint16_t, uint16_t) { return 0; }
