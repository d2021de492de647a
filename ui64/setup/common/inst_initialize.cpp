// Setting a printer up for an install event: its data folder, identity and help data, default
// files and lists, device items, default device mode, bidirectional and lock data, the
// remote transfer. Placeholder until the install is built: reports the printer set up without
// touching it, so the callers' own defaults stay in charge.
#include "ui64/setup/common/inst_events.h"

int InstInitializePrinter(HANDLE, DEVMODEW*, int) { return kInstInitDone; }
