// The context's UI resource modules and the strings loaded from them. Owns the two resource
// module slots of the context: loads on first use, frees at the end. Never writes a string
// buffer past its capacity, and always leaves it terminated.
#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/module.h"

namespace {

// The context of the live miss scope of this thread, and whether its module was found missing.
struct MissScope {
  const DriverContext* ctx = nullptr;
  bool missing = false;
};
thread_local MissScope t_missScope;

}  // namespace

UiResourceMissScope::UiResourceMissScope(DriverContext* ctx)
    : owner_(ctx != nullptr && t_missScope.ctx == nullptr) {
  if (owner_) t_missScope = MissScope{ctx, false};
}

UiResourceMissScope::~UiResourceMissScope() {
  if (owner_) t_missScope = MissScope{};
}

HMODULE UiGetResourceModule(DriverContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->resModule1) return ctx->resModule1;
  const bool scoped = t_missScope.ctx == ctx;
  if (scoped && t_missScope.missing) return nullptr;
  const WCHAR* path = EnvGetResourceDllPath(ctx);
  if (path && path[0]) ctx->resModule1 = LoadLibraryW(path);
  if (scoped && !ctx->resModule1) t_missScope.missing = true;
  return ctx->resModule1;
}

void UiFreeResourceModules(DriverContext* ctx) {
  if (!ctx) return;
  if (ctx->resModule1) FreeLibrary(ctx->resModule1);
  if (ctx->resModule2) FreeLibrary(ctx->resModule2);
  ctx->resModule1 = nullptr;
  ctx->resModule2 = nullptr;
}

int UiLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity, int decorate) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  HMODULE module = UiGetResourceModule(ctx);
  if (!module) return 0;
  // A capacity of 0 would ask for a pointer into the module instead of a copy; ruled out above.
  int n = LoadStringW(module, id, buffer, capacity);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  if (n >= capacity) n = capacity - 1;
  buffer[n] = 0;
  if (decorate) {
    UiDecorateString(ctx, id, buffer, capacity);
    buffer[capacity - 1] = 0;
    n = 0;
    while (buffer[n]) ++n;
  }
  return n;
}

void UiSetDecimalComma(WCHAR* text) {
  if (!text) return;
  size_t len = 0;
  while (text[len]) ++len;
  // Only the numbers after the last '(' are ours to change; a name before it keeps its dots.
  for (size_t i = len; i-- > 0;) {
    if (text[i] == u'(') break;
    if (text[i] == u'.') text[i] = u',';
  }
}

// Will append an item's text, a paper size with its unit or a unit name by the decoration
// table; leaves the string as loaded until then.
void UiDecorateString(DriverContext*, UINT, WCHAR*, int) {}

// Will load the printer's help module from the driver folder as data; none until then.
HMODULE UiLoadHelpResourceModule(HANDLE, HMODULE* module) { return module ? *module : nullptr; }

// Will free a help module.
void UiFreeModule(HMODULE) {}
