// The PDEV memory pool: every allocation that lives as long as a PDEV comes from its pool, so
// disabling the PDEV frees everything with one walk of a singly linked list. The PDEV itself is
// the first block of its own pool. Blocks are not cleared; a pointer that is not a block of the
// pool is ignored by GrPoolFree, never freed.
#pragma once

#include <cstddef>
#include <cstdint>

struct GrPool;  // opaque: the head word of the block list

GrPool* GrPoolCreate();                           // null when out of memory
void* GrPoolAlloc(GrPool* pool, size_t bytes);    // null on failure; 8-aligned, not cleared
void GrPoolFree(GrPool* pool, void* block);       // unlinks and frees; a foreign block is ignored
void GrPoolDestroy(GrPool* pool);                 // every block, then the head

// Test hooks: the n-th next create or alloc on this thread fails (0 disarms); blocks in a pool.
void GrPoolFailAfter(int n);
uint32_t GrPoolCountBlocks(const GrPool* pool);
