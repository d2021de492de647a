// The feature-module framework: each context's copy of the module table with the modules'
// private buffers, the event broadcast and the built-in function broadcast. Owns the
// UcfModuleList of the WorkBlock and the private buffers. Never calls a module before set-up
// or after tear-down, and never lets a later module see a call an earlier one answered.
#include <cstring>

#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/memory.h"

namespace {

void* AllocZeroed(uint64_t bytes) {
  return bytes ? GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)) : nullptr;
}

void FreeBlock(void* p) {
  if (p) GlobalFree(p);
}

UcfModuleList* ListOf(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->ucfModules : nullptr;
}

// The chapter array and the preset snapshots belong to the modules' data; the framework
// forgets them at set-up (a fresh work block may be a copy) and frees them at tear-down.
void ResetModuleData(WorkBlock* work, bool free_them) {
  if (free_them) FreeBlock(work->chapters);
  work->chapters = nullptr;
  work->chaptersLoaded = 0;
  for (uint8_t*& snapshot : work->presetSnapshots) {
    if (free_them) FreeBlock(snapshot);
    snapshot = nullptr;
  }
}

}  // namespace

void UiInitUcfModulesFrom(DriverContext* ctx, const UcfModule* table, int count) {
  if (!ctx || !ctx->work) return;
  WorkBlock* work = ctx->work;
  ResetModuleData(work, false);
  work->ucfModules = nullptr;
  if (!table || count <= 0) return;

  auto* list = static_cast<UcfModuleList*>(AllocZeroed(sizeof(UcfModuleList)));
  auto* modules = static_cast<UcfModule*>(AllocZeroed(sizeof(UcfModule) * count));
  if (!list || !modules) {
    FreeBlock(list);
    FreeBlock(modules);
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
  ResetModuleData(ctx->work, true);
  UcfModuleList* list = ctx->work->ucfModules;
  if (!list) return;
  UiRaiseUcfEvent(ctx, kUcfEvTearDown, nullptr);
  // Detached before freeing, so a call that follows tear-down finds no list.
  ctx->work->ucfModules = nullptr;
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
