// The model list of this driver build: the printer models the driver serves, looked up in the
// context's copy of the model record. Pure reads; never writes the record.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct ModelNameEntry;

// The number of rows; the build's own record answers for a null context or one without a
// record copy.
int32_t EnvGetModelListCount(const DriverContext* ctx);
// The row at the index; null outside 0..count-1.
const ModelNameEntry* EnvGetModelListEntry(const DriverContext* ctx, int32_t index);
// The first row whose name is present and equal to the name (exact, case-sensitive); null
// for a null name or when none matches.
const ModelNameEntry* EnvFindModelListEntry(const DriverContext* ctx, const WCHAR* name);
