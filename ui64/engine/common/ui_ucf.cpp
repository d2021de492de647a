// The feature-module framework: each context's copy of the module table with the modules'
// private buffers, the event broadcast and the built-in function broadcast. Owns the
// UcfModuleList of the WorkBlock and the private buffers. Never calls a module before set-up
// or after tear-down, and never lets a later module see a call an earlier one answered.
#include <atomic>
#include <cstring>

#include "common/base/context.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/common/ui_ucf_testing.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"

namespace {

thread_local int32_t t_allocsLeft = -1;  // test hook: -1 = no failure planned
std::atomic<int64_t> s_liveBlocks{0};

void* AllocZeroed(uint64_t bytes) {
  if (bytes == 0 || t_allocsLeft == 0) return nullptr;
  if (t_allocsLeft > 0) --t_allocsLeft;
  void* p = GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
  if (p) s_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void FreeBlock(void* p) {
  if (!p) return;
  GlobalFree(p);
  s_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

UcfModuleList* ListOf(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->ucfModules : nullptr;
}

}  // namespace

void UiTestFailUcfAllocAfter(int32_t count) { t_allocsLeft = count < 0 ? -1 : count; }

int64_t UiTestUcfLiveBlocks() { return s_liveBlocks.load(std::memory_order_relaxed); }

// A fresh work block is a copy of the template's: whatever it points at (chapter array,
// snapshots, module list) belongs to the template and is forgotten here, never freed.
void UiInitUcfModulesFrom(DriverContext* ctx, const UcfModule* table, int count) {
  if (!ctx || !ctx->work) return;
  WorkBlock* work = ctx->work;
  work->chapters = nullptr;
  work->chaptersLoaded = 0;
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotForget);
  work->ucfModules = nullptr;
  if (!table || count <= 0) return;

  auto* list = static_cast<UcfModuleList*>(AllocZeroed(sizeof(UcfModuleList)));
  if (!list) return;
  auto* modules = static_cast<UcfModule*>(AllocZeroed(sizeof(UcfModule) * count));
  if (!modules) {
    FreeBlock(list);
    return;
  }
  memcpy(modules, table, sizeof(UcfModule) * count);
  for (int i = 0; i < count; ++i) {
    // A buffer that cannot be had stays null; the module's hooks are still called.
    modules[i].privateBuffer = AllocZeroed(modules[i].privateSize);
  }
  list->modules = modules;
  list->count = count;
  work->ucfModules = list;
  UiRaiseUcfEvent(ctx, kUcfEvSetUp, nullptr);
}

void UiInitUcfModules(DriverContext* ctx) {
  int count = 0;
  const UcfModule* table = PgGetUcfModuleTable(&count);
  UiInitUcfModulesFrom(ctx, table, count);
}

void UiTermUcfModules(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  WorkBlock* work = ctx->work;
  if (work->chapters) GlobalFree(work->chapters);
  work->chapters = nullptr;
  work->chaptersLoaded = 0;
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  UcfModuleList* list = work->ucfModules;
  if (!list) return;
  // The modules still see event 2 with their buffers; anything they raise meanwhile reaches
  // them too. Detached before freeing, so a call that follows tear-down finds no list.
  UiRaiseUcfEvent(ctx, kUcfEvTearDown, nullptr);
  work->ucfModules = nullptr;
  for (int i = 0; i < list->count; ++i) FreeBlock(list->modules[i].privateBuffer);
  FreeBlock(list->modules);
  FreeBlock(list);
}

int UiRaiseUcfEvent(DriverContext* ctx, uint32_t code, void* record) {
  UcfModuleList* list = ListOf(ctx);
  if (!list || !list->modules) return 0;
  for (int i = 0; i < list->count; ++i) {
    const UcfModule& m = list->modules[i];
    if (m.event && m.event(ctx, code, record, m.privateBuffer) != 0) break;
  }
  return list->count;
}

void UiRunUcfBuiltInFunc(DriverContext* ctx, uint16_t number) {
  UcfModuleList* list = ListOf(ctx);
  if (!list || !list->modules) return;
  for (int i = 0; i < list->count; ++i) {
    const UcfModule& m = list->modules[i];
    if (m.builtInFunc && m.builtInFunc(ctx, number, m.privateBuffer) != 0) break;
  }
}
