// Following a rename of the printer: its printer data, settings-ini sections and name stamp
// move to the new name. Placeholders until renames are followed: nothing moves.
#include "ui64/setup/common/inst_events.h"

int InstSyncRenamedPrinter(DriverContext*) { return 0; }
int InstIsClientNamePrinter(DriverContext*) { return 0; }
