// The PDEV memory pool: a singly linked list of GlobalAlloc blocks, each with one link word in
// front of the caller's bytes; new blocks go to the front. Never frees a pointer it did not
// hand out: GrPoolFree finds the block in the list before unlinking it.
#include "gr64/gr_pool.h"

#include "vxp/errors.h"
#include "vxp/memory.h"

struct GrPoolBlock {
  GrPoolBlock* next;  // 8 bytes: the user bytes after it stay 8-aligned
};

struct GrPool {
  GrPoolBlock* first;
};

namespace {

constexpr size_t kMaxBlock = size_t{1} << 30;  // no PDEV block comes near it

thread_local int t_fail_after = 0;

// Counts down the armed failure; true when this allocation is the one to fail.
bool FailNow() {
  if (t_fail_after <= 0) return false;
  return --t_fail_after == 0;
}

void* RawAlloc(size_t bytes) {
  if (FailNow()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, bytes));
}

}  // namespace

void GrPoolFailAfter(int n) { t_fail_after = n; }

GrPool* GrPoolCreate() {
  auto* pool = static_cast<GrPool*>(RawAlloc(sizeof(GrPool)));
  if (pool) pool->first = nullptr;
  return pool;
}

void* GrPoolAlloc(GrPool* pool, size_t bytes) {
  if (!pool || bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* block = static_cast<GrPoolBlock*>(RawAlloc(sizeof(GrPoolBlock) + bytes));
  if (!block) return nullptr;
  block->next = pool->first;
  pool->first = block;
  return block + 1;
}

void GrPoolFree(GrPool* pool, void* user) {
  if (!pool || !user) return;
  for (GrPoolBlock** link = &pool->first; *link; link = &(*link)->next) {
    if (*link + 1 == user) {
      GrPoolBlock* block = *link;
      *link = block->next;
      GlobalFree(reinterpret_cast<HGLOBAL>(block));
      return;
    }
  }
}

void GrPoolDestroy(GrPool* pool) {
  if (!pool) return;
  GrPoolBlock* block = pool->first;
  while (block) {
    GrPoolBlock* next = block->next;
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    block = next;
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(pool));
}

uint32_t GrPoolCountBlocks(const GrPool* pool) {
  uint32_t count = 0;
  for (const GrPoolBlock* b = pool ? pool->first : nullptr; b; b = b->next) ++count;
  return count;
}
