// The model-DLL registry (nrvdb.ini in the system directory): per model the renderer library,
// the resource library and the version the driver installs. The renderer library and version
// come from the model's section of QXINST.INI, the resource library from the model record
// (one model) or from the model's section of the driver directory's defaults ini (a driver
// listing its models in "Models1", "Models2", ... sections). Entries are written at install
// time and rewritten when a later install finds one that differs.
#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/text.h"

namespace {

constexpr size_t kValueChars = 260;

struct DllEntry {
  WCHAR loadDll[kValueChars];
  WCHAR resDll[kValueChars];
  WCHAR version[kValueChars];
};

DWORD Chars(size_t capacity) { return capacity > 0xFFFF ? 0xFFFF : static_cast<DWORD>(capacity); }

void ReadValue(const WCHAR* section, const WCHAR* key, WCHAR* buffer, size_t capacity,
               const WCHAR* ini) {
  if (!buffer || capacity == 0) return;
  buffer[0] = 0;
  if (ini && ini[0]) EnvIniGetString(section, key, u"", buffer, Chars(capacity), ini);
}

// The registry's path; empty when the system directory is unknown.
void RegistryPath(WCHAR (&path)[kEnvPathChars]) {
  path[0] = 0;
  EnvMakeSystemDirPath(path, kEnvPathChars, kInstModelRegistryIni);
}

// The model name of "Models<i>" for the driver, leading spaces skipped, at most 32
// characters; false when the section has none.
bool ModelOfSection(DriverContext* ctx, uint32_t i, WCHAR (&model)[kInstModelNameChars]) {
  model[0] = 0;
  WCHAR section[kInstIndexKeyChars];
  if (VxpFormatW(section, kInstIndexKeyChars, u"Models%u", i) < 0) return false;
  WCHAR text[kInstModelNameChars] = {};
  EnvIniGetString(section, EnvGetDriverName(ctx), u"", text, kInstModelNameChars,
                  EnvGetDriverDirIniPath(ctx));
  VxpWcsCopy(model, kInstModelNameChars, InstSkipLeadingSpaces(text));
  return model[0] != 0;
}

// What the driver installs for a model of the "Models<i>" sections.
void ShippedEntryOfSection(DriverContext* ctx, const WCHAR* model, DllEntry& e) {
  ReadValue(model, u"LoadDll32", e.loadDll, kValueChars, EnvGetInstallIniPath(ctx));
  ReadValue(model, u"Version32", e.version, kValueChars, EnvGetInstallIniPath(ctx));
  ReadValue(model, u"ResDll", e.resDll, kValueChars, EnvGetDriverDirIniPath(ctx));
}

void ReadRegistryEntry(const WCHAR* model, const WCHAR* registry, DllEntry& e) {
  ReadValue(model, u"LoadDll", e.loadDll, kValueChars, registry);
  ReadValue(model, u"ResDll", e.resDll, kValueChars, registry);
  ReadValue(model, u"Version", e.version, kValueChars, registry);
}

// Each non-empty value into the model's registry section.
void WriteRegistryEntry(const WCHAR* model, const DllEntry& e, const WCHAR* registry) {
  if (e.loadDll[0]) EnvIniWriteString(model, u"LoadDll", e.loadDll, registry);
  if (e.resDll[0]) EnvIniWriteString(model, u"ResDll", e.resDll, registry);
  if (e.version[0]) EnvIniWriteString(model, u"Version", e.version, registry);
}

bool Differs(const DllEntry& shipped, const DllEntry& stored) {
  return lstrcmpiW(shipped.loadDll, stored.loadDll) != 0 ||
         lstrcmpiW(shipped.resDll, stored.resDll) != 0 ||
         lstrcmpiW(shipped.version, stored.version) != 0;
}

const WCHAR* ResourceDllName() {
  const WCHAR* name = g_EnvModelRecord.modelResourceDllName;
  return name && name[0] ? name : nullptr;
}

}  // namespace

