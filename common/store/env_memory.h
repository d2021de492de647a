// The two memory primitives of the whole system: a zero-filled global block and its release.
// Every buffer and record the driver allocates for itself goes through these. Never hands out
// a block that is not zero-filled, never accepts a negative size.
#pragma once

#include <cstdint>

// A zero-filled block of bytes (GlobalAlloc with GPTR); null when bytes is 0 or negative or
// memory runs out.
void* EnvAllocZeroed(int32_t bytes);
// Frees a block from EnvAllocZeroed; null does nothing.
void EnvFreeMemory(void* block);
