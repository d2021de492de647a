// The context's UI resource modules and the strings loaded from them, and the printer's help
// module. Owns the two resource module slots of the context: loads on first use, frees at the
// end. Never writes a string buffer past its capacity, and always leaves it terminated. Never
// runs code of a help module, and never loads one from outside the driver's own folder.
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/store/env_identity.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/module.h"
#include "vxp/text.h"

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

// Placeholder until the second module is built: there is none.
HMODULE UiGetAltResourceModule(DriverContext*) { return nullptr; }

// Placeholder until scaled numbers are built: an empty text.
int UiFormatScaledNumber(WCHAR* buffer, int capacity, int32_t, int32_t, DriverContext*) {
  if (buffer && capacity > 0) buffer[0] = 0;
  return 0;
}

// Placeholder until the decoration table is built: only its end row.
const UiStringDecoration* UiGetStringDecorationTable(int32_t* count) {
  static constexpr UiStringDecoration kEnd[] = {{0, 0, 0}};
  if (count) *count = 0;
  return kEnd;
}

namespace {

constexpr WCHAR kHelpModuleExtension[] = u"dll";

// A help file name the driver folder can hold: not empty, no folder, drive or "..". Any user
// allowed to change the printer may write the printer data it comes from.
bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

}  // namespace

HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module) {
  if (!module) return nullptr;
  if (*module) return *module;
  WCHAR name[MAX_PATH] = {};
  if (!EnvReadHelpFileNameByHandle(name, sizeof name, printer)) return nullptr;
  std::u16string file(name, VxpWcsNLen(name, MAX_PATH));
  if (!IsPlainFileName(file)) return nullptr;
  // The extension after the last dot becomes "dll"; a name without a dot is replaced whole.
  const size_t dot = file.rfind(u'.');
  file.erase(dot == std::u16string::npos ? 0 : dot + 1);
  file += kHelpModuleExtension;
  // The folder of the printer's own driver record, or no module: never a folder other drivers
  // share.
  WCHAR folder[MAX_PATH] = {};
  if (!EnvGetRecordDriverDirectory(printer, folder, MAX_PATH)[0]) return nullptr;
  const std::u16string path = folder + file;
  if (path.size() >= MAX_PATH) return nullptr;
  // As data: strings only, no code and no DllMain. A name of an image already loaded gives
  // that image back (the loader's rule), which runs nothing new either.
  *module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return *module;
}

void UiFreeModule(HMODULE module) {
  if (module) FreeLibrary(module);
}
