// The all-capabilities snapshot's seams: the walk with another capability call in place of
// VRAXDrvGetCaps (tests script item answers through it), and the allocations it makes.
#pragma once

#include <cstdint>

#include "common/base/context.h"
#include "vraxapi.h"

// ApiBuildCapsSnapshot asking every item through query on ctx's handle instead of the export.
int32_t ApiBuildCapsSnapshotWith(DriverContext* ctx, VRAXAPI_PFN_GetCaps query);

// Test hook: the nth allocation of a snapshot build on this thread fails (1 the record, 2 the
// status-item list, 3 on the lists in the order asked); 0 disarms.
void ApiFailSnapshotAllocation(int n);

// The number of snapshots built and not yet freed (the registry's size).
int32_t ApiLiveSnapshotCount();
