// The programming interface's last-error record. Placeholder until the interface frame is
// built: nothing is recorded.
#include "ui64/setup/common/inst_services.h"

void ApiRecordLastError(DriverContext*, DWORD) {}
