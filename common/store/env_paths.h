// Paths of the driver's files: the folders of the printer and the well-known files in them.
// Results that live in the context are valid until the next call on the same context.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// The UI resource module of the context: its driver directory followed by the resource file
// name. Empty when the directory is unknown or the path does not fit 260 characters; null
// for a null context.
const WCHAR* EnvGetResourceDllPath(DriverContext* ctx);
