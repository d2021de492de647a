// The print-notification probe: asks the notification library of the system directory which
// notifications the printer offers and which the user switched on. Placeholder until the probe
// is built: the library is not loaded and no item changes.
#include "ui64/setup/common/inst_services.h"

void PlgProbePrintNotification(DriverContext*, uint32_t) {}
