// The lookups of pages and controls by their run-time window. Walks the context's copy of the
// page table only; never hands out a row of another context.
#include "common/base/context.h"
#include "ui64/engine/ui_engine.h"

// Placeholder until the lookups by window are built: finds nothing.
PageDesc* UiFindPageByHwnd(DriverContext*, HWND) { return nullptr; }

// Placeholder until the lookups by window are built: finds nothing.
ControlDesc* UiFindControlByHwnd(DriverContext*, PageDesc*, HWND) { return nullptr; }
