// The query through the bidirectional printer library (qx4man64.dll): the probe, the model
// check, the full query with its snapshot of area 2 and the short one, under one lock per
// process. Placeholders until the query is built: the library is not loaded and every query
// answers 0.
#include "ui64/setup/common/inst_services.h"

int BidiProbePrinter(DriverContext*) { return 0; }
int BidiRunQuery(uint32_t, DriverContext*) { return 0; }
uint32_t BidiPickPriorityTray(const uint32_t*, size_t) { return 0; }
