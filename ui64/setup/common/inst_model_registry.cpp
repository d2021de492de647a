// The driver's model registry: the model name the driver stands for. Placeholders until the
// registry is built: no model name.
#include "ui64/setup/common/inst_services.h"

const WCHAR* InstGetDriverModelName(DriverContext*) { return nullptr; }
const WCHAR* InstSkipLeadingSpaces(const WCHAR* text) { return text; }
