// The job-information plug-in bridge: loading the plug-in, its connection and the items read
// and written through it or kept in printer data. Placeholders until the bridge is built: no
// plug-in is loaded and nothing is read or written.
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

// Will open the job-information plug-in, read the masked items and close it.
int PlgJcReadItemsOnce(DriverContext*, uint32_t) { return 0; }

// Will load the job-information plug-in and open a connection.
int PlgJcOpen(DriverContext*) {
  t_log.push_back({kPlgJcCallOpen, 0});
  return 0;
}

// Will close the connection and unload the plug-in.
int PlgJcClose(DriverContext*) {
  t_log.push_back({kPlgJcCallClose, 0});
  return 0;
}

// Will read the masked items from the open connection.
int PlgJcGetItems(DriverContext*, uint32_t mask) {
  t_log.push_back({kPlgJcCallGetItems, mask});
  return 0;
}

// Will write the masked items into the open connection.
int PlgJcSetItems(DriverContext*, uint32_t mask) {
  t_log.push_back({kPlgJcCallSetItems, mask});
  return 0;
}

// Will read each masked job-information kind from printer data.
void PlgJcReadItemsFromPrinterData(DriverContext*, uint32_t) {}

// Will write the masked kinds into the plug-in once.
int PlgJcWriteItemsOnce(DriverContext*, uint32_t) { return 0; }
