// Custom paper sizes: the ten stored sizes in the settings ini, their slot items and the
// context's records of them.
#pragma once

#include <cstdint>

struct DriverContext;

// Loads stored size i (0-9) into the free-size items 915-919 and its slot items; 1 when the
// section was read.
int StgLoadFreeSize(DriverContext* ctx, int32_t index);
