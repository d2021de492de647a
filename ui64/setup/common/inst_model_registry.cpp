// The driver's model registry: the model name the driver stands for, read from [Models] of the
// driver directory's ini (key: the driver name) into the WorkBlock. The registry entries of
// the system directory are built here later.
#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_services.h"

const WCHAR* InstGetDriverModelName(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  WCHAR* name = ctx->work->modelName;
  name[0] = 0;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  const WCHAR* driver = EnvGetDriverName(ctx);
  if (!ini || !driver) return nullptr;
  WCHAR text[kWorkModelNameChars] = {};
  EnvIniGetString(u"Models", driver, u"", text, kWorkModelNameChars, ini);
  const WCHAR* model = InstSkipLeadingSpaces(text);
  int n = 0;
  while (n < kWorkModelNameChars - 1 && model[n]) {
    name[n] = model[n];
    ++n;
  }
  name[n] = 0;
  return n ? name : nullptr;
}

const WCHAR* InstSkipLeadingSpaces(const WCHAR* text) {
  if (!text) return nullptr;
  while (*text == u' ') ++text;
  return text;
}
