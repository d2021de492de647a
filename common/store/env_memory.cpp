// The system's allocator over the platform's global memory. Owns nothing beyond the blocks it
// hands out. Never passes a negative size on as a huge unsigned one.
#include "common/store/env_memory.h"

#include <cstring>

#include "vxp/memory.h"

void* EnvAllocZeroed(int32_t bytes) {
  if (bytes <= 0) return nullptr;
  return GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
}

void* EnvAllocCopy(const void* from, int32_t bytes) {
  if (bytes <= 0 || !from) return nullptr;
  void* block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes));
  if (block) std::memcpy(block, from, static_cast<size_t>(bytes));
  return block;
}

void EnvFreeMemory(void* block) {
  if (block) GlobalFree(block);
}