int InstReadInstallIniDllEntry(WCHAR* load_dll, size_t load_cap, WCHAR* version,
                               size_t version_cap, DriverContext* ctx) {
  if (load_dll && load_cap) load_dll[0] = 0;
  if (version && version_cap) version[0] = 0;
  if (!ctx) return 0;
  const WCHAR* model = InstGetDriverModelName(ctx);
  if (!model || !model[0]) return 0;
  const WCHAR* ini = EnvGetInstallIniPath(ctx);
  ReadValue(model, u"LoadDll32", load_dll, load_cap, ini);
  ReadValue(model, u"Version32", version, version_cap, ini);
  return 1;
}

int InstReadModelDllRegistryEntry(WCHAR* load_dll, size_t load_cap, WCHAR* res_dll,
                                  size_t res_cap, WCHAR* version, size_t version_cap,
                                  const WCHAR* registry_path, DriverContext* ctx) {
  if (load_dll && load_cap) load_dll[0] = 0;
  if (res_dll && res_cap) res_dll[0] = 0;
  if (version && version_cap) version[0] = 0;
  if (!ctx) return 0;
  const WCHAR* model = InstGetDriverModelName(ctx);
  if (!model || !model[0]) return 0;
  ReadValue(model, u"LoadDll", load_dll, load_cap, registry_path);
  ReadValue(model, u"ResDll", res_dll, res_cap, registry_path);
  ReadValue(model, u"Version", version, version_cap, registry_path);
  return 1;
}

int InstWriteModelDllRegistry(DriverContext* ctx) {
  if (!ctx) return 0;
  if (InstWriteModelDllRegistryForModels(ctx)) return 1;
  const WCHAR* model = InstGetDriverModelName(ctx);
  if (!model || !model[0]) return 0;
  const WCHAR* res_dll = ResourceDllName();
  if (!res_dll) return 1;
  DllEntry e{};
  InstReadInstallIniDllEntry(e.loadDll, kValueChars, e.version, kValueChars, ctx);
  VxpWcsCopy(e.resDll, kValueChars, res_dll);
  WCHAR registry[kEnvPathChars];
  RegistryPath(registry);
  if (registry[0]) WriteRegistryEntry(model, e, registry);
  return 1;
}

int InstWriteModelDllRegistryForModels(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR registry[kEnvPathChars];
  RegistryPath(registry);
  for (uint32_t i = 1; i <= kInstMaxModelSections; ++i) {
    WCHAR model[kInstModelNameChars];
    if (!ModelOfSection(ctx, i, model)) return i == 1 ? 0 : 1;
    if (!ResourceDllName() || !registry[0]) continue;
    DllEntry e{};
    ShippedEntryOfSection(ctx, model, e);
    WriteRegistryEntry(model, e, registry);
  }
  return 1;
}

int InstSyncModelDllRegistry(DriverContext* ctx) {
  if (!ctx) return 0;
  if (InstSyncModelDllRegistryForModels(ctx)) return 1;
  const WCHAR* model = InstGetDriverModelName(ctx);
  if (!model || !model[0]) return 0;
  const WCHAR* res_dll = ResourceDllName();
  if (!res_dll) return 1;
  DllEntry shipped{}, stored{};
  InstReadInstallIniDllEntry(shipped.loadDll, kValueChars, shipped.version, kValueChars, ctx);
  VxpWcsCopy(shipped.resDll, kValueChars, res_dll);
  WCHAR registry[kEnvPathChars];
  RegistryPath(registry);
  InstReadModelDllRegistryEntry(stored.loadDll, kValueChars, stored.resDll, kValueChars,
                                stored.version, kValueChars, registry, ctx);
  if (Differs(shipped, stored)) InstWriteModelDllRegistry(ctx);
  return 1;
}

int InstSyncModelDllRegistryForModels(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR registry[kEnvPathChars];
  RegistryPath(registry);
  bool rewrite = false;
  for (uint32_t i = 1; i <= kInstMaxModelSections; ++i) {
    WCHAR model[kInstModelNameChars];
    if (!ModelOfSection(ctx, i, model)) {
      if (i == 1) return 0;
      break;
    }
    if (!ResourceDllName()) continue;
    DllEntry shipped{}, stored{};
    ShippedEntryOfSection(ctx, model, shipped);
    ReadRegistryEntry(model, registry, stored);
    // Once one model differed, every later model is rewritten too, whatever it holds.
    if (rewrite || Differs(shipped, stored)) {
      rewrite = true;
      InstWriteModelDllRegistry(ctx);
    }
  }
  return 1;
}
