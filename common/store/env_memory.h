// The memory primitives of the whole system: a zero-filled global block, a block made as a
// whole copy of another, and their release. Every buffer and record the driver allocates for
// itself goes through these. Never hands out a block with a byte that is neither zero nor
// copied, never accepts a negative size.
#pragma once

#include <cstdint>

// A zero-filled block of bytes (GlobalAlloc with GPTR); null when bytes is 0 or negative or
// memory runs out.
void* EnvAllocZeroed(int32_t bytes);
// A block of bytes holding a copy of from's first bytes, not zero-filled first (for a record
// made from its template); null when bytes is 0 or negative, from is null or memory runs out.
void* EnvAllocCopy(const void* from, int32_t bytes);
// Frees a block from EnvAllocZeroed or EnvAllocCopy; null does nothing.
void EnvFreeMemory(void* block);
